#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the clock script: records how it was run and prints the
# unit's date and time ("sec": seconds since 1970).
record /usr/sbin/date1.sh "$@"
if [ "$1" = sec ]; then
    PATH=/usr/bin:/bin date +%s
else
    PATH=/usr/bin:/bin date '+%Y-%m-%d %H:%M:%S'
fi
