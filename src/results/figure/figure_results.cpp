#include "results/figure/figure_results.h"

#include "runtime/class.h"
#include "runtime/class_def.h"

#define TS_NUMDC_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@di@iciiiii@@@@ii"

namespace {
template <class T>
T* named(const rt::Class* cls, rt::Object* model, const char* label, const char* ident) {
  NumDC* c = NumDC::masterModelNew(cls ? cls : T::staticClass(), model);
  if (!c) return nullptr;
  c->labelSTR(label)->identSTR(ident)->menuKey(3);
  return static_cast<T*>(c);
}
}  // namespace

TS_NAMED_RESULT_DEF(RadDC, "Radius", "D_RADIUS")
TS_NAMED_RESULT_DEF(PwrDC, "Power", "D_POWER")
TS_NAMED_RESULT_DEF(PwrxDC, "Power X", "D_POWER_X")
TS_NAMED_RESULT_DEF(PwryDC, "Power Y", "D_POWER_Y")
TS_NAMED_RESULT_DEF(AstMagDC, "Astig", "D_AST_MAG")
TS_NAMED_RESULT_DEF(AstAngDC, "Astig Angle", "D_AST_ANG")
TS_NAMED_RESULT_DEF(SagDC, "Sag", "D_SAG")
TS_NAMED_RESULT_DEF(SagxDC, "Sag X", "D_SAG_X")
TS_NAMED_RESULT_DEF(SagyDC, "Sag Y", "D_SAG_Y")

TS_CLASS(TiltDC, NumDC, TS_NUMDC_DESC "i@", rt::Archivable::yes, TS_FIELDS(lateralUnits_, lateralConverter_),
         TS_FACTORY("masterModel:", masterModelNew),
         ::rt::class_op<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:",
                        &TiltDC::masterModelLateralHeight>());
TiltDC* TiltDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return named<TiltDC>(cls, model, "Tilt", "D_TILT");
}
TiltDC* TiltDC::masterModelLateralHeight(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                         rt::Object* lateralConverter, int32_t heightUnits,
                                         rt::Object* heightConverter) {
  auto* c = static_cast<TiltDC*>(masterModelInternalUnitsUnitsConverter(cls ? cls : staticClass(), model,
                                                                         heightUnits, heightConverter));
  if (!c) return nullptr;
  c->lateralUnits_ = lateralUnits;
  c->lateralConverter_ = lateralConverter;
  return c;
}

#define TS_POLY_RESULT_DEF(Name, label, ident)                                                             \
  TS_CLASS(Name, NumDC, TS_NUMDC_DESC, rt::Archivable::yes, TS_FIELDS(),                                   \
           TS_FACTORY("masterModel:", masterModelNew),                                                     \
           TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", masterModelHeight));                \
  Name* Name::masterModelNew(const rt::Class* cls, rt::Object* model) {                                    \
    return named<Name>(cls, model, label, ident);                                                          \
  }                                                                                                        \
  Name* Name::masterModelHeight(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* c) {   \
    return static_cast<Name*>(masterModelInternalUnitsUnitsConverter(cls ? cls : staticClass(), model, units, c)); \
  }
TS_POLY_RESULT_DEF(ZernikeDC, "Zernike", "D_ZERNIKE")
TS_POLY_RESULT_DEF(SeidelDC, "Seidel", "D_SEIDEL")
