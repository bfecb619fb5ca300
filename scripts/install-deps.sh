#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Nesoria need.
# Does nothing when they are all present; otherwise refreshes the package lists
# (a fresh machine may have none) and installs what is missing, as root or via sudo.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libglfw3-dev libgl-dev libjpeg62-turbo-dev
  libimgui-dev libstb-dev
  libcli11-dev  # the command lines of the program and the tile tool
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0
  libx11-dev  # the tests' own X clients (closing the window, holding the display)
  openbox     # a window manager in an end-to-end test's own X server (minimising)
  libpng-dev  # PNG images, 16-bit height maps among them
  # glTF export: tinygltf's header needs nlohmann's JSON, which its package does not pull in
  libtinygltf-dev nlohmann-json3-dev libmeshoptimizer-dev
  # videos: H.264 in MP4 through FFmpeg's libraries (Debian's libavcodec has libx264);
  # ffprobe, from ffmpeg, checks them in the tests; libx264's own header tells which processor
  # features the encoder may use
  libavcodec-dev libavformat-dev libswscale-dev libx264-dev ffmpeg
  clang-format-14  # `make test` fails on unformatted code; pinned, as versions format differently
  libopenexr-dev   # float heights for engines (nesoria_tile --exr, --for godot|blender)
  gdal-bin ffmpeg  # the tests read engine exports back with GDAL (PNG, R16, weights) and FFmpeg (EXR)
)
# The glTF validator the tests run is an npm package (tests/tools/gltf_validator): Node.js
# and npm from Debian, unless a Node.js with npm is installed already.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
# Extra sets for the optional make targets: "fuzz" needs clang and its libFuzzer runtime;
# "tsan" builds with g++, whose ThreadSanitizer runtime comes with it; "blender" is the
# engine check's Blender; "flight" draws its chart with gnuplot.
case "${1:-}" in
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  blender) packages+=(blender) ;;  # `make engine-check`: Blender 3.4 opens the exports
  tsan) ;;
  flight) packages+=(gnuplot-nox) ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "error: packages missing (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
