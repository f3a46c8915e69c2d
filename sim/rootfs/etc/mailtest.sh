#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the test mail: records how it was run and prints one line.
stand_in /etc/mailtest.sh 'Mail sent' "$@"
