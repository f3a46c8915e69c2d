// The login session table: one JSON object in "/var/session.json" shared by
// every request process, each member a session record under its session ID.
// Every read and every read-modify-write happens entirely under the file's
// lock. A refresh moves its own record's clock value only, in the file
// itself when the number keeps its width; every other writer reads and
// writes the table once and drops the expired sessions of every user. The
// table is always written as the JSON library prints it, replaced
// atomically, and not at all when nothing changed.
#pragma once

#include <string>

inline constexpr char SESSION_FILE[] = "/var/session.json";
inline constexpr char SESSION_COOKIE[] = "SESSION_ID_HALVO";
inline constexpr size_t SESSION_ID_LEN = 34; // "%d:%s": level, colon, 32 hex digits

// Results besides the ones of the calls below.
enum session_result : int {
    SESSION_UNREADABLE = -1,
    SESSION_EXPIRED = -8,
    SESSION_MISSING = -10,
};

// The session ID of a cookie string: the first 34 characters of the value
// of the first cookie named exactly SESSION_ID_HALVO; "" when there is none.
std::string session_id_from_cookie(const char *cookie);

int get_default_timeout(const char *username);

int form_json_add_session(const char *path, const char *username, const char *ip, const char *id, int level,
                          long now, int authtype);
int form_json_check_session(const char *id, const char *username, int level);
int form_json_update_session(const char *id, const char *ip, long now, bool refresh);
int form_json_updatetimer_session(const char *id, const char *ip, long now, long timeout);
int querySessionState(const char *cookie, const char *ip);
int form_json_delete_session(const char *cookie, const char *ip);
// The logout of session `id` at clock value `now`, as
// form_json_delete_session (which takes the clock's value); the expired
// sessions of every user go with it.
int session_delete(const char *id, long now);
// Deletes every session of the user but the one of `keep_id` (none kept when
// it is nullptr), and the expired ones of every user.
void removeSessionByName(const char *username, const char *keep_id = nullptr);
// Deletes every session but the one of `keep_id` (the expired ones too).
void remove_other_sessions(const char *keep_id);
// The session of a login, in one pass under the file's lock: the user's
// other sessions and every expired one are deleted, then the record is
// stored as form_json_add_session stores it. 1, or -1 when the table cannot
// be written.
int session_login_add(const char *username, const char *ip, const char *id, int level, long now, int authtype);
int check_userlevel(const char *cookie);
// The user name of the request's session (HTTP_COOKIE), newly allocated; the
// caller frees it. nullptr without a session.
char *get_current_user();
int cookie_refresh(const char *cookie, const char *ip, int refresh);

// Who a session belongs to: its "username" ("" when it has none) and
// "authtype", the code of the login method that admitted it (0 when absent).
struct session_owner {
    std::string username;
    long long authtype = 0;
};

// Refreshes the session of `id` and gives its level in one pass: the level
// (1, 4 or 7) or a negative result as form_json_update_session's. With
// `owner`, a live session's owner goes there.
int session_refresh_level(const char *id, long now, session_owner *owner = nullptr);
