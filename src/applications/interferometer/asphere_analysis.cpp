/*
 * Builds a set of read-only cells once and refills them from the header of the application's data
 * whenever process() runs. masterModelNew() creates the cells, the two distortion results and the
 * two plots; process() then either fills them all and marks the data valid, or blanks them through
 * resetCells() and leaves the data invalid. Header numbers outside the float range become kNoValue
 * on the way. checkMaximumDistortion() works on the cell that process() filled, so it has to be
 * called after it.
 */
#include "applications/interferometer/asphere_analysis.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/hooks.h"
#include "model/startup/startup_services.h"
#include "plot_cells/other_plot_cells.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/dialogs/dialog.h"
#include "units/no_value.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

TS_CLASS(AsphereAnalysisDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("configClass", configClass),
         TS_OP("checkMaximumDistortion", checkMaximumDistortion), TS_OP("getTopDataDirSTR", getTopDataDirSTR));

namespace {

constexpr int32_t kMillimetres = 19, kNanometres = 22;

void warn_distortion(const char* text) {
  if (interactiveMode == 1) Dialog::confirmWarningSTR(nullptr, text);
  else tb_printf("%s\n", text);
}

// A float of the header holds a value only strictly inside the float range.
bool held(float v) { return v > -FLT_MAX && v < FLT_MAX; }
// FLT_MAX, its negative and NaN all fail held(), so such header fields reach the cells as kNoValue
// and not as huge numbers.
double taken(float v) { return held(v) ? double(v) : kNoValue; }

}  // namespace

void (*AsphereAnalysisDC::warn)(const char* text) = warn_distortion;

AsphereAnalysisDC* AsphereAnalysisDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<AsphereAnalysisDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Asphere Analysis")->identSTR("D_ASPHERE_ANALYSIS");
  // A model that does not answer linearUnitsConverter leaves this null, and the cells and plots
  // are then built without a converter.
  rt::Object* linear = model && model->respondsTo(rt::sel<"linearUnitsConverter">)
                           ? model->perform(rt::sel<"linearUnitsConverter">).obj()
                           : nullptr;
  auto length = [&](const char* ident, const char* label) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kMillimetres, linear);
    n->identSTR(ident)->labelSTR(label);
    n->readOnly(1);
    return n;
  };
  auto plain = [&](const char* ident, const char* label) {
    auto* n = rt::make<NumPC>();
    n->identSTR(ident)->labelSTR(label);
    n->readOnly(1);
    return n;
  };
  auto choice = [&](const char* ident, const char* label, SelPC::Entries entries) {
    SelPC* s = SelPC::withEntries(ident, label, entries);
    s->readOnly(1);
    return s;
  };

  c->topDir_ = static_cast<DirNamePC*>(StrPC::newCapacity(DirNamePC::staticClass(), 80));
  c->topDir_->identSTR("P_TOP_DATA_DIR")->labelSTR("Top Data Dir:");
  c->topDir_->string("Data");
  c->topDir_->defaultWidth(40);
  c->topDir_->dataInvalidWhenFiledIn(1);
  c->addParam(c->topDir_);

  auto* eq = rt::make<MnuPC>();
  eq->identSTR("A_EQUATION_TERMS")->labelSTR("Equation");
  c->eqR0_ = length("A_R0", "R0:");
  eq->addChild(c->eqR0_);
  c->eqK_ = plain("A_KCONSTANT", "K:");
  c->eqK_->defaultWidth(2)->defaultPrec(0);
  eq->addChild(c->eqK_);
  // The index is the number in the label, A2 to A20, which is why coef_ has 21 slots and slots 0
  // and 1 stay null.
  for (int k = 2; k <= 20; ++k) {
    char ident[16], label[8];
    std::snprintf(ident, sizeof ident, "A_COEF_%02d", k);
    std::snprintf(label, sizeof label, "A%d:", k);
    c->coef_[k] = length(ident, label);
    eq->addChild(c->coef_[k]);
  }
  c->addAttrib(eq);
  c->zones_ = plain("A_ZONES", "Zones:");
  c->addAttrib(c->zones_);
  // Shares its ident with the R0 inside the Equation group. process() fills this one from asph_r0
  // and the other from asph_eq_r0, so the two members must be kept apart.
  c->r0_ = length("A_R0", "R0:");
  c->addAttrib(c->r0_);
  c->r0Optimization_ = rt::make<SelPC>();
  c->r0Optimization_->identSTR("A_R0_OPTIMIZATION")->labelSTR("R0 Optimization:");
  c->r0Optimization_->readOnly(1);
  c->r0Optimization_->menuKey(0);
  c->addAttrib(c->r0Optimization_);
  // process() passes the header's numbers straight in as selection keys, so these keys have to
  // match its switch, and those of the mode its range of 0 to 2.
  c->optimizations_ = choice("A_OPTIMIZATIONS", "Optimizations:", {{0, "None"}, {1, "R0"}, {2, "K"}, {3, "R0 and K"}});
  c->addAttrib(c->optimizations_);
  c->optimizationMode_ = choice("A_OPTIMIZATION_MODE", "Optimization Mode:", {{0, "All"}, {1, "X Slice"}, {2, "Y Slice"}});
  c->addAttrib(c->optimizationMode_);
  c->optimizedR0_ = length("A_OPTIMIZED_R0", "Optimized R0:");
  c->addAttrib(c->optimizedR0_);
  c->optimizedK_ = plain("A_OPTIMIZED_K", "Optimized K:");
  c->addAttrib(c->optimizedK_);
  c->rv_ = length("A_RV", "Rv:");
  c->addAttrib(c->rv_);
  c->vOffset_ = length("A_V_OFFSET", "V Offset:");
  c->addAttrib(c->vOffset_);
  c->outerPct_ = plain("A_SURF_OUTER_PCT", "Surf Outer Pct (%):");
  c->addAttrib(c->outerPct_);
  // The distortion results carry the user's limits, so that each value set is checked.
  auto distortion = [&](const char* ident, const char* label) {
    NumDC* n = NumDC::masterModelOptions(NumDC::staticClass(), model, 6);
    n->identSTR(ident)->labelSTR(label)->menuKey(4);
    n->updateMode(2);
    n->defaultWidth(5)->defaultPrec(2);
    c->addChild(n);
    return n;
  };
  c->maxDistortion_ = distortion("A_MAXIMUM_DISTORTION", "Maximum Distortion:");
  c->distortionUncert_ = distortion("A_DISTORTION_UNCERTAINTY", "Distortion Uncertainty:");

  struct Plot {
    const char* ident;
    const char* label;
    const char* file;
    const char* yLabel;
    // 0 means a plain number: the plot then gets no units converter either.
    int32_t yUnits;
    double baseline;
    int32_t yPrec;
  };
  const Plot plots[] = {
      {"D_VERTEX_UNCERTAINTY_PLOT", "Vertex Uncertainty Plot", "t_vertexUncertNm.txt", "Vertex Uncertainty", kNanometres,
       1.5, 1},
      {"D_DELTA_P_FRACTIONAL_PLOT", "Delta P Fractional Plot", "t_deltaPFraction.txt", "Delta P Fraction", 0, 0.35, 3},
  };
  for (const Plot& p : plots) {
    auto* plot = static_cast<AsphereDiagXYPlotDC*>(D2PlotDC::masterModelUnits(
        AsphereDiagXYPlotDC::staticClass(), model, 0, nullptr, p.yUnits, p.yUnits ? linear : nullptr));
    // A plot that cannot be made is left out, and the other one is still added.
    if (!plot) continue;
    plot->identSTR(p.ident)->labelSTR(p.label);
    plot->setDiagDataFileSTR(p.file);
    plot->xLabel("Zone")->yLabel(p.yLabel);
    plot->xAxisMin(0)->yAxisMin(0);
    plot->baselineHeight(p.baseline);
    plot->internalXPrec(0)->internalYPrec(p.yPrec);
    plot->dataSource(c);
    c->addChild(plot);
  }
  return c;
}

const rt::Class* AsphereAnalysisDC::configClass() { return rt::class_named("DataVwCfg"); }

const char* AsphereAnalysisDC::getTopDataDirSTR() const { return topDir_ ? topDir_->string() : ""; }

// Blanks the header results but leaves the directory, which is the user's own entry. The null
// tests let it run on an object whose cells were not built.
void AsphereAnalysisDC::resetCells() {
  for (NumPC* n : {eqR0_, eqK_, zones_, r0_, optimizedR0_, optimizedK_, rv_, vOffset_, outerPct_})
    if (n) n->reset();
  for (int k = 2; k <= 20; ++k)
    if (coef_[k]) coef_[k]->reset();
  for (SelPC* s : {optimizations_, optimizationMode_})
    if (s) s->reset();
  for (NumDC* d : {maxDistortion_, distortionUncert_})
    if (d) d->number(kNoValue);
}

DataCell* AsphereAnalysisDC::process() {
  // Marked invalid first, so that each early return below leaves blank cells and invalid data;
  // only a full pass reaches setDataValid(1). Past those returns the cells are used without null
  // tests, so the object must come from masterModelNew().
  setDataValid(0);
  auto* app = dynamic_cast<DataSet*>(masterModel());
  if (!app || !app->dataValid()) return resetCells(), this;
  const dfAttr* a = app->dfattrPtr();
  if (!a) return resetCells(), this;
  const double zones = a->asph_zones, r0 = taken(a->asph_r0), eqR0 = taken(a->asph_eq_r0);
  // Zones, R0 and the equation's R0 all at zero are taken as a header without asphere results.
  if (zones == 0 && r0 == 0 && eqR0 == 0) return resetCells(), this;
  eqR0_->number(eqR0);
  eqK_->number(taken(a->asph_eq_k));
  for (int k = 2; k <= 20; ++k) coef_[k]->number(taken(a->asph_eq_coef[k]));
  zones_->number(zones);
  r0_->number(r0);
  rv_->number(taken(a->asph_rv));
  vOffset_->number(taken(a->asph_v_offset));
  outerPct_->number(taken(a->asph_surf_outer_pct));
  // Stricter than taken(): zero and negative numbers become no value as well, and
  // checkMaximumDistortion() then has nothing to compare.
  auto positive = [](float v) { return v > 0 && v < FLT_MAX ? double(v) : kNoValue; };
  maxDistortion_->number(positive(a->asph_max_distortion));
  distortionUncert_->number(positive(a->asph_distortion_uncert));

  int32_t choice = a->asph_optimizations, mode = a->asph_optimization_mode;
  double optR0 = taken(a->asph_optimized_r0), optK = taken(a->asph_optimized_k);
  // Older files carry the optimisation as one code: R0 over all data, an X slice or a Y slice.
  if (choice == 0 && held(a->asph_r0_opt_code)) {
    // Code 2 gives choice 1 and mode 1, that is R0 over an X slice. A held code outside 1 to 3
    // gives mode -1, which the range test below turns into blank cells.
    const int code = int(a->asph_r0_opt_code);
    choice = code >= 1 && code <= 3 ? 1 : 0;
    mode = code >= 1 && code <= 3 ? code - 1 : -1;
  }
  // Keeps just the optimised numbers that belong to the choice: with 1 the R0 stays and K is
  // blanked. An unknown choice drops both.
  switch (choice) {
    case 0: optR0 = optK = kNoValue; break;
    case 1: optK = kNoValue; break;
    case 2: optR0 = kNoValue; break;
    case 3: break;
    default: choice = mode = -1, optR0 = optK = kNoValue;
  }
  // A mode out of range spoils the choice as well, so the two menus are either both set or both
  // reset.
  if (mode < 0 || mode > 2) choice = mode = -1, optR0 = optK = kNoValue;
  if (choice == -1 || mode == -1) {
    optimizations_->reset();
    optimizationMode_->reset();
  } else {
    optimizations_->selectionKey(choice);
    optimizationMode_->selectionKey(mode);
  }
  optimizedR0_->number(optR0);
  optimizedK_->number(optK);
  setDataValid(1);
  setDataStale(0);
  return this;
}

AsphereAnalysisDC* AsphereAnalysisDC::checkMaximumDistortion() {
  if (!maxDistortion_) return this;
  const double v = maxDistortion_->number();
  // Written as !(v > 0) so that NaN leaves here too.
  if (!(v > 0) || is_no_value(v)) return this;
  LimitsMgr* limits = maxDistortion_->limitsMgr();
  if (!limits || limits->hiLimitValid() != 1) return this;
  const double high = limits->hiLimit();
  // A value equal to the limit still passes: with a high limit of 10, 10 is silent and 10.5 warns.
  if (is_no_value(high) || !(v > high)) return this;
  char text[160];
  std::snprintf(text, sizeof text, " The Maximum Distortion is %g%% which is greater than the high limit %g%% ", v, high);
  warn(text);
  return this;
}
