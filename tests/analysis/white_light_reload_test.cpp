// A scan file loaded back and analysed as if just scanned: the map of every analysis type equals
// that of the live analysis of the same scan, bit for bit (queue files, whole scans and films);
// the peak frames found again from a whole scan equal a transcription of the discriminator; the
// load's refusals, its repeated passes, the parameter file's second pass, the mask file, the
// intensity stack, and that it leaves nothing behind and deletes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_films.h"
#include "analysis/white_light/fda_phase.h"
#include "analysis/white_light/swl_file.h"
#include "analysis/white_light/swl_process.h"
#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_ops.h"
#include "files/data_file/data_file.h"
#include "phase/bucket_phase.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/counting_alloc.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace white_light_reload_test {

namespace {

// A generated scan, its records as read, rewritten with the scan gains the test gives.
struct Scan {
  std::string path;
  swliInfo info{};
  fbmat q;
  datamat pfn;
  shortmat contrast;
  Scan(const TempDir& dir, const char* kind) : path(dir / (std::string(kind) + ".swl")) {
    pxfbuf_init(&q);
    dm_init_data(&pfn);
    dm_init_short(&contrast);
    const ScriptAnswer made = run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/make_swl_scan.py", {kind, script_output(path)});
    EXPECT_TRUE(made.ok());
    EXPECT_EQ(made.text(), "");
    EXPECT_EQ(ac_swli_read_data_file(path.c_str(), nullptr, nullptr, &info, &q, &pfn, &contrast, nullptr, nullptr), 0);
  }
  ~Scan() {
    pxfbuf_free(&q);
    dm_free_data(&pfn);
    dm_free_short(&contrast);
  }
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;
  bool whole() const { return q.qsize >= info.n_frames; }
  int64_t pixels() const { return int64_t(q.window.width) * q.window.height; }
  // The file again with these gains (and a mask and frame count when given).
  void write(float pifoc, float ramp, float sys, float slow, const mask* msk = nullptr) {
    info.pifoc_gain = pifoc, info.ramp_scan_cal = ramp, info.sys_scan_cal = sys, info.slow_ramp_scaler = slow;
    ASSERT_EQ(ac_swli_write_data_file(path.c_str(), nullptr, &info, &q, pfn.matrix ? &pfn : nullptr,
                                      contrast.matrix ? &contrast : nullptr, msk, nullptr),
              0);
  }
};

// The analysis settings both sides share.
swliLoadParms settings(int32_t type) {
  swliLoadParms r{};
  fdaParms& p = r.fda;
  p.fdaType = type;
  p.noise_thresh = 10;
  p.min_mod_pct = 1;
  p.intensityLocationPercent = 50;
  r.remove_fringes = 1;
  return r;
}

// What the acquisition hands the analysis for the scan: its step (the counts a fringe, the scan's
// direction, fringes a frame, the piezo's gain dividing and the calibrations multiplying, in
// single precision), optics, camera and frames.
fdaParms live(const swliLoadParms& r, const Scan& s, const fbmat& queue, const datamat* pfn, const shortmat* contrast) {
  fdaParms p = r.fda;
  const swliInfo& i = s.info;
  p.RamptoPhase = 4096.0f * float(i.sign) * i.fringes_per_frame / i.pifoc_gain * i.ramp_scan_cal * i.sys_scan_cal *
                  i.slow_ramp_scaler;
  p.wavelengthMean = i.wavelength_mean;
  p.wavelengthBand = i.wavelength_band;
  p.objectiveMag = i.obj_mag;
  p.lateralRes = i.lateral_res;
  p.num_disper = i.num_disper;
  for (int k = 0; k < kFdaMaxDisper; ++k) p.sys_disper[k] = p.sys_avg_k0[k] = p.matl_pcor[k] = p.matl_disper[k] = kNoFloat;
  p.cameraWidth = int16_t(i.camera_width);
  p.cameraHeight = int16_t(i.camera_height);
  p.nframes = i.n_frames;
  p.scanWindow = s.q.window;
  p.fringesPerFrame = i.fringes_per_frame;
  p.fp90 = 1;
  p.pxfbuf = queue;
  if (s.whole()) p.ramBuf = s.q;
  p.pfn = pfn ? pfn->matrix : nullptr;
  p.contrast = contrast ? reinterpret_cast<uint16_t*>(contrast->matrix) : nullptr;
  return p;
}

// The discriminator's kernel written out: the first frame of the largest rise over two frames
// with its three low bits cleared, from frame 2 on.
void discriminate(const Scan& s, std::vector<int32_t>* peak, std::vector<int32_t>* rise) {
  const int64_t n = s.pixels(), plane = int64_t(s.q.stored.width) * s.q.stored.height;
  const auto* all = static_cast<const uint8_t*>(s.q.matrix);
  peak->assign(size_t(n), 0);
  rise->assign(size_t(n), 0);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t at = (i / s.q.window.width) * s.q.stored.width + i % s.q.window.width;
    for (int32_t f = 2; f < s.q.qsize; ++f) {
      const int32_t d = (int32_t(all[f * plane + at]) - all[(f - 2) * plane + at]) & ~7;
      if (d > (*rise)[size_t(i)]) (*rise)[size_t(i)] = d, (*peak)[size_t(i)] = f;
    }
  }
}

// The discriminator's three outputs, released at the end.
struct Peaks {
  fbmat queue;
  DataOwner pfn;
  ShortOwner contrast;
  Peaks() { pxfbuf_init(&queue); }
  ~Peaks() { pxfbuf_free(&queue); }
  Peaks(const Peaks&) = delete;
  Peaks& operator=(const Peaks&) = delete;
};

class Reload : public testing::Test {
 protected:
  void SetUp() override {
    fda_set_diag_dir((dir_ / "diag").c_str());
    fda_set_bucket_phase(ac_phase_fb);
    gTracePixel = -1;
  }
  void TearDown() override {
    EXPECT_EQ(ac_fda(nullptr, nullptr), 0);
    fda_set_diag_dir(nullptr);
    gTracePixel = -1;
  }
  // The reload of `s` into out; the log kept in log_.
  int reload(const Scan& s, swliLoadParms* r, DataOwner* out, const char* parmFile = nullptr, char* msg = nullptr,
             acmat* inten = nullptr, dfAttr* attr = nullptr) {
    CapturePrintf capture;
    const int e = ac_load_and_process_swli(s.path.c_str(), parmFile, r, nullptr, inten, out ? &out->m : nullptr,
                                           attr, msg, msg ? 1024 : 0);
    log_ = capture.text();
    return e;
  }
  TempDir dir_;
  std::string log_;
};

TEST_F(Reload, EveryTypeGivesTheLiveMapBitForBit) {
  // Queue files keep their peak frames; whole scans are discriminated again, as the acquisition
  // discriminated them, into a 64-frame queue beside the scan in memory. The scan gains are
  // uneven (their product 1.1875) so that the step is the file's and not a default's.
  struct Case {
    const char* kind;
    std::vector<int32_t> types;
  } cases[] = {
      {"tilt",
       {AC_FDA_FAST_AF, AC_FDA_RES_SMOOTH, AC_FDA_RES_CENTROID, AC_FDA_RES_NONE, AC_FDA_RES_FINE_OLD,
        AC_FDA_RES_MEDIUM, AC_FDA_RES_FINE, AC_FDA_RES_HIGH_2G, AC_FDA_TEST1}},
      {"tilt-down", {AC_FDA_RES_MEDIUM}},
      {"gentle",
       {AC_FDA_RES_MEDIUM, AC_FDA_RES_HIGH_2G, AC_FDA_RES_GFDA_NORM, AC_FDA_RES_GFDA_HIGH, AC_FDA_PHASE1,
        AC_FDA_PHASE2, AC_FDA_PHASE3}},
  };
  for (const Case& c : cases) {
    Scan s(dir_, c.kind);
    s.write(0.8f, 1.25f, 0.95f, 1.0f);
    Peaks found;
    fbmat& queue = found.queue;
    datamat& pfn = found.pfn.m;
    shortmat& contrast = found.contrast.m;
    if (s.whole()) {
      ASSERT_EQ(swli_rerun_discriminator(&s.q, 64, &queue, &pfn, &contrast), 0);
    }
    for (int32_t type : c.types) {
      SCOPED_TRACE(std::string(c.kind) + " type " + std::to_string(type));
      swliLoadParms r = settings(type);
      fdaParms p = s.whole() ? live(r, s, queue, &pfn, &contrast) : live(r, s, s.q, &s.pfn, &s.contrast);
      DataOwner want;
      ASSERT_EQ(want.alloc(s.q.window, 0), 0);
      ASSERT_EQ(ac_fda(&p, &want.m), 0);
      DataOwner got;
      ASSERT_EQ(reload(s, &r, &got), 0) << log_;
      ASSERT_EQ(got.m.size, want.m.size);
      EXPECT_EQ(std::memcmp(&got.m.window, &want.m.window, sizeof(windowInfo)), 0);
      EXPECT_TRUE(std::equal(got.m.matrix, got.m.matrix + got.m.size, want.m.matrix));
      // Not an empty answer on both sides.
      EXPECT_GT(std::count_if(want.m.matrix, want.m.matrix + want.m.size, [](int32_t v) { return v < kNoDataMin; }),
                want.m.size * 9 / 10);
      EXPECT_EQ(log_.find("fda discriminator") != std::string::npos, s.whole());
      // The record keeps nothing of the load's own frames.
      EXPECT_EQ(r.fda.pxfbuf.matrix, nullptr);
      EXPECT_EQ(r.fda.ramBuf.matrix, nullptr);
      EXPECT_EQ(r.fda.pfn, nullptr);
    }
  }
}

TEST_F(Reload, FilmsGiveTheLiveMapsBitForBit) {
  // A system characterisation generated from a solid whole scan, live (from the 64-frame queue
  // the discriminator found, with the whole scan in memory) and reloaded: the same file. Then a
  // film over a substrate analysed live and reloaded: the film's whole scan is analysed from its
  // frames without peak frames, and the top and thickness maps come back the same.
  const std::string sysChar = dir_ / "sys.txt", sysLive = dir_ / "sys_live.txt";
  {
    Scan solid(dir_, "solid");
    swliLoadParms r = settings(AC_FDA_RES_TOP_SLICE_NORM);
    r.fda.gen_system_char = 1;
    std::snprintf(r.fda.system_char_file, kFdaTextBytes, "%s", sysLive.c_str());
    Peaks found;
    ASSERT_EQ(swli_rerun_discriminator(&solid.q, 64, &found.queue, &found.pfn.m, &found.contrast.m), 0);
    fdaParms p = live(r, solid, found.queue, &found.pfn.m, &found.contrast.m);
    DataOwner want;
    ASSERT_EQ(want.alloc(solid.q.window, 0), 0);
    ASSERT_EQ(ac_fda(&p, &want.m), 0);
    std::snprintf(r.fda.system_char_file, kFdaTextBytes, "%s", sysChar.c_str());
    DataOwner out;
    ASSERT_EQ(reload(solid, &r, &out), 0) << log_;
    ASSERT_TRUE(u_file_status(sysChar.c_str()));
    EXPECT_EQ(TempDir::read(sysChar), TempDir::read(sysLive));
    EXPECT_TRUE(std::equal(out.m.matrix, out.m.matrix + out.m.size, want.m.matrix));
  }
  Scan s(dir_, "tfilm");
  s.write(1.0f, 1.0f, 1.0f, 1.0f);
  for (int32_t type : {AC_FDA_RES_TOP_SLICE_NORM, AC_FDA_RES_TOP_SLICE_HIGH}) {
    SCOPED_TRACE(type);
    swliLoadParms r = settings(type);
    fdaParms& f = r.fda;
    std::snprintf(f.system_char_file, kFdaTextBytes, "%s", sysChar.c_str());
    f.surfaceType = FILM_THICKNESS;
    f.refractionIndex = 1.45f;
    f.obliquityCorrection = 1.0f;
    f.intensityLocationPercent = 0;
    DataOwner want, wantThick, got, gotThick;
    ASSERT_EQ(want.alloc(s.q.window, 0), 0);
    ASSERT_EQ(wantThick.alloc(s.q.window, -1), 0);
    fdaParms p = live(r, s, s.q, nullptr, nullptr);
    p.thickMat = &wantThick.m;
    ASSERT_EQ(ac_fda(&p, &want.m), 0);
    ASSERT_EQ(gotThick.alloc(s.q.window, -1), 0);
    f.thickMat = &gotThick.m;
    ASSERT_EQ(reload(s, &r, &got), 0) << log_;
    EXPECT_EQ(log_.find("fda discriminator"), std::string::npos);
    ASSERT_EQ(got.m.size, want.m.size);
    EXPECT_TRUE(std::equal(got.m.matrix, got.m.matrix + got.m.size, want.m.matrix));
    EXPECT_TRUE(std::equal(gotThick.m.matrix, gotThick.m.matrix + gotThick.m.size, wantThick.m.matrix));
    EXPECT_GT(std::count_if(wantThick.m.matrix, wantThick.m.matrix + wantThick.m.size,
                            [](int32_t v) { return v > 0 && v < kNoDataMin; }),
              wantThick.m.size / 2);
  }
}

TEST_F(Reload, WholeScansAreDiscriminatedAgainAsTheKernelFinds) {
  // The peak frames and rises of the transcription; the new queue holds, for every pixel, scan
  // frame f in slot f mod 64 for the frames around its peak; "disc.swl" in the dump directory,
  // read by the outside reader, holds the same peak frames.
  Scan s(dir_, "gentle");
  std::vector<int32_t> peak, rise;
  discriminate(s, &peak, &rise);
  Peaks found;
  fbmat& queue = found.queue;
  datamat& pfn = found.pfn.m;
  shortmat& contrast = found.contrast.m;
  ASSERT_EQ(swli_rerun_discriminator(&s.q, 64, &queue, &pfn, &contrast), 0);
  const int64_t n = s.pixels(), plane = int64_t(s.q.stored.width) * s.q.stored.height;
  const auto* all = static_cast<const uint8_t*>(s.q.matrix);
  const auto* slots = static_cast<const uint8_t*>(queue.matrix);
  int64_t wrong = 0;
  for (int64_t i = 0; i < n; ++i) {
    wrong += pfn.matrix[i] != peak[size_t(i)] || contrast.matrix[i] != rise[size_t(i)];
    const int64_t at = (i / s.q.window.width) * s.q.stored.width + i % s.q.window.width;
    for (int32_t f = std::max(2, peak[size_t(i)] - 30); f <= std::min(255, peak[size_t(i)] + 30); ++f)
      wrong += slots[(f % 64) * plane + at] != all[f * plane + at];
  }
  EXPECT_EQ(wrong, 0);
  // Refusals: outputs not empty, no frames, a sample size other than 1 or 2.
  EXPECT_EQ(swli_rerun_discriminator(&s.q, 64, &queue, &pfn, &contrast), ERR_INVALID_PARAM);
  pxfbuf_free(&queue);
  dm_free_data(&pfn);
  dm_free_short(&contrast);
  fbmat none;
  pxfbuf_init(&none);
  EXPECT_EQ(swli_rerun_discriminator(&none, 64, &queue, &pfn, &contrast), ERR_INVALID_PARAM);
  fbmat wide = s.q;
  wide.elem_size = 4;
  EXPECT_EQ(swli_rerun_discriminator(&wide, 64, &queue, &pfn, &contrast), ERR_INVALID_PARAM);
  EXPECT_EQ(queue.matrix, nullptr);

  swliLoadParms r = settings(AC_FDA_RES_NONE);
  r.save_disc_swli = 1;
  r.qsize = 128;
  DataOwner out;
  ASSERT_EQ(reload(s, &r, &out), 0) << log_;
  EXPECT_FALSE(u_file_status("disc.swl"));
  EXPECT_FALSE(u_file_status((dir_ / "disc.swl").c_str()));
  const std::string disc = dir_ / "diag/disc.swl";
  std::ostringstream script;
  script << "import sys; sys.path.insert(0, '" << TS_TEST_DATA << "/../../tools'); import swl_struct as s; "
         << "h, d = s.read('" << disc << "'); print(h['pxfbuf_qsize'], ' '.join(str(v) for v in d['pfn']))";
  std::istringstream read(run_shell("/usr/bin/python3 -c \"" + script.str() + "\""));
  int32_t qsize = 0;
  read >> qsize;
  EXPECT_EQ(qsize, 128);
  std::vector<int32_t> written;
  for (int32_t v; read >> v;) written.push_back(v);
  EXPECT_EQ(written, peak);
}

// The attribute record of a reload, field by field from the file's information and the record;
// the step of the scan from the counts a fringe of QuorRes 2 (131072).
TEST_F(Reload, TheAttributeRecordAndTheStepOfTheFinestResolution) {
  Scan s(dir_, "tilt");
  std::string comment(83, 'c');
  for (size_t k = 0; k < comment.size(); ++k) comment[k] = char('a' + k % 26);
  std::snprintf(s.info.comment, sizeof s.info.comment, "%s", comment.c_str());
  s.info.sys_serial = 70000;
  for (const int32_t source : {1, 3}) {
    SCOPED_TRACE(source);
    s.info.source = source;
    s.write(0.8f, 1.25f, 0.95f, 1.0f);
    swliLoadParms r = settings(AC_FDA_RES_MEDIUM);
    r.fda.QuorRes = 2;
    r.skip_fda = 1;
    DataOwner out;
    dfAttr attr{};
    ASSERT_EQ(reload(s, &r, &out, nullptr, nullptr, nullptr, &attr), 0) << log_;
    EXPECT_EQ(attr.source, source == 1 ? 1 : 0);
    EXPECT_EQ(attr.obliquity_factor, 1.0f);
    EXPECT_EQ(attr.acq_type, 2);
    EXPECT_EQ(attr.phase_res, 2);
    EXPECT_EQ(attr.rem_fringes, 1);
    EXPECT_EQ(attr.fda_res, AC_FDA_RES_MEDIUM);
    EXPECT_EQ(attr.sys_serial2, 70000);
    EXPECT_EQ(attr.sys_serial, int16_t(70000));
    EXPECT_EQ(std::string(attr.comment), comment.substr(0, 81));
    EXPECT_EQ(attr.wavelength_in, s.info.wavelength_mean);
    const float step = 131072.f * float(s.info.sign) * s.info.fringes_per_frame / 0.8f * 1.25f * 0.95f * 1.0f;
    EXPECT_NEAR(r.fda.RamptoPhase, step, 1e-3 * std::fabs(step));
  }
  // A resolution code other than 1 and 2 counts 4096 a fringe, as the films analysis reads it.
  swliLoadParms r = settings(AC_FDA_RES_MEDIUM);
  r.fda.QuorRes = 3;
  r.skip_fda = 1;
  DataOwner out;
  ASSERT_EQ(reload(s, &r, &out), 0) << log_;
  const float step = 4096.f * float(s.info.sign) * s.info.fringes_per_frame / 0.8f * 1.25f * 0.95f * 1.0f;
  EXPECT_NEAR(r.fda.RamptoPhase, step, 1e-3 * std::fabs(step));
}

TEST_F(Reload, RefusalsAndTheirMessages) {
  const std::string p = dir_ / "tilt.swl";
  struct Case {
    const char* what;
    void (*change)(Scan&, swliLoadParms&);
    int err;
    std::string message;  // with %s for the path
  } cases[] = {
      {"an unsupported type", [](Scan&, swliLoadParms& r) { r.fda.fdaType = 2; }, ERR_INVALID_PARAM,
       " Unsupported FDA type 2 "},
      {"a queue of 32 frames",
       [](Scan& s, swliLoadParms&) {
         fbmat q32;
         pxfbuf_init(&q32);
         q32.window = s.q.window, q32.elem_size = 1, q32.elem_res = 8, q32.qsize = 32;
         ASSERT_EQ(pxfbuf_alloc_queue(&q32), 0);
         // Dark frames: only their count matters, but the file gets their bytes.
         for (int k = 0; k < q32.qsize; ++k)
           std::memset(q32.blocks[k], 0, size_t(q32.stored.width) * size_t(q32.stored.height));
         std::swap(q32, s.q);
         s.write(1, 1, 1, 1);
         std::swap(q32, s.q);
         pxfbuf_free(&q32);
       },
       ERR_NOT_A_DATA_FILE, " SWLI data file \"%s\": \n The pxfbuf matrix contains only 32 frames. \n (64 frames required) "},
      {"a phase type without the whole scan", [](Scan&, swliLoadParms& r) { r.fda.fdaType = AC_FDA_PHASE2; },
       ERR_CANT_CALCULATE,
       " SWLI data file \"%s\": \n The pxfbuf matrix does not contain all frames from the scan \n which is required "
       "for FDA Res Phase/TEST2. "},
      {"no piezo gain", [](Scan& s, swliLoadParms&) { s.write(0, 1, 1, 1); }, ERR_PARAM_OUT_OF_RANGE,
       " SWLI data file \"%s\": \n Invalid parameters in file. "},
      {"a piezo gain that is no number", [](Scan& s, swliLoadParms&) { s.write(std::nanf(""), 1, 1, 1); },
       ERR_PARAM_OUT_OF_RANGE, " SWLI data file \"%s\": \n Invalid parameters in file. "},
      {"an infinite piezo gain", [](Scan& s, swliLoadParms&) { s.write(INFINITY, 1, 1, 1); }, ERR_PARAM_OUT_OF_RANGE,
       " SWLI data file \"%s\": \n Invalid parameters in file. "},
      {"a bad sign", [](Scan& s, swliLoadParms&) { s.info.sign = 2, s.write(1, 1, 1, 1); }, ERR_INVALID_PARAM,
       " SWLI data file \"%s\": \n  Sign is 2, should be +1 or -1.  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scan s(dir_, "tilt");
    swliLoadParms r = settings(AC_FDA_RES_MEDIUM);
    c.change(s, r);
    char msg[1024];
    DataOwner out;
    dfAttr attr{};
    attr.fda_res = 99;
    EXPECT_EQ(reload(s, &r, &out, nullptr, msg, nullptr, &attr), c.err);
    char want[1024];
    std::snprintf(want, sizeof want, c.message.c_str(), p.c_str());
    EXPECT_EQ(std::string(msg), want);
    EXPECT_NE(log_.find(std::string("ac_load_and_process_swli: ") + want), std::string::npos);
    // The attribute record is filled on every way out.
    EXPECT_EQ(attr.fda_res, r.fda.fdaType);
    EXPECT_EQ(out.m.matrix, nullptr);
  }
  // A path or a record missing; an output map missing unless the analysis is skipped.
  Scan good(dir_, "tilt");
  swliLoadParms r = settings(AC_FDA_RES_MEDIUM);
  DataOwner out;
  CapturePrintf quiet;
  EXPECT_EQ(ac_load_and_process_swli(nullptr, nullptr, &r, nullptr, nullptr, &out.m, nullptr, nullptr, 0),
            ERR_INVALID_PARAM);
  EXPECT_EQ(ac_load_and_process_swli(p.c_str(), nullptr, nullptr, nullptr, nullptr, &out.m, nullptr, nullptr, 0),
            ERR_INVALID_PARAM);
  EXPECT_EQ(ac_load_and_process_swli(p.c_str(), nullptr, &r, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
            ERR_INVALID_PARAM);
  r.skip_fda = 1;
  EXPECT_EQ(ac_load_and_process_swli(p.c_str(), nullptr, &r, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
}

// The types the load takes, each side of every gap in their list, and the 64-frame queue the
// types that need one must have (a type that works from fewer frames passes with 32).
TEST_F(Reload, TheTypesAndQueueSizesTheLoadTakes) {
  const std::string p = dir_ / "tilt.swl";
  for (int type : {-102, -101, -100, -99, -6, -5, -1, 0, 1, 2, 3, 7, 8, 19, 20, 22, 23}) {
    SCOPED_TRACE(type);
    Scan s(dir_, "tilt");
    swliLoadParms r = settings(type);
    r.skip_fda = 1;
    char msg[1024] = "";
    const int e = reload(s, &r, nullptr, nullptr, msg);
    const bool supported = !(type == -102 || type == -99 || type == -6 || type == 2 || type == 8 || type == 19 || type == 23);
    char unsupported[64];
    std::snprintf(unsupported, sizeof unsupported, " Unsupported FDA type %d ", type);
    if (supported) {
      EXPECT_NE(std::string(msg), unsupported);
    } else {
      EXPECT_EQ(e, ERR_INVALID_PARAM);
      EXPECT_EQ(std::string(msg), unsupported);
    }
  }
  struct Case {
    int frames, type, err;
  } cases[] = {
      {63, AC_FDA_RES_MEDIUM, ERR_NOT_A_DATA_FILE}, {64, AC_FDA_RES_MEDIUM, 0},
      {32, AC_FDA_RES_TOP_SLICE_HIGH, ERR_NOT_A_DATA_FILE}, {32, AC_FDA_RES_GFDA_NORM, 0},
      {32, AC_FDA_RES_GFDA_HIGH, 0}, {32, AC_FDA_TEST2, ERR_CANT_CALCULATE}, {32, AC_FDA_PHASE1, ERR_CANT_CALCULATE},
      {32, AC_FDA_PHASE3, ERR_CANT_CALCULATE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, type " + std::to_string(c.type));
    Scan s(dir_, "tilt");
    ASSERT_GT(s.info.n_frames, 64);
    fbmat shorter;
    pxfbuf_init(&shorter);
    shorter.window = s.q.window, shorter.elem_size = 1, shorter.elem_res = 8, shorter.qsize = c.frames;
    ASSERT_EQ(pxfbuf_alloc_queue(&shorter), 0);
    for (int k = 0; k < shorter.qsize; ++k)
      std::memset(shorter.blocks[k], 0, size_t(shorter.stored.width) * size_t(shorter.stored.height));
    std::swap(shorter, s.q);
    s.write(1, 1, 1, 1);
    std::swap(shorter, s.q);
    pxfbuf_free(&shorter);
    swliLoadParms r = settings(c.type);
    r.skip_fda = 1;
    char msg[1024] = "";
    EXPECT_EQ(reload(s, &r, nullptr, nullptr, msg), c.err) << msg;
    if (c.err == ERR_NOT_A_DATA_FILE) {
      char want[1024];
      std::snprintf(want, sizeof want,
                    " SWLI data file \"%s\": \n The pxfbuf matrix contains only %d frames. \n (64 frames required) ",
                    p.c_str(), c.frames);
      EXPECT_EQ(std::string(msg), want);
    }
  }
}

TEST_F(Reload, PassesParameterFileAndSkippedAnalysis) {
  Scan s(dir_, "tilt");
  s.info.num_disper = 3;
  s.write(1, 1, 1, 1);
  // LoopCount 3: three passes, the average over the second and third, the least of all three;
  // one status report that the analysis starts, none when it is skipped.
  static std::vector<int> reports;
  reports.clear();
  swli_set_status_report([](int number) { reports.push_back(number); });
  {
    swliLoadParms r = settings(AC_FDA_RES_HIGH_2G);
    r.LoopCount = 3;
    DataOwner out;
    ASSERT_EQ(reload(s, &r, &out), 0) << log_;
    EXPECT_EQ(reports, std::vector<int>{2});
    std::vector<double> times;
    double ave = -1, least = -1;
    std::istringstream lines(log_);
    int passes = 0;
    for (std::string line; std::getline(lines, line);) {
      passes += line.rfind("ac_fda Pass ", 0) == 0;
      if (line.rfind("fda time ", 0) == 0) times.push_back(std::stod(line.substr(9)));
      if (line.rfind("Ave Loop Time ", 0) == 0) ave = std::stod(line.substr(14));
      if (line.rfind("Min Loop Time ", 0) == 0) least = std::stod(line.substr(14));
    }
    ASSERT_EQ(passes, 3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(ave, (times[1] + times[2]) / 2, 1e-6);
    EXPECT_NEAR(least, *std::min_element(times.begin(), times.end()), 1e-6);
  }
  // The parameter file's values win over the file's block: its second pass follows the filling.
  {
    const std::string parm = dir_ / "reload.prm";
    TempDir::write(parm, "num_disper 2\nsys_disper 0 0.5\nsys_avg_k0 1 16\nskip_fda 1\n");
    swliLoadParms r = settings(AC_FDA_RES_MEDIUM);
    char msg[1024];
    ASSERT_EQ(reload(s, &r, nullptr, parm.c_str(), msg), 0) << msg;
    EXPECT_EQ(r.fda.num_disper, 2);
    EXPECT_FLOAT_EQ(r.fda.sys_disper[0], 0.5f);
    EXPECT_FLOAT_EQ(r.fda.sys_avg_k0[1], 16.0f);
    EXPECT_EQ(r.fda.sys_disper[1], kNoFloat);
    // Skipped: no analysis, no map, and still the scan's values in the record.
    EXPECT_EQ(log_.find("ac_fda Pass"), std::string::npos);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(r.fda.nframes, 256);
    // A bad line fails the first pass with the reader's message.
    TempDir::write(parm, "qsize 32\n");
    EXPECT_EQ(reload(s, &r, nullptr, parm.c_str(), msg), ERR_INVALID_PARAM);
    EXPECT_NE(std::string(msg).find("qsize = 32 is out of range [64,2048]"), std::string::npos);
    EXPECT_NE(log_.find("ERROR reading swli param first pass\n"), std::string::npos);
  }
  swli_set_status_report(nullptr);
}

TEST_F(Reload, AMaskFileOverridesTheScansMask) {
  // The scan's mask is its left half; the mask file's valid points a block lower right. The map is
  // computed exactly inside the block; the warning and the reading go to the log.
  Scan s(dir_, "tilt");
  const windowInfo& w = s.q.window;
  MaskOwner left(w);
  ASSERT_EQ(left.alloc(), 0);
  left.m.bits = 1;
  std::memset(left.m.matrix, 0, size_t(left.m.size));
  const windowInfo half{w.x, w.y, int16_t(w.width / 2), w.height};
  ASSERT_EQ(mt_set_mask_window(&left.m, &half, 1), 0);
  s.write(1, 1, 1, 1, &left.m);
  const windowInfo block{int16_t(w.x + 20), int16_t(w.y + 10), 12, 15};
  DataOwner file;
  ASSERT_EQ(file.alloc(block, 5), 0);
  const std::string maskFile = dir_ / "mask.dat";
  dfAttr a{};
  a.camera_width = 640, a.camera_height = 480;
  ASSERT_EQ(df_write_data_file(maskFile.c_str(), nullptr, &a, nullptr, &file.m), 0);
  swliLoadParms r = settings(AC_FDA_RES_NONE);
  std::snprintf(r.mask_file, kFdaTextBytes, "%s", maskFile.c_str());
  DataOwner out;
  ASSERT_EQ(reload(s, &r, &out), 0) << log_;
  EXPECT_NE(log_.find("reading mask_file `" + maskFile + "`\n"), std::string::npos);
  EXPECT_NE(log_.find("WARNING: mask data file overrides mask matrix in \"" + maskFile + "\"\n"), std::string::npos);
  int64_t wrong = 0;
  for (int32_t y = 0; y < w.height; ++y)
    for (int32_t x = 0; x < w.width; ++x) {
      const bool in = x + w.x >= block.x && x + w.x < block.x + block.width && y + w.y >= block.y &&
                      y + w.y < block.y + block.height;
      wrong += (out.m.matrix[y * w.width + x] < kNoDataMin) != in;
    }
  EXPECT_EQ(wrong, 0);
  // A mask file reaching outside the scan's window is refused, the windows in the log.
  DataOwner wide;
  ASSERT_EQ(wide.alloc({0, 0, 60, 20}, 5), 0);
  ASSERT_EQ(df_write_data_file(maskFile.c_str(), nullptr, &a, nullptr, &wide.m), 0);
  EXPECT_EQ(reload(s, &r, &out), ERR_WINDOWS_MISMATCHED);
  EXPECT_NE(log_.find("ERROR: Mask data file window is mismatched with pxfbuf window\npxfbuf win x=8 y=4 w=40 h=30\n"
                      "mask_data_mat win x=0 y=0 w=60 h=20\n"),
            std::string::npos);
}

TEST_F(Reload, IntensityFramesReleasedAndNothingLeftOrDeleted) {
  // The caller's frames are released (every block given back by the end), the stack of a queue
  // file holds each queue slot at the frames around the pixel's peak and no intensity elsewhere,
  // and that of a whole scan its frames; with frame differences, 0 equal, 1 rising, 2 falling.
  // The file named by ac_mat_file stays, and only the dump directory gets the diagnostic scans.
  Scan s(dir_, "tilt");
  Scan whole(dir_, "gentle");
  const std::string keep = dir_ / "frames.dat";
  TempDir::write(keep, "frames");
  CountingAllocator counting;
  {
    AcOwner inten;
    inten.m.window = {0, 0, 8, 8};
    inten.m.n_frames = 5;
    ASSERT_EQ(inten.alloc(), 0);
    swliLoadParms r = settings(AC_FDA_RES_NONE);
    r.remove_fringes = 0;
    std::snprintf(r.ac_mat_file, kFdaTextBytes, "%s", keep.c_str());
    DataOwner out;
    ASSERT_EQ(reload(s, &r, &out, nullptr, nullptr, &inten.m), 0) << log_;
    EXPECT_NE(log_.find("ZEROING AC_MAT 5\n"), std::string::npos);
    ASSERT_EQ(inten.m.n_frames, 256);
    EXPECT_EQ(inten.m.range, 255);
    const int64_t n = s.pixels(), plane = int64_t(s.q.stored.width) * s.q.stored.height;
    const auto* slots = static_cast<const uint8_t*>(s.q.matrix);
    int64_t wrong = 0;
    for (int64_t i = 0; i < n; ++i) {
      const int32_t p = std::max(s.pfn.matrix[i], 32);
      const int64_t at = (i / s.q.window.width) * s.q.stored.width + i % s.q.window.width;
      for (int32_t f = 0; f < 256; ++f) {
        const uint16_t want = f >= p - 32 && f < p + 32 ? slots[(f % 64) * plane + at] : 0xFFFF;
        wrong += inten.m.matrix[f * n + i] != want;
      }
    }
    EXPECT_EQ(wrong, 0);

    r = settings(AC_FDA_RES_NONE);
    r.remove_fringes = 0;
    r.inten_cntrl = 1;
    r.repair_signal = 1;
    r.qsize = 256;  // the queue in force the whole scan, which the repair takes
    ASSERT_EQ(reload(whole, &r, &out, nullptr, nullptr, &inten.m), 0) << log_;
    ASSERT_EQ(inten.m.n_frames, 255);
    EXPECT_EQ(inten.m.range, 2);
    const int64_t wn = whole.pixels(), wplane = int64_t(whole.q.stored.width) * whole.q.stored.height;
    const auto* all = static_cast<const uint8_t*>(whole.q.matrix);
    wrong = 0;
    for (int64_t i = 0; i < wn; ++i) {
      const int64_t at = (i / whole.q.window.width) * whole.q.stored.width + i % whole.q.window.width;
      for (int32_t f = 0; f < 255; ++f) {
        const int a = all[f * wplane + at], b = all[(f + 1) * wplane + at];
        wrong += inten.m.matrix[f * wn + i] != (a == b ? 0 : a < b ? 1 : 2);
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(ac_fda(nullptr, nullptr), 0);
  }
  EXPECT_EQ(counting.live_blocks(), 0u);
  EXPECT_EQ(TempDir::read(keep), "frames");
  EXPECT_EQ(TempDir::entries_of(dir_ / "diag"), std::vector<std::string>{"repaired.swl"});
}

// A reload that skips the analysis still finishes the intensity frames: those outside the scan's
// mask are no intensity (0xFFFF), the others as the unmasked reload gives them.
TEST_F(Reload, SkippingTheAnalysisStillMasksTheIntensityFrames) {
  Scan s(dir_, "tilt");
  const windowInfo& w = s.q.window;
  MaskOwner left(w);
  ASSERT_EQ(left.alloc(), 0);
  left.m.bits = 1;
  std::memset(left.m.matrix, 0, size_t(left.m.size));
  const windowInfo half{w.x, w.y, int16_t(w.width / 2), w.height};
  ASSERT_EQ(mt_set_mask_window(&left.m, &half, 1), 0);
  s.write(1, 1, 1, 1, &left.m);
  AcOwner plain, masked;
  for (int m : {0, 1}) {
    swliLoadParms r = settings(AC_FDA_RES_NONE);
    r.remove_fringes = 0;
    r.skip_fda = 1;
    r.mask_ac_mat = m;
    DataOwner out;
    ASSERT_EQ(reload(s, &r, &out, nullptr, nullptr, m ? &masked.m : &plain.m), 0) << log_;
  }
  ASSERT_EQ(masked.m.n_frames, plain.m.n_frames);
  ASSERT_GT(masked.m.n_frames, 0);
  const int64_t n = s.pixels();
  int64_t wrong = 0, kept = 0;
  for (int32_t f = 0; f < masked.m.n_frames; ++f)
    for (int64_t i = 0; i < n; ++i) {
      const bool in = i % w.width < w.width / 2;
      const uint16_t v = masked.m.matrix[f * n + i];
      wrong += v != (in ? plain.m.matrix[f * n + i] : uint16_t(0xFFFF));
      kept += in && v != 0xFFFF;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(kept, 0) << "the frames inside the mask hold intensities";
}

// The intensity stack of a whole 12-bit scan: every sample as the scan holds it, and the range
// of two-byte frames, 65535.
TEST_F(Reload, AWholeTwelveBitScansStackKeepsItsSamples) {
  Scan s(dir_, "gentle12");
  ASSERT_EQ(s.q.elem_size, 2);
  AcOwner inten;
  swliLoadParms r = settings(AC_FDA_RES_NONE);
  r.remove_fringes = 0;
  r.skip_fda = 1;
  r.qsize = s.info.n_frames;
  DataOwner out;
  ASSERT_EQ(reload(s, &r, &out, nullptr, nullptr, &inten.m), 0) << log_;
  EXPECT_EQ(inten.m.range, 65535);
  ASSERT_EQ(inten.m.n_frames, s.info.n_frames);
  const int64_t n = s.pixels(), plane = int64_t(s.q.stored.width) * s.q.stored.height;
  int64_t wrong = 0;
  for (int32_t f = 0; f < inten.m.n_frames; ++f)
    for (int64_t i = 0; i < n; ++i) {
      const int64_t at = (i / s.q.window.width) * s.q.stored.width + i % s.q.window.width;
      const uint16_t* frame = s.q.separate_blocks ? static_cast<const uint16_t*>(s.q.blocks[f])
                                                  : static_cast<const uint16_t*>(s.q.matrix) + f * plane;
      wrong += inten.m.matrix[f * n + i] != frame[at];
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

}  // namespace white_light_reload_test
