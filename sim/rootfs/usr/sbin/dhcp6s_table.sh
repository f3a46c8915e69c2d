#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the DHCPv6 lease list: records how it was run and prints one line.
stand_in /usr/sbin/dhcp6s_table.sh '2001:db8::100 00:03:00:01:02:00:00:00:01:00 86400' "$@"
