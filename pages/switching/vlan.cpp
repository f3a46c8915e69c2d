// The VLAN pages. "switch_vlan_create_vlan", "switch_vlan_get_vlan" and
// "switch_vlan_edit_name" read no operation: each checks the caller's level
// itself and does one thing. "switch_lan_vlanmanagement" is a framed page
// with the VLAN settings of the ports.
#include "pages/switching/vlan.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/port_loop.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "platform/masks.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kNameInvalid[] = "error|VLAN Name|Invalid VLAN name";
constexpr char kSetNameInvalid[] = "error|Set VLAN Name|Invalid VLAN name";
constexpr char kNameExist[] = "error|Set VLAN Name|VLAN name is Exist";
constexpr char kVidInvalid[] = "error|Set VLAN Name|Invalid VLAN id";
constexpr char kDefaultPrefix[] = "VLAN";

// The "vlanAction" form codes; an absent action reads as ACTION_CREATE, and any other code is
// looked at by no branch of the loop, so no VLAN changes and the configuration is still saved.
enum vlan_action : uint32_t { ACTION_CREATE = 0, ACTION_DELETE = 1, ACTION_VERIFY = 2 };

// By operational entry type and by port mode.
constexpr const char *kTypeText[] = {"", "Default", "Static", "Dynamic"};
// Indexed by the port's admin mode through name_of, which gives "" for a mode outside the table.
constexpr const char *kModeText[] = {"Hybrid", "Access", "Trunk", "Tunnel"};

// A form value that must be one of a few texts.
struct choice {
    const char *text;
    uint32_t value;
};
// The "vlanMode" form texts; pick takes the first entry whose text matches exactly.
constexpr choice kModes[] = {{"0", SYS_VLAN_MODE_HYBRID},
                            {"1", SYS_VLAN_MODE_ACCESS},
                            {"2", SYS_VLAN_MODE_TRUNK},
                            {"3", SYS_VLAN_MODE_TUNNEL}};
// The "frametype" form texts and the frame types they select.
constexpr choice kFrameTypes[] = {
    {"all", SYS_VLAN_FRAME_ALL}, {"tag", SYS_VLAN_FRAME_TAGGED}, {"untag", SYS_VLAN_FRAME_UNTAGGED}};
// Shared by "vlan_igrfilter" and "uplink": "disable" is 0, "enable" is 1.
constexpr choice kOnOff[] = {{"disable", 0}, {"enable", 1}};
// The accepted TPIDs. The "tpid" form text is parsed as hexadecimal and must equal one of these,
// or f.tpid stays 0 and the form is refused.
constexpr uint32_t kTpids[] = {SYS_VLAN_TPID_8021Q, SYS_VLAN_TPID_9100, SYS_VLAN_TPID_88A8, SYS_VLAN_TPID_9200};

// The port's VLAN sets that "interface_set" empties before it adds the new
// ones, in this order. kept: the browser expects the titles as they are
// spelled.
struct set_clear {
    // The set passed to the get, del and add calls.
    uint32_t kind;
    // The message titles used when the read or the delete of this set fails.
    const char *get_title, *del_title;
};
// Each set is read and then deleted as read, so a port loses every earlier membership before the
// form's sets are added.
constexpr set_clear kSetClears[] = {
    {SYS_VLAN_SET_TAGGED, "Get Port Tagged VLAN", "Del Port Tagged VLAN"},
    {SYS_VLAN_SET_UNTAGGED, "Get Port Unagged VLAN", "Del Port Unagged VLAN"},
    {SYS_VLAN_SET_FORBIDDEN, "Get Port Forbidden VLAN", "Del Port Forbidden VLAN"},
};

// The form of "interface_set".
struct port_vlan_form {
    // Filled by form_port_list and turned into the ports that per_port_loop walks.
    sys_logic_portmask_t ports;
    // pvid is 1 to SYS_VLAN_MAX with an admin entry. uplink and filter are 0 or 1. tpid is one of
    // kTpids.
    uint32_t pvid, mode, frame, filter, uplink, tpid;
    // Each is empty when its field is absent or blank.
    sys_vlanmask_t tagged, forbidden, untagged;
};

// A null value matches nothing. On no match `out` keeps its earlier value and false is returned.
template <size_t N>
bool pick(const choice (&choices)[N], const char *value, uint32_t &out)
{
    for (const choice &c : choices)
        if (value && std::strcmp(value, c.text) == 0) {
            out = c.value;
            return true;
        }
    return false;
}

// An optional VLAN list: absent or empty is no VLAN; a list that does not
// convert is refused rather than taken as none.
bool optional_vlans(const char *name, sys_vlanmask_t &mask)
{
    // An absent field and an empty text both give a cleared mask and success.
    const char *v = form_value(name);
    if (!v || !*v) {
        vlanmask_clear(mask);
        return true;
    }
    // The form_vlan_list result decides alone: any nonzero code refuses the field.
    return form_vlan_list(name, mask) == 0;
}

// Reads and checks every value before anything changes; a refusal adds its
// message and gives its status.
int read_port_vlan_form(json_t *msgs, port_vlan_form &f)
{
    // Refused here with its own text. A list that is present but wrong is refused by
    // form_port_list, which gives its own message.
    if (!form_value("portList"))
        return refuse(msgs, "Invalid Port List", STATUS_BAD_VALUE);
    if (form_port_list(msgs, "portList", f.ports))
        return STATUS_FAILED;
    const char *pvid = form_value("pvid");
    // Base 0, so "0x10" is VLAN 16. Any text that does not parse gives 0, and 0 fails the
    // admin-entry check below.
    unsigned long n = pvid ? std::strtoul(pvid, nullptr, 0) : 0;
    // A PVID must name an existing static VLAN. Example: "5" with no admin entry for VLAN 5 is
    // "Invalid PVID".
    if (!pvid || n > SYS_VLAN_MAX || sal_vlan_adminEntryExist_ret(uint32_t(n)) == 0)
        return refuse(msgs, "Invalid PVID", STATUS_BAD_VALUE);
    f.pvid = uint32_t(n);
    // Optional: an absent uplink leaves f.uplink at 0 and is not refused.
    const char *uplink = form_value("uplink");
    const char *tpid = form_value("tpid");
    // An absent TPID means 802.1Q. A text like "zz" parses to 0, matches nothing and is refused
    // below.
    long tpid_value = tpid ? std::strtol(tpid, nullptr, 16) : long(SYS_VLAN_TPID_8021Q);
    // Zeroed here so the refusal chain below can tell "no match" and "not given" apart.
    f.uplink = 0;
    f.tpid = 0;
    for (uint32_t t : kTpids)
        if (long(t) == tpid_value)
            f.tpid = t;
    // Checked in this order, and the first failure names the message. Fields after a failure are
    // not read, and their masks keep their cleared or partly filled values.
    const char *refusal = !pick(kModes, form_value("vlanMode"), f.mode)             ? "Invalid VLAN Mode"
                          : !pick(kFrameTypes, form_value("frametype"), f.frame)   ? "Invalid Frame Type"
                          : !pick(kOnOff, form_value("vlan_igrfilter"), f.filter)  ? "Invalid Ingress Filter"
                          : !optional_vlans("tagged", f.tagged)                    ? "Invalid Tagged VLAN"
                          : !optional_vlans("forbidden", f.forbidden)              ? "Invalid Forbidden VLAN"
                          : !optional_vlans("untagged", f.untagged)                ? "Invalid Untagged VLAN"
                          : uplink && !pick(kOnOff, uplink, f.uplink)              ? "Invalid Uplink"
                          : f.tpid == 0                                            ? "Invalid TPID"
                                                                                   : nullptr;
    // STATUS_OK is taken as 0 by the caller's `if (int status = ...)`.
    return refusal ? refuse(msgs, refusal, STATUS_BAD_VALUE) : STATUS_OK;
}

// Compares the level check_authUser gives with `needed`. When it is too low, the permission
// message is added and the caller returns without acting.
bool level_at_least(json_t *msgs, int needed)
{
    if (check_authUser() >= needed)
        return true;
    push_text(msgs, MSG_PERMISSION_DENIED);
    return false;
}

// True when no bit from 0 to SYS_VLAN_NUM is set, so an add with an empty set is skipped.
bool mask_empty(const sys_vlanmask_t &mask) { return sys_util_bitmaskIsClear_ret(mask.bits, 0, SYS_VLAN_NUM) != 0; }

// Each port's tagged, untagged and forbidden VLANs, gathered from the VLAN
// entries: every VLAN is read once however many ports there are.
struct port_vlans {
    // Filled by spread for every VLAN entry that vlan_reader reads.
    sys_vlanmask_t tagged, untagged, forbidden;
};

// Walks the set bits of member|forbidden in each port word, clearing the lowest each time.
// Example: bits 0b1010 in word 1 give ports 33 and 35.
void spread(std::vector<port_vlans> &ports, uint32_t vid, const sys_vlan_operEntry_t &e)
{
    for (uint32_t w = 0; w < SYS_PORTMASK_WORDS; ++w) {
        const uint32_t members = e.member.bits[w];
        for (uint32_t bits = members | e.forbidden.bits[w]; bits; bits &= bits - 1) {
            const uint32_t b = uint32_t(__builtin_ctz(bits));
            const uint32_t port = w * 32 + b;
            // Ports are visited in rising order, so the first one past the vector ends the walk
            // for this VLAN.
            if (port >= ports.size())
                return;
            port_vlans &p = ports[port];
            // Not a member means only the forbidden bit brought it here. A member that is also
            // forbidden counts as untagged or tagged.
            if (!(members >> b & 1u))
                vlanmask_set(p.forbidden, vid);
            else if (e.untagged.bits[w] >> b & 1u)
                vlanmask_set(p.untagged, vid);
            else
                vlanmask_set(p.tagged, vid);
        }
    }
}

// The VLAN entries read so far, for "interface_get".
struct vlan_reader {
    // One entry per logical port; interface_get sizes it before any read.
    std::vector<port_vlans> ports;
    // Marks VLANs already attempted, so no entry is read twice.
    std::vector<bool> tried = std::vector<bool>(SYS_VLAN_NUM);
    // Set after the first full pass over the operational VLANs.
    bool swept = false;

    // Reads a VLAN's entry once; false when it cannot be read.
    bool read(uint32_t vid, sys_vlan_operEntry_t &e, int32_t &rc)
    {
        // Cleared first, so a failed read leaves no old fields in `e`.
        std::memset(&e, 0, sizeof e);
        // Marked even when the read fails; interface_get clears the mark again to allow a retry.
        tried[vid] = true;
        rc = sal_vlan_operEntry_get(vid, &e);
        if (rc)
            return false;
        spread(ports, vid, e);
        return true;
    }
    // The operational VLANs not read yet: all of them the first time, later
    // only the one that a port's PVID added.
    void read_rest(const sys_vlanmask_t &oper, uint32_t pvid)
    {
        // The entry and code are thrown away: read has already spread a good entry, and a failing
        // VLAN is skipped without a message.
        sys_vlan_operEntry_t e;
        int32_t rc;
        if (!swept) {
            // The first call covers every operational VLAN not yet read, the static ones having
            // been read already in interface_get.
            for (uint32_t vid = SYS_VLAN_MIN; vid < SYS_VLAN_NUM; ++vid)
                if (vlanmask_test(oper, vid) && !tried[vid])
                    read(vid, e, rc);
            swept = true;
        } else if (pvid < SYS_VLAN_NUM && !tried[pvid]) {
            // Later calls add only a PVID VLAN that the sweep did not meet.
            read(pvid, e, rc);
        }
    }
};

// ---- Operation functions ---------------------------------------------------

int create_vlan(json_t *, json_t *msgs)
{
    // Checked here, not by a table level: create_vlan runs through page_reply.
    if (!level_at_least(msgs, LEVEL_ADMIN))
        return STATUS_FAILED;
    sys_vlanmask_t vlans;
    // No valid list means nothing is created, deleted or saved.
    if (int32_t rc = form_vlan_list("vlanlist", vlans)) {
        fail_error(msgs, "VLAN List", rc);
        return STATUS_FAILED;
    }
    // Read as a number; an absent field gives ACTION_CREATE.
    const uint32_t action = form_ul("vlanAction", ACTION_CREATE);
    const char *name = form_value("name");
    // Checked only when present: no name means the default prefix.
    if (name && sal_util_string_chk(name, 0, 0, 1) != 0)
        return refuse(msgs, kNameInvalid, STATUS_FAILED);
    // count matters only for create: delete and verify ignore it.
    const char *count = action == ACTION_CREATE ? form_value("count") : nullptr;
    // With count 1 the name is used as it stands. Otherwise it is a prefix to which each VLAN id
    // is added.
    const bool one_named = name && count && std::strtol(count, nullptr, 10) == 1;
    // Example: no name and VLANs 10 and 20 gives names built from "VLAN" with the ids 10 and 20.
    const char *prefix = name ? name : kDefaultPrefix;
    // Names are the prefix and the VLAN id: a prefix that leaves no room for
    // the id is refused before any VLAN is made.
    if (action == ACTION_CREATE && !one_named &&
        std::strlen(prefix) + SYS_VLAN_NAMESTR_ID_DIGITS > SYS_VLAN_NAME_LEN)
        return refuse(msgs, kNameInvalid, STATUS_FAILED);
    // Read only for delete, and a failed read ends the request before anything is destroyed.
    uint32_t mgmt = 0, default_vid = 0;
    if (action == ACTION_DELETE) {
        int32_t rc = sal_vlan_mgmtVid_get(&mgmt);
        if (rc == 0)
            rc = sal_vlan_defaultVid_get(&default_vid);
        if (rc)
            return warn_failed(msgs, "Del VLAN Entry", rc);
    }

    bool failed = false;
    // VLANs are handled in rising id order, and one failure does not stop the rest.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (!vlanmask_test(vlans, vid))
            continue;
        if (action == ACTION_DELETE) {
            // A listed VLAN that does not exist is passed over quietly.
            if (!sal_vlan_operEntryExist_ret(vid))
                continue;
            // The default and the management VLAN stay.
            int32_t rc = vid == default_vid ? SYS_ERR_VLAN_DEFAULT
                         : vid == mgmt      ? SYS_ERR_VLAN_MGMT
                                            : sal_vlan_adminEntry_destroy(vid);
            // The warning carries SYS_ERR_VLAN_DEFAULT or SYS_ERR_VLAN_MGMT for the protected
            // VLANs.
            if (rc) {
                fail_warning(msgs, "Del VLAN Entry", rc);
                failed = true;
            }
        } else if (action == ACTION_VERIFY) {
            // Verify only reads the admin entries of existing VLANs and reports the ones that
            // fail; nothing changes.
            if (!sal_vlan_operEntryExist_ret(vid))
                continue;
            sys_vlan_adminEntry_t entry;
            std::memset(&entry, 0, sizeof entry);
            if (int32_t rc = sal_vlan_adminEntry_get(vid, &entry)) {
                fail_warning(msgs, "Get VLAN Entry", rc);
                failed = true;
            }
        } else if (action == ACTION_CREATE) {
            // Zeroed so the name is NUL-terminated whatever length is copied in.
            char vlan_name[SYS_VLAN_NAME_LEN + 1] = {};
            // A taken or too-long single name ends the whole request at once, with no save. With
            // vlanlist 10-11 and count 1, VLAN 10 takes the name and VLAN 11 then finds it taken.
            if (one_named) {
                if (sys_util_namestrcpy(vlan_name, name) != 0)
                    return refuse(msgs, kSetNameInvalid, STATUS_FAILED);
                uint32_t other = 0;
                if (sal_vlan_vidByName_get(vlan_name, &other) == 0)
                    return refuse(msgs, kNameExist, STATUS_FAILED);
            } else if (int32_t rc = sal_vlan_nameStr_get(vid, prefix, vlan_name)) {
                fail_warning(msgs, "Get VLAN Name", rc);
                failed = true;
                continue;
            }
            // A VLAN whose name is taken is left out without a word.
            if (sal_vlan_nameExist_ret(vlan_name) != 1) {
                if (int32_t rc = sal_vlan_adminEntry_create(vid, vlan_name)) {
                    fail_warning(msgs, "Create VLAN Entry", rc);
                    failed = true;
                }
            }
        }
    }
    // Saved even when some VLANs failed, and its own result is not looked at.
    save_config();
    return failed ? STATUS_FAILED : STATUS_OK;
}

// A failing read ends the request with the library's code and no data.
int get_vlan(json_t *result, json_t *msgs)
{
    // Read before the level check, so a failed read returns its code even to a caller without the
    // level.
    uint32_t mgmt = 0;
    if (int32_t rc = sal_vlan_mgmtVid_get(&mgmt))
        return rc;
    if (!level_at_least(msgs, LEVEL_USER))
        return STATUS_FAILED;
    // count bounds the sorted index i below.
    uint32_t count = 0;
    if (int32_t rc = sal_vlan_operEntryNum_get(&count))
        return rc;
    sys_vlanmask_t oper;
    vlanmask_clear(oper);
    if (int32_t rc = sal_vlan_operEntryExist_get(&oper))
        return rc;
    // The rows are written as text: a value per member costs more than the
    // reads of a VLAN.
    std::string list = "[";
    // A rough 96 bytes per row, to avoid regrowing the text.
    list.reserve(size_t(count) * 96);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t vid = 0, default_vid = 0;
        sys_vlan_operEntry_t e;
        std::memset(&e, 0, sizeof e);
        // The i-th VLAN in sorted order. A failed read drops the rows built so far.
        if (int32_t rc = sal_vlan_operEntrySort_get(i, &vid, &e))
            return rc;
        // Read again for every row, so a failure at any row ends the request.
        if (int32_t rc = sal_vlan_defaultVid_get(&default_vid))
            return rc;
        // Rows are joined by ", " inside the brackets that open and close the list.
        if (i)
            list += ", ";
        // Writes the row straight into `list`; close ends the object.
        text_object o(list);
        o.integer("VLAN_ID", vid);
        o.text("VLAN_name", bounded_text(e.name, sizeof e.name));
        o.text("VLAN_type", name_of(kTypeText, e.type, ""));
        // A JSON literal, so the browser gets a boolean, not a string.
        o.json("VLAN_can_delete", vid != mgmt && vid != default_vid ? "true" : "false");
        o.close();
    }
    list += ']';
    // The text is put in as already-formatted JSON under "status".
    json_object_set_new(result, "status", json_preformatted(list));
    return STATUS_OK;
}

int edit_name(json_t *, json_t *msgs)
{
    if (!level_at_least(msgs, LEVEL_ADMIN))
        return STATUS_FAILED;
    // An absent "vidValue" means VLAN 1.
    const uint32_t vid = form_ul("vidValue", 1);
    if (vid < SYS_VLAN_MIN || vid > SYS_VLAN_MAX)
        return refuse(msgs, kVidInvalid, STATUS_FAILED);
    char current[SYS_VLAN_NAME_LEN + 1] = {};
    // A VLAN whose name cannot be read is not renamed, and the library's code is returned.
    if (int32_t rc = sal_vlan_name_get(vid, current))
        return rc;
    // A missing name is an empty one, which no VLAN may have.
    const char *edit = form_value("editName");
    char name[SYS_VLAN_NAME_LEN + 1] = {};
    if (!edit || sal_util_string_chk(edit, 0, 0, 1) != 0 || sys_util_namestrcpy(name, edit) != 0)
        return refuse(msgs, kSetNameInvalid, STATUS_FAILED);
    // A name equal to the current one changes nothing, but the configuration is still saved.
    if (bounded_text(current, sizeof current) != name) {
        uint32_t other = 0;
        // Any VLAN found by the new name means the name is taken.
        if (sal_vlan_vidByName_get(name, &other) == 0)
            return refuse(msgs, kNameExist, STATUS_FAILED);
        // A VLAN that has no admin entry is made static with the new name, not renamed.
        if (sal_vlan_adminEntryExist_ret(vid) != 1) {
            if (int32_t rc = sal_vlan_adminEntry_create(vid, name))
                return warn_failed(msgs, "Change VLAN Entry from Dynamic to Static", rc);
        } else if (int32_t rc = sal_vlan_name_set(vid, name)) {
            fail_error(msgs, "VLAN List", rc);
            return STATUS_FAILED;
        }
    }
    return save_config();
}

int interface_get(json_t *result, json_t *msgs)
{
    // Both the reader's vector and the port loop use this count.
    const uint32_t port_count = sys_logic_port_num_ret();
    vlan_reader reader;
    reader.ports.resize(port_count);
    bool failed = false;

    sys_vlanmask_t statics;
    vlanmask_clear(statics);
    // A failed read ends the request before any data is written.
    if (int32_t rc = sal_vlan_adminEntryExist_get(&statics))
        return fail_error(msgs, "Get VLAN list", rc);
    json_ref vlans(json_array());
    // Lists the static VLANs by id and name, and spreads their entries to the ports.
    for (uint32_t vid = SYS_VLAN_MIN; vid <= SYS_VLAN_MAX; ++vid) {
        if (!vlanmask_test(statics, vid))
            continue;
        sys_vlan_operEntry_t e;
        int32_t rc;
        if (!reader.read(vid, e, rc)) {
            fail_warning(msgs, "Get VLAN entries", rc);
            failed = true;
            // Tried again with the operational VLANs below.
            reader.tried[vid] = false;
            continue;
        }
        json_ref o(json_object());
        set_text(o.get(), "name", bounded_text(e.name, sizeof e.name));
        set_int(o.get(), "vid", vid);
        json_array_append_new(vlans.get(), o.release());
    }
    // "vlan" is left out when no static VLAN could be read.
    if (json_array_size(vlans.get()) > 0)
        json_object_set_new(result, "vlan", vlans.release());

    sys_vlanmask_t oper;
    vlanmask_clear(oper);
    // Needed for the sweep done by the first port that reads all its settings.
    if (int32_t rc = sal_vlan_operEntryExist_get(&oper))
        return fail_error(msgs, "Get Oper VLAN", rc);

    json_ref ports(json_array());
    for (uint32_t port = 0; port < port_count; ++port) {
        uint32_t mode = 0, pvid = 0, frame = 0, uplink = 0, tpid = 0, filter = 0;
        // kept: the browser expects these titles as they are spelled
        step_recorder step;
        // Stops at the first failing read. step keeps that read's title and code for the warning.
        if (!step("Get Port Mode", sal_vlan_portAdminMode_get(port, &mode)) ||
            !step("Get Port PVID", sal_vlan_portAdminPvid_get(port, &pvid)) ||
            !step("Get Port Accept Fram type", sal_vlan_portAdminAcceptFrameType_get(port, &frame)) ||
            !step("Get Port Uplink", sal_vlan_portAdminRoleUplinkEnable_get(port, &uplink)) ||
            !step("Get Port TPID", sal_vlan_portDot1qTunnelTpid_get(port, &tpid)) ||
            !step("Get Port Engress Filter State", sal_vlan_portAdminIgrFilterEnable_get(port, &filter))) {
            // A port with a failed read gets no row, and the other ports go on.
            fail_warning(msgs, step.title(), step.rc());
            failed = true;
            continue;
        }
        // The PVID's VLAN counts as operational for this port and the next.
        vlanmask_set(oper, pvid);
        reader.read_rest(oper, pvid);
        // Holds what the reads so far have spread: the first good port's sweep fills it for every
        // VLAN.
        const port_vlans &sets = reader.ports[port];

        json_ref o(json_object());
        set_text(o.get(), "port", port_name(port));
        set_text(o.get(), "port_mode", name_of(kModeText, mode, ""));
        set_int(o.get(), "pvid", pvid);
        // Any frame type other than tagged or untagged shows as "ALL".
        set_text(o.get(), "frame_type", frame == SYS_VLAN_FRAME_TAGGED     ? "Tag Only"
                                        : frame == SYS_VLAN_FRAME_UNTAGGED ? "Untag Only"
                                                                           : "ALL");
        set_text(o.get(), "port_uplink", uplink == 1 ? "enable" : "disable");
        // Only the low 16 bits are the TPID the browser shows.
        set_int(o.get(), "port_tpid", tpid & 0xffff);
        set_text(o.get(), "enIgr_filter", filter == 1 ? "enable" : "disable");
        set_text(o.get(), "tagged", vlan_list_text(sets.tagged));
        set_text(o.get(), "untagged", vlan_list_text(sets.untagged));
        set_text(o.get(), "forbidden", vlan_list_text(sets.forbidden));
        json_array_append_new(ports.get(), o.release());
    }
    // Rows are sent even when some reads failed; the status then says STATUS_FAILED.
    json_object_set_new(result, "status", ports.release());
    return failed ? STATUS_FAILED : STATUS_OK;
}

int interface_set(json_t *, json_t *msgs)
{
    port_vlan_form f;
    // Zeroed, so fields the form does not set read as 0 and masks as empty.
    std::memset(&f, 0, sizeof f);
    // The whole form is checked before any port changes.
    if (int status = read_port_vlan_form(msgs, f))
        return status;
    const bool trunk = f.mode == SYS_VLAN_MODE_TRUNK;
    // Each port runs its steps in order, and a false step ends that port only. step keeps the
    // failure for per_port_loop.
    return per_port_loop(msgs, mask_ports(f.ports), [&f, trunk](uint32_t port, step_recorder &step) {
        // kept: the browser expects these titles as they are spelled
        if (!step("Set Port Mode", sal_vlan_portAdminMode_set(port, f.mode)) ||
            !step("Set Port PVID", sal_vlan_portAdminPvid_set(port, f.pvid)) ||
            !step("Set Port Accept Fram type", sal_vlan_portAdminAcceptFrameType_set(port, f.frame)) ||
            !step("Set Port Engress Filter State", sal_vlan_portAdminIgrFilterEnable_set(port, f.filter)))
            return;
        // The old sets are cleared before any new one is added, so the result is exactly the
        // form's sets.
        for (const set_clear &c : kSetClears) {
            sys_vlanmask_t set;
            vlanmask_clear(set);
            if (!step(c.get_title, sal_vlan_portAdminVlanmask_get(port, c.kind, &set)) ||
                !step(c.del_title, sal_vlan_portAdminVlanmask_del(port, c.kind, &set)))
                return;
        }
        // An empty tagged set adds nothing and leaves the port with no tagged VLANs.
        if (!mask_empty(f.tagged) &&
            !step("Set Port Tagged VLAN", sal_vlan_portAdminVlanmask_add(port, SYS_VLAN_SET_TAGGED, &f.tagged)))
            return;
        if (trunk) {
            // A trunk lets exactly its tagged VLANs through; bits 0 and 4095
            // are no VLANs and keep their value.
            sys_vlanmask_t allowed;
            vlanmask_clear(allowed);
            if (!step("Get Trunk Allowed VLAN", sal_vlan_portTrunkAllowedVlan_get(port, &allowed)))
                return;
            // keep holds bit 0 of the first word and bit 31 of the last. Example: tagged 10 and 20
            // leaves exactly those allowed, with bits 0 and 4095 as they were.
            for (uint32_t w = 0; w < SYS_VLAN_NUM / 32; ++w) {
                const uint32_t keep = (w == 0 ? 1u : 0u) | (w == SYS_VLAN_NUM / 32 - 1 ? 0x80000000u : 0u);
                allowed.bits[w] = (allowed.bits[w] & keep) | (f.tagged.bits[w] & ~keep);
            }
            if (!step("Set Trunk Allowed VLAN", sal_vlan_portTrunkAllowedVlan_set(port, &allowed, 1)))
                return;
        }
        if (!mask_empty(f.untagged) &&
            !step("Set Port Unagged VLAN", sal_vlan_portAdminVlanmask_add(port, SYS_VLAN_SET_UNTAGGED, &f.untagged)))
            return;
        if (!mask_empty(f.forbidden) &&
            !step("Set Port Forbidden VLAN",
                  sal_vlan_portAdminVlanmask_add(port, SYS_VLAN_SET_FORBIDDEN, &f.forbidden)))
            return;
        // Only a trunk sets uplink and TPID, and the TPID only after the uplink step works. Uplink
        // off resets the TPID to 802.1Q.
        if (trunk && step("Set Trunk Uplink", sal_vlan_portAdminRoleUplinkEnable_set(port, f.uplink)))
            step("Set Uplink TPID", sal_vlan_portDot1qTunnelTpid_set(port, f.uplink ? f.tpid : SYS_VLAN_TPID_8021Q));
    });
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"interface_get", interface_get, LEVEL_USER},
    {"interface_set", interface_set, LEVEL_ADMIN},
};

} // namespace

// ---- Handlers --------------------------------------------------------------

int switch_vlan_create_vlan() { return page_reply(create_vlan); }
// The level is checked inside get_vlan, after the management VLAN is read.
int switch_vlan_get_vlan() { return page_reply(get_vlan); }
int switch_vlan_edit_name() { return page_reply(edit_name); }
// Each operation in kOps is run only for callers at its level, as check_authUser gives it.
int switch_lan_vlanmanagement() { return page_frame(kOps, check_authUser); }
