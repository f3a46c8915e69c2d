// What the PoE pages and the dashboard share: the PoE ports and the texts of
// their settings, the controller tool's commands (run from an argument
// vector, never a shell) and its two reports, and the restart of the job
// daemon that carries out the port schedules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// PoE data exist for logical ports 0 to 23.
inline constexpr uint32_t kPoePorts = 24;

enum poe_mode : uint32_t { POE_MODE_DISABLE = 0, POE_MODE_AUTO = 1, POE_MODE_MANUAL = 2 };
inline constexpr uint32_t kPoePriorityMin = 1, kPoePriorityMax = 3;

// By the stored code: the mode (0 to 2), the enable (0, 1), the priority (1
// to 3, row 0 empty).
inline constexpr const char *kPoeModeText[] = {"Disable", "Auto", "Manual"};
inline constexpr const char *kPoeEnableText[] = {"Disable", "Enable"};
inline constexpr const char *kPoePriorityText[] = {"", "Critical", "High", "Low"};

// "quelpoe 2 MODE": the controller's mode.
void poe_mode_command(uint32_t mode);
// "quelpoe 3 PORT ENABLE PRIORITY" in the auto mode, with " LIMIT" in the
// manual mode: a port's settings in the form of `mode`. Nothing in another
// mode; false then.
bool poe_port_command(uint32_t mode, uint32_t port, uint32_t enable, uint32_t priority, int32_t limit);
// "quelpoe 3 PORT ENABLE PRIORITY LIMIT", whatever the mode.
void poe_port_command_with_limit(uint32_t port, uint32_t enable, uint32_t priority, int32_t limit);

// The numbers the controller prints for "quelpoe REPORT" ("0": budget,
// consuming, remaining, version; "1": state, class and power of each PoE
// port), separated by ";": exactly `count` of them, each converted as the
// platform converts a number; a piece missing from the output is 0.
std::vector<uint32_t> poe_report(const char *report, size_t count);

// "killall jobsd", then "jobsd" started in the background: the job daemon
// reads the changed schedules and port settings again.
void restart_job_daemon();

// A port's schedule as the scheduling page shows and takes it: "S," for a
// schedule number S above 0, then "K," for each profile K (1 to 15) in the
// port's list; "None" when both are empty.
inline constexpr uint32_t kScheduleProfiles = 15, kScheduleNumberMax = 15;
struct schedule_choice {
    uint32_t schedule = 0;                            // 0 to 15
    size_t numbers = 0;                               // how many numbers the text holds
    std::array<uint32_t, kScheduleProfiles> list{};   // entry K-1 is 1 for profile K
};
// Reads "S,K,K,…" (each number followed by ",", the last "," optional; empty
// pieces between are skipped): false when a piece is not a whole number, S
// is above 15, a K is not 1 to 15, or the text holds no number.
bool parse_schedule_choice(std::string_view text, schedule_choice &out);
// The text the page shows.
std::string schedule_text(uint32_t schedule, const uint32_t *list);
