#include "session/store.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "frontend/files.h"
#include "frontend/json.h"
#include "frontend/uptime.h"
#include "platform/jsonlib.h"
#include "platform/unit_path.h"
#include "session/json_scan.h"

namespace {

// Idle for longer than its time-out; a time-out of 0 or less never expires.
bool expired(long long lasttime, long long timeout, long now)
{
    return timeout > 0 && lasttime + timeout < (long long)now;
}

long long member_int(json_t *record, const char *key)
{
    return json_integer_value(json_object_get(record, key));
}

bool expired(json_t *record, long now)
{
    return expired(member_int(record, "lasttime"), member_int(record, "updatetime"), now);
}

// Holds the session file's lock for one read-modify-write through the
// library's tree, for a table the scanner cannot read; released on every
// path when it goes. Read with one read call.
class session_file {
  public:
    explicit session_file(const char *path = SESSION_FILE) : path_(path), lock_(json_load_lock(path))
    {
        std::string text;
        json_error_t error;
        if (lock_ >= 0 && read_whole_file(unit_path(path), text))
            root_ = json_ref(json_loadb(text.data(), text.size(), 0, &error));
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
    // Writes the table back without the sessions expired at `now`.
    bool save(long now)
    {
        if (lock_ < 0 || !root_)
            return false;
        const char *id;
        json_t *record;
        void *tmp;
        json_object_foreach_safe(root_.get(), tmp, id, record) {
            if (expired(record, now))
                json_object_del(root_.get(), id);
        }
        remove_atomic_leftovers(unit_path(path_));
        return json_write_file(root_.get(), unit_path(path_));
    }

  private:
    const char *path_;
    int lock_;
    json_ref root_;
};

std::string trim(std::string s)
{
    const char *blank = " \t";
    s.erase(0, s.find_first_not_of(blank));
    size_t end = s.find_last_not_of(blank);
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

// The table as text, under the file's lock, read with one read call: the
// requests work on the text rather than on a tree of every session, which
// would cost more than the rest of the request.
class session_text {
  public:
    session_text() : path_(unit_path(SESSION_FILE)), lock_(json_load_lock(SESSION_FILE))
    {
        if (lock_ < 0)
            return;
        // Written in place only when it is a plain file with no other name:
        // never through a link.
        fd_ = open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        const bool writable = fd_ >= 0;
        if (!writable)
            fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0)
            return;
        in_place_ = writable && S_ISREG(st.st_mode) && st.st_nlink == 1;
        readable_ = read_whole_fd(fd_, bytes_);
        text_ = bytes_.view();
        size_t b = text_.find_first_not_of(" \t\r\n"), e = text_.find_last_not_of(" \t\r\n");
        scanned_ = readable_ && b != std::string::npos && text_[b] == '{';
        if (scanned_)
            doc_ = {b, e + 1};
    }
    ~session_text()
    {
        if (fd_ >= 0)
            close(fd_);
        json_load_unlock(lock_);
    }
    session_text(const session_text &) = delete;
    session_text &operator=(const session_text &) = delete;

    bool readable() const { return readable_; }
    // False when the scanner cannot read the table: the caller takes the
    // full parser.
    bool scanned() const { return scanned_; }
    std::string_view text() const { return text_; }
    json_span doc() const { return doc_; }

    // Puts `digits` over the span, which has their width, in the file
    // itself: the lock keeps every reader out until the write is done, and
    // a write cut short leaves digits, so the table stays well formed. The
    // whole table is written atomically where the file cannot be written in
    // place.
    bool overwrite(json_span span, std::string_view digits)
    {
        if (in_place_ && pwrite(fd_, digits.data(), digits.size(), off_t(span.begin)) == ssize_t(digits.size()))
            return true;
        return replace_and_save(span, digits);
    }
    // Replaces the span with `text` and writes the table back atomically.
    bool replace_and_save(json_span span, std::string_view text)
    {
        // Leftovers of killed writers are cleared by the table's other
        // writers (logins, logouts): not on every request's refresh.
        std::string table;
        table.reserve(text_.size() - (span.end - span.begin) + text.size());
        table.append(text_.substr(0, span.begin)).append(text).append(text_.substr(span.end));
        return write_file_atomic(path_, table);
    }
    // Writes `table` as the new file, atomically; nothing when it is the
    // text the file holds.
    bool save(const std::string &table)
    {
        if (table == text_)
            return true;
        remove_atomic_leftovers(path_);
        return write_file_atomic(path_, table);
    }

  private:
    std::string path_;
    int lock_, fd_ = -1;
    bool readable_ = false, scanned_ = false, in_place_ = false;
    file_bytes bytes_;
    std::string_view text_;
    json_span doc_;
};

constexpr int SCAN_GAVE_UP = -1000;

// Every session of a table as the scanner reads it, for a writer that copies
// the ones it keeps: only a table the library would print as it stands (the
// copy is then what the library would write).
class session_rows {
  public:
    enum member { USERNAME, IP, LASTTIME, UPDATETIME, FIELDS };

    explicit session_rows(const session_text &f) : text_(f.text())
    {
        static constexpr std::string_view names[FIELDS] = {"username", "ip", "lasttime", "updatetime"};
        ok_ = f.readable() && f.scanned() && json_scan_rows(text_, f.doc(), names, rows_, fields_);
    }
    bool ok() const { return ok_; }
    size_t size() const { return rows_.size(); }

    // A session ID as the table prints it as a key, with its quotes; ""
    // when it is not UTF-8 (no key is).
    static std::string key_text(const char *id)
    {
        std::string out;
        return json_append_string_exact(out, id ? id : "") ? out : std::string();
    }
    // The row under the key `key_text`, or size() when there is none.
    size_t find(std::string_view key_text) const
    {
        for (size_t r = 0; r < rows_.size(); ++r)
            if (key(r) == key_text)
                return r;
        return rows_.size();
    }
    // The row's key as it stands, with its quotes: printed keys are equal
    // only when their texts are.
    std::string_view key(size_t r) const { return text_.substr(rows_[r].key.begin, rows_[r].key.end - rows_[r].key.begin); }
    json_span value(size_t r) const { return rows_[r].value; }
    json_span field(size_t r, member f) const { return fields_[r * FIELDS + f]; }
    // A member read as the library's integer value reads it: 0 when it is
    // absent or no integer.
    long long integer(size_t r, member f) const
    {
        long long v = 0;
        return json_scan_integer(text_, field(r, f), v) ? v : 0;
    }
    bool expired(size_t r, long now) const { return ::expired(integer(r, LASTTIME), integer(r, UPDATETIME), now); }
    bool is_string(size_t r, member f) const
    {
        json_span v = field(r, f);
        return v.found() && text_[v.begin] == '"';
    }
    bool owned_by(size_t r, const char *username) const
    {
        json_span v = field(r, USERNAME);
        if (!username || !is_string(r, USERNAME))
            return false;
        std::string_view token = text_.substr(v.begin, v.end - v.begin);
        if (token.find('\\') == std::string_view::npos)
            return token.substr(1, token.size() - 2) == username;
        json_error_t error;
        json_ref name(json_loadb(token.data(), token.size(), JSON_DECODE_ANY, &error));
        return json_string_value(name.get()) && std::strcmp(json_string_value(name.get()), username) == 0;
    }

    // The table without the sessions expired at `now` and the ones `keep`
    // refuses, as the library prints it. keep(row, value) may put a new
    // text for the row's value in `value`. With `add_key` (a key_text()),
    // the value `add_value` is put under it: in place of the one the table
    // keeps under that key, else at the end.
    template <class Keep>
    std::string rebuild(long now, Keep keep, std::string_view add_key = {}, std::string_view add_value = {}) const
    {
        std::string out = "{";
        std::string value;
        bool added = add_key.empty();
        for (size_t r = 0; r < rows_.size(); ++r) {
            value.clear();
            if (expired(r, now) || !keep(r, value))
                continue;
            if (!added && key(r) == add_key) {
                value = add_value;
                added = true;
            }
            if (out.size() > 1)
                out += ", ";
            const json_span v = rows_[r].value;
            out += key(r);
            out += ": ";
            if (value.empty())
                out.append(text_.substr(v.begin, v.end - v.begin));
            else
                out += value;
        }
        if (!added) {
            if (out.size() > 1)
                out += ", ";
            out += add_key;
            out += ": ";
            out += add_value;
        }
        out += '}';
        return out;
    }

  private:
    std::string_view text_;
    bool ok_ = false;
    std::vector<json_row> rows_;
    std::vector<json_span> fields_;
};

// The session's record members a refresh reads, in one pass over it.
struct record_view {
    json_span level, lasttime, updatetime, username, authtype;
};

bool read_record(std::string_view text, json_span record, record_view &out, long long &level,
                 long long &lasttime, long long &timeout)
{
    static constexpr std::string_view keys[] = {"level", "lasttime", "updatetime", "username", "authtype"};
    json_span v[std::size(keys)];
    if (text[record.begin] != '{' || !json_scan_members(text, record, keys, v))
        return false;
    out = {v[0], v[1], v[2], v[3], v[4]};
    level = lasttime = timeout = 0;
    return (!v[0].found() || json_scan_integer(text, v[0], level)) &&
           (!v[1].found() || json_scan_integer(text, v[1], lasttime)) &&
           (!v[2].found() || json_scan_integer(text, v[2], timeout));
}

// The owner of a record read_record read; false when the scanner cannot
// tell (a user name with escapes among it).
bool record_owner(std::string_view text, const record_view &r, session_owner &out)
{
    out = {};
    if (r.username.found() && text[r.username.begin] == '"') {
        std::string_view inner(text.data() + r.username.begin + 1, r.username.end - r.username.begin - 2);
        if (inner.find('\\') != std::string_view::npos)
            return false;
        out.username = inner;
    }
    return !r.authtype.found() || json_scan_integer(text, r.authtype, out.authtype);
}

// Deletes the expired sessions, the one a refresh or a time-out change
// found so among them: its result.
int delete_expired(session_text &f, const session_rows &rows, long now)
{
    f.save(rows.rebuild(now, [](size_t, std::string &) { return true; }));
    return SESSION_EXPIRED;
}

int refresh_by_scan(const char *id, long now, session_owner *owner)
{
    session_text f;
    if (!f.readable())
        return SESSION_UNREADABLE;
    json_span record;
    if (!f.scanned() || !json_scan_find_member(f.text(), f.doc(), id, record))
        return SCAN_GAVE_UP;
    if (!record.found())
        return SESSION_MISSING;
    record_view r;
    long long level, lasttime, timeout;
    if (!read_record(f.text(), record, r, level, lasttime, timeout))
        return SCAN_GAVE_UP;
    if (r.lasttime.found() && expired(lasttime, timeout, now)) {
        session_rows rows(f);
        return rows.ok() ? delete_expired(f, rows, now) : SCAN_GAVE_UP;
    }
    // One without a clock value gets one from the full parser.
    if (!r.lasttime.found() || (owner && !record_owner(f.text(), r, *owner)))
        return SCAN_GAVE_UP;
    // Only the clock value changes, and only when it moved.
    const std::string digits = std::to_string(now);
    const std::string_view old = f.text().substr(r.lasttime.begin, r.lasttime.end - r.lasttime.begin);
    if (old != digits) {
        const bool ok = old.size() == digits.size() ? f.overwrite(r.lasttime, digits)
                                                    : f.replace_and_save(r.lasttime, digits);
        if (!ok)
            return SESSION_UNREADABLE;
    }
    return (int)level;
}

// A session as the scanner reads it, for the requests that only look at it.
struct session_look {
    int rc = SCAN_GAVE_UP; // 0 when found, else SESSION_MISSING, SESSION_UNREADABLE or SCAN_GAVE_UP
    long long level = 0;
    session_owner owner;
    bool named = false; // "username" is a string
};

session_look look_by_scan(const char *id)
{
    session_look out;
    session_text f;
    if (!f.readable()) {
        out.rc = SESSION_UNREADABLE;
        return out;
    }
    json_span record;
    if (!f.scanned() || !json_scan_find_member(f.text(), f.doc(), id, record))
        return out;
    if (!record.found()) {
        out.rc = SESSION_MISSING;
        return out;
    }
    record_view r;
    long long lasttime, timeout;
    if (!read_record(f.text(), record, r, out.level, lasttime, timeout) || !record_owner(f.text(), r, out.owner))
        return out;
    out.named = r.username.found() && f.text()[r.username.begin] == '"';
    out.rc = 0;
    return out;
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
        f.save(now);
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
    return f.save(now) ? level : SESSION_UNREADABLE;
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

// The same record as the library prints it; false when a text is not UTF-8
// (the library then leaves its member out: the tree makes that record).
bool new_record_text(const char *username, const char *ip, int level, long now, int authtype, std::string &out)
{
    out = R"({"username": )";
    if (!json_append_string_exact(out, username ? username : ""))
        return false;
    out += R"(, "ip": )";
    if (!json_append_string_exact(out, ip ? ip : ""))
        return false;
    out += R"(, "level": )" + std::to_string(level) + R"(, "lasttime": )" + std::to_string(now) +
           R"(, "starttime": )" + std::to_string(now) + R"(, "updatetime": )" +
           std::to_string(get_default_timeout(username)) + R"(, "authtype": )" + std::to_string(authtype) + "}";
    return true;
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

int login_by_scan(const char *username, const char *ip, const char *id, int level, long now, int authtype)
{
    std::string record;
    const std::string key = session_rows::key_text(id);
    if (key.empty() || !new_record_text(username, ip, level, now, authtype, record))
        return SCAN_GAVE_UP;
    session_text f;
    session_rows rows(f);
    if (!rows.ok())
        return SCAN_GAVE_UP;
    std::string table = rows.rebuild(
        now, [&](size_t r, std::string &) { return !rows.owned_by(r, username); }, key, record);
    return f.save(table) ? 1 : SESSION_UNREADABLE;
}

int login_by_tree(const char *username, const char *ip, const char *id, int level, long now, int authtype)
{
    session_file f;
    json_t *table = f.table_or_empty();
    remove_sessions(table, username, nullptr);
    json_object_set_new(table, id, new_record(username, ip, level, now, authtype));
    return f.save(now) ? 1 : SESSION_UNREADABLE;
}

// The record's text with "lasttime" and "updatetime" set, as the library
// sets them: in place, or added at the end in that order.
std::string with_clock(std::string_view text, json_span record, json_span last, json_span timeout, long now,
                       long new_timeout)
{
    struct edit {
        json_span span;
        std::string text;
    } edits[2] = {{last, std::to_string(now)}, {timeout, std::to_string(new_timeout)}};
    if (edits[0].span.found() && edits[1].span.found() && edits[1].span.begin < edits[0].span.begin)
        std::swap(edits[0], edits[1]);
    std::string out;
    size_t at = record.begin;
    for (const edit &e : edits) {
        if (!e.span.found())
            continue;
        out.append(text.substr(at, e.span.begin - at));
        out += e.text;
        at = e.span.end;
    }
    out.append(text.substr(at, record.end - 1 - at)); // up to the closing brace
    bool empty = record.end - record.begin == 2;
    for (const auto &[span, name, value] : {std::tuple{last, "lasttime", now}, std::tuple{timeout, "updatetime", new_timeout}}) {
        if (span.found())
            continue;
        out += empty ? "\"" : ", \"";
        out += name;
        out += "\": " + std::to_string(value);
        empty = false;
    }
    out += '}';
    return out;
}

int set_timeout_by_scan(const char *id, long now, long timeout)
{
    session_text f;
    session_rows rows(f);
    if (!rows.ok())
        return SCAN_GAVE_UP;
    const size_t target = rows.find(session_rows::key_text(id));
    if (target == rows.size())
        return SESSION_MISSING;
    if (rows.expired(target, now))
        return delete_expired(f, rows, now);
    const json_span record = rows.value(target);
    if (f.text()[record.begin] != '{')
        return SCAN_GAVE_UP;
    std::string changed = with_clock(f.text(), record, rows.field(target, session_rows::LASTTIME),
                                     rows.field(target, session_rows::UPDATETIME), now, timeout);
    std::string table = rows.rebuild(now, [&](size_t r, std::string &value) {
        if (r == target)
            value = changed;
        return true;
    });
    return f.save(table) ? 0 : SESSION_UNREADABLE;
}

// Deletes the sessions `drop` names and the expired ones, in one load and
// one write of the table; false when the scanner cannot read the table.
template <class Drop>
bool remove_by_scan(long now, Drop drop)
{
    session_text f;
    session_rows rows(f);
    if (!rows.ok())
        return false;
    f.save(rows.rebuild(now, [&](size_t r, std::string &) { return !drop(rows, r); }));
    return true;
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
    return f.save(now) ? 1 : SESSION_UNREADABLE;
}

int session_login_add(const char *username, const char *ip, const char *id, int level, long now, int authtype)
{
    int rc = login_by_scan(username, ip, id, level, now, authtype);
    return rc == SCAN_GAVE_UP ? login_by_tree(username, ip, id, level, now, authtype) : rc;
}

int form_json_check_session(const char *id, const char *username, int level)
{
    if (!id || !*id)
        return SESSION_MISSING;
    const session_look look = look_by_scan(id);
    if (look.rc != SCAN_GAVE_UP)
        return look.rc == 0 && look.named && username && look.owner.username == username && look.level == level
                   ? 1
                   : SESSION_UNREADABLE;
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
    return f.save(now) ? 1 : SESSION_UNREADABLE;
}

int form_json_updatetimer_session(const char *id, const char *, long now, long timeout)
{
    int rc = set_timeout_by_scan(id, now, timeout);
    if (rc != SCAN_GAVE_UP)
        return rc;
    session_file f;
    json_t *record = live_record(f, id, now, rc);
    if (!record)
        return rc;
    json_object_set_new(record, "lasttime", json_integer(now));
    json_object_set_new(record, "updatetime", json_integer(timeout));
    return f.save(now) ? 0 : SESSION_UNREADABLE;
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
        json_span record;
        record_view r;
        long long level, lasttime, timeout;
        if (!f.readable())
            return SESSION_MISSING;
        if (f.scanned() && json_scan_find_member(f.text(), f.doc(), id, record) &&
            (!record.found() || read_record(f.text(), record, r, level, lasttime, timeout))) {
            if (!record.found())
                return SESSION_MISSING;
            return expired(lasttime, timeout, now) ? SESSION_EXPIRED : 0;
        }
    }
    session_file f;
    json_t *record = f.record(id.c_str());
    if (!record)
        return SESSION_MISSING;
    return expired(record, now) ? SESSION_EXPIRED : 0;
}

int session_delete(const char *id, long now)
{
    const std::string key = session_rows::key_text(id);
    const bool scanned = remove_by_scan(now, [&](const session_rows &rows, size_t r) {
        return rows.key(r) == key && rows.is_string(r, session_rows::IP);
    });
    if (scanned)
        return 0;
    session_file f;
    if (!f.table())
        return SESSION_UNREADABLE;
    json_t *record = f.record(id);
    if (record && json_is_string(json_object_get(record, "ip"))) {
        json_object_del(f.table(), id);
        f.save(now);
    }
    return 0;
}

int form_json_delete_session(const char *cookie, const char *)
{
    return session_delete(session_id_from_cookie(cookie).c_str(), get_uptime());
}

void removeSessionByName(const char *username, const char *keep_id)
{
    if (!username)
        return;
    const long now = get_uptime();
    const std::string keep = session_rows::key_text(keep_id);
    if (remove_by_scan(now, [&](const session_rows &rows, size_t r) {
            return rows.owned_by(r, username) && !(keep_id && rows.key(r) == keep);
        }))
        return;
    session_file f;
    if (!f.table())
        return;
    remove_sessions(f.table(), username, keep_id);
    f.save(now);
}

void remove_other_sessions(const char *keep_id)
{
    const long now = get_uptime();
    const std::string keep = session_rows::key_text(keep_id);
    if (remove_by_scan(now, [&](const session_rows &rows, size_t r) { return !(keep_id && rows.key(r) == keep); }))
        return;
    session_file f;
    if (!f.table())
        return;
    remove_sessions(f.table(), nullptr, keep_id);
    f.save(now);
}

int check_userlevel(const char *cookie)
{
    if (!cookie)
        return SESSION_MISSING;
    std::string id = session_id_from_cookie(cookie);
    if (id.empty())
        return SESSION_UNREADABLE;
    const session_look look = look_by_scan(id.c_str());
    if (look.rc != SCAN_GAVE_UP)
        return look.rc == 0 ? (int)look.level : SESSION_UNREADABLE;
    session_file f;
    json_t *record = f.record(id.c_str());
    return record ? (int)member_int(record, "level") : SESSION_UNREADABLE;
}

char *get_current_user()
{
    std::string id = session_id_from_cookie(std::getenv("HTTP_COOKIE"));
    if (id.empty())
        return nullptr;
    const session_look look = look_by_scan(id.c_str());
    if (look.rc != SCAN_GAVE_UP)
        return look.rc == 0 && look.named ? strdup(look.owner.username.c_str()) : nullptr;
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
