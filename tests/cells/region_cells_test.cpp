// The region map editor and the region model. Regions files are read back by the numpy reader of
// tools/read_data_file.py; model files are written by the own writer of
// tools/region_model_fixtures.py, which also gives numpy's per-id counts and boxes. Editing
// sequences are checked against labelling, hole filling and trimming done here by hand on small
// pictures (the labelling rule: 4-connected pieces of one id in first-pixel order).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cells/maps/region_cells.h"
#include "cells/maps/region_map_info.h"
#include "cells/profile_support.h"
#include "analysis/kernels/template_match.h"
#include "cells/slider/slider_find.h"
#include "cells/stub_source.h"
#include "core/errors.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_rotate.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "files/data_file/data_file.h"
#include "model/startup/abort_check.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"

namespace {

std::string tools() { return std::string(TS_TEST_DATA) + "/../../tools/"; }

struct Regions : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  // The files a case writes and reads go in a folder of its own: the program's shards run at
  // once, and the region model's cases each write their fixtures afresh.
  TempDir tmp;
  TestApp* app = rt::make<TestApp>();
  RegionMapDC* editor = nullptr;
  Regions() {
    userAbortFlag = 0;
    app->dfattrPtr()->camera_width = 640;
    app->dfattrPtr()->camera_height = 480;
    editor = RegionMapDC::make(nullptr, app);
  }
  ~Regions() override {
    editor->freeChildren();
    editor->free();
    app->free();
    userAbortFlag = 0;
  }
  // The editor's regions: ids painted from rows of text (one character a pixel: '.' no region,
  // a digit d the id 10 + d) over a camera window of that size.
  void paint(const std::vector<std::string>& rows) {
    auto* info = rt::make<RegionMapInfo>();
    const windowInfo w{0, 0, int16_t(rows[0].size()), int16_t(rows.size())};
    ASSERT_EQ(info->dataWindowMaxUniqRegionIDs(&w, 100), 0);
    for (size_t y = 0; y < rows.size(); ++y)
      for (size_t x = 0; x < rows[y].size(); ++x)
        info->regionMatPtr()->matrix[y * rows[0].size() + x] = rows[y][x] == '.' ? kNoData : 10 + (rows[y][x] - '0');
    editor->regionMapInfo(info);
    editor->myUpdateAll();
  }
  std::vector<std::string> picture() {
    const datamat* m = editor->regionMatPtr();
    std::vector<std::string> rows;
    for (int y = 0; y < m->window.height; ++y) {
      std::string r;
      for (int x = 0; x < m->window.width; ++x) {
        const int32_t v = m->matrix[y * m->window.width + x];
        r += v == kNoData ? '.' : char('0' + (v - 10));
      }
      rows.push_back(r);
    }
    return rows;
  }
  std::vector<std::string> numbers() {
    const shortmat* m = editor->regionMapPtr();
    std::vector<std::string> rows;
    for (int y = 0; y < m->window.height; ++y) {
      std::string r;
      for (int x = 0; x < m->window.width; ++x) {
        const int16_t v = m->matrix[y * m->window.width + x];
        r += v < 0 ? '.' : char('a' + v);
      }
      rows.push_back(r);
    }
    return rows;
  }
  void select(std::initializer_list<int> regions) {
    editor->regionMapInfo()->resetSelectedRegions();
    for (int r : regions) ASSERT_EQ(editor->regionMapInfo()->setSelectedRegion(r), 0);
    editor->myUpdateAll();
  }
  rt::CharString* path(const std::string& name) {
    return rt::make<rt::CharString>((tmp / name).c_str());
  }
};

}  // namespace

TEST_F(Regions, LabellingSelectionCarryAndDisplayValues) {
  // Min Region Size 5: the four pixels of id 13 form no region and become no data; the two
  // pieces of id 11 are two regions, numbered by their first pixel row by row.
  paint({"1111..22222",
         "1111..22222",
         "......22222",
         "33..1111...",
         "33..1111...",
         "..........."});
  ASSERT_EQ(editor->dataValid(), 1);
  EXPECT_EQ(numbers(), (std::vector<std::string>{"aaaa..bbbbb", "aaaa..bbbbb", "......bbbbb", "....cccc...",
                                                 "....cccc...", "..........."}));
  EXPECT_EQ(picture()[3], "....1111...");
  EXPECT_EQ(editor->regionCount(), 3);
  // Two distinct ids: slots in order of first appearance, display values 1 and 17.
  ASSERT_EQ(editor->identCount(), 2);
  EXPECT_EQ(editor->idents()[0], 11);
  EXPECT_EQ(editor->idents()[1], 12);
  EXPECT_EQ(editor->identValues()[0], 1);
  EXPECT_EQ(editor->identValues()[1], 17);
  const datamat* shown = static_cast<datamat*>(editor->plotRegionMatPtr());
  select({2});
  EXPECT_EQ(shown->matrix[0], 1);
  EXPECT_EQ(shown->matrix[6], 17);
  EXPECT_EQ(shown->matrix[3 * 11 + 4], 32) << "selected regions show 32";
  EXPECT_EQ(shown->matrix[3 * 11 + 0], kNoData);
  // Deleting b renumbers c; changing a's id to its neighbour's merges the two, and the
  // selection follows a's old points.
  select({1});
  ASSERT_EQ(editor->operateOnSelectedRegionsOneAtATime(3), 0);
  EXPECT_EQ(picture()[0], "1111.......");
  EXPECT_EQ(numbers()[3], "....bbbb...");
  paint({"111122222", "111122222", "........."});
  select({0});
  ASSERT_EQ(editor->changeSelectedRegionsID(12), 0);
  EXPECT_EQ(numbers()[0], "aaaaaaaaa");
  EXPECT_EQ(editor->regionCount(), 1);
  EXPECT_EQ(editor->regionMapInfo()->isSelectedRegion(0), 1);
}

TEST_F(Regions, OperationsAgainstHandMadeReferences) {
  // Trim Inside: a full rectangle keeps its points; a ring loses those next to its hole (the
  // box's own edge does not trim). Fill Holes fills the ring's hole (points without an id) only.
  paint({"11111.22222222",
         "11111.22222222",
         "11111.22....22",
         "11111.22..3.22",
         "11111.22222222",
         "11111.22222222",
         ".............."});
  ASSERT_EQ(editor->regionCount(), 2);  // the 3 is one pixel: below the minimum
  select({0, 1});
  ASSERT_EQ(editor->operateOnSelectedRegionsOneAtATime(8), 0);
  EXPECT_EQ(picture(), (std::vector<std::string>{"11111.22222222", "11111.22....22", "11111.2......2",
                                                 "11111.2......2", "11111.22....22", "11111.22222222",
                                                 ".............."}));
  paint({"11111.222222", "11111.2....2", "11111.2....2", "11111.2....2", "11111.222222", "11111......."});
  select({1});
  ASSERT_EQ(editor->operateOnSelectedRegionsOneAtATime(4), 0);
  EXPECT_EQ(picture()[2], "11111.222222");
  EXPECT_EQ(picture()[5], "11111.......");
  // Trim Outside on two touching regions: only their common outer boundary goes.
  paint({"............", ".1111222222.", ".1111222222.", ".1111222222.", ".1111222222.", "............"});
  select({0, 1});
  ASSERT_EQ(editor->operateOnSelectedRegionsAsAGroup(7), 0);
  EXPECT_EQ(picture(), (std::vector<std::string>{"............", "............", "..11122222..", "..11122222..",
                                                 "............", "............"}));
}

// An operation code neither form knows is refused with the log line that names it; the regions
// keep their ids.
TEST_F(Regions, AnUnknownOperationIsLoggedAndRefused) {
  paint({"11111.22222", "11111.22222", "11111.22222"});
  select({0, 1});
  const struct {
    const char* op;
    int32_t code;
    bool group;
  } cases[] = {{"operateOnSelectedRegionsAsAGroup:", 3, true}, {"operateOnSelectedRegionsOneAtATime:", 7, false}};
  for (const auto& c : cases) {
    CapturePrintf log;
    const int32_t said = c.group ? int32_t(editor->perform(rt::sel<"operateOnSelectedRegionsAsAGroup:">, c.code).integer())
                                 : editor->operateOnSelectedRegionsOneAtATime(c.code);
    EXPECT_EQ(said, ERR_INVALID_PARAM) << c.op;
    const std::string line = std::string("RegionMapDC ") + c.op + ": invalid operation " + std::to_string(c.code) + "\n";
    EXPECT_EQ(log.text().substr(0, line.size()), line);
    EXPECT_EQ(picture(), (std::vector<std::string>{"11111.22222", "11111.22222", "11111.22222"})) << c.op;
  }
}

TEST_F(Regions, UndoAndRedoKeepTenAndRestoreTheIds) {
  editor->userUndo();  // nothing to undo: changes nothing
  EXPECT_EQ(editor->regionMapInfo(), nullptr);
  paint({"11111..22222", "11111..22222", "............"});
  for (int i = 0; i < 11; ++i) {
    select({0});
    ASSERT_EQ(editor->changeSelectedRegionsID(int16_t(20 + i)), 0);
  }
  EXPECT_EQ(editor->undoDepth(), 10);
  EXPECT_EQ(editor->regionMatPtr()->matrix[0], 30);
  editor->userUndo();
  EXPECT_EQ(editor->regionMatPtr()->matrix[0], 29);
  EXPECT_EQ(editor->dataValid(), 1);
  for (int i = 0; i < 9; ++i) editor->userUndo();
  EXPECT_EQ(editor->regionMatPtr()->matrix[0], 20) << "the oldest copy (id 11) was dropped";
  EXPECT_EQ(editor->undoDepth(), 0);
  editor->userUndo();
  EXPECT_EQ(editor->regionMatPtr()->matrix[0], 20);
  editor->userRedo();
  EXPECT_EQ(editor->regionMatPtr()->matrix[0], 21);
  EXPECT_EQ(editor->redoDepth(), 9);
  // The display value of the restored id is one of its slot's.
  const datamat* shown = static_cast<datamat*>(editor->plotRegionMatPtr());
  EXPECT_GE(shown->matrix[0], 1);
  EXPECT_LE(shown->matrix[0], 32);
}

TEST_F(Regions, TooManyRegionsAndIds) {
  // 100 separate 5-pixel regions of one id are the most; 101 are too many.
  for (const int count : {100, 101}) {
    SCOPED_TRACE(count);
    std::vector<std::string> rows(2 * 11, std::string(60, '.'));
    int made = 0;
    for (int r = 0; r < 11 && made < count; ++r)
      for (int c = 0; c < 10 && made < count; ++c, ++made) rows[size_t(2 * r)].replace(size_t(6 * c), 5, "11111");
    userAbortFlag = 0;
    app->errorNum(0);
    paint(rows);
    EXPECT_EQ(app->errorNum(), count > 100 ? 1119 : 0);
    EXPECT_EQ(editor->dataValid(), count > 100 ? 0 : 1);
    if (count == 100) {
      EXPECT_EQ(editor->regionCount(), 100);
    }
  }
  // 32 distinct ids are the most; 33 are too many.
  for (const int ids : {32, 33}) {
    SCOPED_TRACE(ids);
    auto* info = rt::make<RegionMapInfo>();
    const windowInfo w{0, 0, int16_t(ids * 6), 1};
    ASSERT_EQ(info->dataWindowMaxUniqRegionIDs(&w, 100), 0);
    for (int k = 0; k < ids; ++k)
      for (int i = 0; i < 5; ++i) info->regionMatPtr()->matrix[6 * k + i] = k;
    userAbortFlag = 0;
    app->errorNum(0);
    editor->regionMapInfo(info);
    editor->myUpdateAll();
    EXPECT_EQ(app->errorNum(), ids > 32 ? 1121 : 0);
    EXPECT_EQ(editor->dataValid(), ids > 32 ? 0 : 1);
    EXPECT_EQ(editor->regionMapInfo()->regionListPtr()->count, ids > 32 ? 0 : 32);
    if (ids == 32) {
      // The last of 32 slots shows trunc(31 / 32 * 32 + 0.5) + 1 = 32.
      EXPECT_EQ(editor->identValues()[31], 32);
      EXPECT_EQ(editor->identValues()[0], 1);
    }
  }
}

// "Min Region Size:" takes 5 to 10000000; a piece of exactly the minimum is a region.
TEST_F(Regions, MinimumRegionSizeAndItsRange) {
  auto* size = static_cast<NumPC*>(editor->param("P_MIN_REGION_SIZE"));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->number(), 5);
  const std::pair<double, double> sets[] = {{4, 5}, {10000000, 10000000}, {10000001, 10000000}, {6, 6}};
  for (auto [v, want] : sets) {
    size->number(v);
    EXPECT_EQ(size->number(), want) << v;
  }
  // Minimum 6: the 6-pixel piece is a region, the 5-pixel one is not.
  paint({"111111.22222", "............"});
  EXPECT_EQ(editor->regionCount(), 1);
  EXPECT_EQ(picture()[0], "111111......");
}

TEST_F(Regions, RegionsFileWrittenAndReadBack) {
  rt::CharString* file = path("editor.rgn");
  rt::CharString* refused = editor->saveRegionsTo(file);
  ASSERT_NE(refused, nullptr);
  EXPECT_STREQ(refused->str(), " There is no region data to save. ");
  refused->free();
  // 10 x 20 points at (100, 50) of a 640 x 480 camera; one of them id 0.
  auto* info = rt::make<RegionMapInfo>();
  const windowInfo camera{0, 0, 640, 480};
  ASSERT_EQ(info->dataWindowMaxUniqRegionIDs(&camera, 100), 0);
  for (int y = 50; y < 70; ++y)
    for (int x = 100; x < 110; ++x) info->regionMatPtr()->matrix[y * 640 + x] = x < 105 ? 0 : 8194;
  editor->regionMapInfo(info);
  editor->myUpdateAll();
  ASSERT_EQ(editor->dataValid(), 1);
  ASSERT_EQ(editor->saveRegionsTo(file), nullptr);
  EXPECT_STREQ(editor->lastRegionsFile(), "editor.rgn");
  const std::string py = "import sys, struct; sys.path.insert(0, '" + tools() +
                         "'); import read_data_file as r; d = open(sys.argv[1], 'rb').read(); "
                         "p, a = r.read(sys.argv[1]); "
                         "print(*struct.unpack_from('>hhhhi', d, 64), struct.unpack_from('>i', d, 60)[0], "
                         "a['camera_width'], a['camera_height'], (p == 0).sum(), (p == 8194).sum())";
  std::istringstream out(run_shell("/usr/bin/python3 -c \"" + py + "\" " + file->str()));
  int x, y, w, h, bytes, acBytes, cw, ch, zeros, pads;
  ASSERT_TRUE(out >> x >> y >> w >> h >> bytes >> acBytes >> cw >> ch >> zeros >> pads);
  EXPECT_EQ(std::vector<int>({x, y, w, h, bytes, acBytes, cw, ch, zeros, pads}),
            std::vector<int>({100, 50, 10, 20, 800, 0, 640, 480, 100, 100}));

  // Read back into a fresh editor: the camera window with the points at their places.
  // The labelling of the loaded regions stamps the editor with the time it was done.
  RegionMapDC* other = RegionMapDC::make(nullptr, app);
  EXPECT_EQ(other->timeStamp(), 0);
  const double before = u_time_sec();
  ASSERT_EQ(other->loadRegionsFrom(file), nullptr);
  const double after = u_time_sec();
  EXPECT_GE(other->timeStamp(), before);
  EXPECT_LE(other->timeStamp(), after);
  const datamat* ids = other->regionMatPtr();
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->window.width, 640);
  EXPECT_EQ(ids->window.height, 480);
  int valid = 0, misplaced = 0;
  for (int i = 0; i < 640 * 480; ++i) {
    if (ids->matrix[i] == kNoData) continue;
    ++valid;
    const int px = i % 640, py = i / 640;
    misplaced += px < 100 || px >= 110 || py < 50 || py >= 70 || ids->matrix[i] != (px < 105 ? 0 : 8194);
  }
  EXPECT_EQ(valid, 200);
  EXPECT_EQ(misplaced, 0);
  EXPECT_EQ(other->regionCount(), 2);
  EXPECT_STREQ(other->lastRegionsFile(), "editor.rgn");
  other->freeChildren();
  other->free();
  file->free();
}

TEST_F(Regions, RegionsFileRefusals) {
  datamat ids;
  dm_init_data(&ids);
  ids.window = {600, 0, 50, 4};
  ASSERT_EQ(dm_alloc_data(&ids), 0);
  for (int i = 0; i < 200; ++i) ids.matrix[i] = 130;
  acmat frames;
  dm_init_ac(&frames);
  const windowInfo fw{0, 0, 4, 4};
  ASSERT_EQ(dm_resize_ac(&frames, &fw, 1, 0), 0);
  const std::string dir = tmp.path() + "/";
  dfAttr attr{};
  attr.camera_width = 640;
  attr.camera_height = 480;
  ASSERT_EQ(df_write_data_file((dir + "beyond.rgn").c_str(), nullptr, &attr, nullptr, &ids), 0);
  ids.window.x = 590;  // up to the camera's last column: taken
  ASSERT_EQ(df_write_data_file((dir + "edge.rgn").c_str(), nullptr, &attr, nullptr, &ids), 0);
  ids.window.x = 600;
  ASSERT_EQ(df_write_data_file((dir + "nodata.rgn").c_str(), nullptr, &attr, &frames, nullptr), 0);
  attr.camera_width = 0;
  ids.window.x = 0;
  ASSERT_EQ(df_write_data_file((dir + "nocamera.rgn").c_str(), nullptr, &attr, nullptr, &ids), 0);
  FILE* text = std::fopen((dir + "text.rgn").c_str(), "w");
  std::fputs("just some text\n", text);
  std::fclose(text);
  dm_free_data(&ids);
  dm_free_ac(&frames);
  const std::pair<const char*, const char*> cases[] = {
      {"nodata.rgn", " Invalid regions file. "},
      {"nocamera.rgn", " Invalid camera dimensions in regions file. "},
      {"beyond.rgn", " Invalid camera dimensions in regions file. "},
      {"text.rgn", " Not a data file. "},
  };
  for (auto [name, message] : cases) {
    SCOPED_TRACE(name);
    rt::CharString* file = path(name);
    rt::CharString* answer = editor->loadRegionsFrom(file);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer->str(), message);
    EXPECT_EQ(editor->regionMapInfo(), nullptr) << "a failed load changes nothing";
    answer->free();
    file->free();
  }
  rt::CharString* edge = path("edge.rgn");
  EXPECT_EQ(editor->loadRegionsFrom(edge), nullptr);
  edge->free();
}

// ---- region model

namespace {

struct Model : Regions {
  RegionModelDC* cell = nullptr;
  std::string dir = tmp.path() + "/";
  std::string listing;
  Model() {
    listing = run_shell("/usr/bin/python3 " + tools() + "region_model_fixtures.py " + dir);
    cell = RegionModelDC::make(nullptr, app);
  }
  ~Model() override {
    cell->freeChildren();
    cell->free();
  }
  // nil, or the message text.
  std::string load(const std::string& name, int32_t fromDialog = 0) {
    rt::CharString* p = rt::make<rt::CharString>((dir + name).c_str());
    rt::CharString* answer = cell->loadModelFrom(p, fromDialog);
    p->free();
    userAbortFlag = 0;
    if (!answer) return "";
    std::string s = answer->str();
    answer->free();
    return s;
  }
};

}  // namespace

TEST_F(Model, LoadsMapsListAndAttributes) {
  ASSERT_EQ(load("model.mdl"), "");
  std::istringstream in(listing);
  std::string word;
  int wx, wy, ww, wh;
  double mean;
  ASSERT_TRUE(in >> word >> wx >> wy >> ww >> wh >> word >> mean);
  std::map<int, std::vector<int>> expected;
  for (int id, n, x0, y0, x1, y1; in >> word >> id >> n >> x0 >> y0 >> x1 >> y1;) expected[id] = {n, x0, y0, x1, y1};
  ASSERT_EQ(expected.size(), 8u);
  for (void* m : {cell->heightMatPtr(), cell->intensMatPtr(), cell->regionMat2Ptr(), static_cast<void*>(cell->regionMatPtr())}) {
    const windowInfo& w = static_cast<datamat*>(m)->window;
    EXPECT_EQ(std::vector<int>({w.x, w.y, w.width, w.height}), std::vector<int>({0, 0, ww, wh}));
  }
  EXPECT_EQ(cell->worldCoordExtent(), (uint32_t(ww) << 16) | uint32_t(wh));
  EXPECT_EQ(cell->heightMatValid(), 1);
  EXPECT_EQ(cell->intensMatValid(), 1);
  EXPECT_EQ(cell->dataValid(), 1);
  // Piston removed: the mean of the valid heights is within rounding of zero.
  const datamat* h = static_cast<datamat*>(cell->heightMatPtr());
  double sum = 0;
  int n = 0;
  for (int i = 0; i < ww * wh; ++i)
    if (h->matrix[i] != kNoData) sum += h->matrix[i], ++n;
  EXPECT_EQ(n, ww * wh - 12);
  EXPECT_NEAR(sum / n, 0, 0.5);
  const regionList* list = cell->regions();
  ASSERT_EQ(list->count, 8);
  for (int i = 0; i < list->count; ++i) {
    const regionInfo& r = list->items[i];
    SCOPED_TRACE(r.region);
    ASSERT_TRUE(expected.count(r.region));
    EXPECT_EQ(std::vector<int>({r.npoints, r.xmin, r.ymin, r.xmax, r.ymax}), expected[r.region]);
  }
  // Not a slider-finding application: the display code is the id itself.
  const datamat* codes = static_cast<datamat*>(cell->regionMat2Ptr());
  EXPECT_EQ(codes->matrix[0], 260);
  EXPECT_EQ(codes->matrix[ww * (wh - 1)], kNoData);
  // The attributes of the header.
  EXPECT_FLOAT_EQ(float(cell->lateralRes()), 2e-6f);
  EXPECT_FLOAT_EQ(float(static_cast<NumPC*>(cell->attrib("A_MODEL_INTF_SCALE_FACTOR"))->number()), 0.5f);
  EXPECT_EQ(static_cast<SelPC*>(cell->attrib("A_MODEL_PHASE_RES"))->selectionKey(), 1);
  EXPECT_STREQ(static_cast<StrPC*>(cell->modelFileParam())->string(), "model.mdl");
  // A regions file inside the height window sits at its own place, no data elsewhere.
  ASSERT_EQ(load("inside.mdl"), "");
  const datamat* ids = cell->regionMatPtr();
  EXPECT_EQ(ids->matrix[0], kNoData);
  EXPECT_EQ(ids->matrix[5 * ww + 10], 130);
  EXPECT_EQ(ids->matrix[19 * ww + 29], 136);
  EXPECT_EQ(ids->matrix[20 * ww + 29], kNoData);
}

TEST_F(Model, DisplayCodesOfTheSliderIds) {
  const std::pair<int, int> codes[] = {{2048, 1}, {129, 2}, {132, 3}, {160, 5}, {258, 6}, {264, 7}, {272, 8},
                                       {4098, 9}, {4104, 10}, {4112, 11}, {66, 12}, {72, 13}, {80, 14}, {260, 15},
                                       {130, 16}, {136, 17}, {144, 18}, {8194, 19}, {8200, 20}, {8208, 21},
                                       {0, 0}, {131, 0}};
  for (auto [id, code] : codes) EXPECT_EQ(RegionMapDC::absGeomDisplayCode(id), code) << id;
}

TEST_F(Model, RefusalsInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"mixed.Mdl", " Model filename must have suffix \".mdl\" or \".MDL\" "},
      {"absent.mdl", " Cannot read model file \"absent.mdl\" "},
      {"lonely.mdl", " Cannot read associated regions file \"lonely.rgn\" "},
      {"nores.mdl", " Camera resolution not specified. "},
      {"fringes.mdl", " Intensity data must have fringes removed. "},
      {"noheight.mdl", " Model file missing height data. "},
      {"noregions.mdl", " Model file missing region map. "},
      {"outside.mdl", " Model file window information is mismatched. "},
      {std::string(80, 'a') + ".mdl", " Cannot read model file \"" + std::string(80, 'a') + ".mdl\" "},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(load(name), message);
  }
  rt::CharString* bare = rt::make<rt::CharString>(".mdl");
  rt::CharString* answer = cell->loadModelFrom(bare, 0);
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer->str(), " Model filename must have suffix \".mdl\" or \".MDL\" ");
  answer->free();
  bare->free();
  userAbortFlag = 0;
  EXPECT_EQ(load("noscale.mdl").rfind(" Invalid attribute information in model file. \n ", 0), 0u);
  // The upper-case suffix reads the upper-case regions file (the lower-case one holds 5 rows).
  ASSERT_EQ(load("upper.MDL"), "");
  EXPECT_EQ(cell->regions()->count, 8);
  // From the dialog, a refusal leaves the loaded model as it was.
  EXPECT_EQ(load("outside.mdl", 1), " Model file window information is mismatched. ");
  EXPECT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->regions()->count, 8);
  EXPECT_STREQ(static_cast<StrPC*>(cell->modelFileParam())->string(), "upper.MDL");
  // Without the dialog the same refusal leaves no valid model.
  EXPECT_NE(load("outside.mdl", 0), "");
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(cell->heightMatValid(), 0);
}

// ---- slider finder

namespace {

// The slider-finding application as the finder asks it: its region model, raw intensity and
// lateral resolution.
class FinderApp : public TestApp {
  TS_OBJECT(FinderApp)
 public:
  rt::Object* regionModelDC() const { return model_; }
  rt::Object* rawIntensMatDC() const { return raw_; }
  rt::Object* model_ = nullptr;
  rt::Object* raw_ = nullptr;
};

struct Finder : Model {
  FinderApp* fapp = rt::make<FinderApp>();
  TestConverter* cvt = rt::make<TestConverter>();
  StubSource* source = rt::make<StubSource>();
  RegionModelDC* regionModel = nullptr;
  MHSliderFindDC* finder = nullptr;
  datamat bar{};
  std::map<std::string, std::vector<std::array<double, 3>>> truth;
  double cvScore = 0;
  int cvX = 0, cvY = 0;
  Finder() {
    cvt->res_ = 2e-6;
    fapp->res_ = 2e-6;
    fapp->converter_ = cvt;
    regionModel = RegionModelDC::make(nullptr, fapp);
    fapp->model_ = regionModel;
    finder = MHSliderFindDC::make(nullptr, fapp);
    finder->dataSource(source);
    // The model is 60 x 40: 2 is the coarsest sampling that keeps its rails apart.
    choose("P_INITIAL_SAMPLING", 2);
    dm_init_data(&bar);
    source->map_ = &bar;
    std::istringstream in(listing);
    std::string word, name;
    for (std::string line; std::getline(in, line);) {
      std::istringstream l(line);
      l >> word;
      if (word == "bar") {
        l >> name;
      } else if (word == "slider") {
        std::array<double, 3> s{};
        l >> s[0] >> s[1] >> s[2];
        truth[name].push_back(s);
      } else if (word == "cv2") {
        l >> name >> cvScore >> cvX >> cvY;
      }
    }
    rt::CharString* p = rt::make<rt::CharString>((dir + "solid.mdl").c_str());
    rt::CharString* refused = regionModel->loadModelFrom(p, 1);
    EXPECT_EQ(refused, nullptr);
    if (refused) refused->free();
    p->free();
    userAbortFlag = 0;
  }
  ~Finder() override {
    finder->freeChildren();
    finder->free();
    regionModel->freeChildren();
    regionModel->free();
    dm_free_data(&bar);
    source->free();
    cvt->free();
    fapp->free();
  }
  void readBar(const std::string& name) {
    dm_free_data(&bar);
    ASSERT_EQ(df_read_data_file((dir + name + ".dat").c_str(), nullptr, nullptr, nullptr, &bar), 0);
  }
  void choose(const char* ident, int32_t key) { static_cast<SelPC*>(finder->param(ident))->selectionKey(key); }
  void set(const char* ident, double v) { static_cast<NumPC*>(finder->param(ident))->number(v); }
  int32_t run() {
    userAbortFlag = 0;
    fapp->errorNum(0);
    finder->process();
    const int32_t n = fapp->errorNum();
    userAbortFlag = 0;
    return n;
  }
};

}  // namespace

#include "runtime/class_def.h"
TS_CLASS(FinderApp, TestApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("regionModelDC", regionModelDC), TS_OP("rawIntensMatDC", rawIntensMatDC));

TEST_F(Finder, BarsAreSearchedLeftToRight) {
  const struct {
    const char* bar;
    int32_t rotation;
    double spacingPixels;
    int32_t initial, final;
  } cases[] = {{"bar1", 0, 85, 2, 2}, {"bar3", 2, 90, 2, 1}, {"bar5", 0, 85, 2, 2}, {"bar5", 1, 85, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bar) + " rotation " + std::to_string(c.rotation));
    readBar(c.bar);
    const auto& sliders = truth.at(c.bar);
    choose("P_ROTATION", c.rotation);
    choose("P_INITIAL_SAMPLING", c.initial);
    choose("P_FINAL_SAMPLING", c.final);
    set("P_SEARCH_ANGLE", c.rotation == 2 ? 5 : 0);
    set("P_MAX_N_SLIDERS", double(sliders.size()));
    set("P_SLIDER_SPACING", c.spacingPixels * 2e-6 * 1000);
    ASSERT_EQ(run(), 0);
    const foundSliderList& found = finder->sliders();
    ASSERT_EQ(found.count, int32_t(sliders.size()));
    EXPECT_EQ(finder->dataValid(), 1);
    for (int32_t k = 0; k < found.count; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(found.items[k].x, sliders[size_t(k)][0], finder->finalSampling());
      EXPECT_NEAR(found.items[k].y, sliders[size_t(k)][1], finder->finalSampling());
      EXPECT_NEAR(found.items[k].angle, c.rotation == 2 ? sliders[size_t(k)][2] : 0.0, 0.1 + 1e-9);
      EXPECT_GE(found.items[k].corr, 0.5);
    }
    EXPECT_EQ(static_cast<NumPC*>(finder->attrib("A_SLIDERS_FOUND"))->number(), double(found.count));
  }
}

TEST_F(Finder, CorrelationIsOpenCvsNormedCoefficient) {
  readBar("flat1");
  choose("P_INITIAL_SAMPLING", 1);
  choose("P_FINAL_SAMPLING", 1);
  choose("P_ANALYSIS_MODE", 2);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(finder->foundSlidersCount(), 1);
  const foundSliderInfo& f = finder->sliders().items[0];
  EXPECT_NEAR(f.corr, cvScore, 2e-6);
  EXPECT_EQ(f.x, cvX);
  EXPECT_EQ(f.y, cvY);
}

TEST_F(Finder, ParameterChangesMakeTheSearchStale) {
  readBar("bar1");
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(finder->dataStale(), 0);
  set("P_SEARCH_ANGLE", 7);
  EXPECT_EQ(finder->dataStale(), 1) << "the search angle alone";
  ASSERT_EQ(run(), 0);
  static_cast<NumPC*>(finder->attrib("A_CORRELATION_THRESHOLD"))->number(0.9);
  EXPECT_EQ(finder->dataStale(), 0) << "an attribute is no parameter";
}

TEST_F(Finder, IntensityModelDataSearchesTheRawIntensity) {
  // The model with intensity; the bar's heights and, as the raw intensity, its intensity.
  rt::CharString* p = rt::make<rt::CharString>((dir + "model.mdl").c_str());
  rt::CharString* refused = regionModel->loadModelFrom(p, 1);
  ASSERT_EQ(refused, nullptr);
  p->free();
  readBar("bar1");
  datamat shine;
  dm_init_data(&shine);
  ASSERT_EQ(df_read_data_file((dir + "ibar1.dat").c_str(), nullptr, nullptr, nullptr, &shine), 0);
  StubSource* raw = rt::make<StubSource>();
  raw->map_ = &shine;
  choose("P_MODEL_DATA", 2);
  EXPECT_EQ(run(), 611) << "no raw intensity";
  fapp->raw_ = raw;
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(finder->foundSlidersCount(), 1);
  EXPECT_NEAR(finder->sliders().items[0].x, 70, 2);
  EXPECT_NEAR(finder->sliders().items[0].y, 38, 2);
  // The extraction hands out the slider's intensity beside its heights.
  datamat h, iy;
  dm_init_data(&h);
  dm_init_data(&iy);
  ASSERT_EQ(finder->extractSlider(0, &h, &iy, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(iy.window.width, h.window.width);
  EXPECT_EQ(iy.window.x, h.window.x);
  dm_free_data(&h);
  dm_free_data(&iy);
  fapp->raw_ = nullptr;
  raw->free();
  dm_free_data(&shine);
}

TEST_F(Finder, SpacingZeroDoesNotFindTheSameSliderAgain) {
  readBar("bar5");
  set("P_MAX_N_SLIDERS", 5);
  set("P_SLIDER_SPACING", 0);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(finder->foundSlidersCount(), 1);
}

TEST_F(Finder, MessagesAsATable) {
  readBar("bar1");
  // A threshold no score reaches, final coarser than initial, intensity model data.
  set("P_CORRELATION_THRESHOLD", 1);
  EXPECT_EQ(run(), 829);
  EXPECT_EQ(finder->dataValid(), 0);
  set("P_CORRELATION_THRESHOLD", 0.5);
  choose("P_INITIAL_SAMPLING", 1);
  choose("P_FINAL_SAMPLING", 2);
  EXPECT_EQ(run(), 829);
  choose("P_INITIAL_SAMPLING", 2);
  choose("P_FINAL_SAMPLING", 2);
  choose("P_MODEL_DATA", 2);
  EXPECT_EQ(run(), 738) << "the solid model has no intensity";
  choose("P_MODEL_DATA", 1);
  // Image 1..4 pixels narrower than the template is padded; 5 is refused.
  for (auto [width, message] : {std::pair{56, 0}, std::pair{55, 736}}) {
    SCOPED_TRACE(width);
    datamat narrow;
    dm_init_data(&narrow);
    narrow.window = {40, 0, int16_t(width), 80};
    ASSERT_EQ(dm_alloc_data(&narrow), 0);
    ASSERT_EQ(mt_extract(&bar, &narrow), 0);
    std::swap(narrow, bar);
    set("P_CORRELATION_THRESHOLD", 0.1);
    EXPECT_EQ(run(), message);
    std::swap(narrow, bar);
    dm_free_data(&narrow);
  }
  set("P_CORRELATION_THRESHOLD", 0.5);
  fapp->res_ = 2.1e-6;
  EXPECT_EQ(run(), 735);
  fapp->res_ = 2e-6;
  // A model region map away from the camera origin cannot be placed at a slider.
  {
    datamat* ids = regionModel->regionMatPtr();
    ids->window.x = 3;
    CapturePrintf log;
    EXPECT_EQ(run(), 614);
    EXPECT_NE(log.text().find("MHSliderFindDC process: model region mat window origin should be (0,0)\n"),
              std::string::npos)
        << log.text();
    ids->window.x = 0;
  }
  ASSERT_EQ(run(), 0);
  datamat h;
  dm_init_data(&h);
  EXPECT_EQ(finder->extractSlider(-1, &h, nullptr, nullptr, nullptr, nullptr), 614);
  EXPECT_EQ(finder->extractSlider(1, &h, nullptr, nullptr, nullptr, nullptr), 664);
  EXPECT_EQ(finder->extractSlider(0, nullptr, nullptr, nullptr, nullptr, nullptr), 614);
  datamat iy;
  dm_init_data(&iy);
  EXPECT_EQ(finder->extractSlider(0, &h, &iy, nullptr, nullptr, nullptr), 611);
  dm_free_data(&h);
  // No model loaded (and none to load).
  regionModel->reset(0);
  regionModel->deactivate();
  EXPECT_EQ(run(), 810);
}

TEST_F(Finder, ExtractionPlacesOnceAndReusesTheTurn) {
  readBar("bar2");
  choose("P_FINAL_SAMPLING", 1);
  choose("P_ROTATION", 2);
  set("P_SEARCH_ANGLE", 5);
  set("P_MAX_N_SLIDERS", 2);
  set("P_SLIDER_SPACING", 90 * 2e-6 * 1000);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(finder->foundSlidersCount(), 2);
  const foundSliderInfo* f = finder->sliders().items;
  const datamat* ids = regionModel->regionMatPtr();
  datamat h;
  dm_init_data(&h);
  shortmat* map = nullptr;
  regionList* list = nullptr;
  foundSliderInfo got{};
  const int before = finder->rotations();
  std::vector<std::vector<int>> boxes;
  for (int32_t index : {0, 0, 1}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(finder->extractSlider(index, &h, nullptr, &map, &list, &got), 0);
    EXPECT_EQ(got.x, f[index].x);
    // The box of the first region is the region's own box in the placed map.
    const regionInfo& r = list->items[0];
    int xmin = 1 << 20, xmax = -1, ymin = 1 << 20, ymax = -1, values = 0, foreign = 0;
    for (int y = 0; y < map->window.height; ++y)
      for (int x = 0; x < map->window.width; ++x) {
        const int16_t v = map->matrix[y * map->window.width + x];
        if (v == kNoRegion) continue;
        ++values;
        bool known = false;
        for (int i = 0; i < ids->window.width * ids->window.height; ++i) known = known || ids->matrix[i] == v;
        foreign += !known;
        if (v != r.region) continue;
        xmin = std::min(xmin, x + map->window.x), xmax = std::max(xmax, x + map->window.x);
        ymin = std::min(ymin, y + map->window.y), ymax = std::max(ymax, y + map->window.y);
      }
    EXPECT_GT(values, 0);
    EXPECT_EQ(foreign, 0) << "a turned id map holds only the model's ids";
    EXPECT_EQ(std::vector<int>({r.xmin, r.ymin, r.xmax, r.ymax}), std::vector<int>({xmin, ymin, xmax, ymax}));
    EXPECT_EQ(h.window.width, std::min<int>(map->window.width, bar.window.width));
    boxes.push_back({r.xmin, r.ymin});
  }
  EXPECT_EQ(boxes[0], boxes[1]) << "the second extraction of a slider offsets nothing again";
  const int turns = f[0].angle == f[1].angle ? 1 : 2;
  EXPECT_EQ(finder->rotations() - before, f[0].angle != 0 ? turns : turns - 1);
  dm_free_data(&h);
}

TEST_F(Finder, FoundSlidersMapHoldsTheHeightsInTheRegions) {
  readBar("bar5");
  set("P_MAX_N_SLIDERS", 5);
  set("P_SLIDER_SPACING", 85 * 2e-6 * 1000);
  finder->requestFoundSlidersMat();
  ASSERT_EQ(finder->foundSlidersMatValid(), 1);
  const datamat* m = static_cast<datamat*>(finder->foundSlidersMatPtr());
  int in = 0, wrong = 0;
  for (int i = 0; i < m->window.width * m->window.height; ++i) {
    if (m->matrix[i] == kNoData) continue;
    ++in;
    wrong += m->matrix[i] != bar.matrix[i];
  }
  EXPECT_EQ(wrong, 0);
  // Five sliders of 38 rows of regions (the last two rows carry none), less the bar's holes.
  EXPECT_GT(in, 5 * 60 * 38 * 9 / 10);
  EXPECT_LE(in, 5 * 60 * 38);
  // A reset keeps the map but no longer offers it.
  finder->reset(0);
  EXPECT_EQ(finder->foundSlidersMatValid(), 0);
}

TEST(RegionIdText, LeadingDigitsInRange) {
  const std::pair<const char*, int32_t> cases[] = {{"12abc", 12}, {"0", 0},    {"32767", 32767}, {"40000", -1}, {"32768", -1},
                                                   {"-1", -1},    {"abc", -1}, {"", -1},         {" 7", 7}};
  for (auto [text, id] : cases) EXPECT_EQ(RegionMapDC::parseRegionIdText(text), id) << text;
}

TEST_F(Regions, NameDialogGivesTheTablesIdentifier) {
  // Arbitrary ids: no dialog.
  editor->createRegionNameSelectionDialog();
  EXPECT_EQ(editor->nameDialog(), nullptr);
  static_cast<SelPC*>(editor->param("P_REGION_ID_SET"))->selectionKey(2);
  ASSERT_NE(editor->regionIdentTable(), nullptr);
  for (auto [row, name, id] : {std::tuple{17, "No Name", 0}, std::tuple{6, "Center ABS", 136},
                               std::tuple{16, "Cross Bar", 260}}) {
    SCOPED_TRACE(name);
    editor->createRegionNameSelectionDialog();
    auto* d = static_cast<ChooseDialog*>(editor->nameDialog());
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->title(), "Select Region Name");
    EXPECT_EQ(d->itemCount(), 18);
    d->theChooser()->itemsSelectedSet({row});
    editor->setRegionNameSelected();
    editor->endRegionNameSelectionDialog();
    EXPECT_EQ(editor->nameDialog(), nullptr);
    EXPECT_EQ(editor->chosenIdent().id, id);
    EXPECT_STREQ(editor->chosenIdent().name, name);
  }
  // Cancel: nothing chosen.
  editor->createRegionNameSelectionDialog();
  editor->endRegionNameSelectionDialog();
  EXPECT_EQ(editor->chosenIdent().id, RegionMapInfo::kFree);
}

TEST_F(Regions, LoadingAnotherCameraSizeEmptiesTheUndoStacks) {
  paint({"11111..22222", "11111..22222", "............"});
  select({0});
  ASSERT_EQ(editor->operateOnSelectedRegionsOneAtATime(3), 0);
  ASSERT_EQ(editor->undoDepth(), 1);
  // A file of the same camera keeps the stacks; one of another camera empties them.
  rt::CharString* same = path("same.rgn");
  app->dfattrPtr()->camera_width = 12;
  app->dfattrPtr()->camera_height = 3;
  ASSERT_EQ(editor->saveRegionsTo(same), nullptr);
  ASSERT_EQ(editor->loadRegionsFrom(same), nullptr);
  EXPECT_EQ(editor->undoDepth(), 1);
  app->dfattrPtr()->camera_width = 640;
  app->dfattrPtr()->camera_height = 480;
  rt::CharString* other = path("other.rgn");
  ASSERT_EQ(editor->saveRegionsTo(other), nullptr);
  ASSERT_EQ(editor->loadRegionsFrom(other), nullptr);
  EXPECT_EQ(editor->regionMatPtr()->window.width, 640);
  EXPECT_EQ(editor->undoDepth(), 0);
  EXPECT_EQ(static_cast<datamat*>(editor->plotRegionMatPtr())->window.width, 640);
  same->free();
  other->free();
}

// The window of each further slider starts at the previous centre plus the spacing less w/2 + w/10
// (w = 60, the model's width) and is w/5 wider than the model, so the centres it reaches run from
// 6 left to 6 right of the expected one. A spacing of 78.6 pixels rounds to 79 and reaches the
// second slider of bar5 at 145; 78.4 rounds to 78, whose window stops one pixel short, at 144.
TEST_F(Finder, SpacingIsRoundedToWholePixels) {
  readBar("bar5");
  choose("P_FINAL_SAMPLING", 1);
  set("P_MAX_N_SLIDERS", 2);
  const struct {
    double pixels;
    double second;
  } cases[] = {{78.6, 145}, {78.4, 144}, {79.0, 145}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    set("P_SLIDER_SPACING", c.pixels * 2e-6 * 1000);
    ASSERT_EQ(run(), 0);
    ASSERT_EQ(finder->foundSlidersCount(), 2);
    EXPECT_EQ(finder->sliders().items[0].x, truth.at("bar5")[0][0]);
    EXPECT_EQ(finder->sliders().items[1].x, c.second);
  }
}

// bar5gap has no slider where the third is expected (145 + 85 = 230): the window moves right by
// w/5 = 12 from x 194 until one reaches the slider at 312 (x 278 reaches centres 308 to 320). Steps
// of w/4 would stop at 269 and 284, reaching 299-311 and 314-326, and miss it. The threshold keeps
// the partial overlaps on the way from counting as a slider.
TEST_F(Finder, AnEmptySlotIsSteppedOverInFifthsOfTheModel) {
  readBar("bar5gap");
  choose("P_FINAL_SAMPLING", 1);
  set("P_MAX_N_SLIDERS", 3);
  set("P_CORRELATION_THRESHOLD", 0.9);
  set("P_SLIDER_SPACING", 85 * 2e-6 * 1000);
  ASSERT_EQ(run(), 0);
  const auto& sliders = truth.at("bar5gap");
  ASSERT_EQ(finder->foundSlidersCount(), int32_t(sliders.size()));
  for (int32_t k = 0; k < finder->foundSlidersCount(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(finder->sliders().items[k].x, sliders[size_t(k)][0]);
    EXPECT_EQ(finder->sliders().items[k].y, sliders[size_t(k)][1]);
  }
}
