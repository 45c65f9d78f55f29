/*
 * Turns a finished test map into a confocal or cat's-eye map by editing its cell tree instead of
 * building a new one. Each class's make hands its ident and converter field to radius_map, which
 * creates the base map and sends it eight reshaping steps by name. The removals work on full cell
 * paths, and addResults makes the radius group and hangs it in the tree. Those paths start with
 * the test map's ident and the group needs the height converter, so the converter is stored before
 * the steps and the new ident is given after them.
 */
#include "cells/figure/confocal_test_maps.h"

#include "cells/cell_makers.h"
#include "cells/figure/confocal_radius.h"
#include "cells/figure/figure_sources.h"
#include "runtime/class_def.h"

// radius_map reaches the steps through perform, so both classes publish them under exactly these
// names; a step renamed here must be renamed in its list as well.
#define TS_RESHAPING_OPS                                                                                   \
  TS_OP("removeResults", removeResults), TS_OP("removeParameters", removeParameters),             \
      TS_OP("removeAttributes", removeAttributes), TS_OP("removeActuators", removeActuators),             \
      TS_OP("addResults", addResults), TS_OP("addParameters", addParameters),                             \
      TS_OP("addAttributes", addAttributes), TS_OP("addActuators", addActuators)

// The "@@" adds one object code for each of the two listed fields, in the same order, so the
// descriptor and TS_FIELDS have to change together.
TS_CLASS(ConfocalDC, PhTstDC, TS_MATDC_DESC "@@", rt::Archivable::yes, TS_FIELDS(radCrvDC_, heightConverter_),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &ConfocalDC::make>(),
         TS_OP("defaultRadCrvDC", defaultRadCrvDC), TS_OP("catseyeDataSource:", catseyeDataSource),
         TS_RESHAPING_OPS);
TS_CLASS(CatseyeDC, PhTstDC, TS_MATDC_DESC "@@", rt::Archivable::yes, TS_FIELDS(nullErrorDC_, heightConverter_),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:", &CatseyeDC::make>(),
         TS_OP("defaultNullErrorDC", defaultNullErrorDC), TS_RESHAPING_OPS);

namespace {

// The cells the two maps take out, found under the test map's own ident.
const char* const kResults[] = {"D_PH_TST_MAT/D_HOMOG", "D_PH_TST_MAT/D_SPHERE_RADIUS", "D_PH_TST_MAT/D_CONE_ANGLE",
                                "D_PH_TST_MAT/D_RADCRV"};
const char* const kConfocalParams[] = {"D_PH_TST_MAT/P_SPHERE_RADIUS", "D_PH_TST_MAT/P_NOM_RAD_CURV",
                                       "D_PH_TST_MAT/P_CONE_ANGLE"};
// The one list that differs between the two maps: P_NOM_RAD_CURV is missing here, so the cat's-eye
// map keeps that cell.
const char* const kCatseyeParams[] = {"D_PH_TST_MAT/P_SPHERE_RADIUS", "D_PH_TST_MAT/P_CONE_ANGLE"};
const char* const kAttribs[] = {"D_PH_TST_MAT/A_SPHERE_RADIUS", "D_PH_TST_MAT/A_CONE_ANGLE"};
const char* const kButtons[] = {"D_PH_TST_MAT/B_SAVE_EACH_DATA"};

template <size_t N>
void remove_all(TestMapCell* m, const char* const (&paths)[N]) {
  for (const char* p : paths) m->removeCellAt(p);
}

// The test map of the class reshaped by its eight steps (each found by name, as a subclass may
// give its own), then given the map's own ident: the removals find their cells under the test
// map's ident.
template <class Map>
Map* radius_map(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height, const char* ident,
                rt::Object* Map::*heights) {
  PhTstDC* base = PhTstDC::masterModelConverters(cls ? cls : Map::staticClass(), model, lateral, height);
  // A caller may pass a class of its own; one that does not derive from Map ends here with null,
  // which is what makes the cast below valid.
  if (!base || !base->isKindOf(Map::staticClass())) return nullptr;
  auto* m = static_cast<Map*>(base);
  // Has to come before the steps: addResults builds the group from this converter.
  m->*heights = height;
  for (rt::Sel step : {rt::Sel(rt::sel<"removeResults">), rt::Sel(rt::sel<"removeParameters">),
                       rt::Sel(rt::sel<"removeAttributes">), rt::Sel(rt::sel<"removeActuators">),
                       rt::Sel(rt::sel<"addResults">), rt::Sel(rt::sel<"addParameters">),
                       rt::Sel(rt::sel<"addAttributes">), rt::Sel(rt::sel<"addActuators">)})
    m->perform(step);
  // Renaming comes last for the additions too, since place_after_seidels looks up D_SEIDELS under
  // the old ident.
  m->identSTR(ident);
  return m;
}

// The group goes right after the Seidel group (at the end without one: a gauge application,
// which never measures radius, has none).
template <class Group>
void place_after_seidels(TestMapCell* m, Group* g) {
  if (!g) return;
  if (DataCell* seidels = static_cast<DataCell*>(m->lookupCell("D_PH_TST_MAT/D_SEIDELS")))
    m->addChildAfter(g, seidels);
  else
    m->addChild(g);
}

}  // namespace

ConfocalDC* ConfocalDC::removeResults() {
  remove_all(this, kResults);
  return this;
}
ConfocalDC* ConfocalDC::removeParameters() {
  remove_all(this, kConfocalParams);
  return this;
}
ConfocalDC* ConfocalDC::removeAttributes() {
  remove_all(this, kAttribs);
  return this;
}
ConfocalDC* ConfocalDC::removeActuators() {
  remove_all(this, kButtons);
  return this;
}
ConfocalDC* ConfocalDC::addResults() {
  // The pointer is kept besides the tree's own link, because catseyeDataSource passes the
  // cat's-eye map on through it.
  radCrvDC_ = defaultRadCrvDC();
  place_after_seidels(this, radCrvDC_);
  return this;
}

CatseyeDC* CatseyeDC::removeResults() {
  remove_all(this, kResults);
  return this;
}
CatseyeDC* CatseyeDC::removeParameters() {
  remove_all(this, kCatseyeParams);
  return this;
}
CatseyeDC* CatseyeDC::removeAttributes() {
  remove_all(this, kAttribs);
  return this;
}
CatseyeDC* CatseyeDC::removeActuators() {
  remove_all(this, kButtons);
  return this;
}
CatseyeDC* CatseyeDC::addResults() {
  nullErrorDC_ = defaultNullErrorDC();
  place_after_seidels(this, nullErrorDC_);
  return this;
}

ConfocalDC* ConfocalDC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height) {
  // The converter field goes along as a member pointer, as it is private to the class and the free
  // template could not name it itself.
  return radius_map<ConfocalDC>(cls, model, lateral, height, "D_CONFOCAL_MAT", &ConfocalDC::heightConverter_);
}

ConfocalRadCrvDC* ConfocalDC::defaultRadCrvDC() {
  // The linear converter is asked of the application at this moment, while the height converter is
  // the one radius_map stored in the map.
  rt::Object* model = masterModel();
  return ConfocalRadCrvDC::make(nullptr, model, kUnitWaves, heightConverter_, figure::kMillimeters,
                                model_converter(model, rt::sel<"linearUnitsConverter">));
}

rt::Object* ConfocalDC::catseyeDataSource(rt::Object* map) {
  // A non-null answer is the radius group, not the map handed in; null means addResults has not
  // made a group yet and the map was not taken.
  return radCrvDC_ ? radCrvDC_->catseyeDataSource(map) : nullptr;
}

CatseyeDC* CatseyeDC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object* height) {
  return radius_map<CatseyeDC>(cls, model, lateral, height, "D_CATSEYE_MAT", &CatseyeDC::heightConverter_);
}

CatseyeRadCrvDC* CatseyeDC::defaultNullErrorDC() {
  rt::Object* model = masterModel();
  return CatseyeRadCrvDC::make(nullptr, model, kUnitWaves, heightConverter_, figure::kMillimeters,
                               model_converter(model, rt::sel<"linearUnitsConverter">));
}
