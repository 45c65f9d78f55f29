#include "cells/figure/confocal_test_maps.h"

#include "cells/cell_makers.h"
#include "cells/figure/confocal_radius.h"
#include "cells/figure/figure_sources.h"
#include "runtime/class_def.h"

#define TS_MATDC_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@@***@"

TS_CLASS(ConfocalDC, PhTstDC, TS_MATDC_DESC "@@", rt::Archivable::yes, TS_FIELDS(radCrvDC_, heightConverter_),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &ConfocalDC::make>(),
         TS_OP("defaultRadCrvDC", defaultRadCrvDC), TS_OP("catseyeDataSource:", catseyeDataSource));
TS_CLASS(CatseyeDC, PhTstDC, TS_MATDC_DESC "@@", rt::Archivable::yes, TS_FIELDS(nullErrorDC_, heightConverter_),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &CatseyeDC::make>(),
         TS_OP("defaultNullErrorDC", defaultNullErrorDC));

namespace {

// The test map of the class, with the radius group the maker gives placed after its Seidel group
// (at the end without one) and the map's own ident.
template <class Map, class Group>
Map* radius_map(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height, const char* ident,
                Group* (Map::*group)(), Group* Map::*field, rt::Object* Map::*heights) {
  PhTstDC* base = PhTstDC::masterModelConverters(cls ? cls : Map::staticClass(), model, lateral, height);
  if (!base || !base->isKindOf(Map::staticClass())) return nullptr;
  auto* m = static_cast<Map*>(base);
  m->*heights = height;
  if (Group* g = (m->*group)()) {
    m->*field = g;
    if (DataCell* seidels = m->seidelDC())
      m->addChildAfter(g, seidels);
    else
      m->addChild(g);
  }
  m->identSTR(ident);
  return m;
}

}  // namespace

ConfocalDC* ConfocalDC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height) {
  return radius_map<ConfocalDC, ConfocalRadCrvDC>(cls, model, lateral, height, "D_CONFOCAL_MAT",
                                                  &ConfocalDC::defaultRadCrvDC, &ConfocalDC::radCrvDC_,
                                                  &ConfocalDC::heightConverter_);
}

ConfocalRadCrvDC* ConfocalDC::defaultRadCrvDC() {
  rt::Object* model = masterModel();
  return ConfocalRadCrvDC::make(nullptr, model, kUnitWaves, heightConverter_, figure::kMillimeters,
                                model_converter(model, rt::sel<"linearUnitsConverter">));
}

rt::Object* ConfocalDC::catseyeDataSource(rt::Object* map) {
  return radCrvDC_ ? radCrvDC_->catseyeDataSource(map) : nullptr;
}

CatseyeDC* CatseyeDC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height) {
  return radius_map<CatseyeDC, CatseyeRadCrvDC>(cls, model, lateral, height, "D_CATSEYE_MAT",
                                                &CatseyeDC::defaultNullErrorDC, &CatseyeDC::nullErrorDC_,
                                                &CatseyeDC::heightConverter_);
}

CatseyeRadCrvDC* CatseyeDC::defaultNullErrorDC() {
  rt::Object* model = masterModel();
  return CatseyeRadCrvDC::make(nullptr, model, kUnitWaves, heightConverter_, figure::kMillimeters,
                               model_converter(model, rt::sel<"linearUnitsConverter">));
}
