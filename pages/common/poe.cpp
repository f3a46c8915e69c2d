/*
 * Drives the PoE controller through kTool: it sets the global mode, configures a port with or
 * without a power limit, and reads semicolon-separated reports into numbers. It also restarts the
 * job daemon and converts a schedule choice between its comma text and a schedule number plus
 * per-profile flags.
 */
#include "pages/common/poe.h"

#include <cstring>
#include <string>

#include "frontend/form.h"
#include "frontend/process.h"
#include "platform/sal.h"

namespace {

constexpr char kTool[] = "/usr/sbin/quelpoe";
// The reports are short; anything longer is not the controller's.
constexpr size_t kReportCap = 4096;

} // namespace

void poe_mode_command(uint32_t mode)
{
    const std::string m = std::to_string(mode);
    run_program({kTool, "2", m.c_str()});
}

bool poe_port_command(uint32_t mode, uint32_t port, uint32_t enable, uint32_t priority, int32_t limit)
{
    // Manual mode adds the limit as an extra argument and auto mode leaves it out. Any other mode
    // sends nothing and returns false.
    if (mode == POE_MODE_MANUAL) {
        poe_port_command_with_limit(port, enable, priority, limit);
        return true;
    }
    if (mode != POE_MODE_AUTO)
        return false;
    const std::string p = std::to_string(port), e = std::to_string(enable), pr = std::to_string(priority);
    run_program({kTool, "3", p.c_str(), e.c_str(), pr.c_str()});
    return true;
}

void poe_port_command_with_limit(uint32_t port, uint32_t enable, uint32_t priority, int32_t limit)
{
    const std::string p = std::to_string(port), e = std::to_string(enable), pr = std::to_string(priority),
                      l = std::to_string(limit);
    run_program({kTool, "3", p.c_str(), e.c_str(), pr.c_str(), l.c_str()});
}

std::vector<uint32_t> poe_report(const char *report, size_t count)
{
    std::vector<uint32_t> numbers(count, 0);
    std::string out;
    run_options opts;
    opts.output = &out;
    opts.output_cap = kReportCap;
    // When the run fails, every number stays 0.
    if (run_program({kTool, report}, opts) != 0)
        return numbers;
    // The trailing line end, as the shell-command runner drops it.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    size_t at = 0;
    // The bound includes the end of the output, so a trailing empty field is still read. Fields
    // missing from a short report keep 0: "5;7" with count 3 fills only the first two.
    for (size_t i = 0; i < count && at <= out.size(); ++i) {
        size_t end = out.find(';', at);
        if (end == std::string::npos)
            end = out.size();
        numbers[i] = sys_util_str2ul_ret(out.substr(at, end - at).c_str());
        at = end + 1;
    }
    return numbers;
}

void restart_job_daemon()
{
    // The running daemon is stopped before a new one is started detached.
    run_program({"/usr/bin/killall", "jobsd"});
    spawn_detached({"/usr/sbin/jobsd"});
}

bool parse_schedule_choice(std::string_view text, schedule_choice &out)
{
    out = schedule_choice{};
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (piece.empty())
            continue;
        const std::string number(piece);
        uint32_t n = 0;
        // The first number is the schedule and each later one marks profile n at list[n - 1]. For
        // example, "3,1,4" gives schedule 3 and marks profiles 1 and 4. Empty pieces are skipped
        // and not counted.
        if (out.numbers == 0) {
            if (!whole_number(number.c_str(), 0, kScheduleNumberMax, n))
                return false;
            out.schedule = n;
        } else {
            if (!whole_number(number.c_str(), 1, kScheduleProfiles, n))
                return false;
            out.list[n - 1] = 1;
        }
        ++out.numbers;
    }
    return out.numbers > 0;
}

std::string schedule_text(uint32_t schedule, const uint32_t *list)
{
    std::string text;
    // A schedule of 0 is left out of the text, so schedule 0 with profile 2 marked gives "2,".
    // With nothing marked the result is "None".
    if (schedule > 0)
        text = std::to_string(schedule) + ",";
    for (uint32_t k = 1; k <= kScheduleProfiles; ++k)
        if (list[k - 1])
            text += std::to_string(k) + ",";
    return text.empty() ? "None" : text;
}
