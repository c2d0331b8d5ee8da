#!/usr/bin/env bash
# Fuzzes each fuzz target (tests/fuzz/) for the given time, default 60 s each:
#   scripts/fuzz.sh [seconds] [target...]
# Built with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/. New inputs collect in build-fuzz/corpus/<target>/, beside the
# committed corpus that the tests replay; an input that breaks a property is
# kept as build-fuzz/<target>-crash-*, to be added to tests/fuzz/corpus/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_recordstream fuzz_lineparser fuzz_itemreader fuzz_pastetext fuzz_settingsstore)

scripts/setup.sh >/dev/null
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_COMPILER=clang++ \
      -DTALM_SANITIZE=ON -DTALM_FUZZ=ON >/dev/null
cmake --build build-fuzz --target "${targets[@]}"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
status=0
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  echo "== $target, $seconds s"
  "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build-fuzz/$target-" "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" || status=1
done
exit $status
