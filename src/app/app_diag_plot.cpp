// The library's diagnostic filled plot: a map the library is working on, shown to the user in a
// filled-plot window inside the application's window, from a private copy so that the library
// may free its map at once. One window serves every plot until the application's window closes.
#include <cmath>

#include "app/app.h"
#include "app/app_desktop.h"
#include "app/views/app_vw.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "plot_cells/plot_data_cells.h"
#include "toolkit/events/event_queue.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace {

// A z limit the caller leaves to the plot.
constexpr int32_t kNoLimit = 0x7FFFFFF8;
double zLimit(int32_t z) { return z >= kNoLimit ? HUGE_VAL : double(z); }

}  // namespace

App* App::dbgFcPlotDataZAxisMaxZAxisMinTitleSTRWaitForUser(void* data, int32_t zMax, int32_t zMin, const char* title,
                                                          int32_t wait) {
  // The copy first: a map that cannot be copied shows nothing.
  const auto* map = static_cast<const datamat*>(data);
  int err = map ? dm_resize_data(&wins_.dbgPlotCopy, &map->window, 0) : ERR_INVALID_PARAM;
  if (!err) err = mt_copy(map, &wins_.dbgPlotCopy);
  if (err) {
    tb_printf("%s: %s\n", "dbgFcPlotData:zAxisMax:zAxisMin:titleSTR:waitForUser:", tb_err_name(err));
    return this;
  }
  auto* view = static_cast<FcPlotVw*>(wins_.dbgPlotView);
  FcPlotVwCfg* cfg = nullptr;
  FcPlotDC* cell = nullptr;
  if (!view) {
    AppDesktop* desk = AppDesktop::current();
    AppVw* window = desk ? desk->appViewForModel(this) : nullptr;
    cell = FcPlotDC::masterModelUnits(nullptr, this, 0, nullptr, 0, nullptr);
    cell->labelSTR("Diagnostic Filled Plot");
    cell->dataSource(nullptr);
    cell->dataSelector(rt::Sel());
    cell->dataValidSelector(rt::Sel());
    cell->dataRequestSelector(rt::Sel());
    cell->peakvalDCSelector(rt::Sel());
    cell->sliceAbility(1);
    // The application's window has no plot configuration to inherit from: the plot starts from
    // its own defaults and the settings below.
    cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
    cfg->colorSetIndex(4)->limitMode(0)->zoomOn(1)->showScales(1);
    view = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, window));
    if (Layer* layer = window ? window->applicationLayer() : nullptr) {
      view->attachTo(layer);
      view->center(layer->center());
    }
    wins_.dbgPlotView = view;
  } else {
    cfg = static_cast<FcPlotVwCfg*>(view->config());
    cell = static_cast<FcPlotDC*>(view->client());
  }
  cell->dataPtr(&wins_.dbgPlotCopy);
  cell->zAxisMax(zLimit(zMax));
  cell->zAxisMin(zLimit(zMin));
  if (title) cfg->titleSTR(title);
  cell->process();
  view->toFront();
  view->show();
  view->draw();
  if (wait) {
    EventQ::waitNoKeyOrButton();
    EventQ::waitKeyOrButton();
  }
  return this;
}

App* App::dbgFcPlotFree() {
  if (auto* view = static_cast<FcPlotVw*>(wins_.dbgPlotView)) {
    rt::Object* cell = view->client();
    StdVwCfg* cfg = view->config();
    view->deleteLayer();
    if (cell) cell->free();
    if (cfg) cfg->free();
    wins_.dbgPlotView = nullptr;
  }
  dm_free_data(&wins_.dbgPlotCopy);
  return this;
}
