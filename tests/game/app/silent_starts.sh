#!/bin/sh
# The real program started where no sound device opens (a driver list naming no
# driver OpenAL has): both sound systems mix into nowhere on threads of their own
# while the menu loads. Passes when each of a few starts of some frames ends with
# status 0 and says both systems run silent.
# Usage: silent_starts.sh <game> <source dir> <starts>
game=$1
src=$2
starts=$3
cd "$src" || exit 1
statuses=""
failed=0
for i in $(seq "$starts"); do
  out=$(ALSOFT_DRIVERS=no-such-driver NERITH_MAX_FRAMES=5 "$game" 2>&1)
  status=$?
  statuses="$statuses $status"
  silent=$(echo "$out" | grep -c "no output device could be opened; the game runs silent")
  if [ $status -ne 0 ] || [ "$silent" -ne 2 ]; then
    echo "$out"
    echo "silent starts: start $i ended with status $status, $silent of 2 systems said they run silent"
    failed=1
  fi
done
echo "silent starts: statuses$statuses"
exit $failed
