// A transparent film measured by the microscope application on the simulated white-light
// profiler: the system characterisation made first by a measurement of the bare flat, then the
// film's scan in the Films resolution, whose thickness map is the film's optical depth over the
// index of refraction the user gave. The film save's file is read back by an outside reader
// (tools/read_data_sets.py), which turns each data set's counts into metres from its own header;
// the automatic save and a script's save write the same three surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/fs/dir_util.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "profiler_rig.h"
#include "runtime/char_string.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_working_dir.h"

namespace {

constexpr int kWindowW = 96, kWindowH = 64;

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

// One data set as the outside reader gives it: its surface type, valid points and mean height.
struct Set {
  int type = 0;
  long long valid = 0;
  double mean = NAN;
};

std::vector<Set> read_sets(const std::string& path) {
  std::istringstream out(
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_sets.py " + path + " --heights"));
  std::vector<Set> sets;
  for (std::string line; std::getline(out, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() < 7 || w[0].find_first_not_of("-0123456789") != std::string::npos) continue;
    sets.push_back({std::atoi(w[0].c_str()), std::atoll(w[w.size() - 2].c_str()), std::atof(w.back().c_str())});
  }
  return sets;
}

struct Row {
  const char* name;
  double depth;  // the film's far side below its top, metres
  double index;
};

void measure_film(const Row& row) {
  SCOPED_TRACE(row.name);
  CapturePrintf cap;
  TempWorkingDir here;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  ProfilerRig r([](SimWorld& w) { w.noise = 0; }, kWindowW, kWindowH);
  ASSERT_TRUE(r.ok) << cap.text();
  App2* app = r.app;
  test_cells::sel(app, "P_FDA_RES", 5);
  ASSERT_TRUE(r.selectScanRamp());
  test_cells::sel(app, "P_FILMS_MODE", 3);  // "Film Thickness"
  // The frame queue of the thickest film looked for fits the 20 um scan's 247 frames.
  test_cells::num(app, "P_FILMS_MAX_THICKNESS", 2.5);
  test_cells::num(app, "P_FILMS_INDEX_OF_REFRACTION", row.index);
  test_cells::text(app, "P_FILMS_SYS_CHAR_FILE_NAME", "films.syc");

  // The instrument's own response, from the bare flat, as a script makes it.
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;
  rt::CharString* answer = app->generateSysChar("films.syc", nullptr, 1);
  // After an abort the answer is the application's own error message, not ours to free.
  const std::string made = answer == app->errorMessage() ? answer->str() : take(answer);
  interactiveMode = interactive;
  ASSERT_EQ(made, "") << cap.text();
  ASSERT_TRUE(u_file_status("films.syc")) << "the system characterisation file";

  // The film: its far side returns 0.7 of the top's light, well over the analysis' merit
  // threshold of the second peak (0.4 of the first).
  r.rig->world.second_height = -row.depth;
  r.rig->world.second_reflectivity = 0.7;
  userAbortFlag = 0;
  r.measure->press();
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  EXPECT_EQ(app->dataValid(), 1);
  EXPECT_EQ(app->measurement().filmThicknessDataValid(), 1);
  EXPECT_EQ(app->measurement().filmBottomSurfDataValid(), 1);
  EXPECT_EQ(app->dfattrPtr()->surface_type, 301);
  EXPECT_EQ(app->dfattrPtr()->films_mode, 3);
  EXPECT_FLOAT_EQ(app->dfattrPtr()->films_index_of_refraction, float(row.index));

  ASSERT_EQ(take(app->perform(rt::sel<"saveDataTo:as:with:">, (here.path() + "/film.dat").c_str(), 2, 0)
                     .as<rt::CharString>()),
            "");
  const std::vector<Set> sets = read_sets(here.path() + "/film.dat");
  // The automatic save and a script's save (through the data set it names) write the same file.
  ParamCell* dir = app->cellWithIdent("P_AUTO_SAVE_DATA_DIR");
  ParamCell* file = app->cellWithIdent("P_AUTO_SAVE_DATA_FILE");
  ASSERT_TRUE(dir && file);
  EXPECT_EQ(take(dir->valueDescr(("\"" + here.path() + "\"").c_str())), "");
  EXPECT_EQ(take(file->valueDescr("\"auto.dat\"")), "");
  app->errorReportMode(0)->autoSaveData();
  EXPECT_EQ(userAbortFlag, 0) << app->errorNum();
  EXPECT_EQ(take(static_cast<DataSet*>(app)->saveDataToAsWith((here.path() + "/script.dat").c_str(), 2, 0)), "");
  for (const char* copy : {"/auto.dat", "/script.dat"}) {
    const std::vector<Set> again = read_sets(here.path() + copy);
    ASSERT_EQ(again.size(), sets.size()) << copy;
    for (size_t k = 0; k < sets.size(); ++k) {
      EXPECT_EQ(again[k].type, sets[k].type) << copy;
      EXPECT_EQ(again[k].valid, sets[k].valid) << copy;
      EXPECT_DOUBLE_EQ(again[k].mean, sets[k].mean) << copy;
    }
  }
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].type, 301);
  EXPECT_EQ(sets[1].type, 302);
  EXPECT_EQ(sets[2].type, 303);
  std::printf("[ film ] %s: top %.4g m, thickness %.4g m, secondary %.4g m\n", row.name, sets[0].mean, sets[1].mean,
              sets[2].mean);
  const long long most = kWindowW * kWindowH;
  for (const Set& s : sets) EXPECT_GT(s.valid, most * 9 / 10) << s.type;
  EXPECT_NEAR(std::fabs(sets[1].mean), row.depth / row.index, 0.01 * row.depth / row.index)
      << "the thickness is the optical depth over the index";
  userAbortFlag = 0;
  resetStartupOptions();
}

TEST(VexorFilm, TheThicknessOfAFilmIsItsDepthOverItsIndex) {
  const Row rows[] = {
      {"2 um at index 1", 2e-6, 1.0},
      {"2 um at index 1.5", 2e-6, 1.5},
  };
  for (const Row& r : rows) measure_film(r);
}

}  // namespace
