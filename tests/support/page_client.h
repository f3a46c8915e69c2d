// A browser of the pages for the page tests: a fresh simulated unit with the
// administrator logged in, requests sent with a session cookie (and, when
// asked, platform calls made to fail), the whole replies the pages are
// expected to give, and the unit's configuration, state and save count read
// back through switchsim.
//
//   class PortPages : public page_test {};
//   TEST_F(PortPages, EditOnePort)
//   {
//       EXPECT_EQ(send("switch_lan_port_setting", "edit", {{"port", "GE3"}, {"state", "1"}}).body,
//                 empty_envelope(0));
//       EXPECT_EQ(config("port.2.enable"), "1");
//       EXPECT_EQ(saves(), "1\n");
//       EXPECT_EQ(send("switch_lan_port_setting", "edit", {{"port", "GE3"}}, {.fail = "sal_port_enable_set:1:1"})
//                     .body,
//                 with_message("error|port_enable_set|General failure", 1));
//       EXPECT_EQ(send("switch_lan_port_setting", "edit", {}, {.cookie = user_session()}).body,
//                 with_message("Permission denied", -1));
//   }
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/unit.h"

// The row of a reply that has nothing to show, and the data of such a reply.
inline constexpr char EMPTY_ROW[] = R"({"empty_json": 1})";
inline constexpr char EMPTY_DATA[] = R"([{"empty_json": 1}])";

// The whole reply of a page around `data`, a JSON array as text: its rows
// (endRows, totalRows) are the array's elements. A failing assertion when
// `data` is not JSON.
std::string envelope(const std::string &data, int status);
// The reply without data and without rows.
std::string envelope(int status);
// The reply whose data is the empty row.
std::string empty_envelope(int status);
// The reply whose data is `result` and then the message: [result, ["message"]].
std::string with_message(const std::string &message, int status, const std::string &result = EMPTY_ROW);

// A well-formed OpenSSH public key line of the type (its blob opens with the
// type's name), and the comment after a blank unless it is empty.
std::string ssh_key(const std::string &type, const std::string &comment = "me@host");

// A session of `level` written straight into the unit's session table, as a
// login would have stored it (no login runs, nothing else changes); its
// cookie.
std::string stored_session(const test_unit &unit, int level);

// The environment entry that makes platform calls of the simulated unit
// fail: "NAME:N:CODE" makes the Nth call of NAME return CODE; several are
// joined by commas.
std::string fail_env(const std::string &calls);

// What a request is sent with besides its form.
struct send_options {
    std::string fail = "";                            // the platform calls made to fail (fail_env)
    std::optional<std::string> cookie = std::nullopt; // the session instead of page_client::cookie ("" none)
    std::vector<std::string> env = {};                // further NAME=value entries
};

// A reply; `body` is what the whole-reply comparisons compare.
struct page_reply : cgi_reply {
    // The body of a JSON reply: a failing expectation when the headers are
    // other than the one JSON header.
    const std::string &json_body() const;
    // The body parsed; a failing assertion when it is not JSON.
    json_ref json() const;
    // The envelope's "status"; 0 when it has none.
    long long status() const;
};

class page_client {
  public:
    // A fresh unit; the administrator ("admin", the factory password) logs in.
    page_client();

    test_unit unit;
    std::string admin;  // the administrator's session cookie
    std::string cookie; // the session a request is sent with (at first the administrator's; "" none)

    // Sends a GET request of `action` (left out when empty) with its
    // "operation" (left out when empty: a form may carry its own) and then
    // the form's fields.
    page_reply send(const std::string &action, const std::string &operation, const form_fields &form = {},
                    const send_options &how = {}) const;

    // Logs in by the browser's encrypted form; the session cookie, "" when
    // the login is refused.
    std::string login(const std::string &user, const std::string &password) const;
    // A user's (level-1) account made in slot 1 and logged in; its cookie.
    std::string user_session(const std::string &user = "guest", const std::string &password = "pw") const;
    // stored_session of this unit.
    std::string session_of_level(int level) const { return stored_session(unit, level); }

    // A configuration value, "<absent>" when the key is not set.
    std::string config(const std::string &key) const;
    // What `switchsim get KEY` prints: the value and a line end, nothing when
    // the key is not set.
    std::string config_output(const std::string &key) const;
    // A value of the unit's running state, "<absent>" when the key is not set.
    std::string state(const std::string &key) const;
    // How often the configuration was saved, as `switchsim saves` prints it
    // ("2\n"), and as a number.
    std::string saves() const;
    int save_count() const;
    // The whole configuration, a "KEY VALUE" line a key.
    std::string dump() const;

    // Runs `switchsim COMMAND` on the unit: a failing assertion when it
    // fails; and what it prints.
    void sim(const std::string &command, const std::vector<std::string> &args) const;
    std::string sim_output(const std::string &command, const std::vector<std::string> &args = {}) const;

    // Waits until every change that the unit's requests left to a detached
    // child (apply_detached, frontend/process.h) has been applied.
    void wait_applied() const;
};

// Waits until every change that requests left to a detached child on this
// unit has been applied.
void wait_applied(const test_unit &unit);

// While alive, holds the detached children's turn to apply on a unit: a
// change answered meanwhile waits (without a clock) until release().
class apply_hold {
  public:
    explicit apply_hold(const test_unit &unit);
    ~apply_hold() { release(); }
    apply_hold(const apply_hold &) = delete;
    apply_hold &operator=(const apply_hold &) = delete;
    void release();

  private:
    int fd_ = -1;
};

// The fixture of a page test: the page client's members at hand.
class page_test : public ::testing::Test, public page_client {};
