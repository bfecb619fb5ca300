#!/usr/bin/env bash
# Installs the Debian packages that building and running Nesoria need, and with named sets
# those of a make target: `install-deps.sh [SET...]`. With no set, only what the program
# needs to build and run (`make run`). Does nothing when they are all present; otherwise
# refreshes the package lists (a fresh machine may have none) and installs what is missing,
# as root or via sudo.
set -euo pipefail

# The program and the tile tool: compilers, libraries, and the OpenGL driver that draws.
packages=(
  g++ cmake ninja-build pkg-config make
  libglfw3-dev libgl-dev libjpeg62-turbo-dev
  libepoxy-dev  # OpenGL's entry points, each loaded on its first call
  libgl1-mesa-dri libglx-mesa0  # Mesa: the program's OpenGL, on a display or under Xvfb
  libimgui-dev libstb-dev
  libcli11-dev  # the command lines of the program and the tile tool
  libpng-dev    # PNG images, 16-bit height maps among them
  # glTF export: tinygltf's header needs nlohmann's JSON, which its package does not pull in
  libtinygltf-dev nlohmann-json3-dev libmeshoptimizer-dev
  # videos: H.264 in MP4 through FFmpeg's libraries (Debian's libavcodec has libx264);
  # libx264's own header tells which processor features the encoder may use
  libavcodec-dev libavformat-dev libswscale-dev libx264-dev
  libopenexr-dev  # float heights for engines (nesoria_tile --exr, --for godot|blender)
)

# The sets, each what its make targets add to the program's packages:
#   test     `make test`, and the other builds with the test suite: `make soak`, `make idle`
#            and `make tsan` ("tsan" is the same set: its runtime comes with g++)
#   format   `make format`: the pinned clang-format (part of "test" too)
#   bench    `make bench`: Google Benchmark, run under Xvfb
#   flight   `make flight`: Xvfb and gnuplot, which draws its chart
#   fuzz     `make fuzz`: clang and its libFuzzer runtime; the seed corpus is encoded with
#            libjpeg directly
#   engine   `make engine-check`: Blender 3.4 and Godot 3.2.3 open the exports (Godot under
#            Xvfb)
#   cluster  `make cluster-check`: a single-node Slurm (controller, node daemon, clients) and
#            munge, its authentication
xserver=(xvfb xauth)
format=(clang-format-14)  # `make test` fails on unformatted code; pinned, as versions differ
for set in "$@"; do
  case "$set" in
    test | tsan)
      packages+=(
        googletest libgtest-dev "${xserver[@]}" "${format[@]}"
        libx11-dev  # the tests' own X clients (closing the window, holding the display)
        openbox     # a window manager in an end-to-end test's own X server (minimising)
        # the tests read videos with ffprobe and engine exports back with GDAL (PNG, R16,
        # weights) and FFmpeg (EXR)
        ffmpeg gdal-bin
      )
      # The glTF validator the tests run is an npm package (tests/tools/gltf_validator):
      # Node.js and npm from Debian, unless a Node.js with npm is installed already.
      if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
        packages+=(nodejs npm)
      fi
      ;;
    format) packages+=("${format[@]}") ;;
    bench) packages+=(libbenchmark-dev "${xserver[@]}") ;;
    flight) packages+=("${xserver[@]}" gnuplot-nox) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    engine) packages+=(blender godot3 "${xserver[@]}") ;;
    cluster) packages+=(slurm-wlm munge) ;;
    *)
      echo "install-deps.sh: unknown package set '$set'" \
        "(test, tsan, format, bench, flight, fuzz, engine, cluster)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# The same package may stand in two sets; ask for it once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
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
