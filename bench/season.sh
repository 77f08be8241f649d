#!/usr/bin/env bash
# Speed of the season import and page, on copies of the real demos beside the project.
#
#   bench/season.sh [-b BUILD_DIR] [-n DEMOS] [-g GAMES] [-r REPETITIONS] [-w WORK_DIR]
#
#   -b  build tree holding morvane (default: build-bench; env BENCH_BUILD)
#   -n  demos of the import set (default 100): the real demos in turn, each copy's header line
#       (the CD track, which nothing reads) set to its number, so that every copy has bytes of
#       its own and its own SHA-256
#   -g  games of the season whose page is timed (default 1000): copies of the one-level
#       deathmatches, imported with -j 8
#   -r  timed runs of each measurement; the median counts (default 5)
#   -w  scratch directory (default: a new one in /tmp, removed at the end)
#
# Rows: plain morvane on every demo of the set (text reports, no database) in one run and in a
# run per demo, the import into a fresh database with -j 1 and with -j 8, and the season page
# and JSON of the large season. The files are in the page cache (read once before the timing).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
demos_wanted=100
games_wanted=1000
reps=5
work=""
while getopts "b:n:g:r:w:h" opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) demos_wanted=$OPTARG ;;
    g) games_wanted=$OPTARG ;;
    r) reps=$OPTARG ;;
    w) work=$OPTARG ;;
    h) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) exit 2 ;;
  esac
done
build=$(cd "$build" 2>/dev/null && pwd) || { echo "season.sh: no build tree at $build" >&2; exit 2; }
[[ -f $build/CMakeCache.txt ]] && cmake --build "$build" -j4 --target morvane >/dev/null
morvane=$build/morvane
[[ -x $morvane ]] || { echo "season.sh: $morvane is missing" >&2; exit 2; }

shared=${MORVANE_SHARED:-$root/../shared}
real=()
for f in "$shared"/demos/*.dem; do [[ -f $f ]] && real+=("$f"); done
if ((${#real[@]} == 0)); then
  echo "season.sh: skipped: no real demos in $shared/demos"
  exit 0
fi
games=()
for name in dm_lqdm2_bots qs666_lqdm2 qs999_lqdm2 items_unflagged; do
  [[ -f $shared/demos/$name.dem ]] && games+=("$shared/demos/$name.dem")
done

made_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/morvane-season.XXXXXX)
  made_work=1
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
cleanup() { if ((made_work)); then rm -rf "$work"; fi; }
trap cleanup EXIT

# Copies of the demos in the list, in turn, into a directory: NAME-i.dem with header line "i".
copies() {
  local dir=$1 count=$2
  shift 2
  local list=("$@") i src
  mkdir -p "$dir"
  for ((i = 0; i < count; i++)); do
    src=${list[$((i % ${#list[@]}))]}
    { printf '%d\n' "$i"; tail -c +"$(($(head -1 "$src" | wc -c) + 1))" "$src"; } \
      >"$dir/$(basename "$src" .dem)-$i.dem"
  done
}
copies "$work/set" "$demos_wanted" "${real[@]}"
set_bytes=$(cat "$work/set"/*.dem | wc -c)
cat "$work/set"/*.dem >/dev/null

# Runs a command `reps` times, with `prepare` before each run (untimed); prints the median seconds.
median_of() {
  local prepare=$1
  shift
  local times=() start end
  for ((i = 0; i < reps; i++)); do
    eval "$prepare"
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$((reps / 2 + 1))p"
}

set_demos=("$work/set"/*.dem)
# One run per demo, as a loop of a shell script would do it.
each_demo() { for demo in "$@"; do "$morvane" -q "$demo"; done; }
plain=$(median_of 'rm -f "$work"/set/*.txt' "$morvane" -q "${set_demos[@]}")
runs=$(median_of 'rm -f "$work"/set/*.txt' each_demo "${set_demos[@]}")
rm -f "$work"/set/*.txt
j1=$(median_of 'rm -f "$work"/one.db*' "$morvane" -q --db "$work/one.db" -j 1 "$work/set")
j8=$(median_of 'rm -f "$work"/eight.db*' "$morvane" -q --db "$work/eight.db" -j 8 "$work/set")

page="" json="" season_games=0
if ((${#games[@]} > 0)); then
  copies "$work/games" "$games_wanted" "${games[@]}"
  "$morvane" -q --db "$work/season.db" -j 8 "$work/games" >/dev/null
  season_games=$(sqlite3 "$work/season.db" 'SELECT count(*) FROM levels' 2>/dev/null || echo "?")
  page=$(median_of 'rm -f "$work"/season.html' "$morvane" -q --db "$work/season.db" \
    --season "$work/season.html")
  json=$(median_of 'rm -f "$work"/season.json' "$morvane" -q --db "$work/season.db" \
    --season-json "$work/season.json")
fi

per_demo() { awk -v t="$1" -v n="$demos_wanted" 'BEGIN { printf "%.2f", t / n * 1000 }'; }
echo
echo "season: $demos_wanted demos, $set_bytes bytes; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo "| run | seconds | ms per demo | against -j 1 |"
echo "|---|---:|---:|---:|"
echo "| morvane, no database, one run | $plain | $(per_demo "$plain") | |"
echo "| morvane, no database, a run per demo | $runs | $(per_demo "$runs") | |"
echo "| --db, -j 1 | $j1 | $(per_demo "$j1") | 1.00 |"
echo "| --db, -j 8 | $j8 | $(per_demo "$j8") | $(awk -v a="$j1" -v b="$j8" 'BEGIN { printf "%.2f", a / b }') faster |"
echo "one thread against no database: $(awk -v a="$j1" -v b="$plain" 'BEGIN { printf "%+.1f%%", (a / b - 1) * 100 }') (one run), $(awk -v a="$j1" -v b="$runs" 'BEGIN { printf "%+.1f%%", (a / b - 1) * 100 }') (a run per demo)"
if [[ -n $page ]]; then
  echo "season page of $season_games games: $page s; season JSON: $json s"
fi
