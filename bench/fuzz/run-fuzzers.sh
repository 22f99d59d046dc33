#!/usr/bin/env bash
# Runs every libFuzzer harness (tests/fuzz) for the given number of seconds,
# all at once, starting from seed corpora made of the tests' songs, and
# prints executions, coverage and crashes per harness.
#
#   bash bench/fuzz/run-fuzzers.sh [SECONDS]        (default 120)
#
# Settings: BUILD_DIR (default build-fuzz), OUT_DIR (default BUILD_DIR/fuzz-run),
# FUZZ_JOBS="song=4 gsm=2 song_text=1 bank=1 wav=1 openxr_paths=1 settings=1"
# (processes per harness).
# Inputs that crash are kept in OUT_DIR/artifacts/HARNESS/; the grown corpora
# stay in OUT_DIR/corpus/HARNESS/ and seed the next run.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-120}
build=${BUILD_DIR:-build-fuzz}
out=${OUT_DIR:-$build/fuzz-run}
jobs_spec=${FUZZ_JOBS:-"song=4 gsm=2 song_text=1 bank=1 wav=1 openxr_paths=1 settings=1"}

if ! command -v clang++ >/dev/null; then
  echo "run-fuzzers: clang++ is needed (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELL_FUZZ=ON -DVELL_SANITIZE=ON >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target vell_fuzzers >"$build.build.log" 2>&1 ||
  { tail -40 "$build.build.log" >&2; exit 1; }
bin=$build/tests/fuzz

rm -rf "$out/seeds" "$out/logs"
mkdir -p "$out/seeds" "$out/logs"
"$bin/fuzz_seeds" "$out/seeds" data/song.txt tests/machines/every-machine.song.txt

declare -A seeds=([song]=song [song_text]=text [bank]=bank [gsm]=gsm [wav]=wav [openxr_paths]=paths
  [settings]=settings)
# An input may allocate a few hundred megabytes (a mix buffer per machine),
# so the memory limit is above libFuzzer's default.
common=(-rss_limit_mb=4096 -timeout=60 -ignore_crashes=1 -print_final_stats=1)

pids=()
for spec in $jobs_spec; do
  name=${spec%%=*}
  n=${spec#*=}
  mkdir -p "$out/corpus/$name" "$out/artifacts/$name"
  "$bin/fuzz_$name" "${common[@]}" -fork="$n" -max_total_time="$seconds" \
    -artifact_prefix="$out/artifacts/$name/" "$out/corpus/$name" "$out/seeds/${seeds[$name]}" \
    >"$out/logs/$name.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

printf '%-10s %12s %10s %10s %8s %8s\n' harness executions coverage features corpus crashes
for spec in $jobs_spec; do
  name=${spec%%=*}
  log=$out/logs/$name.log
  # Fork mode's last progress line: "#RUNS: cov: C ft: F corp: N ... crash: x/y/z".
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  # The coverage of the whole grown corpus, measured again in one pass.
  inited=$("$bin/fuzz_$name" -runs=0 -rss_limit_mb=4096 "$out/corpus/$name" 2>&1 | grep -E 'INITED|DONE' | tail -1 || true)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$inited" | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' <<<"$inited" | cut -d' ' -f2)
  corpus=$(find "$out/corpus/$name" -type f | wc -l)
  crashes=$(find "$out/artifacts/$name" -type f \( -name 'crash-*' -o -name 'oom-*' -o -name 'timeout-*' -o -name 'leak-*' \) | wc -l)
  printf '%-10s %12s %10s %10s %8s %8s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$crashes"
  if [ "$crashes" != 0 ]; then
    status=1
    find "$out/artifacts/$name" -type f | sed 's/^/  kept: /'
  fi
done
exit $status
