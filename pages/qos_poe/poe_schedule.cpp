// The PoE schedules:
//   "poe_schedule_profile"  the fifteen profiles (1 to 15 on the page, 0 to 14
//                           in the store): enable, description, time,
//                           action and how often,
//   "poe_port_scheduling"   the schedule number and profile list of each PoE
//                           port.
// Both answer "get" and "set" by the first three letters of "operation"; a
// set restarts the job daemon, which carries the schedules out. A failing
// store call ends the operation with its name and code, nothing saved.
#include "pages/qos_poe/poe_schedule.h"

#include <jansson.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/poe.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

// The stored texts (description, time, how often) fit 64 bytes.
constexpr size_t kScheduleText = 64;

constexpr const char *kEnableText[] = {"Disable", "Enable"};
constexpr const char *kActionText[] = {"Power Off", "Power On"};
// By the how-often kind: the text before its parameter ("" for other kinds).
constexpr const char *kHowOftenText[] = {"Once", "Weekdays:", "Monthly,date:", "Cycle duration:"};
constexpr const char *kHowOftenParameter[] = {nullptr, "weekdays", "monthly_date", "cycle_duration"};

// The form values of a profile, in the order they are read.
constexpr const char *kProfileFields[] = {"index",           "enable",     "description",    "start_date",
                                          "start_time",      "duration_time", "schedule_action", "how_often",
                                          "weekdays",        "monthly_date", "cycle_duration"};

// A piece of a stored text holds no "|" (the separator) and no control byte.
bool is_field(const char *v)
{
    for (const char *c = v; *c; ++c)
        if (*c == '|' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f)
            return false;
    return true;
}

// The field `n` (0 to 2) of a text of fields each followed by "|"; "" when
// the text has fewer.
std::string_view field_of(std::string_view text, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const size_t bar = text.find('|');
        if (bar == std::string_view::npos)
            return {};
        text.remove_prefix(bar + 1);
    }
    return text.substr(0, text.find('|'));
}

// A value of 0 or 1 that the store takes; absent: `stored`.
bool read_flag(const char *name, uint32_t stored, uint32_t &out)
{
    out = stored;
    const form_number_kind kind = form_whole(name, 0, 1, out);
    return kind != FORM_NUMBER_BAD;
}

// ---- Operation functions ---------------------------------------------------

// "poe_schedule_profile"

int profile_get(json_t *result, json_t *msgs)
{
    json_ref rows(json_array());
    for (uint32_t i = 0; i < kScheduleProfiles; ++i) {
        uint32_t enable = 0, action = 0;
        char description[kScheduleText] = {}, time[kScheduleText] = {}, often[kScheduleText] = {};
        if (int32_t rc = cfg_schedule_enable_get(i, &enable))
            return fail_error(msgs, "cfg_schedule_enable_get", rc);
        if (int32_t rc = cfg_schedule_description_get(i, description))
            return fail_error(msgs, "cfg_schedule_description_get", rc);
        if (int32_t rc = cfg_schedule_time_get(i, time))
            return fail_error(msgs, "cfg_schedule_time_get", rc);
        if (int32_t rc = cfg_schedule_action_get(i, &action))
            return fail_error(msgs, "cfg_schedule_action_get", rc);
        if (int32_t rc = cfg_schedule_how_often_get(i, often))
            return fail_error(msgs, "cfg_schedule_how_often_get", rc);
        const std::string_view time_text(time, strnlen(time, sizeof time));
        const std::string_view often_text(often, strnlen(often, sizeof often));
        json_ref row(json_object());
        set_int(row.get(), "index", i + 1);
        if (const char *text = name_of(kEnableText, enable))
            set_text(row.get(), "enable", text);
        set_text(row.get(), "description", bounded_text(description, sizeof description));
        set_text(row.get(), "start_date", std::string(field_of(time_text, 0)));
        set_text(row.get(), "start_time", std::string(field_of(time_text, 1)));
        set_text(row.get(), "duration_time", std::string(field_of(time_text, 2)));
        if (const char *text = name_of(kActionText, action))
            set_text(row.get(), "schedule_action", text);
        const std::string_view kind = field_of(often_text, 0);
        std::string how;
        if (kind.size() == 1 && kind[0] >= '0' && kind[0] <= '3') {
            how = kHowOftenText[kind[0] - '0'];
            if (kind[0] != '0')
                how += field_of(often_text, 1);
        }
        set_text(row.get(), "how_often", how);
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

int profile_set(json_t *, json_t *msgs)
{
    uint32_t index = 0;
    if (form_whole("index", 1, kScheduleProfiles, index) != FORM_NUMBER_OK)
        return STATUS_BAD_VALUE;
    const uint32_t i = index - 1;
    // Every value is checked before the first change.
    for (const char *name : kProfileFields)
        if (const char *v = form_value(name); v && !is_field(v))
            return STATUS_BAD_VALUE;
    auto value = [](const char *name) {
        const char *v = form_value(name);
        return std::string(v ? v : "");
    };
    const std::string how_often = value("how_often");
    const char *parameter = nullptr;
    if (how_often.size() == 1 && how_often[0] >= '1' && how_often[0] <= '3')
        parameter = kHowOftenParameter[how_often[0] - '0'];
    const std::string time = value("start_date") + "|" + value("start_time") + "|" + value("duration_time") + "|";
    const std::string often = how_often + "|" + (parameter ? value(parameter) : "") + "|";
    const std::string description = value("description");
    if (time.size() >= kScheduleText || often.size() >= kScheduleText || description.size() >= kScheduleText)
        return STATUS_BAD_VALUE;
    uint32_t stored_enable = 0, stored_action = 0, enable = 0, action = 0;
    if (int32_t rc = cfg_schedule_enable_get(i, &stored_enable))
        return fail_error(msgs, "cfg_schedule_enable_get", rc);
    if (int32_t rc = cfg_schedule_action_get(i, &stored_action))
        return fail_error(msgs, "cfg_schedule_action_get", rc);
    // As the store would refuse them.
    if (!read_flag("enable", stored_enable, enable))
        return fail_error(msgs, "cfg_schedule_enable_set", SYS_ERR_INPUT);
    if (!read_flag("schedule_action", stored_action, action))
        return fail_error(msgs, "cfg_schedule_action_set", SYS_ERR_INPUT);

    // The values and the two texts, one a line, for the server's error log.
    for (const char *name : kProfileFields)
        std::fprintf(stderr, "%s\n", value(name).c_str());
    std::fprintf(stderr, "%s\n%s\nhow_often_tmp %s\n", time.c_str(), often.c_str(), often.c_str());

    if (int32_t rc = cfg_schedule_enable_set(i, enable))
        return fail_error(msgs, "cfg_schedule_enable_set", rc);
    if (int32_t rc = cfg_schedule_description_set(i, description.c_str()))
        return fail_error(msgs, "cfg_schedule_description_set", rc);
    if (int32_t rc = cfg_schedule_time_set(i, time.c_str()))
        return fail_error(msgs, "cfg_schedule_time_set", rc);
    if (int32_t rc = cfg_schedule_action_set(i, action))
        return fail_error(msgs, "cfg_schedule_action_set", rc);
    if (int32_t rc = cfg_schedule_how_often_set(i, often.c_str()))
        return fail_error(msgs, "cfg_schedule_how_often_set", rc);
    save_config();
    restart_job_daemon();
    return STATUS_OK;
}

// "poe_port_scheduling"

int scheduling_get(json_t *result, json_t *msgs)
{
    json_ref rows(json_array());
    for (uint32_t port = 0; port < kPoePorts; ++port) {
        uint32_t schedule = 0;
        uint32_t list[kScheduleProfiles] = {};
        if (int32_t rc = cfg_poe_port_schedule_no_get(port, &schedule))
            return fail_error(msgs, "cfg_poe_port_schedule_no_get", rc);
        if (int32_t rc = cfg_poe_port_schedule_list_no_get(port, list))
            return fail_error(msgs, "cfg_poe_port_schedule_list_no_get", rc);
        json_ref row(json_object());
        set_text(row.get(), "port", port_name(port));
        set_text(row.get(), "schedule", schedule_text(schedule, list));
        json_array_append_new(rows.get(), row.release());
    }
    json_object_set_new(result, "scheduling", rows.release());
    return STATUS_OK;
}

int scheduling_set(json_t *, json_t *msgs)
{
    const char *index2 = form_value("index2");
    schedule_choice choice;
    if (!index2 || !parse_schedule_choice(index2, choice))
        return STATUS_BAD_VALUE;
    std::array<bool, kPoePorts> selected{};
    for (uint32_t port : form_port_numbers("ports", kPoePorts))
        selected[port] = true;
    // One number: that schedule alone (0: the schedule removed); more: the
    // schedule with its profile list.
    const bool alone = choice.numbers == 1;
    const bool removal = alone && choice.schedule == 0;
    if (removal)
        for (uint32_t port = 0; port < kPoePorts; ++port) {
            if (!selected[port])
                continue;
            uint32_t enable = 0, priority = 0;
            int32_t limit = 0;
            if (int32_t rc = cfg_poe_port_enable_get(port, &enable))
                return fail_error(msgs, "cfg_poe_port_enable_get", rc);
            if (int32_t rc = cfg_poe_port_priority_get(port, &priority))
                return fail_error(msgs, "cfg_poe_port_priority_get", rc);
            if (int32_t rc = cfg_poe_port_power_limit_get(port, &limit))
                return fail_error(msgs, "cfg_poe_port_power_limit_get", rc);
            // The port gets its configured power back.
            poe_port_command_with_limit(port, enable, priority, limit);
        }
    const bool set_number = alone || choice.schedule > 0;
    const bool set_list = removal || (!alone && choice.schedule > 0);
    for (uint32_t port = 0; port < kPoePorts; ++port) {
        if (!selected[port])
            continue;
        if (set_number)
            if (int32_t rc = cfg_poe_port_schedule_no_set(port, choice.schedule))
                return fail_error(msgs, "cfg_poe_port_schedule_no_set", rc);
        if (set_list)
            if (int32_t rc = cfg_poe_port_schedule_list_no_set(port, choice.list.data()))
                return fail_error(msgs, "cfg_poe_port_schedule_list_no_set", rc);
    }
    save_config();
    restart_job_daemon();
    return STATUS_OK;
}

} // namespace

// ---- Handlers --------------------------------------------------------------

int poe_schedule_profile() { return get_set_frame(profile_get, profile_set, check_authUser); }

int poe_port_scheduling() { return get_set_frame(scheduling_get, scheduling_set, check_authUser); }
