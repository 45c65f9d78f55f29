// The roughness results a phase map cell carries besides rms and Ra (skewness and kurtosis, the
// ten-point heights and the Swedish height), as far as the map cells need them yet: result cells
// with their names and units. Their figures come with the texture result cells.
#pragma once
#include "results/numeric/num_dc.h"

#define TS_TEXTURE_RESULT(Name)                                           \
  class Name : public NumDC {                                             \
    TS_OBJECT(Name)                                                       \
   public:                                                                \
    Name() = default;                                                     \
    explicit Name(rt::ArchiveInit a) : NumDC(a) {}                        \
    static Name* masterModelNew(const rt::Class* cls, rt::Object* model); \
    int32_t calc() override { return 0; }                                 \
  };
TS_TEXTURE_RESULT(RskuDC)
TS_TEXTURE_RESULT(RzDDC)
TS_TEXTURE_RESULT(RzIDC)
TS_TEXTURE_RESULT(R3zIDC)
TS_TEXTURE_RESULT(SwHtDC)
#undef TS_TEXTURE_RESULT
