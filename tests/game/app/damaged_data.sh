#!/bin/sh
# The real program over damaged data files: each file is named on standard error with
# what is wrong and what stands in, and the run goes on (or, for the title's script,
# ends with status 1 and says why). Each case runs a data tree of links to the
# repository's folders in which the damaged files are copies.
#   level   the level as the first scene, with every level file of the table damaged at
#           once (one run: a level load is the expensive part); status 0
#   title   the title with data/demo.xml holding a NUL byte; status 0
#   menu    an empty menu script: status 1, and the reason
#   size    screen sizes in config.xml that are no sizes: one warning with the size read and the one used
#   effect  an emptied effect file that the shared effect includes, which its GLSL needs: it is
#           named, and the compile error that follows ends the unattended run with status 1
#   script  an empty level script: named as defining no load_player; the level is refused
#           (status 1 with nobody watching)
# Usage: damaged_data.sh <game> <source dir> <case>
game=$1
src=$2
case=$3
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
fail() { echo "$case: $*"; exit 1; }
cp -rs "$src/data" "$d/data" || exit 1
rm "$d/data/config.xml"
sed 's/x_res="[0-9]*" y_res="[0-9]*"/x_res="160" y_res="96"/' "$src/data/config.xml" > "$d/data/config.xml"

# own <file under data/>: the file becomes a copy the case may damage.
own() { rm "$d/data/$1" && cp "$src/data/$1" "$d/data/$1"; }
empty() { rm "$d/data/$1" && : > "$d/data/$1"; }
# cut_after <file> <text>: the file ends right after the first <text>.
cut_after() {
  own "$1"
  at=$(grep -bo "$2" "$d/data/$1" | head -n 1 | cut -d: -f1)
  [ -n "$at" ] || fail "no \"$2\" in $1"
  truncate -s $((at + ${#2})) "$d/data/$1"
}
# break_tag <file>: the end of the first obj's start tag turns from ">" to "." (one bit).
break_tag() {
  own "$1"
  at=$(grep -bo '<obj [^>]*>' "$d/data/$1" | head -n 1 | cut -d: -f1)
  len=$(grep -o '<obj [^>]*>' "$d/data/$1" | head -n 1 | wc -c)
  printf '.' | dd of="$d/data/$1" bs=1 seek=$((at + len - 2)) conv=notrunc 2>/dev/null
}
# expect <fragment>...: each fragment is on one "error:" line of the output (once: a file
# read for every object made from it is not reported for each).
expect() {
  for e in "$@"; do
    n=$(echo "$out" | grep '^error: ' | grep -cF -- "$e")
    [ "$n" -eq 1 ] || fail "$n error lines with \"$e\", expected 1"
  done
}
run() { out=$(cd "$d" && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null NERITH_MAX_FRAMES=$1 "$game" 2>&1); status=$?; echo "$out"; }

case $case in
level)
  rm "$d/data/demo.xml"
  printf '<game>\n\t<properties firstScene="1" />\n</game>\n' > "$d/data/demo.xml"
  cut_after scenes/scene0/scene0_mirror.xml '<obj template="mirror_player" name="mirror_ball">'
  break_tag scenes/scene0/scene0_vasijas.xml
  cut_after scenes/scene0/scene0_arena.xml '<obj template="enemy" name="guardian_b">'
  empty LUA/scene0_positions.xml
  empty gameplay/TheOtherRenderController.xml
  empty gameplay/skybox_controller.xml
  empty render/cinematic_post_process.xml
  empty particles/fire.xml
  rm "$d/data/texture/stone_d.tga" && printf 'not an image' > "$d/data/texture/stone_d.tga"
  # Effects included into the shared one: hdr.fx cut mid-line in its [common] (all its
  # techniques gone), glow.fx emptied; each file is named, and each technique the frame
  # asks for that is gone is named once with the effect, its draw skipped.
  cut_after shaders/ingame/hdr.fx '// The shadow scene keeps its texel'
  empty shaders/ingame/glow.fx
  # Texture, sky and sound files cut short of what their headers say they hold.
  own texture/rock_n.tga && truncate -s 735 "$d/data/texture/rock_n.tga"
  own texture/gordi_d.tga && truncate -s 523 "$d/data/texture/gordi_d.tga"
  for f in texture/clay_d.tga:1/2 cube_texture/skybox.dds:2/3 cube_texture/skybox_blue.dds:2/3 \
           audio/airjet.wav:1/3 audio/change.wav:1/3 audio/checkpoint1.wav:1/3; do
    own "${f%:*}" && truncate -s $(($(wc -c < "$d/data/${f%:*}") * ${f#*:})) "$d/data/${f%:*}"
  done
  run 5
  [ $status -eq 0 ] || fail "status $status, expected 0"
  expect 'data/scenes/scene0/scene0_mirror.xml:' '"mirror_ball" unfinished' \
    'data/scenes/scene0/scene0_vasijas.xml:' \
    'data/scenes/scene0/scene0_arena.xml:' '"guardian_b" unfinished' \
    'data/LUA/scene0_positions.xml:1: the file is empty; the positions read before the fault are used' \
    'data/gameplay/TheOtherRenderController.xml:1: the file is empty; the settings read before the fault' \
    'data/gameplay/skybox_controller.xml:1: the file is empty' \
    'data/render/cinematic_post_process.xml:1: the file is empty' \
    'data/particles/fire.xml:1: the file is empty; the group takes the look of Checkpoint.xml' \
    'data/texture/stone_d.tga: ' \
    'data/texture/rock_n.tga: TGA: the image needs 1042 bytes but the file has 735' \
    'data/texture/clay_d.tga: TGA: the image needs 1042 bytes but the file has 521' \
    'data/texture/gordi_d.tga: TGA: the image needs 1042 bytes but the file has 523' \
    'data/cube_texture/skybox.dds: truncated' 'data/cube_texture/skybox_blue.dds: truncated' \
    'data/audio/airjet.wav: ' 'data/audio/change.wav: ' 'data/audio/checkpoint1.wav: '
  expect 'data/shaders/ingame/hdr.fx:' 'the file ends mid-line in [common]; it looks cut short' \
    'data/shaders/ingame/glow.fx:1: the file is empty' \
    'data/shaders/ingame/techniques.fx has no technique "tech_FinalScenePass"; what draws with it is not drawn'
  echo "$out" | grep -q 'scene0: loaded' || fail "the level did not load"
  ;;
title)
  own demo.xml
  printf '<game>\n\t<properties firstScene="0" />\0\n</game>\n' > "$d/data/demo.xml"
  run 3
  [ $status -eq 0 ] || fail "status $status, expected 0"
  expect 'data/demo.xml:2: not well-formed (invalid token); the settings read before the fault are used'
  ;;
menu)
  empty menu/script/menuController.lua
  run 3
  [ $status -eq 1 ] || fail "status $status, expected 1"
  echo "$out" | grep -qF 'data/menu/script/menuController.lua defines no menu_onInit, so the title cannot be shown' ||
    fail "the empty script was not reported"
  ;;
size)
  # Sizes no display can show, and no sizes at all: one warning saying what was read and what is used.
  for size in 'x_res="abc" y_res="100000"' 'x_res="-5" y_res="0"'; do
    rm "$d/data/config.xml"
    sed "s/x_res=\"[0-9]*\" y_res=\"[0-9]*\"/$size/" "$src/data/config.xml" > "$d/data/config.xml"
    run 2
    [ $status -eq 0 ] || fail "$size: status $status, expected 0"
    [ "$(echo "$out" | grep -c '^warning: data/config.xml: screen size')" -eq 1 ] || fail "$size: not one warning"
    echo "$out" | grep -q "^warning: data/config.xml: screen size $size is not one this display can show; using [1-9][0-9]*x[1-9][0-9]*\$" ||
      fail "$size: the warning does not say what was read and what is used"
  done
  ;;
effect)
  # The lighting half declares what the rest of the shared effect uses: without it the
  # effect does not compile, and the file to mend is the one named first.
  empty shaders/ingame/deferred_lighting.fx
  run 2
  [ $status -eq 1 ] || fail "status $status, expected 1"
  expect 'data/shaders/ingame/deferred_lighting.fx:1: the file is empty'
  echo "$out" | grep -q '^Error compiling FX data/shaders/ingame/techniques.fx' ||
    fail "the compile error was not reported"
  ;;
script)
  rm "$d/data/demo.xml"
  printf '<game>\n\t<properties firstScene="1" />\n</game>\n' > "$d/data/demo.xml"
  empty LUA/scene0.lua
  run 5
  [ $status -eq 1 ] || fail "status $status, expected 1"
  expect 'data/LUA/scene0.lua defines no load_player, so the level has no player'
  echo "$out" | grep -q "attempt to call global 'load_player'" && fail "the missing function was reported as a nil call"
  ;;
*) fail "unknown case" ;;
esac
echo "$case: passed"
