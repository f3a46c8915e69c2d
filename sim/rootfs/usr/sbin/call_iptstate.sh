#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the connection list of one kind (nat, local, openport, vpn):
# records how it was run and prints one connection.
record /usr/sbin/call_iptstate.sh "$@"
echo "tcp 192.168.1.100:51234 192.168.1.254:443 ESTABLISHED $1"
