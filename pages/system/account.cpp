// "system_account": the local accounts of the switch (at most eight) with
// their type and password kind, their creation, change and deletion, and
// the SSH public key of the web user, pasted or fetched by TFTP. User names
// and passwords come encrypted with a login key (Base64 of the RSA
// ciphertext); the library hashes passwords and keeps the keys.
#include "pages/system/account.h"

#include <arpa/inet.h>
#include <jansson.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/base64.h"
#include "frontend/folders.h"
#include "frontend/form.h"
#include "frontend/frame.h"
#include "frontend/json.h"
#include "frontend/messages.h"
#include "frontend/process.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "pages/common/json_fields.h"
#include "platform/chip.h"
#include "platform/platform.h"
#include "session/auth.h"
#include "session/login_keys.h"
#include "session/store.h"

namespace {

// ---- Fixed messages and field rules ----------------------------------------

constexpr char kInvalidUsername[] = "Invalid username";
constexpr char kInvalidPassword[] = "Invalid Password";
constexpr char kInvalidPrivilege[] = "Invalid Privilege";
constexpr char kInvalidOldPassword[] = "Invalid Original Password!";
constexpr char kAddUser[] = "Add Local User";
constexpr char kGetUser[] = "Get Local User";
constexpr char kDeleteFail[] = "Delete user fail";
constexpr char kInvalidPortList[] = "Invalid Port List";
constexpr char kHdmiFail[] = "warning|Get HDMI UserInfo Fail";
constexpr char kInvalidAddress[] = "Not a Valid Address";
constexpr char kOpenFileError[] = "Open File error";
constexpr char kKeyCheckError[] = "Key check error";
constexpr char kKeySetError[] = "Key set error";

// The factory account is never deleted.
constexpr char kAdmin[] = "admin";
constexpr size_t kTextMax = 32;    // user names and passwords
constexpr size_t kKeyPathMax = 32; // "keyPath" is read up to this
// Only a web user logged in with a local account owns an SSH key.
constexpr uint32_t kWebAuthLocal = 2;

// Privileges of the accounts, and the "privilege" form codes.
constexpr int32_t kPrivUser = 1, kPrivAdminLegacy = 7, kPrivAdmin = 15;
constexpr uint32_t kFormUser = 1, kFormAdmin = 2;
// "pwtype" of the list, indexed by the stored password kind (platform/aaa.h).
constexpr int kPwtype[] = {2, 1, 0};
static_assert(SYS_PASSWORD_NONE == 0 && SYS_PASSWORD_HASH == 1 && SYS_PASSWORD_PLAIN == 2);

// The key file of "tftp_upload": a remote base name, fetched into a private
// folder of its own (never the shared upload folder) and read up to this.
constexpr size_t kRemoteNameMax = 64;
constexpr uint32_t kKeyFileMax = 16 * 1024;
constexpr char kFetchFolder[] = "/tmp/sshkey_XXXXXX";
constexpr int kTftpTimeoutS = 30;
constexpr size_t kToolOutputMax = 4096;
// The CPU port's egress queue that carries the transfer runs without
// bandwidth control meanwhile.
constexpr uint32_t kChipUnit = 0, kTransferQueue = 3;

// A user name: 1 to 32 ASCII letters, digits, "_" and "@"; after the first
// character also "-" and "."; "$" only as the last character.
bool name_char(char c, bool first, bool last)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@')
        return true;
    return !first && (c == '-' || c == '.' || (c == '$' && last));
}

bool username_valid(const std::string &name)
{
    bool bad = false;
    for (size_t i = 0; !bad && i < name.size(); ++i)
        bad = !name_char(name[i], i == 0, i + 1 == name.size());
    if (!name.empty() && name.size() <= kTextMax && !bad)
        return true;
    std::fprintf(stderr, "strlen %d, baduser: %d\n", int(name.size()), int(bad));
    return false;
}

// A number of the form as strtoul reads the whole value with base 0
// (decimal, octal with "0", hexadecimal with "0x"); `missing` when absent.
unsigned long form_number(const char *name, unsigned long missing)
{
    const char *v = form_value(name);
    return v ? std::strtoul(v, nullptr, 0) : missing;
}

// "keyPath": the login key the encrypted values are read with.
std::string key_path()
{
    char buf[kKeyPathMax + 1];
    form_text("keyPath", buf, kKeyPathMax);
    return buf;
}

// An encrypted form value: false when absent. A value that does not decrypt
// (a key ID that is not 30 hexadecimal digits, a key that cannot be read, a
// wrong ciphertext) is "". The text ends at the first NUL.
bool decrypt_value(const char *name, const std::string &key_id, std::string &out)
{
    out.clear();
    const char *v = form_value(name);
    if (!v)
        return false;
    if (!key_id_valid(key_id.c_str()))
        return true;
    // Form decoding turns the "+" of a Base64 text into blanks.
    std::string b64 = v;
    for (char &c : b64)
        if (c == ' ')
            c = '+';
    unsigned char *bytes = nullptr;
    int n = base64Decode(b64.c_str(), b64.size(), &bytes);
    std::string cipher(reinterpret_cast<char *>(bytes), size_t(n > 0 ? n : 0));
    std::free(bytes);
    if (cipher.empty() || private_decrypt(cipher, key_id.c_str(), out) < 0)
        out.clear();
    out.resize(std::strlen(out.c_str()));
    return true;
}

bool hdmi_model()
{
    std::unique_ptr<char, decltype(&std::free)> model(fds_sys_get_model(), &std::free);
    return model && std::strcmp(model.get(), HDMI_MATRIX_MODEL) == 0;
}

// "portList" and "mode" of an account (HDMI-matrix model) into `binding`:
// 0, or the status with its message.
int read_binding(json_t *msgs, bool admin, hdmi_user_binding_t &binding)
{
    const char *ports = form_value("portList");
    if (!ports)
        return refuse(msgs, kInvalidPortList, STATUS_BAD_VALUE);
    if (admin)
        return STATUS_OK;
    if (std::strcmp(ports, "none") != 0 && form_port_list(msgs, "portList", binding.ports) != 0)
        return STATUS_FAILED;
    const char *mode = form_value("mode");
    if (mode && std::strcmp(mode, "preset") == 0)
        binding.mode = HDMI_MODE_PRESET;
    else if (mode && std::strcmp(mode, "input") == 0)
        binding.mode = HDMI_MODE_INPUT;
    return STATUS_OK;
}

// The slot's account is listed: in use, a known password kind, a user or an
// administrator.
bool listed(const sys_local_user_t &rec)
{
    return rec.privilege >= 0 && rec.password_kind <= SYS_PASSWORD_PLAIN &&
           (rec.privilege == kPrivUser || rec.privilege == kPrivAdminLegacy || rec.privilege == kPrivAdmin);
}

// The web user when it logged in with a local account; false otherwise.
bool web_key_user(char (&user)[kTextMax + 1])
{
    uint32_t type = 0;
    if (sal_sys_webAuthType_get(&type) != SYS_ERR_OK || type != kWebAuthLocal)
        return false;
    if (sal_sys_webUsername_get(user) != SYS_ERR_OK)
        return false;
    user[kTextMax] = '\0';
    return true;
}

// One key line: the line feed that ends it dropped, cut at a carriage return.
std::string key_line(std::string text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    size_t cr = text.find('\r');
    if (cr != std::string::npos)
        text.resize(cr);
    return text;
}

// A numeric IPv4 or IPv6 address.
bool numeric_address(const char *text)
{
    unsigned char addr[16];
    return inet_pton(AF_INET, text, addr) == 1 || inet_pton(AF_INET6, text, addr) == 1;
}

// A remote file name that is a plain base name.
bool remote_name_valid(const char *name)
{
    const size_t n = std::strlen(name);
    if (n == 0 || n > kRemoteNameMax || std::strcmp(name, ".") == 0 || std::strstr(name, ".."))
        return false;
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\'' || std::iscntrl((unsigned char)*p))
            return false;
    return true;
}

// Runs the transfer in `folder`. The CPU port's queue runs without
// bandwidth control meanwhile, only when the port could be read; the
// channel cannot read the control back, so it is switched on again, as the
// chip runs it.
void run_tftp(const std::string &folder, const char *address, const char *filename, std::string &output)
{
    uint32_t port = 0;
    const bool have_port = rtrpc_port_cpuPortId_get(kChipUnit, &port) == 0;
    if (have_port)
        rtrpc_rate_portEgrQueueBwCtrlEnable_set(kChipUnit, port, kTransferQueue, 0);
    run_options opts;
    opts.output = &output;
    opts.output_cap = kToolOutputMax;
    opts.timeout_s = kTftpTimeoutS;
    opts.cwd = folder.c_str();
    run_program({"tftp", "-g", "-r", filename, address}, opts);
    if (have_port)
        rtrpc_rate_portEgrQueueBwCtrlEnable_set(kChipUnit, port, kTransferQueue, 1);
}

// The first line of the fetched file `path` (real path; `sys_path` the
// same as a system path) as a key line: 0, or the status with its message.
int read_key(json_t *msgs, const std::string &path, const std::string &sys_path, std::string &key)
{
    FILE *f = std::fopen(path.c_str(), "r");
    uint32_t size = 0;
    if (!f || sal_sys_fileSize_get(sys_path.c_str(), &size) != SYS_ERR_OK) {
        if (f)
            std::fclose(f);
        push_text(msgs, kOpenFileError);
        return STATUS_FAILED;
    }
    std::vector<char> line(size <= kKeyFileMax ? size + 1 : 1, '\0');
    if (size > kKeyFileMax || !std::fgets(line.data(), int(line.size()), f))
        line[0] = '\0';
    std::fclose(f);
    key = key_line(line.data());
    if (key.empty())
        return refuse(msgs, kKeyCheckError, STATUS_BAD_VALUE);
    return STATUS_OK;
}

// Fetches `filename` into a new private folder, reads its key line and
// removes the folder: 0, or the status with its message.
int fetch_key(json_t *msgs, const char *address, const char *filename, std::string &key)
{
    std::string folder = unit_path(kFetchFolder);
    if (!mkdtemp(folder.data()))
        return refuse(msgs, kOpenFileError, STATUS_FAILED);
    std::string output;
    run_tftp(folder, address, filename, output);
    int status = STATUS_OK;
    if (!output.empty() && std::isspace((unsigned char)output.back()))
        output.pop_back();
    if (!output.empty()) {
        json_array_append_new(msgs, json_string_lossy(output));
        status = STATUS_FAILED;
    } else {
        const std::string path = folder + "/" + filename;
        status = read_key(msgs, path, path.substr(unit_root().size()), key);
    }
    remove_tree(folder);
    return status;
}

// ---- Operation functions ---------------------------------------------------

int user_get(json_t *result, json_t *msgs)
{
    const bool hdmi = hdmi_model();
    json_ref list(json_array());
    for (int32_t slot = 0; slot < SYS_LOCAL_USER_SLOTS; ++slot) {
        // A slot that cannot be read is left out, as a cleared one.
        sys_local_user_t rec{};
        if (sal_sys_localUser_get(slot, &rec) != SYS_ERR_OK || !listed(rec))
            continue;
        const std::string name = bounded_text(rec.username, sizeof rec.username);
        json_ref entry(json_object());
        if (hdmi) {
            hdmi_user_binding_t binding{};
            if (hdmi_user_info_get(name.c_str(), &binding) != SYS_ERR_OK)
                return refuse(msgs, kHdmiFail, STATUS_FAILED);
            set_text(entry.get(), "bindport", port_list_text(binding.ports));
            if (binding.mode == HDMI_MODE_INPUT || binding.mode == HDMI_MODE_PRESET)
                set_text(entry.get(), "mode", binding.mode == HDMI_MODE_INPUT ? "input" : "preset");
        }
        set_text(entry.get(), "name", name);
        set_int(entry.get(), "pwtype", kPwtype[rec.password_kind]);
        set_text(entry.get(), "type", rec.privilege == kPrivUser ? "User" : "Admin");
        json_array_append_new(list.get(), entry.release());
    }
    if (json_array_size(list.get()) > 0)
        json_object_set_new(result, "account", list.release());
    return STATUS_OK;
}

int user_set(json_t *, json_t *msgs)
{
    const std::string key_id = key_path();
    std::string name, password;
    const bool has_name = decrypt_value("username", key_id, name);
    const bool set_password = form_number("setPasswd", 1) != 0;
    const bool has_password = set_password && decrypt_value("passwd", key_id, password);
    if (!has_name || !username_valid(name))
        return refuse(msgs, kInvalidUsername, STATUS_FAILED);

    // An existing account of that name is changed as it is stored.
    sys_local_user_t rec{};
    std::memcpy(rec.username, name.data(), name.size());
    bool existing = false;
    for (int32_t slot = 0; slot < SYS_LOCAL_USER_SLOTS && !existing; ++slot) {
        sys_local_user_t stored{};
        if (int32_t rc = sal_sys_localUser_get(slot, &stored))
            return fail_error(msgs, kGetUser, rc);
        if (stored.privilege >= 0 && bounded_text(stored.username, sizeof stored.username) == name) {
            rec = stored;
            existing = true;
        }
    }
    const int32_t old_privilege = rec.privilege;

    // A password that did not decrypt is "", never a password.
    if (set_password) {
        if (!has_password || password.empty() || password.size() > kTextMax)
            return refuse(msgs, kInvalidPassword, STATUS_FAILED);
        std::memset(rec.password, 0, sizeof rec.password);
        std::memcpy(rec.password, password.data(), password.size());
        rec.password_kind = SYS_PASSWORD_PLAIN;
    }
    const unsigned long privilege = form_number("privilege", 0);
    if (privilege != kFormUser && privilege != kFormAdmin)
        return refuse(msgs, kInvalidPrivilege, STATUS_FAILED);
    rec.privilege = privilege == kFormUser ? kPrivUser : kPrivAdmin;
    const bool hdmi = hdmi_model();
    hdmi_user_binding_t binding{};
    if (hdmi)
        if (int status = read_binding(msgs, privilege == kFormAdmin, binding))
            return status;

    int32_t rc;
    if (set_password) {
        if (existing) {
            // No old password is a wrong one.
            std::string old;
            int32_t checked = 0;
            if (!decrypt_value("oldpwd", key_id, old) || sal_sys_localLogin_auth(&rec, old.c_str(), &checked) != 0) {
                explicit_bzero(rec.password, sizeof rec.password);
                push_text(msgs, kInvalidOldPassword);
                return STATUS_FAILED;
            }
        }
        rc = sal_sys_localUser_add(rec);
        explicit_bzero(rec.password, sizeof rec.password);
    } else {
        rc = sal_sys_localUserPasswdDirect_add(rec);
    }
    if (rc != SYS_ERR_OK)
        return fail_error(msgs, kAddUser, rc);
    // Sessions keep the level of their login: a lowered account logs in
    // again.
    if (existing && rec.privilege < old_privilege) {
        removeSessionByName(name.c_str());
    } else if (existing && set_password) {
        // A new password ends the account's other sessions; the request's
        // own (an account changing its own password) stays.
        const std::string own = session_id_from_cookie(std::getenv("HTTP_COOKIE"));
        removeSessionByName(name.c_str(), own.empty() ? nullptr : own.c_str());
    }

    if (hdmi) {
        if (hdmi_user_info_set(rec.username, &binding, HDMI_USER_STORE) != SYS_ERR_OK)
            return refuse(msgs, kHdmiFail, STATUS_FAILED);
        hdmi_config_file_save();
    }
    return save_config();
}

int user_del(json_t *, json_t *msgs)
{
    std::string name;
    if (!decrypt_value("username", key_path(), name) || !username_valid(name))
        return refuse(msgs, kInvalidUsername, STATUS_FAILED);
    if (name == kAdmin)
        return STATUS_FAILED;
    const int32_t rc = sal_sys_localUser_del(name.c_str());
    if (rc < 0)
        return refuse(msgs, kDeleteFail, rc);
    // A deleted account keeps no session.
    removeSessionByName(name.c_str());
    save_config();
    if (hdmi_model() && rc == SYS_ERR_OK) {
        hdmi_user_binding_t binding{};
        binding.mode = HDMI_MODE_PRESET;
        if (hdmi_user_info_set(name.c_str(), &binding, HDMI_USER_DELETE) != SYS_ERR_OK)
            return refuse(msgs, kHdmiFail, STATUS_FAILED);
        hdmi_config_file_save();
    }
    return rc;
}

int tftp_upload(json_t *, json_t *msgs)
{
    char user[kTextMax + 1] = {};
    if (!web_key_user(user))
        return STATUS_FAILED;
    const char *address = form_value("address");
    const char *filename = form_value("filename");
    if (!address || !filename)
        return STATUS_OK;
    if (!numeric_address(address))
        return refuse(msgs, kInvalidAddress, STATUS_FAILED);
    if (!remote_name_valid(filename))
        return STATUS_OK;
    std::string key;
    if (int status = fetch_key(msgs, address, filename, key))
        return status;
    if (sal_sys_sshdPubkey_chk(key.c_str()) != SYS_ERR_OK)
        return refuse(msgs, kKeyCheckError, STATUS_BAD_VALUE);
    if (int32_t rc = sal_sys_sshdPubkey_set(key.c_str(), user))
        return refuse(msgs, kKeySetError, rc);
    return STATUS_OK;
}

int text_upload(json_t *, json_t *)
{
    char user[kTextMax + 1] = {};
    if (!web_key_user(user))
        return STATUS_FAILED;
    const char *pubkey = form_value("pubkey");
    if (!pubkey)
        return STATUS_FAILED;
    const std::string key = key_line(pubkey);
    if (key.empty() || sal_sys_sshdPubkey_chk(key.c_str()) != SYS_ERR_OK)
        return STATUS_BAD_VALUE;
    return sal_sys_sshdPubkey_set(key.c_str(), user);
}

int publickey_del(json_t *, json_t *)
{
    char user[kTextMax + 1] = {};
    if (!web_key_user(user))
        return STATUS_FAILED;
    const int32_t rc = sal_sys_sshdPubkey_del(user);
    return rc == SYS_SSH_KEY_NONE ? STATUS_OK : rc;
}

int user_key_chk(json_t *result, json_t *)
{
    char user[kTextMax + 1] = {};
    if (!web_key_user(user))
        return STATUS_FAILED;
    json_ref entry(json_object());
    set_text(entry.get(), "user", user);
    set_text(entry.get(), "hasKey", sal_sys_sshdUserPubkey_chk(user) == SYS_ERR_OK ? "v" : "--");
    json_ref status(json_array());
    json_array_append_new(status.get(), entry.release());
    json_object_set_new(result, "status", status.release());
    return STATUS_OK;
}

// ---- Operation table -------------------------------------------------------

constexpr page_op kOps[] = {
    {"user_get", user_get, LEVEL_USER},
    {"user_set", user_set, LEVEL_ADMIN},
    {"user_del", user_del, LEVEL_ADMIN},
    {"tftp_upload", tftp_upload, LEVEL_ADMIN},
    {"text_upload", text_upload, LEVEL_ADMIN},
    {"publickey_del", publickey_del, LEVEL_ADMIN},
    {"user_key_chk", user_key_chk, LEVEL_ADMIN},
};

} // namespace

// ---- Handler ---------------------------------------------------------------

int system_account() { return page_frame(kOps, check_authUser); }
