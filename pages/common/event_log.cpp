/*
 * Parses event log lines into their fields, filters them by severity and category, and walks a log
 * file from its newest line to its oldest to count or list the lines a view shows. The walk hands
 * each line over as a view into a read-only mapping of the file. The views that parse_event_line
 * produces are therefore valid only inside the callback, so count_event_lines and
 * list_event_messages parse, filter and format each line there, before the mapping is released.
 */
#include "pages/common/event_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "frontend/json.h"
#include "pages/common/json_fields.h"
#include "platform/sal.h"

namespace {

// A whole decimal number of at most nine digits (so it fits), else -1.
int32_t severity_of(std::string_view text)
{
    // Nine digits are at most 999999999, which is below INT32_MAX, so the accumulation cannot
    // overflow. An empty field or any non-digit gives -1, which event_shown rejects.
    if (text.empty() || text.size() > 9)
        return -1;
    int32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

bool parse_event_line(std::string_view line, event_line &out)
{
    out = event_line{};
    line = line.substr(0, kEventLineMax);
    const size_t level_end = line.find(';');
    if (level_end == std::string_view::npos)
        return false;
    const size_t time_end = line.find(';', level_end + 1);
    if (time_end == std::string_view::npos)
        return false;
    // The token ends at the first colon after the time, so any later colons stay in the text.
    const size_t token_end = line.find(':', time_end + 1);
    if (token_end == std::string_view::npos)
        return false;
    out.severity = severity_of(line.substr(0, level_end));
    out.time = line.substr(level_end + 1, time_end - level_end - 1);
    const std::string_view token = line.substr(time_end + 1, token_end - time_end - 1);
    out.text = line.substr(token_end + 1);
    if (!token.starts_with('%')) {
        out.category = token;
        return true;
    }
    // For example, "%POE-4-LINKUP" gives category "POE", severity 4 and mnemonic "LINKUP". "%POE"
    // alone keeps the severity from the LEVEL field.
    const std::string_view rest = token.substr(1);
    const size_t dash = rest.find('-');
    out.category = rest.substr(0, dash);
    if (dash == std::string_view::npos)
        return true;
    const std::string_view after = rest.substr(dash + 1);
    const size_t dash2 = after.find('-');
    out.severity = severity_of(after.substr(0, dash2));
    if (dash2 != std::string_view::npos) {
        out.mnemonic = after.substr(dash2 + 1);
        out.has_mnemonic = true;
    }
    return true;
}

std::string event_message(const event_line &line)
{
    if (!line.has_mnemonic)
        return std::string(line.text);
    std::string message(line.mnemonic);
    message += ':';
    message += line.text;
    return message;
}

bool for_each_line_backwards(const std::string &real_path, const std::function<bool(std::string_view)> &fn)
{
    const int fd = open(real_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const size_t size = size_t(st.st_size);
    // mmap does not accept a zero length, so an empty file succeeds here without any lines.
    if (size == 0) {
        close(fd);
        return true;
    }
    void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (map == MAP_FAILED)
        return false;
    const std::string_view all(static_cast<const char *>(map), size);
    // The last line may lack its line end.
    size_t end = all.back() == '\n' ? size - 1 : size;
    for (;;) {
        // The trace for "a\nb\n" (size 4): end starts at 3, nl is 1 and start is 2, giving "b".
        // Then end is 1, nl is npos and start is 0, giving "a", and the loop stops.
        const size_t nl = end == 0 ? std::string_view::npos : all.rfind('\n', end - 1);
        const size_t start = nl == std::string_view::npos ? 0 : nl + 1;
        if (!fn(all.substr(start, end - start)) || start == 0)
            break;
        end = nl;
    }
    munmap(map, size);
    return true;
}

bool event_shown(const event_line &line, const event_filter &filter)
{
    // The range check comes before the shift, which keeps it inside the 32-bit mask. Bit n enables
    // severity n, so mask 0x09 shows severities 0 and 3.
    if (line.severity < 0 || line.severity > 7 || !((filter.severity >> line.severity) & 1u))
        return false;
    // A category longer than a name-table row is in no table.
    char category[SYS_TEXT_ROW];
    if (line.category.size() >= sizeof category)
        return false;
    // The view is not NUL-terminated, so the category is copied into a terminated buffer for the C
    // lookup.
    memcpy(category, line.category.data(), line.category.size());
    category[line.category.size()] = '\0';
    return sal_log_catStrMaskChk_ret(category, filter.category) != 0;
}

bool count_event_lines(const std::string &real_path, const event_filter &filter, uint32_t &count)
{
    count = 0;
    return for_each_line_backwards(real_path, [&](std::string_view text) {
        event_line line;
        // A line adds one only when it parses and passes the filter. Returning true makes the walk
        // read every line.
        count += parse_event_line(text, line) && event_shown(line, filter);
        return true;
    });
}

bool list_event_messages(const std::string &real_path, const event_filter &filter, std::string &out,
                         uint32_t &listed)
{
    listed = 0;
    out += '[';
    const bool read = for_each_line_backwards(real_path, [&](std::string_view text) {
        event_line line;
        if (!parse_event_line(text, line) || !event_shown(line, filter))
            return true;
        if (listed)
            out += ", ";
        // event_shown has already limited severity to 0 to 7, and strnlen caps the name at
        // SYS_TEXT_ROW bytes.
        const char *severity = text_severity[line.severity];
        text_object row(out);
        // The walk runs from the end of the file, so i is 1 for the newest line shown.
        row.integer("i", ++listed);
        row.text("timep", line.time);
        row.text("catp", line.category);
        row.text("severity", std::string_view(severity, strnlen(severity, SYS_TEXT_ROW)));
        row.text("msgp", event_message(line));
        row.close();
        return true;
    });
    out += ']';
    return read;
}
