// The application's zoom and turret reactions and its field of view: the light level asked for
// after a motorised zoom move or a turret move only when its switch is on, a failed turret read
// shown and nothing else, a new zoom reaching the calibrator, the mask editor and the views, and
// the field of view from the camera mode, the camera's input mode and the resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_fixture.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "masks/point_f.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "core/errors.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {
std::vector<std::string> g_calls;
bool called(const std::string& what) {
  for (const auto& c : g_calls)
    if (c == what) return true;
  return false;
}
}  // namespace

// A calibrator, mask editor or zoom manager that notes what it is told.
class OpticsProbe : public rt::Object {
  TS_OBJECT(OpticsProbe)
 public:
  OpticsProbe() = default;
  OpticsProbe(const OpticsProbe&) = delete;
  static OpticsProbe* as(const char* role) {
    auto* p = rt::make<OpticsProbe>();
    p->role = role;
    return p;
  }
  OpticsProbe* note(const std::string& what) {
    g_calls.push_back(role + ":" + what);
    return this;
  }
  OpticsProbe* newContext() { return note("newContext"); }
  OpticsProbe* newTurretPos(int32_t p) { return note("newTurretPos:" + std::to_string(p)); }
  OpticsProbe* userUpdateZoom() { return note("userUpdateZoom"); }
  float resolution() const { return res; }
  float getZoomMag() const { return mag; }
  void updateBecause(rt::Object*, rt::Sel aspect) override { note(std::string("heard ") + aspect.name()); }
  std::string role;
  float res = 0, mag = 0;
};

TS_CLASS(OpticsProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("newContext", newContext),
         TS_OP("newTurretPos:", newTurretPos), TS_OP("userUpdateZoom", userUpdateZoom),
         TS_OP("resolution", resolution), TS_OP("getZoomMag", getZoomMag));

// An application with the two light-level switches and a camera-mode choice; the light level it
// is asked for is noted, not set.
class OpticsApp : public App {
  TS_OBJECT(OpticsApp)
 public:
  OpticsApp() {
    zoomLLC = rt::make<BoolPC>();
    zoomLLC->identSTR("P_ZOOM_LLC");
    turretLLC = rt::make<BoolPC>();
    turretLLC->identSTR("P_TURRET_LLC");
    cameraMode = SelPC::withEntries("P_CAMERA_MODE", "Camera Mode:", {{0x121, "M1/2"}, {0x131, "M1/3"}, {0x100, "None"}});
    cameraMode->selectionKey(0x121);
    for (ParamCell* p : std::initializer_list<ParamCell*>{zoomLLC, turretLLC, cameraMode}) addParam(p);
    cal = OpticsProbe::as("cal");
    editor = OpticsProbe::as("editor");
    zoom = OpticsProbe::as("zoom");
    instrumentParts(cal, editor, nullptr, zoom, nullptr);
  }
  OpticsApp(const OpticsApp&) = delete;
  OpticsApp* adjustLightLevelNoted(int32_t how) {
    g_calls.push_back("app:adjustLightLevel:" + std::to_string(how));
    return this;
  }
  void terminate() override {
    for (OpticsProbe* p : {cal, editor, zoom}) p->free();
    App::terminate();
  }
  BoolPC *zoomLLC, *turretLLC;
  SelPC* cameraMode;
  OpticsProbe *cal, *editor, *zoom;
};

TS_CLASS(OpticsApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("adjustLightLevel:", adjustLightLevelNoted));

namespace {

struct Optics {
  Optics() {
    g_calls.clear();
    userAbortFlag = 0;
    std::memset(&si, 0, sizeof si);
    app = rt::make<OpticsApp>();
    hw = InterfHw::withSysInfo(nullptr, &si);
    app->instrHardware(hw);
  }
  ~Optics() {
    app->instrHardware(nullptr);
    app->free();
    hw->free();
  }
  Optics(const Optics&) = delete;
  Optics& operator=(const Optics&) = delete;
  sysInfo si;
  OpticsApp* app;
  InterfHw* hw;
};

}  // namespace

TEST(Optics, AMotorisedZoomMoveAsksForLightOnlyWithItsSwitchAndAZoom) {
  struct Case {
    int32_t id;
    bool llc;
    bool adjusts;
  } cases[] = {{3, true, true}, {-2, true, false}, {3, false, false}, {0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.llc ? " on" : " off"));
    Optics o;
    o.app->zoomLLC->state(c.llc);
    // The zoom manager tells the application by name after its move.
    o.app->perform(rt::sel<"motorizedZoomChangedTo:">, c.id);
    EXPECT_EQ(called("app:adjustLightLevel:1"), c.adjusts);
  }
}

TEST(Optics, ATurretReadThatFailsIsShownAndNothingElseHappens) {
  Optics o;
  RecordingHost host;
  o.si.turret = 1;
  o.si.board_type = 3;  // neither the board that reads the turret motor nor a CAN instrument
  o.app->turretLLC->state(true);
  o.app->updateTurretPosition();
  const std::string shown = std::string("confirm:") + messageText(errorNumToMessage(ERR_WRONG_INSTR_BOARD));
  EXPECT_TRUE(host.has(shown)) << (host.calls.empty() ? "nothing shown" : host.calls.front());
  EXPECT_TRUE(g_calls.empty()) << g_calls.front();
  // Without a turret nothing is read.
  host.calls.clear();
  o.si.turret = 0;
  o.app->updateTurretPosition();
  EXPECT_TRUE(host.calls.empty());
}

TEST(Optics, ANewZoomReachesTheCalibratorTheEditorAndTheViews) {
  Optics o;
  auto* view = OpticsProbe::as("view");
  o.app->addDependent(view);
  o.app->newImageZoom();
  const std::vector<std::string> expected{"cal:newContext", "editor:newContext", "view:heard newImageZoom"};
  EXPECT_EQ(g_calls, expected);
  o.app->removeDependent(view);
  view->free();
  g_calls.clear();
  o.app->perform(rt::sel<"userUpdateZoom">);
  EXPECT_TRUE(called("zoom:userUpdateZoom"));
}

TEST(Optics, FieldOfViewFromCameraModeInputModeAndResolution) {
  struct Case {
    const char* name;
    int32_t key;
    float mag, res;
    float x, y;
  } cases[] = {
      {"key 0x121, 640 x 480, resolution 2", 0x121, 1, 2, 640, 480},
      {"no zoom magnification", 0x121, 0, 2, 0, 0},
      {"undersample 0", 0x100, 1, 2, 0, 0},
      {"undersample 3: 640 / 3 and 480 / 3 in integers", 0x131, 1, 2.5f, 2.5f * 213, 2.5f * 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Optics o;
    o.si.modeSizes[1][0] = 640, o.si.modeSizes[1][1] = 480;
    o.app->cameraMode->selectionKey(c.key);
    o.app->zoom->mag = c.mag;
    o.app->cal->res = c.res;
    auto* fov = static_cast<PointF*>(o.app->perform(rt::sel<"getFieldOfView">).obj());
    ASSERT_NE(fov, nullptr);
    EXPECT_EQ(fov->x(), c.x);
    EXPECT_EQ(fov->y(), c.y);
    fov->free();
  }
  // Without an instrument the field is (0, 0) too.
  Optics o;
  o.app->instrHardware(nullptr);
  o.app->zoom->mag = 1, o.app->cal->res = 2;
  auto* fov = static_cast<PointF*>(o.app->getFieldOfView());
  EXPECT_EQ(fov->x(), 0.0f);
  fov->free();
}

TEST(Optics, IntensityAveragingOffInPhaseAndSnapFringeModes) {
  App* app = rt::make<App>();
  auto* count = rt::make<NumPC>();
  count->identSTR("P_INTENS_AVG_CNT");
  SelPC* mode = SelPC::withEntries("P_ACQUISITION_MODE", "Acquisition Mode:", {{0, "Phase"}, {2, "Scan"}, {3, "Intens"}, {8, "Snap Fringe"}});
  app->addParam(count);
  app->addParam(mode);
  for (auto [key, enabled] : {std::pair{0, false}, {2, true}, {3, true}, {8, false}}) {
    SCOPED_TRACE(key);
    mode->selectionKey(key);
    // Reached from the acquisition-mode change, which sends it by name.
    app->perform(rt::sel<"setIntensAvgCtrlStatus">);
    EXPECT_EQ(count->isEnabled() != 0, enabled);
  }
  app->free();
}
