// The system log commands: the log viewer (its filter, the messages, clearing
// the viewed file), logging on or off, the local targets and the remote
// servers. Each command is one action; the reading ones answer JSON, the
// changing ones print nothing after the header.
#pragma once

int diag_syslog_init_logging_filter();
int diag_syslog_set_logging_filter();
int diag_syslog_get_logging_message();
int diag_syslog_del();
int diag_syslog_log_setting_get();
int diag_syslog_log_setting_set();
int diag_syslog_local_logging_init();
int diag_syslog_local_logging_status_get();
int diag_syslog_local_logging_set();
int diag_syslog_local_logging_delete();
int diag_syslog_remote_logging_init();
int diag_syslog_remote_logging_set();
