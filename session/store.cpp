#include "session/store.h"

#include <cstdlib>
#include <cstring>

#include "frontend/files.h"
#include "frontend/json.h"
#include "frontend/uptime.h"
#include "platform/jsonlib.h"
#include "platform/unit_path.h"
#include "session/json_scan.h"

namespace {

// Holds the session file's lock for one read-modify-write; released on every
// path when it goes.
class session_file {
  public:
    explicit session_file(const char *path = SESSION_FILE) : path_(path), lock_(json_load_lock(path))
    {
        if (lock_ >= 0)
            root_ = json_ref(json_load(path));
        if (!json_is_object(root_.get()))
            root_ = json_ref();
    }
    ~session_file() { json_load_unlock(lock_); }
    session_file(const session_file &) = delete;
    session_file &operator=(const session_file &) = delete;

    // The table; nullptr when the file could not be read.
    json_t *table() const { return root_.get(); }
    json_t *record(const char *id) const
    {
        return root_ && id && *id ? json_object_get(root_.get(), id) : nullptr;
    }
    // A missing or unreadable table starts empty (for a new session).
    json_t *table_or_empty()
    {
        if (!root_)
            root_ = json_ref(json_object());
        return root_.get();
    }
    bool save()
    {
        if (lock_ < 0 || !root_)
            return false;
        remove_atomic_leftovers(unit_path(path_));
        return json_write_file(root_.get(), unit_path(path_));
    }

  private:
    const char *path_;
    int lock_;
    json_ref root_;
};

long long member_int(json_t *record, const char *key)
{
    return json_integer_value(json_object_get(record, key));
}

// Idle for longer than its time-out; a time-out of 0 or less never expires.
bool expired(json_t *record, long now)
{
    long long timeout = member_int(record, "updatetime");
    return timeout > 0 && member_int(record, "lasttime") + timeout < (long long)now;
}

std::string trim(std::string s)
{
    const char *blank = " \t";
    s.erase(0, s.find_first_not_of(blank));
    size_t end = s.find_last_not_of(blank);
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

// The table as text, under the file's lock, for the requests that look at
// one session or move its clock: reading every session into a tree and
// writing them all out again would cost more than the rest of the request.
class session_text {
  public:
    session_text() : lock_(json_load_lock(SESSION_FILE))
    {
        readable_ = lock_ >= 0 && read_whole_file(unit_path(SESSION_FILE), text_);
        // The document's object; json_scan_member reads all of it, so the
        // first scan also checks that the whole text is well formed.
        size_t b = text_.find_first_not_of(" \t\r\n"), e = text_.find_last_not_of(" \t\r\n");
        scanned_ = readable_ && b != std::string::npos && text_[b] == '{';
        if (scanned_)
            doc_ = {b, e + 1};
    }
    ~session_text() { json_load_unlock(lock_); }
    session_text(const session_text &) = delete;
    session_text &operator=(const session_text &) = delete;

    bool readable() const { return readable_; }
    // False when the scanner cannot read the table: the caller takes the
    // full parser.
    bool scanned() const { return scanned_; }

    // The session's "level", "lasttime" and "updatetime" (0 when absent);
    // false when the scanner cannot tell. `found` says whether the session
    // exists; `last` spans the "lasttime" value, `record` the record.
    bool session(const char *id, bool &found, long long &level, long long &lasttime, long long &timeout,
                 json_span &last, json_span &record)
    {
        if (!json_scan_member(text_, doc_, id, record))
            return false;
        found = record.found();
        if (!found)
            return true;
        // Every member this request reads, in one pass over the record.
        static constexpr std::string_view keys[] = {"level", "lasttime", "updatetime", "username", "authtype"};
        json_span v[std::size(keys)];
        if (text_[record.begin] != '{' || !json_scan_members(text_, record, keys, v))
            return false;
        last = v[1];
        name_ = v[3];
        type_ = v[4];
        level = lasttime = timeout = 0;
        return (!v[0].found() || json_scan_integer(text_, v[0], level)) &&
               (!last.found() || json_scan_integer(text_, last, lasttime)) &&
               (!v[2].found() || json_scan_integer(text_, v[2], timeout));
    }

    // The owner of the session that session() found; false when the
    // scanner cannot tell (a user name with escapes among it).
    bool owner(session_owner &out)
    {
        out = {};
        if (name_.found() && text_[name_.begin] == '"') {
            std::string_view inner(text_.data() + name_.begin + 1, name_.end - name_.begin - 2);
            if (inner.find('\\') != std::string_view::npos)
                return false;
            out.username = inner;
        }
        return !type_.found() || json_scan_integer(text_, type_, out.authtype);
    }

    // Replaces the span with `text` and writes the table back.
    bool replace_and_save(json_span span, const std::string &text)
    {
        // Leftovers of killed writers are cleared by the table's other
        // writers (logins, logouts): not on every request's refresh.
        text_.replace(span.begin, span.end - span.begin, text);
        return write_file_atomic(unit_path(SESSION_FILE), text_);
    }

  private:
    int lock_;
    bool readable_ = false, scanned_ = false;
    std::string text_;
    json_span doc_;
    json_span name_, type_; // of the record session() found
};

constexpr int SCAN_GAVE_UP = -1000;

int refresh_by_scan(const char *id, long now, session_owner *owner)
{
    session_text f;
    if (!f.readable())
        return SESSION_UNREADABLE;
    bool found = false;
    long long level, lasttime, timeout;
    json_span last, record;
    if (!f.scanned() || !f.session(id, found, level, lasttime, timeout, last, record))
        return SCAN_GAVE_UP;
    if (!found)
        return SESSION_MISSING;
    // An expired session is deleted, and one without a clock value gets one:
    // both by the full parser.
    if (!last.found() || (timeout > 0 && lasttime + timeout < (long long)now))
        return SCAN_GAVE_UP;
    if (owner && !f.owner(*owner))
        return SCAN_GAVE_UP;
    if (!f.replace_and_save(last, std::to_string(now)))
        return SESSION_UNREADABLE;
    return (int)level;
}

// The live record of `id`; an expired one is deleted and written back.
// nullptr with the reason in `rc` otherwise.
json_t *live_record(session_file &f, const char *id, long now, int &rc)
{
    rc = SESSION_UNREADABLE;
    if (!f.table())
        return nullptr;
    json_t *record = f.record(id);
    rc = SESSION_MISSING;
    if (!record)
        return nullptr;
    if (expired(record, now)) {
        json_object_del(f.table(), id);
        f.save();
        rc = SESSION_EXPIRED;
        return nullptr;
    }
    rc = 0;
    return record;
}

int refresh_by_tree(const char *id, long now, session_owner *owner)
{
    session_file f;
    int rc;
    json_t *record = live_record(f, id, now, rc);
    if (!record)
        return rc;
    if (owner) {
        const char *name = json_string_value(json_object_get(record, "username"));
        owner->username = name ? name : "";
        owner->authtype = member_int(record, "authtype");
    }
    json_object_set_new(record, "lasttime", json_integer(now));
    int level = (int)member_int(record, "level");
    return f.save() ? level : SESSION_UNREADABLE;
}

// A new session record as a login stores it.
json_t *new_record(const char *username, const char *ip, int level, long now, int authtype)
{
    json_t *record = json_object();
    json_object_set_new(record, "username", json_string(username ? username : ""));
    json_object_set_new(record, "ip", json_string(ip ? ip : ""));
    json_object_set_new(record, "level", json_integer(level));
    json_object_set_new(record, "lasttime", json_integer(now));
    json_object_set_new(record, "starttime", json_integer(now));
    json_object_set_new(record, "updatetime", json_integer(get_default_timeout(username)));
    json_object_set_new(record, "authtype", json_integer(authtype));
    return record;
}

bool owned_by(json_t *record, const char *username)
{
    const char *name = json_string_value(json_object_get(record, "username"));
    return name && username && std::strcmp(name, username) == 0;
}

// Deletes the records of `username` (every record when it is nullptr) but
// the one of `keep_id`.
void remove_sessions(json_t *table, const char *username, const char *keep_id)
{
    const char *id;
    json_t *record;
    void *tmp;
    json_object_foreach_safe(table, tmp, id, record) {
        if ((!username || owned_by(record, username)) && !(keep_id && std::strcmp(id, keep_id) == 0))
            json_object_del(table, id);
    }
}

} // namespace

std::string session_id_from_cookie(const char *cookie)
{
    if (!cookie)
        return {};
    std::string all = cookie;
    for (size_t pos = 0; pos <= all.size();) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos)
            end = all.size();
        std::string item = trim(all.substr(pos, end - pos));
        size_t eq = item.find('=');
        if (eq != std::string::npos && trim(item.substr(0, eq)) == SESSION_COOKIE)
            return trim(item.substr(eq + 1)).substr(0, SESSION_ID_LEN);
        pos = end + 1;
    }
    return {};
}

int get_default_timeout(const char *)
{
    return 30;
}

int form_json_add_session(const char *path, const char *username, const char *ip, const char *id, int level,
                          long now, int authtype)
{
    session_file f(path);
    json_object_set_new(f.table_or_empty(), id, new_record(username, ip, level, now, authtype));
    return f.save() ? 1 : SESSION_UNREADABLE;
}

int session_login_add(const char *username, const char *ip, const char *id, int level, long now, int authtype)
{
    session_file f;
    json_t *table = f.table_or_empty();
    remove_sessions(table, username, nullptr);
    const char *other;
    json_t *record;
    void *tmp;
    json_object_foreach_safe(table, tmp, other, record) {
        if (expired(record, now))
            json_object_del(table, other);
    }
    json_object_set_new(table, id, new_record(username, ip, level, now, authtype));
    return f.save() ? 1 : SESSION_UNREADABLE;
}

int form_json_check_session(const char *id, const char *username, int level)
{
    if (!id || !*id)
        return SESSION_MISSING;
    session_file f;
    json_t *record = f.record(id);
    const char *name = json_string_value(json_object_get(record, "username"));
    return name && username && std::strcmp(name, username) == 0 && member_int(record, "level") == level
               ? 1
               : SESSION_UNREADABLE;
}

int session_refresh_level(const char *id, long now, session_owner *owner)
{
    if (!id || !*id)
        return SESSION_MISSING;
    int rc = refresh_by_scan(id, now, owner);
    return rc == SCAN_GAVE_UP ? refresh_by_tree(id, now, owner) : rc;
}

int form_json_update_session(const char *id, const char *, long now, bool refresh)
{
    if (refresh) {
        int rc = session_refresh_level(id, now);
        return rc < 0 ? rc : 1;
    }
    session_file f;
    if (!f.table())
        return SESSION_UNREADABLE;
    json_t *record = f.record(id);
    if (!record)
        return SESSION_MISSING;
    json_object_set_new(record, "lasttime", json_integer(now));
    return f.save() ? 1 : SESSION_UNREADABLE;
}

int form_json_updatetimer_session(const char *id, const char *, long now, long timeout)
{
    session_file f;
    int rc;
    json_t *record = live_record(f, id, now, rc);
    if (!record)
        return rc;
    json_object_set_new(record, "lasttime", json_integer(now));
    json_object_set_new(record, "updatetime", json_integer(timeout));
    return f.save() ? 0 : SESSION_UNREADABLE;
}

int querySessionState(const char *cookie, const char *)
{
    if (!cookie)
        return SESSION_MISSING;
    std::string id = session_id_from_cookie(cookie);
    if (id.empty())
        return SESSION_MISSING;
    const long now = get_uptime();
    {
        session_text f;
        bool found = false;
        long long level, lasttime, timeout;
        json_span last, record;
        if (!f.readable())
            return SESSION_MISSING;
        if (f.scanned() && f.session(id.c_str(), found, level, lasttime, timeout, last, record)) {
            if (!found)
                return SESSION_MISSING;
            return timeout > 0 && lasttime + timeout < (long long)now ? SESSION_EXPIRED : 0;
        }
    }
    session_file f;
    json_t *record = f.record(id.c_str());
    if (!record)
        return SESSION_MISSING;
    return expired(record, now) ? SESSION_EXPIRED : 0;
}

int form_json_delete_session(const char *cookie, const char *)
{
    std::string id = session_id_from_cookie(cookie);
    session_file f;
    if (!f.table())
        return SESSION_UNREADABLE;
    json_t *record = f.record(id.c_str());
    if (record && json_is_string(json_object_get(record, "ip"))) {
        json_object_del(f.table(), id.c_str());
        f.save();
    }
    return 0;
}

void removeSessionByName(const char *username, const char *keep_id)
{
    if (!username)
        return;
    session_file f;
    if (!f.table())
        return;
    remove_sessions(f.table(), username, keep_id);
    f.save();
}

void remove_other_sessions(const char *keep_id)
{
    session_file f;
    if (!f.table())
        return;
    remove_sessions(f.table(), nullptr, keep_id);
    f.save();
}

int check_userlevel(const char *cookie)
{
    if (!cookie)
        return SESSION_MISSING;
    std::string id = session_id_from_cookie(cookie);
    session_file f;
    json_t *record = f.record(id.c_str());
    return record ? (int)member_int(record, "level") : SESSION_UNREADABLE;
}

char *get_current_user()
{
    std::string id = session_id_from_cookie(std::getenv("HTTP_COOKIE"));
    if (id.empty())
        return nullptr;
    session_file f;
    const char *name = json_string_value(json_object_get(f.record(id.c_str()), "username"));
    return name ? strdup(name) : nullptr;
}

int cookie_refresh(const char *cookie, const char *ip, int refresh)
{
    if (!cookie || !std::strstr(cookie, SESSION_COOKIE))
        return SESSION_UNREADABLE;
    return form_json_update_session(session_id_from_cookie(cookie).c_str(), ip, get_uptime(), refresh != 0);
}
