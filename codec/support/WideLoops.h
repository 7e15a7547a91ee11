// The mark of a loop that wider vectors speed up: it is built twice, for AVX2 and for any
// x86-64 processor, and the one that suits the processor is bound when the program is
// loaded (by GCC; clang 14 leaves member functions' clones undefined). A ThreadSanitizer
// build gets the plain loops: its runtime is not ready when the binding code runs, and the
// program would crash at load.
#ifndef CODEC_WIDE_LOOPS_H
#define CODEC_WIDE_LOOPS_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#ifndef WIDE_LOOP
#define WIDE_LOOP
#endif

#endif
