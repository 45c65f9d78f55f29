// In-place sorts of plain number arrays, one member per element type and order. Each takes the
// first element and the count, sorts in place and answers 0; a count of 0 or below touches
// nothing. Nothing is allocated.
//
// The hybrid members leave input that is already in their order untouched; the ascending ones
// also turn input in the opposite order round by reversing it. Arrays of 15 or fewer elements are
// sorted by insertion alone, which keeps equal elements in their order.
#pragma once
#include <cstdint>

int u_sort_ushort(uint16_t* a, int32_t n);
int u_sort_ushort_desc(uint16_t* a, int32_t n);
int u_sort_int(int32_t* a, int32_t n);
int u_sort_int_desc(int32_t* a, int32_t n);
// A second pair of int32 members; callers that came from a long-typed interface use these.
int u_sort_long(int32_t* a, int32_t n);
int u_sort_long_desc(int32_t* a, int32_t n);
int u_sort_float(float* a, int32_t n);
int u_sort_float_desc(float* a, int32_t n);
int u_sort_double(double* a, int32_t n);
int u_sort_double_desc(double* a, int32_t n);

// Insertion sort alone, without the ordered-input check: for short or nearly sorted arrays.
int u_insertion_sort_int(int32_t* a, int32_t n);
int u_insertion_sort_int_desc(int32_t* a, int32_t n);

// Ascending least-significant-digit radix sort of int32 values through a scratch array of n
// values: three passes of 11 bits, stable, no comparisons. Gives the same order as u_sort_int
// (sorted integers have one order) at a fraction of the time on large arrays.
void u_radix_sort_int(int32_t* a, int32_t n, int32_t* scratch);
// The same sort spread over the shared workers for large arrays (u_radix_sort_int below a size
// or on one thread): the values split by their top bits into at most 256 ranges, side by side,
// each range then sorted by itself. Not to be called from a band of the shared workers, where it
// would run on one thread at a cost.
void u_radix_sort_int_spread(int32_t* a, int32_t n, int32_t* scratch);
