#!/usr/bin/env bash
# run-demo.sh's screenshot names and its reading of the viewer's exit status,
# that status taken from the real viewer quit with a key in a real window,
# and the screenshot tool it takes its picture with, on that window:
#   run_demo_test.sh COMMON_SH VIEWER FACTS_SH WINDOW_SHOT
set -uo pipefail
. "$1"
viewer=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
# The window's title, as the viewer's texts define it.
. "$3"
title=$ORVALIS_WINDOW_TITLE
# The waits below are the plain build's; a slower build's factor stretches them.
factor=${ORVALIS_TIME_FACTOR:-1}
. "$(dirname "$0")/support/shell_test.sh"

# Quits the viewer PID with q in its WINDOW. A window just mapped on a busy
# display may not take the focus at once, so it is tried again for a while;
# a viewer that cannot be reached is ended rather than waited for.
quit_viewer() {
  local tries=0
  until xdotool windowfocus --sync "$1" key --clearmodifiers q 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -ge $((50 * factor)) ]; then
      fail "the viewer's window did not take the focus for q"
      kill "$2" 2>/dev/null
      return
    fi
    sleep 0.2
  done
}

# Named after the time, and a second run in the same second takes the next free name.
for want in orvalis-demo-2026-12-17-091530.png orvalis-demo-2026-12-17-091530-2.png \
            orvalis-demo-2026-12-17-091530-3.png; do
  got=$(screenshot_path "$scratch" 2026-12-17-091530)
  [ "$got" = "$scratch/$want" ] || fail "screenshot_path gave $got, want $scratch/$want"
  touch "$got"
done
now=$(screenshot_path "$scratch")
[[ $(basename "$now") =~ ^orvalis-demo-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.png$ ]] ||
  fail "screenshot_path without a stamp gave $now"

# The viewer's status: a quit key's 1 is the user's end; the toolkit's own
# failure, and any other status, stay failures.
: >"$scratch/quiet"
echo "face3.tga: not found (No such file or directory); put it in /x, the folder the viewer starts in" \
  >"$scratch/reasons"
echo "freeglut (orvalis-demo): failed to open display ':9'" >"$scratch/toolkit"
while read -r status errors want said; do
  message=$(viewer_exit_status "$status" "$scratch/$errors" 2>&1)
  got=$?
  [ "$got" -eq "$want" ] || fail "viewer_exit_status $status with $errors gave $got, want $want"
  if [ "$said" = yes ]; then
    [ "$message" = "The viewer was ended by the user (a quit key)." ] || fail "status $status said '$message'"
  else
    [ -z "$message" ] || fail "status $status with $errors said '$message'"
  fi
done <<'CASES'
0 quiet 0 no
1 quiet 0 yes
1 reasons 0 yes
1 toolkit 1 no
2 quiet 2 no
134 reasons 134 no
CASES

# The real viewer, in a folder without faces, quit with q in its window.
if [ -z "${DISPLAY:-}" ]; then
  fail "no display for the viewer's window"
else
  (cd "$scratch" && exec "$viewer" >/dev/null 2>"$scratch/stderr") &
  pid=$!
  window=$(timeout $((20 * factor)) xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
  if [ -z "$window" ]; then
    fail "the viewer's window did not appear"
    kill "$pid" 2>/dev/null
  else
    # The screenshot tool finds the same window, with its default wait and
    # with one given, and saves it whole.
    id=$("$4" --id)
    [ "$id" = "$window" ] || fail "window-shot --id gave '$id', want $window"
    "$4" "$scratch/shot.png" $((5 * factor)) || fail "window-shot FILE 5 failed"
    size=$(identify -format '%w x %h' "$scratch/shot.png" 2>/dev/null)
    [ "$size" = "640 x 640" ] || fail "the screenshot is '$size', want 640 x 640"
    quit_viewer "$window" "$pid"
  fi
  wait "$pid"
  status=$?
  [ "$status" -eq 1 ] || fail "the viewer quit with q gave status $status, want 1"
  message=$(viewer_exit_status "$status" "$scratch/stderr" 2>&1) || fail "the quit viewer's status read as a failure"
  [ "$message" = "The viewer was ended by the user (a quit key)." ] || fail "the quit viewer said '$message'"
fi

# The toolkit is handed the program's name alone: its own messages name the
# program, and an option it would take (-display) stays the program's, which
# reads none.
said=$(env -u DISPLAY "$viewer" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || fail "the viewer without a display gave status $status, want 1"
case $said in
  "freeglut ($viewer): failed to open display ''"*) ;;
  *) fail "the viewer without a display said '$said'" ;;
esac
if [ -n "${DISPLAY:-}" ]; then
  (cd "$scratch" && exec "$viewer" -display :97 >/dev/null 2>"$scratch/stderr") &
  pid=$!
  window=$(timeout $((20 * factor)) xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
  if [ -z "$window" ]; then
    fail "with -display :97 on its command line the viewer's window did not appear: $(cat "$scratch/stderr")"
    kill "$pid" 2>/dev/null
  else
    quit_viewer "$window" "$pid"
  fi
  wait "$pid"
fi

# With no window it gives up after the wait it is given, well before its
# default 10 s, and says so; so it does without a display; a wrong count of
# arguments gets its usage.
said=$(timeout $((6 * factor)) "$4" --id 1 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "window-shot --id 1 with no window gave status $status, want 1"
[ "$said" = "window-shot: no window named \"$title\"" ] || fail "window-shot with no window said '$said'"
said=$(env -u DISPLAY "$4" --id 1 2>&1)
status=$?
[ "$status" -eq 1 ] && [ "$said" = "window-shot: cannot open the display" ] ||
  fail "window-shot without a display gave $status and '$said'"
for args in "" "a b c"; do
  # shellcheck disable=SC2086
  said=$("$4" $args 2>&1)
  status=$?
  [ "$status" -eq 2 ] && [ "$said" = "usage: window-shot FILE.png|--id [TIMEOUT-SECONDS]" ] ||
    fail "window-shot with '$args' gave $status and '$said'"
done

finish "run-demo names and status"
