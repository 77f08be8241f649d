#!/usr/bin/env bash
# Throughput of both programs on large demos made of whole blocks of the real demos beside the
# project, against a floor that only reads the file in 32768-byte requests and sums its bytes.
#
#   bench/run.sh [-b BUILD_DIR] [-s SIZE_MIB] [-r ROUNDS] [-o BLOCKS] [-w WORK_DIR] [-k]
#                [-m NAME[,NAME...]] [-f] [-c OTHER_BUILD_DIR] [-l]
#
#   -b  build tree holding msgdump, morvane and bench/ (default: build-bench; env BENCH_BUILD)
#   -s  size of the large demos in MiB (default 256; env BENCH_SIZE_MIB)
#   -r  rounds; each runs every measurement once, each run after a read of its demo by the
#       floor; medians count (default 5; env BENCH_REPS)
#   -o  real blocks between two obituaries in OBITS (default 4; env BENCH_OBITUARY_EVERY)
#   -w  scratch directory for the large demos and the outputs (default: a new one in /tmp)
#   -k  keep the large demos and the outputs
#   -m  the measurements to run, by name or shell pattern (-m 'dump-*', -m all-P15,json-P15);
#       repeatable; default all of them
#   -f  msgdump writes its dumps into files beside the demos (adding the kernel's file writes
#       and, past its limit of unwritten pages, the disk) instead of to /dev/null
#   -c  a second build tree (say, of the tree before a change): every measurement runs with the
#       programs of both, one right after the other in an order that alternates by round, and a
#       last table gives the speed of -b's programs over -c's, round by round
#   -l  list the measurements and exit
#
# The demos, each of the same size: BIG repeats the blocks of the four single-player demos; OBITS
# is BIG with a block of obituary prints after every BLOCKS real blocks; P15, P666 and P999 repeat
# the bot deathmatch of protocol 15, 666 and 999, one level (with its ServerInfo) per repetition.
#
# Every run has its file in memory (read once before the rounds), its standard output sent to a
# file and its outputs removed before the next run. Figures are MB (10^6 bytes) of demo per
# second; a round's floor is the median of its reads, and "x floor" divides a run's figure by the
# floor of its round; peak resident memory is in MiB.
set -euo pipefail
export LC_ALL=C  # numbers with a decimal point, whatever the locale

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
size_mib=${BENCH_SIZE_MIB:-256}
rounds=${BENCH_REPS:-5}
work=""
keep=0
obituary_every=${BENCH_OBITUARY_EVERY:-4}
patterns=()
to_files=0
other=""
list=0

# The measurements: name, demo, label, program and its parameters (the demo's base name as "%").
measurements=(
  "dump-BIG|BIG|msgdump BIG|msgdump %"
  "all-BIG|BIG|msgdump BIG all|msgdump % all"
  "morvane-OBITS|OBITS|morvane OBITS (spliced)|morvane %"
)
for demo in P15 P666 P999; do
  measurements+=(
    "dump-$demo|$demo|msgdump $demo|msgdump %"
    "all-$demo|$demo|msgdump $demo all|msgdump % all"
    "json-$demo|$demo|msgdump --json $demo all|msgdump --json % all"
    "morvane-$demo|$demo|morvane $demo|morvane %"
  )
done

while getopts "b:s:r:o:w:km:fc:lh" opt; do
  case $opt in
    b) build=$OPTARG ;;
    s) size_mib=$OPTARG ;;
    r) rounds=$OPTARG ;;
    o) obituary_every=$OPTARG ;;
    w) work=$OPTARG ;;
    k) keep=1 ;;
    m) IFS=, read -r -a more <<<"$OPTARG"; patterns+=("${more[@]}") ;;
    f) to_files=1 ;;
    c) other=$OPTARG ;;
    l) list=1 ;;
    h) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) exit 2 ;;
  esac
done
if ((list)); then
  for m in "${measurements[@]}"; do
    IFS='|' read -r name demo _ command <<<"$m"
    printf '%-14s %s\n' "$name" "${command//%/$demo}"
  done
  exit 0
fi
[[ $size_mib =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: -s needs a size in MiB, not '$size_mib'" >&2; exit 2; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: -r needs a number of rounds, not '$rounds'" >&2; exit 2; }
((rounds >= 5)) || echo "run.sh: note: medians of fewer than 5 rounds are rough" >&2
((${#patterns[@]})) || patterns=("*")

# The measurements chosen, in the table's order.
declare -A wanted=()
for pattern in "${patterns[@]}"; do
  found=0
  for m in "${measurements[@]}"; do
    # shellcheck disable=SC2053  # the pattern is matched as a pattern
    if [[ ${m%%|*} == $pattern ]]; then wanted[${m%%|*}]=1; found=1; fi
  done
  ((found)) || { echo "run.sh: no measurement is called '$pattern' (run.sh -l lists them)" >&2; exit 2; }
done
chosen=()
for m in "${measurements[@]}"; do
  [[ -z ${wanted[${m%%|*}]:-} ]] || chosen+=("$m")
done

shared=${MORVANE_SHARED:-$root/../shared}
# The real demos each large demo is made of.
declare -A sources=(
  [BIG]="vektar_demo1 qfm_demo1 qfm_demo2 qfm_demo3"
  [OBITS]="vektar_demo1 qfm_demo1 qfm_demo2 qfm_demo3"
  [P15]="dm_lqdm2_bots"
  [P666]="qs666_lqdm2"
  [P999]="qs999_lqdm2"
)
if [[ ! -d $shared/demos ]]; then
  echo "run.sh: skipped: $shared/demos is absent, and every demo of the bench is made of its demos"
  exit 0
fi
# Leaves out the measurements of a large demo whose real demos are missing, saying which.
kept=()
declare -A skipped=()
for m in "${chosen[@]}"; do
  IFS='|' read -r _ demo label _ <<<"$m"
  absent=()
  for source in ${sources[$demo]}; do
    [[ -f $shared/demos/$source.dem ]] || absent+=("$source.dem")
  done
  if ((${#absent[@]})); then
    [[ -n ${skipped[$demo]:-} ]] ||
      echo "run.sh: skipped: the runs on $demo (${absent[*]} not in $shared/demos)"
    skipped[$demo]=1
  else
    kept+=("$m")
  fi
done
if ((${#kept[@]} == 0)); then
  echo "run.sh: skipped: nothing left to measure"
  exit 0
fi
chosen=("${kept[@]}")

# Builds the given targets of a build tree where it is a CMake tree, checks that the programs
# are there, and prints the tree's absolute path. Arguments: the tree, then target=program pairs.
prepare_build() {
  local dir=$1 type pair targets=() programs=()
  shift
  for pair in "$@"; do targets+=("${pair%%=*}"); programs+=("${pair#*=}"); done
  [[ -d $dir ]] || { echo "run.sh: no build tree at $dir" >&2; exit 2; }
  dir=$(cd "$dir" && pwd)
  if [[ -f $dir/CMakeCache.txt ]]; then
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$dir/CMakeCache.txt")
    [[ $type == Release ]] || echo "run.sh: warning: $dir is a '$type' build, not Release" >&2
    cmake --build "$dir" -j4 --target "${targets[@]}" >/dev/null
  fi
  for program in "${programs[@]}"; do
    [[ -x $dir/$program ]] || { echo "run.sh: $dir/$program is missing" >&2; exit 2; }
  done
  echo "$dir"
}
programs=(msgdump=msgdump morvane=morvane)
build=$(prepare_build "$build" "${programs[@]}" bench_floor=bench/bench_floor \
  bench_make_demo=bench/bench_make_demo bench_peak_memory=bench/bench_peak_memory)
builds=("$build")
tags=("")  # what a run's label carries of its build tree
if [[ -n $other ]]; then
  other=$(prepare_build "$other" "${programs[@]}")
  builds+=("$other")
  tags=(" (b)" " (c)")
  echo "(b): $build; (c): $other"
fi

made_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/morvane-bench.XXXXXX)
  made_work=1
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
demos=()  # the large demos the chosen measurements read, in the table's order
for m in "${chosen[@]}"; do
  IFS='|' read -r _ demo _ <<<"$m"
  [[ " ${demos[*]} " == *" $demo "* ]] || demos+=("$demo")
done
remove_outputs() { rm -f "$work"/*.txt "$work"/*.jsonl "$work"/*.json "$work"/*.html; }
cleanup() {
  remove_outputs
  for demo in "${demos[@]}"; do rm -f "$work/$demo.dem"; done
  rm -f "$work"/console.out "$work"/rusage
  if ((made_work)); then rmdir "$work" 2>/dev/null || true; fi
}
if ((keep == 0)); then trap cleanup EXIT; fi

size=$((size_mib * 1024 * 1024))
for demo in "${demos[@]}"; do
  paths=()
  for source in ${sources[$demo]}; do paths+=("$shared/demos/$source.dem"); done
  extra=()
  [[ $demo != OBITS ]] || extra=(--obituary-every "$obituary_every")
  "$build/bench/bench_make_demo" --size "$size" "${extra[@]}" "$work/$demo.dem" "${paths[@]}"
done
demo_files=()
for demo in "${demos[@]}"; do demo_files+=("$work/$demo.dem"); done
sync "${demo_files[@]}"            # no writes of the demos left to overlap the runs
cat "${demo_files[@]}" >/dev/null  # the files in memory

# Peak memory through /usr/bin/time -v where it exists, else through our getrusage wrapper.
if [[ -x /usr/bin/time ]]; then
  measure=(/usr/bin/time -v -o "$work/rusage")
else
  measure=("$build/bench/bench_peak_memory" "$work/rusage")
fi

# Runs one command once in the scratch directory and sets `seconds`, `peak_kib` and `output`
# (the bytes of the largest dump it wrote there). Arguments: label, command...
run_once() {
  local label=$1 start end status=0
  shift
  remove_outputs
  start=$EPOCHREALTIME
  (cd "$work" && "${measure[@]}" "$@" >"$work/console.out") || status=$?
  end=$EPOCHREALTIME
  if ((status != 0)); then
    echo "run.sh: $label ended with exit code $status:" >&2
    tail -c 400 "$work/console.out" >&2
    exit 1
  fi
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
  peak_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/rusage")
  output=$(find "$work" -maxdepth 1 \( -name '*.txt' -o -name '*.jsonl' \) -printf '%s\n' |
    sort -g | tail -1)
}

# The median of numbers given one a line on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%s", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A speeds ratios peaks outputs gains
floor_label="floor (read + sum)"
floor_speeds=()  # each round's floor: the median of its reads
bytes=$(stat -c %s "$work/${demos[0]}.dem")
echo "demos: ${demos[*]}, $bytes bytes each; $rounds rounds of $((${#chosen[@]} * ${#builds[@]})) runs," \
  "each measurement after a floor read"
for ((round = 1; round <= rounds; round++)); do
  declare -A round_speeds=() round_peaks=()
  round_reads=()
  for m in "${chosen[@]}"; do
    IFS='|' read -r _ demo label command <<<"$m"
    demo_bytes=$(stat -c %s "$work/$demo.dem")
    run_once "$floor_label" "$build/bench/bench_floor" "$demo.dem"
    round_reads+=("$(awk -v b="$demo_bytes" -v t="$seconds" 'BEGIN { printf "%.1f", b / t / 1e6 }')")
    floor_peak=$peak_kib
    read -r -a words <<<"${command//%/$demo}"
    program=${words[0]}
    words=("${words[@]:1}")
    if ((to_files == 0)) && [[ $program == msgdump ]]; then words=(-o /dev/null "${words[@]}"); fi
    order=("${!builds[@]}")
    if ((round % 2 == 0 && ${#builds[@]} == 2)); then order=(1 0); fi
    for b in "${order[@]}"; do
      run_once "$label${tags[$b]}" "${builds[$b]}/$program" "${words[@]}"
      round_speeds[$label${tags[$b]}]=$(awk -v b="$demo_bytes" -v t="$seconds" 'BEGIN { printf "%.1f", b / t / 1e6 }')
      round_peaks[$label${tags[$b]}]=$peak_kib
      [[ $program != msgdump ]] || outputs[$label${tags[$b]}]=${output:-0}
    done
  done
  floor=$(printf '%s\n' "${round_reads[@]}" | median)
  floor_speeds+=("$floor")
  speeds[$floor_label]+="$floor "
  peaks[$floor_label]+="$floor_peak "
  printf 'round %d  %-32s %9.1f MB/s  (median of %d reads, %s to %s)\n' "$round" "$floor_label" \
    "$floor" "${#round_reads[@]}" "$(printf '%s\n' "${round_reads[@]}" | sort -g | head -1)" \
    "$(printf '%s\n' "${round_reads[@]}" | sort -g | tail -1)"
  for m in "${chosen[@]}"; do
    IFS='|' read -r _ _ label _ <<<"$m"
    for tag in "${tags[@]}"; do
      speed=${round_speeds[$label$tag]}
      ratio=$(awk -v m="$speed" -v f="$floor" 'BEGIN { printf "%#.3g", m / f }')
      speeds[$label$tag]+="$speed "
      ratios[$label$tag]+="$ratio "
      peaks[$label$tag]+="${round_peaks[$label$tag]} "
      printf 'round %d  %-32s %9s MB/s  %7s x floor  peak %7.1f MiB\n' "$round" "$label$tag" \
        "$speed" "$ratio" "$(awk -v k="${round_peaks[$label$tag]}" 'BEGIN { print k / 1024 }')"
    done
    if ((${#builds[@]} == 2)); then
      gains[$label]+="$(awk -v b="${round_speeds[$label${tags[0]}]}" -v c="${round_speeds[$label${tags[1]}]}" \
        'BEGIN { printf "%.3f", b / c }') "
    fi
  done
  unset round_speeds round_peaks
done

echo
echo "Medians of $rounds rounds; x floor is the median of the rounds' ratios, each round's beside it."
echo "The floor by round (MB/s): ${floor_speeds[*]}"
echo
table_head="| run | MB of demo/s | x floor | x floor by round | peak RSS (MiB) |"
table_rule="|---|---:|---:|---|---:|"
if ((to_files)); then table_head+=" dump (MB) |"; table_rule+="---:|"; fi
echo "$table_head"
echo "$table_rule"
# The median of a list of numbers separated by spaces.
list_median() { tr ' ' '\n' <<<"$1" | grep . | median; }
row() {  # label, speeds, ratios (or empty), peaks in KiB
  local label=$1 speed ratio peak line
  speed=$(list_median "$2")
  peak=$(tr ' ' '\n' <<<"$4" | grep . | sort -g | tail -1)
  if [[ -n $3 ]]; then ratio=$(list_median "$3"); else ratio=1; fi
  line=$(printf '| %s | %.1f | %#.3g | %s | %.1f |' "$label" "$speed" "$ratio" "${3:--}" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')")
  if ((to_files)); then
    line+=$(awk -v o="${outputs[$label]:-0}" 'BEGIN { if (o > 0) printf " %.1f |", o / 1e6; else printf " - |" }')
  fi
  echo "$line"
}
row "$floor_label" "${speeds[$floor_label]}" "" "${peaks[$floor_label]}"
for m in "${chosen[@]}"; do
  IFS='|' read -r _ _ label _ <<<"$m"
  for tag in "${tags[@]}"; do
    ratio_list=${ratios[$label$tag]}
    row "$label$tag" "${speeds[$label$tag]}" "${ratio_list% }" "${peaks[$label$tag]}"
  done
done

if ((${#builds[@]} == 2)); then
  echo
  echo "Speed of (b) over (c): the median of the rounds' quotients, each round's beside it."
  echo
  echo "| run | (b) / (c) | by round |"
  echo "|---|---:|---|"
  for m in "${chosen[@]}"; do
    IFS='|' read -r _ _ label _ <<<"$m"
    gain_list=${gains[$label]}
    printf '| %s | %.3f | %s |\n' "$label" "$(list_median "$gain_list")" "${gain_list% }"
  done
fi
