// Measure clicked on a real X server (a private Xvfb): the interferometer application on the
// bundled CAN interferometer, its window with a control window holding the Measure button placed
// through the button menu a user works with, a real click (xdotool) on the button, and the saved
// data file, read back by the outside reader, is the known surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/calibration/orvane_cal.h"
#include "app/views/app_vw.h"
#include "app/application_file.h"
#include "app_build.h"
#include "app_windows.h"
#include "cal_on_x.h"
#include "demo_windows.h"
#include "ref_tst_on_screen.h"
#include "applications/app_families.h"
#include "instrument/board_link.h"
#include "instrument/frame_grabber.h"
#include "instrument/ramps/ramp_entry.h"
#include "core/hooks.h"
#include "toolkit/dialogs/msg_box.h"
#include "measure_e2e.h"
#include "param_cells.h"
#include "model/cells/cell_text.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "plots/gplatform_hooks.h"
#include "toolkit/controls/button.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/layers/graphic_layer.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/data_vw.h"
#include "test_data.h"

namespace {

using namespace layertest;
constexpr int kWidth = 1024, kHeight = 768;

// The ident of the cell a menu entry adds, "" for a heading.
std::string ident_of(rt::Object* entry) {
  rt::Object* cell = entry->respondsTo(rt::sel<"dataObject">) ? entry->perform(rt::sel<"dataObject">).obj() : nullptr;
  return cell ? cells::text_of(cell, "identSTR") : "";
}

rt::Object* find_entry(rt::OrdCltn* list, const char* ident) {
  for (uint32_t i = 0; list && i < list->size(); ++i) {
    rt::Object* e = list->at(int(i));
    if (ident_of(e) == ident) return e;
    rt::Object* kids = e->respondsTo(rt::sel<"children">) ? e->perform(rt::sel<"children">).obj() : nullptr;
    if (kids && kids->isKindOf(rt::OrdCltn::staticClass()))
      if (rt::Object* found = find_entry(static_cast<rt::OrdCltn*>(kids), ident)) return found;
  }
  return nullptr;
}

class MeasureOnX : public gptest::X11Fixture<LayerFixture, kWidth, kHeight> {
 protected:
  // The instrument comes up first: its switch-on starts the device events afresh, and the main
  // window, made after it, joins them as the source of the X server's input.
  void SetUp() override {
    if (xvfb::Server::available()) {
      resetStartupOptions();
      rig = std::make_unique<CanRig>(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(), bundled_instrument);
    }
    X11Fixture::SetUp();
    if (!started_) return;
    root->originExtent(0, pt_make(kWidth, kHeight));
  }
  void TearDown() override {
    if (!started_) return;
    free_app_windows(window, cfg);
    X11Fixture::TearDown();
    rig.reset();
  }
  // The application's window with a control window holding the buttons of the idents, each
  // placed as the user drops it from the button menu; the buttons' items, in order.
  std::vector<Layer*> windowWithButtons(App* app, std::initializer_list<const char*> idents) {
    cfg = rt::make<AppVwCfg>();
    cfg->client(app);
    cfg->createSystemConfigs();
    cfg->appIdNum(1);
    cfg->origin(uint32_t(pt_make(8, 8)))->extent(uint32_t(pt_make(600, 400)));
    cfg->newParamViewConfig();
    rt::OrdCltn* fronts = cfg->frontConfigs();
    EXPECT_NE(fronts, nullptr);
    if (!fronts) return {};
    auto* controls = static_cast<ItemsVwCfg*>(fronts->at(int(fronts->size() - 1)));
    controls->origin(uint32_t(pt_make(10, 30)))->extent(uint32_t(pt_make(200, 160)));
    int16_t y = 70;
    for (const char* ident : idents) {
      rt::OrdCltn* buttons = controls->actuatorMenuCltn();
      rt::Object* entry = find_entry(buttons, ident);
      EXPECT_NE(entry, nullptr) << "the button menu offers " << ident;
      if (entry) controls->menuSelection(entry);
      buttons->freeContents()->free();
      // Placed as the user drops it, in the control window (offsets from the application
      // window's top left corner).
      rt::OrdCltn* items = controls->frontConfigs();
      if (entry && items && items->size() > 0)
        static_cast<Config*>(items->at(int(items->size() - 1)))->origin(uint32_t(pt_make(40, y)));
      y = int16_t(y + 50);
    }
    window = AppVw::forApp(app, cfg);
    EXPECT_NE(window, nullptr);
    if (!window) return {};
    window->attachTo(root);
    window->outsideOrigin(pt_make(0, 0));
    window->show();
    cfg->activateAll();
    gp_sync(0);
    std::vector<Layer*> found;
    for (const char* ident : idents) {
      found.push_back(demowin::view_on(window, ident));
      EXPECT_NE(found.back(), nullptr) << "no " << ident << " item in the window";
    }
    return found;
  }
  // A real click on the layer, heard as the press it is.
  void click(Layer* l) { clickAt(l->centerX(), l->centerY()); }
  // The interferometer application as the program makes it, bound to the rig's instrument.
  App2* measuringApp(InterfHw** hw, MeasureCal** cal) {
    App* app = build("OrvaneApp");
    EXPECT_NE(app, nullptr);
    userAbortFlag = 0;
    if (app) bind(static_cast<App2*>(app), rig->si, rig->world.wavelength, hw, cal);
    return static_cast<App2*>(app);
  }
  std::unique_ptr<CanRig> rig;
  AppVwCfg* cfg = nullptr;
  AppVw* window = nullptr;
};

TEST_F(MeasureOnX, AClickOnMeasureSavesTheKnownSurface) {
  CapturePrintf cap;
  TempDir dir;
  userAbortFlag = 0;
  ASSERT_EQ(rig->result, 0);
  ASSERT_EQ(rig->use_mode(0), 0);
  SimWorld& world = rig->world;
  sysInfo* si = rig->si;
  set_surface_for_mode(world, 0);
  world.noise = 0;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  App* app = measuringApp(&hw, &cal);
  ASSERT_NE(app, nullptr);

  // The window: a control window, and in it the Measure button from the button menu.
  const std::vector<Layer*> buttons = windowWithButtons(app, {"B_MEASURE"});
  ASSERT_EQ(buttons.size(), 1u);
  Layer* button = buttons[0];
  ASSERT_NE(button, nullptr);
  // The X server shows the button where the click goes: its face carries the label's marks.
  {
    gp_sync(0);
    TempDir shots;
    xvfb::Xwd shot;
    ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), shots / "window.xwd", &shot));
    std::map<uint32_t, long> colours;
    for (int y = button->top() + 2; y < button->bottom() - 2; ++y)
      for (int x = button->left() + 2; x < button->right() - 2; ++x) ++colours[shot.at(x, y)];
    long most = 0, all = 0;
    for (const auto& [colour, n] : colours) most = std::max(most, n), all += n;
    EXPECT_GT(all - most, 20) << "the Measure button is not drawn at " << button->left() << "," << button->top();
  }

  click(button);
  // The live video runs while the button is pressed, as the program keeps it running.
  ASSERT_EQ(fg_set_live(si, 1), 0);
  button->leftButtonDown();
  EXPECT_EQ(userAbortFlag, 0) << static_cast<App2*>(app)->errorNum() << " " << cap.text();
  EXPECT_TRUE(static_cast<App2*>(app)->dataValid()) << "the click measured";
  EXPECT_TRUE(world.ramp.started) << "the PZT node played the ramp";
  EXPECT_NE(si->acqRunning, 0) << "live video again";
  if (static_cast<App2*>(app)->dataValid()) {
    const Check c = check_saved(static_cast<App2*>(app), world, si, dir.path(), {});
    std::printf("[ measure  ] worst %.3g m, rms(recovered - h) %.3g m, %lld points\n", c.worst, c.rms_diff, c.valid);
    EXPECT_EQ(c.misplaced, 0);
    EXPECT_GE(c.worst, 0);
    EXPECT_LT(c.rms_diff, 0.2e-9) << "rms of recovered - h";
    EXPECT_GT(c.pv, 1e-6) << "the sphere shows";
  }
  // The windows go before the application they show.
  free_app_windows(window, cfg);
  userAbortFlag = 0;
  measure_unbind(static_cast<App2*>(app), hw, cal);
  resetStartupOptions();
}

namespace {

// The boxes on the screen while the instrument works: each visible box's text, in order, once per
// time it was seen first, looked for at every abort poll of the grab and every wait of the board.
std::vector<std::string> g_seen;
tb_check_abort_fn g_savedAbort = nullptr;
void (*g_savedSleep)(int32_t) = nullptr;
void note_boxes() {
  MsgBox* box = shown_front<MsgBox>();
  const std::string text = box ? box->messageText() : "";
  if (!text.empty() && (g_seen.empty() || g_seen.back() != text)) g_seen.push_back(text);
}
int NotingAbortCheck(void* p) {
  note_boxes();
  return g_savedAbort ? g_savedAbort(p) : 0;
}
void NotingSleep(int32_t ms) {
  note_boxes();
  if (g_savedSleep) g_savedSleep(ms);
}

}  // namespace

// The phase measurement's box as the user sees it: the "do not touch" window is up while the
// buckets are grabbed (the bucket count in it in diagnostic mode), also after a ramp the
// instrument did not hold was loaded first; a quiet run shows none, and none stays up afterwards.
TEST_F(MeasureOnX, TheDoNotTouchWindowIsUpWhileTheBucketsAreGrabbed) {
  CapturePrintf cap;
  userAbortFlag = 0;
  ASSERT_EQ(rig->result, 0);
  ASSERT_EQ(rig->use_mode(0), 0);
  set_surface_for_mode(rig->world, 0);
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  App2* app = measuringApp(&hw, &cal);
  ASSERT_NE(app, nullptr);
  g_savedAbort = tb_check_abort, g_savedSleep = inst_sleep_ms;
  tb_check_abort = NotingAbortCheck, inst_sleep_ms = NotingSleep;
  const struct {
    bool diagnostics, quiet, resident;
    const char* seen;  // printf'd with the bucket count; null: no box
  } cases[] = {
      {false, false, true, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n              Phase "},
      {false, false, false, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n              Phase "},
      {true, false, true, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n           %d bucket phase "},
      {false, true, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.diagnostics) + std::to_string(c.quiet) + std::to_string(c.resident));
    startupSettings.diagnosticsEnabled = c.diagnostics;
    App2::quietFlag = c.quiet;
    app->measure();  // makes the record's ramp the instrument's
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    ASSERT_GE(rig->si->rampIndex, 0);
    rampInfo& ramp = rig->si->rampTable[rig->si->rampIndex];
    if (!c.resident) ramp.slot = kRampNoSlot;
    g_seen.clear();
    app->measure();
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    EXPECT_NE(ramp.slot, kRampNoSlot) << "the ramp is the instrument's again";
    std::vector<std::string> want;
    if (c.seen) {
      char text[96];
      std::snprintf(text, sizeof text, c.seen, int(ramp.hdr.nBuckets));
      want.push_back(text);
    }
    EXPECT_EQ(g_seen, want);
    EXPECT_EQ(shown_front<MsgBox>(), nullptr) << "no box stays up";
  }
  tb_check_abort = g_savedAbort, inst_sleep_ms = g_savedSleep;
  App2::quietFlag = 0;
  measure_unbind(app, hw, cal);
  resetStartupOptions();
}

// The Intens mode's grab shows its own "do not touch" window, the bucket wording in diagnostic
// mode; a quiet run shows none, and none stays up afterwards.
TEST_F(MeasureOnX, TheDoNotTouchWindowIsUpWhileTheIntensityFrameIsGrabbed) {
  CapturePrintf cap;
  userAbortFlag = 0;
  ASSERT_EQ(rig->result, 0);
  ASSERT_EQ(rig->use_mode(0), 0);
  set_surface_for_mode(rig->world, 0);
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  App2* app = measuringApp(&hw, &cal);
  ASSERT_NE(app, nullptr);
  app->measure();  // the phase mode's measurement first, as a user starts
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  // The rig's camera mode lists only the phase mode; the Intens entry is added as an instrument
  // offering it would list it.
  auto* mode = static_cast<SelPC*>(app->valueCellWithIdent("P_ACQUISITION_MODE"));
  ASSERT_NE(mode, nullptr);
  if (!mode->hasKey(3)) mode->addKeyLabelSTR(3, " Intens ");
  test_cells::sel(app, "P_ACQUISITION_MODE", 3);
  ASSERT_EQ(app->phaseProcessing(), 0);
  g_savedAbort = tb_check_abort, g_savedSleep = inst_sleep_ms;
  tb_check_abort = NotingAbortCheck, inst_sleep_ms = NotingSleep;
  const struct {
    bool diagnostics, quiet;
    const char* seen;  // null: no box
  } cases[] = {
      {false, false, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n            Intensity "},
      {true, false, " ACQUIRING - DO NOT TOUCH INSTRUMENT \n         1 bucket intensity "},
      {false, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.diagnostics) + std::to_string(c.quiet));
    startupSettings.diagnosticsEnabled = c.diagnostics;
    App2::quietFlag = c.quiet;
    g_seen.clear();
    app->measure();
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    EXPECT_EQ(g_seen, c.seen ? std::vector<std::string>{c.seen} : std::vector<std::string>{});
    EXPECT_EQ(shown_front<MsgBox>(), nullptr) << "no box stays up";
  }
  // Without phase processing the phase mode's buckets are grabbed as intensity, under the phase
  // wording, also after a ramp the instrument did not hold was loaded first.
  startupSettings.diagnosticsEnabled = false;
  App2::quietFlag = 0;
  test_cells::sel(app, "P_ACQUISITION_MODE", 0);
  app->measure();  // makes the record's ramp the instrument's
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  startupSettings.diagnosticOptions |= kDiagNoPhaseProcessing;
  ASSERT_EQ(app->phaseProcessing(), 0);
  ASSERT_GE(rig->si->rampIndex, 0);
  rampInfo& ramp = rig->si->rampTable[rig->si->rampIndex];
  ramp.slot = kRampNoSlot;
  g_seen.clear();
  app->measure();
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  EXPECT_NE(ramp.slot, kRampNoSlot);
  EXPECT_EQ(g_seen, std::vector<std::string>{" ACQUIRING - DO NOT TOUCH INSTRUMENT \n              Phase "});
  EXPECT_EQ(shown_front<MsgBox>(), nullptr) << "no box stays up";
  tb_check_abort = g_savedAbort, inst_sleep_ms = g_savedSleep;
  App2::quietFlag = 0;
  measure_unbind(app, hw, cal);
  resetStartupOptions();
}

// The application's own calibrator on the screen: Measure and Calibrate clicked in the
// application's window, "Data" clicked on the calibrator that Calibrate opened, a line dragged on
// the measured phase map and its length typed; the values line the X server shows is the text of
// the typed length over the line's camera pixels, and the application hears "resolution".
TEST_F(MeasureOnX, CalibrateOpensTheCalibratorOnWhichALineAndItsLengthCalibrate) {
  CapturePrintf cap;
  userAbortFlag = 0;
  ASSERT_EQ(rig->result, 0);
  ASSERT_EQ(rig->use_mode(0), 0);
  SimWorld& world = rig->world;
  sysInfo* si = rig->si;
  set_surface_for_mode(world, 0);
  // The program's drawing devices and colours, which the calibrator's picture draws with.
  gdev_install_platform_hooks();
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  // The instrument bound as for Measure, the calibrator the application made kept.
  rt::Object* own = app->windows().calibrator;
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->is<OrvaneCal>()) << own->isA()->name();
  auto* cal = static_cast<OrvaneCal*>(own);
  InterfHw* hw = nullptr;
  MeasureCal* stub = nullptr;
  bind(static_cast<App2*>(app), si, world.wavelength, &hw, &stub);
  app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
  app->setInstrContext();
  ASSERT_EQ(cal->aperture(), 0);
  const std::vector<Layer*> buttons = windowWithButtons(app, {"B_MEASURE", "B_CALIB"});
  ASSERT_EQ(buttons.size(), 2u);
  ASSERT_NE(buttons[0], nullptr);
  ASSERT_NE(buttons[1], nullptr);
  click(buttons[0]);
  ASSERT_EQ(fg_set_live(si, 1), 0);
  buttons[0]->leftButtonDown();
  ASSERT_TRUE(static_cast<App2*>(app)->dataValid()) << static_cast<App2*>(app)->errorNum() << " " << cap.text();

  // Calibrate: the calibrator's window comes up.
  click(buttons[1]);
  buttons[1]->leftButtonDown();
  ASSERT_NE(cal->backLayer(), nullptr) << "Calibrate opened no window";
  ASSERT_TRUE(cal->visible());
  OrvaneCalCntrlr* panel = cal->panel();
  ASSERT_NE(panel, nullptr);
  auto* ear = rt::make<ResolutionEar>();
  cal->addDependent(ear);
  Button* data = panel->dataButton();
  click(data);
  data->leftButtonDown();
  ASSERT_EQ(cal->canCalibrate(), 1);
  ASSERT_EQ(cal->currentDataType(), 3) << "the phase data shown";
  gp_sync(0);
  TempDir dir;
  xvfb::Xwd before;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "before.xwd", &before));

  // The line: pressed on the picture, dragged 150 view pixels to the right, released; the length
  // typed once its box waits for input.
  GraphicLayer* image = cal->view();
  const int x0 = image->left() + 20, y = image->top() + 40, x1 = x0 + 150;
  cal_on_x::drag_and_type(&spawn, &readUntilEvent, cal, xid(), x0, y, x1, "0.75");

  const int16_t z = cal->getViewInfo().zoomCode;
  const double cameraPx = z > 0 ? 150.0 / z : 150.0 * -z;
  const double want = 0.75 / cameraPx;  // mm per camera pixel
  EXPECT_EQ(ear->heard, 1);
  EXPECT_NEAR(cal->resolution(), want, want * 1e-5);
  EXPECT_TRUE(own->dependents() && own->dependents()->contains(app)) << "the application hears the calibrator";
  // The screen: the values line changed where "undefined" stood, and it is the expected text as
  // the panel draws a text.
  gp_sync(0);
  xvfb::Xwd after;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "after.xwd", &after));
  StringLayer* values = nullptr;
  for (uint32_t i = 0; i < panel->frontLayerCount(); ++i) {
    Layer* l = panel->frontLayerAtIndex(i);
    if (l->is<StringLayer>() && !l->is<Button>() && static_cast<StringLayer*>(l)->str() &&
        panel->valuesText() == static_cast<StringLayer*>(l)->str())
      values = static_cast<StringLayer*>(l);
  }
  ASSERT_NE(values, nullptr);
  char text[96];
  std::snprintf(text, sizeof text, "%*.*f um/pixel     0       infinity  ", 5, want < 0.01 ? 3 : 2,
                double(float(want * 1000)));
  values->assignSTR(text);
  gp_sync(0);
  xvfb::Xwd expected;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "expected.xwd", &expected));
  long changed = 0, differ = 0;
  for (int yy = values->top(); yy < values->bottom(); ++yy)
    for (int xx = values->left(); xx < values->right(); ++xx) {
      changed += before.at(xx, yy) != after.at(xx, yy);
      differ += after.at(xx, yy) != expected.at(xx, yy);
    }
  EXPECT_GT(changed, 20) << "the values line on the screen did not change";
  EXPECT_EQ(differ, 0) << "the screen shows \"" << panel->valuesText() << "\", not \"" << text << "\"";

  cal->removeDependent(ear);
  ear->free();
  free_app_windows(window, cfg);
  userAbortFlag = 0;
  measure_unbind(static_cast<App2*>(app), hw, stub);
  colors->free();
  resetStartupOptions();
}

// The test/reference map after a real Measure: the bundled interferometer looks at a flat part
// with a 100 nm step on its right half, a little askew; the user sets "Peaks Midpoint" and
// plane removal in the map's settings, opens its data window with the filled plot and
// "AvgHgt (Test)" from the window's menus, and clicks Measure. The X server's screenshot shows
// the measured map in two flat levels, and an outside OCR program reads the test area's average
// height as the step within the noise.
TEST_F(MeasureOnX, AMeasuredStepShowsOnTheTestReferenceMap) {
  if (xvfb::find_program("tesseract").empty()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  CapturePrintf cap;
  userAbortFlag = 0;
  ASSERT_EQ(rig->result, 0);
  ASSERT_EQ(rig->use_mode(0), 0);
  SimWorld& world = rig->world;
  sysInfo* si = rig->si;
  set_surface_for_mode(world, 0);
  // Lying a little askew: 16 nm across the frame along x and 7 nm along y, under the step.
  world.radius = 0;
  world.tilt_x = 5e-6, world.tilt_y = -3e-6;
  world.step_height = 100e-9;
  world.step_column = si->acqWidth / 2;
  world.noise = 2;
  gdev_install_platform_hooks();
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  App* app = measuringApp(&hw, &cal);
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(windowWithButtons(app, {"B_MEASURE"}).size(), 1u);
  window->outsideExtent(pt_make(1020, 760));
  ASSERT_NO_FATAL_FAILURE(reftst::open_windows(cfg, pt_make(230, 20)));
  window->show();
  cfg->activateAll();
  ASSERT_NO_FATAL_FAILURE(reftst::enter_settings(app));
  Layer* button = demowin::view_on(window, "B_MEASURE");
  ASSERT_NE(button, nullptr);
  click(button);
  ASSERT_EQ(fg_set_live(si, 1), 0);
  button->leftButtonDown();
  ASSERT_EQ(userAbortFlag, 0) << static_cast<App2*>(app)->errorNum() << " " << cap.text();
  ASSERT_TRUE(static_cast<App2*>(app)->dataValid()) << "the click measured";
  auto* map = static_cast<DataCell*>(app->lookupCell((std::string(app->identSTR()) + "/D_REF_TST_MAT").c_str()));
  ASSERT_NE(map, nullptr);
  map->requestData();
  ASSERT_TRUE(map->dataValid()) << static_cast<App2*>(app)->errorNum() << " " << cap.text();
  gp_sync(0);
  TempDir shots;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), shots / "window.xwd", &shot));
  reftst::expect_step_shown(server_->display(), window, shot, shots.path(), world.wavelength * 1e9, 100.0, 2.0);
  free_app_windows(window, cfg);
  userAbortFlag = 0;
  measure_unbind(static_cast<App2*>(app), hw, cal);
  colors->free();
  resetStartupOptions();
}

}  // namespace
