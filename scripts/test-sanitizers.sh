#!/usr/bin/env bash
# The sanitizer stage of scripts/test.sh, also runnable on its own once the
# packages are installed:
#
#   bash scripts/test-sanitizers.sh [PREFIX]     (default: build, so build-asan, build-tsan)
#
# AddressSanitizer with UndefinedBehaviorSanitizer over every test that needs
# no GPU: the Vulkan driver is not instrumented, and what it allocates and
# never frees reads as leaks once it is unloaded at exit, so the GPU tests
# stay in the normal build. Then ThreadSanitizer over the music's threads:
# the audio thread renders and writes the ring while the main thread reads
# the clock and stops the music.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-build}
jobs=$(nproc)
started=$SECONDS

cmake -S . -B "$prefix-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELL_SANITIZE=ON
cmake --build "$prefix-asan" -j"$jobs"
export VELL_HMD_PREVIEW=0
test_cache=$PWD/$prefix-asan/test-cache
rm -rf "$test_cache"
XDG_CACHE_HOME=$test_cache ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/hardening/lsan-suppressions.txt \
  xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir "$prefix-asan" -LE gpu --output-on-failure -j"$jobs"
asan_done=$SECONDS

cmake -S . -B "$prefix-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELL_TSAN=ON
cmake --build "$prefix-tsan" -j"$jobs" --target hardening_audio_race_test
TSAN_OPTIONS=halt_on_error=1 "$prefix-tsan/tests/hardening/hardening_audio_race_test"

echo "test-sanitizers: AddressSanitizer stage $((asan_done - started)) s," \
  "ThreadSanitizer stage $((SECONDS - asan_done)) s"
