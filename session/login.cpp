// Login, logout and the session commands of the browser.
#include "session/login.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/base64.h"
#include "frontend/files.h"
#include "frontend/frame.h"
#include "frontend/headers.h"
#include "frontend/json.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "frontend/text.h"
#include "frontend/uptime.h"
#include "platform/aaa.h"
#include "platform/sal.h"
#include "platform/product_conf.h"
#include "platform/unit_path.h"
#include "session/auth.h"
#include "session/login_keys.h"
#include "session/store.h"

namespace {

constexpr char DEFAULT_PW_FILE[] = "/tmp/is_default_pw";
constexpr char NOTIFY_FILE[] = "/tmp/web_msg_notify";
// Characters no login value may hold (Base64 texts and key IDs never do).
constexpr char LOGIN_FORBIDDEN[] = "|&;<>()$*?[#%`\\\"' \t\n";
constexpr size_t USERNAME_MAX = 79, PASSWORD_MAX = 127;

// The user name comes from an unauthenticated client: it is only ever an
// argument of a constant format, with control characters blanked.
void log_login(bool admitted, const char *username)
{
    const std::string name = log_safe(username), ip = log_safe(client_address());
    if (admitted)
        sys_log(5, 0, "Successful login through Web [Username: %s],[IP: %s]", name.c_str(), ip.c_str());
    else
        sys_log(5, 0, "Login failed through Web [Username: %s],[IP: %s]", name.c_str(), ip.c_str());
}

// A refused login: the notification, the log line and the answer.
void refuse_login(const char *username, int method, const std::string &group)
{
    sal_snmp_authenticationFailure_send();
    htmlHeader();
    log_login(false, username);
    std::printf("%d,%s", method, group.c_str());
}

// The form value with blanks turned back into the "+" of its Base64 text;
// with `keep_leading`, the blanks and tabs it opens with stay, for the
// decoding to skip.
bool login_value(const char *name, std::string &out, bool keep_leading = false)
{
    const char *v = form_value(name);
    if (!v)
        return false;
    out = v;
    const size_t first = keep_leading ? std::min(out.find_first_not_of(" \t"), out.size()) : 0;
    for (size_t i = first; i < out.size(); ++i)
        if (out[i] == ' ')
            out[i] = '+';
    return true;
}

// The Base64 texts of the encrypted fields `b64` (Base64, RSA, Base64), with
// the key file at `key`, all in one run of the key helper; ok[i] whether
// field i decrypted.
void decrypt_fields(const std::vector<std::string> &b64, const std::string &key, std::vector<std::string> &out,
                    std::vector<bool> &ok)
{
    std::vector<std::string> cipher;
    for (const std::string &text : b64) {
        unsigned char *bytes = nullptr;
        int n = base64Decode(text.c_str(), text.size(), &bytes);
        cipher.emplace_back(reinterpret_cast<char *>(bytes), size_t(n > 0 ? n : 0));
        std::free(bytes);
    }
    private_decrypt_fields(cipher, key, out, ok);
    for (std::string &plain : out)
        if (!plain.empty() && std::strchr(" \t\n\v\f\r", plain.back()))
            plain.pop_back();
}

int group_level(const std::string &group)
{
    if (group == "root" || group == "admin")
        return LEVEL_ADMIN;
    if (group == "operator")
        return LEVEL_OPERATOR;
    if (group == "user")
        return LEVEL_USER;
    return 0;
}

bool is_factory_password(const char *username, const char *password)
{
    char factory[33] = {};
    return std::strcmp(username, "admin") == 0 &&
           product_conf_get(PRODUCT_FACTORY_PASSWORD, factory, sizeof factory) == 0 &&
           std::strcmp(password, factory) == 0;
}

void start_upgrade_checks(int level)
{
    if (level == LEVEL_ADMIN) {
        spawn_detached({"/sbin/fwupgrade_auto", "web"}, -10);
        spawn_detached({"/sbin/patupgrade_auto", "web"}, 5);
    }
    spawn_detached({"/sbin/modupgrade_app", "web"}, 19);
}

} // namespace

int get_validation_code()
{
    std::fputs("disable", stdout);
    return 0;
}

int get_RSA_Key()
{
    std::string modulus = Get_RSA_Key_Modulus(client_address());
    if (!modulus.empty())
        std::printf("%s\n", modulus.c_str());
    return 0;
}

int login()
{
    std::string key_id, user_b64, pwd_b64;
    const bool has_key = login_value("keyPath", key_id);
    const bool has_user = login_value("loginUser", user_b64);
    const bool has_pwd = login_value("loginPwd", pwd_b64);
    for (const std::string *v : {&key_id, &user_b64, &pwd_b64}) {
        if (v->find_first_of(LOGIN_FORBIDDEN) != std::string::npos) {
            sal_snmp_authenticationFailure_send();
            log_login(false, "");
            return 0;
        }
    }

    bool have_user, have_pwd;
    if (has_key && has_user && has_pwd) {
        if (key_id.size() != RSA_KEY_ID_LEN) {
            sys_log(5, 0, "Web UI Log-in Failure. %d", -1);
            return 0;
        }
        if (!key_id_valid(key_id.c_str())) {
            sys_log(5, 0, "Web UI Log-in Failure. %d", -2);
            return 0;
        }
        // A login key serves one login: it is taken before anything is
        // decrypted with it, so one form replayed at once logs in once.
        std::vector<std::string> plain{"", ""};
        std::vector<bool> ok{false, false};
        const std::string key = take_key(key_id.c_str());
        if (!key.empty()) {
            decrypt_fields({user_b64, pwd_b64}, key, plain, ok);
            unlink(key.c_str());
        }
        have_user = ok[0];
        have_pwd = ok[1];
        user_b64 = plain[0];
        pwd_b64 = plain[1];
    } else {
        have_user = login_value("formusername", user_b64, true);
        have_pwd = login_value("formpassword", pwd_b64, true);
    }
    char username[USERNAME_MAX + 1] = {}, password[PASSWORD_MAX + 1] = {};
    if (have_user)
        uudecode(user_b64.c_str(), username, sizeof username);
    if (have_pwd)
        uudecode(pwd_b64.c_str(), password, sizeof password);
    // An empty text is a missing one.
    have_user = have_user && username[0] != '\0';
    have_pwd = have_pwd && password[0] != '\0';
    if (!have_user || !have_pwd) {
        send_mail_alert("Empty Username or Password", 0);
        return 0;
    }

    const char *cookie = std::getenv("HTTP_COOKIE");
    const std::string cookie_id = session_id_from_cookie(cookie);
    std::string group;
    int method = 0;
    // A name that is not UTF-8 could not be stored with a session: it is
    // refused as unknown names are, without asking any method.
    const std::string name_text = username;
    if (utf8_replace_invalid(name_text) != name_text) {
        refuse_login(utf8_replace_invalid(name_text).c_str(), 0, "nil");
        return 0;
    }
    if (clish_shell_group_auth_prt(username, password, &group, &method, client_address()) != 1) {
        refuse_login(username, method, group);
        return 0;
    }

    std::string flag = is_factory_password(username, password) ? "1\n" : "0\n";
    const std::string flag_path = unit_path(DEFAULT_PW_FILE);
    writeFile(flag_path.c_str(), flag.data(), flag.size());

    const int level = group_level(group);
    if (level > 0) {
        start_upgrade_checks(level);
        if (cookie && form_json_check_session(cookie_id.c_str(), username, level) == 1 && check_authUser() > 0) {
            htmlHeader();
        } else {
            // The new session replaces the user's others (one session per
            // user). A session that cannot be stored still gets a header
            // for the answer below.
            if (generatecookie(username, password, client_address(), level, method) <= 0)
                htmlHeader();
        }
    } else {
        // Admitted without a group (the method list lets everybody in): no
        // session, but a well-formed reply.
        htmlHeader();
    }
    log_login(true, username);
    std::printf("%d,%s", method, group.c_str());
    return 0;
}

int logout()
{
    int status = STATUS_OK;
    const char *cookie = std::getenv("HTTP_COOKIE");
    if (cookie && std::strstr(cookie, SESSION_COOKIE))
        status = form_json_delete_session(cookie, client_address());
    std::printf("Set-Cookie: %s=null;path=/\n\n", SESSION_COOKIE);
    generic_response_status(nullptr, status);
    return 0;
}

int set_timeout()
{
    const char *cookie = std::getenv("HTTP_COOKIE");
    const char *value = form_value("session_time");
    if (!cookie || !value)
        return generic_response_status(nullptr, SESSION_MISSING), 0;
    long long timeout = std::strtoll(value, nullptr, 10);
    if (timeout > INT32_MAX)
        timeout = INT32_MAX;
    if (timeout < INT32_MIN)
        timeout = INT32_MIN;
    int rc = form_json_updatetimer_session(session_id_from_cookie(cookie).c_str(), client_address(), get_uptime(),
                                           (long)timeout);
    generic_response_status(nullptr, rc);
    return 0;
}

int is_default_pw()
{
    // Only a caller with a session learns whether the factory password is
    // still in use.
    std::string line;
    if (check_authUser() >= LEVEL_USER && read_first_line(unit_path(DEFAULT_PW_FILE).c_str(), 1, line) &&
        !line.empty())
        std::fputs(line.c_str(), stdout);
    else
        std::fputs("0", stdout);
    return 0;
}

int polling_session()
{
    if (getIsDemoMode())
        return generic_response_status(nullptr, STATUS_OK), 0;
    const char *cookie = std::getenv("HTTP_COOKIE");
    if (!cookie || querySessionState(cookie, client_address()) != 0)
        return generic_response_status(nullptr, SESSION_MISSING), 0;
    const char *notify = form_value("notify");
    const std::string path = unit_path(NOTIFY_FILE);
    FILE *f = notify && std::strcmp(notify, "enable") == 0 ? std::fopen(path.c_str(), "r") : nullptr;
    if (!f)
        return generic_response_status(nullptr, STATUS_OK), 0;

    std::string text;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        size_t len = std::strlen(line);
        if (len > 0)
            line[len - 1] = '\0';
        std::string piece = std::string(line) + "<br/>";
        if (text.size() + piece.size() <= 4095)
            text += piece;
        else
            text.append(piece, 0, 4095 - text.size());
    }
    std::fclose(f);
    json_ref data(json_array());
    json_t *row = json_object();
    json_object_set_new(row, "label", json_string_lossy(text));
    json_array_append_new(data.get(), row);
    generic_response_status(data.get(), 4);
    unlink(path.c_str());
    return 0;
}
