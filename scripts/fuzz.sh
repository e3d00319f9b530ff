#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/, writes a seed
# corpus with the archive writer and runs each fuzzer for $1 seconds (60).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNOVEL_FUZZ=ON -DNOVEL_TESTS=OFF -DNOVEL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_archive fuzz_lz fuzz_seed_gen
corpus="$build/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/archive-seed" "$corpus/lz-seed" "$corpus/archive" "$corpus/lz"
"$build/fuzz/fuzz_seed_gen" "$corpus/archive-seed" "$corpus/lz-seed"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in archive lz; do
  echo "fuzzing $target for ${seconds}s"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$build/crash-$target-" \
    "$corpus/$target" "$corpus/$target-seed"
done
