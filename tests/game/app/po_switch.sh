#!/bin/sh
# The real program driven by an input script (po_switch.input) from the title
# into the level, switching the character to hun and back. Passes when the level
# loaded, the program ended with status 0 and its switch lines read po, hun, po:
# po starts the level and is the active character at the end.
# Runs in a data tree of links to the repository's folders with a small window,
# as the test needs no pixels.
# Usage: po_switch.sh <game> <source dir>
game=$1
src=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
. "$src/tests/game/app/xvfb_game.sh"
game_data_at "$src" "$d" 320 192
cd "$d" || exit 1
out=$(NERITH_INPUT_SCRIPT="$src/tests/game/app/po_switch.input" NERITH_MAX_FRAMES=148 "$game" 2>&1)
status=$?
echo "$out" | grep -v "^error: level script: attempt to call global 'collision_"
fail() { echo "po switch: $*"; exit 1; }
[ $status -eq 0 ] || fail "the program ended with status $status"
echo "$out" | grep -q 'scene0: loaded' || fail "the level did not load"
switches=$(echo "$out" | sed -n 's/^player: \(.*\) is active$/\1/p' | tr '\n' ' ')
[ "$switches" = "po hun po " ] || fail "the active characters were \"$switches\", not \"po hun po \""
echo "po switch: po, hun, po"
