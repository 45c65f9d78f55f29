// The XYZ exports of a map and of its profiles through the world centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "cell_tree_fixture.h"
#include "core/record_alloc.h"
#include "model/cells/datamat_exporter.h"
#include "runtime/class_def.h"
#include "results/unit_converters/un_cvtr.h"
#include "support/temp_dir.h"

namespace datamat_exporter_test {

// Converts pixels to millimetres at half a millimetre per pixel, and nothing else.
class HalfMmConverter : public UnCvtr {
  TS_OBJECT(HalfMmConverter)
 public:
  double convertFromTo(double v, int32_t from, int32_t to) override {
    return from == 101 && to == 19 ? v * 0.5 : HUGE_VAL;
  }
};

TS_CLASS(HalfMmConverter, UnCvtr, "#SS", rt::Archivable::no, TS_FIELDS());

// Converts phase counts to millimetres at a quarter millimetre a count, and nothing else.
class QuarterMmHeights : public UnCvtr {
  TS_OBJECT(QuarterMmHeights)
 public:
  double convertFromTo(double v, int32_t from, int32_t to) override {
    return from == 102 && to == 19 ? v * 0.25 : HUGE_VAL;
  }
};

TS_CLASS(QuarterMmHeights, UnCvtr, "#SS", rt::Archivable::no, TS_FIELDS());

namespace {

struct Row {
  double x, y, z;
};

// The heading and the points of an export file.
std::vector<Row> rows(const std::string& text, std::string* heading) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, *heading);
  std::vector<Row> out;
  while (std::getline(in, line)) {
    Row r{};
    char* p = line.data();
    r.x = strtod(p, &p);
    r.y = strtod(p + 1, &p);
    r.z = strtod(p + 1, &p);
    out.push_back(r);
  }
  return out;
}

struct Export {
  Export() {
    t.app->worldCoordExtent((5u << 16) | 5u);  // centre (2, 2)
    conv = rt::make<HalfMmConverter>();
    base = rt::make<UnCvtr>();
    ex = rt::make<DatamatExporter>();
    ex->masterModel(t.app)
        ->dataSource(t.app)
        ->dataValidSelector(rt::sel<"dataValid">)
        ->dataSelector(rt::sel<"datamatPtr">)
        ->worldCoordExtentSelector(rt::sel<"worldCoordExtent">)
        ->xyUnitsConverter(conv)
        ->zUnitsConverter(base)
        ->xyUnitIn(101)
        ->xyUnitOut(101)
        ->zUnitIn(102)
        ->zUnitOut(19);
  }
  ~Export() {
    ex->free();
    conv->free();
    base->free();
  }
  // The map's window, each value 10 * row + column (absolute), with no data on row 2 when asked.
  void map(int16_t x, int16_t y, int16_t w, int16_t h, bool holeRow2 = false) {
    windowInfo win{x, y, w, h};
    ASSERT_EQ(dm_resize_data(&t.app->map(), &win, 0), 0);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        t.app->map().matrix[r * w + c] = holeRow2 && y + r == 2 ? kNoData : 10 * (y + r) + (x + c);
    t.app->markDataValid(1);
  }
  CellTree t;
  TempDir dir;
  HalfMmConverter* conv;
  UnCvtr* base;
  DatamatExporter* ex;
};

}  // namespace


TEST(DatamatExporter, WorldCentre) {
  Export e;
  EXPECT_EQ(e.ex->worldCoordCenter(), (2u << 16) | 2u);
  e.t.app->worldCoordExtent((640u << 16) | 480u);
  EXPECT_EQ(e.ex->worldCoordCenter(), (319u << 16) | 239u);
  e.t.app->worldCoordExtent((1u << 16) | 1u);
  EXPECT_EQ(e.ex->worldCoordCenter(), 0u);
}

TEST(DatamatExporter, MapInPixelsAroundTheCentre) {
  Export e;
  e.map(0, 0, 5, 5);
  std::string p = e.dir / "map.txt";
  e.t.files->nextPath(p.c_str());
  e.ex->userExportMap();
  EXPECT_EQ(e.t.files->lastType(), 22);
  EXPECT_EQ(e.t.files->lastMessage(), "");
  std::string heading;
  std::vector<Row> pts = rows(TempDir::read(p), &heading);
  // No converter for the heights: they stay in their own unit.
  EXPECT_EQ(heading, "                 X (pix),                 Y (pix),                   Z (q)");
  ASSERT_EQ(pts.size(), 25u);
  const Row& centre = pts[2 * 5 + 2];
  EXPECT_EQ(centre.x, 0.0);
  EXPECT_EQ(centre.y, 0.0);
  EXPECT_EQ(centre.z, 22.0);
  EXPECT_EQ(pts[3 * 5 + 2].y, -1.0);  // one row below: y falls
  EXPECT_EQ(pts[2 * 5 + 3].x, 1.0);
}

TEST(DatamatExporter, ACroppedMapKeepsAbsolutePositionsAndUnitsConvert) {
  Export e;
  e.ex->xyUnitOut(19);
  e.map(2, 1, 3, 3);
  std::string p = e.dir / "crop.txt";
  EXPECT_EQ(e.ex->saveDatamatToXyzFile(p.c_str()), nullptr);
  std::string heading;
  std::vector<Row> pts = rows(TempDir::read(p), &heading);
  EXPECT_EQ(heading, "                  X (mm),                  Y (mm),                   Z (q)");
  ASSERT_EQ(pts.size(), 9u);
  // The first point is absolute pixel (2, 1): on the centre column, one row above the centre.
  EXPECT_EQ(pts[0].x, 0.0);
  EXPECT_EQ(pts[0].y, 0.5);
  EXPECT_EQ(pts[0].z, 12.0);
  EXPECT_EQ(pts[1 * 3 + 0].y, 0.0);
  EXPECT_EQ(pts[1 * 3 + 0].z, 22.0);
  EXPECT_EQ(pts[8].x, 1.0);
  EXPECT_EQ(pts[8].y, -0.5);

  // The X profile through the centre row agrees with the map.
  std::string q = e.dir / "x.txt";
  e.t.files->nextPath(q.c_str());
  e.ex->userExportProfileX();
  EXPECT_EQ(e.t.files->lastMessage(), "");
  pts = rows(TempDir::read(q), &heading);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].x, 0.0);
  EXPECT_EQ(pts[0].y, 0.0);
  EXPECT_EQ(pts[0].z, 22.0);
  EXPECT_EQ(pts[2].x, 1.0);
  EXPECT_EQ(e.ex->profile().count, 0);  // freed after the export
}

TEST(DatamatExporter, HeightsConvertThroughTheirOwnConverter) {
  // Lateral and height scales each come from their own converter and units: x and y stay in
  // pixels (in = out), z goes from counts to millimetres at 0.25.
  Export e;
  auto* heights = rt::make<QuarterMmHeights>();
  e.ex->zUnitsConverter(heights);
  e.map(0, 0, 5, 5);
  std::string p = e.dir / "z.txt";
  EXPECT_EQ(e.ex->saveDatamatToXyzFile(p.c_str()), nullptr);
  std::string heading;
  std::vector<Row> pts = rows(TempDir::read(p), &heading);
  EXPECT_EQ(heading, "                 X (pix),                 Y (pix),                  Z (mm)");
  ASSERT_EQ(pts.size(), 25u);
  EXPECT_EQ(pts[2 * 5 + 2].z, 22 * 0.25);
  EXPECT_EQ(pts[3 * 5 + 2].y, -1.0);
  EXPECT_EQ(pts[2 * 5 + 3].x, 1.0);
  heights->free();
}

TEST(DatamatExporter, ProfilesThatMissTheMapOrHoldNoData) {
  Export e;
  e.map(3, 0, 2, 5);
  e.ex->userExportProfileY();
  EXPECT_EQ(e.t.app->errorNum(), 1167);
  e.map(0, 3, 5, 2);
  e.ex->userExportProfileX();
  EXPECT_EQ(e.t.app->errorNum(), 585);
  e.map(0, 0, 5, 5, true);
  e.t.files->nextPath((e.dir / "none.txt").c_str());
  e.ex->userExportProfileX();
  EXPECT_EQ(e.t.app->errorNum(), 584);
  EXPECT_EQ(e.t.files->calls(), 0);
  e.ex->userExportProfileY();  // the column still holds data above and below the hole
  EXPECT_EQ(e.t.files->calls(), 1);
  e.t.app->markDataValid(0);
  e.ex->userExportMap();
  EXPECT_EQ(e.t.app->errorNum(), 791);
  e.ex->userExportProfileY();
  EXPECT_EQ(e.t.app->errorNum(), 791);
  EXPECT_EQ(e.t.files->calls(), 1);
}

// The profiles run through the world centre (2, 2) of the 5 x 5 extent: a map reaches it when
// the centre's column (row) lies from its first to its last column (row), both included.
TEST(DatamatExporter, ProfileEdgesOfTheMap) {
  struct {
    int16_t x, y, w, h;
    int32_t direction, message;
  } cases[] = {
      {2, 0, 2, 5, 1, 0},   {0, 0, 3, 5, 1, 0},   {0, 0, 2, 5, 1, 1167}, {3, 0, 2, 5, 1, 1167},
      {0, 2, 5, 2, 0, 0},   {0, 0, 5, 3, 0, 0},   {0, 0, 5, 2, 0, 585},  {0, 3, 5, 2, 0, 585},
  };
  for (const auto& c : cases) {
    Export e;
    e.map(c.x, c.y, c.w, c.h);
    EXPECT_EQ(e.ex->createSlice(c.direction), c.message)
        << c.x << "," << c.y << " " << c.w << "x" << c.h << " direction " << c.direction;
  }
  // A column through the centre without data.
  Export e;
  e.map(0, 0, 5, 5);
  for (int r = 0; r < 5; ++r) e.t.app->map().matrix[r * 5 + 2] = kNoData;
  EXPECT_EQ(e.ex->createSlice(1), 1166);
  EXPECT_EQ(e.ex->createSlice(0), 0);
}

}  // namespace datamat_exporter_test
