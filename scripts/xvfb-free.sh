#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own and ends the screen after it. The X server
# picks a free display number itself (-displayfd), so runs started together on one machine (two
# test suites at once) never meet on one display, as two `xvfb-run -a` can. The screen is
# TVX_XVFB_SCREEN (1280x800x24 unless set). The server does not reset when its last client
# leaves (-noreset): a program started again at that moment, as the start-and-quit test does
# twenty times, could otherwise find it closing down and fail to connect. The command's status
# is the script's.
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: $0 command [arguments]" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/tvx-xvfb.XXXXXX") || exit 2
pid=
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM INT
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${TVX_XVFB_SCREEN:-1280x800x24}" 3>"$dir/display" >"$dir/log" 2>&1 &
pid=$!
# The server writes its display number once it takes connections.
for _ in $(seq 1 600); do
  [ "$(wc -l <"$dir/display")" -ge 1 ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the virtual X screen did not start:" >&2
    sed 's/^/  /' "$dir/log" >&2
    exit 2
  fi
  sleep 0.05
done
number=$(head -n 1 "$dir/display")
[ -n "$number" ] || { echo "the virtual X screen gave no display number within 30 s" >&2; exit 2; }
DISPLAY=":$number" "$@"
exit $?
