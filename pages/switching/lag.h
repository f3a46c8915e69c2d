// The link aggregation and LACP pages: the load-balancing algorithm, the
// port parameters of the groups, their members, and the LACP settings of the
// unit and of each port.
#pragma once

int switch_lan_lag_setting();
int switch_lan_lag_port_setting();
int switch_lan_lag_management();
int switch_lan_lacp_setting();
int switch_lan_lacp_port_setting();
