// The camera view and the mask editor on a private X server: the picture's grey levels and its zoom
// copy against a numpy rendering of the index rule for every zoom from -3 to 4 (and the drawing
// kernel's levels beyond the peak and valley), the zoom steps, buttons and read-outs, panning with
// its edges and the remainders of a drag, a drag with the X mouse, the wheel and Ctrl with the
// keypad keys, live video with its knobs and ended by the user with the figures on every frame, a
// script's claims of the GUI lock served during live video and a drag, screenshots of the editor
// over a phase map at zoom 2 with a filled circle and with a fiducial against numpy's picture of
// data, figure plane and outlines, and the lateral calibrator calibrated by a line dragged and a
// length typed with real input.
#include <gtest/gtest.h>

#include "toolkit/display/cursor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "app/calibration/orvane_cal.h"
#include "cal_on_x.h"
#include "instrument/acq_test_support.h"
#include "core/instrument_types.h"
#include "instrument/board_fixture.h"
#include "platform/win/sync.h"
#include "toolkit/events/event_queue.h"
#include "plots/gplatform_hooks.h"
#include "runtime/class_def.h"
#include "model/startup/startup_options.h"
#include "panel_push.h"
#include "support/rt_errors.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/scroll_bar3.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/gp_locks.h"
#include "plots/gkernel/gdevice.h"
#include "plots/tidegraph/tg_buffer.h"
#include "toolkit/x11_window_fixture.h"
#include "test_data.h"
#include "views/plot_fixture.h"

// The view's client: its camera and a phase map.
class ViewClient : public rt::Object {
  TS_OBJECT(ViewClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 640, 480};
  rt::Object* phase = nullptr;
  int32_t context = 0;
  void* si = nullptr;
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return context; }
  rt::Object* phaseDataCell() const { return phase; }
  void* sysInfoPtr() { return si; }
};
TS_CLASS(ViewClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("cameraContext", cameraContext), TS_OP("phaseDataCell", phaseDataCell),
         TS_OP("sysInfoPtr", sysInfoPtr));

// A view with the zoom panel alone.
class ZoomOnlyVw : public InterfVw {
  TS_OBJECT(ZoomOnlyVw)
 public:
  int32_t allowZoomingView() const override { return 1; }
};
TS_CLASS(ZoomOnlyVw, InterfVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

// An editor that looks at its picture each time it has painted its figures: whether the figure
// plane lies inside the circle at the camera's centre and not beside it, and which live frame (the
// number of frames finished before) the painting belongs to.
class FrameEditor : public MaskEditor {
  TS_OBJECT(FrameEditor)
 public:
  std::vector<int32_t> frames;
  int withFigure = 0, withoutFigure = 0;
  // The live frame the last painting belongs to (-1: none yet), for a script's thread to look at.
  std::atomic<int32_t> liveFrame{-1};
  InterfVw* figuresToView() override {
    MaskEditor::figuresToView();
    frames.push_back(liveFrames());
    if (liveMode()) liveFrame = liveFrames();
    const bool in = planeAt({0, 0}), beside = planeAt({0.5f, 0});
    (in && !beside ? withFigure : withoutFigure)++;
    return this;
  }
  bool planeAt(realPoint mm) const {
    const GraphicBuffer* g = view()->imagePtr();
    const realPoint v = cameraRealToViewPixelCoord(mm);
    const int x = int(v.x), row = g->height - 1 - int(v.y);
    return g->data[row * ((g->width + 3) & ~3) + x] & figurePlane();
  }
};
TS_CLASS(FrameEditor, MaskEditor, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

class PhaseMap : public rt::Object {
  TS_OBJECT(PhaseMap)
 public:
  datamat dm{};
  std::vector<int32_t> values;
  void* datamatPtr() { return &dm; }
};
TS_CLASS(PhaseMap, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr));

namespace {

using namespace layertest;
constexpr int kScreenW = 1280, kScreenH = 1024;

// A script's thread beside the main thread, as the script interpreter and the remote-access
// server run one: once ready() holds it claims the GUI lock (for 3 s at most), runs probe() under
// it, gives it back, and then runs a shell command on the X server (what the user does next). The
// main thread holds a lock meanwhile, as it does whenever it is not waiting for events.
class ScriptTurn {
 public:
  ScriptTurn(std::function<bool()> ready, std::function<void()> probe, std::string command, std::string display)
      : ready_(std::move(ready)), probe_(std::move(probe)), command_(std::move(command)), display_("DISPLAY=" + display) {
    win::DWORD id = 0;
    thread_ = win::CreateThread(&run, this, true, &id);
    NT_ConfigureLaykitLocking(win::GetCurrentThreadId(), id);
    held_ = NT_ClaimLaykitLock(0) == 1;
    win::ResumeThread(thread_);
  }
  ~ScriptTurn() { finish(); }
  // Waits for the thread and ends the locking; whether its claim was granted.
  bool finish() {
    if (thread_) {
      if (held_) NT_ReleaseLaykitLock();
      win::WaitForSingleObject(thread_, win::INFINITE);
      win::CloseHandle(thread_);
      thread_ = nullptr;
      NT_ConfigureLaykitLocking(0, 0);
    }
    return held_ && granted_ == 1;
  }

 private:
  static win::DWORD run(void* a) {
    auto* s = static_cast<ScriptTurn*>(a);
    const auto until = xvfb::Clock::now() + xvfb::kPatience;
    while (!s->ready_() && xvfb::Clock::now() < until) usleep(5000);
    s->granted_ = NT_ClaimLaykitLock(3000);
    if (s->granted_) {
      s->probe_();
      NT_ReleaseLaykitLock();
    }
    // Spawned without forking this threaded process.
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), s->command_.data(), nullptr};
    char* envp[] = {s->display_.data(), nullptr};
    pid_t p = -1;
    if (posix_spawnp(&p, "sh", nullptr, nullptr, argv, envp) == 0) waitpid(p, nullptr, 0);
    return 0;
  }
  std::function<bool()> ready_;
  std::function<void()> probe_;
  std::string command_, display_;
  win::HANDLE thread_ = nullptr;
  bool held_ = false;
  int granted_ = -1;
};

class CameraViewOnX : public gptest::X11Fixture<LayerFixture, kScreenW, kScreenH> {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    X11Fixture::SetUp();
    if (!started_) return;
    root->originExtent(0, pt_make(kScreenW, kScreenH));
    gdev_install_platform_hooks();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
    client = rt::make<ViewClient>();
    map = rt::make<PhaseMap>();
    client->phase = map;
  }
  void TearDown() override {
    if (!started_) return;
    if (view) {
      view->erase();
      view->removeFromBackLayer();
      view->free();
    }
    client->free();
    map->free();
    plottest::endDrawing(colors, [this] { X11Fixture::TearDown(); });
  }
  // A rippled surface over the camera with a band of points without data and a wider range of
  // values on the right.
  void surface(int w, int h) {
    client->cam = cameraParams{1e-5f, 1e-5f, w, h};
    map->values.resize(size_t(w) * size_t(h));
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        map->values[size_t(r) * w + c] =
            (r / 7) % 9 == 3 ? kNoData : int32_t(10000 * std::sin(c * 0.05) * std::cos(r * 0.031) + 37 * c);
    map->dm.window = windowInfo{0, 0, int16_t(w), int16_t(h)};
    map->dm.matrix = map->values.data();
  }
  template <class V>
  V* open(const rt::Class* cls) {
    view = cls->isSubclassOf(MaskEditor::staticClass()) ? MaskEditor::newFrom(cls, client) : InterfVw::newFrom(cls, client);
    view->attachTo(root);
    view->outsideOrigin(pt_make(4, 4));
    view->prepareToOpen();
    view->show();
    return static_cast<V*>(view);
  }
  // numpy's picture of the view: the shown part's grey levels and the zoom copy, rows bottom-up as
  // the memory image holds them; 1 when it equals the memory image.
  std::string checkPicture(int plane, const std::string& circle = "") {
    const viewInfo& v = view->getViewInfo();
    const GraphicBuffer* g = view->view()->imagePtr();
    std::ofstream(dir / "data.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(map->values.data()), std::streamsize(map->values.size() * 4));
    std::ofstream(dir / "picture.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(g->data), std::streamsize(((g->width + 3) & ~3) * g->height));
    std::ostringstream args;
    args << map->dm.window.width << ' ' << map->dm.window.height << ' ' << v.originX << ' ' << v.originY << ' '
         << v.visibleWidth << ' ' << v.visibleHeight << ' ' << v.zoomCode << ' ' << g->width << ' ' << g->height << ' '
         << ColorMap::colorSetStart(6) << ' ' << ColorMap::colorSetSize(6) << ' ' << stdBlack->colorIndex() << ' '
         << plane << ' ' << circle;
    return run_shell(std::string("/usr/bin/python3 ") + TS_PICTURE_REFERENCE + " " + (dir / "data.raw") + " " + (dir / "picture.raw") +
                     " " + args.str());
  }
  // The picture as the X server shows it, for checkPicture: its screen pixels and the colours of
  // the picture's 256 indexes (its memory device's colour table, blue, green, red and a spare byte
  // each), the mask scales' indexes held to their builders' greys and golds.
  std::string screenArgs(const std::string& name) {
    const xvfb::Xwd s = shot((name + ".xwd").c_str());
    const GraphicBuffer* g = view->view()->imagePtr();
    // The window's stretch box stands over the picture's bottom-right corner: its pixels are
    // marked as not to be compared.
    const Layer* box = view->stretchBox();
    std::vector<uint32_t> shown;
    for (int y = 0; y < g->height; ++y)
      for (int x = 0; x < g->width; ++x) {
        const int sx = view->view()->left() + x, sy = view->view()->top() + y;
        const bool covered = box && sx >= box->outsideLeft() && sx <= box->outsideRight() && sy >= box->outsideTop() &&
                             sy <= box->outsideBottom();
        shown.push_back(covered ? 0xFFFFFFFFu : s.at(sx, sy));
      }
    std::vector<uint32_t> palette(256);
    if (const auto* quads = static_cast<const uint8_t*>(gdev_dib_colors(g->device)))
      for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = uint32_t(quads[4 * i + 2]) << 16 | uint32_t(quads[4 * i + 1]) << 8 | quads[4 * i];
    const std::string screen = dir / (name + ".screen"), colours = dir / "palette.raw";
    std::ofstream(screen, std::ios::binary).write(reinterpret_cast<const char*>(shown.data()), std::streamsize(shown.size() * 4));
    std::ofstream(colours, std::ios::binary).write(reinterpret_cast<const char*>(palette.data()), 256 * 4);
    return "screen " + screen + " " + colours + " masks";
  }
  // Data (or Fringes) pushed on the editor's panel.
  static void pushData(MaskEditor* e, MaskEdCntrlr::Slot slot = MaskEdCntrlr::kData) { pushOnPanel(e, slot); }
  // The simulated acquisition device's frame grabber under the client, with the surface over its
  // camera; nil when the device did not start.
  sysInfo* grabber(Started& started) {
    if (started.result != 0) return nullptr;
    started.si->frameGrabberType = 1;
    surface(started.si->acqWidth, started.si->acqHeight);
    client->si = started.si;
    return started.si;
  }
  xvfb::Xwd shot(const char* name) {
    gp_sync(0);
    xvfb::Xwd s;
    EXPECT_TRUE(xvfb::screenshot(server_->display(), xid(), dir / name, &s));
    return s;
  }

  TempDir dir;
  ColorMap* colors = nullptr;
  ViewClient* client = nullptr;
  PhaseMap* map = nullptr;
  InterfVw* view = nullptr;
};

// At every zoom the memory image and the X server's screen show numpy's picture of the phase map.
TEST_F(CameraViewOnX, ThePictureIsTheIndexRuleZoomedAtEveryZoom) {
  surface(2400, 1800);
  auto* v = open<InterfVw>(InterfVw::staticClass());
  ASSERT_EQ(v->getViewInfo().zoomCode, -3) << "the fit of a camera three times the room";
  // Each zoom with its read-out, camera pixels to view pixels.
  const std::pair<int, const char*> zooms[] = {{-3, "3:1"}, {-2, "2:1"}, {1, "1:1"}, {2, "1:2"}, {4, "1:4"}};
  for (const auto& [zoom, readout] : zooms) {
    SCOPED_TRACE(zoom);
    ASSERT_EQ(v->getViewInfo().zoomCode, zoom);
    EXPECT_EQ(v->zoomReadoutText(), readout);
    ASSERT_EQ(v->getPhaseData(), 1);
    EXPECT_EQ(checkPicture(0, screenArgs("zoom" + std::to_string(zoom))), "1\n");
    v->zoomInOnCenterPnt({1000.5f, 700});
  }
  // Stepping out goes back the same way, 1 to -2, and no further than the fit.
  for (int zoom : {4, 2, 1, -2, -3}) {
    EXPECT_EQ(v->zoomOutOnCenterPnt({1000.5f, 700}), 1) << zoom;
    EXPECT_EQ(v->getViewInfo().zoomCode, zoom);
  }
  EXPECT_EQ(v->zoomOutOnCenterPnt({1000.5f, 700}), 0);
  EXPECT_EQ(v->getViewInfo().zoomCode, -3);
  view->free();
  view = nullptr;
  surface(200, 150);
  v = open<InterfVw>(InterfVw::staticClass());
  ASSERT_EQ(v->getViewInfo().zoomCode, 3);
  ASSERT_EQ(v->getPhaseData(), 1);
  EXPECT_EQ(checkPicture(0, screenArgs("zoom3")), "1\n");
  EXPECT_EQ(v->currentDataType(), 3);
}

// A camera too narrow for a plot buffer: each attempt at one reports that there is no memory for
// it, and the view goes on without a picture.
TEST_F(CameraViewOnX, NoPlotBufferIsReportedAndTheViewGoesOn) {
  surface(1, 48);
  RtErrors errors;
  auto* v = open<InterfVw>(InterfVw::staticClass());
  ASSERT_GE(errors.count(), 1u);
  for (const std::string& m : errors.messages()) EXPECT_EQ(m, " Out of memory. ");
  EXPECT_EQ(v->getPhaseData(), 1);
}

// The view's grey levels against numpy's index rule, for values inside and beyond the peak and
// valley given, in a narrow range (a camera frame's) and a wide one, all equal, with points without
// data, and matrices reaching past the plot buffer on each side. The grey scale is 2000 levels of
// "Mask Low", level i taking the set's colour floor(i x size / 2000); a value takes level
// floor((value - valley) x 2000 / (peak - valley + 1)), clamped to the table.
TEST_F(CameraViewOnX, GreyLevelsFollowTheIndexRuleBeyondThePeakAndValleyToo) {
  surface(300, 40);
  auto* v = open<InterfVw>(InterfVw::staticClass());
  const tg_smd_buffer& b = v->plotBuffer();
  ASSERT_EQ(b.width, 300) << "the whole camera shown";
  ASSERT_EQ(b.height, 40);
  struct Case {
    const char* name;
    int w, h, ox, oy;
    std::function<int32_t(int, int)> value;
    bool ownExtremes;
    int32_t peak, valley;
  } cases[] = {
      {"a frame within its own extremes", 300, 7, 0, 0,
       [](int r, int c) { return int32_t(2048 + 1500 * std::sin(c * 0.02 + r * 0.3)); }, true, 0, 0},
      {"beyond a narrower peak and valley, with no data", 100, 40, 0, 0,
       [](int r, int c) { return (r * 100 + c) % 97 == 0 ? (c % 2 ? kNoData : INT32_MAX) : int32_t(r * 100 + c); }, false,
       3000, 1000},
      {"a wide range beyond its peak and valley", 100, 40, 7, 0,
       [](int r, int c) { return int32_t((r * 100 + c - 2000) * 2500); }, false, 4000000, -4000000},
      // Over 3880 values, 679 starts level 350 exactly (and with it the set's twelfth grey): a
      // product with 2000 / 3880 rounded to a double falls just short of it.
      {"a value on a level's edge", 200, 30, 50, 5, [](int r, int c) { return int32_t((r * 200 + c) % 4000); }, false,
       3879, 0},
      {"all equal", 9, 5, 0, 0, [](int, int) { return int32_t(77); }, true, 0, 0},
      {"past the buffer's left and bottom", 10, 10, -3, 35, [](int r, int c) { return int32_t(r * 10 + c); }, true, 0,
       0},
      {"past the buffer's right and top", 20, 12, 290, -4, [](int r, int c) { return int32_t(r * 20 - c); }, true, 0, 0},
  };
  std::string args;
  std::vector<std::vector<uint8_t>> got;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    std::vector<int32_t> values(size_t(k.w) * k.h);
    for (int r = 0; r < k.h; ++r)
      for (int c = 0; c < k.w; ++c) values[size_t(r) * k.w + c] = k.value(r, c);
    datamat m{};
    m.window = windowInfo{0, 0, int16_t(k.w), int16_t(k.h)};
    m.matrix = values.data();
    peakvalInfo pv{};
    pv.peak = k.peak, pv.valley = k.valley;
    v->clearPlotBuf();
    v->plotDataToBuffer(&m, k.ownExtremes ? nullptr : &pv, pt_make(int16_t(k.ox), int16_t(k.oy)));
    got.emplace_back(b.data, b.data + size_t(tg_smd_row_bytes(&b)) * b.height);
    const std::string raw = dir / ("values" + std::to_string(i) + ".raw");
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
    args += " " + raw + " " + std::to_string(k.w) + "," + std::to_string(k.h) + "," + std::to_string(b.width) + "," +
            std::to_string(b.height) + "," + std::to_string(k.ox) + "," + std::to_string(k.oy) + "," +
            std::to_string(k.ownExtremes ? 1 : 0) + "," + std::to_string(pv.peak) + "," + std::to_string(pv.valley);
  }
  // numpy: the extremes of the valid values where the view finds its own, and each buffer byte.
  const std::string code = R"(
import sys, numpy as np
start, size, black = map(int, sys.argv[1:4])
table = start + np.arange(2000, dtype=np.int64) * size // 2000
a = sys.argv[4:]
for i in range(0, len(a), 2):
    w, h, bw, bh, ox, oy, own, peak, valley = map(int, a[i + 1].split(','))
    v = np.fromfile(a[i], '<i4').reshape(h, w).astype(np.int64)
    valid = v < 0x7FFFFFF8
    if own:
        peak, valley = v[valid].max(), v[valid].min()
    hi = peak + 1 if peak == valley else peak
    idx = np.clip((np.clip(v, valley, hi) - valley) * 2000 // (hi - valley + 1), 0, 1999)
    grey = np.where(valid, table[idx], black)
    buf = np.zeros((bh, (bw + 3) & ~3), np.int64)
    for r in range(h):
        if 0 <= oy + r < bh:
            for c in range(w):
                if 0 <= ox + c < bw:
                    buf[bh - 1 - (oy + r), ox + c] = grey[r, c]
    print(''.join('%02x' % x for x in buf.ravel()))
)";
  std::ofstream(dir / "grey.py") << code;
  std::istringstream out(run_shell("/usr/bin/python3 " + (dir / "grey.py") + " " + std::to_string(ColorMap::colorSetStart(6)) +
                                   " " + std::to_string(ColorMap::colorSetSize(6)) + " " +
                                   std::to_string(stdBlack->colorIndex()) + args));
  ASSERT_GT(ColorMap::colorSetSize(6), 20) << "the grey set is there to draw with";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::string line;
    ASSERT_TRUE(std::getline(out, line)) << "numpy gave no answer";
    std::string hex;
    for (uint8_t x : got[i]) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", x);
      hex += two;
    }
    EXPECT_EQ(hex, line);
  }
}

TEST_F(CameraViewOnX, MapsSmallerThanTheCameraOrBeyondItAreDrawnWhereTheyLie) {
  surface(200, 150);
  auto* v = open<InterfVw>(InterfVw::staticClass());
  EXPECT_EQ(v->zoomButton(), nullptr) << "the base view has no zoom panel";
  EXPECT_EQ(v->panButton(), nullptr);
  // A map over columns 10..59 and matrix rows 20..49 of the camera, and one reaching past its
  // right and bottom edges (kept out of the plot buffer).
  struct Case {
    windowInfo w;
  } cases[] = {{{10, 20, 50, 30}}, {{180, 130, 50, 40}}};
  for (const Case& c : cases) {
    map->values.assign(size_t(c.w.width) * c.w.height, 0);
    for (size_t i = 0; i < map->values.size(); ++i) map->values[i] = int32_t(i % 97);
    map->dm.window = c.w;
    map->dm.matrix = map->values.data();
    ASSERT_EQ(v->getPhaseData(), 1);
    const tg_smd_buffer& b = v->plotBuffer();
    ASSERT_EQ(b.width, 200);
    const int rb = (b.width + 3) & ~3;
    int outside = 0, inside = 0;
    for (int row = 0; row < b.height; ++row)
      for (int x = 0; x < b.width; ++x) {
        const int matrixRow = b.height - 1 - row;
        const bool in = x >= c.w.x && x < c.w.x + c.w.width && matrixRow >= c.w.y && matrixRow < c.w.y + c.w.height;
        const uint8_t px = b.data[row * rb + x];
        if (in) inside += px != 0;
        else outside += px != 0;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0);
  }
  // The client's notice of new data asks the panel, which in the base asks for none.
  ASSERT_NE(v->dataCell(), nullptr);
  client->changed(rt::sel<"newData">);
  EXPECT_EQ(v->dataCell(), nullptr);
  // Zoomed in where the map is not: nothing drawn, no data shown.
  map->dm.window = windowInfo{0, 0, 20, 20};
  v->zoomInOnCenterPnt({180, 20});
  ASSERT_GT(v->getViewInfo().zoomCode, 3);
  EXPECT_EQ(v->getPhaseData(), 0);
  EXPECT_EQ(v->currentDataType(), 0);

  // The copy of the data drawn outlives closing only with data state 1.
  map->dm.window = windowInfo{0, 0, 200, 150};
  map->values.assign(200 * 150, 5);
  v->zoomOutMax();
  v->dataState(1);
  ASSERT_EQ(v->getPhaseData(), 1);
  v->close();
  ASSERT_NE(v->currentDatamatPtr(), nullptr);
  EXPECT_EQ(v->currentDatamatPtr()->window.width, 200);
  v->prepareToOpen();
  v->dataState(2);
  ASSERT_EQ(v->getPhaseData(), 1);
  v->close();
  EXPECT_EQ(v->currentDatamatPtr(), nullptr);
}

TEST_F(CameraViewOnX, WithoutLiveAndPanTheZoomButtonStandsAtThePanelsLeftEdge) {
  surface(320, 240);
  auto* v = open<InterfVw>(ZoomOnlyVw::staticClass());
  ASSERT_NE(v->zoomButton(), nullptr);
  EXPECT_EQ(v->liveButton(), nullptr);
  EXPECT_EQ(v->panButton(), nullptr);
  EXPECT_EQ(v->zoomButton()->outsideLeft(), v->zoomButton()->backLayer()->left());
  EXPECT_EQ(v->zoomInButton()->outsideLeft(), v->zoomButton()->outsideRight() + 2) << "one pixel apart";
}

TEST_F(CameraViewOnX, LiveVideoRunsFrameAfterFrameAndEndsOnEscapeOrAFailure) {
  Started started;
  sysInfo* si = grabber(started);
  ASSERT_NE(si, nullptr);
  auto* e = open<MaskEditor>(MaskEditor::staticClass());
  e->addCircleOf(0.5f, {0, 0});
  // The phase data as the picture to come back after live video.
  pushData(e);
  ASSERT_EQ(e->panel()->userRequest(), 1);
  auto escapeWaits = [] {
    gp_currentEvent = gpEvent{};
    gp_currentEvent.type = kEvKeyboard;
    gp_currentEvent.key_code = 27;
    EventQ::putEventBack();
  };
  // In data context nothing is grabbed.
  escapeWaits();
  EXPECT_EQ(e->performLiveMode(), 0);
  EXPECT_EQ(e->liveFrames(), 0);
  EventQ::readEvent();

  client->context = 2;
  ASSERT_EQ(fg_set_live(si, 1), 0);
  ASSERT_EQ(si->acqRunning, 1) << "live video runs";
  // The instrument board with the align/view switch, on its own pseudo terminal.
  Link board(kBoardRqi, kSystemRqi);
  struct Knob {
    const char* name;
    std::function<void()> set, reset;
    int frames;
    bool fails, escapeUnread;
  } knobs[] = {
      {"Escape after the first frame", [] {}, [] {}, 1, false, false},
      {"align mode: nothing grabbed", [&] { board.board().state.av_mode = 1; },
       [&] { board.board().state.av_mode = 0; }, 0, false, true},
      {"live frames lost", [&] { started.sim.control("lose_live", 1); }, [&] { started.sim.control("lose_live", 0); }, 0,
       true, true},
      {"modes differ: frames grabbed one by one", [&] { si->liveSubsample = 2; }, [&] {}, 1, false, false},
      {"modes differ, a lost frame", [&] { si->liveSubsample = 2, started.sim.control("lost_frame", 0); },
       [&] { started.sim.control("lost_frame", -1); }, 0, true, true},
      {"modes differ, a time-out", [&] { si->liveSubsample = 2, started.sim.control("timeout_frame", 0); },
       [&] { started.sim.control("timeout_frame", -1); }, 0, true, true},
  };
  for (const Knob& k : knobs) {
    SCOPED_TRACE(k.name);
    k.set();
    escapeWaits();
    const int32_t err = e->performLiveMode();
    if (k.fails) EXPECT_NE(err, 0);
    else EXPECT_EQ(err, 0);
    // The loop reads the Escape only when it ran a frame.
    EXPECT_EQ(EventQ::eventReady() != 0, k.escapeUnread);
    if (EventQ::eventReady()) EventQ::readEvent();
    EXPECT_EQ(e->liveFrames(), k.frames);
    k.reset();
    EXPECT_EQ(si->acqRunning, 1) << "live video on after";
    EXPECT_EQ(e->currentDataType(), 3) << "the data shown again";
  }
}

// Live video as the user runs it: the Live button pushed with Fringes shown, ended by a click on
// Live and by Escape from the X server's mouse and keyboard; the figures are on every frame, and a
// script's claim of the GUI lock while it runs is granted between frames, not after the loop.
TEST_F(CameraViewOnX, TheUserEndsLiveVideoByLiveOrEscapeWithTheFiguresOnEveryFrame) {
  if (xvfb::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  Started started;
  sysInfo* si = grabber(started);
  ASSERT_NE(si, nullptr);
  client->context = 2;
  ASSERT_EQ(fg_set_live(si, 1), 0);
  auto* e = open<FrameEditor>(FrameEditor::staticClass());
  e->dfltCursorExclude();
  e->addCircleOf(0.5f, {0, 0});
  pushData(e, MaskEdCntrlr::kFringes);
  ASSERT_EQ(e->panel()->userRequest(), 2);
  ASSERT_TRUE(e->liveButton()->activated()) << "live video is offered over the fringes";
  const std::string win = std::to_string(xid());
  const std::string overPicture = "xdotool mousemove --sync --window " + win + " " +
                                  std::to_string(e->view()->left() + 10) + " " + std::to_string(e->view()->top() + 10);

  const std::string clickLive = "xdotool mousemove --sync --window " + win + " " +
                                std::to_string(e->liveButton()->centerX()) + " " +
                                std::to_string(e->liveButton()->centerY()) + " sleep 0.2 click 1";
  const std::string escape = overPicture + " sleep 0.2 key Escape";
  for (const std::string& end : {clickLive, escape}) {
    SCOPED_TRACE(end);
    e->frames.clear();
    e->withFigure = e->withoutFigure = 0;
    e->liveFrame = -1;
    // A script's claim of the GUI lock once live video runs (a frame of it has been shown whole):
    // granted while it still runs. Then the user ends live video.
    int liveWhenGranted = -1, framesWhenGranted = -1;
    ScriptTurn script([e] { return e->liveFrame.load() > 0; },
                      [&] { liveWhenGranted = e->liveMode(), framesWhenGranted = e->liveFrames(); }, end,
                      server_->display());
    {
      xvfb::Watchdog dog("live video never ended");
      e->toggleLiveMode();
    }
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(liveWhenGranted, 1) << "the script waited for the loop to end";
    EXPECT_GT(framesWhenGranted, 0);
    const int32_t n = e->liveFrames();
    EXPECT_GT(n, framesWhenGranted) << "live video went on after the script's turn";
    for (int32_t i = 0; i < n; ++i)
      EXPECT_GE(std::count(e->frames.begin(), e->frames.end(), i), 1) << "frame " << i << " without its figures";
    EXPECT_EQ(e->withoutFigure, 0);
    EXPECT_EQ(e->liveMode(), 0);
    EXPECT_FALSE(e->liveButton()->highlighted());
    EXPECT_EQ(si->acqRunning, 1) << "live video on after";
  }
}

TEST_F(CameraViewOnX, ZoomStepsButtonsReadoutsAndPanning) {
  surface(640, 480);
  auto* e = open<MaskEditor>(MaskEditor::staticClass());
  ASSERT_NE(e->zoomButton(), nullptr);
  ASSERT_NE(e->panButton(), nullptr);
  ASSERT_NE(e->liveButton(), nullptr);
  EXPECT_LT(e->liveButton()->outsideLeft(), e->panButton()->outsideLeft());
  EXPECT_LT(e->panButton()->outsideLeft(), e->zoomButton()->outsideLeft());
  EXPECT_EQ(e->getViewLimitsInfo().minZoom, 1);
  EXPECT_EQ(e->getViewLimitsInfo().maxZoom, 32);
  EXPECT_EQ(e->zoomReadoutText(), "1:1");
  EXPECT_FALSE(e->zoomInButton()->activated()) << "zoom mode off";
  EXPECT_FALSE(e->zoomOutButton()->activated());
  EXPECT_EQ(e->wheelAt(120, {300, 300}), 0) << "the layer's own wheel";
  EXPECT_EQ(e->getViewInfo().zoomCode, 1);

  e->toggleZoomMode();
  EXPECT_TRUE(e->zoomButton()->highlighted());
  EXPECT_TRUE(e->zoomInButton()->activated());
  EXPECT_FALSE(e->zoomOutButton()->activated()) << "at the smallest zoom";
  for (int z : {2, 4, 8, 16, 32}) {
    e->zoomIn();
    EXPECT_EQ(e->getViewInfo().zoomCode, z);
    EXPECT_EQ(e->zoomInButton()->activated(), z < 32) << z;
    EXPECT_TRUE(e->zoomOutButton()->activated()) << z;
  }
  EXPECT_FALSE(e->zoomInButton()->activated()) << "at the largest zoom";
  EXPECT_EQ(e->zoomInOnCenterPnt(e->getViewCenterPnt()), 0);
  EXPECT_EQ(e->zoomReadoutText(), "1:32");
  e->zoomOut();
  e->zoomOut();
  e->zoomOut();
  EXPECT_EQ(e->zoomReadoutText(), "1:4");
  EXPECT_TRUE(e->panButton()->activated());

  // Panning stops at the edges.
  const int16_t vw = e->getViewInfo().visibleWidth;
  e->panViewBy(pt_make(int16_t(5 - e->getViewInfo().originX), 0));
  EXPECT_EQ(e->getViewInfo().originX, 5);
  EXPECT_EQ(e->getViewInfo().visibleWidth, vw);
  EXPECT_EQ(e->panViewBy(pt_make(-1000, 0)), 1);
  EXPECT_EQ(e->getViewInfo().originX, 0);
  EXPECT_EQ(e->panViewBy(pt_make(-1000, 0)), 0);
  EXPECT_EQ(e->panViewBy(pt_make(2000, 2000)), 1);
  EXPECT_EQ(e->getViewInfo().originX, 640 - vw);
  EXPECT_EQ(e->getViewInfo().originY, 480 - e->getViewInfo().visibleHeight);

  // A drag at zoom 2: 3 screen pixels right pan one camera pixel left and carry one over.
  e->zoomOut();
  ASSERT_EQ(e->getViewInfo().zoomCode, 2);
  e->panViewBy(pt_make(-1000, -1000));
  e->panViewBy(pt_make(50, 40));
  int32_t sum[2] = {0, 0};
  const int16_t x0 = e->getViewInfo().originX, y0 = e->getViewInfo().originY;
  e->panDragStep(pt_make(3, 0), sum);
  EXPECT_EQ(e->getViewInfo().originX, x0 - 1);
  EXPECT_EQ(sum[0], 1);
  e->panDragStep(pt_make(1, 0), sum);
  EXPECT_EQ(e->getViewInfo().originX, x0 - 2) << "the carried pixel counts";
  EXPECT_EQ(sum[0], 0);
  e->panDragStep(pt_make(0, 4), sum);
  EXPECT_EQ(e->getViewInfo().originY, y0 + 2) << "dragging down shows the part above";

  // The wheel zooms about the camera pixel under the pointer; selected figures take its place.
  const realPoint pointer{float(e->view()->left() + 300), float(e->view()->top() + 200)};
  const realPoint under = e->screenPixelToCameraPixelCoord(pointer);
  EXPECT_EQ(e->wheelAt(120, pointer), 1);
  EXPECT_EQ(e->getViewInfo().zoomCode, 4);
  EXPECT_NEAR(e->getViewCenterPnt().x, under.x, 1.0);
  EXPECT_NEAR(e->getViewCenterPnt().y, under.y, 1.0);
  e->addCircleOf(0.2f, {0.5f, 0.3f});
  const realPoint c = e->getZoomCenterPnt();
  EXPECT_FLOAT_EQ(c.x, 0.5f / 0.01f + 319.5f);
  EXPECT_FLOAT_EQ(c.y, 0.3f / 0.01f + 239.5f);
  EXPECT_EQ(e->keyWith(288, kModRightControl), 1);
  EXPECT_EQ(e->getViewInfo().zoomCode, 2);
  EXPECT_NEAR(e->getViewCenterPnt().x, c.x, 1.0) << "about the selected figure";
  EXPECT_EQ(e->keyWith(286, 0), 0) << "without Ctrl the panel's";

  // Leaving zoom mode shows the whole camera again and ends panning; the pointer over the picture
  // picks while panning and is a cross-hair again after.
  e->setPanMode(1);
  EXPECT_EQ(e->view()->cursor(), Cursor::builtin(Cursor::kSelect));
  e->toggleZoomMode();
  EXPECT_EQ(e->view()->cursor(), Cursor::builtin(Cursor::kCross));
  EXPECT_EQ(e->getViewInfo().zoomCode, 1);
  EXPECT_EQ(e->panMode(), 0);
  EXPECT_FALSE(e->panButton()->activated());
  EXPECT_EQ(e->keyWith(286, kModLeftControl), 0);
  EXPECT_EQ(e->getViewInfo().zoomCode, 1);
  e->panViewToCenter({10, 10});
  EXPECT_EQ(e->getViewInfo().originX, 0) << "the whole camera shown: nothing to pan";

  // A camera change turns zoom mode off and shows the new camera whole at its fit zoom.
  e->toggleZoomMode();
  e->zoomIn();
  ASSERT_EQ(e->getViewInfo().zoomCode, 2);
  surface(320, 240);
  e->newContext();
  EXPECT_EQ(e->zoomMode(), 0);
  EXPECT_EQ(e->getViewInfo().zoomCode, 2) << "the fit of 320 x 240";
  EXPECT_EQ(e->getViewInfo().visibleWidth, 320);
  EXPECT_EQ(e->masksImage().width, 320) << "the masks follow the camera";
}

// Below zoom 1 a view pixel stands for several camera pixels: scroll bars and drags move the
// shown part by that many, a wheel notch down steps out; a point to centre on puts the origin half
// a visible part before it, halves rounded away from zero.
TEST_F(CameraViewOnX, PanningAndTheWheelBelowZoomOne) {
  surface(2400, 1800);
  auto* e = open<MaskEditor>(MaskEditor::staticClass());
  ASSERT_EQ(e->getViewInfo().zoomCode, -3);
  e->toggleZoomMode();
  e->zoomIn();
  ASSERT_EQ(e->getViewInfo().zoomCode, -2);
  e->panViewBy(pt_make(-1000, -1000));
  ASSERT_EQ(e->getViewInfo().originX, 0);
  ASSERT_EQ(e->getViewInfo().originY, 0);
  EXPECT_EQ(e->panViewWithScrollBars(pt_make(10, 5)), 1);
  EXPECT_EQ(e->getViewInfo().originX, 20);
  EXPECT_EQ(e->getViewInfo().originY, 10);
  int32_t sum[2] = {0, 0};
  e->panDragStep(pt_make(3, 2), sum);
  EXPECT_EQ(e->getViewInfo().originX, 14) << "3 view pixels right: 6 camera pixels left";
  EXPECT_EQ(e->getViewInfo().originY, 14) << "2 view pixels down: 4 camera pixels up";
  EXPECT_EQ(sum[0], 0);
  EXPECT_EQ(sum[1], 0);
  const realPoint pointer{float(e->view()->left() + 300), float(e->view()->top() + 200)};
  EXPECT_EQ(e->wheelAt(-120, pointer), 1);
  EXPECT_EQ(e->getViewInfo().zoomCode, -3) << "a notch down steps out";
  // Centred on a point: the origin half a visible part before it, halves away from zero.
  e->zoomIn();
  ASSERT_EQ(e->getViewInfo().zoomCode, -2);
  const viewInfo& v = e->getViewInfo();
  e->panViewToCenter({float(v.visibleWidth / 2 + 400.5), float(v.visibleHeight / 2 + 99.5)});
  EXPECT_EQ(e->getViewInfo().originX, 401);
  EXPECT_EQ(e->getViewInfo().originY, 100);
}

// Panning by dragging in pan mode with the X server's mouse: the shown part follows the pointer by
// whole camera pixels, the remainders carried from one movement to the next, and a script's claim
// of the GUI lock during the drag is granted while the drag goes on.
TEST_F(CameraViewOnX, ADragInPanModeFollowsThePointerAndLetsAScriptIn) {
  if (xvfb::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  surface(640, 480);
  auto* e = open<MaskEditor>(MaskEditor::staticClass());
  e->toggleZoomMode();
  e->zoomIn();
  e->zoomIn();
  ASSERT_EQ(e->getViewInfo().zoomCode, 4);
  e->panViewBy(pt_make(-1000, -1000));
  e->panViewBy(pt_make(100, 100));  // room to move every way
  e->setPanMode(1);
  const int16_t x0 = e->getViewInfo().originX, y0 = e->getViewInfo().originY;
  // 41 view pixels right and then 22 down at zoom 4: 10 camera pixels left and 5 up, with 1 and 2
  // view pixels carried and never enough to make another.
  const std::string win = std::to_string(xid());
  const int px = e->view()->left() + 100, py = e->view()->top() + 100;
  auto move = [&](int x, int y) {
    return "mousemove --sync --window " + win + " " + std::to_string(x) + " " + std::to_string(y);
  };
  const pid_t drag = spawn({"sh", "-c", "xdotool " + move(px, py) + " sleep 0.2 mousedown 1 sleep 0.2 " + move(px + 41, py) +
                                            " sleep 0.4 " + move(px + 41, py + 22) + " sleep 0.2 mouseup 1"});
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the press on the picture never arrived";
  std::atomic<bool> dragging{true};
  bool draggingWhenGranted = false;
  {
    ScriptTurn script([&] { return dragging.load(); }, [&] { draggingWhenGranted = dragging; }, "true",
                      server_->display());
    {
      xvfb::Watchdog dog("the drag never ended");
      e->control();
    }
    dragging = false;
    EXPECT_TRUE(script.finish());
  }
  int status = 0;
  waitpid(drag, &status, 0);
  EXPECT_TRUE(draggingWhenGranted) << "the script waited for the drag to end";
  EXPECT_EQ(e->getViewInfo().originX, x0 - 10) << "the picture follows the pointer to the right";
  EXPECT_EQ(e->getViewInfo().originY, y0 + 5) << "and down";
}

// The editor's scroll bars: none on a touch screen, none while the whole camera is shown; zoomed
// in so far that part of it is hidden, the vertical bar stands left of the picture and the
// horizontal one below it, on the screen; they follow a pan, and a click on an arrow with the X
// mouse pans by one camera pixel.
TEST_F(CameraViewOnX, TheScrollBarsStandBesideAZoomedPictureAndPanIt) {
  if (xvfb::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  surface(640, 480);
  // On a touch screen the editor has neither zoom panel nor scroll bars.
  startupSettings.touchScreen = 1;
  MaskEditor* touch = MaskEditor::newFrom(MaskEditor::staticClass(), client);
  startupSettings.touchScreen = 0;
  EXPECT_EQ(touch->zoomButton(), nullptr);
  EXPECT_EQ(touch->scroller(), nullptr);
  touch->free();

  auto* e = open<MaskEditor>(MaskEditor::staticClass());
  ASSERT_NE(e->scroller(), nullptr);
  EXPECT_EQ(e->horizScrollBar(), nullptr);
  EXPECT_EQ(e->vertScrollBar(), nullptr);
  const xvfb::Xwd whole = shot("whole.xwd");
  const int16_t leftWhole = e->view()->outsideLeft(), topWhole = e->view()->outsideTop();
  e->toggleZoomMode();
  e->zoomIn();
  e->zoomIn();
  ASSERT_EQ(e->getViewInfo().zoomCode, 4);
  ScrollBar3* h = e->horizScrollBar();
  ScrollBar3* v = e->vertScrollBar();
  ASSERT_NE(h, nullptr);
  ASSERT_NE(v, nullptr);
  GraphicLayer* pic = e->view();
  EXPECT_EQ(h->outsideTop(), pic->outsideBottom() + 2) << "below the picture";
  EXPECT_EQ(h->outsideLeft(), pic->outsideLeft());
  EXPECT_EQ(h->outsideWidth(), pic->outsideWidth());
  EXPECT_EQ(h->outsideHeight(), 20);
  EXPECT_EQ(v->outsideRight(), pic->outsideLeft() - 2) << "left of the picture";
  EXPECT_EQ(v->outsideTop(), pic->outsideTop());
  EXPECT_EQ(v->outsideHeight(), pic->outsideHeight());
  EXPECT_EQ(v->outsideWidth(), 20);
  EXPECT_EQ(pic->outsideWidth(), e->getViewInfo().pictureWidth + 4);
  // The window keeps its size, so the picture of the same size moved over: 11 right, 11 up.
  EXPECT_EQ(pic->outsideLeft() - leftWhole, 11);
  EXPECT_EQ(pic->outsideTop() - topWhole, -11);
  // On the screen where the bars stand the window changed.
  const xvfb::Xwd zoomed = shot("zoomed.xwd");
  for (ScrollBar3* bar : {h, v}) {
    int changed = 0, all = 0;
    for (int y = bar->outsideTop(); y <= bar->outsideBottom(); ++y)
      for (int x = bar->outsideLeft(); x <= bar->outsideRight(); ++x, ++all) changed += whole.at(x, y) != zoomed.at(x, y);
    EXPECT_GT(changed, all / 4) << (bar == h ? "horizontal" : "vertical");
  }

  // A pan to the right moves the horizontal bar's thumb right.
  e->panViewBy(pt_make(-1000, -1000));
  const int16_t thumb = h->bar()->outsideLeft();
  e->panViewBy(pt_make(100, 0));
  EXPECT_GT(h->bar()->outsideLeft(), thumb);

  // A click on each bar's arrow towards the end: one camera pixel right, one down.
  e->panViewBy(pt_make(0, 100));
  const std::string win = std::to_string(xid());
  for (ScrollBar3* bar : {h, v}) {
    SCOPED_TRACE(bar == h ? "horizontal" : "vertical");
    const int16_t x0 = e->getViewInfo().originX, y0 = e->getViewInfo().originY;
    Layer* arrow = bar->moreArrowButton();
    const pid_t click = spawn({"sh", "-c", "xdotool mousemove --sync --window " + win + " " +
                                               std::to_string(arrow->centerX()) + " " + std::to_string(arrow->centerY()) +
                                               " sleep 0.2 click 1"});
    ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "the click never arrived";
    arrow->leftButtonDown();
    int status = 0;
    waitpid(click, &status, 0);
    EXPECT_EQ(e->getViewInfo().originX, bar == h ? x0 + 1 : x0);
    EXPECT_EQ(e->getViewInfo().originY, bar == h ? y0 : y0 - 1);
  }

  // Back to the whole camera: the bars go.
  e->toggleZoomMode();
  EXPECT_EQ(e->horizScrollBar(), nullptr);
  EXPECT_EQ(e->vertScrollBar(), nullptr);
}

TEST_F(CameraViewOnX, TheEditorsScreenShowsDataAndFigurePlane) {
  surface(320, 240);
  auto* e = open<MaskEditor>(MaskEditor::staticClass());
  ASSERT_EQ(e->getViewInfo().zoomCode, 2);
  pushData(e);
  e->dfltCursorExclude();
  // A filled circle of 60 camera pixels about camera pixel (100.5, 120.5), and a fiducial near
  // (209.5, 169.5).
  e->addCircleOf(0.6f, {(100.5f - 159.5f) * 0.01f, (120.5f - 119.5f) * 0.01f});
  // The fiducial stands where it is placed: a centre is taken only on a hole, and the surface has
  // none.
  auto* panel = static_cast<MaskEdCntrlr*>(e->cntrlr());
  panel->setBasicMode(1);
  const bool centred = panel->fidsCentroid() != 0;
  if (centred) panel->toggleFidsCentroid();
  e->addCrossOf(0.2f, {0.5f, 0.5f});
  if (centred) panel->toggleFidsCentroid();
  panel->setBasicMode(0);
  e->updateView();
  EXPECT_EQ(checkPicture(e->figurePlane(), "100.5 120.5 30"), "1\n");
  // Grey levels outside the circle, golds inside it.
  EXPECT_EQ(checkPicture(e->figurePlane(), "100.5 120.5 30 " + screenArgs("editor")), "1\n");
  const xvfb::Xwd s = shot("editor.xwd");
  // The test mask, undefined, shows nothing; defined with the background outlined it shows the
  // circle's fill in the figure plane on an empty field.
  {
    const GraphicBuffer* pic = e->view()->imagePtr();
    const int prb = (pic->width + 3) & ~3;
    std::vector<uint8_t> before(pic->data, pic->data + size_t(prb) * pic->height);
    e->showTstMask();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), pic->data));
    e->defineTstMask();
    e->showTstMask();
    int wrong = 0;
    for (int j = 0; j < pic->height; ++j)
      for (int x = 0; x < pic->width; ++x) {
        const double d = std::hypot(x / 2.0 - 0.25 - 100.5, j / 2.0 - 0.25 - 120.5);
        if (std::fabs(d - 30) < 2) continue;
        wrong += pic->data[j * prb + x] != (d < 30 ? e->figurePlane() : 0);
      }
    EXPECT_EQ(wrong, 0);
    e->updateView();
  }
  // On the screen each index of the memory image (away from the circle's outline) has one colour:
  // the screen shows the picture numpy drew.
  const GraphicBuffer* g = e->view()->imagePtr();
  const int rb = (g->width + 3) & ~3;
  std::map<int, uint32_t> colourOf;
  int conflicts = 0, compared = 0;
  for (int y = 0; y < g->height; ++y) {
    for (int x = 0; x < g->width; ++x) {
      const double cx = x / 2.0 - 0.25, cy = (g->height - 1 - y) / 2.0 - 0.25;
      if (std::fabs(std::hypot(cx - 100.5, cy - 120.5) - 30) < 2) continue;
      const int index = g->data[(g->height - 1 - y) * rb + x];
      const uint32_t c = s.at(e->view()->left() + x, e->view()->top() + y);
      auto [i, fresh] = colourOf.emplace(index, c);
      conflicts += i->second != c;
      ++compared;
    }
  }
  EXPECT_EQ(conflicts, 0);
  EXPECT_GT(colourOf.size(), 20u) << "the grey levels and the figure plane show";
  std::set<uint32_t> shown;
  for (const auto& [index, c] : colourOf) shown.insert(c);
  EXPECT_GT(shown.size(), 20u) << "in as many colours";
  EXPECT_GT(compared, g->width * g->height * 9 / 10);

  // The outline colour is the one colour of index 255 on the screen.
  std::set<uint32_t> outlineColours;
  for (int y = 0; y < g->height; ++y)
    for (int x = 0; x < g->width; ++x)
      if (g->data[(g->height - 1 - y) * rb + x] == 255) outlineColours.insert(s.at(e->view()->left() + x, e->view()->top() + y));
  ASSERT_EQ(outlineColours.size(), 1u);
  const uint32_t outline = *outlineColours.begin();
  // The screen colour at a camera point, or at any view pixel next to it.
  auto outlineNear = [&](const xvfb::Xwd& shot, double camX, double camY) {
    const int x = int(std::lround(2 * camX + 0.5)), y = g->height - 1 - int(std::lround(2 * camY + 0.5));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (shot.at(e->view()->left() + x + dx, e->view()->top() + y + dy) == outline) return true;
    return false;
  };
  // The circle's line lies on numpy's circle, all the way round.
  int degrees = 0;
  for (int deg = 0; deg < 360; ++deg) {
    bool on = false;
    for (double r = 29.0; r <= 31.0 && !on; r += 0.25)
      on = outlineNear(s, 100.5 + r * std::cos(deg * M_PI / 180), 120.5 + r * std::sin(deg * M_PI / 180));
    degrees += on;
  }
  EXPECT_EQ(degrees, 360) << "the circle's outline on the screen";

  // In fiducials mode the screen shows the data without the masks' figures, and the fiducial (placed
  // where the data under it centre it): its cross of 20 camera pixels in the outline colour, its
  // numbers around it (not compared).
  static_cast<MaskEdCntrlr*>(e->cntrlr())->setBasicMode(1);
  auto* fid = static_cast<Figure*>(e->currentFidsGroup()->theMasterList()->at(0));
  const realPoint at = e->cameraRealToCameraPixelCoord({fid->theCenterX(), fid->theCenterY()});
  EXPECT_EQ(checkPicture(0, "ignore " + std::to_string(at.x) + " " + std::to_string(at.y) + " 40"), "1\n");
  const xvfb::Xwd f = shot("fiducial.xwd");
  // Its four arms, from 3.5 to 9.5 camera pixels out (a gap is left around the centre).
  int arms = 0;
  for (double t = 3.5; t <= 9.5; t += 0.5)
    for (int side : {-1, 1}) arms += outlineNear(f, at.x + side * t, at.y) + outlineNear(f, at.x, at.y + side * t);
  EXPECT_EQ(arms, 13 * 4);
  EXPECT_FALSE(outlineNear(f, 100.5 + 30, 120.5)) << "no circle in fiducials mode";
}

}  // namespace

namespace {

// The interferometer calibrator opened on the instrument's phase data: "Data" clicked, a line
// dragged across the picture and its length typed with real input; the values line the screen
// shows is the resolution of the typed length over the line's camera pixels, and the application
// hears "resolution".
TEST_F(CameraViewOnX, ALineDrawnAndItsLengthTypedCalibrate) {
  surface(200, 150);
  client->context = 2;
  auto* cal = OrvaneCal::newFrom(OrvaneCal::staticClass(), client);
  view = cal;
  auto* ear = rt::make<ResolutionEar>();
  cal->addDependent(ear);
  cal->attachTo(root);
  cal->outsideOrigin(pt_make(4, 4));
  cal->prepareToOpen();
  cal->show();
  cal->instrumentIdPztDrive(5, 0);
  OrvaneCalCntrlr* panel = cal->panel();
  ASSERT_NE(panel, nullptr);
  const std::string win = std::to_string(xid());

  // "Data": the phase map is shown and may be calibrated on.
  Button* data = panel->dataButton();
  const pid_t click = spawn({"sh", "-c", "xdotool mousemove --sync --window " + win + " " + std::to_string(data->centerX()) +
                                             " " + std::to_string(data->centerY()) + " sleep 0.2 click 1"});
  ASSERT_TRUE(readUntilEvent(kEvLeftButtonDown)) << "xdotool's click never arrived";
  data->leftButtonDown();
  int status = 0;
  waitpid(click, &status, 0);
  ASSERT_EQ(cal->canCalibrate(), 1);
  ASSERT_EQ(cal->currentDataType(), 3);
  EXPECT_EQ(panel->userRequest(), 1) << "Data is pushed in";
  gp_sync(0);
  const xvfb::Xwd before = shot("before.xwd");

  // The line: pressed on the picture, dragged 120 view pixels to the right, released.
  GraphicLayer* image = cal->view();
  const int x0 = image->left() + 20, y = image->top() + 40, x1 = x0 + 120;
  // The length is typed once its box waits for input.
  cal_on_x::drag_and_type(&spawn, &readUntilEvent, cal, xid(), x0, y, x1, "0.5");

  const int16_t z = cal->getViewInfo().zoomCode;
  ASSERT_GT(z, 0);
  const double want = 0.5 / (120.0 / z);  // mm per camera pixel
  EXPECT_EQ(ear->heard, 1);
  EXPECT_NEAR(cal->resolution(), want, want * 1e-5);
  char line[64];
  std::snprintf(line, sizeof line, "%*.*f um/pixel", 5, want < 0.01 ? 3 : 2, double(float(want * 1000)));
  EXPECT_EQ(panel->valuesText().rfind(line, 0), 0u) << panel->valuesText();
  // The screen shows the new values line where "undefined" stood.
  const xvfb::Xwd after = shot("after.xwd");
  Layer* values = nullptr;
  for (uint32_t i = 0; i < panel->frontLayerCount(); ++i) {
    Layer* l = panel->frontLayerAtIndex(i);
    if (l->is<StringLayer>() && !l->is<Button>() && static_cast<StringLayer*>(l)->str() &&
        panel->valuesText() == static_cast<StringLayer*>(l)->str())
      values = l;
  }
  ASSERT_NE(values, nullptr);
  long changed = 0;
  for (int yy = values->top() + 2; yy < values->bottom() - 2; ++yy)
    for (int xx = values->left() + 2; xx < values->right() - 2; ++xx) changed += before.at(xx, yy) != after.at(xx, yy);
  EXPECT_GT(changed, 20) << "the values line on the screen did not change";
  cal->removeDependent(ear);
  ear->free();
}

}  // namespace
