#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/NAME.cpp) with clang in build-fuzz/ and
# runs each for a bounded time, one after another, starting from its kept
# corpus fuzz/corpus/NAME/. When a target finds a fault, the script names the
# target and the input that reproduces it, goes on with the other targets and
# exits non-zero at the end.
#
#   scripts/fuzz.sh [-t SECONDS] [--keep] [TARGET...]
#     -t SECONDS  time per target (default 45: the eight targets stay within 6 minutes)
#     --keep      after a clean run, merge what the target learnt into
#                 fuzz/corpus/NAME/ (the union, reduced with -merge=1)
#     TARGET...   only these targets (default: every fuzz/*_fuzz.cpp)
#
# The fuzzers run at the lowest priority, so they take only spare processor time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=45
keep=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUMORA_BUILD_FUZZ=ON \
  -DNUMORA_BUILD_TESTS=OFF -DNUMORA_BUILD_BENCH=OFF -DNUMORA_BUILD_APP=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}" >&2

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Longest input each target is given: a dictionary file needs room for a few
# hundred keys, text a few dozen lines.
max_len() {
  case "$1" in
    dictionary_file_fuzz) echo 8192 ;;
    conversion_fuzz) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  seeds="$root/fuzz/corpus/$target"
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/$target.log"
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  cp "$seeds"/* "$work"/

  echo "fuzz: $target for ${seconds}s (log: $log)"
  if ! nice -n 19 "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
    -timeout=25 -rss_limit_mb=1024 -artifact_prefix="$artifacts/" -print_final_stats=1 "$work" >"$log" 2>&1; then
    # The fault's own report: from its first line (a broken invariant, a
    # sanitizer error, libFuzzer's verdict) on.
    awk '/invariant broken|ERROR:|==[0-9]+==|^SUMMARY/ { on = 1 } on && n++ < 40' "$log"
    reproducer=$(ls -t "$artifacts" 2>/dev/null | head -n 1)
    if [ -n "$reproducer" ]; then
      echo "fuzz: $target found a fault; reproducer: $artifacts/$reproducer" >&2
      echo "fuzz:   replay it with: $build/fuzz/$target $artifacts/$reproducer" >&2
    else
      echo "fuzz: $target failed without leaving a reproducer; see $log" >&2
    fi
    failed+=("$target")
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  echo "fuzz: $target clean: $runs runs, $last, corpus $(ls "$work" | wc -l) inputs"

  if [ "$keep" = 1 ]; then
    merged=$(mktemp -d)
    nice -n 19 "$build/fuzz/$target" -merge=1 -max_len="$(max_len "$target")" "$merged" "$seeds" "$work" \
      >>"$log" 2>&1
    rm -f "$seeds"/*
    cp "$merged"/* "$seeds"/
    rm -rf "$merged"
    echo "fuzz: $target corpus kept: $(ls "$seeds" | wc -l) inputs in fuzz/corpus/$target"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults found by: ${failed[*]}" >&2
  exit 1
fi
