#!/bin/sh
# The real program losing its display: the level runs on an X server of its own
# (Xvfb on a small screen, the level as the first scene); once the level has loaded
# and drawn for a moment, that server is killed. Passes when the program ended
# within 20 s with a non-zero status and the game's own message, not Xlib's.
# Without Xvfb the test is skipped (status 77).
# Usage: display_lost.sh <game> <source dir>
game=$1
src=$2
command -v Xvfb >/dev/null 2>&1 || { echo "display lost: no Xvfb; skipped"; exit 77; }
d=$(mktemp -d) || exit 1
. "$src/tests/game/app/xvfb_game.sh"
pid=
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; stop_xvfb; rm -rf "$d"' EXIT
game_data_at "$src" "$d" 160 96
rm "$d/data/demo.xml"
printf '<game>\n\t<properties firstScene="1" />\n</game>\n' > "$d/data/demo.xml"
cd "$d" || exit 1
fail() { cat "$d/out"; echo "display lost: $*"; exit 1; }

# Starts Xvfb on a display it picks itself and the game on it; sets display and pid.
start() {
  start_xvfb 160 96 || { echo "display lost: the X server did not start"; exit 1; }
  # The frame limit only bounds a run whose end the test would otherwise miss.
  : > out
  DISPLAY=":$display" SDL_VIDEODRIVER=x11 NERITH_MAX_FRAMES=1000000 "$game" > out 2>&1 &
  pid=$!
}

# A server still going away may hand its number to the new one: try a fresh one then.
for attempt in 1 2 3 4 5; do
  [ $attempt -eq 1 ] || sleep 1
  start
  n=0
  until grep -q 'scene0: loaded' out; do
    kill -0 $pid 2>/dev/null || break
    n=$((n + 1)); [ $n -le 3000 ] || fail "the level did not load within 300 s"
    sleep 0.1
  done
  grep -q 'scene0: loaded' out && break
  wait $pid
  grep -q 'x11 not available' out || fail "the program ended before the level loaded"
  pid=
done
[ -n "$pid" ] || fail "no X server the program could reach"
sleep 3
kill -0 $pid 2>/dev/null || fail "the program ended before its display was taken away"
stop_xvfb
n=0
while kill -0 $pid 2>/dev/null; do
  n=$((n + 1)); [ $n -le 200 ] || fail "still running 20 s after the display went away"
  sleep 0.1
done
wait $pid
status=$?
pid=
[ $status -ne 0 ] || fail "status 0 after the display went away"
grep -q 'error: window: the display connection was lost' out || fail "no message of the game's own about the lost display"
grep -q 'XIO\|X connection to .* broken' out && fail "Xlib's own message came besides the game's"
cat out
echo "display lost: the game ended with status $status $((n / 10)) s after its display went away"
