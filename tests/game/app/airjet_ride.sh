#!/bin/sh
# The real program driven by an input script (airjet_ride.input) from the title
# into the level and onto the air jet ahead of the start, which carries po up
# to the high ledge behind it. Passes when the level loaded, the program ended
# with status 0 and the level script heard the player reach the ledge's trigger
# (nothing else reaches that height there). Runs under Xvfb on a small screen,
# drawing one frame in four, like arena_walk.sh; without Xvfb the test is
# skipped (status 77).
# Usage: airjet_ride.sh <game> <source dir>
game=$1
src=$2
command -v Xvfb >/dev/null 2>&1 || { echo "air jet: no Xvfb; skipped"; exit 77; }
d=$(mktemp -d) || exit 1
. "$src/tests/game/app/xvfb_game.sh"
trap 'stop_xvfb; rm -rf "$d"' EXIT
game_data_at "$src" "$d" 160 96
cd "$d" || exit 1
run_game_on_xvfb 160 96 NERITH_INPUT_SCRIPT="$src/tests/game/app/airjet_ride.input" NERITH_MAX_FRAMES=600 NERITH_DRAW_EVERY=4 "$game"
echo "$out"
fail() { echo "air jet: $*"; exit 1; }
[ $status -eq 0 ] || fail "the program ended with status $status"
echo "$out" | grep -q 'scene0: loaded' || fail "the level did not load"
echo "$out" | grep -q "scene0: on the air jet's ledge" || fail "po did not reach the ledge the air jet leads to"
echo "air jet: po carried up the column onto the high ledge"
