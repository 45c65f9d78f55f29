// The intensity side of a measurement: the modulation of phase-shifted frames and of the
// instrument's buckets against numpy, the intensity mode and its illumination profile, and the
// fringe contrasts of the buckets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "applications/app_families.h"
#include "model/startup/error_text.h"
#include "masks/figure.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "analysis/image_contrast.h"
#include "files/data_file/data_file.h"
#include "files/error_correction.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/window.h"
#include "core/record_alloc.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "app_build.h"
#include "instrument/can_rig.h"
#include "instrument/can/can_events.h"
#include "instrument/phase_rig.h"
#include "instrument/autofocus_rig.h"
#include "instrument/phase_af_rig.h"
#include "core/record_owner.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_slots.h"
#include "views/params/bool_pc.h"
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
#include "measure_app.h"

// The modulation of four phase-shifted frames, against numpy on the same frames:
// 131070 sqrt((I0-I2)^2 + (I1-I3)^2) / sum, truncated; no data where a frame saturates or the sum is 0.
TEST(IntensityModulation, EqualsTheFormulaOnTheSameFrames) {
  const uint16_t buckets[4][6] = {{1000, 2000, 0, 40000, 65535, 123},
                                  {1500, 2500, 0, 30000, 100, 456},
                                  {500, 1000, 0, 20000, 100, 789},
                                  {1200, 1800, 0, 10000, 100, 1011}};
  // numpy: np.trunc(131070*np.sqrt((I[0]-I[2])**2+(I[1]-I[3])**2)/I.sum(0))
  const int32_t want[6] = {18196, 21916, kNoData, 37072, kNoData, 47763};
  auto frames_of = [&](int n, bool spread) {
    acmat m;
    dm_init_ac(&m);
    m.window = {0, 0, 3, 2};
    m.n_frames = int16_t(n);
    EXPECT_EQ(dm_alloc_ac(&m), 0);
    for (int k = 0; k < n; ++k)
      for (int p = 0; p < 6; ++p) m.matrix[k * 6 + p] = spread ? (k % 2 || k > 6 ? 7 : buckets[k / 2][p]) : buckets[k % 4][p];
    return m;
  };
  datamat out;
  dm_init_data(&out);
  out.window = {0, 0, 3, 2};
  ASSERT_EQ(dm_alloc_data(&out), 0);
  acmat four = frames_of(4, false);
  ASSERT_EQ(mt_ac_modulation_map(&four, &out), 0);
  EXPECT_EQ(out.window.width, 3);
  EXPECT_EQ(out.window.height, 2);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(out.matrix[p], want[p]) << p;
  // Thirteen buckets: frames 0, 2, 4 and 6 (the others would change every value).
  acmat thirteen = frames_of(13, true);
  ASSERT_EQ(mt_ac_modulation_map(&thirteen, &out), 0);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(out.matrix[p], want[p]) << p;
  // Nine buckets still take frames 0 to 3; ten take every second frame.
  acmat nine = frames_of(9, false), ten = frames_of(10, true);
  ASSERT_EQ(mt_ac_modulation_map(&nine, &out), 0);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(out.matrix[p], want[p]) << "nine, " << p;
  ASSERT_EQ(mt_ac_modulation_map(&ten, &out), 0);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(out.matrix[p], want[p]) << "ten, " << p;
  acmat three = frames_of(3, false);
  EXPECT_EQ(mt_ac_modulation_map(&three, &out), ERR_BAD_PARAM);
  for (acmat* m : {&four, &thirteen, &nine, &ten, &three}) dm_free_ac(m);
  dm_free_data(&out);
}

// A first measurement of the rig, which fills the application's acquisition record.
void measure_once(MeasureRig& r, CapturePrintf& cap) {
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
}

// After a first measurement, the records an acquisition of the rig is called with.
void prepared_after_measure(MeasureRig& r, CapturePrintf& cap, acParms* ac, App2::AcqPrepared* prepared) {
  ASSERT_NO_FATAL_FAILURE(measure_once(r, cap));
  std::string text;
  ASSERT_EQ(r.app->prepareAcquisition(static_cast<acqParms*>(r.app->acqParmsPtr()), ac, prepared, &text), 0) << text;
}

// The Intens mode grabs one frame of the simulated instrument and makes no phase: the frame is the
// world's fringe pattern over the acquisition window (a least-squares fit of c0 + c1 cos + c2 sin
// of the surface phase leaves no more than the quantisation), and the connected map of the
// earlier measurement stays the application's.
TEST(Measure, IntensModeKeepsOneFrameOfTheFringes) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_NO_FATAL_FAILURE(measure_once(r, cap));
  const datamat& map = r.app->map();
  const std::vector<int32_t> before(map.matrix, map.matrix + int64_t(map.window.width) * map.window.height);
  EXPECT_TRUE(r.app->acDataValid()) << "the phase measurement keeps its first bucket";
  EXPECT_EQ(r.app->acmatPtr()->n_frames, 1);
  EXPECT_EQ(r.app->phaseProcessing(), 1);
  r.sel("P_ACQUISITION_MODE", 3);
  EXPECT_EQ(r.app->phaseProcessing(), 0);
  r.num("P_BAND_IN", 40e-9);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  const acmat& f = *r.app->acmatPtr();
  EXPECT_TRUE(r.app->acDataValid());
  ASSERT_EQ(f.n_frames, 1);
  EXPECT_EQ(f.window.width, r.si->acqWidth);
  EXPECT_EQ(f.window.height, r.si->acqHeight);
  EXPECT_EQ(static_cast<const acqParms*>(r.app->acqParmsPtr())->phase_processing, 0);
  // The grab's wavelength and bandwidth are those of the wavelength the user set.
  const acqParms& ran = *static_cast<const acqParms*>(r.app->acqParmsPtr());
  EXPECT_FLOAT_EQ(ran.wavelength_in[0], float(app_cells::numberOf(r.app, "P_WAVE_IN")));
  EXPECT_FLOAT_EQ(ran.bandwidth_in[0], 40e-9f);
  const std::string path = dir / "frame.bin";
  FILE* out = std::fopen(path.c_str(), "wb");
  const int32_t head[2] = {f.window.width, f.window.height};
  put(out, head, sizeof head);
  put(out, f.matrix, 2 * size_t(f.window.width) * f.window.height);
  for (int y = 0; y < f.window.height; ++y)
    for (int x = 0; x < f.window.width; ++x) {
      const double p = r.world.surface_phase(f.window.x + x, f.window.y + y, r.si->acqWidth, r.si->acqHeight);
      put(out, &p, sizeof p);
    }
  std::fclose(out);
  double residual = -1, amplitude = 0;
  long long valid = 0;
  std::sscanf(python("frame", path).c_str(), "%lf %lf %lld", &residual, &amplitude, &valid);
  EXPECT_GE(residual, 0);
  EXPECT_LE(residual, 1.0) << "the quantisation of one frame";
  EXPECT_GT(amplitude, 0.5 * r.world.b * r.world.light) << "fringes, not a flat field";
  EXPECT_EQ(valid, int64_t(f.window.width) * f.window.height);
  ASSERT_EQ(int64_t(before.size()), int64_t(map.window.width) * map.window.height);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), map.matrix)) << "no phase was made";
}

// The buckets of one phase ramp grabbed as intensity, kept whole (diagnostic option 0x1), from
// the frame queue of a single grab and from the 16-bit frames of an averaged one: the modulation
// map and the fringe contrast of each equal numpy's on the same frames.
TEST(IntensityModulation, BucketsOfTheInstrumentAgreeWithNumpy) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  acParms ac{};
  App2::AcqPrepared prepared;
  ASSERT_NO_FATAL_FAILURE(prepared_after_measure(r, cap, &ac, &prepared));
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  const int buckets = r.si->rampTable[ap->ramp_index].hdr.nBuckets;
  ASSERT_GE(buckets, 4);
  startupSettings.diagnosticOptions = 0x1;
  for (int16_t averages : {0, 2}) {
    SCOPED_TRACE(averages);
    ac.avg_count = averages;
    acmat frames;
    dm_init_ac(&frames);
    datamat mod;
    dm_init_data(&mod);
    int32_t uiErr = -1;
    double contrasts[2] = {0, 0};
    ap->fringe_contrast_mats[0] = &contrasts[0], ap->fringe_contrast_mats[1] = &contrasts[1];
    ASSERT_TRUE(r.app->acquireIntensity(r.si, &prepared.window, &ac, &frames, &mod, nullptr, &uiErr))
        << uiErr << cap.text();
    EXPECT_EQ(uiErr, 0);
    ASSERT_EQ(frames.n_frames, buckets);
    // The fringe contrast of the same buckets (no masks: the test's is the reference's).
    double want = -1;
    const ImageContrastCase c{frames.n_frames, frames.window.width, frames.window.height, frames.range, frames.range,
                              frames.matrix, nullptr};
    ASSERT_EQ(std::sscanf(image_contrast_reference(c, ap->min_mod_pct / 100).c_str(), "%lf", &want), 1);
    EXPECT_NEAR(contrasts[0], want, 1e-9 * want);
    EXPECT_EQ(contrasts[1], contrasts[0]);
    ASSERT_TRUE(same_window(frames.window, mod.window));
    const size_t n = size_t(mod.window.width) * mod.window.height;
    EXPECT_GT(std::count_if(mod.matrix, mod.matrix + n, [](int32_t v) { return v < kNoData && v > 1000; }),
              int64_t(n) / 2);
    const std::string path = dir / "modulation.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t head[3] = {frames.n_frames, mod.window.width, mod.window.height};
    put(f, head, sizeof head);
    put(f, frames.matrix, 2 * n * frames.n_frames);
    put(f, mod.matrix, 4 * n);
    std::fclose(f);
    EXPECT_EQ(python("modulation", path), "0\n");
    dm_free_ac(&frames);
    dm_free_data(&mod);
  }
}

// The intensity grabs refuse what they do not serve: a scan, a stream in the Phase mode (nothing
// grabbed), an unfilled record.
TEST(IntensityAcquisition, RefusesWhatItDoesNotServe) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_NO_FATAL_FAILURE(measure_once(r, cap));
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  acParms ac{};
  const windowInfo w{0, 0, int16_t(r.si->acqWidth), int16_t(r.si->acqHeight)};
  int32_t uiErr = 0;
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.n_buckets = 4;
  EXPECT_FALSE(r.app->acquireIntenStrm(r.si, &w, &ac, nullptr, &fb, &uiErr));
  EXPECT_EQ(uiErr, 476);
  EXPECT_EQ(fb.matrix, nullptr) << "nothing grabbed";
  EXPECT_NE(cap.text().find("Acquire Mode is not implemented in acquireIntenStrm:acWindow:acParms:acMat:fbMat:uiErr:\n"),
            std::string::npos);
  ap->acq_mode = 2;
  uiErr = 0;
  EXPECT_FALSE(r.app->acquireIntenStrm(r.si, &w, &ac, nullptr, &fb, &uiErr)) << "nor a stream of a scan";
  EXPECT_EQ(uiErr, 476);
  EXPECT_EQ(fb.matrix, nullptr);
  EXPECT_FALSE(r.app->acquireIntensity(r.si, &w, &ac, nullptr, nullptr, nullptr, &uiErr));
  EXPECT_EQ(uiErr, 476);
  EXPECT_NE(cap.text().find("acquireMode ACQUIRE_SCAN is not implemented in "
                            "acquireIntensity:acWindow:acParms:acMat:modMat:rampCalMat:uiErr:\n"),
            std::string::npos);
  // An unfilled record is reported in the words of the program's other acquisitions, and nothing
  // is grabbed.
  ap->valid = 0;
  ap->acq_mode = 3;
  EXPECT_FALSE(r.app->acquireIntensity(r.si, &w, &ac, nullptr, nullptr, nullptr, &uiErr));
  EXPECT_EQ(uiErr, 23);
  EXPECT_STREQ(messageText(uiErr), " masterModel acqParms structure not set ");
  uiErr = 0;
  EXPECT_FALSE(r.app->acquireIntenStrm(r.si, &w, &ac, nullptr, &fb, &uiErr));
  EXPECT_EQ(uiErr, 23);
  EXPECT_EQ(fb.matrix, nullptr);
  for (const char* line : {"acquireIntensity: masterModel acqParms structure not set\n",
                           "acquireIntenStrm: masterModel acqParms structure not set\n"})
    EXPECT_NE(cap.text().find(line), std::string::npos) << line;
}

// An application that keeps the frames of its intensity acquisitions and the camera clock's time
// when each ended: the live frames averaged after one advance that clock one frame period each.
class ClockedIntensApp : public MeasureApp {
  TS_OBJECT(ClockedIntensApp)
 public:
  ClockedIntensApp() = default;
  ClockedIntensApp(const ClockedIntensApp&) = delete;
  bool acquireIntensity(sysInfo* si, const windowInfo* w, acParms* ac, acmat* frames, datamat* mod, datamat* ramp,
                        int32_t* uiErr) override {
    const bool ok = MeasureApp::acquireIntensity(si, w, ac, frames, mod, ramp, uiErr);
    if (ok && frames) {
      width = frames->window.width, height = frames->window.height, count = frames->n_frames;
      values.assign(frames->matrix, frames->matrix + int64_t(width) * height * count);
    }
    if (clock) endedAt = clock->ticks();
    return ok;
  }
  SimClock* clock = nullptr;
  int64_t endedAt = -1;
  int32_t width = 0, height = 0, count = 0;
  std::vector<uint16_t> values;
};
TS_CLASS(ClockedIntensApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// The illumination profile in the Intens mode: the averaged frame over its largest value on the
// frame's window widened to multiples of 4 (numpy), the raw frame saved where the illumination
// file names, the settings recorded and the request switched off. The average is of as many live
// frames as 40000 over the brightest 1 % boundary of the first frames (numpy), which the camera
// clock counts. A field too dark for its average count (a reference of 0, or one whose count
// would leave the record) is refused.
TEST(Measure, IlluminationProfileFromTheIntensModeAgreesWithNumpy) {
  CapturePrintf cap;
  TempDir dir;
  struct Case {
    const char* name;
    double light, pedestal;
    bool refused;
    int32_t message = -1;
  } cases[] = {{"lit", 0.8, 20, false},
               {"dark", 0, 0, true},
               {"a count beyond the field", 0, 1, true},
               {"every value saturated: nothing to take the brightest 1 % of", 50, 70000, true, 774}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureOn<PhaseRig, ClockedIntensApp> r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    ASSERT_TRUE(r.rig.acq.sim.clock);
    r.app->clock = r.rig.acq.sim.clock();
    r.world.light = c.light;
    r.world.set_light(c.light, 0);
    r.world.pedestal = c.pedestal;
    const std::string file = dir / "illumination.bin.dat";
    std::remove(file.c_str());
    r.sel("P_ACQUISITION_MODE", 3);
    r.on("P_VIBRATION_GEN_ILLUM_PROFILE");
    test_cells::text(r.app, "P_ILLUMINATION_FILE", file.c_str(), 260);
    r.on("A_VIBRATION_GEN_ILLUM_PROFILE", false);
    test_cells::text(r.app, "A_ILLUMINATION_FILE", "", 260);
    r.app->measure();
    if (c.refused) {
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_EQ(r.app->errorNum(), c.message) << cap.text();
      ASSERT_NE(r.app->errorMessage(), nullptr);
      EXPECT_STREQ(r.app->errorMessage()->str(),
                   c.message == 774 ? " Not enough data. " : " Not enough light for an illumination profile. ");
      EXPECT_FALSE(r.app->illumValid());
      EXPECT_TRUE(app_cells::stateOf(r.app, "P_VIBRATION_GEN_ILLUM_PROFILE")) << "still asked for";
      continue;
    }
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    ASSERT_TRUE(r.app->illumValid());
    const acmat& f = *r.app->acmatPtr();
    ASSERT_EQ(f.n_frames, 1);
    const doublemat& p = r.app->illumMap();
    const std::string path = dir / "illumination.bin";
    FILE* out = std::fopen(path.c_str(), "wb");
    const int32_t fhead[4] = {f.window.x, f.window.y, f.window.width, f.window.height};
    put(out, fhead, sizeof fhead);
    put(out, f.matrix, 2 * size_t(f.window.width) * f.window.height);
    const int32_t phead[4] = {p.window.x, p.window.y, p.window.width, p.window.height};
    put(out, phead, sizeof phead);
    put(out, p.matrix, 8 * size_t(p.window.width) * p.window.height);
    std::fclose(out);
    double worst = -1;
    long long bad = -2;
    std::sscanf(python("profile", path).c_str(), "%lf %lld", &worst, &bad);
    EXPECT_GE(worst, 0);
    EXPECT_LT(worst, 1e-12);
    EXPECT_EQ(bad, 0) << "the saved raw map";
    EXPECT_FALSE(app_cells::stateOf(r.app, "P_VIBRATION_GEN_ILLUM_PROFILE")) << "switched off once made";
    EXPECT_TRUE(app_cells::stateOf(r.app, "A_VIBRATION_GEN_ILLUM_PROFILE"));
    EXPECT_EQ(app_cells::textOf(r.app, "A_ILLUMINATION_FILE"), file);
    const std::string first = dir / "first.bin";
    out = std::fopen(first.c_str(), "wb");
    const int32_t ihead[3] = {r.app->width, r.app->height, r.app->count};
    put(out, ihead, sizeof ihead);
    put(out, r.app->values.data(), 2 * r.app->values.size());
    std::fclose(out);
    const int want = std::atoi(python("avgcount", first).c_str());
    ASSERT_GT(want, 1);
    // The rig's camera mode streams 30 frames a second.
    const double averaged = 30 * SimClock::seconds_of(r.rig.acq.sim.clock()->ticks() - r.app->endedAt);
    EXPECT_NEAR(averaged, want, 0.01) << "live frames averaged";
  }
}

// A mask editor with a reference and a test mask (and no acquisition mask), whose inside pixels
// the tests decide.
class ContrastMaskEditor : public rt::Object {
  TS_OBJECT(ContrastMaskEditor)
 public:
  ContrastMaskEditor() {
    dm_init_mask(&ref);
    dm_init_mask(&test);
  }
  ContrastMaskEditor(const ContrastMaskEditor&) = delete;
  ~ContrastMaskEditor() override {
    dm_free_mask(&ref);
    dm_free_mask(&test);
  }
  void* referenceMask() { return &ref; }
  void* testMask() { return &test; }
  void* acquisitionMask() { return nullptr; }
  // A w x h mask at the origin whose inside pixels are those `in` picks (bit 1, rows bottom-up).
  static void make(mask* m, int w, int h, const std::function<bool(int, int)>& in) {
    m->window = {0, 0, int16_t(w), int16_t(h)};
    ASSERT_EQ(dm_alloc_mask(m), 0);
    m->bits = 1;
    const int pad = (w + 3) & ~3;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m->matrix[int64_t(h - 1 - y) * pad + x] = in(x, y) ? 1 : 0;
  }
  mask ref{}, test{};
};
TS_CLASS(ContrastMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("referenceMask", referenceMask),
         TS_OP("testMask", testMask), TS_OP("acquisitionMask", acquisitionMask));

// The fringe contrasts are measured from the buckets of a measurement only while the intensity
// map shows one of its fringe-contrast results: then the reference's and the test's equal numpy's
// on the buckets the application keeps (all of them, diagnostic option 0x1), inside the mask
// editor's reference and test masks (a disc and a ring), or both the whole frames' without masks,
// near twice the world's modulation in percent of the full scale; the result cells show them.
TEST(Measure, FringeContrastsOfTheBucketsWhileTheIntensityMapShowsThem) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  startupSettings.diagnosticOptions = 0x1;
  DataCell* iy = rt::class_named("IyMatDC")
                     ->perform(rt::sel<"masterModel:lateralUnitsConverter:">, r.app, rt::Value())
                     .as<DataCell>();
  ASSERT_NE(iy, nullptr);
  iy->dataSelector(rt::sel<"acmatPtr">)->dataValidSelector(rt::sel<"acDataValid">);
  r.app->addChild(iy);
  r.app->intensDC(iy);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  EXPECT_EQ(r.app->fringeContrastRef(), HUGE_VAL) << "nobody shows them: not measured";
  EXPECT_EQ(r.app->fringeContrastTest(), HUGE_VAL);

  auto* shown = static_cast<DataCell*>(iy->lookupCell("D_IY_MAT/D_FRINGE_CONTRAST"));
  auto* shownTest = static_cast<DataCell*>(iy->lookupCell("D_IY_MAT/D_FRINGE_CONTRAST_TEST"));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shownTest, nullptr);
  rt::Object* window = rt::make<rt::Object>();
  shown->rt::Object::addDependent(window);
  const int W = r.si->acqWidth, H = r.si->acqHeight;
  auto* editor = rt::make<ContrastMaskEditor>();
  const double cx = 0.5 * W, cy = 0.5 * H, R = 0.45 * std::min(W, H);
  ContrastMaskEditor::make(&editor->ref, W, H, [&](int x, int y) { return std::hypot(x - cx, y - cy) < 0.4 * R; });
  ContrastMaskEditor::make(&editor->test, W, H, [&](int x, int y) {
    const double d = std::hypot(x - cx, y - cy);
    return d > 0.6 * R && d < R;
  });
  for (bool masks : {false, true}) {
    SCOPED_TRACE(masks ? "reference and test masks" : "no mask editor");
    r.app->instrumentParts(r.cal, masks ? editor : nullptr, nullptr, nullptr, nullptr);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    const acmat& f = *r.app->acmatPtr();
    ASSERT_GT(f.n_frames, 3);
    const int w = f.window.width, h = f.window.height;
    std::vector<uint8_t> refIn(size_t(w) * h), testIn(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto at = [&](const mask& m) {
          return m.matrix[int64_t(H - 1 - (y + f.window.y)) * ((W + 3) & ~3) + x + f.window.x];
        };
        refIn[size_t(y) * w + x] = at(editor->ref);
        testIn[size_t(y) * w + x] = at(editor->test);
      }
    ImageContrastCase c{f.n_frames, w, h, f.range, f.range, f.matrix, masks ? refIn.data() : nullptr};
    const double f5 = 0.05;  // "P_MIN_MOD_PCT" 5
    double want = 0, wantTest = 0;
    ASSERT_EQ(std::sscanf(image_contrast_reference(c, f5).c_str(), "%lf", &want), 1);
    c.inside = masks ? testIn.data() : nullptr;
    ASSERT_EQ(std::sscanf(image_contrast_reference(c, f5).c_str(), "%lf", &wantTest), 1);
    EXPECT_NEAR(r.app->fringeContrastRef(), want, 1e-9 * want);
    EXPECT_NEAR(r.app->fringeContrastTest(), wantTest, 1e-9 * wantTest);
    // The world's fringes: a step of 90 degrees a bucket gives twice the modulation everywhere.
    const double modulation = r.world.b * r.world.light * r.world.gain * r.world.exposure;
    EXPECT_NEAR(want, 200 * modulation / f.range, 0.05 * want);
    if (masks) EXPECT_GT(std::fabs(want - wantTest), 1e-6 * want) << "the two masks hold different pixels";
    else EXPECT_EQ(r.app->fringeContrastTest(), r.app->fringeContrastRef());
    for (DataCell* cell : {shown, shownTest}) cell->process();
    EXPECT_EQ(shown->perform(rt::sel<"number">).dbl(), r.app->fringeContrastRef());
    EXPECT_EQ(shownTest->perform(rt::sel<"number">).dbl(), r.app->fringeContrastTest());
  }
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  editor->free();
  shown->rt::Object::removeDependent(window);
  window->free();
}

namespace app_measure_intensity_test {

// Keeping every bucket is told for a second when the user may read it, never while a sequence
// runs (an automatic sequence, a pattern run): the sequence's acquisitions keep their boxes.
TEST(IntensityAcquisition, KeepingAllBucketsIsToldOutsideASequenceOnly) {
  CapturePrintf cap;
  MeasureRig r;
  acParms ac{};
  App2::AcqPrepared prepared;
  ASSERT_NO_FATAL_FAILURE(prepared_after_measure(r, cap, &ac, &prepared));
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  ASSERT_GT(r.si->rampTable[ap->ramp_index].hdr.nBuckets, 1);
  startupSettings.diagnosticOptions = 0x1;
  const int32_t interactive = interactiveMode, sequence = App::sequenceRunning;
  for (const int32_t running : {0, 1}) {
    SCOPED_TRACE(running);
    FilterHost host;
    host.world = &r.world;
    interactiveMode = 1;
    App::sequenceRunning = running;
    acmat frames;
    dm_init_ac(&frames);
    int32_t uiErr = -1;
    const bool ok = r.app->acquireIntensity(r.si, &prepared.window, &ac, &frames, nullptr, nullptr, &uiErr);
    interactiveMode = interactive;
    App::sequenceRunning = sequence;
    EXPECT_TRUE(ok) << uiErr << cap.text();
    EXPECT_GT(frames.n_frames, 1) << "every bucket kept";
    const auto told = std::count(host.shown.begin(), host.shown.end(),
                                 std::string(" Diagnostic option 0x1: Keeping all intensity data buckets "));
    EXPECT_EQ(told, running ? 0 : 1);
    dm_free_ac(&frames);
  }
  startupSettings.diagnosticOptions = 0;
}

}  // namespace app_measure_intensity_test

namespace app_measure_intensity_test {

// A phase-shifted intensity grab with the focus asked for, and a phase measurement's first grab,
// keep the frame set the phase search grabbed where it left the stage, unless the grab controls
// the light, calibrates the ramp or averages, which the search's own grabs do not: then the frame
// set is grabbed once more.
TEST(IntensityAcquisition, TheFocusSearchsLastFramesAreTheGrabUnlessItsOwnSettingsDiffer) {
  const struct Row {
    const char* name;
    int16_t swLlc, rampCal, avgCount;
    bool reused;
  } rows[] = {{"none of the three", 0, 0, 0, true},
              {"one grab is no average", 0, 0, 1, true},
              {"light control", 1, 0, 0, false},
              {"ramp calibration", 0, 1, 0, false},
              {"averaged", 0, 0, 2, false}};
  for (const bool phase : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      SCOPED_TRACE(phase ? "phase measurement" : "intensity grab");
      CapturePrintf cap;
      af_rig::PhaseAfRig p;
      ASSERT_EQ(p.result, 0) << cap.text();
      af_rig::AfRig& rig = p.rig;
      rig.focus_at(300);
      auto* app = rt::make<MeasureApp>();
      app->grabs = reinterpret_cast<int64_t (*)()>(dlsym(rig.acq.sim.handle, "SimAcqGrabs"));
      ASSERT_NE(app->grabs, nullptr);
      InterfHw* hw = nullptr;
      MeasureCal* cal = nullptr;
      measure_bind(app, rig.si, rig.world.wavelength, &hw, &cal);
      test_cells::sel(app, "P_ACQUISITION_MODE", 0);
      test_cells::on(app, "P_FOCUS");
      test_cells::sel(app, "P_FOCUS_MODE", 1);
      test_cells::num(app, "P_FOCUS_ADJUST", 700);
      test_cells::num(app, "P_FOCUS_OFFSET", 0);
      test_cells::num(app, "P_FOCUS_MIN_CONTRAST", 60);
      test_cells::num(app, "P_FOCUS_DEPTH", rig.world.focus_scene.depth / af_rig::kUin);
      auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
      acParms ac{};
      App2::AcqPrepared prepared;
      std::string text;
      ASSERT_EQ(app->prepareAcquisition(ap, &ac, &prepared, &text), 0) << text << cap.text();
      ASSERT_TRUE(ap->focus);
      ASSERT_EQ(ap->acq_mode, 0);
      ac.sw_llc = row.swLlc, ac.ramp_cal = row.rampCal, ac.avg_count = row.avgCount;
      ap->phase_avg_cnt = 1;
      acmat frames;
      dm_init_ac(&frames);
      DataOwner cv1, cv2, cn;
      int32_t uiErr = -1;
      const int64_t before = app->grabs();
      if (phase) {
        EXPECT_TRUE(app->acquirePhase(rig.si, &prepared.window, &prepared.window, &ac, &frames, &cv1.m, &cv2.m, &cn.m,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &uiErr))
            << uiErr << cap.text();
        EXPECT_NE(cn.m.matrix, nullptr);
      } else {
        EXPECT_TRUE(app->acquireIntensity(rig.si, &prepared.window, &ac, &frames, nullptr, nullptr, &uiErr))
            << uiErr << cap.text();
      }
      EXPECT_EQ(uiErr, 0);
      EXPECT_EQ(app->phaseSearchGivenFrames, row.reused ? 1 : 0);
      ASSERT_GT(app->phaseSearchGrabs, 0);
      const int64_t after = app->grabs() - before - app->phaseSearchGrabs;
      if (row.reused) {
        EXPECT_EQ(after, 0) << "no grab after the search";
      } else {
        EXPECT_GE(after, 1);
      }
      EXPECT_NE(frames.matrix, nullptr);
      EXPECT_LE(std::fabs(rig.focus_error_uin()), rig.world.focus_scene.depth / af_rig::kUin / 4);
      dm_free_ac(&frames);
      measure_unbind(app, hw, cal);
    }
  }
}

}  // namespace app_measure_intensity_test
