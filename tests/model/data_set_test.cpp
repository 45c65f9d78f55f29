// Data sets: their menus and saving through the data-file writers and the file manager.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "cell_tree_fixture.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "model/startup/error_text.h"
#include "support/capture_printf.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "toolkit/controls/menu.h"

namespace data_set_test {

namespace {

bool exists(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}

// A 100 x 50 map of the application, with data only in the given rectangle.
void fill_map(App* app, int x0, int y0, int w, int h) {
  datamat& m = app->map();
  windowInfo win{0, 0, 100, 50};
  ASSERT_EQ(dm_resize_data(&m, &win, 0), 0);
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 100; ++c)
      m.matrix[r * 100 + c] = (c >= x0 && c < x0 + w && r >= y0 && r < y0 + h) ? r * 7 + c : kNoData;
  app->markDataValid(1);
  app->dfattrPtr()->lateral_res = 1e-5f;
}

std::string text(rt::CharString* s) {
  std::string t = s ? s->str() : "(nil)";
  if (s) s->free();
  return t;
}

}  // namespace

TEST(DataSet, MenusOfferTheCellsByKey) {
  CellTree t;
  rt::Sel op = rt::intern("dataSetChosen:");
  auto* entry = static_cast<Menu1*>(t.app->menuWithSelectorReceiver(op, t.files));
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->str(), "Test App");
  EXPECT_EQ(entry->dataObject(), t.app);
  EXPECT_EQ(entry->receiver(), t.files);
  EXPECT_EQ(entry->selector(), op);
  // The sub set has no window of its own to open: its entry is left out.
  EXPECT_TRUE(entry->children() == nullptr || entry->children()->size() == 0u);
  entry->free();

  rt::OrdCltn* results = t.app->menuCltnSelectorReceiver(3, op, t.files);
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ(static_cast<Menu1*>(results->at(0))->dataObject(), t.pv);
  results->freeContents()->free();
  EXPECT_EQ(t.app->menuCltnSelectorReceiver(7, op, t.files), nullptr);

  t.zAngles->menuKey(0);
  rt::OrdCltn* params = t.app->paramMenuCltnWithSelectorReceiver(op, t.files);
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(params->size(), 1u);
  EXPECT_STREQ(static_cast<Menu1*>(params->at(0))->str(), "Comment:");
  params->freeContents()->free();
  rt::OrdCltn* buttons = t.app->actuatorMenuCltnWithSelectorReceiver(op, t.files);
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->size(), 1u);
  buttons->freeContents()->free();
  EXPECT_EQ(t.pv->menuKey(), 3);
  EXPECT_EQ(t.sub->attribMenuCltnWithSelectorReceiver(op, t.files), nullptr);
}

TEST(DataSet, SavingRefusals) {
  CellTree t;
  TempDir dir;
  EXPECT_EQ(text(t.app->saveDataTo(nullptr)), " There is no data to save. ");
  fill_map(t.app, 0, 0, 100, 50);
  EXPECT_EQ(text(t.app->saveDataTo("")), " Internal error ");
  EXPECT_EQ(text(t.app->saveDataToAsWith((dir / "a.x").c_str(), 99, 0)), " Unsupported data format. ");
  EXPECT_EQ(t.app->getLastDataFilePath(), nullptr);
  // Only the low 8 bits name the format in the first check: 2 + 256 passes it, the writer
  // refuses it, and the path is remembered as for any code that reached the writer.
  std::string high = dir / "b.x";
  EXPECT_EQ(text(t.app->saveDataToAsWith(high.c_str(), 2 + 256, 0)), " Unsupported data format. ");
  ASSERT_NE(t.app->getLastDataFilePath(), nullptr);
  EXPECT_STREQ(t.app->getLastDataFilePath()->str(), high.c_str());
  EXPECT_FALSE(exists(high));
  t.app->setLastDataFilePathSTR("");

  // A data set that has no map of its own cannot save.
  auto* plain = static_cast<DataSet*>(DataSet::masterModelNew(DataSet::staticClass(), t.app));
  plain->identSTR("D_PLAIN");
  t.app->addChild(plain);
  EXPECT_EQ(text(plain->saveDataTo((dir / "p.dat").c_str())), " Feature is not implemented. ");

  // Several data sets go only into the binary format.
  datamat maps[2] = {t.app->map(), t.app->map()};
  dfAttr attrs[2] = {*t.app->dfattrPtr(), *t.app->dfattrPtr()};
  std::string two = dir / "two.asc";
  EXPECT_EQ(text(t.app->saveDataToRecordsAsWith(two.c_str(), attrs, nullptr, maps, 0, 15, 0, 2)),
            " Cannot save multiple data to single file in format other than binary. ");
  EXPECT_FALSE(exists(two));
  EXPECT_EQ(t.app->getLastDataFilePath(), nullptr);
  EXPECT_EQ(text(t.app->saveDataToRecordsAsWith(two.c_str(), attrs, nullptr, nullptr, 0, 2, 0, 1)),
            " There is no data to save. ");
  EXPECT_EQ(text(t.app->saveDataToRecordsAsWith(two.c_str(), attrs, nullptr, maps, 0, 2, 0, 11)),
            " Internal error ");

  // A format the writers do not know, given to the records' form, is remembered as the next
  // default name all the same (only the refusals before any writer is chosen remember nothing).
  std::string odd = dir / "odd.x";
  EXPECT_EQ(text(t.app->saveDataToRecordsAsWith(odd.c_str(), attrs, nullptr, maps, 0, 99, 0, 1)),
            " Unsupported data format. ");
  EXPECT_FALSE(exists(odd));
  ASSERT_NE(t.app->getLastDataFilePath(), nullptr);
  EXPECT_STREQ(t.app->getLastDataFilePath()->str(), odd.c_str());

  t.app->setLastDataFilePathSTR("");
  EXPECT_EQ(t.app->getLastDataFilePath(), nullptr);
}

// A writer's library error reaches the user as its message alone, and the log names the error:
// a grid file asked for without a map is refused by its writer as an internal error.
TEST(DataSet, AWritersLibraryErrorIsShownByItsMessageAndLoggedByName) {
  CellTree t;
  TempDir dir;
  fill_map(t.app, 0, 0, 100, 50);
  std::string grid = dir / "no_map.cvg";
  CapturePrintf log;
  EXPECT_EQ(text(t.app->saveDataToRecordsAsWith(grid.c_str(), t.app->dfattrPtr(), t.app->acmatPtr(), nullptr, 0, 16,
                                                0, 1)),
            " Internal error ");
  EXPECT_NE(log.text().find(" Internal error \nTidebase: ERR_INVALID_PARAM\n"), std::string::npos) << log.text();
  EXPECT_FALSE(exists(grid));
}

// The count of data sets is taken from 0 to 10, and more than one only into the binary format:
// each edge just inside and just outside.
TEST(DataSet, DataSetCountEdges) {
  CellTree t;
  TempDir dir;
  fill_map(t.app, 0, 0, 100, 50);
  std::vector<datamat> maps(11, t.app->map());
  std::vector<dfAttr> attrs(11, *t.app->dfattrPtr());
  struct Case {
    int32_t count, code;
    const char* answer;
  };
  const Case cases[] = {
      {-1, 2, " Internal error "},
      {10, 2, "(nil)"},
      {11, 2, " Internal error "},
      {11, 15, " Internal error "},
      {1, 15, "(nil)"},
      {2, 15, " Cannot save multiple data to single file in format other than binary. "},
  };
  for (const Case& c : cases) {
    std::string path = dir / ("n" + std::to_string(c.count) + "_" + std::to_string(c.code));
    EXPECT_EQ(text(t.app->saveDataToRecordsAsWith(path.c_str(), attrs.data(), nullptr, maps.data(), 0, c.code,
                                                  0, c.count)),
              c.answer)
        << c.count << " " << c.code;
    EXPECT_EQ(exists(path), std::string(c.answer) == "(nil)") << c.count << " " << c.code;
  }
}

TEST(DataSet, BinarySaveThroughTheFileManagerReadsBack) {
  CellTree t;
  TempDir dir;
  t.app->saveData();
  EXPECT_EQ(t.app->errorNum(), 794);
  EXPECT_EQ(t.files->calls(), 0);

  fill_map(t.app, 10, 5, 30, 20);
  std::string path = dir / "first.dat";
  t.files->nextPath(path.c_str());
  if (!programVersion.branch) readProgramVersion();
  const int16_t saved[3] = {programVersion.major, programVersion.minor, programVersion.bug};
  programVersion.major = 4;
  programVersion.minor = 7;
  programVersion.bug = 2;
  t.app->saveData();
  programVersion.major = saved[0];
  programVersion.minor = saved[1];
  programVersion.bug = saved[2];
  EXPECT_EQ(t.files->calls(), 1);
  EXPECT_EQ(t.files->lastType(), 2);
  EXPECT_EQ(t.files->lastMessage(), "");
  ASSERT_NE(t.app->getLastDataFilePath(), nullptr);
  EXPECT_STREQ(t.app->getLastDataFilePath()->str(), path.c_str());

  swinfo sw{};
  dfAttr attr{};
  acmat ac;
  datamat back;
  dm_init_ac(&ac);
  dm_init_data(&back);
  ASSERT_EQ(df_read_data_file(path.c_str(), &sw, &attr, &ac, &back), 0);
  EXPECT_EQ(sw.type, 1);
  // The program's version, major, minor and fix level in that order, and a build stamp such
  // as "Jan  2 2027 21:51:38".
  EXPECT_EQ(sw.vers.maj, 4);
  EXPECT_EQ(sw.vers.min, 7);
  EXPECT_EQ(sw.vers.bug, 2);
  EXPECT_TRUE(std::regex_match(sw.date, std::regex("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << sw.date;
  EXPECT_EQ(ac.matrix, nullptr);  // the acquisition data was not valid
  ASSERT_NE(back.matrix, nullptr);
  EXPECT_EQ(back.window.width, 100);
  EXPECT_EQ(back.matrix[10 * 100 + 20], 10 * 7 + 20);
  dm_free_ac(&ac);
  dm_free_data(&back);

  // Loading goes the same way.
  t.app->markDataValid(0);
  t.app->loadData();
  EXPECT_EQ(t.files->lastMessage(), "");
  EXPECT_EQ(t.app->dataValid(), 1);
  EXPECT_EQ(t.app->map().matrix[10 * 100 + 20], 10 * 7 + 20);
}

TEST(DataSet, OtherFormats) {
  CellTree t;
  TempDir dir;
  fill_map(t.app, 0, 0, 100, 50);
  for (int code : {15, 16, 17, 20}) {
    std::string p = dir / ("f" + std::to_string(code));
    EXPECT_EQ(text(t.app->saveDataToAsWith(p.c_str(), code, 0)), "(nil)") << code;
    EXPECT_TRUE(exists(p)) << code;
    EXPECT_STREQ(t.app->getLastDataFilePath()->str(), p.c_str());
  }
}

TEST(DataSet, AZemaxGridIsWrittenFromACroppedCopy) {
  CellTree t;
  TempDir dir;
  fill_map(t.app, 0, 0, 100, 50);
  std::string p = dir / "grid.zxg";
  EXPECT_EQ(text(t.app->saveDataToAsWith(p.c_str(), 18, 5)), "(nil)");
  std::string file = TempDir::read(p);
  EXPECT_EQ(file.substr(0, 4), "7 5 ") << file.substr(0, 40);  // columns w + 2, rows 2 * 50 / 100 made odd, + 2
  EXPECT_STREQ(t.app->getLastDataFilePath()->str(), p.c_str());

  for (int w : {4, -1, 101})
    EXPECT_EQ(text(t.app->saveDataToAsWith((dir / "bad.zxg").c_str(), 18, w)), " Invalid sag grid width. ") << w;
  EXPECT_FALSE(exists(dir / "bad.zxg"));
  // A grid of w + 2 columns may be as wide as the data, not wider: 99 columns of data take
  // w = 97 (rows 97 * 49 / 99 = 48, made odd 49, + 2) but not w = 99.
  {
    CellTree u;
    fill_map(u.app, 0, 0, 99, 49);
    std::string q = dir / "edge.zxg";
    EXPECT_EQ(text(u.app->saveDataToAsWith(q.c_str(), 18, 97)), "(nil)");
    EXPECT_EQ(TempDir::read(q).substr(0, 6), "99 51 ");
    EXPECT_EQ(text(u.app->saveDataToAsWith((dir / "wide.zxg").c_str(), 18, 99)), " Invalid sag grid width. ");
    EXPECT_FALSE(exists(dir / "wide.zxg"));
  }

  // Data in a part of the map: the grid comes from the part, the live map keeps its window.
  fill_map(t.app, 20, 10, 40, 20);
  EXPECT_EQ(text(t.app->saveDataToAsWith(p.c_str(), 18, 9)), "(nil)");
  EXPECT_EQ(TempDir::read(p).substr(0, 5), "11 7 ");
  EXPECT_EQ(t.app->map().window.x, 0);
  EXPECT_EQ(t.app->map().window.width, 100);
  EXPECT_EQ(t.app->map().window.height, 50);
  t.app->markDataValid(0);
  EXPECT_EQ(text(t.app->saveDataToRecordsAsWith(p.c_str(), t.app->dfattrPtr(), nullptr, &t.app->map(), 0, 18, 5, 1)),
            " There is no data to save. ");
}

// A script run marks the results below for recomputing, but not a data set below (it keeps its
// own data), and answers the runner's message or nil.
TEST(DataSet, RunningAScriptMarksTheResultsStale) {
  CellTree t;
  DataSet::ScriptRunner saved = DataSet::scriptRunner;
  static std::string ran;
  DataSet::scriptRunner = [](rt::Object*, const char* path, char* error, int size) {
    ran = path;
    if (ran == "bad.tqs") snprintf(error, size_t(size), " Script failed. ");
    return ran == "bad.tqs" ? 1 : 0;
  };
  EXPECT_EQ(text(t.app->runScript("good.tqs")), "(nil)");
  EXPECT_EQ(ran, "good.tqs");
  EXPECT_EQ(t.pv->dataStale(), 1);
  EXPECT_EQ(t.detail->dataStale(), 1);
  EXPECT_EQ(t.sub->dataStale(), 0);
  EXPECT_EQ(t.rms->dataStale(), 0);
  EXPECT_EQ(text(t.app->runScript("bad.tqs")), " Script failed. ");
  DataSet::scriptRunner = saved;
}

}  // namespace data_set_test
