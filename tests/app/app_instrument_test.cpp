// The application's instrument side and its window's system configurations: the panel button
// bound to the calibrator and the unit-system cell (made for a new layout, found again after a
// load), the video-monitor context and overlay rules, the image-zoom text saved with the layout,
// the reactions to the calibrator, the editors and the zoom cell, and the resets that reach the
// hardware's other applications and the dynamic manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/texture/frames/spatial_carrier.h"
#include "app/app.h"
#include "app/app_cell_search.h"
#include "app/application_file.h"
#include "app/masks/mask_editor.h"
#include "app_build.h"
#include "app/calibration/gauge_cal.h"
#include "app/calibration/orvane_cal.h"
#include "app/calibration/tarn_cal.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/motion/motion.h"
#include "instrument/video_overlay.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/panel_button_vw_cfg.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace app_instrument_test {

namespace {
// Probes write entries as "role:what" and InstrApp adds some of its own, all into this one vector,
// so the order of calls across objects can be compared. Fixture's constructor empties it. Tests
// empty it again just before the step they measure, because building and binding objects can leave
// entries too.
std::vector<std::string> g_log;
// Matches whole entries, so an argument is part of what is looked for: "dynamic:reset:14" is not
// satisfied by "dynamic:reset:0". It says nothing about order; tests that need order search g_log
// themselves.
bool logged(const std::string& what) {
  for (const auto& l : g_log)
    if (l == what) return true;
  return false;
}
}  // namespace

// Stands in for a calibrator, an editor or a manager: every call is logged under its role.
class InstrProbe : public rt::Object {
  TS_OBJECT(InstrProbe)
 public:
  InstrProbe() = default;
  InstrProbe(const InstrProbe&) = delete;
  // The caller owns the result. InstrApp frees its five in terminate(), while a test frees the
  // ones it makes itself, after taking them out of any list or dependency.
  static InstrProbe* as(const char* role) {
    auto* p = rt::make<InstrProbe>();
    p->role = role;
    return p;
  }
  void note(const std::string& what) { g_log.push_back(role + ":" + what); }
  // Answers the binding at once by sending the button "strs:" with 10X, which is how a newly bound
  // button already has a selection. The button is kept as a plain pointer for nextSelection, which
  // must therefore be sent only while that button exists.
  InstrProbe* panelButton(rt::Object* cfg) {
    note("panelButton:");
    button = cfg;
    cfg->perform(rt::sel<"strs:">, "10X");
    return this;
  }
  // Plays a calibrator moving to its next step: the kept button is told 20X, a text different from
  // the 10X of the binding, so a test can tell the two apart. Without a bound button the call is
  // only logged.
  InstrProbe* nextSelection() {
    note("nextSelection");
    if (button) button->perform(rt::sel<"assignSTR:">, "20X");
    return this;
  }
  // The comma expression logs first and then answers this, as the one-line methods below do.
  InstrProbe* updateVideoMonitor() { return note("updateVideoMonitor"), this; }
  InstrProbe* newContext() { return note("newContext"), this; }
  InstrProbe* markersToVideoMonitor() { return note("markersToVideoMonitor"), this; }
  InstrProbe* setImageZoomSelections() { return note("setImageZoomSelections"), this; }
  InstrProbe* setImageZoomCtrlToMatchHardware() { return note("setImageZoomCtrlToMatchHardware"), this; }
  InstrProbe* setImageZoomHardwareToMatchCtrl() { return note("setImageZoomHardwareToMatchCtrl"), this; }
  InstrProbe* assumeControlOfInstrHardware() { return note("assumeControlOfInstrHardware"), this; }
  InstrProbe* assignInstrHardware(rt::Object*) { return note("assignInstrHardware:"), this; }
  InstrProbe* setStageControlMgr(rt::Object*) { return note("setStageControlMgr:"), this; }
  // Keeps the hardware besides logging the call, so a test can check which object arrived and not
  // only that something did. The pointer is borrowed.
  InstrProbe* setInstrHardware(rt::Object* hw) {
    hardware = hw;
    return note("setInstrHardware:"), this;
  }
  // The flags become part of the entry: reset:0 and reset:14 are different strings to logged().
  InstrProbe* resetFlags(int32_t flags) { return note("reset:" + std::to_string(flags)), this; }
  InstrProbe* setImageZoomUsingIdMagSTR(rt::CharString* t) {
    return note("setImageZoomUsingIdMagSTR:" + std::string(t ? t->str() : "")), this;
  }
  // Logs what name() answers for the cell, not its ident; for the zoom cell the tests expect
  // "SelPC". A null cell is logged as "nil".
  InstrProbe* setImageZoomSelectionUsingParamCell(rt::Object* cell) {
    return note("setImageZoomSelectionUsingParamCell:" + std::string(cell ? cell->name() : "nil")), this;
  }
  InstrProbe* selectSysObjSTR(rt::CharString* t) { return note("selectSysObjSTR:" + std::string(t->str())), this; }
  int32_t getImageZoomBinding() const { return binding; }
  // An empty zoomText is answered as null, which stands for a zoom manager with no text to save.
  // The layout tests use both: with "1,  5X " the text is restored on loading, without it the
  // saved cell is used.
  const char* getImageZoomIdMagSTR() const { return zoomText.empty() ? nullptr : zoomText.c_str(); }
  // Logs the aspect but not the sender. A probe added as a dependent of the application thereby
  // shows which aspects the application passes on, for example "watch:heard newImageZoom".
  void updateBecause(rt::Object*, rt::Sel aspect) override { note(std::string("heard ") + aspect.name()); }

  std::string role;
  // Neither pointer is owned; the probe never frees the button or the hardware it was given.
  rt::Object* button = nullptr;
  rt::Object* hardware = nullptr;
  // As the tests use it, 2 means the zoom control follows the hardware, 1 the hardware follows the
  // control, and 0 neither.
  int32_t binding = 0;
  std::string zoomText;
};

// Messages sent by name reach the probe only through this table, so a new method needs an entry
// here as well. Selector and method names may differ: "reset:" runs resetFlags. updateBecause
// needs no entry to be called as a virtual method.
TS_CLASS(InstrProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("panelButton:", panelButton),
         TS_OP("nextSelection", nextSelection), TS_OP("updateVideoMonitor", updateVideoMonitor),
         TS_OP("newContext", newContext), TS_OP("markersToVideoMonitor", markersToVideoMonitor), TS_OP("setImageZoomSelections", setImageZoomSelections),
         TS_OP("setImageZoomCtrlToMatchHardware", setImageZoomCtrlToMatchHardware),
         TS_OP("setImageZoomHardwareToMatchCtrl", setImageZoomHardwareToMatchCtrl),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware),
         TS_OP("assignInstrHardware:", assignInstrHardware), TS_OP("setInstrHardware:", setInstrHardware),
         TS_OP("setStageControlMgr:", setStageControlMgr),
         TS_OP("reset:", resetFlags),
         TS_OP("setImageZoomUsingIdMagSTR:", setImageZoomUsingIdMagSTR),
         TS_OP("setImageZoomSelectionUsingParamCell:", setImageZoomSelectionUsingParamCell),
         TS_OP("getImageZoomBinding", getImageZoomBinding), TS_OP("getImageZoomIdMagSTR", getImageZoomIdMagSTR),
         TS_OP("selectSysObjSTR:", selectSysObjSTR));

// An instrument application: masks switch, zoom cell, unit-system cell and its own probes.
class InstrApp : public App {
  TS_OBJECT(InstrApp)
 public:
  // Every InstrApp comes through here, one read from a saved layout included, so a loaded
  // application has probes of its own rather than those of the saved one. The cells start at zoom
  // key 1 and unit key 2 (Metric), values the button tests rely on.
  InstrApp() {
    masks = rt::make<BoolPC>();
    masks->identSTR("P_SHOW_MASKS");
    masks->labelSTR("Show Masks:");
    zoomCell = SelPC::withEntries("P_IMAGE_ZOOM", "Image Zoom:", {{1, "  5X "}, {2, " 10X "}});
    zoomCell->selectionKey(1);
    units = SelPC::withEntries("P_LN_UNIT_SYS", "Units:", {{1, "English"}, {2, "Metric"}});
    units->selectionKey(2);
    for (ParamCell* p : std::initializer_list<ParamCell*>{masks, zoomCell, units}) addParam(p);
    cal = InstrProbe::as("cal");
    editor = InstrProbe::as("editor");
    zoom = InstrProbe::as("zoom");
    dynamic = InstrProbe::as("dynamic");
    pattern = InstrProbe::as("pattern");
    // The arguments are positional: calibrator, editor, pattern, zoom, dynamic. Tests that put in
    // a real calibrator pass null for the parts they leave out.
    instrumentParts(cal, editor, pattern, zoom, dynamic);
  }
  InstrApp(const InstrApp&) = delete;
  // Lets a test choose the family that the instrument rules see, by setting the field before the
  // context is made.
  int32_t systemType() override { return family; }
  InstrApp* setMaterialSelections() override {
    // The label goes in front so that two applications on the same hardware can be told apart, as
    // "first:" and "second:" in the reset test.
    g_log.push_back(std::string(labelSTR()) + ":setMaterialSelections");
    return this;
  }
  // Heard in the order the new hardware's refill sends them.
  InstrApp* noteLiveDisplay(int32_t zoom) {
    // Reached through the selector setLiveDisplayParams: in the class table below. The zoom
    // argument is part of the entry, so a test sees the value as well as the call.
    g_log.push_back("setLiveDisplayParams:" + std::to_string(zoom));
    return this;
  }
  InstrApp* noteScanTypes() {
    g_log.push_back("setScanTypeSelections");
    return this;
  }
  InstrApp* noteScanLengths() {
    g_log.push_back("setScanLengthSelections");
    return this;
  }
  // Frees the probes through the application's own members, whatever parts are installed at that
  // moment. A calibrator that a test installs in place of a probe is not freed here; the test must
  // take it out and free it.
  void terminate() override {
    for (InstrProbe* p : {cal, editor, zoom, dynamic, pattern}) p->free();
    App::terminate();
  }
  BoolPC* masks;
  SelPC* zoomCell;
  SelPC* units;
  InstrProbe *cal, *editor, *zoom, *dynamic, *pattern;
  // Answered by systemType(). It stays 0 unless a test sets it.
  int32_t family = 0;
};

// Binds the note methods to the selectors the application is sent by name, so those calls end in
// g_log.
TS_CLASS(InstrApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("setMaterialSelections", setMaterialSelections),
         TS_OP("setLiveDisplayParams:", noteLiveDisplay), TS_OP("setScanTypeSelections", noteScanTypes),
         TS_OP("setScanLengthSelections", noteScanLengths));

namespace {

// One application and one interferometer hardware around a system record on the stack. The two are
// not bound to each other at first: a test calls instrHardware(f.hw) when it wants them bound,
// which leaves room to fill in the record before that.
struct Fixture {
  Fixture() {
    g_log.clear();
    // The abort flag is global, so a refusal provoked by an earlier test would otherwise still be
    // seen here.
    userAbortFlag = 0;
    // Everything in the record starts at zero: no motion controller, acquisition not set up, no
    // instrument name, no magnification steps. Tests set only the fields their case is about.
    std::memset(&si, 0, sizeof si);
    app = rt::make<InstrApp>();
    app->labelSTR("first");
    hw = InterfHw::withSysInfo(nullptr, &si);
  }
  // The application lets go of the hardware before either is freed, and the hardware goes last.
  // The record it was made with is a member, so it is still there while this body runs.
  ~Fixture() {
    app->instrHardware(nullptr);
    app->free();
    hw->free();
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  sysInfo si;
  InstrApp* app;
  InterfHw* hw;
};

// Turns an operation's answer into a string and frees it. A null message, which means success,
// becomes "", so a comparison with "" both checks success and prints the reason on failure.
std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

// Answers the button only if there is exactly one. None and two both give null, so a load that
// made a second button beside the saved one fails the same check as a load that made none. A
// layout with no list of configurations also gives null.
PanelButtonVwCfg* panel_button_of(AppVwCfg* cfg) {
  PanelButtonVwCfg* found = nullptr;
  int count = 0;
  for (uint32_t i = 0; cfg->frontConfigs() && i < cfg->frontConfigs()->size(); ++i)
    if (rt::Object* o = cfg->frontConfigs()->at(static_cast<int>(i)); o->is<PanelButtonVwCfg>())
      found = static_cast<PanelButtonVwCfg*>(o), ++count;
  return count == 1 ? found : nullptr;
}

// The front configurations, the panel button among them, are freed by their own call before the
// layout itself.
void free_layout(AppVwCfg* cfg) {
  cfg->freeFrontConfigs();
  cfg->free();
}

}  // namespace

TEST(PanelButton, MadeForANewLayoutAndBoundToCalibratorAndUnits) {
  Fixture f;
  auto* cfg = rt::make<AppVwCfg>();
  cfg->client(f.app);
  // Makes the button and binds it: the application passes it to the calibrator, whose probe
  // answers with 10X, and connects it to the unit-system cell.
  cfg->createSystemConfigs();
  PanelButtonVwCfg* b = panel_button_of(cfg);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->client(), f.app) << "the button's client is the application itself";
  EXPECT_EQ(b->calibrator(), f.app->cal);
  EXPECT_STREQ(b->selectionSTR(), "10X") << "the calibrator answers the binding with its selection";
  EXPECT_EQ(b->unitSystem(), 2);
  // Only the cell is touched here. The button's new value has to arrive through its dependency on
  // the cell.
  f.app->units->selectionKey(1);
  EXPECT_EQ(b->unitSystem(), 1) << "the button follows the unit-system cell";
  // The press travels from the button to the calibrator's nextSelection, and the probe sends the
  // new text back to the button.
  b->performLeftButtonAction();
  EXPECT_TRUE(logged("cal:nextSelection"));
  EXPECT_STREQ(b->selectionSTR(), "20X");
  // The right button takes the zoom from the hardware only when the control follows the hardware.
  for (int32_t binding : {0, 1, 2}) {
    // Emptied on each pass, or the entry of one binding would count for the next.
    g_log.clear();
    f.app->zoom->binding = binding;
    b->performRightButtonDownAction();
    EXPECT_EQ(logged("zoom:setImageZoomCtrlToMatchHardware"), binding == 2) << binding;
  }
  free_layout(cfg);
  // Changing the cell after the button is gone would send the change to a freed object if the
  // button had not removed itself from the cell's dependents.
  f.app->units->selectionKey(2);  // the freed button no longer depends on the cell
}

// The first application lives in an inner block and is gone before the load, so whatever the
// loaded one shows must come from the file or from being bound anew.
TEST(PanelButton, SavedWithoutBindingsAndBoundAgainAfterALoad) {
  TempDir dir;
  const std::string path = dir / "instr.app";
  {
    Fixture f;
    f.app->zoom->zoomText = "1,  5X ";
    auto* cfg = rt::make<AppVwCfg>();
    cfg->client(f.app);
    cfg->createSystemConfigs();
    ASSERT_EQ(take(saveAppTo(f.app, cfg, path.c_str())), "");
    free_layout(cfg);
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The zoom cell's second entry is " 10X ", which also contains this text. The check therefore
  // holds only while that entry stays out of the file as well; the cell is saved standing at key
  // 1.
  EXPECT_EQ(text.str().find("10X"), std::string::npos) << "the selection text is not saved";
  EXPECT_NE(text.str().find("1,  5X "), std::string::npos) << "the zoom text is";

  // Saving and making the first layout logged calls of their own; the checks below are about
  // loading only.
  g_log.clear();
  App* app = nullptr;
  AppVwCfg* cfg = nullptr;
  ASSERT_EQ(take(loadAppFrom(path.c_str(), &app, &cfg)), "");
  auto* loaded = static_cast<InstrApp*>(app);
  PanelButtonVwCfg* b = panel_button_of(cfg);
  ASSERT_NE(b, nullptr) << "the saved button is found, not a second one made";
  // Compared with the loaded application and its own calibrator, so a button still pointing at
  // something else would show.
  EXPECT_EQ(b->client(), loaded);
  EXPECT_EQ(b->calibrator(), loaded->cal);
  EXPECT_STREQ(b->selectionSTR(), "10X");
  EXPECT_EQ(b->unitSystem(), 2);
  EXPECT_TRUE(logged("zoom:setImageZoomUsingIdMagSTR:1,  5X "));
  // The saved text takes precedence: when there is one, the zoom cell is not used to restore the
  // zoom.
  EXPECT_FALSE(logged("zoom:setImageZoomSelectionUsingParamCell:SelPC"));
  // No fixture owns the loaded pair, so both are freed by hand, the layout with its button before
  // the application whose parts the button uses.
  free_layout(cfg);
  app->free();
}

TEST(PanelButton, ALayoutWithoutZoomTextRestoresTheZoomFromTheSavedCell) {
  TempDir dir;
  const std::string path = dir / "nozoom.app";
  {
    Fixture f;
    auto* cfg = rt::make<AppVwCfg>();
    // createSystemConfigs is left out on purpose for this case: the layout is saved with no panel
    // button, and the zoom probe has no text to save with it.
    cfg->client(f.app);
    ASSERT_EQ(take(saveAppTo(f.app, cfg, path.c_str())), "");
    free_layout(cfg);
  }
  g_log.clear();
  App* app = nullptr;
  AppVwCfg* cfg = nullptr;
  ASSERT_EQ(take(loadAppFrom(path.c_str(), &app, &cfg)), "");
  EXPECT_TRUE(logged("zoom:setImageZoomSelectionUsingParamCell:SelPC"));
  // Loading runs the same step as a new layout, so a button is made when none is found.
  EXPECT_NE(panel_button_of(cfg), nullptr) << "a layout saved without a button gets one";
  free_layout(cfg);
  app->free();
}

TEST(VideoMonitor, ContextAndOverlayRenewal) {
  // The context needs live data, a system record and a set-up acquisition device.
  struct Ctx {
    // The first row has all three conditions; each of the others takes away exactly one, so every
    // condition is shown to be needed by itself.
    int live, withHw, initialized, expected;
  } contexts[] = {{1, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 1, 0}, {1, 1, 0, 0}};
  for (const Ctx& c : contexts) {
    Fixture f;
    f.si.acqInitialized = static_cast<int8_t>(c.initialized);
    f.app->liveData(c.live);
    if (c.withHw) f.app->instrHardware(f.hw);
    EXPECT_EQ(f.app->videoMonitorContext(), c.expected) << c.live << c.withHw << c.initialized;
  }
  // The mask editor renews the overlay when it shows more than masks, or lacks masks asked for.
  struct Renew {
    // The flags shown and the masks switch decide together. Masks shown with the switch off
    // ({kOverlayMasks, 0}) need no renewal, since nothing but masks is up, while results with the
    // switch off do. With crosses and masks both shown, the crosses alone are reason enough.
    int32_t shown;
    int32_t masksOn;
    bool renewed;
  } cases[] = {{0, 0, false}, {0, 1, true},  {kOverlayMasks, 1, false}, {kOverlayMasks, 0, false},
               {kOverlayResults, 0, true}, {kOverlayCrosses | kOverlayMasks, 1, true}};
  for (const Renew& c : cases) {
    Fixture f;
    f.si.acqInitialized = 1;
    f.si.videoMonitorUsed = c.shown;
    f.app->liveData(1)->instrHardware(f.hw);
    f.app->masks->state(c.masksOn);
    // Emptied after the switch and the binding are set up, so an update they cause is not taken
    // for one from resetVideoMonitor.
    g_log.clear();
    f.app->resetVideoMonitor();
    EXPECT_EQ(logged("editor:updateVideoMonitor"), c.renewed) << c.shown << " " << c.masksOn;
  }
  // Markers are drawn and marked (value 4) only in context; loading data leaves the context.
  Fixture f;
  f.si.acqInitialized = 1;
  auto* marker = InstrProbe::as("marker");
  f.app->videoMonitorMarkers()->add(marker);
  f.app->instrHardware(f.hw);
  // The hardware is bound and acquisition is set up, so live data is the only condition still
  // unmet at this first call.
  f.app->markersToVideoMonitor();
  EXPECT_EQ(f.si.videoMonitorUsed, 0) << "no live data: not in context";
  f.app->liveData(1);
  f.app->markersToVideoMonitor();
  EXPECT_EQ(f.si.videoMonitorUsed, kOverlayCrosses);
  EXPECT_TRUE(logged("marker:markersToVideoMonitor"));
  // The file does not exist, so this load fails, and yet the live state is left: the failure does
  // not bring it back.
  rt::CharString* why = f.app->loadDataFrom("/nonexistent/data.dat");
  if (why) why->free();
  EXPECT_EQ(f.app->cameraState().liveData, 0);
  // The list is emptied before the marker is freed, so the application does not keep a pointer to
  // it.
  f.app->videoMonitorMarkers()->emptyYourself();
  marker->free();
  // Clearing the whole overlay forgets what it showed.
  f.si.videoMonitorUsed = kOverlayMasks | kOverlayResults | kOverlayCrosses;
  // Called on the record directly, with no application involved: the driver call itself has to
  // clear the flags that tell what is shown.
  ASSERT_EQ(pl_clear_overlay(&f.si), 0);
  EXPECT_EQ(f.si.videoMonitorUsed, 0);
}

// Each row names an event; the expected entries must be in the log and the forbidden ones must
// not. The names also select the action further down, so a new or renamed row needs a matching
// condition there or nothing is sent.
TEST(InstrumentChanges, ReactionsToCalibratorEditorsAndZoomCell) {
  struct Case {
    const char* name;
    int32_t binding;
    std::vector<std::string> expect;
    std::vector<std::string> forbid;
  } cases[] = {
      {"calibrator resolution", 0, {"editor:newContext", "cal:newContext"}, {}},
      {"calibrator close", 0, {"watch:heard closeCalibrator"}, {}},
      {"turret, zoom follows hardware", 2, {"zoom:setImageZoomCtrlToMatchHardware"}, {}},
      {"turret, hardware follows zoom", 1, {}, {"zoom:setImageZoomCtrlToMatchHardware"}},
      {"editor close", 0, {"watch:heard closeMaskEditor"}, {}},
      {"zoom cell, hardware follows", 1, {"zoom:setImageZoomHardwareToMatchCtrl", "watch:heard newImageZoom"}, {}},
      {"zoom cell, listed zoom", 0, {"watch:heard newImageZoom"}, {"zoom:setImageZoomHardwareToMatchCtrl"}},
      {"updates off", 1, {}, {"zoom:setImageZoomHardwareToMatchCtrl", "watch:heard newImageZoom"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    // A dependent of the application, showing what it passes on after hearing from its calibrator,
    // editor or zoom cell.
    auto* watch = InstrProbe::as("watch");
    f.app->addDependent(watch);
    f.app->zoom->binding = c.binding;
    g_log.clear();
    const std::string n = c.name;
    if (n == "calibrator resolution") f.app->updateBecause(f.app->cal, rt::sel<"resolution">);
    if (n == "calibrator close") f.app->updateBecause(f.app->cal, rt::sel<"close">);
    // Comparing rfind at position 0 with 0 means "starts with", so both turret rows send the same
    // event and differ only in the binding.
    if (n.rfind("turret", 0) == 0) f.app->updateBecause(f.app->cal, rt::sel<"newTurretPosition">);
    if (n == "editor close") f.app->updateBecause(f.app->editor, rt::sel<"close">);
    // Must come before the cell is changed below. With updates off the same change neither reaches
    // the hardware nor is passed on to dependents.
    if (n == "updates off") f.app->cellUpdatesEnabled(0);
    if (n.rfind("zoom cell", 0) == 0 || n == "updates off") {
      f.app->zoomCell->selectionKey(2);
      f.app->updateBecause(f.app->zoomCell, rt::sel<"changed">);
    }
    for (const auto& e : c.expect) EXPECT_TRUE(logged(e)) << n << ": " << e;
    for (const auto& e : c.forbid) EXPECT_FALSE(logged(e)) << n << ": " << e;
    // Removed before it is freed, since the application goes on living until the fixture ends and
    // could still notify its dependents.
    f.app->removeDependent(watch);
    watch->free();
  }
}

// A controller that records the vector motion it is told and answers a scripted reading.
int g_vector_set = -1, g_vector_set_error = 0, g_vector_read = 0, g_vector_read_error = 0;
// Gives every controller record a kind, whatever its contents, so the zeroed mcInfo of a test is
// treated as a real controller.
int vector_kind(mcInfo*) { return MC_KIND_TSX; }
// Records the value even when it then answers an error, so a refused command still counts as sent.
int vector_set(mcInfo*, int on) {
  g_vector_set = on;
  return g_vector_set_error;
}
int vector_get(mcInfo*, int* on) {
  *on = g_vector_read;
  // The value has been written even when an error is returned. The row "controller cannot say"
  // uses that: it reads 1 with an error, and the cell must still show 0.
  return g_vector_read_error;
}

// The cell is always set to 1 first. The application then tells the controller, if its state
// permits, and reads back what it does; the cell ends up showing the reading. For "controller
// reports it off" that is 1 sent, 0 read, 0 shown. With no controller there is nothing to read and
// the cell keeps its 1.
TEST(InstrumentChanges, VectorMotionFollowsTheCellAndTheCellTheController) {
  struct Case {
    const char* name;
    bool record;
    int32_t state;  // controller state
    int read, read_error;
    int sent;        // what the controller was told, -1 nothing
    int32_t shown;   // the cell afterwards
    int set_error = 0;
    // A message number, not an error number. The last row goes through errorNumToMessage for that
    // reason, while the two stop rows give theirs directly.
    int32_t logged = 0;  // the message the log names, 0 none
  } cases[] = {
      {"no motion controller", false, 0, 0, 0, -1, 1},
      {"controller takes it", true, 0, 1, 0, 1, 1},
      {"controller reports it off", true, 0, 0, 0, 1, 0},
      {"controller cannot say", true, 0, 1, ERR_MC_COMM, 1, 0},
      {"kill switch pressed: only read back", true, MC_STATE_KILL_SWITCH, 0, 0, -1, 0, 0, 676},
      {"stop was pressed: only read back", true, MC_STATE_NEEDS_RESET, 0, 0, -1, 0, 0, 1013},
      {"controller refuses", true, 0, 0, 0, 1, 0, ERR_MC_COMM, errorNumToMessage(ERR_MC_COMM)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    mcInfo mc{};
    mc.state = c.state;
    f.si.motionCtrlInfo = c.record ? &mc : nullptr;
    f.app->instrHardware(f.hw);
    // The driver table is global. These three entries stand in for a real controller until
    // mc_reset_driver_table at the end of the pass.
    mc_driver_table.controller_kind = vector_kind;
    mc_driver_table.vect_motion = vector_set;
    mc_driver_table.get_vect_motion = vector_get;
    // The -1 is a value the application does not send, so it shows afterwards that the setter was
    // not called.
    g_vector_set = -1, g_vector_read = c.read, g_vector_read_error = c.read_error, g_vector_set_error = c.set_error;
    CapturePrintf log;
    auto* cell = rt::make<BoolPC>();
    cell->identSTR("P_VECTOR_MOTION");
    f.app->addParam(cell);
    // With updates off, bringing the cell to 1 does not reach the controller. The single "changed"
    // sent after they are on again is then the only cause of what is measured.
    f.app->cellUpdatesEnabled(0);
    cell->state(0);
    cell->state(1);
    f.app->cellUpdatesEnabled(1);
    f.app->updateBecause(cell, rt::sel<"changed">);
    EXPECT_EQ(g_vector_set, c.sent);
    EXPECT_EQ(cell->state(), c.shown);
    // A refusal is only logged, with the message's text.
    const std::string& text = log.text();
    const size_t at = text.find("setVectorMotion failed");
    // The expected line is built from the message table, so a change of the wording there does not
    // break the test.
    const std::string want = c.logged ? std::string("setVectorMotion failed: ") + messageText(c.logged) + "\n" : "";
    EXPECT_EQ(at == std::string::npos ? "" : text.substr(at, want.size()), want);
    // Puts the table back before the next pass and the tests after it, which would otherwise call
    // these functions.
    mc_reset_driver_table(nullptr, nullptr);
  }
}

// An application taking the instrument from another hands it, after the image-zoom manager, to
// its stroboscopic manager and sets the controller's vector motion from its own cell; once it is
// the active one, asking again changes nothing.
TEST(InstrumentBinding, TakingTheInstrumentHandsItToTheDynamicManagerAndSetsVectorMotion) {
  Fixture f;
  mcInfo mc{};
  f.si.motionCtrlInfo = &mc;
  auto* second = rt::make<InstrApp>();
  second->labelSTR("second");
  // Both applications are bound to the same hardware; which one is active is a separate matter,
  // settled by newClientApp below.
  second->instrHardware(f.hw);
  f.app->instrHardware(f.hw);
  auto* cell = rt::make<BoolPC>();
  cell->identSTR("P_VECTOR_MOTION");
  f.app->addParam(cell);
  f.app->cellUpdatesEnabled(0);
  cell->state(1);
  f.app->cellUpdatesEnabled(1);
  mc_driver_table.controller_kind = vector_kind;
  mc_driver_table.vect_motion = vector_set;
  mc_driver_table.get_vect_motion = vector_get;
  // The other application is made the active one, or the first would have nothing to take over and
  // the call would do nothing.
  f.hw->newClientApp(second);
  g_log.clear();
  g_vector_set = -1, g_vector_set_error = 0;
  // Binding may already have given the probe this hardware. Clearing it makes the later comparison
  // prove that taking control handed it over.
  f.app->dynamic->hardware = nullptr;
  EXPECT_EQ(f.app->assumeControlOfInstrHardware(), f.hw);
  EXPECT_EQ(f.hw->activeApp(), f.app);
  const auto zoom = std::find(g_log.begin(), g_log.end(), "zoom:assumeControlOfInstrHardware");
  const auto dynamic = std::find(g_log.begin(), g_log.end(), "dynamic:setInstrHardware:");
  ASSERT_NE(dynamic, g_log.end());
  // If the zoom entry were not there, its iterator would be the end of the log and the comparison
  // would fail, so this checks presence as well as order.
  EXPECT_LT(zoom, dynamic) << "the zoom manager first";
  EXPECT_EQ(f.app->dynamic->hardware, f.hw);
  EXPECT_EQ(g_vector_set, 1) << "the cell's state";
  // Both records are put back so that the second request can be seen to leave them untouched.
  g_log.clear();
  g_vector_set = -1;
  f.app->assumeControlOfInstrHardware();
  EXPECT_TRUE(g_log.empty()) << "already the active application";
  EXPECT_EQ(g_vector_set, -1);
  mc_reset_driver_table(nullptr, nullptr);
  // Both applications let go before the second is freed here and the hardware by the fixture.
  f.app->instrHardware(nullptr);
  second->instrHardware(nullptr);
  second->free();
}

// New hardware hands a pattern editor already made the stage manager of the new hardware; the
// live display takes its settings (with its zoom) after the scan and wavelength choices are made.
TEST(InstrumentBinding, NewHardwareRebindsThePatternEditor) {
  Fixture f;
  // newInstrHardware picks by index from this shared collection, so the fixture's hardware is
  // added for the call. It lands at the end, hence an index of size minus one.
  InstrHw::instrHardwareCltn()->add(f.hw);
  const int32_t index = int32_t(InstrHw::instrHardwareCltn()->size()) - 1;
  g_log.clear();
  f.app->newInstrHardware(index);
  // Taken out again right away: the collection outlives the test, and the fixture is about to free
  // this hardware.
  InstrHw::instrHardwareCltn()->remove(f.hw);
  const auto at = [](const char* what) { return std::find(g_log.begin(), g_log.end(), what); };
  ASSERT_NE(at("setLiveDisplayParams:1"), g_log.end());
  // An entry that was not logged gives the end of the log, which is not before anything, so this
  // also fails when the scan choices were not made.
  EXPECT_LT(at("setScanTypeSelections"), at("setLiveDisplayParams:1"));
  EXPECT_NE(at("pattern:setStageControlMgr:"), g_log.end());
}

TEST(InstrumentResets, ReachTheZoomTheOtherClientsAndTheDynamicManager) {
  Fixture f;
  auto* second = rt::make<InstrApp>();
  second->labelSTR("second");
  second->instrHardware(f.hw);
  f.hw->newClientApp(second);
  f.app->instrHardware(f.hw);
  f.hw->newClientApp(f.app);
  g_log.clear();
  // Values that are not the defaults, so that finding 7 and 60 afterwards proves the reset wrote
  // them.
  af_params().a = -1;
  af_params().e = -1;
  f.app->execReset();
  EXPECT_EQ(af_params().a, 7) << "the fringe settings are back to their defaults";
  EXPECT_EQ(af_params().e, 60.0f);
  EXPECT_TRUE(logged("zoom:setImageZoomSelections"));
  // Exactly two: one from the application that was reset and one from the other client of the
  // hardware, with neither doing it twice.
  ASSERT_EQ(std::count_if(g_log.begin(), g_log.end(),
                          [](const std::string& l) { return l.find("setMaterialSelections") != std::string::npos; }),
            2);
  auto first = std::find(g_log.begin(), g_log.end(), "first:setMaterialSelections");
  auto other = std::find(g_log.begin(), g_log.end(), "second:setMaterialSelections");
  EXPECT_LT(first, other) << "the application reset comes first";
  EXPECT_TRUE(logged("dynamic:reset:0")) << "interferometer hardware: the dynamic manager resets too";

  // Resetting the data takes the hardware back.
  f.hw->newClientApp(second);
  g_log.clear();
  f.app->execResetData();
  EXPECT_EQ(f.hw->activeApp(), f.app);
  EXPECT_TRUE(logged("zoom:assumeControlOfInstrHardware"));

  // Without interferometer hardware the dynamic manager is left alone.
  auto* plain = rt::make<InstrHw>();
  f.app->instrHardware(plain);
  g_log.clear();
  f.app->reset(14);
  EXPECT_FALSE(logged("dynamic:reset:14"));
  EXPECT_EQ(f.app->sysInfoPtr(), nullptr);
  // The application has to drop this hardware before it is freed, because the fixture's destructor
  // runs only later.
  f.app->instrHardware(nullptr);
  plain->free();
  second->instrHardware(nullptr);
  second->free();
}

// Tries all 37 by 37 pairs. A family always fits its own type; beyond that only families 2 and 1
// have lists, and the rule works in one direction: family 2 drives type 3, but family 3 does not
// drive type 2.
TEST(InstrumentBinding, OneCompatibilityRuleForEveryFamily) {
  // The instruments each family drives besides its own type, as the instrument list gives them.
  const std::vector<int> profilers = {2, 3, 5, 6, 7, 11, 12, 13, 20, 22, 28, 29, 31, 34, 35};
  const std::vector<int> interferometers = {1, 4, 8, 14, 15, 17, 18, 21, 23, 24, 25, 26, 33};
  auto listed = [](const std::vector<int>& l, int t) { return std::find(l.begin(), l.end(), t) != l.end(); };
  for (int family = 0; family <= 36; ++family)
    for (int type = 0; type <= 36; ++type) {
      const bool want = family == type || (family == 2 && listed(profilers, type)) ||
                        (family == 1 && listed(interferometers, type));
      EXPECT_EQ(sys_type_compatible(family, type), want ? 1 : 0) << family << " on " << type;
    }
  // A few pairs written out, independent of the lists above: 17 and 22 are listed, 2 is not an
  // interferometer, and 19 is on neither list, so it fits only itself.
  EXPECT_EQ(sys_type_compatible(1, 17), 1);
  EXPECT_EQ(sys_type_compatible(2, 22), 1);
  EXPECT_EQ(sys_type_compatible(1, 2), 0);
  EXPECT_EQ(sys_type_compatible(2, 19), 0);
  EXPECT_EQ(sys_type_compatible(19, 19), 1);
}

TEST(InstrumentBinding, ContextFollowsWhetherTheApplicationMayDriveTheInstrument) {
  // The user's camera is 100 x 80; the instrument's, of an unknown camera type, the default.
  struct Case {
    // The family belongs to the application, the type and board to the instrument. The drive
    // depends on whether the two are compatible, the camera on the board: family 2 on type 1 gets
    // no drive (0) but still the instrument's width of 320.
    int32_t family, system_type, board;
    int32_t want_mux, want_width;
    uint32_t diagnostics = 0;
  } cases[] = {
      {2, 3, 1, 1, 320},  // a profiler on a profiler: the PZT drive and the instrument's camera
      {2, 1, 1, 0, 320},  // a profiler on an interferometer: no drive
      {1, 23, 8, 1, 320},
      {2, 3, 0, 1, 100},  // no instrument board: the user's camera
      {2, 3, 1, 1, 100, 0x800},  // generated data in place of frames: the user's camera
      {2, 3, 1, 1, 320, 0x400},  // another debug option: the instrument's
  };
  // Adds the two cells the user's camera size is read from. Without them a width of 100 could not
  // be told from the instrument's.
  auto user_camera = [](App* app) {
    for (auto [ident, v] : {std::pair{"P_CAMERA_SIZE_X", 100.0}, std::pair{"P_CAMERA_SIZE_Y", 80.0}}) {
      auto* c = rt::make<NumPC>();
      c->identSTR(ident);
      c->number(v);
      app->addParam(c);
    }
  };
  for (const Case& c : cases) {
    Fixture f;
    user_camera(f.app);
    f.app->family = c.family;
    // The record offers drive 1 in every row, so a 0 in the application comes from the
    // compatibility rule and not from the record.
    f.si.system_type = c.system_type, f.si.board_type = c.board, f.si.rampMux = 1;
    startupSettings.diagnosticsEnabled = c.diagnostics != 0;
    startupSettings.diagnosticOptions = c.diagnostics;
    f.app->instrHardware(f.hw);
    f.app->setInstrContext();
    // The startup settings are global. They are put back straight after the one call that needs
    // them, ahead of the checks.
    resetStartupOptions();
    SCOPED_TRACE(std::to_string(c.family) + " on " + std::to_string(c.system_type) + " debug " + std::to_string(c.diagnostics));
    EXPECT_EQ(f.app->rampMux(), c.want_mux);
    // Also asks through the message table, where the same value has to come out.
    EXPECT_EQ(f.app->perform(rt::sel<"rampMux">).integer(), c.want_mux) << "asked by name";
    EXPECT_EQ(f.app->camera().width, c.want_width);
    EXPECT_EQ(f.app->cameraState().context, 2) << "data come from the instrument";
    EXPECT_EQ(f.app->cameraState().liveData, 1);
    EXPECT_TRUE(logged("editor:newContext"));
  }
  // No hardware is bound here: no drive, context 0, and the user's camera.
  Fixture f;
  user_camera(f.app);
  f.app->setInstrContext();
  EXPECT_EQ(f.app->rampMux(), 0);
  EXPECT_EQ(f.app->cameraState().context, 0);
  EXPECT_EQ(f.app->camera().width, 100) << "the user's camera";
}

TEST(InstrumentBinding, TheApplicationMakesItsCalibratorAndHandsItTheInstrument) {
  // Of the calibrator classes this program has, which each family makes (the others make none).
  sysInfo seen{};
  // Only this record is passed to createCalibrator; no hardware object is involved in this first
  // part.
  seen.board_type = 8;
  const struct {
    const char* family;
    int32_t last, chosen;
    const char* want;
  } rows[] = {{"OrvaneApp", 1, 1, "OrvaneCal"},  {"OrvaneApp", 14, 0, "OrvaneCal"}, {"KVLApp", 3, 0, "OrvaneCal"},
              {"VexorApp", 1, 0, "OrvaneCal"},   {"VexorApp", 3, 3, "VexorCal"},   {"OrvaneApp", 14, 14, "TarnCal"},
              {"OrvaneApp", 1, 17, "PeraluxCal"}, {"FTPApp", 16, 16, "FTPCal"},   {"FTPApp", 0, 0, "FTPCal"},
              {"VexorApp", 16, 0, "FTPCal"},     {"App2", 1, 1, nullptr}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.family) + " " + std::to_string(r.last) + "/" + std::to_string(r.chosen));
    auto* app = static_cast<App*>(rt::class_named(r.family)->create());
    rt::Object* cal = app->createCalibrator(r.last, r.chosen, &seen, nullptr);
    // Two null strings compare equal here, so the row without a calibrator goes through the same
    // line.
    EXPECT_STREQ(cal ? cal->isA()->name() : nullptr, r.want);
    if (cal) cal->free();
    app->free();
  }
  // A CAN profiler with a zoom changer: the zoom microscope's calibrator and its panel.
  seen.zoom = 2;
  for (int32_t type : {0, 22, 31}) {
    auto* app = static_cast<App*>(rt::class_named("VexorApp")->create());
    rt::Object* cal = app->createCalibrator(type, type, &seen, nullptr);
    EXPECT_STREQ(cal ? cal->isA()->name() : nullptr, "VexorCal2") << type;
    // The panel is asked for by name, and its class is checked as well, since the zoom changer
    // calls for another panel too.
    rt::Object* panel = cal ? cal->perform(rt::sel<"cntrlr">).obj() : nullptr;
    EXPECT_STREQ(panel ? panel->isA()->name() : nullptr, "VexorCalCntrlr2") << type;
    if (cal) cal->free();
    app->free();
  }
  seen.zoom = 0;

  // The instrument context: the instrument's number and aperture, its plano value cleared, no
  // calibrating until instrument data are shown.
  Fixture f;
  f.app->family = 1;
  f.si.system_type = 1, f.si.board_type = 1, f.si.rampMux = 1, f.si.sysSerial = 7;
  auto* cal = static_cast<OrvaneCal*>(OrvaneCal::newFrom(OrvaneCal::staticClass(), f.app));
  f.app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
  // The calibrator starts with a number, a calibration and permission to calibrate. Otherwise the
  // cleared resolution and the withdrawn permission below could simply be its initial state.
  cal->instrumentIdPztDrive(7, 1);
  cal->panel()->resolutionSet(0.002f);
  cal->canCalibrate(1);
  f.app->instrHardware(f.hw);
  f.app->setInstrContext();
  EXPECT_EQ(cal->instrumentId(), 7);
  EXPECT_EQ(cal->aperture(), 1);
  EXPECT_EQ(cal->panel()->selectionSTR(), "Lg Aperture");
  EXPECT_EQ(cal->resolution(), 0.0f) << "the context clears the aperture's calibration";
  EXPECT_EQ(cal->canCalibrate(), 0);
  // Without hardware the next context sets number and aperture to -1, so the old instrument's
  // values do not linger.
  f.app->instrHardware(nullptr);
  f.app->setInstrContext();
  EXPECT_EQ(cal->instrumentId(), -1);
  EXPECT_EQ(cal->aperture(), -1);
  // The real calibrator is taken out before it is freed, or the application would still point at
  // it when the fixture ends.
  f.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  cal->free();

  // A profiler application on an interferometer of another type still drives it through an
  // interferometer calibrator: the instrument's number and its PZT drive.
  Fixture p;
  // Type 1 is not on the profilers' list, and with a probe as calibrator the same pair gets no
  // drive in the test above. Here the calibrator is a real OrvaneCal, and the drive is 1.
  p.app->family = 2;
  p.si.system_type = 1, p.si.board_type = 1, p.si.rampMux = 1, p.si.sysSerial = 5;
  auto* pcal = static_cast<OrvaneCal*>(OrvaneCal::newFrom(OrvaneCal::staticClass(), p.app));
  p.app->instrumentParts(pcal, nullptr, nullptr, nullptr, nullptr);
  p.app->instrHardware(p.hw);
  p.app->setInstrContext();
  EXPECT_EQ(pcal->instrumentId(), 5);
  EXPECT_EQ(pcal->aperture(), 1);
  EXPECT_EQ(p.app->rampMux(), 1);
  p.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  pcal->free();

  // The zoom interferometer's calibrator: the context hands it the instrument and its zoom steps.
  Fixture t;
  t.app->family = 1;
  t.si.system_type = 14, t.si.board_type = 1, t.si.sysSerial = 9;
  // The rest of the array is zero from the fixture, so two steps are defined and the panel must
  // offer two selections.
  t.si.nomMags[0] = 1, t.si.nomMags[1] = 2.5;
  auto* tarn = TarnCal::newFrom(TarnCal::staticClass(), t.app);
  t.app->instrumentParts(tarn, nullptr, nullptr, nullptr, nullptr);
  t.app->instrHardware(t.hw);
  t.app->setInstrContext();
  EXPECT_EQ(tarn->instrumentId(), 9);
  ASSERT_NE(tarn->stepPanel(), nullptr);
  EXPECT_EQ(tarn->stepPanel()->nSelections(), 2u);
  EXPECT_EQ(tarn->canCalibrate(), 0);
  t.app->instrHardware(nullptr);
  t.app->setInstrContext();
  EXPECT_EQ(tarn->instrumentId(), -1);
  // Losing the instrument empties the step list along with the number.
  EXPECT_EQ(tarn->stepPanel()->nSelections(), 0u);
  t.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  tarn->free();
}

TEST(InstrumentBinding, RecordsAndTheirRefusals) {
  Fixture f;
  // Starts as a non-null address so that finding null after a refusal shows the call cleared it.
  void* record = &f;
  auto refusal = [](rt::CharString* m) {
    std::string s = m ? m->str() : "";
    if (m) m->free();
    return s;
  };
  EXPECT_EQ(refusal(f.app->getSysInfoPtr(&record)), " There is no active instrument. ");
  EXPECT_EQ(record, nullptr);
  // 781 is the number for no instrument at all; 610, further down, is for an instrument of another
  // kind.
  EXPECT_EQ(f.app->checkInstrumentIsInterfHw(), 781);
  // The form without an argument answers the record itself. On refusal it leaves the message in
  // the application and raises the abort flag, which the test then has to clear by hand.
  EXPECT_EQ(f.app->getSysInfoPtr(), nullptr);
  EXPECT_STREQ(f.app->errorMessageSTR(), " There is no active instrument. ");
  EXPECT_EQ(userAbortFlag, 1) << "the running operation stops";
  userAbortFlag = 0;

  // Any object that is not interferometer hardware will do, and a probe is at hand.
  f.app->instrHardware(f.app->zoom);  // hardware that is no interferometer
  EXPECT_EQ(refusal(f.app->getMcInfoPtr(&record)), " Active instrument is not an interferometer. ");
  EXPECT_EQ(f.app->checkInstrumentIsInterfHw(), 610);

  f.app->instrHardware(f.hw);
  EXPECT_EQ(refusal(f.app->getSysInfoPtr(&record)), "");
  EXPECT_EQ(record, &f.si);
  // The fixture's zeroed record has no motion controller, so this is refused although the hardware
  // is accepted. The address left by the call before must be cleared again.
  EXPECT_EQ(refusal(f.app->getMcInfoPtr(&record)), " There is no active motion controller. ");
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(refusal(f.app->getFtpInfoPtr(&record)), " Active instrument is not an FTP. ");
  EXPECT_EQ(f.app->getFtpInfoPtr(), nullptr);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  EXPECT_EQ(f.app->checkInstrumentIsInterfHw(), 0);
}

TEST(InstrumentBinding, InstrumentNameAndObjectiveCells) {
  Fixture f;
  StrPC* name = StrPC::newCapacity(StrPC::staticClass(), 100);
  name->identSTR("A_INSTRUMENT_NAME");
  f.app->addAttrib(name);
  f.app->setInstrumentNameAttrCell();
  EXPECT_STREQ(name->string(), "None");
  f.app->instrHardware(f.hw);
  f.app->setInstrumentNameAttrCell();
  // An instrument whose name is null gives an empty text, unlike "None" for no instrument.
  EXPECT_STREQ(name->string(), "") << "an instrument without a name";
  std::string hundred(100, 'n');
  // Index 79 is the last of the 80 characters that are kept. Marking it shows a cut one character
  // too early, which a row of equal letters would show only by its length. The cell has room for
  // 100, so the limit is not the cell's.
  hundred[79] = 'L';
  f.si.instrName = hundred.data();
  f.app->setInstrumentNameAttrCell();
  EXPECT_EQ(std::string(name->string()), hundred.substr(0, 80));
  // The string is destroyed before the fixture, so the record must not keep pointing into it.
  f.si.instrName = nullptr;

  // An edited objective goes to a calibrator that selects by name; an aperture to none.
  StrPC* objective = StrPC::newCapacity(StrPC::staticClass(), 20);
  objective->identSTR("P_OBJECTIVE");
  objective->string("50X");
  f.app->addParam(objective);
  StrPC* aperture = StrPC::newCapacity(StrPC::staticClass(), 20);
  aperture->identSTR("P_APERTURE");
  aperture->string("f/2");
  f.app->addParam(aperture);
  g_log.clear();
  f.app->updateBecause(objective, rt::sel<"changed">);
  EXPECT_TRUE(logged("cal:selectSysObjSTR:50X"));
  g_log.clear();
  f.app->updateBecause(aperture, rt::sel<"changed">);
  // front() is evaluated only when the check fails, which is when the log has an entry to show.
  EXPECT_TRUE(g_log.empty()) << g_log.front();
}

// What the user picks on the calibrator's panel shows in the application's "Objective:" or
// "Aperture:" cell: a step of the gauge's magnification changer (each step's field of view) and
// either aperture of the interferometer, whose PZT drives the ramps from then on, but only while an
// interferometer is bound; the other cell keeps its text.
TEST(InstrumentChanges, ThePanelsSelectionShowsInTheObjectiveOrApertureCell) {
  // Texts start as "before", so a cell that must not be written is recognised by keeping it. In
  // the gauge row the context already writes the first step, 65 mm, and the press moves on to the
  // second, 35 mm.
  struct Row {
    const char* name;
    bool gauge, hardware;
    const char* objective;  // after the context, after the press
    const char* objectivePressed;
    const char* aperturePressed;
    int32_t muxPressed;
  } rows[] = {
      {"gauge's changer", true, true, " 65 mm FOV ", " 35 mm FOV ", "before", 0},
      {"interferometer's aperture", false, true, "before", "before", "Lg Aperture", 1},
      {"aperture, instrument gone", false, false, "before", "before", "Lg Aperture", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Fixture f;
    f.app->family = 1;
    // The record offers no drive at first, so the 1 expected after the press on the interferometer
    // comes from the chosen aperture.
    f.si.system_type = 1, f.si.board_type = 1, f.si.rampMux = 0, f.si.sysSerial = 7;
    f.si.nomMags[0] = 1, f.si.nomMags[1] = 1.7;
    StrPC* cells[2] = {};
    const char* idents[2] = {"P_OBJECTIVE", "P_APERTURE"};
    for (int i = 0; i < 2; ++i) {
      cells[i] = StrPC::newCapacity(StrPC::staticClass(), 20);
      cells[i]->identSTR(idents[i]);
      cells[i]->string("before");
      f.app->addParam(cells[i]);
    }
    auto* gain = rt::make<NumPC>();
    gain->identSTR("P_RAMP_GAIN");
    // A value the record does not hold, so the check can tell a gain that was written (0) from one
    // left alone (77).
    gain->number(77);
    f.app->addParam(gain);
    InterfCal* cal = r.gauge ? static_cast<InterfCal*>(FTPCal::newFrom(FTPCal::staticClass(), f.app))
                             : static_cast<InterfCal*>(OrvaneCal::newFrom(OrvaneCal::staticClass(), f.app));
    // The calibrator's changes reach the application only as a dependent, and that is the path
    // from the press to the cells.
    cal->addDependent(f.app);
    // The editor probe is kept so that its newContext can be seen after the press.
    f.app->instrumentParts(cal, f.app->editor, nullptr, nullptr, nullptr);
    f.app->instrHardware(f.hw);
    f.app->setInstrContext();
    EXPECT_STREQ(cells[0]->string(), r.objective);
    EXPECT_STREQ(cells[1]->string(), "before");
    // Taken away after the context is made: the calibrator still has its apertures and the cell is
    // still written, but neither drive nor gain may change.
    if (!r.hardware) f.app->instrHardware(nullptr);
    g_log.clear();
    cal->perform(rt::sel<"nextSelection">);  // the panel button's press
    EXPECT_STREQ(cells[0]->string(), r.objectivePressed);
    EXPECT_STREQ(cells[1]->string(), r.aperturePressed);
    EXPECT_TRUE(logged("editor:newContext"));
    EXPECT_EQ(logged("setScanLengthSelections"), r.gauge) << "the scan lengths follow the objective";
    EXPECT_EQ(f.app->rampMux(), r.muxPressed);
    EXPECT_EQ(gain->number(), r.hardware && !r.gauge ? 0 : 77) << "the ramp gain of the new drive (none here)";
    f.app->instrHardware(nullptr);
    f.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    // Undone before the calibrator is freed, in reverse order of the setup.
    cal->removeDependent(f.app);
    cal->free();
  }
}

// The mask editor made on first use loads the masks and fiducials its cells name, and the maps
// that hear its changes are registered with it.
TEST(MaskEditorBinding, AutoLoadsItsFilesAndTellsTheMaps) {
  Options options;
  // Kept to be put back at the end, since the setting is global.
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;  // as in a script: no box, no wait
  TempDir dir;
  const std::string corpus = std::string(TS_TEST_DATA) + "/fuzz/fuzz_mask_files/";
  TempDir::write(dir / "masks.mas", TempDir::read(corpus + "masks.mas"));
  TempDir::write(dir / "fiducials.fid", TempDir::read(corpus + "fiducials.fid"));
  // Written to the working directory, for the row whose directory cell is empty. It lies outside
  // the temporary directory, so it has to be removed by hand at the end.
  TempDir::write("cwd_masks.mas", TempDir::read(corpus + "masks.mas"));
  struct Case {
    // The two switches say what is to be loaded, the next two what must then be there. In the last
    // row both are asked for and neither is loaded.
    std::string masksDir, masksFile;
    bool masks, fiducials;
    bool masksLoaded, fiducialsLoaded;
    std::string error;  // the reported text, empty for none
  } cases[] = {
      {dir.path(), "masks.mas", true, true, true, true, ""},
      // The directory as the instrument's own systems write it, with its backslash.
      {dir.path() + "\\", "masks.mas", true, false, true, false, ""},
      {"", "cwd_masks.mas", true, false, true, false, ""},
      {dir.path(), "masks.mas", false, true, false, true, ""},
      {dir.path(), "masks.mas", false, false, false, false, ""},
      // A masks file that fails keeps the fiducials from loading.
      {dir.path(), "gone.mas", true, true, false, false,
       " Error loading masks file \n     " + (dir / "gone.mas") + " \n Cannot open file. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.masksDir + " " + c.masksFile);
    App* app = build("App");
    ASSERT_NE(app, nullptr);
    // ASSERT_NE returns only from this lambda, so the test itself goes on after an unknown ident,
    // with the failure recorded.
    auto text = [app](const char* ident, const std::string& t) {
      ParamCell* cell = app->valueCellWithIdent(ident);
      ASSERT_NE(cell, nullptr) << ident;
      cell->perform(rt::sel<"string:">, t.c_str());
    };
    auto flag = [app](const char* ident, bool on) { static_cast<BoolPC*>(app->valueCellWithIdent(ident))->state(on); };
    text("P_MASKS_DIR", c.masksDir);
    text("P_MASKS_FILE", c.masksFile);
    text("P_FIDUCIALS_DIR", dir.path());
    text("P_FIDUCIALS_FILE", "fiducials.fid");
    flag("P_AUTO_LOAD_MASKS", c.masks);
    flag("P_AUTO_LOAD_FIDUCIALS", c.fiducials);
    // Cleared last, so that an error number found afterwards comes from making the editor and not
    // from filling the cells.
    app->errorNum(0);
    app->createMaskEditor();
    auto* editor = static_cast<MaskEditor*>(app->windows().maskEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->numFiguresAvailable() > 0, c.masksLoaded);
    // Counts the points over all groups; a group may answer null. Each array is handed over to the
    // caller: dm_free_flt_pnt2_ary releases its contents and delete the structure itself.
    int32_t fiducials = 0;
    for (int32_t g = 0; g < editor->getNumFiducialGroups(); ++g)
      if (flt_pnt2_ary* a = editor->getFiducialCoordsForGroup(g)) {
        fiducials += a->count;
        dm_free_flt_pnt2_ary(a);
        delete a;
      }
    EXPECT_EQ(fiducials > 0, c.fiducialsLoaded);
    EXPECT_EQ(app->errorNum(), c.error.empty() ? 0 : -1);
    if (!c.error.empty()) {
      EXPECT_EQ(std::string(app->errorMessageSTR()), c.error);
    }

    // A change of the masks makes both maps stale; a freed editor has no dependents left.
    DataCell* maps[] = {app_cells::find_data_cell(app, "D_REF_TST_MAT"), app_cells::find_data_cell(app, "D_PH_TST_MAT")};
    for (DataCell* m : maps) {
      ASSERT_NE(m, nullptr);
      // Set to fresh first, or a map that was stale from the start would pass without hearing
      // anything.
      m->dataStale(0);
    }
    editor->changed();
    for (DataCell* m : maps) EXPECT_EQ(m->dataStale(), 1) << m->identSTR();
    app->freeMaskEditor();
    // The application must forget the editor as well as free it.
    EXPECT_EQ(app->windows().maskEditor, nullptr);
    app->free();
  }
  std::remove("cwd_masks.mas");
  interactiveMode = interactive;
}

}  // namespace app_instrument_test
