// The radius scale's slide on the bench when the user moves it by hand, when the motor moves it
// and the user confirms each position, when the user presses Escape at a wait, and when a
// position script asks for a measurement of its own. The user is played at the window's input:
// each time the acquisition looks there for a key, the scenario's next step runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/script/app_script_interface.h"
#include "applications/interferometer/radius_scale_app.h"
#include "applications/interferometer/radius_three_zone_app.h"
#include "cells/figure/three_zone_surface_data.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "instrument/motion/motion.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/event_queue.h"
#include "null_bench.h"
#include "script/session.h"
#include "support/capture_printf.h"
#include "toolkit/display/cursor.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_window.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

using namespace null_bench;

namespace {

constexpr int32_t kAborted = 916;

// What the user does at the n-th look at the window (counted from 0): nothing, a key, or
// something done to the bench before the look finds nothing. A look reads all that is waiting,
// so the step runs once per look: the read after a key ends it.
std::function<void(int)> g_user;
int g_looks = 0;
bool g_just_read = false;
std::vector<ts_event> g_waiting;

int user_ready() {
  if (g_waiting.empty() && std::exchange(g_just_read, false)) return 0;
  if (g_waiting.empty() && g_user) g_user(g_looks++);
  return g_waiting.empty() ? 0 : 1;
}
int user_read(ts_event* e) {
  if (g_waiting.empty()) return 0;
  *e = g_waiting.front();
  g_waiting.erase(g_waiting.begin());
  g_just_read = true;
  return 1;
}
void press(uint16_t key) { g_waiting.push_back({EV_KEYBOARD, key, key}); }
time_t never() { return 0; }

// The user at the window for one test; the once-a-second abort check is kept off the window so
// that only the waits for the user read it.
struct User {
  ts_event_source saved = ev_window_input;
  time_t (*clock)() = abortClockHook;
  explicit User(std::function<void(int)> steps) {
    g_user = std::move(steps);
    g_looks = 0;
    g_just_read = false;
    g_waiting.clear();
    ev_window_input = {&user_ready, &user_read};
    abortClockHook = &never;
  }
  ~User() {
    ev_window_input = saved;
    abortClockHook = clock;
    g_user = nullptr;
    g_waiting.clear();
  }
};

// The bench with the radius scale on it, the part's two nulls at `catseye_mm` and `confocal_mm`
// from where the stage stands, the Z encoder as the position instrument.
struct Scale {
  Bench b;
  App2* app = nullptr;
  RadSlApp* rs = nullptr;
  mcInfo* mc = nullptr;
  double p0 = 0, step_mm = 0;

  void set_up(double catseye_mm, double confocal_mm, int32_t motion) {
    b.cls = "RadSlApp";
    ASSERT_NO_FATAL_FAILURE(null_bench::set_up(b, {"radius", 3, 1.2e-4, 0.6e-4, 0, 1, 0}));
    app = b.app;
    rs = dynamic_cast<RadSlApp*>(app);
    ASSERT_NE(rs, nullptr);
    sysInfo* si = b.rig.si;
    mc = si->motionCtrlInfo;
    si->posInstrType = 6;
    si->laserStable = si->errorDetect = 1;
    float z = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &z), 0);
    p0 = double(z) * 25.4;
    step_mm = 25.4 / (mc->axis[mc->z_axis].steps * mc->axis[mc->z_axis].pitch);
    auto& control = b.rig.phase.acq.sim.control;
    ASSERT_EQ(control("null_z0", (p0 + catseye_mm) / 25.4), 1);
    ASSERT_EQ(control("null_z_second", (confocal_mm - catseye_mm) / 25.4), 1);
    dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_AUTO_NULL"))->state(0);
    set_cell(app, "P_SLIDE_MOTION", motion);
    set_cell(app, "P_TS_F_NUMBER", 3.3);
    set_cell(app, "P_PART_DIAMETER", 0.1);
    set_cell(app, "P_NOM_RAD_CURV", (catseye_mm - confocal_mm) / 1000);
    set_cell(app, "P_CATSEYE_POS", (p0 + catseye_mm) / 1000);
    set_cell(app, "P_CONFOCAL_POS", (p0 + confocal_mm) / 1000);
  }
  double z_mm() const {
    float z = 0;
    EXPECT_EQ(mc_get_pos(mc, mc->z_axis, &z), 0);
    return double(z) * 25.4;
  }
  // The user slides the stage to `mm` (from where it first stood); the hand controls are theirs
  // meanwhile, so the simulated hand is the motor with the controls held off.
  void slide_by_hand(double mm) const {
    ASSERT_EQ(mc_push_joystick(mc, 0), 0);
    if (mc_driver_table.set_mode) {
      ASSERT_EQ(mc_driver_table.set_mode(mc, mc->z_axis, 1), 0);  // absolute
    }
    ASSERT_EQ(mc_point(mc, mc->z_axis, float((p0 + mm) / 25.4)), 0);
    ASSERT_EQ(mc_wait_for_stop(mc, mc->z_axis), 0);
    ASSERT_EQ(mc_pop_joystick(mc), 0);
  }
};

struct Interactive {
  int32_t saved = interactiveMode;
  int32_t background = gp_backgroundModeFlag;
  explicit Interactive(int32_t background_mode) {
    interactiveMode = 0;
    gp_backgroundModeFlag = background_mode;
  }
  ~Interactive() {
    interactiveMode = saved;
    gp_backgroundModeFlag = background;
  }
};

}  // namespace

// By hand: the first box waits for the user's key at the cat's eye, the DMI then follows the
// slide the user pushes to the confocal position until the next key; the slide distance is the
// cat's eye minus the confocal position as the encoder saw it. With the motor and a confirmation
// at each position the sequence is the automatic one's.
TEST(RadiusScaleMotion, ByHandAndSemiAutomaticallyBothPositionsAreMeasured) {
  const Interactive quiet(1);  // a confirmation is answered as Return would
  {
    SCOPED_TRACE("by hand");
    CapturePrintf cap;
    Scale s;
    ASSERT_NO_FATAL_FAILURE(s.set_up(0, 0.5, 1));
    set_cell(s.app, "P_SLIDE_SEQUENCE", 0);
    int tracking_from = -1;
    const User user([&](int look) {
      if (look == 0) return press(13);  // at the cat's eye: go on
      if (tracking_from < 0) {
        tracking_from = look;  // the DMI follows the slide from here
        s.slide_by_hand(0.5);
        return;
      }
      press(13);
    });
    s.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << s.app->errorNum() << " " << cap.text();
    EXPECT_GT(tracking_from, 0);
    EXPECT_NEAR(s.z_mm() - s.p0, 0.5, s.step_mm);
    EXPECT_NEAR(s.rs->slideDistance(), -0.5e-3, 2e-3 * s.step_mm);
    EXPECT_EQ(cell_value(s.app, "A_SLIDE_MOTION"), 1);
    EXPECT_NE(s.app->map().matrix, nullptr);
  }
  {
    SCOPED_TRACE("semi-automatic, the confocal position nearer");
    CapturePrintf cap;
    Scale s;
    ASSERT_NO_FATAL_FAILURE(s.set_up(1.0, 0.5, 3));
    const User user([](int) {});
    s.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << s.app->errorNum() << " " << cap.text();
    EXPECT_EQ(cell_value(s.app, "A_SLIDE_SEQUENCE"), 1);
    EXPECT_NEAR(s.rs->slideDistance(), 0.5e-3, 2e-3 * s.step_mm);
    EXPECT_NEAR(dynamic_cast<NumPC*>(s.app->valueCellWithIdent("P_CATSEYE_POS"))->numberInUnits(19), s.p0 + 1.0,
                2 * s.step_mm);
  }
}

// By hand each box tells the user where to slide the part, in its own words and nothing more:
// first the position the sequence starts at, then (while the DMI follows the slide) the other.
TEST(RadiusScaleMotion, ByHandEachBoxSaysWhereToSlide) {
  const struct {
    int32_t sequence;
    double catseye_mm, confocal_mm;  // the stage starts at the first position, 0
    int32_t first, second;           // the messages of the two boxes
  } rows[] = {{0, 0, 0.5, 750, 751}, {1, 0.5, 0, 751, 750}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.sequence);
    const Interactive shown(0);  // the boxes are put up
    CapturePrintf cap;
    Scale s;
    ASSERT_NO_FATAL_FAILURE(s.set_up(r.catseye_mm, r.confocal_mm, 1));
    set_cell(s.app, "P_SLIDE_SEQUENCE", r.sequence);
    // The boxes go in front of a plain desktop layer, where the test reads them.
    Layer* desktop = rt::make<Layer>();
    desktop->originExtent(0, pt_make(800, 600));
    baseLayer = desktop;
    std::vector<std::string> texts;
    auto front_box = []() -> std::string {
      for (uint32_t i = 0; baseLayer && i < baseLayer->frontLayerCount(); ++i)
        if (Layer* l = baseLayer->frontLayerAtIndex(i); l->is<MsgBox>() && l->visible())
          return static_cast<MsgBox*>(l)->messageText();
      return "";
    };
    const User user([&](int) {
      const std::string text = front_box();
      if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(text);
      if (texts.size() == 2 && std::fabs(s.z_mm() - s.p0 - 0.5) > s.step_mm) return s.slide_by_hand(0.5);
      press(13);
    });
    s.app->measure();
    baseLayer = nullptr;
    desktop->free();
    ASSERT_EQ(userAbortFlag, 0) << s.app->errorNum() << " " << cap.text();
    const std::vector<std::string> expected = {messageText(r.first), messageText(r.second)};
    EXPECT_EQ(texts, expected);
  }
}

// An Escape at any wait of the sequence ends it with " Processing aborted. ": the stage stopped,
// the hand controls as they were, and the next measurement runs.
TEST(RadiusScaleMotion, EscapeAtEachWaitEndsTheSequenceCleanly) {
  const struct {
    const char* name;
    int32_t motion;
    int32_t background;  // 0: a confirmation finds nobody to answer, which counts as Escape
    int escape_at;       // the look at the window that finds Escape; -1 none
  } rows[] = {{"by hand, at the cat's eye's box", 1, 1, 0},
              {"by hand, while the DMI follows the slide", 1, 1, 2},
              {"automatic, moving to the first position", 2, 1, 5},
              {"automatic, moving to the second position", 2, 1, 205},
              {"semi-automatic, at the first position's confirmation", 3, 0, -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const Interactive quiet(r.background);
    CapturePrintf cap;
    Scale s;
    ASSERT_NO_FATAL_FAILURE(s.set_up(0.5, 1.0, r.motion));
    set_cell(s.app, "P_SLIDE_SEQUENCE", 0);
    const int32_t top = s.mc->joystick_top;
    const uint8_t bits = s.mc->joystick_bits;
    {
      const User user([&](int look) {
        if (look == r.escape_at) press(27);
        else if (look == 0 && r.motion == 1) press(13);  // by hand: at the cat's eye, go on
      });
      s.app->measure();
    }
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(s.app->errorNum(), kAborted) << cap.text();
    const double at = s.z_mm();
    mc_sleep_ms(300);
    EXPECT_EQ(s.z_mm(), at) << "the stage stopped";
    EXPECT_EQ(s.mc->joystick_top, top);
    EXPECT_EQ(s.mc->joystick_bits, bits);
    userAbortFlag = 0;
    // Measured again from where the stage stood, with the motor and nobody pressing anything.
    set_cell(s.app, "P_SLIDE_MOTION", 2);
    set_cell(s.app, "P_CATSEYE_POS", (s.p0 + 0.5) / 1000);
    set_cell(s.app, "P_CONFOCAL_POS", (s.p0 + 1.0) / 1000);
    const Interactive again(1);
    s.app->measure();
    EXPECT_EQ(userAbortFlag, 0) << s.app->errorNum() << " " << cap.text();
  }
}

// The box that announces the automatic measurement's first position asks only a user at the
// window: in an automatic sequence of measurements nobody answers it, and the sequence measures
// both positions on its own. Interactively the unanswered box is an Escape.
TEST(RadiusScaleMotion, TheAutomaticStartIsAnnouncedOnlyOutsideASequence) {
  const struct {
    const char* name;
    bool sequence;
    int32_t message;
  } rows[] = {{"an automatic sequence of one measurement", true, 0}, {"a Measure at the window", false, kAborted}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const Interactive quiet(0);  // a confirmation finds nobody to answer
    interactiveMode = 1;
    CapturePrintf cap;
    Scale s;
    ASSERT_NO_FATAL_FAILURE(s.set_up(0.5, 1.0, 2));
    const User user([](int) {});
    if (r.sequence) {
      ASSERT_NE(s.app->cellWithIdent("P_AUTO_SEQ_OP"), nullptr);
      set_cell(s.app, "P_AUTO_SEQ_OP", App::kSeqMeasure);
      set_cell(s.app, "P_AUTO_SEQ_MAX_COUNT", 1);
      s.app->userAutoSeq();
      EXPECT_EQ(cell_value(s.app, "A_AUTO_SEQ_COUNT"), 1) << cap.text();
    } else {
      s.app->measure();
    }
    EXPECT_EQ(userAbortFlag, r.message ? 1 : 0) << cap.text();
    if (r.message) {
      EXPECT_EQ(s.app->errorNum(), r.message);
    }
    else EXPECT_NEAR(s.rs->slideDistance(), -0.5e-3, 2e-3 * s.step_mm);
    userAbortFlag = 0;
  }
}

// A position script that measures would start a sequence inside the sequence: the inner
// measurement is refused with 1035, the script fails, the sequence ends with the position's
// message, and the next measurement of the same application (from a script too) is not refused.
TEST(RadiusScaleMotion, AMeasurementAPositionScriptAsksForIsRefused) {
  const Interactive quiet(1);
  CapturePrintf cap;
  Scale s;
  ASSERT_NO_FATAL_FAILURE(s.set_up(0.5, 1.0, 2));
  // The script's cell holds at most 20 characters: a short folder of its own.
  char folder[] = "/tmp/rsXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/n.scr";
  std::ofstream(path) << "measure\n";
  struct Gone {
    std::string path, folder;
    ~Gone() {
      std::remove(path.c_str());
      rmdir(folder.c_str());
    }
  } const gone{path, folder};
  ASSERT_NE(dynamic_cast<StrPC*>(s.app->valueCellWithIdent("P_CATSEYE_SCRIPT_FILE"))->string(path.c_str()), nullptr);
  auto* run = dynamic_cast<BoolPC*>(s.app->valueCellWithIdent("P_RUN_SCRIPT_AT_CATSEYE"));
  ASSERT_NE(run, nullptr);
  run->state(1);
  // The script reaches the application as the program's interpreter does.
  bi_host host{};
  host.app_call = &app_script_call;
  bi_set_host(&host);
  CapturePrintf::clear();
  s.app->measure();
  bi_set_host(nullptr);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(s.app->errorNum(), 285) << cap.text();
  EXPECT_NE(cap.text().find(messageText(1035)), std::string::npos) << "the log says why: " << cap.text();
  userAbortFlag = 0;
  run->state(0);
  set_cell(s.app, "P_CATSEYE_POS", (s.p0 + 0.5) / 1000);
  set_cell(s.app, "P_CONFOCAL_POS", (s.p0 + 1.0) / 1000);
  s.app->measure();
  EXPECT_EQ(userAbortFlag, 0) << s.app->errorNum() << " " << cap.text();
}

namespace {

// The mask editor the three-zone scale loads each zone's masks into: the masks file's zone digit
// picks the annulus of the pupil (radii in pixels about the camera's centre) that becomes the
// acquisition mask; a name without a zone defines none.
class ZoneMasks : public rt::Object {
  TS_OBJECT(ZoneMasks)
 public:
  void size(int w, int h) {
    dm_free_mask(&acq);
    dm_init_mask(&acq);
    acq.window = {0, 0, int16_t(w), int16_t(h)};
    acq.bits = 1;
    EXPECT_EQ(dm_alloc_mask(&acq), 0);
  }
  ~ZoneMasks() override { dm_free_mask(&acq); }
  int32_t loadMasks(rt::Object* name) {
    const char* text = name && name->respondsTo(rt::sel<"str">) ? name->perform(rt::sel<"str">).str() : "";
    const char* digit = std::strpbrk(text, "123");
    if (!digit) return 0;
    const int zone = *digit - '0';
    const double r = 0.5 * std::min(acq.window.width, acq.window.height);
    mt_fill_mask(&acq, 0);
    EXPECT_EQ(mt_set_mask_ring(&acq, nullptr, (acq.window.width - 1) / 2.0, (acq.window.height - 1) / 2.0,
                               r * (zone - 1) / 3, r * zone / 3, 1),
              0);
    loaded.push_back(text);
    return 1;
  }
  ZoneMasks* reset() {
    mt_fill_mask(&acq, 1);
    return this;
  }
  void* acquisitionMask() { return &acq; }
  int32_t acqMaskDefined() { return 1; }
  mask acq{};
  std::vector<std::string> loaded;
};

}  // namespace

TS_CLASS(ZoneMasks, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("loadMasks:", loadMasks),
         TS_OP("reset", reset), TS_OP("acquisitionMask", acquisitionMask), TS_OP("acqMaskDefined", acqMaskDefined));

// The three-zone scale on a sphere whose confocal null lies one radius from its cat's eye: the
// cat's eye, then each zone with its masks file, the user sliding the part to the zone's confocal
// position while the DMI follows; the zone radii equal a numpy transcription of the reduction on
// the recorded positions and sags, and the sphere's radius. An inner zone measured where the cat's
// eye was answers " Part not moved ".
TEST(ThreeZoneRadiusOnTheBench, EachZoneMeasuredWhereItIsConfocalGivesTheSpheresRadius) {
  const Interactive quiet(1);
  constexpr double kRadiusMm = 0.5;
  for (const bool moved : {true, false}) {
    SCOPED_TRACE(moved ? "each zone at the confocal position" : "the inner zone where the cat's eye was");
    CapturePrintf cap;
    Scale s;
    s.b.cls = "RadSl3ZApp";
    ASSERT_NO_FATAL_FAILURE(null_bench::set_up(s.b, {"radius", 3, 1.2e-4, 0.6e-4, 0, 1, 0}, false));
    s.app = s.b.app;
    auto* zones = dynamic_cast<RadSl3ZApp*>(s.app);
    ASSERT_NE(zones, nullptr);
    sysInfo* si = s.b.rig.si;
    s.mc = si->motionCtrlInfo;
    si->posInstrType = 6;
    si->laserStable = si->errorDetect = 1;
    s.p0 = s.z_mm();
    s.step_mm = 25.4 / (s.mc->axis[s.mc->z_axis].steps * s.mc->axis[s.mc->z_axis].pitch);
    auto& control = s.b.rig.phase.acq.sim.control;
    ASSERT_EQ(control("null_z0", s.p0 / 25.4), 1);
    ASSERT_EQ(control("null_z_second", kRadiusMm / 25.4), 1);
    const double f_number = 3.3, diameters[3] = {2e-4, 4e-4, 6e-4};
    set_cell(s.app, "P_TS_F_NUMBER", f_number);
    const char* idents[] = {"P_DIAMETER1", "P_DIAMETER2", "P_DIAMETER3"};
    for (int k = 0; k < 3; ++k) set_cell(s.app, idents[k], diameters[k]);
    auto* masks = rt::make<ZoneMasks>();
    masks->size(s.app->camera().width, s.app->camera().height);
    s.app->instrumentParts(s.b.cal, masks, nullptr, nullptr, nullptr);
    // The cat's eye: the user stands there already and presses a key.
    {
      const User user([](int look) {
        if (look == 0) press(13);
      });
      zones->catsEyeMode();
      if (moved) {
        // Only an f-number of exactly 0 is refused before acquiring.
        set_cell(s.app, "P_TS_F_NUMBER", 0.0);
        zones->measure();
        EXPECT_EQ(s.app->errorNum(), 1129);
        EXPECT_EQ(userAbortFlag, 1);
        EXPECT_EQ(zones->zone(0).state, 0) << "nothing filed";
        userAbortFlag = 0;
        s.app->errorNum(0);
        set_cell(s.app, "P_TS_F_NUMBER", f_number);
      }
      zones->measure();
    }
    ASSERT_EQ(userAbortFlag, 0) << s.app->errorNum() << " " << cap.text();
    // The measurement is filed with no lateral resolution; the attributes show the f-number used
    // and the position done.
    EXPECT_EQ(s.app->lateralRes(), 0.0);
    auto attribute_key = [&](const char* ident) {
      auto* sel = dynamic_cast<SelPC*>(s.app->valueCellWithIdent(ident));
      return sel ? sel->selectionKey() : -2;
    };
    auto attribute_number = [&](const char* ident) {
      auto* n = dynamic_cast<NumPC*>(s.app->valueCellWithIdent(ident));
      return n ? n->number() : -1.0;
    };
    EXPECT_EQ(attribute_key("A_CATSEYE"), 1);
    EXPECT_NE(attribute_key("A_ZONE1"), 1);
    EXPECT_EQ(attribute_number("A_TS_F_NUMBER"), f_number);
    std::string events;
    char event[96];
    std::snprintf(event, sizeof event, " 0,%.17g,%.17g", zones->zone(0).position, zones->zone(0).sag);
    events += event;
    const int last = moved ? 3 : 1;
    for (int k = 1; k <= last; ++k) {
      SCOPED_TRACE(k);
      bool slid = false;
      int hidden = -1;  // the pointer's hide count while the DMI follows the slide
      bool escape = false;
      const User user([&](int) {
        hidden = std::max(hidden, Cursor::hiddenCount());
        if (escape) return press(27);
        if (slid || !moved) return press(13);
        s.slide_by_hand(kRadiusMm);  // the confocal position, where every zone of a sphere nulls
        slid = true;
      });
      if (moved && k == 1) {
        // A masks file that does not load leaves the position as it was and the masks not ready.
        auto* file = dynamic_cast<StrPC*>(s.app->valueCellWithIdent("P_MASKFILE1"));
        ASSERT_NE(file, nullptr);
        file->string("Masks.mas");
        zones->zone1Mode();
        EXPECT_EQ(zones->measMode(), 0);
        userAbortFlag = 0;
        s.app->errorNum(0);
        zones->measure();
        EXPECT_EQ(s.app->errorNum(), 592);
        EXPECT_EQ(userAbortFlag, 1);
        userAbortFlag = 0;
        s.app->errorNum(0);
        file->string("Mask1.mas");
        // Escape while sliding leaves the position as it was, and the pointer shown again.
        const int shownBefore = Cursor::hiddenCount();
        escape = true;
        zones->zone1Mode();
        escape = false;
        EXPECT_EQ(s.app->errorNum(), kAborted);
        EXPECT_EQ(zones->measMode(), 0);
        EXPECT_GT(hidden, shownBefore);
        EXPECT_EQ(Cursor::hiddenCount(), shownBefore) << "the pointer comes back after an escape too";
        EXPECT_EQ(masks->loaded, std::vector<std::string>{"Mask1.mas"}) << "the masks were loaded before the slide";
        masks->loaded.clear();
        userAbortFlag = 0;
        s.app->errorNum(0);
      }
      const int hiddenBefore = Cursor::hiddenCount();
      hidden = -1;
      if (k == 1) zones->zone1Mode();
      if (k == 2) zones->zone2Mode();
      if (k == 3) zones->zone3Mode();
      ASSERT_EQ(zones->measMode(), k) << s.app->errorNum() << " " << cap.text();
      EXPECT_GT(hidden, hiddenBefore) << "the pointer is hidden while the user slides the part";
      EXPECT_EQ(Cursor::hiddenCount(), hiddenBefore) << "and shown again after";
      if (moved && k == 1) {
        // A zone needs its diameter.
        set_cell(s.app, idents[0], 0.0);
        zones->measure();
        EXPECT_EQ(s.app->errorNum(), 877);
        EXPECT_EQ(userAbortFlag, 1);
        EXPECT_EQ(zones->zone(1).state, 0) << "nothing filed";
        userAbortFlag = 0;
        s.app->errorNum(0);
        set_cell(s.app, idents[0], diameters[0]);
      }
      zones->measure();
      if (!moved) break;
      ASSERT_EQ(userAbortFlag, 0) << s.app->errorNum() << " " << cap.text();
      std::snprintf(event, sizeof event, " %d,%.17g,%.17g", k, zones->zone(k).position, zones->zone(k).sag);
      events += event;
      const std::string zone = std::to_string(k);
      EXPECT_EQ(attribute_key(("A_ZONE" + zone).c_str()), 1);
      EXPECT_EQ(attribute_number(("A_DIAMETER" + zone).c_str()), diameters[k - 1]);
      if (k < 3) {
        EXPECT_NE(attribute_key(("A_ZONE" + std::to_string(k + 1)).c_str()), 1);
      }
    }
    if (!moved) {
      EXPECT_EQ(s.app->errorNum(), 878) << cap.text();
      masks->free();
      continue;
    }
    EXPECT_EQ(masks->loaded, (std::vector<std::string>{"Mask1.mas", "Mask2.mas", "Mask3.mas"}));
    char head[128];
    std::snprintf(head, sizeof head, " %.17g %.17g %.17g %.17g", f_number, diameters[0], diameters[1], diameters[2]);
    const std::string out = run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                      "/../../tools/three_zone_reference.py" + head + events);
    // The last line: the reduction's answer after the outer zone and the three radii.
    const std::string lastLine = out.substr(out.rfind('\n', out.size() - 2) + 1);
    int answer = -1;
    double expected[3] = {};
    ASSERT_EQ(std::sscanf(lastLine.c_str(), "%d %lf %lf %lf", &answer, &expected[0], &expected[1], &expected[2]), 4)
        << out;
    EXPECT_EQ(answer, 0);
    const double* got[3] = {static_cast<double*>(zones->rcPtr1()), static_cast<double*>(zones->rcPtr2()),
                            static_cast<double*>(zones->rcPtr3())};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(*got[k], expected[k], 1e-9 * std::fabs(expected[k]) + 1e-12) << "zone " << k + 1;
      EXPECT_NEAR(std::fabs(*got[k]), kRadiusMm * 1e-3, 2e-3 * kRadiusMm * 1e-3) << "zone " << k + 1;
    }
    // "Surface Data" shows the zone radii in metres and the last zone's sag as "Power", in phase
    // counts, and the map the last measurement left.
    auto* data = dynamic_cast<RadSl3ZDC*>(s.app->lookupCell("APP/D_RAD_SL_MAT"));
    ASSERT_NE(data, nullptr);
    data->trimCell()->number(2);
    ASSERT_EQ(data->dataStale(), 1);
    data->process();
    EXPECT_EQ(data->dataValid(), 1);
    EXPECT_EQ(data->dataStale(), 0);
    EXPECT_EQ(data->perform(rt::sel<"datamatPtr">).ptr(), s.app->perform(rt::sel<"datamatPtr">).ptr());
    EXPECT_NE(data->perform(rt::sel<"datamatPtr">).ptr(), nullptr);
    const char* radii[3] = {"D_RAD_CURV1", "D_RAD_CURV2", "D_RAD_CURV3"};
    for (int k = 0; k < 3; ++k) {
      auto* cell = dynamic_cast<NumDC*>(s.app->lookupCell((std::string("APP/D_RAD_SL_MAT/") + radii[k]).c_str()));
      ASSERT_NE(cell, nullptr) << radii[k];
      cell->process();
      EXPECT_EQ(cell->internalUnits(), 15) << radii[k];
      EXPECT_EQ(cell->unitsConverter(), s.app->perform(rt::sel<"linearUnitsConverter">).obj()) << "shown in linear units";
      EXPECT_NEAR(cell->number(), expected[k], 1e-9 * std::fabs(expected[k]) + 1e-12) << radii[k];
      EXPECT_NEAR(cell->numberInUnits(19), expected[k] * 1e3, 1e-9 * std::fabs(expected[k]) * 1e3) << radii[k];
    }
    auto* power = dynamic_cast<NumDC*>(s.app->lookupCell("APP/D_RAD_SL_MAT/D_PWR"));
    ASSERT_NE(power, nullptr);
    power->process();
    EXPECT_EQ(power->internalUnits(), 102);
    EXPECT_EQ(power->unitsConverter(), s.app->perform(rt::sel<"heightUnitsConverter">).obj());
    EXPECT_NEAR(power->numberInUnits(15), zones->zone(3).sag, 1e-9 * std::fabs(zones->zone(3).sag) + 1e-15);
    EXPECT_NE(power->number(), zones->zone(3).sag) << "in counts, not metres";
    // The cat's eye again starts a new series: every zone cleared and the data cells reset.
    {
      const User user([](int look) {
        if (look == 0) press(13);
      });
      zones->catsEyeMode();
    }
    EXPECT_EQ(zones->measMode(), 0);
    EXPECT_EQ(data->dataValid(), 0) << "the surface data reset";
    for (int k = 0; k < 4; ++k) EXPECT_EQ(zones->zone(k).state, 0) << k;
    masks->free();
  }
}
