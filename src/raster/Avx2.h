#pragma once

// The pixel loops are built for every x86-64 and take wider steps where the
// processor runs AVX2: those functions are compiled for it one by one and
// chosen at run time.
#if defined(__GNUC__) && defined(__x86_64__)
#define VT_AVX2 1
#include <immintrin.h>

namespace vt {

inline bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace vt
#endif
