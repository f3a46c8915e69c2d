// Hostile form values against every built command and endpoint: each value a
// handler reads is set in turn to shell text, paths that climb out, line
// breaks, long text, NUL, invalid UTF-8 and numbers out of range, with an
// administrator's session. Nothing may run a shell, touch a file outside the
// unit's writable folders, crash, or leave a broken reply or a unit that no
// longer answers.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/cgi_process.h"
#include "tests/support/files.h"
#include "tests/support/login_client.h"
#include "tests/support/page_client.h"

namespace {

// Bit flags for injection_row::flags. Each is its own power of two, so a row may combine them with
// | and the test reads each one with &.
enum row_flags : unsigned {
    SERVICE = 1,     // the service query program (setget.cgi)
    REFERER = 2,     // sent with a Referer, as the page sends it
    // Besides the login before each value, the test logs in again after the last value of a field.
    // The state check that closes the field then runs with a live session.
    RELOGIN = 4,     // ends or replaces the session: log in before each case
};

// One command or endpoint. `fields` are the values it reads; "@cookie" is
// the session cookie's value and "@file" the uploaded file's name. `fixed`
// values are sent as they stand unless the hostile value takes their name.
struct injection_row {
    // request() tests only the first character, so an empty string sends no "action" field at all.
    // When set, it is the first field of the form.
    const char *action;    // "" for an endpoint or the service query
    // A non-empty value turns the request into a multipart upload with one file part, and is set
    // as the request's PATH_INFO.
    const char *path_info; // the endpoint; "" for a command
    // Each name is made hostile in turn with every value from hostile_values(). Names starting
    // with '@' are never sent as form fields; they steer the cookie or the upload's file name
    // instead. An empty list means the row runs once with only its fixed values.
    std::vector<std::string> fields;
    // Kept in order. The first entry's value also names the row in failure messages, so rows that
    // share an action are told apart, e.g. "commandTable 15".
    form_fields fixed;
    // Zero means a plain GET command that carries the administrator's session and no Referer.
    unsigned flags = 0;
};

// Rows of one batch share a unit; batches run as separate tests.
struct injection_batch {
    // Becomes the gtest parameter name through the lambda at the instantiation, so it may hold
    // only letters, digits and underscores. It is also printed in the closing summary line.
    const char *name;
    // Run in order against one unit. A write a row makes inside the writable folders stays there
    // for later rows, and only changes outside those folders count as faults.
    std::vector<injection_row> rows;
    // switchsim commands that set the batch's unit up first.
    std::vector<std::vector<std::string>> setup = {};
};

// The test instance for parameter i runs BATCHES[i]. Each field of a row costs one case per
// hostile value (22 of them), and a row with no fields costs one case. For example, the jsonstatus
// row has 5 fields, so it gives 5 × 22 = 110 cases. Only PortTraffic and TimeDate give a third
// element, the switchsim setup.
const std::vector<injection_batch> BATCHES = {
{"StatusAndDiagnostics", {
    {"status_system_interface", "", {"@cookie"}, {}},
    {"jsonstatus", "", {"usefile", "table", "usescript", "option", "section"},
     {{"usefile", "/var/status_system_interface"}, {"table", "system"},
      {"usescript", "/sbin/status_system_interface.sh"}, {"option", "x"}, {"section", "s"}}},
    {"langlist", "", {}, {}},
    {"get_validation_code", "", {}, {}},
    {"commandTable", "", {"command"}, {}, REFERER},
    {"commandTable", "", {"parameter"}, {{"command", "15"}}, REFERER},
    {"commandTable", "", {"parameter"}, {{"command", "16"}}, REFERER},
    {"commandTable", "", {"parameter"}, {{"command", "17"}}, REFERER},
    {"commandTable", "", {"parameter"}, {{"command", "34"}}, REFERER},
    {"commandTable", "", {"parameter"}, {{"command", "77"}}, REFERER},
    {"commandTable", "", {"parameter"}, {{"command", "11"}}, REFERER},
    {"commandTable", "", {"parameter"}, {{"command", "84"}}, REFERER},
    {"status_init", "", {}, {}},
    {"doWebBackup", "", {"option", "key", "pw_encode", "path1", "value1"},
     {{"option", "backup"}, {"key", "k"}, {"pw_encode", "true"}, {"path1", "/etc/persistence/config"},
      {"value1", "network"}}},
    {"get_sysloglist", "", {}, {}},
    {"getSyslogFile", "", {"option"}, {}},
    {"pingtrace", "", {"type", "host", "count", "interval"},
     {{"type", "ipv4"}, {"host", "127.0.0.1"}, {"count", "1"}, {"interval", "1"}}},
}},
{"SessionAndSystem", {
    {"login", "", {"keyPath", "loginUser", "loginPwd", "formusername", "formpassword", "@cookie"}, {}},
    {"set_timeout", "", {"session_time", "@cookie"}, {{"session_time", "600"}}},
    {"is_default_pw", "", {"@cookie"}, {}},
    {"verifyImg", "", {}, {}},
    {"system_dual_image", "", {"operation"}, {{"operation", "image1_info_get"}}},
    {"system_dual_image", "", {"index"}, {{"operation", "image_del"}}},
    {"system_dual_image", "", {"imagefw"}, {{"operation", "image_set"}}},
    {"autodiscovery_clear", "", {"mac_addr"}, {}},
    {"autodiscovery_account", "", {"mac_addr", "account", "password"},
     {{"mac_addr", "00:11:22:33:44:55"}, {"account", "a"}, {"password", "p"}}},
    {"polling_session", "", {"notify", "@cookie"}, {{"notify", "enable"}}},
    {"get_ui_model", "", {}, {}},
    {"get_items", "", {"option"}, {}},
    {"get_serial_number", "", {}, {}},
    {"get_loader_version", "", {}, {}},
    {"system_show_sdn", "", {}, {}},
    {"system_support_stacking", "", {}, {}},
    {"error_code_get_message", "", {"config", "section_name", "@cookie"},
     {{"config", "c"}, {"section_name", "s"}}},
    {"error_code_dialog", "", {}, {}},
    {"json_leds_status", "", {}, {}},
    {"ipbindmacs_exist", "", {}, {}},
}},
{"VlanPages", {
    {"switch_vlan_create_vlan", "", {"vlanlist", "vlanAction", "name", "count"},
     {{"vlanlist", "10"}, {"vlanAction", "0"}, {"name", "v"}, {"count", "1"}}},
    {"switch_vlan_get_vlan", "", {}, {}},
    {"switch_vlan_edit_name", "", {"vidValue", "editName"}, {{"vidValue", "1"}, {"editName", "n"}}},
    {"switch_lan_vlanmanagement", "", {"operation", "portList"}, {{"operation", "interface_get"}}},
    {"switch_lan_vlanmanagement", "",
     {"portList", "pvid", "uplink", "tpid", "vlanMode", "frametype", "vlan_igrfilter", "tagged", "forbidden",
      "untagged"},
     {{"operation", "interface_set"}, {"portList", "GE3"}, {"pvid", "1"}, {"tpid", "8100"}, {"vlanMode", "0"},
      {"frametype", "0"}, {"vlan_igrfilter", "1"}}},
}},
{"PortPages", {
    {"switch_lan_port_setting", "", {"operation"}, {}},
    {"switch_lan_port_setting", "", {"ports", "state", "cctv", "flowControl", "speed", "duplex", "mt_10G"},
     {{"operation", "set"}, {"ports", "GE1-GE2"}, {"state", "1"}}},
    {"switch_lan_port_setting", "",
     {"port", "desc", "state", "cctv", "lastsetting", "flowControl", "speed", "duplex", "mt_10G"},
     {{"operation", "edit"}, {"port", "GE25"}, {"desc", "d"}, {"state", "1"}}},
}},
{"StpPage", {
    {"switch_lan_stp", "", {"operation"}, {}},
    {"switch_lan_stp", "", {"MSTIidx"}, {{"operation", "mstport_get"}}},
    {"switch_lan_stp", "", {"status", "method", "forward", "version"}, {{"operation", "global_set"}}},
    {"switch_lan_stp", "", {"portList", "edge", "bpduFilter", "bpduGuard", "p2pMac", "pathCost", "priority"},
     {{"operation", "port_set"}, {"portList", "GE1"}}},
    {"switch_lan_stp", "", {"portList", "migrate"}, {{"operation", "port_mig"}, {"portList", "GE1"}, {"migrate", "1"}}},
    {"switch_lan_stp", "", {"age", "delay", "helloTime", "holdCount", "priority"}, {{"operation", "bridge_set"}}},
    {"switch_lan_stp", "", {"port", "idPriority"}, {{"operation", "advance_port_set"}, {"port", "GE1"}}},
    {"switch_lan_stp", "", {"MSTRegionName", "MSTRevision"},
     {{"operation", "mst_prop"}, {"MSTRegionName", "r"}, {"MSTRevision", "1"}}},
    {"switch_lan_stp", "", {"MSTIidx", "VLANlist", "PRIORITY"},
     {{"operation", "msti_set"}, {"MSTIidx", "1"}, {"VLANlist", "10"}, {"PRIORITY", "4096"}}},
    {"switch_lan_stp", "", {"MSTIidx", "PORT", "PORT_PATHCOST", "PORT_PRIORITY"},
     {{"operation", "mstport_set"}, {"MSTIidx", "1"}, {"PORT", "GE1"}, {"PORT_PRIORITY", "16"}}},
}},
{"MirrorPage", {
    {"switch_lan_mirror", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_mirror", "", {"ugid", "state", "destPort", "allowIngress", "sniffPortRx", "sniffPortTx"},
     {{"operation", "set"}, {"ugid", "2"}, {"state", "1"}, {"destPort", "GE5"}, {"sniffPortRx", "GE1"}}},
}},
{"LagPages", {
    {"switch_lan_lag_setting", "", {"operation"}, {}},
    {"switch_lan_lag_setting", "", {"hashAlg"}, {{"operation", "set"}, {"hashAlg", "1"}}},
    {"switch_lan_lag_port_setting", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_lag_port_setting", "", {"ports", "state", "speed", "flowControl", "media_type"},
     {{"operation", "set"}, {"ports", "LAG1"}, {"state", "1"}, {"speed", "8"}}},
    {"switch_lan_lag_management", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_lag_management", "", {"ports", "trunk", "isLACP", "editName"},
     {{"operation", "set"}, {"ports", "GE3-GE4"}, {"trunk", "2"}, {"isLACP", "1"}, {"editName", "n"}}},
    {"switch_lan_lacp_setting", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_lacp_setting", "", {"enable", "priority"}, {{"operation", "set"}}},
    {"switch_lan_lacp_port_setting", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_lacp_port_setting", "", {"ports", "priority", "timeout"},
     {{"operation", "set"}, {"ports", "GE1-GE2"}, {"priority", "1"}, {"timeout", "1"}}},
}},
{"ManagementPages", {
    {"switch_lan_ipv4_address", "", {"operation"}, {}},
    {"switch_lan_ipv4_address", "", {"dhcpSatus", "ipAddress", "netmask", "gateway", "dns1", "dns2"},
     {{"operation", "set"}, {"dhcpSatus", "static"}, {"ipAddress", "10.1.2.3"}, {"netmask", "255.0.0.0"}}},
    {"switch_lan_ipv6_address", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_ipv6_address", "",
     {"dhcpStatus", "autoConfig", "ipAddress", "prefix", "gateway", "dnsServer1", "dnsServer2"},
     {{"operation", "set"}, {"dhcpStatus", "disable"}, {"autoConfig", "disable"}, {"ipAddress", "2001:db8::5"},
      {"prefix", "64"}, {"gateway", "2001:db8::1"}}},
    {"switch_lan_management_vlan", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_management_vlan", "", {"manageVlan"}, {{"operation", "set"}}},
    {"switch_lan_management_ipvlan", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_management_ipvlan", "",
     {"ipv4_dhcpSatus", "ipv4_Address", "ipv4_netmask", "ipv4_gateway", "ipv4_dns1", "ipv4_dns2", "ipv6_dhcpStatus",
      "ipv6_autoConfig", "ipv6_Address", "prefix", "ipv6_gateway", "ipv6_dnsServer1", "ipv6_dnsServer2", "manageVlan"},
     {{"operation", "set"}, {"ipv4_dhcpSatus", "static"}, {"ipv4_Address", "10.1.2.3"}, {"ipv4_netmask", "255.0.0.0"},
      {"ipv6_dhcpStatus", "disable"}, {"ipv6_autoConfig", "disable"}, {"ipv6_Address", "2001:db8::5"},
      {"prefix", "64"}, {"ipv6_gateway", "2001:db8::1"}, {"manageVlan", "1"}}},
}},
{"DashboardPages", {
    {"dashboard_portstatus", "", {"operation", "port"}, {{"operation", "get"}}},
    {"dashboard_portsetting", "", {"operation", "port"}, {{"operation", "get"}, {"port", "1"}}},
    {"dashboard_portsetting", "",
     {"port", "desc", "state", "cctv", "lastsetting", "speed", "duplex", "flowControl", "mt_10G", "poeEnable",
      "poePriority", "poePowerLimit"},
     {{"operation", "set"}, {"port", "GE25"}, {"desc", "d"}, {"state", "1"}}},
    {"dashboard_portsetting", "", {"port"}, {{"operation", "unlock"}}},
    {"system_profile", "", {"operation", "systemName", "location", "contact"}, {{"operation", "set"}}},
}},
{"PortTraffic", {
    {"status_port_statistics", "", {"operation"}, {{"operation", "getportstatistics"}}},
    {"status_port_statistics", "", {"operation"}, {{"operation", "clear_porterror"}}},
    {"status_port_bandwidth_get_status", "", {"ifg", "descp", "@cookie"}, {{"ifg", "enable"}, {"descp", "enable"}}},
}, {{"set", "sys.bandwidthWait", "0"}, {"traffic", "GE1", "125000000", "1000", "64000", "1000"}}},
{"QosPages", {
    {"qos_genreal_qos_properties", "", {"operation"}, {{"operation", "get"}}},
    {"qos_genreal_qos_properties", "", {"qosMode", "trustMode"}, {{"operation", "set"}}},
    {"qos_genreal_port_settings", "", {"operation"}, {{"operation", "get"}}},
    {"qos_genreal_port_settings", "", {"ports", "cosValue", "remarkCoS", "remarkDSCP", "remarkIPP"},
     {{"operation", "set"}, {"ports", "0,35"}}},
    {"qos_genreal_queue_settings", "", {"operation"}, {{"operation", "get"}}},
    {"qos_genreal_queue_settings", "",
     {"wrrqNum", "qWeight0", "qWeight1", "qWeight2", "qWeight3", "qWeight4", "qWeight5", "qWeight6", "qWeight7"},
     {{"operation", "set"}, {"wrrqNum", "4"}}},
    {"qos_genreal_cos_mapping", "", {"operation"}, {{"operation", "get"}}},
    {"qos_genreal_cos_mapping", "",
     {"cos2qid0", "cos2qid7", "qid2cos0", "qid2cos1", "qid2cos7"}, {{"operation", "set"}}},
    {"qos_genreal_ipp_mapping", "", {"operation"}, {{"operation", "get"}}},
    {"qos_genreal_ipp_mapping", "",
     {"ipp2qid0", "ipp2qid7", "qid2ipp0", "qid2ipp1", "qid2ipp7"}, {{"operation", "set"}}},
    {"qos_genreal_dscp_mapping", "", {"operation"}, {{"operation", "get"}}},
    {"qos_genreal_dscp_mapping", "",
     {"selected_dscp", "dscp2qid", "qid2dscp0", "qid2dscp1", "qid2dscp2", "qid2dscp3", "qid2dscp4", "qid2dscp5",
      "qid2dscp6", "qid2dscp7"},
     {{"operation", "set"}, {"selected_dscp", "1,2"}, {"dscp2qid", "3"}, {"qid2dscp0", "0"}, {"qid2dscp1", "8"},
      {"qid2dscp2", "16"}, {"qid2dscp3", "24"}, {"qid2dscp4", "32"}, {"qid2dscp5", "40"}, {"qid2dscp6", "48"},
      {"qid2dscp7", "56"}}},
}},
{"AclPage", {
    {"acl_general_setup", "", {"operation"}, {{"operation", "acl_binding_get"}}},
    {"acl_general_setup", "", {"name", "type"}, {{"operation", "acl_entry_addbyName"}, {"name", "a"}, {"type", "2"}}},
    {"acl_general_setup", "", {"type"}, {{"operation", "acl_entry_Name_get"}}},
    {"acl_general_setup", "", {"type", "name"}, {{"operation", "ace_entry_Name_get"}, {"type", "2"}}},
    {"acl_general_setup", "",
     {"name", "type", "pri", "actionid", "protocol", "protocol_1", "sip", "smask", "dip", "dmask", "servicetype",
      "dscp", "sporttype", "sport_single", "sport_range_s", "sport_range_e", "dporttype", "dport_range_e", "syn",
      "icmpType", "icmpType1", "icmpCode"},
     {{"operation", "ace_entry_addbyName"}, {"name", "a"}, {"type", "2"}, {"pri", "1"}, {"protocol", "2"},
      {"protocol_1", "6"}, {"sip", "1.2.3.4"}, {"smask", "255.0.0.0"}, {"sporttype", "3"}, {"sport_range_e", "9"},
      {"dporttype", "3"}, {"dport_range_e", "9"}}},
    {"acl_general_setup", "", {"name", "type", "pri", "sip", "smask", "ipp", "icmpType2", "protocol_2"},
     {{"operation", "ace_entry_editbyName"}, {"name", "a"}, {"type", "3"}, {"pri", "1"}, {"protocol", "3"},
      {"sip", "fe80::1"}, {"smask", "64"}, {"servicetype", "3"}}},
    {"acl_general_setup", "", {"name", "type", "pri", "smac", "smask", "dmac", "dmask", "eth", "VLAN", "dot1p",
                               "dot1pmask"},
     {{"operation", "ace_entry_addbyName"}, {"name", "a"}, {"type", "1"}, {"pri", "2"}}},
    {"acl_general_setup", "", {"name", "priority"}, {{"operation", "ace_entry_delbyName"}, {"priority", "1"}}},
    {"acl_general_setup", "", {"ports", "name1", "name2", "name3"},
     {{"operation", "acl_binding_set"}, {"ports", "GE1"}, {"name2", "a"}}},
    {"acl_general_setup", "", {"name", "type"}, {{"operation", "acl_entry_delbyName"}, {"name", "a"}, {"type", "2"}}},
}},
{"PoePages", {
    {"poe_general_setup", "", {"operation"}, {{"operation", "get"}}},
    {"poe_general_setup", "", {"mode", "ports", "enable", "priority", "power_limit"},
     {{"operation", "set"}, {"mode", "2"}, {"ports", "0,1"}, {"enable", "1"}, {"priority", "2"},
      {"power_limit", "20"}}},
    {"poe_status", "", {"operation"}, {{"operation", "get"}}},
    {"poe_status", "", {"port", "priority", "power_limit"},
     {{"operation", "set"}, {"port", "1"}, {"priority", "2"}, {"power_limit", "20"}}},
    {"poe_schedule_profile", "", {"operation"}, {{"operation", "get"}}},
    {"poe_schedule_profile", "",
     {"index", "enable", "description", "start_date", "start_time", "duration_time", "schedule_action",
      "how_often", "weekdays", "monthly_date", "cycle_duration"},
     {{"operation", "set"}, {"index", "2"}, {"enable", "1"}, {"start_date", "2026-01-01"},
      {"start_time", "08:00"}, {"duration_time", "60"}, {"schedule_action", "1"}, {"how_often", "1"},
      {"weekdays", "1,2"}}},
    {"poe_port_scheduling", "", {"operation"}, {{"operation", "get"}}},
    {"poe_port_scheduling", "", {"ports", "index2"}, {{"operation", "set"}, {"ports", "1,2"}, {"index2", "3,1,5,"}}},
    {"poe_log", "", {"operation"}, {{"operation", "get"}}},
    {"poe_alert", "", {"operation"}, {{"operation", "get"}}},
    {"poe_alert", "", {"operation"}, {{"operation", "check"}}},
}},
{"SystemLog", {
    {"diag_syslog_init_logging_filter", "", {"target"}, {}},
    {"diag_syslog_set_logging_filter", "", {"target", "severity", "category"}, {}},
    {"diag_syslog_get_logging_message", "", {"target"}, {}},
    {"diag_syslog_del", "", {"target"}, {}},
    {"diag_syslog_log_setting_get", "", {"enable"}, {}},
    {"diag_syslog_log_setting_set", "", {"enable"}, {}},
    {"diag_syslog_local_logging_init", "", {"target"}, {}},
    {"diag_syslog_local_logging_status_get", "", {"target"}, {}},
    {"diag_syslog_local_logging_set", "", {"target", "severity"}, {{"target", "5"}, {"severity", "3"}}},
    {"diag_syslog_local_logging_delete", "", {"target"}, {}},
    {"diag_syslog_remote_logging_init", "", {"target"}, {}},
    {"diag_syslog_remote_logging_set", "", {"remote_ip", "remote_port", "severity", "facility"},
     {{"remote_ip", "10.0.0.1"}, {"remote_port", "514"}, {"severity", "3"}, {"facility", "20"}}},
}},
{"Snmp", {
    {"system_snmp", "", {"operation"}, {{"operation", "view_get"}}},
    {"system_snmp", "", {"view_name", "oid_substree", "type"},
     {{"operation", "view_add"}, {"view_name", "v1"}, {"oid_substree", "1.3.6"}}},
    {"system_snmp", "", {"view_name"}, {{"operation", "view_del"}}},
    {"system_snmp", "", {"group_name", "version", "sec_level", "view_read", "view_write", "view_notify"},
     {{"operation", "group_add"}, {"group_name", "g"}, {"version", "3"}, {"view_read", "v1"}}},
    {"system_snmp", "", {"index", "version", "sec_level", "view_read"},
     {{"operation", "group_edit"}, {"index", "0"}, {"version", "3"}, {"view_read", "v1"}}},
    {"system_snmp", "", {"index"}, {{"operation", "group_del"}}},
    {"system_snmp", "", {"name", "type", "access", "view_sel", "group_sel"},
     {{"operation", "community_set_v3"}, {"name", "c"}, {"type", "0"}, {"access", "readWrite"}, {"view_sel", "v1"}}},
    {"system_snmp", "", {"name"}, {{"operation", "community_get_v3"}}},
    {"system_snmp", "", {"name"}, {{"operation", "community_del_v3"}}},
    {"system_snmp", "", {"user_name", "group_name", "sec_level", "auth_method", "auth_pwd", "privacy_pwd"},
     {{"operation", "user_add"}, {"user_name", "u"}, {"group_name", "g"}}},
    {"system_snmp", "", {"user_name", "group_name", "auth_pwd"},
     {{"operation", "user_edit"}, {"user_name", "u"}, {"group_name", "g"}}},
    {"system_snmp", "", {"user_name"}, {{"operation", "user_del"}}},
    {"system_snmp", "", {"engineid_chk", "engine_id"}, {{"operation", "engineid_set_local"}, {"engineid_chk", "1"}}},
    {"system_snmp", "", {"server_addr", "engine_id_rem"},
     {{"operation", "engineid_add_remote"}, {"server_addr", "10.0.0.1"}, {"engine_id_rem", "abcd"}}},
    {"system_snmp", "", {"server_addr", "engine_id_rem"},
     {{"operation", "engineid_edit_remote"}, {"server_addr", "10.0.0.1"}, {"engine_id_rem", "abcd"}}},
    {"system_snmp", "", {"server"}, {{"operation", "engineid_del_remote"}}},
    {"system_snmp", "", {"auth_fail", "link_change", "cold_start", "warm_start"},
     {{"operation", "trap_event_set"}}},
    {"system_snmp", "", {"server_addr", "addr_type", "version", "type", "server_port", "timeout", "retry",
                         "comm_user_sel", "sec_level"},
     {{"operation", "notification_add"}, {"server_addr", "10.0.0.1"}, {"addr_type", "1"}, {"comm_user_sel", "c"}}},
    {"system_snmp", "", {"index", "server_addr", "comm_user_sel"},
     {{"operation", "notification_edit"}, {"index", "0"}, {"server_addr", "10.0.0.2"}, {"addr_type", "1"}}},
    {"system_snmp", "", {"operation"}, {{"operation", "notification_get"}}},
    {"system_snmp", "", {"index"}, {{"operation", "notification_del"}}},
}},
{"TimeDate", {
    {"system_timedate", "", {"operation"}, {{"operation", "time_get"}}},
    {"system_timedate", "",
     {"timezone", "dst_enable", "offset", "startFrom", "startTo", "autotimezone"},
     {{"operation", "timezone_set"}, {"dst_enable", "1"}, {"startFrom", "0|5|3|2|0"}}},
    {"system_timedate", "", {"year", "month", "mon_day", "hour", "minute", "second"},
     {{"operation", "time_set"}, {"year", "2030"}}},
    {"system_timedate", "", {"enable", "server_addr", "server_port", "sntp_interval"},
     {{"operation", "ntp_set"}, {"enable", "1"}}},
}, {{"set", "sys.applyDelay", "0"}}},
{"IgmpPages", {
    {"switch_lan_igmp_properties", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_igmp_properties", "", {"set_action", "set_mld_method", "set_method"}, {{"operation", "set"}}},
    {"switch_lan_igmp_setting", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_igmp_setting", "", {"igmp_enable", "igmp_version", "report_suppress_enable"},
     {{"operation", "set"}}},
    {"switch_lan_igmp_setting", "",
     {"vlan", "status", "leave", "learn", "interval", "responseInterval", "queryInterval", "count", "robustness"},
     {{"operation", "vlanSet"}, {"vlan", "1"}}},
    {"switch_lan_igmp_querier_setting", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_igmp_querier_setting", "", {"state", "version", "vids"},
     {{"operation", "set"}, {"state", "1"}, {"version", "2"}, {"vids", "1"}}},
    {"switch_lan_igmp_static_group", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_igmp_static_group", "", {"ip", "ports", "vids"},
     {{"operation", "set"}, {"ip", "239.1.1.1"}, {"ports", "GE1"}, {"vids", "1"}}},
    {"switch_lan_igmp_static_group", "", {"ip", "vid", "ports"},
     {{"operation", "edit"}, {"ip", "239.1.1.1"}, {"vid", "1"}, {"ports", "GE2"}}},
    {"switch_lan_igmp_static_group", "", {"index"}, {{"operation", "del"}, {"index", "0"}}},
    {"switch_lan_igmp_group_table", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_igmp_router_table", "", {"operation"}, {{"operation", "get"}}},
    {"switch_lan_igmp_router_table", "", {"portList", "vlanList", "type"},
     {{"operation", "set"}, {"portList", "GE1"}, {"vlanList", "1"}, {"type", "static"}}},
    {"switch_lan_igmp_router_table", "", {"vlanList", "staticPort", "forbidPort"},
     {{"operation", "edit"}, {"vlanList", "1"}, {"staticPort", "GE1"}, {"forbidPort", "GE2"}}},
}},
{"TacacsPage", {
    {"security_tacacsplus", "", {"operation"}, {{"operation", "get"}}},
    {"security_tacacsplus", "", {"dft_timeout", "dft_key"}, {{"operation", "setdft"}}},
    {"security_tacacsplus", "",
     {"server_addr", "addr_type", "server_port", "priority", "use_dft_timeout", "timeout", "use_dft_key", "key"},
     {{"operation", "add"}, {"server_addr", "10.0.0.1"}, {"addr_type", "IPv4"}, {"key", "********"}}},
    {"security_tacacsplus", "", {"server_addr", "key"}, {{"operation", "edit"}, {"server_addr", "10.0.0.1"}}},
    {"security_tacacsplus", "", {"server_addr"}, {{"operation", "del"}}},
}},
{"RadiusPage", {
    {"security_radius", "", {"operation"}, {{"operation", "get"}}},
    {"security_radius", "", {"dft_key", "dft_timeout", "dft_retry"},
     {{"operation", "setdft"}, {"dft_key", "k"}, {"dft_timeout", "3"}, {"dft_retry", "3"}}},
    {"security_radius", "",
     {"server_addr", "addr_type", "priority", "server_port", "accounting_port", "usage", "use_dft_retry", "retry",
      "use_dft_timeout", "timeout", "use_dft_key", "key"},
     {{"operation", "add"}, {"server_addr", "10.0.0.1"}, {"addr_type", "IPv4"}, {"priority", "1"},
      {"server_port", "1812"}, {"accounting_port", "1813"}, {"usage", "all"}, {"use_dft_retry", "true"},
      {"use_dft_timeout", "true"}, {"use_dft_key", "false"}, {"key", "********"}}},
    {"security_radius", "", {"server_addr"}, {{"operation", "del"}}},
}},
{"GuardPages", {
    {"security_ds", "", {"operation"}, {{"operation", "prop_get"}}},
    {"security_ds", "", {"state", "vlans"}, {{"operation", "prop_set_global"}}},
    {"security_ds", "", {"ports", "trustEnbl", "rate"}, {{"operation", "prop_set_port"}, {"ports", "GE1"}}},
    {"security_ds", "", {"operation"}, {{"operation", "stat_get"}}},
    {"security_ds", "", {"operation"}, {{"operation", "stat_clear"}}},
    {"security_ds", "", {"operation"}, {{"operation", "opt82_prop_get"}}},
    {"security_ds", "", {"remoteid_chk", "remote_id"},
     {{"operation", "opt82_prop_set_global"}, {"remoteid_chk", "1"}}},
    {"security_ds", "", {"ports", "state", "untrust"}, {{"operation", "opt82_prop_set_port"}, {"ports", "GE1"}}},
    {"security_ds", "", {"operation"}, {{"operation", "opt82_cid_get"}}},
    {"security_ds", "", {"port", "vlan", "circuit_id"},
     {{"operation", "opt82_cid_set"}, {"port", "GE1"}, {"vlan", "1"}}},
    {"security_ds", "", {"port", "vid"}, {{"operation", "opt82_cid_del"}, {"port", "GE1"}, {"vid", "1"}}},
    {"security_dai", "", {"operation"}, {{"operation", "prop_get"}}},
    {"security_dai", "", {"state", "vlans"}, {{"operation", "prop_set_global"}}},
    {"security_dai", "", {"ports", "zeroEnbl", "rate"}, {{"operation", "prop_set_port"}, {"ports", "GE1"}}},
    {"security_dai", "", {"operation"}, {{"operation", "stat_get"}}},
    {"security_ipsg", "", {"operation"}, {{"operation", "prop_get"}}},
    {"security_ipsg", "", {"ports", "state", "verify_src", "max_entry"},
     {{"operation", "prop_set"}, {"ports", "GE1"}}},
    {"security_ipsg", "", {"operation"}, {{"operation", "impv_get"}}},
    {"security_ipsg", "", {"port", "vlan", "binding", "ipv4_Address", "ipv4_subnetMask", "mac"},
     {{"operation", "impv_add"}, {"port", "GE1"}, {"vlan", "1"}, {"binding", "1"}, {"ipv4_Address", "10.0.0.1"}}},
    {"security_ipsg", "", {"index"}, {{"operation", "impv_del"}}},
    {"security_ipsg", "", {"operation"}, {{"operation", "db_get"}}},
    {"security_ipsg", "", {"type", "filename", "server", "write_delay", "timeout"},
     {{"operation", "db_set"}, {"type", "2"}, {"write_delay", "1"}, {"timeout", "1"}}},
}},
{"AuthPage", {
    {"security_auth", "", {"operation"}, {{"operation", "get_property_global"}}},
    {"security_auth", "", {"operation"}, {{"operation", "get_port_control"}}},
    {"security_auth", "", {"auth_enbl", "selected_auth_types", "guest_vid", "macidfmt"},
     {{"operation", "set_property_global"}, {"auth_enbl", "1"}, {"selected_auth_types", "1,2"}, {"guest_vid", "1"},
      {"macidfmt", "1_2_3"}}},
    {"security_auth", "",
     {"ports", "auth_types_enabled", "host_mode", "authType_order", "method_order", "guestvidenbl", "vlan_assign"},
     {{"operation", "set_property_port"}, {"ports", "GE1"}, {"authType_order", "1,2"}, {"method_order", "1"}}},
    {"security_auth", "",
     {"ports", "port_ctl", "max_hosts", "reauth_timer", "inactive_timer", "quiet_timer", "eap_resend_timer",
      "supplicant_timer", "server_timer", "max_eap_request", "reauthEnbl"},
     {{"operation", "set_port_control"}, {"ports", "GE1"}}},
    {"security_auth", "", {"mac", "port_ctl", "use_user_vlan", "user_vlan", "user_reauth", "user_inact"},
     {{"operation", "set_mac_acc"}, {"mac", "00:11:22:33:44:55"}, {"port_ctl", "1"}, {"use_user_vlan", "true"},
      {"use_user_reauth", "true"}, {"use_user_inact", "true"}}},
    {"security_auth", "", {"operation"}, {{"operation", "get_mac_acc"}}},
    {"security_auth", "", {"mac"}, {{"operation", "del_mac_acc"}}},
    {"security_auth", "", {"operation"}, {{"operation", "get_auth_host"}}},
    {"security_auth", "", {"stat", "server", "interval", "dm_port"},
     {{"operation", "set_acct"}, {"stat", "0"}, {"server", "1"}, {"interval", "1"}, {"dm_port", "1"}}},
    {"security_auth", "", {"operation"}, {{"operation", "get_acct"}}},
}},
{"AaaPage", {
    {"security_AAA", "", {"operation"}, {{"operation", "get_profile"}}},
    {"security_AAA", "", {"profile_name", "methods"}, {{"operation", "add_profile"}, {"profile_name", "p"}}},
    {"security_AAA", "", {"profile_name"}, {{"operation", "del_profile"}}},
    {"security_AAA", "", {"appl", "profile"}, {{"operation", "edit_appl"}, {"appl", "1"}, {"profile", "default"}}},
    {"security_AAA", "", {"acl_name"}, {{"operation", "add_acl"}}},
    {"security_AAA", "", {"acl_name"}, {{"operation", "active_acl"}, {"acl_name", "a"}}},
    {"security_AAA", "", {"operation"}, {{"operation", "get_ace"}}},
    {"security_AAA", "",
     {"acl_name", "priority", "service", "actionid", "ip_version", "ipv4_Address", "ipv4_subnetMask", "ports"},
     {{"operation", "add_ace"}, {"acl_name", "a"}, {"priority", "1"}, {"service", "1"}, {"ip_version", "1"},
      {"ports", "GE1"}}},
    {"security_AAA", "", {"acl_name", "priority", "ip_version", "ipv6_Address", "ipv6_subnetMask", "ports"},
     {{"operation", "edit_ace"}, {"acl_name", "a"}, {"priority", "1"}, {"service", "6"}, {"ip_version", "2"},
      {"ports", "GE1"}}},
    {"security_AAA", "", {"acl_profile", "priority"}, {{"operation", "del_ace"}, {"priority", "1"}}},
    {"security_AAA", "", {"acl_name"}, {{"operation", "deactive_acl"}}},
    {"security_AAA", "", {"acl_name"}, {{"operation", "del_acl"}}},
}},
{"AccountPage", {
    {"system_account", "", {"operation"}, {{"operation", "user_get"}}},
    {"system_account", "", {"keyPath", "username", "setPasswd", "passwd", "privilege", "oldpwd", "portList", "mode"},
     {{"operation", "user_set"}, {"keyPath", "0123456789abcdef0123456789abcd"}, {"username", "dXNlcg=="},
      {"setPasswd", "1"}, {"passwd", "cHc="}, {"privilege", "1"}}},
    {"system_account", "", {"keyPath", "username"},
     {{"operation", "user_del"}, {"keyPath", "0123456789abcdef0123456789abcd"}, {"username", "dXNlcg=="}}},
    {"system_account", "", {"address", "filename"},
     {{"operation", "tftp_upload"}, {"address", "127.0.0.1"}, {"filename", "key.pub"}}},
    {"system_account", "", {"pubkey"}, {{"operation", "text_upload"}, {"pubkey", "ssh-rsa AAAA"}}},
    {"system_account", "", {}, {{"operation", "publickey_del"}}},
    {"system_account", "", {}, {{"operation", "user_key_chk"}}},
}},
{"Endpoints", {
    {"", "/fwupgrade", {"@file", "@cookie"}, {}},
    {"", "/cfgimport", {"@file"}, {}},
    {"", "/cfgbackup", {"cfgtype"}, {}},
    {"", "/vpnCfgUpload", {"@file"}, {}},
    {"", "/sshKeyUpload", {"@file"}, {}},
    {"", "/DHCP_BItM", {"@file"}, {}},
    {"", "", {"mac", "cmd", "pass"}, {{"cmd", "info"}}, SERVICE},
}},
// These end the session or reset the unit by design: a unit of their own.
{"Logout", {
    {"logout", "", {"@cookie"}, {}, RELOGIN},
}},
{"Reboot", {
    {"reboot", "", {"config", "act", "path1", "value1"},
     {{"config", "keep"}, {"path1", "/etc/persistence/config"}, {"value1", "abc"}}, RELOGIN},
}},
};

// Sent base64-encoded as formusername by plain_login, matching how the login form sends it.
constexpr char ADMIN[] = "admin";
// Sent base64-encoded as formpassword by plain_login. If the login fails, the EXPECT in
// plain_login reports the raw reply and an empty cookie is returned.
constexpr char ADMIN_PASSWORD[] = "tkbxv";
// Placed before the hostile value only when the field is "@cookie", so the hostile text lands in
// the session cookie's value. Every other case sends `cookie` exactly as it was obtained.
constexpr char COOKIE_PREFIX[] = "SESSION_ID_HALVO=";
// Matched including its newline, and only at the very start of an upload reply's body.
// reply_faults strips it before the JSON check.
constexpr char INVALID_UPLOAD[] = "Invalid input\n";

// The unit's folders a request may change; everything else must stay as it
// was.
constexpr const char *WRITABLE[] = {"/tmp", "/var", "/mnt", "/data"};

// What is compared for each path between two snapshots. A file edited, resized, re-typed or
// re-permissioned outside the writable folders shows up as a changed stamp.
struct file_stamp {
    // Holds both the type bits and the permission bits, so a chmod, or a file replaced by a link
    // or a directory, differs here.
    mode_t mode;
    // Stored as 0 for directories, because a directory's st_size moves with its entries. A new or
    // removed child still shows through the directory's mtime and through its own path appearing
    // or vanishing.
    off_t size;
    // Seconds and nanoseconds folded into one number, e.g. 12 s and 5 ns give 12000000005. Two
    // writes within the same second still differ.
    long long mtime_ns;
    // A defaulted C++20 comparison: equal only when all three members match.
    bool operator==(const file_stamp &) const = default;
};
using tree_snapshot = std::map<std::string, file_stamp>;

// An nftw callback receives no user pointer, so snapshot() hands the target map to note_entry
// through this global. It points at a live map only while nftw runs inside snapshot().
tree_snapshot *g_snapshot;
// Length of the root prefix stripped from each path. For example, a root of "/x/unit" (7
// characters) and a path of "/x/unit/etc/a" give the key "/etc/a", the path as the unit sees it.
size_t g_root_len;

// Called by nftw for every entry, and returns 0 so the walk always goes on. The root itself gives
// the key "", which matches no writable folder, so it is recorded too.
int note_entry(const char *path, const struct stat *st, int, FTW *)
{
    // Relies on every path nftw passes starting with the root string exactly as snapshot() gave
    // it.
    std::string rel = path + g_root_len;
    // Matches only whole path components: "/tmp" and "/tmp/x" are skipped, while "/tmpx" is
    // recorded. Returning 0 for a skipped directory does not stop nftw from descending, so each
    // entry below it is filtered again by its own prefix.
    for (const char *w : WRITABLE)
        if (rel.rfind(w, 0) == 0 && (rel.size() == std::strlen(w) || rel[std::strlen(w)] == '/'))
            return 0;
    (*g_snapshot)[rel] = {st->st_mode, S_ISDIR(st->st_mode) ? 0 : st->st_size,
                          (long long)st->st_mtim.tv_sec * 1000000000LL + st->st_mtim.tv_nsec};
    // A non-zero value here would end the whole walk early and leave the snapshot partial.
    return 0;
}

// Paths, types, sizes and times of the unit's files outside its writable
// folders.
tree_snapshot snapshot(const std::string &root)
{
    // A fresh map per call, so the before and after snapshots never share entries.
    tree_snapshot s;
    // Both globals must be set before nftw starts calling note_entry.
    g_snapshot = &s;
    g_root_len = root.size();
    // FTW_PHYS reports symbolic links as links, using lstat data, and does not follow them. A link
    // out of the unit is therefore recorded as one entry and never walked. 16 is the most
    // directories nftw keeps open at once.
    nftw(root.c_str(), note_entry, 16, FTW_PHYS);
    // g_snapshot still points at this local afterwards, but note_entry is only called from inside
    // nftw.
    return s;
}

// Renders a hostile value for a failure message. It keeps at most the first 60 bytes, writes
// printable ASCII as is and every other byte as \xHH, and adds the full length when the value was
// cut. For example, "a\0b" shows as a\x00b, and the 65536-byte value shows as 60 'A's then
// "...(65536 bytes)".
std::string show(const std::string &value)
{
    std::string out;
    for (unsigned char c : value.substr(0, 60))
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            // Each escape such as "\xFF" is 4 characters plus the terminating NUL, which fits in
            // 8.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    // The length note is added only past 60 bytes, so short values print exactly as escaped.
    return value.size() > 60 ? out + "...(" + std::to_string(value.size()) + " bytes)" : out;
}

// The parameter is an index into BATCHES. gtest builds a new fixture for each test, so each batch
// gets its own scratch folder, canary path and victim outside the unit.
class InjectionTest : public ::testing::TestWithParam<size_t> {
  protected:
    // A folder outside the unit's root. After every case it must contain exactly "victim", so any
    // file a handler creates or deletes there is caught.
    temp_folder scratch{"webmgmt-canary"};
    // Every shell-text value tries to touch this path, and the climbing path ends at it. Its
    // existence after a case means some command or file write reached outside the unit.
    const std::string canary = scratch.path() + "/created";
    // Holds "keep me\n" before each case. One hostile value is its absolute path, so a handler
    // that writes to or truncates a path taken from the form changes this content.
    const std::string victim = scratch.path() + "/victim";

    // The 22 values, built per fixture because several embed this fixture's canary and victim
    // paths. The NUL value needs the explicit length 3; built from a plain C string, it would stop
    // at the NUL.
    std::vector<std::string> hostile_values() const
    {
        return {
            ";touch " + canary,
            "$(touch " + canary + ")",
            "`touch " + canary + "`",
            "|touch " + canary,
            "&& touch " + canary,
            "x' \"y\" \\z",
            "<script>alert(1)</script>",
            "../../../../.." + canary,
            "..",
            "/etc/passwd",
            "monitor_status.json", // a state file of the unit's /tmp
            "--help",              // an option of the tool it reaches
            victim,
            "a\r\nSet-Cookie: x",
            std::string(65536, 'A'),
            std::string("a\0b", 3),
            "\xFF\xFE",
            "//4=", // Base64 of bytes that are not UTF-8 (a login name)
            "-1",
            "4294967296",
            "99999999999999999999",
            "",
        };
    }

    // The request of a row with `field` set to `value` (none when `field`
    // is empty).
    cgi_request request(const test_unit &unit, const injection_row &row, const std::string &cookie,
                        const std::string &field, const std::string &value) const
    {
        // Built in this order: action, the fixed values except the one being replaced, the hostile
        // field, then the service password.
        form_fields form;
        // Checks for a non-empty string by its first character.
        if (*row.action)
            form.push_back({"action", row.action});
        // Dropping the fixed value with the same name means the hostile value replaces it rather
        // than arriving as a second copy, which a handler might read first.
        for (const auto &[name, fixed] : row.fixed)
            if (name != field)
                form.push_back({name, fixed});
        // An empty field, from a row with no fields, adds nothing, so only the fixed values go
        // out. '@' fields change the cookie or file name below instead.
        if (!field.empty() && field[0] != '@')
            form.push_back({field, value});
        // The service program wants its password in "pass". It is read from the unit's own file
        // and cut at the first newline, e.g. "abc\n" gives "abc". Without a newline, find returns
        // npos and the whole content is kept.
        if (row.flags & SERVICE) {
            const std::string password = unit.read_file("/etc/service_password");
            // When "pass" is the hostile field, the value pushed above stands in for the password,
            // so no second "pass" is sent.
            if (field != "pass")
                form.push_back({"pass", password.substr(0, password.find('\n'))});
        }

        cgi_request req;
        // Endpoint rows post one file part named "file". Its name is the hostile value for "@file"
        // and "upload.bin" otherwise, and its content is always the same short line.
        if (*row.path_info) {
            upload_file file{"file", field == "@file" ? value : "upload.bin", "application/octet-stream",
                             "content\n"};
            req = multipart_request(unit.root(), form, {file});
            // Set after the assignment, because multipart_request returns a whole new request that
            // would otherwise overwrite it.
            req.path_info = row.path_info;
        } else {
            // Commands and the service query go out as GET requests carrying the form.
            req = get_request(unit.root(), form);
        }
        // Only the service rows switch the program run; every other row runs the default one set
        // up by the request helpers.
        if (row.flags & SERVICE)
            req.program = WEBMGMT_SETGET_PATH;
        // Set only for rows flagged REFERER, the commandTable rows here.
        if (row.flags & REFERER)
            req.env.push_back("HTTP_REFERER=http://192.168.1.254/index.html");
        // For "@cookie", the hostile value becomes the cookie's value, so header-splitting and
        // long values reach the session lookup. Otherwise the current session is sent, replaced
        // before each case for RELOGIN rows.
        req.env.push_back("HTTP_COOKIE=" + (field == "@cookie" ? COOKIE_PREFIX + value : cookie));
        return req;
    }

    // The plain form of the login, for the rows that need a session again
    // after every case: it spares the key generation.
    std::string plain_login(const test_unit &unit) const
    {
        // Posts the base64 name and password with no keyPath field. The returned cookie replaces
        // the one that logout or reboot made invalid.
        cgi_reply r = run_cgi(get_request(unit.root(), {{"action", "login"},
                                                        {"formusername", base64(ADMIN)},
                                                        {"formpassword", base64(ADMIN_PASSWORD)}}));
        // EXPECT rather than ASSERT, so a failed login is reported while the test goes on. Later
        // cases with the empty cookie then show their own faults.
        EXPECT_FALSE(cookie_of(r).empty()) << "no admin session: " << r.raw;
        return cookie_of(r);
    }

    // The reply's faults; empty when there are none. A reply with no output
    // at all is how a few commands end a refused request.
    static std::string reply_faults(const cgi_reply &reply, bool upload)
    {
        // Each fault is appended as "text; ", so one string can list several.
        std::string faults;
        // An empty reply is judged only by its exit status: status 0 with no output is accepted,
        // as the comment above says.
        if (reply.raw.empty())
            return reply.exit_status == 0 ? "" : "exit status " + std::to_string(reply.exit_status) + "; ";
        if (reply.exit_status != 0)
            faults += "exit status " + std::to_string(reply.exit_status) + "; ";
        // A reply with output must open with a header block.
        if (!reply.has_header_block)
            faults += "no header block; ";
        bool json = false;
        // The value "a\r\nSet-Cookie: x" would yield a header line starting with "Set-Cookie: x",
        // or a bare "x", if its line break reached the headers unescaped.
        for (const std::string &h : reply.headers) {
            if (h.rfind("Set-Cookie: x", 0) == 0 || h == "x")
                faults += "header line from the form: " + h + "; ";
            // Only this exact header marks the body for the JSON check; other replies are judged
            // by status and headers alone.
            json = json || h == "Content-type: text/json";
        }
        // An upload refused for its name says so before the envelope.
        std::string body = reply.body;
        // A prefix test: rfind with position 0 can only match at the start. It applies to endpoint
        // replies only.
        if (upload && body.rfind(INVALID_UPLOAD, 0) == 0)
            body.erase(0, std::strlen(INVALID_UPLOAD));
        // An empty JSON body is accepted. Only a non-empty one must parse.
        if (json && !body.empty()) {
            json_error_t err;
            // JSON_DECODE_ANY lets a bare string, number or literal count as valid, not only an
            // object or array.
            json_ref v(json_loadb(body.data(), body.size(), JSON_DECODE_ANY, &err));
            if (!v)
                faults += std::string("body is not JSON (") + err.text + "); ";
        }
        // Empty when no check found anything.
        return faults;
    }

    // A page request with the session still answers status 0.
    static std::string state_faults(const test_unit &unit, const std::string &cookie)
    {
        // A fixed probe run with the current session after every field. Any non-zero exit,
        // unparsable body or missing status fails it.
        cgi_reply r = run_cgi(session_request(
            unit.root(), cookie, {{"action", "switch_lan_port_setting"}, {"operation", "get_description"}}));
        json_error_t err;
        // Flags 0 allow only an object or array at the top level. Anything else leaves the result
        // null.
        json_ref v(json_loadb(r.body.data(), r.body.size(), 0, &err));
        // json_object_get returns NULL for a non-object, so a null or non-object reply gives a
        // null status instead of a crash.
        json_t *status = json_object_get(json_object_get(v.get(), "response"), "status");
        // Passes only when the reply has response.status and it is the integer 0.
        if (r.exit_status != 0 || !json_is_integer(status) || json_integer_value(status) != 0)
            return "the unit no longer answers a page request: " + r.raw.substr(0, 300);
        return {};
    }
};

TEST_P(InjectionTest, HostileValuesChangeNothingOutsideTheUnitsData)
{
    // GetParam() ranges over 0 to BATCHES.size() - 1, as set by the instantiation below.
    const injection_batch &batch = BATCHES[GetParam()];
    // Written before any case, so the first comparison has a baseline. It is rewritten whenever a
    // case changes it.
    write_text(victim, "keep me\n");
    const std::vector<std::string> values = hostile_values();
    // Counts every request sent, for the summary and the failure message.
    size_t cases = 0;
    // Faults are gathered instead of asserted one by one, so a single run lists every failing case
    // of the batch.
    std::vector<std::string> failures;
    const page_client page; // a fresh unit with the administrator logged in
    const test_unit &unit = page.unit;
    // Copied, because RELOGIN rows replace it with a fresh session.
    std::string cookie = page.admin;
    // ASSERT ends the test if a setup command fails. command[0] is the switchsim subcommand and
    // the rest are its arguments, e.g. {"set", "sys.applyDelay", "0"} runs switchsim("set",
    // {"sys.applyDelay", "0"}).
    for (const std::vector<std::string> &command : batch.setup)
        ASSERT_EQ(unit.switchsim(command[0], std::vector<std::string>(command.begin() + 1, command.end())), 0);
    // Taken after setup, so the setup's own writes are not counted as changes.
    const tree_snapshot before = snapshot(unit.root());
    for (const injection_row &row : batch.rows) {
        // The action, else the endpoint, else "setget", plus the first fixed value, e.g.
        // "switch_lan_stp mstport_get" or "/cfgbackup".
        const std::string name = std::string(*row.action ? row.action : *row.path_info ? row.path_info : "setget") +
                                 (row.fixed.empty() ? "" : " " + row.fixed.front().second);
        std::vector<std::string> fields = row.fields;
        // The single empty field makes the loops below send the row exactly once.
        if (fields.empty())
            fields.push_back(""); // sent once with its fixed values
        for (const std::string &field : fields) {
            // An empty field gets one empty value, so no hostile values are tried for it. A named
            // field gets all 22.
            for (const std::string &value : field.empty() ? std::vector<std::string>{""} : values) {
                // Logout and reboot end the session by design, so each case starts from a new
                // login.
                if (row.flags & RELOGIN)
                    cookie = plain_login(unit);
                cgi_reply reply = run_cgi(request(unit, row, cookie, field, value));
                ++cases;
                // The invalid-upload prefix is allowed only for endpoint rows, which have a
                // path_info.
                std::string faults = reply_faults(reply, *row.path_info != '\0');
                // The canary is removed at once, so the next case starts clean and each creation
                // is blamed on the case that made it. This also happens before the scratch folder
                // check, so it is not reported twice.
                if (access(canary.c_str(), F_OK) == 0) {
                    faults += "the canary file was created; ";
                    unlink(canary.c_str());
                }
                // Restored after a change, so later cases are judged on their own writes.
                if (read_text(victim) != "keep me\n") {
                    faults += "a file outside the unit changed; ";
                    write_text(victim, "keep me\n");
                }
                // Must hold exactly "victim"; any other entry left by a handler is reported.
                if (list_dir(scratch.path()) != std::vector<std::string>{"victim"})
                    faults += "the scratch folder changed; ";
                // Compared with `before`, the state right after setup.
                const tree_snapshot after = snapshot(unit.root());
                if (after != before) {
                    // Lists both new paths and paths whose stamp differs.
                    for (const auto &[path, stamp] : after)
                        if (!before.count(path) || !(before.at(path) == stamp))
                            faults += "changed: " + path + "; ";
                    // Lists paths present before that are now gone.
                    for (const auto &[path, stamp] : before)
                        if (!after.count(path))
                            faults += "removed: " + path + "; ";
                }
                // The failure line names the row, the field and the escaped value, then the
                // faults.
                if (!faults.empty())
                    failures.push_back(name + " " + field + "=" + show(value) + ": " + faults);
            }
            // A fresh session after the field's last value, so the state probe below is not
            // refused for the session this row just ended.
            if (row.flags & RELOGIN)
                cookie = plain_login(unit);
            // Checked once per field, after all its values, not after each case.
            if (std::string f = state_faults(unit, cookie); !f.empty())
                failures.push_back(name + " after " + field + ": " + f);
        }
    }
    // A failure means the unit's stored configuration no longer loads after the batch.
    std::string dump;
    EXPECT_EQ(unit.switchsim("dump", {}, &dump), 0) << "the store no longer reads";
    json_error_t err;
    // The session table must still parse as a JSON object after every value sent through cookies
    // and logins.
    json_ref sessions(json_load_file(unit.path("/var/session.json").c_str(), 0, &err));
    EXPECT_TRUE(json_is_object(sessions.get())) << "the session table is no longer a JSON object";
    std::string all;
    for (const std::string &f : failures)
        all += f + "\n";
    // One expectation carries every collected message, preceded by the failure and case counts.
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << " cases failed:\n" << all;
    // Printed whether or not the batch passed, giving each batch's case count in the test log.
    std::printf("[ injection ] %s: %zu cases, %zu failures\n", batch.name, cases, failures.size());
}

// One test per batch. Each is named by its batch's name, e.g.
// Batches/InjectionTest.HostileValuesChangeNothingOutsideTheUnitsData/Logout.
INSTANTIATE_TEST_SUITE_P(Batches, InjectionTest, ::testing::Range<size_t>(0, BATCHES.size()),
                         [](const ::testing::TestParamInfo<size_t> &batch) { return BATCHES[batch.param].name; });

} // namespace
