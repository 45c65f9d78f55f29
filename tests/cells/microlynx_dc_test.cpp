// The stepper-controller panel over the instrument hardware of a stand-in application, against
// the simulated MicroLYNX on its pseudo terminal: initialisation and its refusals, the buttons
// (read, set and go to positions, reset, home), how each motion ends and that the joystick is
// given back on every path, and the tracking read-out on the desktop and in the video monitor.
#include "cells/diagnostics/microlynx_dc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "desktop_input.h"
#include "hardware/interf_hw.h"
#include "instrument/frame_grabber_overlay.h"
#include "instrument/microlynx_rig.h"
#include "model/startup/abort_check.h"
#include "platform/win/win_types.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/layer_fixture.h"
#include "views/params/num_pc.h"

// An application as far as the panel asks it: its hardware, its message area and its video
// monitor.
class PanelApp : public rt::Object {
  TS_OBJECT(PanelApp)
 public:
  rt::Object* hw = nullptr;
  std::vector<int32_t> messages;
  int videoResets = 0;
  rt::Object* assumeControlOfInstrHardware() { return hw; }
  PanelApp* errorNum(int32_t n) { return messages.push_back(n), this; }
  PanelApp* resetVideoMonitor() { return ++videoResets, this; }
};
TS_CLASS(PanelApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware), TS_OP("errorNum:", errorNum),
         TS_OP("resetVideoMonitor", resetVideoMonitor));

namespace {

using Messages = std::vector<int32_t>;
constexpr int32_t kUm = MicroLynxDC::kMicrometres;

int g_abort_at = -1, g_abort_checks = 0;
int scripted_abort(void*) { return ++g_abort_checks == g_abort_at ? 1 : 0; }

// A panel of an application whose instrument has the simulated controller, homed under the
// joystick at 1000 micrometres.
struct Bench {
  MicroLynxRig rig;
  PanelApp* app = rt::make<PanelApp>();
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &rig.si);
  MicroLynxDC* panel = nullptr;
  Bench() {
    rig.ml.homed = true, rig.ml.hostmode = 0, rig.ml.position = 1000;
    rig.si.liveWidth = 640, rig.si.liveHeight = 480, rig.si.liveSubsample = 1;
    app->hw = hw;
    panel = MicroLynxDC::make(nullptr, app, nullptr);
    g_abort_at = -1, g_abort_checks = 0;
    tb_check_abort = &scripted_abort;
    userAbortFlag = 0;
  }
  ~Bench() {
    panel->free();
    hw->free();
    app->free();
    userAbortFlag = 0;
  }
  int sent(const std::string& c) const { return rig.ml.count(c); }
  std::string last() const { return rig.ml.received.empty() ? "" : rig.ml.received.back(); }
};

class MicroLynxPanel : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    savedAbort_ = tb_check_abort;
    install_desktop_input(true);
  }
  void TearDown() override {
    install_desktop_input(false);
    tb_check_abort = savedAbort_;
    LayerFixture::TearDown();
  }

 private:
  tb_check_abort_fn savedAbort_ = nullptr;
};

TEST_F(MicroLynxPanel, InitialisationAndItsRefusals) {
  struct Row {
    const char* what;
    std::function<void(Bench&)> set_up;
    int32_t message;
    double reading;  // after a successful initialisation
  };
  const Row rows[] = {
      {"no instrument", [](Bench& b) { b.app->hw = nullptr; }, 781, 0},
      {"not an interferometer", [](Bench& b) { b.app->hw = b.app; }, 610, 0},
      {"another kind of position instrument", [](Bench& b) { b.rig.si.posInstrType = 3; }, 783, 0},
      {"a port that cannot be opened",
       [](Bench& b) {
         si_free_text(&b.rig.si.posInstrNames[0]);
         b.rig.si.posInstrNames[0] = si_strdup("/nonexistent/tty");
       },
       138, 0},
      {"a controller that does not answer", [](Bench& b) { b.rig.ml.silent = true; }, 156, 0},
      {"homed: the position is read", [](Bench& b) { b.rig.ml.position = 4321; }, 0, 4321},
      {"not homed: no reading", [](Bench& b) { b.rig.ml.homed = false; }, 0, kNoValue},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Bench b;
    r.set_up(b);
    EXPECT_EQ(b.panel->needsInit(), 1);
    EXPECT_EQ(b.panel->initMicrolynx(), r.message);
    EXPECT_EQ(b.panel->needsInit(), r.message ? 1 : 0);
    if (r.message) {
      EXPECT_EQ(b.panel->sysInfoPtr(), nullptr);
      // Every exec operation tries again and ends with the same message.
      EXPECT_EQ(b.panel->execReadMicrolynx(), r.message);
    } else {
      EXPECT_EQ(b.panel->sysInfoPtr(), &b.rig.si);
      EXPECT_EQ(b.panel->lastReading(), r.reading);
      EXPECT_EQ(b.rig.ml.hostmode, 0);  // the identification handed the joystick back
      b.panel->closeMicrolynx();
      EXPECT_EQ(b.rig.si.posInstrHandle, -1);
      EXPECT_EQ(b.panel->needsInit(), 1);
      EXPECT_EQ(b.panel->sysInfoPtr(), nullptr);
    }
  }
}

// The buttons by their selectors, as the panel's window sends them.
TEST_F(MicroLynxPanel, ReadSetGotoResetAndHome) {
  Bench b;
  auto press = [&](rt::Sel s) { b.panel->perform(s); };
  press(rt::sel<"readMicrolynx">);
  EXPECT_EQ(b.panel->lastReading(), 1000);
  b.rig.ml.position = 1500;  // moved with the joystick
  press(rt::sel<"setPos2">);
  EXPECT_EQ(b.panel->positionCell(2)->numberInUnits(kUm), 1500);
  EXPECT_EQ(b.app->messages, Messages{});

  b.rig.ml.position = -700;
  press(rt::sel<"gotoPos2">);
  EXPECT_EQ(b.app->messages, Messages{});
  EXPECT_EQ(b.sent("MOVA 1500"), 1);
  EXPECT_EQ(b.rig.ml.position, 1500);
  EXPECT_EQ(b.panel->lastReading(), 1500);
  EXPECT_EQ(b.rig.ml.hostmode, 0);

  // A position never set: no move, and the position is still read.
  const int reads = b.sent("Print POS");
  press(rt::sel<"gotoPos4">);
  EXPECT_EQ(b.app->messages, Messages{904});
  EXPECT_EQ(b.sent("Print POS"), reads + 1);
  EXPECT_EQ(b.last(), "Print POS");

  // A controller that cannot be read leaves the stored position as it was.
  b.app->messages.clear();
  b.rig.ml.homed = false;
  press(rt::sel<"setPos2">);
  EXPECT_EQ(b.app->messages, Messages{729});
  EXPECT_EQ(b.panel->positionCell(2)->numberInUnits(kUm), 1500);
  EXPECT_TRUE(is_no_value(b.panel->lastReading()));

  // Reset, then home: found at 0 with the joystick given back.
  b.app->messages.clear();
  b.rig.ml.homed = true;
  press(rt::sel<"readMicrolynx">);
  press(rt::sel<"resetMicrolynx">);
  EXPECT_EQ(b.sent("STARTUP"), 1);
  EXPECT_TRUE(is_no_value(b.panel->lastReading()));
  b.rig.ml.position = 800;
  press(rt::sel<"homeMicrolynx">);
  EXPECT_EQ(b.app->messages, Messages{});
  EXPECT_TRUE(b.rig.ml.homed);
  EXPECT_EQ(b.rig.ml.position, 0);
  EXPECT_EQ(b.rig.ml.hostmode, 0);
  EXPECT_EQ(b.last(), "Print HOSTMODE");
}

// How the motions end, and the joystick handed back wherever it was taken.
TEST_F(MicroLynxPanel, MotionEndingsGiveTheJoystickBack) {
  enum Op { kGoto, kHome };
  struct Row {
    const char* what;
    Op op;
    std::function<void(Bench&)> set_up;
    int32_t message;
    bool taken;     // the joystick was taken and so given back
    int escapes;    // the axis was stopped
  };
  const Row rows[] = {
      {"a move that ends in a limit", kGoto, [](Bench& b) { b.rig.ml.limit_hi = 3000; }, 724, true, 0},
      {"a move that ends at the Z-stop",
       kGoto, [](Bench& b) { b.rig.ml.zstop_enabled = true, b.rig.ml.zstop_at = 2000; }, 725, true, 0},
      {"a move up from the Z-stop",
       kGoto,
       [](Bench& b) { b.rig.ml.zstop_enabled = true, b.rig.ml.zstop_at = 1000; }, 152, true, 0},
      {"a move aborted at the third poll", kGoto, [](Bench&) { g_abort_at = 3; }, 916, true, 4},
      {"a move of 300 polls and more is followed to its end", kGoto, [](Bench& b) { b.rig.ml.speed = 5000 / 240.0; }, 0,
       true, 0},
      // The wait ends without stopping the search; the controller, still homing, keeps the axis.
      {"a home still running after its polls is left to run", kHome, [](Bench& b) { b.rig.ml.home_seconds = 1e6; },
       1333, true, 0},
      {"a home aborted at the second poll", kHome, [](Bench&) { g_abort_at = 2; }, 916, true, 4},
      {"a home with the Z-stop enabled", kHome, [](Bench& b) { b.rig.ml.zstop_enabled = true; }, 1331, true, 0},
      {"a joystick that will not let go", kGoto, [](Bench& b) { b.rig.ml.joystick_stuck = true; }, 1332, false, 0},
      {"a controller that keeps the axis after the move", kGoto,
       [](Bench& b) { b.rig.ml.joystick_refuses = true; }, 1333, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Bench b;
    ASSERT_EQ(b.panel->initMicrolynx(), 0);
    r.set_up(b);
    const int gives = b.sent("HOST_DIS");
    const int mvg = b.sent("Print MVG"), homed = b.sent("Print HM_SET");
    const int32_t m = r.op == kGoto ? b.panel->execGotoPosition(5000) : b.panel->execHomeMicrolynx();
    EXPECT_EQ(m, r.message);
    EXPECT_EQ(b.sent("\x1B"), r.escapes);
    if (r.taken) {
      EXPECT_GT(b.sent("HOST_DIS"), gives);
      EXPECT_EQ(b.last(), "Print HOSTMODE");  // the hand-back's check ends the operation
      if (r.message != 1333) { EXPECT_EQ(b.rig.ml.hostmode, 0); }
    } else {
      EXPECT_EQ(b.sent("HOST_DIS"), gives);
    }
    if (r.message == 0 && r.op == kGoto) {
      // A move polls its motion flag, 500 ms apart, for as long as it runs.
      EXPECT_GE(b.sent("Print MVG") - mvg, 300);
      EXPECT_NEAR(b.rig.ml.position, 5000, 1);
    }
    if (r.op == kHome && r.message == 1333) {
      // A home polls its motion and home flags 100 times at most.
      EXPECT_EQ(b.sent("Print HM_SET") - homed, 100);
    }
  }
}

TEST_F(MicroLynxPanel, TrackingRedrawsOnlyAChangedReading) {
  Bench b;
  b.rig.ml.limit_hi = 25400;
  b.rig.ml.zstop_enabled = true, b.rig.ml.zstop_at = 25400;
  // The readings the controller gives, one per position query; then Escape.
  const double script[] = {1000, 1000, 1000, 25400, 25400, 25400};
  int reads = 0;
  bool limit_shown = false, zstop_shown = false, shown_between = false;
  b.rig.ml.observer = [&](const std::string& c) {
    if (c != "Print POS") return;
    if (reads == 2) shown_between = b.panel->posTextLayer()->visible();
    if (reads == 5) limit_shown = b.panel->limitLayer()->visible(), zstop_shown = b.panel->zstopLayer()->visible();
    if (reads < 6) b.rig.ml.position = script[reads];
    if (++reads == 6) screen.press(win::VK_ESCAPE);
  };
  fg_take_commands();
  b.panel->perform(rt::sel<"trackMicrolynx">);
  const std::vector<fgGraphicsCommand> drawn = fg_take_commands();
  EXPECT_EQ(b.app->messages, Messages{916});
  EXPECT_EQ(b.app->videoResets, 1);
  // The zero text first, then one drawing per new reading; the limits asked only then.
  EXPECT_EQ(drawn.size(), 3u);
  EXPECT_EQ(b.sent("Print io 21"), 2);
  EXPECT_TRUE(shown_between);
  EXPECT_TRUE(limit_shown);
  EXPECT_TRUE(zstop_shown);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%12.5f mm  %12.7f in", 25.4, 1.0);
  EXPECT_STREQ(b.panel->posTextLayer()->str(), expected);
  for (StringLayer* l : {b.panel->posTextLayer(), b.panel->limitLayer(), b.panel->zstopLayer()})
    EXPECT_FALSE(l->visible());
  // Placed under one another, 25 pixels apart.
  EXPECT_EQ(b.panel->limitLayer()->outsideTop(), b.panel->posTextLayer()->outsideBottom() + 25);
  EXPECT_EQ(b.panel->zstopLayer()->outsideTop(), b.panel->limitLayer()->outsideBottom() + 25);
  // The joystick was never taken.
  EXPECT_EQ(b.sent("HOSTMODE=1"), 1);  // only the identification's
}

TEST_F(MicroLynxPanel, TrackingEndsSilentlyOnAPressAndRefusesAnAxisNotHomed) {
  {
    Bench b;
    int reads = 0;
    b.rig.ml.observer = [&](const std::string& c) {
      if (c == "Print POS" && ++reads == 3) screen.button(present::kButtonLeft, true);
    };
    b.panel->perform(rt::sel<"trackMicrolynx">);
    EXPECT_EQ(b.app->messages, Messages{});
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(b.panel->posTextLayer()->visible());
  }
  {
    Bench b;
    b.rig.ml.homed = false;
    fg_take_commands();
    b.panel->perform(rt::sel<"trackMicrolynx">);
    EXPECT_EQ(b.app->messages, Messages{729});
    EXPECT_TRUE(fg_take_commands().empty());
    EXPECT_FALSE(b.panel->posTextLayer()->visible());
  }
}

}  // namespace
