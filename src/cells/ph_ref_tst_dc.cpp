/*
 * Builds the test/reference map cell and answers questions about its five areas by number. Window
 * and extent are derived from areaMap(), so its choice of record decides both: area 1 is fetched
 * from the data source on each call, the other areas use empty records held in the cell. Validity
 * is asked of the source through a selector of its own. The operations registered by name reach
 * these methods through templates that fix the area number.
 */
#include "cells/ph_ref_tst_dc.h"

#include "units/unit_table.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

#define TS_PHMATDC_DESC "#SS@@@@**$*@@@@@c@@iiciidddii@@@***@@@@@@@@@@@@@@@@@@@@@@@@@dddIII*i"
// T_datamatPtr is a second name for T1_datamatPtr; both run mapOf<1>. The extent operations begin
// at T2.
TS_CLASS(PhRefTstDC, PhMatDC, TS_PHMATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &PhRefTstDC::masterModelConverters>(),
         TS_OP("TR_datamatPtr", wholeMap), TS_OP("TR_peakvalDC", wholePeakvalDC),
         ::rt::op<"T1_datamatPtr", &PhRefTstDC::mapOf<1>>(), ::rt::op<"T_datamatPtr", &PhRefTstDC::mapOf<1>>(),
         ::rt::op<"T2_datamatPtr", &PhRefTstDC::mapOf<2>>(),
         ::rt::op<"T3_datamatPtr", &PhRefTstDC::mapOf<3>>(),
         ::rt::op<"T4_datamatPtr", &PhRefTstDC::mapOf<4>>(),
         ::rt::op<"T5_datamatPtr", &PhRefTstDC::mapOf<5>>(),
         ::rt::op<"T1_dataValid", &PhRefTstDC::validOf<1>>(),
         ::rt::op<"T2_dataValid", &PhRefTstDC::validOf<2>>(),
         ::rt::op<"T3_dataValid", &PhRefTstDC::validOf<3>>(),
         ::rt::op<"T4_dataValid", &PhRefTstDC::validOf<4>>(),
         ::rt::op<"T5_dataValid", &PhRefTstDC::validOf<5>>(),
         ::rt::op<"T1_windowInfoPtr", &PhRefTstDC::windowOf<1>>(),
         ::rt::op<"T2_windowInfoPtr", &PhRefTstDC::windowOf<2>>(),
         ::rt::op<"T3_windowInfoPtr", &PhRefTstDC::windowOf<3>>(),
         ::rt::op<"T4_windowInfoPtr", &PhRefTstDC::windowOf<4>>(),
         ::rt::op<"T5_windowInfoPtr", &PhRefTstDC::windowOf<5>>(),
         ::rt::op<"T1_segmentingDone", &PhRefTstDC::segmentedOf<1>>(),
         ::rt::op<"T2_segmentingDone", &PhRefTstDC::segmentedOf<2>>(),
         ::rt::op<"T3_segmentingDone", &PhRefTstDC::segmentedOf<3>>(),
         ::rt::op<"T4_segmentingDone", &PhRefTstDC::segmentedOf<4>>(),
         ::rt::op<"T5_segmentingDone", &PhRefTstDC::segmentedOf<5>>(),
         ::rt::op<"T2_worldCoordExtent", &PhRefTstDC::extentOf<2>>(),
         ::rt::op<"T3_worldCoordExtent", &PhRefTstDC::extentOf<3>>(),
         ::rt::op<"T4_worldCoordExtent", &PhRefTstDC::extentOf<4>>(),
         ::rt::op<"T5_worldCoordExtent", &PhRefTstDC::extentOf<5>>());

// ---- the test/reference map

PhRefTstDC* PhRefTstDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object*, rt::Object* linear,
                                              rt::Object* height) {
  // No other results or plots of its own: the whole map's peak/valley cell is the one the profiles
  // read.
  auto* c = static_cast<PhRefTstDC*>(masterModelOptionsResultsPlots(cls ? cls : staticClass(), model, 0, 0, 0));
  if (!c) return nullptr;
  c->identSTR("D_REF_TST_MAT")->labelSTR("Surface/Wavefront Map (T+R)");
  // The row steps of the whole map, and the test area's step extended over whole fringes.
  auto add = [c](rt::Object* g) {
    // Both children come from classes looked up by name and arrive as plain objects, so a null or
    // anything that is not a data cell is dropped here.
    if (g && g->isKindOf(DataCell::staticClass())) c->addChild(static_cast<DataCell*>(g));
  };
  // A class that is not registered only leaves its child out; the map is still returned. The two
  // makers take their converters in different orders, so the arguments are not interchangeable.
  if (const rt::Class* k = rt::class_named("StepHtDC"))
    add(k->perform(rt::sel<"masterModel:heightUnits:heightUnitsConverter:">, model, int64_t{kUnitQuors}, height).obj());
  if (const rt::Class* k = rt::class_named("ExtStepHtDC"))
    add(k->perform(rt::sel<"masterModel:heightUnitsConverter:linearUnitsConverter:">, model, height, linear).obj());
  return c;
}

// Area 3 gives &empty_[1], and a number outside 1 to 5 gives null. Area 1 is also null while the
// source or selector is unset or the source does not answer the selector. The record for area 1
// comes from the source, the others live as long as this cell.
datamat* PhRefTstDC::areaMap(int32_t n) {
  if (n != 1) return n >= 2 && n <= kAreas ? &empty_[n - 2] : nullptr;
  rt::Object* source = dataSource();
  rt::Sel op = dataSelector();
  return source && op && source->respondsTo(op) ? static_cast<datamat*>(source->perform(op).ptr()) : nullptr;
}

// Areas other than 1 are invalid without asking the source. Area 1 uses the valid selector, not
// the map selector, so a map pointer alone does not mean that its data is valid.
int32_t PhRefTstDC::areaValid(int32_t n) {
  if (n != 1) return 0;
  rt::Object* source = dataSource();
  rt::Sel op = dataValidSelector();
  return source && op && source->respondsTo(op) ? static_cast<int32_t>(source->perform(op).integer()) : 0;
}

// Points into the area's map record, so it is good only as long as that record is.
windowInfo* PhRefTstDC::areaWindow(int32_t n) {
  datamat* m = areaMap(n);
  return m ? &m->window : nullptr;
}

// A window of 1024 x 1000 gives 0x040003E8, and a missing map gives 0. The window's x and y are
// left out, unlike in the inherited worldCoordExtent().
uint32_t PhRefTstDC::areaExtent(int32_t n) {
  const windowInfo* w = areaWindow(n);
  return w ? (static_cast<uint32_t>(static_cast<uint16_t>(w->width)) << 16) | static_cast<uint16_t>(w->height) : 0;
}
