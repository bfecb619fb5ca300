#!/usr/bin/env bash
# Near the start the render origin is zero, so frames must be what they were before there
# was one, byte for byte. Draws a few views near the start with this build and with another
# (an older build of main) and compares the screenshots.
#   scripts/compare-near-start.sh OTHER_BUILD_RUN_DIR [THIS_BUILD_RUN_DIR]
# A run dir is a build's `build/run` (holding app/nesoria and data/). Exit 1 on a difference.
set -euo pipefail

other=$(realpath "$1")
this=$(realpath "${2:-build/run}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

views=(
  ""
  "--start 3000,-3000 --turn 40"
  "--start -3072,3072 --turn 200"
  "--start 1500.75,-2999.5 --turn -75 --seed 5"
  "--start 600,800 --turn 10"
)
# The sea moves with the clock: a place code makes the first frame the same in every run (its
# sea counts from that frame), so each view is taken to a code by the other build first.
run() {  # run DIR ARGS...: the program in DIR's data folder, printing its output
  local dir=$1
  shift
  (cd "$dir/data" && xvfb-run -a -s "-screen 0 1280x1024x24" ../app/nesoria "$@")
}
status=0
for i in "${!views[@]}"; do
  # shellcheck disable=SC2086  # the view's options are words
  code=$(run "$other" --screenshot "$out/view.png" ${views[$i]} | sed -n 's/^place: //p')
  run "$other" --screenshot "$out/other-$i.png" --place "$code" >/dev/null
  run "$this" --screenshot "$out/this-$i.png" --place "$code" >/dev/null
  if cmp -s "$out/other-$i.png" "$out/this-$i.png"; then
    echo "same:    ${views[$i]:-(no option)}  $code"
  else
    echo "DIFFERS: ${views[$i]:-(no option)}  $code"
    status=1
  fi
done
exit $status
