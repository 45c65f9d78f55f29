// The procedure applications end to end on the simulated CAN interferometer of the bundled
// configuration: a numpy forward model (tools/procedure_model.py) writes the surface each set-up
// shows, the scenario puts it in the world before each Measure as the operator turns or swaps the
// part, every step is pressed through the application's buttons, and numpy compares what the
// program calculated with the known surfaces.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "app/masks/mask_editor.h"
#include "applications/interferometer/procedure_apps.h"
#include "analysis/ritchey_common.h"
#include "applications/interferometer/ritchey_common_app.h"
#include "support/run_shell.h"
#include "core/record_alloc.h"
#include "core/map/data_window.h"
#include "core/region/mask_ops.h"
#include "results/numeric/num_dc.h"
#include "files/data_file/data_file.h"
#include "masks/figure.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "measure_e2e.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/plane_residual.h"
#include "support/temp_dir.h"

namespace {

// The mask editor's fiducial side as the two-sphere calculation asks it (y upwards).
class FidStub : public rt::Object {
  TS_OBJECT(FidStub)
 public:
  void* getPrimaryFiducialCoords() {
    auto* list = new flt_pnt2_ary{};
    list->count = 1;
    if (dm_alloc_flt_pnt2_ary(list) != 0) return nullptr;
    list->items[0] = fid;
    return list;
  }
  void* defaultMask() { return nullptr; }
  flt_pnt2 fid{};
};

}  // namespace

TS_CLASS(FidStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getPrimaryFiducialCoords", getPrimaryFiducialCoords), TS_OP("defaultMask", defaultMask));

namespace {

std::vector<double> read_heights(const std::string& path, size_t n) {
  std::vector<double> v(n);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(v.data()), std::streamsize(n * sizeof(double)));
  return v;
}

std::vector<double> numbers(const ScriptAnswer& a, size_t n) {
  std::vector<double> v(n, -1);
  std::istringstream in(a.out);
  for (double& x : v) in >> x;
  EXPECT_TRUE(a.ok() && !in.fail()) << a.text();
  return v;
}

class ProcedureE2e : public testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    rig_ = std::make_unique<CanRig>(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(),
                                    bundled_instrument);
    ASSERT_EQ(rig_->result, 0) << cap_.text();
    ASSERT_EQ(rig_->use_mode(0), 0);
    SimWorld& w = rig_->world;
    set_surface_for_mode(w, 0);
    w.radius = 0;
    w.tilt_x = w.tilt_y = 0;
    width_ = rig_->si->acqWidth;
    height_ = rig_->si->acqHeight;
    ASSERT_EQ(fg_set_live(rig_->si, 1), 0);
  }
  void TearDown() override {
    userAbortFlag = 0;
    if (app_) measure_unbind(app_, hw_, cal_);
    if (editor_) editor_->free();
    resetStartupOptions();
  }
  void make(const char* cls) {
    app_ = rt::class_named(cls)->perform(rt::sel<"new">).as<OrvaneApp>();
    ASSERT_NE(app_, nullptr);
    userAbortFlag = 0;
    bind(app_, rig_->si, rig_->world.wavelength, &hw_, &cal_);
    editor_ = rt::make<FidStub>();
    app_->instrumentParts(cal_, editor_, nullptr, nullptr, nullptr);
  }
  void press(const char* ident) {
    auto* b = dynamic_cast<ActPC*>(app_->lookupCell((std::string("APP/") + ident).c_str()));
    ASSERT_NE(b, nullptr) << ident;
    userAbortFlag = 0;
    app_->errorNum(0);
    b->press();
  }
  // The set-up's surface in the world, then the mode's button and Measure.
  void measure_mode(const std::string& heights, int mode) {
    SimWorld& w = rig_->world;
    {
      std::lock_guard<SimWorldGuard> hold(w.guard);
      w.surface_map = read_heights(heights, size_t(width_) * height_);
      w.surface_map_w = width_;
      w.surface_map_h = height_;
      ++w.surface_map_serial;
    }
    press(("B_MEAS_" + std::to_string(mode + 1)).c_str());
    press("B_MEASURE");
    ASSERT_EQ(userAbortFlag, 0) << app_->errorNum() << " " << cap_.text();
  }
  // A map of the application saved as a data file with the application's attributes.
  std::string save(const datamat& m, const char* name) {
    const std::string path = dir_.path() + "/" + name;
    swinfo sw{};
    sw.type = 1;
    EXPECT_EQ(df_write_data_file(path.c_str(), &sw, app_->dfattrPtr(), nullptr, &m), 0);
    return path;
  }
  CapturePrintf cap_;
  TempDir dir_;
  std::unique_ptr<CanRig> rig_;
  OrvaneApp* app_ = nullptr;
  InterfHw* hw_ = nullptr;
  MeasureCal* cal_ = nullptr;
  FidStub* editor_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace

// The part and the transmission sphere separated: the result is the part after plane removal to
// the quantisation floor, "TS" gives the sphere's error; turning the part the other way round
// gives neither.
TEST_F(ProcedureE2e, TwoSphereSeparatesThePartFromTheTransmissionSphere) {
  ASSERT_NO_FATAL_FAILURE(make("TwoSphereApp"));
  const int cx = width_ / 2 + 7, cy = height_ / 2 - 5;
  editor_->fid = {float(cx), float(height_ - 1 - cy)};  // fiducials count rows upwards
  struct Row {
    const char* name;
    bool reverse;
    int surface;  // P_ANAL: 0 part, 1 transmission sphere
    const char* truth;
    bool recovers;
  } rows[] = {{"part", false, 0, "part.bin", true},
              {"transmission sphere", false, 1, "ts.bin", true},
              {"turned the other way", true, 0, "part.bin", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string out = dir_.path() + (r.reverse ? "/rev" : "/fwd");
    std::filesystem::create_directories(out);
    const ScriptAnswer model =
        run_python_cached(TS_PROCEDURE_MODEL, {"two_sphere", std::to_string(width_), std::to_string(height_),
                                               std::to_string(cx), std::to_string(cy), script_output(out),
                                               r.reverse ? "reverse" : "forward"});
    ASSERT_TRUE(model.ok()) << model.text();
    press("B_CLEAR");  // background mode answers yes
    for (int k = 0; k < 5; ++k) ASSERT_NO_FATAL_FAILURE(measure_mode(out + "/mode" + std::to_string(k) + ".bin", k));
    set_cell(app_, "P_ANAL", r.surface);
    press("B_CALC");
    ASSERT_EQ(app_->errorNum(), 0) << cap_.text();
    auto* two = static_cast<TwoSphereApp*>(static_cast<App*>(app_));
    ASSERT_EQ(two->testValid(), 1);
    const datamat& m = app_->map();
    const std::vector<double> got = numbers(
        run_python_cached(TS_PROCEDURE_MODEL, {"check_map", script_input(save(m, "result.dat")),
                                               std::to_string(m.window.x), std::to_string(m.window.y),
                                               script_input(out + "/" + r.truth)}),
        4);
    std::printf("[ procedure] two sphere %s: rms(result - truth) %.3g m, worst %.3g m, truth rms %.3g m, %g points\n",
                r.name, got[0], got[1], got[2], got[3]);
    EXPECT_GT(got[3], 0.3 * width_ * height_);
    EXPECT_GT(got[2], 3e-9) << "a surface worth recovering";
    if (r.recovers)
      EXPECT_LT(got[0], 0.05 * got[2]);
    else
      EXPECT_GT(got[0], 0.2 * got[2]);
  }
}

// Three flats from their cavities: the vertical and horizontal profiles equal numpy's combination
// of the same cavities after the strip's plane removal, and along the profile line they are the
// chosen flat's own, for every surface and turn.
TEST_F(ProcedureE2e, ThreeFlatProfilesAreTheChosenFlats) {
  ASSERT_NO_FATAL_FAILURE(make("ThreeFlatApp"));
  const std::string out = dir_.path() + "/flats";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(run_python_cached(TS_PROCEDURE_MODEL, {"three_flat", std::to_string(width_), std::to_string(height_),
                                                     script_output(out)})
                  .ok());
  for (const int rotate : {1, 2}) {
    set_cell(app_, "P_ROT", rotate);
    for (int k = 0; k < 3; ++k) ASSERT_NO_FATAL_FAILURE(measure_mode(out + "/mode" + std::to_string(k) + ".bin", k));
    ASSERT_NO_FATAL_FAILURE(measure_mode(out + (rotate == 2 ? "/modeCR.bin" : "/modeBR.bin"), 3));
    for (const int surface : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "surface " << surface << " rotate " << rotate);
      set_cell(app_, "P_SURF", surface);
      auto* flat = static_cast<ThreeFlatApp*>(static_cast<App*>(app_));
      if (surface == 1) {
        EXPECT_EQ(flat->acDataValid(), 1) << "the last cavity's intensity";
      }
      press("B_CALC");
      ASSERT_EQ(app_->errorNum(), 0) << cap_.text();
      // The intensity of the last cavity measured is not the calculated flat's.
      EXPECT_EQ(flat->acDataValid(), 0);
      EXPECT_EQ(app_cells::keyOf(app_, "A_SURF", -1), surface);
      ASSERT_EQ(flat->vSlcValid(), 1);
      ASSERT_EQ(flat->hSlcValid(), 1);
      for (const bool vertical : {true, false}) {
        const datamat& m = *static_cast<datamat*>(vertical ? flat->vMatPtr() : flat->hMatPtr());
        const std::vector<double> got = numbers(
            run_python_cached(TS_PROCEDURE_MODEL,
                              {"check_profile", script_input(save(m, vertical ? "v.dat" : "h.dat")),
                               std::to_string(m.window.x), std::to_string(m.window.y), script_input(out),
                               std::to_string(surface), std::to_string(rotate), vertical ? "vertical" : "horizontal"}),
            4);
        std::printf("[ procedure] three flat %c rot %d %s: rms(profile - numpy) %.3g m, worst %.3g m, "
                    "rms(profile - flat) %.3g m, %g points\n",
                    "ABC"[surface - 1], rotate, vertical ? "vertical" : "horizontal", got[0], got[1], got[2], got[3]);
        EXPECT_GT(got[3], 0.8 * (vertical ? height_ : width_));
        EXPECT_LT(got[0], 0.2e-9) << "numpy's combination of the cavities";
        EXPECT_LT(got[2], 0.3e-9) << "the flat's own profile";
      }
    }
  }
}

namespace {

// The angles application's mask editor: test and reference masks (halves of the image, either
// empty or absent as a row asks), a whole default mask and an acquisition mask defined.
class AngleMasks : public rt::Object {
  TS_OBJECT(AngleMasks)
 public:
  enum Kind { kNone, kEmpty, kLeft, kRight, kOutside };
  void size(int w, int h) {
    for (mask* m : {&test, &ref, &whole}) {
      dm_free_mask(m);
      dm_init_mask(m);
      m->window = {0, 0, int16_t(w), int16_t(h)};
      m->bits = 1;
      EXPECT_EQ(dm_alloc_mask(m), 0);
    }
    mt_fill_mask(&whole, 1);
  }
  void draw(mask* m, Kind k) {
    mt_fill_mask(m, 0);
    const int w = m->window.width, h = m->window.height;
    if (k == kEmpty || k == kNone) return;
    const windowInfo half = k == kLeft    ? windowInfo{int16_t(w / 8), int16_t(h / 4), int16_t(w / 3), int16_t(h / 2)}
                            : k == kRight ? windowInfo{int16_t(w / 2 + w / 8), int16_t(h / 4), int16_t(w / 3), int16_t(h / 2)}
                                          : windowInfo{0, 0, 4, 4};
    EXPECT_EQ(mt_set_mask_window(m, &half, 1), 0);
  }
  void set(Kind t, Kind r) {
    testKind = t, refKind = r;
    draw(&test, t);
    draw(&ref, r);
  }
  ~AngleMasks() override {
    for (mask* m : {&test, &ref, &whole}) dm_free_mask(m);
  }
  void* testMask() { return testKind == kNone ? nullptr : &test; }
  void* referenceMask() { return refKind == kNone ? nullptr : &ref; }
  void* defaultMask() { return &whole; }
  int32_t acqMaskDefined() { return 1; }
  mask test{}, ref{}, whole{};
  Kind testKind = kNone, refKind = kNone;
};

}  // namespace

TS_CLASS(AngleMasks, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", testMask),
         TS_OP("referenceMask", referenceMask), TS_OP("defaultMask", defaultMask),
         TS_OP("acqMaskDefined", acqMaskDefined));

// Wedges and prisms as tilted planes: the test half tilted against the flat reference half (the
// whole part tilted in the internal prism). The wedge is the wavefront tilt over 2 (n - 1) (over 2
// in reflection), the beam deviation (n - 1) times the wedge, the angle error the tilt over 4 (4 n
// inside the prism), each against numpy's fit of the saved map; and the analysis' refusals, one
// row each.
TEST_F(ProcedureE2e, AnglesOfWedgesAndPrisms) {
  app_ = rt::class_named("OrvaneAngApp")->perform(rt::sel<"new">).as<OrvaneApp>();
  ASSERT_NE(app_, nullptr);
  userAbortFlag = 0;
  bind(app_, rig_->si, rig_->world.wavelength, &hw_, &cal_);
  auto* masks = rt::make<AngleMasks>();
  masks->size(width_, height_);
  app_->instrumentParts(cal_, masks, nullptr, nullptr, nullptr);
  // The calibration says what the camera sees: a pixel of the part is the world's pitch (mm).
  cal_->resolutionValue = rig_->world.pitch * 1e3;
  const double slope = 3e-6;  // radians of the test region against the reference
  // A smaller tilt across: its sign is the fits' world orientation (y upwards), which a slope
  // along x alone never shows.
  const double across = 1.2e-6;
  auto world = [&](bool whole) {
    std::vector<double> h(size_t(width_) * height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        h[size_t(y) * width_ + x] =
            (whole || x < width_ / 2) ? (slope * (x - width_ / 2) + across * (y - height_ / 2)) * rig_->world.pitch : 0.0;
    std::lock_guard<SimWorldGuard> hold(rig_->world.guard);
    rig_->world.surface_map = h;
    rig_->world.surface_map_w = width_;
    rig_->world.surface_map_h = height_;
    ++rig_->world.surface_map_serial;
  };
  auto result = [&](const char* path) {
    auto* c = dynamic_cast<NumDC*>(app_->lookupCell((std::string("APP/D_REF_TST_MAT/") + path).c_str()));
    EXPECT_NE(c, nullptr) << path;
    if (!c) return -1.0;
    c->dataStale(1);
    c->requestData();
    return c->number();
  };
  struct Row {
    const char* name;
    int setup;
    AngleMasks::Kind test, ref;
    int message;
  } rows[] = {
      {"wedge in transmission", 1, AngleMasks::kLeft, AngleMasks::kRight, 0},
      {"wedge in reflection", 2, AngleMasks::kLeft, AngleMasks::kRight, 0},
      {"external prism", 4, AngleMasks::kLeft, AngleMasks::kRight, 0},
      {"internal prism", 6, AngleMasks::kNone, AngleMasks::kNone, 0},
      {"no reference mask", 1, AngleMasks::kLeft, AngleMasks::kNone, 1098},
      {"empty test mask", 1, AngleMasks::kEmpty, AngleMasks::kRight, 367},
      {"empty reference mask", 1, AngleMasks::kLeft, AngleMasks::kEmpty, 366},
      {"masks in the internal prism", 6, AngleMasks::kLeft, AngleMasks::kRight, 1102},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    set_cell(app_, "P_SETUP_TYPE", r.setup);
    masks->set(r.test, r.ref);
    world(r.setup == 6);
    press("B_MEASURE");
    auto* angles = static_cast<DataCell*>(app_->lookupCell("APP/D_REF_TST_MAT"));
    ASSERT_NE(angles, nullptr);
    userAbortFlag = 0;
    app_->errorNum(0);
    angles->dataStale(1);
    angles->requestData();
    if (r.message) {
      EXPECT_EQ(app_->errorNum(), r.message) << cap_.text();
      EXPECT_FALSE(angles->dataValid());
      continue;
    }
    ASSERT_TRUE(angles->dataValid()) << app_->errorNum() << cap_.text();
    const double n = static_cast<NumPC*>(app_->valueCellWithIdent("P_REFRACTIVE_INDEX"))->number();
    // numpy's plane of the test region of the saved map: its wavefront tilt (radians).
    const datamat& m = app_->map();
    const std::string saved = save(m, "angle.dat");
    const ScriptAnswer fit =
        run_python_cached(TS_PROCEDURE_MODEL, {"tilt", script_input(saved), std::to_string(m.window.x),
                                               std::to_string(m.window.y), r.setup == 6 ? "whole" : "left"});
    const std::vector<double> tilts = numbers(fit, 2);
    const double tilt = tilts[0], tilt_y = tilts[1];
    std::printf("[ procedure] %s: wavefront tilt %.4g, %.4g rad (numpy)\n", r.name, tilt, tilt_y);
    // Seen from outside, the wavefront turns twice the surface (the world has no path through a
    // prism: inside it the halved PZT factor halves what the frames show).
    if (r.setup != 6) {
      EXPECT_NEAR(std::fabs(tilt), 2 * slope, 0.02 * 2 * slope);
    }
    EXPECT_GT(std::fabs(tilt), 0.5 * slope);
    if (r.setup == 1 || r.setup == 2) {
      const double f = n > 1 ? 2 * (n - 1) : 2;
      const double wedge = std::hypot(tilt, tilt_y) / f;
      EXPECT_NEAR(result("D_WEDGE/D_WEDGE_MAG"), wedge, 1e-3 * wedge);
      // Each component with its sign, in world orientation.
      EXPECT_NEAR(result("D_WEDGE/D_WEDGE_X"), tilt / f, 1e-3 * wedge);
      EXPECT_NEAR(result("D_WEDGE/D_WEDGE_Y"), tilt_y / f, 1e-3 * wedge);
      if (r.setup == 1) {
        EXPECT_NEAR(result("D_WEDGE/D_BEAM_DEVIATION"), (n - 1) * wedge, 1e-3 * wedge);
      }
    } else {
      const double factor = r.setup == 4 ? 4.0 : 4.0 * n;
      EXPECT_NEAR(result("D_ANG_ERR"), std::atan(tilt) / factor, 1e-3 * std::fabs(tilt) / factor);
    }
  }
  app_->instrumentParts(cal_, nullptr, nullptr, nullptr, nullptr);
  masks->free();
}

// The same wedge with its masks drawn as a user draws them in the mask editor: rectangles of the
// camera over the left and right test areas, filled one at a time while each mask is defined. The
// wedge is numpy's over the same area of the saved map; with the reference figure deleted and the
// reference mask defined again from nothing, the analysis refuses the empty reference.
TEST_F(ProcedureE2e, AWedgeMeasuredThroughMasksDrawnInTheEditor) {
  app_ = rt::class_named("OrvaneAngApp")->perform(rt::sel<"new">).as<OrvaneApp>();
  ASSERT_NE(app_, nullptr);
  userAbortFlag = 0;
  bind(app_, rig_->si, rig_->world.wavelength, &hw_, &cal_);
  cal_->resolutionValue = rig_->world.pitch * 1e3;
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), app_);
  ASSERT_NE(editor, nullptr);
  editor->dfltCursorExclude();
  const int W = width_, H = height_;
  auto rect = [&](float x0, float y0, float w, float h) {
    const realPoint size = editor->cameraPixelToCameraRealExtent({w, h});
    Figure* f = editor->makeRectangleFigureOf(size.x, size.y,
                                              editor->cameraPixelToCameraRealCoord({x0 + (w - 1) / 2, y0 + (h - 1) / 2}));
    editor->addFigure(f);
    return f;
  };
  auto define = [&](Figure* filled, MaskEditor* (MaskEditor::*op)()) {
    rt::OrdCltn* drawn = editor->figures();
    for (uint32_t i = 0; i < drawn->size(); ++i) static_cast<Figure*>(drawn->at(int(i)))->isFilled(0);
    filled->isFilled(1);
    (editor->*op)();
  };
  // Each mask is defined from the figures drawn so far, the one filled in and the others cut out:
  // the user draws the camera's rectangle and defines the acquisition mask, then each area in turn.
  Figure* whole = rect(0, 0, float(W), float(H));
  define(whole, &MaskEditor::defineAcqMask);
  Figure* test = rect(float(W / 8), float(H / 4), float(W / 3), float(H / 2));
  define(test, &MaskEditor::defineTstMask);
  Figure* ref = rect(float(W / 2 + W / 8), float(H / 4), float(W / 3), float(H / 2));
  define(ref, &MaskEditor::defineRefMask);
  // The view's own (default) mask takes in every figure drawn.
  for (Figure* f : {whole, test, ref}) f->isFilled(1);
  ASSERT_NE(editor->testMask(), nullptr);
  ASSERT_NE(editor->referenceMask(), nullptr);
  windowInfo t{}, r{};
  ASSERT_EQ(mt_find_mask_window(editor->testMask(), nullptr, &t), 0);
  ASSERT_EQ(mt_find_mask_window(editor->referenceMask(), nullptr, &r), 0);
  EXPECT_NEAR(t.x, W / 8, 1);
  EXPECT_NEAR(t.width, W / 3, 1);
  EXPECT_NEAR(r.x, W / 2 + W / 8, 1);
  EXPECT_NEAR(r.height, H / 2, 1);
  app_->instrumentParts(cal_, editor, nullptr, nullptr, nullptr);

  const double slope = 3e-6;
  {
    std::vector<double> h(size_t(W) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) h[size_t(y) * W + x] = x < W / 2 ? slope * (x - W / 2) * rig_->world.pitch : 0.0;
    std::lock_guard<SimWorldGuard> hold(rig_->world.guard);
    rig_->world.surface_map = h;
    rig_->world.surface_map_w = W;
    rig_->world.surface_map_h = H;
    ++rig_->world.surface_map_serial;
  }
  set_cell(app_, "P_SETUP_TYPE", 1);
  press("B_MEASURE");
  ASSERT_EQ(userAbortFlag, 0) << app_->errorNum() << cap_.text();
  auto* angles = static_cast<DataCell*>(app_->lookupCell("APP/D_REF_TST_MAT"));
  ASSERT_NE(angles, nullptr);
  userAbortFlag = 0;
  app_->errorNum(0);
  angles->dataStale(1);
  angles->requestData();
  ASSERT_TRUE(angles->dataValid()) << app_->errorNum() << cap_.text();
  const double n = static_cast<NumPC*>(app_->valueCellWithIdent("P_REFRACTIVE_INDEX"))->number();
  const datamat& m = app_->map();
  const std::string saved = save(m, "editor_wedge.dat");
  const ScriptAnswer fit = run_python_cached(
      TS_PROCEDURE_MODEL, {"tilt", script_input(saved), std::to_string(m.window.x), std::to_string(m.window.y), "left"});
  const double tilt = numbers(fit, 2)[0];
  EXPECT_NEAR(std::fabs(tilt), 2 * slope, 0.02 * 2 * slope);
  const double wedge = std::fabs(tilt) / (n > 1 ? 2 * (n - 1) : 2);
  auto* mag = dynamic_cast<NumDC*>(app_->lookupCell("APP/D_REF_TST_MAT/D_WEDGE/D_WEDGE_MAG"));
  ASSERT_NE(mag, nullptr);
  mag->dataStale(1);
  mag->requestData();
  EXPECT_NEAR(mag->number(), wedge, 1e-3 * wedge);

  // The internal prism is measured whole: with test and reference masks defined it refuses.
  set_cell(app_, "P_SETUP_TYPE", 6);
  press("B_MEASURE");
  userAbortFlag = 0;
  app_->errorNum(0);
  angles->dataStale(1);
  angles->requestData();
  EXPECT_FALSE(angles->dataValid());
  EXPECT_EQ(app_->errorNum(), 1102);
  EXPECT_STREQ(messageText(1102), " Test or reference masks are not allowed. ");
  set_cell(app_, "P_SETUP_TYPE", 1);
  press("B_MEASURE");

  // The reference figure deleted and the reference mask defined again with nothing filled in: the
  // analysis refuses an empty reference.
  editor->figures()->remove(ref);
  ref->free();
  for (Figure* f : {whole, test}) f->isFilled(0);
  editor->defineRefMask();
  userAbortFlag = 0;
  app_->errorNum(0);
  angles->dataStale(1);
  angles->requestData();
  EXPECT_FALSE(angles->dataValid());
  EXPECT_EQ(app_->errorNum(), 366);
  app_->instrumentParts(cal_, nullptr, nullptr, nullptr, nullptr);
  editor->free();
}

// The homogeneity of a plate with an index blob and figured surfaces: the four set-ups measured
// (each loses its tilt as it is filed), combined at the part's index into numpy's
// n (T - C) + (n - 1) (S1 - S2), to the quantisation floor after plane removal.
TEST_F(ProcedureE2e, HomogeneityIsTheIndexCombinationOfTheFourMaps) {
  ASSERT_NO_FATAL_FAILURE(make("PHomApp"));
  const double n = 1.5;
  set_cell(app_, "P_REFRACTIVE_INDEX", n);
  set_cell(app_, "P_PART_THICKNESS", 0.01);
  const std::string out = dir_.path() + "/plate";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(run_python_cached(TS_PROCEDURE_MODEL, {"homogeneity", std::to_string(width_), std::to_string(height_),
                                                     "1.5", script_output(out)})
                  .ok());
  for (int k = 0; k < 4; ++k) ASSERT_NO_FATAL_FAILURE(measure_mode(out + "/mode" + std::to_string(k) + ".bin", k));
  press("B_CALC");
  ASSERT_EQ(app_->errorNum(), 0) << cap_.text();
  EXPECT_EQ(static_cast<PHomApp*>(static_cast<App*>(app_))->phomValid(), 1);
  const datamat& m = app_->map();
  const std::vector<double> got = numbers(
      run_python_cached(TS_PROCEDURE_MODEL, {"check_map", script_input(save(m, "w.dat")), std::to_string(m.window.x),
                                             std::to_string(m.window.y), script_input(out + "/W.bin")}),
      4);
  std::printf("[ procedure] homogeneity: rms(W - numpy) %.3g m, worst %.3g m, W rms %.3g m, %g points\n", got[0], got[1],
              got[2], got[3]);
  EXPECT_GT(got[3], 0.5 * width_ * height_);
  EXPECT_GT(got[2], 2e-9);
  EXPECT_LT(got[0], 0.05 * got[2]);
}

// The Ritchey-Common test on the simulated interferometer: the sphere alone, then the flat at 30
// and 55 degrees (its elliptical aperture, the sphere's figure seen mirrored through it) from the
// numpy model, each measured through the application's buttons with the system error subtracted;
// Calculate gives the model's flat (piston and tilt aside, which the two angles do not separate)
// to within two counts of the model over a flat spanning about 400.
TEST_F(ProcedureE2e, RitcheyCommonRecoversTheFlat) {
  ASSERT_NO_FATAL_FAILURE(make("RitcheyCommonApp"));
  constexpr double kModelCount = 1e-10;  // metres of height per count of the model
  const std::string model = dir_.path() + "/rc";
  std::filesystem::create_directories(model);
  const std::string tool = std::string(TS_TEST_DATA) + "/../../tools/ritchey_common_reference.py";
  ASSERT_EQ(run_shell("/usr/bin/python3 " + tool + " camera " + model + " " + std::to_string(width_) + " " +
                      std::to_string(height_) + " 1e-10"),
            "");
  // The system error of the instrument: none, as a file of its camera and phase resolution.
  {
    datamat zero{};
    dm_init_data(&zero);
    zero.window = {0, 0, int16_t(width_), int16_t(height_)};
    ASSERT_EQ(dm_alloc_data(&zero), 0);
    for (int i = 0; i < width_ * height_; ++i) zero.matrix[i] = 0;
    swinfo sw{};
    sw.type = 1;
    dfAttr attr{};
    attr.camera_width = int16_t(width_), attr.camera_height = int16_t(height_);
    attr.intf_scale_factor = 0.5f;
    attr.wavelength_in = float(rig_->world.wavelength);
    ASSERT_EQ(df_write_data_file((dir_.path() + "/SysErr.dat").c_str(), &sw, &attr, nullptr, &zero), 0);
    dm_free_data(&zero);
  }
  auto text = [&](const char* ident, const std::string& v) {
    ParamCell* c = app_->valueCellWithIdent(ident);
    ASSERT_NE(c, nullptr) << ident;
    EXPECT_EQ(c->valueDescr(("\"" + v + "\"").c_str()), nullptr) << ident;
  };
  ASSERT_NO_FATAL_FAILURE(text("P_SYS_ERR_DIR", dir_.path()));
  ASSERT_NO_FATAL_FAILURE(text("P_SYS_ERR_FILE", "SysErr.dat"));
  auto* sub = dynamic_cast<BoolPC*>(app_->valueCellWithIdent("P_SUB_SYS_ERR"));
  ASSERT_NE(sub, nullptr);
  sub->state(1);
  set_cell(app_, "P_PART_DISTANCE", 0.6);
  set_cell(app_, "P_PART_DIAMETER", 0.06);
  set_cell(app_, "P_PART_ANGLE", 30);
  set_cell(app_, "P_PART_ANGLE_2", 55);
  set_cell(app_, "P_PART_ORIENTATION", 'S');
  static const char* kModes[][2] = {{"B_MEASURE_SPHERE", "sphere"}, {"B_MEASURE_ANGLE1", "angle1"},
                                    {"B_MEASURE_ANGLE2", "angle2"}};
  for (const auto& m : kModes) {
    SCOPED_TRACE(m[1]);
    {
      SimWorld& w = rig_->world;
      std::lock_guard<SimWorldGuard> hold(w.guard);
      w.surface_map = read_heights(model + "/" + m[1] + ".bin", size_t(width_) * height_);
      w.surface_map_w = width_;
      w.surface_map_h = height_;
      ++w.surface_map_serial;
    }
    press((std::string("B_RITCHEY_COMMON/") + m[0]).c_str());
    press("B_MEASURE");
    ASSERT_EQ(app_->errorNum(), 0) << cap_.text();
    ASSERT_EQ(userAbortFlag, 0) << cap_.text();
  }
  // An angle measurement's own test angle may differ from the setting by 1 degree; its aperture
  // centre from the sphere's first group-A fiducial by 2 pixels in x and in y (the sphere has
  // none here, so the fiducial is given to its record).
  {
    {
      SimWorld& w = rig_->world;
      std::lock_guard<SimWorldGuard> hold(w.guard);
      w.surface_map = read_heights(model + "/angle1.bin", size_t(width_) * height_);
      ++w.surface_map_serial;
    }
    auto* rca = static_cast<RitcheyCommonApp*>(static_cast<App*>(app_));
    double theta = 0, x = 0, y = 0;
    ASSERT_EQ(rc_measure_angle(rca->cnmatPtr(2), 'S', 0.6, &theta, 0.06), 0);
    const double measured = theta * 57.2957795131;
    ASSERT_NEAR(measured, 30, 1.0);
    struct Angle {
      double off;
      int message;
    } angles[] = {{0.95, 0}, {-0.95, 0}, {1.05, 992}, {-1.05, 992}};
    press("B_RITCHEY_COMMON/B_MEASURE_ANGLE1");
    for (const Angle& a : angles) {
      SCOPED_TRACE(a.off);
      set_cell(app_, "P_PART_ANGLE", measured + a.off);
      press("B_MEASURE");
      EXPECT_EQ(app_->errorNum(), a.message) << cap_.text();
      EXPECT_EQ(userAbortFlag, a.message ? 1 : 0);
    }
    set_cell(app_, "P_PART_ANGLE", 30);
    ASSERT_EQ(rc_find_center(rca->cnmatPtr(2), 'S', 0.6, 30 / 57.2957795131, 0.06, &x, &y), 0);
    dfAttr& sphere = *static_cast<dfAttr**>(rca->measurement().getDfAttrPtrArrayAddr())[1];
    struct Centre {
      double dx, dy;
      int message;
    } centres[] = {{1.9, -1.9, 0}, {-1.9, 1.9, 0}, {2.1, 0, 993}, {0, -2.1, 993}};
    for (const Centre& c : centres) {
      SCOPED_TRACE(c.dx);
      SCOPED_TRACE(c.dy);
      sphere.n_fiducials_a = 1;
      sphere.fiducials_a[0] = float(x + c.dx);
      sphere.fiducials_a[1] = float(y + c.dy);
      press("B_MEASURE");
      EXPECT_EQ(app_->errorNum(), c.message) << cap_.text();
    }
    sphere.n_fiducials_a = 0;
  }
  testing::internal::CaptureStdout();
  press("B_RITCHEY_COMMON/B_CALC");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(app_->errorNum(), 0) << cap_.text();
  auto* rc = static_cast<RitcheyCommonApp*>(static_cast<App*>(app_));
  ASSERT_EQ(rc->testValid(), 1);
  const datamat& got = app_->map();
  const dfAttr& attr = *app_->dfattrPtr();
  const double per_count = attr.intf_scale_factor * attr.wavelength_in / df_counts_per_fringe(attr.phase_res);
  const double scale = attr.lateral_res;  // metres per pixel on the flat
  EXPECT_NEAR(scale, 0.5e-3, 0.5e-3 * 0.025);
  // The model's flat at (X, Y) millimetres from its centre, which the result puts in the middle.
  auto flat = [](double X, double Y) {
    const double u = X / 30, v = Y / 30;
    return 120 * (u * u - v * v) + 80 * u * v + 60 * v + 25;
  };
  std::vector<std::array<double, 3>> err;
  for (int y = 0; y < got.window.height; ++y)
    for (int x = 0; x < got.window.width; ++x) {
      const int32_t v = got.matrix[y * got.window.width + x];
      const double X = (got.window.x + x - width_ / 2.0) * scale * 1e3, Y = (got.window.y + y - height_ / 2.0) * scale * 1e3;
      if (X * X + Y * Y > 27 * 27 || v >= kNoData) continue;
      err.push_back({X, Y, v * per_count / kModelCount - flat(X, Y)});
    }
  ASSERT_GT(err.size(), 4000u);
  // The error's best plane taken off.
  const double sum2 = squares_about_plane(err);
  const double rms = std::sqrt(sum2 / double(err.size()));
  std::printf("[ procedure] Ritchey-Common on the instrument: rms(result - flat) %.3g model counts, %zu points\n", rms,
              err.size());
  EXPECT_LT(rms, 2.0);
  // The filed sphere and angles survive loading another measurement's file.
  const std::string saved = save(app_->map(), "rc_result.dat");
  press("B_RITCHEY_COMMON/B_MEASURE_SPHERE");
  if (rt::CharString* said = static_cast<App2*>(static_cast<App*>(app_))->loadDataFrom(saved.c_str())) said->free();
  EXPECT_EQ(app_->cnMatValid(2) + app_->cnMatValid(3), 2);
}
