#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the DHCP lease list: records how it was run and prints one line.
stand_in /usr/sbin/dhcp_session.sh '192.168.1.100 02:00:00:00:01:00 host-100 86400' "$@"
