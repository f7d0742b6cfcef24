# Sourced by the scripts that run the real program under Xvfb.
# start_xvfb <width> <height>: stops the server started before, if any, and starts an X
# server on a display it picks itself (-displayfd) in the current folder, waiting until it
# is up; sets xvfb_pid and display. When it does not come up, shows its log and returns 1.
# run_game_on_xvfb <width> <height> <env assignments...> -- <program>: starts an X
# server on a display it picks itself (-displayfd) and waits until it is up, runs the
# program there, and leaves its output in $out and its status in $status. When the
# program could not reach that server ("x11 not available": with several servers
# starting and stopping side by side, a new one may take the number of one still
# going away), it is tried again on a fresh server a second later, up to five times.
# game_data_at <source dir> <folder> <width> <height>: <folder>/data holds links to
# every entry of the sample data but config.xml, and a config.xml asking for that
# window size (a level frame at full size costs about a second on the software
# renderer).
game_data_at() {
  mkdir -p "$2/data"
  for f in "$1"/data/*; do [ "${f##*/}" = config.xml ] || ln -s "$f" "$2/data/"; done
  sed "s/x_res=\"[0-9]*\" y_res=\"[0-9]*\"/x_res=\"$3\" y_res=\"$4\"/" "$1/data/config.xml" > "$2/data/config.xml"
}
xvfb_pid=
stop_xvfb() {
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
  xvfb_pid=
}
start_xvfb() {
  stop_xvfb
  rm -f "$PWD/.display"
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp 3>"$PWD/.display" 2>"$PWD/.xvfb.log" &
  xvfb_pid=$!
  i=0
  while [ ! -s "$PWD/.display" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
  display=$(head -n 1 "$PWD/.display")
  [ -n "$display" ] || { cat "$PWD/.xvfb.log"; return 1; }
}
run_game_on_xvfb() {
  w=$1
  h=$2
  shift 2
  for attempt in 1 2 3 4 5; do
    [ $attempt -eq 1 ] || sleep 1
    if ! start_xvfb "$w" "$h"; then
      out="the X server did not start"
      status=1
      continue
    fi
    out=$(env DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$@" 2>&1)
    status=$?
    echo "$out" | grep -q "x11 not available" || break
  done
  stop_xvfb
}
