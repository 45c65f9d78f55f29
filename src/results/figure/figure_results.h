// The figure results a phase map cell carries (tilt, radius, power, astigmatism, sag, Zernike and
// Seidel), as far as the map cells need them yet: result cells with their names and units, made
// by the map cell's creation. They read their figures from the map cell's fit records once the
// figure results themselves are built; until then they hold no value.
#pragma once
#include "results/numeric/named_result.h"

TS_NAMED_RESULT(RadDC)
TS_NAMED_RESULT(PwrDC)
TS_NAMED_RESULT(PwrxDC)
TS_NAMED_RESULT(PwryDC)
TS_NAMED_RESULT(AstMagDC)
TS_NAMED_RESULT(AstAngDC)
TS_NAMED_RESULT(SagDC)
TS_NAMED_RESULT(SagxDC)
TS_NAMED_RESULT(SagyDC)

// "masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:".
class TiltDC : public NumDC {
  TS_OBJECT(TiltDC)
 public:
  TiltDC() = default;
  explicit TiltDC(rt::ArchiveInit a) : NumDC(a) {}
  static TiltDC* masterModelNew(const rt::Class* cls, rt::Object* model);
  static TiltDC* masterModelLateralHeight(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                          rt::Object* lateralConverter, int32_t heightUnits,
                                          rt::Object* heightConverter);
  int32_t calc() override { return 0; }

 private:
  int32_t lateralUnits_ = 0;
  rt::Object* lateralConverter_ = nullptr;
};

// "masterModel:heightUnits:heightUnitsConverter:": the Zernike and Seidel tables.
#define TS_POLY_RESULT(Name)                                                                          \
  class Name : public NumDC {                                                                         \
    TS_OBJECT(Name)                                                                                   \
   public:                                                                                            \
    Name() = default;                                                                                 \
    explicit Name(rt::ArchiveInit a) : NumDC(a) {}                                                    \
    static Name* masterModelNew(const rt::Class* cls, rt::Object* model);                             \
    static Name* masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* c); \
    int32_t calc() override { return 0; }                                                             \
  };
TS_POLY_RESULT(ZernikeDC)
TS_POLY_RESULT(SeidelDC)
#undef TS_POLY_RESULT
