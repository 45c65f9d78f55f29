// The procedure applications end to end on the simulated CAN interferometer of the bundled
// configuration: a numpy forward model (tools/procedure_model.py) writes the surface each set-up
// shows, the scenario puts it in the world before each Measure as the operator turns or swaps the
// part, every step is pressed through the application's buttons, and numpy compares what the
// program calculated with the known surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "applications/interferometer/procedure_apps.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "measure_e2e.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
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
      press("B_CALC");
      ASSERT_EQ(app_->errorNum(), 0) << cap_.text();
      auto* flat = static_cast<ThreeFlatApp*>(static_cast<App*>(app_));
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
