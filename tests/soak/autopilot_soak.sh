#!/usr/bin/env bash
# A long flight must stay bounded: flies with --autopilot and checks the figures it prints.
#  - peak resident memory at the end at most 10 % above the peak after the first minute;
#  - the material library holds exactly the land tiles' materials and the program's own;
#  - every OpenGL texture alive belongs to a library material (or, with the horizon, is one of
#    the far field's atlases).
# Usage: autopilot_soak.sh NESORIA DATA_DIR SECONDS   (SECONDS > 60; needs a display)
set -euo pipefail
nesoria=$1 data=$2 seconds=$3

# The figures are the first line; the place code of the last frame follows.
line=$(cd "$data" && "$nesoria" --autopilot "$seconds" | grep "^frames ")
echo "$line"

field() {  # the number after a label in the line, e.g. field "after 60 s"
  sed -n "s/.*$1 \([-0-9.]*\).*/\1/p" <<<"$line"
}
peak=$(field "peak resident memory")
minute=$(field "after 60 s")
entries=$(sed -n 's/.*material entries \([0-9]*\) (expected \([0-9]*\)).*/\1 \2/p' <<<"$line")
textures=$(sed -n 's/.*GL textures \([0-9]*\) (held by materials \([0-9]*\)[,)].*/\1 \2/p' <<<"$line")
# With the horizon the far field's atlases are the only other textures.
atlases=$(sed -n 's/.*, far field atlases \([0-9]*\)).*/\1/p' <<<"$line")

fail=0
if [[ -z "$minute" || "$minute" == "-1.0" ]]; then
  echo "FAIL: no memory figure after the first minute (fly longer than 60 s)"; fail=1
elif ! awk -v p="$peak" -v m="$minute" 'BEGIN { exit !(p <= 1.10 * m) }'; then
  echo "FAIL: peak resident memory $peak MiB is more than 10 % above $minute MiB after 60 s"; fail=1
fi
read -r have expected <<<"$entries"
if [[ "$have" != "$expected" ]]; then
  echo "FAIL: $have material library entries, expected $expected"; fail=1
fi
read -r alive held <<<"$textures"
if [[ "$alive" != "$((held + ${atlases:-0}))" ]]; then
  echo "FAIL: $alive OpenGL textures alive, but library materials hold $held and the far field ${atlases:-0}"; fail=1
fi
exit $fail
