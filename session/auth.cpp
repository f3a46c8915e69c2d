/*
 * Decides who is calling and admits logins for the web front end. check_authUser takes the session
 * ID from HTTP_COOKIE, refreshes it in the session store at the current uptime and records its
 * owner as the web user. clish_shell_group_auth_prt walks the AAA method list of the HTTP or HTTPS
 * line until a method admits or refuses. After an admission, generatecookie makes a random session
 * ID, stores it and writes the cache and cookie headers. A successful check also deletes the
 * client's entry from the failed-login file.
 */
#include "session/auth.h"

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/json.h"
#include "frontend/process.h"
#include "frontend/uptime.h"
#include "platform/aaa.h"
#include "platform/jsonlib.h"
#include "platform/web_user.h"
#include "platform/unit_path.h"
#include "session/store.h"

namespace {

constexpr char LOGIN_IP_FILE[] = "/tmp/login_ip";

// The client's failed-login record is forgotten once it logs in.
void forget_login_failures(const char *ip)
{
    std::string member = ip ? ip : "";
    for (char &c : member)
        if (c == '.')
            c = '_';
    // Loading, deleting and writing all happen between json_load_lock and json_load_unlock.
    int lock = json_load_lock(LOGIN_IP_FILE);
    json_ref root(json_load(LOGIN_IP_FILE));
    json_t *ips = json_object_get(root.get(), "ip");
    // The file is only rewritten when the client had an entry.
    if (json_is_object(ips) && json_object_get(ips, member.c_str())) {
        json_object_del(ips, member.c_str());
        json_write_file(root.get(), unit_path(LOGIN_IP_FILE), 0644);
    }
    json_load_unlock(lock);
}

// A session ID: the level and 32 hexadecimal digits from the operating
// system's random generator.
bool new_session_id(int level, char out[SESSION_ID_LEN + 1])
{
    unsigned char bytes[16];
    size_t got = 0;
    // getrandom may return fewer bytes than asked, so it is called until all 16 are in; an error
    // or a zero return gives no ID at all.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    // Level 7 gives "7:" and then 32 uppercase hexadecimal digits; the ID is accepted only when
    // the written length equals SESSION_ID_LEN.
    int len = std::snprintf(out, SESSION_ID_LEN + 1, "%d:", level);
    for (unsigned char b : bytes)
        len += std::snprintf(out + len, SESSION_ID_LEN + 1 - len, "%02X", b);
    return len == (int)SESSION_ID_LEN;
}

} // namespace

bool getIsDemoMode()
{
    return false;
}

const char *client_address()
{
    const char *ip = std::getenv("REMOTE_ADDR");
    return ip ? ip : "";
}

std::string log_safe(const char *text)
{
    std::string out = text ? text : "";
    // Bytes below 0x20 and DEL become spaces, so a newline in a user name cannot start a log line
    // of its own; bytes of 0x80 and above are kept.
    for (char &c : out)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

int check_authUser()
{
    if (getIsDemoMode())
        return 1;
    const char *cookie = std::getenv("HTTP_COOKIE");
    if (!cookie)
        return SESSION_MISSING;
    std::string id = session_id_from_cookie(cookie);
    if (id.empty())
        return SESSION_UNREADABLE;
    session_owner owner;
    int level = session_refresh_level(id.c_str(), get_uptime(), &owner);
    // Every non-positive code from the store is reported as SESSION_UNREADABLE, and the web user
    // is set only for a live session.
    if (level <= 0)
        return SESSION_UNREADABLE;
    // Who the web user is, for the rest of the request.
    web_user_set(owner.username.c_str(), uint32_t(owner.authtype));
    return level;
}

int clish_shell_group_auth_prt(const char *username, const char *password, std::string *group, int *method,
                               const char *ip)
{
    const char *https = std::getenv("HTTPS");
    // Only an HTTPS value of exactly "on" selects the HTTPS line.
    const int line = https && std::strcmp(https, "on") == 0 ? AAA_LINE_HTTPS : AAA_LINE_HTTP;
    int32_t list[AAA_METHOD_LIST_LEN] = {};
    sal_aaa_loginAuthTypePrio_get(line, list);
    // A list that opens with NONE admits at once, leaving group and method as the caller set them.
    if (list[0] == AAA_METHOD_NONE)
        return 1;

    enum { GO_ON, ADMITTED, REFUSED } outcome = GO_ON;
    int32_t privilege = 0;
    // For LOCAL, an unknown user name moves on to the next method and a wrong password refuses;
    // for RADIUS and TACACS, codes other than zero and the listed refusals move on too.
    for (int32_t entry : list) {
        switch (entry) {
        case AAA_METHOD_LOCAL: {
            int32_t index = -1;
            if (sal_aaa_localLoginUsername_authen(username, &index) != 0)
                break;
            if (sal_aaa_localLoginPassword_authen(index, password, &privilege) != 0) {
                outcome = REFUSED;
                break;
            }
            sys_local_user_t record{};
            cfg_sys_localUser_get(index, &record);
            // The privilege comes from the user's stored record, replacing the one from the
            // password check.
            privilege = record.privilege;
            outcome = ADMITTED;
            break;
        }
        case AAA_METHOD_RADIUS: {
            int32_t rc = sal_aaa_radiusLoginUsername_authen(username, password);
            if (rc == AAA_RADIUS_AUTH_REJECT)
                outcome = REFUSED;
            else if (rc == 0) {
                privilege = 15;
                outcome = ADMITTED;
            }
            break;
        }
        case AAA_METHOD_TACACS: {
            int32_t rc = sal_aaa_tacplusLogin_authen_quelmar(username, password);
            std::fprintf(stderr, "calling sal_aaa_radiusLoginUsername_authen:ret=%d (SYS_ERR_RADIUS_AUTH_REJECT=%d)\n",
                         rc, AAA_RADIUS_AUTH_REJECT);
            if (rc == AAA_TACPLUS_AUTH_FAIL || rc == AAA_TACPLUS_AUTH_ERROR)
                outcome = REFUSED;
            else if (rc == 0) {
                privilege = 15;
                outcome = ADMITTED;
            }
            break;
        }
        case AAA_METHOD_NONE:
            privilege = 15;
            outcome = ADMITTED;
            break;
        default:
            break;
        }
        // With LOCAL then RADIUS, an unknown local user sets method to LOCAL and a RADIUS
        // admission then sets it to RADIUS; a RADIUS refusal leaves it at LOCAL.
        if (outcome == REFUSED)
            break;
        *method = entry;
        if (outcome == ADMITTED)
            break;
    }

    // Reaching the end of the list without an admission is a refusal as well.
    if (outcome != ADMITTED) {
        *group = "nil";
        return -1;
    }
    forget_login_failures(ip);
    *group = privilege == 15 ? "admin" : "user";
    return 1;
}

int generatecookie(const char *username, const char *, const char *ip, int level, int method)
{
    char id[SESSION_ID_LEN + 1];
    // No ID means nothing is stored and no header is written.
    if (!new_session_id(level, id))
        return SESSION_UNREADABLE;
    int rc = session_login_add(username, ip ? ip : "", id, level, get_uptime(), method);
    if (rc <= 0)
        return rc;
    std::printf("Expires: Mon, 26 Jul 1997 05:00:00 GMT\n");
    std::printf("Cache-Control: no-cache, must-revalidate\n");
    // Strict: a request another site makes the browser send carries no
    // session.
    std::printf("Set-Cookie: %s=%s;path=/;SameSite=Strict\n\n", SESSION_COOKIE, id);
    std::fflush(stdout);
    return rc;
}

void send_mail_alert(const char *username, int result)
{
    // A null or empty user name is reported as "unknown_user", and any result other than 1 as
    // "Fail".
    spawn_detached({"/etc/mail_content", username && *username ? username : "unknown_user", "WEB",
                    result == 1 ? "Success" : "Fail", client_address()});
}
