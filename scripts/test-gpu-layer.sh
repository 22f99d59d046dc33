#!/usr/bin/env bash
# The GPU layer under the Vulkan validation layer's synchronization
# validation and best practices: each program's show (a stretch at small eyes
# and a few frames at full size) and a showcapture picture and short video.
# The messages listed with their reasons in gpu/README.md ("Best-practices
# messages we keep") are muted in the layer itself; the stage passes when no
# run printed any other validation message and every run ended with 0.
#   bash scripts/test-gpu-layer.sh [BUILD_DIR]   (default build/)
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$build/gpu-layer
rm -rf "$out"
mkdir -p "$out"

# The message names we keep: the first column of the README's table.
kept=$(sed -n '/^## Best-practices messages we keep/,/^## [^B]/p' gpu/README.md | grep -o '^| `[^`]*`' | tr -d '|` ' |
  paste -sd, -)
# The layer reads its settings from the folder VK_LAYER_SETTINGS_PATH names.
cat > "$out/vk_layer_settings.txt" <<SETTINGS
khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT,VK_VALIDATION_FEATURE_ENABLE_BEST_PRACTICES_EXT
khronos_validation.report_flags = error,warn,perf
khronos_validation.duplicate_message_limit = 3
khronos_validation.message_id_filter = $kept
SETTINGS
export VK_LAYER_SETTINGS_PATH=$out
export VELL_GPU_VALIDATION=1 VELL_HMD_PREVIEW=0 VELL_AUDIO=null VELL_ERROR_BOX=0 VELL_HMD_STATS=0
export XDG_CACHE_HOME=$out/cache
export XR_RUNTIME_JSON=$build/simhmd/openxr/vell-openxr-runtime.json

run() {  # NAME COMMAND...: runs it, keeps its stderr in $out/NAME.err
  local name=$1
  shift
  "$@" > "$out/$name.out" 2> "$out/$name.err"
  echo "$? $name" >> "$out/exit-codes"
}

# A stretch of the show at small eyes, and a few frames at the full size. The
# small eyes still hold 1 MiB: the simulated OpenXR runtime gives each of its
# swapchain images memory of its own (as a runtime may), which best practices
# would report below that size.
for program in demo_ovr demo_openvr demo_openxr; do
  run "$program-small" env VELL_HMD_EYE=560x480 VELL_SHOW_FROM=20 VELL_HMD_EXIT_AFTER=150 \
    xvfb-run -a -s "-screen 0 1280x720x24" "$build/programs/$program" &
  run "$program-full" env VELL_SHOW_FROM=60 VELL_HMD_EXIT_AFTER=4 \
    xvfb-run -a -s "-screen 0 1280x720x24" "$build/programs/$program" &
done
run showcapture-picture "$build/tools/showcapture/showcapture" -q -o "$out/both-40.png" --time 40 --view both &
run showcapture-video "$build/tools/showcapture/showcapture" -q -o "$out/show.mp4" --from 30 --to 30.25 --size 160x90 \
  --jobs 2 &
wait

failed=0
while read -r code name; do
  [ "$code" = 0 ] || { echo "test-gpu-layer: $name exited with $code"; failed=1; }
done < "$out/exit-codes"
for err in "$out"/*.err; do
  name=$(basename "$err" .err)
  while IFS= read -r line; do
    echo "test-gpu-layer: $name: ${line:0:400}"
    failed=1
  done < <(grep '^gpu validation: ' "$err")
done
[ $failed = 0 ] && echo "test-gpu-layer: every run silent (kept: ${kept:-none})"
exit $failed
