#!/usr/bin/env bash
# Throughput of both programs on a large demo spliced from the real demos beside the project,
# against a floor that only reads the file in 32768-byte requests and sums its bytes.
#
#   bench/run.sh [-b BUILD_DIR] [-s SIZE_MIB] [-r REPETITIONS] [-o BLOCKS] [-w WORK_DIR] [-k]
#
#   -b  build tree holding msgdump, morvane and bench/ (default: build-bench; env BENCH_BUILD)
#   -s  size of the large demos in MiB (default 256; env BENCH_SIZE_MIB)
#   -r  timed runs of each measurement; the median counts (default 5, at least 5; env BENCH_REPS)
#   -o  real blocks between two obituaries in the spliced demo (default 4; env BENCH_OBITUARY_EVERY)
#   -w  scratch directory for the large demos and the outputs (default: a new one in /tmp)
#   -k  keep the large demos and the outputs
#
# Two more demos of the same size repeat the blocks of the QuakeSpasm deathmatches recorded in
# protocols 666 and 999 (when present), decoded without dump lines like BIG.
#
# Every run has its file in memory (read once before the timing) and its standard output sent to a
# file. Figures are MB (10^6 bytes) of demo per second; peak resident memory is in MiB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
size_mib=${BENCH_SIZE_MIB:-256}
reps=${BENCH_REPS:-5}
work=""
keep=0
obituary_every=${BENCH_OBITUARY_EVERY:-4}
while getopts "b:s:r:o:w:kh" opt; do
  case $opt in
    b) build=$OPTARG ;;
    s) size_mib=$OPTARG ;;
    r) reps=$OPTARG ;;
    o) obituary_every=$OPTARG ;;
    w) work=$OPTARG ;;
    k) keep=1 ;;
    h) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) exit 2 ;;
  esac
done
if ((reps < 5)); then reps=5; fi
build=$(cd "$build" 2>/dev/null && pwd) || { echo "run.sh: no build tree at $build" >&2; exit 2; }

shared=${MORVANE_SHARED:-$root/../shared}
demos=()
for name in vektar_demo1 qfm_demo1 qfm_demo2 qfm_demo3; do
  [[ -f $shared/demos/$name.dem ]] && demos+=("$shared/demos/$name.dem")
done
if ((${#demos[@]} != 4)); then
  echo "run.sh: skipped: the four real demos are not in $shared/demos"
  exit 0
fi

if [[ -f $build/CMakeCache.txt ]]; then
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
  [[ $type == Release ]] || echo "run.sh: warning: $build is a '$type' build, not Release" >&2
  cmake --build "$build" -j4 --target msgdump morvane bench_floor bench_make_demo \
    bench_peak_memory >/dev/null
fi
for program in msgdump morvane bench/bench_floor bench/bench_make_demo; do
  [[ -x $build/$program ]] || { echo "run.sh: $build/$program is missing" >&2; exit 2; }
done

fitz=()
for name in qs666_lqdm2 qs999_lqdm2; do
  [[ -f $shared/demos/$name.dem ]] && fitz+=("$name")
done

made_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/morvane-bench.XXXXXX)
  made_work=1
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
cleanup() {
  rm -f "$work"/{BIG,OBITS,P666,P999}.{dem,txt} "$work"/console.out "$work"/rusage
  if ((made_work)); then rmdir "$work" 2>/dev/null || true; fi
}
if ((keep == 0)); then trap cleanup EXIT; fi

size=$((size_mib * 1024 * 1024))
"$build/bench/bench_make_demo" --size "$size" "$work/BIG.dem" "${demos[@]}"
"$build/bench/bench_make_demo" --size "$size" --obituary-every "$obituary_every" \
  "$work/OBITS.dem" "${demos[@]}"
for name in "${fitz[@]}"; do
  "$build/bench/bench_make_demo" --size "$size" "$work/P${name:2:3}.dem" "$shared/demos/$name.dem"
done

# Peak memory through /usr/bin/time -v where it exists, else through our getrusage wrapper.
if [[ -x /usr/bin/time ]]; then
  measure=(/usr/bin/time -v -o "$work/rusage")
else
  measure=("$build/bench/bench_peak_memory" "$work/rusage")
fi

# Runs one measurement `reps` times in the scratch directory and prints its line.
# Arguments: label, demo file (for its size), command...
declare -A mbps ratio rss
order=()
floor_mbps=""
run_measurement() {
  local label=$1 demo=$2
  shift 2
  local bytes times=() peaks=() start end
  bytes=$(stat -c %s "$demo")
  cat "$demo" >/dev/null  # the file in memory
  for ((i = 0; i < reps; i++)); do
    rm -f "$work"/*.txt  # outputs of the last run, so that none is emptied inside the timing
    start=$EPOCHREALTIME
    (cd "$work" && "${measure[@]}" "$@" >"$work/console.out")
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
    peaks+=("$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/rusage")")
  done
  local median peak
  median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$((reps / 2 + 1))p")
  peak=$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)
  mbps[$label]=$(awk -v b="$bytes" -v t="$median" 'BEGIN { printf "%.1f", b / t / 1e6 }')
  [[ -n $floor_mbps ]] || floor_mbps=${mbps[$label]}
  ratio[$label]=$(awk -v m="${mbps[$label]}" -v f="$floor_mbps" 'BEGIN { printf "%.3f", m / f }')
  rss[$label]=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
  order+=("$label")
  printf '%-26s %9s MB/s  %6s x floor  peak %7s MiB  (median of %d, %.3f s)\n' "$label" \
    "${mbps[$label]}" "${ratio[$label]}" "${rss[$label]}" "$reps" "$median"
}

echo "demo: $(stat -c %s "$work/BIG.dem") bytes; spliced demo: $(stat -c %s "$work/OBITS.dem") bytes"
run_measurement "floor (read + sum)" "$work/BIG.dem" "$build/bench/bench_floor" BIG.dem
run_measurement "msgdump BIG" "$work/BIG.dem" "$build/msgdump" BIG
run_measurement "msgdump BIG all" "$work/BIG.dem" "$build/msgdump" BIG all
dump_bytes=$(stat -c %s "$work/BIG.txt")
rm -f "$work/BIG.txt"
run_measurement "morvane OBITS (spliced)" "$work/OBITS.dem" "$build/morvane" OBITS
for name in "${fitz[@]}"; do
  run_measurement "msgdump P${name:2:3}" "$work/P${name:2:3}.dem" "$build/msgdump" "P${name:2:3}"
done
echo "dump of BIG all: $dump_bytes bytes"

echo
echo "| run | MB of demo/s | x floor | peak RSS (MiB) |"
echo "|---|---:|---:|---:|"
for label in "${order[@]}"; do
  echo "| $label | ${mbps[$label]} | ${ratio[$label]} | ${rss[$label]} |"
done

# The season: import speed with one and eight threads, and the page of a large season.
echo
"$here/season.sh" -b "$build"
