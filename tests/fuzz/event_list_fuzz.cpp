// Fuzz target of the log viewer's listing (pages/common/event_log.h): the
// input is a hostile log file, its first byte choosing the filter. The count
// agrees with the listing, the listing is a JSON array of that many message
// objects numbered 1, 2, … with the five keys, and a line is listed only
// when its severity is 0 to 7 with its bit in the mask.
#include <jansson.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pages/common/event_log.h"
#include "platform/sal.h"

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "event_list_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // Severity mask from the first byte (0 shows nothing), every category or
    // the PoE alert ones.
    const event_filter filter{data[0], (data[0] & 1) ? 0x14000u : 0x1fffffffu};
    const std::string file(reinterpret_cast<const char *>(data + 1), size - 1);

    static const std::string path = [] {
        char name[] = "/tmp/event_list_fuzz.XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    FILE *f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "no scratch file");
    check(std::fwrite(file.data(), 1, file.size(), f) == file.size(), "scratch file not written");
    std::fclose(f);

    uint32_t count = 0, listed = 0;
    check(count_event_lines(path, filter, count), "a readable file not counted");
    std::string out;
    check(list_event_messages(path, filter, out, listed), "a readable file not listed");
    check(count == listed, "the count disagrees with the listing");

    json_error_t error;
    json_t *list = json_loadb(out.data(), out.size(), 0, &error);
    check(json_is_array(list), "the listing is not a JSON array");
    check(json_array_size(list) == listed, "the listing's length is not the number listed");
    for (size_t i = 0; i < json_array_size(list); ++i) {
        json_t *m = json_array_get(list, i);
        check(json_object_size(m) == 5, "a message without its five keys");
        check(json_integer_value(json_object_get(m, "i")) == json_int_t(i + 1), "messages not numbered in order");
        const char *severity = json_string_value(json_object_get(m, "severity"));
        check(severity != nullptr, "a message without its severity");
        int level = -1;
        for (int s = 0; s < 8; ++s)
            if (std::strcmp(severity, text_severity[s]) == 0)
                level = s;
        check(level >= 0 && ((filter.severity >> level) & 1u), "a severity the filter does not show");
        for (const char *key : {"timep", "catp", "msgp"})
            check(json_is_string(json_object_get(m, key)), "a text that is not a string");
    }
    json_decref(list);
    return 0;
}
