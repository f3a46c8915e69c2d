// The small system commands of the command table: version and model queries,
// status file readers, stored system logs, ping, storage volumes and the
// discovered-device table. Each reads its own form values and writes its own
// reply after the table's header.
#pragma once

// frontend/system_commands.cpp
int langlist();
int get_serial_number();
int get_loader_version();
int get_ui_model();
int system_show_sdn();
int system_support_stacking();
int json_leds_status();
int get_items();
int ipbindmacs_exist();
int get_sysloglist();
int getSyslogFile();
int pingtrace();
int autodiscovery_clear();
int autodiscovery_account();

// frontend/status_commands.cpp
int status_init();
int status_system_interface();
int jsonstatus();
