// The dynamic movie record (entries, data directory, reference) and its file: the exact text
// written, reading it back, and the header errors.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "files/movies/dyn_movie.h"
#include "files/data_file/data_file_header.h"
#include "files/movies/movie_file.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace movie_file_test {

namespace {

// The base text of the file tests, which edit it by searching for substrings and, in places, by
// fixed lengths. Changing a word, a blank or a tab here can therefore move or break those edits.
// The frequency and phase counts are not in the file; the reader has to derive them.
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

// Ties init and free to scope, so that a test left early by a failed ASSERT still releases the
// entries, directory and reference its movie holds.
struct Movie {
  dynMovie m;
  Movie() { dyn_init_movie(&m); }
  ~Movie() { dyn_free_movie(&m); }
};

TEST(MovieFile, WritesTheDocumentedText) {
  Movie mv;
  dynMovie& m = mv.m;
  // Code 3 is "Frequency & Phase" as a sweep type and "Square" as a driver shape. The phase start
  // and increment are not set here and are written as 0, their values after init.
  m.sweepType = 3, m.driverShape = 3, m.driverAmplitude = 2.5f, m.driverOffset = -0.25f;
  m.driverCustomNumber = 7, m.frequencyStart = 100, m.frequencyEnd = 200, m.frequencyIncrement = 25;
  m.phaseEnd = 90, m.desiredMeasureCount = 4;
  // The entry buffer is sized from desiredMeasureCount, so that has to be set first. This first
  // allocation leaves the sweep settings in place; a second one on the same movie clears them, as
  // AllocationRefusesEmptySizesAndStartsAgain shows.
  ASSERT_EQ(dyn_alloc_movie_entries(&m), 0);
  // Two entries go into room for four, so the file gives a desired count of 4 and an actual count
  // of 2.
  ASSERT_EQ(dyn_append_movie_entry(&m, "step1.dat", 100, 0), 0);
  ASSERT_EQ(dyn_append_movie_entry(&m, "dir/step 2.dat", 125, 45), 0);
  TempDir dir;
  ASSERT_EQ(dyn_write_movie_file(&m, (dir / "m.mov").c_str()), 0);
  EXPECT_EQ(TempDir::read(dir / "m.mov"), kText);
  CapturePrintf cap;
  // The directory "no" does not exist, so the file cannot be created. The capture is set up before
  // the call to take the message.
  EXPECT_EQ(dyn_write_movie_file(&m, (dir / "no/m.mov").c_str()), ERR_CANT_CREATE_FILE);
}

TEST(MovieFile, ReadsBackWithDerivedCounts) {
  TempDir dir;
  // keys in another order, lower case, comments between them
  std::string text = kText;
  // 41 is the length of the whole line: 22 characters up to the colon, a tab, 17 for the words and
  // the newline. The line goes back in further down without its padding and with a blank in place
  // of the tab, so neither may matter to the reader.
  text.replace(text.find("           Sweep Type:\tFrequency & Phase\n"), 41, "");
  text.insert(text.find(" Actual"), "# note\nsweep type: frequency & phase\n");
  TempDir::write(dir / "m.mov", text);
  Movie mv;
  ASSERT_EQ(dyn_read_movie_file(&mv.m, (dir / "m.mov").c_str()), 0);
  const dynMovie& m = mv.m;
  EXPECT_EQ(m.sweepType, 3);
  EXPECT_EQ(m.driverShape, 3);
  EXPECT_FLOAT_EQ(m.driverOffset, -0.25f);
  // (200 - 100) / 25 + 1 = 5 frequencies. The phase increment of 0 gives a single phase, although
  // the range runs from 0 to 90.
  EXPECT_EQ(m.frequencyCount, 5);
  EXPECT_EQ(m.phaseCount, 1);
  EXPECT_EQ(m.desiredMeasureCount, 4u);
  ASSERT_EQ(m.actualMeasureCount, 2u);
  EXPECT_STREQ(m.entries[1].fileName, "dir/step 2.dat");
  EXPECT_FLOAT_EQ(m.entries[1].frequency, 125);
  EXPECT_EQ(m.entries[1].phase, 45);
}

// The float nearest 0.1 is slightly above it, so 50 / 0.1 worked out in double precision is about
// 499.99999 and would be cut to 499, one step short. In single precision the quotient rounds to
// 500, and the start itself makes 501. A part step is not counted: 0.5 / 0.2 = 2.5 gives the
// frequencies 10, 10.2 and 10.4.
TEST(MovieFile, FrequencyStepsCountedAsTheSweepCountsThem) {
  // 0 to 50 by 0.1 holds 501 frequencies; the increment is the float nearest 0.1, as written.
  struct Case {
    const char *start, *end, *increment;
    int32_t count;
  } const cases[] = {
      {"0.000000", "50.000000", "0.100000", 501},
      {"0.000000", "0.700000", "0.100000", 8},
      {"100.000000", "200.000000", "25.000000", 5},
      {"10.000000", "10.500000", "0.200000", 3},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string text = kText;
    // Replaces the value of one header line up to its newline; the 2 skips the colon and the tab.
    // The key has to occur in the text, since the result of find is used unchecked.
    auto set = [&](const std::string& key, const char* value) {
      const size_t at = text.find(key + ":\t") + key.size() + 2;
      text.replace(at, text.find('\n', at) - at, value);
    };
    set("Frequency Start", c.start);
    set("Frequency End", c.end);
    set("Frequency Increment", c.increment);
    TempDir::write(dir / "m.mov", text);
    Movie mv;
    ASSERT_EQ(dyn_read_movie_file(&mv.m, (dir / "m.mov").c_str()), 0) << c.end;
    EXPECT_EQ(mv.m.frequencyCount, c.count) << c.start << " to " << c.end << " by " << c.increment;
  }
}

TEST(MovieFile, ReadErrors) {
  // Edits the first match in a copy, so kText itself never changes. Passing another call as the
  // third argument chains edits, the inner one first. The searched text must be present, or
  // replace throws std::out_of_range.
  auto with = [](const std::string& from, const std::string& to, std::string t = kText) {
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // An empty header line is reported like the end of the file. The truncated text stops one blank
  // into the "Frequency Start" line, because the six lines before it take 199 characters. With a
  // desired count of 1 the second entry finds no room. An increment of 0.000000001 asks for about
  // 100000000000 steps, far beyond an int32, and a phase sweep from 180 to 90 by 30 would count
  // (90 - 180) / 30 + 1 = -2.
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
      // 0 to 2147483647 by 1: in single precision the count is 2^31, one past the largest int32.
      {"sweep step count one past the record's",
       with("Start:\t100.000000", "Start:\t0.000000",
            with("End:\t200.000000", "End:\t2147483647.000000", with("Increment:\t25.000000", "Increment:\t1.000000"))),
       ERR_CORRUPT_DATA_FILE},
      {"sweep step count not a number", with("End:\t200.000000", "End:\tinf"),
       ERR_CORRUPT_DATA_FILE},
      {"phase sweep ending before it starts",
       with("Phase Start:\t0", "Phase Start:\t180", with("Increment:\t0", "Increment:\t30")),
       ERR_CORRUPT_DATA_FILE},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Catches the reader's message so that it is shown only when the result is not the one
    // expected.
    CapturePrintf cap;
    TempDir::write(dir / "m.mov", c.text);
    Movie mv;
    EXPECT_EQ(dyn_read_movie_file(&mv.m, (dir / "m.mov").c_str()), c.result) << cap.text();
  }
  Movie mv;
  CapturePrintf cap;
  EXPECT_EQ(dyn_read_movie_file(&mv.m, (dir / "none").c_str()), ERR_CANT_OPEN_FILE);
  // Both entry lines are still in this text. With an actual count of 0 the reader asks for none of
  // them and succeeds, and it does so on the movie whose previous read failed to open its file.
  TempDir::write(dir / "zero.mov", with("Actual Measure Count:\t2", "Actual Measure Count:\t0"));
  EXPECT_EQ(dyn_read_movie_file(&mv.m, (dir / "zero.mov").c_str()), 0);
  EXPECT_EQ(mv.m.actualMeasureCount, 0u);
}

// Each failed read names its cause in one diagnostic line (three for a wrong title).
TEST(MovieFile, ReadDiagnostics) {
  auto with = [](const std::string& from, const std::string& to, std::string t = kText) {
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::string p = "dyn_read_movie_file: ";
  // The captured text is compared whole, so an extra or missing diagnostic fails the case just as
  // a wrong word does. An empty line means different things by place: in the header it is reported
  // as the end of the file, among the entries as a line that cannot be parsed. For an entry
  // without its phase the message quotes just the file name.
  struct Case {
    const char* name;
    std::string text;
    int result;
    std::string said;
  } cases[] = {
      {"wrong title", with("Version 1", "Version 2"), ERR_NOT_A_DYN_FILE,
       p + "File error when reading the header\n                     Expected \"# Quor Dynamic Movie File - Version 1\"\n"
           "                     Received \"# Quor Dynamic Movie File - Version 2\"\n"},
      {"empty file", "", ERR_PREMATURE_EOF, p + "Encountered end-of-file when reading the header\n"},
      {"unknown header", with("Phase End:", "Phase End :"), ERR_CORRUPT_DATA_FILE,
       p + "Unknown header line \"Phase End :\t90\"\n"},
      {"empty header line", with(" Driver Custom Number:\t7\n", "\n"), ERR_PREMATURE_EOF,
       p + "Encountered end-of-file when reading the header\n"},
      {"bad float", with("\t2.500000", "\tbig"), ERR_CORRUPT_DATA_FILE,
       p + "Cannot parse Driver Amplitude: value \"big\"\n"},
      {"bad phase", with("Phase End:\t90", "Phase End:\tx90"), ERR_CORRUPT_DATA_FILE,
       p + "Cannot parse Phase End: value \"x90\"\n"},
      {"entry without comma", with("step1.dat, 100.000000, 0", "step1.dat"), ERR_CORRUPT_DATA_FILE,
       p + "Cannot parse data file from entry line \"step1.dat\"\n"},
      {"entry without its phase", with("step1.dat, 100.000000, 0", "step1.dat, 100.0"), ERR_CORRUPT_DATA_FILE,
       p + "Cannot parse entry line \"step1.dat\"\n"},
      {"empty entry line", with("step1.dat, 100.000000, 0", ""), ERR_CORRUPT_DATA_FILE,
       p + "Cannot parse data file from entry line \"\"\n"},
      {"missing entry", with("dir/step 2.dat, 125.000000, 45\n", ""), ERR_PREMATURE_EOF,
       p + "Encountered end-of-file when reading the entries\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    TempDir::write(dir / "m.mov", c.text);
    Movie mv;
    EXPECT_EQ(dyn_read_movie_file(&mv.m, (dir / "m.mov").c_str()), c.result);
    EXPECT_EQ(cap.text(), c.said);
  }
  CapturePrintf cap;
  Movie mv;
  const std::string none = dir / "none";
  EXPECT_EQ(dyn_read_movie_file(&mv.m, none.c_str()), ERR_CANT_OPEN_FILE);
  // The file is missing here too, yet the result is ERR_BAD_PARAM: the record pointer is checked
  // before the file is opened. Both messages collect in one capture, in the order of the calls.
  EXPECT_EQ(dyn_read_movie_file(nullptr, none.c_str()), ERR_BAD_PARAM);
  EXPECT_EQ(cap.text(), p + "Cannot open file \"" + none + "\"\n" + p + "NULL pointer\n");
}

// The words of each sweep type and driver shape, any other read as 0 and written back as
// "Unknown"; the title matched without regard to case; a phase count from its increment; comment
// lines among the entries skipped and nothing read after the last entry.
TEST(MovieFile, WordsCountsAndEntryLines) {
  auto with = [](const std::string& from, const std::string& to, std::string t = kText) {
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  TempDir dir;
  // The pairs fix the numbers behind the words: sweeps 1 to 3, shapes 1 to 3 and 20 for "Custom".
  // Case is ignored but the whole phrase has to match, so "Frequency &" is 0 and not 1.
  const struct {
    const char *sweep, *shape;
    int32_t sweepType, driverShape;
  } words[] = {{"Frequency", "Sine", 1, 1},   {"PHASE", "triangle", 2, 2},   {"Frequency & Phase", "Square", 3, 3},
               {"Phase", "Custom", 2, 20},    {"Spiral", "Sawtooth", 0, 0}, {"Frequency &", "Unknown", 0, 0}};
  for (const auto& w : words) {
    SCOPED_TRACE(w.sweep);
    // The inner edit changes the driver shape, then the outer one the sweep type. The tab in the
    // search text ties the first edit to the start of a value.
    std::string text = with("Frequency & Phase", w.sweep, with("\tSquare", std::string("\t") + w.shape));
    TempDir::write(dir / "m.mov", text);
    Movie mv;
    ASSERT_EQ(dyn_read_movie_file(&mv.m, (dir / "m.mov").c_str()), 0);
    EXPECT_EQ(mv.m.sweepType, w.sweepType);
    EXPECT_EQ(mv.m.driverShape, w.driverShape);
    // The rows with sweep type 0 also have driver shape 0, so one written file can show "Unknown"
    // for both.
    if (w.sweepType == 0) {
      ASSERT_EQ(dyn_write_movie_file(&mv.m, (dir / "back.mov").c_str()), 0);
      const std::string back = TempDir::read(dir / "back.mov");
      EXPECT_NE(back.find("           Sweep Type:\tUnknown\n"), std::string::npos) << back;
      EXPECT_NE(back.find("         Driver Shape:\tUnknown\n"), std::string::npos) << back;
    }
  }
  std::string text = with("# Quor Dynamic Movie File", "# QUOR DYNAMIC movie file");
  // Passing text as the third argument adds to the edits already made; leaving it out would start
  // again from kText.
  text = with("Phase Increment:\t0", "Phase Increment:\t30", text);
  text = with("dir/step 2.dat", "# between\ndir/step 2.dat", text);
  // This line has no number where the frequency belongs, so reading it as an entry would fail. The
  // success below shows that the reader stops after the two entries of the actual count.
  text += "not, an entry\n";
  TempDir::write(dir / "m.mov", text);
  Movie mv;
  ASSERT_EQ(dyn_read_movie_file(&mv.m, (dir / "m.mov").c_str()), 0);
  EXPECT_EQ(mv.m.phaseCount, 4) << "0 to 90 by 30";
  ASSERT_EQ(mv.m.actualMeasureCount, 2u);
  EXPECT_STREQ(mv.m.entries[1].fileName, "dir/step 2.dat");
}

// A "Frequency & Phase" sweep of 3 frequencies at 0..360 degrees in steps of 90: 5 phases per
// frequency, 15 measurements.
TEST(MovieRecord, EntriesFillToTheSweepsCountAndNoFurther) {
  Movie mv;
  dynMovie& m = mv.m;
  CapturePrintf cap;
  // Appending needs a buffer from dyn_alloc_movie_entries; until there is one it is refused with
  // an error of its own, different from the one for a full buffer.
  EXPECT_EQ(dyn_append_movie_entry(&m, "early.dat", 1, 0), ERR_DYN_NO_ENTRY_BUFFER);
  EXPECT_EQ(cap.text(), "dyn_append_movie_entry: Entry buffer has not been created\n");
  m.sweepType = 3, m.frequencyCount = 3, m.phaseStart = 0, m.phaseEnd = 360, m.phaseIncrement = 90;
  // The + 1 counts both ends of the range: (360 - 0) / 90 + 1 = 5, and 3 frequencies x 5 phases
  // make 15 entries.
  m.phaseCount = uint16_t((m.phaseEnd - m.phaseStart) / m.phaseIncrement + 1);
  m.desiredMeasureCount = uint32_t(m.frequencyCount) * m.phaseCount;
  ASSERT_EQ(m.desiredMeasureCount, 15u);
  ASSERT_EQ(dyn_alloc_movie_entries(&m), 0);
  for (uint32_t n = 0; n < 15; ++n) {
    const std::string name = "m" + std::to_string(n) + ".dat";
    // The quotient picks the frequency and the remainder the phase. For n = 14 that is 14 / 5 = 2,
    // or 120, and 14 % 5 = 4, or 360 degrees; n = 5 starts the second frequency, 110, at phase 0.
    ASSERT_EQ(dyn_append_movie_entry(&m, name.c_str(), 100.0f + 10.0f * float(n / m.phaseCount),
                                     uint16_t(90 * (n % m.phaseCount))), 0);
  }
  cap.clear();
  // The sixteenth entry must change nothing: the checks below still find 15 entries with "m14.dat"
  // as the last.
  EXPECT_EQ(dyn_append_movie_entry(&m, "extra.dat", 500, 0), ERR_DYN_ENTRY_BUFFER_FULL);
  EXPECT_EQ(cap.text(), "dyn_append_movie_entry: No more room in movie entries\n");
  ASSERT_EQ(m.actualMeasureCount, 15u);
  EXPECT_STREQ(m.entries[14].fileName, "m14.dat");
  EXPECT_EQ(m.entries[14].phase, 360);
  EXPECT_FLOAT_EQ(m.entries[14].frequency, 120.0f);
  EXPECT_EQ(m.entries[5].phase, 0);  // the phase runs fastest
  EXPECT_FLOAT_EQ(m.entries[5].frequency, 110.0f);
  // A next sweep of no measurements is refused its entries; the old buffer is not its own.
  m.desiredMeasureCount = 0;
  EXPECT_EQ(dyn_alloc_movie_entries(&m), ERR_BAD_PARAM);
  cap.clear();
  // After the refused allocation, appending fails as on a movie that never had entries, although
  // actualMeasureCount still reads 15. The count alone therefore does not tell whether there is a
  // buffer.
  EXPECT_EQ(dyn_append_movie_entry(&m, "next.dat", 1, 0), ERR_DYN_NO_ENTRY_BUFFER);
  EXPECT_EQ(cap.text(), "dyn_append_movie_entry: Entry buffer has not been created\n");
  EXPECT_EQ(m.actualMeasureCount, 15u);
}

TEST(MovieRecord, DirectoryAndReferenceAreOwnedCopies) {
  Movie mv;
  dynMovie& m = mv.m;
  // -2 is the index of a movie without a reference; init sets it, and the test passes it again
  // below when it clears the reference.
  EXPECT_EQ(m.referenceIndex, -2);
  {
    std::string dir = "/data/sweep";
    ASSERT_EQ(dyn_set_data_dir(&m, dir.c_str()), 0);
    // Overwrites the caller's string after the call; a movie that had kept the pointer would not
    // show the old path below.
    dir.assign(dir.size(), 'x');
  }
  EXPECT_STREQ(m.movieDataDir, "/data/sweep");
  EXPECT_EQ(dyn_set_data_dir(&m, nullptr), 0);
  EXPECT_EQ(m.movieDataDir, nullptr);

  datamat map{};
  map.window = {2, 3, 4, 2};
  // The window has to be filled in first, since it gives the size to allocate: 4 x 2 = 8 values.
  ASSERT_EQ(dm_alloc_data(&map), 0);
  for (int i = 0; i < 8; ++i) map.matrix[i] = 10 * i - 7;
  dfAttr attr{};
  attr.camera_width = 640;
  attr.lateral_res = 2.5e-6f;
  ASSERT_EQ(dyn_set_ref_info(&m, &map, &attr, 4), 0);
  // The source map is changed and freed and the attributes are altered before anything is checked,
  // so a shared pointer could not pass. Element 3 of the copy must still be 10 x 3 - 7 = 23.
  map.matrix[3] = 0;
  attr.camera_width = 1;
  dm_free_data(&map);
  EXPECT_EQ(m.referenceIndex, 4);
  ASSERT_NE(m.referenceMap, nullptr);
  EXPECT_EQ(m.referenceMap->window.x, 2);
  EXPECT_EQ(m.referenceMap->window.width, 4);
  EXPECT_EQ(m.referenceMap->matrix[3], 23);
  ASSERT_NE(m.referenceAttr, nullptr);
  EXPECT_EQ(m.referenceAttr->camera_width, 640);
  EXPECT_FLOAT_EQ(m.referenceAttr->lateral_res, 2.5e-6f);
  // Cleared, the copies go (the sanitizer's leak check sees them otherwise); a second reference
  // replaces the first the same way.
  ASSERT_EQ(dyn_set_ref_info(&m, nullptr, nullptr, -2), 0);
  EXPECT_EQ(m.referenceMap, nullptr);
  EXPECT_EQ(m.referenceAttr, nullptr);
  EXPECT_EQ(m.referenceIndex, -2);
  // The map is optional: attributes alone can be set as a reference.
  ASSERT_EQ(dyn_set_ref_info(&m, nullptr, &attr, 1), 0);
  ASSERT_EQ(dyn_set_ref_info(&m, nullptr, &attr, 2), 0);
  EXPECT_EQ(m.referenceIndex, 2);
  CapturePrintf cap;
  EXPECT_EQ(dyn_set_ref_info(nullptr, nullptr, nullptr, 0), ERR_BAD_PARAM);
  EXPECT_EQ(dyn_set_data_dir(nullptr, "x"), ERR_BAD_PARAM);
  EXPECT_EQ(cap.text(), "dyn_set_ref_info: NULL pointer\ndyn_set_data_dir: NULL pointer\n");
}

TEST(MovieRecord, FilterInputOfTheSmallestSweep) {
  Movie mv;
  mv.m.frequencyCount = 1, mv.m.phaseCount = 1;
  dynFilterInput f;
  dyn_init_filter_input(&f);
  f.sweep = &mv.m;
  // With the flag true the sizes come from the sweep: input is phases x frequencies, output is
  // frequencies. One of each gives 1 and 1, and the buffers start at zero.
  ASSERT_EQ(dyn_alloc_filter_input(&f, true), 0);
  EXPECT_EQ(f.inputSize, 1);
  EXPECT_EQ(f.outputSize, 1);
  EXPECT_EQ(f.input[0], 0.0);
  EXPECT_EQ(f.imaginary[0], 0.0);
  dyn_free_filter_input(&f);
  // Freeing drops the link to the sweep but not the movie, which mv still owns and frees. Taking
  // sizes from a sweep again is therefore refused until f.sweep is set anew.
  EXPECT_EQ(f.sweep, nullptr);
  CapturePrintf cap;
  EXPECT_EQ(dyn_alloc_filter_input(&f, true), ERR_BAD_PARAM);
  EXPECT_EQ(cap.text(), "dyn_alloc_filter_input: NULL sweep pointer\n");
}

// The sizes each allocation refuses, and what a second allocation keeps: the entry list starts
// again from the sweep's count with nothing else of the sweep kept; the filter input without the
// from-sweep flag takes the sizes the record already holds.
TEST(MovieRecord, AllocationRefusesEmptySizesAndStartsAgain) {
  Movie mv;
  dynMovie& m = mv.m;
  CapturePrintf cap;
  // A fresh movie has a desired count of 0, which is refused before any buffer is made, so entries
  // is still null below.
  EXPECT_EQ(dyn_alloc_movie_entries(&m), ERR_BAD_PARAM);
  EXPECT_EQ(dyn_alloc_movie_entries(nullptr), ERR_BAD_PARAM);
  EXPECT_EQ(dyn_append_movie_entry(nullptr, "a.dat", 1, 0), ERR_BAD_PARAM);
  EXPECT_EQ(cap.text(), "dyn_alloc_movie_entries: Desired Measure Count = 0\n"
                        "dyn_alloc_movie_entries: NULL pointer\n"
                        "dyn_append_movie_entry: NULL pointer\n");
  EXPECT_EQ(m.entries, nullptr);

  m.desiredMeasureCount = 1, m.frequencyStart = 50, m.phaseCount = 1, m.frequencyCount = 1;
  ASSERT_EQ(dyn_alloc_movie_entries(&m), 0);
  ASSERT_EQ(dyn_append_movie_entry(&m, "a.dat", 50, 0), 0);
  // The second allocation keeps this new count of 2 and clears the rest: the old entry is gone,
  // the start frequency of 50 is back to 0, and the reference index is that of a new movie.
  m.desiredMeasureCount = 2;
  ASSERT_EQ(dyn_alloc_movie_entries(&m), 0);
  EXPECT_EQ(m.desiredMeasureCount, 2u);
  EXPECT_EQ(m.actualMeasureCount, 0u);
  EXPECT_EQ(m.frequencyStart, 0.0f);
  EXPECT_EQ(m.referenceIndex, -2);
  EXPECT_EQ(dyn_append_movie_entry(&m, "b.dat", 60, 0), 0);
  EXPECT_EQ(dyn_append_movie_entry(&m, "c.dat", 70, 0), 0);
  // Index 1 is the second entry added since the new allocation, so "a.dat" no longer takes a
  // place.
  EXPECT_STREQ(m.entries[1].fileName, "c.dat");

  struct Case {
    int32_t input, output;
    int want;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, ERR_BAD_PARAM, "dyn_alloc_filter_input: Input Size = 0\n"},
      {1, 0, ERR_BAD_PARAM, "dyn_alloc_filter_input: Output Size = 0\n"},
      {1, 1, 0, ""},
      {6, 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << " x " << c.output);
    dynFilterInput f;
    dyn_init_filter_input(&f);
    // With the flag false no sweep is needed; the sizes set here are the ones the allocation
    // checks and uses.
    f.inputSize = c.input, f.outputSize = c.output;
    cap.clear();
    EXPECT_EQ(dyn_alloc_filter_input(&f, false), c.want);
    EXPECT_EQ(cap.text(), c.text);
    if (c.want == 0) {
      EXPECT_EQ(f.inputSize, c.input);
      EXPECT_EQ(f.outputSize, c.output);
      EXPECT_EQ(f.inputCount, 0);
      // Reads the last element, index 5 for an input size of 6, so the buffer has to be zeroed
      // over its full length. An inputCount of 0 means that room exists but no sample is stored
      // yet.
      EXPECT_EQ(f.real[c.input - 1], 0.0);
    }
    // Runs after refused allocations as well, so freeing has to accept a record that never got its
    // buffers.
    dyn_free_filter_input(&f);
  }
  cap.clear();
  EXPECT_EQ(dyn_alloc_filter_input(nullptr, false), ERR_BAD_PARAM);
  EXPECT_EQ(cap.text(), "dyn_alloc_filter_input: NULL pointer\n");
  // A sweep of 4 phases at 3 frequencies sizes the input 12 and the output 3.
  dynFilterInput f;
  dyn_init_filter_input(&f);
  // Set again because the second allocation above cleared the sweep. The input takes one value per
  // measurement, 4 x 3 = 12, and the output one per frequency.
  m.phaseCount = 4, m.frequencyCount = 3;
  f.sweep = &m;
  ASSERT_EQ(dyn_alloc_filter_input(&f, true), 0);
  EXPECT_EQ(f.inputSize, 12);
  EXPECT_EQ(f.outputSize, 3);
  EXPECT_EQ(f.sweep, &m);
  dyn_free_filter_input(&f);
}

}  // namespace

}  // namespace movie_file_test
