#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the IPv6 neighbour list: records how it was run and prints one line.
stand_in /etc/status_neighbor6.sh 'fe80::ff:fe00:100 dev eth0 lladdr 02:00:00:00:01:00 REACHABLE' "$@"
