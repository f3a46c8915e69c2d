// The dashboard's page commands: the front-panel overview of every port, the
// quick editor of one port, and the system identification texts.
#pragma once

int dashboard_portstatus();
int dashboard_portsetting();
int system_profile();
