#!/bin/bash
# Debian's hello_xr (Vulkan 2 binding) on the simulated runtime through the
# loader, with the core validation layer writing to a file: it must run until
# the runtime ends the session, exit with 0, and leave the file empty. Then
# once with eyes larger than the device renders: refused at once, saying why.
set -u
manifest=$1
hello=$(command -v hello_xr) || { echo "hello_xr missing (package libopenxr-utils)"; exit 1; }
work=$(mktemp -d); trap 'exec 3>&-; rm -rf "$work"' EXIT
mkfifo "$work/stdin"
# hello_xr stops at end of file on its input; a FIFO held open read-write by
# us never reaches it, so only the runtime can end the run.
exec 3<>"$work/stdin"
frames=40
: >"$work/validation.txt"
XR_RUNTIME_JSON=$manifest XR_ENABLE_API_LAYERS=XR_APILAYER_LUNARG_core_validation \
XR_CORE_VALIDATION_EXPORT_TYPE=text XR_CORE_VALIDATION_FILE_NAME="$work/validation.txt" \
VELL_HMD_EYE=64x64 VELL_HMD_PREVIEW=0 VELL_HMD_EXIT_AFTER=$frames VELL_HMD_DUMP="$work/eyes" VELL_HMD_DUMP_EVERY=30 \
  timeout 90 "$hello" -g Vulkan2 <&3 >"$work/log" 2>&1
rc=$?
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
check "exit code 0 (got $rc)" '[ $rc -eq 0 ]'
check "state EXITING reached" 'grep -q "XR_SESSION_STATE_IDLE->XR_SESSION_STATE_EXITING" "$work/log"'
check "STOPPING came from SYNCHRONIZED" 'grep -q "XR_SESSION_STATE_SYNCHRONIZED->XR_SESSION_STATE_STOPPING" "$work/log"'
check "$frames frames with both eyes but the first" \
  'grep -q "hmd: $frames frames submitted, $((frames - 1)) with both eyes" "$work/log"'
check "eye images written" '[ -s "$work/eyes/frame-000030-left.png" ] && [ -s "$work/eyes/frame-000030-right.png" ]'
check "core validation layer silent" '[ ! -s "$work/validation.txt" ]'
# Eyes larger than the device can render are refused at once, with the reason,
# before the application makes a swapchain it could not draw into.
XR_RUNTIME_JSON=$manifest VELL_HMD_EYE=16384x16384 VELL_HMD_PREVIEW=0 timeout 60 "$hello" -g Vulkan2 <&3 \
  >"$work/large" 2>&1
rc=$?
check "eyes too large: refused, not run (exit $rc)" '[ $rc -ne 0 ] && [ $rc -ne 124 ]'
check "eyes too large: the runtime says why" 'grep -q "eye images of 16384x16384 are too large for" "$work/large"'
check "eyes too large: no swapchain made" '! grep -q "Creating swapchain" "$work/large"'
if [ $fail -ne 0 ]; then
  echo "--- validation"; head -c 2000 "$work/validation.txt"
  echo "--- log"; tail -40 "$work/log"
  echo "--- eyes too large"; tail -20 "$work/large"
  exit 1
fi
echo "hello_xr ran $frames frames on the runtime and ended with it"
