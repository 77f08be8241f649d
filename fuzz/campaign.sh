#!/usr/bin/env bash
# A fuzz campaign: builds the fuzz targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (as fuzz/smoke.sh does), seeds them with fuzz/make_corpus.sh (the
# demos beside the project cut into whole-block slices, the obituary texts, command lines and every
# regression input), and runs every target side by side for MINUTES minutes in libFuzzer's fork
# mode, which goes on after a crash, a timeout or a memory blow-up. New inputs stay in the
# corpora and every such input in the findings, for the next campaign; at the end a table gives,
# per target, the executions, the executions a second, the coverage (edges and features), the
# corpus and the findings, and the findings' files are listed.
#
# Usage: fuzz/campaign.sh MINUTES [JOBS]
#   JOBS   fuzzing processes in all (default 4): one per target, and those beyond four for the
#          two demo targets, msgdump first
#   builds in $MORVANE_FUZZ_BUILD (default build-fuzz) and keeps the corpora and findings in
#   $MORVANE_FUZZ_CAMPAIGN (default build-fuzz-campaign): corpus/<target>, findings/<target>,
#   logs/<target>.log
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
usage="usage: fuzz/campaign.sh MINUTES [JOBS]"
minutes="${1:?$usage}"
jobs="${2:-4}"
if ! [[ "$minutes" =~ ^[1-9][0-9]*$ && "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "$usage (whole numbers above 0)" >&2
  exit 2
fi
campaign="${MORVANE_FUZZ_CAMPAIGN:-$root/build-fuzz-campaign}"
# shellcheck source=fuzz_build.sh
source "$here/fuzz_build.sh"

reason="$(fuzz_unavailable)"
if [ -n "$reason" ]; then
  echo "fuzz campaign impossible: $reason" >&2
  exit 1
fi
fuzz_build_targets

# The seeds join what earlier campaigns kept; an input already there stays as it is.
"$here/make_corpus.sh" "$work/seeds" >/dev/null
declare -A workers findings_before
for target in "${fuzz_targets[@]}"; do
  mkdir -p "$campaign/corpus/$target" "$campaign/findings/$target" "$campaign/logs"
  cp -n "$work/seeds/$target/"* "$campaign/corpus/$target/" 2>/dev/null || true
  workers[$target]=1
  findings_before[$target]="$(find "$campaign/findings/$target" -type f | wc -l)"
done
for ((extra = 4; extra < jobs; ++extra)); do
  if ((extra % 2 == 0)); then
    workers[msgdump]=$((workers[msgdump] + 1))
  else
    workers[morvane]=$((workers[morvane] + 1))
  fi
done

echo "== fuzzing ${fuzz_targets[*]} for $minutes min each, side by side," \
     "$((jobs > 4 ? jobs : 4)) processes; corpora and findings in $campaign"
touch "$work/start"
pids=()
for target in "${fuzz_targets[@]}"; do
  # shellcheck disable=SC2046
  "$fuzz_build/fuzz/${target}_fuzz" -fork="${workers[$target]}" -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 -max_total_time=$((minutes * 60)) \
    $(fuzz_run_flags "$target") -artifact_prefix="$campaign/findings/$target/" \
    "$campaign/corpus/$target" >"$campaign/logs/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

# The fork mode's last status line: "#RUNS: cov: EDGES ft: FEATURES corp: INPUTS ... time: Ns".
printf '\n%-13s %9s %12s %9s %7s %9s %8s %9s\n' target processes executions exec/s edges \
  features corpus findings
for target in "${fuzz_targets[@]}"; do
  line="$(grep -E '^#[0-9]+: cov: ' "$campaign/logs/$target.log" | tail -n 1 || true)"
  line="${line:-#0: cov: 0 ft: 0 time: 1s}"
  read -r runs edges features seconds <<<"$(sed -E \
    's/^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+) .* time: ([0-9]+)s.*/\1 \2 \3 \4/' <<<"$line")"
  found="$(find "$campaign/findings/$target" -type f | wc -l)"
  printf '%-13s %9s %12s %9s %7s %9s %8s %9s\n' "$target" "${workers[$target]}" "$runs" \
    "$((runs / (seconds > 0 ? seconds : 1)))" "$edges" "$features" \
    "$(find "$campaign/corpus/$target" -type f | wc -l)" \
    "$((found - findings_before[$target])) new"
done
new_findings="$(find "$campaign/findings" -type f -newer "$work/start" | sort)"
if [ -n "$new_findings" ]; then
  echo
  echo "New findings (each replays with build-fuzz/fuzz/TARGET_fuzz FILE; add it to"
  echo "fuzz/regressions/TARGET/ once fixed):"
  head -n 20 <<<"$new_findings"
  count="$(wc -l <<<"$new_findings")"
  if ((count > 20)); then echo "... and $((count - 20)) more"; fi
  status=1
fi
exit $status
