// Process entry and command dispatch.
#include "frontend/commands.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/diagnostic_commands.h"
#include "frontend/headers.h"
#include "frontend/pending.h"
#include "frontend/request.h"
#include "frontend/status.h"
#include "frontend/system_commands.h"
#include "maintenance/backup.h"
#include "maintenance/images.h"
#include "maintenance/reset.h"
#include "maintenance/uploads.h"
#include "pages/switching/vlan.h"
#include "pages/switching/igmp.h"
#include "pages/switching/lag.h"
#include "pages/switching/mirror.h"
#include "pages/switching/port_setting.h"
#include "pages/qos_poe/poe_general.h"
#include "pages/qos_poe/poe_log.h"
#include "pages/qos_poe/poe_schedule.h"
#include "pages/switching/stp.h"
#include "pages/qos_poe/qos_general.h"
#include "pages/security/acl.h"
#include "pages/security/aaa.h"
#include "pages/security/guards.h"
#include "pages/security/auth.h"
#include "pages/security/radius.h"
#include "pages/security/tacacsplus.h"
#include "pages/status/dashboard.h"
#include "pages/status/port_statistics.h"
#include "pages/system/account.h"
#include "pages/system/dual_image.h"
#include "pages/system/snmp.h"
#include "pages/system/syslog.h"
#include "pages/system/timedate.h"
#include "pages/system/management.h"
#include "service/service.h"
#include "session/auth.h"
#include "session/login.h"

namespace {

// In the order the browser's commands are looked up; the first row of a name
// wins.
constexpr command_row items[] = {
    {"status_system_interface", status_system_interface, jsonHeader},
    {"jsonstatus", jsonstatus, jsonHeader},
    // Writes its own header.
    {"langlist", langlist, noHeader},
    {"get_validation_code", get_validation_code, plainHeader},
    {"get_RSA_Key", get_RSA_Key, plainHeader},
    // Raw command output: plain text.
    {"commandTable", commandTable, plainHeader},
    {"reboot", reboot, htmlHeader},
    {"status_init", status_init, jsonHeader},
    {"doWebBackup", doWebBackup, noHeader},
    {"get_sysloglist", get_sysloglist, jsonHeader},
    {"system_dual_image", system_dual_image, jsonHeader},
    {"system_snmp", system_snmp, jsonHeader},
    {"system_timedate", system_timedate, jsonHeader},
    {"getSyslogFile", getSyslogFile, zipHeader},
    {"pingtrace", pingtrace, htmlHeader},
    {"login", login, noHeader},
    {"logout", logout, noHeader},
    {"set_timeout", set_timeout, jsonHeader},
    {"is_default_pw", is_default_pw, plainHeader},
    {"verifyImg", verifyImg, jsonHeader},
    {"autodiscovery_clear", autodiscovery_clear, jsonHeader},
    {"autodiscovery_account", autodiscovery_account, jsonHeader},
    {"polling_session", polling_session, jsonHeader},
    {"get_ui_model", get_ui_model, htmlHeader},
    {"get_items", get_items, jsonHeader},
    {"get_serial_number", get_serial_number, htmlHeader},
    {"get_loader_version", get_loader_version, htmlHeader},
    {"system_show_sdn", system_show_sdn, htmlHeader},
    {"system_support_stacking", system_support_stacking, htmlHeader},
    {"error_code_get_message", error_code_get_message, jsonHeader},
    {"error_code_dialog", error_code_dialog, jsonHeader},
    {"json_leds_status", json_leds_status, jsonHeader},
    {"ipbindmacs_exist", ipbindmacs_exist, htmlHeader},
    {"diag_syslog_init_logging_filter", diag_syslog_init_logging_filter, jsonHeader},
    {"diag_syslog_set_logging_filter", diag_syslog_set_logging_filter, jsonHeader},
    {"diag_syslog_get_logging_message", diag_syslog_get_logging_message, jsonHeader},
    {"diag_syslog_del", diag_syslog_del, jsonHeader},
    {"diag_syslog_log_setting_get", diag_syslog_log_setting_get, jsonHeader},
    {"diag_syslog_log_setting_set", diag_syslog_log_setting_set, jsonHeader},
    {"diag_syslog_local_logging_init", diag_syslog_local_logging_init, jsonHeader},
    {"diag_syslog_local_logging_status_get", diag_syslog_local_logging_status_get, jsonHeader},
    {"diag_syslog_local_logging_set", diag_syslog_local_logging_set, jsonHeader},
    {"diag_syslog_local_logging_delete", diag_syslog_local_logging_delete, jsonHeader},
    {"diag_syslog_remote_logging_init", diag_syslog_remote_logging_init, jsonHeader},
    {"diag_syslog_remote_logging_set", diag_syslog_remote_logging_set, jsonHeader},
    {"switch_vlan_create_vlan", switch_vlan_create_vlan, jsonHeader},
    {"switch_vlan_get_vlan", switch_vlan_get_vlan, jsonHeader},
    {"switch_vlan_edit_name", switch_vlan_edit_name, jsonHeader},
    {"switch_lan_lag_setting", switch_lan_lag_setting, jsonHeader},
    {"switch_lan_mirror", switch_lan_mirror, jsonHeader},
    {"switch_lan_lag_port_setting", switch_lan_lag_port_setting, jsonHeader},
    {"switch_lan_lag_management", switch_lan_lag_management, jsonHeader},
    {"switch_lan_lacp_setting", switch_lan_lacp_setting, jsonHeader},
    {"switch_lan_lacp_port_setting", switch_lan_lacp_port_setting, jsonHeader},
    {"switch_lan_port_setting", switch_lan_port_setting, jsonHeader},
    {"switch_lan_stp", switch_lan_stp, jsonHeader},
    {"system_account", system_account, jsonHeader},
    {"switch_lan_ipv4_address", switch_lan_ipv4_address, jsonHeader},
    {"switch_lan_ipv6_address", switch_lan_ipv6_address, jsonHeader},
    {"switch_lan_management_vlan", switch_lan_management_vlan, jsonHeader},
    {"switch_lan_management_ipvlan", switch_lan_management_ipvlan, jsonHeader},
    {"qos_genreal_qos_properties", qos_genreal_qos_properties, jsonHeader},
    {"qos_genreal_port_settings", qos_genreal_port_settings, jsonHeader},
    {"qos_genreal_queue_settings", qos_genreal_queue_settings, jsonHeader},
    {"qos_genreal_cos_mapping", qos_genreal_cos_mapping, jsonHeader},
    {"qos_genreal_dscp_mapping", qos_genreal_dscp_mapping, jsonHeader},
    {"qos_genreal_ipp_mapping", qos_genreal_ipp_mapping, jsonHeader},
    {"poe_general_setup", poe_general_setup, jsonHeader},
    {"poe_status", poe_status, jsonHeader},
    {"poe_schedule_profile", poe_schedule_profile, jsonHeader},
    {"poe_port_scheduling", poe_port_scheduling, jsonHeader},
    {"poe_log", poe_log, jsonHeader},
    {"poe_alert", poe_alert, jsonHeader},
    {"dashboard_portstatus", dashboard_portstatus, jsonHeader},
    {"dashboard_portsetting", dashboard_portsetting, jsonHeader},
    {"status_port_statistics", status_port_statistics, jsonHeader},
    {"status_port_bandwidth_get_status", status_port_bandwidth_get_status, jsonHeader},
    {"system_profile", system_profile, jsonHeader},
    {"switch_lan_vlanmanagement", switch_lan_vlanmanagement, jsonHeader},
    {"acl_general_setup", acl_general_setup, jsonHeader},
    {"switch_lan_igmp_properties", switch_lan_igmp_properties, jsonHeader},
    {"switch_lan_igmp_setting", switch_lan_igmp_setting, jsonHeader},
    {"switch_lan_igmp_querier_setting", switch_lan_igmp_querier_setting, jsonHeader},
    {"switch_lan_igmp_static_group", switch_lan_igmp_static_group, jsonHeader},
    {"switch_lan_igmp_group_table", switch_lan_igmp_group_table, jsonHeader},
    {"switch_lan_igmp_router_table", switch_lan_igmp_router_table, jsonHeader},
    {"security_tacacsplus", security_tacacsplus, jsonHeader},
    {"security_radius", security_radius, jsonHeader},
    {"security_AAA", security_AAA, jsonHeader},
    {"security_ds", security_ds, jsonHeader},
    {"security_dai", security_dai, jsonHeader},
    {"security_ipsg", security_ipsg, jsonHeader},
    {"security_auth", security_auth, jsonHeader},
};

// The upload and download endpoints chosen by PATH_INFO, in the order they
// are compared. The header is written before the caller's level is tested;
// the handler runs only for an administrator (exactly level 7). Uploaded
// files are written only for an upload endpoint and only then; any other
// request's body files are read and dropped.
struct endpoint_row {
    // Compared whole with strcmp against PATH_INFO, so a path with any extra suffix, such as a
    // trailing slash, matches no row.
    const char *path;
    void (*header)(); // nullptr: the handler writes its own
    // webmgmt_main ignores the returned value; the browser sees only what the handler printed.
    int (*handler)();
    bool upload; // reads an uploaded file
};
// The six paths are distinct, so at most one row can match and their order changes nothing.
constexpr endpoint_row endpoints[] = {
    {"/fwupgrade", jsonHeader, fwupgrade, true},
    {"/cfgimport", jsonHeader, cfgimport, true},
    {"/cfgbackup", nullptr, cfgbackup, false},
    {"/vpnCfgUpload", jsonHeader, vpnCfgUpload, true},
    {"/sshKeyUpload", jsonHeader, sshKeyUpload, true},
    {"/DHCP_BItM", jsonHeader, DHCP_BItM, true},
};

// Returns the text after the last '/', the whole string when there is none, and "" for null:
// "/cgi-bin/setget.cgi" gives "setget.cgi".
const char *base_name(const char *path)
{
    if (!path)
        return "";
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

// The span views the static table itself, one element per row, and stays valid for the life of the
// process.
std::span<const command_row> command_table()
{
    return items;
}

// A linear strcmp scan on every call; the null check keeps a missing name from ever reaching
// strcmp.
const command_row *getHashItem(const char *name)
{
    if (!name)
        return nullptr;
    for (const command_row &row : items)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

// Three ways in, tried in order: the name the program was started under, then PATH_INFO, then the
// form's "action" field. A request matching none of them writes nothing at all, yet the parsed
// request is still freed.
int webmgmt_main(int argc, char **argv, char **envp)
{
    // Both are set before any header writer or handler runs; cgi is cleared again once the request
    // is done.
    cgi = cgiInit(argc, argv, envp);
    cgienv = envp;

    // The same program serves this endpoint when started under that name; with argc 0 the name is
    // empty and the other cases are tried.
    if (std::strcmp(base_name(argc > 0 ? argv[0] : nullptr), "setget.cgi") == 0) {
        // The service query endpoint answers in plain text.
        plainHeader();
        service_query();
    } else if (const char *path_info = std::getenv("PATH_INFO")) {
        const endpoint_row *endpoint = nullptr;
        // The first row whose path equals PATH_INFO exactly; the break keeps that row.
        for (const endpoint_row &row : endpoints)
            if (std::strcmp(row.path, path_info) == 0) {
                endpoint = &row;
                break;
            }
        // An unknown path gets only cgiHeader's output, and no handler runs.
        if (!endpoint) {
            cgiHeader();
        } else {
            // Since this precedes check_authUser, a caller below administrator still receives this
            // header, followed by an empty body.
            if (endpoint->header)
                endpoint->header();
            if (check_authUser() == LEVEL_ADMIN) {
                if (endpoint->upload)
                    cgiAllowFiles(cgi);
                endpoint->handler();
            }
        }
    } else if (const char *action = form_value("action")) {
        // The row's header writer runs before its handler, and noHeader rows leave the header to
        // the handler. No level is checked here; commandTable, for one, checks the caller's level
        // itself.
        if (const command_row *row = getHashItem(action)) {
            row->header();
            row->handler();
        } else {
            // An unknown action gets cgiHeader's output and nothing else.
            cgiHeader();
        }
    }

    // Flushed before cgiFree, so the whole response is written before the parsed request is
    // released.
    std::fflush(stdout);
    cgiFree(cgi);
    // Clearing the global keeps later code from reaching the freed request.
    cgi = nullptr;
    // Every path returns 0; the outcome reaches the browser only through the response.
    return 0;
}
