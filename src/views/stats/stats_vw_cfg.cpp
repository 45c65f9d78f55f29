#include "views/stats/stats_vw_cfg.h"

#include <cstdio>

#include "model/cells/cell_text.h"
#include "results/numeric/num1_dc.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "views/item_vw_cfg.h"
#include "views/number/num_vw_cfg.h"

#define TS_STATS_VW_CFG_DESC TS_STD_VW_CFG_DESC "ccL"

TS_CLASS(StatsVwCfg, StdVwCfg, TS_STATS_VW_CFG_DESC, rt::Archivable::yes,
         TS_FIELDS(nResultsShown_, reserved_, statSelections_), TS_OP("normalViewClass", normalViewClass),
         TS_OP("normalViewRequired", normalViewRequired), TS_OP("defaultTitleSTR", defaultTitleSTR),
         TS_OP("defaultIconLabelSTR", defaultIconLabelSTR), TS_OP("nResultsShown", nResultsShown),
         TS_OP("nResultsShown:", nResultsShown), TS_OP("getStatSelections:", getStatSelectionsPtr),
         TS_OP("setStatSelections:", setStatSelectionsPtr), TS_OP("numLabelAt:", numLabelAtSTR),
         TS_OP("numColorAt:", numColorAt), TS_OP("backConfig:", backConfig));
TS_CLASS(SlcStatsVwCfg, StatsVwCfg, TS_STATS_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("defaultTitleSTR", defaultTitleSTR), TS_OP("defaultIconLabelSTR", defaultIconLabelSTR));
TS_CLASS(ProcStatsVwCfg, StatsVwCfg, TS_STATS_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("defaultTitleSTR", defaultTitleSTR), TS_OP("defaultIconLabelSTR", defaultIconLabelSTR));
TS_CLASS(AdvTxtStatsVwCfg, StatsVwCfg, TS_STATS_VW_CFG_DESC, rt::Archivable::yes, TS_FIELDS());

namespace {

constexpr int32_t kLastLabelledIndex = 9999;

std::string padded_number(int32_t index) {
  char text[16];
  std::snprintf(text, sizeof text, "%-4d", index + 1);
  return text;
}

}  // namespace

// ---- the base

Config* StatsVwCfg::initInterface() {
  StdVwCfg::initInterface();
  statSelections_ = kDefaultSelections;
  nResultsShown_ = 5;
  return this;
}

const rt::Class* StatsVwCfg::normalViewClass() { return rt::class_named("StatsVw"); }

std::string StatsVwCfg::numLabelAt(int32_t index) const {
  if (index < 0 || index > kLastLabelledIndex) return "****";
  return padded_number(index);
}

SolidColor* StatsVwCfg::numColorAt(int32_t) const { return stdWhite; }

const char* StatsVwCfg::numLabelAtSTR(int32_t index) {
  labelText_ = numLabelAt(index);
  return labelText_.c_str();
}

StatsVwCfg* StatsVwCfg::nResultsShown(int32_t n) {
  nResultsShown_ = int8_t(n);
  changed(rt::sel<"nResultsShown:">);
  return this;
}

StatsVwCfg* StatsVwCfg::getStatSelections(int8_t rows[kStatCount]) const {
  int8_t next = 0;
  for (int i = 0; i < kStatCount; ++i) rows[i] = statSelections_ & uint32_t(kStatBits[i]) ? next++ : int8_t(-1);
  return const_cast<StatsVwCfg*>(this);
}

StatsVwCfg* StatsVwCfg::setStatSelections(const int8_t rows[kStatCount]) {
  statSelections_ = 0;
  for (int i = 0; i < kStatCount; ++i)
    if (rows && rows[i] >= 0) statSelections_ |= uint32_t(kStatBits[i]);
  return this;
}

Config* StatsVwCfg::backConfig(Config* back) {
  const bool fresh = back && !backConfig() && (!frontConfigs() || frontConfigs()->size() == 0);
  Config::backConfig(back);
  // Only a configuration without columns takes them: one read from a file, or moved between
  // windows, keeps its own.
  if (fresh) addColumnsFrom(back);
  return this;
}

void StatsVwCfg::addColumn(Config* column) {
  if (!column || !column->isKindOf(NumVwCfg::staticClass())) return;
  auto* num = static_cast<NumVwCfg*>(column);
  num->fontNameSTR(ItemVwCfg::kDefaultFont);
  num->viewMode(columnViewMode());
  num->nResultsShown(nResultsShown_);
  addFrontConfig(num);
}

void StatsVwCfg::copyColumnsOf(Config* back, const rt::Class* clientClass) {
  rt::OrdCltn* fronts = back ? back->frontConfigs() : nullptr;
  for (uint32_t i = 0; fronts && i < fronts->size(); ++i) {
    rt::Object* f = fronts->at(int(i));
    if (!f || !f->isKindOf(NumVwCfg::staticClass())) continue;
    rt::Object* cell = static_cast<Config*>(f)->client();
    if (!cell || !cell->isKindOf(clientClass)) continue;
    rt::Object* copy = f->copy();
    if (copy && copy->isKindOf(Config::staticClass())) addColumn(static_cast<Config*>(copy));
  }
}

// ---- profile statistics

std::string SlcStatsVwCfg::numLabelAt(int32_t index) const {
  static const char* const kNames[3] = {"1 T", "2 S", "3 D"};
  if (index >= 0 && index < 3) {
    char text[16];
    std::snprintf(text, sizeof text, "%-*s", 4, kNames[index]);
    return text;
  }
  return StatsVwCfg::numLabelAt(index);
}

SolidColor* SlcStatsVwCfg::numColorAt(int32_t index) const {
  // The tenth row takes palette colour 12, made once and kept for every window.
  static SolidColor* const palette12 = SolidColor::withColorIndex(12);
  switch (index) {
    case 0: return stdGreen;
    case 1: return stdCyan;
    case 2: return stdBlue;
    case 3: return stdRed;
    case 4: return stdOrange;
    case 5: return stdYellow;
    case 6: return stdWhite;
    case 7: return stdLightGrey;
    case 8: return stdDarkGrey;
    case 9: return palette12;
    default: return stdRed;
  }
}

void SlcStatsVwCfg::addColumnsFrom(Config* back) { copyColumnsOf(back, Num1DC::staticClass()); }

// ---- process statistics

const char* ProcStatsVwCfg::defaultTitleSTR() {
  static thread_local std::string label;
  rt::Object* cell = client();
  if (!cell || !cell->respondsTo(rt::sel<"labelSTR">)) return "Process Stats";
  label = cells::text_of(cell, "labelSTR");
  return label.c_str();
}

std::string ProcStatsVwCfg::numLabelAt(int32_t index) const { return padded_number(index); }

void ProcStatsVwCfg::addColumnsFrom(Config* back) { copyColumnsOf(back, NumDC::staticClass()); }

int32_t ProcStatsVwCfg::columnViewMode() const {
  rt::Object* cell = client();
  return cell && cell->respondsTo(rt::sel<"viewMode">) ? int32_t(cell->perform(rt::sel<"viewMode">).integer())
                                                       : NumVwCfg::kMemory;
}

// ---- peak, valley and summit statistics

Config* AdvTxtStatsVwCfg::initInterface() {
  StatsVwCfg::initInterface();
  nResultsShown_ = 10;
  return this;
}

void AdvTxtStatsVwCfg::addColumnsFrom(Config*) {
  rt::Object* cell = client();
  rt::Object* list = cell && cell->respondsTo(rt::sel<"children">) ? cell->perform(rt::sel<"children">).obj() : nullptr;
  if (!list || !list->isKindOf(rt::OrdCltn::staticClass())) return;
  auto* children = static_cast<rt::OrdCltn*>(list);
  for (uint32_t i = 0; i < children->size(); ++i) {
    rt::Object* child = children->at(int(i));
    if (!child || !child->respondsTo(rt::sel<"configClass">)) continue;
    const rt::Class* cls = child->perform(rt::sel<"configClass">).cls();
    if (!cls) continue;
    Config* column = Config::createInterfaceFor(cls, child, masterConfig());
    if (!column) continue;
    column->origin(uint32_t(pt_make(0, int16_t(i))));
    addColumn(column);
  }
}
