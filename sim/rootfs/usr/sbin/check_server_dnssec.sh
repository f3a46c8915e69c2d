#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the DNSSEC check: records how it was run and prints one line.
stand_in /usr/sbin/check_server_dnssec.sh 'DNSSEC OK' "$@"
