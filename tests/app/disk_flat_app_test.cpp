// The disk flatness application: its label, the disk speed and its limits, the speed recorded at
// analysis and on a change only while the data are valid, the converters that turn the stored
// axial motion into shown velocity and acceleration at the current speed, and its runout map.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app_build.h"
#include "model/startup/abort_check.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "views/params/num_pc.h"

namespace {

// Builds the disk flatness application afresh for each test and checks it through its cell tree,
// unit converters and data set menu. The fixture finds cells by path and casts them, so a wrong
// path or class shows up as a null that the test asserts on. Speed is the shared thread: the tests
// set it in one parameter cell, then look for its effect in the recorded-speed cell and in what
// the converters return. The remaining tests compare the tree and the menu, order included, with
// tables written out here.
constexpr int32_t kVelocity = 104, kMetresPerSecond = 135, kAcceleration = 105, kMetresPerSecond2 = 155;
constexpr int32_t kCounts = 102, kMetres = 15;

struct DiskFlat : ::testing::Test {
  // Runs once, before the first fixture object exists. That order matters because the app member
  // is built by class name while the fixture is being constructed.
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  App* app = build("DiskFlatApp");
  // A failed build leaves app null, hence the check here and the assertion that opens each test.
  // The abort flag is global, so it is cleared to keep one test's abort from reaching the next.
  ~DiskFlat() override {
    if (app) app->free();
    userAbortFlag = 0;
  }
  // Gives null both when the path finds nothing and when the cell there is not a NumPC, so callers
  // assert on the result before using it.
  NumPC* cell(const char* path) { return dynamic_cast<NumPC*>(app->lookupCell(path)); }
  // The cast is unchecked: the caller must pass a non-null object that really is a UnCvtr.
  double convert(rt::Object* c, double v, int32_t from, int32_t to) {
    return static_cast<UnCvtr*>(c)->convertFromTo(v, from, to);
  }
};

}  // namespace

TEST_F(DiskFlat, SpeedStartsAt3000WithinItsLimits) {
  ASSERT_NE(app, nullptr);
  EXPECT_STREQ(app->labelSTR(), "Disk Flatness Application");
  NumPC* rpm = cell("APP/P_MISC/P_DISK_VELOCITY");
  ASSERT_NE(rpm, nullptr);
  EXPECT_STREQ(rpm->labelSTR(), "Disk Velocity (RPM):");
  EXPECT_EQ(rpm->number(), 3000);
  EXPECT_EQ(rpm->minNumber(), 3000);
  EXPECT_EQ(rpm->maxNumber(), 10000);
  NumPC* shown = cell("APP/A_MISC/A_DISK_VELOCITY");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->readOnly(), 1);
}

TEST_F(DiskFlat, SpeedIsRecordedAtAnalysisAndOnAChangeOnlyWithValidData) {
  ASSERT_NE(app, nullptr);
  NumPC* rpm = cell("APP/P_MISC/P_DISK_VELOCITY");
  NumPC* shown = cell("APP/A_MISC/A_DISK_VELOCITY");
  ASSERT_TRUE(rpm && shown);
  const double before = shown->number();
  // The next step depends on this: a new application holds no valid data, so the change to 5400
  // must leave the shown speed as it was.
  ASSERT_EQ(app->dataValid(), 0);
  rpm->number(5400);
  EXPECT_EQ(shown->number(), before) << "no data to record the speed for";
  app->perform(rt::sel<"analyze">);
  EXPECT_EQ(shown->number(), 5400);
}

TEST_F(DiskFlat, ConvertersReadTheSpeedAtEveryConversion) {
  ASSERT_NE(app, nullptr);
  rt::Object* vel = app->velocityUnitsConverter();
  rt::Object* acc = app->accelerationUnitsConverter();
  ASSERT_TRUE(vel && acc);
  EXPECT_STREQ(vel->name(), "VelUnCvtr");
  EXPECT_STREQ(acc->name(), "AccUnCvtr");
  // The height converter's own scale for one count is used in the expected values, so they hold
  // whatever that scale is.
  const double metresPerCount = convert(app->units().heightUnitsConverter(), 1, kCounts, kMetres);
  ASSERT_GT(metresPerCount, 0);
  NumPC* rpm = cell("APP/P_MISC/P_DISK_VELOCITY");
  // The same two converter objects serve all three speeds, so one that kept the speed from an
  // earlier conversion would fail on the second pass.
  for (double speed : {3000.0, 5400.0, 10000.0}) {
    SCOPED_TRACE(speed);
    rpm->number(speed);
    // Revolutions per minute to radians per second: 3000 RPM gives about 314.16, and 10000 gives
    // about 1047.2.
    const double omega = 2 * std::numbers::pi * speed / 60;
    // The stored velocity is four times dz/dtheta: shown as omega dz/dtheta.
    EXPECT_NEAR(convert(vel, 400, kVelocity, kMetresPerSecond), omega * 100 * metresPerCount,
                1e-9 * omega * 100 * metresPerCount);
    // Unlike the velocity, the stored acceleration carries no factor of four: 100 stays 100 counts
    // and is multiplied by omega squared, about 98696 at 3000 RPM. The tolerance is relative, one
    // part in 1e9.
    EXPECT_NEAR(convert(acc, 100, kAcceleration, kMetresPerSecond2), omega * omega * 100 * metresPerCount,
                1e-9 * omega * omega * 100 * metresPerCount);
  }
}

TEST_F(DiskFlat, RunoutMapReadsTheConnectedPhaseMap) {
  ASSERT_NE(app, nullptr);
  DataCell* runout = nullptr;
  // Looks through the application's direct children only. With no child list the loop does not
  // run, and runout stays null for the assertion below.
  for (uint32_t i = 0; app->children() && i < app->children()->size(); ++i) {
    auto* c = static_cast<DataCell*>(app->children()->at(int(i)));
    if (std::string_view(c->identSTR()) == "D_DK_FL_MAT_1") runout = c;
  }
  ASSERT_NE(runout, nullptr);
  EXPECT_STREQ(runout->labelSTR(), "Runout Map");
  EXPECT_EQ(runout->dataSelector(), rt::sel<"cnmatPtr">);
  ASSERT_TRUE(runout->children());
  bool profile = false;
  for (uint32_t i = 0; i < runout->children()->size(); ++i) {
    auto* c = static_cast<DataCell*>(runout->children()->at(int(i)));
    // The label picks the child and the identifier decides the result, so profile stays false if
    // the label is absent or belongs to a cell with another identifier.
    if (std::string_view(c->labelSTR()) == "Runout Profile") profile = std::string_view(c->identSTR()) == "D_PH_SLC";
  }
  EXPECT_TRUE(profile);
}

TEST_F(DiskFlat, EighteenDataCellsHangAsTheTreeSays) {
  ASSERT_NE(app, nullptr);
  // Row order counts: each parent comes before its children, and the labels are later compared in
  // sequence with the application's own list.
  struct Row {
    const char* path;
    const char* label;
  } const rows[] = {
      {"APP/D_IY_MAT", "Intensity Map"},
      {"APP/D_IY_MAT/D_IY_SLC", "Intensity Profile"},
      {"APP/D_DK_FL_MAT_1", "Runout Map"},
      {"APP/D_DK_FL_MAT_1/D_PH_SLC", "Runout Profile"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2", "Runout Map (Masked)"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_PH_SLC", "Runout Profile (Masked)"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_SLP_MAT", "Axial Slope Map"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_SLP_MAT/D_AXL_SLP_SLC", "Axial Slope Profile"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_VEL_MAT", "Axial Velocity Map"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_VEL_MAT/D_AXL_VEL_SLC", "Axial Velocity Profile"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_VEL_MAG_MAT", "Axial Velocity Mag Map"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_VEL_MAG_MAT/D_AXL_VEL_MAG_SLC", "Axial Velocity Mag Profile"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_ACC_MAT", "Axial Accel Map"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_ACC_MAT/D_AXL_ACC_SLC", "Axial Accel Profile"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_ACC_MAG_MAT", "Axial Accel Mag Map"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_AXL_ACC_MAG_MAT/D_AXL_ACC_MAG_SLC", "Axial Accel Mag Profile"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_RDL_SLP_MAT", "Radial Slope Map"},
      {"APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_RDL_SLP_MAT/D_RDL_SLP_SLC", "Radial Slope Profile"},
  };
  std::vector<std::string> expected, listed;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    auto* c = dynamic_cast<DataCell*>(app->lookupCell(r.path));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->labelSTR(), r.label);
    expected.push_back(r.label);
  }
  // Every application lists itself first and its process cell last; between them, nothing
  // inherited.
  for (uint32_t i = 0; i < app->datasets()->size(); ++i) {
    auto* c = static_cast<DataCell*>(app->datasets()->at(int(i)));
    // The application and its process cell are skipped by identity, not by position or label. Any
    // other extra cell would add a label and break the comparison.
    if (c != app && c != app->processDC()) listed.push_back(c->labelSTR());
  }
  EXPECT_EQ(listed, expected) << "the data cells are exactly the tree's maps and profiles";
  // The slope converter serves the masked map; the acceleration maps ask the application.
  ASSERT_NE(app->units().slopeUnitsConverter(), nullptr);
  EXPECT_STREQ(app->units().slopeUnitsConverter()->name(), "SlUnCvtr");
}

TEST_F(DiskFlat, DataSetMenuNestsTheMaskedRunoutEntries) {
  ASSERT_NE(app, nullptr);
  // The selector and receiver passed here are what the finished menu entries should carry; the
  // checks below look for showData: on the Map entry.
  auto* menus = app->perform(rt::sel<"dataSetMenuCltnWithSelector:receiver:">, rt::sel<"showData:">, app)
                    .as<rt::OrdCltn>();
  ASSERT_NE(menus, nullptr);
  std::vector<std::string> labels;
  for (uint32_t i = 0; i < menus->size(); ++i) labels.push_back(static_cast<Menu1*>(menus->at(int(i)))->str());
  EXPECT_EQ(labels, (std::vector<std::string>{"Intensity", "Runout (Masked) ...", "Runout"}));
  auto* masked = static_cast<Menu1*>(menus->at(1));
  // Itself a choice, with the receiver as its data object.
  EXPECT_EQ(masked->selector(), rt::sel<"menuSelection:">);
  // The submenu's own data object is the application, whereas the entries inside it point at the
  // data cells they show.
  EXPECT_EQ(masked->dataObject(), app);
  std::vector<std::string> entries;
  for (uint32_t i = 0; i < masked->children()->size(); ++i) entries.push_back(static_cast<Menu*>(masked->children()->at(int(i)))->str());
  EXPECT_EQ(entries, (std::vector<std::string>{"Map", "Profile", "Axial Slope", "Axial Velocity", "Axial Velocity Mag",
                                               "Axial Accel", "Axial Accel Mag", "Radial Slope"}));
  auto* mapEntry = static_cast<Menu1*>(masked->children()->at(0));
  EXPECT_EQ(mapEntry->selector(), rt::sel<"showData:">);
  EXPECT_EQ(mapEntry->dataObject(), app->lookupCell("APP/D_DK_FL_MAT_1/D_DK_FL_MAT2"));
  // Index 7 is the eighth entry, Radial Slope. It is itself a submenu of two, whose second item
  // must lead to the profile cell beneath the radial slope map.
  auto* radial = static_cast<Menu*>(masked->children()->at(7));
  ASSERT_EQ(radial->children()->size(), 2u);
  EXPECT_EQ(static_cast<Menu1*>(radial->children()->at(1))->dataObject(),
            app->lookupCell("APP/D_DK_FL_MAT_1/D_DK_FL_MAT2/D_RDL_SLP_MAT/D_RDL_SLP_SLC"));
  // The test disposes of the menus it asked for. The contents go first, while the collection can
  // still reach them; masked, mapEntry and radial must not be used after this.
  menus->freeContents();
  menus->free();
}
