// The grab of a wave-monitor system against a scripted wave monitor: the ring of buckets turned
// to the bucket the ramp began at, the end seen only at the checking buckets, the late reply, the
// retries of spoiled attempts and their give-up, each against the frames the world renders; the
// absolute wavelength meter, the simulated one bound for real, read with the ramp when asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "instrument/acq_manager.h"
#include "instrument/phase_acquisition/bucket_grab.h"
#include "instrument/phase_acquisition/ext_ramp_grab.h"
#include "instrument/wavemeter/awm.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "phase_rig.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace ext_ramp_grab_test {

namespace {

// The wave monitor as a script: its ramp settings, after how many replies its ramp is done (0:
// never), whether replies come at all, the bucket the ramp began at, and its verdict on the ramp
// per attempt.
struct Script {
  wmRampSettings settings{1, 1, 1, 40, 0, 0};
  int done_at_reply = 0;
  bool replies = true;
  int32_t start_index = 0;
  std::vector<int> ramp_check;  // per attempt, ERR_HW_FAIL or 0; the last repeats
  bool mode_hop = false;
  // What happened.
  int calls = 0, replies_read = 0, arms = 0, aborts = 0;
  int settings_asked = 0;
  std::vector<int32_t> quad_args;  // of the last quadratic ramp armed
  std::vector<int> ready_waits;    // the seconds each wait for a ready ramp was given
  std::vector<int> triggers;       // the frame-grabber trigger output switched to
};
Script g;

int settings(sysInfo*, wmRampSettings* out, double) { return ++g.calls, ++g.settings_asked, *out = g.settings, 0; }
int ready(sysInfo*, int seconds) { return ++g.calls, g.ready_waits.push_back(seconds), 0; }
// Each armed ramp runs from the start: its replies are counted anew.
int start(sysInfo*, uint32_t) { return ++g.calls, ++g.arms, g.replies_read = 0; }
int start2(sysInfo*, int32_t n, int32_t rate, int32_t quad) {
  g.quad_args = {n, rate, quad};
  return ++g.calls, ++g.arms, g.replies_read = 0;
}
int flush(sysInfo*) { return ++g.calls, 0; }
int abort_ramp(sysInfo*) { return ++g.calls, ++g.aborts, 0; }
int status(sysInfo*, wmStatus* s) { return ++g.calls, *s = wmStatus{}, s->mode_hop = g.mode_hop, 0; }
int check(const wmStatus*) { return ++g.calls, 0; }
int ramp_check(const wmStatus*) {
  ++g.calls;
  if (g.ramp_check.empty()) return 0;
  const size_t i = std::min(size_t(g.arms - 1), g.ramp_check.size() - 1);
  return g.ramp_check[i];
}
int query(sysInfo*) { return ++g.calls, 0; }
int available(sysInfo*, int32_t* n) { return ++g.calls, *n = g.replies ? 4 : 0, 0; }
int read_status(sysInfo*, int8_t* done, int8_t* rdy) {
  ++g.calls;
  ++g.replies_read;
  *done = g.done_at_reply > 0 && g.replies_read >= g.done_at_reply;
  *rdy = 1;
  return 0;
}
int fg_start(sysInfo*, int32_t* i) { return ++g.calls, *i = g.start_index, 0; }
int trigger(sysInfo*, int on) { return ++g.calls, g.triggers.push_back(on), 0; }
const WaveMonitorOps kScripted{settings, ready, start, start2, flush, abort_ramp, status, check, ramp_check,
                               query, available, read_status, fg_start, trigger,
                               // the switch-on's and sleep mode's operations are not asked here
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

struct Scripted {
  Scripted() {
    g = Script{};
    ac_wm_set_ops(&kScripted);
  }
  ~Scripted() { ac_wm_set_ops(nullptr); }
};

// The air wavelength of the simulated meter's room (20 C, 760 Torr, 50 %) at the world's
// wavelength, from the index-of-air formula in Python.
double python_air_wavelength() {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((std::string("/usr/bin/python3 ") + TS_AIR_WAVELENGTH + " 632.8 20 760 50").c_str(), "r"), pclose);
  double v = 0;
  return p && std::fscanf(p.get(), "%lf", &v) == 1 ? v : 0;
}

// Whether bucket j of the buffer holds grab frame `frame` of the world.
bool holds(const fbmat& fb, int j, int64_t frame, const SimWorld& w, const sysInfo* si) {
  const windowInfo& st = fb.stored;
  std::vector<uint16_t> px(size_t(st.width) * st.height);
  SimWorld f = w;
  f.bits = fb.elem_res;
  f.render(frame, si->acqWidth, si->acqHeight, st.x, st.y, st.width, st.height, px.data(), st.width);
  const auto* b = static_cast<const uint16_t*>(fb.blocks[j]);
  return std::equal(px.begin(), px.end(), b);
}

TEST(ExternalRampGrab, RingEndsAndRetries) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  SimWorld& w = rig.world;
  w.step = 0.37;  // every frame of the grab differs from the others
  auto* control = rig.acq.sim.control;
  si->absWaveMeterMode = 1;
  si->absWaveMeterPort = si_strdup(TS_SIM_AWM);
  struct Case {
    const char* name;
    int requested, done_at_reply, start_index;
    bool replies;
    std::vector<int> ramp_check;
    int lost_repeats;  // of grab frame 3; 0 none
    bool mode_hop;
    bool meter;  // the context asks for the wavelength meter's reading
    int result, buckets, first_frame;  // buckets kept, the grab frame now in bucket 0
    int last_frame;                    // the bucket at which the end was seen
    int arms;
    std::vector<std::string> lines;
  } cases[] = {
      {"end at bucket 56, ramp begun at 12", 40, 15, 12, true, {}, 0, false, false, 0, 40, 12, 56, 1, {}},
      {"the meter read with the ramp", 40, 15, 12, true, {}, 0, false, true, 0, 40, 12, 56, 1, {}},
      {"end at bucket 30: done early", 40, 5, 0, true, {}, 0, false, false, 0, 40, 0, 30, 1,
       {"ac_wm_grab_frames: ramp done early: cur_bucket=30, bucket0=0, nb_requested=40\n"}},
      {"no reply within 8 buckets", 40, 0, 0, false, {}, 0, false, false, ERR_HW_FAIL, 50, -1, 0, 1,
       {"ac_wm_check_ext_ramp_end: latency exceeded limit: cur_bucket=12, send_bucket=0, latency=12, latency_limit=8\n"}},
      {"a lost frame in three attempts", 40, 15, 12, true, {}, 3, false, false, 0, 40, 12, 56, 4,
       {"ac_wm_grab_frames: ERR_LOST_FRAME, cur_bucket=3, n_tries=3, retrying\n"}},
      {"a lost frame in four attempts", 40, 15, 12, true, {}, 4, false, false, ERR_LOST_FRAME, 50, -1, 0, 4,
       {"ac_wm_grab_frames: ERR_LOST_FRAME, cur_bucket=3, n_tries=4, aborting\n"}},
      {"a ramp error, then a good ramp", 40, 15, 12, true, {ERR_HW_FAIL, 0}, 0, false, false, 0, 40, 12, 56, 2,
       {"ac_wm_grab_frames: ramp error, cur_bucket=56, n_tries=1, retrying\n"}},
      {"ramp errors in four attempts", 40, 15, 12, true, {ERR_HW_FAIL}, 0, false, false, ERR_HW_FAIL, 50, -1, 0, 4,
       {"ac_wm_grab_frames: ramp error, cur_bucket=56, n_tries=4, aborting\n"}},
      {"a mode hop in four attempts", 40, 15, 12, true, {}, 0, true, true, ERR_HW_FAIL, 50, -1, 0, 4,
       {"ac_wm_grab_frames: mode hop, cur_bucket=56, n_tries=4, aborting\n"}},
      // A mode hop spoils the ramp only when the meter reads with it.
      {"a mode hop without the meter", 40, 15, 12, true, {}, 0, true, false, 0, 40, 12, 56, 1, {}},
      // 40 requested and never reported done: all 360 frames, the last 50 of them kept, the ramp
      // begun at 322 leaving 39 buckets from its start to the end.
      {"a ramp never reported done, 40 requested", 40, 0, 322, true, {}, 0, false, false, 0, 40, 322, 359, 1,
       {"ac_wm_grab_frames: ramp done early: cur_bucket=360, bucket0=322, nb_requested=40\n"}},
      // 100 requested: a ring of 110 over 500 frames, the last 110 of them kept
      {"a ramp never reported done", 100, 0, 390, true, {}, 0, false, false, 0, 100, 390, 499, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cap.clear();
    Scripted s;
    g.settings.requested = c.requested;
    g.done_at_reply = c.done_at_reply;
    g.start_index = c.start_index;
    g.replies = c.replies;
    g.ramp_check = c.ramp_check;
    g.mode_hop = c.mode_hop;
    if (c.lost_repeats) {
      control("lost_repeats", c.lost_repeats);
      control("lost_frame", 3);
    }
    si->rampIndex = 0;
    fbmat fb;
    dm_init_fbmat(&fb);
    fb.elem_size = 2;
    fb.elem_res = 12;
    const windowInfo win{40, 20, 32, 8};
    ASSERT_EQ(dm_resize_fbmat(&fb, &win, 1, 0), 0);
    acContext ctx;
    ac_init_context(&ctx, si, &fb, nullptr, 0, nullptr, 0, 0, win, nullptr);
    awmResults awm{};
    ctx.awm_results = &awm;
    ctx.awm_enable = c.meter ? 1 : 0;
    EXPECT_EQ(ac_wm_grab_frames(&ctx, 0, 0), c.result) << cap.text();
    EXPECT_EQ(fb.n_buckets, c.buckets);
    EXPECT_EQ(g.arms, c.arms);
    EXPECT_EQ(ctx.grab_count, c.result ? 0 : 1);
    for (const std::string& l : c.lines) {
      EXPECT_NE(cap.text().find(l), std::string::npos) << l << "\n" << cap.text();
    }
    if (c.first_frame >= 0) {
      for (int j = 0; j < c.buckets && c.first_frame + j <= c.last_frame; ++j)
        EXPECT_TRUE(holds(fb, j, c.first_frame + j, w, si)) << j;
    }
    if (c.meter && c.result) {
      EXPECT_EQ(awm.values[0], 0);  // no reading kept from a spoiled grab
    }
    if (c.meter && !c.result) {
      EXPECT_NEAR(awm.values[0], 632.8, 1e-9);  // the world's wavelength in vacuum
      EXPECT_NEAR(awm.values[1], python_air_wavelength(), 1e-9);
      EXPECT_EQ(awm.values[3], 20);
      EXPECT_EQ(awm.values[4], 760);
      EXPECT_EQ(awm.values[5], 50);
    }
    if (!c.meter) {
      EXPECT_FALSE(awm_loaded());
    }
    control("lost_frame", -1);
    control("lost_repeats", 1);
    dm_free_fbmat(&fb);
    if (awm_loaded()) {
      EXPECT_EQ(awm_shutdown(), 0);
    }
  }
  si->absWaveMeterMode = 0;
  si_free_text(&si->absWaveMeterPort);
}

// One grab of a 16 x 4 window at the current ramp; the buffer's bucket count afterwards.
int grab_once(sysInfo* si, int32_t* buckets) {
  const windowInfo win{40, 20, 16, 4};
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = 2;
  fb.elem_res = 12;
  int e = dm_resize_fbmat(&fb, &win, 1, 0);
  acContext ctx;
  ac_init_context(&ctx, si, &fb, nullptr, 0, nullptr, 0, 0, win, nullptr);
  if (!e) e = ac_wm_grab_frames(&ctx, 0, 0);
  *buckets = fb.n_buckets;
  dm_free_fbmat(&fb);
  return e;
}

// Each attempt waits up to 90 s for the monitor's ramp to be ready, and so does the preparation of
// a retry after it aborted the ramp; on a CAN instrument the trigger output is switched on as the
// ramp is armed. A failed grab asks once more without waiting (0), which stops a running ramp,
// and switches the trigger output on again.
TEST(ExternalRampGrab, TheMonitorWaitsAndTheCanTrigger) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  struct Case {
    const char* name;
    std::vector<int> ramp_check;
    bool replies;
    int result;
    std::vector<int> waits, triggers;
  } const cases[] = {
      {"a ramp error, then a good ramp", {ERR_HW_FAIL, 0}, true, 0, {90, 90, 90}, {1, 1}},
      {"no reply in time", {}, false, ERR_HW_FAIL, {90, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted s;
    g.done_at_reply = 15;
    g.ramp_check = c.ramp_check;
    g.replies = c.replies;
    si->rampIndex = 0;
    const int board = si->board_type;
    si->board_type = 8;
    int32_t buckets = 0;
    EXPECT_EQ(grab_once(si, &buckets), c.result) << cap.text();
    si->board_type = board;
    EXPECT_EQ(g.ready_waits, c.waits);
    EXPECT_EQ(g.triggers, c.triggers);
  }
  si->rampIndex = -1;
}

// A ramp's grab sets the camera to wait for the ramp's trigger and gives the first frame 10 s to
// come (a camera 10 s late is in time, one 10.5 s late times out on every attempt); a grab without a
// ramp runs the camera free and waits for no frame.
TEST(ExternalRampGrab, TheFirstFrameOfARampGetsTenSeconds) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  const struct {
    const char* name;
    int32_t ramp;
    double delay;
    int result;
    double trigger;  // the camera's trigger mode after the grab: 2 the ramp's, 1 free running
  } cases[] = {
      {"a ramp, the first frame 10 s late", 0, 10, 0, 2},
      {"a ramp, the first frame 10.5 s late", 0, 10.5, ERR_ACQ_TIMEOUT, 2},
      {"no ramp, the first frame on time", -1, 0, 0, 1},
      {"no ramp, the first frame 1 s late", -1, 1, ERR_ACQ_TIMEOUT, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted s;
    g.done_at_reply = 15;
    si->rampIndex = c.ramp;
    ASSERT_TRUE(acq_device_set("TRIGGER MODE", 3 - c.trigger));
    rig.acq.sim.control("first_frame_delay", c.delay);
    int32_t buckets = 0;
    EXPECT_EQ(grab_once(si, &buckets), c.result) << cap.text();
    double trigger = 0;
    ASSERT_TRUE(acq_library()->AcqDeviceQuery("TRIGGER MODE", &trigger));
    EXPECT_EQ(trigger, c.trigger);
  }
  rig.acq.sim.control("first_frame_delay", 0);
  si->rampIndex = -1;
}

// The end check runs on every 6th bucket below the requested count and every 2nd from it on; a
// reply may take up to 8 buckets.
TEST(ExternalRampGrab, TheEndCheckKeepsItsPeriodsAndLatencyLimit) {
  Scripted s;
  sysInfo si{};
  g.replies = false;
  const struct {
    int32_t k;
    bool asks;
  } periods[] = {{35, false}, {36, true}, {38, false}, {39, false}, {40, true}, {41, false}, {42, true}};
  for (const auto& p : periods) {
    extRampTrack t{40, 6, 2, 8, 0, 0, 0, 0, 0};
    g.calls = 0;
    EXPECT_EQ(ac_wm_check_ext_ramp_end(&si, &t, p.k), 0) << p.k;
    EXPECT_EQ(t.query_outstanding, p.asks ? 1 : 0) << p.k;
    EXPECT_EQ(g.calls > 0, p.asks) << p.k;
  }
  CapturePrintf cap;
  extRampTrack t{40, 6, 2, 8, 0, 1, 36, 0, 0};
  EXPECT_EQ(ac_wm_check_ext_ramp_end(&si, &t, 44), 0) << "8 buckets late is within the limit";
  EXPECT_EQ(t.largest_latency, 8);
  EXPECT_EQ(cap.text(), "");
  EXPECT_EQ(ac_wm_check_ext_ramp_end(&si, &t, 46), ERR_HW_FAIL);
  // The late reply's line, after its time stamp.
  EXPECT_TRUE(std::regex_match(cap.text(), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                                      "ac_wm_check_ext_ramp_end: latency exceeded limit: cur_bucket=46, "
                                                      "send_bucket=36, latency=10, latency_limit=8\n")))
      << cap.text();
  // A reply ends the wait; one that says the ramp is done ends the ramp.
  g.replies = true;
  g.done_at_reply = 1;
  extRampTrack r{40, 6, 2, 8, 0, 1, 36, 0, 0};
  EXPECT_EQ(ac_wm_check_ext_ramp_end(&si, &r, 42), 0);
  EXPECT_EQ(r.ended, 1);
  EXPECT_EQ(r.reply_bucket, 42);
}

// Without a current ramp no wave-monitor call is made: the buffer's buckets, in order; a ramp of
// type 0 is refused before the buffer is touched; the averaging counts it cannot do are refused.
// On a wave-monitor system the bucket grab hands its single sets to this grab.
TEST(ExternalRampGrab, PlainGrabsAndRefusals) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  rig.world.step = 0.37;
  Scripted s;
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = 2;
  fb.elem_res = 12;
  const windowInfo win{0, 0, 16, 4};
  ASSERT_EQ(dm_resize_fbmat(&fb, &win, 5, 0), 0);
  acmat frames;
  dm_init_ac(&frames);
  ASSERT_EQ(dm_resize_ac(&frames, &fb.stored, 5, 0), 0);
  acContext ctx;
  ac_init_context(&ctx, si, &fb, &frames, 1, nullptr, 0, 0, win, nullptr);
  si->rampIndex = -1;
  si->system_type = 30;
  ASSERT_EQ(ac_grab_buckets(&ctx, 1, 0), 0) << cap.text();
  EXPECT_EQ(g.calls, 0);
  for (int j = 0; j < 5; ++j) EXPECT_TRUE(holds(fb, j, j, rig.world, si)) << j;
  EXPECT_EQ(ctx.grab_count, 1);
  EXPECT_EQ(frames.matrix[0], static_cast<const uint16_t*>(fb.blocks[0])[0]);
  // Every bucket into the frames record, the saturated values (4095 in 12 bits) invalid.
  const size_t plane = size_t(fb.stored.width) * fb.stored.height;
  int differ = 0;
  for (int j = 0; j < 5; ++j)
    for (size_t i = 0; i < plane; ++i) {
      const uint16_t v = static_cast<const uint16_t*>(fb.blocks[j])[i];
      differ += frames.matrix[size_t(j) * plane + i] != (v >= 4095 ? 65535 : v);
    }
  EXPECT_EQ(differ, 0);
  si->system_type = 6;
  EXPECT_EQ(ac_wm_grab_frames(&ctx, 2, 0), ERR_INVALID_PARAM);
  ctx.frames = nullptr;
  EXPECT_EQ(ac_wm_grab_frames(&ctx, 1, 0), ERR_INVALID_PARAM);
  g.settings.ramp_type = 0;
  si->rampIndex = 0;
  cap.clear();
  EXPECT_EQ(ac_wm_grab_frames(&ctx, 0, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(cap.text(), "ac_wm_grab_frames: invalid ramp type\n");
  EXPECT_EQ(fb.n_buckets, 5);
  dm_free_ac(&frames);
  dm_free_fbmat(&fb);
}

}  // namespace


// On a system with a wave monitor whose own table is active the grab runs that table's current
// ramp as it stands (the quadratic ramp of an extended board: 80 buckets, rate 4000, coefficient
// 1250); with the standard table selected again the ramp comes from the standard entry.
TEST(ExternalRampGrab, TheMonitorsOwnTableGivesItsRamp) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  si->wmFormat = 0x40000000;
  // Another wave-monitor system (27) turns even the monitor's table's entry into settings.
  for (auto [type, own] : {std::pair{19, true}, {19, false}, {30, true}, {30, false}, {27, true}}) {
    const bool fromOwn = own && type != 27;
    SCOPED_TRACE(testing::Message() << "system type " << type << (own ? ": the monitor's table" : ": the standard table"));
    si->system_type = type;
    ASSERT_EQ(wm_build_ramp_table(si), 0);
    Scripted s;
    g.done_at_reply = 20;
    g.settings = wmRampSettings{2, 1, 1, 40, 7, 9};
    ASSERT_EQ(si_select_mode_table(si, own ? 0 : 1), 0);
    si->rampIndex = 1;
    int32_t buckets = 0;
    EXPECT_EQ(grab_once(si, &buckets), 0) << cap.text();
    EXPECT_EQ(g.settings_asked, fromOwn ? 0 : 1);
    EXPECT_EQ(g.quad_args, (fromOwn ? std::vector<int32_t>{80, 4000, 1250} : std::vector<int32_t>{40, 7, 9}));
    EXPECT_EQ(buckets, fromOwn ? 80 : 40);
  }
  // An index past the monitor's table is refused before anything is asked of the monitor.
  si->system_type = 19;
  ASSERT_EQ(wm_build_ramp_table(si), 0);
  Scripted s;
  ASSERT_EQ(si_select_mode_table(si, 0), 0);
  si->rampIndex = 2;
  int32_t buckets = 0;
  EXPECT_EQ(grab_once(si, &buckets), ERR_NO_RAMP_INFO);
  EXPECT_EQ(g.calls, 0);
  si->rampIndex = -1;
}

}  // namespace ext_ramp_grab_test
