// The port settings page: copper and fiber port lists, port descriptions,
// and the change of one port or of a set of ports.
#pragma once

int switch_lan_port_setting();
