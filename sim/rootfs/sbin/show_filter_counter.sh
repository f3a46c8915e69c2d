#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the filter counters of one kind (IPF, IP6F, APPF, URLF):
# records how it was run and prints an empty counter.
record /sbin/show_filter_counter.sh "$@"
echo "$1 0"
