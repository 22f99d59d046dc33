#!/usr/bin/env bash
# Builds the demo and runs it. PROGRAM=demo_ovr picks the other program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target "${PROGRAM:-demo_openvr}"

program="build/app/${PROGRAM:-demo_openvr}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
echo "run-demo: no display found; running on a virtual display" >&2
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program"
