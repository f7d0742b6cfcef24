#!/bin/sh
# The real program attended on an X server of its own (Xvfb), with a shared effect that
# does not compile: it says so on standard error and shows the error box, drawn by a
# child process. Then
#   signal  SIGTERM ends the program and the box within 10 s, with status 1
#   kill    SIGKILL of the program alone still takes the box away within 10 s
# Without Xvfb the test is skipped (status 77).
# Usage: error_box.sh <game> <source dir> <case>
game=$1
src=$2
case=$3
command -v Xvfb >/dev/null 2>&1 || { echo "error box: no Xvfb; skipped"; exit 77; }
d=$(mktemp -d) || exit 1
. "$src/tests/game/app/xvfb_game.sh"
pid=
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; stop_xvfb; rm -rf "$d"' EXIT
game_data_at "$src" "$d" 160 96
rm "$d/data/shaders"
mkdir "$d/data/shaders"
for f in "$src"/data/shaders/*; do ln -s "$f" "$d/data/shaders/"; done
rm "$d/data/shaders/ingame"
mkdir "$d/data/shaders/ingame"
for f in "$src"/data/shaders/ingame/*; do ln -s "$f" "$d/data/shaders/ingame/"; done
rm -f "$d/data/shaders/ingame/techniques.fx" "$d/data/shaders/ingame/techniques.compfx"
{ cat "$src/data/shaders/ingame/techniques.fx"; echo 'garbage {{{'; } > "$d/data/shaders/ingame/techniques.fx"
cd "$d" || exit 1
fail() { cat out; echo "error box ($case): $*"; exit 1; }

# The processes whose parent is $1.
children() { grep -l "^PPid:[[:space:]]*$1\$" /proc/[0-9]*/status 2>/dev/null | cut -d/ -f3; }
# Whether process $1 has ended (gone, or a zombie nobody has reaped yet).
ended() { ! grep -q '^State:[[:space:]]*[^Z]' "/proc/$1/status" 2>/dev/null; }

# Starts Xvfb on a display it picks itself and the game on it, attended (no frame limit,
# no input script); sets pid.
start() {
  start_xvfb 640 480 || { echo "error box: the X server did not start"; exit 1; }
  : > out
  env -u NERITH_MAX_FRAMES -u NERITH_INPUT_SCRIPT DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$game" > out 2>&1 &
  pid=$!
}

# A server still going away may hand its number to the new one: try a fresh one then.
box=
for attempt in 1 2 3 4 5; do
  [ $attempt -eq 1 ] || sleep 1
  start
  n=0
  while [ -z "$box" ] && ! ended $pid; do
    n=$((n + 1)); [ $n -le 1200 ] || fail "no error box within 120 s"
    sleep 0.1
    grep -q 'Error compiling FX' out && box=$(children $pid | head -n 1)
    # A child that has gone half a second later was a box that failed to start.
    [ -n "$box" ] && { sleep 0.5; ! ended $box || box=; }
  done
  [ -n "$box" ] && break
  wait $pid
  grep -q 'x11 not available' out || fail "the program ended without showing the box"
  pid=
done
[ -n "$box" ] || fail "no X server the program could reach"
grep -q 'garbage' out || grep -q 'techniques.fx' out || fail "the compiler's text is not on standard error"

case $case in
signal) kill -TERM $pid ;;
kill) kill -KILL $pid ;;
*) fail "unknown case" ;;
esac
n=0
until ended $box && ended $pid; do
  n=$((n + 1)); [ $n -le 100 ] || fail "the program or its box is still there 10 s after $(if [ $case = kill ]; then echo SIGKILL; else echo SIGTERM; fi)"
  sleep 0.1
done
wait $pid
status=$?
pid=
if [ "$case" = signal ]; then [ $status -eq 1 ] || fail "status $status after SIGTERM, expected 1"; fi
cat out
echo "error box ($case): the program and its box ended $((n / 10)) s after the signal"
