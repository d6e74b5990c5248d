#pragma once

// The pixel loops take wide (SIMD) steps where that pays: SSE2, which every
// x86-64 processor runs, and AVX2 where the processor has it, compiled
// function by function and chosen at run time. Each wide loop has a portable
// twin that gives the same pixels. VT_RASTER_PORTABLE=1 in the environment
// makes every loop take its portable twin; tests and benchmarks switch in
// process.
#if !defined(__x86_64__)
#error "the pixel loops are written for x86-64"
#endif

#include <immintrin.h>

namespace vt::WideLoops {

// Whether the wide loops run: unless switched, as the environment said at
// the first question.
bool enabled();
// Whether the AVX2 loops run: enabled, and the processor has it.
bool avx2();
void setEnabled(bool on);

// Per 16-bit lane c × a / 255 as the painter rounds it: t = c × a;
// (t + (t >> 8) + 0x80) >> 8.
__attribute__((target("avx2"))) inline __m256i scaledAvx2(__m256i pixels, __m256i alphas)
{
    const __m256i t = _mm256_mullo_epi16(pixels, alphas);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)),
                             8);
}

// Eight premultiplied pixels laid over eight others in SourceOver:
// source + target × (255 − source's alpha) / 255 per channel. Unpacking,
// shuffling and packing keep to each 128-bit half, so the halves come back
// where they were.
__attribute__((target("avx2"))) inline __m256i sourceOverAvx2(__m256i source, __m256i target)
{
    const __m256i zero = _mm256_setzero_si256();
    // Byte 3 of the first two pixels of each half, then of the last two,
    // into the low byte of four 16-bit lanes each (-1 clears a byte).
    const __m256i lowAlphas = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3,
                                               -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i highAlphas = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1,
                                                11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    // The inverted source holds 255 − alpha in its alpha bytes.
    const __m256i inverse = _mm256_xor_si256(source, _mm256_set1_epi32(-1));
    const __m256i low = scaledAvx2(_mm256_unpacklo_epi8(target, zero), _mm256_shuffle_epi8(inverse, lowAlphas));
    const __m256i high = scaledAvx2(_mm256_unpackhi_epi8(target, zero), _mm256_shuffle_epi8(inverse, highAlphas));
    return _mm256_add_epi8(source, _mm256_packus_epi16(low, high));
}

} // namespace vt::WideLoops
