#!/usr/bin/env bash
# Builds everything and runs every test. GPU tests run on the virtual display
# (Mesa's lavapipe) with the Vulkan validation layer on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The whole tree keeps the layout .clang-format gives.
bash scripts/check-format.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"

export VELL_GPU_VALIDATION=1
export VELL_HMD_PREVIEW=0
# The GPU layer's caches (compiled shaders, pipelines) go into a folder of
# the tests' own: they start cold and never touch the user's cache. Only the
# tests get it: the Windows stage keeps its dependencies in the user's cache.
test_cache=$PWD/build/test-cache
rm -rf "$test_cache"
XDG_CACHE_HOME=$test_cache xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure -j"$jobs"

# The programs and showcapture under synchronization validation and best
# practices: nothing printed but the messages gpu/README.md keeps (about a minute).
bash scripts/test-gpu-layer.sh build

# The Windows build, tested under Wine (VELL_WINDOWS=0 skips it).
if [ "${VELL_WINDOWS:-1}" != 0 ]; then
  bash scripts/test-windows.sh
fi

# The sanitizer builds (VELL_SANITIZERS=0 skips them).
if [ "${VELL_SANITIZERS:-1}" != 0 ]; then
  bash scripts/test-sanitizers.sh
fi
