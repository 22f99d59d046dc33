#!/usr/bin/env bash
# Builds the demo and runs it. PROGRAM=demo_ovr picks the other program.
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
program="build/app/$program_name"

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
echo "run-demo: no display found; playing $program_name on a virtual display" >&2
echo "run-demo: eye images go to $eyes (one frame in $VELL_HMD_DUMP_EVERY)" >&2
status=0
# An error box on the virtual display could never be dismissed; the limit
# ends such a run long after a whole show (about 90 s) would have ended.
timeout 900 xvfb-run -a -s "-screen 0 1920x1080x24" "$program" || status=$?
echo "run-demo: the eye images are in $eyes (frame-NNNNNN-left.png, frame-NNNNNN-right.png)" >&2
echo "run-demo: to watch for real, run it on a machine with a display: the headset preview" >&2
echo "run-demo: window shows both eyes and the music plays on the sound output" >&2
exit "$status"
