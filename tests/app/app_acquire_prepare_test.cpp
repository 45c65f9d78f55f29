// The preparation of an acquisition: the settings records on instrument records shaped like each
// simulated configuration, field by field, and the refusals in the order a user must see them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app2.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/ramps/ramp_entry.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "param_cells.h"

// A mask editor holding one acquisition mask.
class MaskHolder : public rt::Object {
  TS_OBJECT(MaskHolder)
 public:
  MaskHolder() = default;
  MaskHolder(const MaskHolder&) = delete;
  void* acquisitionMask() { return held; }
  mask* held = nullptr;
};
TS_CLASS(MaskHolder, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask));

// A lateral calibrator with its objective, which a measurement asks for before it prepares.
class ObjectiveCal : public rt::Object {
  TS_OBJECT(ObjectiveCal)
 public:
  ObjectiveCal() = default;
  ObjectiveCal(const ObjectiveCal&) = delete;
  double obliquity() { return 1; }
};
TS_CLASS(ObjectiveCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("obliquity", obliquity));

namespace {

// An instrument record shaped like one configuration: its system and board types, the camera
// mode's bit depth, and the ramps its table holds (phase ramps by bucket count, scan ramps by
// scan length in um, bucket count and slope).
struct Config {
  const char* name;
  int system_type, board_type, bits;
  std::vector<int> phase_ramps;
  bool hardware = true;
};

struct Rig {
  explicit Rig(const Config& c) {
    resetStartupOptions();
    std::memset(&si, 0, sizeof si);
    si.valid = 1, si.system_type = c.system_type, si.board_type = c.board_type, si.pztPower = -1;
    si.camera_rate = 30;
    si.modeParams[12] = c.bits;
    for (sysLlcSet& s : si.llc) s.rangeLow = 0, s.rangeHigh = 1000;
    for (int b : c.phase_ramps) ramp(1, b, 0, 0);
    app = rt::make<App2>();
    app->camera() = cameraParams{2.2e-5f, 2.2e-5f, 320, 240};
    if (c.hardware) {
      hw = InterfHw::withSysInfo(nullptr, &si);
      app->instrHardware(hw);
    }
    sel("P_ACQUISITION_MODE", 0);
    num("P_MIN_MOD_PCT", 10);
    num("P_LIGHT_LEVEL", 100);
    num("P_PHASE_AVG_CNT", 4);
    num("P_PHASE_AVG_MIN_N_PCT", 50);
    num("P_F_NUMBER", 2.5);
    num("P_WAVE_IN", 0.6328);
    text("P_COMMENT", "a part");
  }
  ~Rig() {
    app->instrHardware(nullptr);
    app->free();
    if (hw) hw->free();
    if (editor) editor->free();
    if (m.matrix) dm_free_mask(&m);
    resetStartupOptions();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  int ramp(int type, int buckets, double scan_len, float slope) {
    rampInfo r{};
    r.hdr.rampType = int16_t(type), r.hdr.nBuckets = int16_t(buckets), r.hdr.cameraRate = 30;
    r.hdr.scanLen = float(scan_len), r.hdr.rampSlope = slope;
    r.scanLength = scan_len;
    ramps.push_back(r);
    si.rampTable = ramps.data();
    si.rampCount = int32_t(ramps.size());
    return si.rampCount - 1;
  }
  void num(const char* ident, double v) { test_cells::num(app, ident, v); }
  void sel(const char* ident, int key) { test_cells::sel(app, ident, key); }
  void on(const char* ident, bool state = true) { test_cells::on(app, ident, state); }
  void text(const char* ident, const char* t) { test_cells::text(app, ident, t); }
  // An acquisition mask over the camera (or a smaller window), all inside unless empty.
  void with_mask(int16_t width, int16_t height, bool empty) {
    dm_init_mask(&m);
    const windowInfo w{0, 0, width, height};
    ASSERT_EQ(dm_resize_mask(&m, &w, 0), 0);
    std::memset(m.matrix, empty ? 0 : 1, size_t(mask_padded_width(m.window)) * size_t(height));
    editor = rt::make<MaskHolder>();
    editor->held = &m;
    app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  }
  int32_t prepare() { return app->prepareAcquisition(&ap, &ac, &out, &message); }

  sysInfo si;
  std::vector<rampInfo> ramps;
  App2* app = nullptr;
  InterfHw* hw = nullptr;
  MaskHolder* editor = nullptr;
  mask m{};
  acqParms ap{};
  acParms ac{};
  App2::AcqPrepared out;
  std::string message;
};

const Config kPmi{"VKTR-PMI", 6, 1, 10, {7, 13}};
const Config kPifoc{"VKTR-PIFOC", 7, 1, 10, {5}};
const Config kRqi{"CAN-RQI", 23, 8, 12, {7}};
const Config kNone{"no hardware", 0, 0, 0, {}, false};

TEST(AcquirePrepare, PhaseRecordsOnEachConfiguration) {
  struct Want {
    const Config* config;
    int res_key;
    int32_t n_buckets, ramp_index;
    double max_count;
    int32_t min_mod;  // trunc(0.01 x 10 % x largest count), at least 1
  } wants[] = {
      {&kPmi, 1, 13, 1, 1023, 102},
      {&kPmi, 0, 7, 0, 1023, 102},
      {&kPifoc, 0, 5, 0, 1023, 102},
      {&kRqi, 0, 7, 0, 4095, 409},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.config->name);
    Rig r(*w.config);
    r.sel("P_PHASE_RES", w.res_key);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ap.valid, 1);
    EXPECT_EQ(r.ap.acq_mode, 0);
    EXPECT_EQ(r.ap.camera_width, 320);
    EXPECT_EQ(r.ap.camera_height, 240);
    EXPECT_FLOAT_EQ(r.ap.pixel_width, 2.2e-5f);
    EXPECT_EQ(r.ac.n_buckets, w.n_buckets);
    EXPECT_EQ(r.ap.ramp_index, w.ramp_index);
    EXPECT_EQ(r.ac.sfac_limit, 3);
    EXPECT_EQ(r.ac.min_mod, w.min_mod);
    EXPECT_EQ(r.ac.do_avg, 1);
    EXPECT_EQ(r.ap.camera_max_count, w.max_count) << "recorded, not left 0";
    EXPECT_EQ(r.ap.light_level_value, 100.0) << "recorded, not left 0";
    EXPECT_EQ(r.ap.phase_res_index, w.res_key == 0 ? 0 : 1);
    EXPECT_DOUBLE_EQ(r.ap.numeric_aperture, 1 / (2 * 2.5));
    EXPECT_STREQ(r.ap.obj_name, "None");
    EXPECT_STREQ(r.ap.comment, "a part");
    EXPECT_EQ(r.ap.n_wavelengths, 1);
    EXPECT_EQ(r.ap.wavelen_sel[0], 1);
    EXPECT_FLOAT_EQ(r.ap.wavelength_in[1], 0.6328f);
    EXPECT_EQ(r.ap.phase_avg_cnt, 4);
    EXPECT_EQ(r.ap.phase_avg_min_n, 2) << "trunc(0.01 x 50 x 4 + 0.5)";
    EXPECT_EQ(r.ap.focus_pos, HUGE_VAL);
  }
  // Without an instrument the phase mode has no ramp.
  Rig none(kNone);
  EXPECT_EQ(none.prepare(), 819);
  EXPECT_EQ(none.ap.camera_max_count, 0) << "nothing read from an instrument";
}

TEST(AcquirePrepare, MeasureReportsTheFirstRefusal) {
  Rig r(kPmi);
  r.si.rampCount = 0;
  r.si.instOn = 1;
  auto* cal = rt::make<ObjectiveCal>();
  r.app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
  App2::quietFlag = 1;  // no self test of the record's instrument
  userAbortFlag = 0;
  r.app->perform(rt::sel<"measure">);
  EXPECT_EQ(r.app->errorNum(), 819);
  EXPECT_STREQ(r.app->errorMessageSTR(), " No ramp data. ");
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  App2::quietFlag = 0;
  r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  cal->free();
}

TEST(AcquirePrepare, RefusalsComeInTheirOrder) {
  using Setup = std::function<void(Rig&)>;
  auto scan = [](Rig& r) {
    r.sel("P_ACQUISITION_MODE", 2);
    r.sel("P_SCAN_LENGTH", r.ramp(0, 64, 95, 80));
    r.sel("P_SCAN_TYPE", 1);
    r.sel("P_DISCR_MODE", 2);
  };
  auto no_ramps = [](Rig& r) { r.si.rampCount = 0; };
  // A film scan that passes every check before it looks for its (here unnamed) characterisation.
  const std::string kNoSysChar = " System characterization file  not found. ";
  struct Case {
    const char* name;
    Setup setup;
    int32_t want;
    std::string text = "";
  } cases[] = {
      {"no phase ramp", no_ramps, 819},
      {"bad wavelength entry before the ramp", [&](Rig& r) { no_ramps(r), r.text("P_WAVELEN_SELECT", "5"); }, 670},
      {"repeated wavelength", [](Rig& r) { r.text("P_WAVELEN_SELECT", "2,2"); }, 670},
      {"two wavelengths in phase mode", [](Rig& r) { r.text("P_WAVELEN_SELECT", "1,3"); }, 0},
      {"two wavelengths in a scan", [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 20), r.text("P_WAVELEN_SELECT", "1,3"); },
       670},
      {"auto wavelength without ramp calibration",
       [](Rig& r) { r.text("P_WAVELEN_SELECT", "A 1 2"), r.on("P_RAMP_CAL", false); }, 927},
      {"snap error file without lateral calibration",
       [](Rig& r) { r.sel("P_ACQUISITION_MODE", 8), r.sel("P_SNAP_FRINGE_SUB", 2); }, 679},
      {"mask of another camera before the ramp", [&](Rig& r) { no_ramps(r), r.with_mask(160, 120, false); }, 718},
      {"empty mask", [](Rig& r) { r.with_mask(320, 240, true); }, 363},
      {"focus without a focus axis", [](Rig& r) { r.on("P_FOCUS"); }, 223},
      {"focus, calculate only", [](Rig& r) { r.on("P_FOCUS"), r.sel("P_FOCUS_ACTION", 1); }, 0},
      {"tilt without tilt axes", [](Rig& r) { r.on("P_AUTO_TILT"); }, 169},
      {"fringe mode without its cells", [](Rig& r) { r.sel("P_ACQUISITION_MODE", 1); }, 615},
      {"scan without a scan length", [](Rig& r) { r.sel("P_ACQUISITION_MODE", 2); }, 615},
      {"scan", scan, 0},
      {"extended scan not at low resolution", [&](Rig& r) { scan(r), r.sel("P_SCAN_LENGTH", 999); }, 475},
      {"extended scan in diagnostic mode",
       [&](Rig& r) { scan(r), r.sel("P_SCAN_LENGTH", 999), startupSettings.diagnosticsEnabled = 1; }, 0},
      {"remove fringes without RAM",
       [&](Rig& r) { scan(r), r.sel("P_DISCR_MODE", 1), r.on("P_REMOVE_FRINGES"), r.on("P_REMOVE_FRINGES_MODE"); }, 1001},
      {"films with scan type 0", [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 4), r.sel("P_SCAN_TYPE", 0); }, 490},
      // The resolution check comes first, so a film scan meets it before its own extended-scan
      // check, which the diagnostic mode lifts as well.
      {"films with an extended scan", [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 4), r.sel("P_SCAN_LENGTH", 999); }, 475},
      {"films with an extended scan in diagnostic mode",
       [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 4), r.sel("P_SCAN_LENGTH", 999), startupSettings.diagnosticsEnabled = 1; },
       -1, kNoSysChar},
      {"films of thickness 0 without RAM", [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 5), r.sel("P_DISCR_MODE", 1); }, 398},
      {"films of thickness 0 with RAM", [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 5); }, -1, kNoSysChar},
      // next_pow2(trunc(10 um x 1.5 x 2 / (80 nm x 0.001) + 32)) = 512 frames, the ramp's 64 give 64.
      {"films scan too short",
       [&](Rig& r) {
         scan(r), r.sel("P_FDA_RES", 4), r.num("P_FILMS_MAX_THICKNESS", 10), r.num("P_FILMS_INDEX_OF_REFRACTION", 1.5);
       },
       399},
      {"snap subtraction not loaded", [](Rig& r) { r.sel("P_ACQUISITION_MODE", 8), r.sel("P_SNAP_FRINGE_SUB", 1); }, 362},
      {"field flattening outside a scan", [](Rig& r) { r.on("P_INTENS_FIELD_FLAT"); }, 500},
      {"error map name too long",
       [](Rig& r) { r.on("P_SUB_SYS_ERR"), r.text("P_SYS_ERR_FILE", "a_name_of_21_letters_"); }, -1,
       " Sys Err File name is longer than 20 characters. "},
      {"characterisation file missing",
       [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 4), r.text("P_FILMS_SYS_CHAR_FILE_NAME", "nowhere.syc"); }, -1,
       " System characterization file nowhere.syc not found. "},
      {"characterisation named without a microscope",
       [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 4), r.text("P_FILMS_SYS_CHAR_FILE_NAME", "@"); }, -1,
       " Gen Sys Char is incompatible with instrument type. "},
      {"anti-vibration file missing",
       [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 7), r.text("P_ANTI_VIBRATION_CAL_FILE_NAME", "gone.avc"); }, -1,
       " Anti-vibration calibration file gone.avc not found. "},
  };
  for (const Case& c : cases) {
    Rig r(kPmi);
    c.setup(r);
    EXPECT_EQ(r.prepare(), c.want) << c.name << ": " << r.message;
    if (c.want == -1) {
      EXPECT_EQ(r.message, c.text) << c.name;
    }
    EXPECT_EQ(r.ap.valid, c.want == 0 ? 1 : 0) << c.name;
  }
}

TEST(AcquirePrepare, CalibrationFileNames) {
  Rig r(kPmi);
  r.on("P_SUB_SYS_ERR");
  r.text("P_SYS_ERR_FILE", "@");
  ASSERT_EQ(r.prepare(), 0) << r.message;
  EXPECT_STREQ(r.ap.sys_err_file_name, "03200240.dat") << "the camera size alone without a microscope";
  r.text("P_SYS_ERR_FILE", "SysErr.dat");
  ASSERT_EQ(r.prepare(), 0) << r.message;
  EXPECT_STREQ(r.ap.sys_err_file_name, "SysErr.dat");

  const std::string here = "prepare_found.syc";
  std::FILE* f = std::fopen(here.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  Rig s(kPmi);
  s.sel("P_ACQUISITION_MODE", 2);
  s.sel("P_SCAN_LENGTH", s.ramp(0, 64, 95, 80));
  s.sel("P_SCAN_TYPE", 1);
  s.sel("P_DISCR_MODE", 2);
  s.sel("P_FDA_RES", 5);
  s.text("P_FILMS_SYS_CHAR_FILE_NAME", here.c_str());
  EXPECT_EQ(s.prepare(), 0) << s.message;
  EXPECT_STREQ(s.ap.sys_char_file, here.c_str());
  EXPECT_NE(s.app->scanCalPath().find(here), std::string::npos) << s.app->scanCalPath();
  std::remove(here.c_str());
}

TEST(AcquirePrepare, ScanAndSnapFringeFields) {
  {
    Rig r(kPmi);
    r.sel("P_ACQUISITION_MODE", 2);
    r.sel("P_SCAN_LENGTH", r.ramp(0, 64, 145, 80));
    r.sel("P_DISCR_MODE", 1);
    r.sel("P_FDA_RES", 20);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ap.nominal_scan_len, 150);
    EXPECT_FLOAT_EQ(r.ap.ramp_slope, 80);
    EXPECT_EQ(r.ap.discr_mode, 2) << "the multi-wavelength resolutions need RAM";
    EXPECT_EQ(r.ap.obliquity_factor, 1.0);
    EXPECT_EQ(r.out.scanPixelLimit, 320 * 240);
  }
  {
    Rig r(kPmi);
    r.sel("P_ACQUISITION_MODE", 2);
    r.sel("P_SCAN_LENGTH", 999);
    r.sel("P_FDA_RES", -3);
    r.num("P_EXT_SCAN_LEN", 250.4);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ap.nominal_scan_len, 250);
    EXPECT_EQ(r.ap.scan_direction, 1);
  }
  {
    // The single-frame acquisition averages as many frames as the phase average asks.
    Rig r(kPmi);
    r.sel("P_ACQUISITION_MODE", 8);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ac.n_buckets, 4);
    EXPECT_EQ(r.ap.ramp_index, -1);
  }
}

}  // namespace
