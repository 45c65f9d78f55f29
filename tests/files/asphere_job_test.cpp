// The INI file class and the asphere job file. The job file is checked by an outside INI reader
// (Python's configparser): sections in order, keys and values as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/errors.h"
#include "files/asphere_job.h"
#include "core/fs/ini_file.h"
#include "support/round_trip.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace asphere_job_test {

namespace {

TEST(IniFile, LoadSaveKeepsCommentsAndOrder) {
  TempDir dir;
  TempDir::write(dir / "a.ini",
                 "top = 1\n# about S\n[S]\n  key  =  value  \n\n;old=2\n#[Hidden]\nh=3\n"
                 "# trailing comment\n");
  CIniFile ini;
  ASSERT_TRUE(ini.load((dir / "a.ini").c_str()));
  EXPECT_EQ(ini.getValue("top", ""), "1");  // before the first section: the empty section
  EXPECT_EQ(ini.getValue("key", "S"), "value");
  // Key names are matched by case. A key that is not found gives the default passed as the first
  // argument.
  EXPECT_EQ(ini.getValue("Key", "S"), "");
  EXPECT_EQ(ini.getValue("old", "S"), "2");  // commented-out keys are found
  // A section line behind a comment mark still opens a section, so h belongs to Hidden and not to
  // S.
  EXPECT_EQ(ini.getValue("h", "Hidden"), "3");
  ASSERT_TRUE(ini.save((dir / "b.ini").c_str()));
  // Saving normalizes the text: lines end in CR LF, blanks around keys and values go, and the
  // empty line disappears. The comment at the end is dropped too, since comments are kept with the
  // entry that follows them and none does.
  EXPECT_EQ(TempDir::read(dir / "b.ini"),
            "top=1\r\n# about S\r\n[S]\r\nkey=value\r\n;old=2\r\n#[Hidden]\r\nh=3\r\n");
  // A load that cannot open its file returns false and must leave the entries of the earlier load
  // in place.
  EXPECT_FALSE(ini.load((dir / "none.ini").c_str()));
  EXPECT_EQ(ini.getValue("key", "S"), "value");  // unchanged
  // A line with neither "[" nor "=" is an empty section, unless comment lines wait for the next
  // entry: then it is dropped and they stay with that entry.
  for (const auto& [in, out] : {std::pair<std::string, std::string>{"plain\nk=1\n", "[]\r\nk=1\r\n"},
                                {"# note\nplain\nk=1\n", "# note\r\nk=1\r\n"}}) {
    TempDir::write(dir / "c.ini", in);
    CIniFile plain;
    ASSERT_TRUE(plain.load((dir / "c.ini").c_str()));
    // In the first case k=1 then belongs to a section with an empty name, written as "[]". In the
    // second it stays in the unnamed section at the top.
    ASSERT_TRUE(plain.save((dir / "d.ini").c_str()));
    EXPECT_EQ(TempDir::read(dir / "d.ini"), out) << in;
  }
}

TEST(IniFile, SetValueOrder) {
  CIniFile ini;
  ini.setValue("x", "1", "New");  // a new section goes at the end with its key
  ini.setValue("A", "1", "New");
  ini.setValue("B", "2", "New");
  ini.setValue("C", "3", "New");
  // A is already there, so its value changes in place and the order stays.
  ini.setValue("A", "9", "New");
  std::string keys;
  // A section is an entry of its own with an empty key, which is how the loop tells it from a key.
  for (const IniEntry& e : ini.entries()) keys += e.key.empty() ? "[" + e.section + "]" : e.key + "=" + e.value + " ";
  // A new key goes directly behind its section line, so keys added later stand first: x, A, B, C
  // end up as C, B, A, x.
  EXPECT_EQ(keys, "[New]C=3 B=2 A=9 x=1 ");
  // A key standing twice in a section: the first one is read and set, the second stays.
  CIniFile twice;
  TempDir dir;
  TempDir::write(dir / "twice.ini", "[S]\nk=1\nk=2\n[T]\nm=3\n");
  ASSERT_TRUE(twice.load((dir / "twice.ini").c_str()));
  EXPECT_EQ(twice.getValue("k", "S"), "1");
  twice.setValue("k", "5", "S");
  twice.setValue("n", "4", "U");  // a section that is not there: at the end, with its key
  // The file is written over the one it was loaded from, which works because the entries are held
  // in memory after load.
  ASSERT_TRUE(twice.save((dir / "twice.ini").c_str()));
  EXPECT_EQ(TempDir::read(dir / "twice.ini"), "[S]\r\nk=5\r\nk=2\r\n[T]\r\nm=3\r\n[U]\r\nn=4\r\n");
  // Trimming from both ends (0), the start only (1) or the end only (2).
  for (const auto& [mode, out] : {std::pair{0, "a b"}, std::pair{1, "a b \t\r\n"}, std::pair{2, " \t a b"}})
    EXPECT_EQ(CIniFile::trim(" \t a b \t\r\n", " \t\n\r", mode), out) << mode;
  // A text of nothing but trimmed characters becomes empty even when only the start is trimmed.
  EXPECT_EQ(CIniFile::trim(" \t\r\n", " \t\n\r", 1), "");
  EXPECT_TRUE(ini.setEntryComment("# c", "B", "New"));
  EXPECT_EQ(ini.findEntry("B", "New")[0].commentLines, "# c\n");
  // Setting a comment does not create the key: for Z, which New does not have, the call returns
  // false.
  EXPECT_FALSE(ini.setEntryComment("# c", "Z", "New"));
  // A line end is added to a text of two characters or more that lacks one.
  for (const auto& [in, out] : {std::pair<std::string, std::string>{"#c", "#c\n"}, {"#", "#"}, {"# c\n", "# c\n"}}) {
    // The same entry is used for each text, so this also shows that a new comment replaces the one
    // before it and is not added to it.
    EXPECT_TRUE(ini.setEntryComment(in, "C", "New"));
    EXPECT_EQ(ini.findEntry("C", "New")[0].commentLines, out) << in;
  }
}

// Fills a job that the tests below save. The record is zeroed first because the defaults do not
// cover every field, then both optional groups of defaults are set, then some values that differ
// from them.
void sample_job(aspJob* job) {
  std::memset(job, 0, sizeof *job);
  asp_set_defaults(job, true, true);
  std::strcpy(job->title, "Lens 7 \"front\"");
  std::strcpy(job->partNum, "PN-42");
  job->tsRadius = 152.4;
  job->partDiam = 50.8;
  job->clearApertureDiam = 48.25;
  // More digits than a double holds, so a writer that printed too few of them would be caught by
  // the exact comparison after loading.
  job->equation.R0 = -123.456789012345678;
  job->equation.constant = -0.75;
  job->equation.highestOrder = 6;
  job->equation.C[4] = 1.25e-7;
  job->equation.C[6] = -3.5e-11;
  // Only three of the heights get a value. The rest keep HUGE_VAL from the defaults, which marks a
  // number as not set.
  job->H[0] = 1, job->H[1] = 2.5, job->H[2] = 4;
  // The array counts from 0 and the file from 1, so regions[2] is written under the key K(3).
  job->multiRegion.regions[2].K = -1.5;
  job->kinoform.D[4] = 7e-5;
  // LoadRules searches the saved text for "magnPolynomialOrder=3" and replaces it, so a different
  // number here would break that test.
  job->magnPolynomialOrder = 3;
}

TEST(AsphereJob, SaveLoadAndOutsideReader) {
  TempDir dir;
  std::string path = dir / "job.asj";
  aspJob job, back;
  sample_job(&job);
  ASSERT_EQ(asp_save_job_file(&job, path.c_str()), 0);
  // The zeros matter for the checks on unset values: a HUGE_VAL found afterwards can only have
  // come from the loader.
  std::memset(&back, 0, sizeof back);
  char message[512];
  ASSERT_EQ(asp_load_job_file(&back, path.c_str(), message), 0) << message;
  EXPECT_STREQ(back.title, job.title);
  EXPECT_EQ(back.equation.R0, job.equation.R0);  // "%.18g" keeps every bit
  EXPECT_EQ(back.equation.C[6], job.equation.C[6]);
  EXPECT_EQ(back.zLoadPosition, HUGE_VAL);       // unset written as "" and read back unset
  EXPECT_EQ(back.H[3], HUGE_VAL);
  EXPECT_EQ(back.multiRegion.regions[2].K, -1.5);
  EXPECT_EQ(back.kinoform.D[4], 7e-5);
  EXPECT_EQ(back.imageDiam, 980);
  EXPECT_STREQ(back.settings, "");

  // Everything from here to the end of the test runs only where this interpreter is present. The
  // comparisons with the library's own reader have been made by now.
  if (std::system("/usr/bin/python3 -c 'import configparser' 2>/dev/null") != 0)
    GTEST_SKIP() << "/usr/bin/python3 with configparser is not available";
  // By default configparser lowers the case of keys and treats "%" in values specially. Setting
  // optionxform to str and interpolation to None makes it return names and values as they stand in
  // the file.
  std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1])\n"
      "exp=['General','Equation','Miscellaneous','Sag Table','Advanced','Alignment',"
      "'Multi-Region','Kinoform','TimeStamp']\n"
      "assert c.sections()==exp, c.sections()\n"
      "g=c['General']\n"
      "assert list(g)[:4]==['title','comment','partNum','shape'], list(g)\n"
      "assert g['title']=='Lens 7 \"front\"', g['title']\n"
      "assert g['comment']=='\"\"'\n"
      "assert float(c['Equation']['R0'])==-123.456789012345678\n"
      "assert float(c['Equation']['C6'])==-3.5e-11\n"
      "assert c['General']['zLoadPosition']=='\"\"'\n"
      "assert c['Multi-Region']['K(3)']=='-1.5'\n"
      "assert c['Kinoform']['focusRegion']=='-1'\n"
      "assert len(c['Advanced'])==35 and len(c['Alignment'])==13, (len(c['Advanced']))\n"
      "assert len(c['Equation'])==23 and len(c['Kinoform'])==10\n"
      "print('ok')\n";
  TempDir::write(dir / "check.py", script);
  // Error output is joined to the normal output, so a failed assertion in the script appears in
  // the comparison below. The exit status is not used: only the exact text "ok" passes.
  FILE* p = popen(("/usr/bin/python3 " + (dir / "check.py") + " " + path + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[4096] = "";
  // Reads one byte less than the buffer holds, which leaves room for the terminating zero.
  size_t n = std::fread(out, 1, sizeof out - 1, p);
  out[n] = 0;
  pclose(p);
  EXPECT_STREQ(out, "ok\n");
  // the comment line stands before its key
  std::string text = TempDir::read(path);
  // The comment has to stand between the section line and the key it describes, each with a CR LF
  // ending.
  EXPECT_NE(text.find("[General]\r\n# Part Title\r\ntitle=Lens 7"), std::string::npos);
}

// Job files as a user leaves them, each read and written three times: every writing reads again
// and the second and third agree.
TEST(AsphereJob, EditedFilesReadBackAfterEachWriting) {
  const std::string job = TempDir::read(std::string(TS_TEST_DATA) + "/app/asphere/job.asj");
  const std::string defaults = TempDir::read(std::string(TS_TEST_DATA) + "/fuzz/fuzz_job_reader/defaults.asj");
  // The rows below are edits of these two texts, so the test stops here if either came back empty.
  ASSERT_FALSE(job.empty());
  ASSERT_FALSE(defaults.empty());
  // The edits name the text exactly as the writer prints it. For example, 50.8 is saved with 18
  // digits as 50.7999999999999972, so that long form is what has to be replaced.
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"as saved", job},
      {"all defaults", defaults},
      {"a title of quotes, an equals sign and a comment mark", user_edit(job, "title=Lens 7 \"front\"", "title=a \"b\" = c #d")},
      {"a diameter typed in", user_edit(job, "partDiam=50.7999999999999972", "partDiam=  25.4 ")},
      {"an optional key taken out", user_edit(job, "catsEyeOffset=0\r\n", "")},
      {"a comment typed in", user_edit(defaults, "comment=\"\"", "comment=  first try, 2 passes ")},
      {"line feeds alone",
       [&] {
         // The edit is made while the text still has its CR LF endings, and the carriage returns
         // are taken out afterwards.
         std::string t = user_edit(job, "shape=0", "shape=1");
         t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
         return t;
       }()},
      {"carriage returns and line feeds", with_crlf(defaults)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // One pass of load and save. An empty string means success, and anything else names the step
    // that failed and its error number.
    round_trip_three_writings(dir, row.text, ".asj", [](const std::string& from, const std::string& to) {
      // Each pass gets a new record, so a value that the file lost cannot survive in memory from
      // the pass before.
      auto job = std::make_unique<aspJob>();
      char message[512] = "";
      if (int e = asp_load_job_file(job.get(), from.c_str(), message)) return "load " + std::to_string(e) + ": " + message;
      if (int e = asp_save_job_file(job.get(), to.c_str())) return "save " + std::to_string(e);
      return std::string();
    });
  }
}

// The defaults of every number, by group: B (basic) only when asked for, A always.
TEST(AsphereJob, DefaultsOfEveryNumber) {
  struct Row {
    const char* key;
    // Integers and reals are both widened to double so that one table holds them all. Small
    // integers convert exactly, which allows the comparison by equality.
    double actual, expected;
    char group;
  };
  // The values are copied out of the job when this is called, so the table has to be built again
  // after each call that sets defaults.
  auto rows = [](const aspJob& job) {
    return std::vector<Row>{
      {"shape", double(job.shape), 0, 'B'},
      {"surfErrDir", double(job.surfErrDir), 0, 'B'},
      {"partDiam", double(job.partDiam), -1.0, 'B'},
      {"clearApertureDiam", double(job.clearApertureDiam), -1.0, 'B'},
      {"testInnerDiam", double(job.testInnerDiam), -1.0, 'B'},
      {"testOuterDiam", double(job.testOuterDiam), -1.0, 'B'},
      {"referenceDiam", double(job.referenceDiam), -1.0, 'B'},
      {"catsEyeOffset", double(job.catsEyeOffset), 0.0, 'B'},
      {"zCatsEyePosition", double(job.zCatsEyePosition), HUGE_VAL, 'B'},
      {"zLoadPosition", double(job.zLoadPosition), HUGE_VAL, 'B'},
      {"zoomMagn", double(job.zoomMagn), 0.0, 'B'},
      {"focusZone", double(job.focusZone), -1, 'B'},
      {"preserveComa", double(job.preserveComa), 0, 'A'},
      {"minComaZoneWidth", double(job.minComaZoneWidth), 12, 'A'},
      {"radialSlicePos", double(job.radialSlicePos), 100, 'A'},
      {"nCoeffPolynomials", double(job.nCoeffPolynomials), 5, 'A'},
      {"vertexRadius", double(job.vertexRadius), 20, 'A'},
      {"zoneSlopeLimit", double(job.zoneSlopeLimit), 0.1, 'A'},
      {"imageDiam", double(job.imageDiam), 980, 'B'},
      {"minAreaCoef", double(job.minAreaCoef), 3, 'A'},
      {"diagOpts", double(job.diagOpts), 1, 'A'},
      {"optimizations", double(job.optimizations), 0, 'A'},
      {"optimizationMode", double(job.optimizationMode), 0, 'A'},
      {"vertexUncertLimit", double(job.vertexUncertLimit), 2e-6, 'A'},
      {"vMin", double(job.vMin), 0.001, 'A'},
      {"modulationCoeff", double(job.modulationCoeff), 1.0, 'A'},
      {"maxIterHofHPix", double(job.maxIterHofHPix), 20, 'A'},
      {"nZonesSuper", double(job.nZonesSuper), -1, 'A'},
      {"dpFractMax", double(job.dpFractMax), 0.35, 'A'},
      {"vertexMinPixels", double(job.vertexMinPixels), 7, 'A'},
      {"dhMinCoeff", double(job.dhMinCoeff), 0.1, 'A'},
      {"histThresholdVertex", double(job.histThresholdVertex), 0.2, 'A'},
      {"histThreshold", double(job.histThreshold), 0.3, 'A'},
      {"radZoneErrTolPix", double(job.radZoneErrTolPix), 100.0, 'A'},
      {"hToleranceZone", double(job.hToleranceZone), 0.001, 'A'},
      {"hTolerance", double(job.hTolerance), 1e-9, 'A'},
      {"radFit", double(job.radFit), 5, 'A'},
      {"radSliceSizeTol", double(job.radSliceSizeTol), 3.0, 'A'},
      {"circPtsGoodThreshold", double(job.circPtsGoodThreshold), 4, 'A'},
      {"circPts", double(job.circPts), 120, 'A'},
      {"hOrderApprox", double(job.hOrderApprox), 5, 'A'},
      {"vOffsetIndex", double(job.vOffsetIndex), 0.0, 'A'},
      {"testPlanMode", double(job.testPlanMode), 1, 'A'},
      {"zoneFindingMethod", double(job.zoneFindingMethod), 1, 'A'},
      {"computeMagn", double(job.computeMagn), 1, 'A'},
      {"magnMethod", double(job.magnMethod), 1, 'A'},
      {"magnDeltaQ", double(job.magnDeltaQ), 0.0003, 'A'},
      {"magnDeltaV", double(job.magnDeltaV), 0.01, 'A'},
      {"magnPolynomialOrder", double(job.magnPolynomialOrder), 2, 'A'},
      {"magnClippingPasses", double(job.magnClippingPasses), 3, 'A'},
      {"magnClippingSigma", double(job.magnClippingSigma), 2.0, 'A'},
      {"magnSamplingWindow", double(job.magnSamplingWindow), 50, 'A'},
      {"reconSlopeLimit", double(job.reconSlopeLimit), 0.3, 'A'},
      {"reconSlopeFilter", double(job.reconSlopeFilter), 0.5, 'A'},
      {"computeSuperposition", double(job.computeSuperposition), 0, 'A'},
      {"alignType", double(job.alignType), 2, 'B'},
      {"alignRetries", double(job.alignRetries), 3, 'B'},
      {"radSlicePointsAlg", double(job.radSlicePointsAlg), 200, 'A'},
      {"tuneZero", double(job.tuneZero), 0, 'B'},
      {"tuneZeroZones", double(job.tuneZeroZones), 4, 'B'},
      {"twoZoneTolerance", double(job.twoZoneTolerance), 0.01, 'B'},
      {"threeZoneTolerance", double(job.threeZoneTolerance), 0.1, 'B'},
      {"tuneZeroZoneUpdates", double(job.tuneZeroZoneUpdates), 0, 'B'},
      {"tuneZeroRetries", double(job.tuneZeroRetries), 3, 'B'},
      {"tuneZeroTolerance", double(job.tuneZeroTolerance), 0.1, 'B'},
      {"alignZone1", double(job.alignZone1), 1, 'B'},
      {"alignZone2", double(job.alignZone2), 1, 'B'},
      {"alignZone3", double(job.alignZone3), 1, 'B'},
    };
  };
  for (const bool basic : {true, false}) {
    aspJob job;
    std::memset(&job, 0, sizeof job);
    asp_set_defaults(&job, true, basic);  // (job, equation, basic)
    for (const Row& r : rows(job)) {
      // Without the basic group its fields must still hold the 0 of the memset. So partDiam is -1
      // in the first run and 0 in the second, while an 'A' row such as circPts is 120 in both.
      const double want = r.group == 'B' && !basic ? 0.0 : r.expected;
      EXPECT_EQ(r.actual, want) << r.key << (basic ? " with the basic group" : " without it");
    }
    EXPECT_STREQ(job.testplanfile, basic ? "Asphere.txt" : "");
    EXPECT_STREQ(job.transmissionSphere, basic ? "None" : "");
  }
  aspJob job;
  std::memset(&job, 0, sizeof job);
  asp_set_defaults(&job, true, false);
  EXPECT_STREQ(job.equation.displayUnits, "Millimeters");
  EXPECT_EQ(job.equation.highestOrder, 2);
  EXPECT_EQ(job.H[0], HUGE_VAL);
  // Cleared again, because the call above has set the equation and its values would otherwise
  // still be there to be found.
  std::memset(&job, 0, sizeof job);
  asp_set_defaults(&job, false, false);
  EXPECT_STREQ(job.equation.displayUnits, "");  // the equation only with its flag
  EXPECT_EQ(job.equation.highestOrder, 0);
  // The numbers outside the equation and the basic group are set even when both flags are false.
  EXPECT_EQ(job.vertexUncertLimit, 2e-6);
}

TEST(AsphereJob, LoadRules) {
  TempDir dir;
  std::string path = dir / "job.asj";
  aspJob job;
  sample_job(&job);
  ASSERT_EQ(asp_save_job_file(&job, path.c_str()), 0);
  std::string text = TempDir::read(path);
  // Returns a copy of the saved text without the first occurrence of the given line, so each step
  // starts from the same file. If the line is not found, the copy is unchanged.
  auto without = [&](const std::string& line) {
    std::string t = text;
    size_t at = t.find(line);
    if (at != std::string::npos) t.erase(at, line.size());
    return t;
  };
  char message[512];
  aspJob back;
  // a required key missing: the error and the message naming it
  TempDir::write(path, without("tsRadius=152.400000000000006\r\n"));
  std::memset(&back, 0, sizeof back);
  // The required key was removed in the form the writer gives it, 152.4 printed with 18 digits.
  // The message has to name both the section and the key, as that is all a user sees of the cause.
  EXPECT_EQ(asp_load_job_file(&back, path.c_str(), message), ERR_ASPHERE_READING_JOB_FILE_VALUE);
  EXPECT_STREQ(message, "asp_ini_get_str_val failed: section=General token=tsRadius");
  EXPECT_EQ(back.partDiam, 50.8);  // read before the failing key
  // older keys and the clamp
  std::string old = without("optimizations=0\r\n");
  // Inserted right before the next section line, so the older key becomes the last one of
  // Miscellaneous. The newer key, optimizations, was taken out above.
  old.insert(old.find("[Sag Table]"), "r0_optimization=2\r\n");
  // The length 21 is that of the text searched for: 19 letters, the equals sign and one digit. The
  // order 7 is above the limit, and the load must bring it down to 4 without an error.
  old.replace(old.find("magnPolynomialOrder=3"), 21, "magnPolynomialOrder=7");
  TempDir::write(path, old);
  ASSERT_EQ(asp_load_job_file(&back, path.c_str(), message), 0) << message;
  // An r0_optimization of 2 is turned into two fields here: optimizations becomes 1 and
  // optimizationMode becomes 1.
  EXPECT_EQ(back.optimizations, 1);
  EXPECT_EQ(back.optimizationMode, 1);
  EXPECT_EQ(back.magnPolynomialOrder, 4);
  // Optional sections missing: every key of them takes its missing value. The record starts
  // filled with a pattern, so that a key the loader leaves alone shows as well as a wrong value.
  std::string cut = text.substr(0, text.find("[Advanced]")) + text.substr(text.find("[TimeStamp]"));
  // The text is joined from what stands before Advanced and what starts at TimeStamp, which leaves
  // out Advanced, Alignment, Multi-Region and Kinoform.
  TempDir::write(path, cut);
  std::memset(&back, 0x55, sizeof back);
  ASSERT_EQ(asp_load_job_file(&back, path.c_str(), message), 0) << message;
  const aspMultiRegion& mr = back.multiRegion;
  const aspKinoform& kf = back.kinoform;
  // The rows that also appear in DefaultsOfEveryNumber expect the same numbers as there. A default
  // that changes has to be changed in both tables, and in both the loader and asp_set_defaults.
  const struct {
    const char* key;
    double got, want;
  } missing[] = {
      // Advanced
      {"vertexUncertLimit", back.vertexUncertLimit, 2e-6}, {"vMin", back.vMin, 0.001},
      {"modulationCoeff", back.modulationCoeff, 1.0},      {"maxIterHofHPix", double(back.maxIterHofHPix), 20},
      {"nZonesSuper", double(back.nZonesSuper), -1},       {"dpFractMax", back.dpFractMax, 0.35},
      {"vertexMinPixels", double(back.vertexMinPixels), 7}, {"dhMinCoeff", back.dhMinCoeff, 0.1},
      {"histThresholdVertex", back.histThresholdVertex, 0.2}, {"histThreshold", back.histThreshold, 0.3},
      {"radZoneErrTolPix", back.radZoneErrTolPix, 100},    {"hToleranceZone", back.hToleranceZone, 0.001},
      {"hTolerance", back.hTolerance, 1e-9},               {"radFit", double(back.radFit), 5},
      {"radSliceSizeTol", back.radSliceSizeTol, 3},        {"circPtsGoodThreshold", double(back.circPtsGoodThreshold), 4},
      {"circPts", double(back.circPts), 120},              {"hOrderApprox", double(back.hOrderApprox), 5},
      {"vOffsetIndex", back.vOffsetIndex, 0},              {"testPlanMode", double(back.testPlanMode), 1},
      {"zoneFindingMethod", double(back.zoneFindingMethod), 1}, {"computeMagn", double(back.computeMagn), 1},
      {"magnMethod", double(back.magnMethod), 1},          {"magnDeltaQ", back.magnDeltaQ, 3e-4},
      {"magnDeltaV", back.magnDeltaV, 0.01},               {"magnPolynomialOrder", double(back.magnPolynomialOrder), 2},
      {"magnClippingPasses", double(back.magnClippingPasses), 3}, {"magnClippingSigma", back.magnClippingSigma, 2},
      {"magnSamplingWindow", double(back.magnSamplingWindow), 50}, {"reconSlopeLimit", back.reconSlopeLimit, 0.3},
      {"reconSlopeFilter", back.reconSlopeFilter, 0.5},    {"reconSurfaceSizeMode", double(back.reconSurfaceSizeMode), 0},
      {"reconSurfaceSizeX", double(back.reconSurfaceSizeX), 999}, {"reconSurfaceSizeY", double(back.reconSurfaceSizeY), 999},
      {"computeSuperposition", double(back.computeSuperposition), 0},
      // Alignment
      {"alignType", double(back.alignType), 2},            {"alignRetries", double(back.alignRetries), 3},
      {"radSlicePointsAlg", double(back.radSlicePointsAlg), 200}, {"tuneZero", double(back.tuneZero), 0},
      {"tuneZeroZones", double(back.tuneZeroZones), 4},    {"2ZoneTolerance", back.twoZoneTolerance, 0.01},
      {"3ZoneTolerance", back.threeZoneTolerance, 0.1},    {"tuneZeroZoneUpdates", double(back.tuneZeroZoneUpdates), 0},
      {"tuneZeroRetries", double(back.tuneZeroRetries), 3}, {"tuneZeroTolerance", back.tuneZeroTolerance, 0.1},
      {"alignZone1", double(back.alignZone1), 1},          {"alignZone2", double(back.alignZone2), 1},
      {"alignZone3", double(back.alignZone3), 1},
      // Multi-Region, and the Kinoform's (the regions and coefficients below)
      {"NumRegions", double(mr.NumRegions), 0},            {"focusRegion", double(mr.focusRegion), -1},
      {"regionHmargin", mr.regionHmargin, 0},              {"joinRegions", double(mr.joinRegions), 1},
      {"kinoform focusRegion", double(kf.focusRegion), -1}, {"kinoform regionHmargin", kf.regionHmargin, 0},
      {"kinoform joinRegions", double(kf.joinRegions), 1}, {"stepHeight", kf.stepHeight, 0},
  };
  for (const auto& m : missing) EXPECT_EQ(m.got, m.want) << m.key;
  // NumRegions of 0 does not excuse the loader from the array: every region has to be cleared, or
  // the fill pattern would show here.
  for (int i = 0; i < kAspRegions; ++i) {
    EXPECT_EQ(mr.regions[i].H, 0) << "H(" << i + 1 << ")";
    EXPECT_EQ(mr.regions[i].R0, 0) << "R0(" << i + 1 << ")";
    EXPECT_EQ(mr.regions[i].K, 0) << "K(" << i + 1 << ")";
  }
  // Only the even coefficients, D2 to D10, are checked.
  for (int i = 2; i <= 10; i += 2) EXPECT_EQ(kf.D[i], 0) << "D" << i;
  EXPECT_STREQ(kf.grooveInfoFn, "");
  // A file that does not exist is an error of its own, separate from a file that lacks a key.
  // Saving under an empty name is refused as well.
  EXPECT_EQ(asp_load_job_file(&back, (dir / "none").c_str(), message), ERR_CANT_READ_FILE);
  EXPECT_EQ(asp_save_job_file(&job, ""), ERR_ASPHERE_INVALID_JOB_FILE);
}

// Empty texts: the file names read as empty when their value only begins with two double quotes,
// every other text when it is exactly those two; so an empty title round-trips empty.
TEST(AsphereJob, EmptyTextsAreTwoDoubleQuotes) {
  TempDir dir;
  std::string path = dir / "job.asj";
  aspJob job;
  sample_job(&job);
  job.title[0] = 0;
  // The two file names are given values so that the exact texts replaced below can be found in the
  // saved file.
  std::strcpy(job.settings, "a.set");
  std::strcpy(job.magnProfile, "m.txt");
  ASSERT_EQ(asp_save_job_file(&job, path.c_str()), 0);
  std::string text = TempDir::read(path);
  // An empty title is not written as nothing behind the equals sign but as two double quotes,
  // which the loader turns back into an empty text.
  ASSERT_NE(text.find("title=\"\"\r\n"), std::string::npos) << text;
  text.replace(text.find("settings=a.set"), 14, "settings=\"\"x");
  text.replace(text.find("magnProfile=m.txt"), 17, "magnProfile=\"\"");
  text.replace(text.find("comment="), 8, "comment=\"\"x");
  TempDir::write(path, text);
  char message[512];
  aspJob back;
  std::memset(&back, 0, sizeof back);
  ASSERT_EQ(asp_load_job_file(&back, path.c_str(), message), 0) << message;
  EXPECT_STREQ(back.settings, "");
  EXPECT_STREQ(back.magnProfile, "");
  EXPECT_STREQ(back.title, "");
  // The saved comment was already two quotes, and the edit put two quotes and an x in front of
  // them, so the value is ""x"". Only its first three characters are compared.
  EXPECT_EQ(std::string(back.comment).substr(0, 3), "\"\"x") << "other texts keep what they read";
}

// The keys of General, Equation and Miscellaneous that a file may leave out: each takes its missing
// value, testOuterDiam that of clearApertureDiam. The record starts filled with a pattern and the
// job saved holds other values, so that a key left alone shows as well as a wrong value.
TEST(AsphereJob, OptionalKeysOfTheRequiredSections) {
  TempDir dir;
  const std::string path = dir / "job.asj";
  aspJob job;
  sample_job(&job);
  // From here the optional fields get values other than their missing values, so a removal that
  // did not take effect would show after loading.
  job.surfErrDir = 1;
  std::strcpy(job.transmissionSphere, "TS 4");
  std::strcpy(job.apertureConverter, "AC 2");
  job.testInnerDiam = 3, job.testOuterDiam = 40, job.referenceDiam = 20, job.catsEyeOffset = 0.5;
  job.zCatsEyePosition = 12, job.zLoadPosition = 13, job.zoomMagn = 2, job.focusZone = 7;
  std::strcpy(job.equation.displayUnits, "Micrometers");
  job.preserveComa = 1, job.minComaZoneWidth = 30, job.dispZoneUpdates = 1, job.dispZoneAcqWarning = 1;
  job.optimizations = 3, job.optimizationMode = 2;
  std::strcpy(job.settings, "s.set");
  std::strcpy(job.magnProfile, "m.txt");
  ASSERT_EQ(asp_save_job_file(&job, path.c_str()), 0);
  std::string text = TempDir::read(path);
  for (const char* key : {"surfErrDir", "transmissionSphere", "apertureConverter", "testInnerDiam", "testOuterDiam",
                          "referenceDiam", "catsEyeOffset", "zCatsEyePosition", "zLoadPosition", "zoomMagn",
                          "focusZone", "displayUnits", "preserveComa", "minComaZoneWidth", "dispZoneUpdates",
                          "dispZoneAcqWarning", "optimizations", "optimizationMode", "settings", "magnProfile"}) {
    // The line break before the name and the equals sign behind it make this match a whole key at
    // the start of a line, not part of a longer name or a comment.
    const size_t at = text.find(std::string("\n") + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    // Erases from the first character of the key through its own CR LF. The search from at does
    // not find the CR of the line before, since at is already the LF behind it.
    text.erase(at + 1, text.find("\r\n", at) + 2 - (at + 1));
  }
  TempDir::write(path, text);
  aspJob back;
  std::memset(&back, 0x55, sizeof back);
  char message[512];
  ASSERT_EQ(asp_load_job_file(&back, path.c_str(), message), 0) << message;
  // These are not always the values of asp_set_defaults: testInnerDiam and referenceDiam default
  // to -1 there but read as 0 when their keys are missing. testOuterDiam becomes 48.25, the
  // sample's clearApertureDiam.
  const struct {
    const char* key;
    double got, want;
  } numbers[] = {
      {"surfErrDir", double(back.surfErrDir), 0},         {"testInnerDiam", back.testInnerDiam, 0},
      {"testOuterDiam", back.testOuterDiam, 48.25},       {"referenceDiam", back.referenceDiam, 0},
      {"catsEyeOffset", back.catsEyeOffset, 0},           {"zCatsEyePosition", back.zCatsEyePosition, HUGE_VAL},
      {"zLoadPosition", back.zLoadPosition, HUGE_VAL},    {"zoomMagn", back.zoomMagn, 0},
      {"focusZone", double(back.focusZone), -1},          {"preserveComa", double(back.preserveComa), 0},
      {"minComaZoneWidth", double(back.minComaZoneWidth), 12}, {"dispZoneUpdates", double(back.dispZoneUpdates), 0},
      {"dispZoneAcqWarning", double(back.dispZoneAcqWarning), 0}, {"optimizations", double(back.optimizations), 0},
      {"optimizationMode", double(back.optimizationMode), 0},
  };
  for (const auto& n : numbers) EXPECT_EQ(n.got, n.want) << n.key;
  EXPECT_STREQ(back.transmissionSphere, "None");
  EXPECT_STREQ(back.apertureConverter, "None");
  EXPECT_STREQ(back.equation.displayUnits, "Millimeters");
  EXPECT_STREQ(back.settings, "");
  EXPECT_STREQ(back.magnProfile, "");
  // The sag table is read up to its first missing height: H3 is there but not taken.
  const size_t h2 = text.find("\nH2=");
  ASSERT_NE(h2, std::string::npos);
  // Takes out the H2 line alone, so H1=1 and H3=4 remain in the file.
  text.erase(h2 + 1, text.find("\r\n", h2) + 2 - (h2 + 1));
  TempDir::write(path, text);
  ASSERT_EQ(asp_load_job_file(&back, path.c_str(), message), 0) << message;
  EXPECT_EQ(back.H[0], 1);
  // The record still holds 2.5 and 4 from the load before, so the loader has to set every height
  // after the gap back to HUGE_VAL and not just stop reading.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(back.H[i], HUGE_VAL) << "H" << i + 1;
}

TEST(AsphereJob, Sag) {
  // All zeros means K = 0 and no polynomial, which with a radius is a plain sphere.
  aspEquation eq{};
  eq.R0 = 100;
  eq.highestOrder = 2;
  double sag;
  for (double h : {0.0, 5.0, 30.0, 99.0}) {
    ASSERT_EQ(asp_calc_sag(&eq, h, &sag), 0);
    // The exact sag of a sphere. For h = 30 it is 100 - sqrt(10000 - 900), about 4.606.
    EXPECT_NEAR(sag, 100 - std::sqrt(100.0 * 100 - h * h), 1e-12 * 100);
  }
  // At h = 101 the sphere of radius 100 has no surface. The result is then 1, and the sag is set
  // to HUGE_VAL instead of keeping the last value.
  EXPECT_EQ(asp_calc_sag(&eq, 101, &sag), 1);
  EXPECT_EQ(sag, HUGE_VAL);
  eq.highestOrder = 4;
  eq.C[4] = 2e-6;
  eq.C[3] = 1e-5;
  eq.C[2] = 3e-4;
  ASSERT_EQ(asp_calc_sag(&eq, 3, &sag), 0);
  // At h = 3 the three terms add 0.0027, 0.00027 and 0.000162. Odd powers count as well as even
  // ones.
  EXPECT_NEAR(sag, 100 - std::sqrt(1e4 - 9) + 3e-4 * 9 + 1e-5 * 27 + 2e-6 * 81, 1e-12);
  // A conic: c h^2 / (1 + sqrt(1 - (1 + K) c^2 h^2)) with the polynomial added.
  eq.constant = -0.5;
  ASSERT_EQ(asp_calc_sag(&eq, 3, &sag), 0);
  // With c = 1/100 the numerator is 0.01 * 9 = 0.09, and K = -0.5 leaves half of c^2 h^2 under the
  // root.
  EXPECT_NEAR(sag, 0.09 / (1 + std::sqrt(1 - 0.5 * 1e-4 * 9)) + 3e-4 * 9 + 1e-5 * 27 + 2e-6 * 81, 1e-12);
  eq.R0 = 0;
  // A radius of 0 has no curvature 1/R0, so it is answered like a height outside the surface.
  EXPECT_EQ(asp_calc_sag(&eq, 1, &sag), 1);

  // The ends: s exactly 0 (a sphere at r = R0) still has a sag; C2 counts whatever the highest
  // index; the terms stop at C20; no value in R0 or K is no sag.
  struct Case {
    const char* what;
    double R0, K;
    int highest;
    int index;  // the one coefficient set, 0 for none
    double coef, h;
    int result;
    // With K = -1 the root is 1 and the sag is h^2 / (2 R0): 0.5 at h = 10 and 112.5 at h = 150.
    // On top of that, C3 gives 1e-3 * 1000 = 1 and C20 gives 1e-21 * 1e20 = 0.1.
    double want;
  } cases[] = {
      {"sphere at r = R0", 100, 0, 2, 0, 0, 100, 0, 100},
      {"sphere just past R0", 100, 0, 2, 0, 0, 100.000001, 1, HUGE_VAL},
      {"paraboloid past R0", 100, -1, 2, 0, 0, 150, 0, 150.0 * 150 / 200},
      {"C2 with highest index 0", 100, -1, 0, 2, 1e-3, 10, 0, 0.5 + 0.1},
      {"C3 with highest index 2 is left out", 100, -1, 2, 3, 1e-3, 10, 0, 0.5},
      {"C3 with highest index 3", 100, -1, 3, 3, 1e-3, 10, 0, 0.5 + 1.0},
      {"C20 with highest index 20", 100, -1, 20, 20, 1e-21, 10, 0, 0.5 + 0.1},
      {"highest index 25 stops at C20", 100, -1, 25, 20, 1e-21, 10, 0, 0.5 + 0.1},
      {"R0 without value", HUGE_VAL, 0, 2, 0, 0, 1, 1, HUGE_VAL},
      {"K without value", 100, HUGE_VAL, 2, 0, 0, 1, 1, HUGE_VAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    aspEquation e{};
    e.R0 = c.R0;
    e.constant = c.K;
    e.highestOrder = c.highest;
    if (c.index) e.C[c.index] = c.coef;
    EXPECT_EQ(asp_calc_sag(&e, c.h, &sag), c.result);
    // Infinity is compared by equality, because the difference of two infinities is not a number
    // and a check by tolerance would fail.
    if (c.want == HUGE_VAL) {
      EXPECT_EQ(sag, HUGE_VAL);
    } else {
      // The tolerance grows with the expected value above 1 and stays at 1e-12 below it, so small
      // sags are not held to more digits than the sum can give.
      EXPECT_NEAR(sag, c.want, 1e-12 * std::max(1.0, std::fabs(c.want)));
    }
  }
}

}  // namespace

}  // namespace asphere_job_test
