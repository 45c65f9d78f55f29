// A unit-aware number item's surroundings for tests: an application with the linear and height
// master unit-system cells and the default units of those quantities, its master configuration,
// a length converter, and the item made for a cell as the window would make it.
#pragma once
#include <cstdint>

#include "model/cells/config.h"
#include "results/numeric/num_dc.h"
#include "results/stub_cells.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units.h"
#include "runtime/class_def.h"
#include "platform/win/window.h"
#include "toolkit/platform/gp_types.h"
#include "toolkit/platform/gp_window.h"
#include "views/number/num_vw.h"
#include "views/number/u_num_vw.h"
#include "views/number/u_num_vw_cfg.h"

// An application with the linear and height master unit-system cells (both Metric at first) and
// the default units of those quantities.
class UnitApp : public rt::Object {
  TS_OBJECT(UnitApp)
 public:
  int32_t defaultEnglishLinearUnits() const { return 16; }
  int32_t defaultMetricLinearUnits() const { return 22; }
  int32_t defaultEnglishHeightUnits() const { return 16; }
  int32_t defaultMetricHeightUnits() const { return 22; }
  int32_t defaultOpticalHeightUnits() const { return 23; }
  rt::Object* masterLinearUnitSystemPC() const { return linear_; }
  rt::Object* masterHeightUnitSystemPC() const { return height_; }
  rt::Object* masterLateralUnitSystemPC() const { return lateral_; }
  rt::Object* linearUnitsConverter() const { return length_; }
  void terminate() override {
    linear_->free();
    height_->free();
    lateral_->free();
    rt::Object::terminate();
  }
  StubSelection* linear_ = rt::make<StubSelection>();
  StubSelection* height_ = rt::make<StubSelection>();
  StubSelection* lateral_ = rt::make<StubSelection>();
  rt::Object* length_ = nullptr;  // the scene's
};
TS_CLASS(UnitApp, rt::Object, "#SS@@", rt::Archivable::no, TS_FIELDS(linear_, height_),
         TS_OP("defaultEnglishLinearUnits", defaultEnglishLinearUnits),
         TS_OP("defaultMetricLinearUnits", defaultMetricLinearUnits),
         TS_OP("defaultEnglishHeightUnits", defaultEnglishHeightUnits),
         TS_OP("defaultMetricHeightUnits", defaultMetricHeightUnits),
         TS_OP("defaultOpticalHeightUnits", defaultOpticalHeightUnits),
         TS_OP("masterLinearUnitSystemPC", masterLinearUnitSystemPC),
         TS_OP("masterHeightUnitSystemPC", masterHeightUnitSystemPC),
         TS_OP("masterLateralUnitSystemPC", masterLateralUnitSystemPC),
         TS_OP("linearUnitsConverter", linearUnitsConverter));

namespace {

// The application, its master configuration and a length converter.
struct UnitScene {
  UnitApp* app = rt::make<UnitApp>();
  Config* master = rt::make<Config>();
  UnCvtr* length = rt::make<LnUnCvtr>();
  StubModel* model = rt::make<StubModel>();
  UnitScene() {
    master->client(app);
    app->length_ = length;
  }
  ~UnitScene() {
    model->free();
    length->free();
    master->client(nullptr);
    master->free();
    app->free();
    // An item made without a display starts the toolkit on its own; a scene that started it
    // stops it again, so that a fixture after it starts its display afresh.
    if (!toolkitWasUp && gp_isInitialized()) {
      gp_shutdown();
      win::ResetWindowLayer();
    }
  }
  const bool toolkitWasUp = gp_isInitialized() != 0;
  // A result kept in that unit, with limits and user limits.
  NumDC* result(int32_t units, rt::Object* converter = nullptr) {
    NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units,
                                                             converter ? converter : length);
    r->labelSTR("Height:");
    r->identSTR("D_HT");
    return r;
  }
};

struct UItem {
  UNumVwCfg* cfg = nullptr;
  UNumVw* view = nullptr;
  UItem(rt::Object* cell, Config* master, int32_t layout = 0, int32_t mode = 0) {
    rt::Object* converter = cell->perform(rt::sel<"unitsConverter">).obj();
    cfg = static_cast<UNumVwCfg*>(Config::createInterfaceFor(Units::numVwCfgClass(converter), cell, master));
    if (layout) cfg->layout(layout);
    cfg->viewMode(mode);
    cfg->borderWidth(2);
    cfg->origin(uint32_t(pt_make(20, 30)));
    view = static_cast<UNumVw*>(NumVw::createViewOf(cfg->viewClass(), cfg, nullptr));
  }
  ~UItem() {
    view->free();
    cfg->free();
  }
};

}  // namespace
