// The multi-test map and its ten nodes: the cell tree as the tables give it, passes over masks files
// the editor's own archive writer made (against numpy, tools/multi_test_reference.py), the failures
// that stop a pass, validity and staleness over the nodes, the automatic script and its guard, and
// a node's saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "cells/managers/clip_mgr.h"
#include "cells/testref/auto_ap_mgr.h"
#include "cells/testref/ph_multi_tst_dc.h"
#include "cells/testref/ph_multi_tst_node.h"
#include "core/map/matrix_loops.h"
#include "desktop/window_frame.h"
#include "core/phase_connect/phase_connect.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "files/data_file/data_file.h"
#include "model/cells/cell_tree_dump.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "result_values.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"

namespace multi_test_test {

namespace {

constexpr int W = 64, H = 48;
constexpr double kPix = 0.01;  // millimetres per camera pixel

App* app_named(const char* cls) {
  const rt::Class* c = rt::class_named(cls);
  return c ? static_cast<App*>(c->create()) : nullptr;
}

// The map under an application of the class given, its editor on a 64 x 48 camera.
struct MultiOn {
  App* app;
  PhMultiTstDC* ds;
  MaskEditor* editor;
  TempDir dir;
  int w, h;
  explicit MultiOn(const char* cls = "App", int width = W, int height = H) : app(app_named(cls)), w(width), h(height) {
    app->camera() = cameraParams{1e-5f, 1e-5f, w, h};
    ds = PhMultiTstDC::make(nullptr, app, nullptr, nullptr, nullptr);
    app->addChild(ds);
    ds->labelSTR("Surface/Wavefront Multi Test Map");
    ds->dataSelector(rt::sel<"cnmatPtr">);
    editor = static_cast<MaskEditor*>(ds->maskEditor());
    ds->masksDirPC()->string(std::string(dir.path()).c_str());
  }
  ~MultiOn() {
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* at(const std::string& path) {
    auto* c = static_cast<T*>(ds->lookupCell(("D_MULTI_TST_MAT/" + path).c_str()));
    EXPECT_NE(c, nullptr) << path;
    return c;
  }
  StrPC* maskFile(int id) {
    const std::string n = std::to_string(id);
    return at<StrPC>("P_TR" + n + "/P_TR" + n + "_SEG/P_TR" + n + "_MASK_FILE");
  }
  SelPC* removal(int id) {
    const std::string n = std::to_string(id);
    return at<SelPC>("P_TR" + n + "/P_TR" + n + "_SEG/P_TR" + n + "_REM_SURF_TYPE");
  }
  PhMultiTstNode* node(int id) { return ds->node(id); }
  // A pass as the application's analysis runs it.
  void pass() {
    userAbortFlag = 0;
    app->errorNum(0);
    app->errorMessageSTR("");
    ds->process();
  }
};

realPoint mm(const MultiOn& s, double x, double y) {
  return {float((x - (s.w / 2.0 - 0.5)) * kPix), float((y - (s.h / 2.0 - 0.5)) * kPix)};
}

// A figure in camera pixels: a rectangle or (round) an ellipse centred on (x, y).
struct Shape {
  double x, y, w, h;
  bool round = false;
};

// A masks file written by the editor's archive writer: the test and the reference mask each from
// their shapes (none: that mask is not defined).
void write_masks(MultiOn& m, const std::string& path, const std::vector<Shape>& test,
                 const std::vector<Shape>& ref) {
  MaskEditor* e = m.editor;
  e->reset();
  auto draw = [&](const std::vector<Shape>& shapes) {
    e->clearDefaultMask();
    e->dfltCursorExclude();
    for (const Shape& s : shapes) {
      Figure* f = s.round ? e->addEllipseOf(float(s.w * kPix), float(s.h * kPix), mm(m, s.x, s.y))
                          : e->addRectangleOf(float(s.w * kPix), float(s.h * kPix), mm(m, s.x, s.y));
      ASSERT_NE(f, nullptr);
      f->isFilled(1);
    }
  };
  if (!test.empty()) {
    draw(test);
    e->defineTstMask();
  }
  if (!ref.empty()) {
    draw(ref);
    e->defineRefMask();
  }
  auto* p = rt::CharString::str(rt::CharString::staticClass(), path.c_str());
  rt::Object* refused = e->saveMasksTo(p);
  EXPECT_EQ(refused, nullptr) << path;
  if (refused) refused->free();
  p->free();
  e->reset();
}

// The connected map: a tilted surface with a raised part, a ripple and holes.
void fill_source(App* app, int W = multi_test_test::W, int H = multi_test_test::H) {
  datamat& m = app->map();
  windowInfo w{0, 0, int16_t(W), int16_t(H)};
  ASSERT_EQ(dm_resize_data(&m, &w, 0), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      m.matrix[y * W + x] = (x * 5 + y * 3) % 29 == 0 ? kNoData
                                                      : 1000 + 7 * x - 4 * y + ((x * 7 + y * 13) % 11) * 3 +
                                                            (x >= 30 && x < 50 && y >= 10 && y < 30 ? 400 : 0);
  app->markDataValid(1);
}

// The mask of a plane as 0/1 rows over the camera.
std::string mask_rows(const mask* mk) {
  std::ostringstream o;
  auto rows = mt_loops::rows_of(mk, &mk->window);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const bool inside = x >= mk->window.x && x < mk->window.x + mk->window.width && y >= mk->window.y &&
                          y < mk->window.y + mk->window.height &&
                          (rows.row(y - mk->window.y)[x - mk->window.x] & mk->bits);
      o << (inside ? 1 : 0) << ' ';
    }
    o << '\n';
  }
  return o.str();
}

struct Expected {
  windowInfo window{};
  std::vector<double> values;
  double pv = 0, rms = 0, rms0 = 0, refPv = NAN;
};

// numpy's node for the source map and the masks file as the editor rasterises it.
Expected reference(MultiOn& s, const std::string& file, bool plane) {
  auto* p = rt::CharString::str(rt::CharString::staticClass(), (std::string(s.dir.path()) + "/" + file).c_str());
  rt::Object* m = s.editor->loadMasksFrom(p);
  p->free();
  EXPECT_EQ(m, nullptr);
  std::ostringstream c;
  const datamat& src = s.app->map();
  c << W << ' ' << H << '\n';
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int32_t v = src.matrix[y * W + x];
      c << (v >= kNoDataMin ? std::string("x") : std::to_string(v)) << ' ';
    }
    c << '\n';
  }
  c << "test\n" << mask_rows(s.editor->testMask());
  if (const mask* r = s.editor->referenceMask())
    c << "ref\n" << mask_rows(r);
  else
    c << "none\n";
  c << (plane ? "plane" : "none") << '\n';
  const std::string path = s.dir / "case.txt";
  std::ofstream(path) << c.str();
  std::istringstream out(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                   "/../../tools/multi_test_reference.py " + path));
  Expected e;
  int x, y, w, h;
  out >> x >> y >> w >> h;
  e.window = windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  for (int i = 0; i < w * h; ++i) {
    std::string t;
    out >> t;
    e.values.push_back(t == "nan" ? NAN : std::stod(t));
  }
  std::string refPv;
  out >> e.pv >> e.rms >> e.rms0 >> refPv;
  e.refPv = refPv == "none" ? NAN : std::stod(refPv);
  return e;
}

const char* const kSet = "D_MULTI_TST_MAT/";

}  // namespace

// ---- the cell tree

// Node 1's cells as the tables give them (a listing transcribed from them), and the set's own
// lists in their order.
TEST(MultiTestMap, TreeMatchesTheTranscribedListing) {
  MultiOn s;
  std::istringstream dump(cell_tree_dump(s.ds));
  std::string got;
  for (std::string line; std::getline(dump, line);) {
    const std::string path = line.substr(0, line.find('\t'));
    // The result and plot cells' own trees are their classes', not the node's.
    const size_t depth = std::count(path.begin(), path.end(), '/');
    for (const auto& [top, most] : {std::pair{"P_TR1", 99u}, {"A_TR1_MNU", 99u}, {"B_TR1", 99u},
                                    {"D_TR1_RSLT_MNU", 3u}, {"D_TR1_PLT_MNU", 2u}}) {
      const std::string p = std::string(kSet) + top;
      if ((path == p || path.rfind(p + "/", 0) == 0) && depth <= most) got += line + "\n";
    }
  }
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/tree_PhMultiTstNode1.tsv");
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());

  auto idents = [](rt::OrdCltn* list) {
    std::string t;
    for (uint32_t i = 0; list && i < list->size(); ++i) {
      rt::Object* o = list->at(int(i));
      t += std::string(o->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(o)->identSTR()
                                                            : static_cast<ParamCell*>(o)->identSTR()) + " ";
    }
    return t;
  };
  EXPECT_EQ(idents(s.ds->parameters()),
            "P_TR1 P_TR2 P_TR3 P_TR4 P_TR5 P_TR6 P_TR7 P_TR8 P_TR9 P_TR10 P_CUSTOM P_MASKS P_SCRIPT ");
  EXPECT_EQ(idents(s.ds->children()),
            "D_TR1_RSLT_MNU D_TR2_RSLT_MNU D_TR3_RSLT_MNU D_TR4_RSLT_MNU D_TR5_RSLT_MNU D_TR6_RSLT_MNU "
            "D_TR7_RSLT_MNU D_TR8_RSLT_MNU D_TR9_RSLT_MNU D_TR10_RSLT_MNU D_TR1_PLT_MNU D_TR2_PLT_MNU "
            "D_TR3_PLT_MNU D_TR4_PLT_MNU D_TR5_PLT_MNU D_TR6_PLT_MNU D_TR7_PLT_MNU D_TR8_PLT_MNU D_TR9_PLT_MNU "
            "D_TR10_PLT_MNU D_MASK_ADJUST D_CUSTOM D_PROC_STATS ");
  EXPECT_EQ(idents(s.ds->actuators()), "B_TR1 B_TR2 B_TR3 B_TR4 B_TR5 B_TR6 B_TR7 B_TR8 B_TR9 B_TR10 B_MASKS B_MASK_ADJUST B_CLOSE_WIN ");
  // Nodes 3 and 10 carry their ids whole; the test-surface idents are told apart by their parents.
  EXPECT_STREQ(s.at<ParamCell>("P_TR10")->labelSTR(), "Test + Ref 10");
  EXPECT_NE(s.ds->lookupCell("D_MULTI_TST_MAT/D_TR10_RSLT_MNU/D_T10_RSLT_MNU/D_PV_ATTR_TEST10"), nullptr);
  EXPECT_NE(s.ds->lookupCell("D_MULTI_TST_MAT/D_TR3_PLT_MNU/D_PH_SLC_CH_X3"), nullptr);
  auto* spikes3 = s.ds->lookupCell("D_MULTI_TST_MAT/P_TR3/P_TEST3_MNU/P_TPS_SPIKES");
  auto* spikes4 = s.ds->lookupCell("D_MULTI_TST_MAT/P_TR4/P_TEST4_MNU/P_TPS_SPIKES");
  ASSERT_NE(spikes3, nullptr);
  EXPECT_NE(spikes3, spikes4);
  EXPECT_EQ(s.node(3)->param(multi_tst::kTpsSpikes), spikes3);
  // The clip runs around the post phase connection; the aperture follows the test window only.
  SelPC* where = s.node(2)->clipMgr()->clipLocationPC();
  ASSERT_EQ(where->size(), 2);
  EXPECT_STREQ(where->labelAt(0), "Pre Connect");
  EXPECT_STREQ(where->labelAt(1), "Post Connect");
  EXPECT_EQ(where->keyAt(1), 1);
  // The editor carries the map's label.
  EXPECT_STREQ(static_cast<StdLayer2*>(s.ds->maskEditor())->str(), "Surface/Wavefront Multi Test Map Mask Editor");
}

TEST(MultiTestMap, InterferometersRemoveNormalOrCylinderAndDiagnosticsShowTheHiddenCells) {
  {
    MultiOn s("OrvaneApp");
    for (const char* p : {"P_TR5/P_TR5_SEG/P_TR5_REM_SURF_TYPE", "A_TR5_MNU/A_TR5_SEG/A_TR5_REM_SURF_TYPE"}) {
      auto* c = s.at<ParamCell>(p);
      ASSERT_TRUE(c->isKindOf(SurfPC::staticClass())) << p;
      EXPECT_EQ(static_cast<SurfPC*>(c)->enabledModes(), 0x50) << p;
    }
    MultiOn plain;
    EXPECT_FALSE(plain.at<ParamCell>("P_TR5/P_TR5_SEG/P_TR5_REM_SURF_TYPE")->isKindOf(SurfPC::staticClass()));
    for (const char* p : {"B_TR1", "B_MASKS", "P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION"})
      EXPECT_EQ(plain.at<ParamCell>(p)->menuKey(), 0) << p;
  }
  const int32_t was = startupSettings.diagnosticsEnabled;
  startupSettings.diagnosticsEnabled = 1;
  {
    MultiOn s;
    for (const char* p : {"B_TR1", "B_MASKS", "P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION"})
      EXPECT_EQ(s.at<ParamCell>(p)->menuKey(), 2) << p;
  }
  startupSettings.diagnosticsEnabled = was;
}

// Each value cell's limits and field as the node's tables give them (node 2): a parameter's value,
// lower limit, width and decimals; an attribute's read-only state, the limit only where its row
// names one, and a value only on the two rows that show one before the first pass.
TEST(MultiTestMap, ValueCellsCarryTheirLimitsAndFields) {
  MultiOn s;
  PhMultiTstNode* n = s.node(2);
  NumPC* fresh = rt::make<NumPC>();
  const double none = fresh->minNumber();  // the class's own: no lower limit
  fresh->free();
  struct Row {
    multi_tst::Cell cell;
    double value, min, attribMin;
    int32_t width, decimals;
  };
  const Row rows[] = {
      {multi_tst::kTrimCnt, 0, 0, 0, 10, 0},        {multi_tst::kDataFillMax, 25, -1, -1, 5, 0},
      {multi_tst::kMinArea, 0, 0, 0, 10, 0},        {multi_tst::kTestMinArea, 0, 0, 0, 10, 0},
      {multi_tst::kTestMaxArea, 0, 0, 0, 10, 0},    {multi_tst::kTestSigma, 0, 0, none, 5, 0},
      {multi_tst::kTestTrim, 0, 0, 0, 5, 0},        {multi_tst::kRefMinArea, 0, 0, 0, 10, 0},
      {multi_tst::kRefMaxArea, 0, 0, 0, 10, 0},     {multi_tst::kRefSigma, 0, 0, 0, 5, 0},
      {multi_tst::kRefTrim, 0, 0, 0, 5, 0},         {multi_tst::kTpsTrimCnt, 0, 0, 0, 10, 0},
      {multi_tst::kTpsSpikeHt, 7.5, 0, none, 5, 2}, {multi_tst::kTpsMinArea, 0, 0, 0, 10, 0},
      {multi_tst::kTpsPpcMinArea, 0, 0, 0, 10, 0},  {multi_tst::kTpsDataFillMax, 25, -1, -1, 5, 0},
  };
  for (const Row& r : rows) {
    auto* p = static_cast<NumPC*>(n->param(r.cell));
    auto* a = static_cast<NumPC*>(n->attrib(r.cell));
    SCOPED_TRACE(p->identSTR());
    EXPECT_EQ(p->number(), r.value);
    EXPECT_EQ(p->minNumber(), r.min);
    EXPECT_EQ(p->defaultWidth(), r.width);
    EXPECT_EQ(p->defaultPrec(), r.decimals);
    EXPECT_EQ(p->readOnly(), 0);
    EXPECT_EQ(a->readOnly(), 1);
    EXPECT_EQ(a->minNumber(), r.attribMin);
    EXPECT_EQ(a->defaultWidth(), r.width);
    EXPECT_EQ(a->defaultPrec(), r.decimals);
  }
  EXPECT_EQ(static_cast<NumPC*>(n->attrib(multi_tst::kTpsSpikeHt))->number(), 7.5);
  // The trim-mode and fill choices open in place; the surface choices drop down.
  for (multi_tst::Cell c : {multi_tst::kTrimMode, multi_tst::kDataFill, multi_tst::kTpsTrimMode,
                            multi_tst::kTpsDataFill, multi_tst::kTestSurface, multi_tst::kRefSurface}) {
    const bool drops = c == multi_tst::kTestSurface || c == multi_tst::kRefSurface;
    for (ParamCell* cell : {n->param(c), n->attrib(c)}) {
      SCOPED_TRACE(cell->identSTR());
      EXPECT_EQ(static_cast<SelPC*>(cell)->dropDownMenu() != 0, drops);
    }
  }
  for (ParamCell* cell : {n->param(multi_tst::kMaskFile), n->attrib(multi_tst::kMaskFile)}) {
    auto* f = static_cast<FNamePC*>(cell);
    SCOPED_TRACE(f->identSTR());
    EXPECT_EQ(f->maxLen(), 40);
    EXPECT_EQ(f->defaultWidth(), 20);
    EXPECT_EQ(f->allBlanksAllowed(), 1);
  }
  EXPECT_EQ(n->attrib(multi_tst::kMaskFile)->readOnly(), 1);
}

// ---- passes

namespace {
struct NodeCase {
  int id;
  const char* file;  // nullptr: no masks file
  std::vector<Shape> test, ref;
  bool plane;
};
const std::vector<NodeCase>& node_cases() {
  static const std::vector<NodeCase> cases = {
      {1, "n1.mas", {{40, 20, 16, 16}}, {{12, 24, 14, 30}}, true},
      {2, "n2.mas", {{40, 20, 16, 16}}, {}, true},  // no reference: the removal is the test area's
      {3, nullptr, {}, {}, true},
      {4, "n4.mas", {{36, 16, 20, 12}}, {{52, 38, 16, 12}}, false},
      {5, "n5.mas", {{40, 20, 22, 18, true}}, {{10, 10, 12, 12}}, true},  // holes inside the window
      {6, "n6.mas", {{20, 30, 10, 10}}, {{44, 22, 30, 30, true}}, true},
      {7, "n7.mas", {{32, 24, 40, 30}}, {}, false},
      {8, "n8.mas", {{8, 8, 10, 10}}, {{56, 40, 10, 10}}, true},
      {9, "n9.mas", {{45, 12, 12, 8}, {20, 36, 10, 8}}, {{10, 10, 8, 8}}, true},
      {10, nullptr, {}, {}, true},
  };
  return cases;
}
}  // namespace

// A pass over the ten nodes: each configured node's areas are numpy's masks of the fixture, its
// peak-to-valley and rms numpy's after the removal fitted on the reference (else the test area);
// a node without a masks file deactivates and stays stale without failing the pass.
TEST(MultiTestMap, PassSegmentsEveryConfiguredNode) {
  MultiOn s;
  fill_source(s.app);
  for (const NodeCase& c : node_cases()) {
    if (!c.file) continue;
    write_masks(s, s.dir / c.file, c.test, c.ref);
    s.maskFile(c.id)->string(c.file);
    s.removal(c.id)->selectionKey(c.plane ? 3 : 0);
  }
  s.pass();
  EXPECT_EQ(s.app->errorNum(), 0);
  EXPECT_STREQ(s.app->errorMessageSTR(), "");
  EXPECT_EQ(userAbortFlag, 0);
  for (const NodeCase& c : node_cases()) {
    SCOPED_TRACE(c.id);
    PhMultiTstNode* n = s.node(c.id);
    if (!c.file) {
      EXPECT_EQ(n->dataValid(), 0);
      EXPECT_EQ(n->dataStale(), 1);
      EXPECT_EQ(static_cast<DataCell*>(n->children()->at(0))->active(), 0) << "deactivated";
      continue;
    }
    ASSERT_EQ(n->testValid(), 1);
    EXPECT_EQ(n->refValid(), c.ref.empty() ? 0 : 1);
    EXPECT_EQ(n->dataStale(), 0);
    const Expected e = reference(s, c.file, c.plane);
    const datamat& t = *n->testMap();
    ASSERT_EQ(t.window.x, e.window.x);
    ASSERT_EQ(t.window.y, e.window.y);
    ASSERT_EQ(t.window.width, e.window.width);
    ASSERT_EQ(t.window.height, e.window.height);
    int mismatches = 0;
    for (size_t i = 0; i < e.values.size(); ++i) {
      const int32_t v = t.matrix[i];
      const bool valid = v < kNoDataMin;
      if (valid != !std::isnan(e.values[i]) || (valid && std::fabs(v - e.values[i]) > 1.0)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_NEAR(n->testPeakval()->pv, e.pv, 1.5);
    const std::string id = std::to_string(c.id);
    auto* rms = s.at<NumDC>("D_TR" + id + "_RSLT_MNU/D_T" + id + "_RSLT_MNU/D_RMS_TEST" + id);
    const double got = fresh_value(rms);
    EXPECT_NEAR(got, e.rms0, 0.6);
    if (!c.ref.empty()) {
      EXPECT_NEAR(n->refPeakval()->pv, e.refPv, 1.5);
    }
    // The attributes record what the pass used.
    EXPECT_STREQ(static_cast<StrPC*>(n->attrib(multi_tst::kMaskFile))->string(), c.file);
    EXPECT_EQ(static_cast<SelPC*>(n->attrib(multi_tst::kRemSurf))->selectionKey(), c.plane ? 3 : 0);
  }
}

// The first node that fails ends the pass: its text names the set and the node, every node ends
// invalid, the nodes after it are not processed and the analysis stops.
TEST(MultiTestMap, FirstFailureStopsThePass) {
  MultiOn s;
  fill_source(s.app);
  for (int id : {1, 2, 4, 5, 6, 7, 8, 9}) {
    const std::string f = "ok" + std::to_string(id) + ".mas";
    write_masks(s, s.dir / f, {{40, 20, 16, 16}}, {{12, 24, 14, 30}});
    s.maskFile(id)->string(f.c_str());
  }
  write_masks(s, s.dir / "refonly.mas", {}, {{12, 24, 14, 30}});
  write_masks(s, s.dir / "none.mas", {}, {});
  std::ofstream(s.dir / "other.mas") << "#AsciiFiler i3 \n0 #OrdCltn \n";
  const std::string missing = std::string(s.dir.path()) + "/gone.mas";
  const struct {
    const char* file;
    std::string text;
  } rows[] = {
      {"refonly.mas", " Test mask required when using reference mask. "},
      {"none.mas", " Feature is not implemented. "},
      {"gone.mas", " Error loading masks file \n     " + missing + " \n Cannot open file. "},
      {"other.mas", " Error loading masks file \n     " + std::string(s.dir.path()) +
                        "/other.mas \n Not a masks file, \n requires conversion, \n or is corrupted. "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    s.maskFile(4)->string("ok4.mas");
    s.pass();
    ASSERT_STREQ(s.app->errorMessageSTR(), "");
    auto* rms = s.at<NumDC>("D_TR4_RSLT_MNU/D_T4_RSLT_MNU/D_RMS_TEST4");
    ASSERT_FALSE(is_no_value(fresh_value(rms)));
    s.maskFile(4)->string(r.file);
    s.pass();
    EXPECT_EQ(rms->dataValid(), 0) << "the failing node's results are reset";
    EXPECT_EQ(s.app->errorNum(), -1);
    EXPECT_EQ(std::string(s.app->errorMessageSTR()),
              " Surface/Wavefront Multi Test Map \n Test + Ref 4 \n " + r.text + " ");
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(s.ds->anyDataValid(), 0);
    EXPECT_EQ(s.node(4)->dataStale(), 1);
    for (int id : {5, 6, 7, 8, 9}) EXPECT_EQ(s.node(id)->dataStale(), 0) << id << " was not processed";
  }
  // Stored names separate with '\': the directory is read with '/'.
  std::string dos = std::string(s.dir.path());
  for (char& c : dos)
    if (c == '/') c = '\\';
  s.ds->masksDirPC()->string((dos + "\\").c_str());
  s.maskFile(4)->string("ok4.mas");
  s.pass();
  EXPECT_STREQ(s.app->errorMessageSTR(), "");
  EXPECT_EQ(s.node(9)->testValid(), 1);
  // No valid data: nothing is touched and nothing is said.
  s.app->markDataValid(0);
  s.pass();
  EXPECT_EQ(s.node(1)->testValid(), 1);
  EXPECT_STREQ(s.app->errorMessageSTR(), "");
}

// The node's automatic aperture (the test window controlled kind, the only one a node offers): a
// percent circle of half the data window passes; one with a hole and no outer circle passes the
// checks but leaves an empty mask, and the node fails the pass with the manager's words.
TEST(MultiTestMap, AnEmptyAutomaticApertureFailsItsNode) {
  MultiOn s;
  fill_source(s.app);
  write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {{12, 24, 14, 30}});
  s.maskFile(1)->string("a.mas");
  auto* ap = static_cast<AutoApMgr*>(s.node(1)->autoApMgr());
  ASSERT_NE(ap, nullptr);
  static_cast<BoolPC*>(ap->param("P_AUTO_APERTURE"))->state(1);
  auto* od = static_cast<NumPC*>(ap->param("P_APERTURE_OD_SIZE"));
  auto* id = static_cast<NumPC*>(ap->param("P_APERTURE_ID_SIZE"));
  od->number(50);
  id->number(0);
  s.pass();
  ASSERT_STREQ(s.app->errorMessageSTR(), "");
  EXPECT_EQ(s.node(1)->testValid(), 1);
  od->number(0);
  id->number(30);
  s.pass();
  EXPECT_EQ(s.app->errorNum(), -1);
  EXPECT_EQ(std::string(s.app->errorMessageSTR()),
            " Surface/Wavefront Multi Test Map \n Test + Ref 1 \n  Test Window Controlled auto aperture mask is "
            "empty. \n  ");
  EXPECT_EQ(s.node(1)->testValid(), 0);
  EXPECT_EQ(userAbortFlag, 1);
}

// A mask adjustment that finds no target fails the pass before any node: the manager's words,
// once, and no node keeps data.
TEST(MultiTestMap, AMaskAdjustmentWithoutATargetFailsThePass) {
  MultiOn s;
  fill_source(s.app);
  write_masks(s, s.dir / "ok1.mas", {{40, 20, 16, 16}}, {{12, 24, 14, 30}});
  s.maskFile(1)->string("ok1.mas");
  s.pass();
  ASSERT_STREQ(s.app->errorMessageSTR(), "");
  ASSERT_EQ(s.node(1)->testValid(), 1);
  // A search window sized in metres on a map without a pixel size cannot be placed.
  auto* method = dynamic_cast<SelPC*>(s.app->cellWithIdent("P_ADJUST_METHOD"));
  auto* width = dynamic_cast<NumPC*>(s.app->cellWithIdent("P_PEAK_REGION_SEARCH_WIN_WIDTH"));
  ASSERT_NE(method, nullptr);
  ASSERT_NE(width, nullptr);
  method->selectionKey(3);
  width->number(1e-3);
  s.pass();
  EXPECT_EQ(s.app->errorNum(), -1);
  EXPECT_EQ(std::string(s.app->errorMessageSTR()), " Error finding target for mask adjust. \n Cannot calculate result. ");
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(s.ds->anyDataValid(), 0);
}

// A successful pass copies each value it used into the attribute of the same row: the counts and
// areas truncated, each choice by its key (a surface's key, not the fit it selects), the test
// surface's fill limit only while its fill is on (no value otherwise).
TEST(MultiTestMap, APassRecordsTheValuesItUsedInTheAttributes) {
  MultiOn s;
  fill_source(s.app);
  write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {{12, 24, 14, 30}});
  s.maskFile(1)->string("a.mas");
  PhMultiTstNode* n = s.node(1);
  struct Value {
    multi_tst::Cell cell;
    double set, recorded;
  };
  const Value numbers[] = {
      {multi_tst::kTrimCnt, 1.7, 1},         {multi_tst::kMinArea, 2.9, 2},
      {multi_tst::kDataFillMax, 7.6, 7},     {multi_tst::kTestTrim, 1.5, 1},
      {multi_tst::kTestSigma, 3.5, 3.5},     {multi_tst::kTestMinArea, 3.2, 3},
      {multi_tst::kTestMaxArea, 5000.9, 5000}, {multi_tst::kRefTrim, 2.4, 2},
      {multi_tst::kRefSigma, 4.25, 4.25},    {multi_tst::kRefMinArea, 4.8, 4},
      {multi_tst::kRefMaxArea, 6000.3, 6000}, {multi_tst::kTpsTrimCnt, 1.1, 1},
      {multi_tst::kTpsSpikeHt, 2.5, 2.5},    {multi_tst::kTpsMinArea, 5.5, 5},
      {multi_tst::kTpsPpcMinArea, 6.7, 6},   {multi_tst::kTpsDataFillMax, 9, HUGE_VAL},
  };
  for (const Value& v : numbers) static_cast<NumPC*>(n->param(v.cell))->number(v.set);
  const std::pair<multi_tst::Cell, int32_t> keys[] = {{multi_tst::kTrimMode, 1},    {multi_tst::kDataFill, 0},
                                                      {multi_tst::kTestSurface, 1}, {multi_tst::kRefSurface, 2},
                                                      {multi_tst::kTpsTrimMode, 1}, {multi_tst::kTpsDataFill, 0}};
  for (const auto& [cell, key] : keys) static_cast<SelPC*>(n->param(cell))->selectionKey(key);
  static_cast<BoolPC*>(n->param(multi_tst::kTpsSpikes))->state(1);
  static_cast<BoolPC*>(n->param(multi_tst::kTpsPpc))->state(0);
  s.pass();
  ASSERT_STREQ(s.app->errorMessageSTR(), "");
  ASSERT_EQ(n->testValid(), 1);
  for (const Value& v : numbers)
    EXPECT_EQ(static_cast<NumPC*>(n->attrib(v.cell))->number(), v.recorded) << n->attrib(v.cell)->identSTR();
  for (const auto& [cell, key] : keys)
    EXPECT_EQ(static_cast<SelPC*>(n->attrib(cell))->selectionKey(), key) << n->attrib(cell)->identSTR();
  EXPECT_EQ(static_cast<BoolPC*>(n->attrib(multi_tst::kTpsSpikes))->state(), 1);
  EXPECT_EQ(static_cast<BoolPC*>(n->attrib(multi_tst::kTpsPpc))->state(), 0);
  // The fill on, the limit used is recorded; the post-connect flag follows its cell.
  static_cast<SelPC*>(n->param(multi_tst::kTpsDataFill))->selectionKey(1);
  static_cast<SelPC*>(n->param(multi_tst::kDataFill))->selectionKey(1);
  static_cast<BoolPC*>(n->param(multi_tst::kTpsSpikes))->state(0);
  static_cast<BoolPC*>(n->param(multi_tst::kTpsPpc))->state(1);
  s.pass();
  ASSERT_STREQ(s.app->errorMessageSTR(), "");
  EXPECT_EQ(static_cast<NumPC*>(n->attrib(multi_tst::kTpsDataFillMax))->number(), 9);
  EXPECT_EQ(static_cast<SelPC*>(n->attrib(multi_tst::kTpsDataFill))->selectionKey(), 1);
  EXPECT_EQ(static_cast<SelPC*>(n->attrib(multi_tst::kDataFill))->selectionKey(), 1);
  EXPECT_EQ(static_cast<BoolPC*>(n->attrib(multi_tst::kTpsSpikes))->state(), 0);
  EXPECT_EQ(static_cast<BoolPC*>(n->attrib(multi_tst::kTpsPpc))->state(), 1);
}

// ---- validity and staleness

namespace {
class MultiStaleListener : public rt::Object {
  TS_OBJECT(MultiStaleListener)
 public:
  std::vector<std::string> heard;
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
};
}  // namespace
TS_CLASS(MultiStaleListener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

TEST(MultiTestMap, ValidityAndStalenessGoThroughTheNodes) {
  MultiOn s;
  fill_source(s.app);
  write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {});
  s.maskFile(1)->string("a.mas");
  for (int id = 2; id <= 10; ++id) s.maskFile(id)->string("a.mas");
  s.pass();
  PhMultiTstNode* n = s.node(1);
  ASSERT_EQ(n->testValid(), 1);
  EXPECT_EQ(s.ds->perform(rt::sel<"dataStale">).integer(), 0);
  EXPECT_EQ(s.ds->isAnyDataInValid(), 1);
  // A valid node that is not stale answers a request without processing (its file is gone).
  std::remove((s.dir / "a.mas").c_str());
  n->TR_requestData();
  EXPECT_EQ(n->testValid(), 1);
  // A stale node processes again.
  n->dataStale(1);
  n->TR_requestData();
  EXPECT_EQ(n->testValid(), 0);
  EXPECT_EQ(n->dataStale(), 1) << "a processing without valid test data leaves the node stale";
  write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {});
  // An invalid node processes even when it is not stale.
  n->dataStale(0);
  n->TR_requestData();
  EXPECT_EQ(n->testValid(), 1);
  n->dataValid(0);
  EXPECT_EQ(n->refValid(), 0);
  EXPECT_EQ(n->anyDataToSave(), 0);

  // Refresh: nothing valid and nothing stale computes nothing.
  s.ds->setAllDataInvalid();
  s.ds->dataStale(0);
  s.ds->dataNeeded(1);
  s.ds->refreshAll();
  EXPECT_EQ(s.ds->anyDataValid(), 0);
  s.ds->dataStale(1);
  EXPECT_EQ(s.ds->perform(rt::sel<"dataStale">).integer(), 1);
  EXPECT_EQ(s.ds->anyDataStale(), 1);
  const double before = u_time_sec();
  s.ds->refreshAll();
  EXPECT_EQ(s.ds->anyDataValid(), 1);
  EXPECT_EQ(s.ds->anyDataStale(), 0);
  EXPECT_GE(s.ds->timeStamp(), before) << "a pass that leaves valid data is stamped";
  // A refresh whose pass fails where nodes held data tells the dependents all the same.
  {
    auto* heard = rt::make<MultiStaleListener>();
    s.ds->rt::Object::addDependent(heard);
    std::remove((s.dir / "a.mas").c_str());
    s.ds->dataStale(1);
    s.ds->refreshAll();
    EXPECT_EQ(s.ds->anyDataValid(), 0);
    EXPECT_NE(std::find(heard->heard.begin(), heard->heard.end(), "changed"), heard->heard.end());
    s.ds->rt::Object::removeDependent(heard);
    heard->free();
    userAbortFlag = 0;
    write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {});
  }

  // "Masks Dir:" makes every node stale and tells the set's dependents; a node's own parameter
  // only that node.
  auto* l = rt::make<MultiStaleListener>();
  s.ds->rt::Object::addDependent(l);
  s.ds->masksDirPC()->string(".");
  EXPECT_EQ(l->heard, std::vector<std::string>{"dataStale:"});
  for (int id = 1; id <= 10; ++id) EXPECT_EQ(s.node(id)->dataStale(), 1) << id;
  // So do the script's three cells.
  const std::function<void()> scriptCells[] = {
      [&] { s.at<BoolPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT")->state(1); },
      [&] { s.at<SelPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION")->selectionKey(1); },
      [&] { s.at<StrPC>("P_SCRIPT/P_SCRIPT_FILE")->string("other.scr"); },
  };
  for (const auto& change : scriptCells) {
    s.ds->dataStale(0);
    l->heard.clear();
    change();
    EXPECT_EQ(l->heard, std::vector<std::string>{"dataStale:"});
    for (int id = 1; id <= 10; ++id) EXPECT_EQ(s.node(id)->dataStale(), 1) << id;
  }
  s.at<BoolPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT")->state(0);
  s.ds->masksDirPC()->string(std::string(s.dir.path()).c_str());
  s.ds->dataStale(0);
  auto* nodeListener = rt::make<MultiStaleListener>();
  s.node(2)->rt::Object::addDependent(nodeListener);
  static_cast<NumPC*>(s.node(2)->param(multi_tst::kTestTrim))->number(2);
  EXPECT_EQ(s.node(2)->dataStale(), 1);
  EXPECT_EQ(s.node(3)->dataStale(), 0);
  EXPECT_EQ(nodeListener->heard, std::vector<std::string>{"dataStale:"}) << "the node tells its own dependents";
  s.node(2)->rt::Object::removeDependent(nodeListener);
  nodeListener->free();
  // An empty masks file deactivates the node's cells; naming one again activates them.
  s.maskFile(3)->string("");
  s.pass();
  EXPECT_EQ(static_cast<DataCell*>(s.node(3)->children()->at(0))->active(), 0);
  s.maskFile(3)->string("a.mas");
  EXPECT_EQ(static_cast<DataCell*>(s.node(3)->children()->at(0))->active(), 1);
  s.ds->rt::Object::removeDependent(l);
  l->free();
  // reset: every node invalid.
  s.ds->reset(0);
  EXPECT_EQ(s.ds->anyDataValid(), 0);
}

// ---- automatic script

namespace {
PhMultiTstDC* rerun = nullptr;
int32_t running_inside = -1;
std::string inner_message;
int analyse_again(rt::Object* app, const char*, char*, int) {
  userAbortFlag = 0;
  rerun->process();
  running_inside = rerun->scriptRunning();
  inner_message = static_cast<App*>(app)->errorMessageSTR();
  return 0;
}
}  // namespace

TEST(MultiTestMap, AutomaticScriptAndItsRecursionGuard) {
  MultiOn s;
  fill_source(s.app);
  write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {});
  s.maskFile(1)->string("a.mas");
  rerun = s.ds;
  DataSet::scriptRunner = analyse_again;
  s.at<BoolPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT")->state(1);
  for (int32_t allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    s.at<SelPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION")->selectionKey(allowed);
    running_inside = -1;
    inner_message.clear();
    s.pass();
    EXPECT_EQ(running_inside, 1) << "the outer script keeps its guard";
    EXPECT_EQ(s.ds->scriptRunning(), 0);
    EXPECT_EQ(inner_message, allowed ? ""
                                     : " Surface/Wavefront Multi Test Map  A script has caused recursion during "
                                       "analysis. ");
    EXPECT_EQ(s.node(1)->testValid(), allowed);
  }
  DataSet::scriptRunner = nullptr;
  rerun = nullptr;
}

// ---- post phase connection

// B's phase connected again from A and moved onto A at the centroids: a map shifted by whole
// fringes plus a constant comes back as A, also through the nearest common point when A has no
// value at its centroid; a window outside A is refused.
// A 2 x 2 island of the test area, cut off by a ring of missing points: "Post Phase Connect:"
// off, its minimum area still reconnects the test map (5 drops the island, 4 keeps it, 0 does
// nothing).
TEST(MultiTestMap, PostConnectMinimumAreaAppliesWithPostConnectOff) {
  for (const auto& [area, kept] : {std::pair{5, false}, std::pair{4, true}, std::pair{0, true}}) {
    SCOPED_TRACE(area);
    MultiOn s;
    fill_source(s.app);
    datamat& m = s.app->map();
    for (int y = 23; y <= 26; ++y)
      for (int x = 43; x <= 46; ++x) {
        int32_t& v = m.matrix[y * m.window.width + x];
        if (y == 23 || y == 26 || x == 43 || x == 46)
          v = kNoData;
        else
          v = 1500;
      }
    write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {});
    s.maskFile(1)->string("a.mas");
    static_cast<NumPC*>(s.node(1)->param(multi_tst::kTpsPpcMinArea))->number(area);
    s.pass();
    ASSERT_STREQ(s.app->errorMessageSTR(), "");
    PhMultiTstNode* n = s.node(1);
    ASSERT_EQ(n->testValid(), 1);
    const datamat& t = *n->testMap();
    const int x = 44 - t.window.x, y = 24 - t.window.y;
    ASSERT_TRUE(x >= 0 && x < t.window.width && y >= 0 && y < t.window.height);
    EXPECT_EQ(t.matrix[y * t.window.width + x] < kNoDataMin, kept);
  }
}

// A hole of 4 points inside the test area is filled by the segmentation's "Data Fill:" (with its
// limit), not by the test surface's: the test surface's fill stays off throughout.
TEST(MultiTestMap, TheSegmentationsDataFillFillsTheAreasHoles) {
  const struct {
    int32_t fill;
    double max;
    bool filled;
  } rows[] = {{0, 25, false}, {1, 25, true}, {1, 4, true}, {1, 3, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.fill << " up to " << r.max);
    MultiOn s;
    fill_source(s.app);
    datamat& m = s.app->map();
    for (int y = 24; y <= 25; ++y)
      for (int x = 44; x <= 45; ++x) m.matrix[y * m.window.width + x] = kNoData;
    write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {});
    s.maskFile(1)->string("a.mas");
    PhMultiTstNode* n = s.node(1);
    static_cast<SelPC*>(n->param(multi_tst::kDataFill))->selectionKey(r.fill);
    static_cast<NumPC*>(n->param(multi_tst::kDataFillMax))->number(r.max);
    s.pass();
    ASSERT_STREQ(s.app->errorMessageSTR(), "");
    ASSERT_EQ(n->testValid(), 1);
    const datamat& t = *n->testMap();
    const int x = 44 - t.window.x, y = 24 - t.window.y;
    ASSERT_TRUE(x >= 0 && x + 1 < t.window.width && y >= 0 && y + 1 < t.window.height);
    for (int dy : {0, 1})
      for (int dx : {0, 1}) EXPECT_EQ(t.matrix[(y + dy) * t.window.width + x + dx] < kNoDataMin, r.filled);
  }
}

// The clip runs where its location says: "Post Connect" clips the test map after the top-area
// map took its copy (which keeps every point), "Pre Connect" clips before it (both lose the same).
TEST(MultiTestMap, TheClipLocationSetsWhetherTheTopAreaMapIsClipped) {
  MultiOn s;
  fill_source(s.app);
  write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {});
  s.maskFile(1)->string("a.mas");
  PhMultiTstNode* n = s.node(1);
  auto valid_points = [](const datamat& m) {
    return std::count_if(m.matrix, m.matrix + size_t(m.window.width) * size_t(m.window.height),
                         [](int32_t v) { return v < kNoDataMin; });
  };
  s.pass();
  ASSERT_EQ(n->testValid(), 1);
  const auto all = valid_points(*n->testMap());
  ASSERT_EQ(valid_points(*n->topAreaMap()), all);
  // The upper half of the peak-to-valley above the valley goes.
  ClipMgr* clip = n->clipMgr();
  static_cast<SelPC*>(clip->param(2))->selectionKey(clip_mgr::kPctPv);
  static_cast<NumPC*>(clip->param(1))->number(50);
  static_cast<SelPC*>(clip->param(3))->selectionKey(clip_mgr::kRefValley);
  for (int32_t location : {1, 0}) {
    SCOPED_TRACE(location);
    clip->clipLocationPC()->selectionKey(location);
    s.pass();
    ASSERT_STREQ(s.app->errorMessageSTR(), "");
    ASSERT_EQ(n->testValid(), 1);
    const auto clipped = valid_points(*n->testMap());
    EXPECT_LT(clipped, all);
    EXPECT_GT(clipped, 0);
    EXPECT_EQ(valid_points(*n->topAreaMap()), location == 1 ? all : clipped);
  }
}

TEST(MultiTestMap, PostConnectAlignsAtTheCentroids) {
  constexpr int32_t kFringe = 256;  // counts of one fringe at the low phase resolution
  auto ramp = [](datamat* m, int w, int h, int32_t offset, bool hole) {
    windowInfo win{0, 0, int16_t(w), int16_t(h)};
    ASSERT_EQ(dm_resize_data(m, &win, 0), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int32_t v = 9 * x + 5 * y + offset;
        m->matrix[y * w + x] = hole && std::abs(x - w / 2) <= 1 && std::abs(y - h / 2) <= 1 ? kNoData : v;
      }
  };
  for (bool hole : {false, true}) {
    SCOPED_TRACE(hole);
    datamat a{}, b{};
    dm_init_data(&a);
    dm_init_data(&b);
    ramp(&a, 21, 15, 100, hole);
    ramp(&b, 21, 15, 100 + 3 * kFringe + 17, false);
    ASSERT_EQ(cn_post_connect_align(&a, &b, 0), 0);
    int wrong = 0;
    for (int i = 0; i < 21 * 15; ++i)
      if (a.matrix[i] < kNoDataMin && b.matrix[i] != a.matrix[i]) ++wrong;
    EXPECT_EQ(wrong, 0);
    dm_free_data(&a);
    dm_free_data(&b);
  }
  datamat a{}, b{};
  dm_init_data(&a);
  dm_init_data(&b);
  ramp(&a, 10, 10, 0, false);
  windowInfo big{0, 0, 12, 10};
  ASSERT_EQ(dm_resize_data(&b, &big, 0), 0);
  EXPECT_EQ(cn_post_connect_align(&a, &b, 0), ERR_IMPROPER_WINDOW);
  dm_free_data(&a);
  dm_free_data(&b);
}

// ---- saving

namespace {
// The map of a text file as the outside reader gives it.
struct ReadMap {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<double> v;
};
ReadMap read_text(const char* kind, const std::string& path) {
  std::istringstream in(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                  "/../../tools/read_text_data_file.py " + kind + " " + path));
  ReadMap r;
  in >> r.x >> r.y >> r.w >> r.h;
  for (std::string t; in >> t;) r.v.push_back(t == "nan" ? NAN : std::stod(t));
  return r;
}
std::string text_of(rt::CharString* t) {
  std::string s = t ? t->str() : "";
  if (t) t->free();
  return s;
}
}  // namespace

// A node saves its test map in the six formats, as outside readers see them; the refusals change
// nothing.
TEST(MultiTestMap, NodeSavesItsTestMapInEveryFormat) {
  MultiOn s("App", 256, 128);
  fill_source(s.app, 256, 128);
  // Every point of the test area has a value, so the area is the 200 x 100 rectangle.
  datamat& src = s.app->map();
  for (int i = 0; i < 256 * 128; ++i)
    if (src.matrix[i] >= kNoDataMin) src.matrix[i] = 1234;
  // Heights in the files need a wavelength.
  s.app->dfattrPtr()->wavelength_in = 6.328e-7f;
  s.app->dfattrPtr()->intf_scale_factor = 0.5f;
  s.app->dfattrPtr()->obliquity_factor = 1.0f;
  s.app->dfattrPtr()->lateral_res = 1e-5f;
  write_masks(s, s.dir / "big.mas", {{127.5, 63.5, 200, 100}}, {});
  s.maskFile(1)->string("big.mas");
  s.pass();
  PhMultiTstNode* n = s.node(1);
  ASSERT_EQ(n->testValid(), 1);
  const datamat& t = *n->testMap();
  ASSERT_EQ(t.window.width, 200);
  ASSERT_EQ(t.window.height, 100);
  auto same_map = [&](const ReadMap& r, double scale, const char* what) {
    ASSERT_EQ(r.w, t.window.width) << what;
    ASSERT_EQ(r.h, t.window.height) << what;
    ASSERT_EQ(r.v.size(), size_t(r.w) * r.h) << what;
    int wrong = 0;
    for (size_t i = 0; i < r.v.size(); ++i) {
      const bool valid = t.matrix[i] < kNoDataMin;
      if (valid == std::isnan(r.v[i]) || (valid && std::fabs(r.v[i] - scale * t.matrix[i]) > 1e-6 * std::fabs(scale * t.matrix[i]) + 1e-9))
        ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
  };
  // Binary: one data set, read back by the project's reader and by numpy.
  const std::string dat = s.dir / "n.dat";
  EXPECT_EQ(text_of(n->saveDataToAsWith(dat.c_str(), 2, 0)), "");
  {
    int nRead = 0;
    int64_t offsets[2] = {};
    swinfo sw{};
    dfAttr attr{};
    acmat ac{};
    datamat dm{};
    dm_init_data(&dm);
    dm_init_ac(&ac);
    EXPECT_EQ(df_r_mult_bin_dataset(dat.c_str(), 2, &nRead, offsets, &sw, &attr, &ac, &dm), 0);
    EXPECT_EQ(nRead, 1);
    EXPECT_EQ(dm.window.width, 200);
    dm_free_data(&dm);
    dm_free_ac(&ac);
  }
  {
    std::istringstream in(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_file.py " + dat));
    ReadMap r;
    int cw, ch, res;
    in >> r.w >> r.h >> cw >> ch >> res;
    for (std::string v; in >> v;) r.v.push_back(v == "nan" ? NAN : std::stod(v));
    same_map(r, 1.0, "binary");
  }
  // The program's own dialogs name only the path: the binary file again.
  const std::string plain = s.dir / "plain.dat";
  EXPECT_EQ(text_of(n->saveDataTo(plain.c_str())), "");
  EXPECT_EQ(TempDir::read(plain).size(), TempDir::read(dat).size());
  // Text formats.
  const std::string asc = s.dir / "n.asc", xyz = s.dir / "n.xyz", sdf = s.dir / "n.sdf", cvg = s.dir / "n.cvg";
  EXPECT_EQ(text_of(n->saveDataToAsWith(asc.c_str(), 15, 0)), "");
  same_map(read_text("asc", asc), 1.0, "ascii");
  EXPECT_EQ(text_of(n->saveDataToAsWith(sdf.c_str(), 17, 0)), "");
  same_map(read_text("sdf", sdf), 1.0, "sdf");
  EXPECT_EQ(text_of(n->saveDataToAsWith(xyz.c_str(), 20, 0)), "");
  {
    ReadMap r = read_text("xyz", xyz);
    // Micrometres: one factor for every point.
    size_t first = 0;
    while (first < r.v.size() && std::isnan(r.v[first])) ++first;
    ASSERT_LT(first, r.v.size());
    same_map(r, r.v[first] / t.matrix[first], "xyz");
  }
  EXPECT_EQ(text_of(n->saveDataToAsWith(cvg.c_str(), 16, 0)), "");
  EXPECT_FALSE(TempDir::read(cvg).empty());
  // The sag grid: width 31 on 200 x 100 gives 33 columns and 17 rows.
  const std::string zxg = s.dir / "n.zxg";
  EXPECT_EQ(text_of(n->saveDataToAsWith(zxg.c_str(), 18, 31)), "");
  EXPECT_EQ(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_text_data_file.py zxg " + zxg),
            "33 17 561\n");
  // The widest grid that fits: 197 + 2 columns on 200; 197 x 100 / 200 = 98, made odd 99, plus 2.
  EXPECT_EQ(text_of(n->saveDataToAsWith(zxg.c_str(), 18, 197)), "");
  EXPECT_EQ(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_text_data_file.py zxg " + zxg),
            "199 101 20099\n");
  // Refusals write nothing and leave the map as it is.
  const std::string refused = s.dir / "refused";
  const struct {
    int32_t type, extra;
    const char* text;
  } rows[] = {{18, 4, " Invalid sag grid width. "},
              {18, -1, " Invalid sag grid width. "},
              {18, 201, " Invalid sag grid width. "},
              {18, 199, " Invalid sag grid width. "},
              {99, 0, " Unsupported data format. "}};
  for (const auto& r : rows) {
    EXPECT_EQ(text_of(n->saveDataToAsWith(refused.c_str(), r.type, r.extra)), r.text) << r.type << " " << r.extra;
    EXPECT_FALSE(std::ifstream(refused).good());
  }
  EXPECT_EQ(t.window.width, 200);
  EXPECT_EQ(text_of(n->saveDataToAsWith("", 2, 0)), " Internal error ");
  // Nothing to save.
  EXPECT_EQ(text_of(s.node(2)->saveDataToAsWith(refused.c_str(), 2, 0)), " There is no data to save. ");
  s.node(2)->saveData();
  EXPECT_EQ(s.app->errorNum(), 794);
}

TEST(MultiTestMap, LoadingTestAndReferenceMasksNeedsAFileAndADirectory) {
  MultiOn s;
  write_masks(s, s.dir / "a.mas", {{40, 20, 16, 16}}, {});
  auto str = [](const char* t) { return rt::Owned<rt::CharString>(rt::CharString::str(rt::CharString::staticClass(), t)); };
  const std::string dir = s.dir.path();
  const struct {
    const char *file, *dir;
    const char* answer;
  } rows[] = {{"a.mas", "", " Error. Invalid Parameter. "},
              {"", dir.c_str(), " Error. Invalid Parameter. "},
              {"a.mas", dir.c_str(), ""}};
  for (const auto& r : rows) {
    auto f = str(r.file), d = str(r.dir);
    EXPECT_EQ(text_of(s.ds->loadTestRefMasksMaskDir(f.get(), d.get())), r.answer) << r.file << " in " << r.dir;
  }
}

}  // namespace multi_test_test
