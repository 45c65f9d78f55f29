// The gauge application as the program builds it: its label, its data cells in place of the
// family's, and its processing of two measurements in memory into the surfaces A-D.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app_host.h"
#include "app/application_file.h"
#include "app_build.h"
#include "applications/gauge/ftp_app.h"
#include "applications/gauge/ftp_results_dc.h"
#include "cells/profiles/profile_cell.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"
#include "model/cells/data_cell.h"
#include "analysis/phase_change.h"
#include "core/sys_info.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/abort_check.h"
#include "files/ftp_materials.h"
#include "hardware/interf_hw.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/controls/menu.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

#include <sys/stat.h>

#include <cmath>
#include <complex>
#include <cstdlib>

namespace ftp_app_test {

namespace {

struct Gauge {
  Options options;
  FTPApp* app = nullptr;
  Gauge() { app = dynamic_cast<FTPApp*>(build("FTPApp")); }
  ~Gauge() {
    if (app) app->free();
  }
};

TEST(FtpApp, NewGaugeHasItsLabelUnitsAndOwnDataCells) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  EXPECT_STREQ(g.app->labelSTR(), "Flatness/Thickness/Parallelism Application");
  EXPECT_EQ(g.app->systemType(), 16);
  EXPECT_EQ(g.app->defaultMetricHeightUnits(), 17);
  EXPECT_EQ(g.app->defaultOpticalSlopeUnits(), 84);
  // Every default unit the gauge answers, as its table gives them.
  const std::pair<const char*, int32_t> units[] = {
      {"defaultLateralUnitSystem", 2},     {"defaultEnglishLateralUnits", 14}, {"defaultMetricLateralUnits", 12},
      {"defaultLinearUnitSystem", 2},      {"defaultEnglishLinearUnits", 16},  {"defaultMetricLinearUnits", 22},
      {"defaultHeightUnitSystem", 2},      {"defaultEnglishHeightUnits", 16},  {"defaultMetricHeightUnits", 17},
      {"defaultOpticalHeightUnits", 23},   {"defaultAngleUnitSystem", 4},      {"defaultDegreeAngleUnits", 33},
      {"defaultRadianAngleUnits", 35},     {"defaultSlopeUnitSystem", 2},      {"defaultDegreeSlopeUnits", 33},
      {"defaultRadianSlopeUnits", 35},     {"defaultEnglishSlopeUnits", 81},   {"defaultMetricSlopeUnits", 82},
      {"defaultOpticalSlopeUnits", 84},    {"defaultVolumeUnitSystem", 2},     {"defaultEnglishVolumeUnits", 66},
      {"defaultMetricVolumeUnits", 72},    {"defaultEnglishAreaUnits", 44},    {"defaultMetricAreaUnits", 42},
      {"defaultEnglishInvAreaUnits", 174}, {"defaultMetricInvAreaUnits", 172}, {"defaultDegreeInvAngleUnits", 192},
      {"defaultRadianInvAngleUnits", 195}, {"defaultFrequencyUnits", 1102},    {"defaultVoltageUnits", 1201},
  };
  for (const auto& [op, code] : units) EXPECT_EQ(g.app->perform(rt::intern(op)).integer(), code) << op;
  EXPECT_EQ(g.app->supportsMultiData(), 1);
  const std::string dump = cell_tree_dump(g.app);
  struct Cell {
    const char* path;
    const char* label;
  } cells[] = {
      {"APP/D_IY_MAT_ALL", "Intensity Map All"},
      {"APP/D_PH_MAT_ALL", "Surface Map All"},
      {"APP/D_IY_MAT_C", "Intensity Map C"},
      {"APP/D_IY_MAT_C/D_IY_SLC", "Intensity Profile C"},
      {"APP/D_PH_REF_TST_A_MAT", "Surface Map A (T+R)"},
      {"APP/D_PH_REF_TST_D_MAT/D_PH_SLC", "Surface Profile D (T+R)"},
      {"APP/D_PH_REF_TST_A_MAT/D_PH_TST_MAT_A1", "Surface Map A1"},
      {"APP/D_PH_REF_TST_C_MAT/D_PH_TST_MAT_C3", "Surface Map C3"},
      {"APP/D_PH_REF_TST_B_MAT/D_PH_TST_MAT_B4/D_PH_SLC", "Surface Profile B4"},
  };
  for (const Cell& c : cells) {
    auto* cell = dynamic_cast<DataCell*>(g.app->lookupCell(c.path));
    ASSERT_NE(cell, nullptr) << c.path;
    EXPECT_STREQ(cell->labelSTR(), c.label) << c.path;
  }
  // Test areas 2-4 exist but stay out of the menus.
  EXPECT_EQ(dynamic_cast<DataCell*>(g.app->lookupCell("APP/D_PH_REF_TST_A_MAT/D_PH_TST_MAT_A2"))->menuKey(), 0);
  EXPECT_NE(dynamic_cast<DataCell*>(g.app->lookupCell("APP/D_PH_REF_TST_A_MAT/D_PH_TST_MAT_A1"))->menuKey(), 0);
  // None of the family's standard maps.
  EXPECT_EQ(g.app->lookupCell("APP/D_PH_REF_TST_MAT"), nullptr);
  EXPECT_EQ(g.app->lookupCell("APP/D_IY_MAT"), nullptr);
  // The generic analysis is refused with a message; the program goes on.
  g.app->analyze();
  EXPECT_EQ(g.app->errorNum(), kMsgFtpInternal);
}

// Setup 10 with both measurements in slots 1 and 2: A-D filled, the first measurement shown as the
// application's own data, DC computed on request; the cells show the surfaces.
constexpr int W = 32, H = 16;

// Two measurements of both sides in slots 1 and 2, as a loaded gauge file leaves them.
void put_two_measurements(FTPApp* app) {
  app->camera().width = W;
  app->camera().height = H;
  auto** attrs = static_cast<dfAttr**>(app->measurement().getDfAttrPtrArrayAddr());
  const windowInfo w{0, 0, W, H};
  for (int k = 1; k <= 2; ++k) {
    datamat* cn = app->cnmatPtr(k);
    ASSERT_EQ(dm_resize_data(cn, &w, 0), 0);
    for (int i = 0; i < W * H; ++i) cn->matrix[i] = 100 * k + 3 * (i % W) * k + (i / W);
    app->setCnMatValidIndex(1, k);
    attrs[k]->surface_type = int16_t(100 + k);
    attrs[k]->setup_type = kFtpBothTwo;
    attrs[k]->ftp_sel_1 = 1;
  }
}

TEST(FtpApp, ProcessCutsTwoMeasurementsIntoFourSurfaces) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  put_two_measurements(g.app);
  auto** attrs = static_cast<dfAttr**>(g.app->measurement().getDfAttrPtrArrayAddr());
  userAbortFlag = 0;
  g.app->process();
  EXPECT_EQ(userAbortFlag, 0);
  EXPECT_EQ(g.app->errorNum(), 0);
  EXPECT_TRUE(g.app->A_HeightMatValid() && g.app->B_HeightMatValid() && g.app->C_HeightMatValid() &&
              g.app->D_HeightMatValid());
  // A is the right half of measurement 1, D the left half of measurement 2.
  auto* a = static_cast<datamat*>(g.app->A_HeightMatPtr());
  auto* d = static_cast<datamat*>(g.app->D_HeightMatPtr());
  EXPECT_EQ(a->window.x, W / 2);
  EXPECT_EQ(a->matrix[0], g.app->cnmatPtr(1)->matrix[W / 2]);
  EXPECT_EQ(d->window.x, 0);
  EXPECT_EQ(d->matrix[W / 2 + 1], g.app->cnmatPtr(2)->matrix[W + 1]);
  EXPECT_TRUE(g.app->cnMatValid(0));
  EXPECT_EQ(g.app->cnmatPtr(0)->matrix[5], g.app->cnmatPtr(1)->matrix[5]);
  EXPECT_EQ(attrs[0]->surface_type, 101);
  EXPECT_FALSE(g.app->DC_DiffMatValid());
  g.app->request_DC_DiffMat();
  ASSERT_TRUE(g.app->DC_DiffMatValid());
  // Planes fit exactly here: D - C = 100 + 3x.
  auto* dc = static_cast<datamat*>(g.app->DC_DiffMatPtr());
  for (int x : {0, 7, 15}) EXPECT_NEAR(dc->matrix[3 * (W / 2) + x], 100 + 3 * x, 1) << x;
  auto* mapA = dynamic_cast<DataCell*>(g.app->lookupCell("APP/D_PH_REF_TST_A_MAT"));
  ASSERT_NE(mapA, nullptr);
  mapA->updateAll();
  EXPECT_TRUE(mapA->dataValid());

  // Data whose setup the gauge does not know: 1047 and the abort flag.
  for (int k = 1; k <= 2; ++k) attrs[k]->setup_type = 3;
  attrs[0]->setup_type = 3;
  g.app->process();
  EXPECT_EQ(g.app->errorNum(), kMsgFtpWrongSetup);
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
}

// The results cells take the setup of the data before anything is cut: data of two measurements
// whose headers name no gauge measurement are refused (325) with the cells already set for them.
TEST(FtpApp, ProcessSetsTheResultsCellsForTheDataEvenWhenItRefusesThem) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  put_two_measurements(g.app);
  auto** attrs = static_cast<dfAttr**>(g.app->measurement().getDfAttrPtrArrayAddr());
  attrs[1]->surface_type = 102;  // the first measurement's slot holding a second measurement
  attrs[2]->surface_type = 0;
  auto* ca = dynamic_cast<FTPResultsDC*>(g.app->lookupCell("APP/D_FTP_RESULTS_CA"));
  ASSERT_NE(ca, nullptr);
  ASSERT_EQ(ca->resultsConfig(), 0);
  userAbortFlag = 0;
  g.app->process();
  EXPECT_EQ(g.app->errorNum(), kMsgFtpInconsistent);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(ca->resultsConfig(), 3);
  EXPECT_FALSE(g.app->A_HeightMatValid() || g.app->C_HeightMatValid());
  userAbortFlag = 0;
}

// The material cells of both sides, each a "None" choice in a new gauge; the choices follow a
// table with comment lines, keeping a chosen material that is still there.
TEST(FtpApp, MaterialCellsAndTheirChoices) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  const char* idents[] = {"P_MATERIAL_A", "P_MATERIAL_A_N", "P_MATERIAL_A_K", "P_MATERIAL_A_PCOR", "P_MATERIAL_A_DISPER",
                          "P_MATERIAL_B", "P_MATERIAL_B_N", "P_MATERIAL_B_K", "P_MATERIAL_B_PCOR", "P_MATERIAL_B_DISPER"};
  for (const char* id : idents)
    EXPECT_NE(g.app->lookupCell((std::string("APP/P_MATERIALS/") + id).c_str()), nullptr) << id;
  EXPECT_NE(g.app->lookupCell("APP/A_MATERIALS/A_MATERIAL_B"), nullptr);
  // Each number cell as the table gives it: n and k without units within 0..100, 10 wide with 6
  // decimals and no value; PCOR and dispersion in microradians (34) on the angle converter, 9 wide,
  // the dispersion 0 within +-2 pi radians.
  for (const char side : {'A', 'B'}) {
    const std::string at = std::string("APP/P_MATERIALS/P_MATERIAL_") + side;
    for (const char* what : {"_N", "_K"}) {
      auto* c = dynamic_cast<NumPC*>(g.app->lookupCell((at + what).c_str()));
      ASSERT_NE(c, nullptr) << at << what;
      EXPECT_EQ(c->minNumber(), 0) << what;
      EXPECT_EQ(c->maxNumber(), 100) << what;
      EXPECT_EQ(c->defaultWidth(), 10) << what;
      EXPECT_EQ(c->defaultPrec(), 6) << what;
      EXPECT_GE(c->number(), 1e300) << what << ": no value";
      EXPECT_EQ(c->internalUnits(), 0) << what;
    }
    for (const char* what : {"_PCOR", "_DISPER"}) {
      auto* c = dynamic_cast<NumPC*>(g.app->lookupCell((at + what).c_str()));
      ASSERT_NE(c, nullptr) << at << what;
      EXPECT_EQ(c->internalUnits(), 34) << what;
      EXPECT_EQ(c->unitsConverter(), g.app->units().angleUnitsConverter()) << what;
      EXPECT_EQ(c->defaultWidth(), 9) << what;
      EXPECT_EQ(c->defaultPrec(), 6) << what;
    }
    auto* disper = dynamic_cast<NumPC*>(g.app->lookupCell((at + "_DISPER").c_str()));
    EXPECT_EQ(disper->number(), 0);
    EXPECT_NEAR(disper->minNumber(), -2e6 * 3.141592653589793, 1e-6);
    EXPECT_NEAR(disper->maxNumber(), 2e6 * 3.141592653589793, 1e-6);
    EXPECT_STREQ(dynamic_cast<ParamCell*>(g.app->lookupCell((at + "_DISPER").c_str()))->labelSTR(),
                 (std::string("Material ") + side + " Disper:").c_str());
  }
  auto* a = static_cast<SelPC*>(g.app->lookupCell("APP/P_MATERIALS/P_MATERIAL_A"));
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->iSelectionSTR(0), "None");

  ftpMaterial table[5] = {};
  auto entry = [](ftpMaterial& m, int16_t index, const char* name, const char* comment) {
    m.index = index;
    std::snprintf(m.name, sizeof m.name, "%s", name);
    std::snprintf(m.comment, sizeof m.comment, "%s", comment);
  };
  entry(table[0], -1, "", "metals");
  entry(table[1], 0, "Steel", "");
  entry(table[2], -1, "", "glasses");
  entry(table[3], 1, "BK7", "");
  SelPC* sel = rt::make<SelPC>();
  ftp_fill_material_choices(sel, table);
  EXPECT_STREQ(sel->iSelectionSTR(0), "None");
  EXPECT_STREQ(sel->iSelectionSTR(1), "Steel");
  EXPECT_STREQ(sel->iSelectionSTR(2), "BK7");
  EXPECT_STREQ(sel->iSelectionSTR(3), "");
  sel->selectionKey(1);
  ftp_fill_material_choices(sel, table);
  EXPECT_STREQ(sel->selectionSTR(), "BK7");
  EXPECT_EQ(ftp_material_of_key(table, 1), &table[3]);
  EXPECT_EQ(ftp_material_of_key(table, -1), nullptr);
  // A reload without the chosen material shows "None".
  entry(table[3], 1, "Quartz", "");
  ftp_fill_material_choices(sel, table);
  EXPECT_STREQ(sel->selectionSTR(), "None");
  sel->free();
}

// The phase change on reflection the PCOR cells show is arg((m - 1) / (m + 1)) for m = n + ik.
TEST(FtpApp, PhaseChangeOnReflectionOfMetalsAndDielectrics) {
  EXPECT_NEAR(pcor_normal(0.2, 3.4), 0.57038, 1e-5);
  for (auto [n, k] : {std::pair{0.2, 3.4}, {1.5, 0.0}, {0.4, 0.0}, {2.9, 3.1}, {1.2, 7.3}, {0.05, 2.0}}) {
    const std::complex<double> m(n, k);
    EXPECT_NEAR(pcor_normal(n, k), std::arg((m - 1.0) / (m + 1.0)), 1e-12) << n << " " << k;
  }
}

// The setup type starts at both sides with one measurement; the measurement number offers the two
// single measurements only for a two-measurement setup; DMI averages stay within 1..50.
TEST(FtpApp, SetupTypeMeasurementNumberAndDmiAverages) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  auto* setup = dynamic_cast<SelPC*>(g.app->lookupCell("APP/P_INTF/P_SETUP_TYPE"));
  auto* meas = dynamic_cast<SelPC*>(g.app->lookupCell("APP/P_MISC/P_MEAS_NUMBER"));
  auto* dmi = dynamic_cast<NumPC*>(g.app->lookupCell("APP/P_MISC/P_DMI_AVG"));
  auto* attr = dynamic_cast<SelPC*>(g.app->lookupCell("APP/A_INTF/A_SETUP_TYPE"));
  ASSERT_TRUE(setup && meas && dmi && attr);
  EXPECT_STREQ(setup->selectionSTR(), "Both Sides  One Meas");
  EXPECT_STREQ(meas->selectionSTR(), "  Auto  ");
  EXPECT_STREQ(meas->iSelectionSTR(1), "");
  attr->selectionKey(kFtpBothZero);
  EXPECT_STREQ(attr->selectionSTR(), "Both Sides Zero Gage");
  EXPECT_STREQ(setup->iSelectionSTR(4), "");
  setup->selectionKey(kFtpBothTwo);
  EXPECT_STREQ(meas->iSelectionSTR(1), " 1 of 2 ");
  EXPECT_STREQ(meas->iSelectionSTR(2), " 2 of 2 ");
  setup->selectionKey(kFtpRightOne);
  EXPECT_STREQ(meas->iSelectionSTR(1), "");
  for (double refused : {0.0, 51.0}) {
    dmi->number(refused);
    EXPECT_EQ(dmi->number(), 1.0) << refused;
  }
  dmi->number(50);
  EXPECT_EQ(dmi->number(), 50.0);
  EXPECT_NE(g.app->lookupCell("APP/P_INTF/P_LEFT_ZERO_POINT_POS"), nullptr);
  EXPECT_NE(g.app->lookupCell("APP/A_MISC/A_MEAS_NUMBER"), nullptr);
}

}  // namespace

namespace {

// A gauge bound to an instrument whose FTP record names a materials file.
struct GaugeWithMaterials : Gauge {
  sysInfo si{};
  ftpInfo ftp{};
  InterfHw* hw = nullptr;
  GaugeWithMaterials() {
    si.system_type = 16;
    si.ftp = &ftp;
    hw = InterfHw::withSysInfo(nullptr, &si);
    if (app) app->instrHardware(hw);
    userAbortFlag = 0;
  }
  ~GaugeWithMaterials() {
    if (app) app->instrHardware(nullptr);
    hw->free();
    if (ftp.materials) dm_free(ftp.materials);
    userAbortFlag = 0;
  }
  // Presses the button as the user does; answers the message shown ("" for none) and clears it.
  std::string press(const char* ident) {
    auto* b = dynamic_cast<ActPC*>(app->lookupCell((std::string("APP/") + ident).c_str()));
    if (!b) return "no button";
    app->errorMessageSTR("");
    userAbortFlag = 0;
    b->press();
    std::string shown = app->errorMessageSTR() ? app->errorMessageSTR() : "";
    if (!shown.empty()) {
      EXPECT_EQ(userAbortFlag, 1) << ident << ": a refusal stops the sequence";
    }
    return shown;
  }
};

const std::string kMaterialsHead = "## Tessaray FTP Materials File - Format 1\n";

std::string materials_line(const char* name, double n, double k) {
  char line[200];
  std::snprintf(line, sizeof line, "\"%s\" %.6f %.6f * 0 0 0 0\n", name, n, k);
  return line;
}

}  // namespace

TEST(FtpApp, MaterialsFileButtonsStandBeforeMiscellaneous) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  rt::OrdCltn* list = g.app->actuators();
  const int misc = list->offsetOf(g.app->lookupCell("APP/B_MISC"));
  ASSERT_GE(misc, 3);
  const char* expected[][2] = {{"B_EDIT_MATERIALS_FILE", "Edit Materials File"},
                               {"B_RESAVE_MATERIALS_FILE", "Resave Materials File"},
                               {"B_RELOAD_MATERIALS_FILE", "Reload Materials File"}};
  for (int i = 0; i < 3; ++i) {
    auto* b = dynamic_cast<ActPC*>(list->at(misc - 3 + i));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->identSTR(), expected[i][0]);
    EXPECT_STREQ(b->labelSTR(), expected[i][1]);
    EXPECT_EQ(b->client(), g.app);
    EXPECT_EQ(b->parent(), g.app);
  }
}

// Reload rebuilds the choices and drops unsaved edits; a file that does not read keeps the table
// and the choices; resave writes the edits where the reader finds them.
TEST(FtpApp, MaterialsFileReloadAndResave) {
  GaugeWithMaterials g;
  ASSERT_NE(g.app, nullptr);
  TempDir dir;
  const std::string path = dir / "ftp \"materials\" file.txt";
  EXPECT_EQ(g.press("B_RELOAD_MATERIALS_FILE"), " Internal error ") << "no path configured";
  EXPECT_EQ(g.press("B_RESAVE_MATERIALS_FILE"), " Internal error ");
  std::snprintf(g.ftp.materialsFile, sizeof g.ftp.materialsFile, "%s", path.c_str());
  EXPECT_EQ(g.press("B_RESAVE_MATERIALS_FILE"), " No FTP materials information to save. ");

  TempDir::write(path, kMaterialsHead + "# metals\n" + materials_line("Gold", 0.2, 3.4) + materials_line("BK7", 1.5, 0));
  EXPECT_EQ(g.press("B_RELOAD_MATERIALS_FILE"), "");
  EXPECT_EQ(userAbortFlag, 0);
  auto* a = static_cast<SelPC*>(g.app->lookupCell("APP/P_MATERIALS/P_MATERIAL_A"));
  auto* an = static_cast<NumPC*>(g.app->lookupCell("APP/P_MATERIALS/P_MATERIAL_A_N"));
  ASSERT_TRUE(a && an);
  EXPECT_STREQ(a->iSelectionSTR(1), "Gold");
  EXPECT_STREQ(a->iSelectionSTR(2), "BK7");
  a->selectionSTR("BK7");
  EXPECT_DOUBLE_EQ(an->number(), 1.5);

  // An edit within the table's precision (1e-4) changes nothing; one beyond it goes in.
  ASSERT_EQ(g.ftp.materialsChanged, 0);
  an->number(1.5 + 0.6e-4);
  EXPECT_EQ(g.ftp.materialsChanged, 0);
  EXPECT_DOUBLE_EQ(ftp_material_of_key(g.ftp.materials, a->selectionKey())->n, 1.5);
  an->number(1.5 + 1.4e-4);
  EXPECT_EQ(g.ftp.materialsChanged, 1);
  EXPECT_DOUBLE_EQ(ftp_material_of_key(g.ftp.materials, a->selectionKey())->n, 1.5 + 1.4e-4);
  // An edit, then a file that does not read: the edited table and the choice stay.
  an->number(1.625);
  EXPECT_EQ(g.ftp.materialsChanged, 1);
  ftpMaterial* before = g.ftp.materials;
  TempDir::write(path, "not a materials file\n");
  {
    CapturePrintf log;
    EXPECT_EQ(g.press("B_RELOAD_MATERIALS_FILE"), " Cannot read FTP materials file. ");
    EXPECT_NE(log.text().find("Error reading FTP materials file \"" + path + "\"\n"), std::string::npos) << log.text();
  }
  EXPECT_EQ(g.ftp.materials, before);
  EXPECT_STREQ(a->selectionSTR(), "BK7");
  EXPECT_DOUBLE_EQ(an->number(), 1.625);

  // Resave writes the edit (read back by the file's reader) and clears the changed flag.
  {
    // The save is confirmed in a box shown for a second, under the busy cursor.
    struct Shown : AppHost {
      AppHost* previous = set_app_host(this);
      std::vector<std::string> calls;
      ~Shown() override { set_app_host(previous); }
      void messageArea(App*, const char*) override {}
      void confirmError(const char* text) override { calls.push_back(std::string("error:") + text); }
      void showFor(const char* text, double seconds) override {
        calls.push_back(std::string(text) + "@" + std::to_string(seconds).substr(0, 3));
      }
      void pushBusy() override { calls.push_back("busy"); }
      void popBusy() override { calls.push_back("idle"); }
      void flushEvents() override {}
    } host;
    EXPECT_EQ(g.press("B_RESAVE_MATERIALS_FILE"), "");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle", " Materials file saved.\n@1.0"}));
  }
  EXPECT_EQ(g.ftp.materialsChanged, 0);
  ftpMaterial* back = nullptr;
  ASSERT_EQ(ftp_read_materials_file(path.c_str(), &back), 0);
  ftpMaterial* bk7 = nullptr;
  for (ftpMaterial* m = back; m->name[0] || m->comment[0]; ++m)
    if (std::string(m->name) == "BK7") bk7 = m;
  ASSERT_NE(bk7, nullptr);
  EXPECT_DOUBLE_EQ(bk7->n, 1.625);
  dm_free(back);

  // A reload after an edit drops it without a question; a side whose material left the file shows "None".
  an->number(1.75);
  EXPECT_EQ(g.ftp.materialsChanged, 1);
  TempDir::write(path, kMaterialsHead + materials_line("BK7", 1.5, 0));
  EXPECT_EQ(g.press("B_RELOAD_MATERIALS_FILE"), "");
  EXPECT_EQ(g.ftp.materialsChanged, 0);
  EXPECT_STREQ(a->selectionSTR(), "BK7");
  EXPECT_DOUBLE_EQ(an->number(), 1.5);
  TempDir::write(path, kMaterialsHead + materials_line("Gold", 0.2, 3.4));
  EXPECT_EQ(g.press("B_RELOAD_MATERIALS_FILE"), "");
  EXPECT_STREQ(a->selectionSTR(), "None");

  // A file that cannot be written: the writer's error, named.
  std::snprintf(g.ftp.materialsFile, sizeof g.ftp.materialsFile, "%s", (dir / "missing/dir/m.txt").c_str());
  EXPECT_EQ(g.press("B_RESAVE_MATERIALS_FILE").rfind(" Error writing FTP materials file: \n ", 0), 0u);

  // An instrument that is no gauge refuses all three.
  g.si.ftp = nullptr;
  for (const char* b : {"B_EDIT_MATERIALS_FILE", "B_RESAVE_MATERIALS_FILE", "B_RELOAD_MATERIALS_FILE"})
    EXPECT_EQ(g.press(b), " Active instrument is not an FTP. ") << b;
  g.si.ftp = &g.ftp;
}

// The editor is the user's own, started with the file as its one argument, never through a shell.
TEST(FtpApp, MaterialsFileOpensInTheUsersEditor) {
  GaugeWithMaterials g;
  ASSERT_NE(g.app, nullptr);
  TempDir dir;
  const std::string record = dir / "argv.txt";
  const std::string editor = dir / "editor";
  TempDir::write(editor, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record + "'\n");
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  const char* saved = std::getenv("VISUAL");
  const std::string keep = saved ? saved : "";
  setenv("VISUAL", editor.c_str(), 1);
  EXPECT_EQ(g.press("B_EDIT_MATERIALS_FILE"), "") << "no path: nothing opens, nothing is reported";
  EXPECT_EQ(TempDir::read(record), "");
  const std::string path = dir / "my \"ftp\" $(materials) 'file'.txt";
  std::snprintf(g.ftp.materialsFile, sizeof g.ftp.materialsFile, "%s", path.c_str());
  EXPECT_EQ(g.press("B_EDIT_MATERIALS_FILE"), "");
  EXPECT_EQ(TempDir::read(record), "[" + path + "]\n");
  if (saved) setenv("VISUAL", keep.c_str(), 1);
  else unsetenv("VISUAL");
}

// After a measurement of a two-measurement setup the cells of the other measurement keep their data;
// "Analyze" updates every cell of the data in memory.
TEST(FtpApp, AnalysisKeepsTheOtherMeasurementsCells) {
  struct Case {
    int32_t measNumber;
    std::vector<const char*> updated, kept;
  } cases[] = {
      {1, {"D_PH_REF_TST_A_MAT", "D_PH_REF_TST_C_MAT"}, {"D_PH_REF_TST_B_MAT", "D_PH_REF_TST_D_MAT"}},
      {2, {"D_PH_REF_TST_B_MAT", "D_PH_REF_TST_D_MAT"}, {"D_PH_REF_TST_A_MAT", "D_PH_REF_TST_C_MAT"}},
      {3, {"D_PH_REF_TST_A_MAT", "D_PH_REF_TST_B_MAT", "D_PH_REF_TST_C_MAT", "D_PH_REF_TST_D_MAT"}, {}},
  };
  for (const Case& c : cases) {
    Gauge g;
    ASSERT_NE(g.app, nullptr);
    put_two_measurements(g.app);
    userAbortFlag = 0;
    g.app->process();
    ASSERT_EQ(g.app->errorNum(), 0);
    g.app->ftpData()->measNumber = c.measNumber;
    g.app->ftpAnalyze(0);
    EXPECT_EQ(userAbortFlag, 0) << c.measNumber;
    auto valid = [&](const char* ident) {
      auto* cell = dynamic_cast<DataCell*>(g.app->lookupCell((std::string("APP/") + ident).c_str()));
      return cell && cell->dataValid();
    };
    for (const char* id : c.updated) EXPECT_TRUE(valid(id)) << c.measNumber << " " << id;
    for (const char* id : c.kept) EXPECT_FALSE(valid(id)) << c.measNumber << " " << id;
  }

  Gauge g;
  ASSERT_NE(g.app, nullptr);
  auto* analyze = dynamic_cast<ActPC*>(g.app->lookupCell("APP/B_ANALYZE"));
  ASSERT_NE(analyze, nullptr);
  userAbortFlag = 0;
  analyze->press();
  EXPECT_EQ(g.app->errorNum(), 789) << "nothing to analyze";
  put_two_measurements(g.app);
  userAbortFlag = 0;
  g.app->process();
  g.app->errorNum(0);
  analyze->press();
  EXPECT_EQ(g.app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);
  auto* b = dynamic_cast<DataCell*>(g.app->lookupCell("APP/D_PH_REF_TST_B_MAT"));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->dataValid());
}

// Setup 10 with both measurements: a binary file holds them as two data sets (read back by an outside
// reader); any other format holds slot 0, the first measurement; the refusals come in their order.
TEST(FtpApp, SavingTwoMeasurements) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  TempDir dir;
  auto answer = [](rt::CharString* r) {
    std::string s = r ? r->str() : "";
    if (r) r->free();
    return s;
  };
  EXPECT_EQ(answer(g.app->saveDataToAsWith("", 21, 0)), messageText(794)) << "no data is checked first";
  put_two_measurements(g.app);
  userAbortFlag = 0;
  g.app->process();
  ASSERT_EQ(g.app->errorNum(), 0);
  EXPECT_EQ(answer(g.app->saveDataToAsWith("", 2, 0)), messageText(614));
  EXPECT_EQ(answer(g.app->saveDataToAsWith((dir / "x.dat").c_str(), 21, 0)), " Unsupported data format. ");
  const std::string two = dir / "two.dat", xyz = dir / "one.xyz";
  EXPECT_EQ(answer(g.app->saveDataToAsWith(two.c_str(), 2, 0)), "");
  // The fixture's values 100k + 3kx + y summed over the 32 x 16 map of measurement k.
  auto sum = [](int k) { return 512 * 100 * k + 3 * k * 16 * (31 * 32 / 2) + 32 * (15 * 16 / 2); };
  const std::string reader = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py ";
  EXPECT_EQ(run_shell(reader + two),
            "101 32 16 " + std::to_string(sum(1)) + " 0 \n102 32 16 " + std::to_string(sum(2)) + " 0 \n");
  EXPECT_EQ(answer(g.app->saveDataToAsWith(xyz.c_str(), 20, 0)), "");
  EXPECT_NE(TempDir::read(xyz), "");
  // The formats: 2, 15 to 18 and 20; their neighbours are refused.
  for (int32_t type : {1, 3, 14, 15, 16, 17, 18, 19, 21}) {
    const bool offered = type >= 15 && type <= 18;
    const std::string path = dir / ("f" + std::to_string(type));
    const std::string got = answer(g.app->saveDataToAsWith(path.c_str(), type, 0));
    EXPECT_EQ(got == " Unsupported data format. ", !offered) << type << ": " << got;
  }
  // Setup 9 with only measurement 2: one data set, from slot 2.
  auto** attrs = static_cast<dfAttr**>(g.app->measurement().getDfAttrPtrArrayAddr());
  for (int k = 1; k <= 2; ++k) attrs[k]->setup_type = kFtpRightTwo;
  g.app->acqContextSetupType(kFtpRightTwo);
  g.app->setCnMatValidIndex(0, 1);
  const std::string second = dir / "second.dat";
  EXPECT_EQ(answer(g.app->saveDataToAsWith(second.c_str(), 2, 0)), "");
  EXPECT_EQ(run_shell(reader + second), "102 32 16 " + std::to_string(sum(2)) + " 0 \n");
  // The measurement's intensity frames go with its data set: one frame of 32 x 16 two-byte samples.
  acmat* frames = g.app->acmatPtr(2);
  const windowInfo fw{0, 0, 32, 16};
  ASSERT_EQ(dm_resize_ac(frames, &fw, 1, 0), 0);
  frames->n_frames = 1;
  for (int i = 0; i < 32 * 16; ++i) frames->matrix[i] = uint16_t(i);
  g.app->measurement().setAcMatValidIndex(1, 2);
  EXPECT_EQ(answer(g.app->saveDataToAsWith(second.c_str(), 2, 0)), "");
  EXPECT_EQ(run_shell(reader + second), "102 32 16 " + std::to_string(sum(2)) + " 1024 \n");
  g.app->measurement().setAcMatValidIndex(0, 2);
  const std::string one = dir / "one.dat";
  g.app->setCnMatValidIndex(0, 1);
  g.app->setCnMatValidIndex(0, 2);
  EXPECT_EQ(answer(g.app->saveDataToAsWith(one.c_str(), 2, 0)), messageText(614)) << "no measurement slot holds data";
}

namespace {

void describe(rt::Object* node, int depth, std::string* out) {
  auto* m = dynamic_cast<Menu*>(node);
  if (!m) return;
  out->append(std::string(2 * depth, ' ') + "[" + m->str() + "]");
  auto* e = dynamic_cast<Menu1*>(m);
  if (auto* c = e ? dynamic_cast<DataCell*>(e->dataObject()) : nullptr) out->append(" " + std::string(c->labelSTR()));
  out->append("\n");
  if (rt::OrdCltn* kids = m->children())
    for (uint32_t i = 0; i < kids->size(); ++i) describe(kids->at(int(i)), depth + 1, out);
}

}  // namespace

TEST(FtpApp, DataMenusInBothModes) {
  for (int diag : {0, 1}) {
    Options options;
    startupSettings.diagnosticsEnabled = diag;
    FTPApp* app = dynamic_cast<FTPApp*>(build("FTPApp"));
    ASSERT_NE(app, nullptr);
    struct Owner {
      FTPApp* app;
      ~Owner() { app->free(); }
    } owner{app};
    struct {
      FTPApp* app;
    } g{app};
    rt::Object* receiver = g.app;
    rt::Value v = g.app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"menuSelection:">, receiver);
    auto* list = dynamic_cast<rt::OrdCltn*>(v.obj());
    ASSERT_NE(list, nullptr);
    std::string top, all;
    for (uint32_t i = 0; i < list->size(); ++i) {
      top += std::string("[") + static_cast<Menu*>(list->at(int(i)))->str() + "]";
      describe(list->at(int(i)), 0, &all);
    }
    if (diag)
      EXPECT_EQ(top, "[Intensity Map All][Intensity][Surface Map All][Surface Test/Default][Surface Test+Reference]"
                     "[FTP Results][Scan Focus Diagnostics]");
    else
      EXPECT_EQ(top, "[Intensity][Surface Test/Default][Surface Test+Reference][FTP Results]");
    for (const char* part : {"[Intensity]\n  [ A ]\n    [Map] Intensity Map A\n    [Profile] Intensity Profile A\n",
                             "  [ A2 ]\n    [Map] Surface Map A2\n    [Profile] Surface Profile A2\n  [ A3 ]",
                             "  [ D4 ]\n    [Map] Surface Map D4\n    [Profile] Surface Profile D4\n[Surface Test+Reference]\n",
                             "  [ C ]\n    [Map] Surface Map C (T+R)\n    [Profile] Surface Profile C (T+R)\n",
                             "[FTP Results]\n  [ AB ]"})
      EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
    auto* results = static_cast<Menu*>(list->at(diag ? 5 : 3));
    ASSERT_EQ(results->children()->size(), 3u);
    const char* idents[] = {"D_FTP_Results", "D_FTP_RESULTS_CA", "D_FTP_RESULTS_DB"};
    for (int i = 0; i < 3; ++i) {
      auto* e = static_cast<Menu1*>(results->children()->at(i));
      EXPECT_STREQ(static_cast<DataCell*>(e->dataObject())->identSTR(), idents[i]);
      EXPECT_EQ(e->receiver(), receiver);
    }
    for (uint32_t i = 0; i < list->size(); ++i) list->at(int(i))->free();
    list->free();
  }
}

// A stale surface map makes stale the results that compare its surface; a stale intensity map none.
TEST(FtpApp, StaleSurfaceMapsReachTheirResults) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  const char* results[] = {"APP/D_FTP_Results", "APP/D_FTP_RESULTS_CA", "APP/D_FTP_RESULTS_DB"};
  struct Case {
    const char* sender;
    bool stale[3];
  } cases[] = {{"APP/D_PH_REF_TST_A_MAT/D_PH_TST_MAT_A2", {true, true, false}},
               {"APP/D_PH_REF_TST_B_MAT", {true, false, true}},
               {"APP/D_PH_REF_TST_D_MAT/D_PH_TST_MAT_D4", {false, false, true}},
               {"APP/D_PH_REF_TST_C_MAT", {false, true, false}},
               {"APP/D_IY_MAT_A", {false, false, false}}};
  for (const Case& c : cases) {
    for (const char* r : results) dynamic_cast<DataCell*>(g.app->lookupCell(r))->dataStale(0);
    auto* sender = dynamic_cast<DataCell*>(g.app->lookupCell(c.sender));
    ASSERT_NE(sender, nullptr) << c.sender;
    sender->changed(rt::sel<"dataStale:">);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(dynamic_cast<DataCell*>(g.app->lookupCell(results[i]))->dataStale() != 0, c.stale[i]) << c.sender << " " << results[i];
  }
}

// Before a measurement of a two-measurement setup only that measurement's surfaces and slot are
// forgotten; the answer says whether the other measurement's data remain.
TEST(FtpApp, ResetBeforeAMeasurement) {
  struct Case {
    int32_t setup, meas;
    int32_t answer;
    bool keptAc[4], keptHeight[4];
    bool slot1, slot2;
  } cases[] = {
      {kFtpBothTwo, 1, 1, {false, true, false, true}, {false, true, false, true}, false, true},
      {kFtpBothTwo, 2, 1, {true, false, true, false}, {true, false, true, false}, true, false},
      {kFtpRightTwo, 1, 1, {false, true, true, true}, {false, true, true, true}, false, true},
      {kFtpBothOne, 0, 0, {false, false, true, true}, {false, false, true, true}, true, true},
      {kFtpBothTwo, 3, 0, {true, true, true, true}, {true, true, true, true}, true, true},
  };
  for (const Case& c : cases) {
    Gauge g;
    ASSERT_NE(g.app, nullptr);
    put_two_measurements(g.app);
    userAbortFlag = 0;
    g.app->process();
    auto& s = g.app->ftpData()->surfaces;
    for (int i = 0; i < 4; ++i) s.acValid[i] = s.heightValid[i] = 1;
    s.dcValid = 1;
    auto** attrs = static_cast<dfAttr**>(g.app->measurement().getDfAttrPtrArrayAddr());
    for (int k = 0; k < 3; ++k) attrs[k]->setup_type = int16_t(c.setup);
    g.app->ftpData()->measNumber = c.meas;
    const std::string what = std::to_string(c.setup) + "/" + std::to_string(c.meas);
    for (App::Map m : {App::kScanFocusHeight, App::kScanFocusInten}) g.app->mapValid(m, 1);
    for (int slot = 0; slot < 3; ++slot) g.app->measurement().setAcMatValidIndex(1, slot);
    EXPECT_EQ(g.app->ftpReset(), c.answer) << what;
    EXPECT_FALSE(g.app->cnMatValid(0)) << what;
    EXPECT_FALSE(g.app->measurement().acMatValid(0)) << what;
    EXPECT_FALSE(g.app->mapValid(App::kScanFocusHeight) || g.app->mapValid(App::kScanFocusInten)) << what;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.acValid[i] != 0, c.keptAc[i]) << what << " " << i;
      EXPECT_EQ(s.heightValid[i] != 0, c.keptHeight[i]) << what << " " << i;
    }
    EXPECT_EQ(g.app->cnMatValid(1) != 0, c.slot1) << what;
    EXPECT_EQ(g.app->cnMatValid(2) != 0, c.slot2) << what;
    EXPECT_EQ(g.app->measurement().acMatValid(1) != 0, c.slot1) << what;
    EXPECT_EQ(g.app->measurement().acMatValid(2) != 0, c.slot2) << what;
    if (c.setup == kFtpBothTwo && c.answer) {
      EXPECT_FALSE(s.dcValid) << what;
    }
    // The answer follows the other measurement: none left, none remain.
    if (c.setup == kFtpBothTwo && c.meas == 1) {
      s.acValid[3] = s.heightValid[1] = 0;
      EXPECT_EQ(g.app->ftpReset(), 0);
    }
    // A reset of the active application forgets every surface.
    for (int i = 0; i < 4; ++i) s.acValid[i] = s.heightValid[i] = 1;
    g.app->reset(0);
    ASSERT_TRUE(g.app->active());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(s.acValid[i] || s.heightValid[i]) << what;
    EXPECT_FALSE(s.dcValid) << what;
  }
}

// The one-measurement setups forget their own surfaces and answer 0; in a pair the answer is
// whether the other measurement's data remain, each by the flags its analysis reads: in setup 9
// either flag of the other side's surface, in setup 10 the other side's intensity (C or D) or its
// height (A or B). Surfaces are bits A 1, B 2, C 4, D 8.
TEST(FtpApp, ResetAnswersByTheOtherMeasurementsFlags) {
  struct Case {
    int32_t setup, meas;
    int ac, height;  // the flags set before the reset
    int32_t answer;
    int keptAc, keptHeight;  // the flags after it
  } cases[] = {
      {kFtpRightOne, 1, 15, 15, 0, 14, 14},  {kFtpRightZero, 0, 15, 15, 0, 14, 14},
      {kFtpBothZero, 0, 15, 15, 0, 12, 12},  {kFtpRightTwo, 3, 15, 15, 0, 15, 15},
      {kFtpRightTwo, 1, 2, 0, 1, 2, 0},      {kFtpRightTwo, 1, 0, 2, 1, 0, 2},
      {kFtpRightTwo, 1, 13, 13, 0, 12, 12},  {kFtpRightTwo, 2, 1, 0, 1, 1, 0},
      {kFtpRightTwo, 2, 0, 1, 1, 0, 1},      {kFtpRightTwo, 2, 14, 14, 0, 12, 12},
      {kFtpBothTwo, 1, 8, 0, 1, 8, 0},       {kFtpBothTwo, 1, 0, 2, 1, 0, 2},
      {kFtpBothTwo, 1, 7, 13, 0, 2, 8},      {kFtpBothTwo, 2, 4, 0, 1, 4, 0},
      {kFtpBothTwo, 2, 0, 1, 1, 0, 1},       {kFtpBothTwo, 2, 11, 14, 0, 1, 4},
  };
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  auto& s = g.app->ftpData()->surfaces;
  auto** attrs = static_cast<dfAttr**>(g.app->measurement().getDfAttrPtrArrayAddr());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setup << "/" << c.meas << " ac " << c.ac << " height " << c.height);
    for (int i = 0; i < 4; ++i) s.acValid[i] = c.ac >> i & 1, s.heightValid[i] = c.height >> i & 1;
    for (int k = 0; k < 3; ++k) attrs[k]->setup_type = int16_t(c.setup);
    g.app->ftpData()->measNumber = c.meas;
    EXPECT_EQ(g.app->ftpReset(), c.answer);
    int ac = 0, height = 0;
    for (int i = 0; i < 4; ++i) ac |= (s.acValid[i] ? 1 : 0) << i, height |= (s.heightValid[i] ? 1 : 0) << i;
    EXPECT_EQ(ac, c.keptAc);
    EXPECT_EQ(height, c.keptHeight);
  }
  // An inactive gauge keeps its flags through a reset.
  for (int i = 0; i < 4; ++i) s.acValid[i] = s.heightValid[i] = 1;
  s.dcValid = 1;
  g.app->deactivate();
  g.app->reset(0);
  g.app->activate();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(s.acValid[i] && s.heightValid[i]) << i;
  EXPECT_TRUE(s.dcValid);
}

// The dispersion of the objective in use follows the chosen material; edits and calculated values
// go into the table, one material on both sides taking the circular mean of its two values.
TEST(FtpApp, DispersionOfTheObjectiveInUse) {
  GaugeWithMaterials g;
  ASSERT_NE(g.app, nullptr);
  TempDir dir;
  const std::string path = dir / "m.txt";
  TempDir::write(path, kMaterialsHead + "\"Gold\" 0.2 3.4 * 0.1 0.25 0.3 0.4\n\"BK7\" 1.5 0 * 0 0 0 0\n");
  std::snprintf(g.ftp.materialsFile, sizeof g.ftp.materialsFile, "%s", path.c_str());
  g.ftp.objIndex = 2;
  g.ftp.disperIndex[2] = 1;  // this objective's column is the second
  ASSERT_EQ(g.press("B_RELOAD_MATERIALS_FILE"), "");
  auto* a = static_cast<SelPC*>(g.app->lookupCell("APP/P_MATERIALS/P_MATERIAL_A"));
  auto* b = static_cast<SelPC*>(g.app->lookupCell("APP/P_MATERIALS/P_MATERIAL_B"));
  auto* da = static_cast<NumPC*>(g.app->lookupCell("APP/P_MATERIALS/P_MATERIAL_A_DISPER"));
  auto* db = static_cast<NumPC*>(g.app->lookupCell("APP/P_MATERIALS/P_MATERIAL_B_DISPER"));
  ASSERT_TRUE(a && b && da && db);
  constexpr int32_t kRad = 36;
  a->selectionSTR("Gold");
  b->selectionSTR("Gold");
  EXPECT_NEAR(da->numberInUnits(kRad), 0.25, 1e-9);
  ftpMaterial* gold = ftp_material_of_key(g.ftp.materials, a->selectionKey());
  ASSERT_NE(gold, nullptr);
  // Within 1e-6 rad nothing changes; beyond it the table and the other side follow.
  da->numberInUnits(0.25 + 5e-7, kRad);
  EXPECT_EQ(g.ftp.materialsChanged, 0);
  EXPECT_DOUBLE_EQ(gold->disper[1], 0.25);
  da->numberInUnits(0.5, kRad);
  EXPECT_EQ(g.ftp.materialsChanged, 1);
  EXPECT_NEAR(gold->disper[1], 0.5, 1e-9);
  EXPECT_NEAR(db->numberInUnits(kRad), 0.5, 1e-9);

  // Calculated 3.1 and -3.1 rad for the shared material: their circular mean (scipy's), near pi.
  g.ftp.materialSlots[0].disper = 3.1;
  g.ftp.materialSlots[1].disper = -3.1;
  g.app->updateMaterialDisperFromAcquire();
  const double mean = std::stod(run_shell(
      "/usr/bin/python3 -c 'import numpy as np; from scipy.stats import circmean; print(repr(circmean([3.1, -3.1], high=np.pi, low=-np.pi)))'"));
  EXPECT_NEAR(std::cos(gold->disper[1]), std::cos(mean), 1e-9);
  EXPECT_NEAR(std::sin(gold->disper[1]), std::sin(mean), 1e-9);
  EXPECT_NEAR(std::fabs(gold->disper[1]), M_PI, 1e-9);
  EXPECT_NEAR(std::fabs(db->numberInUnits(kRad)), M_PI, 1e-6);
  // Different materials take their own values; a value for a side choosing nothing changes nothing.
  b->selectionSTR("BK7");
  g.ftp.materialSlots[0].disper = 0.75;
  g.ftp.materialSlots[1].disper = 0.125;
  g.app->updateMaterialDisperFromAcquire();
  EXPECT_NEAR(gold->disper[1], 0.75, 1e-12);
  EXPECT_NEAR(ftp_material_of_key(g.ftp.materials, b->selectionKey())->disper[1], 0.125, 1e-12);
  b->selectionSTR("None");
  g.ftp.materialSlots[0].disper = 1.0;
  g.app->updateMaterialDisperFromAcquire();
  EXPECT_NEAR(gold->disper[1], 0.75, 1e-12);
}

// What an acquisition takes: the chosen materials, or the zero gage's fixed dielectrics; a record
// the gauge cannot fill is reported and left as it was.
TEST(FtpApp, MaterialsAnAcquisitionTakes) {
  GaugeWithMaterials g;
  ASSERT_NE(g.app, nullptr);
  TempDir dir;
  const std::string path = dir / "m.txt";
  TempDir::write(path, kMaterialsHead + materials_line("BK7", 1.5, 0));
  std::snprintf(g.ftp.materialsFile, sizeof g.ftp.materialsFile, "%s", path.c_str());
  ASSERT_EQ(g.press("B_RELOAD_MATERIALS_FILE"), "");
  static_cast<SelPC*>(g.app->lookupCell("APP/P_MATERIALS/P_MATERIAL_A"))->selectionSTR("BK7");
  g.ftp.cameraCount = 1;
  std::snprintf(g.ftp.materialSlots[0].name, sizeof g.ftp.materialSlots[0].name, "%s", "kept");
  {
    CapturePrintf log;
    g.app->setMaterialInfoForZeroGage(&g.ftp);
    g.app->setMaterialInfoFromControls(&g.ftp);
    EXPECT_NE(log.text().find("invalid ftp info"), std::string::npos);
  }
  EXPECT_STREQ(g.ftp.materialSlots[0].name, "kept");
  g.ftp.cameraCount = 2;
  g.app->setMaterialInfoFromControls(&g.ftp);
  const ftpMaterialSlot& s0 = g.ftp.materialSlots[0];
  EXPECT_STREQ(s0.name, "BK7");
  EXPECT_DOUBLE_EQ(s0.n, 1.5);
  EXPECT_EQ(s0.used, 1);
  EXPECT_NEAR(s0.pcor, std::arg((std::complex<double>(1.5, 0) - 1.0) / (std::complex<double>(1.5, 0) + 1.0)), 1e-6);
  EXPECT_STREQ(g.ftp.materialSlots[1].name, "None");
  EXPECT_EQ(g.ftp.materialSlots[1].used, 0);
  g.app->setMaterialInfoForZeroGage(&g.ftp);
  EXPECT_STREQ(g.ftp.materialSlots[0].name, "Dielectric External");
  EXPECT_STREQ(g.ftp.materialSlots[1].name, "Dielectric Internal");
  EXPECT_DOUBLE_EQ(g.ftp.materialSlots[0].n, 1.5);
  EXPECT_DOUBLE_EQ(g.ftp.materialSlots[1].n, 0.4);
  EXPECT_DOUBLE_EQ(g.ftp.materialSlots[1].pcor, M_PI);
  EXPECT_EQ(g.ftp.materialSlots[1].used, 1);
  EXPECT_STREQ(g.ftp.materialSlots[2].name, "None");
}

// The diagnostics group stands directly before the family's miscellaneous attributes, its cells in
// order, out of the menus unless diagnostics are on.
TEST(FtpApp, DiagnosticsAttributes) {
  for (int diag : {0, 1}) {
    Options options;
    startupSettings.diagnosticsEnabled = diag;
    FTPApp* app = dynamic_cast<FTPApp*>(build("FTPApp"));
    ASSERT_NE(app, nullptr);
    rt::OrdCltn* list = app->attributes();
    auto* group = dynamic_cast<ParamCell*>(app->lookupCell("APP/A_DIAGNOSTICS"));
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->labelSTR(), "Diagnostics");
    EXPECT_EQ(list->offsetOf(group) + 1, list->offsetOf(app->lookupCell("APP/A_MISC")));
    EXPECT_EQ(group->menuKey() == 0, diag == 0);
    std::string idents;
    for (NumDC* n : app->ftpData()->diagnostics) {
      ASSERT_NE(n, nullptr);
      idents += std::string(n->identSTR()) + " ";
      EXPECT_EQ(n->menuKey(), 4);
    }
    EXPECT_EQ(idents.substr(0, 40), "A_ALPHA_SYS A_BETA_SYS A_DIST_SYS A_SYS_");
    EXPECT_NE(idents.find("A_MATERIAL_B_PCOR A_MATERIAL_B_Disper A_LEFT_MEAS_DMI"), std::string::npos) << idents;
    EXPECT_NE(idents.find("A_ALPHA_PART A_BETA_PART A_DIST_PART "), std::string::npos) << idents;
    auto* obsolete = dynamic_cast<DataCell*>(app->lookupCell("APP/A_DIAGNOSTICS/A_BETA_MEAS_DMI"));
    ASSERT_NE(obsolete, nullptr);
    EXPECT_STREQ(obsolete->labelSTR(), "BetaMeasDMI: OBSOLETE");
    app->free();
  }
}

// Each diagnostic cell as its table gives it: label, internal units and converter, width and
// decimals; reached by its path under the group; a value in radians held in microradians.
TEST(FtpApp, TheDiagnosticCellsAsTheirTableGiveThem) {
  Gauge g;
  ASSERT_NE(g.app, nullptr);
  enum Conv { kNone, kAngle, kHeight, kLinear };
  const struct {
    const char *ident, *label;
    int32_t units;
    Conv conv;
    int32_t width, prec;
  } rows[] = {{"A_ALPHA_SYS", "AlphaSys:", 34, kAngle, 7, 4},
              {"A_BETA_SYS", "BetaSys:", 34, kAngle, 7, 4},
              {"A_DIST_SYS", "DistSys:", 22, kHeight, 7, 4},
              {"A_SYS_DISPER_1", "SysDisper 1:", 34, kAngle, 9, 6},
              {"A_SYS_DISPER_2", "SysDisper 2:", 34, kAngle, 9, 6},
              {"A_SYS_AVG_K0_1", "SysAvgK0 1:", 0, kNone, 7, 4},
              {"A_SYS_AVG_K0_2", "SysAvgK0 2:", 0, kNone, 7, 4},
              {"A_ALPHA_ZERO_PT_DMI", "AlphaZeroPtDMI: OBSOLETE", 34, kAngle, 7, 4},
              {"A_BETA_ZERO_PT_DMI", "BetaZeroPtDMI: OBSOLETE", 34, kAngle, 7, 4},
              {"A_DIST_ZERO_PT_DMI", "DistZeroPtDMI: OBSOLETE", 22, kHeight, 7, 4},
              {"A_MATERIAL_A_N", "Material A n:", 0, kNone, 10, 6},
              {"A_MATERIAL_A_K", "Material A k:", 0, kNone, 10, 6},
              {"A_MATERIAL_A_PCOR", "Material A PCOR:", 34, kAngle, 9, 6},
              {"A_MATERIAL_A_DISPER", "Material A Disper:", 34, kAngle, 9, 6},
              {"A_MATERIAL_B_N", "Material B n:", 0, kNone, 10, 6},
              {"A_MATERIAL_B_K", "Material B k:", 0, kNone, 10, 6},
              {"A_MATERIAL_B_PCOR", "Material B PCOR:", 34, kAngle, 9, 6},
              {"A_MATERIAL_B_Disper", "Material B Disper:", 34, kAngle, 9, 6},
              {"A_LEFT_MEAS_DMI", "LeftMeasDMI:", 22, kLinear, 7, 4},
              {"A_RIGHT_MEAS_DMI", "RightMeasDMI:", 22, kLinear, 7, 4},
              {"A_LEFT_ZERO_PT_DMI", "LeftZeroPtDMI:", 22, kLinear, 7, 4},
              {"A_RIGHT_ZERO_PT_DMI", "RightZeroPtDMI:", 22, kLinear, 7, 4},
              {"A_ALPHA_MEAS_DMI", "AlphaMeasDMI: OBSOLETE", 34, kAngle, 7, 4},
              {"A_BETA_MEAS_DMI", "BetaMeasDMI: OBSOLETE", 34, kAngle, 7, 4},
              {"A_DIST_MEAS_DMI", "DistMeasDMI:", 22, kHeight, 7, 4},
              {"A_ALPHA_PART", "AlphaPart:", 34, kAngle, 7, 4},
              {"A_BETA_PART", "BetaPart:", 34, kAngle, 7, 4},
              {"A_DIST_PART", "DistPart:", 22, kHeight, 7, 4}};
  const AppUnits& u = g.app->units();
  rt::Object* converters[] = {nullptr, u.angleUnitsConverter(), u.heightUnitsConverter(), u.linearUnitsConverter()};
  size_t i = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ident);
    auto* n = dynamic_cast<NumDC*>(g.app->lookupCell((std::string("APP/A_DIAGNOSTICS/") + row.ident).c_str()));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n, g.app->ftpData()->diagnostics[i++]);
    EXPECT_STREQ(n->labelSTR(), row.label);
    EXPECT_EQ(n->internalUnits(), row.units);
    EXPECT_EQ(n->unitsConverter(), converters[row.conv]);
    EXPECT_EQ(n->defaultWidth(), row.width);
    EXPECT_EQ(n->defaultPrec(), row.prec);
    EXPECT_EQ(n->updateMode(), 2);
  }
  EXPECT_EQ(i, std::size(g.app->ftpData()->diagnostics));
  auto* alpha = dynamic_cast<NumDC*>(g.app->lookupCell("APP/A_DIAGNOSTICS/A_ALPHA_SYS"));
  alpha->numberInUnits(1.0, 36);  // one radian
  EXPECT_DOUBLE_EQ(alpha->number(), 1e6);
  // The settings files of the two positions and of the zero gage, and the measurement number.
  for (auto [ident, label] : {std::pair{"A_POS_1_SETTINGS_FILE", "Pos 1 Settings File:"},
                              {"A_POS_2_SETTINGS_FILE", "Pos 2 Settings File:"},
                              {"A_SYS_INIT_SETTINGS_FILE", "Zero Gage Settings File:"}}) {
    auto* f = dynamic_cast<ParamCell*>(g.app->lookupCell((std::string("APP/A_MISC/") + ident).c_str()));
    ASSERT_NE(f, nullptr) << ident;
    EXPECT_STREQ(f->labelSTR(), label);
    EXPECT_EQ(f->readOnly(), 1) << ident;
  }
  auto* meas = dynamic_cast<SelPC*>(g.app->lookupCell("APP/A_MISC/A_MEAS_NUMBER"));
  ASSERT_NE(meas, nullptr);
  EXPECT_STREQ(meas->labelSTR(), "Meas Number:");
  EXPECT_EQ(meas->readOnly(), 1);
  for (auto [key, label] : {std::pair{3, "  Auto  "}, {1, " 1 of 2 "}, {2, " 2 of 2 "}}) {
    meas->selectionKey(key);
    EXPECT_STREQ(meas->selectionSTR(), label) << key;
  }
  auto* setup = dynamic_cast<SelPC*>(g.app->lookupCell("APP/A_INTF/A_SETUP_TYPE"));
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->readOnly(), 1);
  for (auto [key, label] : {std::pair{5, "Right Side  One Meas"}, {9, "Right Side  Two Meas"}, {6, "Both Sides  One Meas"},
                            {10, "Both Sides  Two Meas"}, {21, "Right Side Zero Gage"}, {22, "Both Sides Zero Gage"}}) {
    setup->selectionKey(key);
    EXPECT_STREQ(setup->selectionSTR(), label) << key;
  }
}

// Each gauge button's label and action, the diagnostic ones out of the menus unless diagnostics
// are on; the position cells in inches or degrees, 9 wide with 4 decimals; the settings files'
// cells and the DMI averages as their table gives them.
TEST(FtpApp, TheButtonsAndPositionCellsAsTheirTablesGiveThem) {
  const struct {
    const char *ident, *label, *action;
    bool diagnostic;
  } buttons[] = {{"B_LOAD_PART_CONFIG", "Load Part Config", "userLoadPartConfig", false},
                 {"B_ZERO_GAGE", "Zero Gage", "userZeroGage", false},
                 {"B_GOTO_ZERO_POINT_POS", "Goto Zero Point Pos", "userGotoZeroPtPos", true},
                 {"B_SET_ZERO_POINT_POS", "Set Zero Point Pos", "userSetZeroPtPos", true},
                 {"B_GOTO_MEAS_POS", "Goto Measure Pos", "userGotoMeasPos", false},
                 {"B_SET_LEFT_MEAS_POS", "Set Left Measure Pos", "userSetLeftMeasPos", false},
                 {"B_SET_RIGHT_MEAS_POS_1", "Set Right Measure Pos 1", "userSetRightMeasPos1", false},
                 {"B_SET_RIGHT_MEAS_POS_2", "Set Right Measure Pos 2", "userSetRightMeasPos2", false},
                 {"B_ENTER_POS_OFFSET", "Enter Pos Offset", "userEnterPosOffset", false},
                 {"B_SET_PITCH_MEAS_POS", "Set Pitch Measure Pos", "userSetPitchMeasPos", false},
                 {"B_SET_ROLL_MEAS_POS", "Set Roll Measure Pos", "userSetRollMeasPos", false},
                 {"B_RESET_DMI", "Reset DMIs", "userResetDMIs", false},
                 {"B_READ_DMIS", "Read DMIs", "userReadDMIs", true},
                 {"B_READ_TEMPERATURE", "Read Temperature", "userReadTemperature", true},
                 {"B_ZERO_DMIS", "Zero DMIs", "userZeroDMIs", true},
                 {"B_EDIT_MATERIALS_FILE", "Edit Materials File", "userEditMaterialsFile", false},
                 {"B_RESAVE_MATERIALS_FILE", "Resave Materials File", "userResaveMaterialsFile", false},
                 {"B_RELOAD_MATERIALS_FILE", "Reload Materials File", "userReloadMaterialsFile", false}};
  for (int diag : {0, 1}) {
    SCOPED_TRACE(diag);
    Options options;
    startupSettings.diagnosticsEnabled = diag;
    FTPApp* app = dynamic_cast<FTPApp*>(build("FTPApp"));
    ASSERT_NE(app, nullptr);
    for (const auto& b : buttons) {
      SCOPED_TRACE(b.ident);
      auto* a = dynamic_cast<ActPC*>(app->lookupCell((std::string("APP/") + b.ident).c_str()));
      ASSERT_NE(a, nullptr);
      EXPECT_STREQ(a->labelSTR(), b.label);
      EXPECT_STREQ(a->actionSelector().name(), b.action);
      EXPECT_EQ(a->menuKey() == 0, b.diagnostic && !diag);
    }
    for (const char* ident : {"P_LEFT_ZERO_POINT_POS", "P_RIGHT_ZERO_POINT_POS"}) {
      auto* c = dynamic_cast<NumPC*>(app->lookupCell((std::string("APP/P_INTF/") + ident).c_str()));
      ASSERT_NE(c, nullptr) << ident;
      EXPECT_EQ(c->menuKey() == 0, !diag) << ident;
    }
    const struct {
      const char *ident, *label;
      int32_t units;
    } positions[] = {{"P_LEFT_ZERO_POINT_POS", "Left Zero Point Pos:", 14}, {"P_RIGHT_ZERO_POINT_POS", "Right Zero Point Pos:", 14},
                     {"P_LEFT_MEAS_POS", "Left Measure Pos:", 14},         {"P_RIGHT_MEAS_POS_1", "Right Measure Pos 1:", 14},
                     {"P_RIGHT_MEAS_POS_2", "Right Measure Pos 2:", 14},   {"P_PITCH_MEAS_POS", "Pitch Measure Pos:", 33},
                     {"P_ROLL_MEAS_POS", "Roll Measure Pos:", 33}};
    for (const auto& p : positions) {
      SCOPED_TRACE(p.ident);
      auto* c = dynamic_cast<NumPC*>(app->lookupCell((std::string("APP/P_INTF/") + p.ident).c_str()));
      ASSERT_NE(c, nullptr);
      EXPECT_STREQ(c->labelSTR(), p.label);
      EXPECT_EQ(c->internalUnits(), p.units);
      EXPECT_EQ(c->unitsConverter(),
                p.units == 14 ? app->units().linearUnitsConverter() : app->units().angleUnitsConverter());
      EXPECT_EQ(c->defaultWidth(), 9);
      EXPECT_EQ(c->defaultPrec(), 4);
    }
    auto* zero = dynamic_cast<StrPC*>(app->lookupCell("APP/P_MISC/P_SYS_INIT_SETTINGS_FILE"));
    ASSERT_NE(zero, nullptr);
    EXPECT_STREQ(zero->labelSTR(), "Zero Gage Settings File:");
    EXPECT_STREQ(zero->string(), "ZeroGage.set");
    for (const char* ident : {"P_POS_1_SETTINGS_FILE", "P_POS_2_SETTINGS_FILE"}) {
      auto* f = dynamic_cast<StrPC*>(app->lookupCell((std::string("APP/P_MISC/") + ident).c_str()));
      ASSERT_NE(f, nullptr) << ident;
      EXPECT_STREQ(f->string(), "") << ident;
      EXPECT_EQ(f->defaultWidth(), 20) << ident;
    }
    auto* dmi = dynamic_cast<NumPC*>(app->lookupCell("APP/P_MISC/P_DMI_AVG"));
    ASSERT_NE(dmi, nullptr);
    EXPECT_STREQ(dmi->labelSTR(), "DMI Averages:");
    EXPECT_EQ(dmi->defaultWidth(), 3);
    EXPECT_EQ(dmi->defaultPrec(), 0);
    app->free();
  }
  startupSettings.diagnosticsEnabled = 0;
}

// The results cells compare the first test areas of their two surfaces (AB, CA, DB); the (T+R)
// profile takes the map's own peak-valley cell; the profiles of test areas 2-4 and, without
// diagnostics, the scan-focus map stay out of the menus.
TEST(FtpApp, TheResultsCellsProfilesAndScanFocusMapAsTheirTablesGiveThem) {
  for (int diag : {0, 1}) {
    SCOPED_TRACE(diag);
    Options options;
    startupSettings.diagnosticsEnabled = diag;
    FTPApp* app = dynamic_cast<FTPApp*>(build("FTPApp"));
    ASSERT_NE(app, nullptr);
    auto cell = [&](const std::string& path) { return dynamic_cast<DataCell*>(app->lookupCell(("APP/" + path).c_str())); };
    const struct {
      const char *ident, *a, *b;
    } pairs[] = {{"D_FTP_Results", "A", "B"}, {"D_FTP_RESULTS_CA", "C", "A"}, {"D_FTP_RESULTS_DB", "D", "B"}};
    for (const auto& p : pairs) {
      SCOPED_TRACE(p.ident);
      auto* r = dynamic_cast<FTPResultsDC*>(cell(p.ident));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->testCellA(), cell(std::string("D_PH_REF_TST_") + p.a + "_MAT/D_PH_TST_MAT_" + p.a + "1"));
      EXPECT_EQ(r->testCellB(), cell(std::string("D_PH_REF_TST_") + p.b + "_MAT/D_PH_TST_MAT_" + p.b + "1"));
      EXPECT_NE(r->testCellA(), nullptr);
    }
    for (const char s : {'A', 'D'}) {
      const std::string tr = std::string("D_PH_REF_TST_") + s + "_MAT";
      auto* profile = dynamic_cast<SlcDC*>(cell(tr + "/D_PH_SLC"));
      ASSERT_NE(profile, nullptr) << tr;
      EXPECT_EQ(profile->matPvDC(), cell(tr)->perform(rt::sel<"TR_peakvalDC">).obj()) << tr;
      for (int n = 1; n <= 4; ++n) {
        auto* p = cell(tr + "/D_PH_TST_MAT_" + s + std::to_string(n) + "/D_PH_SLC");
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(p->menuKey() == 0, n > 1) << s << n;
      }
    }
    DataCell* focus = cell("D_SCAN_FOCUS_DIAG");
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->menuKey() == 0, diag == 0);
    app->free();
  }
  startupSettings.diagnosticsEnabled = 0;
}

// The zero-point cells show the calibration's positions, in inches; none without a gauge record.
TEST(FtpApp, ZeroPointCellsFollowTheCalibration) {
  GaugeWithMaterials g;
  ASSERT_NE(g.app, nullptr);
  g.ftp.zeroPtPos[0] = 1.25;
  g.ftp.zeroPtPos[1] = INFINITY;
  g.app->setFtpControlsToMatchCalFile();
  auto* left = dynamic_cast<NumPC*>(g.app->lookupCell("APP/P_INTF/P_LEFT_ZERO_POINT_POS"));
  auto* right = dynamic_cast<NumPC*>(g.app->lookupCell("APP/P_INTF/P_RIGHT_ZERO_POINT_POS"));
  ASSERT_TRUE(left && right);
  EXPECT_NEAR(left->numberInUnits(14), 1.25, 1e-12);
  EXPECT_NEAR(left->numberInUnits(12), 1.25 * 2.54, 1e-9) << "centimetres";
  EXPECT_FALSE(std::isfinite(right->number()) && right->number() < 1e300);
  g.si.ftp = nullptr;
  g.app->setFtpControlsToMatchCalFile();
  EXPECT_FALSE(std::isfinite(left->number()) && left->number() < 1e300);
  g.si.ftp = &g.ftp;
}

// The zero-point positions belong to the instrument's calibration: an application file read back
// does not bring the ones saved in it (the loaded cells keep having none), while the measure
// positions come back as saved.
TEST(FtpApp, ZeroPointsAreNotReadBackFromAnApplicationFile) {
  TempDir dir;
  const std::string path = dir / "gauge.app";
  const char* cells[] = {"APP/P_INTF/P_LEFT_ZERO_POINT_POS", "APP/P_INTF/P_RIGHT_ZERO_POINT_POS",
                         "APP/P_INTF/P_LEFT_MEAS_POS"};
  {
    Gauge g;
    ASSERT_NE(g.app, nullptr);
    for (const char* cell : cells) {
      auto* c = dynamic_cast<NumPC*>(g.app->lookupCell(cell));
      ASSERT_NE(c, nullptr) << cell;
      c->numberInUnits(1.25, 14);
    }
    auto* cfg = rt::make<AppVwCfg>();
    cfg->client(g.app);
    rt::CharString* e = saveAppTo(g.app, cfg, path.c_str());
    EXPECT_EQ(e, nullptr) << e->str();
    cfg->free();
  }
  App* app = nullptr;
  AppVwCfg* cfg = nullptr;
  rt::CharString* e = loadAppFrom(path.c_str(), &app, &cfg);
  ASSERT_EQ(e, nullptr) << e->str();
  ASSERT_NE(app, nullptr);
  for (const char* cell : cells) {
    auto* c = dynamic_cast<NumPC*>(app->lookupCell(cell));
    ASSERT_NE(c, nullptr) << cell;
    const bool zeroPoint = std::strstr(cell, "ZERO") != nullptr;
    EXPECT_EQ(std::isfinite(c->number()) && c->number() < 1e300, !zeroPoint) << cell;
    if (!zeroPoint) {
      EXPECT_NEAR(c->numberInUnits(14), 1.25, 1e-12) << cell;
    }
  }
  if (cfg) {
    cfg->freeFrontConfigs();
    cfg->free();
  }
  app->free();
}

}  // namespace ftp_app_test
