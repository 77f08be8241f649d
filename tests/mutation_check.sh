#!/usr/bin/env bash
# The mutation check of the differential test: plants, one at a time, faults that every other
# test once let through, in a copy of the tree, and expects the differential test to fail for
# each. A mutation whose text is no longer found fails the check: update it with the code.
#
#   tests/mutation_check.sh [WORK_DIR]
#
# The mutations:
#   json-damage   the JSON keys of Damage swapped: save holds the take, take the save
#   fast-angle    the whole-number angle of the fast UpdateEntity line rounded with 15/32 for 16/32
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${1:-$(mktemp -d /tmp/morvane-mutation.XXXXXX)}
mkdir -p "$work/tree"
# The working tree as it is: tracked files and new ones not ignored.
(cd "$root" && git ls-files -z -co --exclude-standard | xargs -0 tar -cf - ) | tar -xf - -C "$work/tree"
tree=$work/tree
build=$work/build
cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVANE_BENCHMARKS=OFF >/dev/null

# mutate NAME FILE FROM TO: replaces the one occurrence of FROM in FILE, builds, runs the test.
failed=0
mutate() {
  local name=$1 file=$tree/$2 from=$3 to=$4
  cp "$file" "$file.orig"
  local count
  count=$(grep -cF -- "$from" "$file" || true)
  if [[ $count != 1 ]]; then
    echo "mutation $name: '$from' found $count times in $2, not once" >&2
    failed=1
    return
  fi
  FROM=$from TO=$to perl -0pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/' "$file"
  cmake --build "$build" -j4 --target differential_tests >/dev/null
  if MORVANE_SHARED=$root/../shared "$build/tests/differential_tests" --gtest_brief=1 \
      >"$work/$name.log" 2>&1; then
    echo "mutation $name: NOT caught (the differential test passed)"
    failed=1
  else
    echo "mutation $name: caught ($(grep -c '^\[  FAILED  \]' "$work/$name.log") failures, see $work/$name.log)"
  fi
  mv "$file.orig" "$file"
}

# The unmutated tree must pass, or a caught mutation shows nothing.
cmake --build "$build" -j4 --target differential_tests >/dev/null
MORVANE_SHARED=$root/../shared "$build/tests/differential_tests" --gtest_brief=1 >"$work/plain.log" 2>&1 ||
  { echo "the unmutated tree fails the differential test: see $work/plain.log"; exit 1; }

mutate json-damage messages/message_description.h \
  '{Wire::Byte, "save", ""}, {Wire::Byte, "take", " take:"}' \
  '{Wire::Byte, "take", ""}, {Wire::Byte, "save", " take:"}'
mutate fast-angle messages/dump_line.h '(raw * 45u + 16) >> 5' '(raw * 45u + 15) >> 5'
exit $failed
