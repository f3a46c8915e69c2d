// Port settings, the port hardware (link, fiber modules, error-disable) and
// the board's port layout of the simulated unit.
//
// Configured values live in the running configuration, per logical port:
//   "port.<p>.speed"     "<auto flag> <speed code>"    (default "1 4")
//   "port.<p>.duplex"    "<auto flag> <full flag>"     (default "1 1")
//   "port.<p>.flowCtrl"  "0" or "1"                    (default "0")
//   "port.<p>.media10g"  media type 0-9 or 100         (default "100", fiber
//                                                       ports only)
// The hardware is described in sim/port_model.h.
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <string>
#include <string_view>

#include "platform/port.h"
#include "platform/sal.h"
#include "platform/settings.h"
#include "sim/codec.h"
#include "sim/port_model.h"
#include "sim/profile.h"
#include "sim/sim.h"
#include "sim/store.h"

namespace {

// Ports up on a factory-fresh unit: GE1 to GE8 at 1000 full.
constexpr uint32_t kDefaultLinkedPorts = 8;
constexpr uint32_t kDefaultLinkSpeed = 1000;

// "<prefix><port>.<field>" ("<prefix><port>" without a field), built
// without allocating: every list of the
// ports reads a dozen of these per port.
class PortKey {
public:
    PortKey(const char *prefix, uint32_t port, const char *field)
    {
        size_t p = strlen(prefix), f = strlen(field);
        memcpy(buf_, prefix, p);
        char *end = std::to_chars(buf_ + p, buf_ + p + 10, port).ptr;
        if (f)
            *end++ = '.';
        memcpy(end, field, f);
        len_ = size_t(end - buf_) + f;
    }
    operator std::string_view() const { return {buf_, len_}; }

private:
    char buf_[64]; // prefixes and fields are short constants of this file
    size_t len_;
};
PortKey config_key(uint32_t port, const char *field) { return PortKey("port.", port, field); }

bool has_media10g(uint32_t port) { return sim::port_is_fiber(port); }

// The ports a call serves: any, the fiber ports, or those with a 10G media
// setting (fiber ports and groups).
enum PortKind { kAnyPort, kFiber, kMedia10g };
bool serves(PortKind kind, uint32_t port)
{
    switch (kind) {
    case kFiber: return sim::port_is_fiber(port);
    case kMedia10g: return has_media10g(port) || sim::port_is_lag(port);
    default: return true;
    }
}

// The checks of a call of a port after its failure check: the port, the
// pointers the call fills (SYS_ERR_NULL_POINTER), then a port the call does
// not serve (SYS_ERR_NOT_SUPPORTED).
template <typename... Pointer>
int32_t port_checks(uint32_t port, PortKind kind, const Pointer *...pointers)
{
    if (port >= sys_logic_port_num_ret())
        return SYS_ERR_PORT_ID;
    if (!((pointers != nullptr) && ...))
        return SYS_ERR_NULL_POINTER;
    return serves(kind, port) ? SYS_ERR_OK : SYS_ERR_NOT_SUPPORTED;
}

// The entry of every call of a port: the store and the failure check, then
// the port checks.
template <typename... Pointer>
int32_t enter(const char *function, uint32_t port, PortKind kind, const Pointer *...pointers)
{
    if (int32_t rc = sim_enter(function))
        return rc;
    return port_checks(port, kind, pointers...);
}

// Small numbers of the records (at most 9 digits).
constexpr int64_t kMaxRecordNumber = 999999999;

// A stored pair, or the default when absent or unreadable.
int32_t read_pair(uint32_t port, const char *field, uint32_t def_a, uint32_t def_b, uint32_t &a, uint32_t &b)
{
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, config_key(port, field), text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    uint32_t pair[2];
    if (rc == SYS_ERR_OK && sim::parse_numbers(text, ' ', pair, 2, 0, kMaxRecordNumber) && pair[0] <= 1) {
        a = pair[0];
        b = pair[1];
    } else {
        a = def_a;
        b = def_b;
    }
    return SYS_ERR_OK;
}

int32_t write_pair(uint32_t port, const char *field, uint32_t a, uint32_t b)
{
    const uint32_t pair[2] = {a, b};
    return store_put(STORE_CONFIG, config_key(port, field), sim::numbers_text(pair, 2, ' '));
}

// A stored flag: "1" on, anything else off; `def` when absent.
bool read_flag(StoreDb db, std::string_view key, bool def)
{
    std::string text;
    return store_get(db, key, text) ? text == "1" : def;
}

// The hardware of a physical port, one state value "hw.port.<p>":
// "<link> <module> <errDisable>" with <link> "up <Mb/s> full|half" or
// "down" and the other two "0" or "1" ("up 1000 full 0 0").
struct PortHw {
    bool up;
    uint32_t speed; // Mb/s while up
    bool full;
    bool module;     // fiber ports: an optical module is inserted
    bool errDisable; // shut by an error-disable cause
};

PortHw default_hw(uint32_t port)
{
    PortHw hw{};
    if (port < kDefaultLinkedPorts)
        hw = {true, kDefaultLinkSpeed, true, false, false};
    hw.module = sim::port_is_fiber(port);
    return hw;
}

bool parse_hw(std::string_view text, PortHw &hw)
{
    hw = {};
    // "up <Mb/s> full|half <module> <errDisable>" or "down <module> <errDisable>"
    std::string_view f[5];
    const bool up = text.starts_with("up ");
    const size_t n = up ? 5 : 3;
    if (!sim::split_fields(text, ' ', f, n) || f[0] != (up ? "up" : "down"))
        return false;
    if (up && (!sim::parse_number(f[1], hw.speed, 0, kMaxRecordNumber) || (f[2] != "full" && f[2] != "half")))
        return false;
    hw.up = up;
    hw.full = up && f[2] == "full";
    return sim::parse_number(f[n - 2], hw.module) && sim::parse_number(f[n - 1], hw.errDisable);
}

std::string hw_text(const PortHw &hw)
{
    std::string text = hw.up ? "up " + std::to_string(hw.speed) + (hw.full ? " full" : " half") : "down";
    text += hw.module ? " 1" : " 0";
    text += hw.errDisable ? " 1" : " 0";
    return text;
}

PortKey hw_key(uint32_t port) { return PortKey("hw.port.", port, ""); }

// The hardware of any logical port (groups: no link, no module).
PortHw port_hw(uint32_t port)
{
    std::string text;
    PortHw hw{};
    if (store_get(STORE_STATE, hw_key(port), text) && parse_hw(text, hw))
        return hw;
    return sim::port_is_physical(port) ? default_hw(port) : PortHw{};
}

// The link the port reports: the cable's, while the port is enabled, not
// error-disabled and (fiber) has a module.
bool link_up(uint32_t port, const PortHw &hw)
{
    if (!sim::port_is_physical(port) || !hw.up || hw.errDisable || (sim::port_is_fiber(port) && !hw.module))
        return false;
    // The setting's own key, read without its getter's failure check.
    return read_flag(STORE_CONFIG, config_key(port, "enable"), true);
}

// The link a port reports and the cable it runs on. A group's link is up
// while the group is enabled, not error-disabled and one of its members' link
// is up; it runs on the cable of the lowest-numbered such member.
bool live_link(uint32_t port, PortHw &cable)
{
    cable = port_hw(port);
    if (!sim::port_is_lag(port))
        return link_up(port, cable);
    uint32_t member = 0;
    if (cable.errDisable || !read_flag(STORE_CONFIG, config_key(port, "enable"), true) ||
        !sim_lag_up_member(port - sim::kFirstLag, member))
        return false;
    cable = port_hw(member);
    return true;
}

// Mb/s of a speed code; 0 for the codes that only advertise.
uint32_t code_speed(uint32_t code)
{
    switch (code) {
    case PORT_SPEED_10M: return 10;
    case PORT_SPEED_100M: return 100;
    case PORT_SPEED_1000M: return 1000;
    case PORT_SPEED_10M_100M: return 100;
    case PORT_SPEED_10G: return 10000;
    default: return 0;
    }
}

bool speed_code_valid(uint32_t port, uint32_t autoSpeed, uint32_t code)
{
    switch (code) {
    case PORT_SPEED_10M:
    case PORT_SPEED_100M:
    case PORT_SPEED_1000M:
        return true;
    case PORT_SPEED_10M_100M:
    case PORT_SPEED_ALL:
        return autoSpeed == 1;
    case PORT_SPEED_10G:
        return sim::port_is_fiber(port);
    default:
        return false;
    }
}

bool media10g_valid(int32_t type) { return (type >= 0 && type <= 9) || type == PORT_10G_MEDIA_AUTO; }

// The fields of a stored pair as the getters read them.
int32_t speed_config(uint32_t port, sys_port_speed_t &s)
{
    return read_pair(port, "speed", 1, PORT_SPEED_ALL, s.autoSpeed, s.speed);
}
int32_t duplex_config(uint32_t port, sys_port_duplex_t &d)
{
    return read_pair(port, "duplex", 1, 1, d.autoDuplex, d.duplex);
}

// A getter of what the port's hardware record says: read(record).
template <typename T, typename Read>
int32_t hw_get(const char *function, uint32_t port, PortKind kind, T *out, Read read)
{
    if (int32_t rc = enter(function, port, kind, out))
        return rc;
    *out = T(read(port_hw(port)));
    return SYS_ERR_OK;
}

// A fiber port's module sees light: a module, and a link on its cable.
bool module_lit(const PortHw &hw) { return hw.module && hw.up; }

// The getter and the setter of a stored pair (an auto flag and a value):
// read(port, out) reads it; `valid` tells whether the value fits the port.
template <typename T>
int32_t pair_get(const char *function, uint32_t port, T *out, int32_t (*read)(uint32_t, T &))
{
    if (int32_t rc = enter(function, port, kAnyPort, out))
        return rc;
    return read(port, *out);
}
int32_t pair_set(const char *function, uint32_t port, const char *field, uint32_t autoFlag, uint32_t value, bool valid)
{
    if (int32_t rc = enter(function, port, kAnyPort))
        return rc;
    if (autoFlag > 1 || !valid)
        return SYS_ERR_INPUT;
    return write_pair(port, field, autoFlag, value);
}

// A physical port of the given kind for the switchsim commands.
int32_t tool_port(const char *text, uint32_t &port, bool fiber_only)
{
    if (sys_port_uStr2lPort(text, &port) != SYS_ERR_OK || !sim::port_is_physical(port))
        return SYS_ERR_INPUT;
    return fiber_only && !sim::port_is_fiber(port) ? SYS_ERR_INPUT : SYS_ERR_OK;
}

// Fills a fixed text field, zero-padded.
template <size_t N>
void set_field(char (&field)[N], const char *text)
{
    memset(field, 0, N);
    memcpy(field, text, strnlen(text, N));
}

} // namespace

// ---- Configured settings --------------------------------------------------

int32_t sal_port_speed_get(sys_logic_port_t port, sys_port_speed_t *speed)
{
    return pair_get(__func__, port, speed, speed_config);
}

int32_t sal_port_speed_set(sys_logic_port_t port, uint32_t autoSpeed, uint32_t speed)
{
    return pair_set(__func__, port, "speed", autoSpeed, speed, speed_code_valid(port, autoSpeed, speed));
}

int32_t sal_port_duplex_get(sys_logic_port_t port, sys_port_duplex_t *duplex)
{
    return pair_get(__func__, port, duplex, duplex_config);
}

int32_t sal_port_duplex_set(sys_logic_port_t port, uint32_t autoDuplex, uint32_t full)
{
    return pair_set(__func__, port, "duplex", autoDuplex, full, full <= 1);
}

int32_t sal_port_flowCtrl_get(sys_logic_port_t port, uint32_t *config, uint32_t *status)
{
    if (int32_t rc = enter(__func__, port, kAnyPort, config, status))
        return rc;
    *config = read_flag(STORE_CONFIG, config_key(port, "flowCtrl"), false) ? 1 : 0;
    PortHw cable{};
    *status = *config && live_link(port, cable) ? 1 : 0;
    return SYS_ERR_OK;
}

int32_t sal_port_flowCtrl_set(sys_logic_port_t port, uint32_t enable)
{
    if (int32_t rc = enter(__func__, port, kAnyPort))
        return rc;
    if (enable > 1)
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, config_key(port, "flowCtrl"), enable ? "1" : "0");
}

int32_t sal_port_10gMedia_get(sys_logic_port_t port, int32_t *type)
{
    if (int32_t rc = enter(__func__, port, kMedia10g, type))
        return rc;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, config_key(port, "media10g"), text);
    if (rc != SYS_ERR_OK && rc != SYS_ERR_ENTRY_NOT_FOUND)
        return rc;
    int32_t value = 0;
    *type = rc == SYS_ERR_OK && sim::parse_number(text, value, 0, kMaxRecordNumber) && media10g_valid(value)
                ? value
                : sim::port_is_lag(port) ? 0 : PORT_10G_MEDIA_AUTO;
    return SYS_ERR_OK;
}

int32_t sal_port_10gMedia_set(sys_logic_port_t port, int32_t type)
{
    if (int32_t rc = enter(__func__, port, kMedia10g))
        return rc;
    if (!media10g_valid(type))
        return SYS_ERR_INPUT;
    return store_put(STORE_CONFIG, config_key(port, "media10g"), std::to_string(type));
}

// ---- The live link --------------------------------------------------------

int32_t sal_port_linkStatus_get(sys_logic_port_t port, uint32_t *status)
{
    if (int32_t rc = enter(__func__, port, kAnyPort, status))
        return rc;
    PortHw cable{};
    *status = live_link(port, cable) ? 1 : 0;
    return SYS_ERR_OK;
}

int32_t sal_port_speedDuplex_get(sys_logic_port_t port, sys_port_speedDuplex_t *live)
{
    if (int32_t rc = enter(__func__, port, kAnyPort, live))
        return rc;
    *live = {};
    PortHw cable{};
    if (!live_link(port, cable))
        return SYS_ERR_OK;
    sys_port_speed_t speed{};
    sys_port_duplex_t duplex{};
    if (int32_t rc = speed_config(port, speed))
        return rc;
    if (int32_t rc = duplex_config(port, duplex))
        return rc;
    uint32_t cap = code_speed(speed.speed);
    if (!speed.autoSpeed)
        live->speed = cap;
    else
        live->speed = cap && cap < cable.speed ? cap : cable.speed;
    live->duplex = duplex.autoDuplex ? (cable.full ? 1 : 0) : duplex.duplex;
    return SYS_ERR_OK;
}

int32_t sal_port_speed_convert(uint32_t speed, uint32_t *code)
{
    if (int32_t rc = sim_fail_check(__func__))
        return rc;
    if (!code)
        return SYS_ERR_NULL_POINTER;
    constexpr uint32_t kCodes[] = {PORT_SPEED_10M, PORT_SPEED_100M, PORT_SPEED_1000M, PORT_SPEED_10G};
    for (uint32_t c : kCodes)
        if (code_speed(c) == speed) {
            *code = c;
            return SYS_ERR_OK;
        }
    return SYS_ERR_INPUT;
}

// ---- Board layout ---------------------------------------------------------

// The library answers SYS_ERR_BOARD_PORT_COMBO and SYS_ERR_BOARD_PORT_NO_PHY
// with the record filled: an injected one of the two fills it as well.
int32_t sal_sys_boardPortConf_get(sys_logic_port_t port, sys_board_port_conf_t *conf)
{
    const int32_t answer = sim_enter(__func__);
    if (answer != SYS_ERR_OK && answer != SYS_ERR_BOARD_PORT_COMBO && answer != SYS_ERR_BOARD_PORT_NO_PHY)
        return answer;
    if (int32_t rc = port_checks(port, kAnyPort, conf))
        return rc;
    if (!sim::port_is_physical(port))
        return SYS_ERR_PORT_ID;
    *conf = {};
    conf->port = port;
    conf->unit = 0;
    conf->chipPort = port;
    conf->media = sim::port_is_fiber(port) ? BOARD_PORT_MEDIA_FIBER : BOARD_PORT_MEDIA_COPPER;
    conf->media10g = has_media10g(port) ? 1 : 0;
    conf->maxSpeed = sim::port_is_fiber(port) ? 10000 : 1000;
    conf->poe = sim::port_has_poe(port) ? 1 : 0;
    return answer;
}

uint32_t sys_port_lPortMedia_ret(sys_logic_port_t port)
{
    return sim::port_is_fiber(port) ? PORT_MEDIA_FIBER : PORT_MEDIA_COPPER;
}

uint32_t sys_port_lPort2Type_ret(sys_logic_port_t port)
{
    if (!sim::port_is_physical(port))
        return PORT_TYPE_NONE;
    return sim::port_is_fiber(port) ? PORT_TYPE_10GE_FIBER : PORT_TYPE_GE_COPPER;
}

bool sim_port_link_up(uint32_t port)
{
    store_open(); // no failure check: the group model's own view
    return link_up(port, port_hw(port));
}

bool sim_port_live_link(uint32_t port, uint32_t &speed, bool &full)
{
    store_open(); // no failure check: the models' own view
    PortHw cable{};
    const bool up = port < sim::kLogicalPorts && live_link(port, cable);
    speed = up ? cable.speed : 0;
    full = up && cable.full;
    return up;
}

// ---- The hardware record and the fiber modules ---------------------------

int32_t sal_port_linkMedia_get(sys_logic_port_t port, uint32_t *media)
{
    return hw_get(__func__, port, kAnyPort, media,
                  [](const PortHw &hw) { return hw.module ? PORT_LINK_MEDIA_FIBER : PORT_LINK_MEDIA_COPPER; });
}

int32_t sal_port_errDisable_get(sys_logic_port_t port, uint32_t *errDisable)
{
    return hw_get(__func__, port, kAnyPort, errDisable, [](const PortHw &hw) { return hw.errDisable; });
}

int32_t sal_port_fiber_linkdetect_get(sys_logic_port_t port, uint32_t *detect)
{
    return hw_get(__func__, port, kFiber, detect, module_lit);
}

int32_t sal_fiber_oeStatus_get(sys_logic_port_t port, uint32_t *present)
{
    return hw_get(__func__, port, kFiber, present, [](const PortHw &hw) { return hw.module; });
}

int32_t sal_fiber_losStatus_get(sys_logic_port_t port, uint32_t *los)
{
    return hw_get(__func__, port, kFiber, los, module_lit);
}

// Every simulated module is the same 850 nm short-reach SFP+ transceiver;
// only the serial number differs by port.
int32_t sal_optical_vendorInfo_get(sys_logic_port_t port, sal_optical_vendorInfo_t *info)
{
    if (int32_t rc = enter(__func__, port, kFiber, info))
        return rc;
    if (!port_hw(port).module)
        return SYS_ERR_ENTRY_NOT_FOUND;
    *info = {};
    char serial[32];
    snprintf(serial, sizeof serial, "SM24%02uA%04u", port + 1, 7310 + port);
    info->oui = 0x025357;
    set_field(info->name, "SIMOPTIC");
    set_field(info->partNumber, "SFP10G-SR85");
    set_field(info->serialNumber, serial);
    set_field(info->revision, "A1");
    set_field(info->dateCode, "240115");
    return SYS_ERR_OK;
}

int32_t sal_optical_diagMeasure_get(sys_logic_port_t port, sal_optical_diag_t *diag)
{
    if (int32_t rc = enter(__func__, port, kFiber, diag))
        return rc;
    PortHw hw = port_hw(port);
    if (!hw.module)
        return SYS_ERR_ENTRY_NOT_FOUND;
    *diag = {};
    uint32_t n = port - sim::kCopperPorts;
    diag->temperature = int32_t(36 * 256 + 64 * n); // 36.0 degrees C and up
    diag->voltage = 33000 + 100 * n;                // 3.30 V
    diag->bias = 3400 + 50 * n;                     // 6.8 mA
    diag->txPower = 5500 + 120 * n;                 // 0.55 mW, -2.6 dBm
    diag->rxPower = hw.up ? 4200 - 150 * n : 1; // 0.42 mW; dark: 0.1 uW
    return SYS_ERR_OK;
}

// ---- Text check -----------------------------------------------------------

int32_t sal_util_string_chk(const char *text, uint32_t noBlank, uint32_t nameRule, uint32_t allowEmpty)
{
    if (!text)
        return SYS_ERR_NULL_POINTER;
    if (!*text)
        return allowEmpty ? SYS_ERR_OK : SYS_ERR_STRING;
    for (const char *c = text; *c; c++) {
        unsigned char ch = (unsigned char)*c;
        if (ch < 0x20 || ch > 0x7e || strchr("\"'`\\<>", ch))
            return SYS_ERR_STRING;
        if (noBlank && ch == ' ')
            return SYS_ERR_STRING;
        bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        bool digit = ch >= '0' && ch <= '9';
        if (nameRule && (c == text ? !letter : !(letter || digit || strchr("-_.", ch))))
            return SYS_ERR_STRING;
    }
    return SYS_ERR_OK;
}

// ---- switchsim ------------------------------------------------------------

namespace {

constexpr int32_t kLinkUpSeverity = 5, kLinkDownSeverity = 4;
constexpr int32_t kPortCategory = 1; // row of text_category

// Changes the hardware record of a port in one transaction.
template <class Change>
int32_t change_hw(uint32_t port, Change change)
{
    StoreWrite w;
    std::string text;
    PortHw hw{};
    if (w.get(STORE_STATE, hw_key(port), text) != SYS_ERR_OK || !parse_hw(text, hw))
        hw = sim::port_is_physical(port) ? default_hw(port) : PortHw{};
    change(hw);
    w.put(STORE_STATE, hw_key(port), hw_text(hw));
    if (!hw.up)
        sim_auth_port_down(w, port);
    return w.commit();
}

} // namespace

int32_t sim_port_link_cmd(char **args)
{
    uint32_t port;
    if (int32_t rc = tool_port(args[0], port, false))
        return rc;
    PortHw link{};
    if (strcmp(args[1], "down") == 0 && !args[2]) {
        link.up = false;
    } else {
        if (strcmp(args[1], "up") != 0 || !args[2] || !args[3])
            return SYS_ERR_INPUT;
        std::string text = std::string("up ") + args[2] + " " + args[3] + " 0 0";
        if (!parse_hw(text, link))
            return SYS_ERR_INPUT;
        bool speed_ok = sim::port_is_fiber(port) ? link.speed == 1000 || link.speed == 10000
                                                 : link.speed == 10 || link.speed == 100 || link.speed == 1000;
        if (!speed_ok || (!link.full && link.speed > 100))
            return SYS_ERR_INPUT;
    }
    bool was_up = false;
    const int32_t rc = change_hw(port, [&](PortHw &hw) {
        was_up = hw.up;
        hw.up = link.up;
        hw.speed = link.speed;
        hw.full = link.full;
    });
    // The unit logs each change of a link (category Port): up a notice,
    // down a warning.
    if (rc == SYS_ERR_OK && was_up != link.up)
        sys_log(link.up ? kLinkUpSeverity : kLinkDownSeverity, kPortCategory, "Port GE%u link %s", port + 1,
                link.up ? "up" : "down");
    return rc;
}

int32_t sim_port_module_cmd(char **args)
{
    uint32_t port;
    if (int32_t rc = tool_port(args[0], port, true))
        return rc;
    bool insert = strcmp(args[1], "insert") == 0;
    if (!insert && strcmp(args[1], "remove") != 0)
        return SYS_ERR_INPUT;
    return change_hw(port, [&](PortHw &hw) { hw.module = insert; });
}

int32_t sim_port_errdisable_cmd(char **args)
{
    uint32_t port;
    // Groups too: a shut group shuts its members.
    if (sys_port_uStr2lPort(args[0], &port) != SYS_ERR_OK)
        return SYS_ERR_INPUT;
    bool on = strcmp(args[1], "on") == 0;
    if (!on && strcmp(args[1], "off") != 0)
        return SYS_ERR_INPUT;
    return change_hw(port, [&](PortHw &hw) { hw.errDisable = on; });
}
