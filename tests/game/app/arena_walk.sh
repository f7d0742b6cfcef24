#!/bin/sh
# The real program driven by an input script (arena_walk.input) from the title
# into the level and back through its check trigger onto the arena: the trigger
# fires by the physics step (its handler prints and the combat prompt holds the
# game until Return), and the player's step onto the arena's floor sends the
# firefly into a statue, which wakes. Passes when the level loaded, the program
# ended with status 0, the checkpoint line came and then a guardian woke.
# With "fight" the same script runs on through hun's fight: both guardians wake
# (the second when the first falls) and die under hun's blows, and the level
# script's "combat_ended_arena" handler prints its line.
# Runs under Xvfb on a small screen: the offscreen driver offers only one
# 1024x768 display mode, which the game takes whatever the settings say, and at
# that size a level frame costs about a second on the software renderer. The X
# server picks a free display itself (-displayfd), so runs side by side cannot
# take the same one, and the run waits until the server is up. Without Xvfb the
# test is skipped (status 77).
# Usage: arena_walk.sh <game> <source dir> [fight]
game=$1
src=$2
mode=${3:-walk}
frames=760
[ "$mode" = fight ] && frames=4200
command -v Xvfb >/dev/null 2>&1 || { echo "arena $mode: no Xvfb; skipped"; exit 77; }
d=$(mktemp -d) || exit 1
xpid=
trap '[ -n "$xpid" ] && { kill "$xpid"; wait "$xpid"; } 2>/dev/null; rm -rf "$d"' EXIT
mkdir "$d/data"
for f in "$src"/data/*; do [ "${f##*/}" = config.xml ] || ln -s "$f" "$d/data/"; done
sed 's/x_res="[0-9]*" y_res="[0-9]*"/x_res="160" y_res="96"/' "$src/data/config.xml" > "$d/data/config.xml"
cd "$d" || exit 1
Xvfb -displayfd 3 -screen 0 160x96x24 -nolisten tcp 3>"$d/display" 2>"$d/xvfb.log" &
xpid=$!
i=0
while [ ! -s "$d/display" ] && kill -0 "$xpid" 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
display=$(head -n 1 "$d/display")
[ -n "$display" ] || { cat "$d/xvfb.log"; echo "arena $mode: the X server did not start"; exit 1; }
out=$(DISPLAY=":$display" SDL_VIDEODRIVER=x11 \
  NERITH_INPUT_SCRIPT="$src/tests/game/app/arena_walk.input" NERITH_MAX_FRAMES=$frames "$game" 2>&1)
status=$?
echo "$out" | grep -v "^error: level script: attempt to call global '\(collision\|trigger\)_"
fail() { echo "arena $mode: $*"; exit 1; }
[ $status -eq 0 ] || fail "the program ended with status $status"
echo "$out" | grep -q 'scene0: loaded' || fail "the level did not load"
echo "$out" | grep -q 'scene0: the checkpoint before the arena' || fail "the check trigger before the arena did not fire"
after=$(echo "$out" | sed -n '/scene0: the checkpoint before the arena/,$p')
echo "$after" | grep -q '^guardian: guardian_[ab] wakes$' || fail "no guardian woke after the checkpoint"
if [ "$mode" != fight ]; then
  echo "arena walk: checkpoint, arena floor, a guardian woken by the firefly"
  exit 0
fi
for g in guardian_a guardian_b; do
  echo "$after" | grep -q "^guardian: $g wakes\$" || fail "$g never woke"
done
# The fight is over only after both woke: the line comes after the second waking.
echo "$after" | sed -n '/^guardian: guardian_[ab] wakes$/,$p' | sed '1d' |
  sed -n '/^guardian: guardian_[ab] wakes$/,$p' | grep -q '^scene0: combat ended in the arena$' ||
  fail "the level script did not hear the arena's fight end after both guardians woke"
echo "arena fight: both guardians woken by the firefly and killed by hun; combat_ended_arena reached the script"
