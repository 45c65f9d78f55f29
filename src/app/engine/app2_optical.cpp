// The optical quantities of the last acquisition and the region, offset and look-up operations the
// analysis cells and scripts ask the application for by name.
#include <cmath>
#include <string>

#include "analysis/phase_change.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "core/map/acquisition_math.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_options.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/unit_table.h"

using app_cells::keyOf;
using app_cells::numberOf;
using app_cells::setKey;
using app_cells::setNumber;

namespace {
// The acquisition mode key of the intensity acquisition, and the diagnostic bit that turns the
// phase processing off.
constexpr int32_t kIntensMode = 3;
}  // namespace

// Gives 0 when there is no calibrator or it does not answer "resolution"; otherwise its value is
// divided by 1000, so 2500 becomes 2.5.
double App2::instrLateralRes() {
  rt::Object* cal = windows().calibrator;
  if (!cal || !cal->respondsTo(rt::sel<"resolution">)) return 0;
  return cal->perform(rt::sel<"resolution">).dbl() / 1000.0;
}

// The items are freed first because resetting the record drops the pointer to them.
App2* App2::invalidateRegionList() {
  if (regionList_.items) dm_free(regionList_.items);
  regionList_ = regionList{};
  return this;
}

int32_t App2::processWindowSize() {
  rt::Object* process = processDC();
  return process && process->respondsTo(rt::sel<"processWindowSize">)
             ? int32_t(process->perform(rt::sel<"processWindowSize">).integer())
             : 0;
}

// Intensity mode gives 0 whatever the diagnostic options say; in other modes the diagnostic bit
// alone decides.
int32_t App2::phaseProcessing() {
  if (keyOf(this, "P_ACQUISITION_MODE") == kIntensMode) return 0;
  return (startupSettings.diagnosticOptions & kDiagNoPhaseProcessing) ? 0 : 1;
}

// Besides returning the offset in whole counts, truncated toward zero, this records the correction
// key and the values used in the region's A_ cells.
int32_t App2::regionOffset(const char* region) {
  if (!valueCellWithIdent("P_PHASE_CORRECTION")) return 0;
  const int32_t key = keyOf(this, "P_PHASE_CORRECTION");
  setKey(this, "A_PHASE_CORRECTION", key);
  std::string p[3], a[3];
  const char* what[3] = {"N", "K", "OFFSET"};
  for (int i = 0; i < 3; ++i) {
    p[i] = std::string("P_") + region + "_REGION_" + what[i];
    a[i] = std::string("A_") + region + "_REGION_" + what[i];
  }
  // Reset before the key is tested, so that switching the correction off leaves no values of an
  // earlier one behind.
  for (const std::string& ident : a)
    if (ParamCell* c = valueCellWithIdent(ident.c_str())) c->reset();
  if (key == 0) return 0;
  rt::Object* cvtr = units().heightUnitsConverter();
  // Without a converter the result is infinite, which the range test at the end turns into an
  // offset of 0.
  auto convert = [&](double v, int32_t from, int32_t to) {
    return cvtr ? static_cast<UnCvtr*>(cvtr)->convertFromTo(v, from, to) : HUGE_VAL;
  };
  double counts = 0, metres = 0;
  if (key == 2) {
    const double n = numberOf(this, p[0].c_str()), k = numberOf(this, p[1].c_str());
    // Keeping the factor at 1 or more keeps the acos argument within its domain; a factor of 2
    // gives acos(0.5), or 60 degrees.
    const double obliquity = obliquityFactor() >= 1 ? obliquityFactor() : 1;
    double s = 0, pp = 0;
    const double degrees = pcor_oblique(n, k, std::acos(1.0 / obliquity) * 57.2957795131, &s, &pp);
    // A full 360 degrees is one fringe, so 90 degrees gives a quarter of the counts per fringe.
    counts = u_counts_per_fringe(quorPhaseRes()) * degrees / 360.0;
    metres = convert(counts, kUnitQuors, kUnitMeters);
    setNumber(this, a[0].c_str(), n);
    setNumber(this, a[1].c_str(), k);
  } else {
    // For any other non-zero key the offset is entered directly in metres, and the N and K
    // attributes stay reset.
    metres = numberOf(this, p[2].c_str());
    counts = convert(metres, kUnitMeters, kUnitQuors);
  }
  setNumber(this, a[2].c_str(), metres);
  // A converter without its phase context gives no value; no offset is then applied.
  return std::isfinite(counts) && std::fabs(counts) < 2147483647.0 ? int32_t(counts) : 0;
}

// Asks the child cells in order, each starting at label 0, and returns the first match, or null
// when none has one.
rt::Object* App2::lookupCellViaLabelCltnMaxIndexFailIndex(rt::OrdCltn* labels, int32_t maxIndex,
                                                          void* failIndex) {
  rt::OrdCltn* kids = children();
  int32_t ignored = 0;
  // The caller may pass null for the fail index; the local then receives it. All children share
  // the one variable, so it is not restored between them.
  auto* fail = failIndex ? static_cast<int32_t*>(failIndex) : &ignored;
  for (uint32_t i = 0; kids && i < kids->size(); ++i)
    if (auto* cell = dynamic_cast<DataCell*>(kids->at(int(i))))
      if (rt::Object* found = cell->lookupCellViaLabelCltn(labels, 0, maxIndex, fail)) return found;
  return nullptr;
}
