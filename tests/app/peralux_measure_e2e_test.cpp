// The Peralux application measuring on the bundled simulated CAN interferometer: its Measure
// button pressed, the confocal data set recovered within the measurement's quantisation floor
// (numpy against the simulated surface), the cat's-eye slot of an earlier two-position
// measurement released, the binary save read back by the outside reader, and the light cells
// following the level the automatic gain control found.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/app_cell_values.h"
#include "app/engine/app2.h"
#include "applications/app_families.h"
#include "bundled_instrument.h"
#include "core/hooks.h"
#include "hardware/phase_context.h"
#include "core/record_alloc.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/can_rig.h"
#include "instrument/light_level_control.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/startup_options.h"
#include "null_bench.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace peralux_measure_e2e_test {

// The acquisition mask the mask editor hands the measurement.
class AcqMaskEditor : public rt::Object {
  TS_OBJECT(AcqMaskEditor)
 public:
  AcqMaskEditor() {
    dm_init_mask(&held);
    held.bits = 1;
  }
  AcqMaskEditor(const AcqMaskEditor&) = delete;
  ~AcqMaskEditor() override { dm_free_mask(&held); }
  void* acquisitionMask() { return &held; }
  // A w x h mask, every pixel outside.
  void empty(int w, int h) {
    dm_free_mask(&held);
    held.window = {0, 0, int16_t(w), int16_t(h)};
    ASSERT_EQ(dm_alloc_mask(&held), 0);
    held.bits = 1;
    std::fill(held.matrix, held.matrix + size_t((w + 3) & ~3) * h, uint8_t(0));
  }
  mask held{};
};
TS_CLASS(AcqMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask));

namespace {

struct PeraluxOnTheRig : ::testing::Test {
  CapturePrintf cap;
  TempDir dir;
  CanRig rig{false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(), bundled_instrument};
  PeraluxApp* app = nullptr;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  AcqMaskEditor* editor = rt::make<AcqMaskEditor>();
  // The mask editor of the application, empty masks of the given size.
  void maskOf(int w, int h) {
    editor->empty(w, h);
    app->instrumentParts(cal, editor, nullptr, nullptr, nullptr);
  }
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(rig.use_mode(1), 0) << cap.text();
    SimWorld& world = rig.world;
    set_surface_for_mode(world, 1);
    world.tilt_x = 2e-5, world.tilt_y = -1.5e-5;
    app = rt::class_named("PeraluxApp")->perform(rt::sel<"new">).as<PeraluxApp>();
    ASSERT_NE(app, nullptr);
    bind(app, rig.si, world.wavelength, &hw, &cal);
    auto* modes = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_CAMERA_MODE"));
    ASSERT_NE(modes, nullptr);
    modes->addKeyLabelSTR(0x111, "Half")->selectionKey(0x111);
    app->setInstrCameraParams();
    set_cell(app, "P_RAMP_GAIN", default_gain(rig.si));
  }
  void TearDown() override {
    userAbortFlag = 0;
    if (app) measure_unbind(app, hw, cal);
    editor->free();
  }
};

TEST_F(PeraluxOnTheRig, MeasureFillsTheConfocalSlotWithTheSurfaceAndTheSaveHoldsIt) {
  sysInfo* si = rig.si;
  const SimWorld& world = rig.world;
  // A cat's-eye data set of an earlier two-position measurement, which this one does not renew.
  datamat* catseye = static_cast<datamat*>(app->catseyeDatamatPtr());
  const windowInfo small{0, 0, 8, 8};
  ASSERT_EQ(dm_resize_data(catseye, &small, 0), 0);
  app->setDataMatsValid();
  ASSERT_EQ(app->catseyeDataValid(), 1);
  const std::string comment(60, 'c');
  ParamCell* commentCell = app->valueCellWithIdent("P_COMMENT");
  ASSERT_NE(commentCell, nullptr);
  rt::CharString* refused = commentCell->valueDescr(("\"" + comment + "\"").c_str());
  ASSERT_EQ(refused, nullptr) << refused->str();

  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr);
  measure->press();
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  EXPECT_EQ(app->confocalDataValid(), 1);
  EXPECT_EQ(app->catseyeDataValid(), 0);
  EXPECT_EQ(catseye->matrix, nullptr) << "the cat's-eye slot is released before a one-position measurement";

  const Check c = check_saved(app, world, si, dir.path(), {});
  ASSERT_GE(si->rampIndex, 0);
  const rampInfo& ramp = si->rampTable[si->rampIndex];
  const double per_frame = ramp.hdr.sampleClkFreq * 1000.0 / ramp.hdr.cameraRate;
  auto grab_light = reinterpret_cast<double (*)()>(dlsym(rig.acq.sim.handle, "SimAcqGrabLight"));
  ASSERT_NE(grab_light, nullptr);
  const double modulation = world.b * grab_light() * world.gain * world.exposure;
  const double step = ramp.hdr.nBuckets >= 11 ? kSurfacePi / 4 : kSurfacePi / 2;
  // Half a count of the map, the intensity quantisation over the modulation, the ramp's sampling.
  const double floor_rad = 0.5 * 2 * kSurfacePi / 4096 + 4 * 0.5 / modulation + 2 * step / per_frame;
  EXPECT_LT(c.worst, floor_rad * world.wavelength / (4 * kSurfacePi)) << cap.text();
  EXPECT_GT(c.valid, int64_t(si->acqWidth) * si->acqHeight * 9 / 10);

  // The header: the comment, the light level's percentage of the cell's 128.
  const dfAttr& a = *static_cast<dfAttr*>(app->confocalDfattrPtr());
  EXPECT_EQ(std::string(a.comment), comment);
  EXPECT_NEAR(a.light_level_pct, 100 - 128 * 100.0 / 255, 1e-4);
  EXPECT_EQ(a.sys_board, si->board_type);
  // The settings bind() gave, as the Phase mode records them.
  EXPECT_EQ(a.acq_type, 0);
  EXPECT_EQ(a.sfac_limit, 3);
  EXPECT_EQ(a.camera_width, si->acqWidth);
  EXPECT_EQ(a.camera_height, si->acqHeight);
  EXPECT_FLOAT_EQ(a.wavelength_in, float(world.wavelength));
  EXPECT_FLOAT_EQ(a.num_aperture, float(1 / (2 * 2.5)));
  EXPECT_FLOAT_EQ(a.intf_scale_factor, 0.5f);
  EXPECT_EQ(a.scan_descr[0], 0) << "no scan settings outside the Scan mode";

  const std::string path = dir / "both.dat";
  rt::CharString* failed = app->saveDataTo(path.c_str());
  ASSERT_EQ(failed, nullptr) << failed->str();
  std::istringstream read(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py " + path));
  std::string line, rest;
  ASSERT_TRUE(std::getline(read, line)) << "one data set";
  EXPECT_FALSE(std::getline(read, rest)) << rest;
  const windowInfo& w = app->map().window;
  long long total = 0;
  for (int i = 0; i < w.width * w.height; ++i)
    if (app->map().matrix[i] != kNoData) total += app->map().matrix[i];
  std::istringstream fields(line);
  int type = -1, width = 0, height = 0;
  long long sum = 0, acBytes = -1;
  std::string shown;
  fields >> type >> width >> height >> sum >> acBytes >> shown;
  EXPECT_EQ(type, 0);
  EXPECT_EQ(width, w.width);
  EXPECT_EQ(height, w.height);
  EXPECT_EQ(sum, total);
  EXPECT_EQ(shown, comment);
}

// The automatic gain control raised the light to 204: the parameters follow it, 20 %.
TEST_F(PeraluxOnTheRig, TheLightCellsFollowTheLevelTheGainControlFound) {
  acParms ac{};
  ac.sw_llc = 1;
  int counts = 0;
  ASSERT_EQ(ac_llc_value_to_counts(rig.si, 204, 0, 255, &counts), 0);
  ac.light_level = counts;
  double back = 0;
  ASSERT_EQ(ac_llc_counts_to_value(rig.si, counts, 0, 255, &back), 0);
  app->setAttrCellsFromAcq(&ac, rig.si, 0);
  EXPECT_NEAR(null_bench::cell_value(app, "P_LIGHT_LEVEL"), back, 1e-9);
  EXPECT_NEAR(back, 204, 0.5);
  EXPECT_NEAR(null_bench::cell_value(app, "P_LIGHT_LEVEL_PCT"), 100 - back * 100 / 255, 1e-9);
  EXPECT_NEAR(null_bench::cell_value(app, "P_LIGHT_LEVEL_PCT"), 20, 0.2);
  ac.sw_llc = 0;
  ac.light_level = 0;
  app->setAttrCellsFromAcq(&ac, rig.si, 0);
  EXPECT_NEAR(null_bench::cell_value(app, "P_LIGHT_LEVEL"), back, 1e-9) << "without AGC the cell stays the user's";
}

// The header's modulation floor by mode: the acquisition-control record's counts in Phase, none
// in Fringe and Intens, else trunc(0.01 x pct x largest count) as a 16-bit value, at least 1,
// with the scan description cut to 19 characters; the light percentage is that of "Light Level:".
TEST_F(PeraluxOnTheRig, TheHeaderTakesTheModulationFloorAndScanSettingsByMode) {
  const struct {
    int mode;
    float pct;
    double largest;
    int32_t min_mod;
    bool scan;
  } rows[] = {
      {0, 10, 4095, 321, false},    // the control record's own counts
      {1, 10, 4095, 0, false},      // Fringe
      {3, 10, 4095, 0, false},      // Intens
      {2, 10, 4095, 409, true},     // 409.5
      {8, 10, 4095, 409, true},     // Snap Fringe counts as a scan here
      {2, 0.02f, 4095, 1, true},    // 0.819 truncates to 0: the floor is 1
      {2, 0.05f, 4095, 2, true},    // 2.0475
      {2, 50, 65534, 32767, true},  // the largest 16-bit value
      {2, 50, 65536, 1, true},      // 32768 wraps negative as 16 bits: the floor is 1
  };
  set_cell(app, "P_LIGHT_LEVEL", 204);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " pct " << row.pct << " of " << row.largest);
    acqParms ap{};
    ap.acq_mode = row.mode;
    ap.min_mod_pct = row.pct;
    ap.camera_max_count = row.largest;
    ap.fda_res = 2;
    std::fill(std::begin(ap.scan_descr), std::end(ap.scan_descr), 's');
    acParms ac{};
    ac.min_mod = 321;
    dfAttr a{};
    app->setDfAttrFromAcq(&a, &ap, &ac, rig.si, 0);
    EXPECT_EQ(a.min_mod, row.min_mod);
    EXPECT_EQ(std::string(a.scan_descr), row.scan ? std::string(19, 's') : "");
    EXPECT_EQ(a.fda_res, row.scan ? 2 : 0);
    EXPECT_FLOAT_EQ(a.light_level_pct, 20.0f);  // 100 - 204 x 100 / 255
  }
  // Without a "Light Level:" cell the level is taken as 50, the percentage of which is recorded.
  ParamCell* level = app->valueCellWithIdent("P_LIGHT_LEVEL");
  ASSERT_NE(level, nullptr);
  level->identSTR("P_LIGHT_LEVEL_ELSEWHERE");
  ASSERT_EQ(app->valueCellWithIdent("P_LIGHT_LEVEL"), nullptr);
  acqParms ap{};
  acParms ac{};
  dfAttr a{};
  app->setDfAttrFromAcq(&a, &ap, &ac, rig.si, 0);
  level->identSTR("P_LIGHT_LEVEL");
  EXPECT_FLOAT_EQ(a.light_level_pct, float(100 - 50 * 100.0 / 255));
}

}  // namespace

namespace {

int g_polls = 0;
// The user's Escape once the frames are being taken (the instrument's checks poll before).
int abort_while_grabbing(void*) { return ++g_polls > 3 ? 1 : 0; }

// Measure refused or stopped: the message, the abort flag raised, nothing measured, the phase
// context notifying again; the attributes of the last measurement reset only by a failure after
// the instrument's checks.
TEST_F(PeraluxOnTheRig, FailuresOfMeasureAreReportedAndLateOnesResetTheAttributes) {
  sysInfo* si = rig.si;
  struct Row {
    const char* name;
    void (*arrange)(PeraluxOnTheRig&);
    int32_t message;
    bool late;
  } rows[] = {
      {"no instrument", [](PeraluxOnTheRig& f) { f.app->instrHardware(nullptr); }, 781, false},
      {"not an interferometer", [](PeraluxOnTheRig& f) { f.app->instrHardware(f.cal); }, 1141, false},
      {"no instrument board", [](PeraluxOnTheRig& f) { f.rig.si->board_type = 0; }, 802, false},
      {"intensity only without a board",
       [](PeraluxOnTheRig& f) {
         f.rig.si->board_type = 0;
         startupSettings.diagnosticOptions |= kDiagSynthetic;
         // The mode offered as an instrument with intensity acquisition offers it.
         auto* mode = dynamic_cast<SelPC*>(f.app->valueCellWithIdent("P_ACQUISITION_MODE"));
         ASSERT_NE(mode, nullptr);
         mode->addKeyLabelSTR(3, "Intens")->selectionKey(3);
         EXPECT_EQ(app_cells::keyOf(f.app, "P_ACQUISITION_MODE"), 3);
       },
       781, true},
      {"instrument off", [](PeraluxOnTheRig& f) { f.rig.si->instOn = 0; }, 605, false},
      {"mask of another camera", [](PeraluxOnTheRig& f) { f.maskOf(f.rig.si->acqWidth - 4, f.rig.si->acqHeight); }, 718,
       true},
      {"empty mask", [](PeraluxOnTheRig& f) { f.maskOf(f.app->camera().width, f.app->camera().height); }, 363, true},
      {"user abort", [](PeraluxOnTheRig&) { g_polls = 0, tb_check_abort = abort_while_grabbing; }, 916, true},
  };
  const int8_t board = si->board_type;
  const auto instOn = si->instOn;
  const auto checkAbort = tb_check_abort;
  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr);
  auto* context = dynamic_cast<PhaseContext*>(app->units().phaseContext(0));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    userAbortFlag = 0;
    app_cells::setNumber(app, "A_MIN_MOD_CNT", 77);
    r.arrange(*this);
    measure->press();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->errorNum(), r.message) << cap.text();
    EXPECT_EQ(app->confocalDataValid(), 0);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->notify(), 1);
    ParamCell* attr = app->valueCellWithIdent("A_MIN_MOD_CNT");
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->dataValid() && app_cells::numberOf(app, "A_MIN_MOD_CNT") == 77, !r.late);
    app->instrHardware(hw);
    si->board_type = board;
    si->instOn = instOn;
    tb_check_abort = checkAbort;
    app->instrumentParts(cal, nullptr, nullptr, nullptr, nullptr);
    startupSettings.diagnosticOptions = 0;
    set_cell(app, "P_ACQUISITION_MODE", 0);
  }
}

}  // namespace

}  // namespace peralux_measure_e2e_test
