// The unit's event log: one line per event in the file /var/log/eventlog,
// "SEVERITY CATEGORY TEXT", the severity and category by their names in
// text_severity and text_category (a number when outside the table). Control
// bytes of the text become blanks, so each event is exactly one line; each
// line is one append, so lines of concurrent processes never mix. The log
// daemon gets the event too (sim_log_write), as "SEVERITY;TIME;CATEGORY:TEXT".
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/sal.h"
#include "platform/types.h"
#include "platform/unit_path.h"
#include "sim/sim.h"

namespace {

constexpr size_t kMaxText = 1024;

void add_name(std::string &line, const char (*table)[SYS_TEXT_ROW], int32_t code)
{
    if (code >= 0 && uint32_t(code) < sim_text_rows(table))
        line += table[code];
    else
        line += std::to_string(code);
}

} // namespace

int32_t sys_log(int32_t severity, int32_t category, const char *fmt, ...)
{
    if (int32_t rc = sim_fail_check(__func__))
        return rc;
    if (!fmt)
        return SYS_ERR_NULL_POINTER;
    char text[kMaxText];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n < 0)
        return SYS_ERR_INPUT;

    std::string clean;
    for (const char *p = text; *p; p++)
        clean += (unsigned char)*p < 0x20 || *p == 0x7f ? ' ' : *p;
    if (severity >= 0 && severity <= 7) {
        std::string event = std::to_string(severity) + ';' + sim_log_time() + ';';
        add_name(event, text_category, category);
        event += ':';
        event += clean;
        sim_log_write(severity, event);
    }

    std::string line;
    add_name(line, text_severity, severity);
    line += ' ';
    add_name(line, text_category, category);
    line += ' ';
    line += clean;
    line += '\n';

    std::string path = unit_path("/var/log/eventlog");
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return SYS_ERR_FILE;
    ssize_t w = write(fd, line.data(), line.size());
    close(fd);
    return w == ssize_t(line.size()) ? SYS_ERR_OK : SYS_ERR_FILE;
}

int32_t sal_log_catStrMaskChk_ret(const char *category, uint32_t mask)
{
    if (!category)
        return 0;
    const uint32_t rows = sim_text_rows(text_category);
    for (uint32_t row = 0; row < rows && row < 32; ++row)
        if (strcmp(text_category[row], category) == 0)
            return (mask >> row) & 1u;
    return 0;
}
