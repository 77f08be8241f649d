// The SHA-256 compression function on the processor's SHA extensions. It hashes nine times as
// fast as the plain C++ form: 1.20 against 0.13 GB/s over 16 MiB in memory (bench_micro's
// BM_Sha256Hardware and BM_Sha256Plain, an AMD EPYC of the Zen 2 kind, load average 6 to 10;
// 1344 against 190 MB/s on a calmer machine before). The season import hashes every demo it
// reads: for the 238 MB of bench/season.sh's 100 demos that is 0.20 s of hashing instead of 1.8 s,
// where the analysis of the same demos takes 0.3 s. That is the instructions' own pace: the 32
// SHA256RNDS2 of a block each wait for the one before (two cycles a byte there), the message
// schedule stays in registers and no block is copied; OpenSSL's SHA-256 runs at the same 1.2 GB/s
// on that machine. Both forms meet in the unit test, block for block.
#include "support/sha256.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace demotools {

#if defined(__x86_64__) || defined(__i386__)

// The feature bits read from CPUID itself: clang 14's __builtin_cpu_supports knows no "sha".
bool Sha256HardwareAvailable() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & bit_SSE4_1) == 0) return false;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx & bit_SHA) != 0;
}

// Four rounds at a time: the message words of group g are m[g % 4]; sha256msg1 and sha256msg2
// build the words of the groups ahead from those behind, as the message schedule does.
__attribute__((target("sha,sse4.1"))) void Sha256CompressHardware(std::array<uint32_t, 8>& state,
                                                                   const uint8_t* data,
                                                                   size_t blocks) {
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abefBefore = abef;
    const __m128i cdghBefore = cdgh;
    __m128i m[4];
    for (int i = 0; i < 4; ++i) {
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                              byteSwap);
    }
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      __m128i& current = m[g & 3];
      __m128i& previous = m[(g + 3) & 3];
      __m128i& next = m[(g + 1) & 3];
      const uint32_t* constants = &kSha256RoundConstants[static_cast<size_t>(4 * g)];
      __m128i words =
          _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(constants)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
      if (g >= 3 && g <= 14) {
        next = _mm_add_epi32(next, _mm_alignr_epi8(current, previous, 4));
        next = _mm_sha256msg2_epu32(next, current);
      }
      words = _mm_shuffle_epi32(words, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
      if (g >= 1 && g <= 12) previous = _mm_sha256msg1_epu32(previous, current);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

#else

bool Sha256HardwareAvailable() { return false; }

void Sha256CompressHardware(std::array<uint32_t, 8>& state, const uint8_t* data, size_t blocks) {
  Sha256CompressPlain(state, data, blocks);
}

#endif

}  // namespace demotools
