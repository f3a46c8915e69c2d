#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the network interface script: rebuilds var/network_interface.json
# (usage: network_interface.sh [OPTION] json).
record /sbin/network_interface.sh "$@"
printf '%s\n' '{"interface": [{"section": "lan", "ip": "192.168.1.254", "mask": "255.255.255.0", "gateway": "192.168.1.1", "mac": "02:53:57:00:00:01"}]}' |
    replace_file "$SWITCH_ROOT/var/network_interface.json" || exit 1
exit 0
