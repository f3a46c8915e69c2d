#include "session/store.h"

#include <cstdlib>
#include <cstring>

#include "frontend/json.h"
#include "frontend/utils.h"
#include "platform/jsonlib.h"
#include "platform/unit_path.h"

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
    bool save() { return lock_ >= 0 && root_ && json_write_file(root_.get(), unit_path(path_)); }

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
    json_t *record = json_object();
    json_object_set_new(record, "username", json_string(username ? username : ""));
    json_object_set_new(record, "ip", json_string(ip ? ip : ""));
    json_object_set_new(record, "level", json_integer(level));
    json_object_set_new(record, "lasttime", json_integer(now));
    json_object_set_new(record, "starttime", json_integer(now));
    json_object_set_new(record, "updatetime", json_integer(get_default_timeout(username)));
    json_object_set_new(record, "authtype", json_integer(authtype));
    json_object_set_new(f.table_or_empty(), id, record);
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

int session_refresh_level(const char *id, long now)
{
    session_file f;
    if (!f.table())
        return SESSION_UNREADABLE;
    json_t *record = f.record(id);
    if (!record)
        return SESSION_MISSING;
    if (expired(record, now)) {
        json_object_del(f.table(), id);
        f.save();
        return SESSION_EXPIRED;
    }
    json_object_set_new(record, "lasttime", json_integer(now));
    int level = (int)member_int(record, "level");
    if (!f.save())
        return SESSION_UNREADABLE;
    return level;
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
    if (!f.table())
        return SESSION_UNREADABLE;
    json_t *record = f.record(id);
    if (!record)
        return SESSION_MISSING;
    if (expired(record, now)) {
        json_object_del(f.table(), id);
        f.save();
        return SESSION_EXPIRED;
    }
    json_object_set_new(record, "lasttime", json_integer(now));
    json_object_set_new(record, "updatetime", json_integer(timeout));
    return f.save() ? 0 : SESSION_UNREADABLE;
}

int querySessionState(const char *cookie, const char *)
{
    if (!cookie)
        return SESSION_MISSING;
    std::string id = session_id_from_cookie(cookie);
    session_file f;
    json_t *record = f.record(id.c_str());
    if (!record)
        return SESSION_MISSING;
    return expired(record, get_uptime()) ? SESSION_EXPIRED : 0;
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

void removeSessionByName(const char *username)
{
    if (!username)
        return;
    session_file f;
    if (!f.table())
        return;
    const char *id;
    json_t *record;
    void *tmp;
    json_object_foreach_safe(f.table(), tmp, id, record) {
        const char *name = json_string_value(json_object_get(record, "username"));
        if (name && std::strcmp(name, username) == 0)
            json_object_del(f.table(), id);
    }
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
