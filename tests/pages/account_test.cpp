// The user accounts page: the list with its password kinds, creating and
// changing accounts (with the old password checked; a new password ends the
// user's other sessions), deletion (the user's sessions end with it), the
// user name rule, the SSH key of the web user pasted or fetched by TFTP,
// refusals, and a failing platform call in each operation.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/login_client.h"
#include "tests/support/page_client.h"

namespace {

// state() reads this key to show the queue's bandwidth control switched off and back on around
// each TFTP fetch.
constexpr char BWCTRL_KEY[] = "rate.port.28.queue.3.bwctrl"; // the CPU port's queue 3

// One account row: the name, the password kind as a number, and "Admin" or "User".
std::string account(const std::string &name, int pwtype, const std::string &type)
{
    return R"({"name": ")" + name + R"(", "pwtype": )" + std::to_string(pwtype) + R"(, "type": ")" + type + R"("})";
}
// Rows are joined with ", " into the "account" array under status 0.
std::string accounts(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : ", ") + item;
    return envelope(R"([{"account": [)" + out + "]}]", 0);
}

// Fixture holding the login key's modulus and ID, which every user_set needs, since names and
// passwords travel encrypted with that key.
class AccountTest : public page_test {
  protected:
    std::string modulus, key_id;

    void SetUp() override
    {
        // The fixture's administrator session must exist before any request.
        ASSERT_FALSE(cookie.empty());
        // The key is fetched with a bare CGI run, outside send(). Its text must hold at least 38
        // characters, and the 30 after the first 8 are the ID sent as "keyPath".
        modulus = run_cgi(get_request(unit.root(), {{"action", "get_RSA_Key"}})).body;
        ASSERT_GE(modulus.size(), 38u);
        key_id = modulus.substr(8, 30);
    }

    // The result is base64 text, so it can go straight into a form field.
    std::string enc(const std::string &plain) { return rsa_encrypt_b64(modulus, plain); }

    std::string body(const form_fields &form, const std::string &fail = "", const std::string &who = "")
    {
        // An empty `who` uses the fixture's cookie; the reply's JSON body is returned as text.
        return send("system_account", "", form, {.fail = fail, .cookie = who.empty() ? cookie : who}).json_body();
    }
    // "user_set" of `name` with privilege code `privilege`; an empty
    // `password` keeps the password (setPasswd 0); `old` (when not null) the
    // old password.
    std::string set_user(const std::string &name, const std::string &privilege, const std::string &password,
                         const char *old = nullptr, const std::string &fail = "")
    {
        form_fields form = {{"operation", "user_set"}, {"keyPath", key_id}, {"username", enc(name)},
                            {"privilege", privilege}};
        if (password.empty()) {
            form.push_back({"setPasswd", "0"});
        } else {
            form.push_back({"setPasswd", "1"});
            form.push_back({"passwd", enc(password)});
        }
        // Without `old`, no "oldpwd" field is sent, and the page refuses a password change without
        // one.
        if (old)
            form.push_back({"oldpwd", enc(old)});
        return body(form, fail);
    }
    std::string del_user(const std::string &name, const std::string &fail = "")
    {
        return body({{"operation", "user_del"}, {"keyPath", key_id}, {"username", enc(name)}}, fail);
    }
    // A login that yields no cookie counts as refused.
    bool can_login(const std::string &name, const std::string &password) { return !login(name, password).empty(); }
    // A second session of `name`, written straight into the session table
    // (as if from another browser); its cookie.
    std::string another_session_of(const std::string &name)
    {
        // The session ID and the values stored with it are fixed (loopback address, level 7, zero
        // times), so a second call overwrites the same entry.
        const std::string id = "7:00112233445566778899AABBCCDDEEFF";
        json_ref table = parse_json(unit.read_file("/var/session.json"));
        json_object_set_new(table.get(), id.c_str(),
                            json_pack("{s:s, s:s, s:i, s:i, s:i, s:i, s:i}", "username", name.c_str(), "ip",
                                      "127.0.0.1", "level", 7, "lasttime", 0, "starttime", 0, "updatetime", 0,
                                      "authtype", 2));
        // The table is written back whole, so sessions already in it stay.
        unit.write_file("/var/session.json", json_line(table.get()));
        return "SESSION_ID_HALVO=" + id;
    }
    // The lines of the TFTP client in the tools' log.
    std::string tftp_log()
    {
        std::string log = unit.read_file("/var/sim/tools.log"), out;
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find('\n', at);
            end = end == std::string::npos ? log.size() : end + 1;
            // A line counts only when it starts with the client's path and a tab (14 characters).
            // The last line is taken to the end even without a newline.
            if (log.compare(at, 14, "/usr/bin/tftp\t") == 0)
                out += log.substr(at, end - at);
            at = end;
        }
        return out;
    }
    std::string tftp(const std::string &address, const std::string &filename, const std::string &fail = "")
    {
        return body({{"operation", "tftp_upload"}, {"address", address}, {"filename", filename}}, fail);
    }
};

TEST_F(AccountTest, ListShowsTypesAndPasswordKinds)
{
    sim("user", {"1", "bob", "1", "bob-pw"});  // set in plain text: kind 2
    sim("user", {"2", "carol", "15"});         // no password: kind 0
    sim("user", {"3", "dave", "3", "dave-pw"}); // privilege 3: not listed
    // A password that came as a hash (kind 1), privilege 7.
    sim("set", {"user.4.name", "erin"});
    sim("set", {"user.4.privilege", "7"});
    sim("set", {"user.4.hash", "$6$salt$c2FsdGVkaGFzaA"});
    // In the list, bob shows pwtype 0, carol 2 and erin 1. Privileges 15 and 7 show as Admin and 1
    // as User, while dave's privilege 3 keeps him out of the list.
    const std::string expected = accounts({account("admin", 0, "Admin"), account("bob", 0, "User"),
                                            account("carol", 2, "Admin"), account("erin", 1, "Admin")});
    EXPECT_EQ(body({{"operation", "user_get"}}), expected);
    // Listing needs only a user's session.
    std::string bob = login("bob", "bob-pw");
    // A user's session sees the same list but may not change accounts.
    EXPECT_EQ(body({{"operation", "user_get"}}, "", bob), expected);
    EXPECT_EQ(body({{"operation", "user_set"}}, "", bob), with_message("Permission denied", -1));
    // A slot that cannot be read (slot 2, carol's) is left out of the list.
    EXPECT_EQ(body({{"operation", "user_get"}}, "sal_sys_localUser_get:3:14"),
              accounts({account("admin", 0, "Admin"), account("bob", 0, "User"), account("erin", 1, "Admin")}));
}

TEST_F(AccountTest, CreateAndChangeAccounts)
{
    // The new account takes slot 1, whose stored privilege is read below.
    EXPECT_EQ(set_user("newbie", "1", "pw-one"), empty_envelope(0));
    EXPECT_TRUE(can_login("newbie", "pw-one"));
    EXPECT_EQ(set_user("nopw", "2", ""), empty_envelope(0));
    EXPECT_EQ(body({{"operation", "user_get"}}),
              accounts({account("admin", 0, "Admin"), account("newbie", 0, "User"), account("nopw", 2, "Admin")}));

    // Privilege changed, password kept.
    EXPECT_EQ(set_user("newbie", "2", ""), empty_envelope(0));
    EXPECT_TRUE(can_login("newbie", "pw-one"));
    // Privilege code 2 is stored as 15, the value listed as Admin.
    EXPECT_EQ(config("user.1.privilege"), "15");

    // A new password needs the old one.
    const std::string before = dump();
    // A wrong old password, a missing one, or a failing check of it all give the same refusal, and
    // none of the three changes anything.
    EXPECT_EQ(set_user("newbie", "2", "pw-two", "wrong"), with_message("Invalid Original Password!", -1));
    EXPECT_EQ(set_user("newbie", "2", "pw-two"), with_message("Invalid Original Password!", -1));
    EXPECT_EQ(set_user("newbie", "1", "pw-two", "pw-one", "sal_sys_localLogin_auth:1:14"),
              with_message("Invalid Original Password!", -1));
    EXPECT_EQ(dump(), before);
    // With the right old password, the new one replaces the old at once.
    EXPECT_EQ(set_user("newbie", "2", "pw-two", "pw-one"), empty_envelope(0));
    EXPECT_TRUE(can_login("newbie", "pw-two"));
    EXPECT_FALSE(can_login("newbie", "pw-one"));
}

TEST_F(AccountTest, PrivilegeCodesInAnyBase)
{
    const struct {
        const char *set_passwd, *privilege, *stored;
    } cases[] = {
        {"0x0", "0x2", "15"},
        {"00", "0X1", "1"},
        {"0", "02", "15"},
        {"0", " 0x1", "1"},
    };
    // Codes are read in any base, with leading blanks allowed: 0x2 and 02 both mean 2, stored as
    // 15, while 0X1 and " 0x1" mean 1. setPasswd values 0x0 and 00 mean 0, which keeps the
    // password.
    for (const auto &c : cases) {
        EXPECT_EQ(body({{"operation", "user_set"}, {"keyPath", key_id}, {"username", enc("newbie")},
                        {"setPasswd", c.set_passwd}, {"privilege", c.privilege}}),
                  empty_envelope(0))
            << c.privilege;
        EXPECT_EQ(config("user.1.privilege"), c.stored) << c.privilege;
    }
}

TEST_F(AccountTest, RefusedRequestsChangeNothing)
{
    sim("user", {"1", "bob", "1", "bob-pw"});
    const std::string before = dump();
    const std::string saves_before = state("sim.saves");
    const std::string name = enc("fred");
    const struct {
        form_fields form;
        std::string expected;
    } cases[] = {
        {{{"username", name}, {"setPasswd", "1"}, {"privilege", "1"}}, with_message("Invalid Password", -1)},
        {{{"username", name}, {"passwd", enc(std::string(33, 'p'))}, {"privilege", "1"}},
         with_message("Invalid Password", -1)},
        // A password that does not decrypt is no password.
        {{{"username", name}, {"passwd", base64("not a ciphertext")}, {"privilege", "1"}},
         with_message("Invalid Password", -1)},
        {{{"username", name}, {"setPasswd", "0"}}, with_message("Invalid Privilege", -1)},
        {{{"username", name}, {"setPasswd", "0"}, {"privilege", "3"}}, with_message("Invalid Privilege", -1)},
        {{{"username", name}, {"setPasswd", "0"}, {"privilege", "0"}}, with_message("Invalid Privilege", -1)},
        // Whole numbers, any base: not 1 cut to 32 bits, not 0 read as decimal.
        {{{"username", name}, {"setPasswd", "0"}, {"privilege", "4294967297"}}, with_message("Invalid Privilege", -1)},
        {{{"username", name}, {"setPasswd", "0"}, {"privilege", "0x3"}}, with_message("Invalid Privilege", -1)},
        {{{"username", name}, {"setPasswd", "4294967296"}, {"privilege", "1"}}, with_message("Invalid Password", -1)},
        {{{"username", name}, {"setPasswd", "0x10"}, {"privilege", "1"}}, with_message("Invalid Password", -1)},
        {{{"setPasswd", "0"}, {"privilege", "1"}}, with_message("Invalid username", -1)},
    };
    // Each form is user_set with the key ID in front. A 33-character password is refused like a
    // missing one, and a privilege left out is refused like a wrong one.
    for (const auto &c : cases) {
        form_fields form = {{"operation", "user_set"}, {"keyPath", key_id}};
        form.insert(form.end(), c.form.begin(), c.form.end());
        EXPECT_EQ(body(form), c.expected) << c.expected;
    }
    // The key must be the login key's ID as at login: 30 hexadecimal digits.
    for (const std::string &bad : {key_id.substr(1), key_id + "0", "g" + key_id.substr(1), std::string("../x")})
        EXPECT_EQ(body({{"operation", "user_set"}, {"keyPath", bad}, {"username", name}, {"setPasswd", "0"},
                        {"privilege", "1"}}),
                  with_message("Invalid username", -1))
            << bad;
    // Neither the field checks nor the key checks write the configuration or save it.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(state("sim.saves"), saves_before);

    // The library's refusal, and its failure, are reported with its text.
    for (int slot = 2; slot < 8; slot++)
        sim("user", {std::to_string(slot), "u" + std::to_string(slot), "1"});
    // Bob in slot 1 and u2 to u7 fill slots 1 to 7, after which the library reports the table full
    // for a new name.
    EXPECT_EQ(set_user("fred", "1", "pw"), with_message("error|Add Local User|Table is full", 13));
    // Keeping the password goes through sal_sys_localUserPasswdDirect_add and setting one through
    // sal_sys_localUser_add; failing either returns status 14 with the library's text.
    EXPECT_EQ(set_user("bob", "1", "", nullptr, "sal_sys_localUserPasswdDirect_add:1:14"),
              with_message("error|Add Local User|Configuration store unavailable", 14));
    EXPECT_EQ(set_user("bob", "1", "x", "bob-pw", "sal_sys_localUser_add:1:14"),
              with_message("error|Add Local User|Configuration store unavailable", 14));
    // A failing read of the account also stops the change, with its own message.
    EXPECT_EQ(set_user("bob", "1", "", nullptr, "sal_sys_localUser_get:2:14"),
              with_message("error|Get Local User|Configuration store unavailable", 14));
    // None of the failures changed bob's password.
    EXPECT_TRUE(can_login("bob", "bob-pw"));
}

TEST_F(AccountTest, UserNameRule)
{
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {std::string(33, 'a'), false}, {"", false},       {"-abc", false},  {".abc", false}, {"ab$c", false},
        {"$", false},                  {"a b", false},    {"ab/c", false},  {"ab-c.d1", true}, {"abc$", true},
        {std::string(32, 'z'), true},  {"_x@y", true},
    };
    // Each name is both set and deleted, with the same answer. Names are at most 32 characters,
    // may not start with "-" or ".", may hold "$" only at the end, and may not hold a blank or
    // "/".
    for (const auto &c : cases) {
        const std::string expected = c.accepted ? empty_envelope(0) : with_message("Invalid username", -1);
        EXPECT_EQ(set_user(c.name, "1", ""), expected) << c.name;
        EXPECT_EQ(del_user(c.name), expected) << c.name;
    }
    // Every accepted name was deleted again, leaving admin alone.
    EXPECT_EQ(body({{"operation", "user_get"}}), accounts({account("admin", 0, "Admin")}));
}

TEST_F(AccountTest, DeleteEndsTheSessionsOfThatUser)
{
    sim("user", {"1", "boss", "15", "boss-pw"});
    sim("user", {"2", "carol", "15", "carol-pw"});
    sim("set", {"ssh.key.boss", ssh_key("ssh-rsa")});
    const std::string boss = login("boss", "boss-pw");
    const std::string carol = login("carol", "carol-pw");
    const std::string list = body({{"operation", "user_get"}});
    // boss's session is proved to work before the delete.
    ASSERT_EQ(body({{"operation", "user_get"}}, "", boss), list);

    EXPECT_EQ(del_user("boss"), empty_envelope(0));
    // Deleting boss ends his session, his login and his stored key.
    EXPECT_EQ(body({{"operation", "user_get"}}, "", boss), with_message("Permission denied", -1));
    EXPECT_FALSE(can_login("boss", "boss-pw"));
    EXPECT_EQ(config("ssh.key.boss"), "<absent>") << "the key goes with the account";
    // A lowered administrator logs in again.
    EXPECT_EQ(set_user("carol", "1", ""), empty_envelope(0));
    // Lowering carol to privilege code 1 ends her administrator session, but she can log in again,
    // now listed as a User.
    EXPECT_EQ(body({{"operation", "user_get"}}, "", carol), with_message("Permission denied", -1));
    EXPECT_TRUE(can_login("carol", "carol-pw"));
    EXPECT_EQ(body({{"operation", "user_get"}}),
              accounts({account("admin", 0, "Admin"), account("carol", 0, "User")}));

    const std::string saves = state("sim.saves");
    // Deleting a name that does not exist answers status -11, and a forced failure passes its own
    // status -3. Neither saves, and carol keeps her account.
    EXPECT_EQ(del_user("nobody"), with_message("Delete user fail", -11));
    EXPECT_EQ(del_user("carol", "sal_sys_localUser_del:1:-3"), with_message("Delete user fail", -3));
    EXPECT_EQ(state("sim.saves"), saves);
    EXPECT_TRUE(can_login("carol", "carol-pw"));
}

TEST_F(AccountTest, NewPasswordEndsTheOtherSessionsOfThatUser)
{
    const form_fields list_form = {{"operation", "user_get"}};
    const std::string refused = with_message("Permission denied", -1);
    struct {
        const char *name;
        bool own; // boss changes it with his own session, else the administrator does
    } cases[] = {
        {"the administrator changes boss's password", false},
        {"boss changes his own password", true},
    };
    for (const auto &c : cases) {
        sim("user", {"1", "boss", "15", "boss-pw"});
        sim("user", {"2", "carol", "15", "carol-pw"});
        const std::string boss = login("boss", "boss-pw"), carol = login("carol", "carol-pw");
        const std::string elsewhere = another_session_of("boss");
        const std::string list = body(list_form);
        // The session written into the table works before the change.
        ASSERT_EQ(body(list_form, "", elsewhere), list) << c.name;

        // The change is made from boss's session or the administrator's; the cookie goes back to
        // the administrator's for the checks.
        cookie = c.own ? boss : admin;
        EXPECT_EQ(set_user("boss", "2", "new-pw", "boss-pw"), empty_envelope(0)) << c.name;
        cookie = admin;
        // The written session ends in both cases, and boss's own login survives only when he made
        // the change himself. Other users' sessions stay.
        EXPECT_EQ(body(list_form, "", elsewhere), refused) << c.name;
        EXPECT_EQ(body(list_form, "", boss), c.own ? list : refused) << c.name;
        EXPECT_EQ(body(list_form, "", carol), list) << c.name;
        EXPECT_EQ(body(list_form), list) << c.name;
        EXPECT_TRUE(can_login("boss", "new-pw")) << c.name;
    }
}

TEST_F(AccountTest, AdminIsNeverDeleted)
{
    // Deleting admin answers status -1 and leaves the account in place.
    EXPECT_EQ(del_user("admin"), empty_envelope(-1));
    EXPECT_EQ(body({{"operation", "user_get"}}), accounts({account("admin", 0, "Admin")}));
    EXPECT_TRUE(can_login("admin", "tkbxv"));
}

TEST_F(AccountTest, PastedKey)
{
    const std::string rsa = ssh_key("ssh-rsa"), ed = ssh_key("ssh-ed25519", "");
    // hasKey is "v" when a key is stored and "--" when none is.
    const std::string has_key = envelope(R"([{"status": [{"user": "admin", "hasKey": "v"}]}])", 0);
    const std::string no_key = envelope(R"([{"status": [{"user": "admin", "hasKey": "--"}]}])", 0);
    EXPECT_EQ(body({{"operation", "user_key_chk"}}), no_key);
    // Removing a key when none is stored still succeeds.
    EXPECT_EQ(body({{"operation", "publickey_del"}}), empty_envelope(0)) << "no key to remove";
    const struct {
        bool present;
        std::string text;
        int status;
        std::string stored;
    } cases[] = {
        {true, rsa + "\n", 0, rsa},
        {true, ed + "\r\n", 0, ed},
        {true, rsa, 0, rsa}, // no line end: the key stays whole
        {true, "", -2, rsa},
        {true, "\n", -2, rsa},
        {true, ssh_key("ssh-dss") + "\n", -2, rsa},
        {true, "ssh-rsa AAAA\n", -2, rsa},
        {true, rsa + "\nssh-rsa AAAA\n", -2, rsa},
        {false, "", -1, rsa},
    };
    // A trailing "\n" or "\r\n" is cut. Empty text, a lone newline, a DSS key, the bare "ssh-rsa
    // AAAA" or a second line give -2 and keep the key stored before. A missing "pubkey" gives -1.
    for (const auto &c : cases) {
        form_fields form = {{"operation", "text_upload"}};
        if (c.present)
            form.push_back({"pubkey", c.text});
        EXPECT_EQ(body(form), empty_envelope(c.status)) << c.text;
        EXPECT_EQ(config("ssh.key.admin"), c.stored) << c.text;
    }
    EXPECT_EQ(body({{"operation", "user_key_chk"}}), has_key);
    // A failing call's status comes back as the reply's status.
    EXPECT_EQ(body({{"operation", "text_upload"}, {"pubkey", ed}}, "sal_sys_sshdPubkey_set:1:14"), empty_envelope(14));
    EXPECT_EQ(body({{"operation", "publickey_del"}}, "sal_sys_sshdPubkey_del:1:14"), empty_envelope(14));
    EXPECT_EQ(body({{"operation", "publickey_del"}}), empty_envelope(0));
    EXPECT_EQ(body({{"operation", "user_key_chk"}}), no_key);
    // When the web user's name cannot be read, the check answers -1.
    EXPECT_EQ(body({{"operation", "user_key_chk"}}, "sal_sys_webUsername_get:1:14"), empty_envelope(-1));
    EXPECT_EQ(state("sim.saves"), "0") << "key operations save nothing";
}

TEST_F(AccountTest, KeyOperationsNeedALocalWebLogin)
{
    // An administrator admitted by a server, or by the list letting everybody
    // in, has no local account: no key operation acts, for anybody.
    sim("set", {"ssh.key.admin", ssh_key("ssh-rsa")});
    unit.write_file("/var/sim/tftp/k.pub", ssh_key("ssh-ed25519") + "\n");
    const struct {
        const char *name, *methods, *server, *user;
    } logins[] = {
        {"RADIUS", "5", "radius", "admin"},
        {"TACACS+", "6", "tacplus", "admin"},
        {"none after the local list", "2,1", "", "far"},
    };
    for (const auto &l : logins) {
        // Each pass sets the login methods to the given codes, makes the named server admit, and
        // logs in with a password that is not the local one.
        sim("login-methods", {"3", l.methods});
        if (*l.server)
            sim(l.server, {"0"});
        const std::string far = login(l.user, "not the local password");
        ASSERT_FALSE(far.empty()) << l.name;
        for (const form_fields &form : std::vector<form_fields>{
                 {{"operation", "text_upload"}, {"pubkey", ssh_key("ssh-ed25519")}},
                 {{"operation", "tftp_upload"}, {"address", "192.0.2.1"}, {"filename", "k.pub"}},
                 {{"operation", "publickey_del"}},
                 {{"operation", "user_key_chk"}},
             })
            EXPECT_EQ(body(form, "", far), empty_envelope(-1)) << l.name << ": " << form[0].second;
    }
    // The key stays as set, and no TFTP client ran.
    EXPECT_EQ(config("ssh.key.admin"), ssh_key("ssh-rsa"));
    EXPECT_EQ(tftp_log(), "");
}

TEST_F(AccountTest, KeyOperationsActForTheLoggedInUser)
{
    sim("user", {"1", "boss", "15", "boss-pw"});
    const std::string boss = login("boss", "boss-pw");
    const std::string rsa = ssh_key("ssh-rsa"), ed = ssh_key("ssh-ed25519", "");
    unit.write_file("/var/sim/tftp/ed.pub", ed + "\n");
    // boss's upload is stored under his name and leaves admin without a key.
    EXPECT_EQ(body({{"operation", "text_upload"}, {"pubkey", rsa + "\n"}}, "", boss), empty_envelope(0));
    EXPECT_EQ(config("ssh.key.boss"), rsa);
    EXPECT_EQ(config("ssh.key.admin"), "<absent>");
    EXPECT_EQ(body({{"operation", "user_key_chk"}}, "", boss),
              envelope(R"([{"status": [{"user": "boss", "hasKey": "v"}]}])", 0));
    EXPECT_EQ(body({{"operation", "user_key_chk"}}),
              envelope(R"([{"status": [{"user": "admin", "hasKey": "--"}]}])", 0));
    // The administrator's fetch sets admin's key alone, and boss's removal touches only his own.
    EXPECT_EQ(body({{"operation", "tftp_upload"}, {"address", "192.0.2.1"}, {"filename", "ed.pub"}}),
              empty_envelope(0));
    EXPECT_EQ(config("ssh.key.admin"), ed);
    EXPECT_EQ(config("ssh.key.boss"), rsa);
    EXPECT_EQ(body({{"operation", "publickey_del"}}, "", boss), empty_envelope(0));
    EXPECT_EQ(config("ssh.key.boss"), "<absent>");
    EXPECT_EQ(config("ssh.key.admin"), ed);
}

TEST_F(AccountTest, KeyByTftp)
{
    const std::string key = ssh_key("ecdsa-sha2-nistp256");
    unit.write_file("/var/sim/tftp/key.pub", key + "\r\n");
    unit.write_file("/var/sim/tftp/bad.pub", "ssh-rsa AAAA\n");
    unit.write_file("/var/sim/tftp/big.pub", key + std::string(16 * 1024, ' ') + "\n");
    unit.write_file("/var/sim/tftp/empty.pub", "");
    // Names that are not a plain base name, and missing values, fetch nothing.
    for (const std::string &name : {std::string("../key.pub"), std::string("a/key.pub"), std::string("it's"),
                                    std::string("a\nb"), std::string(65, 'k'), std::string("."), std::string("")})
        EXPECT_EQ(tftp("192.0.2.1", name), empty_envelope(0)) << name;
    // Refused file names answer status 0 with nothing fetched, as do requests missing the address
    // or the name.
    EXPECT_EQ(body({{"operation", "tftp_upload"}, {"address", "192.0.2.1"}}), empty_envelope(0));
    EXPECT_EQ(body({{"operation", "tftp_upload"}, {"filename", "key.pub"}}), empty_envelope(0));
    // The address must be a whole IPv4 or IPv6 address: a host name, three parts, empty text or
    // trailing shell text are all refused.
    for (const char *address : {"tftp.example", "192.0.2", "", "192.0.2.1; reboot"})
        EXPECT_EQ(tftp(address, "key.pub"), with_message("Not a Valid Address", -1)) << address;
    EXPECT_EQ(tftp_log(), "");
    // Nothing was fetched, so the queue's control was never written.
    EXPECT_EQ(state(BWCTRL_KEY), "<absent>");

    // An IPv6 address is accepted. The client runs with -g and -r, the file name and the address,
    // and the control is left at 1.
    EXPECT_EQ(tftp("2001:db8::1", "key.pub"), empty_envelope(0));
    EXPECT_EQ(config("ssh.key.admin"), key);
    EXPECT_EQ(tftp_log(), "/usr/bin/tftp\t-g\t-r\tkey.pub\t2001:db8::1\n");
    EXPECT_EQ(state(BWCTRL_KEY), "1");

    const struct {
        std::string file, fail, expected;
    } cases[] = {
        {"missing.pub", "", with_message("tftp: server error: (1) File not found", -1)},
        {"bad.pub", "", with_message("Key check error", -2)},
        {"big.pub", "", with_message("Key check error", -2)},
        {"empty.pub", "", with_message("Key check error", -2)},
        {"key.pub", "sal_sys_fileSize_get:1:15", with_message("Open File error", -1)},
        {"key.pub", "sal_sys_sshdPubkey_set:1:14", with_message("Key set error", 14)},
    };
    // The key is removed first, so no case can leave one stored.
    sim("del", {"ssh.key.admin"});
    for (const auto &c : cases) {
        // A missing file passes on the client's message, and a bad, oversized or empty key gives
        // -2. A failing size read gives -1 and a failing set gives 14.
        EXPECT_EQ(tftp("192.0.2.1", c.file, c.fail), c.expected) << c.file << " " << c.fail;
        EXPECT_EQ(state(BWCTRL_KEY), "1") << c.file << ": the queue's control is back on";
    }
    EXPECT_EQ(config("ssh.key.admin"), "<absent>");
    // The control is switched off for the transfer: when switching it back
    // fails, it stays off; without the CPU port it is not touched.
    EXPECT_EQ(tftp("192.0.2.1", "key.pub", "rtrpc_rate_portEgrQueueBwCtrlEnable_set:2:5"), empty_envelope(0));
    // Only switching back failed, so the fetch still succeeded and the control reads 0.
    EXPECT_EQ(state(BWCTRL_KEY), "0");
    // The key is cleared so the next check sees whether the control is written at all.
    sim("state-del", {BWCTRL_KEY});
    EXPECT_EQ(tftp("192.0.2.1", "key.pub", "rtrpc_port_cpuPortId_get:1:5"), empty_envelope(0));
    // Without the CPU port's ID the fetch still succeeds, and the control is never written.
    EXPECT_EQ(state(BWCTRL_KEY), "<absent>");

    // Fetched files go to private folders that are removed; the shared
    // upload folder is not used.
    for (const char *folder : {"/tmp", "/data/switch/files"}) {
        DIR *d = opendir(unit.path(folder).c_str());
        ASSERT_NE(d, nullptr);
        // A name holding "key" would be a leftover of a fetched file.
        while (dirent *e = readdir(d))
            EXPECT_EQ(std::string(e->d_name).find("key"), std::string::npos) << folder << "/" << e->d_name;
        closedir(d);
    }
    // No key fetch saved the configuration.
    EXPECT_EQ(state("sim.saves"), "0");
}

} // namespace
