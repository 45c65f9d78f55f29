// The Peralux application as the program builds it: its label, system type and features, its two
// data sets' cells and menus against the golden listings, and the accessors of its two slots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_build.h"
#include "applications/app_families.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "model/cells/data_cell.h"
#include "runtime/ord_cltn.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/num_dc.h"
#include "runtime/char_string.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "toolkit/controls/menu.h"

namespace {

struct Peralux {
  Options options;
  PeraluxApp* app = nullptr;
  Peralux() { app = dynamic_cast<PeraluxApp*>(build("PeraluxApp")); }
  ~Peralux() {
    if (app) app->free();
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The data cells of the listing (the "D" lines) below the application, without its own family's.
std::string data_cells(const std::string& dump) {
  std::istringstream in(dump);
  std::string line, out;
  while (std::getline(in, line)) {
    // The third column is the label; every one of the two data sets' cells names its side first.
    const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    const std::string label = b == std::string::npos ? "" : line.substr(b + 1, 8);
    const bool ours = label.rfind("Catseye ", 0) == 0 || label.rfind("Confocal", 0) == 0;
    if (ours) out += line + "\n";
  }
  return out;
}

void menu_lines(rt::Object* o, int depth, std::string* out) {
  auto* m = dynamic_cast<Menu*>(o);
  if (!m) return;
  std::string line(size_t(2 * depth), ' ');
  line += m->str();
  line += "\t";
  line += m->selector().name();
  if (auto* m1 = dynamic_cast<Menu1*>(m)) {
    auto* cell = dynamic_cast<DataCell*>(m1->dataObject());
    line += "\t";
    line += cell ? cell->labelSTR() : m1->dataObject() ? "(receiver)" : "-";
  }
  *out += line + "\n";
  if (rt::OrdCltn* kids = m->children())
    for (uint32_t i = 0; i < kids->size(); ++i) menu_lines(kids->at(int(i)), depth + 1, out);
}

void golden(const std::string& got, const char* name) {
  const std::string file = std::string(TS_TEST_DATA) + "/app/peralux/" + name;
  if (std::getenv("TS_WRITE_PERALUX_GOLDEN")) std::ofstream(file) << got;
  EXPECT_EQ(got, read_file(file)) << file;
}

}  // namespace

TEST(PeraluxApp, LabelSystemAndFeatures) {
  Peralux p;
  ASSERT_NE(p.app, nullptr);
  EXPECT_STREQ(p.app->labelSTR(), "Peralux Application");
  EXPECT_EQ(p.app->systemType(), 17);
  EXPECT_EQ(p.app->supportsMultiData(), 1);
  auto* rec = static_cast<const int32_t*>(rt::class_named("PeraluxApp")->perform(rt::sel<"appFeaturesPtr">).ptr());
  std::vector<int> set;
  for (int i = 0; i < 40; ++i)
    if (rec[i]) set.push_back(i);
  EXPECT_EQ(set, (std::vector<int>{1, 4, 5, 7, 8, 10, 12, 13, 14, 15, 17, 19, 20, 23, 24}));
}

// 33 cells in creation order, the confocal side without its ISO cell, one slope converter a side
// whose client is that side's surface/wavefront map; the golden listing holds the whole tree.
TEST(PeraluxApp, TreeOfBothDataSets) {
  Peralux p;
  ASSERT_NE(p.app, nullptr);
  const std::string dump = cell_tree_dump(p.app);
  const std::string ours = data_cells(dump);
  size_t lines = 0;
  for (char c : ours) lines += c == '\n';
  EXPECT_EQ(lines, 33u) << ours;
  golden(ours, "tree.txt");
  struct Cell {
    const char* path;
    const char* label;
  } cells[] = {
      {"APP/D_CATSEYE_IY_MAT", "Catseye Intensity Map"},
      {"APP/D_CATSEYE_IY_MAT/D_IY_SLC", "Catseye Intensity Profile"},
      {"APP/D_CATSEYE_PH_TST_MAT/D_SLPY_MAT/D_SLP_SLC", "Catseye Slope Y Profile"},
      {"APP/D_CATSEYE_PH_TST_MAT/D_MTF_MAT/D_MTF_SLC", "Catseye MTF Profile"},
      {"APP/D_CATSEYE_ISO", "Catseye ISO 10110-5"},
      {"APP/D_CONFOCAL_PH_TST_MAT/D_SPECT_MAT/D_SPECT_SLC", "Confocal Spectrum Profile"},
      {"APP/D_CONFOCAL_IY_MAT", "Confocal Intensity Map"},
  };
  for (const Cell& c : cells) {
    auto* cell = dynamic_cast<DataCell*>(p.app->lookupCell(c.path));
    ASSERT_NE(cell, nullptr) << c.path;
    EXPECT_STREQ(cell->labelSTR(), c.label) << c.path;
  }
  EXPECT_EQ(p.app->confocalIso(), nullptr);
  EXPECT_NE(p.app->catseyeIso(), nullptr);
  ASSERT_NE(p.app->slopeConverter(0), nullptr);
  ASSERT_NE(p.app->slopeConverter(1), nullptr);
  EXPECT_NE(p.app->slopeConverter(0), p.app->slopeConverter(1));
  // The confocal map relates itself to the cat's-eye map.
  EXPECT_TRUE(p.app->surfaceMap(0)->isMemberOf(rt::class_named("ConfocalDC")));
  EXPECT_TRUE(p.app->surfaceMap(1)->isMemberOf(rt::class_named("CatseyeDC")));
  // The radius results are lengths shown through the application's linear converter.
  rt::Object* linear = p.app->units().linearUnitsConverter();
  ASSERT_NE(linear, nullptr);
  for (const char* group :
       {"APP/D_CONFOCAL_PH_TST_MAT/D_RADIUS_CURVATURE", "APP/D_CATSEYE_PH_TST_MAT/D_CATSEYE_NULL_ERROR"}) {
    auto* g = dynamic_cast<DataCell*>(p.app->lookupCell(group));
    ASSERT_NE(g, nullptr) << group;
    ASSERT_NE(g->children(), nullptr) << group;
    ASSERT_GT(g->children()->size(), 0u) << group;
    for (uint32_t i = 0; i < g->children()->size(); ++i) {
      auto* r = dynamic_cast<NumDC*>(g->children()->at(int(i)));
      ASSERT_NE(r, nullptr) << group << " " << i;
      EXPECT_EQ(r->unitsConverter(), linear) << r->identSTR();
    }
  }
}

// Two entries, confocal first, nested as the golden listing shows; every leaf sends the caller's
// operation for its cell.
TEST(PeraluxApp, DataSetMenus) {
  Peralux p;
  ASSERT_NE(p.app, nullptr);
  rt::Object* receiver = p.app;
  rt::Value v = p.app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"openWindow:">, receiver);
  auto* list = dynamic_cast<rt::OrdCltn*>(v.obj());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  std::string got;
  for (uint32_t i = 0; i < list->size(); ++i) menu_lines(list->at(int(i)), 0, &got);
  golden(got, "menus.txt");
  for (uint32_t i = 0; i < list->size(); ++i) list->at(int(i))->free();
  list->free();
}

// Before a measurement nothing is valid; a slot holding data is marked valid, and one whose data
// are gone is marked invalid again (an old measurement never shows as current).
TEST(PeraluxApp, SlotsAndTheirFlags) {
  Peralux p;
  ASSERT_NE(p.app, nullptr);
  EXPECT_EQ(p.app->catseyeDataValid(), 0);
  EXPECT_EQ(p.app->confocalDataValid(), 0);
  EXPECT_EQ(p.app->catseyeAcDataValid(), 0);
  EXPECT_EQ(static_cast<datamat*>(p.app->catseyeDatamatPtr())->matrix, nullptr);
  EXPECT_EQ(p.app->perform(rt::sel<"intensDataCell">).obj(), nullptr);
  EXPECT_EQ(p.app->catseyeSegmentingDone(), 0);
  EXPECT_EQ(p.app->confocalSegmentingDone(), 0);
  const windowInfo w{4, 2, 8, 6};
  ASSERT_EQ(dm_resize_data(p.app->cnmatPtr(1), &w, 0), 0);
  ASSERT_EQ(dm_resize_data(p.app->cnmatPtr(0), &w, 0), 0);
  p.app->setDataMatsValid();
  EXPECT_EQ(p.app->catseyeDataValid(), 1);
  EXPECT_EQ(p.app->confocalDataValid(), 1);
  EXPECT_EQ(p.app->catseyeAcDataValid(), 0);
  EXPECT_EQ(static_cast<windowInfo*>(p.app->catseyeWindowInfoPtr())->x, 4);
  EXPECT_EQ(p.app->catseyeDatamatPtr(), p.app->cnmatPtr(1));
  EXPECT_EQ(p.app->confocalDatamatPtr(), p.app->cnmatPtr(0));
  EXPECT_EQ(p.app->confocalDfattrPtr(), p.app->dfattrPtr());
  EXPECT_EQ(p.app->catseyeDfattrPtr(), static_cast<dfAttr**>(p.app->measurement().getDfAttrPtrArrayAddr())[1]);
  p.app->freeUnneededDataMats();
  EXPECT_EQ(p.app->cnmatPtr(1)->matrix, nullptr);
  EXPECT_NE(p.app->cnmatPtr(0)->matrix, nullptr);
  p.app->setDataMatsValid();
  EXPECT_EQ(p.app->catseyeDataValid(), 0);
  EXPECT_EQ(p.app->confocalDataValid(), 1);
}

// Every slot to the last (9) is marked by what it holds and released from the second on; the
// diagnostic maps are marked only in the special diagnostics mode.
TEST(PeraluxApp, LastSlotAndDiagnosticMaps) {
  Peralux p;
  ASSERT_NE(p.app, nullptr);
  const windowInfo w{0, 0, 4, 4};
  ASSERT_EQ(dm_resize_data(p.app->cnmatPtr(9), &w, 0), 0);
  p.app->setDataMatsValid();
  EXPECT_EQ(p.app->cnMatValid(9), 1);
  p.app->freeUnneededDataMats();
  EXPECT_EQ(p.app->cnmatPtr(9)->matrix, nullptr);
  EXPECT_EQ(p.app->cnMatValid(9), 0);
  AppMeasurement& m = p.app->measurement();
  for (void* map : {m.modMatPtr(), m.scanFocusIntenMatPtr()})
    ASSERT_EQ(dm_resize_data(static_cast<datamat*>(map), &w, 0), 0);
  const int32_t saved = startupSettings.diagnosticsEnabled;
  startupSettings.diagnosticsEnabled = 0;
  p.app->setDiagnosticDataMatsValid();
  EXPECT_EQ(m.modDataValid(), 0);
  EXPECT_EQ(m.scanFocusIntenMatValid(), 0);
  startupSettings.diagnosticsEnabled = 1;
  p.app->setDiagnosticDataMatsValid();
  EXPECT_EQ(m.modDataValid(), 1);
  EXPECT_EQ(m.scanFocusIntenMatValid(), 1);
  EXPECT_EQ(m.stdDevDataValid(), 0) << "no matrix, no mark";
  startupSettings.diagnosticsEnabled = saved;
}

// The largest acquisition: the camera's pixels times one more than the frames skipped.
TEST(PeraluxApp, MaxAcqSizeFollowsTheGrabSkip) {
  Peralux p;
  ASSERT_NE(p.app, nullptr);
  sysInfo* si = new sysInfo{};
  for (int skip : {0, 1, 3}) {
    si->grab_skip = int8_t(skip);
    EXPECT_EQ(p.app->getMaxAcqSize(si, 640 * 480), 640 * 480 * (skip + 1));
  }
  delete si;
}

// A binary save holds every valid data set, confocal first, each with its own header, as an
// outside reader walks the file; a single-data format refuses two data sets.
TEST(PeraluxApp, SaveWritesBothDataSets) {
  Peralux p;
  ASSERT_NE(p.app, nullptr);
  TempDir dir;
  auto** attrs = static_cast<dfAttr**>(p.app->measurement().getDfAttrPtrArrayAddr());
  const windowInfo w{0, 0, 6, 4};
  auto fill = [&](int slot, int32_t base, const char* comment) {
    datamat* m = p.app->cnmatPtr(slot);
    ASSERT_EQ(dm_resize_data(m, &w, 0), 0);
    for (int i = 0; i < 24; ++i) m->matrix[i] = base + i;
    std::snprintf(attrs[slot]->comment, sizeof attrs[slot]->comment, "%s", comment);
  };
  // Refused before anything is written: no data, then no file name, then a format that holds no
  // map (3) or that is not one of the six.
  auto refusal = [&](const char* name, int type) {
    rt::CharString* r = p.app->saveDataToAsWith(name, int8_t(type), 0);
    std::string text = r ? r->str() : "(saved)";
    if (r) r->free();
    return text;
  };
  const std::string somewhere = dir.path() + "/x.dat";
  EXPECT_EQ(refusal(somewhere.c_str(), 2), " There is no data to save. ");
  fill(0, 100, "confocal side");
  p.app->setDataMatsValid();
  EXPECT_EQ(refusal("", 2), " Internal error ");
  for (int type : {3, 19, 21}) EXPECT_EQ(refusal(somewhere.c_str(), type), " Unsupported data format. ") << type;
  const std::string one = dir.path() + "/one.dat", two = dir.path() + "/two.dat";
  p.app->setDataMatsValid();
  rt::CharString* r = p.app->saveDataTo(one.c_str());
  EXPECT_EQ(r, nullptr) << (r ? r->str() : "");
  fill(1, 5000, "catseye side");
  p.app->setDataMatsValid();
  r = p.app->saveDataToAsWith(two.c_str(), 2, 0);
  EXPECT_EQ(r, nullptr) << (r ? r->str() : "");
  const std::string reader = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py ";
  // surface type, width, height, sum of the valid values, intensity bytes, comment
  const int sum0 = 24 * 100 + 276, sum1 = 24 * 5000 + 276;
  EXPECT_EQ(run_shell(reader + one), "0 6 4 " + std::to_string(sum0) + " 0 confocal side\n");
  EXPECT_EQ(run_shell(reader + two), "0 6 4 " + std::to_string(sum0) + " 0 confocal side\n0 6 4 " +
                                         std::to_string(sum1) + " 0 catseye side\n");
  r = p.app->saveDataToAsWith((dir.path() + "/two.txt").c_str(), 15, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->str(), messageText(249));
  r->free();
  // The automatic save in a single-data format stops with the two-line message.
  if (auto* type = dynamic_cast<SelPC*>(p.app->ownCell("P_AUTO_SAVE_DATA_TYPE"))) {
    type->selectionKey(15);
    userAbortFlag = 0;
    p.app->autoSaveData();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_STREQ(p.app->errorMessageSTR(), " Auto save data failed. \n Auto save data type must be binary. ");
    userAbortFlag = 0;
  }
}

// The system error file's name names a file of the calibration directory: a name that climbs out
// of it or reaches into another directory is refused before anything is read.
TEST(PeraluxApp, SystemErrorFileNameStaysInItsDirectory) {
  Peralux p;
  ASSERT_NE(p.app, nullptr);
  auto* cell = dynamic_cast<StrPC*>(p.app->ownCell("P_SYS_ERR_FILE"));
  ASSERT_NE(cell, nullptr);
  for (const char* name : {"../syserr.dat", "sub/syserr.dat", "..", "a\\b.dat"}) {
    cell->string(name);
    rt::CharString* r = p.app->setSysErrMat(nullptr, nullptr);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(std::string(r->str()).rfind(" Cannot read system error file " + std::string(name) + " \n", 0), 0u)
        << r->str();
    r->free();
    EXPECT_EQ(p.app->sysErrMat(), nullptr);
  }
}
