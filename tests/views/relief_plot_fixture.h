// A map plot over a map source with a peak/valley cell (peak, valley and PV results with limits),
// its configuration and view in the layer fixture's root, for the relief plots' tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot_cells/plot_data_cells.h"
#include "results/numeric/limits_mgr.h"
#include "runtime/ord_cltn.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/layer_fixture.h"
#include "views/map_source_stubs.h"
#include "views/plot_fixture.h"
#include "views/plots/plot_vw.h"
#include "views/plots/plot_vw_cfg.h"

namespace relieftest {

// The PV result's limits of a case: HUGE_VAL where not given.
struct Limits {
  double hi = HUGE_VAL, nominal = HUGE_VAL, allowance = HUGE_VAL;
};

class ReliefPlot : public plottest::Drawing<layertest::LayerFixture> {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    ASSERT_NE(colours(), nullptr);
  }
  void TearDown() override {
    drop();
    Drawing::TearDown();
  }
  static rt::Object* model() {
    static rt::Object* m = rt::make<rt::OrdCltn>();
    return m;
  }
  // The source of a w x h map with the given values, peak and valley results and PV limits.
  void source(int w, int h, std::vector<int32_t> values, double peak, double valley, Limits lim = {}) {
    values_ = std::move(values);
    src_ = rt::make<MapStubDC>();
    src_->masterModel(model());
    src_->map = datamat{w * h, windowInfo{0, 0, int16_t(w), int16_t(h)}, values_.data(), nullptr};
    pv_ = rt::make<PvStubDC>();
    pv_->masterModel(model());
    pv_->pv = NumDC::masterModelOptions(nullptr, model(), 2);
    pv_->peak = NumDC::masterModelOptions(nullptr, model(), 2);
    pv_->valley = NumDC::masterModelOptions(nullptr, model(), 2);
    pv_->peak->number(peak);
    pv_->valley->number(valley);
    src_->pvCell = pv_;
    LimitsMgr* lm = pv_->pv->limitsMgr();
    if (lim.hi != HUGE_VAL) lm->hiLimit(lim.hi);
    if (lim.nominal != HUGE_VAL) lm->nominalValue(lim.nominal);
    if (lim.allowance != HUGE_VAL) lm->hiAllowance(lim.allowance);
  }
  // The plot cell of the class over the source, and its own kind of configuration; a lateral
  // converter given is the cell's in micrometres.
  template <class Cell>
  PlotVwCfg* configFor(rt::Object* lateral = nullptr) {
    Cell* c = Cell::masterModelUnits(nullptr, model(), lateral ? 17 : 0, lateral, 0, nullptr);
    c->dataSource(src_);
    c->process();
    EXPECT_EQ(c->dataValid(), 1);
    cell_ = c;
    cfg_ = static_cast<PlotVwCfg*>(Config::createInterfaceFor(c->configClass(), c, nullptr));
    cfg_->extent(uint32_t(pt_make(400, 300)));
    return cfg_;
  }
  PlotVw* viewOf(PlotVwCfg* cfg) {
    const rt::Class* k = cfg->normalViewClass();
    view_ = PlotVw::createViewOf(k, cfg, nullptr);
    view_->attachTo(root);
    return view_;
  }
  GraphicLayer* layerOf(PlotVw* v) {
    Layer* l = v->applicationLayer();
    return l && l->isKindOf(GraphicLayer::staticClass()) ? static_cast<GraphicLayer*>(l) : nullptr;
  }
  // Sizes the window so that its plot layer is W x H pixels.
  void fit(PlotVw* v, int W, int H) {
    const PT inner = v->applicationLayer()->extent(), outer = v->extent();
    v->extent(pt_make(pt_x(outer) - pt_x(inner) + W, pt_y(outer) - pt_y(inner) + H));
  }
  void drop() {
    if (view_) {
      view_->deleteControlPanel();
      view_->removeFromBackLayer();
      view_->free();
    }
    if (cfg_) cfg_->free();
    if (cell_) cell_->free();
    if (src_) src_->free();
    if (pv_) {
      for (NumDC* n : {pv_->pv, pv_->peak, pv_->valley}) n->free();
      pv_->free();
    }
    view_ = nullptr, cfg_ = nullptr, cell_ = nullptr, src_ = nullptr, pv_ = nullptr;
  }
  std::vector<int32_t> values_;
  MapStubDC* src_ = nullptr;
  PvStubDC* pv_ = nullptr;
  MatPlotDC* cell_ = nullptr;
  PlotVwCfg* cfg_ = nullptr;
  PlotVw* view_ = nullptr;
};

}  // namespace relieftest
