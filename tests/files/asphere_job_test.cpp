// The INI file class and the asphere job file. The job file is checked by an outside INI reader
// (Python's configparser): sections in order, keys and values as written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "files/asphere_job.h"
#include "files/ini_file.h"
#include "support/temp_dir.h"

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
  EXPECT_EQ(ini.getValue("Key", "S"), "");
  EXPECT_EQ(ini.getValue("old", "S"), "2");  // commented-out keys are found
  EXPECT_EQ(ini.getValue("h", "Hidden"), "3");
  ASSERT_TRUE(ini.save((dir / "b.ini").c_str()));
  EXPECT_EQ(TempDir::read(dir / "b.ini"),
            "top=1\r\n# about S\r\n[S]\r\nkey=value\r\n;old=2\r\n#[Hidden]\r\nh=3\r\n");
  EXPECT_FALSE(ini.load((dir / "none.ini").c_str()));
  EXPECT_EQ(ini.getValue("key", "S"), "value");  // unchanged
  // A line with neither "[" nor "=" is an empty section, unless comment lines wait for the next
  // entry: then it is dropped and they stay with that entry.
  for (const auto& [in, out] : {std::pair<std::string, std::string>{"plain\nk=1\n", "[]\r\nk=1\r\n"},
                                {"# note\nplain\nk=1\n", "# note\r\nk=1\r\n"}}) {
    TempDir::write(dir / "c.ini", in);
    CIniFile plain;
    ASSERT_TRUE(plain.load((dir / "c.ini").c_str()));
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
  ini.setValue("A", "9", "New");
  std::string keys;
  for (const IniEntry& e : ini.entries()) keys += e.key.empty() ? "[" + e.section + "]" : e.key + "=" + e.value + " ";
  EXPECT_EQ(keys, "[New]C=3 B=2 A=9 x=1 ");
  EXPECT_TRUE(ini.setEntryComment("# c", "B", "New"));
  EXPECT_EQ(ini.findEntry("B", "New")[0].commentLines, "# c\n");
  EXPECT_FALSE(ini.setEntryComment("# c", "Z", "New"));
  // A line end is added to a text of two characters or more that lacks one.
  for (const auto& [in, out] : {std::pair<std::string, std::string>{"#c", "#c\n"}, {"#", "#"}, {"# c\n", "# c\n"}}) {
    EXPECT_TRUE(ini.setEntryComment(in, "C", "New"));
    EXPECT_EQ(ini.findEntry("C", "New")[0].commentLines, out) << in;
  }
}

void sample_job(aspJob* job) {
  std::memset(job, 0, sizeof *job);
  asp_set_defaults(job, true, true);
  std::strcpy(job->title, "Lens 7 \"front\"");
  std::strcpy(job->partNum, "PN-42");
  job->tsRadius = 152.4;
  job->partDiam = 50.8;
  job->clearApertureDiam = 48.25;
  job->equation.R0 = -123.456789012345678;
  job->equation.constant = -0.75;
  job->equation.highestOrder = 6;
  job->equation.C[4] = 1.25e-7;
  job->equation.C[6] = -3.5e-11;
  job->H[0] = 1, job->H[1] = 2.5, job->H[2] = 4;
  job->multiRegion.regions[2].K = -1.5;
  job->kinoform.D[4] = 7e-5;
  job->magnPolynomialOrder = 3;
}

TEST(AsphereJob, SaveLoadAndOutsideReader) {
  TempDir dir;
  std::string path = dir / "job.asj";
  aspJob job, back;
  sample_job(&job);
  ASSERT_EQ(asp_save_job_file(&job, path.c_str()), 0);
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

  if (std::system("/usr/bin/python3 -c 'import configparser' 2>/dev/null") != 0)
    GTEST_SKIP() << "/usr/bin/python3 with configparser is not available";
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
  FILE* p = popen(("/usr/bin/python3 " + (dir / "check.py") + " " + path + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char out[4096] = "";
  size_t n = std::fread(out, 1, sizeof out - 1, p);
  out[n] = 0;
  pclose(p);
  EXPECT_STREQ(out, "ok\n");
  // the comment line stands before its key
  std::string text = TempDir::read(path);
  EXPECT_NE(text.find("[General]\r\n# Part Title\r\ntitle=Lens 7"), std::string::npos);
}

TEST(AsphereJob, LoadRules) {
  TempDir dir;
  std::string path = dir / "job.asj";
  aspJob job;
  sample_job(&job);
  ASSERT_EQ(asp_save_job_file(&job, path.c_str()), 0);
  std::string text = TempDir::read(path);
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
  EXPECT_EQ(asp_load_job_file(&back, path.c_str(), message), ERR_ASPHERE_READING_JOB_FILE_VALUE);
  EXPECT_STREQ(message, "asp_ini_get_str_val failed: section=General token=tsRadius");
  EXPECT_EQ(back.partDiam, 50.8);  // read before the failing key
  // older keys and the clamp
  std::string old = without("optimizations=0\r\n");
  old.insert(old.find("[Sag Table]"), "r0_optimization=2\r\n");
  old.replace(old.find("magnPolynomialOrder=3"), 21, "magnPolynomialOrder=7");
  TempDir::write(path, old);
  ASSERT_EQ(asp_load_job_file(&back, path.c_str(), message), 0) << message;
  EXPECT_EQ(back.optimizations, 1);
  EXPECT_EQ(back.optimizationMode, 1);
  EXPECT_EQ(back.magnPolynomialOrder, 4);
  // Optional sections missing: every key of them takes its missing value. The record starts
  // filled with a pattern, so that a key the loader leaves alone shows as well as a wrong value.
  std::string cut = text.substr(0, text.find("[Advanced]")) + text.substr(text.find("[TimeStamp]"));
  TempDir::write(path, cut);
  std::memset(&back, 0x55, sizeof back);
  ASSERT_EQ(asp_load_job_file(&back, path.c_str(), message), 0) << message;
  const aspMultiRegion& mr = back.multiRegion;
  const aspKinoform& kf = back.kinoform;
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
  for (int i = 0; i < kAspRegions; ++i) {
    EXPECT_EQ(mr.regions[i].H, 0) << "H(" << i + 1 << ")";
    EXPECT_EQ(mr.regions[i].R0, 0) << "R0(" << i + 1 << ")";
    EXPECT_EQ(mr.regions[i].K, 0) << "K(" << i + 1 << ")";
  }
  for (int i = 2; i <= 10; i += 2) EXPECT_EQ(kf.D[i], 0) << "D" << i;
  EXPECT_STREQ(kf.grooveInfoFn, "");
  EXPECT_EQ(asp_load_job_file(&back, (dir / "none").c_str(), message), ERR_CANT_READ_FILE);
  EXPECT_EQ(asp_save_job_file(&job, ""), ERR_ASPHERE_INVALID_JOB_FILE);
}

TEST(AsphereJob, Sag) {
  aspEquation eq{};
  eq.R0 = 100;
  eq.highestOrder = 2;
  double sag;
  for (double h : {0.0, 5.0, 30.0, 99.0}) {
    ASSERT_EQ(asp_calc_sag(&eq, h, &sag), 0);
    EXPECT_NEAR(sag, 100 - std::sqrt(100.0 * 100 - h * h), 1e-12 * 100);
  }
  EXPECT_EQ(asp_calc_sag(&eq, 101, &sag), 1);
  EXPECT_EQ(sag, HUGE_VAL);
  eq.highestOrder = 4;
  eq.C[4] = 2e-6;
  eq.C[3] = 1e-5;
  eq.C[2] = 3e-4;
  ASSERT_EQ(asp_calc_sag(&eq, 3, &sag), 0);
  EXPECT_NEAR(sag, 100 - std::sqrt(1e4 - 9) + 3e-4 * 9 + 1e-5 * 27 + 2e-6 * 81, 1e-12);
  // A conic: c h^2 / (1 + sqrt(1 - (1 + K) c^2 h^2)) with the polynomial added.
  eq.constant = -0.5;
  ASSERT_EQ(asp_calc_sag(&eq, 3, &sag), 0);
  EXPECT_NEAR(sag, 0.09 / (1 + std::sqrt(1 - 0.5 * 1e-4 * 9)) + 3e-4 * 9 + 1e-5 * 27 + 2e-6 * 81, 1e-12);
  eq.R0 = 0;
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
    if (c.want == HUGE_VAL) {
      EXPECT_EQ(sag, HUGE_VAL);
    } else {
      EXPECT_NEAR(sag, c.want, 1e-12 * std::max(1.0, std::fabs(c.want)));
    }
  }
}

}  // namespace

}  // namespace asphere_job_test
