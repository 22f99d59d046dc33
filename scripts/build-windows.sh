#!/usr/bin/env bash
# Cross-builds Vell for 64-bit Windows and packs out/vell-VERSION-windows-x64.zip
# (the version of the top-level CMakeLists.txt; the build names the zip).
#   1. the toolchain, Wine and deb-src lines (scripts/install-deps.sh --windows);
#   2. the dependencies from Debian source packages into a sysroot cached outside
#      the clone, keyed by a hash of the recipes (a second run reuses it);
#   3. the project into build-windows/;
#   4. the zip: the programs and tools, the simulated OpenXR runtime, every DLL
#      they load and a README.txt.
# Settings: VELL_WIN_CACHE (default ~/.cache/vell-win), VELL_WIN_JOBS (default
# the number of cores), VELL_WIN_BUILD_TYPE (default Release), VELL_WIN_BUILD
# (the build folder, default build-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${VELL_WIN_JOBS:-$(nproc)}
cache=${VELL_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vell-win}
build=${VELL_WIN_BUILD:-$root/build-windows}

bash scripts/install-deps.sh --windows

key=$(cat cmake/windows/build-deps.sh cmake/windows/patches/* cmake/mingw-w64.cmake | sha256sum | cut -c1-16)
deps=$cache/deps-$key
export VELL_WIN_SYSROOT=$deps/sysroot
if [ -f "$deps/complete" ]; then
  echo "build-windows: reusing the dependencies in $deps"
else
  echo "build-windows: building the dependencies into $deps (a few minutes on many cores, about 25 on two)"
  start=$SECONDS
  rm -rf "$deps/build" "$deps/sysroot"
  bash cmake/windows/build-deps.sh "$deps" "$jobs"
  touch "$deps/complete"
  echo "build-windows: dependencies built in $((SECONDS - start)) s"
fi

# The project, cross-built. Its build-time tools (the song and bank
# compilers) run under Wine in the build's own Wine prefix, made first so
# parallel build steps do not race to create it.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DVELL_WIN_SYSROOT="$VELL_WIN_SYSROOT" -DCMAKE_BUILD_TYPE="${VELL_WIN_BUILD_TYPE:-Release}" -DVELL_BENCH=OFF
if [ ! -f "$build/wine-prefix/system.reg" ]; then
  "$build/wine-run.sh" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$build/wine-prefix" wineserver -w
fi
cmake --build "$build" -j"$jobs"

bash cmake/windows/pack-zip.sh "$build" "$VELL_WIN_SYSROOT" "$root/out/$(cat "$build/package-name").zip"
