// Many browsers at once against one unit through the real web server: each
// logs in, reads pages, changes its own port and VLANs, and logs out. Runs
// for WEBMGMT_SOAK_SECONDS (5 by default; longer by hand) and prints the
// request rate and latencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/web_server.h"
#include "tests/support/cgi_process.h"
#include "tests/support/login_client.h"

namespace {

// Every request goes through this one script path, with the form in the query string.
constexpr char CGI[] = "/cgi-bin/webmgmt.cgi";
// Client i uses user soaki, port GEi and VLAN 100+i. Because no two clients share a port or a
// VLAN, each final read-back has exactly one expected value.
constexpr int CLIENTS = 8;

using steady = std::chrono::steady_clock;

// Each thread writes only its own element of results, and the main thread reads results only after
// every join.
struct client_result {
    std::string cookie;
    std::string last_description; // of its port, as last set with status 0
    bool vlan_present = false;     // its VLAN after its last change with status 0
    std::vector<double> latencies_ms;
    std::vector<std::string> failures;
};

// The envelope's status, or a failure text when the reply is not one.
bool envelope_status(const http_reply &r, long long &status, std::string &why)
{
    if (r.status != 200) {
        why = "HTTP " + std::to_string(r.status);
        return false;
    }
    json_error_t err;
    json_t *v = json_loadb(r.body.data(), r.body.size(), 0, &err);
    json_t *s = json_object_get(json_object_get(v, "response"), "status");
    bool ok = json_is_integer(s);
    status = json_integer_value(s);
    json_decref(v);
    if (!ok)
        why = "not an envelope: " + r.body.substr(0, 200);
    return ok;
}

std::string query(const form_fields &form)
{
    return std::string(CGI) + "?" + url_encode_form(form);
}

void run_client(const web_server &server, int i, steady::time_point deadline, client_result &out)
{
    const std::string user = "soak" + std::to_string(i), port = "GE" + std::to_string(i);
    const std::string vid = std::to_string(100 + i);
    // Every request's time is recorded, even when it fails. Each failure text starts with the
    // action name. With must_succeed false, only a reply that is not an envelope counts as a
    // failure.
    auto timed = [&](const form_fields &form, bool must_succeed) -> long long {
        const std::vector<std::string> headers = {"Cookie: " + out.cookie};
        auto start = steady::now();
        http_reply r = server.get(query(form), headers);
        out.latencies_ms.push_back(std::chrono::duration<double, std::milli>(steady::now() - start).count());
        long long status = -999;
        std::string why;
        if (!envelope_status(r, status, why))
            out.failures.push_back(form[0].second + ": " + why);
        else if (must_succeed && status != 0)
            out.failures.push_back(form[0].second + ": status " + std::to_string(status) + " " + r.body.substr(0, 200));
        return status;
    };

    // The username and password are sent base64-encoded. The password pw plus the user name
    // matches the account the test creates.
    http_reply login = server.get(query({{"action", "login"}, {"formusername", base64(user)}, {"formpassword", base64("pw" + user)}}));
    std::string set_cookie = login.header("Set-Cookie");
    // Keeps only name=value from Set-Cookie, the part before the first ';'. With no cookie the
    // client records the login body and stops.
    out.cookie = set_cookie.substr(0, set_cookie.find(';'));
    if (out.cookie.empty()) {
        out.failures.push_back("login: " + login.body);
        return;
    }
    // Each pass makes five requests until the deadline, and n numbers the passes.
    for (int n = 0; steady::now() < deadline; ++n) {
        timed({{"action", "error_code_get_message"}, {"config", "x"}, {"section_name", "y"}}, true);
        timed({{"action", "switch_lan_port_setting"}, {"operation", "get_description"}}, true);
        // The description is unique per client and pass; client 3 on pass 12 sets "c3-12".
        const std::string desc = "c" + std::to_string(i) + "-" + std::to_string(n);
        if (timed({{"action", "switch_lan_port_setting"}, {"operation", "edit"}, {"port", port}, {"desc", desc},
                   {"state", "1"}, {"lastsetting", "1"}},
                  true) == 0)
            out.last_description = desc;
        // Even passes create the client's VLAN and odd passes delete it. A failed request leaves
        // vlan_present as it was.
        const bool create = n % 2 == 0;
        form_fields vlan = {{"action", "switch_vlan_create_vlan"}, {"vlanlist", vid}, {"vlanAction", create ? "0" : "1"}};
        if (create) {
            vlan.push_back({"name", "soak" + std::to_string(i)});
            vlan.push_back({"count", "1"});
        }
        if (timed(vlan, true) == 0)
            out.vlan_present = create;
    }
    // Still logged in after all that: no session was lost on the way.
    if (timed({{"action", "error_code_get_message"}, {"config", "x"}, {"section_name", "y"}}, false) != 0)
        out.failures.push_back("session lost before logout");
}

// v is a copy, so sorting leaves the caller's data in order. The index is floor(p × n) capped at n
// − 1: with 10 samples, p 0.5 gives index 5 and p 0.99 gives index 9. An empty list gives 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

TEST(SoakTest, ManyBrowsersAgainstOneUnit)
{
    web_server server;
    ASSERT_TRUE(server.running()) << server.error_log();
    for (int i = 1; i <= CLIENTS; ++i) {
        const std::string user = "soak" + std::to_string(i);
        // Creates account soaki in slot i-1 with password pw plus the name, matching what
        // run_client logs in with.
        ASSERT_EQ(server.unit().switchsim("user", {std::to_string(i - 1), user, "15", "pw" + user}), 0);
    }
    const char *env = std::getenv("WEBMGMT_SOAK_SECONDS");
    // A value that atoi cannot read gives 0 and is raised to 1 second. If the variable is unset,
    // the run lasts 5 seconds.
    const int seconds = env ? std::max(1, std::atoi(env)) : 5;
    const auto start = steady::now(), deadline = start + std::chrono::seconds(seconds);

    std::vector<client_result> results(CLIENTS);
    std::vector<std::thread> threads;
    for (int i = 1; i <= CLIENTS; ++i)
        threads.emplace_back(run_client, std::cref(server), i, deadline, std::ref(results[i - 1]));
    for (std::thread &t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(steady::now() - start).count();

    std::vector<double> all;
    size_t failures = 0;
    for (const client_result &r : results) {
        all.insert(all.end(), r.latencies_ms.begin(), r.latencies_ms.end());
        failures += r.failures.size();
        for (const std::string &f : r.failures)
            ADD_FAILURE() << f;
    }
    std::printf("soak: %d clients, %.1f s, %zu requests, %zu failures, %.0f requests/s, p50 %.2f ms, p99 %.2f ms\n",
                CLIENTS, elapsed, all.size(), failures, double(all.size()) / elapsed, percentile(all, 0.5),
                percentile(all, 0.99));

    // Every change that got status 0 reads back.
    const std::string admin = results[0].cookie;
    http_reply d = server.get(query({{"action", "switch_lan_port_setting"}, {"operation", "get_description"}}),
                              {"Cookie: " + admin});
    json_ref v = parse_json(d.body);
    json_t *list = json_object_get(json_array_get(json_object_get(json_object_get(v.get(), "response"), "data"), 0),
                                   "descriptions");
    http_reply vl = server.get(query({{"action", "switch_vlan_get_vlan"}}), {"Cookie: " + admin});
    for (int i = 1; i <= CLIENTS; ++i) {
        const client_result &r = results[i - 1];
        // Entry i-1 of the descriptions is compared with GEi's last accepted description.
        const char *desc = json_string_value(json_object_get(json_array_get(list, size_t(i - 1)), "description"));
        EXPECT_EQ(desc ? desc : "<none>", r.last_description) << "GE" << i;
        // The trailing comma stops "101" from matching a longer id such as 1010.
        const bool listed = vl.body.find("\"VLAN_ID\": " + std::to_string(100 + i) + ",") != std::string::npos;
        EXPECT_EQ(listed, r.vlan_present) << "VLAN " << 100 + i;
    }
    for (const client_result &r : results)
        server.get(query({{"action", "logout"}}), {"Cookie: " + r.cookie});
    // After every client logs out, the session file must be an empty object.
    json_ref sessions = parse_json(server.unit().read_file("/var/session.json"));
    EXPECT_TRUE(json_is_object(sessions.get()));
    EXPECT_EQ(json_object_size(sessions.get()), 0u);
}

} // namespace
