#!/bin/sh
# The real program driven through its menu by an input script: the title, the
# level, pause and resume, back to the title, the credits ending by themselves,
# and out through "Quit". Passes when the level loaded, the program ended with
# status 0 and the menu's quit wrote its screens file (same text, a new file in
# place of the old): a step that goes wrong leaves the walk short of "Quit".
# Runs in a data tree of links to the repository's folders, so the written file
# lands in a copy; the window is small, as the test needs no pixels.
# Usage: menu_walk.sh <game> <source dir>
game=$1
src=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
mkdir "$d/data" "$d/data/menu"
for f in "$src"/data/*; do [ "${f##*/}" = menu ] || [ "${f##*/}" = config.xml ] || ln -s "$f" "$d/data/"; done
for f in "$src"/data/menu/*; do [ "${f##*/}" = screens ] || ln -s "$f" "$d/data/menu/"; done
cp -r "$src/data/menu/screens" "$d/data/menu/"
sed 's/x_res="[0-9]*" y_res="[0-9]*"/x_res="320" y_res="192"/' "$src/data/config.xml" > "$d/data/config.xml"
screens="$d/data/menu/screens/nerith.xml"
before=$(stat -c %i "$screens")
cd "$d" || exit 1
out=$(NERITH_INPUT_SCRIPT="$src/tests/game/app/menu_walk.input" NERITH_MAX_FRAMES=600 "$game" 2>&1)
status=$?
echo "$out" | grep -v "^error: level script: attempt to call global 'collision_"
fail() { echo "menu walk: $*"; exit 1; }
[ $status -eq 0 ] || fail "the program ended with status $status"
echo "$out" | grep -q 'scene0: loaded' || fail "the level did not load"
[ "$(stat -c %i "$screens")" != "$before" ] || fail "the menu's quit did not write $screens (the walk stopped early)"
cmp "$screens" "$src/data/menu/screens/nerith.xml" || fail "the written screens file differs from the one read"
echo "menu walk: title, level, pause, resume, pause, title, credits, title, quit"
