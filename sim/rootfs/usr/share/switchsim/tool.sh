# Shared part of the stand-in firmware tools of a simulated unit; sourced by
# each tool after it has checked SWITCH_ROOT.

SIM_LOG="$SWITCH_ROOT/var/sim/tools.log"
SIM_SWITCHSIM="$SWITCH_ROOT/usr/sbin/switchsim"

# record SYSTEM_PATH ARGS...: one line in tools.log, the path and each
# argument separated by TAB, written with a single write so that concurrent
# tools do not mix their lines. The trailing "x" keeps line ends inside the
# last argument from being stripped by the command substitution.
record() {
    sim_line=$(printf '%s' "$1"; shift; for sim_a in "$@"; do printf '\t%s' "$sim_a"; done; printf 'x')
    printf '%s\n' "${sim_line%x}" >>"$SIM_LOG"
}

# stand_in SYSTEM_PATH LINE ARGS...: the whole of a stand-in that only
# shows something: records how it was run and prints LINE (nothing when LINE
# is empty, as a tool that succeeds quietly).
stand_in() {
    sim_path=$1
    sim_text=$2
    shift 2
    record "$sim_path" "$@"
    [ -z "$sim_text" ] || printf '%s\n' "$sim_text"
}

# host_utility NAME ARGS...: becomes the host's own utility NAME (searched
# outside the unit's tool folders), with ARGS as given.
host_utility() {
    PATH=/usr/bin:/bin exec "$@"
}

# replace_file PATH: standard input becomes the file at once (a temporary
# file in the same folder, renamed over it).
replace_file() {
    sim_tmp="$1.tmp.$$"
    cat >"$sim_tmp" && mv -f "$sim_tmp" "$1" || { rm -f "$sim_tmp"; return 1; }
}

# fake_ping SYSTEM_PATH ARGS...: a transcript of "ping -c COUNT -i INTERVAL
# HOST" without sending anything. Hosts in 192.0.2.0/24 and the name
# "unreachable.invalid" do not answer.
fake_ping() {
    sim_count=4
    sim_host=
    shift
    while [ $# -gt 0 ]; do
        case $1 in
        -c) sim_count=$2; shift 2 || break ;;
        -i | -W | -w | -s | -t | -I) shift 2 || break ;;
        -*) shift ;;
        *) sim_host=$1; shift ;;
        esac
    done
    case $sim_count in
    '' | *[!0-9]*) echo "ping: invalid count: '$sim_count'" >&2; return 2 ;;
    esac
    if [ -z "$sim_host" ]; then
        echo 'ping: usage error: Destination address required' >&2
        return 2
    fi
    # A bounded transcript, whatever count was asked for.
    [ "$sim_count" -gt 100 ] && sim_count=100
    [ "$sim_count" -lt 1 ] && sim_count=1
    case $sim_host in
    unreachable.invalid)
        echo "ping: $sim_host: Name or service not known"
        return 1 ;;
    192.0.2.*)
        echo "PING $sim_host ($sim_host) 56(84) bytes of data."
        echo "From 192.168.1.254 icmp_seq=1 Destination Host Unreachable"
        echo
        echo "--- $sim_host ping statistics ---"
        echo "$sim_count packets transmitted, 0 received, +1 errors, 100% packet loss, time 0ms"
        return 1 ;;
    esac
    echo "PING $sim_host ($sim_host) 56(84) bytes of data."
    sim_i=1
    while [ "$sim_i" -le "$sim_count" ]; do
        echo "64 bytes from $sim_host: icmp_seq=$sim_i ttl=64 time=0.$((40 + sim_i % 10)) ms"
        sim_i=$((sim_i + 1))
    done
    echo
    echo "--- $sim_host ping statistics ---"
    echo "$sim_count packets transmitted, $sim_count received, 0% packet loss, time 0ms"
    echo "rtt min/avg/max/mdev = 0.041/0.045/0.049/0.003 ms"
    return 0
}
