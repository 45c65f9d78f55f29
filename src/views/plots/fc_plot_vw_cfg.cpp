/*
 * Registers the filled plot's configuration classes by name and implements the settings they keep
 * between sessions. A new configuration takes its starting values partly from its client and
 * creates a control panel configuration; one read from a file goes through awakeFrom, which
 * repairs what was read. The slice definitions are owned outright: they are deep-copied on the way
 * in and on copy(), and freed in terminate(). The z range travels from the stored full-scale
 * record through setMinMax to fs_vals_apply, which converts units and adjusts the caller's minimum
 * and maximum.
 */
#include "views/plots/fc_plot_vw_cfg.h"

#include <cmath>

#include "results/unit_converters/un_cvtr.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/graphics/color_map.h"
#include "units/no_value.h"
#include "views/plot_range.h"

// The type string and the TS_FIELDS list describe the same fields in the same order: "iicic"
// covers colorSetIndex_ to sliceMode_, "dd" the two slice sizes, "@" the slice collection, "ffff"
// the percentages and the braces the nested fsValsInfo. A field added, removed or moved in one
// must change in the other.
TS_CLASS(FcPlotVwCfg, MatPlotVwCfg, TS_MAT_PLOT_VW_CFG_DESC "iicic" "ddii@ffff{c{id}{id}}", rt::Archivable::yes,
         TS_FIELDS(colorSetIndex_, zoomOn_, limitMode_, showScales_, sliceMode_, sliceWidth_, sliceLength_, showPV_,
                   colorFit_, sliceDefs_, verSlcTopPct_, verSlcBtmPct_, horSlcLftPct_, horSlcRgtPct_, zFsVals_),
         TS_OP("colorSetIndex", colorSetIndex), TS_OP("colorSetIndex:", colorSetIndex), TS_OP("limitMode", limitMode),
         TS_OP("limitMode:", limitMode), TS_OP("sliceMode", sliceMode), TS_OP("sliceMode:", sliceMode),
         TS_OP("sliceWidth", sliceWidth), TS_OP("sliceWidth:", sliceWidth), TS_OP("sliceLength", sliceLength),
         TS_OP("sliceLength:", sliceLength), TS_OP("zoomOn", zoomOn), TS_OP("zoomOn:", zoomOn),
         TS_OP("showScales", showScales), TS_OP("showScales:", showScales), TS_OP("showPV", showPV),
         TS_OP("showPV:", showPV), TS_OP("colorFit", colorFit), TS_OP("colorFit:", colorFit),
         TS_OP("getVerSlcTopPct", getVerSlcTopPct), TS_OP("getVerSlcBtmPct", getVerSlcBtmPct),
         TS_OP("getHorSlcLftPct", getHorSlcLftPct), TS_OP("getHorSlcRgtPct", getHorSlcRgtPct),
         TS_OP("setVerSlcTopPct:", setVerSlcTopPct), TS_OP("setVerSlcBtmPct:", setVerSlcBtmPct),
         TS_OP("setHorSlcLftPct:", setHorSlcLftPct), TS_OP("setHorSlcRgtPct:", setHorSlcRgtPct),
         TS_OP("sliceDefs", sliceDefs), TS_OP("sliceDefs:", sliceDefs), TS_OP("datamatPtr", datamatPtr),
         TS_OP("matPvDC", matPvDC));
// A subclass repeats its parent's type string and appends its own fields, here one "i" for
// circle_, so a change to the parent's string has to be repeated here and in the overlay class.
TS_CLASS(FcCircleVwCfg, FcPlotVwCfg, TS_MAT_PLOT_VW_CFG_DESC "iicic" "ddii@ffff{c{id}{id}}" "i", rt::Archivable::yes,
         TS_FIELDS(circle_), TS_OP("circle", circle), TS_OP("circle:", circle));
TS_CLASS(FcOvrlyVwCfg, FcPlotVwCfg, TS_MAT_PLOT_VW_CFG_DESC "iicic" "ddii@ffff{c{id}{id}}" "iiiiii",
         rt::Archivable::yes, TS_FIELDS(angle1_, angle2_, angle3_, angle4_, angle5_, angle6_),
         TS_OP("angle1", angle1), TS_OP("angle2", angle2), TS_OP("angle3", angle3), TS_OP("angle4", angle4),
         TS_OP("angle5", angle5), TS_OP("angle6", angle6), TS_OP("angle1:", angle1), TS_OP("angle2:", angle2),
         TS_OP("angle3:", angle3), TS_OP("angle4:", angle4), TS_OP("angle5:", angle5), TS_OP("angle6:", angle6));
TS_CLASS(FcOvrlyCtlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(FcCntrlPnlCfg, StdVwCfg, TS_STD_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());

namespace {

// A NaN fails both comparisons and so reaches the isnan test, which puts it at the middle: 130
// gives 100, -5 gives 0, NaN gives 50.
float cfg_clamp_pct(float p) { return p > 100.0f ? 100.0f : p < 0.0f ? 0.0f : std::isnan(p) ? 50.0f : p; }

// Frees the members at every depth but not the collection passed in, which is left empty for the
// caller to reuse or free. A nested collection is emptied by the recursive call first and then
// freed as a member of its parent.
void cfg_free_defs(rt::OrdCltn* defs) {
  if (!defs) return;
  // Polylines are collections of segments: their segments go with them.
  for (uint32_t i = 0; i < defs->size(); ++i) {
    rt::Object* d = defs->at(int(i));
    if (d->isKindOf(rt::OrdCltn::staticClass())) cfg_free_defs(static_cast<rt::OrdCltn*>(d));
    d->free();
  }
  defs->emptyYourself();
}

}  // namespace

Config* FcPlotVwCfg::initInterface() {
  MatPlotVwCfg::initInterface();
  rt::Object* c = client();
  sliceDefs_ = rt::make<rt::OrdCltn>();
  verSlcTopPct_ = verSlcBtmPct_ = horSlcLftPct_ = horSlcRgtPct_ = 50.0f;
  colorSetIndex_ = ask_int(c, rt::sel<"defaultColorSetIndex">, 2);
  limitMode_ = sliceMode_ = 0;
  sliceWidth_ = sliceLength_ = 0.0;
  zoomOn_ = ask_int(c, rt::sel<"zoom">, 0);
  showScales_ = ask_int(c, rt::sel<"scale">, 1);
  showPV_ = 0;
  colorFit_ = 1;
  zFsVals_ = fsValsInfo{};
  Config* panel = Config::createInterfaceFor(FcCntrlPnlCfg::staticClass(), nullptr, masterConfig());
  if (panel) static_cast<StdVwCfg*>(panel)->titleSTR(c && c->respondsTo(rt::sel<"labelSTR">)
                                                          ? c->perform(rt::sel<"labelSTR">).str()
                                                          : "");
  controlPanelConfig_ = panel;
  return this;
}

const rt::Class* FcPlotVwCfg::normalViewClass() { return rt::class_named("FcPlotVw"); }
Config* FcOvrlyVwCfg::initInterface() {
  FcPlotVwCfg::initInterface();
  // Leaves the flags at 1, 0, 0, 0, 0, 0.
  for (int n = 0; n < kDirections; ++n) *flags()[size_t(n)] = n == 0 ? 1 : 0;
  // The overlay has a panel of its own kind in place of the filled plot's.
  if (Config* old = controlPanelConfig_) {
    // Cleared before the free, so the field never points at a freed panel, even when no new one
    // can be created below.
    controlPanelConfig_ = nullptr;
    old->free();
  }
  rt::Object* c = client();
  if (Config* panel = Config::createInterfaceFor(FcOvrlyCtlPnlCfg::staticClass(), nullptr, masterConfig())) {
    static_cast<StdVwCfg*>(panel)->titleSTR(c && c->respondsTo(rt::sel<"labelSTR">) ? c->perform(rt::sel<"labelSTR">).str()
                                                                                    : "");
    controlPanelConfig_ = panel;
  }
  return this;
}
const rt::Class* FcOvrlyVwCfg::normalViewClass() { return rt::class_named("FcOvrlyVw"); }
// An index outside 0 to 5 is ignored, and the value is stored as given. angle4(1), for example,
// arrives as angle(3, 1) and sets angle4_.
FcOvrlyVwCfg* FcOvrlyVwCfg::angle(int n, int32_t on) {
  if (n >= 0 && n < kDirections) *flags()[size_t(n)] = on;
  return this;
}
Config* FcOvrlyCtlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("Overlay Filled Plot");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}
// A panel starts closed. Attached to the application's windows it takes a share there, so that
// the application freeing its windows leaves it to the plot configuration that owns it.
Config* FcCntrlPnlCfg::initInterface() {
  StdVwCfg::initInterface();
  titleSTR("Filled Plot");
  iconized(1);
  sharedWhenAttached(1);
  return this;
}
const rt::Class* FcOvrlyCtlPnlCfg::normalViewClass() { return rt::class_named("FcOvrlyCtlPnl"); }
const rt::Class* FcCircleVwCfg::normalViewClass() { return rt::class_named("FcCircleVw"); }
// Any nonzero argument is stored as 1.
FcCircleVwCfg* FcCircleVwCfg::circle(int32_t on) {
  circle_ = on ? 1 : 0;
  return this;
}
const rt::Class* FcCntrlPnlCfg::normalViewClass() { return rt::class_named("FcCntrlPnl"); }

// Each generated setter returns the configuration, so calls can be chained. Only the percentages
// are limited here; indexes and flags are stored unchecked, and clampSettings runs only after
// reading from a file.
#define TS_SETTER(Name, type, field, expr) \
  FcPlotVwCfg* FcPlotVwCfg::Name(type v) { \
    field = expr;                          \
    return this;                           \
  }
TS_SETTER(colorSetIndex, int32_t, colorSetIndex_, v)
TS_SETTER(limitMode, int32_t, limitMode_, int8_t(v))
TS_SETTER(sliceMode, int32_t, sliceMode_, int8_t(v))
TS_SETTER(sliceWidth, double, sliceWidth_, v)
TS_SETTER(sliceLength, double, sliceLength_, v)
TS_SETTER(zoomOn, int32_t, zoomOn_, v)
TS_SETTER(showScales, int32_t, showScales_, v)
TS_SETTER(showPV, int32_t, showPV_, v)
TS_SETTER(colorFit, int32_t, colorFit_, v)
TS_SETTER(setVerSlcTopPct, float, verSlcTopPct_, cfg_clamp_pct(v))
TS_SETTER(setVerSlcBtmPct, float, verSlcBtmPct_, cfg_clamp_pct(v))
TS_SETTER(setHorSlcLftPct, float, horSlcLftPct_, cfg_clamp_pct(v))
TS_SETTER(setHorSlcRgtPct, float, horSlcRgtPct_, cfg_clamp_pct(v))
#undef TS_SETTER

rt::OrdCltn* FcPlotVwCfg::sliceDefs() {
  // Created on demand, so a caller can add to the answer directly and thereby changes the
  // configuration itself.
  if (!sliceDefs_) sliceDefs_ = rt::make<rt::OrdCltn>();
  return sliceDefs_;
}

FcPlotVwCfg* FcPlotVwCfg::sliceDefs(rt::OrdCltn* defs) {
  if (!defs) {
    // Empties the existing collection in place, so a pointer obtained earlier from sliceDefs()
    // stays valid.
    cfg_free_defs(sliceDefs());
    return this;
  }
  // Handing back the configuration's own collection must change nothing; going on would free the
  // very object the caller passed.
  if (defs == sliceDefs_) return this;
  rt::OrdCltn* old = sliceDefs_;
  // The copy is made before the old collection is freed, because defs may be one of the
  // collections nested inside it.
  sliceDefs_ = static_cast<rt::OrdCltn*>(defs->deepCopy());
  if (old) {
    cfg_free_defs(old);
    old->free();
  }
  return this;
}

// The record is copied by value; null leaves the current one in place.
FcPlotVwCfg* FcPlotVwCfg::zFsVals(const fsValsInfo* v) {
  if (v) zFsVals_ = *v;
  return this;
}

void* FcPlotVwCfg::datamatPtr() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"datamatPtr">) ? c->perform(rt::sel<"datamatPtr">).ptr() : nullptr;
}

rt::Object* FcPlotVwCfg::matPvDC() {
  rt::Object* c = client();
  return c && c->respondsTo(rt::sel<"matPvDC">) ? c->perform(rt::sel<"matPvDC">).obj() : nullptr;
}

int32_t FcPlotVwCfg::setMinMax(int32_t code, double* min, double* max) { return setMinMax(code, &zFsVals_, min, max); }

int32_t FcPlotVwCfg::setMinMax(int32_t, const fsValsInfo* fs, double* min, double* max) {
  // With neither end given there is nothing to apply, so the caller's range stays as it is and the
  // answer is 0. The code argument plays no part in the result.
  if (!fs || !min || !max || (!fs->first.set && !fs->second.set)) return 0;
  rt::Object* c = client();
  rt::Object* z = c && c->respondsTo(rt::sel<"zUnitsConverter">) ? c->perform(rt::sel<"zUnitsConverter">).obj() : nullptr;
  return fs_vals_apply(c, z, fs, min, max);
}

// Works on local copies of the two ends, so the stored record keeps its standard units however
// often it is applied. Unlike setMinMax, it still computes and answers 1 when neither end is set,
// both then being automatic.
int32_t fs_vals_apply(rt::Object* client, rt::Object* converter, const fsValsInfo* fs, double* min, double* max) {
  if (!fs || !min || !max) return 0;
  plotLimitSetting first{fs->first.set ? PLOT_LIMIT_FIXED : PLOT_LIMIT_AUTO, fs->first.value};
  plotLimitSetting second{fs->second.set ? PLOT_LIMIT_FIXED : PLOT_LIMIT_AUTO, fs->second.value};
  // The record keeps standard units; the range is in the cell's internal units.
  UnCvtr* cvtr = converter && converter->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(converter) : nullptr;
  // Without a usable converter the given values are applied as they stand.
  if (cvtr) {
    const int32_t from = ask_int(client, rt::sel<"standardZUnits">, 0), to = ask_int(client, rt::sel<"internalZUnits">, 0);
    for (plotLimitSetting* s : {&first, &second}) {
      // An automatic end carries no given value, so it is not converted and cannot make the call
      // fail.
      if (s->mode != PLOT_LIMIT_FIXED) continue;
      s->value = cvtr->convertFromTo(s->value, from, to);
      // Leaves before computePlotMinMax, so if the first end converts and the second does not,
      // *min and *max are still untouched.
      if (is_no_value(s->value)) return 0;
    }
  }
  computePlotMinMax(fs->mode, first, second, min, max);
  return 1;
}

// An index or mode out of range falls back to 0 rather than to the nearest valid value: a
// sliceMode_ of 12 stays, 13 becomes 0. The colour set is checked against the current number of
// sets, since a saved index may exceed it.
void FcPlotVwCfg::clampSettings() {
  if (colorSetIndex_ < 0 || colorSetIndex_ >= ColorMap::nColorSets()) colorSetIndex_ = 0;
  if (limitMode_ < 0 || limitMode_ >= kLimitModes) limitMode_ = 0;
  if (sliceMode_ < 0 || sliceMode_ >= kSliceModes) sliceMode_ = 0;
  if (zFsVals_.mode < 0 || zFsVals_.mode > 3) zFsVals_.mode = 0;
  // Flags are reduced to exactly 0 or 1, so a stored 7 becomes 1.
  for (int32_t* flag : {&zoomOn_, &showScales_, &showPV_, &colorFit_, &zFsVals_.first.set, &zFsVals_.second.set})
    *flag = *flag ? 1 : 0;
  for (float* p : {&verSlcTopPct_, &verSlcBtmPct_, &horSlcLftPct_, &horSlcRgtPct_}) *p = cfg_clamp_pct(*p);
}

// The base class reads first, because the repairs apply to the values it restores. A missing slice
// collection is replaced by an empty one.
rt::Object* FcPlotVwCfg::awakeFrom(rt::AsciiFiler* filer) {
  rt::Object* answer = MatPlotVwCfg::awakeFrom(filer);
  clampSettings();
  if (!sliceDefs_) sliceDefs_ = rt::make<rt::OrdCltn>();
  return answer;
}

int32_t FcPlotVwCfg::engageClients() {
  if (!MatPlotVwCfg::engageClients()) return 0;
  // The units manager is created and engaged once; later calls keep it. Failing to get one does
  // not fail the engagement, which still answers 1.
  if (!xyUnitsMgr_) {
    xyUnitsMgr_ = newUnitsMgr(rt::sel<"xyUnitsMgrClass">);
    if (xyUnitsMgr_) xyUnitsMgr_->perform(rt::sel<"engageClients">);
  }
  return 1;
}

rt::Object* FcPlotVwCfg::copy() {
  auto* c = static_cast<FcPlotVwCfg*>(MatPlotVwCfg::copy());
  // The copy needs its own slices: two configurations sharing one collection would both free it in
  // terminate(). The pointer found in the copy is overwritten without being freed, as it may be
  // the original's.
  if (c) c->sliceDefs_ = sliceDefs_ ? static_cast<rt::OrdCltn*>(sliceDefs_->deepCopy()) : rt::make<rt::OrdCltn>();
  return c;
}

// Members go first, then their collection, then the base class part. With the pointer cleared, a
// repeated call skips the slices instead of freeing them twice.
void FcPlotVwCfg::terminate() {
  if (sliceDefs_) {
    cfg_free_defs(sliceDefs_);
    sliceDefs_->free();
    sliceDefs_ = nullptr;
  }
  MatPlotVwCfg::terminate();
}
