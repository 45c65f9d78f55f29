// A function compiled twice, for processors with AVX2 (x86-64-v3) and for the others, the copy
// chosen once when the program starts: the same operations, so the same values, on wider vectors
// where the processor has them. Only with GCC: clang 14 names the dispatcher of an external
// function apart from the function, so callers in other files would not link.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TS_V3_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TS_V3_CLONES
#endif
