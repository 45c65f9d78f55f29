// Automatic nulling inside a measurement on the simulated nulling bench: the stage's X and Y axes
// tilt the cavity and Z changes its curvature, so the loop's moves are judged by the pose the
// world ends in, and the measured map must be the surface at that pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/engine/app2.h"
#include "app_build.h"
#include "applications/interferometer/auto_null_cal_dialog.h"
#include "applications/interferometer/auto_null_mgr.h"
#include "core/map/map_clone.h"
#include "model/startup/startup_options.h"
#include "files/data_file/data_file_header.h"
#include "files/data_file/data_file.h"
#include "core/fs/config_dirs.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "stage_rig.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/board_link.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/phase_rig.h"
#include "instrument/surface_check.h"
#include "support/temp_dir.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "param_cells.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/modal_script.h"

#include "null_bench.h"
#include "applications/interferometer/rad_crv_mgr.h"
#include "applications/interferometer/radius_scale_app.h"
#include "cells/figure/radius_slide_map.h"
#include "model/startup/startup_services.h"
#include "platform/win/win_types.h"
#include "toolkit/platform/gp_window.h"
#include "hardware/stage_control_mgr.h"

using namespace null_bench;

TEST(AutoNull, TheMeasurementNullsTheBenchFirst) {
  const Row rows[] = {
      {"tilt", 1, 1.5e-4, -1e-4, 0, 1, 0},
      {"tilt and power", 5, 1.2e-4, 0.6e-4, 5, 1, 0},
      {"tilt without its X factor", 1, 1.5e-4, -1e-4, 0, 0, 620},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, row)) << cap.text();
    App2* app = b.app;
    const double tilt_before = b.tilt_waves(), power_before = b.power_waves();
    app->measure();
    if (row.message) {
      EXPECT_EQ(app->errorNum(), row.message) << cap.text();
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_NEAR(b.tilt_waves(), tilt_before, 1e-12) << "nothing moved";
    } else {
      ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
      EXPECT_LT(b.tilt_waves(), 0.02) << cap.text();
      if (row.radius != 0) {
        EXPECT_GT(power_before, 0.2);
        EXPECT_LT(b.power_waves(), 0.02);
      } else {
        EXPECT_NEAR(b.power_waves(), 0, 1e-12) << "Z is not the tilt's";
      }
      // The measurement's frames are those of the final pose: its map is that surface within the
      // floor of 8-bit buckets.
      EXPECT_LT(map_error(app->map(), b.rig.world, b.rig.si, af_rig::rig_now()), 0.15) << cap.text();
      expect_settings_shown(b, row);
    }
  }
}

// The "Auto Null" button as the user presses it: the run under the busy cursor, the bench nulled,
// the attributes showing the settings and the done message for half a second; a refused run gives
// its message in the message area, raises the abort flag and shows no done message.
TEST(AutoNull, TheButtonNullsTheBench) {
  const Row rows[] = {
      {"tilt and power", 5, 1.2e-4, 0.6e-4, 5, 1, 0},
      {"tilt without its X factor", 1, 1.5e-4, -1e-4, 0, 0, 620},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, row)) << cap.text();
    App2* app = b.app;
    auto* button = dynamic_cast<ActPC*>(app->lookupCell("APP/B_AUTO_NULL/B_AUTO_NULL"));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->labelSTR(), "Auto Null");
    const double tilt_before = b.tilt_waves();
    Host host;
    button->press();
    if (row.message) {
      EXPECT_EQ(app->errorNum(), row.message) << cap.text();
      EXPECT_STREQ(app->errorMessageSTR(), " Invalid Auto Null Tilt X Cal Factor. ");
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_NEAR(b.tilt_waves(), tilt_before, 1e-12) << "nothing moved";
      EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle"}));
    } else {
      ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
      EXPECT_LT(b.tilt_waves(), 0.02) << cap.text();
      EXPECT_LT(b.power_waves(), 0.02);
      expect_settings_shown(b, row);
      EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle", "shown: Auto Null done. @0.5"}));
    }
  }
}

// A stage that cannot be held ends the button's run before anything moves, with the stage's own
// reason in the message area instead of an internal error, and no warning or done message.
TEST(AutoNull, ARefusedStageLockShowsItsReason) {
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up(b, {"tilt and power", 5, 1.2e-4, 0.6e-4, 5, 1, 0})) << cap.text();
  App2* app = b.app;
  auto* button = dynamic_cast<ActPC*>(app->lookupCell("APP/B_AUTO_NULL/B_AUTO_NULL"));
  ASSERT_NE(button, nullptr);
  const double tilt_before = b.tilt_waves();
  auto* saved = mc_driver_table.get_status;
  mc_driver_table.get_status = [](mcInfo*, int, int16_t*) { return int(ERR_MC_COMM); };
  Host host;
  button->press();
  mc_driver_table.get_status = saved;
  EXPECT_EQ(app->errorNum(), -1) << cap.text();
  EXPECT_EQ(std::string(app->errorMessageSTR()), sc_error_text(ERR_MC_COMM));
  EXPECT_STRNE(app->errorMessageSTR(), " Internal error ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_NEAR(b.tilt_waves(), tilt_before, 1e-12) << "nothing moved";
  EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle"}));
  userAbortFlag = 0;
}

// Whichever way the button's run ends, the busy cursor is popped, the stage is no longer held and
// the command flag is down; only a run that nulled shows the done message, every other shows its
// reason and raises the abort flag.
TEST(AutoNull, EveryWayOutOfTheButtonGivesEverythingBack) {
  const struct {
    const char* name;
    int mode;
    double xScale;
    bool refuseLock;
    int abortAt;
    bool done;
  } rows[] = {
      {"nulled", 5, 1, false, 0, true},
      {"a factor refused", 1, 0, false, 0, false},
      {"the stage not held", 5, 1, true, 0, false},
      {"Escape while nulling", 5, 1, false, 2, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, {"exit", r.mode, 1.2e-4, 0.6e-4, 5, r.xScale, 0})) << cap.text();
    App2* app = b.app;
    auto* button = dynamic_cast<ActPC*>(app->lookupCell("APP/B_AUTO_NULL/B_AUTO_NULL"));
    ASSERT_NE(button, nullptr);
    auto* stages = dynamic_cast<SCMgr*>(app->stage().controlMgr);
    ASSERT_NE(stages, nullptr);
    auto* savedStatus = mc_driver_table.get_status;
    if (r.refuseLock) mc_driver_table.get_status = [](mcInfo*, int, int16_t*) { return int(ERR_MC_COMM); };
    auto* savedAbort = tb_check_abort;
    g_checks = 0, g_abort_at = r.abortAt;
    if (r.abortAt) tb_check_abort = abort_at_check;
    Host host;
    button->press();
    tb_check_abort = savedAbort;
    mc_driver_table.get_status = savedStatus;
    EXPECT_EQ(stages->isLocked(), 0) << "the stage is given back";
    EXPECT_EQ(static_cast<AutoNullMgr*>(app->autoNullMgr())->userCommandActive(), 0);
    ASSERT_GE(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], "busy");
    EXPECT_EQ(host.calls[1], "idle");
    if (r.done) {
      EXPECT_EQ(userAbortFlag, 0) << app->errorMessageSTR() << cap.text();
      EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle", "shown: Auto Null done. @0.5"}));
    } else {
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_NE(app->errorNum(), 0);
      EXPECT_EQ(host.calls.size(), 2u) << "no done message";
    }
    userAbortFlag = 0;
  }
}

// The settings reach the record in the loop's units: factors in millimetres per wave with focus
// and power negated, counts truncated, the fit quality as a fraction; each option fills only its
// own fields (and both the Zernike keys).
// A nulling manager made without its application and stages says which is missing.
TEST(AutoNull, EachMissingReferenceIsNamed) {
  CapturePrintf log;
  AutoNullMgr* m = AutoNullMgr::newForModelStages(nullptr, nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  for (const char* what : {"AutoNullMgr: nil masterModel\n", "AutoNullMgr: nil stageControlMgr\n"})
    EXPECT_NE(log.text().find(what), std::string::npos) << what << "\n" << log.text();
  m->free();
}

TEST(AutoNull, SettingsFillTheRecordByOption) {
  App* app = build("OrvaneApp");
  rt::Object* mgr = app->autoNullMgr();
  ASSERT_NE(mgr, nullptr);
  const struct {
    const char* ident;
    double value;
  } cells[] = {{"P_AUTO_NULL_TLTX_CAL", 2},       {"P_AUTO_NULL_TLTY_CAL", -3},    {"P_AUTO_NULL_FOCUS_CAL", 2},
               {"P_AUTO_NULL_POWER_CAL", -4},     {"P_AUTO_NULL_CATSEYE_FOCUS_CAL", 5},
               {"P_AUTO_NULL_CATSEYE_POWER_CAL", 6}, {"P_AUTO_NULL_ITERATIONS", 5.9}, {"P_AUTO_NULL_TRIM_CNT", 2.7},
               {"P_AUTO_NULL_CAL_X_STEP", 0.45}, {"P_AUTO_NULL_CAL_Z_STEP", 1},   {"P_AUTO_NULL_LAT_CORRECT_LIMIT", 0.2}};
  for (const auto& c : cells) set_cell(app, c.ident, c.value);
  auto fill = [&](acqParms* ap, uint32_t options) {
    return int32_t(mgr->perform(rt::sel<"setAcqParms:sysInfoPtr:options:">, rt::Value::record(ap, 0),
                                rt::Value::record(nullptr, 0), options)
                       .integer());
  };
  acqParms none{};
  none.auto_null_block.auto_null_iterations = -7;
  none.auto_null_block.auto_null_cal_x_step = -7;
  acqParms nulling = none, calibration = none, nothing = none;
  EXPECT_EQ(fill(&nulling, 0x40), 0);
  EXPECT_EQ(fill(&calibration, 0x80), 0);
  EXPECT_EQ(fill(&nothing, 0), 0);
  EXPECT_EQ(std::memcmp(&nothing.auto_null_block, &none.auto_null_block, sizeof none.auto_null_block), 0);
  const acqAutoNull& n = nulling.auto_null_block;
  EXPECT_DOUBLE_EQ(n.auto_null_tilt_x_cal, 0.002);
  EXPECT_DOUBLE_EQ(n.auto_null_tilt_y_cal, -0.003);
  EXPECT_DOUBLE_EQ(n.auto_null_focus_cal, -0.002);
  EXPECT_DOUBLE_EQ(n.auto_null_power_cal, 0.004);
  EXPECT_DOUBLE_EQ(n.auto_null_catseye_focus_cal, -0.005);
  EXPECT_DOUBLE_EQ(n.auto_null_catseye_power_cal, -0.006);
  EXPECT_EQ(n.auto_null_iterations, 5);
  EXPECT_EQ(n.auto_null_trim_count, 2);
  EXPECT_FLOAT_EQ(n.auto_null_lat_correct_limit, 0.2f);
  EXPECT_FLOAT_EQ(n.auto_null_z_correct_limit, 0.08f);
  EXPECT_EQ(n.auto_null_cutoff_freq, HUGE_VAL) << "no value";
  EXPECT_EQ(n.auto_null_zern_terms, 9);
  EXPECT_EQ(n.auto_null_zern_sample, 1);
  EXPECT_FLOAT_EQ(n.auto_null_cal_x_step, -7) << "a calibration field under the nulling option";
  const acqAutoNull& c = calibration.auto_null_block;
  EXPECT_FLOAT_EQ(c.auto_null_cal_x_step, 0.00045f);
  EXPECT_FLOAT_EQ(c.auto_null_cal_z_step, 0.001f);
  EXPECT_FLOAT_EQ(c.auto_null_cal_fq_pass_limit, 0.99f);
  EXPECT_EQ(c.auto_null_iterations, -7) << "a nulling field under the calibration option";
  EXPECT_EQ(c.auto_null_zern_terms, 9);
  EXPECT_EQ(fill(nullptr, 0x40), 614);
  app->free();
}

// The processing of a map by the settings, on a plane of 200 x 120 points: the filters' cut-offs
// written back with the pixel size, and the refusals before anything is filtered.
// One nulling acquisition on the bench: what it refuses before it grabs (no map, not the phase
// mode, not exactly one wavelength, a mask of another camera or an empty one), and the sign of the
// map negated when exactly one of the data sign and the instrument's sign flag is set.
TEST(AutoNull, TheAcquisitionRefusesWhatItCannotNullAndSignsItsMap) {
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up(b, {"tilt", 1, 1.5e-4, -1e-4, 0, 1, 0})) << cap.text();
  App2* app = b.app;
  auto* mgr = static_cast<AutoNullMgr*>(app->autoNullMgr());
  sysInfo* si = b.rig.si;
  acqParms filled{};
  acParms ac{};
  ASSERT_EQ(app->setAcqParmsSysInfoPtrOptions(&filled, si, 0x40), 0);
  ASSERT_EQ(app->setAcParmsAcqParmsSysInfoPtr(&ac, &filled, si), 0);
  datamat map;
  dm_init_data(&map);
  const struct {
    const char* name;
    int mode, wavelengths;
    bool noMap;
    int32_t answer;
  } refusals[] = {{"no map", 0, 1, true, 650},     {"fringe mode", 1, 1, false, 891},
                  {"scan mode", 2, 1, false, 891}, {"no wavelength", 0, 0, false, 864},
                  {"two wavelengths", 0, 2, false, 864}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    acqParms ap = filled;
    ap.acq_mode = r.mode, ap.n_wavelengths = r.wavelengths;
    EXPECT_EQ(mgr->autoNullAcquire(r.noMap ? nullptr : &map, si, &ac, nullptr, &ap, nullptr, nullptr), r.answer);
  }
  const int w = app->camera().width, h = app->camera().height;
  const struct {
    const char* name;
    int width;
    bool set;
    int32_t answer;
  } masks[] = {{"another camera's mask", w - 4, true, 718}, {"an empty mask", w, false, 363}};
  for (const auto& m : masks) {
    SCOPED_TRACE(m.name);
    mask held{};
    dm_init_mask(&held);
    held.window = {0, 0, int16_t(m.width), int16_t(h)};
    ASSERT_EQ(dm_alloc_mask(&held), 0);
    held.bits = 1;
    std::fill(held.matrix, held.matrix + size_t((m.width + 3) & ~3) * h, uint8_t(m.set ? 1 : 0));
    acParms masked = ac;
    masked.mask = &held;
    acqParms ap = filled;
    EXPECT_EQ(mgr->autoNullAcquire(&map, si, &masked, nullptr, &ap, nullptr, nullptr), m.answer);
    dm_free_mask(&held);
  }
  {
    // A mask's set pixels make the acquisition window: the frames are grabbed over that block,
    // not over the camera nor the block widened to the multiples of 4 the wrapped phase is
    // computed over, and the map is the block.
    SCOPED_TRACE("a block of the camera");
    mask held{};
    dm_init_mask(&held);
    held.window = {0, 0, int16_t(w), int16_t(h)};
    ASSERT_EQ(dm_alloc_mask(&held), 0);
    held.bits = 1;
    const int stride = (w + 3) & ~3;
    std::fill(held.matrix, held.matrix + size_t(stride) * h, uint8_t(0));
    const windowInfo block{61, 37, 101, 51};
    // A mask's rows are stored from the bottom of the camera up.
    for (int y = block.y; y < block.y + block.height; ++y) {
      uint8_t* row = held.matrix + size_t(h - 1 - y) * stride;
      std::fill(row + block.x, row + block.x + block.width, uint8_t(1));
    }
    acParms masked = ac;
    masked.mask = &held;
    acqParms ap = filled;
    fbmat frames;
    dm_init_fbmat(&frames);
    EXPECT_EQ(mgr->autoNullAcquire(&map, si, &masked, nullptr, &ap, &frames, nullptr), 0) << cap.text();
    EXPECT_EQ(frames.window.x, block.x);
    EXPECT_EQ(frames.window.y, block.y);
    EXPECT_EQ(frames.window.width, block.width);
    EXPECT_EQ(frames.window.height, block.height);
    dm_free_fbmat(&frames);
    EXPECT_EQ(map.window.x, block.x);
    EXPECT_EQ(map.window.y, block.y);
    EXPECT_EQ(map.window.width, block.width);
    EXPECT_EQ(map.window.height, block.height);
    dm_free_mask(&held);
  }
  // The tilt X the bench shows, measured with each combination of the two signs.
  const uint8_t invert = si->invertData;
  double plain = 0;
  const struct {
    int dataSign, invertData;
    double sign;
  } signs[] = {{0, 0, 1}, {1, 0, -1}, {0, 1, -1}, {1, 1, 1}};
  for (const auto& c : signs) {
    SCOPED_TRACE(testing::Message() << "data sign " << c.dataSign << " instrument sign " << c.invertData);
    acqParms ap = filled;
    ap.data_sign = int8_t(c.dataSign);
    si->invertData = uint8_t(c.invertData);
    double tiltX = 0;
    ASSERT_EQ(mgr->autoNullMeasure(si, &ac, &ap, nullptr, nullptr, nullptr, nullptr, &tiltX, nullptr), 0) << cap.text();
    if (c.dataSign == 0 && c.invertData == 0) plain = tiltX;
    EXPECT_GT(std::fabs(plain), 0.2) << "the bench is tilted";
    EXPECT_NEAR(tiltX, c.sign * plain, 0.02 * std::fabs(plain));
  }
  si->invertData = invert;
  // The map is of the wavelength chosen, which becomes the record's first; a minimum modulation
  // of 15 % of the camera's full scale still measures every point of the bench.
  acqParms chosen = filled;
  chosen.wavelen_sel[0] = 1;
  chosen.wavelength_in[1] = 600e-9f;
  chosen.min_mod_pct = 15;
  ASSERT_EQ(mgr->autoNullAcquire(&map, si, &ac, nullptr, &chosen, nullptr, nullptr), 0) << cap.text();
  EXPECT_EQ(chosen.wavelength_in[0], 600e-9f);
  EXPECT_EQ(std::count(map.matrix, map.matrix + map.window.width * map.window.height, kNoData), 0);
  // A minimum modulation below one count of the camera (none at all, or 0.01 % of 4095 counts,
  // truncated to 0) is taken as one count: the bench is still measured.
  for (double pct : {0.0, 0.01}) {
    SCOPED_TRACE(pct);
    acqParms low = filled;
    low.min_mod_pct = pct;
    ASSERT_EQ(mgr->autoNullAcquire(&map, si, &ac, nullptr, &low, nullptr, nullptr), 0) << cap.text();
    EXPECT_EQ(std::count(map.matrix, map.matrix + map.window.width * map.window.height, kNoData), 0);
  }
  // The system-error map is subtracted within -2^26 .. 2^26 - 1: a difference on either limit is
  // kept, one past it is " Overflow. ". The bench measures the same map each time (no noise), so
  // the error map is made to leave one point at the difference wanted.
  ASSERT_EQ(mgr->autoNullAcquire(&map, si, &ac, nullptr, &filled, nullptr, nullptr), 0) << cap.text();
  const std::vector<int32_t> measured(map.matrix, map.matrix + map.window.width * map.window.height);
  datamat err;
  dm_init_data(&err);
  ASSERT_EQ(dm_resize_data(&err, &map.window, 0), 0);
  const size_t at = measured.size() / 2;
  for (const auto& [difference, answer] : {std::pair<int64_t, int32_t>{67108863, 0}, {67108864, 870},
                                           {-67108864, 0}, {-67108865, 870}}) {
    SCOPED_TRACE(difference);
    std::fill(err.matrix, err.matrix + measured.size(), 0);
    err.matrix[at] = int32_t(measured[at] - difference);
    EXPECT_EQ(mgr->autoNullAcquire(&map, si, &ac, nullptr, &filled, nullptr, &err), answer) << cap.text();
    if (!answer) {
      EXPECT_EQ(map.matrix[at], difference);
      EXPECT_EQ(map.matrix[0], measured[0]);
    }
  }
  dm_free_data(&err);
  dm_free_data(&map);
  userAbortFlag = 0;
}

TEST(AutoNull, FiltersRecordTheCutOffsTheyUsed) {
  auto* mgr = AutoNullMgr::newForModelStages(nullptr, nullptr, nullptr);
  datamat plane;
  dm_init_data(&plane);
  const windowInfo w{0, 0, 200, 120};
  ASSERT_EQ(dm_resize_data(&plane, &w, 0), 0);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) plane.matrix[y * 200 + x] = 40 * x + 25 * y + ((x * 7 + y * 3) % 5) * 30;
  struct Case {
    const char* name;
    int filter, type, size;
    double pixel, hi_wave;
    int32_t answer;
    double low_freq, high_freq, bin;  // expected cut-offs (per metre, 0: none) within `bin` per metre
  } cases[] = {
      {"FFT Auto band pass", 3, 3, 3, 1e-5, HUGE_VAL, 0, (10.0 / 120) / 1e-5, (30.0 / 120) / 1e-5, (1.0 / 256) / 1e-5},
      {"FFT Fixed low pass from the high wavelength", 1, 4, 3, 1e-5, 1e-3, 0, 0, 1e3, (1.0 / 256) / 1e-5},
      {"FFT Fixed low pass with no high cut-off", 1, 4, 3, 1e-5, HUGE_VAL, 633, 0, 0, 0},
      {"FFT without a lateral calibration", 1, 3, 3, 0, HUGE_VAL, 679, 0, 0, 0},
      {"median high pass", 2, 1, 5, 2e-6, HUGE_VAL, 0, 1e5, 0, 1e-6},
      {"band reject with a kernel filter", 4, 0, 3, 1e-5, HUGE_VAL, 117, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    datamat map;
    dm_init_data(&map);
    ASSERT_EQ(dm_clone(&plane, &map), 0);
    acqParms ap{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_filter = c.filter, n.auto_null_filter_type = c.type, n.auto_null_window_size = c.size;
    n.auto_null_filter_cutoff = 1, n.auto_null_filter_trim = 0;
    n.auto_null_cutoff_freq = n.auto_null_hi_cutoff_freq = n.auto_null_cutoff_wave = HUGE_VAL;
    n.auto_null_hi_cutoff_wave = c.hi_wave;
    ap.lateral_res = c.pixel;
    std::string text;
    EXPECT_EQ(mgr->processAutoNullData(&map, &ap, &text), c.answer);
    if (c.answer) {
      EXPECT_EQ(std::memcmp(map.matrix, plane.matrix, sizeof(int32_t) * 24000), 0) << "the map is left as it was";
    } else {
      const struct {
        double expected, freq, wave;
      } sides[] = {{c.low_freq, n.auto_null_cutoff_freq, n.auto_null_cutoff_wave},
                   {c.high_freq, n.auto_null_hi_cutoff_freq, n.auto_null_hi_cutoff_wave}};
      for (const auto& s : sides) {
        if (s.expected == 0) {
          EXPECT_EQ(s.freq, HUGE_VAL);
          continue;
        }
        EXPECT_NEAR(s.freq, s.expected, c.bin);
        EXPECT_NEAR(s.wave * s.freq, 1, 1e-12);
      }
    }
    dm_free_data(&map);
  }
  dm_free_data(&plane);
  mgr->free();
}

// The settings are checked against the stage in the Part's order before anything moves.
// Each position's record carries the nulling factors that turn its residual into metres: the
// confocal one the automatic-nulling factors, the cat's eye its own when asked to; each factor
// divided by 1000, 1 when it is 0; both factors 0 are refused.
TEST(RadiusOfCurvature, EachPositionRecordsItsNullingFactors) {
  CapturePrintf cap;
  auto* mgr = RadCrvMgr::newForModelStages(nullptr, nullptr, nullptr);
  struct Case {
    const char* what;
    int16_t surface;
    uint8_t useCatseye;
    double power, focus, catPower, catFocus;
    int32_t answer;
    float a, b;  // the power and focus factors recorded
  } cases[] = {
      {"confocal", kConfocalSurface, 1, 2000, 0, 7000, 9000, 0, 2.0f, 1.0f},
      {"confocal, no factor", kConfocalSurface, 0, 0, 0, 7000, 9000, 619, 0, 0},
      {"cat's eye, its own factors", kCatseyeSurface, 1, 2000, 400, 3000, 500, 0, 3.0f, 0.5f},
      {"cat's eye, the nulling factors", kCatseyeSurface, 0, 0, 800, 3000, 500, 0, 1.0f, 0.8f},
      {"cat's eye, no nulling factor", kCatseyeSurface, 0, 0, 0, 3000, 500, 616, 0, 0},
      {"cat's eye, none of its own", kCatseyeSurface, 1, 2000, 400, 0, 0, 614, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    acqParms ap{};
    acParms ac{};
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_use_catseye_cal = c.useCatseye;
    n.auto_null_power_cal = c.power, n.auto_null_focus_cal = c.focus;
    n.auto_null_catseye_power_cal = c.catPower, n.auto_null_catseye_focus_cal = c.catFocus;
    dfAttr attr{};
    EXPECT_EQ(mgr->setDfAttr(&attr, &ap, &ac, nullptr, 0, c.surface, 0.25f), c.answer);
    if (c.answer) continue;
    EXPECT_EQ(attr.surface_type, c.surface);
    EXPECT_FLOAT_EQ(attr.z_position, 0.25f);
    EXPECT_FLOAT_EQ(attr.rad_crv_value_a, c.a);
    EXPECT_FLOAT_EQ(attr.rad_crv_value_b, c.b);
  }
  mgr->free();
}

TEST(AutoNull, ChecksTheStageAndTheFactorsFirst) {
  struct Case {
    const char* name;
    const char* axes;  // the controller's axes ("" its default X, Y, Z, R, P; null none)
    bool homed;
    int acq_mode, mode;
    double tilt_x, tilt_y, focus;
    int32_t answer;
    // Where the check's number carries another message in the program's table, the check answers
    // -1 and the application shows this text.
    const char* text = nullptr;
  } cases[] = {
      {"no motion controller", nullptr, true, 0, 1, 1, 1, 1, 160},
      {"not homed", "", false, 0, 1, 1, 1, 1, 1073},
      {"fringe mode", "", true, 1, 1, 1, 1, 1, -1,
       " Cannot perform auto null adjustment. \n Phase acquisition required. \n Try again. "},
      {"tilt without an X stage", "[axis Y]\n[axis Z]\n", true, 0, 1, 1, 1, 1, -1,
       " Cannot perform auto null adjustment. \n There is no X stage present. "},
      {"tilt without a Y stage", "[axis X]\n[axis Z]\n", true, 0, 1, 1, 1, 1, 162},
      {"focus without a Z stage", "[axis X]\n[axis Y]\n", true, 0, 2, 1, 1, 1, -1,
       " Cannot perform auto null adjustment. \n There is no Z stage present. "},
      {"tilt and focus without the X factor", "", true, 0, 4, 0, 1, 0, 620},
      {"tilt and focus without the focus factor", "", true, 0, 4, 1, 1, 0, 617},
      {"focus mode ignores the tilt factors", "", true, 0, 2, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stage_rig::Rig r;
    if (c.axes) {
      r.configure(c.axes);
      if (c.homed) r.home();
    }
    auto* mgr = static_cast<AutoNullMgr*>(r.app->autoNullMgr());
    acqParms ap{};
    ap.acq_mode = c.acq_mode;
    acqAutoNull& n = ap.auto_null_block;
    n.auto_null_mode = c.mode;
    n.auto_null_tilt_x_cal = c.tilt_x, n.auto_null_tilt_y_cal = c.tilt_y, n.auto_null_focus_cal = -c.focus;
    r.app->errorMessageSTR("");
    EXPECT_EQ(mgr->checkAutoNullParameters(&ap), c.answer);
    if (c.text) {
      EXPECT_STREQ(r.app->errorMessageSTR(), c.text);
    }
  }
}

// The attributes of a run show its record as the settings show them (micrometres per wave, the
// focus and power factors with the settings' sign, the fit quality in per cent), and what a
// record's settings skip keeps the attribute of the run before.
TEST(AutoNull, AttributesShowTheRecordOfTheRun) {
  App* app = build("OrvaneApp");
  rt::Object* mgr = app->autoNullMgr();
  ASSERT_NE(mgr, nullptr);
  acqParms base{};
  acqAutoNull& b = base.auto_null_block;
  b.auto_null = 1, b.auto_null_mode = 4, b.auto_null_min_area = 12, b.auto_null_trim_count = 2;
  b.auto_null_trim_mode = 1, b.auto_null_remove_spikes = 1, b.auto_null_spike_height = 5;
  b.auto_null_filter = 1, b.auto_null_filter_type = 4, b.auto_null_filter_trim = 1;
  b.auto_null_hi_cutoff_freq = 2000, b.auto_null_hi_cutoff_wave = 5e-4, b.auto_null_cutoff_freq = 100;
  b.auto_null_cutoff_wave = 1e-2, b.auto_null_filter_cutoff = 2, b.auto_null_window_type = 3;
  b.auto_null_window_shape = 1, b.auto_null_window_size = 7;
  b.auto_null_tilt_x_cal = 0.002, b.auto_null_tilt_y_cal = -0.003, b.auto_null_focus_cal = -0.002;
  b.auto_null_power_cal = 0.004, b.auto_null_use_catseye_cal = 1, b.auto_null_catseye_focus_cal = -0.005;
  b.auto_null_catseye_power_cal = -0.006, b.auto_null_tilt_pass_limit = 0.1, b.auto_null_focus_pass_limit = 0.2;
  b.auto_null_power_pass_limit = 0.3, b.auto_null_iterations = 5, b.auto_null_zern_terms = 16;
  b.auto_null_zern_sample = 2, b.auto_null_cal_fq_pass_limit = 0.99f;
  struct Shown {
    const char* ident;
    double value;
  };
  struct Case {
    const char* name;
    void (*first)(acqAutoNull&);
    void (*second)(acqAutoNull&);
    std::vector<Shown> shown;
  } cases[] = {
      {"units and signs", [](acqAutoNull&) {}, [](acqAutoNull&) {},
       {{"A_AUTO_NULL", 1}, {"A_AUTO_NULL_OP", 4}, {"A_AUTO_NULL_MIN_AREA_SIZE", 12}, {"A_AUTO_NULL_TRIM_CNT", 2},
        {"A_AUTO_NULL_TLTX_CAL", 2}, {"A_AUTO_NULL_TLTY_CAL", -3}, {"A_AUTO_NULL_FOCUS_CAL", 2},
        {"A_AUTO_NULL_POWER_CAL", -4}, {"A_AUTO_NULL_USE_CAT_CAL_FACTOR", 1}, {"A_AUTO_NULL_CATSEYE_FOCUS_CAL", 5},
        {"A_AUTO_NULL_CATSEYE_POWER_CAL", 6}, {"A_AUTO_NULL_TLT_PASS_LIMIT", 0.1}, {"A_AUTO_NULL_POWER_PASS_LIMIT", 0.3},
        {"A_AUTO_NULL_ITERATIONS", 5}, {"A_AUTO_NULL_ZERN_TERMS", 16}, {"A_AUTO_NULL_ZERN_SAMPLE", 2},
        {"A_AUTO_NULL_CAL_FQ_PASS_LIMIT", 99}, {"A_AUTO_NULL_HI_CUTOFF_WAVE", 5e-4}, {"A_AUTO_NULL_CUTOFF_FREQ", 100}}},
      {"a kernel filter after an FFT one sets only the window size",
       [](acqAutoNull&) {},
       [](acqAutoNull& n) {
         n.auto_null_filter_type = 1, n.auto_null_window_size = 9, n.auto_null_filter_cutoff = 1;
         n.auto_null_window_type = 4, n.auto_null_window_shape = 0;
       },
       {{"A_AUTO_NULL_FILTER_TYPE", 1}, {"A_AUTO_NULL_FILTER_SIZE", 9}, {"A_AUTO_NULL_FILTER_CUTOFF", 2},
        {"A_AUTO_NULL_FILTER_WINDOW_TYPE", 3}, {"A_AUTO_NULL_FILTER_WINDOW_SHAPE", 1}}},
      {"FFT Auto after a kernel filter sets the window but not its size",
       [](acqAutoNull& n) { n.auto_null_filter_type = 1, n.auto_null_window_size = 7; },
       [](acqAutoNull& n) {
         n.auto_null_filter_type = 3, n.auto_null_window_size = 9, n.auto_null_filter_cutoff = 1;
         n.auto_null_window_type = 4, n.auto_null_window_shape = 0;
       },
       {{"A_AUTO_NULL_FILTER_SIZE", 7}, {"A_AUTO_NULL_FILTER_CUTOFF", 1}, {"A_AUTO_NULL_FILTER_WINDOW_TYPE", 4},
        {"A_AUTO_NULL_FILTER_WINDOW_SHAPE", 0}}},
      {"nulling off changes only its flag", [](acqAutoNull&) {},
       [](acqAutoNull& n) { n.auto_null = 0, n.auto_null_mode = 1, n.auto_null_tilt_x_cal = 0.009; },
       {{"A_AUTO_NULL", 0}, {"A_AUTO_NULL_OP", 4}, {"A_AUTO_NULL_TLTX_CAL", 2}}},
      {"a cut-off without a value keeps the one before", [](acqAutoNull&) {},
       [](acqAutoNull& n) { n.auto_null_hi_cutoff_freq = HUGE_VAL, n.auto_null_cutoff_freq = 300; },
       {{"A_AUTO_NULL_HI_CUTOFF_FREQ", 2000}, {"A_AUTO_NULL_CUTOFF_FREQ", 300}}},
      {"spikes left in keep the height shown", [](acqAutoNull&) {},
       [](acqAutoNull& n) { n.auto_null_remove_spikes = 0, n.auto_null_spike_height = 9; },
       {{"A_AUTO_NULL_SPIKES", 0}, {"A_AUTO_NULL_SPIKE_HT", 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    acqParms first = base, second = base;
    c.first(first.auto_null_block);
    c.second(second.auto_null_block);
    for (acqParms* r : {&first, &second}) mgr->perform(rt::sel<"updateAttributes:">, rt::Value::record(r, 0));
    // The fit quality is held in single precision.
    for (const Shown& s : c.shown) EXPECT_NEAR(cell_value(app, s.ident), s.value, 1e-6 * (1 + std::fabs(s.value))) << s.ident;
  }
  app->free();
}

// With the diagnostic option for it a nulling run leaves its trail in the log directory: its
// settings in the record's units (metres per wave, focus and power negated) and each iteration,
// and the maps as acquired and as processed, the last of them the surface at the pose the run
// ended in. Without the option the directory stays empty.
TEST(AutoNull, TheDebugOptionLeavesATrailInTheLogDirectory) {
  const Row row{"tilt and power", 5, 1.2e-4, 0.6e-4, 5, 1, 0};
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked" : "not asked");
    LogDir log;
    if (asked) startupSettings.diagnosticOptions |= 0x1000;
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, row)) << cap.text();
    ASSERT_EQ(b.app->autoNullMgr()->perform(rt::sel<"execAutoNull">).integer(), 0) << cap.text();
    EXPECT_LT(b.tilt_waves(), 0.02);
    if (!asked) {
      EXPECT_TRUE(log.dir.entries().empty());
      continue;
    }
    std::ifstream in(log.dir / "auto_null_dbg.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Start Auto Null");
    auto value = [&](const std::string& label) -> double {
      for (const std::string& l : lines)
        if (l.rfind(label, 0) == 0) return std::atof(l.c_str() + label.size());
      ADD_FAILURE() << "no line " << label;
      return NAN;
    };
    auto count = [&](const std::string& label) {
      return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(label, 0) == 0; });
    };
    EXPECT_NEAR(value("Tilt X Cal Factor: "), b.x_factor_um * 1e-6, 1e-5 * std::fabs(b.x_factor_um * 1e-6));
    EXPECT_NEAR(value("Tilt Power Cal Factor: "), -b.power_factor_um * 1e-6, 1e-5 * b.power_factor_um * 1e-6);
    EXPECT_EQ(value("Max Iterations: "), 6);
    EXPECT_EQ(value("Tilt Pass Limit: "), 0.02);
    const long n = count("Iteration: ");
    ASSERT_GE(n, 2);
    EXPECT_EQ(count("X correction: "), n - 1) << "the last iteration is inside the limits and moves nothing";
    std::vector<std::string> expected{"auto_null_dbg.txt"};
    for (long i = 1; i <= n; ++i)
      for (const char* kind : {"anProc", "anRaw"}) expected.push_back(kind + std::to_string(i) + ".dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(log.dir.entries(), expected);
    // The last map as acquired is the surface at the pose the run ended in.
    datamat last;
    dm_init_data(&last);
    dfAttr attr{};
    ASSERT_EQ(df_read_data_file((log.dir / ("anRaw" + std::to_string(n) + ".dat")).c_str(), nullptr, &attr, nullptr, &last), 0);
    EXPECT_LT(map_error(last, b.rig.world, b.rig.si, af_rig::rig_now()), 0.15);
    // Its header is the run's: the instrument it was taken with.
    ASSERT_NE(b.rig.si->system_type, 0);
    EXPECT_EQ(attr.sys_type, b.rig.si->system_type);
    EXPECT_EQ(attr.sys_serial2, b.rig.si->sysSerial);
    dm_free_data(&last);
  }
}

// A run that ends in its set-up (no motion controller, or settings the stage refuses) opens no
// debug file and leaves an earlier run's maps where they are.
namespace {

// The tilted bench of a run with the debug option on, its trail in a log directory of its own.
struct TrailedBench {
  LogDir log;
  CapturePrintf cap;
  Bench b;
  TrailedBench() { startupSettings.diagnosticOptions |= 0x1000; }
  static Row row() { return {"tilt", 1, 1.5e-4, -1e-4, 0, 1, 0}; }
};

}  // namespace

TEST(AutoNull, ARunStoppedInItsSetUpLeavesNoTrail) {
  TrailedBench t;
  auto& [log, cap, b] = t;
  ASSERT_NO_FATAL_FAILURE(set_up(b, TrailedBench::row())) << cap.text();
  auto* mgr = static_cast<AutoNullMgr*>(b.app->autoNullMgr());
  sysInfo* si = b.rig.si;
  acqParms ap{};
  acParms ac{};
  ASSERT_EQ(b.app->setAcqParmsSysInfoPtrOptions(&ap, si, 0x40), 0);
  ASSERT_EQ(b.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si), 0);
  { std::ofstream(log.dir / "anRaw1.dat") << "an earlier run's map"; }
  mcInfo* const mc = si->motionCtrlInfo;
  acqParms refused = ap;
  refused.auto_null_block.auto_null_tilt_x_cal = 0;
  const struct {
    const char* name;
    mcInfo* controller;
    acqParms* record;
    int32_t answer;
  } cases[] = {{"no motion controller", nullptr, &ap, errorNumToMessage(ERR_MC_NOT_AVAIL)},
               {"a settings check refused", mc, &refused, mgr->checkAutoNullParameters(&refused)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.answer, 0);
    si->motionCtrlInfo = c.controller;
    EXPECT_EQ(mgr->autoNull(si, &ac, nullptr, c.record, nullptr), c.answer) << cap.text();
    si->motionCtrlInfo = mc;
    EXPECT_EQ(log.dir.entries(), (std::vector<std::string>{"anRaw1.dat"}));
  }
  userAbortFlag = 0;
}

// From the user's command the run ends with its last move: one iteration with the tilt outside
// its limit acquires once, moves once and ends with 0; no final acquisition follows (the debug
// trail holds the one map and no "anRawFinal.dat").
TEST(AutoNull, TheUsersCommandEndsWithItsLastMove) {
  TrailedBench t;
  auto& [log, cap, b] = t;
  ASSERT_NO_FATAL_FAILURE(set_up(b, TrailedBench::row())) << cap.text();
  ASSERT_NO_FATAL_FAILURE(set_cell(b.app, "P_AUTO_NULL_ITERATIONS", 1));
  auto* button = dynamic_cast<ActPC*>(b.app->lookupCell("APP/B_AUTO_NULL/B_AUTO_NULL"));
  ASSERT_NE(button, nullptr);
  const double tilt_before = b.tilt_waves();
  Host host;
  button->press();
  EXPECT_EQ(userAbortFlag, 0) << b.app->errorNum() << " " << cap.text();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle", "shown: Auto Null done. @0.5"}));
  EXPECT_LT(b.tilt_waves(), tilt_before) << "the one move was made";
  EXPECT_EQ(log.dir.entries(), (std::vector<std::string>{"anProc1.dat", "anRaw1.dat", "auto_null_dbg.txt"}));
  userAbortFlag = 0;
}

namespace {

// The calibration debug file as an outside reader takes it: per axis header, the ten fine points
// fitted by numpy (position against value, metres per wave) beside the file's own result, and the
// number of rough steps. One line per axis: "axis steps fitted written".
constexpr const char* kCalDebugReader = R"(
import sys, re, numpy as np
lines = open(sys.argv[1]).read().split('\n')
assert lines[0] == 'Start Auto Null Calibrate', lines[0]
axes = []
for l in lines:
    m = re.match(r'Calibrating axis: (\d+)$', l)
    if m: axes.append({'axis': int(m.group(1)), 'rough': 0, 'val': [], 'pos': [], 'step': None})
    elif not axes: continue
    elif l.startswith('Value: '): axes[-1]['rough'] += 1
    elif l.startswith('Val: '):
        v, p = re.match(r'Val: (\S+) Pos: (\S+)$', l).groups()
        axes[-1]['val'].append(float(v)); axes[-1]['pos'].append(float(p))
    elif l.startswith('Calibrated step: '): axes[-1]['step'] = float(l.split(': ')[1])
for a in axes:
    assert len(a['val']) == 10, a
    slope = np.polyfit(np.array(a['val']), np.array(a['pos']), 1)[0]
    print(a['axis'], a['rough'] - 1, '%.9g' % slope, '%.9g' % a['step'])
)";

struct CalAxis {
  int axis, steps;
  double fitted, written;  // metres per wave
};

std::vector<CalAxis> read_cal_debug(const std::string& dir) {
  const std::string script = dir + "/reader.py";
  FILE* f = std::fopen(script.c_str(), "w");
  if (!f) return {};
  std::fputs(kCalDebugReader, f);
  std::fclose(f);
  const std::string out = run_shell("/usr/bin/python3 " + script + " " + dir + "/auto_null_cal_dbg.txt");
  std::remove(script.c_str());
  std::vector<CalAxis> axes;
  std::istringstream in(out);
  for (CalAxis a{}; in >> a.axis >> a.steps >> a.fitted >> a.written;) axes.push_back(a);
  if (axes.empty()) ADD_FAILURE() << out;
  return axes;
}

// The bench for the step calibration: each axis's calibration step moves its quantity by 0.4
// wave.
void set_up_calibration(Bench& b) {
  ASSERT_NO_FATAL_FAILURE(set_up(b, {"calibration", 1, 1.5e-4, -1e-4, 0, 1, 0}));
  set_cell(b.app, "P_AUTO_NULL_CAL_X_STEP", 0.4 * std::fabs(b.x_factor_um));
  set_cell(b.app, "P_AUTO_NULL_CAL_Y_STEP", 0.4 * std::fabs(b.y_factor_um));
  set_cell(b.app, "P_AUTO_NULL_CAL_Z_STEP", 0.4 * std::fabs(b.power_factor_um));
}

}  // namespace

// The step calibration on the nulling bench: each axis is stepped by its calibration step, 0.4
// wave of its quantity a step, so the rough search stops after three steps, and the factor its
// ten points fit is the bench's own travel per wave (the cell gets its size); every axis ends
// where it started. The debug file, read by numpy, holds the points and the same slope in metres
// per wave.
TEST(AutoNullCalibration, EachAxisGetsTheBenchsTravelPerWave) {
  LogDir log;
  startupSettings.diagnosticOptions |= 0x1000;
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up_calibration(b)) << cap.text();
  App2* app = b.app;
  auto* mgr = static_cast<AutoNullMgr*>(app->autoNullMgr());
  for (const char* c : {"P_AUTO_NULL_TLTX_CAL", "P_AUTO_NULL_TLTY_CAL", "P_AUTO_NULL_FOCUS_CAL", "P_AUTO_NULL_POWER_CAL"})
    set_cell(app, c, 0);
  mcInfo* mc = b.rig.si->motionCtrlInfo;
  float before[kMcAxes];
  ASSERT_EQ(mc_get_pos(mc, kMcAllAxes, before), 0);
  Host host;
  ASSERT_EQ(mgr->perform(rt::sel<"autoNullCalibrateX:Y:Focus:Power:">, 1, 1, 1, 1).integer(), 0)
      << app->errorMessageSTR() << cap.text();
  const struct {
    const char* cell;
    double expected;
  } factors[] = {{"P_AUTO_NULL_TLTX_CAL", std::fabs(b.x_factor_um)},
                 {"P_AUTO_NULL_TLTY_CAL", std::fabs(b.y_factor_um)},
                 {"P_AUTO_NULL_FOCUS_CAL", b.power_factor_um},
                 {"P_AUTO_NULL_POWER_CAL", b.power_factor_um}};
  for (const auto& f : factors) EXPECT_NEAR(cell_value(app, f.cell), f.expected, 0.01 * (1 + f.expected)) << f.cell;
  float after[kMcAxes];
  ASSERT_EQ(mc_get_pos(mc, kMcAllAxes, after), 0);
  for (uint16_t a : {mc->x_axis, mc->y_axis, mc->z_axis}) EXPECT_EQ(after[a], before[a]) << "axis " << a << " back";
  EXPECT_EQ(host.calls, (std::vector<std::string>{"shown: Setting auto null X-axis (Tilt X) factor. @2.0",
                                                  "shown: Setting auto null Y-axis (Tilt Y) factor. @2.0",
                                                  "shown: Setting auto null Z-axis (FocMag) factor. @2.0",
                                                  "shown: Setting auto null Z-axis (Power) factor. @2.0"}));
  const std::vector<CalAxis> axes = read_cal_debug(log.dir.path());
  ASSERT_EQ(axes.size(), 4u);
  // Signed as the quantities run with the travel: tilt X is minus the map's x tilt, and on this
  // bench pure curvature shows as much focus as power.
  const double expected[] = {b.x_factor_um, -b.y_factor_um, b.power_factor_um, b.power_factor_um};
  const int numbers[] = {mc->x_axis, mc->y_axis, mc->z_axis, mc->z_axis};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(axes[i].axis, numbers[i]);
    EXPECT_EQ(axes[i].steps, 3);
    // The file keeps six digits ("%g") of each position.
    EXPECT_NEAR(axes[i].written, axes[i].fitted, 2e-4 * std::fabs(axes[i].fitted));
    EXPECT_NEAR(axes[i].fitted, expected[i] * 1e-6, 0.01 * std::fabs(expected[i]) * 1e-6);
  }
}

// A rough search that reaches the end of the axis's range before its quantity has changed by a
// wave ends with the stage's refusal of the move, leaves the factor alone and the axis where it
// started.
TEST(AutoNullCalibration, TheRoughSearchStopsAtTheEndOfTheRange) {
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up_calibration(b)) << cap.text();
  App2* app = b.app;
  set_cell(app, "P_AUTO_NULL_TLTX_CAL", 7);
  mcInfo* mc = b.rig.si->motionCtrlInfo;
  float start = 0;
  ASSERT_EQ(mc_get_pos(mc, mc->x_axis, &start), 0);
  // Room for two of the three steps a wave needs.
  const float step = float(0.4 * std::fabs(b.x_factor_um) / 25400);
  mcAxis& x = mc->axis[mc->x_axis];
  const float oldMin = x.travel_min, oldMax = x.travel_max;
  x.travel_min = start - step, x.travel_max = start + 2.5f * step;
  Host host;
  const int32_t result =
      int32_t(app->autoNullMgr()->perform(rt::sel<"autoNullCalibrateX:Y:Focus:Power:">, 1, 0, 0, 0).integer());
  x.travel_min = oldMin, x.travel_max = oldMax;
  EXPECT_EQ(result, 1077) << cap.text();
  EXPECT_STREQ(messageText(result), " Stage movement is out of range. ");
  EXPECT_EQ(cell_value(app, "P_AUTO_NULL_TLTX_CAL"), 7);
  float after = 0;
  ASSERT_EQ(mc_get_pos(mc, mc->x_axis, &after), 0);
  EXPECT_EQ(after, start);
}

// A calibration step small beside the travel per wave makes the rough search long: about 1050
// steps of 0.00095 wave before tilt X has moved a wave, inside the stage's range. The search
// goes on until the wave is reached and the factor is the bench's.
TEST(AutoNullCalibration, ALongRoughSearchGoesOnToItsWave) {
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up_calibration(b)) << cap.text();
  App2* app = b.app;
  set_cell(app, "P_AUTO_NULL_CAL_X_STEP", 0.00095 * std::fabs(b.x_factor_um));
  set_cell(app, "P_AUTO_NULL_TLTX_CAL", 0);
  Host host;
  const int32_t result =
      int32_t(app->autoNullMgr()->perform(rt::sel<"autoNullCalibrateX:Y:Focus:Power:">, 1, 0, 0, 0).integer());
  EXPECT_EQ(result, 0) << app->errorMessageSTR() << cap.text();
  EXPECT_NEAR(cell_value(app, "P_AUTO_NULL_TLTX_CAL"), std::fabs(b.x_factor_um), 0.01 * (1 + std::fabs(b.x_factor_um)));
}

namespace {
std::vector<std::string> g_questions;
std::vector<bool> g_answers;
bool answer_in_turn(const char* question) {
  g_questions.push_back(question);
  return g_questions.size() <= g_answers.size() && g_answers[g_questions.size() - 1];
}
}  // namespace

// What stops an axis is put to the user: a fit below the fit-quality limit (100 %, which no
// measured line reaches) is the user's to refuse, and an abort ends that axis only. Either leaves
// the axis's factor alone and asks whether to go on while another axis follows, or says the factor
// was not set after the last; going on calibrates the next axis as usual, stopping ends the
// calibration without an error.
TEST(AutoNullCalibration, WhatStopsAnAxisIsTheUsersToDecide) {
  constexpr const char* kFit = "fit";  // the fit-quality question, with the fit shown
  constexpr const char* kGoOn = " Calibration factor for X-axis (Tilt X) not set. \n Would you like to continue? ";
  struct Case {
    const char* name;
    double fitLimit;
    int abortAt;
    int32_t tiltY;  // whether tilt Y follows tilt X
    std::vector<bool> answers;
    std::vector<std::string> questions;
    bool yCalibrated;
    std::vector<std::string> shown;
  } cases[] = {
      {"a poor fit refused, then going on", 100, 0, 1, {false, true, true}, {kFit, kGoOn, kFit}, true,
       {"shown: Setting auto null Y-axis (Tilt Y) factor. @2.0"}},
      {"an abort, then going on", 99, 3, 1, {true}, {kGoOn}, true,
       {"shown: Setting auto null Y-axis (Tilt Y) factor. @2.0"}},
      {"an abort, then stopping", 99, 3, 1, {false}, {kGoOn}, false, {}},
      {"an abort in the last axis", 99, 3, 0, {}, {}, false,
       {"shown: Calibration factor for X-axis (Tilt X) not set. @2.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up_calibration(b)) << cap.text();
    App2* app = b.app;
    set_cell(app, "P_AUTO_NULL_CAL_FQ_PASS_LIMIT", c.fitLimit);
    set_cell(app, "P_AUTO_NULL_TLTX_CAL", 7);
    set_cell(app, "P_AUTO_NULL_TLTY_CAL", 7);
    DataPrompts prompts = data_prompts();
    prompts.decide = answer_in_turn;
    const DataPrompts saved = set_data_prompts(&prompts);
    g_questions.clear();
    g_answers = c.answers;
    g_checks = 0, g_abort_at = c.abortAt;
    auto* savedAbort = tb_check_abort;
    if (c.abortAt) tb_check_abort = abort_at_check;
    Host host;
    const int32_t result = int32_t(
        app->autoNullMgr()->perform(rt::sel<"autoNullCalibrateX:Y:Focus:Power:">, 1, c.tiltY, 0, 0).integer());
    tb_check_abort = savedAbort;
    set_data_prompts(&saved);
    EXPECT_EQ(result, 0) << app->errorMessageSTR() << cap.text();
    EXPECT_EQ(userAbortFlag, 0) << "the abort ended its axis";
    ASSERT_EQ(g_questions.size(), c.questions.size());
    for (size_t i = 0; i < c.questions.size(); ++i) {
      if (c.questions[i] != kFit) {
        EXPECT_EQ(g_questions[i], c.questions[i]);
        continue;
      }
      double quality = 0, limit = 0;
      ASSERT_EQ(std::sscanf(g_questions[i].c_str(),
                            " Auto null calibration has calculated a fit \n quality of %lf for this axes cal factor. \n"
                            " The recommended fit quality is %lf.",
                            &quality, &limit),
                2)
          << g_questions[i];
      EXPECT_GT(quality, 0.999);
      EXPECT_LE(quality, 1.0) << "shown to four places";
      EXPECT_EQ(limit, 1.0);
    }
    EXPECT_EQ(cell_value(app, "P_AUTO_NULL_TLTX_CAL"), 7);
    if (c.yCalibrated) {
      EXPECT_NEAR(cell_value(app, "P_AUTO_NULL_TLTY_CAL"), std::fabs(b.y_factor_um), 0.01 * std::fabs(b.y_factor_um));
    } else {
      EXPECT_EQ(cell_value(app, "P_AUTO_NULL_TLTY_CAL"), 7);
    }
    EXPECT_EQ(host.calls, c.shown);
  }
}

// Before any dialog or move, the calibration refuses axes the stage lacks, in the order tilt X,
// tilt Y, Z; a Z stage of low precision is no axis to calibrate, and with no other the commands
// refuse without asking; no axis asked for is refused last.
TEST(AutoNullCalibration, RefusesAxesTheStageLacks) {
  struct Case {
    const char* name;
    const char* axes;
    bool lowPrecision;
    int command;  // 0 the axes below, 1 the calibrate command, 2 the cat's-eye one
    int32_t tiltX, tiltY, focus, power;
    int32_t answer;
    const char* text = nullptr;  // the application's text where the answer is -1
  } cases[] = {
      {"only a low-precision Z: calibrate", "[axis Z]\n", true, 1, 0, 0, 0, 0, 153},
      {"only a low-precision Z: cat's eye", "[axis Z]\n", true, 2, 0, 0, 0, 0, 153},
      {"no Z: cat's eye", "[axis X]\n[axis Y]\n", false, 2, 0, 0, 0, 0, 153},
      {"tilt X without an X stage", "[axis Y]\n[axis Z]\n", false, 0, 1, 1, 1, 1, 154},
      {"tilt Y without a Y stage", "[axis X]\n[axis Z]\n", false, 0, 0, 1, 0, 1, 155},
      {"focus without a Z stage", "[axis X]\n[axis Y]\n", false, 0, 1, 1, 1, 0, -1,
       " Cannot calibrate auto null for Z-axis. \n There is no Z stage present. "},
      {"power on a low-precision Z", "[axis X]\n[axis Y]\n[axis Z]\n", true, 0, 0, 0, 0, 1, 157},
      {"nothing asked for", "", false, 0, 0, 0, 0, 0, 151},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stage_rig::Rig r;
    r.configure(c.axes, c.lowPrecision ? stage_rig::low_precision_z : nullptr);
    r.home();
    auto* mgr = static_cast<AutoNullMgr*>(r.app->autoNullMgr());
    r.app->errorMessageSTR("");
    // The application already holds the instrument, as after the user's last command.
    r.app->assumeControlOfInstrHardware();
    Host host;
    const int32_t answer = c.command == 1   ? mgr->execAutoNullCalibrate()
                           : c.command == 2 ? mgr->execAutoNullCatseyeCalibrate()
                                            : mgr->autoNullCalibrate(c.tiltX, c.tiltY, c.focus, c.power);
    EXPECT_EQ(answer, c.answer);
    if (c.text) {
      EXPECT_STREQ(r.app->errorMessageSTR(), c.text);
    }
    EXPECT_TRUE(host.calls.empty()) << "nothing shown, nothing asked";
    EXPECT_EQ(r.log(), "") << "nothing moved";
  }
}

namespace {

// The boxes in two rows of two under the message: 10 pixels below it and either side of its
// centre, the second row 2 pixels under the first, left edges aligned.
void expect_boxes_laid_out(AutoNullCalDialog* d) {
  Layer* message = d->textLayer();
  ASSERT_NE(message, nullptr);
  const int centre = pt_x(message->outsideCenter()), bottom = message->adjacentBottom();
  LabelCheckBox *x = d->checkBox(0), *y = d->checkBox(1), *focus = d->checkBox(2), *power = d->checkBox(3);
  EXPECT_EQ(x->outsideTop(), bottom + 10);
  EXPECT_EQ(y->outsideTop(), bottom + 10);
  EXPECT_EQ(x->outsideLeft() + x->outsideWidth(), centre - 10);
  EXPECT_EQ(y->outsideLeft(), centre + 10);
  EXPECT_EQ(focus->outsideTop(), x->adjacentBottom() + 2);
  EXPECT_EQ(power->outsideTop(), y->adjacentBottom() + 2);
  EXPECT_EQ(focus->outsideLeft(), x->outsideLeft());
  EXPECT_EQ(power->outsideLeft(), y->outsideLeft());
  EXPECT_STREQ(d->titleLayer()->str(), " Auto Null Calibrate ");
  EXPECT_STREQ(x->str(), "X-axis (Tilt X)");
  EXPECT_STREQ(power->str(), "Z-axis (Power)");
}

// The screen of the dialog tests; an application built before has started the toolkit for its
// colours alone, and the fixture starts it afresh on its own screen.
class AutoNullCalibrateButtons : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    if (gp_isInitialized()) gp_shutdown();
    ModalScriptFixture::SetUp();
  }
};

}  // namespace

// The calibration buttons as the user presses them, the axis dialog answered with clicks and
// keys: only the boxes left checked are calibrated, into the normal factors or, from the
// cat's-eye button (whose tilt boxes are disabled), the cat's-eye ones; a cancel shows its note
// and nothing else; no box checked is refused in the message area.
TEST_F(AutoNullCalibrateButtons, CalibrateTheAxesTheDialogKeeps) {
  enum Box { kX, kY, kFocus, kPower };
  const struct Case {
    const char* name;
    const char* button;
    std::vector<Box> unchecked;  // clicked before Return
    bool escape;
    bool tiltEnabled;
    const char* setCell;  // the factor that gets the bench's power travel per wave, or null
    int32_t message;
    std::vector<std::string> calls;
  } cases[] = {
      {"tilt Y only", "B_AUTO_NULL_CALIBRATE", {kX, kFocus, kPower}, false, true, "P_AUTO_NULL_TLTY_CAL", 0,
       {"busy", "shown: Setting auto null Y-axis (Tilt Y) factor. @2.0", "idle",
        "shown: Auto null calibration done. @0.5"}},
      {"cancelled", "B_AUTO_NULL_CALIBRATE", {}, true, true, nullptr, 0,
       {"busy", "shown: Auto null calibration canceled. @0.5", "idle"}},
      {"cat's-eye cancelled", "B_AUTO_NULL_CATSEYE_CALIBRATE", {}, true, false, nullptr, 0,
       {"busy", "shown: Auto null catseye calibration canceled. @0.5", "idle"}},
      {"no box left", "B_AUTO_NULL_CALIBRATE", {kX, kY, kFocus, kPower}, false, true, nullptr, 151, {"busy", "idle"}},
      {"cat's-eye focus", "B_AUTO_NULL_CATSEYE_CALIBRATE", {kX, kPower}, false, false, "P_AUTO_NULL_CATSEYE_FOCUS_CAL",
       0,
       {"busy", "shown: Setting auto null catseye Z-axis (FocMag) factor. @2.0", "idle",
        "shown: Auto null catseye calibration done. @0.5"}},
  };
  const char* factors[] = {"P_AUTO_NULL_TLTX_CAL",          "P_AUTO_NULL_TLTY_CAL",          "P_AUTO_NULL_FOCUS_CAL",
                           "P_AUTO_NULL_POWER_CAL",         "P_AUTO_NULL_CATSEYE_FOCUS_CAL", "P_AUTO_NULL_CATSEYE_POWER_CAL"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up_calibration(b)) << cap.text();
    App2* app = b.app;
    for (const char* f : factors) set_cell(app, f, 7);
    auto* button = dynamic_cast<ActPC*>(app->lookupCell((std::string("APP/B_AUTO_NULL/") + c.button).c_str()));
    ASSERT_NE(button, nullptr);
    // The user's clicks and keys, the first also reading which boxes the dialog enabled.
    std::vector<std::function<void()>> input;
    if (c.escape) input.push_back([this] { screen.press(win::VK_ESCAPE); });
    for (Box box : c.unchecked)
      input.push_back([this, box] { clickNow(AutoNullCalDialog::shown()->checkBox(box)->center()); });
    if (!c.escape) input.push_back([this] { screen.press(win::VK_RETURN); });
    std::vector<int> enabled;
    for (size_t i = 0; i < input.size(); ++i)
      then([&, i, act = input[i]] {
        if (i == 0)
          if (AutoNullCalDialog* d = AutoNullCalDialog::shown()) {
            for (int k = 0; k < 4; ++k) enabled.push_back(d->checkBox(k)->isEnabled());
            expect_boxes_laid_out(d);
          }
        act();
      });
    Host host;
    button->press();
    EXPECT_EQ(static_cast<AutoNullMgr*>(app->autoNullMgr())->catseyeCalibration(), 0) << "only while calibrating";
    EXPECT_EQ(enabled, (std::vector<int>{c.tiltEnabled, c.tiltEnabled, 1, 1}));
    EXPECT_EQ(host.calls, c.calls) << app->errorMessageSTR() << cap.text();
    EXPECT_EQ(userAbortFlag, c.message ? 1 : 0);
    if (c.message) {
      EXPECT_EQ(app->errorNum(), c.message);
    }
    const double travel = std::string(c.setCell ? c.setCell : "").find("TLTY") != std::string::npos
                              ? std::fabs(b.y_factor_um)
                              : b.power_factor_um;
    for (const char* f : factors) {
      const bool set = c.setCell && std::strcmp(f, c.setCell) == 0;
      EXPECT_NEAR(cell_value(app, f), set ? travel : 7, set ? 0.01 * travel : 1e-12) << f;
    }
  }
}

// "Radius Calibrate" of the cat's-eye and confocal application on the nulling bench, pressed and
// answered as a user does: both positions acquired in the order of the sequence, the stage moved
// by the nominal radius and back, and the factors kept only where they were measured and saved.
namespace {

class RadiusCalibrateOnTheBench : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    if (gp_isInitialized()) gp_shutdown();
    ModalScriptFixture::SetUp();
  }
  // The cat's-eye and confocal application on the radius bench, its nulling off.
  static void radius_bench(Bench& b, const CapturePrintf& cap) {
    b.cls = "PeraluxApp";
    ASSERT_NO_FATAL_FAILURE(set_up(b, {"radius", 3, 1.2e-4, 0.6e-4, 5, 1, 0})) << cap.text();
    dynamic_cast<BoolPC*>(b.app->valueCellWithIdent("P_AUTO_NULL"))->state(0);
  }
  // The count typed into the box, then the button pressed.
  void calibrate(App2* app, const char* count) {
    key(win::VK_BACK);
    key(win::VK_BACK);
    for (const char* c = count; *c; ++c) key(*c);
    key(win::VK_RETURN);
    auto* button = dynamic_cast<ActPC*>(app->lookupCell("APP/B_RAD_CRV/B_RAD_CALIBRATE"));
    ASSERT_NE(button, nullptr);
    button->press();
  }
};

}  // namespace

// Both positions in the order of the sequence with both factors at 1, the stage back where the
// move began. Without a Z encoder there is no distance, so no radius and no factor (the old ones
// stay, with the message); with the Z axis as the encoder the distance is the move in its counts
// of 0.05 micrometres, and the power and focus of the two maps add the travel of 0.5 mm the
// bench's curvature shows (its factors are the bench's own travel per wave); this instrument's
// file does not keep the factors, so they are not kept either. The first stop sits on the bench's
// one null and the second, the same travel on, off it whichever position it is: both sequences
// give the same radius. On a bench whose second null lies 1.1 nominal radii on, with the factors
// in the encoder's length, the second stop is 0.1 radius short of its null in either sequence;
// the manager's power is the negated sphere term, so its null error takes that 0.1 off the
// distance moved where the maps' radius group adds it.
TEST_F(RadiusCalibrateOnTheBench, BothPositionsInTheSequencesOrderAndTheStageBack) {
  const struct {
    const char* name;
    int32_t sequence;
    bool encoder;
    double second_null;  // in nominal radii from the first; 0: the bench's one null
  } rows[] = {{"confocal first, no encoder", 1, false, 0}, {"cat's eye first, encoder", 0, true, 0},
              {"confocal first, encoder", 1, true, 0}, {"cat's eye first, a second null", 0, true, 1.1},
              {"confocal first, a second null", 1, true, 1.1}};
  double other_power = 0, other_focus = 0;  // the other sequence's, once measured
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(radius_bench(b, cap));
    App2* app = b.app;
    auto* mgr = dynamic_cast<RadCrvMgr*>(app->radCrvMgr());
    ASSERT_NE(mgr, nullptr);
    set_cell(app, "P_AUTO_NULL_FOCUS_CAL", b.power_factor_um);
    set_cell(app, "P_MEASURMENT_SEQUENCE", r.sequence);
    set_cell(app, "P_RAD_CRV_NOMINAL", 0.5);  // millimetres
    sysInfo* si = b.rig.si;
    mcInfo* mc = si->motionCtrlInfo;
    mc->z_encoder_axis = r.encoder ? mc->z_axis : MC_AXIS_NOT_FOUND;
    si->radCrvFocCal = 1.25f, si->radCrvPwrCal = 0.75f;
    const mcAxis& z = mc->axis[mc->z_axis];
    const double encoder_per_stage = 5e-8 * z.steps * z.pitch / 0.0254;  // the encoder reads 0.05 um a count
    if (r.second_null != 0) {
      ASSERT_EQ(b.rig.phase.acq.sim.control("null_z_second", r.second_null * 0.5 / 25.4), 1);
      set_cell(app, "P_AUTO_NULL_FOCUS_CAL", b.power_factor_um * encoder_per_stage);
      set_cell(app, "P_AUTO_NULL_POWER_CAL", b.power_factor_um * encoder_per_stage);
    }
    float start = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &start), 0);
    Host host;
    // Each position's record carries the time of its own acquisition, not the application's
    // earlier processing time (none yet on a fresh bench): the first no later than the second,
    // both within the run.
    ASSERT_LT(app->timeStamp(), 1) << "nothing processed before";
    const int64_t before = int64_t(u_time_sec());
    ASSERT_NO_FATAL_FAILURE(calibrate(app, "1"));
    const int64_t after = int64_t(u_time_sec());
    float end = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &end), 0);
    EXPECT_EQ(end, start) << "the stage ends where it started";
    const dfAttr& con = *mgr->confocalDfAttr();
    const dfAttr& cat = *mgr->catseyeDfAttr();
    const dfAttr& first = r.sequence == 1 ? con : cat;
    const dfAttr& second = r.sequence == 1 ? cat : con;
    EXPECT_GE(first.time_stamp, before);
    EXPECT_LE(first.time_stamp, second.time_stamp);
    EXPECT_LE(second.time_stamp, after);
    EXPECT_EQ(con.surface_type, kConfocalSurface);
    EXPECT_EQ(cat.surface_type, kCatseyeSurface);
    EXPECT_EQ(con.rad_crv_measure_seq, r.sequence);
    EXPECT_FLOAT_EQ(con.rad_crv_pwr_cal_factor, 1.0f) << "measured without the factors";
    if (r.second_null == 0) {
      EXPECT_FLOAT_EQ(con.rad_crv_value_a, float(-b.power_factor_um * 1e-6)) << "metres per wave, as the settings sign it";
    }
    EXPECT_FLOAT_EQ(si->radCrvFocCal, 1.25f) << "factors not measured or not saved are not kept";
    EXPECT_FLOAT_EQ(si->radCrvPwrCal, 0.75f);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle"})) << "no done message";
    userAbortFlag = 0;
    acqParms* ap = static_cast<acqParms*>(app->acqParmsPtr());
    float power = 0, focus = 0;
    ASSERT_EQ(mgr->calcRadCrvPower(&power, ap), 0);
    ASSERT_EQ(mgr->calcRadCrvFocus(&focus, ap), 0);
    if (!r.encoder) {
      EXPECT_EQ(con.z_position, FLT_MAX);
      EXPECT_EQ(power, FLT_MAX);
      EXPECT_EQ(app->errorNum(), 657);
      continue;
    }
    EXPECT_EQ(app->errorNum(), -1);
    EXPECT_NE(std::string(app->errorMessageSTR()).find("not saved"), std::string::npos) << app->errorMessageSTR();
    // The move of 0.5 mm in the encoder's counts, read as 0.05 micrometres each and negated.
    const double counts = 0.5 / 25.4 * z.steps * z.pitch;
    const double moved = -counts * 5e-8;
    const double d = r.sequence == 1 ? cat.z_position - con.z_position : con.z_position - cat.z_position;
    EXPECT_NEAR(d, moved, 2e-8) << "one count";
    if (r.second_null != 0) {
      EXPECT_NEAR(power, (2 - r.second_null) * moved, 5e-3 * std::fabs(moved));
      EXPECT_NEAR(focus, (2 - r.second_null) * moved, 5e-3 * std::fabs(moved));
      continue;
    }
    EXPECT_NEAR(std::fabs(power - d), 0.5e-3, 0.02 * 0.5e-3) << "the travel the maps' power shows";
    EXPECT_NEAR(focus, power, 0.02 * std::fabs(power)) << "pure curvature: as much focus as power";
    if (other_power != 0) {
      EXPECT_NEAR(power, other_power, 1e-3 * std::fabs(power)) << "as the other sequence";
      EXPECT_NEAR(focus, other_focus, 1e-3 * std::fabs(focus)) << "as the other sequence";
    }
    other_power = power, other_focus = focus;
  }
}

namespace {
// Whether the cat's-eye position (the second of the default sequence) has its attributes.
bool mgr_second_surface_filled(App2* app) {
  auto* mgr = dynamic_cast<RadCrvMgr*>(app->radCrvMgr());
  return mgr && mgr->catseyeDfAttr()->surface_type == kCatseyeSurface;
}
// The user's Escape at the first abort check after the Z stage has left where it stood.
mcInfo* g_moved_mc = nullptr;
float g_moved_from = 0;
int abort_once_moved(void*) {
  float z = 0;
  if (!g_moved_mc || mc_get_pos(g_moved_mc, g_moved_mc->z_axis, &z) || z == g_moved_from) return 0;
  g_moved_mc = nullptr;
  userAbortFlag = 1;
  return 1;
}
}  // namespace

// An Escape during the second position's acquisition ends the calibration there: the stage goes
// back to where the move began and the factors stay.
TEST_F(RadiusCalibrateOnTheBench, AnAbortAtTheSecondPositionTakesTheStageBack) {
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(radius_bench(b, cap));
  App2* app = b.app;
  set_cell(app, "P_RAD_CRV_NOMINAL", 0.5);
  sysInfo* si = b.rig.si;
  mcInfo* mc = si->motionCtrlInfo;
  mc->z_encoder_axis = mc->z_axis;
  si->radCrvFocCal = 1.25f, si->radCrvPwrCal = 0.75f;
  float start = 0;
  ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &start), 0);
  const int32_t joystickTop = mc->joystick_top, reportTop = mc->pos_report_top;
  const uint8_t joystickBits = mc->joystick_bits, reportOn = mc->pos_report_on;
  auto* saved = tb_check_abort;
  g_moved_mc = mc, g_moved_from = start;
  tb_check_abort = abort_once_moved;
  Host host;
  ASSERT_NO_FATAL_FAILURE(calibrate(app, "1"));
  tb_check_abort = saved;
  EXPECT_EQ(g_moved_mc, nullptr) << "the stage moved and the Escape came";
  g_moved_mc = nullptr;
  float end = 0;
  ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &end), 0);
  EXPECT_EQ(end, start);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_NE(app->errorNum(), 0);
  EXPECT_FLOAT_EQ(si->radCrvFocCal, 1.25f);
  EXPECT_FLOAT_EQ(si->radCrvPwrCal, 0.75f);
  auto* mgr = dynamic_cast<RadCrvMgr*>(app->radCrvMgr());
  EXPECT_EQ(mgr->confocalDfAttr()->surface_type, kConfocalSurface) << "the first position was recorded";
  EXPECT_FALSE(mgr_second_surface_filled(app)) << "the second was not";
  EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle"})) << "no done message";
  // The aborted calibration gives the operator the joysticks and the position reports back as
  // they were, and later measurements work on the application's records again.
  EXPECT_EQ(mc->joystick_top, joystickTop);
  EXPECT_EQ(mc->joystick_bits, joystickBits);
  EXPECT_EQ(mc->pos_report_top, reportTop);
  EXPECT_EQ(mc->pos_report_on, reportOn);
  EXPECT_EQ(mgr->calibrating(), 0);
  userAbortFlag = 0;
}

// On an instrument whose file keeps them, each factor is the nominal radius over its own mean
// radius over the measurements: the focus factor over the focus radius, the power factor over the
// power radius.
TEST_F(RadiusCalibrateOnTheBench, EachFactorIsTheNominalOverItsOwnMeanRadius) {
  // The calibration file goes to a folder of the test's own, given back on every way out.
  struct ConfigDir {
    TempDir dir;
    std::string old;
    bool had = false;
    ConfigDir() {
      if (const char* c = std::getenv("TB_CONFIG_DIR")) old = c, had = true;
      setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
      tb_reset_config_dirs();
    }
    ~ConfigDir() {
      if (had) setenv("TB_CONFIG_DIR", old.c_str(), 1);
      else unsetenv("TB_CONFIG_DIR");
      tb_reset_config_dirs();
    }
  } config;
  {
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(radius_bench(b, cap));
    App2* app = b.app;
    auto* mgr = dynamic_cast<RadCrvMgr*>(app->radCrvMgr());
    ASSERT_NE(mgr, nullptr);
    // The focus read with twice the power's travel per wave: the two radii part.
    set_cell(app, "P_AUTO_NULL_FOCUS_CAL", 2 * b.power_factor_um);
    set_cell(app, "P_RAD_CRV_NOMINAL", 0.5);  // millimetres
    sysInfo* si = b.rig.si;
    ASSERT_EQ(si, &sysInfoTable[si->sysIndex]) << si->sysIndex;
    si->system_type = 17;
    if (si->lightType < 1 || si->lightType > 5) si->lightType = 1;  // its file must name one
    si->motionCtrlInfo->z_encoder_axis = si->motionCtrlInfo->z_axis;
    si->radCrvFocCal = 1.25f, si->radCrvPwrCal = 0.75f;
    Host host;
    ASSERT_NO_FATAL_FAILURE(calibrate(app, "2"));
    EXPECT_EQ(userAbortFlag, 0) << app->errorMessageSTR() << cap.text();
    userAbortFlag = 0;
    // The bench measures the same radii each time: the last measurement's are the means.
    acqParms* ap = static_cast<acqParms*>(app->acqParmsPtr());
    float power = 0, focus = 0;
    ASSERT_EQ(mgr->calcRadCrvPower(&power, ap), 0);
    ASSERT_EQ(mgr->calcRadCrvFocus(&focus, ap), 0);
    ASSERT_GT(std::fabs(power - focus), 1e-4 * std::fabs(power)) << "the case needs two different radii";
    const double nominal = 0.5e-3;
    EXPECT_NEAR(si->radCrvFocCal, nominal / focus, 1e-5 * std::fabs(nominal / focus));
    EXPECT_NEAR(si->radCrvPwrCal, nominal / power, 1e-5 * std::fabs(nominal / power));
  }
}

// The radius scale with a single position on the bench: one acquisition, no slide and no DMI,
// the focus position (the Z axis in millimetres) kept in that position's cell and nothing in the
// other's; no slide distance.
TEST(RadiusScaleOnTheBench, ASinglePositionMeasuresOnceWhereTheStageStands) {
  const struct {
    const char* name;
    int32_t setup;
    const char *kept, *other;
  } rows[] = {{"Catseye Only", 0, "P_CATSEYE_POS", "P_CONFOCAL_POS"},
              {"Confocal Only", 1, "P_CONFOCAL_POS", "P_CATSEYE_POS"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    Bench b;
    b.cls = "RadSlApp";
    ASSERT_NO_FATAL_FAILURE(set_up(b, {"radius", 3, 1.2e-4, 0.6e-4, 5, 1, 0})) << cap.text();
    App2* app = b.app;
    dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_AUTO_NULL"))->state(0);
    set_cell(app, "P_SETUP_TYPE", r.setup);
    set_cell(app, "P_TS_F_NUMBER", 3.3);
    mcInfo* mc = b.rig.si->motionCtrlInfo;
    float z = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &z), 0);
    app->measure();
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    auto* kept = dynamic_cast<NumPC*>(app->valueCellWithIdent(r.kept));
    auto* other = dynamic_cast<NumPC*>(app->valueCellWithIdent(r.other));
    ASSERT_TRUE(kept && other);
    EXPECT_EQ(kept->dataValid(), 1);
    EXPECT_NEAR(kept->numberInUnits(19), double(z) * 25.4, 1e-4);
    EXPECT_EQ(other->dataValid(), 0);
    float after = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &after), 0);
    EXPECT_EQ(after, z) << "no slide";
    auto* rs = dynamic_cast<RadSlApp*>(app);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->slideDistance(), 0);
    EXPECT_DOUBLE_EQ(rs->TS_fnumber(), 3.3);
    EXPECT_NE(app->map().matrix, nullptr);
    EXPECT_EQ(app->map().window.width, b.rig.si->acqWidth) << "the whole field";
  }
}

// The whole radius sequence with the automatic slide on a bench whose curvature has its second
// null one radius from the first, the Z encoder as the position instrument: the first position
// is the stored one nearer the stage (a tie starts at the cat's eye), the second is one nominal
// radius along Z from where the first was measured, both positions are kept, the slide distance
// is the cat's eye minus the confocal position, and the confocal map's lateral scale is the
// illuminated diameter (distance over f-number, at most the part's) over the data's larger side.
// A nominal radius off the nulls' distance leaves the second stop off its null: its focus error
// is the power the bench's curvature gives there, as a focus shift of the beam's cone, and the
// radius is the slide distance plus the confocal error minus the cat's-eye error.
TEST(RadiusScaleOnTheBench, TheAutomaticSlideMeasuresBothPositions) {
  const struct {
    const char* name;
    double catseye_mm, confocal_mm;  // stored, from where the stage stands: the two nulls
    int32_t sequence;
    double diameter;
    double off_mm;  // the nominal radius minus the nulls' distance
  } rows[] = {{"the cat's eye nearer, a convex part", 0.5, 1.0, 0, 0.1, 0},
              {"the confocal position nearer", 1.0, 0.5, 1, 0.1, 0},
              {"half-way, the part's diameter smaller", -0.25, 0.25, 0, 1e-4, 0},
              {"the confocal stop off its null", 0.5, 1.0, 0, 0.1, 0.01},
              {"the cat's eye stop off its null", 1.0, 0.5, 1, 0.1, 0.01},
              {"the confocal stop off its null, the part's diameter smaller", -0.25, 0.25, 0, 1e-4, -0.01}};
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    Bench b;
    b.cls = "RadSlApp";
    ASSERT_NO_FATAL_FAILURE(set_up(b, {"radius", 3, 1.2e-4, 0.6e-4, 0, 1, 0})) << cap.text();
    App2* app = b.app;
    auto* rs = dynamic_cast<RadSlApp*>(app);
    ASSERT_NE(rs, nullptr);
    sysInfo* si = b.rig.si;
    mcInfo* mc = si->motionCtrlInfo;
    si->posInstrType = 6;  // the Z axis's encoder
    si->laserStable = si->errorDetect = 1;
    float z = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &z), 0);
    const double p0 = double(z) * 25.4;
    auto& control = b.rig.phase.acq.sim.control;
    ASSERT_EQ(control("null_z0", (p0 + r.catseye_mm) / 25.4), 1);
    ASSERT_EQ(control("null_z_second", (r.confocal_mm - r.catseye_mm) / 25.4), 1);
    dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_AUTO_NULL"))->state(0);
    set_cell(app, "P_SLIDE_MOTION", 2);
    set_cell(app, "P_TS_F_NUMBER", 3.3);
    set_cell(app, "P_PART_DIAMETER", r.diameter);
    const double nominal_mm = r.catseye_mm - r.confocal_mm + r.off_mm;
    set_cell(app, "P_NOM_RAD_CURV", nominal_mm / 1000);
    set_cell(app, "P_CATSEYE_POS", (p0 + r.catseye_mm) / 1000);
    set_cell(app, "P_CONFOCAL_POS", (p0 + r.confocal_mm) / 1000);
    app->measure();
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    const double step_mm = 25.4 / (mc->axis[mc->z_axis].steps * mc->axis[mc->z_axis].pitch);
    auto mm = [&](const char* ident) { return dynamic_cast<NumPC*>(app->valueCellWithIdent(ident))->numberInUnits(19); };
    // The first stop on its null, the second the nominal radius from it.
    const double catseye_at = r.sequence == 0 ? p0 + r.catseye_mm : p0 + r.confocal_mm + nominal_mm;
    const double confocal_at = r.sequence == 0 ? p0 + r.catseye_mm - nominal_mm : p0 + r.confocal_mm;
    EXPECT_NEAR(mm("P_CATSEYE_POS"), catseye_at, 2 * step_mm);
    EXPECT_NEAR(mm("P_CONFOCAL_POS"), confocal_at, 2 * step_mm);
    const double distance = nominal_mm / 1000;
    EXPECT_NEAR(rs->slideDistance(), distance, 2e-3 * step_mm);
    const datamat& m = app->map();
    ASSERT_NE(m.matrix, nullptr);
    const double illuminated = std::min(std::fabs(distance) / 3.3, r.diameter);
    EXPECT_NEAR(app->lateralRes(), illuminated / std::max(m.window.width, m.window.height),
                1e-3 * app->lateralRes());
    EXPECT_GT(rs->catseyeLateralRadius(), 0);
    // The surface map's radius: both positions sit on the bench's nulls, so their focus errors
    // are below half a step of the slide and the radius is the slide distance.
    auto* surface = dynamic_cast<RadSlMatDC*>(app->lookupCell("APP/D_RAD_SL_MAT"));
    ASSERT_NE(surface, nullptr);
    surface->process();
    ASSERT_EQ(surface->radiusInfoValid(), 1) << cap.text();
    if (r.off_mm == 0) {
      EXPECT_LT(std::fabs(surface->confocalError()), 0.5e-3 * step_mm) << "half a step";
      EXPECT_LT(std::fabs(surface->catseyeError()), 0.5e-3 * step_mm) << "half a step";
      EXPECT_NEAR(surface->radiusOfCurv(), distance, 2e-3 * step_mm);
    }
    // The bench's surface at a stop dz inches from its null has the curvature c = 50 dz per metre,
    // so a sag of c (rho pitch)^2 / 2 at rho pixels, the data's farthest from the map's integer
    // centre; a focus shift d of a cone of f-number N makes a sag of d (1 - cos u), sin u = 1/2N.
    const double cx = m.window.x + (m.window.width - 1) / 2, cy = m.window.y + (m.window.height - 1) / 2;
    const double rho2 = std::pow(m.window.x + m.window.width - 1 - cx, 2) + std::pow(m.window.y + m.window.height - 1 - cy, 2);
    auto shift = [&](double at_mm, double null_mm, double rho_2, double n) {
      const double sag = b.rig.world.null_bench.curvature * (at_mm - null_mm) / 25.4 * rho_2 * b.rig.world.pitch *
                         b.rig.world.pitch / 2;
      return sag / (1 - std::cos(std::asin(1 / (2 * n))));
    };
    const double n_confocal = std::max(std::fabs(distance) / r.diameter, 3.3);
    const double confocal_err = shift(mm("P_CONFOCAL_POS"), p0 + r.confocal_mm, rho2, n_confocal);
    const double catseye_err = shift(mm("P_CATSEYE_POS"), p0 + r.catseye_mm, std::pow(rs->catseyeLateralRadius(), 2), 3.3);
    const double slack = 0.5e-3 * step_mm;  // a stop's position is known to half a step
    EXPECT_NEAR(surface->confocalError(), confocal_err, slack + 1e-2 * std::fabs(confocal_err));
    EXPECT_NEAR(surface->catseyeError(), catseye_err, slack + 1e-2 * std::fabs(catseye_err));
    EXPECT_NEAR(surface->radiusOfCurv(), distance + confocal_err - catseye_err,
                2 * slack + 1e-2 * (std::fabs(confocal_err) + std::fabs(catseye_err)));
    EXPECT_EQ(cell_value(app, "A_SLIDE_SEQUENCE"), r.sequence);
    EXPECT_EQ(cell_value(app, "A_SLIDE_MOTION"), 2);
  }
  interactiveMode = interactive;
}

namespace {

// The radius scale application on the bench, the Z axis's encoder its position instrument, the
// laser stable, Auto Null off and the slide automatic; p0 is where the stage stands (mm).
void set_up_radius_slide(Bench& b, double* p0) {
  b.cls = "RadSlApp";
  ASSERT_NO_FATAL_FAILURE(set_up(b, {"radius", 3, 1.2e-4, 0.6e-4, 0, 1, 0}));
  sysInfo* si = b.rig.si;
  si->posInstrType = 6;
  si->laserStable = si->errorDetect = 1;
  dynamic_cast<BoolPC*>(b.app->valueCellWithIdent("P_AUTO_NULL"))->state(0);
  set_cell(b.app, "P_SLIDE_MOTION", 2);
  set_cell(b.app, "P_TS_F_NUMBER", 3.3);
  float z = 0;
  ASSERT_EQ(mc_get_pos(si->motionCtrlInfo, si->motionCtrlInfo->z_axis, &z), 0);
  *p0 = double(z) * 25.4;
}

}  // namespace

// A position script that cannot run ends the sequence with that position's message, the stage
// stopped where it got to, the hand controls as they were and no box left; the next measurement
// runs as if nothing had happened (no script is taken to be still running).
TEST(RadiusScaleOnTheBench, AFailedPositionScriptEndsTheSequenceCleanly) {
  const struct {
    const char* name;
    const char* run;
    int32_t message;
    double stage_mm;  // where the stage ends, from where it started
  } rows[] = {{"at the cat's eye", "P_RUN_SCRIPT_AT_CATSEYE", 285, 0},
              {"at the confocal position", "P_RUN_SCRIPT_AT_CONFOCAL", 314, 0.5}};
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    Bench b;
    double p0 = 0;
    ASSERT_NO_FATAL_FAILURE(set_up_radius_slide(b, &p0)) << cap.text();
    App2* app = b.app;
    mcInfo* mc = b.rig.si->motionCtrlInfo;
    set_cell(app, "P_NOM_RAD_CURV", -0.0005);
    set_cell(app, "P_CATSEYE_POS", p0 / 1000);
    set_cell(app, "P_CONFOCAL_POS", (p0 + 0.5) / 1000);
    auto* file = dynamic_cast<StrPC*>(
        app->valueCellWithIdent(r.message == 285 ? "P_CATSEYE_SCRIPT_FILE" : "P_CONFOCAL_SCRIPT_FILE"));
    ASSERT_NE(file, nullptr);
    file->string((b.rig.dir / "missing.scr").c_str());
    auto* run = dynamic_cast<BoolPC*>(app->valueCellWithIdent(r.run));
    ASSERT_NE(run, nullptr);
    run->state(1);
    const int32_t top = mc->joystick_top;
    const uint8_t bits = mc->joystick_bits;
    CapturePrintf::clear();
    app->measure();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->errorNum(), r.message) << cap.text();
    EXPECT_NE(cap.text().find(" Error running script "), std::string::npos) << "the log says why: " << cap.text();
    float end = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &end), 0);
    const double step_mm = 25.4 / (mc->axis[mc->z_axis].steps * mc->axis[mc->z_axis].pitch);
    EXPECT_NEAR(double(end) * 25.4 - p0, r.stage_mm, 2 * step_mm);
    EXPECT_EQ(mc->joystick_top, top);
    EXPECT_EQ(mc->joystick_bits, bits);
    run->state(0);
    userAbortFlag = 0;
    set_cell(app, "P_CATSEYE_POS", p0 / 1000);
    set_cell(app, "P_CONFOCAL_POS", (p0 + 0.5) / 1000);
    app->measure();
    EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  }
  interactiveMode = interactive;
}

namespace radius_settle {

// What the sequence asks of the controller, in order: "S<ms>" a sleep, "P" a status poll of all
// axes, "X<axis>" a stop. Ten-millisecond sleeps past abortAfter raise the user-abort flag, as an
// Escape during the move wait does.
std::vector<std::string> events;
int tenMsSleeps = 0, abortAfter = -1;
void (*realSleep)(int32_t) = nullptr;
int (*realStatus)(mcInfo*, int, int16_t*) = nullptr;
int (*realStop)(mcInfo*, int) = nullptr;

void sleep(int32_t ms) {
  events.push_back("S" + std::to_string(ms));
  if (ms == 10 && abortAfter >= 0 && ++tenMsSleeps > abortAfter) userAbortFlag = 1;
  realSleep(ms);
}
int status(mcInfo* mc, int axis, int16_t* out) {
  if (axis == kMcAllAxes) events.push_back("P");
  return realStatus(mc, axis, out);
}
int stop(mcInfo* mc, int axis) {
  events.push_back("X" + std::to_string(axis));
  return realStop(mc, axis);
}

}  // namespace radius_settle

// The stage is given the controller's settle time after each move before the sequence asks
// whether it has stopped, and an Escape during the move wait stops it only after that time,
// then waits 250 ms.
TEST(RadiusScaleOnTheBench, TheStageSettlesBeforeItsStopIsAskedOrItIsStopped) {
  namespace rs = radius_settle;
  const struct {
    const char* name;
    int abortAfter;
  } rows[] = {{"both positions", -1}, {"Escape during the first move", 50}};
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CapturePrintf cap;
    Bench b;
    double p0 = 0;
    ASSERT_NO_FATAL_FAILURE(set_up_radius_slide(b, &p0)) << cap.text();
    App2* app = b.app;
    b.rig.si->motionCtrlInfo->poll_ms = 37;  // told apart from every other wait
    set_cell(app, "P_NOM_RAD_CURV", -0.0005);
    set_cell(app, "P_CATSEYE_POS", (p0 + 0.5) / 1000);
    set_cell(app, "P_CONFOCAL_POS", (p0 + 1.0) / 1000);
    rs::events.clear();
    rs::tenMsSleeps = 0;
    rs::abortAfter = r.abortAfter;
    rs::realSleep = inst_sleep_ms, rs::realStatus = mc_driver_table.get_status, rs::realStop = mc_driver_table.stop;
    inst_sleep_ms = &rs::sleep, mc_driver_table.get_status = &rs::status, mc_driver_table.stop = &rs::stop;
    app->measure();
    inst_sleep_ms = rs::realSleep, mc_driver_table.get_status = rs::realStatus, mc_driver_table.stop = rs::realStop;
    const auto& e = rs::events;
    // Where each two-second move wait (200 sleeps of 10 ms) ends.
    std::vector<size_t> waits;
    for (size_t i = 0, run = 0; i < e.size(); ++i) {
      run = e[i] == "S10" ? run + 1 : 0;
      if (run == 200) waits.push_back(i + 1);
    }
    if (r.abortAfter < 0) {
      EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
      ASSERT_EQ(waits.size(), 2u) << "two moves";
      for (size_t w : waits) {
        if (w + 1 >= e.size()) {
          ADD_FAILURE() << "nothing after the move wait";
          continue;
        }
        EXPECT_EQ(e[w], "S37") << "the settle time first";
        EXPECT_EQ(e[w + 1], "P") << "then the stop is asked";
      }
    } else {
      EXPECT_EQ(app->errorNum(), 916);
      ASSERT_EQ(waits.size(), 1u);
      const std::vector<std::string> tail(e.begin() + long(waits[0]), e.end());
      EXPECT_EQ(tail, (std::vector<std::string>{"S37", "X8", "S250"}));
    }
    userAbortFlag = 0;
  }
  interactiveMode = interactive;
}

// What each nulling mode corrects: tilt for "Tilt", "Tilt & Focus" and "Tilt & Power"; the Z axis
// for "Focus", "Power" and the two mixed modes; nothing for keys outside 1 to 5.
TEST(AutoNullModes, EachKeyCorrectsItsAxes) {
  const struct {
    int key, tilt, z;
  } keys[] = {{-1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 0, 1}, {4, 1, 1}, {5, 1, 1}, {6, 0, 0}, {7, 0, 0}};
  for (const auto& k : keys) {
    EXPECT_EQ(auto_null_mode_has_tilt(k.key), k.tilt) << k.key;
    EXPECT_EQ(auto_null_mode_has_z(k.key), k.z) << k.key;
  }
}
