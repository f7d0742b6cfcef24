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
# Runs under Xvfb on a small screen, started by xvfb_game.sh. Without Xvfb the
# test is skipped (status 77). Nearly all of a frame's time is the software
# renderer's, most of it in passes whose size does not follow the window's (the
# shadow atlas, the reflection cube): every frame's game is stepped, but only
# one frame in four of the walk and in eight of the fight is drawn (with every
# pass), so the fight's 7,200 frames take a few minutes on two cores, not twelve.
# Usage: arena_walk.sh <game> <source dir> [fight]
game=$1
src=$2
mode=${3:-walk}
frames=760
draw=4
[ "$mode" = fight ] && frames=7200 && draw=8
command -v Xvfb >/dev/null 2>&1 || { echo "arena $mode: no Xvfb; skipped"; exit 77; }
d=$(mktemp -d) || exit 1
. "$src/tests/game/app/xvfb_game.sh"
trap 'stop_xvfb; rm -rf "$d"' EXIT
game_data_at "$src" "$d" 160 96
cd "$d" || exit 1
run_game_on_xvfb 160 96 NERITH_INPUT_SCRIPT="$src/tests/game/app/arena_walk.input" NERITH_MAX_FRAMES=$frames NERITH_DRAW_EVERY=$draw "$game"
echo "$out"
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
