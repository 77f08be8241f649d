#!/usr/bin/env bash
# A short fuzz run: builds the fuzz targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a few seconds on its regression inputs and a small
# seed set. Skips, with a message, where clang++ or libFuzzer is missing.
#
# Usage: fuzz/smoke.sh [SECONDS_PER_TARGET]
#   default 12 seconds; builds in $MORVANE_FUZZ_BUILD, or else build-fuzz
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
seconds="${1:-12}"
build="${MORVANE_FUZZ_BUILD:-$root/build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz smoke skipped: no clang++ on this machine"
  exit 0
fi
work="$(mktemp -d /tmp/morvane-fuzz-smoke.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cat > "$work/probe.cpp" <<'PROBE'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
PROBE
if ! clang++ -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" \
    >/dev/null 2>&1; then
  echo "fuzz smoke skipped: clang++ has no libFuzzer here (Debian: libclang-rt-dev)"
  exit 0
fi

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DMORVANE_FUZZ=ON \
  -DMORVANE_SANITIZE=ON -DMORVANE_TESTS=OFF -DMORVANE_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_targets -j8

"$here/make_corpus.sh" "$work/corpus" --small
declare -A max_len=([msgdump]=65536 [morvane]=16384 [command_line]=512 [classifier]=16384)
status=0
for target in msgdump morvane command_line classifier; do
  mkdir -p "$work/artifacts/$target"
  echo "== fuzz $target for ${seconds}s"
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -timeout=10 -max_len="${max_len[$target]}" -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/$target/" "$work/corpus/$target" \
      >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    mkdir -p "$root/build-fuzz-findings/$target"
    cp "$work/artifacts/$target/"* "$root/build-fuzz-findings/$target/" 2>/dev/null || true
    echo "fuzz $target: FAILED; the input is in build-fuzz-findings/$target/ (add it to" \
         "fuzz/regressions/$target/ once fixed)"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/$target.log" || true
  fi
done
exit $status
