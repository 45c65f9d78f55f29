// The oblique, 3-D mesh and solid plots of the bundled demonstration application on a real X
// server (a private Xvfb): with the sample loaded, each window is chosen from the map's data
// window plot menu as a user does, and the X server's screenshot shows each plot area drawn; the
// oblique plot's limit colouring paints pixels of the limit colour with "Limit Lo" and none with
// "Limit Off" (colour sets without that colour).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/record_alloc.h"
#include "core/records.h"
#include "demo_app_fixture.h"
#include "files/data_file/data_file.h"
#include "demo_windows.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/x11_window_fixture.h"
#include "views/plots/plot_vw.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/child_window_layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/relief/d3s_model_cntrl_pnl.h"
#include "views/plots/relief/d3s_model_plot_vw.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "views/plots/relief/ob_cntrl_pnl.h"
#include "views/plots/relief/ob_plot_vw.h"
#include "plots/vq/lit_surface.h"

namespace {

uint32_t rgb_of(int32_t index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// Where the model should stand in its window, worked out apart from the renderer: each cell of
// the sampled grid with four heights is a pair of triangles whose corners a pinhole camera (the
// view's position, focal point and roll, a 30 degree vertical view angle) puts on a picture of
// the window's size. The heights stand in the plotting volume as documented: the surface spans
// 0.2 of the volume's larger side from the lowest to the highest value.
struct Projection {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> covered;
  // Picture position of each sample (NaN when it has no height or lies behind the camera).
  std::vector<double> sx, sy;
};

Projection project_model(D3SModelPlotVw* v) {
  const VqPlot& p = *v->plot();
  Projection out;
  out.w = p.width, out.h = p.height;
  out.covered.assign(size_t(out.w) * size_t(out.h), 0);
  const double pos[3] = {v->ViewXPosition(), v->ViewYPosition(), v->ViewZPosition()};
  const double foc[3] = {v->FocalXPosition(), v->FocalYPosition(), v->FocalZPosition()};
  auto unit = [](std::array<double, 3> a) {
    const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return std::array<double, 3>{a[0] / l, a[1] / l, a[2] / l};
  };
  auto cross = [](std::array<double, 3> a, std::array<double, 3> b) {
    return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const auto d = unit({foc[0] - pos[0], foc[1] - pos[1], foc[2] - pos[2]});
  const auto r0 = unit(cross(d, {0, 0, 1}));
  const auto u0 = cross(r0, d);
  const double roll = v->RollPosition() * 3.14159265358979 / 180;
  std::array<double, 3> up{}, right{};
  for (int k = 0; k < 3; ++k) up[k] = u0[k] * std::cos(roll) + r0[k] * std::sin(roll);
  right = cross(d, up);
  const double f = 1 / std::tan(15 * 3.14159265358979 / 180), aspect = double(out.w) / out.h;
  const double sideX = p.bounds[1] - p.bounds[0], sideY = p.bounds[3] - p.bounds[2];
  const double kz = 0.2 * std::max(std::fabs(sideX), std::fabs(sideY)) / (double(p.high) - p.low);
  const size_t n = size_t(p.columns) * size_t(p.rows);
  out.sx.assign(n, NAN);
  out.sy.assign(n, NAN);
  for (int32_t r = 0; r < p.rows; ++r)
    for (int32_t c = 0; c < p.columns; ++c) {
      const int32_t z = p.heights[size_t(r) * p.columns + c];
      if (z >= 0x7FFFFFF8) continue;
      const double q[3] = {p.bounds[0] + c * sideX / p.columns - pos[0],
                           p.bounds[2] + (p.rows - 1 - r) * sideY / p.rows - pos[1], (double(z) - p.low) * kz - pos[2]};
      const double depth = q[0] * d[0] + q[1] * d[1] + q[2] * d[2];
      if (depth <= 0) continue;
      const size_t i = size_t(r) * p.columns + c;
      out.sx[i] = (f * (q[0] * right[0] + q[1] * right[1] + q[2] * right[2]) / (depth * aspect) + 1) * out.w / 2;
      out.sy[i] = (1 - f * (q[0] * up[0] + q[1] * up[1] + q[2] * up[2]) / depth) * out.h / 2;
    }
  auto fill = [&](size_t a, size_t b, size_t c) {
    const double ax = out.sx[a], ay = out.sy[a], bx = out.sx[b], by = out.sy[b], cx = out.sx[c], cy = out.sy[c];
    const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (std::fabs(area) < 1e-12) return;
    const int x0 = std::max(0, int(std::floor(std::min({ax, bx, cx})))), x1 = std::min(out.w - 1, int(std::ceil(std::max({ax, bx, cx}))));
    const int y0 = std::max(0, int(std::floor(std::min({ay, by, cy})))), y1 = std::min(out.h - 1, int(std::ceil(std::max({ay, by, cy}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double wa = ((bx - px) * (cy - py) - (by - py) * (cx - px)) / area;
        const double wb = ((cx - px) * (ay - py) - (cy - py) * (ax - px)) / area;
        if (wa >= 0 && wb >= 0 && wa + wb <= 1) out.covered[size_t(y) * out.w + x] = 1;
      }
  };
  for (int32_t r = 0; r + 1 < p.rows; ++r)
    for (int32_t c = 0; c + 1 < p.columns; ++c) {
      const size_t a = size_t(r) * p.columns + c, b = a + 1, cc = a + p.columns, dd = cc + 1;
      if (std::isnan(out.sx[a]) || std::isnan(out.sx[b]) || std::isnan(out.sx[cc]) || std::isnan(out.sx[dd])) continue;
      fill(a, b, dd);
      fill(a, dd, cc);
    }
  return out;
}

// The screenshot against the projection: the share of the window the surface covers and how far
// the drawn pixels and the projected ones are the same pixels (intersection over union), and the
// rank correlation between each visible sample's height and the place in the palette of the
// colour the screen shows there (the lighting scales a colour, so colours compare by their
// proportions).
struct Seen {
  double shownShare = 0, projectedShare = 0, overlap = 0, ramp = 0;
};

Seen compare(const xvfb::Xwd& s, PT origin, D3SModelPlotVw* v) {
  const Projection pr = project_model(v);
  const VqPlot& p = *v->plot();
  Seen out;
  long shown = 0, projected = 0, both = 0, either = 0;
  for (int y = 0; y < pr.h; ++y)
    for (int x = 0; x < pr.w; ++x) {
      const bool a = s.at(pt_x(origin) + x, pt_y(origin) + y) != 0, b = pr.covered[size_t(y) * pr.w + x] != 0;
      shown += a, projected += b, both += a && b, either += a || b;
    }
  out.shownShare = double(shown) / (double(pr.w) * pr.h);
  out.projectedShare = double(projected) / (double(pr.w) * pr.h);
  out.overlap = either ? double(both) / either : 0;
  auto proportions = [](uint32_t c, double* q) {
    const double r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF, sum = r + g + b;
    q[0] = sum > 0 ? r / sum : 0, q[1] = sum > 0 ? g / sum : 0;
  };
  std::vector<std::pair<double, double>> pairs;  // height, palette place
  for (size_t i = 0; i < pr.sx.size(); i += 7) {
    if (std::isnan(pr.sx[i])) continue;
    const int x = int(pr.sx[i]), y = int(pr.sy[i]);
    if (x < 1 || y < 1 || x >= pr.w - 1 || y >= pr.h - 1) continue;
    const uint32_t c = s.at(pt_x(origin) + x, pt_y(origin) + y);
    if (c == 0) continue;
    double q[2];
    proportions(c, q);
    size_t best = 0;
    double bestD = 1e9;
    for (size_t k = 0; k < p.palette.size(); ++k) {
      double e[2];
      proportions(p.palette[k], e);
      const double dd = (e[0] - q[0]) * (e[0] - q[0]) + (e[1] - q[1]) * (e[1] - q[1]);
      if (dd < bestD) bestD = dd, best = k;
    }
    pairs.emplace_back(double(p.heights[i]), double(best));
  }
  // Spearman's rank correlation, ties by their mean rank.
  auto ranks = [&](bool second) {
    std::vector<size_t> order(pairs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto key = [&](size_t i) { return second ? pairs[i].second : pairs[i].first; };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<double> r(pairs.size());
    for (size_t i = 0; i < order.size();) {
      size_t j = i;
      while (j < order.size() && key(order[j]) == key(order[i])) ++j;
      for (size_t k = i; k < j; ++k) r[order[k]] = (i + j - 1) / 2.0;
      i = j;
    }
    return r;
  };
  const std::vector<double> a = ranks(false), b = ranks(true);
  const double n = double(pairs.size());
  double ma = 0, mb = 0, sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < a.size(); ++i) ma += a[i] / n, mb += b[i] / n;
  for (size_t i = 0; i < a.size(); ++i)
    sab += (a[i] - ma) * (b[i] - mb), saa += (a[i] - ma) * (a[i] - ma), sbb += (b[i] - mb) * (b[i] - mb);
  out.ramp = saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
  return out;
}

class ReliefPlotsOnX : public gptest::X11Fixture<DemoAppFixture, 1024, 768> {
 protected:
  xvfb::Xwd shot() {
    gp_sync(0);
    TempDir dir;
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / "window.xwd", &s));
    return s;
  }
  // Pixels of the layer's area in the screenshot that have the colour.
  static long count(const xvfb::Xwd& s, Layer* l, uint32_t colour) {
    long n = 0;
    for (int y = std::max(0, int(l->top())); y < std::min(int(s.height), int(l->bottom())); ++y)
      for (int x = std::max(0, int(l->left())); x < std::min(int(s.width), int(l->right())); ++x)
        n += s.at(x, y) == colour;
    return n;
  }
  static long area(Layer* l) { return long(l->right() - l->left()) * (l->bottom() - l->top()); }
  // The bundled demonstration application with the sample map loaded: the map's data window.
  DataVwCfg* openDemo(const std::string& appFile = std::string(TS_BUNDLED_CFG) + "/Demo.app") {
    rt::CharString* why = loadAppFrom(appFile.c_str(), &app_, &cfg_);
    EXPECT_EQ(why, nullptr) << why->str();
    if (why) return nullptr;
    userAbortFlag = 0;
    if (!files_) files_ = rt::make<FileManager>();
    app_->fileManager(files_);
    root->originExtent(0, pt_make(1024, 768));
    window_ = AppVw::forApp(app_, cfg_);
    window_->attachTo(root);
    window_->outsideOrigin(pt_make(0, 0));
    window_->show();
    cfg_->activateAll();
    dialogs_.path = std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat";
    fdlg::setFileDialogUser(&dialogs_);
    app_->perform(rt::sel<"loadData">);
    DataVwCfg* data = nullptr;
    rt::OrdCltn* fronts = cfg_->frontConfigs();
    for (uint32_t i = 0; i < fronts->size(); ++i)
      if (fronts->at(int(i))->isKindOf(DataVwCfg::staticClass()) &&
          cells::text_of(static_cast<DataVwCfg*>(fronts->at(int(i)))->client(), "identSTR") == "D_PH_TST_MAT")
        data = static_cast<DataVwCfg*>(fronts->at(int(i)));
    EXPECT_NE(data, nullptr);
    return data;
  }
  // The 3-D model window of the sample, chosen from the map's plot menu in a full-screen
  // application window.
  D3SModelPlotVw* openModel() {
    DataVwCfg* data = openDemo();
    if (!data) return nullptr;
    window_->outsideExtent(pt_make(1020, 760));
    gp_backgroundModeFlag = 1;
    demowin::choose(data, data->plotMenuCltn(), "D_3D_SOLID_PLOT", pt_make(420, 20), pt_make(480, 400));
    gp_backgroundModeFlag = 0;
    window_->show();
    return dynamic_cast<D3SModelPlotVw*>(demowin::window_on(window_, "D_3D_SOLID_PLOT"));
  }
  // Left button down, a move across half the model's width and up, as the native window hands
  // them to the view.
  static void turnHalfWidth(D3SModelPlotVw* w) {
    Layer* l = w->applicationLayer();
    const int32_t halfWidth = int32_t(l->right() - l->left()) / 2;
    const int64_t at = int64_t(200) << 16 | 10, to = int64_t(200) << 16 | (10 + halfWidth);
    MSWinLayer* native = w->nativeLayer();
    ASSERT_NE(native, nullptr);
    for (auto [msg, where] :
         {std::pair{win::WM_LBUTTONDOWN, at}, std::pair{win::WM_MOUSEMOVE, to}, std::pair{win::WM_LBUTTONUP, to}}) {
      MsWinMessage m{native->MsWinHandle(), msg, 0, uint64_t(where)};
      w->processWndMsg(&m);
    }
  }
  // The middle of the model's area in a screenshot, row by row: the surface lies there, clear of
  // the other windows of the application that may overlap the plot's edges.
  static std::vector<uint32_t> areaOf(const xvfb::Xwd& s, Layer* l) {
    std::vector<uint32_t> px;
    const int W = int(l->right() - l->left()), H = int(l->bottom() - l->top());
    for (int y = int(l->top()) + H / 8; y < int(l->top()) + H * 3 / 4; ++y)
      for (int x = int(l->left()) + W / 8; x < int(l->left()) + W * 7 / 8; ++x) px.push_back(s.at(x, y));
    return px;
  }
  demowin::TypeThePath dialogs_;
};

TEST_F(ReliefPlotsOnX, TheMapsPlotMenuOpensEachPlotAndTheScreenShowsIt) {
  DataVwCfg* data = openDemo();
  ASSERT_NE(data, nullptr);
  struct Plot {
    const char* ident;
    PT origin, extent;
  } const plots[] = {{"D_OBL_PLOT", pt_make(420, 20), pt_make(400, 260)},
                     {"D_3D_PLOT", pt_make(420, 300), pt_make(260, 260)},
                     {"D_SD_PLOT", pt_make(700, 300), pt_make(300, 200)}};
  // New windows land where the program puts them, as with nobody at the screen.
  gp_backgroundModeFlag = 1;
  for (const Plot& p : plots)
    EXPECT_NE(demowin::choose(data, data->plotMenuCltn(), p.ident, p.origin, p.extent), nullptr) << p.ident;
  gp_backgroundModeFlag = 0;
  window_->show();
  for (const Plot& p : plots) {
    SCOPED_TRACE(p.ident);
    StdVw* w = demowin::window_on(window_, p.ident);
    ASSERT_NE(w, nullptr) << "the window did not open";
    w->toFront();
    const xvfb::Xwd all = shot();
    Layer* l = w->applicationLayer();
    ASSERT_NE(l, nullptr);
    ASSERT_GT(area(l), 1000);
    const uint32_t inside = rgb_of(static_cast<BorderLayer*>(l)->insideColorIndex());
    EXPECT_LT(count(all, l, inside), area(l) / 2) << "the plot area is not drawn";
  }

  // Limit colouring of the oblique plot against half the map's PV, in colour sets without red.
  auto* ob = static_cast<ObPlotVw*>(demowin::window_on(window_, "D_OBL_PLOT"));
  auto* obCfg = static_cast<ObPlotVwCfg*>(ob->config());
  auto* cell = static_cast<MatPlotDC*>(obCfg->client());
  rt::Object* pvCell = cell->matPvDC();
  ASSERT_NE(pvCell, nullptr);
  auto* pv = static_cast<NumDC*>(pvCell->perform(rt::sel<"pvNumDC">).obj());
  ASSERT_NE(pv, nullptr);
  ASSERT_GT(pv->number(), 0);
  pv->limitsMgr()->hiLimit(pv->number() / 2);
  obCfg->colorSetIndex(0)->colorSetIndex2(0)->colorFit(0);
  const uint32_t limitColour = rgb_of(ob->plotColors().high_clip_color);
  Layer* l = ob->applicationLayer();
  obCfg->limitMode(1);
  ob->toFront();
  ob->draw();
  EXPECT_GT(count(shot(), l, limitColour), 100) << "Limit Lo paints the deep half";
  obCfg->limitMode(0);
  ob->draw();
  EXPECT_EQ(count(shot(), l, limitColour), 0) << "Limit Off paints nothing";
}

// The model as a user gets it, with no call of the program's drawing from here: chosen from the
// map's plot menu in the open application, it shows at once the surface where the projection of
// its samples puts it, in the palette colour of each height; new data (the sphere turned into a
// bowl with its right half cut away, loaded as a user loads a file) shows the new surface, and a
// window laid over the model and taken away again leaves it on the screen.
TEST_F(ReliefPlotsOnX, AModelChosenFromTheMenuShowsItsProjectionNewDataAndAfterBeingCovered) {
  DataVwCfg* data = openDemo();
  ASSERT_NE(data, nullptr);
  window_->outsideExtent(pt_make(1020, 760));
  window_->show();
  gp_backgroundModeFlag = 1;
  ASSERT_NE(demowin::choose(data, data->plotMenuCltn(), "D_3D_SOLID_PLOT", pt_make(420, 20), pt_make(480, 400)), nullptr);
  gp_backgroundModeFlag = 0;
  auto* w = dynamic_cast<D3SModelPlotVw*>(demowin::window_on(window_, "D_3D_SOLID_PLOT"));
  ASSERT_NE(w, nullptr) << "the window did not open";
  ASSERT_NE(w->plot(), nullptr);
  MSWinLayer* native = w->nativeLayer();
  ASSERT_NE(native, nullptr);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    const PT at = pt_make(int32_t(native->left()), int32_t(native->top()));
    ASSERT_EQ(w->plot()->width, int32_t(native->right() - native->left()) + 1);
    ASSERT_EQ(w->plot()->height, int32_t(native->bottom() - native->top()) + 1);
    const xvfb::Xwd s = shot();
    const Seen seen = compare(s, at, w);
    EXPECT_GT(seen.projectedShare, 0.1) << "the surface fills a fair part of the window";
    EXPECT_NEAR(seen.shownShare, seen.projectedShare, 0.03 + 0.05 * seen.projectedShare);
    EXPECT_GT(seen.overlap, 0.9) << "the surface is where the projection puts it";
    EXPECT_GT(seen.ramp, 0.8) << "the colours follow the heights";
  };
  check("chosen from the menu");

  // The bowl: heights turned over, the right half of the map without data.
  swinfo sw{};
  dfAttr attr{};
  acmat ac{};
  datamat m{};
  dm_init_data(&m);
  ASSERT_EQ(df_read_data_file((std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat").c_str(), &sw, &attr, &ac, &m), 0);
  for (int32_t r = 0; r < m.window.height; ++r)
    for (int32_t c = 0; c < m.window.width; ++c) {
      int32_t& z = m.matrix[size_t(r) * m.window.width + c];
      if (z < 0x7FFFFFF8) z = c > m.window.width / 2 ? 0x7FFFFFF8 : -z;
    }
  TempDir dir;
  ASSERT_EQ(df_write_data_file((dir / "bowl.dat").c_str(), &sw, &attr, nullptr, &m), 0);
  dm_free_data(&m);
  dm_free_ac(&ac);
  dialogs_.path = dir / "bowl.dat";
  const xvfb::Xwd sphere = shot();
  app_->perform(rt::sel<"loadData">);
  check("with new data");
  const xvfb::Xwd bowl = shot();
  long differ = 0;
  for (int32_t y = int32_t(native->top()); y <= int32_t(native->bottom()); ++y)
    for (int32_t x = int32_t(native->left()); x <= int32_t(native->right()); ++x) differ += sphere.at(x, y) != bowl.at(x, y);
  EXPECT_GT(differ, area(native) / 10) << "the screen shows the new surface";

  // A data window over the model, then the model in front again.
  StdVw* over = demowin::window_on(window_, "D_PH_TST_MAT");
  ASSERT_NE(over, nullptr);
  over->toFront();
  w->toFront();
  check("uncovered");
}

// "Show Controller" of the map's oblique plot: the panel comes up over the plot, and the screen
// shows it there with its buttons lettered and the plot's cycling values named on them.
TEST_F(ReliefPlotsOnX, TheObliquePlotsControllerShowsOnTheScreen) {
  DataVwCfg* data = openDemo();
  ASSERT_NE(data, nullptr);
  window_->outsideExtent(pt_make(1020, 760));
  gp_backgroundModeFlag = 1;
  EXPECT_NE(demowin::choose(data, data->plotMenuCltn(), "D_OBL_PLOT", pt_make(420, 20), pt_make(400, 260)), nullptr);
  window_->show();
  auto* ob = dynamic_cast<ObPlotVw*>(demowin::window_on(window_, "D_OBL_PLOT"));
  ASSERT_NE(ob, nullptr);
  ob->toFront();
  const xvfb::Xwd before = shot();
  gp_backgroundModeFlag = 0;
  // The panel's outline follows the pointer until a click puts it down: a real click, queued.
  gp_sync(0);
  xvfb::run_on(server_->display(), {"xdotool", "mousemove", "--window", std::to_string(xid()), "620", "150", "click", "1"});
  const auto until = xvfb::Clock::now() + xvfb::kPatience;
  while (!EventQ::eventReady() && xvfb::Clock::now() < until) usleep(10000);
  ob->activateControlPanel();
  auto* panel = dynamic_cast<ObCntrlPnl*>(ob->controlPanel());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->visible());
  EXPECT_EQ(ob->paramObject(), static_cast<rt::Object*>(panel)) << "the plot draws with the panel's copy";
  const xvfb::Xwd after = shot();
  long differ = 0;
  for (int y = std::max(0, int(panel->top())); y < std::min(int(after.height), int(panel->bottom())); ++y)
    for (int x = std::max(0, int(panel->left())); x < std::min(int(after.width), int(panel->right())); ++x)
      differ += before.at(x, y) != after.at(x, y);
  EXPECT_GT(differ, area(panel) / 4) << "the panel is on the screen";
  auto* cfg = static_cast<ObPlotVwCfg*>(ob->config());
  EXPECT_STREQ(panel->button(ObCntrlPnl::kPlotType)->str(), ObCntrlPnl::plotTypeName(cfg->plotType()));
  for (int i = 0; i < ObCntrlPnl::kButtons; ++i) {
    SCOPED_TRACE(i);
    Button* b = panel->button(i);
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->left(), 0);
    ASSERT_LE(b->right(), int(after.width));
    // A lettered button: the face has at least two colours in its middle band.
    const uint32_t face = after.at(int(b->left()) + 3, int(b->top() + b->bottom()) / 2);
    long other = 0;
    for (int x = int(b->left()) + 3; x < int(b->right()) - 3; ++x) other += after.at(x, int(b->top() + b->bottom()) / 2) != face;
    EXPECT_GT(other, 3) << "the text " << b->str() << " is drawn";
  }
  // The two z fields stand centred over the two button columns: on the screen, the first and last
  // pixels that differ from the panel's ground in a row through a field lie as far from the
  // panel's middle as those in a row through the first buttons.
  auto span = [&](int y) {
    const uint32_t ground = after.at(int(panel->left()), y);
    int first = int(panel->left()), last = int(panel->right());
    while (first < last && after.at(first, y) == ground) ++first;
    while (last > first && after.at(last, y) == ground) --last;
    return std::pair{first, last};
  };
  Button* update = panel->button(ObCntrlPnl::kUpdate);
  const auto [bl, br] = span(int(update->top() + update->bottom()) / 2);
  ASSERT_LT(bl, br);
  for (LabelValueLabel* f : {panel->upperZField(), panel->lowerZField()}) {
    const auto [fl, fr] = span(int(f->top() + f->bottom()) / 2);
    EXPECT_EQ(fl + fr, bl + br) << "a field at " << fl << ".." << fr << " over buttons at " << bl << ".." << br;
  }
  ob->closeControlPanel();
  ob->deleteControlPanel();
}

// The 3-D model of the sample sphere: the lit surface in the colours of its palette on black, the
// colour bar at the right when the legend is on, and a turn of the camera that changes the
// picture and that Set keeps in the configuration.
TEST_F(ReliefPlotsOnX, AThreeDModelWindowShowsTheLitSphereOnBlackWithItsBar) {
  D3SModelPlotVw* w = openModel();
  ASSERT_NE(w, nullptr) << "the window did not open";
  auto* cfg = static_cast<D3SModelPlotVwCfg*>(w->config());
  cfg->scalesShown(1);
  w->toFront();
  w->draw();
  ASSERT_EQ(w->modelAvail(), 1) << "the library took the model";
  Layer* l = w->applicationLayer();
  const xvfb::Xwd s = shot();
  // The picture: black background, and a surface of many shades that are neither black nor grey.
  const long black = count(s, l, 0);
  EXPECT_GT(black, area(l) / 10) << "the background is black";
  long coloured = 0;
  for (int y = int(l->top()); y < int(l->bottom()); ++y)
    for (int x = int(l->left()); x < int(l->left() + (l->right() - l->left()) * 3 / 4); ++x) {
      const uint32_t p = s.at(x, y);
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40;
    }
  EXPECT_GT(coloured, area(l) / 10) << "the lit surface in palette colours";
  // The bar: a column in the right quarter whose colour changes from bottom to top.
  int barColumns = 0;
  for (int x = int(l->left() + (l->right() - l->left()) * 3 / 4); x < int(l->right()); ++x) {
    int changes = 0;
    for (int y = int(l->top()) + 1; y < int(l->bottom()); ++y)
      changes += s.at(x, y) != s.at(x, y - 1) && s.at(x, y) != 0;
    barColumns += changes > 20;
  }
  EXPECT_GT(barColumns, 4) << "the colour bar at the right";

  // A turn of the camera as the mouse makes it changes the picture; Set keeps the camera.
  const double before = std::atan2(w->ViewYPosition() - w->FocalYPosition(), w->ViewXPosition() - w->FocalXPosition());
  turnHalfWidth(w);
  const double after = std::atan2(w->ViewYPosition() - w->FocalYPosition(), w->ViewXPosition() - w->FocalXPosition());
  double turned = std::fabs(after - before) * 180 / 3.14159265358979;
  if (turned > 180) turned = 360 - turned;
  EXPECT_NEAR(turned, 90, 2);
  const xvfb::Xwd t = shot();
  long differ = 0;
  for (int y = int(l->top()); y < int(l->bottom()); ++y)
    for (int x = int(l->left()); x < int(l->right()); ++x) differ += s.at(x, y) != t.at(x, y);
  EXPECT_GT(differ, area(l) / 20) << "the screen shows the turned model";

  // The controller's Set keeps the turned camera in the configuration the application saves
  // (whose archive round trip the configuration's own test reads back).
  w->createControlPanel();
  w->setParamObject();
  auto* panel = dynamic_cast<D3SModelCntrlPnl*>(w->controlPanel());
  ASSERT_NE(panel, nullptr);
  panel->saveChanges();
  EXPECT_EQ(cfg->xRotation(), w->ViewXPosition());
  EXPECT_EQ(cfg->yRotation(), w->ViewYPosition());
  EXPECT_EQ(cfg->zFocalPoint(), w->FocalZPosition());
  EXPECT_NEAR(std::atan2(cfg->yRotation() - cfg->yFocalPoint(), cfg->xRotation() - cfg->xFocalPoint()), after, 1e-5);
  w->deleteControlPanel();
}

// A user's drag with the left button across half the model's width, through the X server: the
// camera turns about a quarter round.
TEST_F(ReliefPlotsOnX, AMouseDragInTheModelTurnsItsCamera) {
  D3SModelPlotVw* w = openModel();
  ASSERT_NE(w, nullptr);
  w->toFront();
  w->draw();
  ASSERT_EQ(w->modelAvail(), 1);
  Layer* l = w->applicationLayer();
  const double before = std::atan2(w->ViewYPosition() - w->FocalYPosition(), w->ViewXPosition() - w->FocalXPosition());
  const int x0 = int(l->left()) + 20, y = int(l->top() + l->bottom()) / 2;
  const int x1 = x0 + int(l->right() - l->left()) / 2;
  const std::string win = std::to_string(xid());
  const pid_t pid = spawn({"xdotool", "mousemove", "--window", win, std::to_string(x0), std::to_string(y), "sleep",
                           "0.3", "mousedown", "1", "sleep", "0.2", "mousemove", "--window", win,
                           std::to_string(x1), std::to_string(y), "sleep", "0.2", "mouseup", "1"});
  ASSERT_GT(pid, 0);
  // Every event goes where the main loop would hand it, until the release.
  bool released = false;
  const auto until = xvfb::Clock::now() + xvfb::kPatience;
  while (!released && xvfb::Clock::now() < until) {
    if (!EventQ::eventReady()) {
      usleep(10000);
      continue;
    }
    const uint32_t kind = EventQ::readEvent();
    root->processEvent();
    released = kind == kEvLeftButtonUp;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(released) << "xdotool's release never arrived";
  const double after = std::atan2(w->ViewYPosition() - w->FocalYPosition(), w->ViewXPosition() - w->FocalXPosition());
  double turned = std::fabs(after - before) * 180 / 3.14159265358979;
  if (turned > 180) turned = 360 - turned;
  EXPECT_NEAR(turned, 90, 3);
}

// The camera a user turned and kept with Set survives saving the application and opening it
// again: the reopened model shows the same picture on the screen.
TEST_F(ReliefPlotsOnX, SetSaveAndReopenKeepTheModelsCameraAndPicture) {
  D3SModelPlotVw* w = openModel();
  ASSERT_NE(w, nullptr);
  w->extent(pt_make(480, 400));
  w->toFront();
  w->show();
  w->draw();
  ASSERT_EQ(w->modelAvail(), 1);
  turnHalfWidth(w);
  w->createControlPanel();
  w->setParamObject();
  auto* panel = dynamic_cast<D3SModelCntrlPnl*>(w->controlPanel());
  ASSERT_NE(panel, nullptr);
  panel->saveChanges();
  w->deleteControlPanel();
  w->setParamObject();
  w->draw();
  const double camera[7] = {w->ViewXPosition(), w->ViewYPosition(), w->ViewZPosition(), w->FocalXPosition(),
                            w->FocalYPosition(), w->FocalZPosition(), w->RollPosition()};
  const PT size = w->applicationLayer()->outsideExtent();
  const std::vector<uint32_t> picture = areaOf(shot(), w->applicationLayer());

  // Where the menu put it counts as the user's place, as a window the user put down does.
  w->config()->placed(1);
  TempDir dir;
  const std::string path = dir / "turned.app";
  rt::CharString* why = saveAppTo(app_, cfg_, path.c_str());
  ASSERT_EQ(why, nullptr) << why->str();
  closeApp();

  ASSERT_NE(openDemo(path), nullptr);
  window_->outsideExtent(pt_make(1020, 760));
  window_->show();
  auto* again = dynamic_cast<D3SModelPlotVw*>(demowin::window_on(window_, "D_3D_SOLID_PLOT"));
  ASSERT_NE(again, nullptr) << "the saved application opens the model window again";
  again->toFront();
  again->show();
  again->draw();
  ASSERT_EQ(again->modelAvail(), 1);
  const double reopened[7] = {again->ViewXPosition(), again->ViewYPosition(), again->ViewZPosition(),
                              again->FocalXPosition(), again->FocalYPosition(), again->FocalZPosition(),
                              again->RollPosition()};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(reopened[i], camera[i], 1e-6 * (1 + std::fabs(camera[i]))) << i;
  ASSERT_EQ(again->applicationLayer()->outsideExtent(), size) << "the window as large as it was";
  const std::vector<uint32_t> shown = areaOf(shot(), again->applicationLayer());
  ASSERT_EQ(shown.size(), picture.size());
  long differ = 0, surface = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    differ += shown[i] != picture[i];
    surface += picture[i] != 0;
  }
  EXPECT_GT(surface, long(picture.size()) / 10) << "the surface is in the compared part";
  EXPECT_EQ(differ, 0) << "the reopened model as it was saved";
}

}  // namespace
