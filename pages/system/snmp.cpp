// "system_snmp": the SNMP agent's tables (platform/snmp.h). Every change is
// checked before the first call, then saved, then the agent is restarted.
//
// Community names are SNMPv1/v2c passwords: only level 7 sees them; lower
// levels see a handle naming the community's slot.
#include "pages/system/snmp.h"

#include <jansson.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/frame.h"
#include "frontend/form.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "platform/platform.h"
#include "session/auth.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kReservedPrefix[] = "NS_group_";
// Sizes for the text the page reads into records. Buffers are declared one byte longer, as in
// view_add's name[kNameMax + 1], so a 30-character name still leaves room for its terminator.
constexpr size_t kNameMax = 30;       // names the page stores
// community_set_v3 refuses a longer name before copying it into both comName and secName, so a
// 21-character community never reaches the agent.
constexpr size_t kCommunityMax = 20;  // the community's security-name field
constexpr size_t kServerMax = 255;
constexpr size_t kEngineIdMax = 64;
constexpr size_t kPwdMin = 8;
constexpr size_t kAuthPwdMax = 32;
constexpr size_t kPrivPwdMax = 64;
// A 32-bit OID component takes at most 10 decimal digits, plus one dot, so each of the
// SNMP_OID_MAX components is given 11 characters, and one more byte is kept for the terminator.
constexpr size_t kOidTextSize = SNMP_OID_MAX * 11 + 1;
// form_u16 falls back on these when the form leaves out server_port, retry or timeout.
constexpr uint16_t kDefaultPort = 162, kDefaultRetry = 3, kDefaultTimeout = 15;

// Indexed through name_of by a user's or receiver's security level, 0 to 2.
constexpr const char *cgiSecLevel[] = {"NoAuth", "Auth", "Priv"};
// The same three levels as cgiSecLevel, but group_get shows level 2 as "Privacy" rather than
// "Priv".
constexpr const char *kGroupSecLevel[] = {"NoAuth", "Auth", "Privacy"}; // kept: "group_get" spells it out
// user_get indexes this by both authMethod and privMethod.
constexpr const char *cgiSslType[] = {"None", "MD5", "SHA", "DES"};
// Indexed by a record's secModel in group_get and notification_get.
constexpr const char *cgiSecModel[] = {"SNMPv1", "SNMPv2", "SNMPv3"};
// Indexed by the target kind that form_target computes: 0 is an SNMPv1 trap, 1 and 2 are an
// SNMPv2c trap and inform, and 3 and 4 are an SNMPv3 trap and inform.
constexpr const char *cgiTraptype[] = {"Traps", "Traps", "Informs", "Traps", "Informs"};

// A bounded copy of a record's name field.
template <size_t N>
std::string field(const char (&buf)[N])
{
    // N is the declared size of the record's array, so each field gets its own bound without a
    // separate constant.
    return bounded_text(buf, N);
}

// Any nonzero result from the string check refuses the name. View, group and user names all pass
// through here before they are stored.
bool name_refused(const char *text) { return sal_util_string_chk(text, 0, 1, 0) != 0; }

// Only the first sizeof - 1 characters are compared (the prefix without its terminator), so
// "NS_group_public" matches. Groups that community_set_v3 makes for view-based communities carry
// this prefix, which is why listings hide them and group_add refuses it.
bool has_reserved_prefix(const char *name) { return strncmp(name, kReservedPrefix, sizeof kReservedPrefix - 1) == 0; }

// An engine ID: an even number of hex digits.
bool engine_id_ok(const char *id) { return strlen(id) % 2 == 0 && sal_util_check_hex(id) == 0; }

// A slot number from the form: present and inside its table.
bool form_slot(const char *name, uint32_t slots, uint32_t &slot) { return form_number(name, 0, slots - 1, slot); }

// After a stored change: save, then restart the agent.
int save_and_restart(json_t *msgs)
{
    // The config is saved even when the restart that follows fails. In that case the change stays
    // stored, but the caller gets the restart's error.
    save_config();
    // A nonzero return from the restart is reported through fail_error as "SNMP restart".
    if (int32_t rc = sal_snmp_restart())
        return fail_error(msgs, "SNMP restart", rc);
    // Every add, edit and delete handler ends here, so its result is this function's result.
    return STATUS_OK;
}

// Rows of a list written as JSON text (a full table costs little more than
// an empty one): each row opens with next(), the list ends with set().
class text_rows {
  public:
    // The first call opens the list with "[", and each later call adds ", ". The returned buffer
    // is handed to a text_object, which appends the row in place.
    std::string &next()
    {
        // An empty buffer is the only sign that no row has been opened yet.
        text_ += text_.empty() ? "[" : ", ";
        return text_;
    }
    // "status" of `result` when there is a row, as set_status_rows does.
    int set(json_t *result)
    {
        // With no rows, "status" is left out of the result entirely rather than set to an empty
        // list.
        if (!text_.empty())
            json_object_set_new(result, "status", json_preformatted(text_ + "]"));
        return STATUS_OK;
    }

  private:
    // Holds the JSON text written so far. It stays empty until next() is first called.
    std::string text_;
};

// What a caller below level 7 sees for the community in `slot`.
std::string community_handle(uint32_t slot) { return "community_" + std::to_string(slot); }

// The view names in slot order, each once, written as text.
int add_view_names(json_t *result, json_t *msgs)
{
    // Builds the list as text directly, with no jansson array.
    std::string text = "[";
    // Names already written. A linear search is enough for a table of SNMP_VIEW_NUM slots.
    std::vector<std::string> seen;
    // Slots are read in order, so each name appears at its first slot. A failing read stops the
    // whole request with a warning.
    for (uint32_t s = 0; s < SNMP_VIEW_NUM; s++) {
        sal_snmp_view_t v{};
        if (int32_t rc = sal_snmp_view_get(s, &v))
            return warn_failed(msgs, "sal_snmp_view_get", rc);
        std::string name = field(v.name);
        // Empty slots are free. Several slots can carry one view name (view_get lists each of
        // them), and this list shows that name only once.
        if (name.empty() || std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        // A non-empty seen means a row has already been written, so a separator is needed before
        // this one.
        if (!seen.empty())
            text += ", ";
        // The name is recorded before its row is written, so a later slot with the same name is
        // skipped.
        seen.push_back(name);
        // The row object writes into text, and close() ends it.
        text_object row(text);
        row.text("view", name);
        row.close();
    }
    // Added even when every slot is empty; it then holds "[]".
    json_object_set_new(result, "views", json_preformatted(text + "]"));
    return STATUS_OK;
}

// ---- Views -------------------------------------------------------------------

int view_get(json_t *result, json_t *msgs)
{
    // Each used view slot becomes one row, so a view spread over several slots appears several
    // times.
    json_ref rows(json_array());
    for (uint32_t s = 0; s < SNMP_VIEW_NUM; s++) {
        sal_snmp_view_t v{};
        if (int32_t rc = sal_snmp_view_get(s, &v))
            return warn_failed(msgs, "sal_snmp_view_get", rc);
        // An empty name marks a free slot.
        if (!v.name[0])
            continue;
        // Zero-filled, so the text is terminated even if the conversion writes less than the
        // buffer.
        char oid[kOidTextSize] = {};
        // A failing conversion stops the whole listing, not just this row.
        if (int32_t rc = sal_util_oid2str(v.oid, v.oidLen, oid, sizeof oid))
            return warn_failed(msgs, "sal_util_oid2str", rc);
        json_ref o(json_object());
        set_text(o.get(), "view_name", field(v.name));
        set_text(o.get(), "oid_substree", oid);
        // Any type other than SNMP_VIEW_INCLUDED is shown as "Excluded".
        set_text(o.get(), "type", v.type == SNMP_VIEW_INCLUDED ? "Included" : "Excluded");
        json_array_append_new(rows.get(), o.release());
    }
    return set_status_rows(result, rows);
}

// The checks run on the raw form value: present, passes the name check, and is neither "all" nor
// "none". Only then is the bounded copy taken.
int view_add(json_t *, json_t *msgs)
{
    char name[kNameMax + 1];
    // The raw value is checked here, but what gets stored is the copy form_text makes further
    // down.
    const char *raw = form_value("view_name");
    if (!raw)
        return refuse(msgs, "_view_add: view_name  not present", STATUS_BAD_VALUE);
    // A refused name stops the request before the reserved-name checks.
    if (name_refused(raw))
        return refuse(msgs, "_view_add: invalid view name", STATUS_BAD_VALUE);
    // "all" is refused with the code 2; the other refusals use STATUS_BAD_VALUE.
    if (strcmp(raw, "all") == 0)
        return refuse(msgs, "_view_add: default  view name can not be added", 2);
    if (strcmp(raw, "none") == 0)
        return refuse(msgs, "_view_add: view name can not be \"none\"", STATUS_BAD_VALUE);
    // Copies at most kNameMax characters into name.
    form_text("view_name", name, kNameMax);
    const char *oid_text = form_value("oid_substree");
    uint32_t oid[SNMP_OID_MAX], len = 0;
    // A missing oid_substree is parsed as an empty string, so whether that is refused depends on
    // sal_util_str2oid.
    if (sal_util_str2oid(oid_text ? oid_text : "", oid, &len) != 0)
        return refuse(msgs, "_view_add: oid_substree illegal", STATUS_BAD_VALUE);
    const char *type = form_value("type");
    // A missing type, or type 1, makes the view included. Any other number, for example type=0,
    // makes it excluded.
    uint32_t kind = !type || atoi_of(type) == 1 ? SNMP_VIEW_INCLUDED : SNMP_VIEW_EXCLUDED;
    // The agent's own add call decides whether a name and subtree pair is a duplicate.
    if (int32_t rc = sal_snmp_view_add(name, oid, len, kind))
        return fail_error(msgs, "view_add", rc);
    // Reached only after the view was added.
    return save_and_restart(msgs);
}

// The lookup finds one slot by name, and only that slot is deleted.
int view_del(json_t *, json_t *msgs)
{
    // Sized kNameMax + 1 so the bounded copy keeps its terminator.
    char name[kNameMax + 1];
    if (!form_text("view_name", name, kNameMax))
        return refuse(msgs, "_view_del: profile name not present", STATUS_FAILED);
    // Preset to the table size, so a lookup that leaves it untouched still reads as "not found".
    uint32_t slot = SNMP_VIEW_NUM;
    if (sal_snmp_viewIndexByName_get(name, &slot) != 0 || slot >= SNMP_VIEW_NUM)
        return refuse(msgs, "_view_del: view name not found", STATUS_FAILED);
    // Deletes by the slot index that the name lookup returned.
    if (int32_t rc = sal_snmp_viewByIdx_del(slot))
        return fail_error(msgs, "view_del", rc);
    return save_and_restart(msgs);
}

// ---- Access groups ------------------------------------------------------------

int group_get(json_t *result, json_t *msgs)
{
    // The view names go into the result first, so the group rows can be edited against them. A
    // failure there stops the request.
    if (int rc = add_view_names(result, msgs))
        return rc;
    json_ref rows(json_array());
    // Each slot is its own access entry, so one group name can appear once per model and level.
    for (uint32_t s = 0; s < SNMP_ACCESS_NUM; s++) {
        sal_snmp_access_t a{};
        if (int32_t rc = sal_snmp_access_get(s, &a))
            return warn_failed(msgs, "sal_snmp_access_get", rc);
        std::string name = field(a.groupName);
        // Skips free slots and the private groups that community_set_v3 creates.
        if (name.empty() || has_reserved_prefix(name.c_str()))
            continue;
        json_ref o(json_object());
        // The slot number is what group_edit and group_del expect back as "index".
        set_int(o.get(), "index", s);
        set_text(o.get(), "group_name", name);
        set_text(o.get(), "version", name_of(cgiSecModel, a.secModel, ""));
        // Uses the spelled-out level names, so level 2 shows as "Privacy".
        set_text(o.get(), "sec_level", name_of(kGroupSecLevel, a.secLevel, ""));
        set_text(o.get(), "view_read", field(a.readView));
        set_text(o.get(), "view_write", field(a.writeView));
        set_text(o.get(), "view_notify", field(a.notifyView));
        json_array_append_new(rows.get(), o.release());
    }
    return set_status_rows(result, rows);
}

// "version" 2: SNMPv2c, 3: SNMPv3, anything else SNMPv1.
uint8_t model_of_form(const char *version)
{
    // For example "2" gives SNMPv2c and "3" gives SNMPv3. "1", "0", "abc" and a missing value (if
    // atoi_of reads that as 0) all give SNMPv1.
    int32_t v = atoi_of(version);
    // The nested conditional maps 2 and 3; every other value falls through to SNMPv1.
    return v == 2 ? SNMP_MODEL_V2C : v == 3 ? SNMP_MODEL_V3 : SNMP_MODEL_V1;
}

// The level of an SNMPv3 group ("sec_level" 0 to 2), else 0; false when out of range.
bool form_level(uint8_t model, uint8_t &level)
{
    // Set before the model check, so SNMPv1 and SNMPv2c groups always get level 0, whatever the
    // form sends.
    level = 0;
    if (model != SNMP_MODEL_V3)
        return true;
    // A missing sec_level reads as 0, which means no authentication.
    int32_t v = form_atoi("sec_level", 0);
    // SNMP_LEVEL_MAX is the highest accepted level; anything below 0 or above it makes the caller
    // refuse the request.
    if (v < 0 || v > SNMP_LEVEL_MAX)
        return false;
    // The cast is done only after the range check, so it cannot wrap.
    level = uint8_t(v);
    return true;
}

// Callers zero the access record first, so a view left out of the form leaves its field empty.
void form_views(sal_snmp_access_t &a)
{
    // Each view name is bounded by kNameMax, the same as the group name.
    form_text("view_read", a.readView, kNameMax);
    form_text("view_write", a.writeView, kNameMax);
    form_text("view_notify", a.notifyView, kNameMax);
}

// Checks run in order: name present, name allowed, no reserved prefix, version present, level in
// range, read view present. The record is filled only after all of them pass.
int group_add(json_t *, json_t *msgs)
{
    sal_snmp_access_t a{};
    // The raw value is checked; the stored name is the bounded copy taken further down.
    const char *raw = form_value("group_name");
    if (!raw)
        return refuse(msgs, "_group_add: group_name  not present", STATUS_FAILED);
    if (name_refused(raw))
        return refuse(msgs, "_group_add: invalid group name", STATUS_FAILED);
    // Keeps user groups apart from the private groups that communities own.
    if (has_reserved_prefix(raw))
        return refuse(msgs, "_group_add: no valid access group prefix", STATUS_FAILED);
    const char *version = form_value("version");
    if (!version)
        return refuse(msgs, "_group_add: version not present", STATUS_FAILED);
    a.secModel = model_of_form(version);
    if (!form_level(a.secModel, a.secLevel))
        return refuse(msgs, "_group_add: invalid sec_level", STATUS_FAILED);
    // Only the read view is required. The write and notify views may be absent and stay empty.
    if (!form_value("view_read"))
        return refuse(msgs, "_group_add: view_read  must present", STATUS_FAILED);
    // The name is copied only after every check has passed.
    form_text("group_name", a.groupName, kNameMax);
    form_views(a);
    // Whether the same group with the same model and level already exists is left to the agent's
    // add call.
    if (int32_t rc = sal_snmp_access_add(&a))
        return fail_error(msgs, "_group_add", rc);
    return save_and_restart(msgs);
}

// The group name comes from the stored slot, not the form, so an edit can change only the model,
// level and views.
int group_edit(json_t *, json_t *msgs)
{
    // form_slot fills this only when "index" is present and at most SNMP_ACCESS_NUM - 1.
    uint32_t slot;
    if (!form_slot("index", SNMP_ACCESS_NUM, slot))
        return refuse(msgs, "_group_edit:index not present", STATUS_FAILED);
    // Read so the stored name and the old model and level are known.
    sal_snmp_access_t old{};
    if (int32_t rc = sal_snmp_access_get(slot, &old))
        return fail_error(msgs, "_group_edit", rc);
    const char *version = form_value("version");
    if (!version)
        return refuse(msgs, "_group_edit: version  not present", STATUS_FAILED);
    sal_snmp_access_t a{};
    // The last byte is forced to zero, so the copy is terminated even if the stored name filled
    // the whole field.
    memcpy(a.groupName, old.groupName, sizeof a.groupName);
    a.groupName[sizeof a.groupName - 1] = '\0';
    // Same version mapping as group_add.
    a.secModel = model_of_form(version);
    if (!form_level(a.secModel, a.secLevel))
        return refuse(msgs, "_group_edit: invalid sec_level", STATUS_FAILED);
    if (!form_value("view_read"))
        return refuse(msgs, "_group_edit: view_read  must present", STATUS_FAILED);
    form_views(a);
    // The duplicate check runs only when the model or level changes. With both unchanged, the
    // lookup would find this very slot.
    if (a.secModel != old.secModel || a.secLevel != old.secLevel) {
        // If the lookup leaves found at 0, slot 0 counts as an existing entry.
        uint32_t found = 0;
        if (int32_t rc = sal_snmp_accessIndex_get(a.groupName, "", a.secModel, a.secLevel, &found))
            return fail_error(msgs, "_group_edit", rc);
        // Any hit, even one in another slot, refuses the edit. That is why the check is skipped
        // when the key is unchanged.
        if (found < SNMP_ACCESS_NUM)
            return refuse(msgs, "_group_edit: entry already exists", STATUS_FAILED);
    }
    // Overwrites the slot in place with the rebuilt record.
    if (int32_t rc = sal_snmp_access_set(slot, &a))
        return fail_error(msgs, "_group_edit", rc);
    // Reached only after the slot was overwritten.
    return save_and_restart(msgs);
}

// Deletes by slot number from the form. It does not check whether the slot is in use or belongs to
// a private community group.
int group_del(json_t *, json_t *msgs)
{
    // form_slot bounds it to the access table.
    uint32_t slot;
    if (!form_slot("index", SNMP_ACCESS_NUM, slot))
        return refuse(msgs, "_group_del:index not present", STATUS_FAILED);
    // The slot comes straight from the form, with no name lookup.
    if (int32_t rc = sal_snmp_accessByIdx_del(slot))
        return fail_error(msgs, "_group_del", rc);
    return save_and_restart(msgs);
}

// ---- Communities ----------------------------------------------------------------

int community_get_v3(json_t *result, json_t *msgs)
{
    // The view names are written first, as in group_get.
    if (int rc = add_view_names(result, msgs))
        return rc;
    json_ref groups(json_array());
    std::vector<std::string> seen;
    // Offers only SNMPv1/v2c groups that a community could be bound to. It leaves out SNMPv3
    // groups, private prefixed groups and repeated names.
    for (uint32_t s = 0; s < SNMP_ACCESS_NUM; s++) {
        sal_snmp_access_t a{};
        if (int32_t rc = sal_snmp_access_get(s, &a))
            return warn_failed(msgs, "sal_snmp_access_get", rc);
        std::string name = field(a.groupName);
        if (name.empty() || a.secModel == SNMP_MODEL_V3 || has_reserved_prefix(name.c_str()) ||
            std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        // One group name can fill several slots (one per model and level), so it is listed once.
        seen.push_back(name);
        json_ref o(json_object());
        set_text(o.get(), "group", name);
        json_array_append_new(groups.get(), o.release());
    }
    // The groups list is set before the community rows, so a failure reading communities still
    // returns it.
    json_object_set_new(result, "groups", groups.release());
    // Only callers at LEVEL_ADMIN or above see community names. Others get a slot handle such as
    // "community_3".
    const bool shown = check_authUser() >= LEVEL_ADMIN;
    text_rows rows;
    // A failing read of any slot stops the request with a warning.
    for (uint32_t s = 0; s < SNMP_COMMUNITY_NUM; s++) {
        sal_snmp_com2sec_t c{};
        if (int32_t rc = sal_snmp_com2sec_get(s, &c))
            return warn_failed(msgs, "sal_snmp_com2sec_get", rc);
        // An empty comName marks a free slot.
        if (!c.comName[0])
            continue;
        // Rows are written as text through text_rows, so no rows means no "status" key.
        text_object row(rows.next());
        // The handle depends only on the slot, so it names the same community across requests as
        // long as the slot keeps it.
        row.text("name", shown ? field(c.comName) : community_handle(s));
        // A nonzero mode means the community is bound to a group. Its access and view are then
        // shown as 0 and blank, and only the group is given. Mode 0 shows the view and access
        // instead.
        row.integer("access", c.mode ? 0 : c.access);
        row.text("view_name", c.mode ? "" : field(c.viewName));
        row.text("group_name", c.mode ? field(c.groupName) : "");
        row.close();
    }
    return rows.set(result);
}

// What "community_set_v3" added so far, taken back when a later call fails.
struct community_undo {
    // Points at the caller's comName. It is used for the com2sec and group deletions.
    const char *name;
    // Points at community_set_v3's local access record. take_back copies it and sets each model on
    // the copy.
    const sal_snmp_access_t *access;
    // Each flag is set only after its add succeeded, so take_back removes exactly what is stored.
    bool com2sec = false;
    // Indexed by the model value of the add loops, SNMP_MODEL_V1 through SNMP_MODEL_V2C.
    bool group[2] = {false, false};
    // Access entries exist only for a view-based community, so these stay false when the community
    // is bound to a group.
    bool access_model[2] = {false, false};

    // Removes entries in the reverse of the order they were added: access entries, then group
    // mappings, then the community. Failures while undoing are ignored.
    void take_back()
    {
        // Counts down so the later model is removed first.
        for (int m = 1; m >= 0; m--) {
            if (access_model[m]) {
                // A copy, so the shared record is not changed. Each delete is keyed by name plus
                // model.
                sal_snmp_access_t a = *access;
                a.secModel = uint8_t(m);
                sal_snmp_access_del(&a);
            }
        }
        for (int m = 1; m >= 0; m--)
            if (group[m])
                sal_snmp_group_del(name, uint32_t(m));
        if (com2sec)
            sal_snmp_com2sec_del(name);
    }
};

// Order: validate the name and check it is unused, build the community record, test the private
// access entry, then add the community, the v1 and v2c group mappings, and the access entries. A
// failure after the first add undoes what was stored.
int community_set_v3(json_t *, json_t *msgs)
{
    // Checked raw, with the length limit applied here, because the name is copied with snprintf
    // rather than form_text.
    const char *raw = form_value("name");
    if (!raw)
        return refuse(msgs, "_community_add_v3: mssing name", STATUS_FAILED); // kept: the browser expects this
    // Both the string check and the 20-character limit apply.
    if (name_refused(raw) || strlen(raw) > kCommunityMax)
        return refuse(msgs, "_community_add_v3: invalid name", STATUS_FAILED);
    // If the lookup leaves found at 0, slot 0 counts as taken.
    uint32_t found = 0;
    // A failed lookup stops the request, instead of being taken as "not found".
    if (int32_t rc = sal_snmp_com2secIndex_get(raw, &found))
        return fail_error(msgs, "sal_snmp_com2secIndex_get", rc);
    // A hit below the table size means the community name is already used.
    if (found < SNMP_COMMUNITY_NUM)
        return refuse(msgs, "_community_add_v3:entry name duplicated", STATUS_FAILED);
    const char *type = form_value("type");
    const char *access = form_value("access");
    // Both fields are required. One message covers a missing type and a missing access.
    if (!type || !access)
        return refuse(msgs, "_community_add_v3: mssing type", STATUS_FAILED); // kept: the browser expects this
    sal_snmp_com2sec_t c{};
    // The community name doubles as its security name, and snprintf truncates to each field.
    snprintf(c.comName, sizeof c.comName, "%s", raw);
    snprintf(c.secName, sizeof c.secName, "%s", raw);
    // The source is always "default".
    snprintf(c.source, sizeof c.source, "default");
    // "readOnly" gives 0. Any other text, including an empty one, gives 1, which is read-write.
    c.access = strcmp(access, "readOnly") == 0 ? 0 : 1;
    // Type 1 binds the community to an existing group. Any other type makes a private group
    // carrying the chosen view.
    const bool on_group = atoi_of(type) == 1;
    sal_snmp_access_t a{};
    if (on_group) {
        // Requires a group name from the form; mode 1 marks the binding.
        if (!form_text("group_sel", c.groupName, kNameMax))
            return refuse(msgs, "_community_add_v3: no group present", STATUS_FAILED);
        c.mode = 1;
    } else {
        // For example "public" gives the group "NS_group_public". Listings and group_add keep that
        // prefix for these private groups.
        snprintf(c.groupName, sizeof c.groupName, "%s%s", kReservedPrefix, raw);
        // A missing view_sel leaves the view empty.
        form_text("view_sel", c.viewName, kNameMax);
        snprintf(a.groupName, sizeof a.groupName, "%s", c.groupName);
        // Copies one byte less than the field, so the zeroed last byte stays as a terminator.
        memcpy(a.readView, c.viewName, sizeof a.readView - 1);
        // Only a read-write community gets a write view. A read-only one keeps it empty.
        if (c.access == 1)
            memcpy(a.writeView, c.viewName, sizeof a.writeView - 1);
    }
    // Built before the first add, with every flag false.
    community_undo undo{c.comName, &a};
    // Every failure after this point undoes whatever the flags show, then reports the error.
    auto failed = [&](const char *title, int32_t rc) {
        undo.take_back();
        return fail_error(msgs, title, rc);
    };
    // Tested before anything is stored, so an access entry that could not be added fails with
    // nothing to undo.
    if (!on_group) {
        if (int32_t rc = sal_snmp_basic_accessAdd_test(&a))
            return failed("sal_snmp_basic_accessAdd_test", rc);
    }
    // Nothing is stored yet, so take_back does nothing if this fails.
    if (int32_t rc = sal_snmp_com2sec_add(&c))
        return failed("sal_snmp_com2sec_add", rc);
    // Set only after the add succeeded.
    undo.com2sec = true;
    // One mapping per model, from the community name to its group, for SNMPv1 and SNMPv2c.
    for (uint32_t m = SNMP_MODEL_V1; m <= SNMP_MODEL_V2C; m++) {
        if (int32_t rc = sal_snmp_group_add(c.comName, m, c.groupName))
            return failed("sal_snmp_group_add", rc);
        // If the v2c add fails, only the v1 mapping and the community are removed.
        undo.group[m] = true;
    }
    // A group-bound community uses the group's existing access entries, so it adds none of its
    // own.
    if (!on_group) {
        for (uint32_t m = SNMP_MODEL_V1; m <= SNMP_MODEL_V2C; m++) {
            // The one record is reused, with only its model changed on each pass.
            a.secModel = uint8_t(m);
            if (int32_t rc = sal_snmp_access_add(&a))
                return failed("sal_snmp_access_add", rc);
            undo.access_model[m] = true;
        }
    }
    // Reached only after every add succeeded.
    return save_and_restart(msgs);
}

// Deletes the community, then its v1/v2c mappings, then the private group's access entries if it
// was view-based. The record is read first so that its mode and group survive the delete.
int community_del_v3(json_t *, json_t *msgs)
{
    // Sized to comName, and the bounded copy leaves room for the terminator.
    char name[sizeof(sal_snmp_com2sec_t::comName)];
    if (!form_text("name", name, sizeof name - 1))
        return refuse(msgs, "_community_del_v3: no name", STATUS_FAILED);
    // Preset to the table size, so a failed lookup leaves the record below zeroed.
    uint32_t slot = SNMP_COMMUNITY_NUM;
    sal_snmp_com2sec_t c{};
    // If the name is not found, the record stays zeroed, and the access-entry step further down is
    // skipped.
    if (sal_snmp_com2secIndex_get(name, &slot) == 0 && slot < SNMP_COMMUNITY_NUM)
        sal_snmp_com2sec_get(slot, &c);
    // The community itself is deleted first; a failure here stops before any mapping is touched.
    if (int32_t rc = sal_snmp_com2sec_del(name))
        return fail_error(msgs, "sal_snmp_com2sec_del", rc);
    for (uint32_t m = SNMP_MODEL_V1; m <= SNMP_MODEL_V2C; m++) {
        uint32_t g = SNMP_GROUP_NUM;
        // Only mappings that exist are deleted, so a community missing one model does not fail the
        // request.
        if (sal_snmp_groupIndex_get(name, m, &g) == 0 && g < SNMP_GROUP_NUM)
            if (int32_t rc = sal_snmp_group_del(name, m))
                return fail_error(msgs, "sal_snmp_group_del", rc);
    }
    // Only a view-based community (mode 0) owns a private group. A group-bound community leaves
    // the shared group's entries in place.
    if (c.comName[0] && !c.mode) {
        for (uint32_t m = SNMP_MODEL_V1; m <= SNMP_MODEL_V2C; m++) {
            sal_snmp_access_t a{};
            // field() bounds the stored group name before it is copied into the key record.
            snprintf(a.groupName, sizeof a.groupName, "%s", field(c.groupName).c_str());
            a.secModel = uint8_t(m);
            // A failure here leaves the community and mappings already deleted; only the error is
            // reported.
            if (int32_t rc = sal_snmp_access_del(&a))
                return fail_error(msgs, "sal_snmp_access_del", rc);
        }
    }
    return save_and_restart(msgs);
}

// ---- SNMPv3 users ------------------------------------------------------------------

// The distinct SNMPv3 groups with their level.
int add_v3_groups(json_t *result, json_t *msgs)
{
    // Mirrors community_get_v3's group list, but keeps only SNMPv3 groups and adds their level.
    json_ref groups(json_array());
    std::vector<std::string> seen;
    for (uint32_t s = 0; s < SNMP_ACCESS_NUM; s++) {
        sal_snmp_access_t a{};
        if (int32_t rc = sal_snmp_access_get(s, &a))
            return warn_failed(msgs, "sal_snmp_access_get", rc);
        std::string name = field(a.groupName);
        // Repeated names are skipped, so a group with entries at several levels shows only the
        // level of its first slot.
        if (name.empty() || a.secModel != SNMP_MODEL_V3 || has_reserved_prefix(name.c_str()) ||
            std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
        json_ref o(json_object());
        set_text(o.get(), "group", name);
        // The level names come from cgiSecLevel, so level 2 shows as "Priv".
        set_text(o.get(), "sec_level", name_of(cgiSecLevel, a.secLevel, ""));
        json_array_append_new(groups.get(), o.release());
    }
    json_object_set_new(result, "groups", groups.release());
    return STATUS_OK;
}

// The v3 group list goes into the result before the user rows.
int user_get(json_t *result, json_t *msgs)
{
    if (int rc = add_v3_groups(result, msgs))
        return rc;
    json_ref rows(json_array());
    // Each used user slot becomes one row.
    for (uint32_t s = 0; s < SNMP_USER_NUM; s++) {
        sal_snmp_user_t u{};
        if (int32_t rc = sal_snmp_user_get(s, &u))
            return warn_failed(msgs, "sal_snmp_user_get", rc);
        // An empty userName marks a free slot.
        if (!u.userName[0])
            continue;
        json_ref o(json_object());
        set_text(o.get(), "user_name", field(u.userName));
        set_text(o.get(), "group_name", field(u.groupName));
        set_text(o.get(), "sec_level", name_of(cgiSecLevel, u.secLevel, ""));
        // privacy_method goes through the same table as auth_method.
        set_text(o.get(), "auth_method", name_of(cgiSslType, u.authMethod, ""));
        set_text(o.get(), "privacy_method", name_of(cgiSslType, u.privMethod, ""));
        // A failing user read stops the listing, like the other get handlers.
        json_array_append_new(rows.get(), o.release());
    }
    return set_status_rows(result, rows);
}

// The messages of "user_add" and "user_edit".
struct user_texts {
    // One message per refusal that form_user and the user handlers can make. The add and edit
    // variants differ only in their prefix.
    const char *title, *user_missing, *group_missing, *bad_level, *bad_method, *auth_short, *auth_long,
        *auth_missing, *priv_short, *priv_long, *priv_missing, *group_not_found;
};

// Used by user_add.
constexpr user_texts kUserAdd = {
    "_user_add",
    "_user_add: user_name  not present",
    "_user_add: group_name not present",
    "_user_add: invalid sec_level",
    "_user_add: invalid auth_method",
    "_user_add: auth pwd too short",
    "_user_add: auth pwd too long",
    "_user_add: missing auth pwd for security level > no auth",
    "_user_add: privacy pwd too short",
    "_user_add: privacy pwd too long",
    "_user_add: missing privacy pwd for security level is privacy auth",
    "_user_add: group not found",
};
// Used by user_edit.
constexpr user_texts kUserEdit = {
    "_user_edit",
    "_user_edit: user_name  not present",
    "_user_edit: group_name not present",
    "_user_edit: invalid sec_level",
    "_user_edit: invalid auth_method",
    "_user_edit: auth pwd too short",
    "_user_edit: auth pwd too long",
    "_user_edit: missing auth pwd for security level > no auth",
    "_user_edit: privacy pwd too short",
    "_user_edit: privacy pwd too long",
    "_user_edit: missing privacy pwd for security level is privacy auth",
    "_user_edit: group not found",
};

// The user record of the form after the user name: group, level, methods,
// passwords and the group's write access. STATUS_OK or the refusal.
int form_user(json_t *msgs, const user_texts &t, sal_snmp_user_t &u)
{
    // The group name is required; a missing one stops before the level is read.
    if (!form_text("group_name", u.groupName, kNameMax))
        return refuse(msgs, t.group_missing, STATUS_FAILED);
    // sec_level only decides which passwords are required. The stored level comes from the
    // passwords actually given.
    int32_t level = form_atoi("sec_level", 0);
    if (level < 0 || level > SNMP_LEVEL_MAX)
        return refuse(msgs, t.bad_level, STATUS_FAILED);
    // Stored only after its range check.
    int32_t method = form_atoi("auth_method", 0);
    if (method < 0 || method > SNMP_METHOD_MAX)
        return refuse(msgs, t.bad_method, STATUS_FAILED);
    u.authMethod = uint32_t(method);
    // For example, sec_level 0 sent with both passwords stores level 2. sec_level 2 sent with only
    // an auth password is refused further down.
    u.secLevel = 0;
    const char *auth = form_value("auth_pwd");
    if (auth) {
        // Both length limits apply to the raw text before it is copied.
        if (strlen(auth) < kPwdMin)
            return refuse(msgs, t.auth_short, STATUS_FAILED);
        if (strlen(auth) > kAuthPwdMax)
            return refuse(msgs, t.auth_long, STATUS_FAILED);
        // Copies no terminator; it relies on the caller having zeroed the record.
        memcpy(u.authPwd, auth, strlen(auth));
        u.secLevel = 1;
    } else if (level >= 1) {
        return refuse(msgs, t.auth_missing, STATUS_FAILED);
    }
    const char *priv = form_value("privacy_pwd");
    if (priv) {
        if (strlen(priv) < kPwdMin)
            return refuse(msgs, t.priv_short, STATUS_FAILED);
        if (strlen(priv) > kPrivPwdMax)
            return refuse(msgs, t.priv_long, STATUS_FAILED);
        // Like the auth password, this copy relies on the zeroed record for its terminator.
        memcpy(u.privPwd, priv, strlen(priv));
        u.secLevel = 2;
        // Privacy always uses DES; the form cannot choose another method.
        u.privMethod = SNMP_PRIVACY_DES;
    } else if (level == 2) {
        return refuse(msgs, t.priv_missing, STATUS_FAILED);
    }
    // The group must have an SNMPv3 access entry at exactly the derived level, not just exist.
    uint32_t slot = SNMP_ACCESS_NUM;
    if (int32_t rc = sal_snmp_accessIndex_get(u.groupName, "", SNMP_MODEL_V3, u.secLevel, &slot))
        return fail_error(msgs, t.title, rc);
    sal_snmp_access_t a{};
    // A slot left at the table size, or a failing read, counts as "group not found".
    if (slot >= SNMP_ACCESS_NUM || sal_snmp_access_get(slot, &a) != 0)
        return refuse(msgs, t.group_not_found, STATUS_FAILED);
    // Write access follows whether that access entry has a write view.
    u.writeAccess = a.writeView[0] ? 1 : 0;
    return STATUS_OK;
}

// True only when the lookup succeeds and returns a slot inside the group table.
bool user_mapped(const char *user)
{
    // Preset so that a lookup which leaves it alone reads as false.
    uint32_t g = SNMP_GROUP_NUM;
    return sal_snmp_groupIndex_get(user, SNMP_MODEL_V3, &g) == 0 && g < SNMP_GROUP_NUM;
}

// Stores the user, then maps it to its group for SNMPv3 if no mapping exists yet. If that mapping
// fails, the new user is deleted again.
int user_add(json_t *, json_t *msgs)
{
    sal_snmp_user_t u{};
    const char *raw = form_value("user_name");
    // Checks presence before the name check; the stored name is the bounded copy.
    if (!raw)
        return refuse(msgs, kUserAdd.user_missing, STATUS_FAILED);
    // Refused with a message that says "group name", although the name checked is the user's.
    if (name_refused(raw))
        return refuse(msgs, "_user_add: invalid group name", STATUS_FAILED); // kept: the browser expects this
    // Copied before form_user, which fills the rest of the record.
    form_text("user_name", u.userName, kNameMax);
    // The user name is already in the record when form_user reads the group, level and passwords.
    if (int rc = form_user(msgs, kUserAdd, u))
        return rc;
    if (int32_t rc = sal_snmp_user_add(&u))
        return fail_error(msgs, "_user_add", rc);
    // An existing SNMPv3 mapping for this name is left as it is; the new group is mapped only when
    // there is none.
    if (!user_mapped(u.userName))
        if (int32_t rc = sal_snmp_group_add(u.userName, SNMP_MODEL_V3, u.groupName)) {
            // Deleted so that no user is left stored without a group mapping.
            sal_snmp_user_del(u.userName);
            return fail_error(msgs, "_user_add", rc);
        }
    return save_and_restart(msgs);
}

// Replaces the user record and its SNMPv3 group mapping. If remapping fails, the old mapping and
// the old record are put back.
int user_edit(json_t *, json_t *msgs)
{
    sal_snmp_user_t u{};
    // The name identifies the user; an edit cannot rename one.
    if (!form_text("user_name", u.userName, kNameMax))
        return refuse(msgs, kUserEdit.user_missing, STATUS_FAILED);
    uint32_t slot = SNMP_USER_NUM;
    // The user must already exist; this differs from user_add.
    if (sal_snmp_userIndex_get(u.userName, &slot) != 0 || slot >= SNMP_USER_NUM)
        return refuse(msgs, "_user_edit: user entry not found", STATUS_FAILED);
    // Validated before anything is changed.
    if (int rc = form_user(msgs, kUserEdit, u))
        return rc;
    // Read so the record can be restored when remapping fails.
    sal_snmp_user_t old{};
    if (int32_t rc = sal_snmp_user_get(slot, &old))
        return fail_error(msgs, "_user_edit", rc);
    // The old mapping, to put back when the new one cannot be made.
    std::string old_group;
    // If no mapping exists, old_group stays empty, and only the new mapping is attempted.
    uint32_t g = SNMP_GROUP_NUM;
    if (sal_snmp_groupIndex_get(u.userName, SNMP_MODEL_V3, &g) == 0 && g < SNMP_GROUP_NUM) {
        sal_snmp_group_t map{};
        if (sal_snmp_group_get(g, &map) == 0)
            old_group = field(map.groupName);
    }
    // The record is replaced before the mapping; the restore steps further down rely on that
    // order.
    if (int32_t rc = sal_snmp_user_set(slot, &u))
        return fail_error(msgs, "_user_edit", rc);
    // Each step() call is treated as true on success, and title() and rc() are read further down
    // for the error message.
    step_recorder step;
    // The old mapping is deleted before the new one is added. When there is no old mapping, only
    // the add runs.
    if ((old_group.empty() || step("_user_edit", sal_snmp_group_del(u.userName, SNMP_MODEL_V3))) &&
        step("_user_edit", sal_snmp_group_add(u.userName, SNMP_MODEL_V3, u.groupName)))
        return save_and_restart(msgs);
    // The old mapping is restored only if it is actually gone, for example when the add failed
    // after the delete.
    if (!old_group.empty() && !user_mapped(u.userName))
        sal_snmp_group_add(u.userName, SNMP_MODEL_V3, old_group.c_str());
    // The restore results are ignored; the error reported is the step that failed.
    sal_snmp_user_set(slot, &old);
    return fail_error(msgs, step.title(), step.rc());
}

// Deletes the user first, then its SNMPv3 mapping if one exists.
int user_del(json_t *, json_t *msgs)
{
    // Sized kNameMax + 1 so the bounded copy keeps its terminator.
    char name[kNameMax + 1];
    if (!form_text("user_name", name, kNameMax))
        return refuse(msgs, "_user_del:user_name not present", STATUS_FAILED);
    // A failure here stops before the mapping is touched.
    if (int32_t rc = sal_snmp_user_del(name))
        return fail_error(msgs, "_user_del", rc);
    // A user without a mapping is deleted with nothing further to do.
    if (user_mapped(name))
        if (int32_t rc = sal_snmp_group_del(name, SNMP_MODEL_V3))
            return fail_error(msgs, "_user_del", rc);
    return save_and_restart(msgs);
}

// ---- Engine IDs -----------------------------------------------------------------------

int engineid_get(json_t *result, json_t *msgs)
{
    // Zero-filled and one byte longer than the largest ID, so both strings are terminated.
    char id[kEngineIdMax + 1] = {}, dft[kEngineIdMax + 1] = {};
    if (int32_t rc = sal_snmp_engineid_get(id))
        return warn_failed(msgs, "sal_snmp_engineid_get", rc);
    if (int32_t rc = sal_snmp_defaultEngineId_get(dft))
        return warn_failed(msgs, "sal_snmp_defaultEngineId_get", rc);
    json_ref local(json_array());
    json_ref l(json_object());
    // 1 when the engine ID in force differs from the default, which engineid_set_local sets when
    // engineid_chk is 0.
    set_int(l.get(), "isUserdef", strcmp(id, dft) != 0);
    // bounded_text gets the whole buffer size, so the ID text stays within its 65 bytes.
    set_text(l.get(), "engineStr", bounded_text(id, sizeof id));
    json_array_append_new(local.get(), l.release());
    json_object_set_new(result, "local", local.release());
    json_ref remote(json_array());
    // Only slots with a server are listed.
    for (uint32_t s = 0; s < SNMP_ENGINE_NUM; s++) {
        sal_snmp_remoteEngine_t e{};
        if (int32_t rc = sal_snmp_remoteEngine_get(s, &e))
            return warn_failed(msgs, "sal_snmp_remoteEngine_get", rc);
        // An empty server marks a free slot.
        if (!e.server[0])
            continue;
        json_ref o(json_object());
        set_text(o.get(), "server", field(e.server));
        set_text(o.get(), "engine_id", field(e.engineId));
        json_array_append_new(remote.get(), o.release());
    }
    // "local" always holds exactly one row; "remote" may be empty.
    json_object_set_new(result, "remote", remote.release());
    return STATUS_OK;
}

// When engineid_chk is 1, the given ID is set. Any other value resets the ID to the default.
int engineid_set_local(json_t *, json_t *msgs)
{
    const char *chk = form_value("engineid_chk");
    if (!chk)
        return refuse(msgs, "_engineid_set_local:engineid_chk not present", STATUS_FAILED);
    // Zeroed, so copying a shorter ID needs no terminator of its own.
    char id[kEngineIdMax + 1] = {};
    if (atoi_of(chk) == 1) {
        const char *given = form_value("engine_id");
        if (!given)
            return refuse(msgs, "_engineid_set_local:engine_id not present", STATUS_FAILED);
        // At most 64 characters, an even count, and hex only, as engine_id_ok checks.
        if (strlen(given) > kEngineIdMax || !engine_id_ok(given))
            return refuse(msgs, "_engineid_set_local:wromg engine_id length", // kept: the browser expects this
                          STATUS_FAILED);
        // Copied without a terminator into the zeroed 65-byte buffer.
        memcpy(id, given, strlen(given));
    } else if (int32_t rc = sal_snmp_defaultEngineId_get(id)) {
        return fail_error(msgs, "_engineid_set_local", rc);
    }
    // Both branches end here with a terminated ID.
    if (int32_t rc = sal_snmp_engineid_set(id))
        return fail_error(msgs, "_engineid_set_local", rc);
    return save_and_restart(msgs);
}

// The remote engine of the form; STATUS_OK or the refusal.
int form_engine(json_t *msgs, const char *missing, const char *bad_id, sal_snmp_remoteEngine_t &e)
{
    // The server address is required; form_text bounds it to kServerMax.
    if (!form_text("server_addr", e.server, kServerMax))
        return refuse(msgs, missing, STATUS_FAILED);
    // The raw ID is checked before the bounded copy below is made.
    const char *id = form_value("engine_id_rem");
    // A missing engine_id_rem is checked as an empty string.
    if (!engine_id_ok(id ? id : ""))
        return refuse(msgs, bad_id, STATUS_FAILED);
    // Copies at most kEngineIdMax characters. This method checks no length itself.
    form_text("engine_id_rem", e.engineId, kEngineIdMax);
    return STATUS_OK;
}

// The record starts zeroed, so fields the form leaves out stay empty.
int engineid_add_remote(json_t *, json_t *msgs)
{
    // form_engine fills the server and engine ID in place.
    sal_snmp_remoteEngine_t e{};
    if (int rc = form_engine(msgs, "_engineid_add_remote: ipAddress  not present",
                             "_engineid_add_remote:wromg engine_id length", e)) // kept: the browser expects this
        return rc;
    // Duplicate servers are left to the agent's add call.
    if (int32_t rc = sal_snmp_remoteEngine_add(&e))
        return fail_error(msgs, "_engineid_add_remote", rc);
    return save_and_restart(msgs);
}

// The server address is the key: the slot is found by it, and only the engine ID changes.
// form_engine then reads the same server again into the same field.
int engineid_edit_remote(json_t *, json_t *msgs)
{
    sal_snmp_remoteEngine_t e{};
    // Checked here because the lookup below needs the address before form_engine runs.
    if (!form_value("server_addr"))
        return refuse(msgs, "_engineid_edit_remote: ipAddress  not present", STATUS_FAILED);
    form_text("server_addr", e.server, kServerMax);
    uint32_t slot = SNMP_ENGINE_NUM;
    // A server that is not stored is refused; an edit does not add one.
    if (sal_snmp_remoteEngineIndex_get(e.server, &slot) != 0 || slot >= SNMP_ENGINE_NUM)
        return refuse(msgs, "_engineid_edit_remote: server not found", STATUS_FAILED);
    if (int rc = form_engine(msgs, "_engineid_edit_remote: ipAddress  not present",
                             "_engineid_edit_remote:wromg engine_id length", e)) // kept: the browser expects this
        return rc;
    // Overwrites the slot that the lookup found.
    if (int32_t rc = sal_snmp_remoteEngine_set(slot, &e))
        return fail_error(msgs, "_engineid_edit_remote", rc);
    return save_and_restart(msgs);
}

// Deletion reads its key from "server", while the add and edit forms use "server_addr".
int engineid_del_remote(json_t *, json_t *msgs)
{
    // Sized kServerMax + 1 for the bounded copy.
    char server[kServerMax + 1];
    if (!form_text("server", server, kServerMax))
        return refuse(msgs, "_engineid_del_remote:server not present", STATUS_FAILED);
    // The agent's delete call decides what happens for an unknown server.
    if (int32_t rc = sal_snmp_remoteEngine_del(server))
        return fail_error(msgs, "_engineid_del_remote", rc);
    return save_and_restart(msgs);
}

// ---- Trap events ----------------------------------------------------------------------

struct trap_field {
    // The form field and result key for one trap.
    const char *key;
    // The trap number passed to the enable calls.
    uint32_t trap;
};
// trap_event_get and trap_event_set both walk this table, so adding an entry adds both its key and
// its switch.
constexpr trap_field kTraps[] = {
    {"auth_fail", SNMP_TRAP_AUTH_FAIL},
    {"link_change", SNMP_TRAP_LINK_CHANGE},
    {"cold_start", SNMP_TRAP_COLD_START},
    {"warm_start", SNMP_TRAP_WARM_START},
};

// Returns a single row, with one 0 or 1 per trap.
int trap_event_get(json_t *result, json_t *msgs)
{
    json_ref o(json_object());
    for (const trap_field &t : kTraps) {
        uint32_t on = 0;
        if (int32_t rc = sal_snmp_trapEnable_get(t.trap, &on))
            return warn_failed(msgs, "sal_snmp_trapEnable_get", rc);
        // The key is the form name, so the page can send the row back unchanged.
        set_int(o.get(), t.key, on);
    }
    json_ref rows(json_array());
    // The single row still goes through set_status_rows.
    json_array_append_new(rows.get(), o.release());
    return set_status_rows(result, rows);
}

// A trap left out of the form reads as 0 and is disabled. The first failure stops the loop,
// leaving earlier traps already changed and nothing saved.
int trap_event_set(json_t *, json_t *msgs)
{
    // Each trap is set on every call, whether or not it changed.
    for (const trap_field &t : kTraps)
        if (int32_t rc = sal_snmp_trapEnable_set(t.trap, form_atoi(t.key, 0) != 0))
            return fail_error(msgs, "_trap_event_set", rc);
    return save_and_restart(msgs);
}

// ---- Notification receivers ----------------------------------------------------------------

int notification_get(json_t *result, json_t *msgs)
{
    // Only callers at LEVEL_ADMIN or above see community names, in both the community list and the
    // receiver rows.
    const bool shown = check_authUser() >= LEVEL_ADMIN;
    json_ref comms(json_array());
    // Holds an entry for every slot, empty ones included, so a name's index in the vector is its
    // slot number.
    std::vector<std::string> names; // community names by slot
    for (uint32_t s = 0; s < SNMP_COMMUNITY_NUM; s++) {
        sal_snmp_com2sec_t c{};
        if (int32_t rc = sal_snmp_com2sec_get(s, &c))
            return warn_failed(msgs, "sal_snmp_com2sec_get", rc);
        // Pushed before the empty check, to keep the index and slot in line.
        names.push_back(field(c.comName));
        if (!c.comName[0])
            continue;
        json_ref o(json_object());
        // For non-admins, the same handle as community_get_v3.
        set_text(o.get(), "comm", shown ? names.back() : community_handle(s));
        json_array_append_new(comms.get(), o.release());
    }
    json_object_set_new(result, "comms", comms.release());
    json_ref users(json_array());
    // SNMPv3 user names are shown in full at every level.
    for (uint32_t s = 0; s < SNMP_USER_NUM; s++) {
        sal_snmp_user_t u{};
        if (int32_t rc = sal_snmp_user_get(s, &u))
            return warn_failed(msgs, "sal_snmp_user_get", rc);
        if (!u.userName[0])
            continue;
        json_ref o(json_object());
        set_text(o.get(), "user", field(u.userName));
        set_text(o.get(), "sec_level", name_of(cgiSecLevel, u.secLevel, ""));
        json_array_append_new(users.get(), o.release());
    }
    json_object_set_new(result, "users", users.release());
    text_rows rows;
    // Receivers are written as text rows, like the communities in community_get_v3.
    for (uint32_t s = 0; s < SNMP_TARGET_NUM; s++) {
        sal_snmp_target_t t{};
        if (int32_t rc = sal_snmp_target_get(s, &t))
            return warn_failed(msgs, "sal_snmp_target_get", rc);
        // An empty name marks a free slot.
        if (!t.name[0])
            continue;
        std::string name = field(t.name);
        // A SNMPv1/v2c receiver's name is a community name, so it is hidden below LEVEL_ADMIN.
        // SNMPv3 receivers name a user and are shown as they are.
        if (!shown && t.secModel != SNMP_MODEL_V3) {
            // The receiver's community: its handle, or the receiver's own.
            auto at = std::find(names.begin(), names.end(), name);
            // A match gives that community's handle. A name matching no community becomes
            // "receiver_" plus the receiver's slot, for example "receiver_2".
            name = at != names.end() ? community_handle(uint32_t(at - names.begin()))
                                     : "receiver_" + std::to_string(s);
        }
        // Kinds 2 and 4 are informs. Only informs show a timeout and retry count; traps show them
        // blank.
        const bool inform = t.kind == 2 || t.kind == 4;
        text_object row(rows.next());
        // The slot number is what notification_edit and notification_del expect as "index".
        row.integer("index", s);
        row.text("server_addr", field(t.server));
        row.integer("server_port", t.port);
        if (inform) {
            row.integer("timeout", t.timeout);
            row.integer("retry", t.retries);
        } else {
            row.text("timeout", "");
            row.text("retry", "");
        }
        row.text("version", name_of(cgiSecModel, t.secModel, ""));
        // The type text comes from cgiTraptype, indexed by the same kind.
        row.text("type", name_of(cgiTraptype, t.kind, ""));
        row.text("name", name);
        row.text("sec_level", name_of(cgiSecLevel, t.secLevel, ""));
        row.close();
    }
    return rows.set(result);
}

// The messages of "notification_add" and "notification_edit".
struct target_texts {
    // One message per refusal that form_target can make.
    const char *no_server, *no_addr_type, *bad_ipv6, *bad_version, *no_community, *no_user, *bad_level;
};
// Used by notification_add.
constexpr target_texts kTargetAdd = {
    "_notification_add: server  not present", "_notification_add:addr_type",
    "_notification_add:Illegal IPv6 Address", "_notification_add: invalid version",
    "_notification_add: no community",          "_notification_add: no comm_user_sel",
    "_notification_add: invalid sec_level",
};
// Used by notification_edit.
constexpr target_texts kTargetEdit = {
    "_notification_edit: server  not present", "_notification_edit:addr_type",
    "_notification_edit:Illegal IPv6 Address", "_notification_edit: invalid version",
    "_notification_edit: no community",          "_notification_edit: no user",
    "_notification_edit: invalid sec_level",
};

// A missing field gives the default. A present field is read as an unsigned long and cast, so
// 70000 would wrap to 4464.
uint16_t form_u16(const char *name, uint16_t missing)
{
    // Checks presence itself, so that a field that is present can still be parsed.
    return form_value(name) ? uint16_t(form_ul(name, missing)) : missing;
}

// Checks the server, address type, version, community or user, and level in that order, filling
// the record as it goes.
int form_target(json_t *msgs, const target_texts &t, sal_snmp_target_t &r)
{
    const char *server = form_value("server_addr");
    if (!server)
        return refuse(msgs, t.no_server, STATUS_FAILED);
    // addr_type is required even when it is not 2.
    const char *addr_type = form_value("addr_type");
    if (!addr_type)
        return refuse(msgs, t.no_addr_type, STATUS_FAILED);
    // Only for the IPv6 check; the parsed bytes are not kept.
    uint8_t v6[16];
    // Only addr_type 2 is checked as IPv6 here. Other address types are stored as typed.
    if (atoi_of(addr_type) == 2 && !ipv6_parse(server, v6))
        return refuse(msgs, t.bad_ipv6, STATUS_FAILED);
    form_text("server_addr", r.server, kServerMax);
    // A missing version reads as 0.
    int32_t model = form_atoi("version", 0);
    if (model < 0 || model > SNMP_MODEL_V3)
        return refuse(msgs, t.bad_version, STATUS_FAILED);
    r.secModel = uint32_t(model);
    // Only type 2 asks for an inform; any other value means a trap.
    const bool inform = form_atoi("type", 0) == 2;
    // The kind comes from the version and type. For example, version SNMPv2c with type 2 gives 2,
    // a v2c inform. An SNMPv1 receiver is always 0.
    r.kind = model == SNMP_MODEL_V1 ? 0 : model == SNMP_MODEL_V2C ? (inform ? 2 : 1) : (inform ? 4 : 3);
    // Port, timeout and retries are read for every kind; notification_get shows timeout and retry
    // only for informs.
    r.port = form_u16("server_port", kDefaultPort);
    r.timeout = form_u16("timeout", kDefaultTimeout);
    r.retries = form_u16("retry", kDefaultRetry);
    // For SNMPv1/v2c the selected name is a community and the level is always 0. For SNMPv3 it is
    // a user, with a level checked against SNMP_LEVEL_MAX.
    if (model != SNMP_MODEL_V3) {
        if (!form_text("comm_user_sel", r.name, kNameMax))
            return refuse(msgs, t.no_community, STATUS_FAILED);
        r.secLevel = 0;
    } else {
        if (!form_text("comm_user_sel", r.name, kNameMax))
            return refuse(msgs, t.no_user, STATUS_FAILED);
        int32_t level = form_atoi("sec_level", 0);
        if (level < 0 || level > SNMP_LEVEL_MAX)
            return refuse(msgs, t.bad_level, STATUS_FAILED);
        r.secLevel = uint32_t(level);
    }
    return STATUS_OK;
}

// The record starts zeroed, and form_target fills every field it uses.
int notification_add(json_t *, json_t *msgs)
{
    // Zeroed so that fields form_target leaves alone stay empty.
    sal_snmp_target_t r{};
    if (int rc = form_target(msgs, kTargetAdd, r))
        return rc;
    // Duplicate receivers on add are left to the agent's add call.
    if (int32_t rc = sal_snmp_target_add(&r))
        return fail_error(msgs, "_notification_add", rc);
    return save_and_restart(msgs);
}

// The slot must hold a receiver. The new record must not match another slot's server, port and
// kind; matching its own slot is allowed.
int notification_edit(json_t *, json_t *msgs)
{
    // form_slot bounds it to the target table.
    uint32_t slot;
    if (!form_slot("index", SNMP_TARGET_NUM, slot))
        return refuse(msgs, "_notification_edit: index  not present", STATUS_FAILED);
    sal_snmp_target_t old{};
    // A failed read, or an empty name at the slot, means there is nothing to edit.
    if (sal_snmp_target_get(slot, &old) != 0 || !old.name[0])
        return refuse(msgs, "_notification_edit: server not found", STATUS_FAILED);
    sal_snmp_target_t r{};
    // Validated only after the slot is known to be in use.
    if (int rc = form_target(msgs, kTargetEdit, r))
        return rc;
    // Preset, so a lookup that leaves it untouched reads as "no match".
    uint32_t other = SNMP_TARGET_NUM;
    if (int32_t rc = sal_snmp_targetIndex_get(r.server, r.port, r.kind, &other))
        return fail_error(msgs, "_notification_edit", rc);
    // A match at this same slot is allowed, which lets an edit keep its server, port and kind.
    if (other < SNMP_TARGET_NUM && other != slot)
        return refuse(msgs, "_notification_edit: SYS_ERR_DUPLICATE_ENTRY", STATUS_FAILED);
    // Overwrites the slot in place.
    if (int32_t rc = sal_snmp_target_set(slot, &r))
        return fail_error(msgs, "_notification_edit", rc);
    return save_and_restart(msgs);
}

// Deletes by slot number, with no name lookup.
int notification_del(json_t *, json_t *msgs)
{
    // form_slot bounds it to the target table.
    uint32_t slot;
    if (!form_slot("index", SNMP_TARGET_NUM, slot))
        return refuse(msgs, "_notification_del: index  not present", STATUS_FAILED);
    // The agent's delete call decides what happens for a free slot.
    if (int32_t rc = sal_snmp_targetByIdx_del(slot))
        return fail_error(msgs, "_notification_del", rc);
    return save_and_restart(msgs);
}

// ---- Operation table ---------------------------------------------------------

constexpr page_op kOps[] = {
    {"view_get", view_get, LEVEL_USER},
    {"view_add", view_add, LEVEL_ADMIN},
    {"view_del", view_del, LEVEL_ADMIN},
    {"group_get", group_get, LEVEL_USER},
    {"group_add", group_add, LEVEL_ADMIN},
    {"group_edit", group_edit, LEVEL_ADMIN},
    {"group_del", group_del, LEVEL_ADMIN},
    {"community_get_v3", community_get_v3, LEVEL_USER},
    {"community_set_v3", community_set_v3, LEVEL_ADMIN},
    {"community_del_v3", community_del_v3, LEVEL_ADMIN},
    {"user_get", user_get, LEVEL_USER},
    {"user_add", user_add, LEVEL_ADMIN},
    {"user_edit", user_edit, LEVEL_ADMIN},
    {"user_del", user_del, LEVEL_ADMIN},
    {"engineid_get", engineid_get, LEVEL_USER},
    {"engineid_set_local", engineid_set_local, LEVEL_ADMIN},
    {"engineid_add_remote", engineid_add_remote, LEVEL_ADMIN},
    {"engineid_edit_remote", engineid_edit_remote, LEVEL_ADMIN},
    {"engineid_del_remote", engineid_del_remote, LEVEL_ADMIN},
    {"trap_event_get", trap_event_get, LEVEL_USER},
    {"trap_event_set", trap_event_set, LEVEL_ADMIN},
    {"notification_get", notification_get, LEVEL_USER},
    {"notification_add", notification_add, LEVEL_ADMIN},
    {"notification_edit", notification_edit, LEVEL_ADMIN},
    {"notification_del", notification_del, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int system_snmp() { return page_frame(kOps, check_authUser); }
