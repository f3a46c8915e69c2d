// Fuzz target of the event-log line reader (pages/common/event_log.h): the
// input is a log file. Each line read backwards is the file's own line, in
// reverse order, and parses into fields that lie inside the line (cut to its
// limit): a time without ";", a token without ":", a level that is a whole
// number or -1, and a message that is the text, after the mnemonic when
// there is one.
#include "pages/common/event_log.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "event_line_fuzz: %s\n", what);
        std::abort();
    }
}

bool inside(std::string_view part, std::string_view whole)
{
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void one_line(std::string_view line)
{
    event_line e;
    const bool ok = parse_event_line(line, e);
    const std::string_view cut = line.substr(0, kEventLineMax);
    if (!ok) {
        check(cut.find(';') == std::string_view::npos || cut.find(':', cut.find(';')) == std::string_view::npos ||
                  cut.find(';', cut.find(';') + 1) == std::string_view::npos ||
                  cut.find(':', cut.find(';', cut.find(';') + 1)) == std::string_view::npos,
              "a line with all its fields refused");
        return;
    }
    for (std::string_view part : {e.time, e.category, e.mnemonic, e.text})
        check(inside(part, cut), "a field outside the line");
    check(e.time.find(';') == std::string_view::npos, "a time with a ';'");
    check(e.category.find(':') == std::string_view::npos && e.mnemonic.find(':') == std::string_view::npos,
          "a token with a ':'");
    check(e.severity >= -1, "a level below -1");
    const std::string message = event_message(e);
    check(e.has_mnemonic ? message == std::string(e.mnemonic) + ":" + std::string(e.text) : message == e.text,
          "a message other than the text");
    check(e.text.data() + e.text.size() == cut.data() + cut.size() || e.text.empty(), "a text that stops early");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string file(reinterpret_cast<const char *>(data), size);
    one_line(file);

    static const std::string path = [] {
        char name[] = "/tmp/event_line_fuzz.XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    FILE *f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "no scratch file");
    check(std::fwrite(file.data(), 1, file.size(), f) == file.size(), "scratch file not written");
    std::fclose(f);

    std::vector<std::string> lines;
    check(for_each_line_backwards(path, [&](std::string_view line) {
              check(line.find('\n') == std::string_view::npos, "a line with its line end");
              lines.emplace_back(line);
              one_line(line);
              return true;
          }),
          "a readable file not read");
    std::string joined;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        joined += *it + (it + 1 == lines.rend() ? "" : "\n");
    std::string expected = file;
    if (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    check(joined == expected, "the lines read back are not the file's");
    // Reading stops where the reader asks.
    size_t calls = 0;
    for_each_line_backwards(path, [&](std::string_view) { return ++calls < 2; });
    check(calls == std::min<size_t>(lines.size(), 2), "reading went on after the reader stopped");
    return 0;
}
