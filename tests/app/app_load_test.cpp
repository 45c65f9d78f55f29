// Data files into an interferometer application: each format lands in slot 0 with its header's
// conditions in the attribute cells; a refused file leaves the application as it was; data sets
// go to their slots by surface type; a reference is subtracted rescaled to the file's counts; and
// fiducials travel between the mask editor and the header with y mirrored. The expected values are
// those the test wrote into the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/fid_editor.h"
#include "app/keeping_app.h"
#include "applications/app_families.h"
#include "core/errors.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/cvg_file.h"
#include "files/data_file/data_file.h"
#include "files/data_file/sdf_file.h"
#include "files/data_file/xyz_file.h"
#include "hardware/phase_context.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/process_dc.h"
#include "app/script/app_script_hooks.h"
#include "app/script/app_script_runners.h"
#include "runtime/char_string.h"
#include "script/session.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "core/result_records.h"
#include "instrument/acquisition/acq_parms.h"

TS_CLASS(FidEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getNumFiducialGroups", getNumFiducialGroups),
         TS_OP("getFiducialCoordsForGroup:", getFiducialCoordsForGroup),
         TS_OP("getPrimaryFiducialCoords", getPrimaryFiducialCoords),
         TS_OP("beginSetFiducialCoordsForGroup", beginSetFiducialCoordsForGroup),
         TS_OP("setFiducialCoordsForGroup::", setFiducialCoordsForGroup),
         TS_OP("endSetFiducialCoordsForGroup", endSetFiducialCoordsForGroup));

TS_CLASS(KeepingApp, OrvaneApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("regionListRequired", regionListRequired), TS_OP("regionMapRequired", regionMapRequired),
         TS_OP("regionListPtr", regionListPtr), TS_OP("regionMapPtr", regionMapPtr),
         TS_OP("processRegionList", processRegionList));

namespace app_load_test {

namespace {

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

App2* build(const char* className) {
  const rt::Class* cls = rt::class_named(className);
  EXPECT_NE(cls, nullptr) << className;
  App* app = cls ? cls->perform(rt::sel<"new">).as<App>() : nullptr;
  userAbortFlag = 0;
  return static_cast<App2*>(app);
}

// A map with a gradient and a few holes, and the header a measurement would record.
struct DataSet {
  explicit DataSet(int16_t w = 12, int16_t h = 9, int32_t base = 100) {
    dm.window = {0, 0, w, h};
    EXPECT_EQ(dm_alloc_data(&dm), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) dm.matrix[y * w + x] = (x + y) % 7 == 3 ? kNoData : base + 13 * x - 7 * y;
    attr.camera_width = w;
    attr.camera_height = h;
    attr.intf_scale_factor = 0.5f;
    attr.wavelength_in = 632.8e-9f;
    attr.obliquity_factor = 1;
    attr.lateral_res = 2.5e-5f;
    attr.phase_res = 1;
    attr.num_aperture = 0.25f;
    std::strcpy(attr.comment, "load me");
    std::strcpy(attr.part_name, "flat 7");
    sw.type = 1;
  }
  ~DataSet() { dm_free_data(&dm); }
  DataSet(const DataSet&) = delete;
  swinfo sw{};
  dfAttr attr{};
  datamat dm{};
};

double number(App* app, const char* ident) {
  ParamCell* c = app->cellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"number">) ? c->perform(rt::sel<"number">).dbl() : -1;
}

std::string textOf(App* app, const char* ident) {
  ParamCell* c = app->cellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"string">) ? c->perform(rt::sel<"string">).str() : "?";
}

class AppLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStartupOptions();
    app = build("OrvaneApp");
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override {
    if (app) app->free();
    resetStartupOptions();
    userAbortFlag = 0;
  }
  App2* app = nullptr;
  TempDir dir;
};

TEST_F(AppLoad, EveryFormatLoadsIntoSlotZeroWithItsConditions) {
  DataSet d;
  const struct {
    const char* name;
    int (*write)(const char*, const DataSet&);
    int32_t tolerance;  // counts: the text formats carry heights in their own units
  } cases[] = {
      {"binary.dat", [](const char* p, const DataSet& s) { return df_write_data_file(p, &s.sw, &s.attr, nullptr, &s.dm); }, 0},
      {"text.asc", [](const char* p, const DataSet& s) { return df_write_ascii_file(p, &s.sw, &s.attr, nullptr, &s.dm); }, 0},
      {"surface.sdf", [](const char* p, const DataSet& s) { return df_write_sdf_file(p, &s.sw, &s.attr, nullptr, &s.dm); }, 1},
      {"points.xyz", [](const char* p, const DataSet& s) { return df_write_xyz_file(p, &s.sw, &s.attr, nullptr, &s.dm); }, 1},
      {"curve.cvg", [](const char* p, const DataSet& s) { return df_write_cvg_file(p, &s.attr, &s.dm, &s.sw); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    ASSERT_EQ(c.write(path.c_str(), d), 0);
    userAbortFlag = 0;
    app->dataStale(1);  // a setting changed since the last data
    EXPECT_EQ(take(app->loadDataFrom(path.c_str())), "");
    EXPECT_EQ(userAbortFlag, 0);
    ASSERT_TRUE(app->dataValid());
    EXPECT_EQ(app->dataStale(), 0) << "the loaded data are current";
    const datamat& m = app->map();
    ASSERT_EQ(m.window.width, 12);
    ASSERT_EQ(m.window.height, 9);
    int worst = 0;
    for (int i = 0; i < 12 * 9; ++i) {
      const bool none = d.dm.matrix[i] >= kNoData;
      ASSERT_EQ(m.matrix[i] >= kNoDataMin, none) << i;
      if (!none) worst = std::max(worst, std::abs(m.matrix[i] - d.dm.matrix[i]));
    }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_EQ(app->cameraState().context, 1);
    EXPECT_EQ(app->cameraState().liveData, 0);
    EXPECT_STREQ(app->getLastDataFilePath() ? app->getLastDataFilePath()->str() : "", path.c_str());
  }
  // The binary header's conditions reach the attribute cells.
  ASSERT_EQ(take(app->loadDataFrom((dir / "binary.dat").c_str())), "");
  EXPECT_NEAR(number(app, "A_F_NUMBER"), 1 / (2 * 0.25), 1e-6);
  EXPECT_EQ(textOf(app, "A_COMMENT"), "load me");
  EXPECT_EQ(textOf(app, "A_PART_NAME"), "flat 7");
  EXPECT_NEAR(app->lateralRes(), 2.5e-5, 1e-12);

  // Heights convert with the file's scale factor until new data are acquired (which resets the
  // application): then with the instrument's own again.
  d.attr.intf_scale_factor = 0.25f;
  ASSERT_EQ(d.attr.intf_scale_factor, 0.25f);
  ASSERT_EQ(df_write_data_file((dir / "quarter.dat").c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  ASSERT_EQ(take(app->loadDataFrom((dir / "quarter.dat").c_str())), "");
  auto* pc = static_cast<PhaseContext*>(app->units().phaseContext(1));
  EXPECT_DOUBLE_EQ(pc->intfScaleFactor(), 0.25);
  // The first context, of the Generate menu's heights, stays with the settings.
  EXPECT_DOUBLE_EQ(static_cast<PhaseContext*>(app->units().phaseContext(0))->intfScaleFactor(), number(app, "P_INTF_SF"));
  app->reset(14);
  EXPECT_DOUBLE_EQ(pc->intfScaleFactor(), number(app, "P_INTF_SF"));
  EXPECT_NE(number(app, "P_INTF_SF"), 0.25);
}

// After a load the application answers, by name as scripts and cells ask, the conditions the file
// recorded, not those of the measurement before it.
TEST_F(AppLoad, TheApplicationAnswersTheLoadedFilesConditions) {
  acqParms measured{};
  measured.valid = 1;
  measured.phase_res = measured.phase_res_index = 1;
  measured.intf_scale_factor = 1;
  measured.wavelength_in[0] = 5.5e-7;
  measured.numeric_aperture = 0.3;
  measured.exit_pupil_diam = 0.002;
  measured.refractive_index = 1.515;
  measured.obliquity_factor = 1.25;
  measured.lateral_res = 1e-6;
  measured.part_thickness = 0.01;
  measured.setup_type = 3;
  DataSet d;
  d.attr.intf_scale_factor = 0.5f;
  d.attr.wavelength_in = 632.8e-9f;
  d.attr.num_aperture = 0.125f;
  d.attr.exit_pupil_diam = 0.004f;
  d.attr.refractive_index = 1.7f;
  d.attr.obliquity_factor = 1;
  d.attr.part_thickness = 0.003f;
  d.attr.setup_type = 1;
  const struct {
    int16_t phaseRes;
    int64_t userPhaseRes;
  } resolutions[] = {{0, 0}, {1, 1}, {2, 2}};
  for (const auto& r : resolutions) {
    SCOPED_TRACE(r.phaseRes);
    ASSERT_EQ(app->setMemberVarsFromAcqParms(&measured), 0);
    d.attr.phase_res = r.phaseRes;
    const std::string path = dir / "conditions.dat";
    ASSERT_EQ(df_write_data_file(path.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
    userAbortFlag = 0;
    ASSERT_EQ(take(app->loadDataFrom(path.c_str())), "");
    const struct {
      const char* name;
      double want;
    } quantities[] = {{"intfScaleFactor", 0.5},          {"wavelengthIn", double(632.8e-9f)},
                      {"numericAperture", 0.125},        {"exitPupilDiam", double(0.004f)},
                      {"refractiveIndex", double(1.7f)}, {"obliquityFactor", 1},
                      {"partThickness", double(0.003f)}};
    for (const auto& q : quantities)
      EXPECT_DOUBLE_EQ(app->perform(rt::intern(q.name)).dbl(), q.want) << q.name;
    EXPECT_EQ(app->perform(rt::sel<"setupType">).integer(), 1);
    EXPECT_EQ(app->perform(rt::sel<"userPhaseRes">).integer(), r.userPhaseRes);
  }
}

// Without the system dialogs a script's load still reads the file by its content: an ASCII file
// fills slot 0, where the plain binary reader would refuse it.
TEST_F(AppLoad, AScriptReadsTheFileByItsContentWithoutTheSystemDialogs) {
  DataSet d;
  const std::string data = dir / "text.asc";
  ASSERT_EQ(df_write_ascii_file(data.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  const std::string script = dir / "load.scr";
  std::ofstream(script) << "10 loaddata(\"" << data << "\")\n";
  startupSettings.useWindowsDialogs = 0;
  // Before any script, a load reads binary data only.
  EXPECT_NE(take(app->loadDataFrom(data.c_str())), "");
  userAbortFlag = 0;
  double status = 0;
  char text[64] = "";
  char captured[kScriptTextSize] = "";
  bi_host host{};
  app_script_hooks(&host);
  bi_set_host(&host);
  EXPECT_EQ(tqs_run_script(app, script.c_str(), 0, captured, &status, text, sizeof text), 1) << captured;
  bi_set_host(nullptr);
  ASSERT_TRUE(app->dataValid()) << captured;
  const datamat& m = app->map();
  ASSERT_EQ(m.window.width, 12);
  ASSERT_EQ(m.window.height, 9);
  for (int i = 0; i < 12 * 9; ++i) {
    if (d.dm.matrix[i] < kNoData) {
      EXPECT_EQ(m.matrix[i], d.dm.matrix[i]) << i;
    }
  }
  // Outside a script the same load reads binary data only, and refuses the text.
  userAbortFlag = 0;
  EXPECT_NE(take(app->loadDataFrom(data.c_str())), "");
  // A script's loaddata after a nested run has ended: the load is still a script's, and reads
  // the file by its content.
  app->markDataValid(0);
  ASSERT_FALSE(app->dataValid());
  const std::string inner = dir / "inner.scr";
  std::ofstream(inner) << "10 x = 1\n";
  std::ofstream(script) << "10 runscript(0, \"" << inner << "\")\n20 loaddata(\"" << data << "\")\n";
  bi_set_host(&host);
  EXPECT_EQ(tqs_run_script(app, script.c_str(), 0, captured, &status, text, sizeof text), 1) << captured;
  bi_set_host(nullptr);
  EXPECT_TRUE(app->dataValid()) << captured;
  EXPECT_EQ(app->map().window.width, 12);
  // With the system dialogs a load outside any script reads the file by its content as well.
  startupSettings.useWindowsDialogs = 1;
  app->markDataValid(0);
  EXPECT_EQ(take(app->loadDataFrom(data.c_str())), "");
  EXPECT_TRUE(app->dataValid());
}

TEST_F(AppLoad, FilmMapsShowTheSlotsTheirSurfacesWentTo) {
  App2* films = build("VexorApp");
  ASSERT_NE(films, nullptr);
  DataSet top(12, 9, 100), thickness(12, 9, 2000), bottom(10, 8, 300);
  top.attr.surface_type = 301;
  thickness.attr.surface_type = 302;
  bottom.attr.surface_type = 303;
  const dfAttr attrs[3] = {top.attr, thickness.attr, bottom.attr};
  const datamat maps[3] = {top.dm, thickness.dm, bottom.dm};
  const std::string path = dir / "film.dat";
  ASSERT_EQ(df_w_mult_bin_dataset(path.c_str(), 3, nullptr, 1, &top.sw, attrs, nullptr, maps), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(take(films->loadDataFrom(path.c_str())), "");
    const auto* t = static_cast<datamat*>(films->measurement().filmThicknessPtr());
    const auto* b = static_cast<datamat*>(films->measurement().bottomSurfacePtr());
    EXPECT_EQ(t->matrix, films->cnmatPtr(1)->matrix) << "the thickness shares its slot's storage";
    EXPECT_EQ(b->matrix, films->cnmatPtr(2)->matrix);
    ASSERT_NE(b->matrix, nullptr);
    EXPECT_EQ(b->matrix[0], bottom.dm.matrix[0]);
    const auto* bw = static_cast<windowInfo*>(films->measurement().filmBottomSurfWindowInfoPtr());
    EXPECT_EQ(bw->width, 10);
    EXPECT_EQ(bw->height, 8);
    EXPECT_EQ(films->measurement().filmThicknessDataValid(), 1);
    EXPECT_EQ(films->measurement().filmBottomSurfDataValid(), 1);
    EXPECT_EQ(films->filmMapsOwned(), 0);
  }
  // A file without film surfaces only forgets the shared storage (a second release of it would
  // be found by the sanitizer), and so does the application's end.
  ASSERT_EQ(df_write_data_file((dir / "plain.dat").c_str(), &top.sw, &top.attr, nullptr, &top.dm), 0);
  ASSERT_EQ(take(films->loadDataFrom((dir / "plain.dat").c_str())), "");
  EXPECT_EQ(static_cast<datamat*>(films->measurement().filmThicknessPtr())->matrix, nullptr);
  EXPECT_EQ(films->measurement().filmThicknessDataValid(), 0);
  ASSERT_EQ(take(films->loadDataFrom(path.c_str())), "");
  films->free();
}

TEST_F(AppLoad, ARefusedFileLeavesTheApplicationAsItWas) {
  DataSet d;
  const std::string good = dir / "good.dat";
  ASSERT_EQ(df_write_data_file(good.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  ASSERT_EQ(take(app->loadDataFrom(good.c_str())), "");
  const int32_t* before = app->map().matrix;
  std::ofstream(dir / "notes.txt") << "nothing to see\n";
  std::ofstream(dir / "cut.dat", std::ios::binary) << std::string("\x88\x1B\x03\x71", 4) << "short";
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir / "missing.dat", " Cannot open file. "},
      {dir / "notes.txt", " Unsupported data format. "},
  };
  for (const auto& c : cases) {
    userAbortFlag = 0;
    EXPECT_EQ(take(app->loadDataFrom(c.path.c_str())), c.message) << c.path;
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->map().matrix, before) << "the old map is kept";
    EXPECT_TRUE(app->dataValid());
  }
  userAbortFlag = 0;
  EXPECT_NE(take(app->loadDataFrom((dir / "cut.dat").c_str())), "") << "a cut file answers its reader's words";
  EXPECT_EQ(app->map().matrix, before);
}

// The text formats' readers refuse through the load as the binary one does: the answer is the
// text of the reader's error number, and the data already shown stay, valid. The XYZ reader keeps
// the points of a file that lacks its last line: the load takes none of them (the sanitizer finds
// a map left behind).
TEST_F(AppLoad, ATextFileItsReaderRefusesLeavesTheApplicationAsItWas) {
  DataSet d;
  const std::string good = dir / "good.dat";
  ASSERT_EQ(df_write_data_file(good.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  ASSERT_EQ(take(app->loadDataFrom(good.c_str())), "");
  const int32_t* before = app->map().matrix;
  // The text of a file as its writer makes it, and that text with its line n (from 1) replaced.
  auto written = [&](const char* name, int (*write)(const char*, const DataSet&)) {
    const std::string path = dir / name;
    EXPECT_EQ(write(path.c_str(), d), 0) << name;
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto with_line = [](std::string text, int n, const std::string& line) {
    size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find('\n', at) + 1;
    const size_t end = text.find('\n', at);
    const size_t cr = end > at && text[end - 1] == '\r' ? 1 : 0;  // grid files end lines in CR LF
    return text.replace(at, end - cr - at, line);
  };
  const std::string asc = written("w.asc", [](const char* p, const DataSet& s) { return df_write_ascii_file(p, &s.sw, &s.attr, nullptr, &s.dm); });
  const std::string xyz = written("w.xyz", [](const char* p, const DataSet& s) { return df_write_xyz_file(p, &s.sw, &s.attr, nullptr, &s.dm); });
  const std::string cvg = written("w.cvg", [](const char* p, const DataSet& s) { return df_write_cvg_file(p, &s.attr, &s.dm, &s.sw); });
  const std::string sdf = written("w.sdf", [](const char* p, const DataSet& s) { return df_write_sdf_file(p, &s.sw, &s.attr, nullptr, &s.dm); });
  const struct {
    const char* name;
    std::string text;
    int err;
  } cases[] = {
      {"short.asc", with_line(asc, 10, "1 2"), ERR_CORRUPT_DATA_FILE},
      {"cut.asc", asc.substr(0, asc.size() - 40), ERR_CANT_READ_FILE},
      {"negative.asc", with_line(asc, 4, "0 0 -12 -9"), ERR_CORRUPT_DATA_FILE},
      {"zoom.xyz", with_line(xyz, 14, "\"1.5X   \"\n#"), ERR_CANT_READ_FILE},
      {"unended.xyz", xyz.substr(0, xyz.rfind('#')), ERR_CANT_READ_FILE},
      {"negative.xyz", with_line(xyz, 4, "0 0 -12 -9"), ERR_CORRUPT_DATA_FILE},
      {"noreq.cvg", with_line(cvg, 2, "! XYZ 1 2"), ERR_CORRUPT_DATA_FILE},
      {"negative.cvg", with_line(cvg, 23, "GRD -12 -9 SUR WVL 0.6328 SSZ 4096 NDA -32768"), ERR_CORRUPT_DATA_FILE},
      {"foreign.sdf", sdf.substr(0, sdf.find("Data Offset")), ERR_CORRUPT_DATA_FILE},
      {"scales.sdf", with_line(sdf, 8, "Yscale = 1"), ERR_BAD_PARAM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / c.name, std::ios::binary) << c.text;
    userAbortFlag = 0;
    testing::internal::CaptureStdout();  // the SDF reader's own line
    const std::string answer = take(app->loadDataFrom((dir / c.name).c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, errorNumToText(c.err));
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(app->map().matrix, before) << "the old map is kept";
    EXPECT_TRUE(app->dataValid());
  }
}

// What the application tells its reports, and whether it said it was loading data as it did.
class ReportEar : public rt::Object {
 public:
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    if (aspect == rt::sel<"doReports">) loading.push_back(static_cast<App*>(sender)->loadingData());
  }
  std::vector<int32_t> loading;
};

// With the system dialogs in use and auto store "On Load", a load that succeeds stores one memory
// entry and has the reports written while the application says it is loading data; a refused
// file, a file of an averaging run, and a load without the system dialogs do neither.
TEST_F(AppLoad, AutoStoreAndReportsFollowOnlyASuccessfulLoad) {
  DataSet d;
  const std::string good = dir / "good.dat";
  ASSERT_EQ(df_write_data_file(good.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  std::ofstream(dir / "notes.txt") << "nothing to see\n";
  std::ofstream(dir / "short.asc") << "Quor ASCII Data File - Format 2\n1 2\n";
  auto* process = static_cast<ProcessDC*>(app->processDC());
  ASSERT_NE(process, nullptr);
  process->autoStore(2);
  auto* ear = rt::make<ReportEar>();
  app->addDependent(ear);
  const struct {
    std::string path;
    bool averaging, dialogs;
    int32_t stored;
  } cases[] = {
      {good, false, true, 1},
      {dir / "missing.dat", false, true, 0},
      {dir / "notes.txt", false, true, 0},
      {dir / "short.asc", false, true, 0},
      {good, true, true, 0},
      {good, false, false, 0},
      {good, false, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.averaging ? " averaging" : "") + (c.dialogs ? "" : " without the dialogs"));
    startupSettings.useWindowsDialogs = c.dialogs;
    app->avgLoadInProgress(c.averaging ? 1 : 0);
    userAbortFlag = 0;
    const int32_t before = process->storedCount();
    ear->loading.clear();
    const bool loaded = take(app->loadDataFrom(c.path.c_str())).empty();
    EXPECT_EQ(loaded, c.path == good);
    EXPECT_EQ(process->storedCount() - before, c.stored);
    EXPECT_EQ(ear->loading, c.stored ? std::vector<int32_t>{1} : std::vector<int32_t>{});
    EXPECT_EQ(app->loadingData(), 0) << "the flag is down again";
  }
  app->avgLoadInProgress(0);
  app->removeDependent(ear);
  ear->free();
}

// Loaded data were not acquired here: the settings of the last acquisition go, every byte, before
// the file is read, so a refused file leaves them gone too.
TEST_F(AppLoad, TheLastAcquisitionsSettingsGoBeforeTheRead) {
  DataSet d;
  const std::string good = dir / "good.dat";
  ASSERT_EQ(df_write_data_file(good.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  auto* bytes = static_cast<unsigned char*>(app->acqParmsPtr());
  for (const std::string& path : {good, std::string(dir / "missing.dat")}) {
    for (const bool subtracting : {false, true}) {
      SCOPED_TRACE(path + (subtracting ? " subtracting" : ""));
      std::fill(bytes, bytes + sizeof(acqParms), 0x5A);  // as a measurement left it
      userAbortFlag = 0;
      if (subtracting)
        take(app->loadDataFromSubtractDataSubtractAttr(path.c_str(), &d.dm, &d.attr));
      else
        take(app->loadDataFrom(path.c_str()));
      EXPECT_EQ(std::count(bytes, bytes + sizeof(acqParms), 0), std::ptrdiff_t(sizeof(acqParms)));
    }
  }
}

TEST_F(AppLoad, SubtractedReferenceIsRescaledToTheFilesCounts) {
  DataSet d(12, 9, 5000);
  const std::string path = dir / "d.dat";
  ASSERT_EQ(df_write_data_file(path.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  DataSet ref(12, 9, 40);
  ref.attr.phase_res = 0;  // 4096 counts per fringe against the file's 32768
  userAbortFlag = 0;
  // Sent by name, as the movie playback sends it for each frame while a reference is set.
  auto subtract = [&] {
    return app->perform(rt::sel<"loadDataFrom:subtractData:subtractAttr:">, path.c_str(),
                        rt::Value::record(&ref.dm, 0), rt::Value::record(&ref.attr, 0))
        .as<rt::CharString>();
  };
  EXPECT_EQ(take(subtract()), "");
  for (int i = 0; i < 12 * 9; ++i) {
    if (d.dm.matrix[i] >= kNoData) continue;
    EXPECT_EQ(app->map().matrix[i], d.dm.matrix[i] - 8 * ref.dm.matrix[i]) << i;
  }
  ref.attr.phase_res = 1;
  EXPECT_EQ(take(subtract()), "");
  EXPECT_EQ(app->map().matrix[1], d.dm.matrix[1] - ref.dm.matrix[1]) << "equal headers: no scaling";
  ref.attr.camera_width = 20;
  EXPECT_EQ(take(subtract()),
            " Data file camera size is mismatched. ");
}

TEST_F(AppLoad, FiducialsTravelWithYMirrored) {
  auto* ed = rt::make<FidEditor>();
  app->instrumentParts(nullptr, ed, nullptr, nullptr, nullptr);
  ed->groups = {{{100, 50}, {10, 20}}, {}, {}, {{7, 8}, {9, 10}}, {{1, 1}}};
  for (int i = 0; i < 9; ++i) ed->groups[1].push_back({float(i), float(i)});
  dfAttr a{};
  a.camera_height = 480;
  app->copyEditorFidsToAttr(&a);
  EXPECT_EQ(a.n_fiducials_a, 2);
  EXPECT_FLOAT_EQ(a.fiducials_a[0], 100);
  EXPECT_FLOAT_EQ(a.fiducials_a[1], 429);
  EXPECT_EQ(a.n_fiducials_b, 7) << "seven recorded of nine";
  EXPECT_EQ(a.n_fiducials_c, 0);
  EXPECT_EQ(a.n_fiducials_d, 2) << "the fourth group, and no fifth";
  EXPECT_FLOAT_EQ(a.fiducials_d[0], 7);
  EXPECT_FLOAT_EQ(a.fiducials_d[3], 469);

  // Back into the editor through the application's own header height, not the record's.
  app->dfattrPtr()->camera_height = 480;
  a.camera_height = 240;
  ed->groups = {{}, {}, {{5, 5}}};
  app->copyAttrFidsToEditor(&a);
  a.camera_height = 480;
  ASSERT_GE(ed->groups.size(), 4u);
  EXPECT_FLOAT_EQ(ed->groups[0][0].y, 50);
  EXPECT_TRUE(ed->groups[2].empty()) << "an empty header group clears the editor's";
  ASSERT_EQ(ed->groups[3].size(), 2u) << "the fourth group";
  EXPECT_FLOAT_EQ(ed->groups[3][1].y, 10);
  EXPECT_EQ(ed->begins, 1);
  EXPECT_EQ(ed->ends, 1);

  *app->dfattrPtr() = a;
  EXPECT_EQ(app->compareEditorFidsToAttr(), 1);
  app->dfattrPtr()->n_fiducials_a = 3;
  EXPECT_EQ(app->compareEditorFidsToAttr(), 0) << "a header with more fiducials";
  app->dfattrPtr()->n_fiducials_a = 2;
  // Nine primary fiducials compare as their first seven.
  const auto primary = ed->groups[0];
  ed->groups[0] = ed->groups[1];
  for (int i = 0; i < 2; ++i) ed->groups[0].push_back({float(20 + i), float(30 + i)});
  app->copyEditorFidsToAttr(app->dfattrPtr());
  ASSERT_EQ(app->dfattrPtr()->n_fiducials_a, 7);
  EXPECT_EQ(app->compareEditorFidsToAttr(), 1);
  ed->groups[0] = primary;
  *app->dfattrPtr() = a;
  ed->groups[0][0].x += 0.0002f;
  EXPECT_EQ(app->compareEditorFidsToAttr(), 0);
  ed->groups[0][0].x = 100.00005f;
  EXPECT_EQ(app->compareEditorFidsToAttr(), 1);
  ed->groups[0][0].y += 0.0002f;
  EXPECT_EQ(app->compareEditorFidsToAttr(), 0) << "so does y";
  ed->groups[0][0].y = 50.00005f;
  EXPECT_EQ(app->compareEditorFidsToAttr(), 1);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  ed->free();
}

std::string keyText(App* app, const char* ident) {
  ParamCell* c = app->cellWithIdent(ident);
  return c && c->respondsTo(rt::sel<"selectionKey">) ? std::to_string(c->perform(rt::sel<"selectionKey">).integer())
                                                      : "?";
}

void setKey(App* app, const char* ident, int32_t key) {
  ParamCell* c = app->cellWithIdent(ident);
  ASSERT_NE(c, nullptr) << ident;
  c->perform(rt::sel<"selectionKey:">, key);
}

// Two blocks of data apart (columns 0-4 and 6-9), and an island of two points in column 11,
// under the seven points a region needs.
void splitMap(DataSet& d) {
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) d.dm.matrix[y * 12 + x] = x == 5 || x == 10 || (x == 11 && y > 1) ? kNoData : 100 + x;
  d.attr.connect_order = 1;  // largest region first
}

// With alignment by fiducials the subtracting load counts the mask editor's fiducials: two are
// enough for an isomorphic alignment, three for an anamorphic one; past the count the reference
// must hold as many (it holds none here). A reference at 131072 counts per fringe, the count of
// every resolution but 0 and 1, is a quarter of its counts at the file's 32768.
TEST_F(AppLoad, SubtractingLoadCountsTheEditorsFiducialsAndScalesEveryResolution) {
  DataSet d(12, 9, 5000);
  const std::string path = dir / "d.dat";
  ASSERT_EQ(df_write_data_file(path.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  DataSet ref(12, 9, 40);
  for (int i = 0; i < 12 * 9; ++i)
    if (ref.dm.matrix[i] < kNoData) ref.dm.matrix[i] = 400;
  auto subtract = [&] {
    userAbortFlag = 0;
    return take(app->perform(rt::sel<"loadDataFrom:subtractData:subtractAttr:">, path.c_str(),
                             rt::Value::record(&ref.dm, 0), rt::Value::record(&ref.attr, 0))
                    .as<rt::CharString>());
  };
  ref.attr.phase_res = 2;
  ASSERT_EQ(subtract(), "");
  for (int i = 0; i < 12 * 9; ++i)
    if (d.dm.matrix[i] < kNoData && ref.dm.matrix[i] < kNoData) {
      EXPECT_EQ(app->map().matrix[i], d.dm.matrix[i] - 100) << i;
    }
  ref.attr.phase_res = 1;
  auto* ed = rt::make<FidEditor>();
  app->instrumentParts(nullptr, ed, nullptr, nullptr, nullptr);
  const char* const mismatch = " The number of fiducials defined does not match \n the number of fiducials in the data file. ";
  const struct {
    int32_t scaling, fiducials;
    const char* message;
  } cases[] = {{1, 1, " Two or more fiducials required. "}, {1, 2, mismatch},
               {2, 2, " Three or more fiducials required. "}, {2, 3, mismatch}};
  setKey(app, "P_ALIGNMENT", 1);
  for (const auto& c : cases) {
    setKey(app, "P_ALIGNMENT_SCALING", c.scaling);
    ed->groups = {{}};
    for (int i = 0; i < c.fiducials; ++i) ed->groups[0].push_back({float(2 + 3 * i), float(3 + i)});
    EXPECT_EQ(subtract(), c.message) << "scaling " << c.scaling << ", " << c.fiducials << " fiducials";
    EXPECT_EQ(userAbortFlag, 1);
  }
  setKey(app, "P_ALIGNMENT", 0);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  ed->free();
}

TEST_F(AppLoad, RegionsOfTheLoadedMapForApplicationsThatKeepThem) {
  auto* keeper = static_cast<KeepingApp*>(build("KeepingApp"));
  ASSERT_NE(keeper, nullptr);
  DataSet d;
  splitMap(d);
  const std::string path = dir / "split.dat";
  ASSERT_EQ(df_write_data_file(path.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  // A region map of another size beforehand: the load gives it the map's window.
  keeper->regions.window = {0, 0, 3, 3};
  ASSERT_EQ(dm_alloc_short(&keeper->regions), 0);
  userAbortFlag = 0;
  ASSERT_EQ(take(keeper->loadDataFrom(path.c_str())), "");
  EXPECT_EQ(keeper->regions.window.width, 12);
  EXPECT_EQ(keeper->regions.window.height, 9);
  ASSERT_EQ(keeper->list.count, 2) << "the island is too small to count";
  EXPECT_EQ(keeper->listSeen, 2) << "the list is processed once it is found";
  EXPECT_EQ(keeper->list.items[0].npoints, 5 * 9);
  EXPECT_EQ(keeper->list.items[1].npoints, 4 * 9);
  EXPECT_EQ(keeper->regions.matrix[4 * 12 + 1], keeper->list.items[0].region);
  EXPECT_EQ(keeper->regions.matrix[4 * 12 + 8], keeper->list.items[1].region);

  // A message of the region list ends the load in its words, with the abort flag.
  keeper->regionMessage = 789;
  userAbortFlag = 0;
  EXPECT_EQ(take(keeper->loadDataFrom(path.c_str())), messageText(789));
  EXPECT_EQ(userAbortFlag, 1);
  keeper->free();
}

TEST_F(AppLoad, SnapfringeProcessingOnLoad) {
  auto* keeper = static_cast<KeepingApp*>(build("KeepingApp"));
  ASSERT_NE(keeper, nullptr);
  DataSet d;
  const std::string path = dir / "frame.dat";
  ASSERT_EQ(df_write_data_file(path.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  // Off: nothing is processed again, and the attribute says off.
  userAbortFlag = 0;
  ASSERT_EQ(take(keeper->loadDataFrom(path.c_str())), "");
  EXPECT_TRUE(keeper->efiArgs.empty());
  EXPECT_EQ(keyText(keeper, "A_EFI_RUN_ONLOAD"), "0");

  setKey(keeper, "P_EFI_RUN_ONLOAD", 1);
  ASSERT_EQ(take(keeper->loadDataFrom(path.c_str())), "");
  ASSERT_EQ(keeper->efiArgs.size(), 7u);
  EXPECT_EQ(keeper->efiArgs[0], nullptr) << "no instrument record";
  EXPECT_EQ(keeper->efiArgs[2], keeper->acmatPtr(0));
  EXPECT_EQ(keeper->efiArgs[4], keeper->cnmatPtr(0));
  EXPECT_NE(keeper->efiArgs[3], nullptr) << "a scratch map";
  EXPECT_EQ(keeper->efiArgs[5], nullptr);
  EXPECT_EQ(keeper->efiArgs[6], nullptr);
  EXPECT_EQ(keyText(keeper, "A_EFI_RUN_ONLOAD"), "1");
  EXPECT_EQ(keeper->map().matrix[1], d.dm.matrix[1]);

  // A failing processing leaves no data, answers its message and brings no cell up to date.
  keeper->efiAnswer = 0;
  keeper->efiMessage = 789;
  userAbortFlag = 0;
  EXPECT_EQ(take(keeper->loadDataFrom(path.c_str())), messageText(789));
  EXPECT_EQ(userAbortFlag, 1);
  const datamat& m = keeper->map();
  ASSERT_NE(m.matrix, nullptr);
  for (int i = 0; i < m.size; ++i) ASSERT_EQ(m.matrix[i], kNoData) << i;
  keeper->free();

  // An application without single-frame processing keeps the file's map.
  setKey(app, "P_EFI_RUN_ONLOAD", 1);
  userAbortFlag = 0;
  ASSERT_EQ(take(app->loadDataFrom(path.c_str())), "");
  EXPECT_EQ(app->map().matrix[1], d.dm.matrix[1]);
  EXPECT_EQ(keyText(app, "A_EFI_RUN_ONLOAD"), "1");
}

TEST_F(AppLoad, InstrumentLabelFromTheHeader) {
  const struct {
    const char* what;
    int16_t source, sysType, instId, serial;
    int32_t serial2;
    const char* label;
  } cases[] = {
      // "%s Id %1d SN %6.6d" of the unnamed model (eleven characters), cut to thirty.
      {"unnamed model, short serial", 0, 9, 3, 1234, 0, "Unknown     Id 3 SN 001234"},
      {"second serial first, low byte of the id, cut", 0, 10, 0x010C, 55, 1234567890,
       "Unknown     Id 12 SN 123456789"},
  };
  DataSet d;
  const std::string path = dir / "instrument.dat";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d.attr.source = c.source;
    d.attr.sys_type = c.sysType;
    d.attr.inst_id = c.instId;
    d.attr.sys_serial = c.serial;
    d.attr.sys_serial2 = c.serial2;
    ASSERT_EQ(df_write_data_file(path.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
    userAbortFlag = 0;
    ASSERT_EQ(take(app->loadDataFrom(path.c_str())), "");
    EXPECT_EQ(textOf(app, "A_INSTRUMENT"), c.label);
  }
  // Generated data say nothing of an instrument: the label stays.
  d.attr.source = 1;
  d.attr.sys_type = 3;
  app->setAttrCellsFromDfAttr(&d.attr);
  EXPECT_EQ(textOf(app, "A_INSTRUMENT"), cases[1].label);
}

// The slot of each data surface type; a type not in the table answers the single surface's
// slot 0 (while a file holding such a data set is refused, as the load cases above show).
TEST(AppLoadSurfaces, EachSurfaceTypeHasItsSlotAndAnUnknownOneSlotZero) {
  const struct {
    int16_t type;
    int32_t slot;
    bool known;
  } cases[] = {{0, 0, true},   {1, 0, true},   {2, 1, true},   {3, 2, true},   {4, 3, true},   {5, 4, true},
               {6, 5, true},   {7, 6, true},   {8, 7, true},   {9, 8, true},   {10, 9, true},  {101, 1, true},
               {102, 2, true}, {201, 0, true}, {202, 1, true}, {301, 0, true}, {302, 1, true}, {303, 2, true},
               {11, 0, false}, {-1, 0, false}, {304, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(App2::slotOfSurfaceType(c.type), c.slot);
    EXPECT_EQ(App2::isKnownSurfaceType(c.type), c.known);
  }
}

// A file's camera comes from its header, else from the extent of its map at least 320 by 240;
// its pixel size from its header, else from its system type and that height. An SDF file
// carries no camera.
TEST_F(AppLoad, CameraOfALoadedFileFromItsHeaderElseItsMapAndSystemType) {
  const struct {
    const char* what;
    int16_t mapHeight, cameraWidth, cameraHeight, sysType;
    float pixel;
    int32_t width, height;
    float expectedPixel;
  } cases[] = {
      {"camera and pixel recorded", 9, 640, 480, 4, 7.4e-6f, 640, 480, 7.4e-6f},
      {"no camera: at least 320 x 240, type 4 small", 9, 0, 0, 4, 0, 320, 240, 2.0e-5f},
      {"no camera, taller map, type 4", 250, 0, 0, 4, 0, 320, 250, 1.1e-5f},
      {"camera recorded, no pixel, type 23 large", 9, 640, 480, 23, 0, 640, 480, 1.1e-5f},
      {"type 5 small", 9, 0, 0, 5, 0, 320, 240, 2.2e-5f},
      {"type 12 large", 250, 0, 0, 12, 0, 320, 250, 1.1e-5f},
      {"another type small", 9, 0, 0, 9, 0, 320, 240, 2.2e-5f},
      {"another type large", 250, 0, 0, 9, 0, 320, 250, 1.5e-5f},
  };
  const std::string path = dir / "camera.dat";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataSet d(12, c.mapHeight);
    d.attr.camera_width = c.cameraWidth;
    d.attr.camera_height = c.cameraHeight;
    d.attr.sys_type = c.sysType;
    d.attr.pixel_width = d.attr.pixel_height = c.pixel;
    ASSERT_EQ(df_write_data_file(path.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
    userAbortFlag = 0;
    ASSERT_EQ(take(app->loadDataFrom(path.c_str())), "");
    EXPECT_EQ(number(app, "A_CAMERA_SIZE_X"), c.width);
    EXPECT_EQ(number(app, "A_CAMERA_SIZE_Y"), c.height);
    EXPECT_EQ(app->cameraState().params.pixelWidth, c.expectedPixel);
    EXPECT_EQ(app->cameraState().params.pixelHeight, c.expectedPixel);
  }
  DataSet d;
  d.attr.camera_width = d.attr.camera_height = 0;
  const std::string sdf = dir / "camera.sdf";
  ASSERT_EQ(df_write_sdf_file(sdf.c_str(), &d.sw, &d.attr, nullptr, &d.dm), 0);
  ASSERT_EQ(take(app->loadDataFrom(sdf.c_str())), "");
  EXPECT_EQ(number(app, "A_CAMERA_SIZE_X"), 320);
  EXPECT_EQ(number(app, "A_CAMERA_SIZE_Y"), 240);
}

// A full header of film data sets the film attributes, the High2G one under the attribute menu
// (it shares its ident with the parameter); a short header or other data leave them.
TEST(AppLoadFilms, FilmAttributesOnlyFromAFullFilmHeader) {
  resetStartupOptions();
  App2* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(app->supportsMultiData(), 1);
  rt::Object* high2g = app->lookupCell("APP/A_FILMS_MNU/P_FILMS_HIGH2G_PROCESSING");
  ASSERT_NE(high2g, nullptr);
  auto high2gState = [&] { return high2g->perform(rt::sel<"state">).integer(); };
  const struct {
    const char* what;
    int16_t format, fdaRes, high2g, mode;
    int64_t wantHigh2g;
    std::string wantMode;
  } cases[] = {
      {"full film header", 3, 5, 1, 2, 1, "2"},
      {"full header, High2G off", 3, 4, 0, 3, 0, "3"},
      {"short header", 0, 5, 1, 1, 0, "3"},
      {"not film data", 3, 2, 1, 1, 0, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dfAttr a{};
    a.source = 1;
    a.attr_format = c.format;
    a.fda_res = c.fdaRes;
    a.films_high2g_processing = c.high2g;
    a.films_mode = c.mode;
    app->setAttrCellsFromDfAttr(&a);
    EXPECT_EQ(high2gState(), c.wantHigh2g);
    EXPECT_EQ(keyText(app, "A_FILMS_MODE"), c.wantMode);
  }
  app->free();
  resetStartupOptions();
}

// Measured data of the two-wavelength system switch "Two Wavelength" on only when the header
// names exactly two wavelengths; three, or two of another system, leave it as it was.
TEST(AppLoadWavelengths, TwoWavelengthOnlyForExactlyTwoOfThatSystem) {
  resetStartupOptions();
  App2* app = build("VexorApp");
  ASSERT_NE(app, nullptr);
  rt::Object* two = app->lookupCell("APP/A_CAPTURE/A_TWO_WAVELENGTH");
  ASSERT_NE(two, nullptr);
  const struct {
    const char* what;
    const char* select;
    float waves[4];
    int16_t sysType;
    int64_t want;
  } cases[] = {
      {"two, the two-wavelength system", "1,2", {6.33e-7f, 5.5e-7f, 0, 0}, 3, 1},
      {"three, the two-wavelength system", "1,2,3", {6.33e-7f, 5.5e-7f, 4.8e-7f, 0}, 3, 0},
      {"two, another system", "1,2", {6.33e-7f, 5.5e-7f, 0, 0}, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    two->perform(rt::sel<"state:">, int32_t(0));
    dfAttr a{};
    a.source = 0;
    std::snprintf(a.wavelen_select, sizeof a.wavelen_select, "%s", c.select);
    a.wavelength_in = c.waves[0];
    a.wavelength_in_1 = c.waves[0];
    a.wavelength_in_2 = c.waves[1];
    a.wavelength_in_3 = c.waves[2];
    a.wavelength_in_4 = c.waves[3];
    a.sys_type = c.sysType;
    app->setAttrCellsFromDfAttr(&a);
    EXPECT_EQ(two->perform(rt::sel<"state">).integer(), c.want);
  }
  app->free();
  resetStartupOptions();
}

TEST_F(AppLoad, AnalysisWithoutDataSaysSo) {
  userAbortFlag = 0;
  app->execAnalyze();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(app->errorNum(), 789);
}

}  // namespace

namespace {

// The bundled sample, with the figures its script computed with numpy.
TEST_F(AppLoad, BundledSampleLoadsWithTheScriptsPeakToValley) {
  const std::string base = std::string(ts_test_data_dir()) + "/../../cfg/TiltedSphere";
  std::ifstream in(base + ".expected");
  ASSERT_TRUE(in) << base;
  long points = -1, pv = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("points=", 0) == 0) points = std::stol(line.substr(7));
    if (line.rfind("pv_counts=", 0) == 0) pv = std::stol(line.substr(10));
  }
  userAbortFlag = 0;
  ASSERT_EQ(take(app->loadDataFrom((base + ".dat").c_str())), "");
  EXPECT_EQ(app->map().window.width, 320);
  EXPECT_EQ(app->map().window.height, 240);
  const auto* record = static_cast<const peakvalInfo*>(app->peakvalInfoPtr());
  EXPECT_EQ(record->npoints, points);
  EXPECT_EQ(record->pv, pv);
  EXPECT_NEAR(app->lateralRes(), 50e-6, 1e-10);
}

}  // namespace

}  // namespace app_load_test
