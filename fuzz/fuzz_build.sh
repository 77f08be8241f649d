# shellcheck shell=bash
# The fuzz build for fuzz/smoke.sh and fuzz/campaign.sh (sourced by both): builds the fuzz targets
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer in $MORVANE_FUZZ_BUILD (or
# build-fuzz), and the limits every run of a target gets. Sourcing it makes the scratch directory
# $work, which goes when the script ends.

# The longest input of each target, in bytes.
declare -A fuzz_max_len=([msgdump]=65536 [morvane]=16384 [command_line]=512 [classifier]=16384)
# shellcheck disable=SC2034  # used by the scripts that source this
fuzz_targets=(msgdump morvane command_line classifier)

# Flags of every run of a target: memory, time per input and input length.
fuzz_run_flags() {
  echo "-rss_limit_mb=2048 -timeout=10 -max_len=${fuzz_max_len[$1]}"
}

fuzz_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_build="${MORVANE_FUZZ_BUILD:-$fuzz_root/build-fuzz}"
work="$(mktemp -d /tmp/morvane-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Prints why the targets cannot be built on this machine (no clang++, or no libFuzzer), or
# nothing when they can.
fuzz_unavailable() {
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "no clang++ on this machine"
    return 0
  fi
  cat > "$work/probe.cpp" <<'PROBE'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
PROBE
  if ! clang++ -fsanitize=fuzzer,address,undefined "$work/probe.cpp" -o "$work/probe" \
      >/dev/null 2>&1; then
    echo "clang++ has no libFuzzer here (Debian: libclang-rt-dev)"
  fi
}

# Builds the targets into $fuzz_build.
fuzz_build_targets() {
  cmake -S "$fuzz_root" -B "$fuzz_build" -DCMAKE_CXX_COMPILER=clang++ -DMORVANE_FUZZ=ON \
    -DMORVANE_SANITIZE=ON -DMORVANE_TESTS=OFF -DMORVANE_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$fuzz_build" --target fuzz_targets -j8
}
