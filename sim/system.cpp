// System services of the simulated unit (platform/system.h).
//
// The web user of the current request is the one the session layer named
// (platform/web_user.h); unknown before.
// Running configuration:
//   ssh.key.USER         the SSH public key line of local account USER
//                        (kSshKeyPrefix)
#include "platform/system.h"

#include <string.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/types.h"
#include "platform/unit_path.h"
#include "platform/web_user.h"
#include "sim/sim.h"
#include "sim/store.h"

extern "C" {
#include <b64/cdecode.h>
}

namespace {

// User names longer than this are refused by sal_sys_sshdPubkey_set.
constexpr size_t kMaxUser = 32;
// Longest key line, in bytes, that sal_sys_sshdPubkey_chk accepts.
constexpr size_t kMaxKeyLine = 8192;

// The key types accepted, as they open the line and the blob.
constexpr std::string_view kKeyTypes[] = {
    "ssh-rsa", "ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521",
};

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Strict Base64 (groups of four, "=" padding only at the end), decoded with
// the platform's decoder.
bool b64_decode(std::string_view text, std::string &out)
{
    // Empty text or a length that is not a multiple of four is refused.
    if (text.empty() || text.size() % 4)
        return false;
    size_t pad = 0;
    // Counts up to two trailing "=". Any "=" earlier in the text fails the alphabet check below,
    // because the alphabet has no "=".
    while (pad < 2 && text[text.size() - 1 - pad] == '=')
        ++pad;
    if (text.substr(0, text.size() - pad).find_first_not_of(kBase64Alphabet) != std::string_view::npos)
        return false;
    // Three bytes per group of four is an upper bound; the string is then shrunk to the count the
    // decoder reports. For example, "QUJD" decodes to 3 bytes.
    out.assign(text.size() / 4 * 3, '\0');
    base64_decodestate state;
    base64_init_decodestate(&state);
    int n = base64_decode_block(text.data(), int(text.size()), out.data(), &state);
    out.resize(n > 0 ? size_t(n) : 0);
    return true;
}

// The blob opens with its own key type as an SSH string (length, bytes) and
// carries more after it.
bool blob_of_type(const std::string &blob, std::string_view type)
{
    // Needs room for the 4-byte length, the type name and at least 4 more bytes.
    if (blob.size() < 4 + type.size() + 4)
        return false;
    // The length is big-endian. For "ssh-ed25519" (11 bytes), the blob must open with 00 00 00 0b
    // and then those 11 bytes.
    uint32_t len = (uint32_t((unsigned char)blob[0]) << 24) | (uint32_t((unsigned char)blob[1]) << 16) |
                   (uint32_t((unsigned char)blob[2]) << 8) | uint32_t((unsigned char)blob[3]);
    return len == type.size() && std::string_view(blob).substr(4, len) == type;
}

} // namespace

int32_t sal_sys_webAuthType_get(uint32_t *type)
{
    if (int32_t rc = sim_enter(__func__, type))
        return rc;
    // Only the auth type is asked for; the name pointer is null.
    return web_user_get(nullptr, type);
}

int32_t sal_sys_webUsername_get(char *name)
{
    if (int32_t rc = sim_enter(__func__, name))
        return rc;
    return web_user_get(name, nullptr);
}

int32_t sal_sys_fileSize_get(const char *path, uint32_t *size)
{
    if (int32_t rc = sim_enter(__func__, path, size))
        return rc;
    // Only absolute paths are accepted; unit_path then maps the path into the simulated unit's
    // tree.
    if (path[0] != '/')
        return SYS_ERR_INPUT;
    struct stat st;
    // Missing entries and anything that is not a regular file both give SYS_ERR_FILE.
    if (stat(unit_path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return SYS_ERR_FILE;
    if (uint64_t(st.st_size) > UINT32_MAX)
        return SYS_ERR_OUT_OF_RANGE;
    *size = uint32_t(st.st_size);
    return SYS_ERR_OK;
}

int32_t sal_sys_sshdPubkey_chk(const char *key)
{
    if (int32_t rc = sim_enter(__func__, key))
        return rc;
    // The accepted form is a type, a blank, a Base64 blob, and then an optional comment. Control
    // characters other than tab are refused, and so is DEL. The type must be one of kKeyTypes and
    // must match the type inside the decoded blob.
    std::string_view line(key);
    if (line.empty() || line.size() > kMaxKeyLine)
        return SYS_ERR_INPUT;
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return SYS_ERR_INPUT;
    size_t blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos)
        return SYS_ERR_INPUT;
    std::string_view type = line.substr(0, blank);
    bool known = false;
    for (std::string_view t : kKeyTypes)
        known = known || t == type;
    if (!known)
        return SYS_ERR_INPUT;
    std::string_view rest = line.substr(blank + 1);
    // With no comment, end is npos and substr(0, npos) takes the rest of the line.
    size_t end = rest.find_first_of(" \t");
    std::string blob;
    if (!b64_decode(rest.substr(0, end), blob) || !blob_of_type(blob, type))
        return SYS_ERR_INPUT;
    return SYS_ERR_OK;
}

int32_t sal_sys_sshdPubkey_set(const char *key, const char *user)
{
    if (int32_t rc = sim_enter(__func__, key, user))
        return rc;
    if (!*user || strlen(user) > kMaxUser)
        return SYS_ERR_INPUT;
    // The key text is stored as given; this function does not check it.
    return store_put(STORE_CONFIG, std::string(kSshKeyPrefix) + user, key);
}

int32_t sal_sys_sshdPubkey_del(const char *user)
{
    if (int32_t rc = sim_enter(__func__, user))
        return rc;
    const std::string key = std::string(kSshKeyPrefix) + user;
    std::string text;
    int32_t rc = store_lookup(STORE_CONFIG, key, text);
    // A user with no stored key gives SYS_SSH_KEY_NONE rather than an error; other lookup errors
    // are returned before any delete.
    if (rc == SYS_ERR_ENTRY_NOT_FOUND)
        return SYS_SSH_KEY_NONE;
    return rc ? rc : store_del(STORE_CONFIG, key);
}

int32_t sal_sys_sshdUserPubkey_chk(const char *user)
{
    if (int32_t rc = sim_enter(__func__, user))
        return rc;
    std::string text;
    // Returns the lookup result: OK when a key is stored for the user, SYS_ERR_ENTRY_NOT_FOUND
    // when none is.
    return store_lookup(STORE_CONFIG, std::string(kSshKeyPrefix) + user, text);
}
