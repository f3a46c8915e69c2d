// The port authentication page against a fresh unit: the global properties,
// the port properties and controls read back after a set, the local MAC
// accounts, the sessions in each state, accounting with its daemon, the
// values a form leaves out or gives malformed, and one failing platform call
// in each operation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/page_client.h"

namespace {

// Every per-port list reply carries exactly this many rows, GE1 through GE28, and port_list builds
// all of them, so this count shapes every expected port list below.
constexpr int kPhysicalPorts = 28;
// The body expected of every accepted set or delete: an empty envelope with code 0.
const std::string OK = empty_envelope(0);

// Maps the 0-based index used in rows, cases and config keys to the name used in forms and
// replies: port 0 gives "GE1", port 27 gives "GE28".
std::string user_port(int port) { return "GE" + std::to_string(port + 1); }

// A row of "get_port_control" (port 0-based), the factory values by default.
struct control_row {
    std::string ctl = "Force Authorized";
    std::string reauth = "Disabled";
    // The member defaults are the factory values. Brace initialisation follows declaration order:
    // ctl, reauth, then max_hosts, reauth_timer, inactive, quiet, resend, supp, server, requests.
    // So control_row{"Auto", "Enabled", 16, 7200, 300, 90, 15, 20, 25, 4} sets max_hosts to 16 and
    // max_eap_request to 4.
    int max_hosts = 256, reauth_timer = 3600, inactive = 60, quiet = 60, resend = 30, supp = 30, server = 30,
        requests = 2;
    // Builds the row as exact text: strings quoted, numbers bare, keys in a fixed order. Whole
    // bodies are compared with EXPECT_EQ, so spacing and key order must match the page byte for
    // byte.
    std::string text(int port) const
    {
        return R"({"port": ")" + user_port(port) + R"(", "port_ctl": ")" + ctl + R"(", "reauthEnbl": ")" + reauth +
               R"(", "max_hosts": )" + std::to_string(max_hosts) + R"(, "reauth_timer": )" +
               std::to_string(reauth_timer) + R"(, "inactive_timer": )" + std::to_string(inactive) +
               R"(, "quiet_timer": )" + std::to_string(quiet) + R"(, "eap_resend_timer": )" + std::to_string(resend) +
               R"(, "supplicant_timer": )" + std::to_string(supp) + R"(, "server_timer": )" +
               std::to_string(server) + R"(, "max_eap_request": )" + std::to_string(requests) + "}";
    }
};

// A row of "get_property_port", the factory values by default.
struct property_row {
    // An empty `types` is the factory state with no authentication type enabled. Brace
    // initialisers below fill types, mode, order, methods, guest, assign in that order.
    std::string types = "", mode = "Multiple Authentications", order = "802.1X,MAC-based", methods = "RADIUS",
                guest = "Disabled", assign = "Static";
    // Every value here is a quoted string, in the same exact-match layout as control_row::text.
    std::string text(int port) const
    {
        return R"({"port": ")" + user_port(port) + R"(", "auth_types_enbl": ")" + types + R"(", "host_mode": ")" +
               mode + R"(", "auth_order": ")" + order + R"(", "auth_methods": ")" + methods +
               R"(", "guest_vlan": ")" + guest + R"(", "vlan_assign": ")" + assign + R"("})";
    }
};

// The whole reply of a per-port list: `changed` rows at the ports given,
// the factory row elsewhere.
template <typename Row>
std::string port_list(const std::vector<std::pair<int, Row>> &changed = {})
{
    // Joins the rows for all kPhysicalPorts ports, then wraps them in a one-element status array
    // inside an envelope with code 0.
    std::string rows;
    for (int port = 0; port < kPhysicalPorts; ++port) {
        // Each port starts from the factory row. For example, port_list<property_row>({{1,
        // changed}}) gives GE2 the changed row and the other 27 ports the factory row.
        Row row;
        // Each match overwrites `row`, so when a port is named twice, the later pair wins.
        for (const auto &[at, r] : changed)
            if (at == port)
                row = r;
        // The first row has no ", " before it; every later row is preceded by one.
        rows += (port ? ", " : "") + row.text(port);
    }
    return envelope(R"([{"status": [)" + rows + "]}]", 0);
}

// The reply of get_property_global. `vids` defaults to a list holding VLAN 1 alone, which is what
// a fresh unit reports. Callers pass a longer list once more VLANs exist.
std::string global_reply(const std::string &types, int guest, const std::string &fmt,
                         const std::string &vids = R"({"vid_v": 1})")
{
    return envelope(R"([{"status": [{"selectedAuthTypes": ")" + types + R"(", "guestVID": )" + std::to_string(guest) +
                        R"(}], "vid": [)" + vids + R"(], "mac": [{"macidfmt": ")" + fmt + R"("}]}])",
                    0);
}

// `rows` is already joined with ", ". An empty string gives an empty status array, the reply of a
// list with no entries.
std::string list_reply(const std::string &rows) { return envelope(R"([{"status": [)" + rows + "]}]", 0); }

// vlan, reauth and inact are spliced in raw. Callers pass either a bare number such as "10" or an
// already quoted R"("N/A")".
std::string account_row(const std::string &mac, const std::string &ctl, const std::string &vlan,
                        const std::string &reauth, const std::string &inact)
{
    return R"({"mac_addr": ")" + mac + R"(", "port_ctl": ")" + ctl + R"(", "vlan": )" + vlan +
           R"(, "reauth_timer": )" + reauth + R"(, "inactive_timer": )" + inact + "}";
}

// Unlike the list replies, status here is a single object. The arguments come in the order state,
// interval, dm_port, server, which differs from daemon_line.
std::string acct_reply(int state, int interval, int dm_port, int server)
{
    return envelope(R"([{"status": {"state": )" + std::to_string(state) + R"(, "interval": )" +
                        std::to_string(interval) + R"(, "dm_port": )" + std::to_string(dm_port) + R"(, "server": )" +
                        std::to_string(server) + "}}]",
                    0);
}

// Fixture for the "security_auth" page. It adds a log reader for the accounting daemon on top of
// page_test.
class AuthPage : public page_test {
  protected:
    // Every request goes to the same page. `how` carries either a cookie, for a user-level
    // session, or `fail`, naming a platform call that should fail.
    page_reply op(const std::string &operation, const form_fields &form = {}, const send_options &how = {})
    {
        return send("security_auth", operation, form, how);
    }
    // Deletes the log inside the unit's tree, so that acct_tools sees only lines written after
    // this call. The result of std::remove is ignored, so a log that does not exist yet is fine.
    void clear_tools() { std::remove(unit.path("/var/sim/tools.log").c_str()); }
    // The lines of tools.log of killall and of the accounting daemon since
    // the last clear_tools(); with `started`, waits until that many daemons
    // started in the background have written their line.
    std::string acct_tools(int started = 0)
    {
        std::string lines;
        for (int i = 0; i < 500; ++i) {
            // The whole file is read again on each pass, so the kept lines are rebuilt from
            // scratch.
            lines.clear();
            int daemons = 0;
            const std::string all = unit.read_file("/var/sim/tools.log");
            // `end` is always set by find before it is used to advance `at` past the newline.
            for (size_t at = 0, end; at < all.size(); at = end + 1) {
                end = all.find('\n', at);
                // A line not yet ended by a newline may still be being written, so it is left for
                // a later pass.
                if (end == std::string::npos)
                    break;
                // The kept line includes its newline, which is why the expected strings end in
                // "\n".
                const std::string line = all.substr(at, end + 1 - at);
                if (line.starts_with("/usr/bin/killall\taccounting") || line.starts_with("/bin/accounting\t")) {
                    lines += line;
                    // The bool adds 0 or 1, so only daemon starts are counted, not killall lines.
                    daemons += line.starts_with("/bin/accounting\t");
                }
            }
            // With `started` at 0, the first pass returns at once.
            if (daemons >= started)
                break;
            usleep(10000);
        }
        return lines;
    }
    // One expected log line: tab-separated key=value arguments in the order enable, server,
    // interval, dm_port, ending in a newline.
    static std::string daemon_line(int enable, int server, int interval, int dm_port)
    {
        return "/bin/accounting\tenable=" + std::to_string(enable) + "\tserver=" + std::to_string(server) +
               "\tinterval=" + std::to_string(interval) + "\tdm_port=" + std::to_string(dm_port) + "\n";
    }
};

// ---- Global properties -------------------------------------------------------

TEST_F(AuthPage, GlobalPropertiesReadBack)
{
    // A fresh unit has no types selected, guest VID 0, format "0_0_0" and only VLAN 1.
    EXPECT_EQ(op("get_property_global").body, global_reply("", 0, "0_0_0"));
    // Adds VLANs 10 and 11. From then on, the vid list in the reply grows to 1, 10, 11.
    sim("vlans", {"10", "11"});
    // Types "1,2" are read back as "1,2". For the MAC format "2_1_3", all three numbers are kept
    // as given.
    EXPECT_EQ(op("set_property_global",
                 {{"auth_enbl", "1"}, {"selected_auth_types", "1,2"}, {"guest_vid", "10"}, {"macidfmt", "2_1_3"}})
                  .body,
              OK);
    const std::string vids = R"({"vid_v": 1}, {"vid_v": 10}, {"vid_v": 11})";
    EXPECT_EQ(op("get_property_global").body, global_reply("1,2", 10, "2_1_3", vids));
    // Only MAC-based: the list opens with ",".
    EXPECT_EQ(op("set_property_global",
                 {{"auth_enbl", "1"}, {"selected_auth_types", "2"}, {"guest_vid", "20"}, {"macidfmt", "-1_0_7x"}})
                  .body,
              OK);
    // "-1_0_7x" is read back as "-1_0_7": the sign is kept and the trailing text is dropped. Guest
    // VID 20 is reported though it is not in the VLAN list. Reading works with a user-level
    // cookie.
    EXPECT_EQ(op("get_property_global", {}, {.cookie = user_session()}).body, global_reply(",2", 20, "-1_0_7", vids));
    // Off: both types off whatever "selected_auth_types" says.
    EXPECT_EQ(op("set_property_global",
                 {{"auth_enbl", "0"}, {"selected_auth_types", "1,2"}, {"guest_vid", "0"}, {"macidfmt", "1_1_1"}})
                  .body,
              OK);
    // The guest VID 0 and format "1_1_1" from the form are stored, while the types read back empty
    // despite "1,2".
    EXPECT_EQ(op("get_property_global").body, global_reply("", 0, "1_1_1", vids));
    // One save for each of the three accepted sets.
    EXPECT_EQ(save_count(), 3);
    // The saved values survive a restart.
    sim("restart", {});
    EXPECT_EQ(op("get_property_global").body, global_reply("", 0, "1_1_1", vids));
    // A factory reset brings back the fresh-unit reply, including the VLAN list of VLAN 1 alone.
    sim("factory", {});
    EXPECT_EQ(op("get_property_global").body, global_reply("", 0, "0_0_0"));
}

TEST_F(AuthPage, GlobalRefusalsChangeNothing)
{
    // A form the page accepts. Each refusal case is built from it by leaving out one field or
    // replacing a value.
    const form_fields good = {
        {"auth_enbl", "1"}, {"selected_auth_types", "1"}, {"guest_vid", "1"}, {"macidfmt", "1_2_3"}};
    // `leave_out` is "" when no field is dropped. `replace` overwrites the value of a field
    // already in the form.
    struct refusal {
        const char *leave_out;
        std::vector<std::pair<std::string, std::string>> replace;
        const char *message;
    };
    // Each case is refused with code -1 and a message naming the offending field.
    const refusal cases[] = {
        {"auth_enbl", {}, "_auth_PropertyGlobal_set:auth enbl"},
        {"selected_auth_types", {}, "_auth_PropertyGlobal_set:auth type"},
        {"guest_vid", {}, "_auth_PropertyGlobal_set:guest vid"},
        {"macidfmt", {}, "_auth_PropertyGlobal_set:macidfmt"},
        // Fewer than three numbers in the format.
        {"", {{"macidfmt", "1_2"}}, "_auth_PropertyGlobal_set:macidfmt"},
        {"", {{"macidfmt", "1__3"}}, "_auth_PropertyGlobal_set:macidfmt"},
        {"", {{"macidfmt", "a_b_c"}}, "_auth_PropertyGlobal_set:macidfmt"},
        {"", {{"macidfmt", ""}}, "_auth_PropertyGlobal_set:macidfmt"},
    };
    for (const refusal &c : cases) {
        form_fields form;
        // Copies the good form, minus the field named by leave_out. An empty name matches no key,
        // so nothing is dropped.
        for (const auto &[k, v] : good)
            if (k != c.leave_out)
                form.push_back({k, v});
        // Replaces values in place, so the field keeps its position in the form.
        for (const auto &[k, v] : c.replace)
            for (auto &f : form)
                if (f.first == k)
                    f.second = v;
        // `<< c.message` labels which case failed.
        EXPECT_EQ(op("set_property_global", form).body, with_message(c.message, -1)) << c.message;
    }
    // After every refusal, the unit still reports factory values and has saved nothing.
    EXPECT_EQ(op("get_property_global").body, global_reply("", 0, "0_0_0"));
    EXPECT_EQ(save_count(), 0);
    // A guest VLAN the manager refuses: its title and code.
    EXPECT_EQ(op("set_property_global", {{"auth_enbl", "0"}, {"guest_vid", "4095"}, {"macidfmt", "1_2_3"}}).body,
              with_message("error|_auth_PropertyGlobal_set:guest vid|Invalid input", 3));
}

// ---- Port properties ---------------------------------------------------------

TEST_F(AuthPage, PortPropertiesReadBack)
{
    // Fresh unit: every port has the factory property row.
    EXPECT_EQ(op("get_property_port").body, port_list<property_row>());
    // A comma list with a range: "GE2,GE5-GE6" selects indexes 1, 4 and 5.
    EXPECT_EQ(op("set_property_port", {{"ports", "GE2,GE5-GE6"},
                                       {"auth_types_enabled", "1,2"},
                                       {"host_mode", "2"},
                                       {"authType_order", "2,1"},
                                       {"method_order", "2,3,1"},
                                       {"guestvidenbl", "true"},
                                       {"vlan_assign", "1"}})
                  .body,
              OK);
    // How the form values read back: types "1,2" become "802.1X,MAC-based"; host_mode 2 becomes
    // "Single Host"; authType_order "2,1" becomes "MAC-based,802.1X"; method_order "2,3,1" becomes
    // "Local,TACACS+,RADIUS"; guestvidenbl "true" becomes "Enabled"; vlan_assign 1 becomes
    // "reject".
    property_row changed{"802.1X,MAC-based", "Single Host", "MAC-based,802.1X", "Local,TACACS+,RADIUS", "Enabled",
                         "reject"};
    EXPECT_EQ(op("get_property_port").body, port_list<property_row>({{1, changed}, {4, changed}, {5, changed}}));
    // What the form leaves out: types off, host mode 0, orders empty, guest
    // VLAN off and VLAN assignment static.
    EXPECT_EQ(op("set_property_port", {{"ports", "GE5"}, {"vlan_assign", "0"}}).body, OK);
    EXPECT_EQ(op("set_property_port", {{"ports", "GE6"}, {"auth_types_enabled", "2"}, {"host_mode", "1"}}).body, OK);
    // host_mode 0 reads as "Multiple Authentications" and vlan_assign 0 as "Disable". The orders
    // read back empty.
    const property_row bare{"", "Multiple Authentications", "", "", "Disabled", "Disable"};
    // Types "2" alone read "MAC-based". host_mode 1 reads "Multiple Hosts". With no vlan_assign in
    // the form, assignment reads "Static".
    const property_row mac_only{"MAC-based", "Multiple Hosts", "", "", "Disabled", "Static"};
    EXPECT_EQ(op("get_property_port", {}, {.cookie = user_session()}).body,
              port_list<property_row>({{1, changed}, {4, bare}, {5, mac_only}}));
    // Three accepted sets, three saves. GE2 keeps `changed` because only GE5 and GE6 were set
    // again.
    EXPECT_EQ(save_count(), 3);
    sim("restart", {});
    EXPECT_EQ(op("get_property_port").body, port_list<property_row>({{1, changed}, {4, bare}, {5, mac_only}}));
}

// At most three numbers of an order are taken, the missing ones 0.
TEST_F(AuthPage, OrdersTakeAtMostThreeNumbers)
{
    // Only 1,2,0 of the type order is kept, read as "802.1X,MAC-based", so the 0 adds no name.
    // Only 3,2,1 of the method order is kept, read as "TACACS+,Local,RADIUS".
    EXPECT_EQ(op("set_property_port",
                 {{"ports", "GE1"}, {"authType_order", "1,2,0,2,1"}, {"method_order", "3,2,1,3,3,2,1"}})
                  .body,
              OK);
    // "2" reads "MAC-based" alone. In "2,,1", the empty item adds no name, giving "Local,RADIUS".
    EXPECT_EQ(op("set_property_port", {{"ports", "GE2"}, {"authType_order", "2"}, {"method_order", "2,,1"}}).body,
              OK);
    property_row first{"", "Multiple Authentications", "802.1X,MAC-based", "TACACS+,Local,RADIUS", "Disabled",
                       "Static"};
    property_row second{"", "Multiple Authentications", "MAC-based", "Local,RADIUS", "Disabled", "Static"};
    EXPECT_EQ(op("get_property_port").body, port_list<property_row>({{0, first}, {1, second}}));
    // The record beside the orders is untouched.
    EXPECT_EQ(config("auth.port.0"), "1 0 1 2 0 0 0 3 2 1 0 0 256 2 3600 60 60 2 30 30 30");
    EXPECT_EQ(config("auth.port.1"), "1 0 2 0 0 0 0 2 1 0 0 0 256 2 3600 60 60 2 30 30 30");
}

TEST_F(AuthPage, PortSetRefusals)
{
    // Without "ports", both set operations are refused before touching any port.
    EXPECT_EQ(op("set_property_port", {{"auth_types_enabled", "1"}}).body,
              with_message("_auth_PropertyPort_set:ports", -1));
    EXPECT_EQ(op("set_port_control", {{"port_ctl", "2"}}).body, with_message("_auth_PortControl_set:ports", -1));
    // One bad name refuses the whole list with code -1, so GE1 is not set either.
    EXPECT_EQ(op("set_property_port", {{"ports", "GE1,XX9"}}).body, with_message("warning|STR2LPM_rx|Invalid port list", -1));
    EXPECT_EQ(op("set_port_control", {{"ports", "GE1,XX9"}}).body, with_message("warning|STR2LPM_rx|Invalid port list", -1));
    // A value the manager refuses ends the loop at the first port, unsaved.
    EXPECT_EQ(op("set_property_port", {{"ports", "GE1-GE2"}, {"authType_order", "3"}}).body,
              with_message("error|_auth_PropertyPortl_set:order|Invalid input", 3));
    EXPECT_EQ(op("set_port_control", {{"ports", "GE1"}, {"max_hosts", "257"}}).body,
              with_message("error|_auth_PortControl_set:maxHosts|Invalid input", 3));
    EXPECT_EQ(save_count(), 0);
    // The calls before the refused one stay.
    EXPECT_EQ(config("auth.port.0"), "0 0 1 2 0 0 0 1 0 0 0 0 256 2 3600 60 60 2 30 30 30");
    // "<absent>" means GE2's record was never written.
    EXPECT_EQ(config("auth.port.1"), "<absent>");
}

// ---- Port control ------------------------------------------------------------

TEST_F(AuthPage, PortControlReadBack)
{
    // Fresh unit: every port has the factory control row.
    EXPECT_EQ(op("get_port_control").body, port_list<control_row>());
    // GE3 and GE28 are indexes 2 and 27. Every number and the re-authentication switch are given.
    EXPECT_EQ(op("set_port_control", {{"ports", "GE3,GE28"},
                                      {"port_ctl", "3"},
                                      {"max_hosts", "16"},
                                      {"reauth_timer", "7200"},
                                      {"inactive_timer", "300"},
                                      {"quiet_timer", "90"},
                                      {"eap_resend_timer", "15"},
                                      {"supplicant_timer", "20"},
                                      {"server_timer", "25"},
                                      {"max_eap_request", "4"},
                                      {"reauthEnbl", "true"}})
                  .body,
              OK);
    // port_ctl 3 reads "Auto" and reauthEnbl "true" reads "Enabled". The other numbers read back
    // as sent.
    const control_row set{"Auto", "Enabled", 16, 7200, 300, 90, 15, 20, 25, 4};
    // Every number left out is 0, the enable off; other controls "Disabled".
    EXPECT_EQ(op("set_port_control", {{"ports", "GE4"}, {"port_ctl", "9"}}).body, OK);
    // port_ctl 2 reads "Force Unauthorized". "tru" leaves re-authentication "Disabled", as an
    // absent value does.
    EXPECT_EQ(op("set_port_control", {{"ports", "GE5"}, {"port_ctl", "2"}, {"reauthEnbl", "tru"}}).body, OK);
    const control_row zero{"Disabled", "Disabled", 0, 0, 0, 0, 0, 0, 0, 0};
    const control_row unauthorized{"Force Unauthorized", "Disabled", 0, 0, 0, 0, 0, 0, 0, 0};
    // Indexes 2 and 27 come from the first set, 3 from GE4 and 4 from GE5. The port_list order
    // does not matter since no index repeats.
    const std::string all = port_list<control_row>({{2, set}, {27, set}, {3, zero}, {4, unauthorized}});
    EXPECT_EQ(op("get_port_control", {}, {.cookie = user_session()}).body, all);
    // One save for each of the three sets. The restart below reads the same list back.
    EXPECT_EQ(save_count(), 3);
    sim("restart", {});
    EXPECT_EQ(op("get_port_control").body, all);
    // The port properties of the same record are untouched.
    EXPECT_EQ(op("get_property_port").body, port_list<property_row>());
    sim("factory", {});
    EXPECT_EQ(op("get_port_control").body, port_list<control_row>());
}

// ---- MAC accounts ------------------------------------------------------------

TEST_F(AuthPage, MacAccounts)
{
    // A fresh unit has no MAC accounts.
    EXPECT_EQ(op("get_mac_acc").body, list_reply(""));
    // use_user_inact "false" makes the inactive timer read "N/A" although user_inact is 30. The
    // VLAN and re-authentication values are used.
    EXPECT_EQ(op("set_mac_acc", {{"mac", "00:11:22:33:44:55"},
                                 {"port_ctl", "1"},
                                 {"use_user_vlan", "true"},
                                 {"user_vlan", "10"},
                                 {"use_user_reauth", "true"},
                                 {"user_reauth", "600"},
                                 {"use_user_inact", "false"},
                                 {"user_inact", "30"}})
                  .body,
              OK);
    // Force unauthorized: the user values are left out.
    EXPECT_EQ(op("set_mac_acc", {{"mac", "aa-bb-cc-dd-ee-ff"},
                                 {"port_ctl", "2"},
                                 {"use_user_vlan", "true"},
                                 {"user_vlan", "10"},
                                 {"use_user_reauth", "true"},
                                 {"user_reauth", "600"},
                                 {"use_user_inact", "true"},
                                 {"user_inact", "30"}})
                  .body,
              OK);
    const std::string first = account_row("00:11:22:33:44:55", "Force Authorized", "10", "600", R"("N/A")");
    // A lowercase, dash-separated MAC is read back uppercase with colons. Values are bare numbers,
    // or "N/A" in quotes.
    const std::string second = account_row("AA:BB:CC:DD:EE:FF", "Force Unauthorized", R"("N/A")", R"("N/A")",
                                           R"("N/A")");
    // Reading works with a user-level cookie.
    EXPECT_EQ(op("get_mac_acc", {}, {.cookie = user_session()}).body, list_reply(first + ", " + second));
    // The same MAC again changes its account.
    EXPECT_EQ(op("set_mac_acc", {{"mac", "00:11:22:33:44:55"}, {"port_ctl", "1"}}).body, OK);
    const std::string changed = account_row("00:11:22:33:44:55", "Force Authorized", R"("N/A")", R"("N/A")",
                                            R"("N/A")");
    EXPECT_EQ(op("get_mac_acc").body, list_reply(changed + ", " + second));
    EXPECT_EQ(op("del_mac_acc", {{"mac", "00:11:22:33:44:55"}}).body, OK);
    EXPECT_EQ(op("get_mac_acc").body, list_reply(second));
    // Four saves: two new accounts, one change and one delete.
    EXPECT_EQ(save_count(), 4);
    sim("restart", {});
    EXPECT_EQ(op("get_mac_acc").body, list_reply(second));
    // After the restart, deleting the MAC already deleted is refused with code 11.
    EXPECT_EQ(op("del_mac_acc", {{"mac", "00:11:22:33:44:55"}}).body,
              with_message("error|_AAA_del_acl_profile|Entry not found", 11));
}

TEST_F(AuthPage, MacAccountRefusals)
{
    struct refusal {
        const char *operation;
        form_fields form;
        const char *message;
    };
    // Each case is refused with code -1 and a message naming the missing or bad field. Nothing is
    // stored, as the list read below shows.
    const refusal cases[] = {
        {"set_mac_acc", {{"port_ctl", "1"}}, "_auth_MacAccount_set:MAC"},
        // A MAC that does not convert is refused, not stored as garbage.
        {"set_mac_acc", {{"mac", "00:11:22:33:44"}, {"port_ctl", "1"}}, "_auth_MacAccount_set:MAC"},
        {"set_mac_acc", {{"mac", "00:11:22:33:44:5g"}, {"port_ctl", "1"}}, "_auth_MacAccount_set:MAC"},
        {"set_mac_acc", {{"mac", "not a mac"}, {"port_ctl", "1"}}, "_auth_MacAccount_set:MAC"},
        {"set_mac_acc", {{"mac", "00:11:22:33:44:55"}}, "_auth_MacAccount_set:port_ctl"},
        // kept: the browser's text for a missing MAC on delete
        {"del_mac_acc", {}, "_AAA_del_acl_profile: profile name not present"},
    };
    for (const refusal &c : cases)
        EXPECT_EQ(op(c.operation, c.form).body, with_message(c.message, -1)) << c.message;
    EXPECT_EQ(op("get_mac_acc").body, list_reply(""));
    EXPECT_EQ(save_count(), 0);
    // An all-zero MAC is no account.
    EXPECT_EQ(op("set_mac_acc", {{"mac", "00:00:00:00:00:00"}, {"port_ctl", "1"}}).body,
              with_message("error|_auth_MacAccount_set:|Invalid MAC address", 10));
}

TEST_F(AuthPage, TwoHundredFiftySixAccounts)
{
    // Fills the table with 256 accounts. ASSERT_EQ stops at the first refusal rather than
    // reporting every later one.
    for (int i = 0; i < 256; ++i) {
        char mac[18];
        // For i below 256, i / 256 is always 0, so the MACs run from 02:00:00:00:00:00 to
        // 02:00:00:00:00:FF.
        std::snprintf(mac, sizeof mac, "02:00:00:00:%02X:%02X", i / 256, i % 256);
        ASSERT_EQ(op("set_mac_acc", {{"mac", mac}, {"port_ctl", "2"}}).body, OK) << i;
    }
    // The 257th distinct MAC is refused with code 13.
    EXPECT_EQ(op("set_mac_acc", {{"mac", "02:00:00:00:01:00"}, {"port_ctl", "2"}}).body,
              with_message("error|_auth_MacAccount_set:|Table is full", 13));
    // A freed index takes the next account.
    EXPECT_EQ(op("del_mac_acc", {{"mac", "02:00:00:00:00:05"}}).body, OK);
    EXPECT_EQ(op("set_mac_acc", {{"mac", "02:00:00:00:01:00"}, {"port_ctl", "1"}}).body, OK);
    // The new account is stored under the freed index 5. Its MAC is stored as twelve hex digits
    // without separators.
    EXPECT_EQ(config("auth.mac.5"), "020000000100 0 0 0 1");
}

// ---- Sessions ----------------------------------------------------------------

std::string session_row(const std::string &id, const std::string &port, const std::string &mac,
                        const std::string &type, const std::string &status, int vlan, const std::string &times,
                        const std::string &auth)
{
    return R"({"session_id": ")" + id + R"(", "port": ")" + port + R"(", "mac_addr": ")" + mac +
           R"(", "curr_type": ")" + type + R"(", "status": ")" + status + R"(", "op_vlan": )" +
           std::to_string(vlan) + ", " + times + ", " + auth + "}";
}

TEST_F(AuthPage, SessionsByState)
{
    // A fresh unit has no sessions.
    EXPECT_EQ(op("get_auth_host").body, list_reply(""));
    // MAC PORT TYPE STATE OPVLAN AUTHVLAN AUTHREAUTH AUTHINACT SESSTIME INACTTIME QUIETTIME
    sim("auth-session", {"00:00:00:00:00:01", "GE1", "1", "2", "10", "20", "3600", "0", "125", "7", "60"});
    sim("auth-session", {"00:00:00:00:00:02", "GE2", "2", "4", "1", "0", "0", "0", "125", "7", "45"});
    sim("auth-session", {"00:00:00:00:00:03", "GE28", "3", "1"});
    sim("auth-session", {"00:00:00:00:00:04", "GE3", "1", "3", "1"});
    sim("auth-session", {"00:00:00:00:00:05", "GE4", "2", "5", "99", "0", "0", "300"});
    sim("auth-session", {"00:00:00:00:00:06", "GE5", "1", "9"});
    // Fragments for a session showing none of its three times, and none of its authorized values.
    const std::string none_times = R"("op_sess_time": "", "op_inact_time": "", "op_quiet_time": "")";
    const std::string no_auth = R"("auth_vlan": "", "auth_reauth": "", "auth_inact": "")";
    // Rows appear in the order the sessions were created. Type 1 reads "802.1X", 2 "MAC-Based" and
    // 3 "None". States 2, 4, 1, 3, 5 and 9 read Authorized, Locked, Init, Unauthorized, Guest and
    // Disabled. Authorized shows session and inactive times but not its quiet time. Locked shows
    // only the quiet time. Guest shows only the authorized inactive value, 300. An op VLAN not
    // given reads 0.
    const std::string rows =
        session_row("0000000100000001", "GE1", "00:00:00:00:00:01", "802.1X", "Authorized", 10,
                    R"("op_sess_time": 125, "op_inact_time": 7, "op_quiet_time": "")",
                    R"("auth_vlan": 20, "auth_reauth": 3600, "auth_inact": "")") +
        ", " +
        session_row("0000000100000002", "GE2", "00:00:00:00:00:02", "MAC-Based", "Locked", 1,
                    R"("op_sess_time": "", "op_inact_time": "", "op_quiet_time": 45)", no_auth) +
        ", " + session_row("0000000100000003", "GE28", "00:00:00:00:00:03", "None", "Init", 0, none_times, no_auth) +
        ", " +
        session_row("0000000100000004", "GE3", "00:00:00:00:00:04", "802.1X", "Unauthorized", 1, none_times,
                    no_auth) +
        ", " +
        session_row("0000000100000005", "GE4", "00:00:00:00:00:05", "MAC-Based", "Guest", 99, none_times,
                    R"("auth_vlan": "", "auth_reauth": "", "auth_inact": 300)") +
        ", " +
        session_row("0000000100000006", "GE5", "00:00:00:00:00:06", "802.1X", "Disabled", 0, none_times, no_auth);
    // Reading sessions works with a user-level cookie.
    EXPECT_EQ(op("get_auth_host", {}, {.cookie = user_session()}).body, list_reply(rows));
    // A session that ends leaves the list, as do those of a port whose link
    // goes down; a restart ends them all.
    sim("auth-session", {"00:00:00:00:00:01", "none"});
    // The expected list is the rows from session 2 on.
    EXPECT_EQ(op("get_auth_host").body, list_reply(rows.substr(rows.find(R"({"session_id": "0000000100000002")"))));
    // Only session 3 is on GE28, so only it leaves the list.
    sim("link", {"GE28", "down"});
    const size_t third = rows.find(R"({"session_id": "0000000100000003")");
    const size_t fourth = rows.find(R"({"session_id": "0000000100000004")");
    // Splices out session 3: rows of session 2 up to the start of session 3, then rows from
    // session 4 on.
    EXPECT_EQ(op("get_auth_host").body, list_reply(rows.substr(rows.find(R"({"session_id": "0000000100000002")"),
                                                               third - rows.find(R"({"session_id": "0000000100000002")")) +
                                                   rows.substr(fourth)));
    // A restart ends every remaining session.
    sim("restart", {});
    EXPECT_EQ(op("get_auth_host").body, list_reply(""));
}

// ---- Accounting --------------------------------------------------------------

TEST_F(AuthPage, AccountingRestartsOnceWithTheNewValues)
{
    // A fresh unit has accounting off, interval 0, DM port 3799 and server 0.
    EXPECT_EQ(op("get_acct").body, acct_reply(0, 0, 3799, 0));
    clear_tools();
    // Off to on: nothing to stop, one daemon that reads the new settings.
    EXPECT_EQ(op("set_acct", {{"stat", "1"}, {"server", "2"}, {"interval", "600"}, {"dm_port", "3800"}}).body, OK);
    // The daemon starts in the background, so acct_tools(1) waits for its line. No killall line
    // appears because nothing was running.
    EXPECT_EQ(acct_tools(1), daemon_line(1, 2, 600, 3800));
    EXPECT_EQ(op("get_acct", {}, {.cookie = user_session()}).body, acct_reply(1, 600, 3800, 2));
    // On with other values: the running daemon stops, one new one starts.
    clear_tools();
    EXPECT_EQ(op("set_acct", {{"stat", "1"}, {"server", "3"}, {"interval", "60"}, {"dm_port", "1700"}}).body, OK);
    // The killall line comes before the new daemon's line, and only one daemon starts.
    EXPECT_EQ(acct_tools(1), "/usr/bin/killall\taccounting\n" + daemon_line(1, 3, 60, 1700));
    // One save for each of the two sets so far.
    EXPECT_EQ(save_count(), 2);
    // Off: stopped, none started.
    clear_tools();
    EXPECT_EQ(op("set_acct", {{"stat", "0"}, {"server", "3"}, {"interval", "60"}, {"dm_port", "1700"}}).body, OK);
    // No daemon is expected, so the log is read without waiting.
    EXPECT_EQ(acct_tools(), "/usr/bin/killall\taccounting\n");
    // Turning accounting off keeps the interval, DM port and server that were sent.
    EXPECT_EQ(op("get_acct").body, acct_reply(0, 60, 1700, 3));
    // The stopped daemon lets its process ID file go.
    for (int i = 0; i < 500 && unit.exists("/var/run/accounting.pid"); ++i)
        usleep(10000);
    EXPECT_FALSE(unit.exists("/var/run/accounting.pid"));
}

// A refused request leaves the daemon running with its settings, and
// nothing stored or saved.
TEST_F(AuthPage, AccountingRefusalKeepsTheDaemon)
{
    clear_tools();
    EXPECT_EQ(op("set_acct", {{"stat", "1"}, {"server", "2"}, {"interval", "600"}, {"dm_port", "3800"}}).body, OK);
    // Starts one daemon with known settings. The refusals below must leave it alone.
    EXPECT_EQ(acct_tools(1), daemon_line(1, 2, 600, 3800));
    // The daemon's ID file contents, kept to show below that no new daemon replaced it.
    const std::string pid = unit.read_file("/var/run/accounting.pid");
    const form_fields full = {{"stat", "0"}, {"server", "5"}, {"interval", "5"}, {"dm_port", "5"}};
    // Drops each field in turn from a form that would otherwise turn accounting off. Each form is
    // refused with code -1 and a message naming the missing field.
    for (const char *missing : {"stat", "server", "interval", "dm_port"}) {
        form_fields form;
        for (const auto &f : full)
            if (f.first != missing)
                form.push_back(f);
        EXPECT_EQ(op("set_acct", form).body, with_message(std::string("_auth_Accounting_set:") + missing, -1))
            << missing;
    }
    // The log still holds only the first start line: no killall and no second daemon.
    EXPECT_EQ(acct_tools(), daemon_line(1, 2, 600, 3800));
    EXPECT_EQ(unit.read_file("/var/run/accounting.pid"), pid);
    EXPECT_EQ(op("get_acct").body, acct_reply(1, 600, 3800, 2));
    // Only the first, accepted set was saved.
    EXPECT_EQ(save_count(), 1);
}

// ---- Levels and failing platform calls --------------------------------------

TEST_F(AuthPage, ChangesNeedTheAdministrator)
{
    const std::string user = user_session();
    // Each change operation is refused with code -1 for a user-level session, and nothing is
    // saved.
    for (const char *operation : {"set_property_global", "set_property_port", "set_port_control", "set_mac_acc",
                                  "del_mac_acc", "set_acct"})
        EXPECT_EQ(op(operation, {{"ports", "GE1"}, {"mac", "00:11:22:33:44:55"}}, {.cookie = user}).body,
                  with_message("Permission denied", -1))
            << operation;
    EXPECT_EQ(save_count(), 0);
}

TEST_F(AuthPage, FailingPlatformCalls)
{
    // Gives get_auth_host a session to read, and get_mac_acc and del_mac_acc an account to act on.
    sim("auth-session", {"00:00:00:00:00:01", "GE1", "1", "2"});
    EXPECT_EQ(op("set_mac_acc", {{"mac", "00:11:22:33:44:55"}, {"port_ctl", "1"}}).body, OK);
    struct failing {
        const char *operation;
        form_fields form;
        const char *fail;
        std::string reply;
    };
    const form_fields global = {{"auth_enbl", "1"}, {"selected_auth_types", "1,2"}, {"guest_vid", "1"},
                                {"macidfmt", "1_2_3"}};
    const form_fields acct = {{"stat", "0"}, {"server", "1"}, {"interval", "1"}, {"dm_port", "1"}};
    // Each case names the operation, its form, the platform call made to fail through
    // send_options::fail, and the exact reply expected.
    const failing cases[] = {
        {"get_property_global", {}, "sal_authmgr_guestVlan_get:1:1",
         with_message("error|guestVlan_get|General failure", 1)},
        {"get_property_port", {}, "sal_authmgr_portCfg_get:3:4",
         with_message("error|portCfg_get|Value out of range", 4)},
        {"set_property_global", global, "sal_authmgr_typeEnbl_set:2:1",
         with_message("error|_auth_PropertyGlobal_set:AUTHMGR_TYPE_MAC|General failure", 1)},
        {"set_property_global", global, "sal_authmgr_radiusUserFmt_set:1:1",
         with_message("error|_auth_PropertyGlobal_set:macidfmt|General failure", 1)},
        {"set_property_port", {{"ports", "GE1-GE2"}}, "sal_authmgr_portGuestVlanEnbl_set:2:1",
         with_message("error|_auth_PropertyPortl_set:guestVlan|General failure", 1)},
        {"get_port_control", {}, "sal_authmgr_portCfg_get:1:1", with_message("error|portCfg_get|General failure", 1)},
        {"set_port_control", {{"ports", "GE1"}}, "sal_authmgr_portReauthPeriod_set:1:1",
         with_message("error|_auth_PortControl_set:reauthEnbl|General failure", 1)},
        {"set_port_control", {{"ports", "GE1"}}, "sal_authmgr_portMaxEapReq_set:1:1",
         with_message("error|_auth_PortControl_set:maxReq|General failure", 1)},
        // A failing read leaves that account out.
        {"get_mac_acc", {}, "sal_authmgr_macauthLocalInfo_getByIdx:1:1", list_reply("")},
        {"set_mac_acc", {{"mac", "00:11:22:33:44:66"}, {"port_ctl", "1"}}, "sal_authmgr_macauthLocalInfo_set:1:1",
         with_message("error|_auth_MacAccount_set:|General failure", 1)},
        {"del_mac_acc", {{"mac", "00:11:22:33:44:55"}}, "sal_authmgr_macauthLocalInfo_del:1:1",
         with_message("error|_AAA_del_acl_profile|General failure", 1)},
        {"get_auth_host", {}, "sal_authmgr_sessInfo_getByIdx:1:1",
         with_message("error|sessInfo_getByIdx|General failure", 1)},
        {"get_acct", {}, "cfg_authmgr_acct_dm_port_get:1:1", with_message("error|acct_dm_port_get|General failure", 1)},
        {"set_acct", acct, "cfg_authmgr_acct_interval_set:1:1",
         with_message("error|_auth_Accounting_set:interval|General failure", 1)},
    };
    // Baseline taken after the account set above, which saved once. None of the failing operations
    // may add a save.
    const int saved = save_count();
    for (const failing &c : cases)
        EXPECT_EQ(op(c.operation, c.form, {.fail = c.fail}).body, c.reply) << c.operation << " " << c.fail;
    EXPECT_EQ(save_count(), saved);
    // The calls before each failing one stay (the port sets of GE1 above,
    // the whole first port of "GE1-GE2").
    EXPECT_EQ(config("auth.port.0"), "0 0 0 0 0 0 0 0 0 0 0 0 0 2 0 0 0 2 0 0 0");
    // The record of the second port, GE2, is untouched by the failing calls: the loop of "GE1-GE2"
    // stops at GE2.
    EXPECT_EQ(config("auth.port.1"), "1 0 0 0 0 0 0 0 0 0 0 0 256 2 3600 60 60 2 30 30 30");
}

} // namespace
