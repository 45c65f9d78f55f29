// The mask editor's fiducials files: the comma-separated file read back by Python's csv module,
// the reading rules as a table of small files (the groups kept on every refusal), and the archive
// of one group or of all five, and a fiducials file loaded by name from its directory.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/file_manager/file_manager.h"
#include "app/masks/mask_editor.h"
#include "core/record_alloc.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "toolkit/fake_clock.h"

// The editor's client: a 640 x 480 camera and, for loads by name, a file manager.
class FidClient : public rt::Object {
  TS_OBJECT(FidClient)
 public:
  cameraParams cam{1e-5f, 1e-5f, 640, 480};
  rt::Object* files = nullptr;
  void* cameraParamsPtr() { return &cam; }
  rt::Object* fileManager() const { return files; }
};
TS_CLASS(FidClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("cameraParamsPtr", cameraParamsPtr),
         TS_OP("fileManager", fileManager));

namespace {

using Points = std::vector<std::pair<float, float>>;

// The editor keeps positions in calibrated single-precision millimetres: a camera pixel comes back
// within a few hundred-thousandths.
::testing::AssertionResult near(const Points& got, const Points& want) {
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i)
    same = std::fabs(got[i].first - want[i].first) < 1e-3 && std::fabs(got[i].second - want[i].second) < 1e-3;
  if (same) return ::testing::AssertionSuccess();
  std::ostringstream o;
  for (auto [x, y] : got) o << '(' << x << ',' << y << ") ";
  return ::testing::AssertionFailure() << "got " << o.str();
}

struct FiducialFiles : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  // The file manager's progress box stays up its second by spinning on the clock, which these
  // tests do not judge.
  void SetUp() override { fakeclock::hurry(); }
  void TearDown() override { fakeclock::uninstall(); }
  FidClient* client = rt::make<FidClient>();
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), client);
  TempDir dir;
  ~FiducialFiles() override {
    editor->free();
    client->free();
  }
  // Camera pixels, y up from the bottom row.
  void set(int g, const Points& pts) {
    flt_pnt2_ary a;
    dm_init_flt_pnt2_ary(&a);
    a.count = int32_t(pts.size());
    if (a.count) { ASSERT_EQ(dm_alloc_flt_pnt2_ary(&a), 0); }
    for (size_t i = 0; i < pts.size(); ++i) a.items[i] = {pts[i].first, pts[i].second};
    editor->setFiducialCoordsForGroup(g, &a);
    dm_free_flt_pnt2_ary(&a);
  }
  Points get(int g) {
    Points p;
    if (flt_pnt2_ary* a = editor->getFiducialCoordsForGroup(g)) {
      for (int32_t i = 0; i < a->count; ++i) p.push_back({a->items[i].x, a->items[i].y});
      dm_free_flt_pnt2_ary(a);
      delete a;
    }
    return p;
  }
  std::string answer(rt::Object* m) {
    std::string s = m ? static_cast<rt::CharString*>(m)->str() : "";
    if (m) m->free();
    return s;
  }
  std::string call(rt::Object* (MaskEditor::*op)(rt::Object*), const std::string& path) {
    auto* p = rt::make<rt::CharString>(path.c_str());
    std::string s = answer((editor->*op)(p));
    p->free();
    return s;
  }
  std::string saveAs(const std::string& path, int32_t type) {
    auto* p = rt::make<rt::CharString>(path.c_str());
    std::string s = answer(editor->saveFiducialsToAs(p, type));
    p->free();
    return s;
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

TEST_F(FiducialFiles, CsvReadsBackInPythonsCsvModule) {
  // The camera centre, and a point near the top left corner (camera row 479 is map row 0).
  set(0, {{319.5f, 239.5f}, {10, 479}});
  set(2, {{100.25f, 0}});
  const std::string path = dir / "MyFids.csv";
  EXPECT_EQ(call(&MaskEditor::saveFiducialsToCsvFile, path), "");
  EXPECT_EQ(editor->fidsFileName(), "MyFids.fid");
  const std::string out = run_shell(
      "/usr/bin/python3 -c \"import csv,sys; [print('|'.join(r if len(r) < 3 or r[0] == 'CameraSize' else [r[0]] + ['%.3f' % float(v) for v in r[1:]])) for r in csv.reader(open(sys.argv[1], newline=''))]\" " +
      path);
  EXPECT_EQ(out, "# Quor Fiducials CSV File\nCameraSize|640|480\nA1|319.500|239.500\nA2|10.000|0.000\nC1|100.250|479.000\n");
  // Read back on the same camera: the same camera pixels.
  set(0, {});
  set(2, {});
  EXPECT_EQ(call(&MaskEditor::loadFiducialsFrom, path), "");
  EXPECT_TRUE(near(get(0), (Points{{319.5f, 239.5f}, {10, 479}})));
  EXPECT_TRUE(near(get(2), (Points{{100.25f, 0}})));
}

TEST_F(FiducialFiles, CsvReadingRules) {
  const std::string head = "# Quor Fiducials CSV File\nCameraSize,640,480\n";
  const std::string missing = " Fiducial CSV file is missing camera size information. ";
  struct Row {
    const char* what;
    std::string bytes;
    Points a;           // group A after the load (map rows: y from the top)
    bool refused;       // a message, and every group as it was
    std::string message;  // when refused: the message, or "" for any library message
  } const rows[] = {
      {"gap after A2", head + "A1,1,2\nA2,3,4\nA4,5,6\n", {{1, 2}, {3, 4}}, false, ""},
      {"any order", head + "A3,5,6\nA1,1,2\nA2,3,4\n", {{1, 2}, {3, 4}, {5, 6}}, false, ""},
      {"later line replaces", head + "A1,1,2\nA1,7,8\n", {{7, 8}}, false, ""},
      {"leading blank", head + "A1, 12.5,2\n", {{12.5f, 2}}, false, ""},
      {"trailing blank", head + "A1,12.5 ,2\n", {}, true, ""},
      {"lowercase and empty cells", head + "a1,1,2\n,,\nA1,3,4\n", {{3, 4}}, false, ""},
      {"carriage returns", "# Quor Fiducials CSV File\r\nCameraSize,640,480\r\nA1,1,2\r\n", {{1, 2}}, false, ""},
      {"quoted cell", head + "\"A1\",1,2\n", {{1, 2}}, false, ""},
      {"empty x", head + "A1,,2\n", {}, true, ""},
      {"text coordinate", head + "A1,x,2\n", {}, true, ""},
      {"two-cell size line", "# Quor Fiducials CSV File\nCameraSize,640\nA1,1,2\n", {}, true, missing},
      {"no size line", "# Quor Fiducials CSV File\nA1,1,2\n", {}, true, missing},
      {"width 0", "# Quor Fiducials CSV File\nCameraSize,0,480\nA1,1,2\n", {}, true, ""},
      {"text height", "# Quor Fiducials CSV File\nCameraSize,640,tall\nA1,1,2\n", {}, true, ""},
      {"other camera", "# Quor Fiducials CSV File\nCameraSize,320,240\nA1,1,2\n", {}, true,
       " Fiducial CSV file camera size information does not match current camera size. "},
      {"one-pixel camera", "# Quor Fiducials CSV File\nCameraSize,1,1\nA1,1,2\n", {}, true,
       " Fiducial CSV file camera size information does not match current camera size. "},
      {"first size line counts", head + "CameraSize,320,240\nA1,1,2\n", {{1, 2}}, false, ""},
      {"signed, blank-led size", "# Quor Fiducials CSV File\nCameraSize, +640,+480\nA1,1,2\n", {{1, 2}}, false, ""},
      {"size with a trailing blank", "# Quor Fiducials CSV File\nCameraSize,640 ,480\nA1,1,2\n", {}, true, ""},
      {"510 characters", head + "A1,1," + std::string(504, '0') + "2\n", {{1, 2}}, false, ""},
      {"511 characters", head + "A1,1," + std::string(505, '0') + "2\n", {}, true, ""},
      {"no final line feed", head + "A1,1,2", {}, true, ""},
      // Names outside 1 to 999 are other lines: passed over without a look at their cells.
      {"A0 and A1000 passed over", head + "A0,x,y\nA1,1,2\nA1000,x,\nA-1,,\n", {{1, 2}}, false, ""},
      {"A999 is a name", head + "A1,1,2\nA999,x,2\n", {}, true, ""},
  };
  for (const Row& r : rows) {
    set(0, {{50, 60}});
    set(1, {{70, 80}});
    const std::string path = write("case.csv", r.bytes);
    const std::string m = call(&MaskEditor::loadFiducialsFrom, path);
    if (r.refused) {
      EXPECT_NE(m, "") << r.what;
      if (!r.message.empty()) { EXPECT_EQ(m, r.message) << r.what; }
      EXPECT_TRUE(near(get(0), (Points{{50, 60}}))) << r.what;
      EXPECT_TRUE(near(get(1), (Points{{70, 80}}))) << r.what;
      continue;
    }
    EXPECT_EQ(m, "") << r.what;
    Points want;
    for (auto [x, y] : r.a) want.push_back({x, 479 - y});
    EXPECT_TRUE(near(get(0), want)) << r.what;
    // A letter without lines empties its group.
    EXPECT_TRUE(near(get(1), Points{})) << r.what;
  }
  // Not a fiducials file at all, and no file.
  EXPECT_EQ(call(&MaskEditor::loadFiducialsFrom, write("other.txt", "hello\n")),
            " Not a fiducials file, \n requires conversion, \n or is corrupted. ");
  EXPECT_EQ(call(&MaskEditor::loadFiducialsFrom, dir / "none.csv"), " Cannot open file. ");
}

TEST_F(FiducialFiles, ArchivesHoldOneGroupUntilAnotherIsUsed) {
  auto root_class = [](const std::string& path) {
    std::ifstream in(path);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    return first + "|" + second.substr(0, second.find(' ', 2));
  };
  set(0, {{1, 2}, {3, 4}});
  const std::string one = dir / "one.fid";
  EXPECT_EQ(call(&MaskEditor::saveFiducialsToObjcFile, one), "");
  EXPECT_EQ(root_class(one), "#AsciiFiler i3 |0 #FidsGroup");
  EXPECT_EQ(editor->fidsFileName(), "one.fid");
  set(2, {{5, 6}});
  const std::string all = dir / "all.fid";
  EXPECT_EQ(saveAs(all, 7), "");
  EXPECT_EQ(root_class(all), "#AsciiFiler i3 |0 #FidsGroupCltn");
  // The whole collection comes back; a lone group (a calibration-marker file too) becomes group A.
  set(0, {});
  set(2, {});
  EXPECT_EQ(call(&MaskEditor::loadFiducialsFrom, all), "");
  EXPECT_TRUE(near(get(0), (Points{{1, 2}, {3, 4}})));
  EXPECT_TRUE(near(get(2), (Points{{5, 6}})));
  const std::string markers = dir / "MyCalMarkers.clm";
  {
    std::ifstream in(one, std::ios::binary);
    std::ofstream(markers, std::ios::binary) << in.rdbuf();
  }
  EXPECT_EQ(call(&MaskEditor::loadFiducialsFrom, markers), "");
  EXPECT_TRUE(near(get(0), (Points{{1, 2}, {3, 4}})));
  EXPECT_TRUE(near(get(2), Points{}));
  EXPECT_EQ(editor->fidsFileName(), "MyCalMarkers.clm");
  // A damaged archive changes nothing.
  const std::string bad = write("bad.fid", "#AsciiFiler i3 \n0 #FidsGroup 7\n");
  EXPECT_EQ(call(&MaskEditor::loadFiducialsFrom, bad), " Not a fiducials file, \n requires conversion, \n or is corrupted. ");
  EXPECT_TRUE(near(get(0), (Points{{1, 2}, {3, 4}})));
  // Other types write nothing.
  EXPECT_EQ(saveAs(dir / "x", 3), "");
  EXPECT_FALSE(std::ifstream(dir / "x").good());
}

// A fiducials file named by a script or an application is found in the fiducials' directory.
TEST_F(FiducialFiles, LoadByNameReadsFromTheFiducialsDirectory) {
  auto* fm = rt::make<FileManager>();
  fm->setPathForTypeTo(7, dir.path().c_str());
  client->files = fm;
  set(0, {{10, 20}, {30, 40}});
  ASSERT_EQ(saveAs(dir / "two.fid", 7), "");
  set(0, {});
  auto* name = rt::make<rt::CharString>("two.fid");
  EXPECT_EQ(editor->loadFiducialsNamed(name), 1);
  name->free();
  EXPECT_TRUE(near(get(0), {{10, 20}, {30, 40}}));
  client->files = nullptr;
  fm->free();
}

}  // namespace
