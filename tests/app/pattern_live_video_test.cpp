// A measuring stage pattern on the simulated profiler, whose live video runs in the camera's half
// mode (8 bits) at sub-sampling 2 while the application acquires in its full mode (12 bits) at 1:
// the run shows every question over live video in the acquisition's mode, stops live video for
// each acquisition, sets the application's light level for that mode, and whatever ends the run
// gives back the live mode, its sub-sampling and the light level with live video running. What the
// camera does is asked of the simulated camera itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "app/app_pattern_host.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/motion/pattern_layout.h"
#include "measure_app.h"

namespace pattern_live_video_test {

// The camera as it runs: live or not, its current mode's resolution and the sub-sampling it
// delivers.
struct Camera {
  bool live = false;
  int bits = 0, subsample = 0;
  bool operator==(const Camera& o) const { return live == o.live && bits == o.bits && subsample == o.subsample; }
};
std::ostream& operator<<(std::ostream& os, const Camera& c) {
  return os << (c.live ? "live" : "stopped") << ", " << c.bits << " bits, sub-sampling " << c.subsample;
}

struct CameraQueries {
  void* handle = dlopen(TS_SIM_DUVUD, RTLD_NOW | RTLD_LOCAL);
  int (*live)() = reinterpret_cast<int (*)()>(dlsym(handle, "SimAcqLive"));
  int (*mode)(const char*, double*) = reinterpret_cast<int (*)(const char*, double*)>(dlsym(handle, "AcqInputModeQuery"));
  int (*device)(const char*, double*) = reinterpret_cast<int (*)(const char*, double*)>(dlsym(handle, "AcqDeviceQuery"));
  ~CameraQueries() { dlclose(handle); }
  Camera now() const {
    double bits = 0, scale = 0;
    mode("DATA RESOLUTION", &bits);
    device("X DATA SCALE", &scale);
    return {live() != 0, int(bits), int(scale)};
  }
};

// The light's count for a percentage on the VKTR board's scale of 0 to 4095 counts, which runs
// the other way: 0 percent is the largest count.
int count_of_percent(double pct) { return int(std::lround(4095 * (1 - pct / 100))); }

constexpr int kLiveLevel = 60;        // counts
constexpr double kAppLevelPct = 20;  // the application's light level

// The profiler with a stage on its record, live video in the half mode at sub-sampling 2.
struct LiveRig {
  MeasureRig m;
  TempDir dir;
  SimMotion motion;
  CameraQueries camera;
  SCMgr* sc = nullptr;
  bool ready = false;
  explicit LiveRig(int8_t liveSlot) {
    // The CameraLink grabber of the calibration, which the simulated camera stands behind.
    m.si->frameGrabberType = 8;
    if (af_rig::home_stage(m.si, dir / "stage.cfg") != 0) return;
    sc = SCMgr::newForModel(nullptr, m.app);
    if (rt::CharString* message = sc->getInfo()) {
      ADD_FAILURE() << message->str();
      message->free();
      return;
    }
    m.num("P_LIGHT_LEVEL_PCT", kAppLevelPct);
    m.si->liveModeSlot = liveSlot;
    m.si->liveSubsample = 2;
    ready = fg_set_live(m.si, 1) == 0 && ac_llc_set_level(m.si, kLiveLevel) == 0;
  }
  ~LiveRig() {
    (void)fg_set_live(m.si, 0);
    if (sc) sc->free();
    af_rig::release_stage(m.si);
    m.si->liveModeSlot = m.si->acqModeSlot;
    m.si->liveSubsample = m.si->acqSubsample;
    m.si->frameGrabberType = 0;
  }
  LiveRig(const LiveRig&) = delete;
  LiveRig& operator=(const LiveRig&) = delete;
};

// What the camera and the light were doing at each question and each acquisition of the run.
struct Watching : AppPatternHost {
  LiveRig& r;
  std::vector<Camera> atQuestions, atAcquisitions;
  std::vector<int> levelsAtAcquisitions;
  int escapeAt = 0;  // the question (from 1) left with Escape
  bool failAcquisitions = false;
  bool failLive = false;  // live video cannot be started for a question
  Watching(LiveRig& rig) : AppPatternHost(rig.m.app, rig.sc), r(rig) {}
  bool acquire() override {
    atAcquisitions.push_back(r.camera.now());
    levelsAtAcquisitions.push_back(inst_current_camera(r.m.si)->light_level);
    if (!failAcquisitions) return AppPatternHost::acquire();
    r.m.app->errorNum(1140);  // " Unknown error. "
    return false;
  }
  char statusChar() override { return 'P'; }
  int liveForQuestion() override { return failLive ? ERR_INVALID_PARAM : AppPatternHost::liveForQuestion(); }
  void confirm(const std::string&, bool* escaped) override {
    atQuestions.push_back(r.camera.now());
    *escaped = int(atQuestions.size()) == escapeAt;
  }
  bool decide(const std::string&, bool* escaped) override {
    atQuestions.push_back(r.camera.now());
    *escaped = true;
    return false;
  }
};

ScPatternDesc two_positions() {
  ScPatternDesc d;
  d.type = SC_PAT_RECT;
  sc_pat_set_defaults(d, 19, 33, true);
  sc_pat_set_size(d, 1, 2);
  d.rowSpcOrRad1 = d.colSpcOrRad2 = 1;  // millimetres
  d.map = {"11"};
  return d;
}

TEST(PatternLiveVideo, TheRunLooksAfterLiveVideoOnEveryWayOut) {
  struct Case {
    const char* name;
    int8_t liveSlot;  // 1 the half mode, 0 the acquisition's own
    int8_t prompt, failureAction;
    bool failAcquisitions, failLive;
    int escapeAt;
    const char* statuses;
    size_t questions, acquisitions;
  } cases[] = {
      {"measured without questions", 1, 0, 0, false, false, 0, "PP", 0, 2},
      {"a question before each position, the second escaped", 1, 1, 0, false, false, 2, "PA", 2, 1},
      {"the acquisition fails and the user escapes its question", 1, 0, 0, true, false, 0, "A", 1, 1},
      {"the acquisition fails thrice, retried, and the user stops", 1, 0, 1, true, false, 0, "A", 1, 3},
      {"only the sub-sampling differs: the light stays", 0, 1, 0, false, false, 0, "PP", 2, 2},
      // The question is not asked over a stopped camera: the run ends with the camera's error.
      {"live video cannot start for the question", 1, 1, 0, false, true, 0, "", 0, 0},
  };
  const Camera inAcquisitionMode{true, 12, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Camera asFound{true, c.liveSlot == 1 ? 8 : 12, 2};
    LiveRig r(c.liveSlot);
    ASSERT_TRUE(r.ready);
    ASSERT_EQ(r.camera.now(), asFound);
    Watching host(r);
    host.escapeAt = c.escapeAt;
    host.failAcquisitions = c.failAcquisitions;
    host.failLive = c.failLive;
    PatternRunSettings s;
    s.operation = 1;
    s.prompt = c.prompt;
    s.failureAction = c.failureAction;
    int32_t index = -1;
    const std::string result = app_run_stage_pattern(r.m.app, r.sc, two_positions(), &index, s, &host);
    EXPECT_EQ(result.empty(), c.escapeAt == 0 && !c.failAcquisitions && !c.failLive) << result;
    EXPECT_EQ(host.statuses(), c.statuses) << result;
    ASSERT_EQ(host.atQuestions.size(), c.questions);
    for (const Camera& seen : host.atQuestions) EXPECT_EQ(seen, inAcquisitionMode);
    ASSERT_EQ(host.atAcquisitions.size(), c.acquisitions);
    for (const Camera& seen : host.atAcquisitions) EXPECT_FALSE(seen.live) << seen;
    // The light for another camera mode is the application's until the first acquisition sets
    // its own; the same mode keeps the live light.
    if (c.acquisitions) {
      EXPECT_EQ(host.levelsAtAcquisitions[0], c.liveSlot == 1 ? count_of_percent(kAppLevelPct) : kLiveLevel);
    }
    EXPECT_EQ(r.camera.now(), asFound);
    EXPECT_EQ(r.m.si->liveModeSlot, c.liveSlot);
    EXPECT_EQ(r.m.si->liveSubsample, 2);
    EXPECT_EQ(inst_current_camera(r.m.si)->light_level, kLiveLevel);
  }
}

}  // namespace pattern_live_video_test
