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

} // namespace vt::WideLoops
