// The microscope application's data save: a film measurement's top, thickness and secondary
// surfaces go into one file, read back here by an outside reader (tools/read_data_sets.py); any
// other measurement is the plain single data set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "applications/app_families.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace {

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

// One surface of a film file: a gradient map with holes and its own comment.
struct Surface {
  Surface(int16_t type, int16_t w, int16_t h, int32_t base, const char* comment) {
    dm.window = {0, 0, w, h};
    EXPECT_EQ(dm_alloc_data(&dm), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool hole = (x + y) % 7 == 3;
        dm.matrix[y * w + x] = hole ? kNoData : base + 13 * x - 7 * y;
        if (!hole) sum += base + 13 * x - 7 * y;
      }
    attr.camera_width = w;
    attr.camera_height = h;
    attr.intf_scale_factor = 0.5f;
    attr.wavelength_in = 632.8e-9f;
    attr.obliquity_factor = 1;
    attr.lateral_res = 2.5e-5f;
    attr.phase_res = 1;
    attr.surface_type = type;
    std::strcpy(attr.comment, comment);
  }
  ~Surface() { dm_free_data(&dm); }
  Surface(const Surface&) = delete;
  dfAttr attr{};
  datamat dm{};
  int64_t sum = 0;
};

// What the outside reader says of each data set: surface type, width, height, sum of valid
// values, intensity bytes, comment.
std::vector<std::string> read_sets(const std::string& path) {
  const std::string out =
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py " + path);
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (end > at) lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string line(const Surface& s, int16_t type, const char* comment) {
  return std::to_string(type) + " " + std::to_string(s.dm.window.width) + " " + std::to_string(s.dm.window.height) +
         " " + std::to_string(s.sum) + " 0 " + comment;
}

// The protected setter of a cell's validity, reached the way a subclass would.
struct ValidityOf : DataCell {
  static auto setter() { return &ValidityOf::setDataValid; }
};

class VexorFilmSave : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    app = static_cast<App2*>(rt::class_named("VexorApp")->perform(rt::sel<"new">).as<App>());
    userAbortFlag = 0;
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override {
    if (app) app->free();
  }
  // Loads a film measurement of the given surfaces (the top always first).
  void load(bool thickness, bool secondary) {
    std::vector<dfAttr> attrs{top.attr};
    std::vector<datamat> maps{top.dm};
    if (thickness) attrs.push_back(thick.attr), maps.push_back(thick.dm);
    if (secondary) attrs.push_back(bottom.attr), maps.push_back(bottom.dm);
    swinfo sw{};
    sw.type = 1;
    const std::string path = dir / "measured.dat";
    ASSERT_EQ(df_w_mult_bin_dataset(path.c_str(), int(attrs.size()), nullptr, 1, &sw, attrs.data(), nullptr,
                                    maps.data()),
              0);
    ASSERT_EQ(take(app->loadDataFrom(path.c_str())), "");
    ASSERT_EQ(app->measurement().filmThicknessDataValid(), thickness ? 1 : 0);
    ASSERT_EQ(app->measurement().filmBottomSurfDataValid(), secondary ? 1 : 0);
  }
  std::string save(const std::string& name, int32_t type) {
    return take(app->perform(rt::sel<"saveDataTo:as:with:">, (dir / name).c_str(), type, 0).as<rt::CharString>());
  }

  TempDir dir;
  App2* app = nullptr;
  Surface top{301, 12, 9, 100, "top"}, thick{302, 12, 9, 2000, "thickness"}, bottom{303, 10, 8, 300, "under"};
};

TEST_F(VexorFilmSave, FilmSurfacesGoIntoOneFileEachWithItsSurfaceType) {
  const struct {
    bool thickness, secondary;
    std::vector<int> sets;  // 0 top, 1 thickness, 2 secondary
  } cases[] = {{true, true, {0, 1, 2}}, {true, false, {0, 1}}, {false, true, {0, 2}}, {false, false, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.thickness << c.secondary);
    load(c.thickness, c.secondary);
    ASSERT_EQ(save("film.dat", 2), "");
    // Every film surface carries the top surface's record but for its own surface type.
    std::vector<std::string> want;
    for (int s : c.sets)
      want.push_back(s == 0 ? line(top, 301, "top") : s == 1 ? line(thick, 302, "top") : line(bottom, 303, "top"));
    EXPECT_EQ(read_sets(dir / "film.dat"), want);
    // Loading the file puts each surface back into its slot.
    ASSERT_EQ(take(app->loadDataFrom((dir / "film.dat").c_str())), "");
    EXPECT_EQ(app->measurement().filmThicknessDataValid(), c.thickness ? 1 : 0);
    EXPECT_EQ(app->measurement().filmBottomSurfDataValid(), c.secondary ? 1 : 0);
  }
}

TEST_F(VexorFilmSave, OtherMeasurementsAndRefusals) {
  load(true, true);
  const struct {
    int32_t type;
    const char* name;
    std::string answer;
  } refused[] = {{19, "film.oslo", " Unsupported data format. "},
                 {2, "", " Internal error "},
                 {15, "film.txt", messageText(249)}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(take(app->perform(rt::sel<"saveDataTo:as:with:">, r.name[0] ? (dir / r.name).c_str() : "", r.type, 0)
                       .as<rt::CharString>()),
              r.answer);
  }
  // The film save takes the data, ASCII, CVG, SDF, ZEMAX and XYZ kinds; every kind but data
  // refuses several surfaces in one file, and the kinds next to them are not saved at all.
  for (int32_t type : {1, 3, 14, 16, 17, 18, 19, 20, 21}) {
    const bool kind = type == 16 || type == 17 || type == 18 || type == 20;
    EXPECT_EQ(save("film.kind", type), kind ? std::string(messageText(249)) : std::string(" Unsupported data format. "))
        << type;
  }
  EXPECT_NE(std::string(messageText(249)).find("multiple data"), std::string::npos) << messageText(249);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"measured.dat"});

  // The path-only save of the program's own dialogs is the same save.
  ASSERT_EQ(take(app->perform(rt::sel<"saveDataTo:">, (dir / "plain.dat").c_str()).as<rt::CharString>()), "");
  EXPECT_EQ(read_sets(dir / "plain.dat").size(), 3u);

  // A single-surface measurement is one data set even while film maps exist.
  app->dfattrPtr()->surface_type = 0;
  ASSERT_EQ(save("single.dat", 2), "");
  EXPECT_EQ(read_sets(dir / "single.dat"), std::vector<std::string>{line(top, 0, "top")});

  // Intensities alone are no film measurement: the save says there is nothing to save.
  app->dfattrPtr()->surface_type = 301;
  app->acDataValid(1);
  (app->*ValidityOf::setter())(0);
  EXPECT_EQ(save("intensity.dat", 2), messageText(794));
  EXPECT_FALSE(dir.entries().size() > 3u);
}

TEST_F(VexorFilmSave, FilmSurfaceSlots) {
  const struct {
    const char* op;
    int32_t slot;
  } ops[] = {{"topSurfMatAryIndex", 0}, {"thicknessMatAryIndex", 1}, {"secSurfMatAryIndex", 2}};
  for (const auto& o : ops) EXPECT_EQ(app->perform(rt::Sel(rt::intern(o.op))).integer(), o.slot) << o.op;
}

}  // namespace
