// The access control list page: the named lists of the three types (MAC,
// IPv4, IPv6), the entries of each list and the lists bound to the ports.
#pragma once

int acl_general_setup();
