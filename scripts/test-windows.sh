#!/usr/bin/env bash
# The Windows stage of scripts/test.sh, also runnable on its own:
#
#   bash scripts/test-windows.sh
#
# Cross-builds the project (scripts/build-windows.sh, which reuses its cached
# dependencies) and runs its tests under Wine on a virtual display, through
# ctest and the build's emulator. GPU tests reach the host's lavapipe through
# Wine's Vulkan with the host's validation layer injected; any validation
# message fails them as on Linux. Tests that change the GPU's environment
# from inside the process cannot reach the host's loader and carry the label
# "native-only"; the slow whole-show runs stay in the Linux stage.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELL_WIN_BUILD:-$PWD/build-windows}
jobs=${VELL_WIN_JOBS:-$(nproc)}
started=$SECONDS

# A fresh Wine prefix inside the build folder for every run: the build makes
# it for its own tools, the tests run in it after.
export WINEPREFIX=$build/wine-prefix
export WINEDEBUG=-all
rm -rf "$WINEPREFIX"
bash scripts/build-windows.sh
built=$SECONDS

# The zip stands alone: a tool starts from its unpacked folder with nothing
# else on Wine's search path.
unpacked=$build/zip-check
rm -rf "$unpacked" && mkdir -p "$unpacked"
package=$(cat "$build/package-name")
unzip -q "$PWD/out/$package.zip" -d "$unpacked"
if ! (cd "$unpacked/$package" && env -u WINEPATH /usr/lib/wine/wine64 songc.exe --version </dev/null >"$unpacked/version.txt" 2>&1) ||
   ! grep -q '^songc (Vell)' "$unpacked/version.txt"; then
  echo "test-windows: songc.exe does not start from the unpacked zip:" >&2
  cat "$unpacked/version.txt" >&2
  exit 1
fi

# showcapture.exe's pictures are compared with the Linux build's.
export VELL_LINUX_SHOWCAPTURE=${VELL_LINUX_SHOWCAPTURE:-$PWD/build/tools/showcapture/showcapture}
export VELL_GPU_VALIDATION=1
export VELL_HMD_PREVIEW=0
export VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation
# Wine has no audio endpoint here; SDL's dummy driver keeps the audio thread's pace.
export SDL_AUDIODRIVER=dummy

# One persistent Wine server for the whole run. Wine's helper processes
# (services, the desktop) start with the first program and live as long as
# the server: they are started here, away from ctest's output pipes, which
# ctest would otherwise wait on until the server ends.
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  set -e
  wineserver -w   # the build'"'"'s own server first ends
  wineserver -p >/dev/null 2>&1 </dev/null
  "$0/wine-run.sh" "$0/tests/windows/close_window.exe" vell-warm-up 0.2 >/dev/null 2>&1 </dev/null || true
  status=0
  # A failed test is run once more, with its first failure printed above:
  # Wine now and then crashes showcapture.exe at a second Ctrl-C (exit -11),
  # a fault not yet found, and one such crash should not decide the stage.
  ctest --test-dir "$0" --output-on-failure -j"$1" -LE "slow|native-only" ||
    { echo "test-windows: running the failed tests once more" >&2;
      ctest --test-dir "$0" --rerun-failed --output-on-failure -j"$1" || status=$?; }
  wineserver -k || true
  exit $status' "$build" "$jobs" || { echo "test-windows: the Wine tests failed" >&2; exit 1; }

echo "test-windows: build $((built - started)) s, Wine tests $((SECONDS - built)) s"
