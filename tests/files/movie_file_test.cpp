// The dynamic movie file: the exact text written, reading it back, and the header errors.
#include <gtest/gtest.h>

#include <string>

#include "core/dyn_movie.h"
#include "core/errors.h"
#include "files/movie_file.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace {

const char* kText =
    "# Quor Dynamic Movie File - Version 1\n"
    "           Sweep Type:\tFrequency & Phase\n"
    "         Driver Shape:\tSquare\n"
    "     Driver Amplitude:\t2.500000\n"
    "        Driver Offset:\t-0.250000\n"
    " Driver Custom Number:\t7\n"
    "      Frequency Start:\t100.000000\n"
    "        Frequency End:\t200.000000\n"
    "  Frequency Increment:\t25.000000\n"
    "          Phase Start:\t0\n"
    "            Phase End:\t90\n"
    "      Phase Increment:\t0\n"
    "Desired Measure Count:\t4\n"
    " Actual Measure Count:\t2\n"
    "#\n# Entry Information\n# FileName, Frequency, Phase\n"
    "step1.dat, 100.000000, 0\n"
    "dir/step 2.dat, 125.000000, 45\n";

struct Movie {
  dynMovie m;
  Movie() { dyn_init_movie(&m); }
  ~Movie() { dyn_free_movie(&m); }
};

TEST(MovieFile, WritesTheDocumentedText) {
  Movie mv;
  dynMovie& m = mv.m;
  m.sweepType = 3, m.driverShape = 3, m.driverAmplitude = 2.5f, m.driverOffset = -0.25f;
  m.driverCustomNumber = 7, m.freqStart = 100, m.freqEnd = 200, m.freqIncrement = 25;
  m.phaseEnd = 90, m.desiredCount = 4;
  ASSERT_EQ(dyn_alloc_movie_entries(&m), 0);
  ASSERT_EQ(dyn_append_movie_entry(&m, "step1.dat", 100, 0), 0);
  ASSERT_EQ(dyn_append_movie_entry(&m, "dir/step 2.dat", 125, 45), 0);
  TempDir dir;
  ASSERT_EQ(dyn_write_movie_file(&m, (dir / "m.mov").c_str()), 0);
  EXPECT_EQ(TempDir::read(dir / "m.mov"), kText);
  CapturePrintf cap;
  EXPECT_EQ(dyn_write_movie_file(&m, (dir / "no/m.mov").c_str()), ERR_CANT_CREATE_FILE);
}

TEST(MovieFile, ReadsBackWithDerivedCounts) {
  TempDir dir;
  // keys in another order, lower case, comments between them
  std::string text = kText;
  text.replace(text.find("           Sweep Type:\tFrequency & Phase\n"), 41, "");
  text.insert(text.find(" Actual"), "# note\nsweep type: frequency & phase\n");
  TempDir::write(dir / "m.mov", text);
  Movie mv;
  ASSERT_EQ(dyn_read_movie_file(&mv.m, (dir / "m.mov").c_str()), 0);
  const dynMovie& m = mv.m;
  EXPECT_EQ(m.sweepType, 3);
  EXPECT_EQ(m.driverShape, 3);
  EXPECT_FLOAT_EQ(m.driverOffset, -0.25f);
  EXPECT_EQ(m.freqCount, 5);
  EXPECT_EQ(m.phaseCount, 1);
  EXPECT_EQ(m.desiredCount, 4u);
  ASSERT_EQ(m.actualCount, 2u);
  EXPECT_STREQ(m.entries[1].fileName, "dir/step 2.dat");
  EXPECT_FLOAT_EQ(m.entries[1].frequency, 125);
  EXPECT_EQ(m.entries[1].phase, 45);
}

TEST(MovieFile, ReadErrors) {
  auto with = [](const std::string& from, const std::string& to) {
    std::string t = kText;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    const char* name;
    std::string text;
    int result;
  } cases[] = {
      {"wrong title", with("Version 1", "Version 2"), ERR_NOT_A_DYN_FILE},
      {"blank before colon", with("Phase End:", "Phase End :"), ERR_CORRUPT_DATA_FILE},
      {"empty header line", with(" Driver Custom Number:\t7\n", "\n"), ERR_PREMATURE_EOF},
      {"bad number", with("\t2.500000", "\tbig"), ERR_CORRUPT_DATA_FILE},
      {"desired zero", with("Count:\t4", "Count:\t0"), ERR_BAD_PARAM},
      {"huge count", with("Count:\t4", "Count:\t4000000000"), ERR_CORRUPT_DATA_FILE},
      {"more than desired", with("Count:\t4", "Count:\t1"), ERR_DYN_ENTRY_BUFFER_FULL},
      {"entry without comma", with("step1.dat, 100.000000, 0", "step1.dat"),
       ERR_CORRUPT_DATA_FILE},
      {"missing entry", with("dir/step 2.dat, 125.000000, 45\n", ""), ERR_PREMATURE_EOF},
      {"truncated", std::string(kText).substr(0, 200), ERR_PREMATURE_EOF},
      {"sweep step count beyond any record",
       with("Increment:\t25.000000", "Increment:\t0.000000001"), ERR_CORRUPT_DATA_FILE},
      {"sweep step count not a number", with("End:\t200.000000", "End:\tinf"),
       ERR_CORRUPT_DATA_FILE},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    TempDir::write(dir / "m.mov", c.text);
    Movie mv;
    EXPECT_EQ(dyn_read_movie_file(&mv.m, (dir / "m.mov").c_str()), c.result) << cap.text();
  }
  Movie mv;
  CapturePrintf cap;
  EXPECT_EQ(dyn_read_movie_file(&mv.m, (dir / "none").c_str()), ERR_CANT_OPEN_FILE);
  TempDir::write(dir / "zero.mov", with("Actual Measure Count:\t2", "Actual Measure Count:\t0"));
  EXPECT_EQ(dyn_read_movie_file(&mv.m, (dir / "zero.mov").c_str()), 0);
  EXPECT_EQ(mv.m.actualCount, 0u);
}

}  // namespace
