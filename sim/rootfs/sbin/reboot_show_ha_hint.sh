#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the high-availability restart hint: records how it was run; quiet, as the
# tool is when it succeeds.
stand_in /sbin/reboot_show_ha_hint.sh '' "$@"
