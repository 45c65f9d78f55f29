// Scripts search maps for fiducials: holes, raised and sunken spots, a height band and a copy of a
// stored pattern in maps made with numpy (tools/fiducial_search_reference.py), whose boxes and
// centres scipy.ndimage and skimage's match_template found; the settings and their refusals; the
// read-outs in camera pixels counted up from the bottom or in lengths from the camera's centre.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/calibration/orvane_cal.h"
#include "app_build.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "files/data_file/data_file.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "script/session.h"
#include "script_run.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

// A map window for the search: its map, valid, with heights in no unit.
class SearchMapCell : public rt::Object {
  TS_OBJECT(SearchMapCell)
 public:
  DataOwner map;
  int32_t requests = 0;
  void* datamatPtr() { return &map.m; }
  int32_t dataValid() { return map.m.matrix ? 1 : 0; }
  SearchMapCell* requestData() {
    ++requests;
    return this;
  }
  SearchMapCell* peakvalDC() { return this; }
  SearchMapCell* pvNumDC() { return this; }
  int32_t internalUnits() { return 0; }
};
TS_CLASS(SearchMapCell, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr),
         TS_OP("dataValid", dataValid), TS_OP("requestData", requestData), TS_OP("peakvalDC", peakvalDC),
         TS_OP("pvNumDC", pvNumDC), TS_OP("internalUnits", internalUnits));

namespace {

// A map file of the reference tool into a map.
bool read_map(const std::string& path, datamat* m) {
  std::ifstream f(path);
  int x = 0, y = 0, w = 0, h = 0;
  if (!(f >> x >> y >> w >> h)) return false;
  m->window = windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  if (dm_alloc_data(m) != 0) return false;
  std::string v;
  for (int i = 0; i < w * h && f >> v; ++i) m->matrix[i] = v == "nan" ? kNoData : std::stoi(v);
  return true;
}

struct Expected {
  double orgx, orgy, sizx, sizy, ctrx, ctry;
};

struct FiducialScripts : ::testing::Test {
  Options options;
  App* app = build("OrvaneApp");
  SearchMapCell* cell = rt::make<SearchMapCell>();
  int32_t id = 0;
  static TempDir* dir;
  static std::map<std::string, Expected>* expected;
  static void SetUpTestSuite() {
    dir = new TempDir;
    expected = new std::map<std::string, Expected>;
    std::istringstream out(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                     "/../../tools/fiducial_search_reference.py " + dir->path() + " 480"));
    std::string name;
    Expected e{};
    while (out >> name >> e.orgx >> e.orgy >> e.sizx >> e.sizy >> e.ctrx >> e.ctry) (*expected)[name] = e;
    ASSERT_EQ(expected->size(), 6u);
  }
  static void TearDownTestSuite() {
    delete dir;
    delete expected;
  }
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    auto* cal = static_cast<OrvaneCal*>(app->windows().calibrator);
    ASSERT_NE(cal, nullptr);
    cal->instrumentIdPztDrive(5, 0);
    app->cameraContext(2);
    app->camera() = cameraParams{1e-5f, 1e-5f, 640, 480};
    id = script_id_of(cell);
    ASSERT_EQ(run("10 setfidsize(0, 0, 0, 0, \"\")\n20 setfidthresh(0, 0, 0, \"\")\n30 setfidpat(\"\", 0)\n"), "");
  }
  ~FiducialScripts() override {
    cell->free();
    if (app) app->free();
  }
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
  void use(const std::string& name) {
    dm_free_data(&cell->map.m);
    ASSERT_TRUE(read_map(*dir / (name + ".map"), &cell->map.m)) << name;
  }
  std::string find(const std::string& rect = "0, 0, 0, 0, \"\"") {
    return run("10 findfid(" + std::to_string(id) + ", " + rect + ")\n");
  }
  // The six read-outs in pixels.
  Expected readOuts(const char* unit = "") {
    std::istringstream out(run(std::string("10 print getfidorgx(\"") + unit + "\")\n20 print getfidorgy(\"" + unit +
                               "\")\n30 print getfidsizx(\"" + unit + "\")\n40 print getfidsizy(\"" + unit +
                               "\")\n50 print getfidctrx(\"" + unit + "\")\n60 print getfidctry(\"" + unit + "\")\n"));
    Expected e{};
    out >> e.orgx >> e.orgy >> e.sizx >> e.sizy >> e.ctrx >> e.ctry;
    return e;
  }
};
TempDir* FiducialScripts::dir = nullptr;
std::map<std::string, Expected>* FiducialScripts::expected = nullptr;

void expect_near(const Expected& got, const Expected& want, double centreTolerance, const std::string& what) {
  EXPECT_EQ(got.orgx, want.orgx) << what;
  EXPECT_EQ(got.orgy, want.orgy) << what;
  EXPECT_EQ(got.sizx, want.sizx) << what;
  EXPECT_EQ(got.sizy, want.sizy) << what;
  EXPECT_NEAR(got.ctrx, want.ctrx, centreTolerance) << what;
  EXPECT_NEAR(got.ctry, want.ctry, centreTolerance) << what;
}

TEST_F(FiducialScripts, FeaturesFoundAsScipyAndSkimageFindThem) {
  const struct {
    const char* name;
    const char* thresh;
  } cases[] = {
      {"holes", "0, 0, 0, \"\""},        // the largest hole enclosed by data
      {"raised", "1, 0, 200, \"\""},     // points at or above 200
      {"raised", "1, 3, 0, \"\""},       // the mean plus three rms
      {"sunken", "3, 0, -150, \"\""},    // points at or below -150
      {"band", "4, 500, 1500, \"\""},    // a band over the fitted plane
  };
  for (const auto& c : cases) {
    use(c.name);
    ASSERT_EQ(run(std::string("10 setfidthresh(") + c.thresh + ")\n"), "");
    ASSERT_EQ(find(), "") << c.name;
    expect_near(readOuts(), expected->at(c.name), 1e-3, std::string(c.name) + " " + c.thresh);
  }
  // The stored pattern's copy: match_template's best place, within half a pixel.
  use("copy");
  DataOwner pattern;
  ASSERT_TRUE(read_map(*dir / "pattern.map", &pattern.m));
  const std::string file = *dir / "pattern.dat";
  ASSERT_EQ(df_write_data_file(file.c_str(), nullptr, nullptr, nullptr, &pattern.m), 0);
  ASSERT_EQ(run("10 setfidthresh(2, 80, 0, \"\")\n20 setfidpat(\"" + file + "\", 0)\n"), "");
  ASSERT_EQ(find(), "");
  expect_near(readOuts(), expected->at("copy"), 0.5, "pattern");
  EXPECT_GT(cell->requests, 0);
  // A rectangle (round the copy, inside the map) one pixel narrower or lower than the 25-pixel
  // pattern is refused; one as large is searched.
  for (const char* rect : {"180, 370, 24, 60, \"\"", "180, 370, 60, 24, \"\""})
    EXPECT_EQ(find(rect), "200:\n Fiducial pattern larger than search window \n") << rect;
  EXPECT_EQ(find("180, 370, 25, 25, \"\"").find("larger than search window"), std::string::npos);
  // A one-pixel pattern's peak takes no sphere: the search reports the failed fit.
  DataOwner dot;
  dot.m.window = windowInfo{0, 0, 1, 1};
  ASSERT_EQ(dm_alloc_data(&dot.m), 0);
  dot.m.matrix[0] = 100;
  ASSERT_EQ(df_write_data_file(file.c_str(), nullptr, nullptr, nullptr, &dot.m), 0);
  EXPECT_EQ(find().rfind("200:\n Cannot find fiducial: ", 0), 0u) << find();
}

// The rectangle is centred on (x, y) in the search's camera coordinates: in pixels up from the
// bottom, or in lengths from the camera's centre; the read-outs in lengths likewise.
TEST_F(FiducialScripts, SearchRectangleAndReadOutsInLengths) {
  use("raised");
  ASSERT_EQ(run("10 setfidthresh(1, 0, 200, \"\")\n"), "");
  const Expected& want = expected->at("raised");
  // A rectangle round the disc alone, in pixels.
  ASSERT_EQ(find(std::to_string(want.ctrx) + ", " + std::to_string(want.ctry) + ", 30, 30, \"\""), "");
  expect_near(readOuts(), want, 1e-3, "pixels");
  // The same rectangle in micrometres once the resolution is known.
  ASSERT_EQ(run("10 setcamres(2.5, \"um\")\n"), "");
  const double ux = (want.ctrx - 319.5) * 2.5, uy = (want.ctry - 239.5) * 2.5;
  ASSERT_EQ(find(std::to_string(ux) + ", " + std::to_string(uy) + ", 75, 75, \"um\""), "");
  const Expected um = readOuts("um");
  expect_near(um,
              Expected{(want.orgx - 319.5) * 2.5, (want.orgy - 239.5) * 2.5, want.sizx * 2.5, want.sizy * 2.5, ux, uy},
              1e-3, "micrometres");
  // A band searched in a rectangle the raised block fills a quarter of: the level is measured
  // from the plane of the whole map, not of the rectangle (which the block would lift by about
  // a quarter of its height, out of the band). The rectangle: map columns 50 .. 109 and rows
  // 40 .. 89, the map lying at (100, 50) on a camera of 480 rows.
  use("band");
  ASSERT_EQ(run("10 setfidthresh(4, 850, 1150, \"\")\n"), "");
  ASSERT_EQ(find("180, 364, 60, 50, \"\""), "");
  expect_near(readOuts(), expected->at("band_window"), 1e-3, "band in a rectangle");
  ASSERT_EQ(run("10 setfidthresh(1, 0, 200, \"\")\n"), "");
  use("raised");

  // A rectangle away from the disc finds nothing, and every read-out is 0 afterwards.
  EXPECT_EQ(find("600, 20, 30, 30, \"\""), "200:\n Search region does not intersect with data matrix. \n");
  expect_near(readOuts(), Expected{}, 0, "cleared");
  EXPECT_EQ(find("150, 420, 20, 20, \"\"").substr(0, 28), "200:\n Cannot find fiducial: ");
}

// The settings: their refusals, and what they store.
TEST_F(FiducialScripts, SettingsAndTheirRefusals) {
  use("holes");
  const struct {
    const char* lines;
    const char* printed;
  } cases[] = {
      {"10 setfidthresh(5, 0, 0, \"\")\n", "200:\n Mode value must be in the range [0,4] \n"},
      {"10 setfidthresh(-1, 0, 0, \"\")\n", "200:\n Mode value must be in the range [0,4] \n"},
      {"10 setfidthresh(1, 0, 0, \"furlong\")\n", "200:\n Unknown unit specification 'furlong' \n"},
      {"10 setfidsize(0, 0, 1, 1, \"deg\")\n", "200:\n Incompatible unit specification 'deg'; internal unit is Meters \n"},
      {"10 setfidsize(0, 0, 1, 1, \"furlong\")\n", "200:\n Unknown unit specification 'furlong' \n"},
      {"10 setfidpat(\"x.dat\", 1)\n", "200:\n Option must be 0 \n"},
      {"10 setfidthresh(2, 50, 0, \"\")\n20 findfid(ID, 0, 0, 0, 0, \"\")\n", "200:\n No fiducial pattern file specified \n"},
      {"10 setfidthresh(0, 0, 0, \"\")\n20 findfid(ID, 0, 0, 0, 0, \"furlong\")\n",
       "200:\n Unknown unit specification 'furlong' \n"},
      {"10 findfid(ID, 0, 0, 0, 0, \"um\")\n", "200:\n Cannot convert from 'um' to pixels; camera res is unknown \n"},
      {"10 setfidsize(0, 0, 1, 1, \"mm\")\n20 findfid(ID, 0, 0, 0, 0, \"\")\n",
       "200:\n Cannot convert size parameters from Millimeters to pixels; camera res is unknown \n"},
      {"10 findfid(999999, 0, 0, 0, 0, \"\")\n", "200:\n Invalid data window id \n"},
      {"10 setfidthresh(4, 0, 1, \"um\")\n20 findfid(ID, 0, 0, 0, 0, \"\")\n",
       "200:\n Cannot convert clip parameters from 'Micrometers' \n"},
  };
  for (const auto& c : cases) {
    std::string lines = c.lines;
    for (size_t at; (at = lines.find("ID")) != std::string::npos;) lines.replace(at, 2, std::to_string(id));
    EXPECT_EQ(run(lines), c.printed) << c.lines;
    ASSERT_EQ(run("10 setfidsize(0, 0, 0, 0, \"\")\n20 setfidthresh(0, 0, 0, \"\")\n"), "");
  }
  // A refused mode leaves mode 0 (holes) in force.
  ASSERT_EQ(run("10 setfidthresh(1, 0, 200, \"\")\n20 setfidthresh(5, 0, 0, \"\")\n"),
            "200:\n Mode value must be in the range [0,4] \n");
  ASSERT_EQ(find(), "");
  expect_near(readOuts(), expected->at("holes"), 1e-3, "mode 0 after a refusal");
  // A width of 2.7 pixels keeps 2: neither hole (21 and 11 wide) fits; a minimum area of -3 is 1.
  ASSERT_EQ(run("10 setfidsize(-3, 0, 2.7, 0, \"\")\n"), "");
  EXPECT_EQ(find().substr(0, 28), "200:\n Cannot find fiducial: ");
  // 10.9 keeps its whole part, 10: the 11-wide hole does not fit (rounded, 11 would).
  ASSERT_EQ(run("10 setfidsize(-3, 0, 10.9, 0, \"\")\n"), "");
  EXPECT_EQ(find().substr(0, 28), "200:\n Cannot find fiducial: ");
  ASSERT_EQ(run("10 setfidsize(-3, 0, 11.9, 0, \"\")\n"), "");
  ASSERT_EQ(find(), "");
  EXPECT_EQ(readOuts().sizx, 11);
  // The height limit keeps its whole part too: just under the first hole's height it no longer
  // fits. A negative maximum area is stored as 0, no limit.
  const double tall = expected->at("holes").sizy;
  ASSERT_EQ(run("10 setfidsize(0, 0, 0, " + std::to_string(tall - 0.1) + ", \"\")\n"), "");
  const std::string shorter = find();
  if (shorter.empty()) {
    EXPECT_LT(readOuts().sizy, tall);
  }
  ASSERT_EQ(run("10 setfidsize(0, -5, 0, 0, \"\")\n"), "");
  ASSERT_EQ(find(), "");
  expect_near(readOuts(), expected->at("holes"), 1e-3, "no area limit");
}

// A box from the camera's top row, 10 rows high, starts at row 470 counted from the bottom; its x
// in micrometres is measured from the centre of a camera 640 wide.
TEST_F(FiducialScripts, BoxAtTheTopOfTheCamera) {
  DataOwner& m = cell->map;
  m.m.window = windowInfo{0, 0, 640, 480};
  ASSERT_EQ(dm_alloc_data(&m.m), 0);
  for (int i = 0; i < 640 * 480; ++i) m.m.matrix[i] = 0;
  for (int r = 0; r < 10; ++r)
    for (int c = 200; c < 230; ++c) m.m.matrix[r * 640 + c] = 500;
  ASSERT_EQ(run("10 setfidthresh(1, 0, 100, \"\")\n20 setcamres(2.5, \"um\")\n"), "");
  ASSERT_EQ(find(), "");
  const Expected px = readOuts();
  EXPECT_EQ(px.orgy, 470);
  EXPECT_EQ(px.orgx, 200);
  EXPECT_NEAR(px.ctry, 479 - 4.5, 1e-9);
  EXPECT_NEAR(readOuts("um").orgx, (200 - 319.5) * 2.5, 1e-9);
  // A search 3 pixels wide centred at x starts at the nearest whole number to x - 1.5: at 198.7
  // that is 197 (columns 197 to 199, short of the box at 200); at 199.7, 198 (it reaches 200).
  EXPECT_EQ(find("198.7, 0, 3, 0, \"\"").substr(0, 28), "200:\n Cannot find fiducial: ");
  ASSERT_EQ(find("199.7, 0, 3, 0, \"\""), "");
  EXPECT_EQ(readOuts().orgx, 200);
}

// A remote client's session reads the pattern file only below its data directory, though the
// name was set before the search.
TEST_F(FiducialScripts, ARestrictedSessionReadsItsPatternInItsDirectory) {
  use("copy");
  const std::string data = *dir / "data";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  const std::string script = data + "/find.scr";
  auto restricted = [&](const std::string& line) {
    TempDir::write(script, "5 on error gosub 9000\n10 " + line + "\n8990 end\n9000 print errm$\n9010 error return\n");
    bi_host host{};
    host.app_call = &app_script_call;
    bi_set_host(&host);
    char printed[512] = {};
    bi_value stop{};
    EXPECT_EQ(bi_run_restricted_session(app, script.c_str(), 1, data.c_str(), printed, &stop), 0);
    bi_set_host(nullptr);
    return std::string(printed);
  };
  const std::string outside = *dir / "pattern.map";
  EXPECT_EQ(restricted("setfidthresh(2, 50, 0, \"\")"), "");
  EXPECT_EQ(restricted("setfidpat(\"" + outside + "\", 0)"), "");
  EXPECT_EQ(restricted("findfid(" + std::to_string(id) + ", 0, 0, 0, 0, \"\")"),
            " Reading '" + outside + "' is not allowed in this session. \n");
  unlink(script.c_str());
  rmdir(data.c_str());
}

}  // namespace
