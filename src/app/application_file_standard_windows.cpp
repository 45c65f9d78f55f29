// The configurations every application window carries besides the user's own windows: the panel
// button bound to the application's calibrator and unit-system cell, and the control charts and
// histograms and dynamic plots of the results whose options ask for them.
#include "app/app.h"
#include "app/app_host.h"
#include "app/application_file.h"
#include "model/cells/param_cell.h"
#include "runtime/class.h"
#include "results/numeric/num_dc.h"
#include "views/data_vw.h"
#include "views/monitor/vid_mon_vw.h"
#include "views/process_vw.h"
#include "views/report/qdas_report_vw_cfg.h"
#include "views/report/report_vw_cfg.h"
#include "views/panel_button_vw_cfg.h"

namespace {

constexpr int32_t kControlChartOption = 0x40, kHistogramOption = 0x80;
constexpr int32_t kAmplitudeOption = 0x100, kPhaseOption = 0x200, kNyquistOption = 0x400;

App* app_of(const AppVwCfg* cfg) {
  rt::Object* c = cfg->client();
  return c && c->isKindOf(App::staticClass()) ? static_cast<App*>(c) : nullptr;
}

// The results are made before their labels are final, so their plots are made here, once each.
void create_result_charts(App* app) {
  auto* cells = rt::make<rt::OrdCltn>();
  app->addAllToCltn(cells);
  for (uint32_t i = 0; i < cells->size(); ++i) {
    rt::Object* o = cells->at(static_cast<int>(i));
    if (!o->isKindOf(NumDC::staticClass())) continue;
    auto* result = static_cast<NumDC*>(o);
    if (result->optionMask() & kControlChartOption) result->createControlChartDC();
    if (result->optionMask() & kHistogramOption) result->createHistogramDC();
    if (result->optionMask() & kAmplitudeOption) result->createAmplitudePlot();
    if (result->optionMask() & kPhaseOption) result->createPhasePlot();
    if (result->optionMask() & kNyquistOption) result->createNyquistPlot();
  }
  cells->free();
}

}  // namespace

AppVwCfg* AppVwCfg::createSystemConfigs() {
  App* app = app_of(this);
  if (!app) return this;
  newPanelButtonViewConfig();
  create_result_charts(app);
  return this;
}

rt::OrdCltn* AppVwCfg::dataViewMenuCltn() {
  App* app = app_of(this);
  if (!app) return nullptr;
  rt::OrdCltn* list = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">,
                                   static_cast<rt::Object*>(this))
                          .as<rt::OrdCltn>();
  if (list && list->size() == 0) {
    list->free();
    list = nullptr;
  }
  return list;
}

StdVwCfg* AppVwCfg::menuSelection(rt::Object* entry) {
  const uint32_t before = frontConfigs() ? frontConfigs()->size() : 0;
  StdVwCfg::menuSelection(entry);
  for (uint32_t i = before; frontConfigs() && i < frontConfigs()->size(); ++i) {
    auto* made = static_cast<Config*>(frontConfigs()->at(static_cast<int>(i)));
    if (!made->masterConfig()) made->masterConfig(this);
  }
  return this;
}

AppVwCfg* AppVwCfg::newParamViewConfig() {
  App* app = app_of(this);
  if (!app) return this;
  if (Config* made = Config::createInterfaceFor(ParamVwCfg::staticClass(), app, this)) newConfig(made);
  return this;
}

AppVwCfg* AppVwCfg::newProcessViewConfig() {
  App* app = app_of(this);
  if (!app) return this;
  app_host().pushBusy();
  if (Config* made = Config::createInterfaceFor(ProcessVwCfg::staticClass(), app->processDC(), this)) newConfig(made);
  app_host().popBusy();
  return this;
}

AppVwCfg* AppVwCfg::newVidMonViewConfig() {
  App* app = app_of(this);
  if (!app) return this;
  app_host().pushBusy();
  if (Config* made = Config::createInterfaceFor(VidMonVwCfg::staticClass(), app, this)) newConfig(made);
  app_host().popBusy();
  return this;
}

namespace {
// A report window of that kind for the application, added to the window.
AppVwCfg* new_report_window(AppVwCfg* cfg, const rt::Class* kind) {
  App* app = app_of(cfg);
  if (!app) return cfg;
  app_host().pushBusy();
  if (Config* made = Config::createInterfaceFor(kind, app, cfg)) cfg->newConfig(made);
  app_host().popBusy();
  return cfg;
}
}  // namespace

AppVwCfg* AppVwCfg::newReportViewConfig() { return new_report_window(this, ReportVwCfg::staticClass()); }

AppVwCfg* AppVwCfg::newQDasReportViewConfig() { return new_report_window(this, QDasReportVwCfg::staticClass()); }

AppVwCfg* AppVwCfg::findAndInitSystemConfigs() {
  App* app = app_of(this);
  if (!app) return this;
  Config* found = nullptr;
  rt::OrdCltn* fronts = frontConfigs();
  for (uint32_t i = 0; fronts && i < fronts->size() && !found; ++i) {
    rt::Object* f = fronts->at(static_cast<int>(i));
    if (f->isKindOf(PanelButtonVwCfg::staticClass())) found = static_cast<Config*>(f);
  }
  if (found)
    initPanelButtonViewConfig(found);
  else
    newPanelButtonViewConfig();
  create_result_charts(app);
  return this;
}

// The multi-surface application has no calibrator button.
AppVwCfg* AppVwCfg::newPanelButtonViewConfig() {
  App* app = app_of(this);
  if (!app) return this;
  if (const rt::Class* kvl = rt::class_named("KVLApp"); kvl && app->isKindOf(kvl)) return this;
  app_host().pushBusy();
  PanelButtonVwCfg* button = PanelButtonVwCfg::createInterfaceForApp(PanelButtonVwCfg::staticClass(), app, this);
  if (button) {
    initPanelButtonViewConfig(button);
    addFrontConfig(button);
  }
  app_host().popBusy();
  return this;
}

AppVwCfg* AppVwCfg::initPanelButtonViewConfig(Config* panelButton) {
  App* app = app_of(this);
  if (!app || !panelButton || !panelButton->isKindOf(PanelButtonVwCfg::staticClass())) return this;
  auto* button = static_cast<PanelButtonVwCfg*>(panelButton);
  button->calibrator(app->windows().calibrator);
  button->linearUnitSystemPC(app->masterLinearUnitSystemPC());
  return this;
}

AppVwCfg* AppVwCfg::restoreImageZoom() {
  App* app = app_of(this);
  if (!app) return this;
  if (*imageZoomIdMagSTR()) {
    app->setImageZoomUsingIdMagSTR(imageZoomIdMagSTR());
    return this;
  }
  rt::OrdCltn* saved = parameters();
  for (uint32_t i = 0; saved && i < saved->size(); ++i) {
    rt::Object* o = saved->at(static_cast<int>(i));
    if (o->isKindOf(ParamCell::staticClass()) && std::string(static_cast<ParamCell*>(o)->identSTR()) == "P_IMAGE_ZOOM") {
      app->setImageZoomSelectionUsingParamCell(o);
      break;
    }
  }
  return this;
}
