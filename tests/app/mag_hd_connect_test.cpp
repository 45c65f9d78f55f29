// The ABS geometry application's phase connection on wrapped synthetic sliders: what each slider
// type cleaves, the hogout connected apart and put back 10 µm lower, and the region the connection
// leads with under the proximity and taper reference masks, against tools/abs_connect_reference.py;
// the debug files; and the slider-aware automatic focus and tilt's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/slider_reference.h"
#include "app/app.h"
#include "app/engine/app2.h"
#include "applications/microscope/pre_connect_extract.h"
#include "cells/slider/slider_all_cell.h"
#include "core/phase_connect/region_list.h"
#include "core/record_owner.h"
#include "hardware/phase_context.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/abort_check.h"
#include "core/errors.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "support/capture_printf.h"
#include "support/temp_working_dir.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

constexpr double kPixel = 1e-5;  // 10 µm a pixel

const SliderReference& fixture() {
  static const SliderReference r = read_slider_fixture("abs_connect.txt");
  return r;
}

DataOwner load_map(const SliderMap& m) {
  DataOwner d(windowInfo{0, 0, int16_t(m.w), int16_t(m.h)});
  EXPECT_EQ(d.alloc(), 0);
  for (size_t i = 0; i < m.v.size(); ++i) d.m.matrix[i] = m.v[i];
  return d;
}

struct SliderSetup {
  int32_t type = 3, hogout = 0, taperMode = 0, taperPx = 0, taperLast = 0;
  double hogoutWidth = 16 * kPixel;
};

class AbsConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    userAbortFlag = 0;
    app = dynamic_cast<App2*>(rt::class_named("MagHdApp")->perform(rt::sel<"new">).as<App>());
    ASSERT_NE(app, nullptr);
    cell = dynamic_cast<MHSliderAllDC*>(app->lookupCell("APP/D_MH_SLIDER_ALL_MAT"));
    ASSERT_NE(cell, nullptr);
    ap = static_cast<acqParms*>(app->acqParmsPtr());
    ap->valid = 1;
    ap->lateral_res = kPixel;
  }
  void TearDown() override {
    app->free();
    resetStartupOptions();
  }
  void set(const SliderSetup& s) {
    static_cast<SelPC*>(cell->sliderTypePC())->selectionKey(s.type);
    static_cast<SelPC*>(cell->phaseHogoutPC())->selectionKey(s.hogout);
    static_cast<SelPC*>(cell->taperModePC())->selectionKey(s.taperMode);
    static_cast<NumPC*>(cell->taperLocationPC())->number(s.taperPx * kPixel);
    static_cast<BoolPC*>(cell->connectFromTopPC())->state(s.taperLast);
    static_cast<NumPC*>(cell->hogoutWidthPC())->number(s.hogoutWidth);
    static_cast<NumPC*>(cell->poleTipCutEndOffsPC())->number(5 * kPixel);
  }
  static connectParms parms() {
    connectParms p{};
    p.phase_res = 0;
    p.min_area_pixels = 1;
    p.max_area_pixels = 2147483647;
    p.discon_action = 2;
    p.order_by_size = 1;
    return p;
  }
  static DataOwner load(const SliderMap& m) { return load_map(m); }
  struct Run {
    int32_t answer = -1;
    DataOwner phase, out;
    regionList list{};
    ShortOwner ids;
    ~Run() { region_list_empty(&list); }
  };
  // Connects the named wrapped map; the caller's parameters must come back unchanged.
  void connect(const std::string& map, Run& r) {
    r.phase = load(fixture().maps.at(map));
    r.out = DataOwner(r.phase.m.window);
    ASSERT_EQ(r.out.alloc(r.phase.m.window, kNoData), 0);
    ASSERT_EQ(r.ids.alloc(r.phase.m.window, int16_t(-32768)), 0);
    connectParms p = parms();
    r.answer = app->phaseConnect(nullptr, 0, &r.phase.m, &r.out.m, &p, &r.list, &r.ids.m);
    EXPECT_EQ(p.ref_mask, nullptr) << "the caller's parameters stay as they were";
  }
  // The hogout's drop of 10 µm in phase counts, from the instrument context's fringe, scale and
  // wavelength.
  int32_t drop() const {
    auto* ctx = static_cast<PhaseContext*>(app->units().phaseContext(0));
    const double cpf[] = {4096, 32768, 131072};
    return int32_t(cpf[ctx->quorPhaseRes()] * -1e-5 / (ctx->intfScaleFactor() * ctx->wavelengthIn()));
  }
  App2* app = nullptr;
  MHSliderAllDC* cell = nullptr;
  acqParms* ap = nullptr;
};

// Each slider type on the wrapped sliders: the connected map holds exactly the expected regions,
// each the truth moved by whole fringes; a hogout put back is the hogout connected from its first
// point, 10 µm lower; the connection leads with the region the reference mask asks for.
TEST_F(AbsConnect, SliderTypesCleaveConnectAndPutTheHogoutBack) {
  const auto cases = fixture().with("case");
  ASSERT_EQ(cases.size(), 16u);
  for (const SliderRef* c : cases) {
    SCOPED_TRACE(c->map);
    std::istringstream k(c->key);
    std::string word, map, want;
    SliderSetup s;
    k >> word >> map >> want >> s.type >> s.hogout >> s.taperMode >> s.taperPx >> s.taperLast;
    const int hogLabel = int(c->values[0]), lead = int(c->values[1]);
    const int seedX = int(c->values[2]), seedY = int(c->values[3]), seedPhase = int(c->values[4]);
    set(s);
    Run r;
    connect(map, r);
    ASSERT_EQ(r.answer, 0);
    const SliderMap& truth = fixture().maps.at(map + ".truth");
    const SliderMap& labels = fixture().maps.at(want);
    const int w = truth.w;
    std::map<int, std::set<int64_t>> offsets;
    int wrongValidity = 0, offFringe = 0;
    for (size_t i = 0; i < truth.v.size(); ++i) {
      const int32_t got = r.out.m.matrix[i];
      const bool expected = labels.v[i] != kNoData;
      if (dm_valid(got) != expected) ++wrongValidity;
      if (!expected || !dm_valid(got)) continue;
      const int label = labels.v[i];
      const int64_t d = int64_t(got) - truth.v[i] - (label == hogLabel ? drop() : 0);
      if (d % 4096) ++offFringe;
      offsets[label].insert(d);
    }
    EXPECT_EQ(wrongValidity, 0) << "points where the connected map's data differ from the expected regions";
    EXPECT_EQ(offFringe, 0) << "points not a whole number of fringes from the truth";
    for (const auto& [label, d] : offsets) EXPECT_EQ(d.size(), 1u) << "region " << label << " is connected in one piece";
    if (hogLabel) {
      EXPECT_NE(drop(), 0);
      EXPECT_EQ(r.out.m.matrix[seedY * w + seedX], seedPhase + drop()) << "the hogout from its first point, lowered";
    }
    if (lead) {
      ASSERT_GT(r.list.count, 0);
      const regionInfo& first = r.list.items[0];
      int lx = w, ly = truth.h;
      for (size_t i = 0; i < labels.v.size(); ++i)
        if (labels.v[i] == lead) {
          lx = std::min(lx, int(i % size_t(w)));
          ly = std::min(ly, int(i / size_t(w)));
        }
      EXPECT_EQ(first.xmin, lx) << "the leading region";
      EXPECT_EQ(first.ymin, ly) << "the leading region";
    }
  }
}

// A hogout as wide as the data cannot be cleaved: the cleave's error, its log line, and the
// connected map untouched.
TEST_F(AbsConnect, CleaveErrorEndsTheConnection) {
  for (int type : {0, 3}) {
    SCOPED_TRACE(type);
    SliderSetup s;
    s.type = type;
    s.hogout = 1;
    s.hogoutWidth = 64 * kPixel;
    set(s);
    CapturePrintf log;
    Run r;
    connect("hogout", r);
    EXPECT_NE(r.answer, 0);
    EXPECT_NE(log.text().find("MagHdApp phase connect failed: "), std::string::npos) << log.text();
    int valid = 0;
    for (int32_t i = 0; i < r.out.m.window.width * r.out.m.window.height; ++i) valid += dm_valid(r.out.m.matrix[i]);
    EXPECT_EQ(valid, 0) << "no connection was made";
  }
}

// With the pre-connect debug bit the steps write their maps into the current directory: every one
// for a hogout put back, only the final converted and the connected map for a slider type that is
// not cleaved.
TEST_F(AbsConnect, DebugFilesOnlyWithTheirBit) {
  const struct {
    int32_t type;
    uint32_t bits;
    std::vector<std::string> files;
  } rows[] = {{3, kDiagDebugPreConnect, {"cnmat1.dat", "cnmat2.dat", "cvmat1.dat", "cvmat2.dat", "cvmat3.dat"}},
              {1, kDiagDebugPreConnect, {"cnmat1.dat", "cvmat3.dat"}},
              {3, 0, {}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    TempWorkingDir dir;
    std::fclose(std::fopen("exmat1.dat", "w"));
    startupSettings.diagnosticOptions = row.bits;
    SliderSetup s;
    s.type = row.type;
    s.hogout = 1;
    set(s);
    CapturePrintf log;
    Run r;
    connect("hogout", r);
    ASSERT_EQ(r.answer, 0);
    std::vector<std::string> found;
    for (const char* f : {"cnmat1.dat", "cnmat2.dat", "cvmat1.dat", "cvmat2.dat", "cvmat3.dat", "exmat1.dat"})
      if (FILE* fp = std::fopen(f, "r")) {
        found.push_back(f);
        std::fclose(fp);
      }
    std::vector<std::string> want = row.files;
    if (!row.bits) want.push_back("exmat1.dat");  // deleted only in debug mode
    EXPECT_EQ(found, want);
    if (row.bits && row.type == 3) {
      EXPECT_NE(log.text().find("Replacing hogout\n"), std::string::npos);
    }
    startupSettings.diagnosticOptions = 0;
  }
}

// The inherited connection's refusal is the answer, unchanged; without an acquisition record
// nothing runs.
TEST_F(AbsConnect, RefusalsAreAnswered) {
  SliderSetup s;
  s.type = 1;
  set(s);
  Run r;
  r.phase = load(fixture().maps.at("hogout"));
  r.out = DataOwner(r.phase.m.window);
  ASSERT_EQ(r.out.alloc(), 0);
  connectParms p = parms();
  p.discon_filter = 200;  // outside 0..100: the connection refuses it
  EXPECT_EQ(app->phaseConnect(nullptr, 0, &r.phase.m, &r.out.m, &p, &r.list, nullptr),
            errorNumToMessage(ERR_PARAM_OUT_OF_RANGE));
  ap->valid = 0;
  CapturePrintf log;
  p = parms();
  EXPECT_EQ(app->phaseConnect(nullptr, 0, &r.phase.m, &r.out.m, &p, &r.list, nullptr), 23);
  EXPECT_NE(log.text().find("masterModel acqParms structure not set"), std::string::npos);
}

// The automatic focus and tilt by slider type: types without rails to judge refuse before any
// search with their two log lines; the rail width in pixels must be at least 5.
TEST_F(AbsConnect, AutoFocusAndTiltBySliderType) {
  struct Row {
    int32_t type;
    double slider, hogout;
    int32_t answer;  // -1: anything but the two refusals
    bool logged;
    double rail = 0;  // 0: half of what the hogout leaves of the slider
  };
  const Row rows[] = {{1, 1e-3, 9e-4, 516, true},  {2, 1e-3, 9e-4, 516, true},   {5, 1e-3, 9e-4, 516, true},
                      {0, 1e-3, 9e-4, -1, false},  {0, 1e-3, 9.2e-4, 1069, false}, {8, 1e-3, 9.2e-4, 1069, false},
                      {3, 1e-3, 9.2e-4, 1069, false}, {14, 1e-3, 9.2e-4, -1, false},
                      // The last key, 15, has rails, as do the keys between the refused ones.
                      {15, 1e-3, 9e-4, -1, false},
                      {4, 1e-3, 9e-4, -1, false}, {13, 1e-3, 9.2e-4, 1069, false},
                      // A rail of 4.7 pixels rounds to 5; 4.4 rounds to 4.
                      {0, 1e-3, 9.06e-4, -1, false}, {0, 1e-3, 9.12e-4, 1069, false},
                      // A rail width of its own is taken as it is, whatever the hogout leaves.
                      {0, 1e-3, 9.2e-4, -1, false, 5e-5}, {0, 1e-3, 9e-4, 1069, false, 4e-5}};
  ap->lateral_res = 1e-5;
  ap->wavelength_in[0] = 6e-7;
  ap->intf_scale_factor = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << " " << row.hogout);
    static_cast<SelPC*>(cell->sliderTypePC())->selectionKey(row.type);
    static_cast<NumPC*>(cell->sliderWidthPC())->number(row.slider);
    static_cast<NumPC*>(cell->hogoutWidthPC())->number(row.hogout);
    static_cast<NumPC*>(cell->railWidthPC())->number(row.rail);
    acParms ac{};
    CapturePrintf log;
    const int32_t got = app->phaseAutoFocusAndTilt(nullptr, nullptr, &ac, nullptr);
    if (row.answer >= 0) {
      EXPECT_EQ(got, row.answer);
    } else {
      EXPECT_NE(got, 516);
      EXPECT_NE(got, 1069);
    }
    EXPECT_EQ(log.text().find("Auto focus and tilt are not available for\nthis slider type.\n") != std::string::npos,
              row.logged);
  }
  // "None" runs the general search with the first wavelength's counts a pixel and the debug level
  // of its bit, which the search writes at its start.
  static_cast<SelPC*>(cell->sliderTypePC())->selectionKey(14);
  ap->phase_res_index = 0;
  ap->wavelength_in[1] = 5e-7;
  ap->wavelen_sel[0] = 1;
  ap->focus = 1;
  startupSettings.diagnosticOptions = kDiagDebugAutoFocusAndTilt;
  acParms ac{};
  CapturePrintf log;
  EXPECT_NE(app->phaseAutoFocusAndTilt(nullptr, nullptr, &ac, nullptr), 0) << "no stage to move";
  char want[64];
  std::snprintf(want, sizeof want, "latResZ       = %7.4f\n", 4096 * 1e-5 / double(6e-7f));
  EXPECT_NE(log.text().find(want), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("debugLevel    = 2\n"), std::string::npos);
  char floor[64];
  std::snprintf(floor, sizeof floor, "%-14s = 20\n", "min_mod");
  EXPECT_NE(log.text().find(floor), std::string::npos) << "the search's own modulation floor";
}

}  // namespace

namespace {

// The second ABS geometry application: its own tree (rows whose classes the program has), its
// data-set menu and answers, with the diagnostics option off and on.
TEST(AbsGeometry2, TreeMenuAndAnswers) {
  for (bool diag : {false, true}) {
    SCOPED_TRACE(diag ? "diagnostics" : "plain");
    resetStartupOptions();
    startupSettings.diagnosticsEnabled = diag ? 1 : 0;
    App* app = rt::class_named("MagHdApp2")->perform(rt::sel<"new">).as<App>();
    ASSERT_NE(app, nullptr);
    EXPECT_STREQ(app->labelSTR(), "ABS Geometry 2 Application");
    const struct {
      const char *cls, *label, *ident;
      int parent;  // row, -1 the application
    } tree[] = {{"RegionModelDC", "Region Model", "D_REGION_MODEL", -1},
                {"IyMatDC", "Raw Bar/Slider Intensity Map", "D_IY_MAT", -1},
                {"IySlcDC", "Raw Bar/Slider Intensity Profile", "D_IY_SLC", 1},
                {"PhMatDC", "Raw Bar/Slider Map", "D_PH_MAT", -1},
                {"PhSlcDC", "Raw Bar/Slider Profile", "D_PH_SLC", 3},
                {"MHSliderFindDC", "Slider Find Map", "D_SLIDER_FIND", 3},
                {"MHSliderAll2DC", "Slider Map (All)", "D_MH_SLIDER_ALL_MAT", 5},
                {"PhSlcDC", "Slider Profile (All)", "D_PH_SLC", 6},
                {"ScanFocusIyMatDC", "Scan Focus Intensity Map", "D_SCAN_FOCUS_INTENS", -1},
                {"ScanFocusPhMatDC", "Scan Focus Height Map", "D_SCAN_FOCUS_DIAG", -1},
                {"RampSlopeMatDC", "Ramp Slope Map", "D_RAMP_SLOPE_MAT", -1}};
    // The finder and the second analysis (and the profile below it) exist once their classes do.
    const bool finder = rt::class_named("MHSliderFindDC") && rt::class_named("MHSliderAll2DC");
    std::vector<DataCell*> cells(std::size(tree), nullptr);
    rt::OrdCltn* sets = app->datasets();
    int at = 1;  // the application leads the list
    for (size_t i = 0; i < std::size(tree); ++i) {
      const auto& row = tree[i];
      if (!finder && i >= 5 && i <= 7) continue;
      auto* c = static_cast<DataCell*>(sets->at(at++));
      ASSERT_TRUE(c->isMemberOf(rt::class_named(row.cls))) << i << " " << row.cls;
      EXPECT_STREQ(c->labelSTR(), row.label);
      EXPECT_STREQ(c->identSTR(), row.ident);
      EXPECT_EQ(c->parent(), row.parent < 0 ? static_cast<DataCell*>(app) : cells[size_t(row.parent)]) << row.cls;
      cells[i] = c;
    }
    EXPECT_EQ(cells[1], app->intensDataCellIfAny());
    EXPECT_EQ(cells[10]->menuKey() != 0, diag);
    EXPECT_NE(cells[9]->menuKey(), 0);
    // The raw map removes no sphere or cylinder.
    auto* remove = static_cast<SelPC*>(cells[3]->perform(rt::sel<"removeTypePC">).obj());
    ASSERT_NE(remove, nullptr);
    std::vector<std::string> removals;
    for (int32_t key = -1; key < 8; ++key)
      if (remove->hasKey(key)) removals.push_back(std::to_string(key));
    EXPECT_EQ(removals, (std::vector<std::string>{"-1", "0", "1"})) << "None, Piston and Plane";
    EXPECT_EQ(app->analysisMode(), 2);
    EXPECT_EQ(app->perform(rt::sel<"regionModelDC">).obj(), cells[0]);
    EXPECT_EQ(app->perform(rt::sel<"rawIntensMatDC">).obj(), cells[1]);
    EXPECT_EQ(app->perform(rt::sel<"rawHeightMatDC">).obj(), cells[3]);
    EXPECT_EQ(app->perform(rt::sel<"MHSliderFindDC">).obj(), cells[5]);
    EXPECT_EQ(app->perform(rt::sel<"MHSliderAllDC">).obj(), cells[6]);
    EXPECT_EQ(app->perform(rt::sel<"MHSliderDC">).obj(), nullptr);
    auto* two = dynamic_cast<App2*>(app);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->tstRefMasksDisallowed(), 1);
    EXPECT_EQ(two->lateralCalRequired(), 1);
    app->createMaskEditor();
    ASSERT_NE(app->windows().maskEditor, nullptr);
    EXPECT_TRUE(app->windows().maskEditor->dependents() && app->windows().maskEditor->dependents()->contains(cells[3]));

    auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, app)
                      .as<rt::OrdCltn>();
    ASSERT_NE(menus, nullptr);
    std::vector<std::string> got;
    auto index = [&](rt::Object* o) { return std::to_string(std::find(cells.begin(), cells.end(), o) - cells.begin()); };
    for (uint32_t i = 0; i < menus->size(); ++i) {
      auto* menu = static_cast<Menu*>(menus->at(int(i)));
      std::string line = menu->str();
      if (auto* entry = dynamic_cast<Menu1*>(menu); entry && entry->dataObject()) line += "=" + index(entry->dataObject());
      rt::OrdCltn* items = menu->children();
      for (uint32_t j = 0; items && j < items->size(); ++j) {
        auto* item = static_cast<Menu1*>(items->at(int(j)));
        line += std::string(" ") + item->str() + "=" + index(item->dataObject());
      }
      got.push_back(line);
    }
    menus->freeContents();
    menus->free();
    std::vector<std::string> want{"Region Model=0", "Raw Bar/Slider Intensity Map=1 Profile=2",
                                  "Raw Bar/Slider Map=3 Profile=4"};
    if (finder) {
      want.push_back("Slider Find Map=5");
      want.push_back("Slider (All) Map=6 Profile=7");
    }
    if (diag) want.push_back("Ramp Slope Map=10");
    want.push_back("Scan Focus Diagnostics Intensity Map=8 Height Map=9");
    EXPECT_EQ(got, want);
    app->free();
  }
  resetStartupOptions();
}

// The pre-connect extraction's refusals, each before the phase is changed and with the found flag
// cleared; without an intensity or with mode 0 the connection is the plain one.
TEST(AbsGeometry2, PreConnectExtractionRefusals) {
  resetStartupOptions();
  auto* app = dynamic_cast<App2*>(rt::class_named("MagHdApp2")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  ap->valid = 1;
  ap->lateral_res = 1e-5;
  const SliderMap& wrapped = fixture().maps.at("hogout");
  const windowInfo w{0, 0, int16_t(wrapped.w), int16_t(wrapped.h)};
  DataOwner intensity(w);
  ASSERT_EQ(intensity.alloc(w, int32_t(100)), 0);
  const struct {
    bool intensity;
    int32_t mode, answer;
  } rows[] = {{true, 3, 654}, {true, 1, 654}, {true, 5, 735}, {true, 4, 735}, {true, 0, 0}, {false, 3, 0}};
  // The end of the measurement before this one set the engine's analysis mode back to 0: the
  // application extracts all the same.
  app->perform(rt::sel<"analysisMode:">, 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.intensity << " mode " << row.mode);
    DataOwner phase(w), out(w);
    ASSERT_EQ(phase.alloc(), 0);
    ASSERT_EQ(out.alloc(w, kNoData), 0);
    for (size_t i = 0; i < wrapped.v.size(); ++i) phase.m.matrix[i] = wrapped.v[i];
    ap->slider_found = 1;
    connectParms p{};
    p.min_area_pixels = 1;
    p.max_area_pixels = 2147483647;
    p.discon_action = 2;
    p.order_by_size = 1;
    regionList list{};
    EXPECT_EQ(app->phaseConnect(row.intensity ? &intensity.m : nullptr, row.mode, &phase.m, &out.m, &p, &list, nullptr),
              row.answer);
    region_list_empty(&list);
    EXPECT_EQ(ap->slider_found, 0);
    int changed = 0, connected = 0;
    for (size_t i = 0; i < wrapped.v.size(); ++i) {
      changed += phase.m.matrix[i] != wrapped.v[i];
      connected += dm_valid(out.m.matrix[i]);
    }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(connected > 0, row.answer == 0) << "connected only when nothing refused";
  }
  app->free();
  resetStartupOptions();
}

}  // namespace

namespace {

// The pre-connect extraction on a synthetic slider image against OpenCV's matchTemplate over the
// same images (tools/pre_connect_reference.py): the placement and angle, the phase kept only inside
// the placed regions; mode 4 at the camera's centre; the threshold and resolution refusals.
TEST(PreConnectExtract, PlacesTheModelWhereOpenCvFindsTheSlider) {
  const SliderReference ref = read_slider_fixture("pre_connect.txt");
  DataOwner modelIntensity = load_map(ref.maps.at("model.intensity"));
  DataOwner regions = load_map(ref.maps.at("model.regions"));
  PreConnectModel model;
  model.regions = &regions.m;
  model.intensity = &modelIntensity.m;
  model.lateralRes = 1e-5;
  model.threshold = 0.5;
  model.initialSampling = 4;  // coarse to fine, as the finder's defaults search
  int modelPoints = 0;
  for (int i = 0; i < regions.m.window.width * regions.m.window.height; ++i) modelPoints += dm_valid(regions.m.matrix[i]);
  ASSERT_GT(modelPoints, 0);
  const struct {
    const char* image;
    int32_t mode, rotation;
  } rows[] = {{"shifted", 5, 0}, {"turned", 5, 2}, {"shifted", 4, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.image << " mode " << row.mode);
    DataOwner image = load_map(ref.maps.at(row.image));
    DataOwner phase(image.m.window);
    ASSERT_EQ(phase.alloc(image.m.window, int32_t(1000)), 0);
    model.rotationMode = row.rotation;
    SliderLocation at;
    ASSERT_EQ(pre_connect_extract(model, 1e-5, &image.m, row.mode, &phase.m, &at), 0);
    double wx = 60, wy = 50, wa = 0;
    if (row.mode == 5) {
      const SliderRef* found = nullptr;
      for (const auto& r : ref.refs)
        if (r.map == row.image) found = &r;
      ASSERT_NE(found, nullptr);
      wx = found->values[0], wy = found->values[1], wa = found->values[2];
      EXPECT_GE(at.score, 0.9);
    } else {
      EXPECT_EQ(at.score, 1.0);
    }
    EXPECT_NEAR(at.x, wx, 0.6);
    EXPECT_NEAR(at.y, wy, 0.6);
    EXPECT_NEAR(at.angle, wa, 0.15);
    // The phase lies inside the placed model's window, and as many points as the model's regions
    // hold (within the sampling of a turn).
    const int x0 = int(std::floor(at.x - 22 + 0.5)), y0 = int(std::floor(at.y - 17 + 0.5));
    int kept = 0, outside = 0, offSlider = 0;
    for (int y = 0; y < image.m.window.height; ++y)
      for (int x = 0; x < image.m.window.width; ++x) {
        const int i = y * image.m.window.width + x;
        const bool slider = image.m.matrix[i] != 40;  // the image's background
        if (dm_valid(phase.m.matrix[i])) {
          ++kept;
          outside += x < x0 || x >= x0 + 44 || y < y0 || y >= y0 + 34;
        }
        if (row.mode == 5) offSlider += dm_valid(phase.m.matrix[i]) != slider;
      }
    EXPECT_EQ(outside, 0);
    // The kept phase is the slider of the image, turned with it, but for its sampled edges (an
    // unturned model leaves a fifth of them off).
    EXPECT_LE(offSlider, modelPoints * 0.12);
    EXPECT_NEAR(kept, modelPoints, row.rotation == 2 ? modelPoints * 0.03 : 0);
    if (row.mode == 4) {
      // Unturned at (38, 33): the rails' corner points are the model's.
      EXPECT_TRUE(dm_valid(phase.m.matrix[(33 + 5) * 120 + 38 + 6]));
      EXPECT_FALSE(dm_valid(phase.m.matrix[(33 + 4) * 120 + 38 + 6]));
      // The centre 59.5 less half the width 22 rounds to column 38, not 37.
      EXPECT_FALSE(dm_valid(phase.m.matrix[(33 + 5) * 120 + 38 + 5]));
    }
  }
  DataOwner image = load_map(ref.maps.at("shifted"));
  DataOwner phase(image.m.window);
  ASSERT_EQ(phase.alloc(image.m.window, int32_t(1000)), 0);
  SliderLocation at;
  model.rotationMode = 0;
  model.threshold = 1.01;
  EXPECT_EQ(pre_connect_extract(model, 1e-5, &image.m, 5, &phase.m, &at), 213);
  model.threshold = 0.5;
  EXPECT_EQ(pre_connect_extract(model, 1e-5 + 2e-8, &image.m, 5, &phase.m, &at), 735);
  int kept = 0;
  for (int i = 0; i < 120 * 100; ++i) kept += dm_valid(phase.m.matrix[i]);
  EXPECT_EQ(kept, 120 * 100) << "a refusal leaves the phase";
  // A score equal to the threshold is enough.
  {
    DataOwner scratch(image.m.window);
    ASSERT_EQ(scratch.alloc(image.m.window, int32_t(1000)), 0);
    SliderLocation first;
    ASSERT_EQ(pre_connect_extract(model, 1e-5, &image.m, 5, &scratch.m, &first), 0);
    model.threshold = first.score;
    DataOwner again(image.m.window);
    ASSERT_EQ(again.alloc(image.m.window, int32_t(1000)), 0);
    EXPECT_EQ(pre_connect_extract(model, 1e-5, &image.m, 5, &again.m, &at), 0);
    model.threshold = 0.5;
  }
  // Rotation "Bar" searches the turned slider without turning the model: no angle is found.
  {
    DataOwner turned = load_map(ref.maps.at("turned"));
    DataOwner scratch(turned.m.window);
    ASSERT_EQ(scratch.alloc(turned.m.window, int32_t(1000)), 0);
    model.rotationMode = 1;
    model.threshold = 0;
    ASSERT_EQ(pre_connect_extract(model, 1e-5, &turned.m, 5, &scratch.m, &at), 0);
    EXPECT_EQ(at.angle, 0);
    model.rotationMode = 0;
    model.threshold = 0.5;
  }
  // Resolutions 1e-8 apart still match (0 and 1e-8 are exact); 1.5e-8 apart do not.
  for (auto [res, want] : {std::pair{1e-8, 0}, std::pair{1.5e-8, 735}}) {
    DataOwner scratch(image.m.window);
    ASSERT_EQ(scratch.alloc(image.m.window, int32_t(1000)), 0);
    model.lateralRes = res;
    EXPECT_EQ(pre_connect_extract(model, 0.0, &image.m, 4, &scratch.m, &at), want) << res;
  }
  model.lateralRes = 1e-5;
}

}  // namespace
