#!/bin/sh
: "${SWITCH_ROOT:?SWITCH_ROOT is not set}"
. "$SWITCH_ROOT/usr/share/switchsim/tool.sh"
# Stand-in for the interface status script: rebuilds var/status_system_interface
# (usage: status_system_interface.sh [OPTION] json).
record /sbin/status_system_interface.sh "$@"
version=$(head -n 1 "$SWITCH_ROOT/etc/version" 2>/dev/null)
uptime=$(cut -d . -f 1 "$SWITCH_ROOT/proc/uptime" 2>/dev/null)
{
    printf '{"system": [{"section": "general", "model": "SWS-2804P", "firmware": "%s", "uptime": %d}], "ports": [' "${version:-1.0.0.1}" "${uptime:-0}"
    port=1
    while [ $port -le 28 ]; do
        [ $port -gt 1 ] && printf ', '
        link=down
        [ $port -le 2 ] && link=up
        printf '{"section": "GE%d", "link": "%s"}' $port $link
        port=$((port + 1))
    done
    printf ']}\n'
} | replace_file "$SWITCH_ROOT/var/status_system_interface" || exit 1
exit 0
