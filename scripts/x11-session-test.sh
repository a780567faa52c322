#!/usr/bin/env bash
# Drives the real program on a virtual X screen with real key and mouse events (xdotool).
#   x11-session-test.sh PROGRAM command   types a command word and Enter, quits through the
#                                         menu; passes when the log shows the command ran, the
#                                         program exited with status 0 and the CAD module
#                                         wrote its settings on the way out
#   x11-session-test.sh PROGRAM cycles N  N starts and quits in a row, each with status 0
#   x11-session-test.sh PROGRAM stavixmenu
#                                         opens a project, "Stavix" -> "Sondaggi" (the points
#                                         book opens), then clicks "Stavix" again: its menu is
#                                         the window under the pointer, not the book
# Run it on a virtual X screen (ctest runs it under scripts/xvfb-free.sh); it makes its own
# home folder so nothing of the user's is read or written.
set -uo pipefail

program=$(realpath "$1")
mode=$2
cycles=${3:-1}
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under scripts/xvfb-free.sh"; exit 2; }
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-deps.sh)"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="kelvast.commands.info=true"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
# A build with the leak checker reports what the system's desktop bus library keeps.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$(realpath "$0")")/lsan-system.supp"

fail() { echo "FAIL: $*"; [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log"; exit 1; }

# Windows are looked for among this run's own (by process number): on a busy machine the X
# server may still list the window of the run before. A window that no longer exists is looked
# for again.
refind() {
  xdotool getwindowname "$window" >/dev/null 2>&1 && return
  local found
  found=$(xdotool search --all --onlyvisible --pid "$pid" --name '^VIATRIX  2026.*VIATRIX  2026' 2>/dev/null | head -n 1)
  [ -n "$found" ] || found=$(xdotool search --all --onlyvisible --pid "$pid" --name '^VIATRIX' 2>/dev/null | head -n 1)
  [ -n "$found" ] && window=$found
}

# Starts the program, waits for its window (ID in $window) and gives it the keyboard.
start() {
  "$program" "$@" >"$work/log" 2>&1 &
  pid=$!
  # Polled rather than waited for with --sync: a window that goes away while xdotool looks at it
  # (the splash screen) makes xdotool give up at once with an X error.
  window=""
  local deadline=$((SECONDS + 60))
  while [ -z "$window" ] && [ $SECONDS -lt $deadline ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
    window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^VIATRIX' 2>/dev/null | head -n 1)
    [ -n "$window" ] || sleep 0.2
  done
  [ -n "$window" ] || { kill "$pid" 2>/dev/null; fail "no window within 60 s"; }
  # The CAD host comes up at the first idle moment: its title joins the frame's.
  for _ in $(seq 1 100); do
    refind
    xdotool getwindowname "$window" 2>/dev/null | grep -q 'VIATRIX  2026.*VIATRIX  2026' && break
    sleep 0.1
  done
  sleep 0.5
  # The text window is shown minimised at the first idle moment; a screen without a window
  # manager shows it as a normal window over the main window's menu: the main window goes on top.
  xdotool windowraise "$window" 2>/dev/null || true
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# Progetto -> Esci with the mouse and the menu's keys, then the exit status. A busy machine may
# map the menu late and lose the keys: the gesture is repeated (after Esc) until the program
# ends, for at most 60 s.
quit() {
  local tries=0 waited
  while kill -0 "$pid" 2>/dev/null; do
    [ $tries -lt 12 ] || { kill -9 "$pid" 2>/dev/null; fail "still running after $tries tries of Esci"; }
    tries=$((tries + 1))
    refind
    xdotool key --clearmodifiers Escape
    xdotool windowraise "$window" 2>/dev/null || true
    xdotool mousemove --window "$window" 40 8 click 1
    sleep 0.5
    xdotool key --clearmodifiers Up Return
    waited=0
    while kill -0 "$pid" 2>/dev/null && [ $waited -lt 50 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
  done
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
}

case "$mode" in
command)
  start
  xdotool type --delay 50 regen
  xdotool key Return
  sleep 0.5
  quit
  grep -q 'REGEN -> CommandRedraw' "$work/log" || fail "the typed command did not run"
  find "$HOME" -name Kelvast.ini | grep -q . || fail "the CAD module did not end (no Kelvast.ini)"
  ;;
cycles)
  for i in $(seq 1 "$cycles"); do
    start
    quit
    grep -qi 'AddressSanitizer\|malloc\|double free\|corrupted' "$work/log" && fail "cycle $i: $(cat "$work/log")"
  done
  ;;
stavixmenu)
  mkdir -p "$work/p"
  : >"$work/p/rilievo.TOP"
  start "$work/p/rilievo.TOP"
  # The empty project is said to come from an older version (OK), then its preferences come up
  # (closed with Escape).
  prefs=""
  for _ in $(seq 1 100); do
    box=$(xdotool search --onlyvisible --name '^Viatrix - N.R.P.' 2>/dev/null | head -n 1)
    if [ -n "$box" ]; then
      xdotool windowfocus --sync "$box" 2>/dev/null; xdotool key --clearmodifiers Return
    fi
    prefs=$(xdotool search --onlyvisible --name '^Preferenze' 2>/dev/null | head -n 1)
    [ -n "$prefs" ] && break
    sleep 0.2
  done
  [ -n "$prefs" ] || { kill "$pid"; fail "no preferences after opening the project"; }
  xdotool windowfocus --sync "$prefs" 2>/dev/null; xdotool key --clearmodifiers Escape
  sleep 1
  # "Stavix" is the seventh title of the menu bar, its first item "Sondaggi".
  xdotool mousemove --window "$window" 349 8 click 1
  sleep 1
  xdotool mousemove --window "$window" 385 28 click 1
  book=""
  for _ in $(seq 1 50); do
    book=$(xdotool search --onlyvisible --name '^Coordinate cartesiane' 2>/dev/null | head -n 1)
    [ -n "$book" ] && break
    sleep 0.2
  done
  [ -n "$book" ] || { kill "$pid"; fail "Sondaggi did not open the points book"; }
  sleep 1
  xdotool mousemove --window "$window" 349 8 click 1
  sleep 1
  xdotool mousemove --window "$window" 400 28
  sleep 0.5
  under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
  name=$(xdotool getwindowname "$under" 2>/dev/null)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  case "$name" in
    "Coordinate cartesiane"*) fail "the Stavix menu opened under the points book" ;;
    VIATRIX*) fail "the Stavix menu did not open" ;;
  esac
  ;;
*)
  echo "unknown mode $mode"
  exit 2
  ;;
esac
echo "ok"
