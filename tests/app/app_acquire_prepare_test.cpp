// The preparation of an acquisition: the settings records on instrument records shaped like each
// simulated configuration, field by field, and the refusals in the order a user must see them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/engine/app2.h"
#include "core/result_records.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/inst_dispatch.h"
#include "instrument/tarn_rig.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/ramps/ramp_entry.h"
#include "core/system/timer.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "param_cells.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "support/temp_dir.h"
#include "test_data.h"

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
// A lateral calibrator that only answers its objective's name.
class ObjectiveHolder : public rt::Object {
  TS_OBJECT(ObjectiveHolder)
 public:
  ObjectiveHolder() = default;
  ObjectiveHolder(const ObjectiveHolder&) = delete;
  const char* selectionSTR() const { return name.c_str(); }
  std::string name = "10X";
};
TS_CLASS(ObjectiveHolder, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("selectionSTR", selectionSTR));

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
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (cal) cal->free();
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
  ObjectiveHolder* cal = nullptr;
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
const Config kTarn{"Tarn", kSystemTarn, kBoardTarn, 10, {7}};

// The surface removed before connection and the phase-resolution index, from their keys.
TEST(AcquirePrepare, SurfaceFitAndPhaseResolutionIndexFromTheirKeys) {
  const struct {
    int key;
    int32_t fit;
  } surfaces[] = {{0, -1}, {1, 0}, {2, 3}, {3, 1}, {4, 3}, {7, 2}, {8, 3}, {20, 3}};
  for (const auto& sf : surfaces) {
    SCOPED_TRACE(sf.key);
    Rig r(kPmi);
    r.sel("P_REM_SURF_TYPE", sf.key);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ap.rem_surf_key, sf.key);
    EXPECT_EQ(r.ap.rem_surf_fit, sf.fit);
  }
}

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
  // The least number of averaged phase maps: the percentage of the count, rounded to the nearest
  // whole map, never below one.
  for (const auto& [pct, want] : {std::pair{65.0, 3}, {60.0, 2}, {37.5, 2}, {10.0, 1}, {0.0, 1}}) {
    Rig r(kPmi);
    r.num("P_PHASE_AVG_MIN_N_PCT", pct);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ap.phase_avg_min_n, want) << pct << " % of " << r.ap.phase_avg_cnt;
  }
  // Without an instrument the phase mode has no ramp.
  Rig none(kNone);
  EXPECT_EQ(none.prepare(), 819);
  EXPECT_EQ(none.ap.camera_max_count, 0) << "nothing read from an instrument";
}

// An acquisition mask makes the acquisition window its bounds; only a mask that is neither the
// whole field nor a rectangle is passed on to the grab.
TEST(AcquirePrepare, AMaskGivesItsBoundsAndOnlyAnIrregularOneIsPassedOn) {
  const struct {
    const char* name;
    bool whole, hole;
    bool passed;
  } cases[] = {{"the whole field", true, false, false},
               {"a rectangle", false, false, false},
               {"a rectangle with a hole", false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(kPmi);
    r.with_mask(320, 240, !c.whole);
    r.m.bits = 1;  // the first mask plane
    const int stride = mask_padded_width(r.m.window);
    if (!c.whole) {
      // Rows 95 to 144: the same rows counted from either edge.
      for (int y = 95; y < 145; ++y)
        for (int x = 60; x < 160; ++x) r.m.matrix[size_t(y) * stride + x] = 1;
      if (c.hole) r.m.matrix[size_t(120) * stride + 100] = 0;
    }
    ASSERT_EQ(r.prepare(), 0) << r.message;
    const windowInfo want = c.whole ? windowInfo{0, 0, 320, 240} : windowInfo{60, 95, 100, 50};
    EXPECT_EQ((std::vector<int>{r.out.window.x, r.out.window.y, r.out.window.width, r.out.window.height}),
              (std::vector<int>{want.x, want.y, want.width, want.height}));
    EXPECT_EQ(r.ap.acq_mask, c.passed ? &r.m : nullptr);
  }
}

// The random light-level diagnostic draws from the library's own 15-bit generator (the sequence
// 41, 18467, ... of the run-time library's rand from seed 1), never reaching 255.
TEST(AcquirePrepare, RandomLightLevelDiagnosticUsesTheLibraryGenerator) {
  Rig r(kPmi);
  startupSettings.diagnosticOptions = kDiagRandomLightLevel;
  u_srand(1);
  ASSERT_EQ(r.prepare(), 0) << r.message;
  EXPECT_DOUBLE_EQ(r.ap.light_level_value, 41 / 32768.0 * 255) << "not the light-level cell's 100";
  EXPECT_EQ(r.ac.light_level, 1) << "round(1000 x 41 / 32768) counts over the range 0..1000";
  // The record a self-acquiring caller asks for draws its level the same way.
  auto* objective = rt::make<ObjectiveCal>();
  r.app->instrumentParts(objective, nullptr, nullptr, nullptr, nullptr);
  u_srand(1);
  acqParms own{};
  EXPECT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&own, &r.si, 1), 0);
  EXPECT_DOUBLE_EQ(own.light_level_value, 41 / 32768.0 * 255);
  r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  objective->free();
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
      {"two wavelengths in a Phase 2 scan",
       [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 21), r.text("P_WAVELEN_SELECT", "1,3"); }, 670},
      {"two wavelengths in a Phase 3 scan",
       [&](Rig& r) { scan(r), r.sel("P_FDA_RES", 22), r.text("P_WAVELEN_SELECT", "1,3"); }, 670},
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
      // 1 um x 1 x 2 / 0.08 + 32 = 57 frames: the next power of two is the ramp's own 64, not fewer.
      {"films scan as long as the ramp",
       [&](Rig& r) {
         scan(r), r.sel("P_FDA_RES", 4), r.num("P_FILMS_MAX_THICKNESS", 1), r.num("P_FILMS_INDEX_OF_REFRACTION", 1);
       },
       399},
      // 0.01 um: trunc(32.25) = 32 frames, fewer than 64.
      {"films scan long enough",
       [&](Rig& r) {
         scan(r), r.sel("P_FDA_RES", 4), r.num("P_FILMS_MAX_THICKNESS", 0.01), r.num("P_FILMS_INDEX_OF_REFRACTION", 1);
       },
       -1, kNoSysChar},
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

// What the user reads for each numbered refusal of the preparation.
TEST(AcquirePrepare, RefusalsHaveTheirTexts) {
  const struct {
    int number;
    const char* text;
  } texts[] = {
      {670, " Invalid wavelength select entry. "},
      {927, " PZT calibration required for auto wavelength detection. "},
      {1048, " Setup Type is inconsistent with instrument configuration. "},
      {679, " Lateral calibration required. "},
      {718, " Mask editor does not match current camera. "},
      {363, " Empty acquisition mask. "},
      {612, " Intensity averaging is not allowed \n for this camera/instrument configuration. "},
      {819, " No ramp data. "},
      {615, " Invalid acquisition mode. "},
      {475, " FDA Res must be set to Low for Extended scans. "},
      {1001, " Remove Fringes Mode requires Discr Mode RAM. "},
      {490, " Selected Scan Type is not compatible with films fda. "},
      {397, " Error. Extended scan not allowed. "},
      {398, " FDA Films mode requires RAM acquire. "},
      {399, " Error. Scan length too short. \n Choose a longer scan. "},
      {362, " Transmission sphere subtract information is not loaded. \n Turn off Snapfringe Subtract. "},
      {500, " Acquisition Mode must be Scan for Intensity Field Flattening. "},
      {630, " Invalid FDA dispersion region map file. \n Regions IDs must be assigned in the range 0 to N-1, \n"
            " where N is the total number of regions."},
      {631, " Invalid FDA dispersion region map file. \n The region map window must enclose or match the acquisition"
            " window. "},
  };
  for (const auto& t : texts) {
    const char* shown = messageText(t.number);
    EXPECT_STREQ(shown ? shown : "(none)", t.text) << t.number;
  }
}

TEST(AcquirePrepare, CalibrationFileNames) {
  Rig r(kPmi);
  r.on("P_SUB_SYS_ERR");
  r.text("P_SYS_ERR_FILE", "@");
  r.text("P_SYS_ERR_DIR", "/nonexistent");
  // The name is recorded before the file is looked for.
  ASSERT_EQ(r.prepare(), -1);
  EXPECT_EQ(r.message, " Cannot read system error file 03200240.dat \n from directory /nonexistent ");
  EXPECT_STREQ(r.ap.sys_err_file_name, "03200240.dat") << "the camera size alone without a microscope";
  r.text("P_SYS_ERR_FILE", "SysErr.dat");
  ASSERT_EQ(r.prepare(), -1);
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
  // Each multi-wavelength resolution (Phase 1 to 3) needs the discrimination in RAM; High does not.
  for (auto [fdaRes, discr] : {std::pair{20, 2}, std::pair{21, 2}, std::pair{22, 2}, std::pair{1, 1}}) {
    SCOPED_TRACE(fdaRes);
    Rig r(kPmi);
    r.sel("P_ACQUISITION_MODE", 2);
    r.sel("P_SCAN_LENGTH", r.ramp(0, 64, 145, 80));
    r.sel("P_DISCR_MODE", 1);
    r.sel("P_FDA_RES", fdaRes);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ap.nominal_scan_len, 150);
    EXPECT_FLOAT_EQ(r.ap.ramp_slope, 80);
    EXPECT_EQ(r.ap.discr_mode, discr);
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
    // A scan that focuses first hands the focus scan the intensity map when a centring on it
    // follows; no window shows either map, so nothing else is asked for.
    Rig r(kPmi);
    r.sel("P_ACQUISITION_MODE", 2);
    r.sel("P_SCAN_LENGTH", r.ramp(0, 64, 145, 80));
    r.sel("P_FDA_RES", -3);
    r.sel("P_FOCUS_ACTION", 1);
    for (const auto& [focus, centre, wanted] :
         {std::tuple{true, 0, false}, {true, 1, false}, {true, 2, true}, {true, 3, false}, {true, 4, true},
          {true, 5, true}, {false, 2, false}}) {
      SCOPED_TRACE(testing::Message() << "focus " << focus << " centring " << centre);
      r.on("P_FOCUS", focus);
      r.sel("P_AUTO_CENTER_MODE", centre);
      ASSERT_EQ(r.prepare(), 0) << r.message;
      EXPECT_EQ(r.ap.scan_focus_inten_mat, wanted ? r.app->measurement().scanFocusIntenMatPtr() : nullptr);
      EXPECT_EQ(r.ap.scan_focus_height_mat, nullptr);
    }
  }
  {
    // The data record the illumination the ring/spot switch stands at, not merely that the
    // instrument has the switch (its reading stands in for the changer's node: 0 ring, 1 spot).
    static int32_t position = 0;
    inst_set_can_rs_mode_reader([](sysInfo*, int32_t* mode) {
      *mode = position;
      return 0;
    });
    Rig r(kRqi);
    for (const auto& [fitted, at, ring] : {std::tuple{1, 0, 1}, {1, 1, 0}, {0, 0, 0}}) {
      SCOPED_TRACE(testing::Message() << "switch " << fitted << " at " << at);
      r.si.ringSpot = uint8_t(fitted);
      position = at;
      ASSERT_EQ(r.prepare(), 0) << r.message;
      EXPECT_EQ(r.out.ringMode, ring);
    }
    inst_set_can_rs_mode_reader(nullptr);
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

// ---- the system error map and the intensity field flattening

namespace {

const std::string kFixtures = std::string(TS_TEST_DATA) + "/app";

// The closed forms the fixture writer (tools/make_calibration_maps.py) fills its files with.
int32_t sys_err_value(int x, int y) { return x == 0 && y == 0 ? kNoData : 3 * x * x - 2 * y * y + 5 * x * y - 700; }
int dark_value(int x, int y) { return 20 + (x + y) % 5; }
int ise_value(int x, int y) { return dark_value(x, y) + 1000 + 10 * x + 5 * y; }

void copy_file(const std::string& from, const std::string& to) { TempDir::write(to, TempDir::read(from)); }

timespec mtime_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

// Gives the file the modification time given.
void set_mtime(const std::string& path, timespec t) {
  const timespec times[2] = {t, t};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A small camera, as the fixtures are, and a system error map subtracted from the phase mode.
void small_camera(Rig& r, int16_t width = 32) { r.app->camera() = cameraParams{2.2e-5f, 2.2e-5f, width, 24}; }

void subtract_file(Rig& r, const std::string& dir, const std::string& name) {
  small_camera(r);
  r.on("P_SUB_SYS_ERR");
  r.text("P_SYS_ERR_DIR", dir.c_str());
  r.text("P_SYS_ERR_FILE", name.c_str());
}

}  // namespace

TEST(SysErrMap, LoadedAndHandedToTheAcquisition) {
  Rig r(kPmi);
  subtract_file(r, kFixtures, "syserr_32x24.dat");
  ASSERT_EQ(r.prepare(), 0) << r.message;
  const datamat* m = r.app->sysErrMat();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(r.out.errMat, m);
  EXPECT_EQ(r.out.errAttr, r.app->sysErrAttrRecord());
  EXPECT_STREQ(r.ap.sys_err_file_name, "syserr_32x24.dat");
  ASSERT_EQ(m->window.width, 32);
  ASSERT_EQ(m->window.height, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(m->matrix[y * 32 + x], sys_err_value(x, y)) << x << "," << y;
  EXPECT_FLOAT_EQ(r.out.errAttr->wavelength_in, 6.328e-7f);

  // Without subtraction no map is handed on.
  r.on("P_SUB_SYS_ERR", false);
  ASSERT_EQ(r.prepare(), 0) << r.message;
  EXPECT_EQ(r.out.errMat, nullptr);
}

TEST(SysErrMap, RefusedByEachCheckAndForgotten) {
  const std::string kDir = kFixtures;
  auto refusal = [&](const char* name, const char* what) {
    return std::string(" System error data file ") + name + " \n read from directory " + kDir + " \n " + what;
  };
  struct Case {
    const char* file;
    std::string want;
  } cases[] = {
      {"syserr_nomap.dat", refusal("syserr_nomap.dat", "does not contain a height map. ")},
      {"syserr_hires.dat", refusal("syserr_hires.dat", "has mismatched phase resolution. ")},
      {"syserr_40x24.dat", refusal("syserr_40x24.dat", "has mismatched camera size. ")},
      {"syserr_32x30.dat", refusal("syserr_32x30.dat", "has mismatched camera size. ")},
      {"syserr_coherent.dat", refusal("syserr_coherent.dat", "has mismatched coherence mode. ")},
      {"syserr_filtered.dat", refusal("syserr_filtered.dat", "has mismatched surface filter. ")},
      {"missing.dat", " Cannot read system error file missing.dat \n from directory " + kDir + " "},
      {"a_name_of_21_letters_", " Sys Err File name is longer than 20 characters. "},
      {"name_of_20_letters__", " Cannot read system error file name_of_20_letters__ \n from directory " + kDir + " "},
  };
  for (const Case& c : cases) {
    Rig r(kPmi);
    subtract_file(r, kDir, "syserr_32x24.dat");
    ASSERT_EQ(r.prepare(), 0) << r.message;
    r.text("P_SYS_ERR_FILE", c.file);
    EXPECT_EQ(r.prepare(), -1) << c.file;
    EXPECT_EQ(r.message, c.want);
    EXPECT_EQ(r.out.errMat, nullptr) << c.file;
    if (c.want.find("longer") == std::string::npos) {
      EXPECT_EQ(r.app->sysErrMat(), nullptr) << c.file << ": a refused file is not kept";
    }
  }
  // With the phase resolution the file was measured at, the same file is taken.
  Rig r(kPmi);
  subtract_file(r, kDir, "syserr_hires.dat");
  r.sel("P_PHASE_RES", 1);
  EXPECT_EQ(r.prepare(), 0) << r.message;
}

// The zoom interferometer's coherence-mode and surface-filter switches, read from its board, go
// into the acquisition record and are what the system error map's header must match; other
// systems record 0 for both.
TEST(SysErrMap, TheZoomInterferometersSwitchesAreReadAndMatched) {
  TarnRig tarn;
  ASSERT_EQ(tarnHwInit(), 0);
  const struct {
    int a, b;
    int32_t coherence, filter;
  } rows[] = {{0, 0, 2, 1}, {1, 1, 1, 2}, {1, 0, 1, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "switch a " << row.a << ", b " << row.b);
    tarn.set("switch_a", row.a);
    tarn.set("switch_b", row.b);
    Rig r(kTarn);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ap.instr_switches[0], row.coherence);
    EXPECT_EQ(r.ap.instr_switches[1], row.filter);
  }
  // A map measured in coherence mode 1 without the filter (0): on the zoom interferometer with
  // coherence 1 the filter is what differs; elsewhere the coherence mode already does.
  tarn.set("switch_a", 1);
  tarn.set("switch_b", 0);
  const std::string kDir = kFixtures;
  const std::string refused = " System error data file syserr_coherent.dat \n read from directory " + kDir + " \n ";
  {
    Rig r(kTarn);
    subtract_file(r, kDir, "syserr_coherent.dat");
    EXPECT_EQ(r.prepare(), -1);
    EXPECT_EQ(r.message, refused + "has mismatched surface filter. ");
  }
  Rig r(kPmi);
  subtract_file(r, kDir, "syserr_coherent.dat");
  EXPECT_EQ(r.prepare(), -1);
  EXPECT_EQ(r.message, refused + "has mismatched coherence mode. ");
  EXPECT_EQ(r.ap.instr_switches[0], 0);
}

TEST(SysErrMap, CacheKeyedOnPathSizeAndNanosecondTime) {
  TempDir dir;
  const std::string file = dir / "SysErr.dat";
  copy_file(kFixtures + "/syserr_32x24.dat", file);
  Rig r(kPmi);
  subtract_file(r, dir.path(), "SysErr.dat");
  ASSERT_EQ(r.prepare(), 0) << r.message;
  const timespec read_at = mtime_of(file);

  // Another file's bytes of the same length behind the same stamp: the held map serves, so the
  // other file's phase resolution is never seen. Entering the name again changes nothing.
  copy_file(kFixtures + "/syserr_hires.dat", file);
  set_mtime(file, read_at);
  r.text("P_SYS_ERR_FILE", "SysErr.dat");
  EXPECT_EQ(r.prepare(), 0) << r.message;

  // One nanosecond later, within the same second: read again and refused.
  timespec later = read_at;
  if (++later.tv_nsec == 1000000000) later.tv_nsec = 0, ++later.tv_sec;
  set_mtime(file, later);
  EXPECT_EQ(r.prepare(), -1);
  EXPECT_NE(r.message.find("mismatched phase resolution"), std::string::npos) << r.message;

  // A good file again, read; then a file of another length behind the stamp it was read with.
  copy_file(kFixtures + "/syserr_32x24.dat", file);
  ASSERT_EQ(r.prepare(), 0) << r.message;
  const timespec good_at = mtime_of(file);
  copy_file(kFixtures + "/syserr_40x24.dat", file);
  set_mtime(file, good_at);
  EXPECT_EQ(r.prepare(), -1);
  EXPECT_NE(r.message.find("mismatched camera size"), std::string::npos) << r.message;

  // The same name in another directory is another file.
  TempDir other;
  copy_file(kFixtures + "/syserr_32x24.dat", file);
  ASSERT_EQ(r.prepare(), 0) << r.message;
  copy_file(kFixtures + "/syserr_coherent.dat", other / "SysErr.dat");
  r.text("P_SYS_ERR_DIR", other.path().c_str());
  EXPECT_EQ(r.prepare(), -1);
  EXPECT_NE(r.message.find("mismatched coherence mode"), std::string::npos) << r.message;
}

TEST(SysErrMap, NamesAndDirectories) {
  // "@" is replaced by the set-up's name before anything else: here the camera size alone.
  TempDir dir;
  copy_file(kFixtures + "/syserr_32x24.dat", dir / "00320024.dat");
  {
    Rig r(kPmi);
    subtract_file(r, dir.path(), "@");
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_STREQ(r.ap.sys_err_file_name, "00320024.dat");
  }
  // ".\" is the working directory, and so is an empty directory without a file manager.
  const std::string here = "here_sys_err.dat";
  copy_file(kFixtures + "/syserr_32x24.dat", here);
  for (const char* d : {".\\", ""}) {
    Rig r(kPmi);
    subtract_file(r, d, here);
    EXPECT_EQ(r.prepare(), 0) << "directory \"" << d << "\": " << r.message;
  }
  std::remove(here.c_str());
}

namespace {

// A scan with both field-flattening files, the instrument's 12-bit camera, the zoom and the
// objective the fixtures were written with.
void field_flat(Rig& r, const std::string& dark = "ff_dark.dat", const std::string& ise = "ff_ise.dat") {
  small_camera(r);
  r.si.modeParams[12] = 12;
  r.sel("P_ACQUISITION_MODE", 2);
  r.sel("P_SCAN_LENGTH", r.ramp(0, 64, 95, 80));
  r.sel("P_SCAN_TYPE", 1);
  r.sel("P_DISCR_MODE", 2);
  r.on("P_REMOVE_FRINGES");
  r.on("P_INTENS_FIELD_FLAT");
  r.text("P_INTENS_DARK_REF_FILE", dark.c_str());
  r.text("P_INTENS_SYS_ERR_FILE", ise.c_str());
  r.text("P_INTENS_FIELD_FLAT_DIR", kFixtures.c_str());
  if (!r.app->valueCellWithIdent("P_IMAGE_ZOOM"))
    r.app->addParam(SelPC::withEntries("P_IMAGE_ZOOM", "Image Zoom:", {{0, "1.0X"}, {1, "2.0X"}}));
  static_cast<SelPC*>(r.app->valueCellWithIdent("P_IMAGE_ZOOM"))->selectionKey(0);
  if (!r.cal) r.cal = rt::make<ObjectiveHolder>();
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(FieldFlattening, ScalarFlattensTheSystemErrorTarget) {
  Rig r(kPmi);
  field_flat(r);
  ASSERT_EQ(r.prepare(), 0) << r.message;
  EXPECT_STREQ(r.ap.intens_field_flat_files[0], "ff_dark.dat");
  EXPECT_STREQ(r.ap.intens_field_flat_files[1], "ff_ise.dat");
  EXPECT_STREQ(r.ap.intens_field_flat_files[2], kFixtures.c_str());
  // The three names by name, as a script or another object asks the application for them.
  for (auto [op, want] : {std::pair{rt::Sel(rt::sel<"getFieldFlatIDRFileName:">), std::string("ff_dark.dat")},
                          std::pair{rt::Sel(rt::sel<"getFieldFlatISEFileName:">), std::string("ff_ise.dat")},
                          std::pair{rt::Sel(rt::sel<"getFieldFlatDirName:">), kFixtures}}) {
    char buffer[App2::kFieldFlatNameBytes] = "@";
    ASSERT_TRUE(r.app->respondsTo(op)) << want;
    EXPECT_EQ(r.app->perform(op, rt::Value::record(buffer, 0)).ptr(), static_cast<void*>(buffer));
    EXPECT_EQ(std::string(buffer), want);
  }
  const doublemat* s = r.app->flatScalar();
  const acmat* dark = r.app->darkReference();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->range, 4095);
  ASSERT_EQ(s->window.width, 32);
  ASSERT_EQ(s->window.height, 24);
  // (target - dark) x scalar is the target's peak everywhere: 1000 + 10 x 31 + 5 x 23.
  const double peak = 1425;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(dark->matrix[y * 32 + x], dark_value(x, y));
      ASSERT_NEAR((ise_value(x, y) - dark_value(x, y)) * s->matrix[y * 32 + x], peak, 1e-9 * peak) << x << "," << y;
    }
}

TEST(FieldFlattening, RefusalsInTheirOrder) {
  const std::string darkPath = kFixtures + "/ff_dark_noint.dat";
  using Setup = std::function<void(Rig&)>;
  struct Case {
    const char* name;
    Setup setup;
    std::string want;
  } cases[] = {
      {"dark reference without intensity", [](Rig& r) { field_flat(r, "ff_dark_noint.dat", "missing.dat"); },
       " Intensity Dark Ref file " + darkPath + " \n contains no intensity data. "},
      {"missing system error file", [](Rig& r) { field_flat(r, "ff_dark.dat", "missing.dat"); },
       " Cannot read Intensity Sys Err file " + kFixtures + "/missing.dat "},
      {"files of other ranges", [](Rig& r) { field_flat(r, "ff_dark.dat", "ff_ise_range.dat"); },
       " Range must match for Intensity Field Flattening files. "},
      {"files of other zooms", [](Rig& r) { field_flat(r, "ff_dark.dat", "ff_ise_zoom.dat"); },
       " Image Zoom must match for Intensity Field Flattening. "},
      {"files of other camera heights", [](Rig& r) { field_flat(r, "ff_dark.dat", "ff_ise_32x30.dat"); },
       " Camera Mode must match for Intensity Field Flattening files. "},
      {"files of other pixel widths", [](Rig& r) { field_flat(r, "ff_dark.dat", "ff_ise_pixel_w.dat"); },
       " Camera Mode must match for Intensity Field Flattening files. "},
      {"files of other pixel heights", [](Rig& r) { field_flat(r, "ff_dark.dat", "ff_ise_pixel_h.dat"); },
       " Camera Mode must match for Intensity Field Flattening files. "},
      // The instrument has the system error file's objective: only the dark reference differs.
      {"files of other objectives",
       [](Rig& r) {
         field_flat(r, "ff_dark.dat", "ff_ise_objective.dat");
         r.cal->name = "20X";
       },
       " Objective must match for Intensity Field Flattening. "},
      {"fringes kept", [](Rig& r) { field_flat(r), r.on("P_REMOVE_FRINGES", false); },
       " Intensity data must have fringes removed. "},
      {"another camera size", [](Rig& r) { field_flat(r), small_camera(r, 40); },
       " Camera Mode must match for Intensity Field Flattening. "},
      {"a 10-bit camera", [](Rig& r) { field_flat(r), r.si.modeParams[12] = 10; },
       " Range must match for Intensity Field Flattening. "},
      {"another zoom selected",
       [](Rig& r) { field_flat(r), static_cast<SelPC*>(r.app->valueCellWithIdent("P_IMAGE_ZOOM"))->selectionKey(1); },
       " Image Zoom must match for Intensity Field Flattening. "},
      {"another objective", [](Rig& r) { field_flat(r), r.cal->name = "20X"; },
       " Objective must match for Intensity Field Flattening. "},
  };
  for (const Case& c : cases) {
    Rig r(kPmi);
    c.setup(r);
    EXPECT_EQ(r.prepare(), -1) << c.name;
    EXPECT_EQ(r.message, c.want) << c.name;
  }
}

TEST(FieldFlattening, ReadAgainOnlyWhenAFileChanged) {
  TempDir dir;
  copy_file(kFixtures + "/ff_dark.dat", dir / "dark.dat");
  copy_file(kFixtures + "/ff_ise.dat", dir / "ise.dat");
  Rig r(kPmi);
  field_flat(r, "dark.dat", "ise.dat");
  r.text("P_INTENS_FIELD_FLAT_DIR", dir.path().c_str());
  ASSERT_EQ(r.prepare(), 0) << r.message;
  // Another zoom's file behind the same stamp is not read.
  const timespec at = mtime_of(dir / "ise.dat");
  copy_file(kFixtures + "/ff_ise_zoom.dat", dir / "ise.dat");
  set_mtime(dir / "ise.dat", at);
  EXPECT_EQ(r.prepare(), 0) << r.message;
  // Touched: read and refused; refused again at the next acquisition, since the pair is re-read.
  timespec later = at;
  if (++later.tv_nsec == 1000000000) later.tv_nsec = 0, ++later.tv_sec;
  set_mtime(dir / "ise.dat", later);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(r.prepare(), -1) << attempt;
    EXPECT_EQ(r.message, " Image Zoom must match for Intensity Field Flattening. ") << attempt;
  }
  copy_file(kFixtures + "/ff_ise.dat", dir / "ise.dat");
  EXPECT_EQ(r.prepare(), 0) << r.message;
}

TEST(ConnectParms, FromTheSettingsInTheirFieldOrder) {
  auto* app = rt::make<App2>();
  connectParms cp;
  std::memset(&cp, 0xA5, sizeof cp);
  app->setCnParmsFromAcq(&cp, nullptr);
  connectParms zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&cp, &zero, sizeof cp), 0) << "a null record gives an all-zero one";

  acqParms ap{};
  mask ref{};
  ap.connect_alg = 1, ap.connect_type = 1, ap.phase_res_index = 2, ap.min_area = 25, ap.max_area = 90000;
  ap.pre_connect_filter = 0.5f, ap.discon_action = 1, ap.discon_filter = 2.5f, ap.connect_noise_thresh = 0.25f;
  ap.connect_spider = 3, ap.connect_order = 1, ap.ref_mask = &ref;
  app->setCnParmsFromAcq(&cp, &ap);
  EXPECT_EQ(cp.algorithm, 1);
  EXPECT_EQ(cp.type, 1);
  EXPECT_EQ(cp.phase_res, 2);
  EXPECT_EQ(cp.min_area_pixels, 25);
  EXPECT_EQ(cp.max_area_pixels, 90000);
  EXPECT_EQ(cp.pre_filter, 0.5f);
  EXPECT_EQ(cp.discon_action, 1);
  EXPECT_EQ(cp.discon_filter, 2.5f);
  EXPECT_EQ(cp.noise_thresh, 0.25f);
  EXPECT_EQ(cp.spider, 3);
  EXPECT_EQ(cp.order_by_size, 1);
  EXPECT_EQ(cp.ref_mask, &ref);
  app->free();
}

// An area setting of 0 or less sets no limit on that side, so a record without area settings
// keeps every region of the phase.
TEST(ConnectParms, AnAreaOfZeroOrLessIsNoLimit) {
  auto* app = rt::make<App2>();
  const struct {
    int32_t min_area, max_area, want_min, want_max;
  } cases[] = {
      {0, 0, 1, INT32_MAX},
      {-5, -1, 1, INT32_MAX},
      {1, 1, 1, 1},
      {7, 400, 7, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min_area) + " " + std::to_string(c.max_area));
    acqParms ap{};
    ap.min_area = c.min_area, ap.max_area = c.max_area;
    connectParms cp;
    app->setCnParmsFromAcq(&cp, &ap);
    EXPECT_EQ(cp.min_area_pixels, c.want_min);
    EXPECT_EQ(cp.max_area_pixels, c.want_max);
  }
  app->free();
}

// The dispersion regions of an FDA scan from a region map file: ids 0 to N-1 over a window that
// holds the acquisition window. The fixture writer numbers the regions r = x * N / width.
TEST(DispersionRegionMap, ReadCheckedAndHandedToTheScan) {
  const struct {
    const char* file;
    int32_t want;
    std::string text;
  } cases[] = {
      {"regions_32x24.dat", 0, ""},
      {"regions_gap.dat", 630, ""},
      {"regions_16x12.dat", 631, ""},
      {"missing.dat", -1, " Error loading FDA dispersion region map file \n     " + kFixtures + "/missing.dat \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Rig r(kPmi);
    small_camera(r);
    r.sel("P_ACQUISITION_MODE", 2);
    r.sel("P_SCAN_LENGTH", r.ramp(0, 64, 95, 80));
    r.sel("P_SCAN_TYPE", 1);
    r.sel("P_DISCR_MODE", 2);
    r.sel("P_FDA_RES", 3);
    r.sel("P_FDA_DISP_REGION_MAP", 1);
    r.text("P_FDA_DISP_REGION_MAP_FILE", (kFixtures + "/" + c.file).c_str());
    EXPECT_EQ(r.prepare(), c.want) << r.message;
    if (c.want == -1) {
      EXPECT_EQ(r.message.substr(0, c.text.size()), c.text);
      EXPECT_GT(r.message.size(), c.text.size()) << "the reason follows";
    }
    const auto* map = static_cast<const shortmat*>(r.app->regionMapPtr());
    if (c.want != 0) {
      EXPECT_EQ(r.ap.disp_region_map, nullptr);
      EXPECT_EQ(map->matrix, nullptr) << "a refused map is not kept";
      continue;
    }
    ASSERT_EQ(r.ap.disp_region_map, map);
    EXPECT_EQ(r.ap.disp_region_count, 4);
    ASSERT_EQ(map->window.width, 32);
    ASSERT_EQ(map->window.height, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(map->matrix[y * 32 + x], x * 4 / 32) << x << "," << y;
    // Without the "From File" choice no map is handed on.
    r.sel("P_FDA_DISP_REGION_MAP", 0);
    ASSERT_EQ(r.prepare(), 0) << r.message;
    EXPECT_EQ(r.ap.disp_region_map, nullptr);
  }
}
