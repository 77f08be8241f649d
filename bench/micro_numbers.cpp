// Micro-benchmarks of the number conversions of the dump lines: fixed-point with 3 and with 0
// decimals over the values real messages carry, exponent text, integers, and the whole-number
// progress figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/numbers.h"

namespace {

constexpr size_t kValueCount = 4096;

// Coords as messages carry them: multiples of 1/8 in -4096..4095.875.
const std::vector<double>& Coords() {
  static const std::vector<double> values = [] {
    std::mt19937 random(3);
    auto next = [&] { return static_cast<uint32_t>(random()); };
    std::vector<double> v(kValueCount);
    for (double& x : v) x = static_cast<int16_t>(next() & 0xFFFF) * 0.125;
    return v;
  }();
  return values;
}

// Volumes, attenuations and particle directions: a byte over 255, 64 or 16.
const std::vector<double>& ByteRatios() {
  static const std::vector<double> values = [] {
    std::mt19937 random(5);
    auto next = [&] { return static_cast<uint32_t>(random()); };
    const double divisors[] = {255.0, 64.0, 16.0};
    std::vector<double> v(kValueCount);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(next() & 0xFF) / divisors[i % 3];
    return v;
  }();
  return values;
}

// Angles as messages carry them: a byte of 1/256 turns, in degrees.
const std::vector<double>& Angles() {
  static const std::vector<double> values = [] {
    std::mt19937 random(9);
    auto next = [&] { return static_cast<uint32_t>(random()); };
    std::vector<double> v(kValueCount);
    for (double& x : v) x = static_cast<int>(next() & 0xFF) / 256.0 * 360.0;
    return v;
  }();
  return values;
}

// Integers of the sizes dump lines show: bytes, shorts and a few longs.
const std::vector<int32_t>& Integers() {
  static const std::vector<int32_t> values = [] {
    std::mt19937 random(13);
    auto next = [&] { return static_cast<uint32_t>(random()); };
    std::vector<int32_t> v(kValueCount);
    for (size_t i = 0; i < v.size(); ++i) {
      const uint32_t r = next();
      v[i] = i % 8 == 0 ? static_cast<int32_t>(r) : i % 2 ? static_cast<int32_t>(r & 0xFF)
                                                           : static_cast<int16_t>(r & 0xFFFF);
    }
    return v;
  }();
  return values;
}

// Writes every value into a line buffer, as the dump lines do.
template <class Value, class Put>
void PutAll(benchmark::State& state, const std::vector<Value>& values, Put put) {
  char line[demotools::kPutFixedRoom];
  for (auto _ : state) {
    for (const Value& v : values) {
      benchmark::DoNotOptimize(put(line, v));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

void BM_PutFixed3_Coord(benchmark::State& state) {
  PutAll(state, Coords(), [](char* out, double x) { return demotools::PutFixed(out, x, 3); });
}
void BM_PutFixed3_ByteRatio(benchmark::State& state) {
  PutAll(state, ByteRatios(), [](char* out, double x) { return demotools::PutFixed(out, x, 3); });
}
void BM_PutFixed0_Coord(benchmark::State& state) {
  PutAll(state, Coords(), [](char* out, double x) { return demotools::PutFixed(out, x, 0); });
}
void BM_PutFixed0_Angle(benchmark::State& state) {
  PutAll(state, Angles(), [](char* out, double x) { return demotools::PutFixed(out, x, 0); });
}
void BM_PutExponent_Coord(benchmark::State& state) {
  PutAll(state, Coords(), [](char* out, double x) { return demotools::PutExponent(out, x); });
}
void BM_PutInteger(benchmark::State& state) {
  PutAll(state, Integers(), [](char* out, int32_t v) { return demotools::PutInteger(out, v); });
}
// The string form that the report and the block header line use.
void BM_AppendFixed3_Coord(benchmark::State& state) {
  std::string line;
  line.reserve(64);
  for (auto _ : state) {
    for (double x : Coords()) {
      line.clear();
      demotools::AppendFixed(line, x, 3);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Coords().size()));
}

// The progress figure of one block: the percentage handed out so far as a whole number.
void BM_FormatWholeNumber_Percent(benchmark::State& state) {
  std::vector<double> percents(kValueCount);
  for (size_t i = 0; i < percents.size(); ++i) {
    percents[i] = static_cast<double>(i * 65537 % 268435456) / 268435456.0 * 100.0;
  }
  for (auto _ : state) {
    for (double p : percents) benchmark::DoNotOptimize(demotools::FormatWholeNumber(p));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(percents.size()));
}

BENCHMARK(BM_PutFixed3_Coord);
BENCHMARK(BM_PutFixed3_ByteRatio);
BENCHMARK(BM_PutFixed0_Coord);
BENCHMARK(BM_PutFixed0_Angle);
BENCHMARK(BM_PutExponent_Coord);
BENCHMARK(BM_PutInteger);
BENCHMARK(BM_AppendFixed3_Coord);
BENCHMARK(BM_FormatWholeNumber_Percent);

}  // namespace
