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
# shellcheck source=fuzz_build.sh
source "$here/fuzz_build.sh"

reason="$(fuzz_unavailable)"
if [ -n "$reason" ]; then
  echo "fuzz smoke skipped: $reason"
  exit 0
fi
fuzz_build_targets

"$here/make_corpus.sh" "$work/corpus" --small
status=0
for target in "${fuzz_targets[@]}"; do
  mkdir -p "$work/artifacts/$target"
  echo "== fuzz $target for ${seconds}s"
  # shellcheck disable=SC2046
  if ! "$fuzz_build/fuzz/${target}_fuzz" -max_total_time="$seconds" $(fuzz_run_flags "$target") \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/$target/" "$work/corpus/$target" \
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
