// A scan of a window in the parallel-window application kept by its acquisition-data cell, as the
// user reaches it: the test calibration pixel's trace in a window, and the script's keywords that
// save the stored frames and analyse them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/script_run.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "kvl_instrument.h"
#include "kvl_scenes.h"
#include "masks/point_f.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "views/params/bool_pc.h"

namespace kvl_pwin_trace_e2e_test {

// The trace, open in a window, shows the test calibration pixel in every frame of the scan; the
// script's saveftpsi writes the frames from the acquisition-data cell, where numpy reads the same
// values; the script's analyzeftpsi replays them into a front surface that is the window's; and a
// second acquisition is none of this application's.
TEST(KvlPWinE2e, TheKeptScanReachesTheTraceAndTheScripts) {
  KvlInstrument k(0, "KVLPWinApp");
  ASSERT_NE(k.app, nullptr);
  App *app = k.app;
  // An 8 mm window of index 1.5 with tilted faces, the front with 30 nm of power at the edge.
  SimFtpsiScene s;
  ASSERT_NO_FATAL_FAILURE(window_scene(k, 8e-3, 1.5, &s));
  s.h[1][1] = 0.5e-9, s.h[2][2] = -0.4e-9;
  s.h[1][3] = 30e-9 / (0.25 * (double(s.width) * s.width + double(s.height) * s.height));
  light_cavity(k.rig.world, s);
  k.rig.world.a = 12, k.rig.world.b = 8;
  ASSERT_NO_FATAL_FAILURE(play_scan(k, app));

  auto *keep = dynamic_cast<BoolPC *>(app->lookupCell("APP/D_WM_PRE_EXTRACT_DATA/P_KEEP_WM_ACQ_DIAG_DATA"));
  ASSERT_NE(keep, nullptr);
  keep->state(1);
  auto *tstCell = dynamic_cast<PtTraceDC *>(app->lookupCell("APP/D_TEST_PIX_HIST_TRACE"));
  ASSERT_NE(tstCell, nullptr);
  rt::Object *window = rt::make<rt::Object>();
  tstCell->rt::Object::addDependent(window);
  measure_quietly(k);
  tstCell->rt::Object::removeDependent(window);
  window->free();
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << "\n" << k.cap.text();
  ASSERT_EQ(app->cnMatValid(0), 1);

  // The trace: the pixel's value in each frame the store kept of the scan.
  auto *store = dynamic_cast<PreExtWmDataMgr *>(k.app->getAcqPreExtDataMgr());
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->isFbMatValid(), 1);
  EXPECT_EQ(tstCell->dataValid(), 1);
  auto *shown = static_cast<flt_pnt2_ary *>(tstCell->getTraceInfoAt(0));
  auto *at = dynamic_cast<PointF *>(tstCell->getTraceCoordAt(0));
  ASSERT_TRUE(shown && at);
  const int px = int(at->x()), py = int(at->y());
  const std::vector<float> frames = frames_at(*store->getFbMatRef(), px, py);
  ASSERT_EQ(size_t(shown->count), frames.size());
  EXPECT_GE(frames.size(), size_t(8));
  for (size_t b = 0; b < frames.size(); ++b)
    EXPECT_EQ(shown->items[b].y, frames[b]) << "bucket " << b;

  // The script's save, as numpy reads the file.
  TempDir dir;
  const std::string saved = dir / "window.ftpsi";
  EXPECT_EQ(run_script_lines(app, "10 saveftpsi(0, \"" + saved + "\")\n20 analyzeftpsi(1)\n"),
            "200:\nInvalid analyze target\n");
  const std::string reader = dir / "pixel.py";
  std::ofstream(reader) << "import sys\nsys.path.insert(0, sys.argv[1])\nimport wm_acq_data_file as w\n"
                           "d = w.read(sys.argv[2])\nx0, y0, _, _ = d['window']\n"
                           "print(' '.join(str(int(v)) for v in d['frames'][:, int(sys.argv[4]) - y0, "
                           "int(sys.argv[3]) - x0]))\n";
  std::istringstream values(run_shell("/usr/bin/python3 " + reader + " " + TS_TOOLS_DIR + " " + saved + " " +
                                      std::to_string(px) + " " + std::to_string(py)));
  std::vector<float> filed;
  for (int v; values >> v;)
    filed.push_back(float(v));
  ASSERT_EQ(filed.size(), size_t(shown->count));
  for (size_t b = 0; b < filed.size(); ++b)
    EXPECT_EQ(shown->items[b].y, filed[b]) << "bucket " << b;

  // The replay of the kept frames: the front surface less the window's front (counts), and the
  // front surface alone, each without piston and tilt.
  app->setCnMatValidIndex(0, 0);
  EXPECT_EQ(run_script_lines(app, "10 analyzeftpsi(0)\n"), "");
  ASSERT_EQ(app->cnMatValid(0), 1) << k.cap.text();
  const datamat &m = *app->cnmatPtr(0);
  std::vector<double> xs, ys, front, off;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x)
      if (const int32_t v = m.matrix[size_t(y) * size_t(m.window.width) + size_t(x)]; v != kNoData) {
        const int cx = m.window.x + x, cy = m.window.y + y;
        xs.push_back(cx), ys.push_back(cy), front.push_back(v);
        off.push_back(v + cavity_counts(s, 0, 1, cx, cy));
      }
  EXPECT_GT(front.size(), size_t(m.window.width) * size_t(m.window.height) * 9 / 10) << "the field measured";
  kvl_detilt(xs, ys, front);
  kvl_detilt(xs, ys, off);
  auto largest = [](const std::vector<double> &v) {
    double w = 0;
    for (double d : v)
      w = std::max(w, std::fabs(d));
    return w;
  };
  EXPECT_GT(largest(front), 100) << "the front's power is there to be measured";
  // The other cavities' side lobes leak a few counts into it.
  EXPECT_LT(largest(off), 30) << largest(off) << " of " << largest(front);
}

}  // namespace kvl_pwin_trace_e2e_test
