#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the signature update: records how it was run and prints one line.
stand_in /sbin/force_update_all.sh 'Already up to date' "$@"
