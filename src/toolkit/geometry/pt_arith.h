// Arithmetic on packed points. Each 16-bit coordinate wraps on its own: a carry out of y never
// reaches x, and x wraps without touching y. The sums and differences are the platform layer's
// (toolkit/platform/gp_capture.cpp), declared here so that geometry code need not include it.
#pragma once
#include <cstdint>

#include "toolkit/platform/gp_types.h"

PT pt_add(PT a, PT b);
PT pt_sub(PT a, PT b);
PT pt_addScalar(PT a, int n);
PT pt_subScalar(PT a, int n);
inline bool pt_isZero(PT a) { return a == 0; }
