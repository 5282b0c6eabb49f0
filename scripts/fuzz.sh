#!/usr/bin/env bash
# Builds the dictionary-file fuzz target with clang in build-fuzz/ and runs it
# for a bounded time on a fresh seed corpus. Exits non-zero when the fuzzer
# finds a crash (its reproducer is left in build-fuzz/artifacts/).
#   scripts/fuzz.sh [SECONDS]      default 60
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build-fuzz"

CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUMORA_BUILD_FUZZ=ON \
  -DNUMORA_BUILD_TESTS=OFF -DNUMORA_BUILD_BENCH=OFF -DNUMORA_BUILD_APP=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target dictionary_file_fuzz make_fuzz_seeds

corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus" "$build/artifacts"
"$build/fuzz/make_fuzz_seeds" "$corpus"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The fuzzer's running commentary goes to a log; only its verdict is shown.
log="$build/fuzz.log"
echo "Fuzzing the dictionary-file reader for ${seconds}s (log: $log)"
if ! "$build/fuzz/dictionary_file_fuzz" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=1024 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz: the dictionary-file reader failed; reproducer in $build/artifacts/" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
