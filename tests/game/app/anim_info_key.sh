#!/bin/sh
# The real program with the level as its first scene: the short-cut key I turns
# the "animInfo" switch on, and the debug view it switches on draws po's Cal3D
# mesh. The data tree leaves po.cmf out, so the view says it has nothing to draw;
# that line shows the view ran. Without the key (the second run) it never runs.
# Usage: anim_info_key.sh <game> <source dir>
game=$1
src=$2
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
mkdir "$d/data" "$d/data/animation" "$d/data/animation/po"
for f in "$src"/data/*; do
  case "${f##*/}" in config.xml | demo.xml | animation) ;; *) ln -s "$f" "$d/data/" ;; esac
done
for f in "$src"/data/animation/*; do [ "${f##*/}" = po ] || ln -s "$f" "$d/data/animation/"; done
for f in "$src"/data/animation/po/*; do [ "${f##*/}" = po.cmf ] || ln -s "$f" "$d/data/animation/po/"; done
sed 's/x_res="[0-9]*" y_res="[0-9]*"/x_res="320" y_res="192"/' "$src/data/config.xml" > "$d/data/config.xml"
printf '<game>\n\t<properties firstScene="1" />\n</game>\n' > "$d/data/demo.xml"
cd "$d" || exit 1
fail() { echo "animInfo key: $*"; exit 1; }
view='Cal3D mesh data/animation/po/po.cmf: .*; no software-skinned debug view'
for run in pressed untouched; do
  if [ $run = pressed ]; then
    out=$(NERITH_INPUT_SCRIPT="$src/tests/game/app/anim_info_key.input" NERITH_MAX_FRAMES=8 "$game" 2>&1)
  else
    out=$(NERITH_MAX_FRAMES=8 "$game" 2>&1)
  fi
  status=$?
  echo "$out" | grep -v "^error: level script: attempt to call global '"
  [ $status -eq 0 ] || fail "the program ended with status $status ($run)"
  echo "$out" | grep -q 'scene0: loaded' || fail "the level did not load ($run)"
  if [ $run = pressed ]; then
    echo "$out" | grep -q "$view" || fail "key I did not switch the debug view on"
  else
    echo "$out" | grep -q "$view" && fail "the debug view ran without key I"
  fi
done
echo "animInfo key: the view runs after key I only"
