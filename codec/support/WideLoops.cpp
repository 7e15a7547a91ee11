#include "WideLoops.h"

#ifdef CODEC_WIDE_LOOPS
// The C library's header is written in C; clang's C++ knows no _Bool.
#if defined(__clang__) && !defined(_Bool)
#define _Bool bool
#define CODEC_BOOL_FOR_C_HEADER
#endif
#include <sys/platform/x86.h>
#ifdef CODEC_BOOL_FOR_C_HEADER
#undef _Bool
#endif
#endif

namespace Codec {

namespace {

bool processor_has_avx2()
{
#ifdef CODEC_WIDE_LOOPS
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    return false;
#endif
}

bool processor_has_ssse3()
{
#ifdef CODEC_WIDE_LOOPS
    return CPU_FEATURE_ACTIVE(SSSE3);
#else
    return false;
#endif
}

} // namespace

// Plain globals that each call reads: a call to a function with a guarded static before every
// loop made whole encodes up to 30 % slower.
const bool kWideVectors = processor_has_avx2();
const bool kByteShuffle = processor_has_ssse3();

} // namespace Codec
