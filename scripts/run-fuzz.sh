#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in a build folder of their own and runs each for a number of seconds on its seed corpus.
# A finding (crash, sanitizer report, leak, input slower than 10 s, allocation beyond the memory
# limit) fails the run; its input is kept under <build>/fuzz-findings/<target>/.
#
#   scripts/run-fuzz.sh [seconds per target, default 60] [target ...]
#
# Environment: ZIM_FUZZ_BUILD (build folder, default build-fuzz), ZIM_FUZZ_JOBS (parallel jobs
# of the build), ZIM_FUZZ_CC / ZIM_FUZZ_CXX (default clang-14 / clang++-14). The inputs a run finds
# are kept in <build>/fuzz-corpus/<target>/ and used again by the next run; the seeds in
# fuzz/corpus/ are not changed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_data_file fuzz_date_list fuzz_ics fuzz_png fuzz_jpeg fuzz_bmp fuzz_day_picture)
fi
build="${ZIM_FUZZ_BUILD:-build-fuzz}"
# Debian's clang-14 (with libclang-rt-14-dev for -fsanitize=fuzzer) unless told otherwise.
cc="${ZIM_FUZZ_CC:-$(command -v clang-14 || echo clang)}"
cxx="${ZIM_FUZZ_CXX:-$(command -v clang++-14 || echo clang++)}"

# CMake drops the cache, and with it these options, when the compiler changes: start afresh.
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$cxx")" "$build/CMakeCache.txt"; then
  rm -f "$build/CMakeCache.txt"
fi
cmake -S . -B "$build" -G Ninja -DZIM_FUZZ=ON -DZIM_BUILD_TESTS=OFF -DZIM_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j"${ZIM_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# The targets write each input to a file (and the data file target saves it): in memory, where
# fsync costs nothing, when there is such a folder.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

failed=()
for target in "${targets[@]}"; do
  work="$build/fuzz-corpus/$target"
  findings="$build/fuzz-findings/$target"
  mkdir -p "$work" "$findings"
  echo "== $target: ${seconds} s"
  # New inputs go to the first folder; the seeds are read from the second.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target"; then
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]} (inputs under $build/fuzz-findings/)" >&2
  exit 1
fi
echo "No findings."
