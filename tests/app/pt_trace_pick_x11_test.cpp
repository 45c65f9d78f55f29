// The point trace and the peak pick of the custom-cavity application on a real X server (a private
// Xvfb), tried as a new user would: the application opened on the desktop with diagnostics on, an
// acquisition written by numpy (tools/wm_acq_data_file.py) loaded through "Load Acq Data", the
// intensity map's filled plot in point-trace mode and the point trace's window with its trace, FFT
// and OPD spectrum plots. A real click (xdotool) on the map places the point: the trace and FFT
// plots on the screen show numpy's pixel sequence and spectrum where the plot maps them; a real
// click on the OPD spectrum's peak sets "Peak Location:" to numpy's refined peak.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/views/app_vw.h"
#include "app_build.h"
#include "applications/app_families.h"
#include "applications/multi_surface/pre_ext_wm_data_dc.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "demo_windows.h"
#include "desktop_on_x.h"
#include "masks/point_f.h"
#include "model/startup/startup_options.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/x11_window_fixture.h"
#include "views/number/num_vw.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/profile_plot_vw.h"
#include "wm_acq_reference.h"

namespace {

using plottest::rgb_of;

class PeakPickOnX : public gptest::X11Fixture<DesktopOnX, 1024, 768> {};

using wmref::tool;
using wmref::values_after;

// A plot window on the screen and the plot library's linear map of its drawing surface onto the
// plot area's pixels, y up.
struct PlotArea {
  int lx, ly, W, H;
  flt_pnt2 ll, ur;
  explicit PlotArea(D2PlotVw* v) {
    GraphicLayer* l = v->plotLayer();
    lx = l->outsideLeft(), ly = l->outsideTop();
    W = pt_x(l->extent()), H = pt_y(l->extent());
    ll = v->vdcLowerLeft(), ur = v->vdcUpperRight();
  }
  double col(double x) const { return (x - ll.x) * W / (ur.x - ll.x); }
  double row(double y) const { return H - 1 - (y - ll.y) * H / (ur.y - ll.y); }
};

// The points of a curve whose place on the screen holds no pixel of the curve's colour (one pixel
// either way, two up or down); points on the plot area's edges are not judged.
int points_off_curve(const xvfb::Xwd& shot, const PlotArea& a, uint32_t colour, const std::vector<double>& xs,
                     const std::vector<double>& ys, int* judged) {
  int off = 0;
  *judged = 0;
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    const int c = int(std::floor(a.col(xs[i]))), r = int(std::floor(a.row(ys[i])));
    if (c < 2 || c > a.W - 3 || r < 2 || r > a.H - 3) continue;
    ++*judged;
    bool seen = false;
    for (int y = r - 2; y <= r + 2 && !seen; ++y)
      for (int x = c - 1; x <= c + 1 && !seen; ++x) seen = shot.at(a.lx + x, a.ly + y) == colour;
    off += !seen;
  }
  return off;
}

D2PlotVw* plot_on(AppVw* window, const char* data, const char* plot) {
  StdVw* shown = demowin::window_on(window, data);
  return shown ? dynamic_cast<D2PlotVw*>(demowin::window_on(shown, plot)) : nullptr;
}

TEST_F(PeakPickOnX, AClickedPointGivesTheTraceAndItsSpectraAndAClickOnTheOpdPeakSetsThePeakLocation) {
  Options options;
  // Started with diagnostics (-z): the point trace is offered in the data-set menus.
  startupSettings.diagnosticsEnabled = 1;
  TempDir dir;
  const std::string file = dir / "scan.ftpsi";
  run_shell(tool() + "write " + file + " 400 50");
  App* made = build("KVLCustomCavApp");
  auto* app = dynamic_cast<KVLCustomCavApp*>(made);
  ASSERT_NE(app, nullptr);
  desk_->show();
  desk_->newApp(app);
  // A new application keeps its cells from processing until the user's next operation.
  userAbortFlag = 0;
  AppVw* window = desk_->appViewForModel(app);
  ASSERT_NE(window, nullptr);
  window->outsideOrigin(pt_make(0, 0));
  window->outsideExtent(pt_make(1020, 760));
  AppVwCfg* cfg = window->config();

  // The intensity map's window with its filled plot in point-trace mode, and the point trace's
  // window with its three plots, chosen from the menus.
  gp_backgroundModeFlag = 1;
  auto* map = static_cast<DataVwCfg*>(
      demowin::choose(cfg, cfg->dataViewMenuCltn(), "D_IY_MAT", pt_make(10, 30), pt_make(340, 330)));
  ASSERT_NE(map, nullptr);
  auto* filled = dynamic_cast<FcPlotVwCfg*>(
      demowin::choose(map, map->plotMenuCltn(), "D_FC_PLOT", pt_make(10, 10), pt_make(310, 280)));
  ASSERT_NE(filled, nullptr);
  filled->sliceMode(10)->zoomOn(1);
  auto* traces = static_cast<DataVwCfg*>(
      demowin::choose(cfg, cfg->dataViewMenuCltn(), "D_PT_HIST_TRACE", pt_make(360, 30), pt_make(650, 720)));
  ASSERT_NE(traces, nullptr);
  const char* kPlots[3] = {"D_PIX_TRACE_PLOT", "D_PIX_TRACE_FFT_SPECT", "D_PIX_TRACE_OPD_SPECT"};
  for (int k = 0; k < 3; ++k)
    ASSERT_NE(demowin::choose(traces, traces->plotMenuCltn(), kPlots[k], pt_make(10, int16_t(10 + 230 * k)),
                              pt_make(620, 220)),
              nullptr)
        << kPlots[k];
  // The acquisition data's window with the "Get Peak Loc" button and the "Peak Location:" box.
  auto* acq = static_cast<DataVwCfg*>(demowin::choose(cfg, cfg->dataViewMenuCltn(), "D_WM_PRE_EXTRACT_DATA",
                                                      pt_make(10, 370), pt_make(340, 350)));
  ASSERT_NE(acq, nullptr);
  ASSERT_NE(demowin::choose(acq, acq->actuatorMenuCltn(), "B_GET_PEAK_LOC", pt_make(20, 40), pt_make(0, 0)), nullptr);
  ASSERT_NE(demowin::choose(acq, acq->paramMenuCltn(), "P_GEN_PEAK_LOC", pt_make(20, 120), pt_make(0, 0)), nullptr);
  gp_backgroundModeFlag = 0;
  // No camera calibration has written a pedestal for this camera: the data go uncorrected.
  auto* intens = dynamic_cast<BoolPC*>(app->lookupCell("APP/P_CAPTURE/P_INTENS_CORRECTION"));
  ASSERT_NE(intens, nullptr);
  intens->state(0);
  // The trace of the loaded frames ("Acq Data Win"), as the camera saw them: no correction for the
  // light's variation.
  auto* trace = dynamic_cast<PtTraceDC*>(app->lookupCell("APP/D_IY_MAT/D_PT_HIST_TRACE"));
  ASSERT_NE(trace, nullptr);
  auto* source = dynamic_cast<SelPC*>(app->lookupCell("APP/D_IY_MAT/D_PT_HIST_TRACE/P_TRACE_DATA_SRC"));
  ASSERT_NE(source, nullptr);
  source->selectionKey(2);
  auto* correct = dynamic_cast<BoolPC*>(app->lookupCell("APP/D_IY_MAT/D_PT_HIST_TRACE/P_CORRECT_INTENS_VARIATION"));
  if (correct) correct->state(0);
  window->show();
  cfg->activateAll();
  // The windows where the user puts them: new ones open in the middle of their window.
  StdVw* mapWindow = demowin::window_on(window, "D_IY_MAT");
  StdVw* traceWindow = demowin::window_on(window, "D_PT_HIST_TRACE");
  ASSERT_NE(mapWindow, nullptr);
  ASSERT_NE(traceWindow, nullptr);
  auto place = [](StdVw* v, PT origin, PT extent) {
    ASSERT_NE(v, nullptr);
    v->origin(origin);
    v->extent(extent);
  };
  StdVw* acqWindow = demowin::window_on(window, "D_WM_PRE_EXTRACT_DATA");
  ASSERT_NE(acqWindow, nullptr);
  place(acqWindow, pt_make(10, 370), pt_make(340, 350));
  Layer* pickButton = demowin::view_on(acqWindow, "B_GET_PEAK_LOC");
  auto* locationBox = dynamic_cast<NumVw*>(demowin::view_on(acqWindow, "P_GEN_PEAK_LOC"));
  ASSERT_NE(pickButton, nullptr);
  ASSERT_NE(locationBox, nullptr);
  pickButton->outsideOrigin(pt_make(30, 420));
  locationBox->outsideOrigin(pt_make(30, 500));
  place(mapWindow, pt_make(10, 30), pt_make(340, 330));
  place(traceWindow, pt_make(360, 30), pt_make(650, 720));
  auto* fc = dynamic_cast<FcPlotVw*>(demowin::window_on(mapWindow, "D_FC_PLOT"));
  ASSERT_NE(fc, nullptr);
  place(fc, pt_make(20, 60), pt_make(310, 280));
  for (int k = 0; k < 3; ++k)
    place(demowin::window_on(traceWindow, kPlots[k]), pt_make(375, int16_t(60 + 230 * k)), pt_make(620, 220));
  window->show();
  gp_sync(0);
  // "Load Acq Data": the file dialog is given the generated file.
  auto* data = dynamic_cast<PreExtWmDataDC*>(app->getAcqPreExtDataDC());
  ASSERT_NE(data, nullptr);
  demowin::TypeThePath user;
  user.path = file;
  fdlg::setFileDialogUser(&user);
  data->userLoadAcqData();
  fdlg::setFileDialogUser(nullptr);
  auto* store = dynamic_cast<PreExtWmDataMgr*>(data->getDataMgr());
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->isFbMatValid(), 1) << user.said;

  fc->draw();
  gp_sync(0);

  // The point: a real click on camera pixel (110, 45) of the map.
  constexpr int kX = 110, kY = 45;
  const FcPlacement at = fc->placement();
  const FcPoint image = worldPtToImagePt(FcPoint{kX, kY}, at);
  const int half = std::max(1, at.magnify) / 2;
  const PT click = fc->plotLayer()->asAbsolute(pt_make(int16_t(image.x + half), int16_t(image.y + half)));
  const std::string win = std::to_string(xid());
  auto click_at = [&](PT p, const std::string& after) {
    return spawn({"sh", "-c", "xdotool mousemove --sync --window " + win + " " + std::to_string(pt_x(p)) + " " +
                                  std::to_string(pt_y(p)) + " sleep 0.2 click 1" + after});
  };
  pid_t helper = click_at(click, "");
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  desk_->dispatchEvent();
  int status = 0;
  waitpid(helper, &status, 0);
  ASSERT_EQ(trace->dataValid(), 1) << "the click placed no trace";
  EXPECT_EQ(trace->xPtLocCam(), kX);
  EXPECT_EQ(trace->yPtLocCam(), kY);

  // The trace and FFT plots on the screen against numpy's pixel sequence and its spectrum.
  auto* windowSel = dynamic_cast<SelPC*>(app->lookupCell("APP/D_IY_MAT/D_PT_HIST_TRACE/P_SPECT_PLOT_WIN_TYPE"));
  auto* normalise = dynamic_cast<BoolPC*>(app->lookupCell("APP/D_IY_MAT/D_PT_HIST_TRACE/P_SPECT_PLOT_NORMALIZE"));
  const int fftWindow = windowSel ? int(windowSel->selectionKey()) : 4;
  const std::string pixel = run_shell(tool() + "pixel " + file + " " + std::to_string(kX) + " " + std::to_string(kY) +
                                      " " + std::to_string(fftWindow) + " " + (normalise && normalise->state() ? "1" : "0"));
  const std::vector<double> values = values_after(pixel, "trace"), fftX = values_after(pixel, "fft_x"),
                            fftY = values_after(pixel, "fft_y");
  ASSERT_EQ(values.size(), 400u) << pixel;
  const auto* shownTrace = static_cast<flt_pnt2_ary*>(trace->getTraceInfoAt(0));
  ASSERT_NE(shownTrace, nullptr);
  ASSERT_EQ(shownTrace->count, 400);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(shownTrace->items[i].y, float(values[size_t(i)])) << "frame " << i;
  window->show();
  gp_sync(0);
  D2PlotVw* views[3];
  for (int k = 0; k < 3; ++k) {
    views[k] = plot_on(window, "D_PT_HIST_TRACE", kPlots[k]);
    ASSERT_NE(views[k], nullptr) << kPlots[k];
    views[k]->draw();
  }
  gp_sync(0);
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "traced.xwd", &shot));
  const uint32_t green = rgb_of(colours_->colorIndexAt(colours_->greenIndex()));
  std::vector<double> frames(400);
  for (int i = 0; i < 400; ++i) frames[size_t(i)] = i;
  int judged = 0;
  EXPECT_EQ(points_off_curve(shot, PlotArea(views[0]), green, frames, values, &judged), 0) << "trace points";
  EXPECT_GT(judged, 380);
  EXPECT_EQ(points_off_curve(shot, PlotArea(views[1]), green, fftX, fftY, &judged), 0) << "FFT points";
  EXPECT_GT(judged, 200);

  // The pick: a real click on "Get Peak Loc", then on the OPD spectrum's highest point as the
  // screen shows it, and the right button to end.
  const PlotArea opd(views[2]);
  int peakCol = -1;
  for (int y = 0; y < opd.H && peakCol < 0; ++y)
    for (int x = 2; x < opd.W - 2; ++x)
      if (shot.at(opd.lx + x, opd.ly + y) == green) {
        peakCol = x;
        break;
      }
  ASSERT_GE(peakCol, 0) << "no OPD spectrum on the screen";
  const PT onPeak = pt_make(int16_t(opd.lx + peakCol), int16_t(opd.ly + opd.H / 2));
  helper = spawn({"sh", "-c",
                  "xdotool mousemove --sync --window " + win + " " + std::to_string(pickButton->centerX()) + " " +
                      std::to_string(pickButton->centerY()) + " sleep 0.2 click 1 sleep 0.5 mousemove --sync --window " +
                      win + " " + std::to_string(pt_x(onPeak)) + " " + std::to_string(pt_y(onPeak)) +
                      " sleep 0.2 click 1 sleep 0.5 click 3"});
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  // The press on the button runs the pick, which reads the clicks that follow.
  desk_->dispatchEvent();
  waitpid(helper, &status, 0);
  auto* location = dynamic_cast<NumPC*>(app->lookupCell("APP/D_WM_PRE_EXTRACT_DATA/P_GENERIC_PEAK/P_GEN_PEAK_LOC"));
  ASSERT_NE(location, nullptr);
  const int phaseWindow = int(app->perform(rt::sel<"getPhaseWindowSel">).integer());
  const std::string ref = run_shell(tool() + "reference " + file + " " + std::to_string(kX) + " " +
                                    std::to_string(kY) + " 0.015 0.025 " + std::to_string(phaseWindow) + " 0.02");
  const std::vector<double> strongest = values_after(ref, "strongest");
  ASSERT_EQ(strongest.size(), 1u) << ref;
  // The refinement's tolerance is far below a spectral step (1e-5 m here).
  EXPECT_NEAR(location->numberInUnits(15), strongest[0], 2e-7);
  EXPECT_EQ(store->getAnalyzeState(), 1) << "the pick leaves the analysis state as it found it";
  // The box shows it in millimetres.
  window->show();
  gp_sync(0);
  ASSERT_NE(locationBox->numLayer(), nullptr);
  const std::string shown = locationBox->numLayer()->str() ? locationBox->numLayer()->str() : "";
  EXPECT_NEAR(std::atof(shown.c_str()), strongest[0] * 1000, 2e-4) << shown;
  ASSERT_NE(locationBox->unitsLayer(), nullptr);
  EXPECT_EQ(demowin::trimmed(locationBox->unitsLayer()->str() ? locationBox->unitsLayer()->str() : ""), "mm");
}

}  // namespace
