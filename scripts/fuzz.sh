#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs them.
#   scripts/fuzz.sh --ci       what CI runs: every target replays its kept inputs
#                              (fuzz/regressions/<name>, fuzz/corpus/<name>) and the
#                              seeds, then fuzzes a fixed number of inputs from a
#                              fixed seed, so one commit always gives one result
#   scripts/fuzz.sh SECONDS    open-ended discovery: SECONDS per target from a
#                              random seed; new inputs gather in build-fuzz/corpus/<name>
#                              and crashes in build-fuzz/crash-<name>-*
# Environment: FUZZ_TARGETS="archive lz" runs only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Every target with its inputs per run in CI (the whole CI run takes about
# ten minutes on two cores, build excluded).
declare -A CI_RUNS=(
  [archive]=250000
  [loop_points]=1500000
  [lz]=1500000
  [picture]=100000
  [resume]=80000
  [script]=120000
  [sound]=200000
)
# The longest input a target is given.
max_len() {
  case "$1" in
    loop_points) echo 2048 ;;
    resume) echo 5120 ;;
    script) echo 16384 ;;
    *) echo 65536 ;;
  esac
}
targets=(${FUZZ_TARGETS:-${!CI_RUNS[@]}})
IFS=$'\n' targets=($(printf '%s\n' "${targets[@]}" | sort)); unset IFS
for name in "${targets[@]}"; do
  if [ -z "${CI_RUNS[$name]:-}" ]; then echo "unknown fuzz target: $name" >&2; exit 2; fi
done

mode=${1:-60}
case "$mode" in
  --ci) ;;
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh --ci | SECONDS" >&2; exit 2 ;;
esac

build=$root/build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNOVEL_FUZZ=ON -DNOVEL_TESTS=OFF -DNOVEL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_seed_gen $(printf 'fuzz_%s ' "${targets[@]}")

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
"$build/fuzz/fuzz_seed_gen" "$seeds"

# CI runs are repeatable: the address space is laid out the same on every
# run, the fuzzer does not learn from the values its targets compare
# (-use_cmp=0 below), which differ between runs even so, and does not reread
# its corpus folder on a timer (-reload=0). Each fuzzer also runs with a
# /dev/shm of its own (an empty memory file system in a private mount
# namespace), where the game targets make their game folder: its path is
# then the same in every run, and no other program's files show in the
# folder listings that the content layer reads there.
fixed=()
if [ "$mode" = --ci ]; then
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed=(setarch "$(uname -m)" -R)
  else
    echo "fuzz.sh: cannot turn off address randomisation; runs may differ" >&2
  fi
  own_shm='mount -t tmpfs -o mode=1777 fuzz-shm /dev/shm && TMPDIR=/dev/shm exec "$@"'
  if unshare --user --map-root-user --mount sh -c "$own_shm" sh true 2>/dev/null; then
    fixed=(unshare --user --map-root-user --mount sh -c "$own_shm" sh "${fixed[@]}")
  elif unshare --mount sh -c "$own_shm" sh true 2>/dev/null; then
    fixed=(unshare --mount sh -c "$own_shm" sh "${fixed[@]}")
  else
    echo "fuzz.sh: cannot give the fuzzers a /dev/shm of their own; runs may differ" >&2
  fi
fi

# A small quarantine keeps freed memory warm: with the default 256 MB every
# input of the decoding targets touches fresh pages.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for name in "${targets[@]}"; do
  kept=()
  for dir in "$root/fuzz/regressions/$name" "$root/fuzz/corpus/$name" "$seeds/$name"; do
    if [ -d "$dir" ]; then kept+=("$dir"); fi
  done
  common=(-max_len="$(max_len "$name")" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
          -artifact_prefix="$build/crash-$name-")
  if [ -f "$root/fuzz/$name.dict" ]; then common+=(-dict="$root/fuzz/$name.dict"); fi
  if [ "$mode" = --ci ]; then
    work="$build/ci-corpus/$name"
    rm -rf "$work"
    mkdir -p "$work"
    # The replay takes the seed too: it shuffles the inputs, and the order
    # decides which of them the corpus keeps.
    echo "fuzz_$name: replaying kept inputs"
    "${fixed[@]}" "$build/fuzz/fuzz_$name" -seed=1 -runs=0 "${common[@]}" "$work" "${kept[@]}"
    echo "fuzz_$name: ${CI_RUNS[$name]} inputs from seed 1"
    "${fixed[@]}" "$build/fuzz/fuzz_$name" -seed=1 -runs="${CI_RUNS[$name]}" -use_cmp=0 -reload=0 "${common[@]}" \
      "$work" "${kept[@]}"
  else
    work="$build/corpus/$name"
    mkdir -p "$work"
    echo "fuzz_$name: ${mode}s"
    "$build/fuzz/fuzz_$name" -max_total_time="$mode" "${common[@]}" "$work" "${kept[@]}"
  fi
done
