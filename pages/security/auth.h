// The port authentication page: the authentication types (802.1X,
// MAC-based), guest VLAN and RADIUS user-name format of the unit, the
// properties and timers of each port, the local MAC accounts, the current
// sessions and RADIUS accounting.
#pragma once

int security_auth();
