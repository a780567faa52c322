#!/usr/bin/env bash
# Runs a command on the current X display ($DISPLAY) with the openbox window manager running,
# as a user's desktop has one: windows get frames and are placed by the manager. The manager is
# started first and waited for (it runs its --startup command once it manages the screen), and
# ended after the command. The command's status is the script's.
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: $0 command [arguments]" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "no X display (DISPLAY is empty)" >&2; exit 2; }
command -v openbox >/dev/null || { echo "openbox is not installed (scripts/install-deps.sh)" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/tvx-openbox.XXXXXX") || exit 2
pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM INT
# No session manager, and the system's configuration: a user's own settings never take part.
XDG_CONFIG_HOME="$dir" openbox --sm-disable --startup "touch $dir/ready" >"$dir/log" 2>&1 &
pid=$!
for _ in $(seq 1 400); do
  [ -e "$dir/ready" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "openbox did not start:" >&2
    sed 's/^/  /' "$dir/log" >&2
    exit 2
  fi
  sleep 0.05
done
[ -e "$dir/ready" ] || { echo "openbox did not take the screen within 20 s" >&2; exit 2; }
"$@"
exit $?
