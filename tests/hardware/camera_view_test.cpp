// The live camera view over the simulated camera on a headless screen: what the window shows
// against the camera's known frame, how often the keyboard is looked at, the light keys and the
// end of the view.
#include <dlfcn.h>

#include <functional>
#include <vector>

#include "app/app.h"
#include "instrument/board_link.h"
#include "instrument/boards/vktr_board.h"
#include "sim/sim_board.h"
#include "core/record_alloc.h"
#include "camera_view_fixture.h"
#include "recording_host.h"
#include "instrument/motion/motion.h"
#include "runtime/class_def.h"
#include "support/rt_errors.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_window.h"

// The application's zoom manager as Align View sees it: its binding, and whether the zoom
// control was made to follow the hardware.
class ZoomProbe : public rt::Object {
  TS_OBJECT(ZoomProbe)
 public:
  int32_t getImageZoomBinding() const { return binding; }
  ZoomProbe* setImageZoomCtrlToMatchHardware() { return ++matched, this; }
  int32_t binding = 0;
  int matched = 0;
};
TS_CLASS(ZoomProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getImageZoomBinding", getImageZoomBinding),
         TS_OP("setImageZoomCtrlToMatchHardware", setImageZoomCtrlToMatchHardware));

// The calibrator as Align View sees it: the objectives it is told of, counted from 0.
class TurretProbe : public rt::Object {
  TS_OBJECT(TurretProbe)
 public:
  TurretProbe* newTurretPos(int32_t objective) { return positions.push_back(objective), this; }
  std::vector<int32_t> positions;
};
TS_CLASS(TurretProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("newTurretPos:", newTurretPos));

// A dependent of the application that counts its announcements of new data.
class NewDataProbe : public rt::Object {
  TS_OBJECT(NewDataProbe)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { count += aspect == rt::Sel(rt::sel<"newData">); }
  int count = 0;
};
TS_CLASS(NewDataProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

namespace camera_view_test {
namespace {

using camview::g_polls;

// The motion controller's position reports as the driver is told them.
std::vector<std::string> g_reports;
int reports_on(mcInfo*) { return g_reports.push_back("on"), 0; }
int reports_off(mcInfo*) { return g_reports.push_back("off"), 0; }

TEST_F(CameraViewTest, WithoutLiveVideoNothingIsShown) {
  si()->acqRunning = 0;
  const double before = clock()->now();
  EXPECT_EQ(CameraView::showLive(nullptr, si()), 0);
  EXPECT_TRUE(g_polls.empty());
  EXPECT_EQ(clock()->now(), before) << "no frame was read";
  si()->acqRunning = 1;
  si()->cameraType = 0;
  EXPECT_EQ(CameraView::showLive(nullptr, si()), 0);
  EXPECT_TRUE(g_polls.empty());
}

TEST_F(CameraViewTest, EveryFrameIsTheCameraFrameThroughTheGreyLevelsWithSaturationRed) {
  const int hidden = Cursor::hiddenCount();
  script({[&] {
            EXPECT_EQ(mismatchesAgainstFrame(), 0);
            EXPECT_EQ(Cursor::hiddenCount(), hidden + 1);
          },
          [this] { screen.press(win::VK_RETURN); }});
  EXPECT_EQ(CameraView::showLive(nullptr, si()), 0);
  EXPECT_EQ(g_polls.size(), 2u);
  EXPECT_GT(checkedPixels_, 300 * 200);
  EXPECT_GT(redPixels_, 0) << "the stuck pixels are in the visible part";
  // The window has gone and the pointer is back.
  EXPECT_EQ(Cursor::hiddenCount(), hidden);
  EXPECT_FALSE(viewShown());
}

TEST_F(CameraViewTest, EventsAreLookedAtEveryTenthOfTheCameraRate) {
  struct Case {
    double rate;
    int frames_between;  // rate / 10 truncated, plus one
  } cases[] = {{30, 4}, {29.9, 3}, {9, 1}, {100, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    si()->camera_rate = c.rate;
    g_polls.clear();
    script({[] {}, [] {}, [this] { screen.press(' '); }});
    CameraView::showLive(nullptr, si());
    ASSERT_EQ(g_polls.size(), 3u);
    // The simulated camera delivers one live frame per read, 1/30 s apart.
    EXPECT_NEAR((g_polls[1] - g_polls[0]) * 30, c.frames_between, 1e-6);
    EXPECT_NEAR((g_polls[2] - g_polls[1]) * 30, c.frames_between, 1e-6);
  }
}

TEST_F(CameraViewTest, KeysSetTheLightAndEscapeEnds) {
  // The light source's range 0..1000 counts, 0 percent at the top count (the scale runs down).
  useLedLight(0, 1000);
  struct Case {
    std::function<void(present::HeadlessPresenter&)> keys;
    int count;  // the count written last
  } cases[] = {
      {[](auto& s) { s.press('5'); }, 500},
      {[](auto& s) { s.press('0'); }, 0},
      {[](auto& s) { s.press('1'); }, 900},
      {[](auto& s) { s.press('3'), s.press(win::VK_MULTIPLY); }, 700 - 10},
      {[](auto& s) { s.press('3'), s.press(win::VK_DIVIDE); }, 700 + 10},
      {[](auto& s) { s.press('3'), s.press(win::VK_ADD); }, 700 - 2},
      {[](auto& s) { s.press('3'), s.press(win::VK_SUBTRACT); }, 700 + 2},
  };
  for (const Case& c : cases) {
    camview::g_led_writes.clear();
    script({[&] { c.keys(screen); }, [this] { screen.press(win::VK_ESCAPE); }});
    CameraView::showLive(nullptr, si());
    ASSERT_FALSE(camview::g_led_writes.empty());
    EXPECT_EQ(camview::g_led_writes.back(), c.count);
  }
}

// The area-of-interest camera: its box in image pixels (a quarter of the camera's area-of-interest
// origin), moved by the arrow keys inside the image, stored back times four at the end; the light
// dimmed for the small mode and the kept mode and light restored.
TEST_F(CameraViewTest, AreaOfInterestBoxSnapsToFourAndStaysInside) {
  useLedLight(0, 1000);
  using P = present::HeadlessPresenter;
  struct Case {
    const char* name;
    int slot, acqSlot, x, y;
    std::function<void(P&)> keys;
    windowInfo box;  // where the box is drawn first
    int endX, endY;
  } cases[] = {
      {"slot 3 from 1023, not moved", 3, 1, 1023, 401, [](P&) {}, {255, 100, 128, 128}, 1020, 400},
      {"right by one, down by ten with Shift", 3, 1, 40, 40,
       [](P& s) { s.press(win::VK_RIGHT), s.key(win::VK_SHIFT, true), s.press(win::VK_DOWN), s.key(win::VK_SHIFT, false); },
       {10, 10, 128, 128}, 44, 80},
      {"held at the top left corner", 3, 1, 0, 0, [](P& s) { s.press(win::VK_LEFT), s.press(win::VK_UP); },
       {0, 0, 128, 128}, 0, 0},
      {"held at the right edge", 3, 1, 4 * 510, 0, [](P& s) { s.press(win::VK_RIGHT), s.press(win::VK_RIGHT), s.press(win::VK_RIGHT); },
       {510, 0, 128, 128}, 4 * 512, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The simulated camera has no mode in slot 3: the restart at the end failed, start again.
    si()->liveModeSlot = 0;
    ASSERT_EQ(fg_set_live(si(), 1), 0);
    si()->cameraType = 9;
    si()->liveModeSlot = int8_t(c.slot);
    si()->acqModeSlot = int8_t(c.acqSlot);
    si()->aoiOriginX = int16_t(c.x);
    si()->aoiOriginY = int16_t(c.y);
    camview::g_led_writes = {90};
    script({[&] {
              EXPECT_EQ(mismatchesAgainstFrame(&c.box), 0);
              EXPECT_GT(outlinePixels_, 0);
              c.keys(screen);
            },
            [this] { screen.press(win::VK_ESCAPE); }});
    CameraView::showLive(nullptr, si());
    EXPECT_EQ(si()->aoiOriginX, c.endX);
    EXPECT_EQ(si()->aoiOriginY, c.endY);
    EXPECT_EQ(si()->liveModeSlot, c.slot);
    // 90 counts kept; the small mode's light is trunc(5 sqrt(10 x 90)) = 150; then 90 again.
    ASSERT_GE(camview::g_led_writes.size(), 3u);
    EXPECT_EQ(camview::g_led_writes[1], 150);
    EXPECT_EQ(camview::g_led_writes.back(), 90);
  }
}

TEST_F(CameraViewTest, AFixedBoxInTheHalfModeCannotBeMoved) {
  si()->cameraType = 9;
  si()->liveModeSlot = 1;  // live video in the 8-bit 320 x 240 mode, shown at half size
  ASSERT_EQ(fg_set_live(si(), 1), 0);
  si()->acqModeSlot = 4;
  si()->aoiOriginX = si()->aoiOriginY = 44;
  script({[this] { screen.press(win::VK_RIGHT), screen.press(win::VK_DOWN); }, [this] { screen.press(' '); }});
  CameraView::showLive(nullptr, si());
  EXPECT_EQ(si()->aoiOriginX, 0);
  EXPECT_EQ(si()->aoiOriginY, 768);
  EXPECT_EQ(si()->liveModeSlot, 1);
}

// The movable box dragged with the mouse: pressed at its centre, moved and released; it follows
// the pointer and is stored back times four. The second look sees it drawn at its new place.
// (The image is larger than the headless screen, so its edges cannot be reached by a drag; the
// keys' cases hold the box at them.)
TEST_F(CameraViewTest, DraggingTheBoxMovesItInsideTheImage) {
  useLedLight(0, 1000);
  struct Case {
    const char* name;
    int x, y;    // the box's image position at the start
    int dx, dy;  // the drag in screen pixels
    windowInfo moved;
  } cases[] = {
      {"down and right", 200, 150, 40, 20, {240, 170, 128, 128}},
      {"up and left", 200, 150, -60, -30, {140, 120, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    si()->liveModeSlot = 0;
    ASSERT_EQ(fg_set_live(si(), 1), 0);
    si()->cameraType = 9;
    si()->liveModeSlot = 3;
    si()->acqModeSlot = 1;
    si()->aoiOriginX = int16_t(4 * c.x);
    si()->aoiOriginY = int16_t(4 * c.y);
    const windowInfo start{int16_t(c.x), int16_t(c.y), 128, 128};
    script({[&] {
              EXPECT_EQ(mismatchesAgainstFrame(&start), 0);
              const PT o = this->root->frontLayerAt(pt_make(200, 150))->origin();
              const int px = pt_x(o) + c.x + 64, py = pt_y(o) + c.y + 64;
              screen.mouseMove(px, py);
              screen.button(present::kButtonLeft, true);
              for (int step : {1, 2}) {
                screen.advance(10);
                screen.mouseMove(px + c.dx * step / 2, py + c.dy * step / 2);
              }
              screen.advance(10);
              screen.button(present::kButtonLeft, false);
            },
            [&] {
              EXPECT_EQ(mismatchesAgainstFrame(&c.moved), 0);
              screen.press(win::VK_ESCAPE);
            }});
    CameraView::showLive(nullptr, si());
    EXPECT_EQ(si()->aoiOriginX, 4 * c.moved.x);
    EXPECT_EQ(si()->aoiOriginY, 4 * c.moved.y);
  }
}

// Align View: the application takes the hardware, the live view runs with the motion
// controller's position reports off and they come back on after; the zoom control follows the
// hardware only when the zoom is bound to it (binding 2). Without a board nothing is shown.
TEST_F(CameraViewTest, AlignViewRunsTheViewWithPositionReportsOff) {
  struct Case {
    const char* name;
    int board;
    int32_t binding;
    bool shown;
    int matched;
  } cases[] = {
      {"board, zoom bound to the hardware", 1, 2, true, 1},
      {"board, zoom of the layout", 1, 1, true, 0},
      {"no board: no view", 0, 2, false, 1},
  };
  const int saved_board = si()->board_type;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mcInfo mc{};
    mc.pos_report_top = -1;
    mc.pos_report_on = 1;  // the reports run before Align View
    mc_driver_table.enable_pos_report = reports_on;
    mc_driver_table.disable_pos_report = reports_off;
    si()->motionCtrlInfo = &mc;
    si()->board_type = c.board;
    g_reports.clear();
    auto* zoom = rt::make<ZoomProbe>();
    zoom->binding = c.binding;
    App* app = rt::make<App>();
    app->instrumentParts(nullptr, nullptr, nullptr, zoom, nullptr);
    InterfHw* hw = rig_->hardware();
    ASSERT_NE(hw, nullptr);
    app->instrHardware(hw);
    bool sawView = false;
    std::vector<std::string> during;
    script({[&] {
      sawView = viewShown();
      during = g_reports;
      screen.press(win::VK_ESCAPE);
    }});
    app->openCameraView();
    EXPECT_EQ(sawView, c.shown);
    EXPECT_EQ(hw->activeApp(), app);
    if (c.shown) {
      EXPECT_EQ(during, std::vector<std::string>{"off"});
      EXPECT_EQ(g_reports, (std::vector<std::string>{"off", "on"}));
    } else {
      EXPECT_TRUE(g_reports.empty());
    }
    EXPECT_EQ(mc.pos_report_top, -1);
    EXPECT_EQ(zoom->matched, c.matched);
    EXPECT_FALSE(viewShown());
    hw->removeClientApp(app);
    app->instrHardware(nullptr);
    app->free();
    zoom->free();
    si()->motionCtrlInfo = nullptr;
    dm_free(mc.pos_report_stack);
  }
  si()->board_type = saved_board;
  mc_reset_driver_table(nullptr, nullptr);
}

// A screen whose graphics refuse a drawing device: the live view reports "Cannot allocate
// graphic layer." once and shows nothing; in the background, where no view has a screen, it says
// nothing.
TEST_F(CameraViewTest, ARefusedDrawingLayerIsReportedOnlyOnAScreen) {
  const GpKernelHooks saved = gp_kernelHooks();
  GpKernelHooks refusing = saved;
  refusing.gopen = [](const char*, int, const char*, int, int) { return -1; };
  gp_setKernelHooks(&refusing);
  for (int background : {0, 1}) {
    SCOPED_TRACE(background ? "in the background" : "on a screen");
    gp_backgroundModeFlag = background;
    RtErrors errors;
    EXPECT_EQ(CameraView::showLive(nullptr, si()), 0);
    EXPECT_FALSE(viewShown());
    if (background) {
      EXPECT_TRUE(errors.messages().empty()) << errors.last();
    } else {
      ASSERT_EQ(errors.messages().size(), 1u);
      EXPECT_NE(errors.last().find("Cannot allocate graphic layer."), std::string::npos) << errors.last();
    }
  }
  gp_backgroundModeFlag = 0;
  gp_setKernelHooks(&saved);
}

TEST_F(CameraViewTest, AFailedGrabEndsTheViewWithThePointerBack) {
  acq("lose_live", 1);
  const int hidden = Cursor::hiddenCount();
  EXPECT_EQ(CameraView::showLive(nullptr, si()), 0);
  acq("lose_live", 0);
  EXPECT_TRUE(g_polls.empty());
  EXPECT_EQ(Cursor::hiddenCount(), hidden);
  EXPECT_FALSE(viewShown());
}

// Align View on the VKTR board (simulated, on its pseudo terminal): the instrument's light knob
// and zoom buttons give way to the view while it runs and only what gave way is switched back;
// the turret's position reaches the calibrator afterwards (or the board's refusal is shown); a
// camera of type 9 in its mode 3 announces new data.
TEST_F(CameraViewTest, AlignViewTakesTheKnobAndZoomButtonsAndReadsTheTurretAfter) {
  struct Case {
    const char* name;
    int32_t llcMode, zoomKind, nak;
    int board;  // the record's board type
    uint8_t turretAt;
    int32_t cameraType, acqSlot;
    uint8_t modeDuring, modeAfter, buttonsDuring, buttonsAfter;
    std::vector<int32_t> objectives;
    const char* error;
    int newData;
  } cases[] = {
      {"knob and motorised zoom", 3, 2, 0, 1, 3, 20, 0, 0, 3, 0, 1, {2}, nullptr, 0},
      {"the program's light, no motorised zoom", 0, 0, 0, 1, 1, 20, 0, 0, 0, 1, 1, {0}, nullptr, 0},
      {"the knob does not give way (refused three times)", 3, 0, 3, 1, 2, 20, 0, 3, 3, 1, 1, {1}, nullptr, 0},
      {"camera 9 in mode 3", 0, 0, 0, 1, 1, 9, 3, 0, 0, 1, 1, {0}, nullptr, 1},
      {"camera 9 in mode 2", 0, 0, 0, 1, 1, 9, 2, 0, 0, 1, 1, {0}, nullptr, 0},
      {"a board without the turret motor", 0, 0, 0, 3, 1, 20, 0, 0, 0, 1, 1, {},
       " Invalid operation for this instrument. ", 0},
  };
  const int savedBoard = si()->board_type, savedCamera = si()->cameraType, savedSlot = si()->acqModeSlot;
  const int32_t savedTurret = si()->turret, savedZoom = si()->zoom;
  const std::string savedComm = si()->instrComm ? si()->instrComm : "";
  std::vector<std::string> boxes;
  RecordingHost host(&boxes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimClock boardClock;
    SimBoard board(1);
    SimBoardPort port(&board, &boardClock);
    si_free_text(&si()->instrComm);
    si()->instrComm = si_strdup(port.slave_path().c_str());
    si()->board_type = 1;
    ASSERT_EQ(ur_initUZ(si()), 0);
    board.state.llc_mode = uint8_t(c.llcMode);
    board.state.io[kVkLocalZoomIo - 4096] = 1;
    board.state.motor_position[0] = c.turretAt;
    board.faults.nak = c.nak;
    si()->board_type = c.board;
    inst_current_camera(si())->llc_mode = c.llcMode;
    si()->zoom = c.zoomKind;
    si()->turret = 1;
    si()->cameraType = c.cameraType;
    si()->acqModeSlot = int8_t(c.acqSlot);
    boxes.clear();
    auto* zoom = rt::make<ZoomProbe>();
    auto* turret = rt::make<TurretProbe>();
    auto* watch = rt::make<NewDataProbe>();
    App* app = rt::make<App>();
    app->instrumentParts(turret, nullptr, nullptr, zoom, nullptr);
    InterfHw* hw = rig_->hardware();
    ASSERT_NE(hw, nullptr);
    app->instrHardware(hw);
    // Already the instrument's active application: only the view reads the turret.
    hw->newClientApp(app);
    app->addDependent(watch);
    uint8_t modeDuring = 0xFF, buttonsDuring = 0xFF;
    script({[&] {
      modeDuring = board.state.llc_mode;
      buttonsDuring = board.state.io[kVkLocalZoomIo - 4096];
      screen.press(win::VK_ESCAPE);
    }});
    app->openCameraView();
    EXPECT_EQ(modeDuring, c.modeDuring);
    EXPECT_EQ(buttonsDuring, c.buttonsDuring);
    EXPECT_EQ(board.state.llc_mode, c.modeAfter);
    EXPECT_EQ(board.state.io[kVkLocalZoomIo - 4096], c.buttonsAfter);
    EXPECT_EQ(turret->positions, c.objectives);
    EXPECT_EQ(boxes, c.error ? std::vector<std::string>{std::string("error:") + c.error} : std::vector<std::string>{});
    EXPECT_EQ(watch->count, c.newData);
    app->removeDependent(watch);
    hw->removeClientApp(app);
    app->instrHardware(nullptr);
    app->free();
    for (rt::Object* o : std::initializer_list<rt::Object*>{zoom, turret, watch}) o->free();
    EXPECT_EQ(ur_closeUZ(si_comm_port(si())), 0);
  }
  si_free_text(&si()->instrComm);
  si()->instrComm = savedComm.empty() ? nullptr : si_strdup(savedComm.c_str());
  si()->board_type = savedBoard;
  si()->cameraType = savedCamera;
  si()->acqModeSlot = int8_t(savedSlot);
  si()->turret = savedTurret;
  si()->zoom = savedZoom;
  inst_current_camera(si())->llc_mode = 0;
}

}  // namespace
}  // namespace camera_view_test
