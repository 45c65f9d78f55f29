// The environment test of an application on the simulated profiler, its reference vibrating
// before vertical fringes: the spectrum's peak at the vibration's frequency with its amplitude,
// the spectrum equal to numpy's FFT of the noise curve written to "error.txt", both files as
// numpy.loadtxt reads them, the strip, a script's run without gain control or set-up message,
// the instrument put back on every way out, and stored scans of 128 and 100 frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/white_light/swl_file.h"
#include "app/engine/app2.h"
#include "app/script/app_script_interface.h"
#include "app/script/app_script_runners.h"
#include "cells/diagnostics/environ_test_dc.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_rig.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "script/session.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_pc.h"
#include "environment_rig.h"
#include "param_cells.h"
#include "test_data.h"

using namespace environment_rig;

namespace {

// numpy's spectrum of the second column of a "time value" file at the rate: N, then its points.
std::vector<flt_pnt2> numpy_spectrum(const std::string& path, double rate, int* N) {
  std::istringstream out(run_shell("/usr/bin/python3 " + std::string(TS_TOOLS_DIR) +
                                   "/environment_spectrum_reference.py " + path + " " + std::to_string(rate)));
  std::vector<flt_pnt2> s;
  *N = 0;
  out >> *N;
  for (double x, y; out >> x >> y;) s.push_back({float(x), float(y)});
  return s;
}

// A file read by numpy.loadtxt, as "rows x y x y ...".
std::vector<double> loadtxt(const std::string& path) {
  std::istringstream out(run_shell("/usr/bin/python3 -c \"import numpy as np\na = np.loadtxt('" + path +
                                   "', ndmin=2)\nprint(a.shape[0], a.shape[1], ' '.join(repr(float(v)) for v in a.ravel()))\""));
  std::vector<double> v;
  for (double d; out >> d;) v.push_back(d);
  return v;
}

void expect_file_equals(const std::string& path, const flt_pnt2_ary& curve) {
  const std::vector<double> v = loadtxt(path);
  ASSERT_GE(v.size(), 2u) << path;
  ASSERT_EQ(int(v[0]), curve.count) << path;
  ASSERT_EQ(int(v[1]), 2) << path;
  for (int i = 0; i < curve.count; ++i) {
    EXPECT_NEAR(v[size_t(2 + 2 * i)], curve.items[i].x, 1e-5 * std::fabs(curve.items[i].x) + 1e-30) << path << i;
    EXPECT_NEAR(v[size_t(3 + 2 * i)], curve.items[i].y, 1e-5 * std::fabs(curve.items[i].y) + 1e-30) << path << i;
  }
}

}  // namespace

// A short run: the noise curve of 512 points at the camera's rate, its spectrum peaking at the
// vibration's bin (plotted at k rate / 511) with the vibration's height amplitude within 2 %,
// the spectrum numpy's FFT of the curve in "error.txt", and both files the curves.
TEST(EnvironmentTest, SpectrumPeaksAtTheVibration) {
  CapturePrintf cap;
  TempWorkingDir here;
  Rig r;
  r.cell->measEnviron();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  ASSERT_EQ(r.cell->envirNoiseInfoValid(), 1);
  ASSERT_EQ(r.cell->ampFreqInfoValid(), 1);
  const flt_pnt2_ary& noise = r.cell->noiseCurve();
  const flt_pnt2_ary& spectrum = r.cell->spectrumCurve();
  ASSERT_EQ(noise.count, 512);
  EXPECT_NEAR(noise.items[511].x, 511 / kRate, 1e-4);
  ASSERT_EQ(spectrum.count, 256);
  int peak = 0;
  for (int k = 1; k < spectrum.count; ++k)
    if (spectrum.items[k].y > spectrum.items[peak].y) peak = k;
  EXPECT_EQ(peak, kBin);
  EXPECT_NEAR(spectrum.items[peak].x, kBin * kRate / 511, 1e-4);
  const double nm = kAmplitude * r.world.wavelength / (4 * M_PI) * 1e9;
  EXPECT_NEAR(spectrum.items[peak].y, nm, 0.02 * nm);

  int N = 0;
  const std::vector<flt_pnt2> want = numpy_spectrum("error.txt", kRate, &N);
  ASSERT_EQ(N, 512);
  ASSERT_EQ(want.size(), 256u);
  for (int k = 0; k < 256; ++k) {
    EXPECT_NEAR(spectrum.items[k].x, want[size_t(k)].x, 1e-4) << k;
    EXPECT_NEAR(spectrum.items[k].y, want[size_t(k)].y, 2e-4 * nm) << k;
  }
  expect_file_equals("error.txt", noise);
  expect_file_equals("vibes.txt", spectrum);
  // The plots take the curves.
  rt::OrdCltn* kids = r.cell->children();
  ASSERT_EQ(kids->size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    auto* plot = static_cast<D2PlotDC*>(kids->at(int(i)));
    plot->requestData();
    EXPECT_EQ(plot->dataValid(), 1) << plot->labelSTR();
    ASSERT_EQ(plot->vectorCltn().size(), 1u);
    EXPECT_EQ(plot->vectorCltn()[0].count, i == 0 ? 512 : 256);
  }
  EXPECT_STREQ(static_cast<DataCell*>(kids->at(0))->labelSTR(), "Environmental Noise");
  EXPECT_STREQ(static_cast<DataCell*>(kids->at(1))->labelSTR(), "Amplitude vs Frequency");
}

// The strip: the camera's middle 10 rows, its width up to 1024 columns, more centred.
TEST(EnvironmentTest, StripGeometry) {
  struct Case {
    int w, h;
    windowInfo want;
  } cases[] = {{640, 480, {0, 235, 640, 10}}, {1280, 1024, {128, 507, 1024, 10}}, {1024, 768, {0, 379, 1024, 10}},
               {1025, 11, {0, 0, 1024, 10}}};
  for (const Case& c : cases) {
    const windowInfo s = EnvironTestDC::cameraStrip(c.w, c.h);
    EXPECT_EQ(s.x, c.want.x) << c.w;
    EXPECT_EQ(s.y, c.want.y) << c.w;
    EXPECT_EQ(s.width, c.want.width) << c.w;
    EXPECT_EQ(s.height, c.want.height) << c.w;
  }
  const windowInfo s = EnvironTestDC::scanStrip({20, 30, 300, 41});
  EXPECT_EQ(s.x, 20);
  EXPECT_EQ(s.y, 45);
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 10);
}

// Every way out puts back the light level, the record's ramp and subsampling, the joystick and
// live video: a test that runs, the set-up message left with Escape, a camera mode of 4 bytes a
// pixel, a pattern of too few fringes, and no instrument at all. The grab sees the joystick
// pushed off and live video stopped; a failure leaves both curves invalid and says why.
TEST(EnvironmentTest, InstrumentRestoredOnEveryExit) {
  struct Case {
    const char* name;
    int32_t message;
    bool grabbed;
  } cases[] = {{"a run", 0, true},
               {"Escape at the set-up message", 916, false},
               {"a camera mode of 4 bytes", 650, false},
               {"too few fringes", 774, true},
               {"no instrument", 781, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    TempWorkingDir here;
    Rig r;
    const std::string name = c.name;
    if (name == "Escape at the set-up message") r.user.escape = true;
    const int slot = r.si->acqModeSlot;
    const int32_t bytes = r.si->modeParams[6 + slot];
    if (name == "a camera mode of 4 bytes") r.si->modeParams[6 + slot] = 4;
    if (name == "too few fringes") r.world.carrier_fringes = 2;
    if (name == "no instrument") r.app->instrHardware(nullptr);
    r.si->rampIndex = 3;
    r.si->acqSubsample = 2, r.si->liveSubsample = 2;
    const int level = r.level();
    const int mode = r.si->cameras[r.si->current_camera].llc_mode;
    // The program always shows some cursor; run alone, this test would start with none, and a
    // pop back to none leaves the busy one up.
    Cursor::currentCursor(Cursor::builtin(Cursor::kArrow));
    Cursor* const cursorBefore = Cursor::current();
    r.cell->measEnviron();
    EXPECT_EQ(Cursor::current(), cursorBefore) << "the busy cursor is taken down on every exit";
    r.si->modeParams[6 + slot] = bytes;
    EXPECT_EQ(r.app->errorNum(), c.message) << cap.text();
    EXPECT_EQ(userAbortFlag, c.message ? 1 : 0);
    EXPECT_EQ(r.cell->envirNoiseInfoValid(), c.message ? 0 : 1);
    EXPECT_EQ(r.cell->ampFreqInfoValid(), c.message ? 0 : 1);
    EXPECT_EQ(r.level(), level);
    EXPECT_EQ(r.si->cameras[r.si->current_camera].llc_mode, mode);
    EXPECT_EQ(r.si->rampIndex, 3);
    EXPECT_EQ(r.si->acqSubsample, 2);
    EXPECT_EQ(r.si->liveSubsample, 2);
    EXPECT_EQ(r.mc.joystick_top, -1);
    EXPECT_EQ(r.si->acqRunning, 1);
    if (c.grabbed) {
      EXPECT_EQ(r.user.joystickDepthAtGrab, 0);
      EXPECT_EQ(r.user.cursorAtGrab, Cursor::waitCursor()) << "the grab shows the busy cursor";
      EXPECT_EQ(r.user.liveAtGrab, 0);
      ASSERT_EQ(r.user.shown.size(), 2u);
      EXPECT_EQ(r.user.shown[0], " Set up with 5 to 20 vertical fringes. ");
      EXPECT_EQ(r.user.shown[1], " GRABBING 512 CAMERA FRAMES (17.1 sec) - DO NOT TOUCH INSTRUMENT ");
    }
    if (c.message) {
      EXPECT_EQ(access("error.txt", F_OK), -1) << "no file from a failed test";
      userAbortFlag = 0;
    }
  }
}

// A script's run: no gain control (the grab sees the level the application's percentage asks
// for) and no set-up message; the attended run's gain control changes the level.
TEST(EnvironmentTest, ScriptRunWithoutGainControlOrSetUpMessage) {
  int attendedLevel = -1, asked = -1;
  for (bool script : {false, true}) {
    SCOPED_TRACE(script);
    CapturePrintf cap;
    TempWorkingDir here;
    Rig r;
    // Far too bright for the gain control's target: it has to lower the light.
    r.world.light = 1.0, r.world.a = 3000, r.world.b = 1000;
    r.app->lightLevelPct(100);
    int counts = 0;
    ASSERT_EQ(ac_llc_value_to_counts(r.si, 255 - 2.55 * 100, 0, 255, &counts), 0);
    asked = counts;
    if (script) {
      std::ofstream("run.scr") << "10 clickon(getid(\"Results/Environment Test/Buttons/Measure Environment\"))\n";
      bi_host host{};
      host.app_call = &app_script_call;
      bi_set_host(&host);
      char text[256] = "";
      EXPECT_EQ(tqs_run_script(r.app, "run.scr", 0, nullptr, nullptr, text, sizeof text), 1) << text;
      bi_set_host(nullptr);
      EXPECT_TRUE(r.user.shown.size() == 1 && r.user.shown[0].find(" GRABBING 512") == 0)
          << (r.user.shown.empty() ? "" : r.user.shown[0]);
      EXPECT_EQ(r.user.levelAtGrab, asked);
    } else {
      r.cell->measEnviron();
      ASSERT_EQ(r.user.shown.size(), 2u);
      attendedLevel = r.user.levelAtGrab;
    }
    EXPECT_EQ(r.cell->ampFreqInfoValid(), 1) << r.app->errorNum() << " " << cap.text();
  }
  EXPECT_NE(attendedLevel, asked) << "the attended run's gain control had nothing to do";
}

namespace {

// A scan file of `frames` frames of width x 40 pixels: 12 vertical fringes shifted by a vibration
// of kScanBin cycles in 128 frames and by `ramp` fringes a frame, at full contrast on the frames
// `first` to `last` and a tenth of it on the others; the peak-frame map all at frame 60.
constexpr int kScanBin = 16;
void write_scan(const std::string& path, int frames, int width, double ramp = 0, int first = 0, int last = 1 << 30) {
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = 2, fb.elem_res = 12;
  const windowInfo w{0, 0, int16_t(width), 40};
  ASSERT_EQ(dm_resize_fbmat(&fb, &w, frames, 0), 0);
  std::vector<void*> rows(40);
  for (int f = 0; f < frames; ++f) {
    mt_get_fb_rows(&fb, &w, f, rows.data());
    const double delta = kAmplitude * std::sin(2 * M_PI * kScanBin * f / 128.0) + 2 * M_PI * ramp * f;
    const double b = f >= first && f <= last ? 1000 : 100;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < width; ++x)
        static_cast<uint16_t*>(rows[size_t(y)])[x] =
            uint16_t(std::lround(1500 + b * std::cos(2 * M_PI * 12 * x / width - delta)));
  }
  datamat pfn{};
  dm_init_data(&pfn);
  ASSERT_EQ(dm_resize_data(&pfn, &w, 0), 0);
  for (int i = 0; i < width * 40; ++i) pfn.matrix[i] = 60;
  swinfo sw{};
  sw.type = 1;
  swliInfo info{};
  info.wavelength_mean = 600e-9f;
  info.n_frames = frames;
  info.fringes_per_frame = float(ramp);
  EXPECT_EQ(ac_swli_write_data_file(path.c_str(), &sw, &info, &fb, &pfn, nullptr, nullptr, nullptr), 0);
  dm_free_fbmat(&fb);
  dm_free_data(&pfn);
}

}  // namespace

// Stored scans: 128 frames are analysed (the spectrum of 64 points spaced rate / 127 peaks at the
// vibration's bin), 100 are not enough; a scan wider than the column sums is refused; no path is
// an internal error.
TEST(EnvironmentTest, ScanFiles) {
  CapturePrintf cap;
  TempWorkingDir here;
  Rig r;
  const double rate = r.cell->swliRateCell()->number();
  ASSERT_NEAR(rate, 210.8, 1e-9);
  struct Case {
    int frames, width;
    const char* message;
  } cases[] = {{128, 256, nullptr}, {100, 256, " Not enough data. "}, {128, 2100, " Error. Invalid Parameter. "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    write_scan("scan.swl", c.frames, c.width);
    rt::CharString* m = r.cell->analyzeSwli("scan.swl");
    EXPECT_STREQ(m ? m->str() : nullptr, c.message) << cap.text();
    if (m) m->free();
    EXPECT_EQ(r.cell->ampFreqInfoValid(), c.message ? 0 : 1);
    if (c.message) continue;
    const flt_pnt2_ary& s = r.cell->spectrumCurve();
    ASSERT_EQ(s.count, 64);
    EXPECT_NEAR(s.items[1].x, rate / 127, 1e-4);
    int peak = 0;
    for (int k = 1; k < s.count; ++k)
      if (s.items[k].y > s.items[peak].y) peak = k;
    EXPECT_EQ(peak, kScanBin);
  }
  rt::CharString* m = r.cell->analyzeSwli("");
  EXPECT_STREQ(m ? m->str() : "", " Internal error ");
  if (m) m->free();
}

// "SWLI Static:" off and "Remove Line:" off: the scan's phase ramp of 0.1 fringe a frame comes
// out and only the well modulated middle stays: of the frames 50 to 250 that carry fringes, 90 to 210, with zero mean
// and no more left of the ramp (30 nm a frame) than the vibration's swing.
TEST(EnvironmentTest, AScanLosesItsPhaseRampAndItsPoorlyModulatedEnds) {
  CapturePrintf cap;
  TempWorkingDir here;
  Rig r;
  r.cell->swliStaticCell()->state(0);
  r.cell->removeLineCell()->state(0);  // no straight line to hide a ramp left behind
  const double rate = r.cell->swliRateCell()->number();
  write_scan("ramp.swl", 300, 256, 0.1, 50, 250);
  rt::CharString* m = r.cell->analyzeSwli("ramp.swl");
  EXPECT_EQ(m, nullptr) << m->str() << cap.text();
  if (m) m->free();
  ASSERT_EQ(r.cell->envirNoiseInfoValid(), 1);
  const flt_pnt2_ary& t = r.cell->noiseCurve();
  ASSERT_EQ(t.count, 121);
  EXPECT_NEAR(t.items[0].x, 90 / rate, 1e-5);
  EXPECT_NEAR(t.items[120].x, 210 / rate, 1e-5);
  double sum = 0, worst = 0;
  for (int i = 0; i < t.count; ++i) sum += t.items[i].y, worst = std::max(worst, std::fabs(double(t.items[i].y)));
  const double swing = kAmplitude * 600e-9 / (4 * M_PI) * 1e9;
  EXPECT_NEAR(sum / t.count, 0, 0.01 * swing);
  EXPECT_LT(worst, 1.5 * swing);
  EXPECT_GT(worst, 0.5 * swing);
  EXPECT_EQ(r.cell->spectrumCurve().count, 64);
}
