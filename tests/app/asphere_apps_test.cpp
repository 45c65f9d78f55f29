// The asphere applications and their job plan as the program builds them: the three classes'
// labels, system type and job plan trees against golden listings; the equation units, sag table
// and pistons against formulas and numpy; job files read by Python's configparser and read back
// from files it wrote; the reader's rules and refusals; clearing and restoring defaults.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app_build.h"
#include "script_run.h"
#include "applications/app_families.h"
#include "applications/interferometer/asphere_analysis.h"
#include "applications/interferometer/asphere_job_plan.h"
#include "applications/interferometer/asphere_rot_var_map.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/error_text.h"
#include "instrument/rqi/rqi_tables.h"
#include "model/file_name_text.h"
#include "plot_cells/other_plot_cells.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include <algorithm>
#include "model/startup/abort_check.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kPlanPath = "APP/D_ASPHERE_TEST_PLAN";

// Scripted answers to the plan's questions, and the warnings it gave.
std::deque<int> g_answers;
std::vector<std::string> g_questions, g_warnings;
int answer(const char* q) {
  g_questions.push_back(q);
  int a = g_answers.empty() ? 1 : g_answers.front();
  if (!g_answers.empty()) g_answers.pop_front();
  return a;
}
void warned(const char* text) { g_warnings.push_back(text); }

struct Plan {
  Options options;
  App* app = nullptr;
  AsphereJobDC* plan = nullptr;
  explicit Plan(const char* cls = "AsphereApp") {
    AsphereJobDC::decide = answer;
    AsphereJobDC::warn = warned;
    g_answers.clear();
    g_questions.clear();
    g_warnings.clear();
    app = build(cls);
    if (app) plan = dynamic_cast<AsphereJobDC*>(app->lookupCell(kPlanPath));
  }
  ~Plan() {
    if (app) app->free();
  }
  template <class T = NumPC>
  T* at(const std::string& path) const {
    auto* c = dynamic_cast<T*>(app->lookupCell((std::string(kPlanPath) + "/" + path).c_str()));
    EXPECT_NE(c, nullptr) << path;
    return c;
  }
  NumPC* r0() const { return at("P_EQUATION_TERMS/P_R0"); }
  NumPC* coef(int i) const {
    char p[40];
    std::snprintf(p, sizeof p, "P_EQUATION_TERMS/P_COEF_%02d", i);
    return at(p);
  }
  NumPC* height(int i) const {
    char p[40];
    std::snprintf(p, sizeof p, "P_SAG_TABLE_P/P_SAG_H_%02d", i);
    return at(p);
  }
  SelPC* units() const { return at<SelPC>("P_EQUATION_TERMS/P_EQ_UNITS"); }
  NumPC* region(const char* what, int i) const {
    char p[64];
    std::snprintf(p, sizeof p, "P_MULTI_REGION/P_REGION_%d/P_%s_%d", i, what, i);
    return at(p);
  }
};

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void golden(const std::string& got, const std::string& name) {
  const std::string file = std::string(TS_TEST_DATA) + "/app/asphere/" + name;
  if (std::getenv("TS_WRITE_ASPHERE_GOLDEN")) std::ofstream(file, std::ios::binary) << got;
  EXPECT_EQ(got, read_text(file)) << file;
}

bool have_python(const char* module) {
  return std::system((std::string(kPython) + " -c 'import " + module + "' 2>/dev/null").c_str()) == 0;
}

std::string text_of(rt::CharString* s) {
  std::string t = s ? s->str() : "";
  if (s) s->free();
  return t;
}

}  // namespace

// ---- the classes

// Labels, system type 4 and the families of the job plan each class gets; the plan's tree with
// the special diagnostics mode off and on (hidden cells with menu key 0 only when off).
TEST(AsphereApps, ClassesAndJobPlanTrees) {
  struct Row {
    const char* cls;
    const char* label;
    bool multiRegion, kinoform;
  } rows[] = {{"AsphereApp", "Asphere Application", false, false},
              {"MRAsphereApp", "Multi-Region Asphere Application", true, false},
              {"KinoformAsphereApp", "Kinoform Asphere Application", false, true}};
  for (int diagnostics : {0, 1})
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << r.cls << " diagnostics " << diagnostics);
      Options o;
      startupSettings.diagnosticsEnabled = diagnostics;
      App* app = build(r.cls);
      ASSERT_NE(app, nullptr);
      EXPECT_STREQ(app->labelSTR(), r.label);
      EXPECT_EQ(app->systemType(), 4);
      const std::string dump = cell_tree_dump(app);
      const std::string plan = dump_under(dump, kPlanPath);
      EXPECT_EQ(plan.find("P_MULTI_REGION") != std::string::npos, r.multiRegion);
      EXPECT_EQ(plan.find("D_MULTI_REGION_PISTON") != std::string::npos, r.multiRegion);
      EXPECT_EQ(plan.find("B_CALC_MULTI_REGION_PISTON_VALUES") != std::string::npos, r.multiRegion);
      EXPECT_EQ(plan.find("P_KINOFORM") != std::string::npos, r.kinoform);
      golden(plan, std::string(r.cls) + (diagnostics ? "_diag.txt" : ".txt"));
      app->free();
    }
}

// The data-set menu of every asphere application offers its job plan, analysis and rotationally
// variant map; an interferometer application that is not one offers none of them.
TEST(AsphereApps, DataSetMenuEntries) {
  for (const char* cls : {"AsphereApp", "MRAsphereApp", "KinoformAsphereApp", "OrvaneApp"}) {
    SCOPED_TRACE(cls);
    Options o;
    App* app = build(cls);
    ASSERT_NE(app, nullptr);
    rt::OrdCltn* menu = app->dataSetMenuCltnWithSelectorReceiver(rt::sel<"openWindowOn:">, app);
    std::vector<std::string> names;
    for (uint32_t i = 0; menu && i < menu->size(); ++i)
      if (auto* m = dynamic_cast<Menu*>(menu->at(int(i)))) names.push_back(m->str());
    const bool asphere = std::string(cls) != "OrvaneApp";
    for (const char* entry : {"Asphere Job", "Asphere Analysis", "Asphere Rotationally Variant Map"})
      EXPECT_EQ(std::count(names.begin(), names.end(), entry), asphere ? 1 : 0) << entry;
    if (menu) menu->freeContents(), menu->free();
    app->free();
  }
}

// ---- equation units

// R0 and its limits times f, Ai times (1/f)^(i-1), a height without value stays without; converting
// back restores the numbers within rounding. f from the units' sizes in metres.
TEST(AsphereJobPlan, EquationUnitsConvertTheEquation) {
  struct Unit {
    int32_t code;
    double metres;
  };
  const Unit mm{19, 1e-3}, um{17, 1e-6}, nm{22, 1e-9}, in{14, 0.0254}, cm{12, 1e-2}, ang{11, 1e-10};
  const struct {
    Unit from, to;
  } pairs[] = {{mm, um}, {mm, nm}, {um, mm}, {mm, in}, {cm, ang}, {in, mm}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::Message() << p.from.code << " -> " << p.to.code);
    Plan t;
    ASSERT_NE(t.plan, nullptr);
    t.units()->selectionKey(p.from.code);
    EXPECT_EQ(t.plan->equationUnits(), p.from.code);
    t.r0()->number(2.5);
    t.coef(4)->number(3e-4);
    t.coef(3)->number(-2e-2);
    t.height(2)->number(1.25);
    const double r0 = t.r0()->number(), r0max = t.r0()->maxNumber(), a4 = t.coef(4)->number();
    const double a4max = t.coef(4)->maxNumber(), a3 = t.coef(3)->number(), hmax = t.height(2)->maxNumber();
    t.units()->selectionKey(p.to.code);
    const double f = p.from.metres / p.to.metres;
    EXPECT_EQ(t.plan->equationUnits(), p.to.code);
    EXPECT_NEAR(t.r0()->number(), r0 * f, 1e-12 * std::abs(r0 * f));
    EXPECT_NEAR(t.r0()->maxNumber(), r0max * f, 1e-12 * r0max * f);
    EXPECT_NEAR(t.r0()->minNumber(), -r0max * f, 1e-12 * r0max * f);
    EXPECT_NEAR(t.coef(4)->number(), a4 / (f * f * f), 1e-12 * std::abs(a4 / (f * f * f)));
    EXPECT_NEAR(t.coef(4)->maxNumber(), a4max / (f * f * f), 1e-12 * a4max / (f * f * f));
    EXPECT_NEAR(t.coef(3)->number(), a3 / (f * f), 1e-12 * std::abs(a3 / (f * f)));
    EXPECT_TRUE(is_no_value(t.height(1)->number()));
    EXPECT_NEAR(t.height(2)->number(), 1.25 * f, 1e-12 * 1.25 * f);
    EXPECT_NEAR(t.height(2)->maxNumber(), hmax * f, 1e-12 * hmax * f);
    // The sag of the record's equation at H2, in the new units: the same length as before.
    double z = 0;
    aspEquation eq{};
    eq.R0 = r0 * p.from.metres / 1e-3;
    eq.C[3] = a3 / (p.from.metres / 1e-3) / (p.from.metres / 1e-3);
    eq.C[4] = a4 / std::pow(p.from.metres / 1e-3, 3);
    eq.highestOrder = 4;
    if (asp_calc_sag(&eq, 1.25 * p.from.metres / 1e-3, &z) == 0) {
      EXPECT_NEAR(t.plan->sagValue(1), z * 1e-3 / p.to.metres, 1e-9 * std::abs(z * 1e-3 / p.to.metres));
    }
    t.units()->selectionKey(p.from.code);
    EXPECT_NEAR(t.r0()->number(), r0, 1e-12 * std::abs(r0));
    EXPECT_NEAR(t.r0()->maxNumber(), r0max, 1e-12 * r0max);
    EXPECT_NEAR(t.coef(4)->number(), a4, 1e-12 * std::abs(a4));
    EXPECT_NEAR(t.height(2)->number(), 1.25, 1e-12);
    EXPECT_TRUE(is_no_value(t.height(1)->number()));
  }
}

// "Clear Equation" shows millimetres with a zero equation and no sag values, and the limits are in
// millimetres again, so that the next change of units converts from there. No answers nothing.
TEST(AsphereJobPlan, ClearEquation) {
  Plan t("KinoformAsphereApp");
  ASSERT_NE(t.plan, nullptr);
  t.units()->selectionKey(22);
  t.r0()->number(5e7);
  t.coef(6)->number(1e-30);
  t.height(1)->number(1e6);
  t.at("P_KINOFORM/P_STEP_HEIGHT")->number(2e6);
  t.plan->userCalcSagTable();
  ASSERT_FALSE(is_no_value(t.plan->sagValue(0)));
  g_answers = {0};
  t.plan->clearEquationValues();
  EXPECT_EQ(t.r0()->number(), 5e7);
  g_answers = {1};
  t.plan->clearEquationValues();
  EXPECT_EQ(g_questions.back(), " Do you want to clear the asphere job equation values? ");
  EXPECT_EQ(t.units()->selectionKey(), 19);
  EXPECT_EQ(t.plan->equationUnits(), 19);
  EXPECT_EQ(t.r0()->number(), 0);
  EXPECT_EQ(t.at("P_EQUATION_TERMS/P_KCONSTANT")->number(), 0);
  for (int i = 2; i <= 20; ++i) EXPECT_EQ(t.coef(i)->number(), 0) << i;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(is_no_value(t.height(i + 1)->number()));
    EXPECT_TRUE(is_no_value(t.plan->sagValue(i)));
  }
  EXPECT_EQ(t.at("P_KINOFORM/P_STEP_HEIGHT")->number(), 0);
  EXPECT_NEAR(t.at("P_KINOFORM/P_STEP_HEIGHT")->maxNumber(), 10, 1e-9);
  EXPECT_TRUE(is_no_value(t.at("P_KINOFORM/P_FOCUS_REGION")->number()));
  EXPECT_NEAR(t.r0()->maxNumber(), 10000, 1e-6);
  t.units()->selectionKey(17);
  EXPECT_NEAR(t.r0()->maxNumber(), 1e7, 1e-3);
}

// "Restore Job Defaults" yes then no: the job fields reset, the equation as the record holds it
// (not as typed since), the job file name and path emptied. The advanced restore resets only the
// advanced controls. A new surface shape empties both Z positions.
TEST(AsphereJobPlan, RestoreDefaultsAndReactions) {
  TempDir dir;
  Plan t;
  ASSERT_NE(t.plan, nullptr);
  t.at<StrPC>("P_OPERATOR/P_TITLE")->string("Front");
  t.r0()->number(40);
  const std::string path = dir / "a.asj";
  EXPECT_EQ(text_of(t.plan->saveAspJobFile(path.c_str())), "");
  EXPECT_STREQ(t.plan->jobFilePath(), path.c_str());
  EXPECT_STREQ(t.at<StrPC>("P_OPERATOR/P_ASPHERE_JOB_FILE")->string(), "a.asj");
  t.r0()->number(70);
  t.at("P_ASP_ADVANCED/P_CIRCLEPOINTS")->number(9);
  g_answers = {1, 0};
  t.plan->restoreBasicDefaults();
  EXPECT_EQ(t.r0()->number(), 40);
  EXPECT_STREQ(t.at<StrPC>("P_OPERATOR/P_TITLE")->string(), "");
  EXPECT_STREQ(t.plan->jobFilePath(), "");
  EXPECT_STREQ(t.at<StrPC>("P_OPERATOR/P_ASPHERE_JOB_FILE")->string(), "");
  EXPECT_EQ(t.at("P_ASP_ADVANCED/P_CIRCLEPOINTS")->number(), 120);
  t.at("P_ASP_ADVANCED/P_CIRCLEPOINTS")->number(9);
  t.at<StrPC>("P_OPERATOR/P_TITLE")->string("Back");
  g_answers = {1};
  t.plan->restoreAdvancedDefaults();
  EXPECT_EQ(t.at("P_ASP_ADVANCED/P_CIRCLEPOINTS")->number(), 120);
  // Z positions.
  t.at("P_GENERAL/P_Z_LOAD_POS")->number(5);
  t.at("P_GENERAL/P_Z_CATS_EYE_POS")->number(6);
  const double before = t.plan->modificationTime();
  t.at<SelPC>("P_GENERAL/P_SURFACE_SHAPE")->selectionKey(1);
  EXPECT_TRUE(is_no_value(t.at("P_GENERAL/P_Z_LOAD_POS")->number()));
  EXPECT_TRUE(is_no_value(t.at("P_GENERAL/P_Z_CATS_EYE_POS")->number()));
  EXPECT_GE(t.plan->modificationTime(), before);
  EXPECT_EQ(t.plan->dataStale(), 1);
}

// Choosing a sphere or a converter in the plan makes it the interferometer's selection, which
// the focus position reads when it is given no names; the optics tables are the small
// configuration tools/rqi_tables_reference.py writes, its names in table order.
TEST(AsphereJobPlan, ChoosingTheSphereAndConverterSavesTheSelection) {
  TempDir dir;
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  tb_reset_config_dirs();
  rqi_forget_config_data();
  ASSERT_EQ(std::system((std::string(kPython) + " " + TS_RQI_TABLES_REFERENCE + " " + dir.path() + " > /dev/null").c_str()), 0);
  {
    Plan t;
    ASSERT_NE(t.plan, nullptr);
    struct Row {
      const char* cell;
      int32_t key;
      const char* name;
      int (*get)(std::string*);
    } rows[] = {{"P_GENERAL/P_TRANSMISSION_SPHERE", 2, "TS 6in F7", rqi_get_trans_sphere_name},
                {"P_GENERAL/P_TRANSMISSION_SPHERE", 1, "TS 25mm F1", rqi_get_trans_sphere_name},
                {"P_GENERAL/P_APERTURE_CONVERTER", 1, "6 to 4 Cvtr", rqi_get_apert_cvtr_name}};
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      t.at<SelPC>(r.cell)->selectionKey(r.key);
      std::string saved;
      EXPECT_EQ(r.get(&saved), 0);
      EXPECT_EQ(saved, r.name);
    }
  }
  rqi_forget_config_data();
  unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}

// ---- sag and pistons

TEST(AsphereJobPlan, SagTableRows) {
  Plan t;
  ASSERT_NE(t.plan, nullptr);
  t.r0()->number(100);
  t.height(1)->number(10);
  t.height(2)->number(150);  // beyond the sphere
  t.height(3)->number(0);
  t.plan->userCalcSagTable();
  EXPECT_NEAR(t.plan->sagValue(0), 0.5012562893380045, 1e-15);
  EXPECT_TRUE(is_no_value(t.plan->sagValue(1)));
  EXPECT_EQ(t.plan->sagValue(2), 0);
  EXPECT_TRUE(is_no_value(t.plan->sagValue(3)));
  t.at("P_EQUATION_TERMS/P_KCONSTANT")->number(-1);
  t.plan->userCalcSagTable();
  EXPECT_NEAR(t.plan->sagValue(0), 0.5, 1e-15);
  t.at("P_EQUATION_TERMS/P_KCONSTANT")->number(0);
  t.coef(4)->number(1e-6);
  t.plan->userCalcSagTable();
  EXPECT_NEAR(t.plan->sagValue(0), 0.5112562893380045, 1e-15);
  EXPECT_EQ(t.plan->job().equation.highestOrder, 4);
  t.r0()->number(0);
  t.plan->userCalcSagTable();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(is_no_value(t.plan->sagValue(i))) << i;

  Plan u;
  u.units()->selectionKey(17);
  u.r0()->number(100000);
  u.height(1)->number(10000);
  u.plan->userCalcSagTable();
  EXPECT_NEAR(u.plan->sagValue(0), 501.2562893380045, 1e-9);
}

// The Part's two regions; one region or none gives no pistons; a region whose conic cannot reach
// its boundary leaves its piston and those after it without value.
TEST(AsphereJobPlan, MultiRegionPistons) {
  Plan t("MRAsphereApp");
  ASSERT_NE(t.plan, nullptr);
  const double rows[3][3] = {{10, 100, 0}, {20, 200, 0}, {30, 300, 0}};
  for (int i = 0; i < 3; ++i) {
    t.region("H", i + 1)->number(rows[i][0]);
    t.region("R0", i + 1)->number(rows[i][1]);
    t.region("K", i + 1)->number(rows[i][2]);
  }
  NumPC* count = t.at("P_MULTI_REGION/P_NUM_REGIONS");
  count->number(2);
  t.plan->userCalcMultiRegionPistonValues();
  EXPECT_EQ(t.plan->pistonValue(0), 0);
  EXPECT_NEAR(t.plan->pistonValue(1), 0.2510998437197936, 1e-15);
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(is_no_value(t.plan->pistonValue(i))) << i;
  for (double n : {1.0, 0.0}) {
    count->number(n);
    t.plan->userCalcMultiRegionPistonValues();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(is_no_value(t.plan->pistonValue(i))) << n << " " << i;
  }
  // Three regions: each piston adds the step at the next boundary to the one before
  // (python: sag(R, h) = R - sqrt(R^2 - h^2), piston 3 = piston 2 + sag(200, 20) - sag(300, 20)).
  count->number(3.7);
  t.plan->userCalcMultiRegionPistonValues();
  EXPECT_NEAR(t.plan->pistonValue(1), 0.25109984371978555, 1e-13);
  EXPECT_NEAR(t.plan->pistonValue(2), 0.5862033643111175, 1e-13);
  EXPECT_TRUE(is_no_value(t.plan->pistonValue(3))) << "3.7 regions are 3";
  count->number(3);
  t.region("R0", 2)->number(0);
  t.plan->userCalcMultiRegionPistonValues();
  EXPECT_EQ(t.plan->pistonValue(0), 0);
  EXPECT_TRUE(is_no_value(t.plan->pistonValue(1)));
  EXPECT_TRUE(is_no_value(t.plan->pistonValue(2)));
  // In micrometres the same regions give the same pistons in micrometres.
  t.region("R0", 2)->number(200);
  t.units()->selectionKey(17);
  t.plan->userCalcMultiRegionPistonValues();
  EXPECT_NEAR(t.plan->pistonValue(1), 251.0998437197936, 1e-9);
  // A plain asphere application has no regions: only the refresh.
  Plan plain;
  plain.plan->userCalcMultiRegionPistonValues();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(is_no_value(plain.plan->pistonValue(i)));
}

// asp_calc_sag against numpy's evaluation of the conic plus polynomial on random equations; a
// height beyond the conic's reach has no value in both.
TEST(AsphereJobPlan, SagAgainstNumpy) {
  if (!have_python("numpy")) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  std::mt19937_64 rng(173);
  std::uniform_real_distribution<double> u(0, 1);
  std::ofstream cases(dir / "cases.txt");
  cases.precision(17);
  std::vector<double> ours;
  for (int n = 0; n < 60; ++n) {
    aspEquation eq{};
    eq.R0 = (u(rng) < 0.5 ? -1 : 1) * (20 + 480 * u(rng));
    eq.constant = -3 + 4 * u(rng);
    eq.highestOrder = 2 + int(u(rng) * 19);
    for (int i = 2; i <= 20; ++i) eq.C[i] = (u(rng) - 0.5) * std::pow(10.0, -2.0 - 2.5 * i);
    const double h = u(rng) * std::abs(eq.R0) * 1.3;
    double z = 0;
    const int e = asp_calc_sag(&eq, h, &z);
    ours.push_back(e ? NAN : z);
    cases << eq.R0 << " " << eq.constant << " " << eq.highestOrder << " " << h;
    for (int i = 2; i <= 20; ++i) cases << " " << eq.C[i];
    cases << "\n";
  }
  cases.close();
  const std::string script =
      "import numpy as np,sys\n"
      "for line in open(sys.argv[1]):\n"
      "  v=[float(x) for x in line.split()]\n"
      "  R0,K,N,h=v[0],v[1],int(v[2]),v[3]; C=[0,0]+v[4:]\n"
      "  s=1-(1+K)*h*h/(R0*R0)\n"
      "  if s<0: print('nan'); continue\n"
      "  z=h*h/(R0*(1+np.sqrt(s)))+C[2]*h*h+sum(C[i]*h**i for i in range(3,N+1))\n"
      "  print(repr(float(z)))\n";
  TempDir::write(dir / "sag.py", script);
  std::istringstream out(run_shell(std::string(kPython) + " " + (dir / "sag.py") + " " + (dir / "cases.txt")));
  int nans = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    std::string word;
    ASSERT_TRUE(out >> word) << i;
    if (word == "nan") {
      EXPECT_TRUE(std::isnan(ours[i])) << i;
      ++nans;
      continue;
    }
    const double ref = std::stod(word);
    EXPECT_NEAR(ours[i], ref, 1e-12 * std::max(1.0, std::abs(ref))) << i;
  }
  EXPECT_GT(nans, 0);
  EXPECT_LT(nans, 40);
}

// ---- job files

namespace {

// A job plan with values in every family, shown in micrometres.
void fill(const Plan& t) {
  t.at<StrPC>("P_OPERATOR/P_TITLE")->string("Lens 7 \"front\"");
  t.at<StrPC>("P_OPERATOR/P_PARTNUM")->string("PN=42;#x");
  t.at("P_GENERAL/P_PART_DIAM")->number(50.8);
  t.at("P_GENERAL/P_CLEAR_APERT")->number(48.25);
  t.at("P_GENERAL/P_TS_RAD_CRV")->number(152.4);
  t.units()->selectionKey(17);
  t.r0()->number(-123456.789012345678);
  t.at("P_EQUATION_TERMS/P_KCONSTANT")->number(-0.75);
  t.coef(4)->number(1.25e-16);
  t.coef(7)->number(-3.5e-29);
  t.height(1)->number(1000);
  t.height(2)->number(2500.5);
  t.region("H", 1)->number(10000);
  t.region("K", 3)->number(-1.5);
  t.at("P_MULTI_REGION/P_NUM_REGIONS")->number(2);
  t.at<SelPC>("P_ASP_ADVANCED/P_MAGN_POLYNOMIAL_ORDER")->selectionKey(4);
  t.at("P_ASP_ALIGNMENT/P_ASP_TWO_ZONE_ALIGN_TOL")->number(0.25);
  t.at<BoolPC>("P_ASP_ALIGNMENT/P_TUNE_ZERO")->state(1);
}

// The file without its time stamp line.
std::string without_stamp(const std::string& text) {
  const size_t at = text.find("TimeStamp=");
  return at == std::string::npos ? text : text.substr(0, at);
}

// The file with the line of a key replaced by the given lines (none: the line removed).
std::string line_set(std::string text, const std::string& key, const std::string& lines) {
  const size_t at = text.find("\n" + key + "=");
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return text;
  const size_t end = text.find("\r\n", at + 1);
  text.replace(at + 1, end + 2 - (at + 1), lines.empty() ? "" : lines + "\r\n");
  return text;
}

}  // namespace

// configparser (case kept, "#" and ";" comments, no interpolation) reads every key as the line
// holds it; R0 and the coefficients come back bit for bit; every line ends in CR LF, without
// blank lines, and the file matches the golden one apart from its time stamp. A file that
// configparser wrote again (its own spacing and line ends, no comments) loads into a new plan
// with the same values.
TEST(AsphereJobFile, OutsideReaderAndGolden) {
  TempDir dir;
  Plan t("MRAsphereApp");
  ASSERT_NE(t.plan, nullptr);
  fill(t);
  const std::string path = dir / "job.asj";
  ASSERT_EQ(text_of(t.plan->saveAspJobFile(path.c_str())), "");
  const std::string text = read_text(path);
  golden(without_stamp(text), "job.asj");
  size_t lines = 0, crlf = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      ++lines;
      crlf += i > 0 && text[i - 1] == '\r';
    }
  EXPECT_EQ(lines, crlf);
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
  if (!have_python("configparser")) GTEST_SKIP() << "Debian's python3 is not available";
  const aspJob& j = t.plan->job();
  char hex[256];
  std::snprintf(hex, sizeof hex, "%a %a %a %a", j.equation.R0, j.equation.C[4], j.equation.C[7], j.H[1]);
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None,comment_prefixes=('#',';'),strict=True)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1])\n"
      "raw=open(sys.argv[1],'rb').read().decode()\n"
      "sec=None; n=0\n"
      "for line in raw.split('\\r\\n'):\n"
      "  if not line or line.startswith('#'): continue\n"
      "  if line.startswith('['): sec=line[1:-1]; continue\n"
      "  k,v=line.split('=',1)\n"
      "  assert c[sec][k]==v,(sec,k,c[sec][k],v); n+=1\n"
      "assert c.sections()==['General','Equation','Miscellaneous','Sag Table','Advanced','Alignment',"
      "'Multi-Region','Kinoform','TimeStamp'], c.sections()\n"
      "e=c['Equation']\n"
      "got=' '.join(float(x).hex() for x in (e['R0'],e['C4'],e['C7'],c['Sag Table']['H2']))\n"
      "want=' '.join(float.fromhex(x).hex() for x in sys.argv[2:6])\n"
      "assert got==want,(got,want)\n"
      "assert e['displayUnits']=='Micrometers' and e['highestOrder']=='7'\n"
      "assert c['General']['title']=='Lens 7 \"front\"' and c['General']['comment']=='\"\"'\n"
      "assert c['General']['partNum']=='PN=42;#x'\n"
      "assert c['Sag Table']['H3']=='\"\"' and c['General']['zLoadPosition']=='0'\n"
      "print(n)\n"
      "c['Equation']['R0']='-99.5'\n"
      "with open(sys.argv[6],'w') as f: c.write(f)\n";
  TempDir::write(dir / "check.py", script);
  const std::string rewritten = dir / "rewritten.asj";
  const std::string out = run_shell(std::string(kPython) + " " + (dir / "check.py") + " " + path + " " + hex + " " +
                                    rewritten);
  EXPECT_EQ(out, "140\n") << out;
  Plan back("MRAsphereApp");
  ASSERT_EQ(text_of(back.plan->loadAspJobFile(rewritten.c_str())), "");
  EXPECT_EQ(back.units()->selectionKey(), 17);
  EXPECT_NEAR(back.r0()->number(), -99500, 1e-9);
  EXPECT_NEAR(back.coef(4)->number(), t.coef(4)->number(), 1e-12 * 1.25e-16);
  EXPECT_NEAR(back.coef(7)->number(), t.coef(7)->number(), 1e-12 * 3.5e-29);
  EXPECT_STREQ(back.at<StrPC>("P_OPERATOR/P_TITLE")->string(), "Lens 7 \"front\"");
  EXPECT_STREQ(back.at<StrPC>("P_OPERATOR/P_COMMENT")->string(), "");
  EXPECT_EQ(back.height(2)->number(), t.height(2)->number());
  EXPECT_TRUE(is_no_value(back.height(3)->number()));
  EXPECT_EQ(back.region("K", 3)->number(), -1.5);
  EXPECT_NEAR(back.region("H", 1)->number(), 10000, 1e-9);
  EXPECT_EQ(back.at<SelPC>("P_ASP_ADVANCED/P_MAGN_POLYNOMIAL_ORDER")->selectionKey(), 4);
  EXPECT_EQ(back.at<BoolPC>("P_ASP_ALIGNMENT/P_TUNE_ZERO")->state(), 1);
  EXPECT_EQ(back.at("P_ASP_ALIGNMENT/P_ASP_TWO_ZONE_ALIGN_TOL")->number(), 0.25);
  EXPECT_EQ(back.at("P_GENERAL/P_PART_DIAM")->number(), 50.8);
  EXPECT_TRUE(is_no_value(back.at("P_GENERAL/P_REFERENCE_DIAM")->number()));
  // The sag table and the pistons are computed on loading (the regions' R0 are 0: no offsets).
  EXPECT_FALSE(is_no_value(back.plan->sagValue(0)));
  EXPECT_EQ(back.plan->pistonValue(0), 0);
  EXPECT_TRUE(is_no_value(back.plan->pistonValue(1)));
  EXPECT_STREQ(back.plan->jobFilePath(), rewritten.c_str());
}

// The reader's rules through the plan, each on the saved job with one change; a failed load
// changes nothing and logs the reader's line.
// The script words reach the job plan: "saveaspjob" writes the plan's job where an outside reader
// finds its equation, and "loadaspjob" brings it back after the user changed it; an application
// that has no asphere job answers so.
TEST(AsphereJobFile, ScriptWordsSaveAndLoadTheJob) {
  TempDir dir;
  Plan t("MRAsphereApp");
  ASSERT_NE(t.plan, nullptr);
  fill(t);
  const std::string path = dir / "script.asj";
  EXPECT_EQ(run_script_lines(t.app, "10 saveaspjob(\"" + path + "\")\n"), "");
  // Saving brings the job up to the cells.
  const double r0 = t.plan->job().equation.R0;
  ASSERT_NE(r0, 0);
  if (have_python("configparser")) {
    const std::string out = run_shell(std::string(kPython) +
                                      " -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None);"
                                      " c.optionxform=str; c.read(sys.argv[1]); print(float(c['Equation']['R0']).hex())\" " +
                                      path);
    char want[64];
    std::snprintf(want, sizeof want, "%a", r0);
    EXPECT_EQ(std::strtod(out.c_str(), nullptr), r0) << out << " want " << want;
  }
  const double shown = t.r0()->number();
  t.r0()->number(-5);
  EXPECT_EQ(run_script_lines(t.app, "10 loadaspjob(\"" + path + "\")\n"), "");
  EXPECT_EQ(t.plan->job().equation.R0, r0);
  EXPECT_EQ(t.r0()->number(), shown);
  EXPECT_EQ(run_script_lines(t.app, "10 loadaspjob(\"" + (dir / "missing.asj") + "\")\n20 print \"on\"\n").rfind("200:\n", 0), 0u);
  App* other = build("VexorApp");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(run_script_lines(other, "10 saveaspjob(\"" + path + "\")\n"), "200:\n Not an Asphere app. \n");
  other->free();
}

TEST(AsphereJobFile, ReaderTable) {
  TempDir dir;
  Plan source("MRAsphereApp");
  ASSERT_NE(source.plan, nullptr);
  fill(source);
  source.at("P_GENERAL/P_TEST_OUTER_DIAM")->number(30);
  const std::string base = dir / "base.asj";
  ASSERT_EQ(text_of(source.plan->saveAspJobFile(base.c_str())), "");
  const std::string text = read_text(base);
  const std::string bad = " Error reading value from asphere job file. ";
  struct Row {
    const char* name;
    std::string file;
    const char* message;
    const char* log;
  } rows[] = {
      {"partDiam missing", line_set(text, "partDiam", ""), bad.c_str(),
       "asp_ini_get_str_val failed: section=General token=partDiam\n"},
      {"R0 empty", line_set(text, "R0", "R0="), bad.c_str(), "asp_ini_get_str_val failed: section=Equation token=R0\n"},
      {"highestOrder above 20", line_set(text, "highestOrder", "highestOrder=21"), bad.c_str(),
       "asp_load_job_file failed: section=Equation token=highestOrder value=21 above 20\n"},
      {"testplanfile missing", line_set(text, "testplanfile", ""), bad.c_str(),
       "asp_ini_get_str_val failed: section=Miscellaneous token=testplanfile\n"},
      {"not a file", "", " Cannot read file. ", ""},
      {"older keys", line_set(text, "optimizations", "optimizations=0\r\nr0_optimization=2"), "", ""},
      {"polynomial order 6", line_set(text, "magnPolynomialOrder", "magnPolynomialOrder=6"), "", ""},
      {"sag table without H1", line_set(text, "H1", ""), "", ""},
      {"no testOuterDiam", line_set(text, "testOuterDiam", ""), "", ""},
      {"no Kinoform section", text.substr(0, text.find("[Kinoform]")) + text.substr(text.find("[TimeStamp]")), "",
       ""},
      {"older slope key", line_set(text, "zoneSlopeLimit", "zoneSlopeLimit=0.25\r\nwvlenFracZeroPos=0.5"), "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Plan t("MRAsphereApp");
    t.r0()->number(12);
    const std::string path = dir / "case.asj";
    std::remove(path.c_str());
    if (!r.file.empty()) TempDir::write(path, r.file);
    CapturePrintf log;
    const std::string answer = text_of(t.plan->loadAspJobFile(path.c_str()));
    EXPECT_EQ(answer, r.message);
    if (*r.message) {
      EXPECT_EQ(log.text(), r.log);
      EXPECT_EQ(t.r0()->number(), 12);
      EXPECT_EQ(t.units()->selectionKey(), 19);
      EXPECT_STREQ(t.plan->jobFilePath(), "");
      continue;
    }
    const std::string name = r.name;
    if (name == "older keys") {
      EXPECT_EQ(t.at<SelPC>("P_MISCELLANEOUS/P_OPTIMIZATIONS")->selectionKey(), 1);
      EXPECT_EQ(t.at<SelPC>("P_MISCELLANEOUS/P_OPTIMIZATION_MODE")->selectionKey(), 1);
    } else if (name == "polynomial order 6") {
      EXPECT_EQ(t.at<SelPC>("P_ASP_ADVANCED/P_MAGN_POLYNOMIAL_ORDER")->selectionKey(), 4);
    } else if (name == "sag table without H1") {
      for (int i = 1; i <= 5; ++i) EXPECT_TRUE(is_no_value(t.height(i)->number())) << i;
    } else if (name == "no testOuterDiam") {
      EXPECT_EQ(t.at("P_GENERAL/P_TEST_OUTER_DIAM")->number(), 48.25);
    } else if (name == "no Kinoform section") {
      EXPECT_EQ(t.plan->job().kinoform.focusRegion, -1);
      EXPECT_EQ(t.plan->job().kinoform.joinRegions, 1);
    } else if (name == "older slope key") {
      EXPECT_EQ(t.at("P_ATP_SETUP/P_ZONE_SLOPE_LIMIT")->number(), 0.5);
    }
  }
}

// The value of a key inside a section of a saved job, read straight from the text.
double file_value(const std::string& text, const std::string& section, const std::string& key) {
  const size_t from = text.find("[" + section + "]\r\n");
  const size_t at = from == std::string::npos ? from : text.find("\n" + key + "=", from);
  EXPECT_NE(at, std::string::npos) << section << " " << key;
  return at == std::string::npos ? kNoValue : std::strtod(text.c_str() + at + key.size() + 2, nullptr);
}

// The region and kinoform lengths the plan shows in micrometres are millimetres in the file, and
// a load shows them in micrometres again; a focus region without value is -1; the vertex offset
// is stored as whole millimetres; an equation without coefficients has highest index 2.
TEST(AsphereJobFile, RegionAndKinoformLengthsAreMillimetresInTheFile) {
  TempDir dir;
  const std::string path = dir / "um.asj";
  for (const char* cls : {"MRAsphereApp", "KinoformAsphereApp"}) {
    SCOPED_TRACE(cls);
    const bool mr = std::string(cls) == "MRAsphereApp";
    const std::string family = mr ? "P_MULTI_REGION" : "P_KINOFORM";
    const std::string section = mr ? "Multi-Region" : "Kinoform";
    Plan t(cls);
    ASSERT_NE(t.plan, nullptr);
    t.at("P_GENERAL/P_PART_DIAM")->number(50.8);
    t.at("P_GENERAL/P_CLEAR_APERT")->number(48.25);
    t.r0()->number(80);
    t.units()->selectionKey(17);  // Micrometers
    ASSERT_NEAR(t.r0()->number(), 80000, 1e-9);
    t.at(family + "/P_REGION_H_MARGIN")->number(2000);
    t.at(family + "/P_FOCUS_REGION")->number(kNoValue);
    t.at("P_ASP_ADVANCED/P_VERTEXOFFSET")->number(3.7);
    if (mr) {
      t.region("H", 2)->number(5000);
      t.region("R0", 2)->number(-30000);
      t.region("K", 2)->number(-1.5);
    } else {
      t.at("P_KINOFORM/P_STEP_HEIGHT")->number(-500);
      t.at("P_KINOFORM/P_DIFFRACTIVE_EQUATION/P_COEF_02")->number(4);
      t.at("P_KINOFORM/P_DIFFRACTIVE_EQUATION/P_COEF_10")->number(8);
    }
    ASSERT_EQ(text_of(t.plan->saveAspJobFile(path.c_str())), "");
    const std::string text = read_text(path);
    EXPECT_NEAR(file_value(text, section, "regionHmargin"), 2, 1e-12);
    EXPECT_EQ(file_value(text, section, "focusRegion"), -1);
    EXPECT_EQ(file_value(text, "Advanced", "vOffsetIndex"), 3);
    EXPECT_EQ(file_value(text, "Equation", "highestOrder"), 2);
    if (mr) {
      EXPECT_NEAR(file_value(text, section, "H(2)"), 5, 1e-12);
      EXPECT_NEAR(file_value(text, section, "R0(2)"), -30, 1e-12);
      EXPECT_EQ(file_value(text, section, "K(2)"), -1.5);
    } else {
      EXPECT_NEAR(file_value(text, section, "stepHeight"), -0.5, 1e-12);
      EXPECT_NEAR(file_value(text, section, "D2"), 0.004, 1e-15);
      EXPECT_NEAR(file_value(text, section, "D10"), 0.008, 1e-15);
    }
    Plan back(cls);
    ASSERT_EQ(text_of(back.plan->loadAspJobFile(path.c_str())), "");
    EXPECT_EQ(back.units()->selectionKey(), 17);
    EXPECT_NEAR(back.at(family + "/P_REGION_H_MARGIN")->number(), 2000, 1e-9);
    EXPECT_TRUE(is_no_value(back.at(family + "/P_FOCUS_REGION")->number()));
    if (mr) {
      EXPECT_NEAR(back.region("H", 2)->number(), 5000, 1e-9);
      EXPECT_NEAR(back.region("R0", 2)->number(), -30000, 1e-9);
    } else {
      EXPECT_NEAR(back.at("P_KINOFORM/P_STEP_HEIGHT")->number(), -500, 1e-9);
      EXPECT_NEAR(back.at("P_KINOFORM/P_DIFFRACTIVE_EQUATION/P_COEF_02")->number(), 4, 1e-12);
      EXPECT_NEAR(back.at("P_KINOFORM/P_DIFFRACTIVE_EQUATION/P_COEF_10")->number(), 8, 1e-12);
    }
  }
}

// The file with the line of a key inside a section replaced (keys such as focusRegion appear in
// two sections).
std::string section_set(std::string text, const std::string& section, const std::string& key,
                        const std::string& line) {
  const size_t from = text.find("[" + section + "]");
  const size_t at = from == std::string::npos ? from : text.find("\n" + key + "=", from);
  EXPECT_NE(at, std::string::npos) << section << " " << key;
  if (at == std::string::npos) return text;
  const size_t end = text.find("\r\n", at + 1);
  text.replace(at + 1, end + 2 - (at + 1), line.empty() ? "" : line + "\r\n");
  return text;
}

// A loaded value outside the range its cell shows becomes no value (the cell held another value
// before); at either end it is shown. The older optimisation key and the polynomial order's cap.
TEST(AsphereJobFile, LoadedValuesAtTheEndsOfTheirRanges) {
  TempDir dir;
  const std::string path = dir / "edge.asj";
  // The diameters a file must hold to load.
  auto ready = [](const Plan& t) {
    t.at("P_GENERAL/P_PART_DIAM")->number(50.8);
    t.at("P_GENERAL/P_CLEAR_APERT")->number(48.25);
  };
  struct Row {
    const char* app;
    const char* section;
    const char* line;  // the key's line in the file
    const char* cell;
    double want;  // kNoValue: no value
  } rows[] = {
      {"KinoformAsphereApp", "General", "zoomMagn=0.49", "P_GENERAL/P_ZOOM_MAGN", kNoValue},
      {"KinoformAsphereApp", "General", "zoomMagn=0.5", "P_GENERAL/P_ZOOM_MAGN", 0.5},
      {"KinoformAsphereApp", "General", "zoomMagn=6", "P_GENERAL/P_ZOOM_MAGN", 6},
      {"KinoformAsphereApp", "General", "zoomMagn=6.01", "P_GENERAL/P_ZOOM_MAGN", kNoValue},
      {"KinoformAsphereApp", "General", "focusZone=-1", "P_GENERAL/P_FOCUS_ZONE", kNoValue},
      {"KinoformAsphereApp", "General", "focusZone=0", "P_GENERAL/P_FOCUS_ZONE", 0},
      {"KinoformAsphereApp", "General", "focusZone=999", "P_GENERAL/P_FOCUS_ZONE", 999},
      {"KinoformAsphereApp", "General", "focusZone=1000", "P_GENERAL/P_FOCUS_ZONE", kNoValue},
      {"KinoformAsphereApp", "General", "clearApertureDiam=0", "P_GENERAL/P_CLEAR_APERT", kNoValue},
      {"KinoformAsphereApp", "General", "clearApertureDiam=0.001", "P_GENERAL/P_CLEAR_APERT", 0.001},
      {"KinoformAsphereApp", "General", "catsEyeOffset=0", "P_GENERAL/P_CATS_EYE_OFFSET", kNoValue},
      {"KinoformAsphereApp", "General", "catsEyeOffset=-0.5", "P_GENERAL/P_CATS_EYE_OFFSET", -0.5},
      {"KinoformAsphereApp", "Kinoform", "focusRegion=0", "P_KINOFORM/P_FOCUS_REGION", kNoValue},
      {"KinoformAsphereApp", "Kinoform", "focusRegion=1", "P_KINOFORM/P_FOCUS_REGION", 1},
      {"KinoformAsphereApp", "Kinoform", "focusRegion=99", "P_KINOFORM/P_FOCUS_REGION", 99},
      {"KinoformAsphereApp", "Kinoform", "focusRegion=100", "P_KINOFORM/P_FOCUS_REGION", kNoValue},
      {"MRAsphereApp", "Multi-Region", "focusRegion=0", "P_MULTI_REGION/P_FOCUS_REGION", kNoValue},
      {"MRAsphereApp", "Multi-Region", "focusRegion=1", "P_MULTI_REGION/P_FOCUS_REGION", 1},
      {"MRAsphereApp", "Multi-Region", "focusRegion=5", "P_MULTI_REGION/P_FOCUS_REGION", 5},
      {"MRAsphereApp", "Multi-Region", "focusRegion=6", "P_MULTI_REGION/P_FOCUS_REGION", kNoValue},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    Plan t(r.app);
    ASSERT_NE(t.plan, nullptr);
    ready(t);
    ASSERT_EQ(text_of(t.plan->saveAspJobFile(path.c_str())), "");
    const std::string key = std::string(r.line).substr(0, std::string(r.line).find('='));
    TempDir::write(path, section_set(read_text(path), r.section, key, r.line));
    NumPC* cell = t.at(r.cell);
    cell->number(2);  // another value shown before
    ASSERT_FALSE(is_no_value(cell->number()));
    ASSERT_EQ(text_of(t.plan->loadAspJobFile(path.c_str())), "");
    if (is_no_value(r.want)) {
      EXPECT_TRUE(is_no_value(cell->number())) << cell->number();
    } else {
      EXPECT_EQ(cell->number(), r.want);
    }
  }
  struct Older {
    const char* lines;  // replace optimizations=...
    int optimizations, mode;
  } older[] = {{"r0_optimization=1", 1, 0}, {"r0_optimization=3", 1, 2}, {"r0_optimization=4", 0, 0},
               {"r0_optimization=0", 0, 0}, {"optimizations=2\r\noptimizationMode=1", 2, 1}};
  for (const Older& o : older) {
    SCOPED_TRACE(o.lines);
    Plan t("MRAsphereApp");
    ASSERT_NE(t.plan, nullptr);
    ready(t);
    t.at<SelPC>("P_MISCELLANEOUS/P_OPTIMIZATIONS")->selectionKey(3);
    t.at<SelPC>("P_MISCELLANEOUS/P_OPTIMIZATION_MODE")->selectionKey(2);
    ASSERT_EQ(text_of(t.plan->saveAspJobFile(path.c_str())), "");
    std::string text = section_set(read_text(path), "Miscellaneous", "optimizationMode", "");
    TempDir::write(path, section_set(text, "Miscellaneous", "optimizations", o.lines));
    ASSERT_EQ(text_of(t.plan->loadAspJobFile(path.c_str())), "");
    EXPECT_EQ(t.at<SelPC>("P_MISCELLANEOUS/P_OPTIMIZATIONS")->selectionKey(), o.optimizations);
    EXPECT_EQ(t.at<SelPC>("P_MISCELLANEOUS/P_OPTIMIZATION_MODE")->selectionKey(), o.mode);
  }
  for (auto [order, want] : {std::pair{4, 4}, std::pair{5, 4}, std::pair{2, 2}}) {
    SCOPED_TRACE(order);
    Plan t("MRAsphereApp");
    ASSERT_NE(t.plan, nullptr);
    ready(t);
    t.at<SelPC>("P_ASP_ADVANCED/P_MAGN_POLYNOMIAL_ORDER")->selectionKey(0);
    ASSERT_EQ(text_of(t.plan->saveAspJobFile(path.c_str())), "");
    TempDir::write(path, section_set(read_text(path), "Advanced", "magnPolynomialOrder",
                                     "magnPolynomialOrder=" + std::to_string(order)));
    ASSERT_EQ(text_of(t.plan->loadAspJobFile(path.c_str())), "");
    EXPECT_EQ(t.at<SelPC>("P_ASP_ADVANCED/P_MAGN_POLYNOMIAL_ORDER")->selectionKey(), want);
  }
}

// Saving in micrometres writes millimetres and the unit's name; loading it into a plan showing
// millimetres selects micrometres, shows R0 as saved and scales R0's limits to match. A title
// with "[" is refused before anything is written; an empty one is written as "".
TEST(AsphereJobFile, UnitsAndRefusals) {
  TempDir dir;
  Plan t;
  ASSERT_NE(t.plan, nullptr);
  t.units()->selectionKey(17);
  t.r0()->number(50000);
  const std::string path = dir / "um.asj";
  ASSERT_EQ(text_of(t.plan->saveAspJobFile(path.c_str())), "");
  const std::string text = read_text(path);
  EXPECT_NE(text.find("\r\nR0=50\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\ndisplayUnits=Micrometers\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\ntitle=\"\"\r\n"), std::string::npos);
  Plan back;
  ASSERT_EQ(text_of(back.plan->loadAspJobFile(path.c_str())), "");
  EXPECT_EQ(back.units()->selectionKey(), 17);
  EXPECT_EQ(back.plan->equationUnits(), 17);
  EXPECT_NEAR(back.r0()->number(), 50000, 1e-9);
  EXPECT_NEAR(back.r0()->maxNumber(), 1e7, 1e-3);
  EXPECT_STREQ(back.at<StrPC>("P_OPERATOR/P_TITLE")->string(), "");

  for (const char* title : {"Lens [A]", "two\nlines"}) {
    t.at<StrPC>("P_OPERATOR/P_TITLE")->string(title);
    const std::string refused = dir / "refused.asj";
    EXPECT_EQ(text_of(t.plan->saveAspJobFile(refused.c_str())),
              " Asphere job texts cannot contain \"[\" or line breaks. ");
    EXPECT_FALSE(std::ifstream(refused).good());
    EXPECT_STREQ(t.plan->jobFilePath(), path.c_str());
  }
  t.at<StrPC>("P_OPERATOR/P_TITLE")->string("");
  EXPECT_EQ(text_of(t.plan->saveAspJobFile((dir / "no/such/dir/x.asj").c_str())), " Cannot create file. ");
}

// A job's settings file is applied before the job (its full path logged); one that cannot be
// loaded warns once and the job still loads.
TEST(AsphereJobFile, SettingsFileOfTheJob) {
  TempDir dir;
  Plan t;
  ASSERT_NE(t.plan, nullptr);
  t.at<StrPC>("P_MISCELLANEOUS/P_ASP_SETTINGS_FILE")->string((dir / "missing.set").c_str());
  t.r0()->number(33);
  const std::string path = dir / "s.asj";
  ASSERT_EQ(text_of(t.plan->saveAspJobFile(path.c_str())), "");
  Plan back;
  CapturePrintf log;
  EXPECT_EQ(text_of(back.plan->loadAspJobFile(path.c_str())), "");
  EXPECT_NE(log.text().find("applying settings file " + (dir / "missing.set")), std::string::npos) << log.text();
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_EQ(g_warnings[0], " Asphere job file was loaded but the associated settings file could not be loaded. ");
  EXPECT_EQ(back.r0()->number(), 33);
}

// The applications forward their job file operations to the job plan.
TEST(AsphereApps, JobFileOperationsOfTheApplication) {
  TempDir dir;
  Plan t("KinoformAsphereApp");
  ASSERT_NE(t.plan, nullptr);
  auto* app = dynamic_cast<AsphereApp*>(t.app);
  ASSERT_NE(app, nullptr);
  t.r0()->number(21);
  t.at("P_KINOFORM/P_DIFFRACTIVE_EQUATION/P_COEF_04")->number(0.5);
  const std::string path = dir / "k.asj";
  EXPECT_EQ(text_of(app->saveAspJobTo(path.c_str())), "");
  t.r0()->number(1);
  t.at("P_KINOFORM/P_DIFFRACTIVE_EQUATION/P_COEF_04")->number(0);
  EXPECT_EQ(text_of(app->loadAspJobFrom(path.c_str())), "");
  EXPECT_EQ(t.r0()->number(), 21);
  EXPECT_EQ(t.at("P_KINOFORM/P_DIFFRACTIVE_EQUATION/P_COEF_04")->number(), 0.5);
  EXPECT_EQ(text_of(app->loadAspJobFrom((dir / "none.asj").c_str())), " Cannot read file. ");
}

// ---- asphere analysis

namespace {

std::vector<std::string> g_distortion;
void distortion_warned(const char* text) { g_distortion.push_back(text); }

// A data file written by the outside script with the given header fields; its own answer (the
// valid window and numpy's PV and rms in nanometres).
std::string tool_file(const std::string& path, const std::string& fields) {
  return run_shell(std::string(kPython) + " " + TS_TOOLS_DIR + "/asphere_data_file.py " + path + " " + fields);
}

}  // namespace

// The header's asphere fields by name as the analysis shows them; the older optimisation code;
// choices out of range; a header without asphere results leaves the analysis without values.
TEST(AsphereAnalysis, AttributesFromTheHeader) {
  if (!have_python("numpy")) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  Plan t;
  ASSERT_NE(t.plan, nullptr);
  auto* analysis = dynamic_cast<AsphereAnalysisDC*>(t.app->lookupCell("APP/D_ASPHERE_ANALYSIS"));
  ASSERT_NE(analysis, nullptr);
  auto attr = [&](const char* ident) {
    return dynamic_cast<NumPC*>(t.app->lookupCell((std::string("APP/D_ASPHERE_ANALYSIS/") + ident).c_str()));
  };
  auto sel = [&](const char* ident) {
    return dynamic_cast<SelPC*>(t.app->lookupCell((std::string("APP/D_ASPHERE_ANALYSIS/") + ident).c_str()));
  };
  auto uncertainty = [&] { return analysis->distortionUncertainty(); };
  struct Row {
    const char* name;
    std::string fields;
    bool valid;
    int choice, mode;  // -1: no selection
    double optR0, optK;
  } rows[] = {
      {"all fields",
       "asph_zones=12 asph_r0=-250.5 asph_eq_r0=-250.25 asph_eq_k=-1.5 asph_eq_coef[4]=1e-7 asph_eq_coef[20]=-2e-30 "
       "asph_rv=3.5 asph_v_offset=0.25 asph_surf_outer_pct=97.5 asph_optimizations=3 asph_optimization_mode=1 "
       "asph_optimized_r0=-249 asph_optimized_k=-1.25 asph_max_distortion=2.5 asph_distortion_uncert=0.125",
       true, 3, 1, -249, -1.25},
      {"older code", "asph_zones=4 asph_optimizations=0 asph_r0_opt_code=2 asph_optimized_r0=-80 asph_optimized_k=2",
       true, 1, 1, -80, kNoValue},
      {"choice 3 mode 5", "asph_zones=4 asph_optimizations=3 asph_optimization_mode=5 asph_optimized_r0=-80", true, -1,
       -1, kNoValue, kNoValue},
      {"no asphere results", "asph_rv=3", false, -1, -1, kNoValue, kNoValue},
      {"older code 1", "asph_zones=4 asph_optimizations=0 asph_r0_opt_code=1 asph_optimized_r0=-80 asph_optimized_k=2",
       true, 1, 0, -80, kNoValue},
      {"older code 3", "asph_zones=4 asph_optimizations=0 asph_r0_opt_code=3 asph_optimized_r0=-80 asph_optimized_k=2",
       true, 1, 2, -80, kNoValue},
      {"older code 4", "asph_zones=4 asph_optimizations=0 asph_r0_opt_code=4 asph_optimized_r0=-80 asph_optimized_k=2",
       true, -1, -1, kNoValue, kNoValue},
      {"choice 2: K alone", "asph_zones=4 asph_optimizations=2 asph_optimization_mode=2 asph_optimized_r0=-80 "
       "asph_optimized_k=2", true, 2, 2, kNoValue, 2},
      {"choice 4", "asph_zones=4 asph_optimizations=4 asph_optimization_mode=1 asph_optimized_r0=-80 asph_optimized_k=2",
       true, -1, -1, kNoValue, kNoValue},
      {"mode -1", "asph_zones=4 asph_optimizations=3 asph_optimization_mode=-1 asph_optimized_r0=-80 asph_optimized_k=2",
       true, -1, -1, kNoValue, kNoValue},
      {"the equation R0 alone, no distortion, the largest float", "asph_eq_r0=-120 asph_max_distortion=0 "
       "asph_distortion_uncert=-1 asph_rv=3.4028234663852886e38 asph_v_offset=-3.4028234663852886e38", true, -1, -1,
       kNoValue, kNoValue},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = dir / "a.dat";
    ASSERT_NE(tool_file(path, r.fields), "");
    EXPECT_EQ(text_of(t.app->loadDataFrom(path.c_str())), "");
    analysis->process();
    EXPECT_EQ(analysis->dataValid(), r.valid ? 1 : 0);
    if (!r.valid) {
      EXPECT_TRUE(is_no_value(attr("A_RV")->number()) || !attr("A_RV")->dataValid());
      continue;
    }
    if (r.choice < 0) {
      EXPECT_FALSE(sel("A_OPTIMIZATIONS")->dataValid());
      EXPECT_FALSE(sel("A_OPTIMIZATION_MODE")->dataValid());
    } else {
      EXPECT_EQ(sel("A_OPTIMIZATIONS")->selectionKey(), r.choice);
      EXPECT_EQ(sel("A_OPTIMIZATION_MODE")->selectionKey(), r.mode);
    }
    EXPECT_EQ(attr("A_OPTIMIZED_R0")->number(), r.optR0);
    EXPECT_EQ(attr("A_OPTIMIZED_K")->number(), r.optK);
    if (r.name[0] == 't') {
      EXPECT_EQ(attr("A_EQUATION_TERMS/A_R0")->number(), -120);
      EXPECT_TRUE(is_no_value(analysis->maximumDistortion()->number()));
      EXPECT_TRUE(is_no_value(uncertainty()->number()));
      EXPECT_TRUE(is_no_value(attr("A_RV")->number()));
      EXPECT_TRUE(is_no_value(attr("A_V_OFFSET")->number()));
    }
    if (std::string(r.name) != "all fields") continue;
    EXPECT_EQ(uncertainty()->number(), 0.125);
    EXPECT_EQ(attr("A_ZONES")->number(), 12);
    EXPECT_EQ(attr("A_R0")->number(), -250.5);
    EXPECT_EQ(attr("A_EQUATION_TERMS/A_R0")->number(), -250.25);
    EXPECT_EQ(attr("A_EQUATION_TERMS/A_KCONSTANT")->number(), -1.5);
    EXPECT_EQ(attr("A_EQUATION_TERMS/A_COEF_04")->number(), double(1e-7f));
    EXPECT_EQ(attr("A_EQUATION_TERMS/A_COEF_20")->number(), double(-2e-30f));
    EXPECT_EQ(attr("A_EQUATION_TERMS/A_COEF_03")->number(), 0);
    EXPECT_EQ(attr("A_RV")->number(), 3.5);
    EXPECT_EQ(attr("A_V_OFFSET")->number(), 0.25);
    EXPECT_EQ(attr("A_SURF_OUTER_PCT")->number(), 97.5);
    EXPECT_EQ(analysis->maximumDistortion()->number(), 2.5);
  }
}

// After a loaded file the application compares its maximum distortion with the high limit: above
// it warns once with both values; equal, none or no limit set gives no warning; a file that does
// not load gives its own message and no check.
TEST(AsphereAnalysis, DistortionCheckAfterLoading) {
  if (!have_python("numpy")) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  Plan t;
  ASSERT_NE(t.plan, nullptr);
  AsphereAnalysisDC::warn = distortion_warned;
  auto* analysis = dynamic_cast<AsphereAnalysisDC*>(t.app->lookupCell("APP/D_ASPHERE_ANALYSIS"));
  ASSERT_NE(analysis, nullptr);
  const std::string path = dir / "d.dat";
  const struct {
    const char* fields;
    bool limit;
    size_t warnings;
  } rows[] = {{"asph_zones=3 asph_max_distortion=2.5", false, 0}, {"asph_zones=3 asph_max_distortion=2.5", true, 1},
              {"asph_zones=3 asph_max_distortion=2", true, 0}, {"asph_zones=3 asph_max_distortion=0", true, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.fields << " limit " << r.limit);
    g_distortion.clear();
    LimitsMgr* limits = analysis->maximumDistortion()->limitsMgr();
    ASSERT_NE(limits, nullptr);
    limits->hiLimit(2)->hiLimitValid(r.limit ? 1 : 0);
    ASSERT_NE(tool_file(path, r.fields), "");
    userAbortFlag = 0;  // a new user action
    EXPECT_EQ(text_of(t.app->loadDataFrom(path.c_str())), "");
    ASSERT_EQ(g_distortion.size(), r.warnings);
    if (r.warnings) {
      EXPECT_EQ(g_distortion[0], " The Maximum Distortion is 2.5% which is greater than the high limit 2% ");
    }
  }
  // A file that does not load is not checked, even while the distortion last loaded is too large.
  analysis->maximumDistortion()->limitsMgr()->hiLimit(2)->hiLimitValid(1);
  ASSERT_NE(tool_file(path, rows[1].fields), "");
  EXPECT_EQ(text_of(t.app->loadDataFrom(path.c_str())), "");
  ASSERT_EQ(g_distortion.size(), 1u);
  g_distortion.clear();
  EXPECT_NE(text_of(t.app->loadDataFrom((dir / "none.dat").c_str())), "");
  EXPECT_TRUE(g_distortion.empty());
}

// The two-point diagnostic file: a comment, a comma pair and a blank pair; the plot reads it from
// the top data directory only while the analysis is valid.
TEST(AsphereAnalysis, DiagnosticPlotFromTheTopDataDirectory) {
  if (!have_python("numpy")) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  Plan t;
  auto* analysis = dynamic_cast<AsphereAnalysisDC*>(t.app->lookupCell("APP/D_ASPHERE_ANALYSIS"));
  ASSERT_NE(analysis, nullptr);
  auto* plot = dynamic_cast<AsphereDiagXYPlotDC*>(t.app->lookupCell("APP/D_ASPHERE_ANALYSIS/D_VERTEX_UNCERTAINTY_PLOT"));
  ASSERT_NE(plot, nullptr);
  TempDir::write(dir / "t_vertexUncertNm.txt", "# zone uncertainty\n1,0.5\n2 0.75\n");
  dynamic_cast<StrPC*>(t.app->lookupCell("APP/D_ASPHERE_ANALYSIS/P_TOP_DATA_DIR"))->string(dir.path().c_str());
  EXPECT_STREQ(analysis->getTopDataDirSTR(), dir.path().c_str());
  plot->process();
  EXPECT_EQ(plot->dataValid(), 0) << "no asphere results yet";
  const std::string path = dir / "p.dat";
  ASSERT_NE(tool_file(path, "asph_zones=2"), "");
  ASSERT_EQ(text_of(t.app->loadDataFrom(path.c_str())), "");
  analysis->process();
  plot->process();
  ASSERT_EQ(plot->dataValid(), 1);
  ASSERT_EQ(plot->vectorCltn().size(), 1u);
  const auto& curve = plot->vectorCltn()[0];
  ASSERT_EQ(curve.count, 2);
  EXPECT_EQ(curve.items[0].x, 1);
  EXPECT_EQ(curve.items[0].y, 0.5f);
  EXPECT_EQ(curve.items[1].x, 2);
  EXPECT_EQ(curve.items[1].y, 0.75f);
  EXPECT_EQ(plot->xAxisMin(), 0);
  EXPECT_EQ(plot->yAxisMin(), 0);
  EXPECT_STREQ(plot->xLabel(), "Zone");
}

// ---- rotationally variant map

// The map loads its own file, shrinks to its valid window, and its PV and rms in nanometres are
// numpy's with the file's phase context (not the application's); "Reset" empties it; a file that
// cannot be read gives its message.
TEST(AsphereRotVarMap, LoadsItsOwnFileWithItsPhaseContext) {
  if (!have_python("numpy")) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  Plan t;
  ASSERT_NE(t.plan, nullptr);
  auto* m = dynamic_cast<AsphereRotVarMatDC*>(t.app->lookupCell("APP/D_ASPHERE_ROT_VAR_MAP"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->dataValid(), 0);
  const std::string path = dir / "rv.dat";
  std::istringstream ref(
      tool_file(path, "wavelength_in=5.43e-07 intf_scale_factor=0.5 obliquity_factor=1.25 phase_res=2"));
  int x0, y0, w, h, n;
  double pv, rmsMean, rmsZero;
  ASSERT_TRUE(ref >> x0 >> y0 >> w >> h >> pv >> rmsMean >> rmsZero >> n);
  userAbortFlag = 0;
  ASSERT_EQ(text_of(m->loadDataFrom(path.c_str())), "");
  ASSERT_EQ(m->dataValid(), 1);
  EXPECT_EQ(m->orgX(), x0);
  EXPECT_EQ(m->orgY(), y0);
  EXPECT_EQ(m->width(), w);
  EXPECT_EQ(m->height(), h);
  auto nm = [&](double counts) {
    return m->heightConverter()->perform(rt::sel<"convert:from:to:">, counts, int32_t{102}, int32_t{22}).dbl();
  };
  EXPECT_NEAR(nm(m->peakvalInfoPtr()->pv), pv, 1e-6 * pv);
  auto* rms = dynamic_cast<NumDC*>(t.app->lookupCell("APP/D_ASPHERE_ROT_VAR_MAP/D_RMS"));
  ASSERT_NE(rms, nullptr);
  rms->requestData();
  EXPECT_NEAR(nm(rms->number()), rmsZero, 1e-6 * rmsZero);
  auto* np = dynamic_cast<NumDC*>(t.app->lookupCell("APP/D_ASPHERE_ROT_VAR_MAP/D_NP"));
  ASSERT_NE(np, nullptr);
  np->requestData();
  EXPECT_EQ(np->number(), n);
  EXPECT_FLOAT_EQ(float(dynamic_cast<NumPC*>(t.app->lookupCell("APP/D_ASPHERE_ROT_VAR_MAP/A_LATERAL_RES"))->number()), 20e-6f);
  auto* file = dynamic_cast<StrPC*>(t.app->lookupCell("APP/D_ASPHERE_ROT_VAR_MAP/A_DATA_FILE"));
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->string(), relativePathOfFile(path.c_str()));
  // Its button and a plain resetAll sent to it each leave nothing loaded.
  for (const char* how : {"userReset", "resetAll"}) {
    SCOPED_TRACE(how);
    userAbortFlag = 0;
    ASSERT_EQ(text_of(m->loadDataFrom(path.c_str())), "");
    ASSERT_EQ(m->loaded(), 1);
    m->perform(rt::intern(how));
    EXPECT_EQ(m->dataValid(), 0);
    EXPECT_EQ(m->loaded(), 0);
    m->requestData();
    EXPECT_EQ(m->dataValid(), 0);
  }
  userAbortFlag = 0;
  EXPECT_NE(text_of(m->loadDataFrom((dir / "none.dat").c_str())), "");
  EXPECT_EQ(m->dataValid(), 0);
  userAbortFlag = 0;
}

// The header record of the loaded file comes from the library's allocation hooks: when they have
// no block for it, the load answers the out-of-memory message and stops the sequence.
TEST(AsphereRotVarMap, NoMemoryForTheHeaderIsReported) {
  if (!have_python("numpy")) GTEST_SKIP() << "Debian's python3 with numpy is not available";
  TempDir dir;
  Plan t;
  ASSERT_NE(t.plan, nullptr);
  auto* m = dynamic_cast<AsphereRotVarMatDC*>(t.app->lookupCell("APP/D_ASPHERE_ROT_VAR_MAP"));
  ASSERT_NE(m, nullptr);
  const std::string path = dir / "rv.dat";
  ASSERT_NE(tool_file(path, "phase_res=2"), "");
  userAbortFlag = 0;
  const dm_calloc_fn saved = dm_calloc;
  dm_calloc = [](size_t count, size_t size) -> void* {
    return count * size == sizeof(dfAttr) ? nullptr : std::calloc(count, size);
  };
  const std::string answer = text_of(m->loadDataFrom(path.c_str()));
  dm_calloc = saved;
  EXPECT_EQ(answer, messageText(errorNumToMessage(ERR_NO_MEM)));
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(m->dataValid(), 0);
  userAbortFlag = 0;
  // With memory the same file loads.
  ASSERT_EQ(text_of(m->loadDataFrom(path.c_str())), "");
  EXPECT_EQ(m->dataValid(), 1);
  userAbortFlag = 0;
}
