#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the wake-on-LAN script: records how it was run; quiet, as the
# tool is when it succeeds.
stand_in /etc/ether-wake.sh '' "$@"
