// Login keys and the key helper: the decryption of several fields in one
// run of the helper.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "session/login_keys.h"
#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/program_root.h"
#include "tests/support/run.h"

namespace {

// Each test empties the key folder under the unit root before it runs; keys are made by the helper
// program, run as a request runs it.
class LoginKeysTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        root = program_unit_root({"/tmp"});
        dir = root + RSA_KEY_FOLDER;
        // The mkdir result is ignored because the folder may already exist; files an earlier test
        // left there are unlinked next.
        mkdir(dir.c_str(), 0700);
        for (const std::string &name : list_dir(dir))
            unlink((dir + "/" + name).c_str());
    }
    // A key made by the helper, as a request makes one: its modulus line.
    std::string new_key()
    {
        std::string out;
        EXPECT_EQ(run_captured({WEBMGMT_RSA_PATH, "newkey", dir}, &out), 0);
        // rfind at position 0 checks that the output begins with "Modulus=".
        EXPECT_EQ(out.rfind("Modulus=", 0), 0u) << out;
        // Only the first line, the modulus line, is kept.
        return out.substr(0, out.find('\n'));
    }
    // Skips the 8 characters of "Modulus=" and passes the next 30 to key_file to get the key's
    // path.
    std::string file_of(const std::string &modulus) { return key_file(modulus.substr(8, 30).c_str()); }
    // The ciphertext (bytes) of `plain` for the key of `modulus`.
    static std::string encrypt(const std::string &modulus, const std::string &plain)
    {
        // rsa_encrypt_b64 gives base64 text; it is turned back into raw bytes because
        // private_decrypt_fields is given ciphertext bytes.
        std::string b64 = rsa_encrypt_b64(modulus, plain), bytes;
        // Base64 back to bytes, by the table.
        static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        unsigned value = 0;
        int bits = 0;
        for (char c : b64) {
            size_t k = alphabet.find(c);
            // Decoding stops at the first character outside the alphabet, such as '=' padding.
            if (k == std::string::npos)
                break;
            value = (value << 6) | unsigned(k);
            bits += 6;
            // Each character adds 6 bits; once 8 or more are pending, the top 8 leave as a byte.
            // Example: four characters give 24 bits and three bytes.
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(char((value >> bits) & 0xFF));
            }
        }
        return bytes;
    }
    std::string root, dir;
};

TEST_F(LoginKeysTest, SeveralFieldsInOneRun)
{
    // Two keys, so a field made for `other` can be tried against `key`.
    const std::string key = new_key(), other = new_key();
    const std::string user = encrypt(key, "YWRtaW4="), pwd = encrypt(key, "dGtieHY=");
    const std::string empty_text = encrypt(key, "");
    // A field that cannot be decrypted only sets its own ok to false and its text to empty; the
    // rest still decrypt. ran is false when the input is refused whole: more than eight fields, a
    // field over RSA_MAX_FIELD_BYTES, or none; then every ok is false.
    struct {
        const char *name;
        std::vector<std::string> fields;
        bool ran;
        std::vector<bool> ok;
        std::vector<std::string> plain;
    } cases[] = {
        {"both fields", {user, pwd}, true, {true, true}, {"YWRtaW4=", "dGtieHY="}},
        {"one field", {pwd}, true, {true}, {"dGtieHY="}},
        {"a plaintext of nothing", {empty_text, user}, true, {true, true}, {"", "YWRtaW4="}},
        {"second field of another key", {user, encrypt(other, "dGtieHY=")}, true, {true, false}, {"YWRtaW4=", ""}},
        {"second field cut short", {user, pwd.substr(0, 63)}, true, {true, false}, {"YWRtaW4=", ""}},
        {"second field empty", {user, ""}, true, {true, false}, {"YWRtaW4=", ""}},
        {"first field garbage", {std::string(64, '\x5a'), pwd}, true, {false, true}, {"", "dGtieHY="}},
        {"a field of framing characters", {"12\n" + std::string(9, '\n'), pwd}, true, {false, true}, {"", "dGtieHY="}},
        {"eight fields", std::vector<std::string>(8, user), true, std::vector<bool>(8, true),
         std::vector<std::string>(8, "YWRtaW4=")},
        {"nine fields", std::vector<std::string>(9, user), false, std::vector<bool>(9, false),
         std::vector<std::string>(9, "")},
        {"a field too long", {user, std::string(RSA_MAX_FIELD_BYTES + 1, 'x')}, false, {false, false}, {"", ""}},
        {"no field", {}, false, {}, {}},
    };
    for (const auto &c : cases) {
        // out and ok start with a stale entry, so the test shows both are replaced rather than
        // appended to.
        std::vector<std::string> out{"stale"};
        std::vector<bool> ok{true};
        EXPECT_EQ(private_decrypt_fields(c.fields, file_of(key), out, ok), c.ran) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(out, c.plain) << c.name;
    }
    // The key stays for the next use (the login removes it itself).
    EXPECT_EQ(list_dir(dir).size(), 2u);
}

TEST_F(LoginKeysTest, AKeyThatCannotBeReadDecryptsNothing)
{
    const std::string key = new_key();
    const std::string user = encrypt(key, "YWRtaW4=");
    const std::string file = file_of(key);
    const std::string text = read_text(file);
    // Four paths that must decrypt nothing: a symlink to the good key, a file with only the text
    // from the modulus line on, the key under another PEM header, and a file that does not exist.
    ASSERT_EQ(symlink(file.c_str(), (dir + "/linked").c_str()), 0);
    write_text(dir + "/no_pem", text.substr(text.find("Modulus=")));
    // The private key in a wrapping the helper does not read.
    std::string other = text;
    // 21 is the length of "BEGIN RSA PRIVATE KEY".
    other.replace(other.find("BEGIN RSA PRIVATE KEY"), 21, "BEGIN PRIVATE KEY");
    write_text(dir + "/other_wrapping", other);
    for (const std::string &path : {dir + "/linked", dir + "/no_pem", dir + "/other_wrapping", dir + "/missing"}) {
        std::vector<std::string> out;
        std::vector<bool> ok;
        EXPECT_FALSE(private_decrypt_fields({user}, path, out, ok)) << path;
        EXPECT_EQ(ok, std::vector<bool>{false}) << path;
    }
    std::vector<std::string> out;
    std::vector<bool> ok;
    // The real file still decrypts the same field, so each failure above comes from its path, not
    // from the key or the field.
    EXPECT_TRUE(private_decrypt_fields({user}, file, out, ok));
    EXPECT_EQ(out, std::vector<std::string>{"YWRtaW4="});
}

} // namespace
