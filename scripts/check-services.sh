#!/usr/bin/env bash
# Runs scripts/install-deps.sh (with its argument, "test" by default) and
# lists what the install left behind that serves or starts on its own: the
# new listening sockets, the new enabled systemd units and init-script
# start links, and the new daemons (children of the init process). Prints "none" under each heading when
# the install added nothing there, and exits 1 when it added anything.
#   scripts/check-services.sh [run|test]
set -euo pipefail
cd "$(dirname "$0")/.."

listeners() {
  # Listening TCP sockets and bound UDP sockets, as protocol and port.
  local f state
  for f in /proc/net/tcp /proc/net/tcp6 /proc/net/udp /proc/net/udp6; do
    [ -r "$f" ] || continue
    state=0A
    case "$f" in */udp*) state=07 ;; esac
    awk -v p="${f##*/}" -v s="$state" '
      function hex(h,   i, n) {
        n = 0
        for (i = 1; i <= length(h); i++) n = n * 16 + index("0123456789ABCDEF", substr(h, i, 1)) - 1
        return n
      }
      NR > 1 && $4 == s { split($2, a, ":"); print p, hex(a[2]) }' "$f"
  done
}

enabled_units() {
  local d
  for d in /etc/systemd/system/*.wants /lib/systemd/system/*.wants; do
    [ -d "$d" ] && find "$d" -maxdepth 1 -type l -printf '%h/%f\n'
  done
  for d in /etc/rc2.d /etc/rc3.d /etc/rc4.d /etc/rc5.d /etc/rcS.d; do
    [ -d "$d" ] && find "$d" -maxdepth 1 -name 'S*' -printf '%h/%f\n'
  done
  true
}

processes() {
  # Daemons: processes whose parent is the init process.
  ps -eo ppid=,comm= | awk '$1 == 1 { print $2 }' | sort -u
}

snapshot() {
  listeners | sort -u >"$1/listeners"
  enabled_units | sort -u >"$1/units"
  processes >"$1/processes"
}

before=$(mktemp -d)
after=$(mktemp -d)
trap 'rm -rf "$before" "$after"' EXIT

snapshot "$before"
bash scripts/install-deps.sh "${1:-test}"
# Give anything that was started a moment to bind its port.
sleep 2
snapshot "$after"

added=0
for what in listeners units processes; do
  echo "== new $what"
  new=$(comm -13 "$before/$what" "$after/$what")
  if [ -n "$new" ]; then
    echo "$new"
    added=1
  else
    echo "none"
  fi
done
exit $added
