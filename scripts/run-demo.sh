#!/usr/bin/env bash
# Builds the demo and runs it. PROGRAM=demo_ovr or PROGRAM=demo_openxr picks
# another program.
#
# demo_openxr uses the machine's active OpenXR runtime when there is one (found
# as the loader finds it) and otherwise the simulated headset's runtime.
#
# With a display the show plays in the simulated headset's preview window and
# the music on the default sound output. Without one it still plays, on a
# virtual display: the simulated headset writes its eye images into a folder
# and the music goes to the null output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

program_name="${PROGRAM:-demo_openvr}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target "$program_name"
program="build/programs/$program_name"

# The active OpenXR runtime as the loader looks for it: XR_RUNTIME_JSON, then
# openxr/1/active_runtime[.ARCH].json in the user's and the system's XDG
# configuration folders, then in /etc. Prints the manifest, or nothing.
active_openxr_runtime() {
  if [ -n "${XR_RUNTIME_JSON:-}" ]; then
    echo "$XR_RUNTIME_JSON"
    return
  fi
  local dirs="${XDG_CONFIG_HOME:-$HOME/.config}:${XDG_CONFIG_DIRS:-/etc/xdg}:/etc" dir name
  local IFS=:
  for dir in $dirs; do
    for name in "active_runtime.$(uname -m).json" active_runtime.json; do
      if [ -n "$dir" ] && [ -f "$dir/openxr/1/$name" ]; then
        echo "$dir/openxr/1/$name"
        return
      fi
    done
  done
}

if [ "$program_name" = demo_openxr ]; then
  runtime=$(active_openxr_runtime)
  if [ -n "$runtime" ]; then
    echo "run-demo: using the active OpenXR runtime $runtime" >&2
  else
    cmake --build build -j"$(nproc)" --target vell_openxr_runtime
    export XR_RUNTIME_JSON="$PWD/build/simhmd/openxr/vell-openxr-runtime.json"
    echo "run-demo: no OpenXR runtime is active; using the simulated headset ($XR_RUNTIME_JSON)" >&2
  fi
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

eyes="${VELL_HMD_DUMP:-$PWD/out/eyes}"
mkdir -p "$eyes"
export VELL_HMD_DUMP="$eyes"
# A software renderer draws only a few frames a second, so a small stride
# still gives a picture every few seconds of the show.
export VELL_HMD_DUMP_EVERY="${VELL_HMD_DUMP_EVERY:-10}"
export VELL_HMD_PREVIEW=0
export VELL_AUDIO=null
# Nobody can click an error box on the virtual display: a start-up error is
# said on stderr only and the program ends at once.
export VELL_ERROR_BOX=0
echo "run-demo: no display found; playing $program_name on a virtual display" >&2
echo "run-demo: eye images go to $eyes (one frame in $VELL_HMD_DUMP_EVERY)" >&2
status=0
# The limit only ends a run that hangs, long after a whole show (about 90 s)
# would have ended. --foreground keeps the program in the terminal's process
# group, so Ctrl-C reaches it and ends the show as it does with a display.
timeout --foreground 900 xvfb-run -a -s "-screen 0 1920x1080x24" "$program" || status=$?
echo "run-demo: the eye images are in $eyes (frame-NNNNNN-left.png, frame-NNNNNN-right.png)" >&2
echo "run-demo: to watch for real, run it on a machine with a display: the headset preview" >&2
echo "run-demo: window shows both eyes and the music plays on the sound output" >&2
exit "$status"
