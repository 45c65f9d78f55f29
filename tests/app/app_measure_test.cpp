// Measuring the simulated instrument through the application: the connected map of the known
// surface, the averages and deviations against numpy over the same iterations, the attributes
// recorded with the data, and every way out of the sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <cstdio>
#include <cfloat>
#include <cstring>
#include <cstdlib>
#include <map>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "hardware/stage_control.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/process_dc.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "applications/app_families.h"
#include "model/startup/error_text.h"
#include "support/counting_alloc.h"
#include "masks/figure.h"
#include "core/errors.h"
#include "core/map/matrix_copy.h"
#include "core/map/frame_modulation.h"
#include "core/frame_queue.h"
#include "instrument/frame_grabber.h"
#include "phase/single_frame_phase.h"
#include "core/result_records.h"
#include "files/data_file/data_file.h"
#include "units/no_value.h"
#include "files/error_correction.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/window.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "hardware/interf_hw.h"
#include "hardware/dynamic/dynamic_mgr.h"
#include "results/unit_converters/un_cvtr.h"
#include "hardware/phase_context.h"
#include "app_build.h"
#include "instrument/phase_acquisition/phase_average.h"
#include "instrument/can_rig.h"
#include "instrument/can/can_events.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "instrument/phase_rig.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_slots.h"
#include "model/startup/startup_services.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "sim/sim_board.h"
#include "app/scan_setup.h"
#include "views/params/sel_pc.h"
#include "instrument/surface_check.h"
#include "instrument/light_level_control.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/image_contrast_reference.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "support/run_shell.h"
#include "measure_cal.h"
#include "instrument/scan_profiler_rig.h"
#include "param_cells.h"
#include "test_data.h"
#include "measure_app.h"
#include "measure_e2e.h"

TEST(Measure, KnownSurfaceComesBackConnected) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  expect_known_surface(r, dir / "surface.bin", cap);
  // "Inverted" data are the surface upside down.
  r.sel("P_DATA_SIGN", 1);
  expect_known_surface(r, dir / "surface.bin", cap, -1);
}

namespace app_measure_test {
// A dependent of the application that keeps the aspects it hears.
class AspectListener : public rt::Object {
  TS_OBJECT(AspectListener)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
  std::vector<std::string> heard;
  size_t count(const char* aspect) const { return size_t(std::count(heard.begin(), heard.end(), aspect)); }
};
TS_CLASS(AspectListener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());
}  // namespace app_measure_test

// The analysis that follows an acquisition tells the application's dependents of the new data
// once; a refused acquisition is not analysed, so they hear nothing.
TEST(Measure, TheAnalysisTellsTheDependentsOfTheNewData) {
  CapturePrintf cap;
  for (const bool refused : {false, true}) {
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    auto* l = rt::make<app_measure_test::AspectListener>();
    r.app->addDependent(l);
    if (refused) r.app->instrHardware(nullptr);
    r.app->measure();
    EXPECT_EQ(userAbortFlag != 0, refused) << r.app->errorNum() << " " << cap.text();
    EXPECT_EQ(l->count("newData"), refused ? 0u : 1u) << (refused ? "refused" : "measured");
    r.app->removeDependent(l);
    userAbortFlag = 0;
  }
}

// After the limits are evaluated, the results are stored only when "Auto Store:" is "On" (key 1,
// not "Off" 0 or "On Load" 2), each with the pass/fail state just evaluated; "Limits Error:" on
// turns a result out of limits, and only such a result, into message 869 and the abort.
TEST(Measure, TheAnalysisStoresWithAutoStoreOnAndRaisesTheLimitsError) {
  CapturePrintf cap;
  struct Case {
    int32_t autoStore;
    bool limitsError;
    double value;  // the result's value against limits 0 .. 1
    bool stored, raised;
  } cases[] = {
      {0, false, 0.5, false, false}, {1, false, 0.5, true, false}, {2, false, 0.5, false, false},
      {1, false, 2, true, false},    {1, true, 0.5, true, false},  {1, true, 2, true, true},
      {0, true, 2, false, true},     {2, true, -1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "auto store " << c.autoStore << " limits error " << c.limitsError << " value "
                                    << c.value);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    // A built application, with its process cell, limits status and "Limits Error:", on the rig.
    auto* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
    ASSERT_NE(app, nullptr);
    userAbortFlag = 0;
    InterfHw* hw = nullptr;
    MeasureCal* cal = nullptr;
    bind(app, r.si, r.world.wavelength, &hw, &cal);
    auto* process = static_cast<ProcessDC*>(app->processDC());
    ASSERT_NE(process, nullptr);
    process->autoStore(c.autoStore);
    ASSERT_NE(app->cellWithIdent("P_LIMITS_ERROR"), nullptr);
    test_cells::on(app, "P_LIMITS_ERROR", c.limitsError);
    NumDC* over = NumDC::masterModelOptions(NumDC::staticClass(), app, 6);
    over->labelSTR("over")->identSTR("T_OVER");
    over->limitsMgr()->hiLimit(1)->loLimit(0);
    over->number(c.value);
    app->resultsCltn()->add(over);
    auto* l = rt::make<app_measure_test::AspectListener>();
    process->addDependent(l);
    app->measure();
    EXPECT_EQ(userAbortFlag != 0, c.raised) << cap.text();
    EXPECT_EQ(app->errorNum(), c.raised ? 869 : 0);
    EXPECT_EQ(l->count("accumulate"), c.stored ? 1u : 0u);
    EXPECT_EQ(over->nSaved(), c.stored ? 1 : 0);
    const bool outside = c.value < 0 || c.value > 1;
    if (c.stored && over->nSaved() == 1) {
      EXPECT_EQ(static_cast<const uint8_t*>(over->flagsArray())[0] & 1, outside ? 1 : 0);
    }
    process->removeDependent(l);
    app->resultsCltn()->remove(over);
    over->free();
    userAbortFlag = 0;
    measure_unbind(app, hw, cal);
  }
}

// Each instrument (the VKTR profiler's 5 buckets, the CAN interferometer's 7) averaging N
// measurements of the sphere with read noise: the averaged map equals the surface phase (piston
// and tilt aside, numpy) within the floor of one noiseless measurement and six times the rms
// phase noise that N averages of the buckets' noise leave, sqrt(2 / buckets) noise / modulation
// / sqrt(N). A phase shifter miscalibrated by epsilon adds what the bucket combination makes of
// that step (numpy's peak-to-peak over the phase); a frame lost once in the first grab is grabbed
// again, and the map is the same surface.
template <class R>
void expect_averaged_surface(R& r, const std::string& path, CapturePrintf& cap, int n, double noise,
                             double epsilon = 0, bool lost = false) {
  r.world.noise = noise;
  r.world.epsilon = epsilon;
  if (lost) r.rig.acq.sim.control("lost_frame", 2);
  r.num("P_PHASE_AVG_CNT", n);
  r.num("P_PHASE_AVG_MIN_N_PCT", 100);
  r.app->iterations.clear();
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_EQ(r.app->iterations.size(), size_t(n));
  const auto [worst, valid] = surface_error(r, path);
  EXPECT_GT(valid, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
  ASSERT_GE(r.si->rampIndex, 0);
  const rampInfo& ramp = r.si->rampTable[r.si->rampIndex];
  const double modulation = r.world.b * r.world.light * r.world.gain * r.world.exposure;
  const double spread = std::sqrt(2.0 / ramp.hdr.nBuckets) * noise / modulation / std::sqrt(double(n));
  double step_error = -1;
  std::sscanf(python("steperror", "", {std::to_string(ramp.hdr.nBuckets) + " " + std::to_string(epsilon)}).c_str(), "%lf",
              &step_error);
  ASSERT_GE(step_error, 0);
  EXPECT_LT(worst, surface_floor(r) * (1 + std::fabs(epsilon)) + 6 * spread + step_error)
      << ramp.hdr.nBuckets << " buckets " << cap.text();
  EXPECT_GE(worst, 0);
}

TEST(Measure, AveragedMapsOfEachInstrumentAreTheKnownSurface) {
  CapturePrintf cap;
  TempDir dir;
  const struct {
    bool can;
    int buckets, n;
    double noise, epsilon = 0;
    bool lost = false;
  } rows[] = {{false, 5, 3, 4},         {false, 7, 2, 4},         {true, 7, 3, 0},
              {true, 7, 2, 4},          {false, 5, 2, 0, 0.1},    {false, 7, 1, 0, -0.1},
              {true, 7, 2, 0, 0.08},    {false, 5, 2, 4, 0, true}, {true, 7, 1, 0, 0, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.can ? "CAN " : "VKTR ") + std::to_string(row.buckets) + " buckets x" +
                 std::to_string(row.n) + " noise " + std::to_string(row.noise) + " epsilon " +
                 std::to_string(row.epsilon) + (row.lost ? " a frame lost" : ""));
    // Five buckets are measured where the instrument holds no seven-bucket ramp.
    auto only = [&](sysInfo* si) {
      for (int k = 0; k < si->rampCount; ++k)
        if (si->rampTable[k].hdr.nBuckets > row.buckets) si->rampTable[k].hdr.rampType = -1;
    };
    if (row.can) {
      MeasureOn<CanRig> r;
      ASSERT_EQ(r.rig.result, 0) << cap.text();
      only(r.si);
      expect_averaged_surface(r, dir / "surface.bin", cap, row.n, row.noise, row.epsilon, row.lost);
      EXPECT_EQ(r.si->rampTable[r.si->rampIndex].hdr.nBuckets, row.buckets);
    } else {
      MeasureRig r;
      ASSERT_EQ(r.rig.result, 0) << cap.text();
      only(r.si);
      expect_averaged_surface(r, dir / "surface.bin", cap, row.n, row.noise, row.epsilon, row.lost);
      EXPECT_EQ(r.si->rampTable[r.si->rampIndex].hdr.nBuckets, row.buckets);
    }
  }
}

// Four noisy acquisitions with a drifting piston: the average (piston removed from each map, as
// fewer than four samples may make a pixel) and the population deviation of the plane-removed
// maps agree with numpy on the same four maps within the rounding of the fits.
TEST(Measure, AveragesAndDeviationAgreeWithNumpy) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  startupSettings.diagnosticsEnabled = 1;
  r.world.noise = 6;
  r.world.drift = 0.7;
  r.num("P_PHASE_AVG_CNT", 4);
  r.num("P_PHASE_AVG_MIN_N_PCT", 50);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  ASSERT_EQ(r.app->iterations.size(), 4u);
  const datamat& avg = r.app->map();
  const auto* dev = static_cast<const datamat*>(r.app->measurement().stdDevMatPtr());
  ASSERT_TRUE(r.app->measurement().stdDevDataValid());
  ASSERT_TRUE(same_window(avg.window, r.app->window));
  ASSERT_TRUE(same_window(dev->window, r.app->window));
  const std::string path = dir / "average.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  const int32_t head[4] = {4, 2, avg.window.width, avg.window.height};
  put(f, head, sizeof head);
  const size_t n = size_t(avg.window.width) * avg.window.height;
  for (const auto& m : r.app->iterations) put(f, m.data(), n * 4);
  put(f, avg.matrix, n * 4);
  put(f, dev->matrix, n * 4);
  std::fclose(f);
  double davg = -1, dstd = -1, spread = 0;
  long long bad = -1;
  std::sscanf(python("average", path).c_str(), "%lf %lf %lld %lf", &davg, &dstd, &bad, &spread);
  EXPECT_EQ(bad, 0);
  EXPECT_GE(davg, 0);
  EXPECT_LE(davg, 1);
  EXPECT_GE(dstd, 0);
  EXPECT_LE(dstd, 1);
  EXPECT_GT(spread, 2) << "the noise must show in the deviation";
}

// An application that measures a step between a test and a reference area refuses to measure
// without its mask editor, and without both masks in it, before it touches the instrument.
TEST(Measure, TheStepHeightApplicationNeedsTestAndReferenceMasks) {
  CapturePrintf cap;
  MeasureOn<PhaseRig, StepHtApp> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), 806) << "no mask editor";
  EXPECT_EQ(userAbortFlag, 1);
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), r.app);
  ASSERT_NE(editor, nullptr);
  r.app->instrumentParts(r.cal, editor, nullptr, nullptr, nullptr);
  userAbortFlag = 0;
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), 1098);
  EXPECT_STREQ(messageText(1098), " Test and reference masks are required. ");
  EXPECT_EQ(userAbortFlag, 1);
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  editor->free();
}

// With "Auto Load Masks On Acquire:" on, each Measure has the mask editor read the masks file
// of the masks menu first; a file that does not load stops the Measure with the load's message
// before anything is acquired. Off, the file is not read.
TEST(Measure, AutoLoadMasksOnAcquireReadsTheMasksFileFirst) {
  CapturePrintf cap;
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;  // as in a script: the loading box is not held open
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), r.app);
  ASSERT_NE(editor, nullptr);
  r.app->instrumentParts(r.cal, editor, nullptr, nullptr, nullptr);
  r.text("P_MASKS_DIR", dir.path().c_str());
  r.text("P_MASKS_FILE", "masks.mas");
  r.on("P_AUTO_LOAD_MASKS_ON_ACQUIRE", false);
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 0) << cap.text();
  EXPECT_EQ(editor->numFiguresAvailable(), 0);
  const double measuredAt = r.app->timeStamp();
  r.on("P_AUTO_LOAD_MASKS_ON_ACQUIRE");
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), -1);
  EXPECT_EQ(std::string(r.app->errorMessageSTR() ? r.app->errorMessageSTR() : ""),
            " Error loading masks file \n     " + (dir / "masks.mas") + " \n Cannot open file. ");
  EXPECT_EQ(r.app->timeStamp(), measuredAt) << "nothing was acquired";
  userAbortFlag = 0;
  TempDir::write(dir / "masks.mas", TempDir::read(std::string(TS_TEST_DATA) + "/fuzz/fuzz_mask_files/masks.mas"));
  r.app->errorNum(0);
  r.app->measure();
  EXPECT_GT(editor->numFiguresAvailable(), 0) << "the file's masks are the editor's";
  EXPECT_EQ(userAbortFlag, 0) << cap.text();
  EXPECT_EQ(r.app->errorNum(), 0);
  EXPECT_GT(r.app->timeStamp(), measuredAt) << "measured";
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  editor->free();
  interactiveMode = interactive;
}

// Every way out: the message, the abort flag, and the application's data and camera context as
// they were before the call (the map of an earlier good measurement stays its data).
TEST(Measure, EveryExitReportsOnceAndKeepsTheDataAndItsAttributes) {
  CapturePrintf cap;
  struct Case {
    const char* name;
    std::function<void(MeasureRig&)> inject;
    int32_t msg;
    const char* text = nullptr;  // the words the user reads, where the row checks them
  } cases[] = {
      {"no instrument", [](MeasureRig& r) { r.app->instrHardware(nullptr); }, 781},
      {"no calibrator", [](MeasureRig& r) { r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr); }, 788},
      {"no objective", [](MeasureRig& r) { r.cal->obliquityValue = 0; }, 813},
      {"distortion correction uncalibrated", [](MeasureRig& r) { r.on("P_SPH_DISTORTION_CORRECTION"); }, 1036},
      {"distortion correction without a part radius",
       [](MeasureRig& r) {
         r.on("P_SPH_DISTORTION_CORRECTION");
         r.cal->sdc.valid = 1;
         r.num("P_PART_RADIUS", 0);
       },
       1037},
      {"power off", [](MeasureRig& r) { r.si->instOn = 0; }, 605},
      {"no ramp for the buckets", [](MeasureRig& r) { r.si->rampCount = 0; }, 819},
      {"two wavelengths 0.3 nm apart",
       [](MeasureRig& r) {
         r.text("P_WAVELEN_SELECT", "1,2");
         r.num("P_WAVE_IN_1", 632.8e-9);
         r.num("P_SEC_WAVE_IN", 632.5e-9);
       },
       1187, " Wavelength separation is too small. "},
      // A frame lost again in the pass grabbed anew.
      {"a frame lost twice",
       [](MeasureRig& r) {
         r.rig.acq.sim.control("lost_repeats", 2);
         r.rig.acq.sim.control("lost_frame", 2);
       },
       errorNumToMessage(ERR_LOST_FRAME)},
      {"abort during the grab", [](MeasureRig&) {}, 916},
      {"escape the acquisition did not see", [](MeasureRig&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    // The attribute cells that describe the data.
    const char* const described[] = {"A_WAVE_IN", "A_INTF", "A_LATERAL_RES"};
    for (const char* ident : described) {
      if (r.app->valueCellWithIdent(ident)) continue;
      auto* cell = rt::make<NumPC>();
      cell->identSTR(ident);
      r.app->addAttrib(cell);
    }
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << cap.text();
    const std::vector<int32_t> before(r.app->map().matrix,
                                      r.app->map().matrix + int64_t(r.app->map().window.width) * r.app->map().window.height);
    const int32_t rampCount = r.si->rampCount;
    std::vector<double> attributes;
    for (const char* ident : described) attributes.push_back(app_cells::numberOf(r.app, ident));
    ASSERT_GT(attributes[0], 0);
    c.inject(r);
    const bool abort = std::string(c.name) == "abort during the grab";
    const bool escape = std::string(c.name) == "escape the acquisition did not see";
    {
      // The operator answers the filter prompts of the two-wavelength case.
      FilterHost host;
      host.world = &r.world;
      AbortHook hook(abort ? 1 : -1, escape ? 1 : -1);
      r.app->measure();
    }
    r.si->rampCount = rampCount;
    EXPECT_EQ(userAbortFlag, 1);
    if (c.msg) {
      EXPECT_EQ(r.app->errorNum(), c.msg);
      // The user reads words, not a blank box.
      const std::string text = r.app->errorMessageSTR() ? r.app->errorMessageSTR() : "";
      EXPECT_NE(text.find_first_not_of(" \n"), std::string::npos) << c.msg;
      if (c.text) {
        EXPECT_EQ(text, c.text);
      }
    }
    EXPECT_TRUE(r.app->dataValid());
    EXPECT_EQ(r.app->cameraState().context, 2);
    ASSERT_EQ(int64_t(before.size()), int64_t(r.app->map().window.width) * r.app->map().window.height);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), r.app->map().matrix)) << "the earlier data stay";
    for (size_t i = 0; i < attributes.size(); ++i) {
      ParamCell* cell = r.app->valueCellWithIdent(described[i]);
      EXPECT_TRUE(cell->dataValid()) << described[i] << ": and what describes them";
      EXPECT_EQ(app_cells::numberOf(r.app, described[i]), attributes[i]) << described[i];
    }
    userAbortFlag = 0;
  }
}

// The scriptable acquisition: quiet for one call with 4, the quiet flag given back also after a
// failure.
TEST(Measure, ExecAcquireKeepsTheQuietFlagForOneCall) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  for (int32_t flags : {0, 4, 6}) {
    SCOPED_TRACE(flags);
    App2::quietFlag = 0;
    r.si->instOn = 0;  // 605 from the checks
    r.app->execAcquireFlags(flags);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(App2::quietFlag, 0);
    userAbortFlag = 0;
  }
  // A quiet run skips the self test but still measures, and it is unattended: the stage control
  // that takes the stage back to its zeros after the measurement is on while it acquires (and
  // off for an ordinary call), and given back with the call.
  r.si->instOn = 1;
  struct Seen {
    static int32_t& max() {
      static int32_t m = 0;
      return m;
    }
    static int check(void*) {
      max() = std::max(max(), stageControlActive);
      return 0;
    }
  };
  const tb_check_abort_fn saved = tb_check_abort;
  tb_check_abort = Seen::check;
  for (int32_t flags : {0, 1, 4}) {
    SCOPED_TRACE(flags);
    Seen::max() = 0;
    r.app->execAcquireFlags(flags);
    EXPECT_EQ(userAbortFlag, 0) << cap.text();
    EXPECT_TRUE(r.app->dataValid());
    EXPECT_EQ(Seen::max(), flags & 4 ? 1 : 0) << "stage control during the acquisition";
    EXPECT_EQ(stageControlActive, 0) << "and after it";
  }
  tb_check_abort = saved;
}

// Forty full-range maps: their sums pass 2^31 and must not wrap. A checkerboard of +-1000 that
// turns over from map to map has a deviation of exactly 1000 and averages to its base; a pixel
// missing from one map is left out of that pixel's average when fewer samples are enough, and
// has no deviation.
TEST(PhaseAverage, FullRangeSumsOfManyMapsDoNotWrap) {
  const windowInfo w{3, 5, 8, 6};
  constexpr int32_t kBase = (1 << 26) - 2000, kN = 40;
  for (int16_t min_n : {int16_t(kN), int16_t(kN - 1)}) {
    SCOPED_TRACE(min_n);
    phaseAverage a;
    ASSERT_EQ(pa_begin(&a, &w, kN, min_n, true), 0);
    datamat m;
    dm_init_data(&m);
    m.window = w;
    ASSERT_EQ(dm_alloc_data(&m), 0);
    for (int k = 0; k < kN; ++k) {
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) m.matrix[y * 8 + x] = kBase + ((x + y + k) % 2 ? 1000 : -1000);
      if (k == 7) m.matrix[9] = kNoData;
      ASSERT_EQ(pa_add(&a, &m), 0);
    }
    datamat out, dev;
    dm_init_data(&out);
    dm_init_data(&dev);
    out.window = w;
    ASSERT_EQ(dm_alloc_data(&out), 0);
    ASSERT_EQ(pa_finish(&a, &out, &dev), 0);
    for (int i = 0; i < 48; ++i) {
      if (i == 9) {
        EXPECT_EQ(dev.matrix[i], kNoData);
        if (min_n == kN) {
          EXPECT_EQ(out.matrix[i], kNoData);
        }
        continue;
      }
      // With fewer samples allowed, each map's piston (its mean, the base) is removed first.
      // (the map with the hole has its fits a little off the pattern's).
      if (min_n == kN) {
        EXPECT_EQ(out.matrix[i], kBase) << i;
      } else {
        EXPECT_NEAR(out.matrix[i], 0, 1) << i;
      }
      EXPECT_NEAR(dev.matrix[i], 1000, 2) << i;
    }
    datamat other;
    dm_init_data(&other);
    other.window = windowInfo{3, 5, 8, 5};
    ASSERT_EQ(dm_alloc_data(&other), 0);
    EXPECT_EQ(pa_add(&a, &other), ERR_WINDOWS_MISMATCHED);
    for (datamat* d : {&m, &out, &dev, &other}) dm_free_data(d);
    pa_free(&a);
  }
  phaseAverage a;
  EXPECT_EQ(pa_begin(&a, &w, 1, 1, false), ERR_PARAM_OUT_OF_RANGE);
}

namespace {

double as_number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

}  // namespace

// A measurement's data-file header, field by field as the reader sees it: the conditions of the
// acquisition, texts cut to their fields and terminated, the instrument's identity, the short
// header while nothing of the extension is set.
TEST(Measure, SavedHeaderHoldsTheAcquisition) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  const std::string comment(100, 'c'), part(50, 'p');
  r.text("P_COMMENT", comment.c_str());
  r.text("P_PART_NAME", part.c_str());
  r.text("P_PART_SER_NUM", "SN-7");
  r.sel("P_DATA_SIGN", 1);
  r.si->sysSerial = 100001;
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  const auto h = saved_header(r.app, dir / "saved.dat");
  const datamat& m = r.app->map();
  const auto* ap = static_cast<const acqParms*>(r.app->acqParmsPtr());
  EXPECT_EQ(h.at("magic_number"), std::to_string(0x881B036F));
  EXPECT_EQ(h.at("header_format"), "1");
  EXPECT_EQ(h.at("header_size"), "834");
  EXPECT_EQ(h.at("file_size"), std::to_string(834 + 4 * int64_t(m.window.width) * m.window.height));
  EXPECT_EQ(h.at("cn_width"), std::to_string(m.window.width));
  EXPECT_EQ(h.at("cn_height"), std::to_string(m.window.height));
  EXPECT_EQ(h.at("time_stamp"), std::to_string(int64_t(r.app->timeStamp())));
  EXPECT_EQ(h.at("comment"), "81:" + comment.substr(0, 81));
  EXPECT_EQ(h.at("part_name"), "39:" + part.substr(0, 39));
  EXPECT_EQ(h.at("part_ser_num"), "4:SN-7");
  EXPECT_EQ(h.at("obj_name"), "3:10X");
  EXPECT_EQ(h.at("source"), "0");
  EXPECT_EQ(as_number(h.at("intf_scale_factor")), 0.5);
  EXPECT_FLOAT_EQ(float(as_number(h.at("wavelength_in"))), float(r.world.wavelength));
  EXPECT_FLOAT_EQ(float(as_number(h.at("num_aperture"))), 0.2f);
  EXPECT_FLOAT_EQ(float(as_number(h.at("lateral_res"))), float(ap->lateral_res));
  EXPECT_EQ(h.at("magnification"), "0");
  EXPECT_EQ(h.at("acq_type"), "0");
  EXPECT_EQ(h.at("sfac_limit"), "3");
  EXPECT_EQ(h.at("ramp_gain"), std::to_string(default_gain(r.si)));
  EXPECT_EQ(h.at("min_mod"), std::to_string(int(0.05 * 4095)));
  EXPECT_EQ(h.at("phase_res"), "0");
  EXPECT_EQ(h.at("sign"), "1");
  EXPECT_EQ(h.at("camera_width"), std::to_string(r.si->acqWidth));
  EXPECT_EQ(h.at("camera_height"), std::to_string(r.si->acqHeight));
  EXPECT_EQ(h.at("sys_type"), "6");
  EXPECT_EQ(h.at("sys_board"), "1");
  EXPECT_EQ(h.at("sys_serial"), std::to_string(int16_t(100001 & 0xFFFF)));
  EXPECT_EQ(h.at("sys_serial2"), "100001");
  EXPECT_EQ(h.at("phase_avg_cnt"), "1");
  EXPECT_EQ(h.at("wrapped"), "0");
  EXPECT_EQ(h.at("wavelen_select"), "1:1");
  EXPECT_FLOAT_EQ(float(as_number(h.at("wavelength_in_1"))), float(r.world.wavelength));
  EXPECT_FLOAT_EQ(float(as_number(h.at("pixel_width"))), 5e-6f);
  EXPECT_FLOAT_EQ(float(as_number(h.at("min_mod_pct"))), 5.0f);
  EXPECT_EQ(h.at("mod_full_scale"), "4095");
  EXPECT_EQ(h.at("ring_spot_mode"), "0") << "the profiler has no ring/spot switch to stand at ring";
  // The light level as the percentage of its 0..255 scale that is left (255 is 0 %).
  const double level = r.app->lightLevel();
  ASSERT_GT(level, 0);
  EXPECT_FLOAT_EQ(float(as_number(h.at("light_level_pct"))), float(100 - level * 100 / 255));
  // The attribute cells the analysis reads follow the same record.
  EXPECT_STREQ(r.app->dfattrPtr()->comment, comment.substr(0, 81).c_str());
}

// The instrument's unit number is saved as the file's instrument id, which the file reloaded
// gives back (its instrument label is built from it).
TEST(Measure, ASavedAndReloadedMeasureKeepsItsInstrumentId) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.si->unitNumber = 5;
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  const std::string path = dir / "unit.dat";
  const auto h = saved_header(r.app, path);
  EXPECT_EQ(h.at("inst_id"), "5");
  rt::CharString* m = r.app->loadDataFrom(path.c_str());
  EXPECT_EQ(m ? m->str() : "", std::string());
  if (m) m->free();
  EXPECT_EQ(r.app->dfattrPtr()->inst_id, 5);
}

// Minimum modulation counts above 16 bits are stored whole, and wavelength-meter results switch
// the file to the long header with their values in their slots (an unmeasured one as the largest
// float).
TEST(Measure, LargeCountsAndMeterResultsReachTheLongHeader) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << cap.text();
  acParms ac{};
  ac.min_mod = 40000;
  ac.min_mod_count = 50000;
  ac.awm_enable = 1;
  ac.awm_results = awmResults{{632.99, 632.8, HUGE_VAL, 20.5, 760, 45, 0.9}};
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  r.app->setDfAttrFromAcq(r.app->dfattrPtr(), ap, &ac, r.si, 0);
  const auto h = saved_header(r.app, dir / "long.dat");
  EXPECT_EQ(h.at("magic_number"), std::to_string(0x881B0371));
  EXPECT_EQ(h.at("header_size"), "4096");
  EXPECT_EQ(h.at("min_mod"), "40000");
  EXPECT_EQ(h.at("min_mod_count"), "50000");
  EXPECT_EQ(h.at("awm_valid"), "1");
  EXPECT_FLOAT_EQ(float(as_number(h.at("awm_vacuum_wavelength"))), 632.99f);
  EXPECT_FLOAT_EQ(float(as_number(h.at("awm_input_power"))), FLT_MAX);
  // A tuning acquisition (mode 7) whose phase was processed records its modulation floor as
  // phase mode does.
  const acqParms keep = *ap;
  ap->acq_mode = 7, ap->phase_processing = 1;
  ac.min_mod = 123, ac.min_mod_count = 45, ac.n_buckets = 96;
  r.app->setDfAttrFromAcq(r.app->dfattrPtr(), ap, &ac, r.si, 0);
  const auto t = saved_header(r.app, dir / "tuned.dat");
  *ap = keep;
  EXPECT_EQ(t.at("min_mod"), "123");
  EXPECT_EQ(t.at("min_mod_count"), "45");
}

// A scan's modulation floor in camera counts is the whole part of its percentage of the largest
// count, at least 1; its direction is stored as "not upward".
TEST(Measure, AScanStoresItsModulationFloorAndDirection) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  const struct {
    float pct;
    int32_t direction;
    int32_t min_mod;
    int scan_down;
  } rows[] = {{0.05f, 1, 1, 0}, {0.39f, 0, 1, 1}, {0.4f, 2, 1, 1}, {0.79f, 1, 2, 0}, {1.0f, 1, 2, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pct);
    acqParms ap{};
    ap.acq_mode = 2;
    ap.camera_max_count = 255;
    ap.min_mod_pct = row.pct;
    ap.scan_direction = row.direction;
    acParms ac{};
    dfAttr a{};
    r.app->setDfAttrFromAcq(&a, &ap, &ac, r.si, 0);
    EXPECT_EQ(a.min_mod, row.min_mod);  // numpy: max(1, trunc(0.01 * pct * 255))
    EXPECT_EQ(a.scan_direction, row.scan_down);
    EXPECT_FLOAT_EQ(a.min_mod_pct, row.pct);
  }
}

// The attribute cells of a measurement: what the records held, the instrument's light level on
// its 0..255 scale and as a percentage, and the optical and identification values.
TEST(Measure, AttributeCellsRecordTheAcquisition) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  for (const char* ident : {"A_WAVE_IN", "A_MIN_MOD_PCT", "A_RAMP_GAIN", "A_PHASE_AVG_CNT", "A_F_NUMBER", "A_INTF",
                            "A_CAMERA_SIZE_X", "A_LIGHT_LEVEL", "A_LIGHT_LEVEL_PCT", "A_LLC_DELAY"})
    r.num(ident, -1);
  r.sel("A_ACQUIRE_MODE", 3);
  r.text("A_COMMENT", "");
  r.text("A_OBJECTIVE", "");
  r.num("P_LLC_DELAY", 0.25);
  // The live display's surface removal and target fringe number go with each measurement.
  for (const char* ident : {"P_LIVE_DISP_REMOVE", "A_LIVE_DISP_REMOVE"})
    r.app->addParam(SelPC::withEntries(ident, ident, {{5100, "Plane"}, {5103, "Sphere"}, {5105, "None"}}));
  test_cells::sel(r.app, "P_LIVE_DISP_REMOVE", 5103);
  r.num("P_EFI_NUM_FRINGES", 44);
  r.num("A_EFI_NUM_FRINGES", -1);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  auto number = [&](const char* ident) { return r.app->valueCellWithIdent(ident)->perform(rt::sel<"number">).dbl(); };
  EXPECT_EQ(r.app->valueCellWithIdent("A_LIVE_DISP_REMOVE")->perform(rt::sel<"selectionKey">).integer(), 5103);
  EXPECT_EQ(number("A_EFI_NUM_FRINGES"), 44);
  auto text = [&](const char* ident) { return std::string(r.app->valueCellWithIdent(ident)->perform(rt::sel<"string">).str()); };
  EXPECT_FLOAT_EQ(float(number("A_WAVE_IN")), float(r.world.wavelength));
  EXPECT_FLOAT_EQ(float(number("A_MIN_MOD_PCT")), 5.0f);
  EXPECT_EQ(number("A_RAMP_GAIN"), default_gain(r.si));
  EXPECT_EQ(number("A_PHASE_AVG_CNT"), 1);
  EXPECT_DOUBLE_EQ(number("A_F_NUMBER"), 2.5);
  EXPECT_EQ(number("A_INTF"), 0.5);
  EXPECT_EQ(number("A_CAMERA_SIZE_X"), r.si->acqWidth);
  EXPECT_NEAR(number("A_LIGHT_LEVEL"), 128, 0.5);
  EXPECT_NEAR(number("A_LIGHT_LEVEL_PCT"), 100 - number("A_LIGHT_LEVEL") * 100 / 255, 1e-9);
  EXPECT_DOUBLE_EQ(number("A_LLC_DELAY"), 0.25);
  EXPECT_EQ(r.app->valueCellWithIdent("A_ACQUIRE_MODE")->perform(rt::sel<"selectionKey">).integer(), 0);
  EXPECT_EQ(text("A_COMMENT"), "measured");
  EXPECT_EQ(text("A_OBJECTIVE"), "10X");
}

// The remove-fringes attribute says what this measurement did, whatever a loaded file had left
// in the application (loading sets the application's flag from the file).
TEST(Measure, TheRemoveFringesAttributeIsThisMeasurements) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto state = [&](const char* ident) { return r.app->valueCellWithIdent(ident)->perform(rt::sel<"state">).integer(); };
  for (const bool cell : {false, true}) {
    SCOPED_TRACE(cell);
    r.app->removeFringes(!cell);
    r.on("A_REMOVE_FRINGES", !cell);
    r.on("P_REMOVE_FRINGES", cell);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(state("A_REMOVE_FRINGES"), cell ? 1 : 0);
    EXPECT_EQ(r.app->removeFringes(), cell ? 1 : 0);
  }
}

namespace app_measure_test {
void no_box_remove(void*) {}
}  // namespace app_measure_test

// A Measure in an application with a dynamic manager records the manager's settings: with the
// static light the mode, sub-mode, LED frequency and phase delay; with the dynamic light the
// driver as well, in place of the LED frequency. The attributes start stale, as a previous measurement left them.
TEST(Measure, AMeasurementRecordsTheDynamicSettings) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  interf_hw_ui.show = [](const char*) { return static_cast<void*>(nullptr); };
  interf_hw_ui.remove = app_measure_test::no_box_remove;
  rt::Object* cv[3] = {rt::make<FreqUnCvtr>(), rt::make<AnUnCvtr>(), rt::make<VoltageUnCvtr>()};
  DynamicMgr* dyn = DynamicMgr::newForModelClient(r.app, r.app, cv[0], cv[1], cv[2]);
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, dyn);
  auto cell = [&](const char* ident) { return static_cast<ParamCell*>(dyn->cellWithIdent(ident)); };
  auto number = [&](const char* ident) { return static_cast<NumPC*>(cell(ident))->number(); };
  auto key = [&](const char* ident) { return static_cast<SelPC*>(cell(ident))->selectionKey(); };
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    static_cast<SelPC*>(cell("A_LLC_MODE"))->selectionKey(1 - mode);
    static_cast<SelPC*>(cell("A_DMEMS_MODE"))->selectionKey(1);
    for (const char* ident : {"A_LED_FREQUENCY", "A_PHASE_DELAY", "A_DRIVER_FREQUENCY", "A_AMPLITUDE"})
      static_cast<NumPC*>(cell(ident))->number(-1);
    // The simulated phase instrument has no pulsed light source, so binding it offers the static
    // light only: the dynamic case goes through the acquisition's attribute step alone.
    if (mode) static_cast<SelPC*>(cell("P_LLC_MODE"))->addKeyLabelSTR(1, "Dynamic");
    static_cast<SelPC*>(cell("P_LLC_MODE"))->selectionKey(mode);
    static_cast<SelPC*>(cell("P_DMEMS_MODE"))->selectionKey(0);
    static_cast<NumPC*>(cell("P_LED_FREQUENCY"))->number(2000 + mode);
    static_cast<NumPC*>(cell("P_PHASE_DELAY"))->number(45 + mode);
    static_cast<NumPC*>(cell("P_DRIVER_FREQUENCY"))->number(1234);
    static_cast<NumPC*>(cell("P_AMPLITUDE"))->number(1.5);
    if (mode) {
      acParms ac{};
      r.app->setAttrCellsFromAcq(&ac, r.si, 0);
    } else {
      r.app->measure();
      ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    }
    EXPECT_EQ(key("A_LLC_MODE"), mode);
    EXPECT_EQ(key("A_DMEMS_MODE"), 0);
    EXPECT_EQ(number("A_PHASE_DELAY"), 45 + mode);
    EXPECT_EQ(number("A_LED_FREQUENCY"), mode ? -1 : 2000) << "the dynamic light records no LED frequency";
    EXPECT_EQ(number("A_DRIVER_FREQUENCY"), mode ? 1234 : -1) << "only the dynamic light records the driver";
    EXPECT_EQ(number("A_AMPLITUDE"), mode ? 1.5 : -1);
  }
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  dyn->free();
  for (rt::Object* c : cv) c->free();
  interf_hw_default_ui();
}

namespace {

// An application of the named class with an instrument's hardware object attached, as a
// measurement finds it; detached and freed at the end.
struct AttachedApp {
  explicit AttachedApp(const char* cls) : app(static_cast<App2*>(build(cls))) {
    std::memset(&si, 0, sizeof si);
    si.valid = 1;
    hw = InterfHw::withSysInfo(nullptr, &si);
    if (app) app->instrHardware(hw);
  }
  ~AttachedApp() {
    if (app) {
      app->instrHardware(nullptr);
      app->free();
    }
    hw->free();
  }
  App2* app;
  sysInfo si;
  InterfHw* hw = nullptr;
};

}  // namespace

// In an application's own tree the light level, gain and focus position of an acquisition are
// result cells of the attribute menus, and they receive the acquisition's values too; the phase
// contexts follow the attribute cells from then on.
TEST(Measure, TheTreesResultAttributesRecordTheAcquisition) {
  AttachedApp attached("OrvaneApp");
  ASSERT_NE(attached.app, nullptr);
  App2* app = attached.app;
  sysInfo& si = attached.si;
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  *ap = acqParms{};
  ap->valid = 1, ap->acq_mode = 0, ap->n_wavelengths = 1;
  acParms ac{};
  ac.light_level = 102;  // without a board, already on the 0..255 scale
  ac.ramp_gain = 1234;
  ap->phase_processing = 1, ap->connect_alg = 1;
  app->setAttrCellsFromAcq(&ac, &si, 0);
  // The connection algorithm's attribute shares the setting's ident; only the attribute follows.
  rt::Object* algAttr = app->lookupCell("APP/A_PHASE/P_CONNECT_ALG");
  ASSERT_NE(algAttr, nullptr);
  EXPECT_EQ(algAttr->perform(rt::sel<"selectionKey">).integer(), 1);
  EXPECT_EQ(app->lookupCell("APP/P_PHASE/P_CONNECT_ALG")->perform(rt::sel<"selectionKey">).integer(), 0);
  const struct {
    const char* path;
    double want;
  } results[] = {{"APP/A_CAPTURE/A_LIGHT_LEVEL", 102}, {"APP/A_CAPTURE/A_LIGHT_LEVEL_PCT", 100 - 102 * 100.0 / 255},
                 {"APP/A_CAPTURE/A_RAMP_GAIN", 1234}};
  for (const auto& r : results) {
    rt::Object* cell = app->lookupCell(r.path);
    ASSERT_NE(cell, nullptr) << r.path;
    EXPECT_NEAR(cell->perform(rt::sel<"number">).dbl(), r.want, 1e-9) << r.path;
  }
  // The data's scale and sign now follow the recorded attributes, not the settings of the next
  // measurement: the data's phase context reads the attribute cells; the first context (the
  // Generate menu's heights) stays with the settings.
  test_cells::num(app, "A_WAVE_IN", 5.5e-7);
  test_cells::num(app, "A_INTF", 0.25);
  test_cells::num(app, "P_WAVE_IN", 6.1e-7);
  test_cells::num(app, "P_INTF_SF", 1);
  const struct {
    int context;
    double wave, scale;
  } contexts[] = {{1, 5.5e-7, 0.25}, {0, 6.1e-7, 1}};
  for (const auto& c : contexts) {
    auto* pc = static_cast<PhaseContext*>(app->units().phaseContext(c.context));
    ASSERT_NE(pc, nullptr);
    EXPECT_DOUBLE_EQ(pc->wavelengthIn(), c.wave) << c.context;
    EXPECT_DOUBLE_EQ(pc->intfScaleFactor(), c.scale) << c.context;
  }
}

// The attributes that follow the acquisition's records only under their conditions: "Two
// Wavelength" for a multi-wavelength acquisition, on for exactly two wavelengths; the wavelength
// fold for more than one; the dispersion region map's file only when the map comes "From File".
TEST(Measure, ConditionalAttributesFollowTheirRecords) {
  AttachedApp attached("VexorApp");
  ASSERT_NE(attached.app, nullptr);
  App2* app = attached.app;
  sysInfo& si = attached.si;
  for (const char* ident : {"A_TWO_WAVELENGTH", "A_WAVELENGTH_FOLD", "A_FDA_DISP_REGION_MAP_FILE",
                            "P_FDA_DISP_REGION_MAP", "P_FDA_DISP_REGION_MAP_FILE"})
    ASSERT_NE(app->valueCellWithIdent(ident), nullptr) << ident;
  test_cells::text(app, "P_FDA_DISP_REGION_MAP_FILE", "regions.dat");
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  auto state = [&](const char* ident) { return app->valueCellWithIdent(ident)->perform(rt::sel<"state">).integer(); };
  const struct {
    int mode, multi, waves, fold, regionKey;
    int64_t two, folded;
    const char* regionFile;
  } cases[] = {
      // An attribute its condition leaves out keeps what it held: each such case comes first.
      {0, 1, 1, 1, 0, 0, 0, nullptr}, {0, 1, 2, 1, 0, 1, 1, nullptr}, {0, 1, 3, 1, 0, 0, 1, nullptr},
      {0, 0, 2, 1, 0, 0, 1, nullptr}, {2, 0, 1, 0, 0, 0, 0, ""},       {2, 0, 1, 0, 1, 0, 0, "regions.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " multi " << c.multi << " waves " << c.waves
                                    << " region key " << c.regionKey);
    *ap = acqParms{};
    ap->valid = 1, ap->acq_mode = c.mode, ap->multi_wavelength = c.multi, ap->n_wavelengths = c.waves;
    ap->wavelength_fold = c.fold;
    test_cells::sel(app, "P_FDA_DISP_REGION_MAP", c.regionKey);
    acParms ac{};
    app->setAttrCellsFromAcq(&ac, &si, 0);
    if (c.mode == 0) {
      EXPECT_EQ(state("A_TWO_WAVELENGTH"), c.two);
      EXPECT_EQ(state("A_WAVELENGTH_FOLD"), c.folded);
    } else {
      EXPECT_EQ(app_cells::textOf(app, "A_FDA_DISP_REGION_MAP_FILE"), c.regionFile);
    }
  }
}

// Each record field lands in its own attribute, some only under their condition; an attribute
// whose condition is not met keeps what it held.
TEST(Measure, RecordFieldsLandInTheirAttributes) {
  // A value cell by its ident, or a result cell of the focus attributes.
  auto cell = [](App2* app, const char* ident) -> rt::Object* {
    if (rt::Object* c = app->valueCellWithIdent(ident)) return c;
    return app->lookupCell((std::string("APP/A_FOCUS/") + ident).c_str());
  };
  auto number = [&](App2* app, const char* ident) { return cell(app, ident)->perform(rt::sel<"number">).dbl(); };
  auto key = [](App2* app, const char* ident) {
    return app->valueCellWithIdent(ident)->perform(rt::sel<"selectionKey">).integer();
  };
  {
    AttachedApp attached("OrvaneApp");
    ASSERT_NE(attached.app, nullptr);
    App2* app = attached.app;
    for (const char* ident : {"A_COHERENCE_MODE", "A_SURFACE_FILTER", "A_SNAP_FRINGE_TRANS_SPHERE", "A_SNAP_ERR_FILE",
                              "A_MIN_MOD_CNT", "A_FOCUS_POS", "P_SNAP_ERR_FILE", "A_PART_FNUM", "A_CAL_FNUM",
                              "A_FOCUS_ADJUST", "A_FOCUS_PITCH_ADJUST", "P_RAMP_GAIN", "A_TARG_RANGE", "A_MAX_SAT_PTS"})
      ASSERT_NE(cell(app, ident), nullptr) << ident;
    auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
    acParms ac{};
    auto acquire = [&](auto fill) {
      *ap = acqParms{};
      ap->valid = 1, ap->n_wavelengths = 1, ap->acq_mode = 3;
      fill();
      app->setAttrCellsFromAcq(&ac, &attached.si, 0);
    };
    // The instrument's two switches: coherence mode first, surface filter second.
    acquire([&] { ap->instr_switches[0] = 1, ap->instr_switches[1] = 2; });
    EXPECT_EQ(key(app, "A_COHERENCE_MODE"), 1);
    EXPECT_EQ(key(app, "A_SURFACE_FILTER"), 2);
    // The transmission sphere with Snap Fringe subtraction 1, the error file's name with 2.
    test_cells::text(app, "P_SNAP_ERR_FILE", "Snap7.txt");
    acquire([&] { ap->phase_processing = 1, ap->snap_sub = 1, ap->snap_trans_sphere = 2; });
    EXPECT_EQ(key(app, "A_SNAP_FRINGE_TRANS_SPHERE"), 2);
    EXPECT_NE(app_cells::textOf(app, "A_SNAP_ERR_FILE"), "Snap7.txt");
    acquire([&] { ap->phase_processing = 1, ap->snap_sub = 2, ap->snap_trans_sphere = 1; });
    EXPECT_EQ(key(app, "A_SNAP_FRINGE_TRANS_SPHERE"), 2);
    EXPECT_EQ(app_cells::textOf(app, "A_SNAP_ERR_FILE"), "Snap7.txt");
    // An FTPSI acquisition (mode 7) with its phase processed records its modulation floor.
    ac.min_mod_count = 77;
    acquire([&] { ap->phase_processing = 1, ap->acq_mode = 7; });
    EXPECT_EQ(number(app, "A_MIN_MOD_CNT"), 77);
    ac.min_mod_count = 0;
    // The ramp calibration's gain becomes the setting only when the ramp was calibrated; the
    // target range and the saturation allowance are recorded as the acquisition had them.
    test_cells::num(app, "P_RAMP_GAIN", 1000);
    ac.ramp_gain = 1234, ac.target_range = 0.2, ac.n_sat_skip = 7;
    acquire([&] { ap->acq_mode = 0; });
    EXPECT_EQ(number(app, "P_RAMP_GAIN"), 1000);
    EXPECT_NEAR(number(app, "A_TARG_RANGE"), 0.2, 1e-12);
    EXPECT_EQ(number(app, "A_MAX_SAT_PTS"), 7);
    ac.ramp_cal = 1;
    acquire([&] { ap->acq_mode = 0; });
    EXPECT_EQ(number(app, "P_RAMP_GAIN"), 1234);
    ac = acParms{};
    // The spherical distortion correction's f-numbers are 1/NA.
    acquire([&] { ap->sdc_part_na = 0.25, ap->sdc_cal.sdc_cal_na = 0.1; });
    EXPECT_NEAR(number(app, "A_PART_FNUM"), 4, 1e-12);
    EXPECT_NEAR(number(app, "A_CAL_FNUM"), 10, 1e-12);
    // A scan's focus adjustment is given in microinches, its pitch in degrees, to the result cells
    // of the focus attributes.
    acquire([&] { ap->acq_mode = 2, ap->focus_adjustment = 3, ap->pitch_adjustment = 0.5; });
    // Its focus result cells hold inches and degrees: 3 microinches are 3e-6 inch.
    EXPECT_NEAR(number(app, "A_FOCUS_ADJUST"), 3e-6, 1e-15);
    EXPECT_NEAR(number(app, "A_FOCUS_PITCH_ADJUST"), 0.5, 1e-12);
    // A focus error the scan did not report and adjustments the scan focus did not make (the
    // largest double) show no value, not the last scan's.
    ASSERT_NE(cell(app, "A_FOCUS_ERROR"), nullptr);
    acquire([&] {
      ap->acq_mode = 2, ap->focus_adjustment = DBL_MAX, ap->pitch_adjustment = DBL_MAX, ap->focus_error = DBL_MAX;
    });
    for (const char* ident : {"A_FOCUS_ADJUST", "A_FOCUS_PITCH_ADJUST", "A_FOCUS_ERROR"})
      EXPECT_EQ(number(app, ident), HUGE_VAL) << ident;
    // The focus position only when the acquisition focused.
    const double before = number(app, "A_FOCUS_POS");
    acquire([&] { ap->focus = 0, ap->focus_pos = 1.5; });
    EXPECT_EQ(number(app, "A_FOCUS_POS"), before);
    acquire([&] { ap->focus = 1, ap->focus_pos = 1.5; });
    EXPECT_NEAR(number(app, "A_FOCUS_POS"), 1.5, 1e-12);
    // A position the focus could not read (the largest double, or the no-value marker) shows no
    // value (the cells' infinity), neither that number nor the last measurement's position.
    for (double unread : {DBL_MAX, HUGE_VAL}) {
      acquire([&] { ap->focus = 1, ap->focus_pos = 1.5; });
      acquire([&] { ap->focus = 1, ap->focus_pos = unread; });
      EXPECT_EQ(number(app, "A_FOCUS_POS"), HUGE_VAL) << unread;
    }
    // The tilt positions the same: a roll read is recorded, a pitch not read shows no value.
    ASSERT_NE(cell(app, "A_AUTO_TILT_X_POS"), nullptr);
    ASSERT_NE(cell(app, "A_AUTO_TILT_Y_POS"), nullptr);
    acquire([&] { ap->auto_tilt = 1, ap->auto_tilt_roll_pos = 0.5, ap->auto_tilt_pitch_pos = -0.25; });
    acquire([&] { ap->auto_tilt = 1, ap->auto_tilt_roll_pos = 0.125, ap->auto_tilt_pitch_pos = DBL_MAX; });
    EXPECT_NEAR(number(app, "A_AUTO_TILT_X_POS"), 0.125, 1e-12);
    EXPECT_EQ(number(app, "A_AUTO_TILT_Y_POS"), HUGE_VAL);
  }
  // The extra wavelengths of a multi-wavelength application: the second is A_SEC_WAVE_IN.
  AttachedApp attached("VexorApp");
  ASSERT_NE(attached.app, nullptr);
  App2* app = attached.app;
  for (const char* ident : {"A_WAVE_IN_1", "A_SEC_WAVE_IN", "A_WAVE_IN_3"})
    ASSERT_NE(app->valueCellWithIdent(ident), nullptr) << ident;
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  *ap = acqParms{};
  ap->valid = 1, ap->n_wavelengths = 3, ap->acq_mode = 3;
  ap->wavelength_in[0] = 6.33e-7f, ap->wavelength_in[1] = 5.0e-7f, ap->wavelength_in[2] = 6.0e-7f;
  ap->wavelength_in[3] = 7.0e-7f;
  acParms ac{};
  app->setAttrCellsFromAcq(&ac, &attached.si, 0);
  EXPECT_FLOAT_EQ(float(number(app, "A_WAVE_IN_1")), 5.0e-7f);
  EXPECT_FLOAT_EQ(float(number(app, "A_SEC_WAVE_IN")), 6.0e-7f);
  EXPECT_FLOAT_EQ(float(number(app, "A_WAVE_IN_3")), 7.0e-7f);
  // A films scan records the film settings it ran with (each attribute its parameter's value,
  // a thickness as the same length), the High2G one under the attribute menu; a scan of another
  // resolution leaves them as the reset did; an anti-vibration scan records its calibration file.
  rt::Object* high2g = app->lookupCell("APP/A_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING");
  ASSERT_NE(high2g, nullptr);
  for (const char* ident : {"P_FILMS_MODE", "P_FILMS_INDEX_OF_REFRACTION", "P_FILMS_MIN_THICKNESS",
                            "P_FILMS_HIGH2G_PROCESSING", "A_FILMS_MODE", "A_FILMS_INDEX_OF_REFRACTION",
                            "A_FILMS_MIN_THICKNESS", "A_FILMS_SYS_CHAR_FILE_NAME", "A_FILMS_ANTI_VIBRATION_CAL_FILE_NAME"})
    ASSERT_NE(app->valueCellWithIdent(ident), nullptr) << ident;
  test_cells::sel(app, "P_FILMS_MODE", 2);
  test_cells::num(app, "P_FILMS_INDEX_OF_REFRACTION", 1.46);
  test_cells::num(app, "P_FILMS_MIN_THICKNESS", 5e-6);
  test_cells::on(app, "P_FILMS_HIGH2G_PROCESSING");
  // The other film settings, each at a value its attribute does not hold before the scan.
  const std::pair<std::string, double> twins[] = {{"FILMS_COHERENCE_OBLIQUITY_CORRECTION", 0.875},
                                                  {"FILMS_MIN_MOD", 7},
                                                  {"FILMS_FRINGE_REMOVE", 3},
                                                  {"FILMS_MIN_REFL_RATIO", 0.5},
                                                  {"FILMS_MAX_REFL_RATIO", 2.5}};
  for (const auto& [twin, v] : twins) test_cells::num(app, ("P_" + twin).c_str(), v);
  test_cells::num(app, "P_FILMS_MAX_THICKNESS", 2e-5);
  test_cells::sel(app, "P_MERIT_MODE", 1);
  test_cells::on(app, "P_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER");
  const struct {
    int32_t fdaRes;
    bool films;
  } scans[] = {{5, true}, {4, true}, {2, false}};
  for (const auto& scan : scans) {
    SCOPED_TRACE(scan.fdaRes);
    test_cells::num(app, "A_FILMS_INDEX_OF_REFRACTION", 1.0);
    high2g->perform(rt::sel<"state:">, int32_t(0));
    *ap = acqParms{};
    ap->valid = 1, ap->n_wavelengths = 1, ap->acq_mode = 2, ap->fda_res = scan.fdaRes;
    std::snprintf(ap->sys_char_file, sizeof ap->sys_char_file, "%s", "syschar.txt");
    app->setAttrCellsFromAcq(&ac, &attached.si, 0);
    if (scan.films) {
      EXPECT_EQ(key(app, "A_FILMS_MODE"), 2);
      EXPECT_NEAR(number(app, "A_FILMS_INDEX_OF_REFRACTION"), 1.46, 1e-12);
      EXPECT_NEAR(number(app, "A_FILMS_MIN_THICKNESS"), number(app, "P_FILMS_MIN_THICKNESS"), 1e-15);
      EXPECT_EQ(app_cells::textOf(app, "A_FILMS_SYS_CHAR_FILE_NAME"), "syschar.txt");
      EXPECT_EQ(high2g->perform(rt::sel<"state">).integer(), 1);
      for (const auto& [twin, v] : twins) EXPECT_NEAR(number(app, ("A_" + twin).c_str()), v, 1e-12) << twin;
      EXPECT_NEAR(number(app, "A_FILMS_MAX_THICKNESS"), number(app, "P_FILMS_MAX_THICKNESS"), 1e-15);
      EXPECT_EQ(key(app, "A_MERIT_MODE"), 1);
      EXPECT_TRUE(app_cells::stateOf(app, "A_BOTTOM_TOP_REFLECTIVITY_RATIO_FILTER"));
    } else {
      EXPECT_NE(number(app, "A_FILMS_INDEX_OF_REFRACTION"), 1.46);
      EXPECT_EQ(high2g->perform(rt::sel<"state">).integer(), 0);
    }
  }
  *ap = acqParms{};
  ap->valid = 1, ap->n_wavelengths = 1, ap->acq_mode = 2, ap->fda_res = 7;
  std::snprintf(ap->anti_vib_cal_file, sizeof ap->anti_vib_cal_file, "%s", "antivib.cal");
  app->setAttrCellsFromAcq(&ac, &attached.si, 0);
  EXPECT_EQ(app_cells::textOf(app, "A_FILMS_ANTI_VIBRATION_CAL_FILE_NAME"), "antivib.cal");
}

// A phase acquisition asked for before the settings record was filled is refused with a
// message, and the program goes on.
TEST(Measure, PhaseAcquisitionRefusesAnUnfilledRecord) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  *static_cast<acqParms*>(r.app->acqParmsPtr()) = acqParms{};
  datamat cv1, cv2, cn;
  for (datamat* m : {&cv1, &cv2, &cn}) dm_init_data(m);
  acParms ac{};
  const windowInfo w{0, 0, 64, 48};
  int32_t msg = 0;
  EXPECT_FALSE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, &msg));
  EXPECT_EQ(msg, 23);
  EXPECT_NE(cap.text().find("masterModel acqParms structure not set"), std::string::npos) << cap.text();
  EXPECT_EQ(cn.matrix, nullptr);
}

namespace {

// The application's acquisition records filled as a measurement fills them, after a measurement
// has taken the instrument, for the tests that call the phase acquisition themselves.
void prepare_records(MeasureRig& r, acParms* ac, CapturePrintf& cap) {
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  App2::AcqPrepared prepared;
  std::string text;
  ASSERT_EQ(r.app->prepareAcquisition(static_cast<acqParms*>(r.app->acqParmsPtr()), ac, &prepared, &text), 0) << text;
}

}  // namespace

// The simulated acquisition reads each iteration's wrapped phase from "ACQ01.dat", "ACQ02.dat",
// ... in the working directory: two files of a bowl three fringes deep, the second with a third
// of a fringe of piston, average to the bowl (piston aside) at every point; a missing file ends
// the acquisition with the reader's error.
TEST(Measure, SimulatedAcquisitionReadsTheWrappedPhaseOfEachIteration) {
  CapturePrintf cap;
  TempWorkingDir here;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto& ap = *static_cast<acqParms*>(r.app->acqParmsPtr());
  acParms ac{};
  ASSERT_NO_FATAL_FAILURE(prepare_records(r, &ac, cap));
  ap.acq_mode = 6;
  ap.rem_tilt_bias = 0;
  ap.rem_surf_fit = -1;
  ap.phase_avg_cnt = 2;
  ap.phase_avg_min_n = 1;
  ap.valid = 1;
  const int64_t fringe[] = {4096, 32768, 131072};
  const int64_t R = fringe[ap.phase_res_index];
  const windowInfo w{0, 0, 64, 48};
  auto truth = [&](int x, int y) { return 3.0 * R * ((x - 31.5) * (x - 31.5) + (y - 23.5) * (y - 23.5)) / (40.0 * 40.0); };
  for (int file = 1; file <= 2; ++file) {
    datamat m;
    dm_init_data(&m);
    ASSERT_EQ(dm_resize_data(&m, &w, 0), 0);
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x)
        m.matrix[y * w.width + x] = int32_t(std::fmod(std::floor(truth(x, y) + (file - 1) * R / 3.0), double(R)));
    dfAttr attr{};
    attr.wrapped = 1;
    char name[16];
    std::snprintf(name, sizeof name, "ACQ%02d.dat", file);
    ASSERT_EQ(df_write_data_file(name, nullptr, &attr, nullptr, &m), 0);
    dm_free_data(&m);
  }
  App2::quietFlag = 1;
  datamat cv1, cv2, cn;
  for (datamat* m : {&cv1, &cv2, &cn}) dm_init_data(m);
  int32_t msg = -1;
  EXPECT_TRUE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, &msg))
      << msg << " " << cap.text();
  EXPECT_EQ(r.si->rampIndex, -1);
  ASSERT_TRUE(same_window(cn.window, w));
  // The map against the bowl: one offset everywhere, within the rounding of the average.
  const int sign = r.si->invertData == 1 ? -1 : 1;
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const int32_t v = cn.matrix[y * w.width + x];
      ASSERT_TRUE(dm_valid(v)) << x << "," << y;
      const double d = sign * v - truth(x, y);
      lo = std::min(lo, d), hi = std::max(hi, d);
    }
  EXPECT_LE(hi - lo, 2.0);

  ap.phase_avg_cnt = 3;
  ap.valid = 1;
  EXPECT_FALSE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, &msg));
  EXPECT_EQ(msg, errorNumToMessage(ERR_CANT_OPEN_FILE)) << "ACQ03.dat is missing";
  for (datamat* m : {&cv1, &cv2, &cn}) dm_free_data(m);
}

// The area limits of the record reach the acquisition's connection: a record without them keeps
// the whole bowl, one whose largest area is below the bowl's keeps none of it.
TEST(Measure, TheConnectionTakesTheAreaLimitsOfTheRecord) {
  CapturePrintf cap;
  TempWorkingDir here;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto& ap = *static_cast<acqParms*>(r.app->acqParmsPtr());
  acParms ac{};
  ASSERT_NO_FATAL_FAILURE(prepare_records(r, &ac, cap));
  const int64_t fringe[] = {4096, 32768, 131072};
  const int64_t R = fringe[ap.phase_res_index];
  const windowInfo w{0, 0, 64, 48};
  {
    datamat m;
    dm_init_data(&m);
    ASSERT_EQ(dm_resize_data(&m, &w, 0), 0);
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x)
        m.matrix[y * w.width + x] = int32_t(std::fmod(2.0 * R * ((x - 31.5) * (x - 31.5)) / (40.0 * 40.0), double(R)));
    dfAttr attr{};
    attr.wrapped = 1;
    ASSERT_EQ(df_write_data_file("ACQ01.dat", nullptr, &attr, nullptr, &m), 0);
    dm_free_data(&m);
  }
  App2::quietFlag = 1;
  const struct {
    int32_t max_area;
    int want_valid;
  } cases[] = {{0, 64 * 48}, {100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_area);
    ap.acq_mode = 6, ap.rem_tilt_bias = 0, ap.rem_surf_fit = -1, ap.phase_avg_cnt = 1, ap.phase_avg_min_n = 1;
    ap.min_area = 0, ap.max_area = c.max_area, ap.valid = 1;
    datamat cv1, cv2, cn;
    for (datamat* m : {&cv1, &cv2, &cn}) dm_init_data(m);
    int32_t msg = -1;
    const bool ok = r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, &msg);
    int valid = 0;
    if (ok && cn.matrix)
      for (int i = 0; i < w.width * w.height; ++i) valid += dm_valid(cn.matrix[i]) ? 1 : 0;
    if (c.want_valid) {
      EXPECT_TRUE(ok) << msg << " " << cap.text();
    }
    EXPECT_EQ(valid, c.want_valid);
    for (datamat* m : {&cv1, &cv2, &cn}) dm_free_data(m);
  }
}

// The PZT calibration map of the phase buckets, 256 cos(step): from averaged 16-bit frames it is
// the world's step of 90 degrees times (1 + epsilon) at every point; a measurement whose PZT
// Calibration Map window is open in diagnostics grabs into the frame buffer, which has none, and
// says so, keeping the data it had.
TEST(Measure, PztCalibrationMapOfTheBuckets) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.world.epsilon = 0.2;
  auto& ap = *static_cast<acqParms*>(r.app->acqParmsPtr());
  acParms ac{};
  ASSERT_NO_FATAL_FAILURE(prepare_records(r, &ac, cap));
  ap.valid = 1;
  ac.avg_count = 2;
  const windowInfo w{0, 0, int16_t(r.si->acqWidth), int16_t(r.si->acqHeight)};
  datamat cv1, cv2, cn, pzt;
  for (datamat* m : {&cv1, &cv2, &cn, &pzt}) dm_init_data(m);
  int32_t msg = -1;
  EXPECT_TRUE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, &pzt, nullptr,
                                  nullptr, nullptr, nullptr, &msg))
      << msg << " " << cap.text();
  ASSERT_NE(pzt.matrix, nullptr);
  const int64_t n = int64_t(pzt.window.width) * pzt.window.height;
  std::vector<int32_t> v;
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(pzt.matrix[i])) v.push_back(pzt.matrix[i]);
  EXPECT_GT(int64_t(v.size()), n * 9 / 10);
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  EXPECT_NEAR(v[v.size() / 2], 256 * std::cos(kSurfacePi / 2 * 1.2), 4);
  for (datamat* m : {&cv1, &cv2, &cn, &pzt}) dm_free_data(m);

  startupSettings.diagnosticsEnabled = 1;
  DataCell* cell = rt::class_named("RampCalMatDC")
                       ->perform(rt::sel<"masterModel:lateralUnitsConverter:">, r.app, rt::Value())
                       .as<DataCell>();
  ASSERT_NE(cell, nullptr);
  r.app->addChild(cell);
  rt::Object* window = rt::make<rt::Object>();
  cell->rt::Object::addDependent(window);
  const std::vector<int32_t> before(r.app->map().matrix,
                                    r.app->map().matrix + int64_t(r.app->map().window.width) * r.app->map().window.height);
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), errorNumToMessage(ERR_NOT_IMPLEMENTED));
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  EXPECT_TRUE(std::equal(before.begin(), before.end(), r.app->map().matrix)) << "the earlier map stays";
  cell->rt::Object::removeDependent(window);
  window->free();
}

// A system error map made by the calibration-file generator for the simulated camera is
// subtracted from the measured map: two measurements of the same surface, without and with the
// map, differ by the generator's closed form (to the spread of repeated measurements) at every
// point the map holds; the point it leaves without data is without data in the result.
TEST(Measure, SystemErrorMapIsSubtracted) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  const int w = r.si->acqWidth, h = r.si->acqHeight;
  std::string tool = TS_MEASURE_REFERENCE;
  tool = tool.substr(0, tool.rfind('/')) + "/make_calibration_maps.py";
  const std::string cmd = "/usr/bin/python3 " + tool + " syserr " + (dir / "SysErr.dat") + " " + std::to_string(w) +
                          " " + std::to_string(h);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  const datamat& m = r.app->map();
  const std::vector<int32_t> plain(m.matrix, m.matrix + int64_t(m.window.width) * m.window.height);
  const windowInfo window = m.window;
  // Two measurements of the same surface differ by a few counts (the frames' quantisation against
  // the ramp's sampling): that spread bounds the comparison below.
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << cap.text();
  int32_t spread = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    if (dm_valid(plain[i]) && dm_valid(r.app->map().matrix[i]))
      spread = std::max(spread, std::abs(plain[i] - r.app->map().matrix[i]));
  ASSERT_LT(spread, 16);

  r.on("P_SUB_SYS_ERR");
  r.text("P_SYS_ERR_DIR", dir.path().c_str());
  r.text("P_SYS_ERR_FILE", "SysErr.dat");
  auto error = [](int x, int y) { return x == 0 && y == 0 ? kNoData : 3 * x * x - 2 * y * y + 5 * x * y - 700; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << r.app->errorMessageSTR() << " " << cap.text();
    ASSERT_TRUE(same_window(r.app->map().window, window));
    int64_t compared = 0;
    int32_t worst = 0;
    for (int y = 0; y < window.height; ++y)
      for (int x = 0; x < window.width; ++x) {
        const int32_t before = plain[size_t(y) * window.width + x], after = r.app->map().matrix[size_t(y) * window.width + x];
        const int32_t e = error(window.x + x, window.y + y);
        if (!dm_valid(before)) continue;
        if (!dm_valid(e)) {
          EXPECT_FALSE(dm_valid(after)) << x << "," << y;
          continue;
        }
        worst = std::max(worst, std::abs(before - after - e));
        ++compared;
      }
    EXPECT_GT(compared, int64_t(window.width) * window.height * 9 / 10);
    EXPECT_LE(worst, spread + 1);
    ASSERT_NE(r.app->sysErrMat(), nullptr) << "held for the next measurement";
  }
  // The held map recorded at twice the wavelength, with one point that doubled would leave
  // +-2^26: the measurement fails on the overflow, and the map and its wavelength stay as they
  // were (no point of it doubled).
  datamat* held = r.app->sysErrMat();
  dfAttr* heldAttr = r.app->sysErrAttrRecord();
  ASSERT_NE(heldAttr, nullptr);
  held->matrix[int64_t(held->window.width) * (held->window.height / 2) + held->window.width / 2] = 40000000;
  const std::vector<int32_t> kept(held->matrix, held->matrix + int64_t(held->window.width) * held->window.height);
  const float twice = 2 * heldAttr->wavelength_in;
  heldAttr->wavelength_in = twice;
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), errorNumToMessage(ERR_MULTIPLY_OVERFLOW)) << cap.text();
  ASSERT_EQ(r.app->sysErrMat(), held);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), held->matrix));
  EXPECT_EQ(heldAttr->wavelength_in, twice);
  userAbortFlag = 0;
}

namespace {

void put_window(FILE* f, const datamat& m) {
  const int32_t head[4] = {m.window.x, m.window.y, m.window.width, m.window.height};
  put(f, head, sizeof head);
  put(f, m.matrix, sizeof(int32_t) * size_t(m.window.width) * m.window.height);
}

}  // namespace

// A step of a second, darker material: its phase follows the modulation exactly. With the phase
// modulation correction the measured map keeps no least-squares line against the modulation map
// (numpy's polyfit); the same measurement without it keeps the step along that line.
TEST(Measure, PhaseModCorrectionTakesOffWhatFollowsTheModulation) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  startupSettings.diagnosticsEnabled = 1;
  r.world.step_height = 40e-9;
  r.world.step_column = r.si->acqWidth / 2;
  r.world.step_reflectivity = 0.35;
  r.sel("P_REM_SURF_TYPE", 0);
  datamat modulation;
  dm_init_data(&modulation);
  for (bool correct : {true, false}) {
    SCOPED_TRACE(correct);
    r.on("P_PHASE_MOD_CORRECTION", correct);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    if (correct) {
      const auto* mod = static_cast<const datamat*>(r.app->measurement().modMatPtr());
      ASSERT_NE(mod->matrix, nullptr);
      ASSERT_EQ(dm_resize_data(&modulation, &mod->window, 0), 0);
      ASSERT_EQ(mt_copy(mod, &modulation), 0);
    }
    const std::string path = dir / "modcorr.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    put_window(f, r.app->map());
    put_window(f, modulation);
    std::fclose(f);
    double line = -1, offset = -1;
    long long points = 0;
    std::sscanf(python("modcorr", path).c_str(), "%lf %lf %lld", &line, &offset, &points);
    EXPECT_GT(points, int64_t(r.si->acqWidth) * r.si->acqHeight * 8 / 10);
    if (correct) {
      EXPECT_GE(line, 0);
      EXPECT_LT(line, 1);
      EXPECT_LT(offset, 1);
    } else {
      EXPECT_GT(line, 100) << "the step follows the modulation";
    }
  }
  dm_free_data(&modulation);
}

// In diagnostics a window of the modulation, or of the phase against it, gets the modulation of
// the measurement without the correction asking for it; with neither window open it is not made.
// The step of a darker material returns less light: its fringes are weaker than the bright side's.
TEST(Measure, DiagnosticWindowsOfTheModulationAreFilled) {
  const struct {
    const char* cls;
    const char* factory;
  } kCases[] = {{nullptr, nullptr},
                {"ModMatDC", "masterModel:lateralUnitsConverter:"},
                {"PhModMatDC", "masterModel:"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cls ? c.cls : "no window");
    CapturePrintf cap;
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    startupSettings.diagnosticsEnabled = 1;
    r.world.step_column = r.si->acqWidth / 2;
    r.world.step_reflectivity = 0.35;
    r.on("P_PHASE_MOD_CORRECTION", false);
    DataCell* cell = nullptr;
    rt::Object* window = rt::make<rt::Object>();
    if (c.cls) {
      rt::Sel factory = rt::intern(c.factory);
      cell = std::strcmp(c.cls, "ModMatDC") == 0
                 ? rt::class_named(c.cls)->perform(factory, r.app, rt::Value()).as<DataCell>()
                 : rt::class_named(c.cls)->perform(factory, r.app).as<DataCell>();
      ASSERT_NE(cell, nullptr);
      r.app->addChild(cell);
      if (std::strcmp(c.cls, "ModMatDC") == 0) cell->dataSelector(rt::sel<"modMatPtr">)->dataValidSelector(rt::sel<"modDataValid">);
      cell->rt::Object::addDependent(window);
    }
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    const auto* mod = static_cast<const datamat*>(r.app->measurement().modMatPtr());
    if (!c.cls) {
      EXPECT_EQ(r.app->measurement().modDataValid(), 0);
      EXPECT_EQ(mod->matrix, nullptr);
    } else {
      ASSERT_EQ(r.app->measurement().modDataValid(), 1);
      ASSERT_NE(mod->matrix, nullptr);
      cell->process();
      EXPECT_EQ(cell->dataValid(), 1);
      std::vector<int32_t> dark, bright;
      for (int y = 0; y < mod->window.height; ++y)
        for (int x = 0; x < mod->window.width; ++x) {
          const int32_t v = mod->matrix[size_t(y) * mod->window.width + x];
          const int column = mod->window.x + x;
          // The columns at the step's edge mix the two.
          if (!dm_valid(v) || std::abs(column - r.world.step_column) <= 2) continue;
          (column > r.world.step_column ? dark : bright).push_back(v);
        }
      ASSERT_FALSE(dark.empty());
      ASSERT_FALSE(bright.empty());
      std::nth_element(dark.begin(), dark.begin() + dark.size() / 2, dark.end());
      std::nth_element(bright.begin(), bright.begin() + bright.size() / 2, bright.end());
      EXPECT_LT(double(dark[dark.size() / 2]), 0.8 * bright[bright.size() / 2]);
    }
    if (cell) cell->rt::Object::removeDependent(window);
    window->free();
  }
}

// The vibration-tolerant conversion in place of the bucket kernel, through the stand-in plug-in
// (it fills the map with 1000 x frames + 10 x method + phase resolution code and answers its
// minimum modulation in percent as the error: 10 is too few fringes): the map is the plug-in's,
// too few fringes ends the measurement unless the average-error setting drops the iteration, and
// when every iteration is dropped the acquisition gives a map without data, which the measurement
// reports as such.
TEST(Measure, VibrationCorrectedPhaseComesFromThePlugIn) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  std::string tool = TS_MEASURE_REFERENCE;
  tool = tool.substr(0, tool.rfind('/')) + "/make_calibration_maps.py";
  const std::string profile = dir / "illum.dat";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + tool + " syserr " + profile + " " + std::to_string(r.si->acqWidth) +
                         " " + std::to_string(r.si->acqHeight))
                            .c_str()),
            0);
  ec_set_library(TS_EC_PLUGIN);
  r.sel("P_VIBRATION_CORRECTION", 1);
  r.sel("P_REM_SURF_TYPE", 0);
  r.on("P_REMOVE_TILT_BIAS", false);
  r.num("P_PHASE_AVG_CNT", 3);
  struct Case {
    const char* name;
    const char* profile;
    double minModPct;
    bool dropFewFringes;
    int32_t error;  // 0, a message number, or -1 for a text
    const char* text;
    bool data;
  } cases[] = {
      {"converted", "illum.dat", 0.4, false, 0, "", true},
      {"too few fringes", "illum.dat", 10, false, 776, "", false},
      {"every iteration dropped", "illum.dat", 10, true, 841, "", false},
      {"no profile", "", 0.4, false, -1, " Cannot read illumination profile file. ", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    r.app->illumValid(0);
    r.text("P_ILLUMINATION_FILE", k.profile[0] ? profile.c_str() : "");
    r.num("P_MIN_MOD_PCT", k.minModPct);
    r.sel("P_VIBRATION_CORRECTION_AVG_ERROR", k.dropFewFringes ? 1 : 0);
    r.app->errorNum(0);
    r.app->measure();
    EXPECT_EQ(r.app->errorNum(), k.error);
    if (k.error == -1) {
      EXPECT_STREQ(r.app->errorMessageSTR(), k.text);
    }
    EXPECT_EQ(userAbortFlag, k.error ? 1 : 0);
    userAbortFlag = 0;
    if (k.error) continue;
    const datamat& m = r.app->map();
    ASSERT_NE(m.matrix, nullptr);
    const int64_t n = int64_t(m.window.width) * m.window.height;
    EXPECT_GE(n, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
    const int64_t valid = std::count_if(m.matrix, m.matrix + n, [](int32_t v) { return dm_valid(v); });
    if (!k.data) {
      EXPECT_EQ(valid, 0);
      continue;
    }
    // The plug-in's constant at every point (the sphere's phase varies), connected as one
    // region.
    EXPECT_EQ(valid, n);
    EXPECT_TRUE(std::all_of(m.matrix, m.matrix + n, [&](int32_t v) { return v == m.matrix[0]; }));
  }
  ec_set_library(nullptr);
}

// A measuring application that keeps the regions of its connection and counts their processing.
class RegionApp : public MeasureApp {
  TS_OBJECT(RegionApp)
 public:
  RegionApp() = default;
  RegionApp(const RegionApp&) = delete;
  int32_t regionListRequired() override { return 1; }
  int32_t regionMapRequired() override { return 1; }
  int32_t processRegionList() override { return ++processed, answer; }
  int processed = 0;
  int32_t answer = 0;
};
TS_CLASS(RegionApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// Three saturated camera columns split the surface in two: the application's region map and list, after
// an averaged measurement, are the two parts scipy labels on the map, and the regions are
// processed once; the processing's message ends the measurement.
TEST(Measure, RegionsOfTheConnectionReachTheApplication) {
  CapturePrintf cap;
  TempDir dir;
  MeasureOn<PhaseRig, RegionApp> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  for (int y = 0; y < r.si->acqHeight; ++y)
    for (int x = r.si->acqWidth / 3; x < r.si->acqWidth / 3 + 3; ++x) r.world.bad_pixels.push_back({x, y, true});
  r.num("P_PHASE_AVG_CNT", 2);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_EQ(r.app->processed, 1);
  const datamat& m = r.app->map();
  const auto* ids = static_cast<const shortmat*>(r.app->regionMapPtr());
  const auto* list = static_cast<const regionList*>(r.app->regionListPtr());
  ASSERT_TRUE(same_window(ids->window, m.window));
  const std::string path = dir / "regions.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  put_window(f, m);
  put(f, ids->matrix, sizeof(int16_t) * size_t(m.window.width) * m.window.height);
  put(f, &list->count, 4);
  for (int i = 0; i < list->count; ++i) {
    const regionInfo& g = list->items[i];
    const int32_t row[6] = {g.npoints, g.region, g.xmin, g.ymin, g.xmax, g.ymax};
    put(f, row, sizeof row);
  }
  std::fclose(f);
  int labels = -1, bad = -1, wrong = -1;
  std::sscanf(python("regions", path).c_str(), "%d %d %d", &labels, &bad, &wrong);
  EXPECT_EQ(labels, 2);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(wrong, 0);

  r.app->answer = 331;
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), 331);
  EXPECT_EQ(userAbortFlag, 1);
}

// Two wavelengths, 632.8 and 600 nm: a step of 400 nm (far more than a quarter of either wave)
// on the tilted sphere comes back through the synthetic wavelength, in its counts, equal to the
// surface phase at the synthetic wavelength within the two maps' floors; the effective wavelength
// recorded is the synthetic one. On the VKTR profiler and on the CAN tuning interferometer; the
// plain CAN interferometer's system has no wavelength selection and measures the one wavelength
// of its cell without asking for a filter.
TEST(Measure, TwoWavelengthsRecoverAStepBeyondAQuarterWave) {
  CapturePrintf cap;
  TempDir dir;
  auto measure = [&](auto& r) {
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    const double l1 = 632.8e-9, l2 = 600e-9, synthetic = l1 * l2 / (l1 - l2);
    FilterHost host;
    host.world = &r.world;
    const int32_t interactive = interactiveMode;
    interactiveMode = 1;
    r.world.radius = 3;
    r.world.step_height = 400e-9;
    r.world.step_column = r.si->acqWidth / 2;
    r.text("P_WAVELEN_SELECT", "1,2");
    r.num("P_WAVE_IN_1", l1);
    r.num("P_SEC_WAVE_IN", l2);
    r.app->measure();
    interactiveMode = interactive;
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(host.prompts, (std::vector<std::string>{" Set 632.8 nm filter ", " Set 600 nm filter "}));
    const auto* ap = static_cast<const acqParms*>(r.app->acqParmsPtr());
    EXPECT_NEAR(ap->wavelength_in[0], synthetic, synthetic * 1e-5);  // of the wavelengths as floats
    // The surface phase at the synthetic wavelength.
    r.world.wavelength = synthetic;
    const auto [worst, valid] = surface_error(r, dir / "two.bin");
    EXPECT_GT(valid, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
    const double step_phase = 4 * kSurfacePi * 400e-9 / synthetic;
    EXPECT_GE(worst, 0);
    EXPECT_LT(worst, step_phase / 4) << "the step is in the map, where it belongs";
  };
  {
    SCOPED_TRACE("VKTR");
    MeasureRig r;
    measure(r);
  }
  {
    SCOPED_TRACE("CAN tuning");
    MeasureOn<CanMonitorRig> r;
    measure(r);
  }
  MeasureOn<CanRig> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  FilterHost host;
  host.world = &r.world;
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  r.text("P_WAVELEN_SELECT", "1,2");
  r.num("P_WAVE_IN", 612e-9);
  r.num("P_SEC_WAVE_IN", 600e-9);
  r.app->measure();
  interactiveMode = interactive;
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_FLOAT_EQ(float(static_cast<const acqParms*>(r.app->acqParmsPtr())->wavelength_in[0]), 612e-9f);
}

// From a script nobody is asked to change the filter: the measurement runs without a prompt.
TEST(Measure, TwoWavelengthPromptsWaitForNobodyInAScript) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  FilterHost host;
  host.world = &r.world;
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;
  r.text("P_WAVELEN_SELECT", "1,2");
  r.num("P_WAVE_IN_1", 632.8e-9);
  r.num("P_SEC_WAVE_IN", 600e-9);
  r.app->execAcquireFlags(0);
  interactiveMode = interactive;
  EXPECT_TRUE(host.prompts.empty());
}

// Two wavelengths half a nanometre apart or more are measured; closer ones are refused.
TEST(Measure, WavelengthsLessThanHalfANanometreApartAreRefused) {
  CapturePrintf cap;
  for (const auto& [l2, refused] : {std::pair{632.25e-9, false}, {632.35e-9, true}}) {
    SCOPED_TRACE(l2);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    FilterHost host;
    host.world = &r.world;
    const int32_t interactive = interactiveMode;
    interactiveMode = 0;
    r.text("P_WAVELEN_SELECT", "1,2");
    r.num("P_WAVE_IN_1", 632.8e-9);
    r.num("P_SEC_WAVE_IN", l2);
    r.app->execAcquireFlags(0);
    interactiveMode = interactive;
    EXPECT_EQ(r.app->errorNum() == 1187, refused) << r.app->errorNum();
    userAbortFlag = 0;
  }
}

// Averaging with pauses: before every iteration after the first the user is asked, with the
// iteration's number; Escape at the second pause ends the measurement before its third grab.
TEST(Measure, PausesBetweenAveragesAskAndEscapeEnds) {
  CapturePrintf cap;
  for (size_t escape : {size_t(0), size_t(2)}) {
    SCOPED_TRACE(escape);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    FilterHost host;
    host.world = &r.world;
    host.escapeAt = escape;
    const int32_t interactive = interactiveMode;
    interactiveMode = 1;
    r.num("P_PHASE_AVG_CNT", 3);
    r.on("P_PHASE_AVG_PAUSE");
    r.app->measure();
    interactiveMode = interactive;
    const std::vector<std::string> asked = {" Paused before phase averaging iteration 2 of 3. ",
                                            " Paused before phase averaging iteration 3 of 3. "};
    // After an Escape the error box follows the two pauses.
    ASSERT_EQ(host.prompts.size(), escape ? 3u : 2u);
    EXPECT_EQ(std::vector<std::string>(host.prompts.begin(), host.prompts.begin() + 2), asked);
    EXPECT_EQ(userAbortFlag, escape ? 1 : 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(r.app->iterations.size(), escape ? 2u : 3u);
    if (escape) {
      EXPECT_EQ(r.app->errorNum(), 916);
    }
    userAbortFlag = 0;
  }
}

namespace {

// The operator who, asked before each later iteration of averaged measurements, sets the fringe
// visibility to the next of the values given.
struct VisibilityHost : FilterHost {
  std::vector<double> next;
  bool confirm(const char* text) override {
    if (std::strstr(text, "Paused before phase averaging") && prompts.size() + 1 < next.size())
      world->visibility = next[prompts.size() + 1];
    return FilterHost::confirm(text);
  }
};

// The modulation map of one phase acquisition of the visibilities given, one an iteration.
std::vector<int32_t> averaged_modulation(const std::vector<double>& visibility, windowInfo* window) {
  CapturePrintf cap;
  MeasureRig r;
  EXPECT_EQ(r.rig.result, 0) << cap.text();
  acParms ac{};
  prepare_records(r, &ac, cap);
  auto& ap = *static_cast<acqParms*>(r.app->acqParmsPtr());
  EXPECT_EQ(ap.acq_mode, 0);
  ap.phase_avg_cnt = int16_t(visibility.size());
  ap.phase_avg_pause = visibility.size() > 1;
  ap.phase_avg_min_n = 1;
  r.world.pedestal = 0, r.world.pedestal_pattern = 0, r.world.noise = 0;
  r.world.visibility = visibility[0];
  VisibilityHost host;
  host.world = &r.world;
  host.next = visibility;
  const int32_t interactive = interactiveMode;
  const int32_t quiet = App2::quietFlag;
  interactiveMode = 1, App2::quietFlag = 0;
  DataOwner cv1, cv2, cn, mod;
  const windowInfo w{0, 0, 64, 48};
  int32_t msg = -1;
  EXPECT_TRUE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1.m, &cv2.m, &cn.m, nullptr, &mod.m, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, &msg))
      << msg << " " << cap.text();
  interactiveMode = interactive, App2::quietFlag = quiet;
  EXPECT_EQ(host.prompts.size(), visibility.size() - 1);
  *window = mod.m.window;
  if (!mod.m.matrix) return {};
  return std::vector<int32_t>(mod.m.matrix, mod.m.matrix + int64_t(mod.m.window.width) * mod.m.window.height);
}

}  // namespace

// Averaged phase measurements average their modulation map too. The modulation is proportional
// to the fringe visibility: three acquisitions at visibilities 0.2, 0.5 and 0.8 give the map one
// acquisition gives at 0.5 (the last alone lies three fifths above it).
TEST(Measure, AveragedAcquisitionsAverageTheirModulation) {
  windowInfo wRef{}, wAvg{};
  const std::vector<int32_t> reference = averaged_modulation({0.5}, &wRef);
  const std::vector<int32_t> averaged = averaged_modulation({0.2, 0.5, 0.8}, &wAvg);
  ASSERT_FALSE(reference.empty());
  ASSERT_TRUE(same_window(wRef, wAvg));
  ASSERT_EQ(averaged.size(), reference.size());
  std::vector<double> d;
  double level = 0;
  for (size_t i = 0; i < reference.size(); ++i)
    if (dm_valid(reference[i]) && dm_valid(averaged[i])) d.push_back(double(averaged[i]) - reference[i]), level += reference[i];
  ASSERT_GT(d.size(), reference.size() * 9 / 10);
  level /= double(d.size());
  EXPECT_GT(level, 1000);
  std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
  EXPECT_LE(std::fabs(d[d.size() / 2]), 0.01 * level) << "median difference; mean modulation " << level;
}

// Escape at either filter prompt of a two-wavelength measurement is the user's abort: the
// measurement ends with " Processing aborted. " before it connects any phase, and the record says
// that the tilt bias asked for was not removed.
TEST(Measure, EscapeAtAFilterPromptEnds) {
  CapturePrintf cap;
  const std::vector<std::string> asked = {" Set 632.8 nm filter ", " Set 600 nm filter "};
  for (size_t escape : {size_t(1), size_t(2)}) {
    SCOPED_TRACE(escape);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    FilterHost host;
    host.world = &r.world;
    host.escapeAt = escape;
    const int32_t interactive = interactiveMode;
    interactiveMode = 1;
    r.text("P_WAVELEN_SELECT", "1,2");
    r.num("P_WAVE_IN_1", 632.8e-9);
    r.num("P_SEC_WAVE_IN", 600e-9);
    r.on("P_REMOVE_TILT_BIAS");
    r.app->measure();
    interactiveMode = interactive;
    EXPECT_EQ(static_cast<acqParms*>(r.app->acqParmsPtr())->rem_tilt_bias, 0)
        << "an ended measurement has removed no tilt bias";
    ASSERT_GE(host.prompts.size(), escape);
    EXPECT_EQ(std::vector<std::string>(host.prompts.begin(), host.prompts.begin() + long(escape)),
              std::vector<std::string>(asked.begin(), asked.begin() + long(escape)));
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(r.app->errorNum(), 916) << cap.text();
    EXPECT_TRUE(r.app->iterations.empty());
    userAbortFlag = 0;
  }
}

// Focus and tilt are off by default; asked for, the measurement hands them to the phase method's
// search, which needs the stage: without a motion controller it says so and nothing is measured.
TEST(Measure, FocusAndTiltAskedForGoToThePhaseSearchWhichNeedsTheStage) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.on("P_FOCUS");
  r.sel("P_FOCUS_ACTION", 1);
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 784) << cap.text();  // " There is no active motion controller. "
  EXPECT_FALSE(r.app->dataValid());
}

// A measuring application whose centring notes how it was asked and answers `answer`.
class CentringNoteApp : public MeasureApp {
  TS_OBJECT(CentringNoteApp)
 public:
  CentringNoteApp() = default;
  CentringNoteApp(const CentringNoteApp&) = delete;
  int32_t autoCenter(sysInfo*, datamat* input, const windowInfo* window, acParms*, int32_t okToMove,
                     int32_t* moved, int32_t fromUser) override {
    ++calls;
    asked = input == nullptr && window != nullptr && okToMove == 1 && moved == nullptr && fromUser == 0;
    return answer;
  }
  int calls = 0;
  bool asked = false;
  int32_t answer = 0;
};
TS_CLASS(CentringNoteApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// Centring of the pole tips before the first of the averaged phase acquisitions: asked once, with
// the stage free to move and no input map; its message ends the measurement, and it refuses to
// run while the light or the ramp gain are adjusted automatically.
TEST(Measure, CentringComesBeforeTheFirstPhaseAcquisitionOnly) {
  CapturePrintf cap;
  MeasureOn<PhaseRig, CentringNoteApp> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.num("P_PHASE_AVG_CNT", 2);
  const struct {
    const char* name;
    int mode;
    bool agc;
    int32_t answer, error;
    int calls;
  } cases[] = {
      {"pole tips centred", 2, false, 0, 0, 1},
      {"centring fails", 4, false, 88, 88, 1},
      {"with automatic light level", 5, true, 0, 90, 0},
      {"no centring", 0, false, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    r.sel("P_AUTO_CENTER_MODE", k.mode);
    r.on("P_AGC", k.agc);
    r.app->answer = k.answer;
    r.app->calls = 0;
    r.app->iterations.clear();
    r.app->errorNum(0);
    r.app->measure();
    EXPECT_EQ(r.app->errorNum(), k.error) << cap.text();
    EXPECT_EQ(r.app->calls, k.calls);
    if (k.calls) {
      EXPECT_TRUE(r.app->asked);
    }
    EXPECT_EQ(r.app->iterations.size(), k.error ? 0u : 2u);
    userAbortFlag = 0;
  }
}

// With the synthetic-data option the measurement generates its map from the generation cells:
// the default paraboloid of a tenth of a wave per pixel squared about the window's centre pixel
// (width / 2, height / 2; one count per wave without a phase context), whose peak-to-valley is
// that of the corner at the origin and whose rms is the paraboloid's.
TEST(Measure, SyntheticDataOptionGeneratesTheMap) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  startupSettings.diagnosticOptions = 0x800;
  r.app->noiseSeed(3);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  EXPECT_TRUE(r.app->dataValid());
  const datamat& m = r.app->map();
  EXPECT_EQ(m.window.width, r.si->acqWidth);
  EXPECT_EQ(m.window.height, r.si->acqHeight);
  const double hx = m.window.width / 2, hy = m.window.height / 2;
  const auto* pv = static_cast<const peakvalInfo*>(r.app->peakvalInfoPtr());
  EXPECT_NEAR(pv->pv, 0.1 * (hx * hx + hy * hy), 2);
  // The rms about the mean against the paraboloid's own (a sum over the same grid).
  double sum = 0, sum2 = 0, fsum = 0, fsum2 = 0;
  const int64_t n = int64_t(m.window.width) * m.window.height;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const double f = 0.1 * ((x - hx) * (x - hx) + (y - hy) * (y - hy));
      const int32_t v = m.matrix[int64_t(y) * m.window.width + x];
      ASSERT_TRUE(dm_valid(v)) << x << "," << y;
      sum += v, sum2 += double(v) * v, fsum += f, fsum2 += f * f;
    }
  const double rms = std::sqrt(sum2 / n - (sum / n) * (sum / n)), frms = std::sqrt(fsum2 / n - (fsum / n) * (fsum / n));
  EXPECT_NEAR(rms, frms, 0.5);
  EXPECT_EQ(cap.text().find("ac_acquire"), std::string::npos) << "no frames were grabbed";
}

namespace {

// The sleeps the instrument asks for, each with the number of frame sets grabbed before it.
std::vector<std::pair<int32_t, int64_t>> g_sleeps;
int64_t (*g_grabs)() = nullptr;
void (*g_sleep)(int32_t) = nullptr;
void logged_sleep(int32_t ms) {
  g_sleeps.emplace_back(ms, g_grabs());
  g_sleep(ms);
}

}  // namespace

// A pause between averaged acquisitions shows live video at the light level found before the
// measurement; when the acquisition's own level is set back, the light is given its settling time
// before the next grab, as it was before the first.
TEST(Measure, ThePauseGivesTheLightItsSettlingTimeBeforeTheNextGrab) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  acParms ac{};
  ASSERT_NO_FATAL_FAILURE(prepare_records(r, &ac, cap));
  auto& ap = *static_cast<acqParms*>(r.app->acqParmsPtr());
  ap.phase_avg_cnt = 2;
  ap.phase_avg_pause = 1;
  g_grabs = reinterpret_cast<int64_t (*)()>(dlsym(r.rig.acq.sim.handle, "SimAcqGrabs"));
  ASSERT_NE(g_grabs, nullptr);
  ASSERT_EQ(fg_set_live(r.si, 1), 0) << cap.text();
  ASSERT_EQ(ac_llc_set_level(r.si, 60), 0) << cap.text();
  ac.light_level = 90;
  ac.llc_settle_time = 237;
  FilterHost host;
  host.world = &r.world;
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  g_sleeps.clear();
  g_sleep = inst_sleep_ms;
  inst_sleep_ms = logged_sleep;
  DataOwner cv1, cv2, cn;
  const windowInfo w{0, 0, 64, 48};
  int32_t msg = -1;
  const int64_t before = g_grabs();
  const bool ok = r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1.m, &cv2.m, &cn.m, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, &msg);
  inst_sleep_ms = g_sleep;
  interactiveMode = interactive;
  const int64_t after = g_grabs();
  (void)fg_set_live(r.si, 0);
  EXPECT_TRUE(ok) << msg << " " << cap.text();
  ASSERT_EQ(host.prompts.size(), 1u);
  std::vector<int64_t> settled;
  for (const auto& [ms, grabs] : g_sleeps)
    if (ms == 237) settled.push_back(grabs);
  // Before the first grab, and between the two.
  ASSERT_EQ(settled.size(), 2u);
  EXPECT_EQ(settled[0], before);
  EXPECT_GT(settled[1], before);
  EXPECT_LT(settled[1], after);
}

// Live video running before a measurement runs again after it, at the light level it had, whether
// the measurement succeeded or was aborted during the grab.
TEST(Measure, LiveVideoRunsAgainAfterEveryMeasurement) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "aborted" : "measured");
    ASSERT_EQ(fg_set_live(r.si, 1), 0) << cap.text();
    ASSERT_TRUE(r.si->acqRunning);
    ASSERT_EQ(ac_llc_set_level(r.si, 60), 0) << cap.text();
    {
      AbortHook hook(abort ? 1 : -1, -1);
      r.app->measure();
    }
    EXPECT_EQ(userAbortFlag, abort ? 1 : 0) << r.app->errorNum() << cap.text();
    EXPECT_TRUE(r.si->acqRunning) << "live video again";
    EXPECT_EQ(inst_current_camera(r.si)->light_level, 60) << "the live light level again";
    userAbortFlag = 0;
  }
  (void)fg_set_live(r.si, 0);
}

// The scriptable acquisition's flags on a child cell: without 1 the children's data-needed flags
// are recomputed first (the child has no dependent: not needed); without 2 they are all stale
// afterwards.
TEST(Measure, ExecAcquireFlagsReachTheChildren) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  DataCell* child = DataCell::masterModelNew(DataCell::staticClass(), r.app);
  child->identSTR("D_MEASURE_CHILD");
  r.app->addChild(child);
  struct Case {
    int32_t flags;
    int32_t needed, stale;
  } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 0}, {3, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    child->dataNeeded(1);
    child->dataStale(0);
    r.app->execAcquireFlags(c.flags);
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(child->dataNeeded(), c.needed);
    EXPECT_EQ(child->dataStale(), c.stale);
  }
}

namespace {

// The known sphere, flat enough that its slope stays well below the carrier's everywhere (the
// sidebands do not meet), under a carrier of 30 fringes in the direction `angle`.
void under_carrier(MeasureRig& r, double angle) {
  r.world.radius = 5;
  r.world.tilt_x = r.world.tilt_y = 0;
  r.world.carrier_fringes = 30;
  r.world.carrier_angle = angle;
}

// The Fringe mode over the carrier of 30 fringes across the rows.
void fringe_mode(MeasureRig& r) {
  under_carrier(r, 0);
  r.sel("P_ACQUISITION_MODE", 1);
  r.num("P_FRINGE_THRESHOLD", 0.25);
  r.num("P_FRINGE_LIMIT", 2);
  r.num("P_FRINGE_SPACING", 0.7);
  r.sel("P_FRINGE_ORIENTATION", 0);
}

// Snap Fringe with the application's own settings: normalised fringes, the default filter
// widths, and a connection that filters discontinuities rather than deleting their regions.
void snap_fringe_mode(MeasureRig& r) {
  r.sel("P_ACQUISITION_MODE", 8);
  r.sel("P_EFI_INTENS_NORM", 1);
  r.num("P_EFI_SIGMA_MAIN_PEAK", 0);
  r.sel("P_DISCON_ACTION", 1);
  r.num("P_DISCON_FILTER", 60);
}

}  // namespace

// A Snap Fringe measurement: one frame of the known sphere under a tilt carrier of about 30
// fringes at 45 degrees, made into the connected map by its spatial carrier, equals the world's
// surface phase once piston and tilt (the carrier among it) are left aside (numpy), over the
// whole window; the frame is the application's. Averaged, the frames come through the frame
// stream, without which there is no room for them.
TEST(SnapFringe, OneCarrierFrameGivesTheSurfacePhase) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  under_carrier(r, kSurfacePi / 4);
  snap_fringe_mode(r);
  // The filter-width attribute cells of an application with Snap Fringe.
  for (const char* ident : {"A_EFI_SIGMA_CENTER", "A_EFI_SIGMA_ALIAS", "A_EFI_SIGMA_MAIN_PEAK"}) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), 0, nullptr);
    n->identSTR(ident);
    n->hugeAllowed(1);
    r.app->addAttrib(n);
  }
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  const acmat& f = *r.app->acmatPtr();
  ASSERT_EQ(f.n_frames, 1);
  // The Fourier filter's reach: the frame's edges are as far from the carrier's sideband as the
  // window about the carrier is wide (about 24 pixels here), so the phase there is left out.
  const auto [worst, valid] = surface_error(r, dir / "snap.bin", 24);
  EXPECT_EQ(valid, int64_t(r.si->acqWidth) * r.si->acqHeight);
  EXPECT_GE(worst, 0);
  EXPECT_LT(worst, 0.1) << cap.text();
  // The saved header keeps the filter widths the attribute cells show; one that holds no value
  // (a filter that was off) is the largest float.
  const auto h = saved_header(r.app, dir / "snap.dat");
  for (const auto& [field, cell] : {std::pair{"efi_sigma_center", "A_EFI_SIGMA_CENTER"},
                                    {"efi_sigma_alias", "A_EFI_SIGMA_ALIAS"},
                                    {"efi_sigma_main_peak", "A_EFI_SIGMA_MAIN_PEAK"}}) {
    const double shown = app_cells::numberOf(r.app, cell);
    const float want = is_no_value(shown) ? 3.4028235e38f : float(shown);
    EXPECT_FLOAT_EQ(float(as_number(h.at(field))), want) << field;
  }
  // The attribute cells show the widths the processing used: with the settings left at 0 the
  // filter takes the carrier's radius about the carrier and a third and a sixth of it for the
  // centre and alias notches.
  ASSERT_EQ(app_cells::numberOf(r.app, "P_EFI_SIGMA_CENTER"), 0);
  const double radius = app_cells::numberOf(r.app, "A_EFI_SIGMA_MAIN_PEAK");
  EXPECT_GT(radius, 1);
  EXPECT_FALSE(is_no_value(radius));
  EXPECT_NEAR(app_cells::numberOf(r.app, "A_EFI_SIGMA_CENTER"), radius / 3, 1e-9 * radius);
  EXPECT_NEAR(app_cells::numberOf(r.app, "A_EFI_SIGMA_ALIAS"), radius / 6, 1e-9 * radius);

  r.num("P_PHASE_AVG_CNT", 3);
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 809) << "no frame stream to average";
  userAbortFlag = 0;

  // With the stream the three frames are grabbed in one go, each connected on its own, and their
  // average is the surface again.
  if (!r.si->frameGrabberType) r.si->frameGrabberType = 2;
  r.app->resizeFbmatStream();
  ASSERT_NE(r.app->frameStream(), nullptr);
  const size_t connected = r.app->iterations.size();
  cap.clear();
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_EQ(r.app->iterations.size(), connected + 3);
  const auto [worst3, valid3] = surface_error(r, dir / "snap3.bin", 24);
  EXPECT_EQ(valid3, int64_t(r.si->acqWidth) * r.si->acqHeight);
  EXPECT_LT(worst3, 0.1) << cap.text();
  userAbortFlag = 0;
}

// A Fringe measurement: one frame of the known sphere under a carrier of 30 straight fringes
// across the rows, made into the connected map fringe by fringe, equals the world's surface phase
// once piston and tilt (the carrier among them) are left aside (numpy), within the frame's
// sampling of a fringe; the frame kept is the one analysed.
TEST(Measure, FringeModeGivesTheSurfaceFromOneCarrierFrame) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  fringe_mode(r);
  r.on("P_REMOVE_TILT_BIAS");
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_EQ(r.si->rampIndex, -1);
  EXPECT_EQ(r.app->acmatPtr()->n_frames, 1);
  EXPECT_EQ(static_cast<acqParms*>(r.app->acqParmsPtr())->rem_tilt_bias, 0) << "no ramp tilt to remove";
  const auto [worst, valid] = surface_error(r, dir / "fringe.bin", 24);
  EXPECT_GT(valid, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
  EXPECT_GE(worst, 0);
  EXPECT_LT(worst, 0.05) << cap.text();
}

// The single carrier frame's analysis draws the fringe crossings it found into the frame: a frame
// grabbed into the frame buffer takes them back, and the frame kept is the frame buffer's. The
// reference is the analysis run here on a copy of the grabbed frame.
TEST(Measure, TheFrameBufferOfAFringeFrameHoldsTheAnalysedFrame) {
  CapturePrintf cap;
  MeasureRig r;
  fringe_mode(r);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  fbmat fb;
  dm_init_fbmat(&fb);
  // The frame buffer of the camera's mode, as the grab makes it.
  const int slot = r.si->acqModeSlot >= 0 && r.si->acqModeSlot < 6 ? r.si->acqModeSlot : 0;
  fb.elem_size = r.si->modeParams[6 + slot], fb.elem_res = r.si->modeParams[12 + slot];
  const uint16_t full = uint16_t((1u << fb.elem_res) - 1);
  const windowInfo camera{0, 0, int16_t(r.si->acqWidth), int16_t(r.si->acqHeight)};
  ASSERT_EQ(dm_resize_fbmat(&fb, &camera, 1, 0), 0);
  ASSERT_EQ(fg_grab_buckets(r.si, &fb, 1, 5), 0) << cap.text();
  // One saturated sample: the kept frame marks it as no data, as a copy of the frame buffer does.
  void* plane = fb.separate_blocks || !fb.matrix ? fb.blocks[0] : fb.matrix;
  if (fb.elem_size == 1)
    static_cast<uint8_t*>(plane)[0] = uint8_t(full);
  else
    static_cast<uint16_t*>(plane)[0] = full;
  const auto frame_of = [](const fbmat& from, AcOwner& to) {
    ASSERT_EQ(dm_resize_ac(&to.m, &from.stored, 1, 0), 0);
    ASSERT_EQ(mt_copy_fb_to_ac(&from, &to.m, false), 0);
  };
  AcOwner raw, reference, after;
  frame_of(fb, raw);
  frame_of(fb, reference);
  reference.m.range = full;
  DataOwner refPhase, phase;
  int32_t centers = ap->fringe_centers;
  ASSERT_EQ(dm_resize_data(&refPhase.m, &reference.m.window, 1), 0);
  ASSERT_EQ(ac_single_frame_phase(&reference.m, &refPhase.m, ap->fringe_threshold, ap->fringe_limit, ap->fringe_spacing,
                                  ap->fringe_orientation, ap->phase_res_index, &centers),
            0);
  AcOwner kept, none;
  ASSERT_EQ(r.app->singleFramePhase(fb, &none.m, &phase.m, &kept.m, full), 0) << cap.text();
  frame_of(fb, after);
  const size_t n = size_t(wn_area(fb.stored));
  ASSERT_EQ(wn_area(after.m.window), wn_area(reference.m.window));
  size_t drawn = 0;
  for (size_t i = 0; i < n; ++i) {
    drawn += reference.m.matrix[i] != raw.m.matrix[i];
    ASSERT_EQ(after.m.matrix[i], reference.m.matrix[i]) << "pixel " << i;
  }
  EXPECT_GT(drawn, size_t(r.si->acqHeight)) << "crossings were drawn on every row";
  ASSERT_EQ(wn_compare(&kept.m.window, &fb.window), WN_EQUAL);
  EXPECT_EQ(std::memcmp(kept.m.matrix, after.m.matrix, n * sizeof(uint16_t)), 0) << "the frame kept is the frame buffer's";
  EXPECT_EQ(kept.m.matrix[0], 0xFFFF) << "a saturated sample is no data";
  dm_free_fbmat(&fb);
}

// Loaded Snap Fringe frames processed again without an instrument: the camera's depth from the
// frame's recorded range (255 is 8 bits, 0 was never recorded), and the filter and connection
// settings taken from the cells.
TEST(SnapFringe, LoadedFramesAreProcessedFromTheirCells) {
  CapturePrintf cap;
  auto* app = rt::make<MeasureApp>();
  app->camera() = cameraParams{5e-6f, 5e-6f, 128, 128};
  test_cells::sel(app, "P_PHASE_RES", 2);
  test_cells::num(app, "P_INTF_SF", 0.5);
  test_cells::num(app, "P_WAVE_IN", 632.8e-9);
  test_cells::num(app, "P_MIN_MOD_PCT", 5);
  test_cells::sel(app, "P_DISCON_ACTION", 2);
  test_cells::num(app, "P_DISCON_FILTER", 60);
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  *ap = acqParms{};
  ap->rem_surf_fit = -1;
  // Carrier fringes of a flat part across an 8-bit frame.
  const windowInfo w{0, 0, 128, 128};
  acmat frames;
  dm_init_ac(&frames);
  datamat cv{}, cn{};
  int32_t uiErr = -1;
  EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), -1) << "no frame, nothing made";
  ASSERT_EQ(dm_resize_ac(&frames, &w, 1, 0), 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      frames.matrix[y * 128 + x] = uint16_t(std::lround(120 + 90 * std::cos(2 * kSurfacePi * 20 * (x + y) / (128 * std::sqrt(2.0)))));
  frames.range = 0;
  EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 0);
  EXPECT_EQ(uiErr, 131) << "no depth recorded";
  frames.range = 255;
  EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 1) << uiErr << cap.text();
  EXPECT_EQ(uiErr, 0);
  EXPECT_EQ(app->efiParms().carrier_sigma, -1) << "no filter without its cell";
  EXPECT_EQ(app->efiParms().phase_res, 2);
  EXPECT_DOUBLE_EQ(app->efiHeightPerCount(), 0.5 * 632.8e-9 / 131072);
  EXPECT_EQ(app->dfattrPtr()->discon_filter, 0.0f) << "a filter only for the filtering action";
  EXPECT_EQ(app->dfattrPtr()->wrapped, 0);
  // Counts per wave by the phase resolution, the filter by the action, the depth by the range.
  const struct {
    int32_t phaseRes, action;
    uint32_t range;
    double perCount;
    float filter;
    int32_t message;
  } cases[] = {{0, 1, 255, 1.0 / 4096, 60, 0},    {1, 0, 511, 1.0 / 32768, 0, 0}, {1, 2, 256, 1.0 / 32768, 0, 0},
               {2, 1, 4095, 1.0 / 131072, 60, 0}, {0, 1, 127, 1.0 / 4096, 60, 131}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    test_cells::sel(app, "P_PHASE_RES", c.phaseRes);
    test_cells::sel(app, "P_DISCON_ACTION", c.action);
    frames.range = c.range;
    app->connectGiven.discon_filter = -1;
    app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr);
    EXPECT_EQ(uiErr, c.message) << cap.text();
    EXPECT_DOUBLE_EQ(app->efiHeightPerCount(), 0.5 * 632.8e-9 * c.perCount);
    if (!c.message) {
      EXPECT_EQ(app->connectGiven.discon_filter, c.filter);
      EXPECT_EQ(app->connectGiven.discon_action, c.action);
      EXPECT_EQ(app->connectGiven.phase_res, c.phaseRes);
    }
  }
  test_cells::sel(app, "P_PHASE_RES", 2);
  test_cells::sel(app, "P_DISCON_ACTION", 2);
  frames.range = 255;
  // Without an instrument the data keep their sign when the record asks for sign 0, and are
  // negated for sign 1.
  ap->wavelength_in[0] = 632.8e-9f;
  for (const int32_t sign : {0, 1}) {
    ap->data_sign = sign;
    ASSERT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 1);
    const std::vector<int32_t>& connected = app->iterations.back();
    int compared = 0;
    for (int i = 0; i < 128 * 128; ++i)
      if (connected[size_t(i)] != kNoData && connected[size_t(i)] != 0) {
        ++compared;
        ASSERT_EQ(cn.matrix[i], sign ? -connected[size_t(i)] : connected[size_t(i)]) << i << " sign " << sign;
      }
    EXPECT_GT(compared, 1000);
  }
  ap->data_sign = 0;
  // An error map of another wavelength is scaled to this one beyond one part in a million of
  // difference, and within it is taken as it is.
  datamat err{};
  ASSERT_EQ(dm_resize_data(&err, &w, 0), 0);
  for (int i = 0; i < 128 * 128; ++i) err.matrix[i] = 1000;
  for (const double part : {0.8e-6, 1.2e-6, -0.8e-6, -1.2e-6}) {
    SCOPED_TRACE(part);
    dfAttr errAttr{};
    errAttr.wavelength_in = float(632.8e-9 * (1 + part));
    const float given = errAttr.wavelength_in;
    ASSERT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, &err, &errAttr, &uiErr), 1) << uiErr;
    EXPECT_EQ(errAttr.wavelength_in, std::fabs(part) > 1e-6 ? ap->wavelength_in[0] : given);
  }
  // Twice the wavelength doubles the map; a point that would leave +-2^26 refuses the rescale,
  // and the map and its wavelength stay as they were (the points before it not doubled).
  {
    for (int i = 0; i < 128 * 128; ++i) err.matrix[i] = 1000;
    err.matrix[128 * 64] = 40000000;
    dfAttr errAttr{};
    errAttr.wavelength_in = 2 * ap->wavelength_in[0];
    CountingAllocator counting;  // the copy the rescale worked on is given back
    EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, &err, &errAttr, &uiErr), 0);
    EXPECT_EQ(counting.live_blocks(), 0u);
    EXPECT_EQ(uiErr, errorNumToMessage(ERR_MULTIPLY_OVERFLOW));
    EXPECT_EQ(errAttr.wavelength_in, 2 * ap->wavelength_in[0]);
    EXPECT_EQ(std::count(err.matrix, err.matrix + 128 * 128, 1000), 128 * 128 - 1);
    EXPECT_EQ(err.matrix[128 * 64], 40000000);
  }
  dm_free_data(&err);
  dm_free_data(&cv);
  dm_free_data(&cn);
  dm_free_ac(&frames);
  app->free();
}

// ---- white-light scans

// The sphere measured with the spherical distortion correction, by phase shifting and by Snap
// Fringe: the map is the connected map spread along the arc as numpy spreads it (about the
// calibrated centre, its sine scaled to the measured pupil), with the length per pixel along the
// sphere as the map's lateral resolution.
TEST(Measure, SphericalDistortionCorrectionSpreadsTheMapAlongTheArc) {
  for (const int mode : {0, 8}) {
    SCOPED_TRACE(mode ? "Snap Fringe" : "phase");
    CapturePrintf cap;
    TempDir dir;
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    if (mode == 8) {
      under_carrier(r, kSurfacePi / 4);
      snap_fringe_mode(r);
    }
    const double cx = r.si->acqWidth / 2.0 + 3.5, cy = r.si->acqHeight / 2.0 - 2.25;
    r.cal->sdc = acqSdcCal{1, cx, cy, double(r.si->acqWidth) * 0.9, 0.004, 0.02, 0.3, {}};
    r.on("P_SPH_DISTORTION_CORRECTION");
    r.num("P_PART_RADIUS", 0.015);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    ASSERT_EQ(r.app->iterations.size(), 1u);
    const datamat& m = r.app->map();
    ASSERT_TRUE(same_window(m.window, r.app->window));
    const std::string path = dir / "pupil.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t head[3] = {m.window.width, m.window.height, 1};
    const double parms[5] = {cx - m.window.x, cy - m.window.y, 0.3, double(r.si->acqWidth) * 0.9, 0.015};
    put(f, head, sizeof head);
    put(f, parms, sizeof parms);
    const size_t n = size_t(m.window.width) * m.window.height;
    put(f, r.app->iterations[0].data(), n * 4);
    put(f, m.matrix, n * 4);
    std::fclose(f);
    double diff = -1, sine = 0, perPixel = 0;
    long long validity = -1;
    ASSERT_EQ(std::sscanf(python("pupil", path).c_str(), "%lf %lld %lf %lf", &diff, &validity, &sine, &perPixel), 4);
    EXPECT_LE(diff, 2) << "the plane taken out, rounded in both";
    EXPECT_EQ(validity, 0);
    const auto* ap = static_cast<const acqParms*>(r.app->acqParmsPtr());
    EXPECT_NEAR(ap->sdc_part_na, sine, 1e-12);
    EXPECT_NEAR(r.app->lateralRes(), perPixel, 1e-15);
    EXPECT_GT(perPixel, 0);
  }
}

namespace {

// The converted-phase files a directory holds, by name.
std::vector<std::string> cv_files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& n : dir.entries())
    if (n.find("cv") == 1) names.push_back(n);
  return names;
}
}  // namespace

// Diagnostic option 0x100000: the wrapped phase of each wavelength is written under the next
// letter, read back by an outside reader as the world's surface phase wrapped at that wavelength,
// with the measurement's header marked wrapped at that wavelength and without its wavelength
// list; the second wavelength's letter follows the first's.
TEST(Measure, ConvertedPhaseFilesHoldTheWrappedPhaseOfEachWavelength) {
  CapturePrintf cap;
  const double l1 = 632.8e-9, l2 = 600e-9;
  char letter = 0;
  for (int waves : {1, 2}) {
    SCOPED_TRACE(waves);
    InTempDir here;
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    FilterHost host;
    host.world = &r.world;
    const int32_t interactive = interactiveMode;
    interactiveMode = 1;
    if (waves == 2) {
      r.text("P_WAVELEN_SELECT", "1,2");
      r.num("P_WAVE_IN_1", l1);
      r.num("P_SEC_WAVE_IN", l2);
    }
    startupSettings.diagnosticOptions = 0x100000;
    r.app->measure();
    interactiveMode = interactive;
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    const std::vector<std::string> files = cv_files(here.dir);
    ASSERT_EQ(files.size(), size_t(waves)) << cap.text();
    if (letter) { EXPECT_EQ(files[0][0], letter == 'Z' ? 'A' : letter + 1); }
    letter = files[0][0];
    if (waves == 1) {
      EXPECT_EQ(files[0], std::string(1, letter) + "cv.dat");
      EXPECT_NE(cap.text().find("Saving converted phase data to file " + files[0] + "\n"), std::string::npos);
    } else {
      EXPECT_EQ(files, (std::vector<std::string>{std::string(1, letter) + "cv1.dat", std::string(1, letter) + "cv2.dat"}));
      EXPECT_NE(cap.text().find("Saving converted phase data to files " + files[0] + " and " + files[1] + "\n"),
                std::string::npos);
    }
    for (int k = 0; k < waves; ++k) {
      const double wave = waves == 1 ? r.world.wavelength : k == 0 ? l1 : l2;
      r.world.wavelength = wave;
      const int w = r.si->acqWidth, h = r.si->acqHeight;
      std::vector<double> truth(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) truth[size_t(y) * w + x] = r.world.surface_phase(x, y, w, h);
      const std::string tp = here.dir / "truth.bin";
      FILE* f = std::fopen(tp.c_str(), "wb");
      const int32_t head[2] = {w, h};
      put(f, head, sizeof head);
      put(f, truth.data(), truth.size() * sizeof(double));
      std::fclose(f);
      const std::string path = here.dir / files[k];
      double worst = -1;
      long long valid = 0;
      ASSERT_EQ(std::sscanf(python("wrapped", path, {script_input(tp), "4096"}).c_str(), "%lf %lld", &worst, &valid), 2);
      EXPECT_GT(valid, int64_t(w) * h * 9 / 10);
      EXPECT_LT(worst, 0.05) << files[k];
      auto cv = header_fields(path);
      auto own = saved_header(r.app, here.dir / "own.dat");
      EXPECT_EQ(cv["wrapped"], "1");
      EXPECT_EQ(own["wrapped"], "0");
      EXPECT_NEAR(as_number(cv["wavelength_in"]), wave, wave * 1e-6);
      for (const char* field : {"wavelength_fold", "wavelength_in_1", "wavelength_in_2", "wavelength_in_3", "wavelength_in_4"})
        EXPECT_EQ(as_number(cv[field]), 0) << field;
      EXPECT_EQ(cv["wavelen_select"], "0:");
      if (waves == 2) { EXPECT_NE(own["wavelen_select"], "0:"); }
      for (const char* field : {"comment", "lateral_res", "intf_scale_factor", "time_stamp", "phase_res", "camera_width"})
        EXPECT_EQ(cv[field], own[field]) << field;
    }
  }
}
