/*
 * Checks how an error number becomes the text shown to the user, what is logged on the way, and
 * how the user's text editor is found and started. errorNumToMessage maps an error to a message
 * number, messageText gives the text of that number, and errorNumToText goes from error to text in
 * one call, adding the error's name when it is an internal one. The tables behind them are
 * compared with a data file, with fixed rows and with the kMsg constants found by scanning the
 * program's own sources. The editor tests change the global textEditorPath, and one also changes
 * TB_CONFIG_DIR, so they reset these before they end.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "model/startup/error_text.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace error_text_test {

namespace {

TEST(ErrorText, InternalErrorsLogTheirName) {
  CapturePrintf log;
  EXPECT_EQ(errorNumToMessage(ERR_WINDOW_TOO_SMALL), kMsgInternalError);
  // Read before errorNumToText is called, because that call logs as well and would add to the text
  // compared here.
  EXPECT_EQ(log.text(), " Internal error \nTidebase: ERR_WINDOW_TOO_SMALL\n");
  EXPECT_EQ(std::string(errorNumToText(ERR_WINDOW_TOO_SMALL)), " Internal error \n Tidebase: ERR_WINDOW_TOO_SMALL ");
}

// Logging the name and showing it are separate choices: this error is logged with its name as an
// internal error is, but the user's text has no second line.
TEST(ErrorText, HardwareProblemIsLoggedButTextIsTheMessageAlone) {
  CapturePrintf log;
  EXPECT_EQ(errorNumToMessage(ERR_IO), kMsgHardwareProblem);
  EXPECT_EQ(log.text(), " Hardware problem. \nTidebase: ERR_IO\n");
  EXPECT_EQ(std::string(errorNumToText(ERR_IO)), " Hardware problem. ");
}

TEST(ErrorText, NumbersOutsideBothTables) {
  CapturePrintf log;
  // 0 lies just below the first Tidebase name and 1008 just above the last Tidegraph one, so the
  // number itself is shown. 1006 is still inside the second range and gets its name.
  EXPECT_EQ(std::string(errorNumToText(0)), " Internal error \n Invalid Tidebase or Tidegraph error number: 0 ");
  EXPECT_EQ(std::string(errorNumToText(1008)), " Internal error \n Invalid Tidebase or Tidegraph error number: 1008 ");
  EXPECT_EQ(std::string(errorNumToText(1006)), " Internal error \n Tidegraph: ERR_TIDEGRAPH_ABORTED ");
}

// The library's names run from 1 to 462 and the plot library's from 1001 to 1007; numbers either
// side of each range are invalid.
TEST(ErrorText, EndsOfBothNameRanges) {
  CapturePrintf log;
  const std::pair<int, const char*> rows[] = {
      {462, " Internal error \n Tidebase: ERR_ZOOM_TIMEOUT "},
      {463, " Internal error \n Invalid Tidebase or Tidegraph error number: 463 "},
      {-1, " Internal error \n Invalid Tidebase or Tidegraph error number: -1 "},
      {1000, " Internal error \n Invalid Tidebase or Tidegraph error number: 1000 "},
      {1001, " Internal error \n Tidegraph: ERR_BAD_COLOR_SET "},
      {1007, " Internal error \n Tidegraph: ERR_UNSUPPORTED_VIDEO "},
  };
  for (const auto& [err, text] : rows) {
    // All rows share one capture. It is emptied here so that the search below, which matches only
    // at the very start of the log, sees the output of this row.
    CapturePrintf::clear();
    EXPECT_EQ(std::string(errorNumToText(err)), text) << err;
    EXPECT_EQ(log.text().rfind(" Internal error \n", 0), 0u) << err;
  }
}

// The editor named by the initialisation file must be an existing regular file; a directory is
// refused with its line and the default editor stays.
TEST(ErrorText, TextEditorPathFromTheInitialisationFile) {
  TempDir dir;
  const char* old = std::getenv("TB_CONFIG_DIR");
  // Copied, because a later setenv may invalidate the memory that getenv pointed to. After that,
  // old only tells whether the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
  // Needed after each change of the variable, here and when it is put back, so that directories
  // found under the former value are not used any longer.
  tb_reset_config_dirs();
  const std::string editor = dir / "editor";
  // No execute permission is set here: reading the setting asks for an existing regular file and
  // does not depend on whether it can run.
  TempDir::write(editor, "#!/bin/sh\n");
  struct {
    // The value written to the file, the exact log expected, and what textEditorPath must hold
    // afterwards.
    std::string value, log, kept;
  } cases[] = {
      {dir.path(), "Invalid text editor path: " + dir.path() + "\n", ""},
      {editor, "Text editor path: " + editor + "\n", editor},
      {dir / "missing", "Invalid text editor path: " + (dir / "missing") + "\n", ""},
  };
  for (const auto& c : cases) {
    TempDir::write(dir / "Tessaray.ini", "[TextEditor]\nPath=" + c.value + "\n");
    CapturePrintf log;
    initTextEditorPath();
    EXPECT_EQ(log.text(), c.log);
    EXPECT_EQ(std::string(textEditorPath), c.kept);
  }
  // A variable that was not set before is removed again, as an empty value would not be the same
  // state.
  if (old) setenv("TB_CONFIG_DIR", saved.c_str(), 1);
  else unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
  textEditorPath[0] = 0;
}

// The configured editor is started with the file as its one argument (a path with blanks stays one
// argument); an editor that ends at once with a failure is reported and its status answered.
TEST(ErrorText, TheConfiguredEditorOpensTheFile) {
  TempDir dir;
  const std::string seen = dir / "seen.txt";
  const std::string editor = dir / "editor";
  // The script writes its argument count and its first argument to seen.txt. If "my log.txt" were
  // split at the blank, the count would be 2 and the path would end at "my".
  TempDir::write(editor, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + seen + "'\n");
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  // Fills the global buffer directly, so this test needs no initialisation file.
  std::snprintf(textEditorPath, sizeof textEditorPath, "%s", editor.c_str());
  const std::string file = dir / "my log.txt";
  EXPECT_EQ(openInTextEditor(file.c_str()), 0);
  // The editor may still be running when the call returns, so its output is polled for, up to 200
  // times 10 ms, or 2 seconds. The loop ends early once the file has content.
  for (int i = 0; i < 200 && TempDir::read(seen).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(TempDir::read(seen), "1|" + file);

  const std::string failing = dir / "failing";
  TempDir::write(failing, "#!/bin/sh\nexit 3\n");
  ASSERT_EQ(chmod(failing.c_str(), 0755), 0);
  std::snprintf(textEditorPath, sizeof textEditorPath, "%s", failing.c_str());
  CapturePrintf log;
  EXPECT_NE(openInTextEditor(file.c_str()), 0);
  // Only the beginning is matched, up to the colon; the reason that follows is left open, just as
  // the status above need only differ from 0.
  EXPECT_EQ(log.text().rfind("Cannot start the text editor " + failing + ": ", 0), 0u) << log.text();
  EXPECT_EQ(openInTextEditor(nullptr), ERR_INVALID_PARAM);
  // The buffer outlives the test, and its path leads into this test's temporary directory.
  textEditorPath[0] = 0;
}

TEST(ErrorText, OrdinaryMessages) {
  CapturePrintf log;
  EXPECT_EQ(std::string(errorNumToText(ERR_NO_MEM)), " Out of memory. ");
  EXPECT_EQ(std::string(errorNumToText(ERR_TIDEBASE_ABORTED)), " Processing aborted. ");
  // Several errors may share one message: a failed write and a failed job-file write land on the
  // same number.
  EXPECT_EQ(errorNumToMessage(ERR_CANT_WRITE_FILE), errorNumToMessage(ERR_ASPHERE_CANT_WRITE_JOB_FILE));
  // Ordinary errors are not logged at all, in contrast to internal errors and hardware problems.
  EXPECT_EQ(log.text(), "");
}

TEST(ErrorText, EveryListedErrorShowsItsOwnMessage) {
  // tests/data/errors/error_messages.txt: each error name with the text it must be shown as.
  std::map<std::string, int> number;
  // Turns the library's number-to-name function round, since the data file lists names while
  // errorNumToMessage takes numbers.
  for (int e = 1; e <= 462; ++e) number[tb_err_name(e)] = e;
  std::ifstream in(std::string(TS_TEST_DATA) + "/errors/error_messages.txt");
  std::string line;
  int checked = 0;
  CapturePrintf log;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string name = line.substr(0, tab);
    std::string want;
    // The data file keeps each text on one line and writes a line break as a backslash followed by
    // n. That pair becomes one character, and the extra step of i passes over the n; a backslash
    // before anything else is kept as it is.
    for (size_t i = tab + 1; i < line.size(); ++i)
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
        want += '\n';
        ++i;
      } else {
        want += line[i];
      }
    // Tested before the lookup, because number[name] would insert an unknown name with the value 0
    // and the wrong error would be checked.
    ASSERT_TRUE(number.count(name)) << name;
    EXPECT_EQ(std::string(messageText(errorNumToMessage(number[name]))), want) << name;
    ++checked;
  }
  // Guards against a data file that is absent or cut short: with no lines read, the loop would
  // check nothing and the test would pass.
  EXPECT_EQ(checked, 275);
}

TEST(ErrorText, TableMapsTwoHundredSeventyFiveErrorsEachOnce) {
  CapturePrintf log;
  int mapped = 0;
  std::set<int> messages;
  for (int e = 1; e <= 462; ++e) {
    int m = errorNumToMessage(e);
    // An error missing from the table and one listed with the internal-error message give the same
    // number and cannot be told apart here. The loop therefore counts 268, and the seven listed
    // ones are added as a constant to reach 275.
    if (m != kMsgInternalError) {
      ++mapped;
      messages.insert(m);
    }
  }
  // Seven errors map to the internal-error message itself.
  EXPECT_EQ(mapped + 7, 275);
  for (int m : messages) {
    std::string t = messageText(m);
    // Fatal, because front() on an empty string is undefined.
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.front(), ' ') << m;
  }
  // A number far beyond the table gets the same text as its last number, so callers receive a text
  // in that case too.
  EXPECT_STREQ(messageText(100000), messageText(kMessageCount));
}

TEST(ErrorText, ErrorsMapToTheMessageNumbersCellsAddress) {
  // Cells and windows also name these messages by number, so an error must land on the very
  // number they use, not merely on an equal text elsewhere in the table.
  struct Row {
    int err;
    int message;
    const char* text;
  };
  // Neighbouring errors do not have neighbouring messages: 174 gives 514 but 175 gives 513, and
  // 176 and 177 run down through 510 and 509. No fixed offset can replace the table. The last
  // three rows are different errors that share message 614.
  const Row rows[] = {
      {27, 841, " No valid data points. "},
      {102, 1208, " The zoom door is open. "},
      {112, 171, " Cannot calculate result. "},
      {172, 511, " Filter low frequency greater than or equal to high frequency. "},
      {173, 512, " Filter low and high frequencies are too close. "},
      {174, 514, " Filter low frequency is too small. "},
      {175, 513, " Filter low frequency is too large. "},
      {176, 510, " Filter high frequency is too small. "},
      {177, 509, " Filter high frequency is too large. "},
      {275, 743, " Motion controller error. "},
      {308, 916, " Processing aborted. "},
      {320, 809, " Out of memory. "},
      {331, 774, " Not enough data. "},
      {368, 1000, " Region too complicated. "},
      {414, 1117, " Too many peaks or valleys. "},
      {415, 1120, " Too many regions to connect. "},
      {46, 614, " Internal error "},
      {231, 614, " Internal error "},
      {242, 614, " Internal error "},
  };
  CapturePrintf log;
  for (const Row& r : rows) {
    EXPECT_EQ(errorNumToMessage(r.err), r.message) << r.err;
    EXPECT_STREQ(messageText(r.message), r.text) << r.message;
  }
  // Numbers used directly by callers keep their own texts.
  EXPECT_STREQ(messageText(232), " Cannot open file. ");
  // Line breaks and runs of blanks inside a text are part of it and are compared exactly.
  EXPECT_STREQ(messageText(9), " ACQUIRING - DO NOT TOUCH INSTRUMENT \n            Snap Fringe ");
  EXPECT_STREQ(messageText(198), " Cannot create file. ");
  EXPECT_STREQ(messageText(85), " Test Window Controlled auto aperture mask is empty. \n ");
  EXPECT_STREQ(messageText(117), " Select FFT Filter Type when using this Filter control setting. ");
}

// The message numbers the program names (each kMsg constant of its sources) and the ones errors
// map to each have a text in the table, so that none is shown as a blank; and the automatic
// aperture's numbers show its own texts, not those of the messages that share their old numbers.
TEST(ErrorText, EveryNumberTheProgramNamesHasItsOwnText) {
  // Keyed by number, with the constant's name and file kept for the failure messages. If two
  // constants share a number, the one found later replaces the other, so a constant that reuses
  // one of the aperture's numbers can make the aperture lookup below fail.
  std::map<int, std::string> named;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(TS_SOURCE_DIR) + "/src")) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);) {
      if (line.find("size_t") != std::string::npos) continue;  // a buffer's size, not a message
      // Each "kMsgName = number" of the line.
      for (size_t at = line.find("kMsg"); at != std::string::npos; at = line.find("kMsg", at + 4)) {
        // Passes over kMsg in the middle of a longer identifier; the search goes on four
        // characters further along the same line. The cast keeps bytes above 127 from reaching
        // isalnum as negative values, which it does not accept.
        if (at > 0 && (std::isalnum(uint8_t(line[at - 1])) || line[at - 1] == '_')) continue;
        size_t i = at;
        while (i < line.size() && (std::isalnum(uint8_t(line[i])) || line[i] == '_')) ++i;
        const std::string name = line.substr(at, i - at);
        while (i < line.size() && line[i] == ' ') ++i;
        // Only a name followed by a single "=" counts. A use such as f(kMsgName) and a comparison
        // such as kMsgName == 5 are both passed over.
        if (i >= line.size() || line[i] != '=' || (i + 1 < line.size() && line[i + 1] == '=')) continue;
        ++i;
        while (i < line.size() && line[i] == ' ') ++i;
        size_t j = i;
        while (j < line.size() && std::isdigit(uint8_t(line[j]))) ++j;
        // In "kMsgName = 614;" i stands on the 6 and j on the semicolon, so 614 is recorded. A
        // value that does not begin with a digit leaves j equal to i and is skipped, which also
        // keeps stoi from throwing.
        if (j > i) named[std::stoi(line.substr(i, j - i))] = name + " in " + e.path().filename().string();
      }
    }
  }
  // If the constants were written in a form the scan does not recognise, the loop below would have
  // nothing to check and would pass; this makes that case fail.
  ASSERT_GT(named.size(), 100u);
  for (const auto& [number, where] : named) {
    // Number 0 is exempt from needing a text.
    if (number == 0) continue;
    // Checked apart from the text, because a number beyond the table is answered with the last
    // entry's text and would pass the size check.
    EXPECT_LE(number, kMessageCount) << where;
    const std::string t = messageText(number);
    EXPECT_GT(t.size(), 2u) << number << " (" << where << ") has no text";
  }
  CapturePrintf log;
  // Takes in every library error, including those that fall back to the internal-error message.
  for (int e = 1; e <= 462; ++e) EXPECT_GT(std::string(messageText(errorNumToMessage(e))).size(), 2u) << e;

  // Listed by constant name, so the numbers may change without an edit here; the names and the
  // texts may not.
  const std::pair<const char*, const char*> aperture[] = {
      {"kMsgInnerRadius", " Auto aperture error. \n Aperture Center: Inner Radius, may not be compatible with current data. "},
      {"kMsgOuterRadius", " Auto aperture error. \n Aperture Center: Outer Radius, may not be compatible with current data. "},
      {"kMsgFixedCentre", " Auto aperture error. \n Aperture Center X and/or Aperture Center Y values are not valid. "},
      {"kMsgCentre", " Auto aperture error. \n Error in calculation of center coordinates. "},
      {"kMsgFixedDiameters", " Improper combination of Aperture OD (Fixed) and Aperture ID (Fixed) control values. "},
      {"kMsgFixedDiametersTooLarge",
       " Auto aperture error. \n Aperture OD (Fixed) and/or Aperture ID (Fixed) control values exceed maximum "
       "dimensions. \n Reduce the size of the fixed auto aperture mask. "},
      {"kMsgFixedRectangle", " Improper combination of Aperture Width (Fixed) and Aperture Height (Fixed) control values. "},
      {"kMsgFixedRectangleTooLarge",
       " Auto aperture error. \n Aperture Width (Fixed) and/or Aperture Height (Fixed) control values exceed maximum "
       "dimensions. \n Reduce the size of the fixed auto aperture mask. "},
      {"kMsgFixedNeedsCalibration",
       " Auto aperture error. \n Control selection Aperture Dimension(s): Fixed, requires lateral calibration. "},
      {"kMsgPercentDiameters", " Improper combination of Aperture OD (%) and Aperture ID (%) control values. "},
      {"kMsgPercentRectangle", " Improper combination of Aperture Width (%) and Aperture Height (%) control values. "},
      {"kMsgInnerRadiusAllRegions",
       " Improper combination of auto aperture controls.\n Aperture Center: Inner Radius, is not compatible with "
       "Aperture Region(s): All. "},
      {"kMsgOuterRadiusAllRegions",
       " Improper combination of auto aperture controls.\n Aperture Center: Outer Radius, is not compatible with "
       "Aperture Region(s): All. "},
      {"kMsgMaskEditorAndTestMask",
       " Auto aperture error. \n Aperture Mode: Mask Editor Controlled and test mask cannot be used together. "},
  };
  for (const auto& [name, text] : aperture) {
    int number = 0;
    // The file name is part of the match, so a constant of the same name in another file is not
    // taken for the aperture's. Without a match number stays 0, which the assertion reports.
    for (const auto& [n, where] : named)
      if (where == std::string(name) + " in auto_ap_mgr.h") number = n;
    ASSERT_NE(number, 0) << name;
    EXPECT_STREQ(messageText(number), text) << name << " = " << number;
  }
  // The messages that had the aperture's old numbers keep their texts.
  EXPECT_STREQ(messageText(87), " Frame data corrupt. ");
  EXPECT_STREQ(messageText(77), " For FDA Res Phase X, the Discr Mode control must be set to RAM. ");
}

// Messages the procedures, calibrators, texture analyses, pole-tip cells, the tuning cavity, the
// three-zone radius, the remote-access server and the printing answer by number (literal numbers
// or constants not named kMsg): each shows its own text, not the blank of a number the table lacks.
TEST(ErrorText, MessagesReportedByNumberShowTheirTexts) {
  // The texts are compared character for character, with their blanks and line breaks, so a change
  // of wording in the message table has to be made here too.
  const std::pair<int, const char*> rows[] = {
      {56, " This application cannot load data. "},
      {121, " BEGINNING AUTOMATIC RADIUS MEASURMENT \n Move to the starting position, then \n click on the correct "
            "slide sequence, \n or press Esc to abort. "},
      {189, " Cannot calibrate. \n Require phase data. \n (not loaded or generated data) "},
      {206, " Unable to find cross-hatch angle. "},
      {531, " Generic Cavity Error. \n Cavity Type: Generic Cavity, is not compatible with Scan Control: Phase Res. "},
      {651, " Invalid part thickness in data file. "},
      {658, " Invalid refractive index in data file. "},
      {757, " Cannot perform empty cavity motion compensation. \n Missing Full Cavity Reference Data. "},
      {863, " One fiducial required. "},
      {878, " Part not moved. "},
      {897, " Defined Test Width must be greater than Pole Tip Region Size X. "},
      {898, " Pole tip region size value is too large. "},
      {899, " Pole tip region size value is unreasonably small. "},
      {910, " Printer not ready. "},
      {912, " Print failed. "},
      {924, " Cannot find pole tips. "},
      {925, " Mask size and available data are incompatible. "},
      {953, " Clear all measurements ? "},
      {997, " Reference mask must be subset of data. "},
      {1038, " Remote Access Server has been terminated "},
      {1097, " Test and reference masks intersect. "},
      {1099, " Test mask must be subset of data. "},
  };
  for (const auto& [number, text] : rows) EXPECT_STREQ(messageText(number), text) << number;
}

TEST(ProgramVersion, ReadsTheBuildsNumbers) {
  // No version number is compared, so the test holds for whichever version is built; it asks only
  // that reading succeeds and that branch is filled in.
  EXPECT_TRUE(readProgramVersion());
  EXPECT_NE(programVersion.branch, nullptr);
}

}  // namespace

}  // namespace error_text_test
