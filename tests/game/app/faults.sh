#!/bin/sh
# The real program where things go wrong, each case in its own data tree of links
# to the repository's folders (so nothing written lands in the repository):
#   level_script_unattended  a level script that never ends its first run is
#                            stopped; with nobody watching the run ends with status 1
#   level_script_title       a level script that does not compile sends the player
#                            back to the title (SIGTERM then ends the run as "Quit")
#   menu_script              a menu script that does not load ends the run with status 1
#   stop_signal              SIGINT in the running level (started from the title)
#                            ends it promptly, status 0, with the screens file
#                            written as "Quit" writes it
#   no_display               no display and no driver asked for: status 1, "no display"
#   level_bot_loop           a level script making bots without end is stopped at the
#                            time limit (NERITH_SCRIPT_SECONDS=1) and the level plays on
#   menu_texture_loop        the same for a menu script loading textures without end;
#                            the title keeps updating
#   level_entity_loop        a level script making entities without end is stopped at
#                            the creation limit
#   stop_in_bot_loop         SIGTERM while the level's script makes bots without end
#                            ends the run promptly as "Quit" does
#   stop_in_level_load       the same while the level's script is still loading (the
#                            level is then not played, which is no fault of it): status 0
#   menu_video_twice         the menu loading the credits video again over itself, at the
#                            title's load and at every tick: it plays on (the sanitized
#                            suite sees any read of the video it restarted)
#   menu_command_chain       a menu text that queues 250 copies of itself: the full queue
#                            is reported once with its place, the title's frames go on,
#                            memory stays put, and SIGTERM ends the run at once
#   level_cascade_chain      the same for a cascade text that records commands without
#                            end, each of its calls stopped by the time limit
#   level_cascade_loop       the same for one call recording camera and state commands
#                            without end
#   handler_loop_level       a level handler looping in xpcall with a looping message
#                            handler, in a loop, is stopped at its budget with its place
#                            and traceback; the handler never runs on, the level plays on
#   handler_loop_menu        the same in a menu function; the title keeps updating
#   stop_in_handler_level    SIGTERM while a level handler makes bots in xpcall with a
#                            looping message handler, in a loop, ends the run as "Quit"
#   stop_in_handler_menu     the same while a menu function loads textures so
#   controller_script        a level's LogicController.lua that does not load refuses
#                            the level as a level script that does not load does: no
#                            handler of the level's script runs, the run ends with status 1
#   level_int_ends           a level script holding -2^31 and number keys whose hash passes
#                            int, unpacking at the ends of int: it loads and the level plays
#                            (the sanitized suite stops on any overflow in Lua's tables)
#   nonfinite_numbers        a level script handing NaN and infinities (a division by zero) to
#                            the engine: each call is refused with one line naming its place,
#                            the player stays where she was, a player moved far out is still
#                            followed, and the level plays on (the sanitized suite stops at
#                            any number converted out of its range)
#
# Stop signals that come together (a group's signal and the process's, two in a row):
#   stop_timeout             ten runs under `timeout -s TERM` (which signals the program and
#                            its process group) at delays from before the title to the title
#                            shown: status 0 each time, and the screens file written as
#                            "Quit" writes it whenever the title had started
#   stop_twice               two SIGTERMs in a row at the title and in the level: status 0,
#                            the screens file written
#   stop_in_menu_load        SIGTERM while the menu's script is still loading: said so (the
#                            script is not at fault), status 0
# Usage: faults.sh <game> <source dir> <case>
game=$1
src=$2
case=$3
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
mkdir "$d/data" "$d/data/menu" "$d/data/LUA"
for f in "$src"/data/*; do
  case "${f##*/}" in menu | config.xml | demo.xml | LUA) ;; *) ln -s "$f" "$d/data/" ;; esac
done
for f in "$src"/data/menu/*; do [ "${f##*/}" = screens ] || [ "${f##*/}" = script ] || ln -s "$f" "$d/data/menu/"; done
mkdir "$d/data/menu/script"
for f in "$src"/data/menu/script/*; do ln -s "$f" "$d/data/menu/script/"; done
for f in "$src"/data/LUA/*; do ln -s "$f" "$d/data/LUA/"; done
cp -r "$src/data/menu/screens" "$d/data/menu/"
sed 's/x_res="[0-9]*" y_res="[0-9]*"/x_res="160" y_res="96"/' "$src/data/config.xml" > "$d/data/config.xml"
first=0
screens="$d/data/menu/screens/nerith.xml"
before=$(stat -c %i "$screens")
fail() { echo "$case: $*"; exit 1; }

# Runs the game in the background, output to $d/out; waits for a line matching $1 (up to $2 s).
start() { (cd "$d" && exec "$game" > "$d/out" 2>&1) & pid=$!; }
await() {
  n=0
  until grep -q "$1" "$d/out"; do
    kill -0 $pid 2>/dev/null || { cat "$d/out"; fail "the program ended before \"$1\""; }
    n=$((n + 1)); [ $n -le $(($2 * 10)) ] || { kill -9 $pid; cat "$d/out"; fail "no \"$1\" within $2 s"; }
    sleep 0.1
  done
}
# Waits up to $1 s for the program to end by itself ($2: what it was told, for the message);
# sets status.
finish() {
  n=0
  while kill -0 $pid 2>/dev/null; do
    n=$((n + 1)); [ $n -le $(($1 * 10)) ] || { kill -9 $pid; cat "$d/out"; fail "still running $1 s after ${2:-the start}"; }
    sleep 0.1
  done
  wait $pid; status=$?
  cat "$d/out"
}
# Sends signal $1 and waits up to $2 s for the end; sets status.
stop() { kill -"$1" $pid; finish "$2" "SIG$1"; }
# append_script <path under data/> <text>: the repository's script with text after it.
append_script() { rm "$d/data/$1"; { cat "$src/data/$1"; printf '\n%s\n' "$2"; } > "$d/data/$1"; }
# The level's scene_loaded, then a loop of engine calls ($1) announced by "looping".
bot_loop='local loaded = scene_loaded
function scene_loaded() loaded() print("looping") for i = 1, 1e8 do lc:createBot("player", "p" .. i) end end'
level_first() { printf '<game>\n\t<properties firstScene="1" />\n</game>\n' > "$d/data/demo.xml"; }
# Resident and peak kilobytes of the running program.
rss() { awk '/^VmRSS/ { print $2 }' /proc/$pid/status; }
peak() { awk '/^VmHWM/ { print $2 }' /proc/$pid/status; }
# queue_chain <what the full queue says> <marker of a later turn>: the script says "armed" three
# seconds into the run and two before its chain starts. The full queue is reported once with its
# place, the turns go on, the peak resident memory stays within 512 MB of what it was when armed
# (the queues hold a megabyte or so; the sanitizers' quarantine keeps up to 256 MB of what was
# freed; the unbounded chains took gigabytes), and SIGTERM then ends the run within 2 s (it
# takes under half a second, sanitized).
queue_chain() {
  await armed 300
  armed_kb=$(rss)
  await "$1" 300
  await "$2" 300
  later_kb=$(rss); peak_kb=$(peak)
  signalled=$(date +%s%N)
  stop TERM 2
  echo "ended $((($(date +%s%N) - signalled) / 1000000)) ms after SIGTERM"
  [ $status -eq 0 ] || fail "status $status, expected 0"
  [ $(grep -c "$1" "$d/out") -eq 1 ] || fail "the full queue was not reported exactly once"
  grep -q "script: data/[A-Za-z0-9_/]*\.lua:[0-9]*: $1" "$d/out" || fail "the full queue was reported without its place"
  echo "resident $armed_kb KB when armed, $later_kb KB later, peak $peak_kb KB"
  [ $((peak_kb - armed_kb)) -lt 524288 ] || fail "memory grew from $armed_kb KB to a peak of $peak_kb KB"
}
# replace_script <path under data/> <text>
replace_script() { rm "$d/data/$1"; printf '%s\n' "$2" > "$d/data/$1"; }
ln -s "$src/data/demo.xml" "$d/data/demo.xml"

# ---- stop signals that come together
# The title's first update says the menu has started (its screens file is then written at the end).
title_marker() {
  append_script menu/script/menuController.lua 'local update = title_onUpdate
function title_onUpdate(...) if not updating then updating = true print("title updating") end return update(...) end'
}
# Checks a run ended by a stop: status 0, no error of a script at fault, the screens file
# written when the title had started ($1: what was sent, for the messages).
stopped_as_quit() {
  [ $status -eq 0 ] || fail "$1: status $status, expected 0"
  grep -q 'cannot go on' "$d/out" && fail "$1: the stop was taken for a fault"
  if grep -q 'title updating' "$d/out"; then
    [ "$(stat -c %i "$screens")" != "$before" ] || fail "$1: the screens file was not written"
    cmp -s "$screens" "$src/data/menu/screens/nerith.xml" || fail "$1: the written screens file differs"
  fi
  before=$(stat -c %i "$screens")
}
case $case in
stop_timeout)
  title_marker
  started=0
  # From a second on: a signal before main installs the handler (the libraries still loading,
  # which a loaded machine makes take a few tenths of a second, under a full test run more) ends
  # any program by the default action. So within the first two seconds a run ended by SIGTERM
  # that printed nothing is taken as stopped before main; the later ones must all end with 0.
  for delay in 1 1.25 1.5 2 2.5 3 4 5 6 8; do
    (cd "$d" && exec timeout --preserve-status -s TERM $delay "$game") > "$d/out" 2>&1; status=$?
    echo "after $delay s: status $status$(grep -q 'title updating' "$d/out" && echo ', title started')"
    if [ $status -eq 143 ] && [ ! -s "$d/out" ] && [ "${delay%%.*}" -lt 2 ]; then
      echo "after $delay s: stopped before main"
      continue
    fi
    grep -q 'title updating' "$d/out" && started=$((started + 1))
    stopped_as_quit "timeout $delay s"
  done
  [ $started -gt 0 ] || fail "the title started in none of the runs"
  echo "$case: passed"; exit 0
  ;;
stop_twice)
  title_marker
  start
  await 'title updating' 300
  kill -TERM $pid; kill -TERM $pid
  finish 60 "two SIGTERMs"
  stopped_as_quit "two SIGTERMs at the title"
  grep -q 'title updating' "$d/out" || fail "no title"
  printf '30 Return down\n31 Return up\n' > "$d/start.input"
  export NERITH_INPUT_SCRIPT="$d/start.input"
  start
  await 'scene0: loaded' 300
  kill -TERM $pid; kill -TERM $pid
  finish 60 "two SIGTERMs"
  stopped_as_quit "two SIGTERMs in the level"
  echo "$case: passed"; exit 0
  ;;
stop_in_menu_load)
  # At the script's top level: a few instructions a turn of work in the library keep it
  # loading for minutes within the instruction budget.
  append_script menu/script/menuController.lua 'print("looping") while true do local s = string.rep("x", 100000) end'
  export NERITH_SCRIPT_SECONDS=100000
  start
  await 'looping' 300
  stop TERM 60
  [ $status -eq 0 ] || fail "status $status, expected 0"
  grep -q 'script stopped: the program is asked to end' "$d/out" || fail "the stop was not reported"
  grep -q 'warning: the menu script data/menu/script/menuController.lua was stopped as it loaded: the program is asked to end' \
    "$d/out" || fail "the end was not said to be asked for"
  grep -q 'did not load\|cannot go on' "$d/out" && fail "the stopped load was taken for a script at fault"
  echo "$case: passed"; exit 0
  ;;
esac

case $case in
level_script_unattended)
  rm "$d/data/demo.xml"; level_first
  replace_script LUA/scene0.lua 'while true do end'
  out=$(cd "$d" && NERITH_MAX_FRAMES=40 "$game" 2>&1); status=$?
  echo "$out"
  [ $status -eq 1 ] || fail "status $status, expected 1"
  echo "$out" | grep -q 'ran over its budget' || fail "the endless loop was not reported"
  echo "$out" | grep -q 'level "scene0" is not played: its script did not load' || fail "the refusal was not reported"
  ;;
level_script_title)
  rm "$d/data/demo.xml"; level_first
  replace_script LUA/scene0.lua 'function load_player( end'
  # The title's menu says when it stands (its init runs after the screens file is read).
  menu="$d/data/menu/script/menuController.lua"
  rm "$menu"
  cat "$src/data/menu/script/menuController.lua" > "$menu"
  printf '%s\n' 'local init = menu_onInit' 'function menu_onInit() init() print("title ready") end' >> "$menu"
  start
  await 'back to the title' 300
  await 'title ready' 300
  stop TERM 60
  [ $status -eq 0 ] || fail "status $status, expected 0"
  [ "$(stat -c %i "$screens")" != "$before" ] || fail "the title's quit did not write the screens file"
  ;;
menu_script)
  replace_script menu/script/menuController.lua 'function menu_onInit() end x = = 1'
  out=$(cd "$d" && NERITH_MAX_FRAMES=20 "$game" 2>&1); status=$?
  echo "$out"
  [ $status -eq 1 ] || fail "status $status, expected 1"
  echo "$out" | grep -q 'menu script data/menu/script/menuController.lua did not load' || fail "the refusal was not reported"
  cmp -s "$screens" "$src/data/menu/screens/nerith.xml" || fail "the screens file changed"
  ;;
stop_signal)
  # The pause menu (the game's "Quit") belongs to the title's menu: start there and press Start.
  printf '30 Return down\n31 Return up\n' > "$d/start.input"
  export NERITH_INPUT_SCRIPT="$d/start.input"
  start
  await 'scene0: loaded' 300
  stop INT 30
  [ $status -eq 0 ] || fail "status $status, expected 0"
  [ "$(stat -c %i "$screens")" != "$before" ] || fail "SIGINT did not write the screens file as Quit does"
  cmp "$screens" "$src/data/menu/screens/nerith.xml" || fail "the written screens file differs from the one read"
  ;;
no_display)
  out=$(cd "$d" && env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:93 NERITH_MAX_FRAMES=5 "$game" 2>&1); status=$?
  echo "$out"
  [ $status -eq 1 ] || fail "status $status, expected 1"
  echo "$out" | grep -q 'no display' || fail "no \"no display\" message"
  ;;
level_bot_loop)
  # Each bot costs the engine about 80 ms and 1.6 MB while the loop spends a few
  # instructions on it: only a bound on the engine's work ends the call.
  rm "$d/data/demo.xml"; level_first
  append_script LUA/scene0.lua "$bot_loop"
  export NERITH_SCRIPT_SECONDS=1 NERITH_MAX_FRAMES=40
  start
  await 'looping' 300
  await 'script stopped' 60
  finish 300
  [ $status -eq 0 ] || fail "status $status, expected 0 (the level plays on to its last frame)"
  # On a machine that made 256 bots within the second the creation limit would come first.
  grep -q 'level script: .*scene0.lua:[0-9]*: script stopped: it \(ran over its time limit of 1 s\|created more than 256\)' \
    "$d/out" || fail "the stop was not reported with its place"
  grep -q "in function 'createBot'" "$d/out" || fail "no traceback"
  ;;
menu_texture_loop)
  append_script menu/script/menuController.lua 'local loaded = GUIScene_onSceneLoaded
function GUIScene_onSceneLoaded() loaded() print("looping")
  while true do menu:clearTextureManager() menu:loadTextureByName("title_bg") end end
local update = title_onUpdate
function title_onUpdate(...) if not updating then updating = true print("title updating") end return update(...) end'
  export NERITH_SCRIPT_SECONDS=1 NERITH_MAX_FRAMES=40
  start
  await 'looping' 300
  await 'script stopped' 60
  await 'title updating' 300
  finish 300
  [ $status -eq 0 ] || fail "status $status, expected 0"
  grep -q 'menu script: .*menuController.lua:[0-9]*: script stopped: it \(ran over its time limit of 1 s\|created more than 256\)' \
    "$d/out" || fail "the stop was not reported with its place"
  ;;
level_entity_loop)
  rm "$d/data/demo.xml"; level_first
  append_script LUA/scene0.lua 'local loaded = scene_loaded
function scene_loaded() loaded() print("looping") for i = 1, 1e8 do local e = Entity() end end'
  export NERITH_MAX_FRAMES=40
  start
  await 'looping' 300
  await 'script stopped' 60
  finish 300
  [ $status -eq 0 ] || fail "status $status, expected 0"
  grep -q 'scene0.lua:[0-9]*: script stopped: it created more than 256 things in the engine' "$d/out" \
    || fail "the creation limit was not reported"
  ;;
stop_in_bot_loop | stop_in_level_load)
  printf '30 Return down\n31 Return up\n' > "$d/start.input"
  export NERITH_INPUT_SCRIPT="$d/start.input" NERITH_SCRIPT_SECONDS=100000
  if [ "$case" = stop_in_bot_loop ]; then
    append_script LUA/scene0.lua "$bot_loop"
  else
    # At the script's top level: the level is still loading. No bot can be made yet (the
    # creation limit would end that loop at once), so a few instructions a turn of work in
    # the library keep it going for minutes within the instruction budget.
    append_script LUA/scene0.lua 'print("looping") while true do local s = string.rep("x", 100000) end'
  fi
  start
  await 'looping' 300
  stop TERM 60
  [ $status -eq 0 ] || fail "status $status, expected 0"
  grep -q 'script stopped: the program is asked to end' "$d/out" || fail "the stop was not reported"
  [ "$(stat -c %i "$screens")" != "$before" ] || fail "SIGTERM did not write the screens file as Quit does"
  ;;
menu_video_twice)
  append_script menu/script/menuController.lua 'local loaded = GUIScene_onSceneLoaded
function GUIScene_onSceneLoaded() loaded() menu:loadVideoByName("creditos") menu:loadVideoByName("creditos") end
local update, ticks = title_onUpdate, 0
function title_onUpdate(...) ticks = ticks + 1 menu:loadVideoByName("creditos") print("title tick " .. ticks) return update(...) end'
  export NERITH_MAX_FRAMES=150
  start
  finish 300
  [ $status -eq 0 ] || fail "status $status, expected 0"
  grep -q 'title tick 3$' "$d/out" || fail "the title did not tick on"
  ;;
menu_command_chain)
  append_script menu/script/menuController.lua 'function BOMB() for i = 1, 250 do cm:appendCommand("BOMB() --" .. i, 0) end end
local loaded = GUIScene_onSceneLoaded
function GUIScene_onSceneLoaded() loaded()
  cm:appendCommand("cm:wait()", 3) cm:appendCommand("print(\"armed\")", 0) cm:appendCommand("cm:wait( )", 2)
  cm:appendCommand("BOMB()", 0) end
local update, ticks = title_onUpdate, 0
function title_onUpdate(...) ticks = ticks + 1 print("title tick " .. ticks) return update(...) end'
  start
  # A title tick every half second of the frames' time: the chain starts near the tenth.
  queue_chain 'the command queue is full' 'title tick 20$'
  ;;
level_cascade_chain | level_cascade_loop)
  # Each turn of the cascade runs one of its texts: the level's frames go on.
  rm "$d/data/demo.xml"; level_first
  export NERITH_SCRIPT_SECONDS=1
  if [ "$case" = level_cascade_chain ]; then
    # Each call of the chain records until its time limit stops it.
    chain='turns = turns + 1 print("cascade turn " .. turns) lc.executeOnCascade = true
    for i = 1, 1e9 do lc:set(name .. i % 2, value) end'
    later='cascade turn 8$'
  else
    # One call records without end; the texts it recorded then run one a turn.
    chain='lc.executeOnCascade = true
    for i = 1, 1e9 do lc:pushStateTo("arena_camera", "earthquake") lc:changeActualCameraTo("arena_camera") end end
  local push = pushStateTo
  pushStateTo = function(...) turns = turns + 1 print("cascade turn " .. turns) return push(...)'
    later='cascade turn 40$'
  fi
  # The cascade's texts call the script's set: "arm" says so once the level has played a while.
  append_script LUA/scene0.lua "turns = 0
local loaded = scene_loaded
function scene_loaded() loaded()
  set = function(name, value) if name == \"arm\" then print(\"armed\") return end
    $chain end
  lc.executeOnCascade = true lc:wait(3) lc:set(\"arm\", true) lc:wait(2) lc:set(\"go\", true)
  lc.executeOnCascade = false end"
  start
  queue_chain 'the command cascade is full' "$later"
  ;;
handler_loop_level | handler_loop_menu | stop_in_handler_level | stop_in_handler_menu)
  # The call's loop inside xpcall (Lua alone, or engine calls that only a bound or the
  # signal ends), its message handler a loop too, and a loop around both.
  handler='function() print("handler ran") while true do end end'
  case $case in
  # The instructions' bound is the one under test: the time's is set far off, so that a slow
  # (sanitized, loaded) machine does not reach it first.
  handler_loop_*) export NERITH_MAX_FRAMES=40 NERITH_SCRIPT_SECONDS=600; inner='while true do end' ;;
  *)
    export NERITH_SCRIPT_SECONDS=100000
    printf '30 Return down\n31 Return up\n' > "$d/start.input"; export NERITH_INPUT_SCRIPT="$d/start.input"
    inner='for i = 1, 1e8 do lc:createBot("player", "p" .. i) end'
    [ $case = stop_in_handler_menu ] && inner='while true do menu:clearTextureManager() menu:loadTextureByName("title_bg") end'
    ;;
  esac
  loop="print(\"looping\") while true do xpcall(function() $inner end, $handler) end"
  case $case in
  *_level)
    [ $case = handler_loop_level ] && { rm "$d/data/demo.xml"; level_first; }
    append_script LUA/scene0.lua "local loaded = scene_loaded
function scene_loaded() loaded() $loop end"
    where='level script: .*scene0.lua'
    ;;
  *)
    append_script menu/script/menuController.lua "local loaded = GUIScene_onSceneLoaded
function GUIScene_onSceneLoaded() loaded() $loop end
local update = title_onUpdate
function title_onUpdate(...) if not updating then updating = true print(\"title updating\") end return update(...) end"
    where='menu script: .*menuController.lua'
    ;;
  esac
  start
  await 'looping' 300
  case $case in
  handler_loop_*)
    await 'script stopped' 60
    [ $case = handler_loop_menu ] && await 'title updating' 300
    finish 300
    [ $status -eq 0 ] || fail "status $status, expected 0"
    grep -q "$where:[0-9]*: script stopped: it ran over its budget of 50000000 instructions" "$d/out" \
      || fail "the stop was not reported with its place"
    ;;
  *)
    sleep 1
    stop TERM 10
    [ $status -eq 0 ] || fail "status $status, expected 0"
    grep -q "$where:[0-9]*: script stopped: the program is asked to end" "$d/out" || fail "the stop was not reported"
    [ "$(stat -c %i "$screens")" != "$before" ] || fail "SIGTERM did not write the screens file as Quit does"
    ;;
  esac
  grep -q 'stack traceback' "$d/out" || fail "no traceback"
  grep -q 'handler ran' "$d/out" && fail "the message handler ran after the stop"
  ;;
controller_script)
  rm "$d/data/demo.xml"; level_first
  # Cut into an unfinished string, as a damaged copy may be.
  rm "$d/data/LUA/LogicController.lua"
  sed '21s/", name, value) end$//' "$src/data/LUA/LogicController.lua" > "$d/data/LUA/LogicController.lua"
  out=$(cd "$d" && NERITH_MAX_FRAMES=40 "$game" 2>&1); status=$?
  echo "$out"
  [ $status -eq 1 ] || fail "status $status, expected 1"
  echo "$out" | grep -q 'LogicController.lua:21: unfinished string' || fail "the damaged file was not named"
  echo "$out" | grep -q 'level "scene0" is not played: its script did not load' || fail "the refusal was not reported"
  echo "$out" | grep -q 'to follow\|scene0: loaded' && fail "the level's script ran on after the refusal"
  ;;
# -- Lua's tables at the ends of int --
level_int_ends)
  rm "$d/data/demo.xml"; level_first
  append_script LUA/scene0.lua 'local t = {1, 2, 3, [1/3] = "third", [2^31 - 2] = "last"}
print("int ends: " .. select("#", unpack(t, -2^31, -2^31)) .. " " .. t[1/3] .. " " .. t[2^31 - 2] .. " "
  .. tostring(pcall(unpack, t, -2^31, 2^31 - 1)) .. " " .. tostring(unpack(t, 2^31 - 1, 2^31 - 1)))'
  out=$(cd "$d" && NERITH_MAX_FRAMES=40 "$game" 2>&1); status=$?
  echo "$out"
  [ $status -eq 0 ] || fail "status $status, expected 0"
  echo "$out" | grep -q 'int ends: 1 third last false nil' || fail "the script did not run as written"
  echo "$out" | grep -q 'scene0: loaded' || fail "the level was not played"
  ;;
# --- Numbers that are not finite from a level script ---
nonfinite_numbers)
  rm "$d/data/demo.xml"; level_first
  append_script LUA/scene0.lua 'local loaded = scene_loaded
function scene_loaded() loaded()
  local player = lc:getEntityByTag("player")
  for _, n in ipairs({0/0, 1/0, -1/0}) do
    local L = lc:getPhysicPosition(player)
    L:create(n, n, n)
    lc:repositionTAG("player", L)
    lc:changeCameraPitch(n)
  end
  local at = lc:getPhysicPosition(player)
  print("player at " .. at.x .. " " .. at.y .. " " .. at.z)
  local far = Location() far:create(1e30, -3e38, 2.5e6)
  lc:repositionTAG("player", far)
  print("far out")
end'
  out=$(cd "$d" && NERITH_MAX_FRAMES=90 "$game" 2>&1); status=$?
  echo "$out"
  [ $status -eq 0 ] || fail "status $status, expected 0 (the level plays on to its last frame)"
  for call in Location:create LogicControl:changeCameraPitch; do
    n=$(echo "$out" | grep -c "^error: level script: data/LUA/scene0.lua:[0-9]*: $call: argument 1 is \(nan\|inf\|-inf\), not a finite number; the call is refused$")
    [ "$n" -eq 3 ] || fail "$call: $n refusals told with their place, expected 3"
  done
  echo "$out" | grep -q '^player at -\?[0-9.]* -\?[0-9.]* -\?[0-9.]*$' || fail "the player moved off the numbers"
  echo "$out" | grep -q '^far out$' || fail "the script did not go on"
  echo "$out" | grep -q 'runtime error' && fail "a sanitizer reported"
  ;;
# --- end of the numbers that are not finite ---
*) fail "unknown case" ;;
esac
echo "$case: passed"
