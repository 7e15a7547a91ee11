// Loops that wider vectors speed up are built twice, for AVX2 and for any x86-64
// processor, and each call takes the build that suits the processor:
//
//     namespace {
//     WIDE_LOOP_BODY void widen_loop(const uint8* row, int32 width, uint32* out) { ... }
//     }
//     void widen(const uint8* row, int32 width, uint32* out)
//     {
//         Codec::run_wide_loop<widen_loop>(row, width, out);
//     }
//
// The choice reads what the C library found when the program started, so loading an add-on
// asks the processor nothing: a CPUID traps in a virtual machine, and the compiler's own
// clones would ask again for every shared object that has them.
#ifndef CODEC_WIDE_LOOPS_H
#define CODEC_WIDE_LOOPS_H

#if defined(__x86_64__) && defined(__GNUC__) && __has_include(<sys/platform/x86.h>)
#define CODEC_WIDE_LOOPS 1
#endif

#ifdef CODEC_WIDE_LOOPS
// The loop is inlined into both builds, so each is compiled for its own processor.
#define WIDE_LOOP_BODY inline __attribute__((always_inline))
#else
#define WIDE_LOOP_BODY inline
#endif

namespace Codec {

// Whether the processor runs AVX2 and the system has it enabled, and whether it has SSSE3's
// byte shuffle, read once when the add-on or program is loaded. Both are false until then,
// so a loop run by an earlier initialiser takes its plain build.
extern const bool kWideVectors;
extern const bool kByteShuffle;

#ifdef CODEC_WIDE_LOOPS
template<auto Loop, typename... Args>
__attribute__((target("avx2"))) auto run_avx2_loop(Args&&... args)
{
    return Loop(static_cast<Args&&>(args)...);
}
#endif

template<auto Loop, typename... Args>
inline auto run_wide_loop(Args&&... args)
{
#ifdef CODEC_WIDE_LOOPS
    if (kWideVectors)
        return run_avx2_loop<Loop>(static_cast<Args&&>(args)...);
#endif
    return Loop(static_cast<Args&&>(args)...);
}

} // namespace Codec

#endif
