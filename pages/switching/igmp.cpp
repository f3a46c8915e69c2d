// The IGMP snooping pages: global properties and settings, the snooping
// values and the querier of each static VLAN, static groups, the group
// table and the router ports. Every record goes to the library with the
// IPv4 family. All but the group table are framed pages with operation
// tables; the group table knows only "get".
#include "pages/switching/igmp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "pages/common/mcast_db.h"
#include "platform/masks.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kVlanRange[] = "error|vlan|out of range";
// Each of these texts is passed whole to refuse() or push_text(); read left to right it gives
// "error", then the field or call concerned, then the reason, split by "|".
constexpr char kVidsRange[] = "error|vids|out of range";
constexpr char kBadGroup[] = "error|ip_address|INVALID_MULTICAST_ADDRESS";
constexpr char kNoMembers[] = "error|member_port|SYS_ERR_INPUT";
constexpr char kEntryExists[] = "error|vid|STATIC_ENTRY_EXIST";
// kept: the browser expects these texts as they are spelled.
constexpr char kInMvrRange[] = "error|IP Address|Static Group Address cannot withing MVR Group Range";
constexpr char kMvrVlan[] = "error|VLAN ID|MVR VLAN ID Cannot be a Static Group VLAN ID";
constexpr char kEditInput[] = "error|dip,vid|ERROR_INPUT";
constexpr char kEditNoEntry[] = "error|databaseSize_get|ENTRY_NOT_EXIST";
constexpr char kDelInput[] = "error|database_get|SYS_ERR_INPUT";
// The router forms' texts carry no "error|" prefix, unlike the texts above.
constexpr char kInvalidPortList[] = "Invalid Port List";
constexpr char kInvalidVlanList[] = "Invalid Vlan List";
constexpr char kInvalidPortType[] = "Invalid Port Type";
// Warning titles of the two router port writes; router_edit picks whichever matches the write that
// failed.
constexpr char kStaticRouterTitle[] = "Set Multicast Static Router Port";
constexpr char kForbidRouterTitle[] = "Set Multicast Forbidden Router Port";

// Lookup mode 1: entries by group and source.
constexpr uint32_t kLookupSource = 1;

// A snooping value of "vlanSet": its range and the message of a value
// outside it.
struct vlan_field {
    // The form field's name, which is also the key passed to form_value and form_ul.
    const char *name;
    // A member pointer into the VLAN record, so the one loop in setting_vlan_set can assign any of
    // these values with r.*field = v.
    uint32_t sys_mcast_vlan_t::*field;
    // Inclusive bounds: a value below min or above max is refused.
    uint32_t min, max;
    // The refusal text. It is null only for the three fields whose range covers all of uint32_t,
    // and those can never be refused.
    const char *message;
};
// Applied in this order. setting_vlan_set stops at the first value out of range, so earlier values
// are assigned only in its local copy and nothing is written. Example: interval=20 gives
// "error|interval|out of range" and the VLAN stays as it was.
constexpr vlan_field kVlanFields[] = {
    {"status", &sys_mcast_vlan_t::status, 0, UINT32_MAX, nullptr},
    {"leave", &sys_mcast_vlan_t::leave, 0, UINT32_MAX, nullptr},
    {"learn", &sys_mcast_vlan_t::learn, 0, UINT32_MAX, nullptr},
    {"interval", &sys_mcast_vlan_t::interval, 30, 18000, "error|interval|out of range"},
    {"responseInterval", &sys_mcast_vlan_t::responseInterval, 5, 20, "error|responseInterval|out of range"},
    {"queryInterval", &sys_mcast_vlan_t::queryInterval, 1, 25, "error|queryInterval|out of range"},
    {"count", &sys_mcast_vlan_t::count, 1, 7, "error|count|out of range"},
    {"robustness", &sys_mcast_vlan_t::robustness, 1, 7, "error|robustness|out of range"},
};

// Returns an IPv4 address as dotted text and puts the conversion's result in rc. On failure the
// text is empty, so callers test rc, not the string.
std::string ip_text(uint32_t ip, int32_t &rc)
{
    char buf[SYS_IP_STR_LEN] = {};
    rc = sys_util_ip2Str(ip, buf);
    return rc ? std::string() : bounded_text(buf, sizeof buf);
}

// A word at a time: the router table tests three sets of every VLAN.
bool mask_empty(const sys_logic_portmask_t &m)
{
    // Any nonzero word means at least one port is set.
    for (uint32_t w : m.bits)
        if (w)
            return false;
    return true;
}

// Ports in a but not in b, word by word. Example: a={1,2} and b={2,3} give {1}.
sys_logic_portmask_t mask_minus(const sys_logic_portmask_t &a, const sys_logic_portmask_t &b)
{
    sys_logic_portmask_t out;
    for (int i = 0; i < SYS_PORTMASK_WORDS; ++i)
        out.bits[i] = a.bits[i] & ~b.bits[i];
    return out;
}

// The static VLANs, in rising id, each read with its snooping record or
// querier by `each(vid)`, which answers 0 or the status to end with.
template <typename Each>
int for_each_static_vlan(json_t *msgs, Each each)
{
    // The count comes first, then each entry by its sorted index, so i runs from 0 to count-1 and
    // the vids come out in rising order.
    const uint32_t count = sal_vlan_adminEntryNum_ret();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t vid = 0;
        sys_vlan_adminEntry_t entry;
        // A failing read ends the whole list with its error; the VLANs already passed to each keep
        // whatever they appended.
        if (int32_t rc = sal_vlan_adminEntrySort_get(i, &vid, &entry))
            return fail_error(msgs, "adminEntrySort_get", rc);
        // Any nonzero answer from each is passed straight up, so a fail_error status returned by a
        // lambda ends the walk.
        if (int status = each(vid))
            return status;
    }
    return STATUS_OK;
}

// ---- Operation functions: properties ---------------------------------------

int properties_get(json_t *result, json_t *msgs)
{
    // All three reads must succeed before any member is set on the result, so a failure leaves
    // none of these members in it.
    uint32_t mode = 0, mld_mode = 0;
    uint8_t action = 0;
    if (int32_t rc = sal_igmp_lookupMode_get(&mode))
        return fail_error(msgs, "igmp_lookupMode_get", rc);
    if (int32_t rc = sal_igmp_unknMcastAction_get(&action))
        return fail_error(msgs, "igmp_unknMcastAction_get", rc);
    if (int32_t rc = sal_mld_lookupMode_get(&mld_mode))
        return fail_error(msgs, "mld_lookupMode_get", rc);
    set_int(result, "mld_method", mld_mode);
    set_int(result, "method", mode);
    set_int(result, "action", action);
    return STATUS_OK;
}

int properties_set(json_t *, json_t *msgs)
{
    // Each value is applied only when the form sends it, in the order action, MLD method, IGMP
    // method. A failing write returns at once, so later values are not applied and the
    // configuration is not saved. set_action keeps only its low 8 bits: 257 becomes 1.
    if (form_value("set_action"))
        if (int32_t rc = sal_igmp_unknMcastAction_set(uint8_t(form_ul("set_action") & 255)))
            return fail_error(msgs, "unknMcastAction_set", rc);
    if (form_value("set_mld_method"))
        if (int32_t rc = sal_mld_lookupMode_set(form_ul("set_mld_method")))
            return fail_error(msgs, "mld_lookupMode_set", rc);
    if (form_value("set_method"))
        if (int32_t rc = sal_igmp_lookupMode_set(form_ul("set_method")))
            return fail_error(msgs, "lookupMode_set", rc);
    // Reached only when every value that was given has been written.
    return save_config();
}

// ---- Operation functions: settings -----------------------------------------

// The global values "get" and "set" read first.
struct igmp_globals {
    uint8_t enable = 0, suppress = 0;
    sys_igmp_info_t info{};
};

// Reads enable, info and suppression in that order. The first failure returns its error status,
// and the fields not yet read keep their zero defaults.
int read_globals(json_t *msgs, igmp_globals &g)
{
    if (int32_t rc = sal_igmp_enable_get(&g.enable))
        return fail_error(msgs, "enable_get", rc);
    if (int32_t rc = sal_igmp_info_get(&g.info))
        return fail_error(msgs, "info_get", rc);
    if (int32_t rc = sal_igmp_suppre_enable_get(&g.suppress))
        return fail_error(msgs, "suppre_enable_get", rc);
    return STATUS_OK;
}

// A key and an integer of a preformatted row.
void append_member(std::string &out, const char *key_text, json_int_t n)
{
    // key_text carries its own leading comma and quotes, so the caller decides whether this member
    // starts a new object.
    out += key_text;
    json_append_integer(out, n);
}

// One row per static VLAN, written as text: there may be 4094.
int setting_get(json_t *result, json_t *msgs)
{
    // The globals are read first because each VLAN's shown status depends on the global enable.
    igmp_globals g;
    if (int status = read_globals(msgs, g))
        return status;
    set_int(result, "igmp_enable", g.enable);
    set_int(result, "igmp_version", g.info.operVersion);
    set_int(result, "report_suppress_enable", g.suppress);
    std::string rows = "[";
    // Row numbers count from 1; the number also tells the first row apart, which gets no leading
    // comma.
    uint32_t no = 0;
    int status = for_each_static_vlan(msgs, [&](uint32_t vid) -> int {
        // A zeroed record holding the VLAN id and the IPv4 family is the key the library reads
        // into.
        sys_mcast_vlan_t r{};
        r.vid = vid;
        r.family = SYS_MCAST_IPV4;
        if (int32_t rc = sal_mcast_vlan_get(&r))
            return fail_error(msgs, "mcast_vlan_get", rc);
        ++no;
        append_member(rows, no > 1 ? R"(, {"no": )" : R"({"no": )", no);
        append_member(rows, R"(, "vlan": )", vid);
        // Shown as 1 only when both the VLAN's snooping and global snooping are 1. Example: VLAN
        // status 1 with global enable 0 shows 0.
        append_member(rows, R"(, "status": )", r.status == 1 && g.enable == 1);
        append_member(rows, R"(, "learn": )", r.learn);
        append_member(rows, R"(, "robustness": )", r.robustness);
        append_member(rows, R"(, "robustness_oper": )", r.robustness_oper);
        append_member(rows, R"(, "interval": )", r.interval);
        append_member(rows, R"(, "interval_oper": )", r.interval_oper);
        append_member(rows, R"(, "responseInterval": )", r.responseInterval);
        append_member(rows, R"(, "responseInterval_oper": )", r.responseInterval_oper);
        append_member(rows, R"(, "count": )", r.count);
        append_member(rows, R"(, "count_oper": )", r.count_oper);
        append_member(rows, R"(, "queryInterval": )", r.queryInterval);
        append_member(rows, R"(, "queryInterval_oper": )", r.queryInterval_oper);
        append_member(rows, R"(, "leave": )", r.leave);
        rows += '}';
        return STATUS_OK;
    });
    // After a failed read, rows is half written; it is dropped, because nothing has been set on
    // result.
    if (status)
        return status;
    rows += ']';
    json_object_set_new(result, "status", json_preformatted(rows));
    return STATUS_OK;
}

// The current globals are read so that each write happens only when the form's value differs from
// the value in force.
int setting_set(json_t *, json_t *msgs)
{
    igmp_globals g;
    if (int status = read_globals(msgs, g))
        return status;
    if (form_value("igmp_enable")) {
        const uint8_t enable = uint8_t(form_ul("igmp_enable"));
        if (enable != g.enable)
            if (int32_t rc = sal_igmp_enable_set(enable))
                return fail_error(msgs, "enable_set", rc);
    }
    if (form_value("igmp_version")) {
        const uint8_t asked = uint8_t(form_ul("igmp_version"));
        // The form's version is mapped, not copied: 2 asks for operating version 3, and any other
        // number asks for version 2. The library is called only if that differs from operVersion.
        const uint8_t wanted = asked == 2 ? 3 : 2;
        if (asked == 2) {
            uint32_t mode = 0;
            if (int32_t rc = sal_igmp_lookupMode_get(&mode))
                return fail_error(msgs, "lookupMode_get", rc);
        }
        if (wanted != g.info.operVersion)
            if (int32_t rc = sal_igmp_operVersion_set(wanted))
                return fail_error(msgs, "operVersion_set", rc);
    }
    if (form_value("report_suppress_enable")) {
        const uint8_t suppress = uint8_t(form_ul("report_suppress_enable"));
        if (suppress != g.suppress)
            if (int32_t rc = sal_igmp_suppre_enable_set(suppress))
                return fail_error(msgs, "suppre_enable_set", rc);
    }
    // Saved even when no value changed.
    return save_config();
}

int setting_vlan_set(json_t *, json_t *msgs)
{
    sys_mcast_vlan_t r{};
    // The VLAN id is checked first; a missing or bad id is refused before the library is read.
    if (!form_vlan_id("vlan", r.vid))
        return refuse(msgs, kVlanRange, STATUS_BAD_VALUE);
    r.family = SYS_MCAST_IPV4;
    // Reading the stored record first means any field the form omits keeps its stored value when
    // the record is written back.
    if (int32_t rc = sal_mcast_vlan_get(&r))
        return fail_error(msgs, "mcast_vlan_get", rc);
    for (const vlan_field &f : kVlanFields) {
        if (!form_value(f.name))
            continue;
        const uint32_t v = form_ul(f.name);
        if (v < f.min || v > f.max)
            return refuse(msgs, f.message, STATUS_FAILED);
        // Assigned only in the local copy; nothing reaches the library until every given field has
        // passed.
        r.*f.field = v;
    }
    if (int32_t rc = sal_mcast_vlan_set(&r))
        return fail_error(msgs, "mcast_vlan_set", rc);
    return save_config();
}

// ---- Operation functions: querier ------------------------------------------

// One row per static VLAN, written as text.
int querier_get(json_t *result, json_t *msgs)
{
    // rows starts as "[", so a size above 1 below means a row has already been written and the
    // next one needs a comma.
    std::string rows = "[";
    int status = for_each_static_vlan(msgs, [&](uint32_t vid) -> int {
        sys_igmp_querier_t q{};
        q.vid = uint16_t(vid);
        q.family = SYS_MCAST_IPV4;
        if (int32_t rc = sal_igmp_querier_get(&q))
            return fail_error(msgs, "querier_get", rc);
        std::string ip;
        // Only an active querier (state 1) gets "version" and "ip" members; the rows of other
        // VLANs leave them out.
        if (q.state == 1) {
            int32_t rc;
            // Converted before anything of the row is appended, so a failure ends the walk without
            // leaving a partial object.
            ip = ip_text(q.ip, rc);
            if (rc)
                return fail_error(msgs, "ip2Str", rc);
        }
        append_member(rows, rows.size() > 1 ? R"(, {"vid": )" : R"({"vid": )", vid);
        append_member(rows, R"(, "state": )", q.state);
        append_member(rows, R"(, "status": )", q.status);
        if (q.state == 1) {
            append_member(rows, R"(, "version": )", q.version);
            rows += R"(, "ip": )";
            json_append_string(rows, ip);
        }
        rows += '}';
        return STATUS_OK;
    });
    if (status)
        return status;
    rows += ']';
    json_object_set_new(result, "status", json_preformatted(rows));
    return STATUS_OK;
}

// A version-3 querier needs IGMP version 3 in force: 0, or the refusal.
int check_version3(json_t *msgs)
{
    // Reads the operating version in force, not the version the form may be asking for.
    sys_igmp_info_t info{};
    if (int32_t rc = sal_igmp_info_get(&info))
        return fail_error(msgs, "info_get", rc);
    if (info.operVersion >= 3)
        return STATUS_OK;
    char text[48];
    // The refusal names the version in force, e.g. "error|igmp_operVersion|2". 48 bytes hold the
    // 23-character prefix plus any 32-bit number.
    std::snprintf(text, sizeof text, "error|igmp_operVersion|%u", info.operVersion);
    return refuse(msgs, text, STATUS_FAILED);
}

int querier_set(json_t *, json_t *msgs)
{
    // Presence and value are read separately. A field that is absent keeps each VLAN's stored
    // value.
    const bool has_state = form_value("state") != nullptr, has_version = form_value("version") != nullptr;
    const uint8_t state = uint8_t(form_ul("state")), version = uint8_t(form_ul("version"));
    std::vector<uint32_t> vids;
    if (!form_vlan_ids("vids", true, vids))
        return refuse(msgs, kVidsRange, STATUS_BAD_VALUE);
    // Each VLAN's querier as it will be: a value not given stays the VLAN's.
    std::vector<sys_igmp_querier_t> queriers(vids.size());
    // Starts true when the form itself asks for an active version-3 querier, before any VLAN is
    // read.
    bool version3 = has_state && has_version && state == 1 && version == 3;
    for (size_t i = 0; i < vids.size(); ++i) {
        sys_igmp_querier_t &q = queriers[i];
        q.vid = uint16_t(vids[i]);
        q.family = SYS_MCAST_IPV4;
        // The stored querier is read only when one of the two values is missing; when both are
        // given, the record is built from the form alone.
        if (!has_state || !has_version)
            if (int32_t rc = sal_igmp_querier_get(&q))
                return fail_error(msgs, "querier_get", rc);
        if (has_state)
            q.state = state;
        if (has_version)
            q.version = version;
        // Also becomes true when any VLAN would end up active at version 3. Example: only
        // version=3 is sent and a VLAN is already in state 1.
        version3 = version3 || (q.state == 1 && q.version == 3);
    }
    // Checked once, before any write, so a refusal leaves every VLAN unchanged.
    if (version3)
        if (int status = check_version3(msgs))
            return status;
    // Written in list order. A failure stops here, leaving the earlier VLANs written and the
    // configuration unsaved.
    for (const sys_igmp_querier_t &q : queriers)
        if (int32_t rc = sal_igmp_querier_set(&q))
            return fail_error(msgs, "querier_set", rc);
    return save_config();
}

// ---- Operation functions: static groups ------------------------------------

// The static member ports of an entry as the list shows them.
sys_logic_portmask_t static_members(const sys_mcast_entry_t &e, uint32_t mode)
{
    // In lookup mode 0 the entry's own static mask is shown; in any other mode, the member ports
    // not marked dynamic.
    if (mode == 0)
        return e.staticPorts;
    sys_logic_portmask_t ports;
    portmask_clear(ports);
    for (uint32_t p = 0; p < SYS_MCAST_PORTS; ++p)
        if (portmask_test(e.members, p) && e.portKind[p] != SYS_MCAST_PORT_DYNAMIC)
            portmask_set(ports, p);
    return ports;
}

int static_get(json_t *result, json_t *msgs)
{
    uint32_t mode = 0;
    if (int32_t rc = sal_igmp_lookupMode_get(&mode))
        return fail_error(msgs, "lookupMode_get", rc);
    sys_vlanmask_t admin;
    vlanmask_clear(admin);
    if (int32_t rc = sal_vlan_adminEntryExist_get(&admin))
        return fail_error(msgs, "adminEntryExist_get", rc);
    // Offers the VLAN ids set in the admin mask, from SYS_VLAN_MIN to SYS_VLAN_MAX in rising
    // order. json_ref holds the array until release() hands it to result.
    json_ref vids(json_array());
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid)
        if (vlanmask_test(admin, vid))
            json_array_append_new(vids.get(), json_integer(vid));
    json_object_set_new(result, "vids", vids.release());
    json_object_set_new(result, "ports", port_name_array(0, sys_logic_port_num_ret()));
    json_ref rows(json_array());
    // listed and the two last_ values remember the row just written.
    bool listed = false;
    uint32_t last_group = 0, last_vid = 0;
    int32_t text_rc = SYS_ERR_OK;
    const mcast_walk_end end = mcast_database_walk([&](const sys_mcast_entry_t &e) {
        // Skips non-IPv4 groups, dynamic entries, and any entry with the same group and VLAN as
        // the row just listed. Only neighbouring duplicates are merged in this way.
        if (!mcast_ipv4_group(e) || e.kind == SYS_MCAST_ENTRY_DYNAMIC ||
            (listed && e.group == last_group && e.vid == last_vid))
            return true;
        listed = true;
        last_group = e.group;
        last_vid = e.vid;
        // text_rc is captured by reference. A conversion failure stops the walk by returning false
        // and is reported once the walk ends.
        std::string ip = ip_text(e.group, text_rc);
        if (text_rc)
            return false;
        json_t *o = json_object();
        set_int(o, "index", e.index);
        set_int(o, "vid", e.vid);
        set_text(o, "ip", ip);
        set_text(o, "port", port_list_text(static_members(e, mode)));
        json_array_append_new(rows.get(), o);
        return true;
    });
    // A walk failure is reported here under the size read's title, whichever step failed.
    if (end.rc)
        return fail_error(msgs, "databaseSize_get", end.rc);
    // Tested after end.rc, so a walk error is reported in preference to a text error.
    if (text_rc)
        return fail_error(msgs, "ip2Str", text_rc);
    json_object_set_new(result, "status", rows.release());
    return STATUS_OK;
}

// A failed walk's message: the size read's or the entry read's title.
int walk_failed(json_t *msgs, const mcast_walk_end &end)
{
    // at_size tells whether the size read or an entry read failed, and so chooses the title.
    return fail_error(msgs, end.at_size ? "databaseSize_get" : "database_get", end.rc);
}

int static_set(json_t *, json_t *msgs)
{
    // The MVR state, VLAN and group range are all read up front; any failure ends the call before
    // the form is looked at.
    uint32_t mvr_on = 0, mvr_vid = 0, mvr_first = 0, mvr_last = 0;
    if (int32_t rc = sal_igmp_mvr_enable_get(&mvr_on))
        return fail_error(msgs, "Get MVR State", rc);
    if (int32_t rc = sal_igmp_mvr_vlanId_get(&mvr_vid))
        return fail_error(msgs, "Get MVR VLAN", rc);
    if (int32_t rc = sal_igmp_mvr_groupRange_get(&mvr_first, &mvr_last))
        return fail_error(msgs, "Get MVR Group Range", rc);
    // A group is needed: without one nothing would be added.
    const char *ip = form_value("ip");
    if (!ip || sal_util_ipv4StrValidate_ret(ip, 2) != SYS_ERR_OK)
        return refuse(msgs, kBadGroup, STATUS_FAILED);
    uint32_t group = 0;
    if (int32_t rc = sys_util_str2Ip(ip, &group))
        return fail_error(msgs, "str2Ip", rc);
    sys_mcast_static_group_t record{};
    record.family = SYS_MCAST_IPV4;
    record.group = group;
    // A nonzero answer ends the call with STATUS_FAILED; this function adds no message of its own.
    if (form_port_list(msgs, "ports", record.ports))
        return STATUS_FAILED;
    if (mask_empty(record.ports))
        return refuse(msgs, kNoMembers, STATUS_FAILED);
    std::vector<uint32_t> vids;
    if (!form_vlan_ids("vids", false, vids))
        return refuse(msgs, kVidsRange, STATUS_BAD_VALUE);
    bool exists = false;
    // The walk stops at the first static IPv4 entry of this group on any of the VLANs asked for:
    // returning !exists ends it there.
    const mcast_walk_end end = mcast_database_walk([&](const sys_mcast_entry_t &e) {
        if (e.family != SYS_MCAST_IPV4 || e.kind != SYS_MCAST_ENTRY_STATIC || e.group != group)
            return true;
        for (uint32_t vid : vids)
            exists = exists || e.vid == vid;
        return !exists;
    });
    if (end.rc)
        return walk_failed(msgs, end);
    if (exists)
        return refuse(msgs, kEntryExists, STATUS_FAILED);
    // The range test is inclusive at both ends and does not look at mvr_on, so it applies whether
    // MVR is on or off.
    if (group >= mvr_first && group <= mvr_last)
        return refuse(msgs, kInMvrRange, STATUS_FAILED);
    int status = STATUS_OK;
    for (uint32_t vid : vids) {
        // With MVR on, only the MVR VLAN is skipped with a message; the other VLANs are still
        // added, and the call answers STATUS_FAILED.
        if (mvr_on == 1 && vid == mvr_vid) {
            push_text(msgs, kMvrVlan);
            status = STATUS_FAILED;
            continue;
        }
        record.vid = vid;
        // A library failure returns at once: VLANs before it stay added and the configuration is
        // not saved.
        if (int32_t rc = sal_mcast_static_group_set(&record, 0, 1))
            return fail_error(msgs, "static_group_set", rc);
    }
    save_config();
    return status;
}

int static_edit(json_t *, json_t *msgs)
{
    // group stays 0 when no ip is sent; the test below refuses that case together with a bad VLAN
    // id.
    uint32_t vid = 0, group = 0;
    const char *ip = form_value("ip");
    if (ip)
        if (int32_t rc = sys_util_str2Ip(ip, &group))
            return fail_error(msgs, "str2Ip", rc);
    if (!form_vlan_id("vid", vid) || group == 0)
        return refuse(msgs, kEditInput, STATUS_FAILED);
    // found marks the matching entry; warned records that some entry read failed but the walk went
    // on.
    bool found = false, warned = false;
    sys_logic_portmask_t old_ports;
    portmask_clear(old_ports);
    const mcast_walk_end end = mcast_database_walk(
        [&](const sys_mcast_entry_t &e) {
            // Only the static IPv4 entry with exactly this group and VLAN matches. On a match its
            // static ports are kept and the walk stops.
            if (e.kind != SYS_MCAST_ENTRY_STATIC || e.family != SYS_MCAST_IPV4 || e.group != group || e.vid != vid)
                return true;
            found = true;
            old_ports = e.staticPorts;
            return false;
        },
        [&](uint32_t, int32_t rc) {
            // This callback receives an entry read failure: it warns and returns true, so the walk
            // goes on past that entry.
            fail_warning(msgs, "database_get", rc);
            warned = true;
            return true;
        });
    if (end.rc)
        return walk_failed(msgs, end);
    if (!found)
        return refuse(msgs, kEditNoEntry, STATUS_FAILED);
    sys_mcast_static_group_t record{};
    record.family = SYS_MCAST_IPV4;
    record.group = group;
    record.vid = vid;
    sys_logic_portmask_t new_ports;
    if (form_port_list(msgs, "ports", new_ports))
        return STATUS_FAILED;
    // The ports dropped are old minus new, and the ports added are new minus old; each set is
    // written only when it is not empty. Example: old {1,2}, new {2,3}: the first call gets {1}
    // with last argument 0, the second gets {3} with 1, and port 2 is left untouched.
    record.ports = mask_minus(old_ports, new_ports);
    if (!mask_empty(record.ports))
        if (int32_t rc = sal_mcast_static_group_set(&record, 0, 0))
            return fail_error(msgs, "static_group_set", rc);
    record.ports = mask_minus(new_ports, old_ports);
    if (!mask_empty(record.ports))
        if (int32_t rc = sal_mcast_static_group_set(&record, 0, 1))
            return fail_error(msgs, "static_group_set", rc);
    save_config();
    // After a warning during the walk, the edit is still saved but the call answers STATUS_FAILED.
    return warned ? STATUS_FAILED : STATUS_OK;
}

int static_del(json_t *, json_t *msgs)
{
    const char *index = form_value("index");
    // With no index nothing is deleted, but the configuration is still saved.
    if (!index)
        return save_config();
    // Only a static IPv4 group that exists, and is no MVR group, goes.
    uint32_t size = 0;
    if (int32_t rc = sal_mcast_databaseSize_get(&size))
        return fail_error(msgs, "databaseSize_get", rc);
    const std::string_view text = index;
    // Accepts only 1 to 10 decimal digits whose value is below the database size; ten digits
    // always fit in unsigned long long, so stoull cannot throw here. Example: with size 100, "99"
    // passes, while "100" and "-1" are refused.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoull(std::string(text)) >= size)
        return refuse(msgs, kDelInput, STATUS_FAILED);
    sys_mcast_entry_t entry;
    // The value is below a uint32_t size, so it fits in 32 bits and the cast keeps it whole.
    entry.index = uint32_t(std::stoul(std::string(text)));
    if (int32_t rc = sal_mcast_database_get(&entry))
        return fail_error(msgs, "static_group_del", rc);
    // Refused with the same text as a bad index: a zero group or VLAN, an entry that is not IPv4
    // or not static, or one for which sal_igmp_mvr_group_ret answers nonzero.
    if (entry.group == 0 || entry.vid == 0 || entry.family != SYS_MCAST_IPV4 ||
        entry.kind != SYS_MCAST_ENTRY_STATIC || sal_igmp_mvr_group_ret(&entry))
        return refuse(msgs, kDelInput, STATUS_FAILED);
    sys_mcast_static_group_t record{};
    record.family = SYS_MCAST_IPV4;
    record.group = entry.group;
    record.vid = entry.vid;
    // The group is cleared by group, VLAN and family, not by index.
    if (int32_t rc = sal_mcast_static_group_clear(&record))
        return fail_error(msgs, "static_group_del", rc);
    return save_config();
}

// ---- Operation functions: group table --------------------------------------

// The table can hold thousands of entries: its rows are written as text.
int group_table_get(json_t *result, json_t *msgs)
{
    uint32_t mode = 0;
    if (int32_t rc = sal_igmp_lookupMode_get(&mode))
        return fail_error(msgs, "lookupMode_get", rc);
    // The mode is also returned, so the page knows whether rows carry "sip".
    set_int(result, "mode", mode);
    std::string rows = "[";
    int32_t text_rc = SYS_ERR_OK;
    const mcast_walk_end end = mcast_database_walk([&](const sys_mcast_entry_t &e) {
        // Every IPv4 group entry is listed, static or dynamic, with no merging as in static_get.
        if (!mcast_ipv4_group(e))
            return true;
        const std::string ip = ip_text(e.group, text_rc);
        // The source is converted only in source lookup mode, and only if the group's text
        // succeeded. Either failure leaves text_rc nonzero and ends the walk before a row is
        // started.
        const std::string sip = mode == kLookupSource && !text_rc ? ip_text(e.source, text_rc) : std::string();
        if (text_rc)
            return false;
        rows += rows.size() == 1 ? R"({"ip": )" : R"(, {"ip": )";
        json_append_string(rows, ip);
        rows += R"(, "vid": )";
        json_append_integer(rows, e.vid);
        rows += R"(, "port": )";
        json_append_string(rows, port_list_text(e.members));
        if (mode == kLookupSource) {
            rows += R"(, "sip": )";
            json_append_string(rows, sip);
        }
        // Any entry that is not static is labelled "Dynamic".
        rows += e.kind == SYS_MCAST_ENTRY_STATIC ? R"(, "type": "Static", "life": )" : R"(, "type": "Dynamic", "life": )";
        json_append_integer(rows, e.life);
        rows += '}';
        return true;
    });
    if (end.rc)
        return walk_failed(msgs, end);
    if (text_rc)
        return fail_error(msgs, "ip2Str", text_rc);
    rows += ']';
    json_object_set_new(result, "status", json_preformatted(rows));
    return STATUS_OK;
}

// ---- Operation functions: router table -------------------------------------

int router_get(json_t *result, json_t *msgs)
{
    sys_vlanmask_t oper, admin;
    vlanmask_clear(oper);
    vlanmask_clear(admin);
    // oper gives the VLANs whose router ports are read in the first pass; admin gives the
    // candidates for the list of free VLANs.
    if (int32_t rc = sal_vlan_operEntryExist_get(&oper))
        return fail_error(msgs, "operEntryExist_get", rc);
    if (int32_t rc = sal_vlan_adminEntryExist_get(&admin))
        return fail_error(msgs, "adminEntryExist_get", rc);
    int status = STATUS_OK;
    // The VLANs with static or forbidden router ports.
    sys_vlanmask_t configured;
    vlanmask_clear(configured);
    // Both lists may hold every VLAN: written as text.
    std::string rows = "[", vlans = "[";
    sys_mcast_router_t r;
    // First pass: one row per VLAN that has router or forbidden ports. The pass also marks in
    // configured every VLAN already holding static or forbidden ports.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (!vlanmask_test(oper, vid))
            continue;
        r.family = SYS_MCAST_IPV4;
        r.vid = vid;
        // A failed read only warns: the rest of the list is still built, and the call answers
        // STATUS_FAILED.
        if (int32_t rc = sal_mcast_router_get(&r)) {
            fail_warning(msgs, "mcast_router_get", rc);
            status = STATUS_FAILED;
            vlanmask_set(configured, vid); // unknown: not offered as free
            continue;
        }
        if (!mask_empty(r.staticPorts) || !mask_empty(r.forbidPorts))
            vlanmask_set(configured, vid);
        // A VLAN with neither router nor forbidden ports gets no row, though it may already have
        // been marked configured above.
        if (mask_empty(r.routerPorts) && mask_empty(r.forbidPorts))
            continue;
        // Learned router ports expire: the latest of them.
        uint32_t expiry = 0;
        // expiry is the largest value in r.expiry, taken only when some router port is not static;
        // otherwise it stays 0. Example: router {1,2} with static {1} shows that largest value.
        if (!mask_empty(mask_minus(r.routerPorts, r.staticPorts)))
            for (uint32_t e : r.expiry)
                expiry = e > expiry ? e : expiry;
        append_member(rows, rows.size() > 1 ? R"(, {"vid": )" : R"({"vid": )", vid);
        rows += R"(, "port": )";
        json_append_string(rows, port_list_text(r.routerPorts));
        rows += R"(, "port_static": )";
        json_append_string(rows, port_list_text(r.staticPorts));
        rows += R"(, "port_forbid": )";
        json_append_string(rows, port_list_text(r.forbidPorts));
        append_member(rows, R"(, "expiry": )", expiry);
        rows += '}';
    }
    // Second pass: the "vlan" list offers static VLANs that hold no static or forbidden router
    // ports.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (!vlanmask_test(admin, vid) || vlanmask_test(configured, vid))
            continue;
        // VLANs outside oper were not read in the first pass, so they are read here. A failed
        // read, or any static or forbidden port, keeps the VLAN off the list without a warning.
        if (!vlanmask_test(oper, vid)) { // static but not read above
            r.family = SYS_MCAST_IPV4;
            r.vid = vid;
            if (sal_mcast_router_get(&r) != SYS_ERR_OK || !mask_empty(r.staticPorts) || !mask_empty(r.forbidPorts))
                continue;
        }
        sys_vlan_operEntry_t entry{};
        sal_vlan_operEntry_get(vid, &entry);
        vlans += vlans.size() > 1 ? R"(, {"name": )" : R"({"name": )";
        json_append_string(vlans, bounded_text(entry.name, sizeof entry.name));
        append_member(vlans, R"(, "vid": )", vid);
        vlans += '}';
    }
    // Both lists are closed and returned even after a warning in the first pass.
    json_object_set_new(result, "status", json_preformatted(rows + "]"));
    json_object_set_new(result, "vlan", json_preformatted(vlans + "]"));
    json_object_set_new(result, "ports", port_name_array(0, sys_logic_port_num_ret()));
    return status;
}

// The VLAN list of the router forms: 0, or the refusal.
int router_vlans(json_t *msgs, sys_vlanmask_t &vlans)
{
    // A missing list and a list that form_vlan_list rejects get the same refusal.
    if (!form_value("vlanList") || form_vlan_list("vlanList", vlans) != 0)
        return refuse(msgs, kInvalidVlanList, STATUS_BAD_VALUE);
    return STATUS_OK;
}

int router_set(json_t *, json_t *msgs)
{
    sys_logic_portmask_t ports;
    sys_vlanmask_t vlans;
    // The port list must be present and must parse before the VLANs are looked at.
    if (!form_value("portList"))
        return refuse(msgs, kInvalidPortList, STATUS_BAD_VALUE);
    if (form_port_list(msgs, "portList", ports))
        return STATUS_FAILED;
    if (int status = router_vlans(msgs, vlans))
        return status;
    const char *type = form_value("type");
    if (!type)
        return refuse(msgs, kInvalidVlanList, STATUS_BAD_VALUE);
    // type chooses the write: "static" sets the static router ports, "forbid" the forbidden ones.
    const bool is_static = std::string_view(type) == "static", is_forbid = std::string_view(type) == "forbid";
    int status = STATUS_OK;
    if (!is_static && !is_forbid)
        push_text(msgs, kInvalidPortType);
    else
        for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
            // Each listed VLAN gets the same port set. A failing VLAN is warned about, and the
            // VLANs after it are still written.
            if (!vlanmask_test(vlans, vid))
                continue;
            const int32_t rc = is_static ? sal_mcast_router_static_port_set(vid, SYS_MCAST_IPV4, &ports)
                                         : sal_mcast_router_forbid_port_set(vid, SYS_MCAST_IPV4, &ports);
            if (rc) {
                fail_warning(msgs, is_static ? kStaticRouterTitle : kForbidRouterTitle, rc);
                status = STATUS_FAILED;
            }
        }
    // Saved whatever failed; the call answers STATUS_FAILED when any VLAN failed.
    save_config();
    return status;
}

int router_edit(json_t *, json_t *msgs)
{
    sys_vlanmask_t vlans;
    sys_logic_portmask_t static_ports, forbid_ports;
    if (int status = router_vlans(msgs, vlans))
        return status;
    // Both port lists must parse; if either fails, the call ends before any write.
    if (form_port_list(msgs, "staticPort", static_ports) || form_port_list(msgs, "forbidPort", forbid_ports))
        return STATUS_FAILED;
    // A port in both sets is forbidden only.
    static_ports = mask_minus(static_ports, forbid_ports);
    int status = STATUS_OK;
    // For each VLAN the forbidden ports are written first, and the static ports only if that
    // succeeds; the warning title names the write that failed. Example: if the forbid write fails
    // on VLAN 5, the warning uses the forbidden title, VLAN 5's static ports stay untouched, and
    // the next VLAN is still tried.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (!vlanmask_test(vlans, vid))
            continue;
        int32_t rc = sal_mcast_router_forbid_port_set(vid, SYS_MCAST_IPV4, &forbid_ports);
        const char *title = kForbidRouterTitle;
        if (rc == SYS_ERR_OK) {
            rc = sal_mcast_router_static_port_set(vid, SYS_MCAST_IPV4, &static_ports);
            title = kStaticRouterTitle;
        }
        if (rc) {
            fail_warning(msgs, title, rc);
            status = STATUS_FAILED;
        }
    }
    save_config();
    return status;
}

// ---- Operation tables ------------------------------------------------------

constexpr page_op kPropertiesOps[] = {
    {"get", properties_get, LEVEL_USER},
    {"set", properties_set, LEVEL_ADMIN},
};
// "vlanSet" edits one VLAN's snooping values and, like "set", needs an administrator.
constexpr page_op kSettingOps[] = {
    {"get", setting_get, LEVEL_USER},
    {"set", setting_set, LEVEL_ADMIN},
    {"vlanSet", setting_vlan_set, LEVEL_ADMIN},
};
constexpr page_op kQuerierOps[] = {
    {"get", querier_get, LEVEL_USER},
    {"set", querier_set, LEVEL_ADMIN},
};
// Users may read the list; adding, editing and deleting groups need an administrator.
constexpr page_op kStaticOps[] = {
    {"get", static_get, LEVEL_USER},
    {"set", static_set, LEVEL_ADMIN},
    {"edit", static_edit, LEVEL_ADMIN},
    {"del", static_del, LEVEL_ADMIN},
};
// The group table has a read only.
constexpr page_op kGroupTableOps[] = {
    {"get", group_table_get, LEVEL_USER},
};
constexpr page_op kRouterOps[] = {
    {"get", router_get, LEVEL_USER},
    {"set", router_set, LEVEL_ADMIN},
    {"edit", router_edit, LEVEL_ADMIN},
};

} // namespace

// ---- Handlers --------------------------------------------------------------

int switch_lan_igmp_properties() { return page_frame(kPropertiesOps, check_authUser); }
// Every page uses check_authUser as its frame's level test; each page's table above gives the
// level each operation needs.
int switch_lan_igmp_setting() { return page_frame(kSettingOps, check_authUser); }
int switch_lan_igmp_querier_setting() { return page_frame(kQuerierOps, check_authUser); }
int switch_lan_igmp_static_group() { return page_frame(kStaticOps, check_authUser); }
int switch_lan_igmp_group_table() { return page_frame(kGroupTableOps, check_authUser); }
int switch_lan_igmp_router_table() { return page_frame(kRouterOps, check_authUser); }
