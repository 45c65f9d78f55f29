// The open and save dialogs' logic with a scripted user: what each file type offers, what a
// selection gives back, and the checks that keep a dialog open.
#include "toolkit/choosers/file_dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace file_dialog_test {
namespace {

using fdlg::Answer;
using fdlg::Record;
using fdlg::Session;

// Plays one step per showing of the dialog and keeps what the dialog told the user.
struct Script : fdlg::FileDialogUser {
  // Each step is used once, and one that captures by reference needs its locals to live until the
  // dialog call returns.
  std::deque<std::function<Answer(Session&)>> steps;
  std::vector<std::string> messages;  // title, then text
  // Replies for ask, taken from the front. With none left the reply is no, so an unexpected
  // question does not pass as consent.
  std::deque<bool> answers;
  std::vector<std::string> questions;
  // The filter index at the start of each showing, taken before the step can pick another.
  std::vector<int> startFilters;

  std::vector<int> showings;
  uint32_t failCode = 0xFFFF;  // the system's extended error when a step fails

  // The showing is recorded before the check for an empty script, so the final cancel counts as a
  // showing too. That cancel is also what ends a dialog which keeps being shown again after a
  // refusal. The error code is written only for Fail.
  Answer run(Session& s, uint32_t& code) override {
    startFilters.push_back(s.filterIndex());
    showings.push_back(s.shown());
    if (steps.empty()) return Answer::Cancel;
    // The step is moved out and taken off the queue before it runs, so each showing gets the next
    // one.
    auto step = std::move(steps.front());
    steps.pop_front();
    Answer a = step(s);
    if (a == Answer::Fail) code = failCode;
    return a;
  }
  void message(const std::string& title, const std::string& text) override {
    messages.push_back(title);
    messages.push_back(text);
  }
  bool ask(const std::string& text) override {
    questions.push_back(text);
    bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return yes;
  }
  // Returns the script itself so that the steps of one dialog can be chained in the order they are
  // played.
  template <class F>
  Script& then(F f) {
    steps.push_back(f);
    return *this;
  }
};

// Keeps the order of the filters, which matters because a filter is picked by its position,
// counted from 1.
std::vector<std::string> descriptions(const fdlg::Request& q) {
  std::vector<std::string> out;
  for (const auto& f : q.filters) out.push_back(f.description);
  return out;
}

TEST(FileDialog, EachTypeAndModeOffersItsTitleExtensionFiltersAndExtras) {
  const std::string any = "Any File (*.*)";
  const std::vector<std::string> dataOpen = {"Binary File (*.dat)", "ASCII File (*.asc)", "CVG File (*.cvg)",
                                             "SDF File (*.sdf)", "XYZ File (*.xyz)", any};
  // The two lists differ from position 5 on: opening has XYZ there and Any File last, saving has
  // Zemax at 5, XYZ at 6 and no Any File. A filter index therefore means something only together
  // with the direction.
  const std::vector<std::string> dataSave = {"Binary File (*.dat)", "ASCII File (*.asc)", "CVG File (*.cvg)",
                                             "SDF File (*.sdf)", "Zemax File (*.zxg)", "XYZ File (*.xyz)"};
  struct Case {
    uint32_t type;
    bool save;
    const char* title;
    const char* ext;
    std::vector<std::string> filters;
    // Compared as a whole value. In these rows saving adds bit 0x2, a row with an extra control
    // adds 0x40, and only the opens of types 1 and 2 have 0x200.
    uint32_t flags;
    fdlg::Extra extra;
  } cases[] = {
      {2, false, "Select Data File to Load", "*.dat", dataOpen, 0x88022C, fdlg::Extra::None},
      {2, true, "Select Data File to Save", "*.dat", dataSave, 0x88006E, fdlg::Extra::SagWidth},
      {15, false, "Select Data File to Load", "*.dat", dataOpen, 0x88002C, fdlg::Extra::None},
      {20, true, "Select Data File to Save", "*.dat", dataSave, 0x88002E, fdlg::Extra::None},
      {1, false, "Select Application to Load", "*.app", {"Application File (*.app)", any}, 0x88022C,
       fdlg::Extra::None},
      {4, true, "Select Zernikes File to Save", "*.zfr", {"Zernikes File (*.zfr)", "Super Oslo File (*.zrs)"},
       0x88006E, fdlg::Extra::OsloVector},
      {19, false, "Select Zernikes File to Load", "*.zfr", {"Zernikes File (*.zfr)", any}, 0x88002C,
       fdlg::Extra::None},
      {37, true, "Select Fiducials File to Save", "*.fid", {"Fiducials File (*.fid)", "Fiducials CSV File (*.csv)"},
       0x88002E, fdlg::Extra::None},
      {21, false, "Select Bitmap File to Load", "*.bmp", {"Bitmap File (*.bmp)", any}, 0x88006C,
       fdlg::Extra::Preview},
      {33, false, "Select System Characterization File to Use", "*.syc", {"Sys Char File (*.syc)", any}, 0x88002C,
       fdlg::Extra::None},
      {34, true, "Select Anti Vibration Calibration File to Save", "*.avc",
       {"Anti-Vibration Calibration File (*.avc)"}, 0x88002E, fdlg::Extra::None},
      {30, false, "Select Calibration Pixel Marker File to Load", "*.clm", {"Cal Marker File (*.clm)", any},
       0x88002C, fdlg::Extra::None},
      {22, false, "Select File to Load", "*.*", {"File (*.*)"}, 0x88002C, fdlg::Extra::None},
      {23, true, "Select File to Save", "*.*", {"File (*.*)"}, 0x88002E, fdlg::Extra::None},
      {38, false, "Select File to Load", "*.*", {"File (*.*)"}, 0x88002C, fdlg::Extra::None},
  };
  fdlg::FileDialogs d;
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.save ? " save" : " open"));
    fdlg::Request q = d.request(c.type, c.save);
    EXPECT_EQ(q.title, c.title);
    EXPECT_EQ(q.defaultExt, c.ext);
    EXPECT_EQ(descriptions(q), c.filters);
    EXPECT_EQ(q.flags, c.flags);
    EXPECT_EQ(q.extra, c.extra);
    // The request itself names no filter, hence 0. The index a session reports counts from 1, as
    // the start filters in the later cases show.
    EXPECT_EQ(q.filterIndex, 0);
  }
  // Every type of one kind of file: its extension, both titles, its filter, and "Any File" when
  // opening only.
  struct One {
    uint32_t type;
    const char* ext;
    // The titles are checked letter for letter and are not built from one pattern: types 33 and 34
    // open with "to Use" instead of "to Load", and type 34 has a hyphen in its open title but not
    // in its save title.
    const char* openTitle;
    const char* saveTitle;
    const char* filter;
  } const ones[] = {
      {0, "*.cfg", "Select Configuration File to Load", "Select Configuration File to Save", "Configuration File (*.cfg)"},
      {3, "*.mas", "Select Mask File to Load", "Select Mask File to Save", "Mask File (*.mas)"},
      {5, "*.rep", "Select Report File to Load", "Select Report File to Save", "Report File (*.rep)"},
      {6, "*.pat", "Select Pattern File to Load", "Select Pattern File to Save", "Pattern File (*.pat)"},
      {8, "*.pos", "Select Position File to Load", "Select Position File to Save", "Position File (*.pos)"},
      {9, "*.set", "Select Settings File to Load", "Select Settings File to Save", "Settings File (*.set)"},
      {10, "*.geo", "Select Geometry File to Load", "Select Geometry File to Save", "Geometry File (*.geo)"},
      {11, "*.psf", "Select PSF File to Load", "Select PSF File to Save", "PSF File (*.psf)"},
      {12, "*.scr", "Select Script File to Load", "Select Script File to Save", "Script File (*.scr)"},
      {13, "*.mdl", "Select Model File to Load", "Select Model File to Save", "Model File (*.mdl)"},
      {14, "*.rgn", "Select Regions File to Load", "Select Regions File to Save", "Regions File (*.rgn)"},
      {21, "*.bmp", "Select Bitmap File to Load", "Select Bitmap File to Save", "Bitmap File (*.bmp)"},
      {24, "*.swl", "Select SWLI File to Load", "Select SWLI File to Save", "SWLI File (*.swl)"},
      {25, "*.dfq", "Select Q-DAS Report File to Load", "Select Q-DAS Report File to Save", "Q-DAS Report File (*.dfq)"},
      {26, "*.dfd", "Select Q-DAS Header File to Load", "Select Q-DAS Header File to Save", "Q-DAS Header File (*.dfd)"},
      {27, "*.dfx", "Select Q-DAS Values File to Load", "Select Q-DAS Values File to Save", "Q-DAS Values File (*.dfx)"},
      {28, "*.tif", "Select TIFF File to Load", "Select TIFF File to Save", "TIFF File (*.tif)"},
      {29, "*.ftpsi", "Select FTPSI File to Load", "Select FTPSI File to Save", "FTPSI File (*.ftpsi)"},
      {30, "*.clm", "Select Calibration Pixel Marker File to Load", "Select Calibration Pixel Marker File to Save", "Cal Marker File (*.clm)"},
      {31, "*.avi", "Select AVI Movie File to Load", "Select AVI Movie File to Save", "AVI Movie File (*.avi)"},
      {32, "*.txt", "Select Text File to Load", "Select Text File to Save", "Text File (*.txt)"},
      {33, "*.syc", "Select System Characterization File to Use", "Select System Characterization File to Save", "Sys Char File (*.syc)"},
      {34, "*.avc", "Select Anti-Vibration Calibration File to Use", "Select Anti Vibration Calibration File to Save", "Anti-Vibration Calibration File (*.avc)"},
      {35, "*.asj", "Select Asphere Job File to Load", "Select Asphere Job File to Save", "Asphere Job File (*.asj)"},
      {36, "*.ini", "Select Configuration Settings File to Load", "Select Configuration Settings File to Save", "Configuration Settings File (*.ini)"},
  };
  for (const One& o : ones)
    for (bool save : {false, true}) {
      SCOPED_TRACE("type " + std::to_string(o.type) + (save ? " save" : " open"));
      fdlg::Request q = d.request(o.type, save);
      EXPECT_EQ(q.title, save ? o.saveTitle : o.openTitle);
      EXPECT_EQ(q.defaultExt, o.ext);
      // The type's own filter comes first and Any File is appended after it, so position 1 is the
      // type's own in both directions.
      std::vector<std::string> want{o.filter};
      if (!save) want.push_back(any);
      EXPECT_EQ(descriptions(q), want);
    }
}

TEST(FileDialog, TheFilterTellsTheChosenTypeAndLosesTheTypedExtension) {
  // The match is on the exact description: "binary File" with a small b falls to 23, the same
  // answer as for Mask File, which has no entry of its own here.
  const std::pair<const char*, int32_t> types[] = {
      {"Binary File (*.dat)", 2},   {"ASCII File (*.asc)", 15},        {"CVG File (*.cvg)", 16},
      {"SDF File (*.sdf)", 17},     {"Zemax File (*.zxg)", 18},        {"XYZ File (*.xyz)", 20},
      {"Zernikes File (*.zfr)", 4}, {"Super Oslo File (*.zrs)", 19},   {"Fiducials File (*.fid)", 7},
      {"Fiducials CSV File (*.csv)", 37}, {"binary File (*.dat)", 23}, {"Mask File (*.mas)", 23}};
  for (const auto& [description, type] : types) EXPECT_EQ(fdlg::typeOfFilter(description), type) << description;
  // The name is cut at its first dot, not its last, so "scan.01.dat" loses ".01" as well, and a
  // name that begins with a dot becomes empty.
  EXPECT_EQ(fdlg::stripExtension("scan.01.dat"), "scan");
  EXPECT_EQ(fdlg::stripExtension("scan"), "scan");
  EXPECT_EQ(fdlg::stripExtension(".hidden"), "");
}

TEST(FileDialog, OpenGivesOnePathOrTheDirectoryAndAtMost128Names) {
  TempDir dir;
  std::vector<std::string> names;
  // One file more than a selection may hold, so the same list serves for the refused 129 and the
  // accepted 128.
  for (int i = 0; i < 129; ++i) {
    names.push_back("m\xC3\xA9sure " + std::to_string(i) + ".dat");  // UTF-8 names, as on disk
    TempDir::write(dir / names.back(), "x");
  }
  fdlg::FileDialogs d;
  Record r;
  r.fileType = 2;
  r.initialDir = dir.path();

  Script one;
  one.then([&](Session& s) {
    s.selectFiles(dir.path(), {names[3]});
    return Answer::Ok;
  });
  ASSERT_EQ(d.open(r, one, nullptr), 1);
  EXPECT_EQ(r.nameCount, 1);
  // With a single file the buffer holds its full path, while the name list holds the bare name.
  EXPECT_EQ(r.fileBuf, dir / names[3]);
  EXPECT_EQ(r.fileNames, std::vector<std::string>{names[3]});
  // Opening type 2 with the filter untouched gives 23 and not the filter's own type, unlike the
  // saves further down, which report the type of the picked filter.
  EXPECT_EQ(r.chosenType, 23);
  EXPECT_EQ(r.sagWidth, -1);

  std::vector<std::pair<int, int>> notified;
  Script many;
  many.then([&](Session& s) {
        s.selectFiles(dir.path(), names);  // 129: too many, shown again
        return Answer::Ok;
      })
      .then([&](Session& s) {
        s.selectFiles(dir.path(), std::vector<std::string>(names.begin(), names.begin() + 128));
        return Answer::Ok;
      });
  // The callback must run once only, for the 129 names; the second showing is within the limit and
  // returns without it.
  ASSERT_EQ(d.open(r, many, [&](int n, int limit) { notified.push_back({n, limit}); }), 1);
  EXPECT_EQ(notified, (std::vector<std::pair<int, int>>{{129, 128}}));
  EXPECT_EQ(r.nameCount, 128);
  // With several files the buffer holds just the directory, so a caller has to join it with each
  // name. The count tells which of the two forms it has.
  EXPECT_EQ(r.fileBuf, dir.path());
  EXPECT_EQ(r.fileNames.back(), names[127]);
  // Freeing empties the names and the count, after which the record no longer describes a
  // selection.
  fdlg::FileDialogs::free(r);
  EXPECT_EQ(r.nameCount, 0);
  EXPECT_TRUE(r.fileNames.empty());
}

TEST(FileDialog, ATypedPathIsCheckedBeforeItIsOpened) {
  TempDir dir;
  TempDir::write(dir / "good.mas", "x");
  fdlg::FileDialogs d;
  Record r;
  r.fileType = 3;
  // The starting directory is not where the files are, so the result can only come from the full
  // paths typed.
  r.initialDir = "/";
  Script user;
  user.then([&](Session& s) {
        s.typeName(dir / "missing.mas");
        return Answer::Ok;
      })
      .then([&](Session& s) {
        s.typeName(dir.path());  // a directory is no file to open
        return Answer::Ok;
      })
      .then([&](Session& s) {
        s.typeName(dir / "good.mas");
        return Answer::Ok;
      });
  ASSERT_EQ(d.open(r, user, nullptr), 1);
  EXPECT_EQ(r.fileBuf, dir / "good.mas");
  // Two refusals, each leaving a title and a text. The accepted third path adds nothing.
  ASSERT_EQ(user.messages.size(), 4u);
  // The slash binds tighter than the plus, so the path is joined first and the sentence built
  // around it.
  EXPECT_EQ(user.messages[1], "Cannot access file " + dir / "missing.mas" + ".");
  EXPECT_EQ(user.showings, (std::vector<int>{1, 2, 3}));  // one dialog, shown again after each refusal

  Script cancel;
  cancel.then([](Session&) { return Answer::Cancel; });
  // A cancel gives 0 and no message. The failures below give 0 as well, so the return value alone
  // does not tell the two apart.
  EXPECT_EQ(d.open(r, cancel, nullptr), 0);
  EXPECT_TRUE(cancel.messages.empty());
  // A failed dialog shows the system's text for its error, or that it has none, in a box with no
  // title of its own (glibc's texts); an extended error of 0 is the user's cancel: no box.
  const struct {
    uint32_t code;
    std::vector<std::string> box;
  } failures[] = {{0xFFFF, {"", "Error number not found."}},
                  {12, {"", "Cannot allocate memory"}},
                  {1, {"", "Operation not permitted"}},
                  {0, {}}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.code);
    Script fail;
    fail.failCode = f.code;
    fail.then([](Session&) { return Answer::Fail; });
    EXPECT_EQ(d.open(r, fail, nullptr), 0);
    // The box is compared as its title followed by its text, which is why the expected lists begin
    // with an empty string; an empty list means no box was shown.
    EXPECT_EQ(fail.messages, f.box);
  }
}

TEST(FileDialog, ZemaxSavesNeedAnOddSagWidthAndOsloSavesAVectorLetter) {
  TempDir dir;
  struct Case {
    uint32_t type;
    int filter;
    // The text typed as the sag width. It counts for filter 5 of type 2 only, where 7 is accepted
    // while the even 8, the zero and the empty field are refused.
    const char* sag;
    // Exactly one letter is wanted for filter 2 of type 4. It comes back as its character code, so
    // "c" gives 'c', while nothing at all or "ab" is refused.
    const char* vector;
    bool accepted;
    // Compared only in accepted rows; in the refused ones these numbers are not looked at. A -1
    // means that no value was given.
    int32_t chosenType, sagWidth, vectorCode;
  } cases[] = {
      {2, 5, "7", "", true, 18, 7, -1},
      {2, 5, "8", "", false, 0, 8, -1},
      {2, 5, "", "", false, 0, -1, -1},
      {2, 5, "0", "", false, 0, 0, -1},
      {2, 2, "", "", true, 15, -1, -1},  // the field is off unless Zemax is picked
      {4, 2, "", "c", true, 19, -1, 'c'},
      {4, 2, "", "", false, 0, -1, -1},
      {4, 2, "", "ab", false, 0, -1, -1},
      {4, 1, "", "", true, 4, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " filter " + std::to_string(c.filter) + " sag '" + c.sag +
                 "' vector '" + c.vector + "'");
    fdlg::FileDialogs d;
    Record r;
    r.fileType = c.type;
    r.initialDir = dir.path();
    r.fileBuf = "grid";
    Script user;
    user.then([&](Session& s) {
      // The filter has to be picked before the fields are filled in, because the pick decides
      // which of them is enabled.
      s.pickFilter(c.filter);
      EXPECT_EQ(s.sagEnabled(), c.type == 2 && c.filter == 5);
      EXPECT_EQ(s.vectorEnabled(), c.type == 4 && c.filter == 2);
      s.typeSagWidth(c.sag);
      s.pickVector(c.vector);
      return Answer::Ok;
    });
    EXPECT_EQ(d.save(r, user), c.accepted ? 1 : 0);  // a refusal shows the dialog again; then cancel
    if (c.accepted) {
      EXPECT_EQ(r.chosenType, c.chosenType);
      EXPECT_EQ(r.sagWidth, c.sagWidth);
      EXPECT_EQ(r.osloVector, c.vectorCode);
      EXPECT_TRUE(user.messages.empty());
    } else {
      ASSERT_EQ(user.messages.size(), 2u);
      EXPECT_EQ(user.messages[0], c.type == 2 ? "Sag Width Error" : "Super Oslo Vector Error");
      EXPECT_EQ(user.messages[1], c.type == 2 ? "Sag Grid Width must be an odd number and smaller than the width of "
                                                "the data."
                                              : "Must specify a vector into the Super Oslo Spreadsheet.");
      // One showing was refused and one was ended by the empty script's cancel. A single entry
      // would mean the dialog had closed on the bad value.
      EXPECT_EQ(user.startFilters.size(), 2u);
    }
  }
}

TEST(FileDialog, SaveAsksBeforeReplacingAndKeepsTheNameItWasGiven) {
  TempDir dir;
  TempDir::write(dir / "old.fid", "keep");
  fdlg::FileDialogs d;
  Record r;
  r.fileType = 7;
  r.initialDir = dir.path();
  r.fileBuf = "old.fid";
  Script user;
  // The first reply refuses the replacement and the second allows it, so the same name is asked
  // about twice and then accepted.
  user.answers = {false, true};
  // Neither step types a name, so the one to be saved comes from the record's buffer and must
  // survive the refusal.
  user.then([](Session&) { return Answer::Ok; })  // "No": shown again
      .then([](Session&) { return Answer::Ok; });
  ASSERT_EQ(d.save(r, user), 1);
  ASSERT_EQ(user.questions.size(), 2u);
  EXPECT_EQ(user.questions[0], dir / "old.fid" + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(r.fileBuf, dir / "old.fid");
  EXPECT_EQ(r.chosenType, 7);

  // A name without extension gets the type's; the "*.*" of a file of no type adds nothing.
  const std::pair<uint32_t, const char*> defaults[] = {{7, "new.fid"}, {23, "new"}, {5, "new.rep"}};
  // The same bare name is saved under three types: 7 gives "new.fid", 5 gives "new.rep" and 23
  // leaves "new" as it is.
  for (const auto& [type, saved] : defaults) {
    r.fileType = type;
    // Set again on each pass, because a save replaces the buffer with the full path it settled on.
    r.fileBuf = "new";
    Script plain;
    plain.then([](Session&) { return Answer::Ok; });
    ASSERT_EQ(d.save(r, plain), 1);
    EXPECT_EQ(r.fileBuf, dir / saved);
    EXPECT_EQ(r.fileNames, std::vector<std::string>{saved});
    EXPECT_TRUE(plain.questions.empty());
  }

  Script nowhere;
  nowhere.then([&](Session& s) {
    // The directory itself is missing, so the message names the directory and not the file. The
    // script then has no step left, and the save ends in a cancel.
    s.typeName(dir / "no/such/dir/x.fid");
    return Answer::Ok;
  });
  // The loop above left the type at 5.
  r.fileType = 7;
  EXPECT_EQ(d.save(r, nowhere), 0);
  ASSERT_EQ(nowhere.messages.size(), 2u);
  EXPECT_EQ(nowhere.messages[1], "Cannot access directory " + dir / "no/such/dir" + ".");
}

TEST(FileDialog, ADialogStartsAtTheFilterLastPickedForItsTypeAndDirection) {
  TempDir dir;
  TempDir::write(dir / "a.asc", "x");
  // One object serves all the calls, since the remembered pick lives in it and a fresh one would
  // start at the first filter each time.
  fdlg::FileDialogs d;
  Record r;
  r.initialDir = dir.path();
  // Saves once with the given pick and returns the filter the dialog started on, which shows what
  // the call before left behind.
  auto save = [&](uint32_t type, int filter) {
    r.fileType = type;
    r.fileBuf = "a";
    Script s;
    // Filter 2 turns "a" into a.asc, which exists, so that save asks about replacing it and needs
    // a yes.
    s.answers = {true};
    s.then([filter](Session& x) {
      x.pickFilter(filter);
      return Answer::Ok;
    });
    EXPECT_EQ(d.save(r, s), 1);
    return s.startFilters.front();
  };
  auto open = [&](uint32_t type, int filter) {
    r.fileType = type;
    Script s;
    s.then([&, filter](Session& x) {
      x.pickFilter(filter);
      // An existing file is typed so that the open is accepted whatever filter is picked.
      x.typeName("a.asc");
      return Answer::Ok;
    });
    EXPECT_EQ(d.open(r, s, nullptr), 1);
    return s.startFilters.front();
  };
  // Only one pick is remembered, for the last type and direction used. The closing save of type 15
  // starts at 1 although the last save of that type picked 4, because the opens in between took
  // its place.
  EXPECT_EQ(save(2, 2), 1);
  EXPECT_EQ(save(2, 3), 2);  // the same type and direction: the last pick
  EXPECT_EQ(save(15, 1), 1);  // another type: the first filter
  EXPECT_EQ(save(15, 4), 1);
  EXPECT_EQ(open(15, 2), 1);  // an open after a save starts at the first
  EXPECT_EQ(open(15, 1), 2);
  EXPECT_EQ(save(15, 1), 1);  // and a save after an open too
}

TEST(FileDialog, TheShowPreviewBoxKeepsTheUsersWordFromOneBitmapDialogToTheNext) {
  fdlg::FileDialogs d;
  Record r;
  r.fileType = 21;
  // Each dialog sees the box as the last one left it, whether it was left by a cancel, and a
  // reset keeps it; the box starts set.
  std::vector<bool> seen;
  // Notes the box as it is found, then leaves it as told and cancels, so the setting has to be
  // kept without an accepted dialog.
  auto dialog = [&](bool leave) {
    Script s;
    s.then([&, leave](Session& x) {
      seen.push_back(x.showPreview());
      x.setShowPreview(leave);
      return Answer::Cancel;
    });
    EXPECT_EQ(d.open(r, s, nullptr), 0);
  };
  dialog(false);
  dialog(false);
  d.reset();
  dialog(true);
  dialog(true);
  // The first true is the starting state and the second entry is what the first dialog left. The
  // third is still false after the reset, and the last shows the change made by the third dialog.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false, true}));
}

// A rectangle is left, top, right, bottom. The dialog is centred on its owner and then pushed back
// inside the work area.
TEST(FileDialog, CentringKeepsTheDialogInsideTheWorkArea) {
  const fdlg::Rect work{0, 0, 1280, 1000};
  struct Case {
    int w, h;
    fdlg::Rect owner;
    int x, y;
  } cases[] = {
      {200, 100, {100, 100, 701, 501}, 300, 250},
      {400, 300, {-300, -100, 100, 100}, 0, 0},
      {400, 300, {1200, 900, 1400, 1100}, 880, 700},
      {400, 300, {880, 700, 1280, 1000}, 880, 700},  // just fits at the right and bottom edges
      {400, 300, {881, 701, 1281, 1001}, 880, 700},  // one over
      {400, 300, {0, 0, 400, 300}, 0, 0},            // just fits at the left and top edges
  };
  // In the first row x is 100 + (601 - 200) / 2 = 300, the half pixel dropped. In the third,
  // centring gives 1100, and a width of 400 would pass 1280, so x becomes 1280 - 400 = 880.
  for (const Case& c : cases) {
    int x = 0, y = 0;
    fdlg::centerOver(c.w, c.h, c.owner, work, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // A work area away from the screen's corner (a task bar at the left and top).
  const fdlg::Rect shifted{60, 40, 1340, 1040};
  const Case away[] = {
      {400, 300, {0, 0, 200, 100}, 60, 40},
      {400, 300, {1300, 1000, 1500, 1200}, 940, 740},
      {200, 100, {100, 100, 701, 501}, 300, 250},
  };
  // The limits follow the work area's own edges: the first row centres at -100 and is moved to 60,
  // the second centres at 1200 and is moved to 1340 - 400 = 940.
  for (const Case& c : away) {
    int x = 0, y = 0;
    fdlg::centerOver(c.w, c.h, c.owner, shifted, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST(FileDialog, TheTwoVariantsRememberTheirOwnFilterAndShareThePlace) {
  TempDir dir;
  Script user;
  // The user is kept in a global pointer to a local object, so it has to be set back to null
  // before this case ends.
  fdlg::setFileDialogUser(&user);
  // The remembered filters belong to the process here, not to a local object, so both sets are
  // cleared to make the start indexes below independent of earlier dialogs.
  fdlg::win_file_dialog_reset_w();
  fdlg::win_file_dialog_reset_a();
  Record r;
  fdlg::win_file_dialog_init_w(r);
  EXPECT_EQ(r.fileType, 23u);
  EXPECT_EQ(r.sagWidth, -1);
  r.fileType = 7;
  r.initialDir = dir.path();
  r.fileBuf = "f";
  user.then([](Session& s) {
    s.pickFilter(2);
    return Answer::Ok;
  });
  ASSERT_EQ(fdlg::win_file_dialog_save_w(r), 1);
  EXPECT_EQ(r.fileBuf, dir / "f.csv");  // the picked filter's extension
  EXPECT_EQ(r.chosenType, 37);
  r.fileBuf = "g";
  // Both saves draw on this one script: the first step goes to the a variant and the second to the
  // w variant, in the order of the calls below.
  user.then([](Session&) { return Answer::Ok; }).then([](Session&) { return Answer::Ok; });
  ASSERT_EQ(fdlg::win_file_dialog_save_a(r), 1);
  ASSERT_EQ(fdlg::win_file_dialog_save_w(r), 1);
  EXPECT_EQ(user.startFilters, (std::vector<int>{1, 1, 2}));  // only the wide set saw filter 2
  fdlg::win_file_dialog_free_a(r);
  EXPECT_TRUE(r.fileNames.empty());
  fdlg::setFileDialogUser(nullptr);
  EXPECT_EQ(fdlg::win_file_dialog_open_w(r, nullptr), 0);  // nobody to ask: cancelled

  const fdlg::Rect owner{0, 0, 400, 300}, work{0, 0, 1000, 800};
  int x = 0, y = 0;
  // The position is process-wide too. Once it is forgotten, the dialog is centred on its owner:
  // (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
  fdlg::forgetDialogPosition();
  fdlg::win_dialog_place(100, 50, owner, work, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(150, 125));
  fdlg::win_dialog_remember_pos(612, 7);
  // A remembered position takes the place of centring; 612 and 7 leave the dialog inside the work
  // area.
  fdlg::win_dialog_place(100, 50, owner, work, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(612, 7));
  // A negative coordinate does not count as a position. It also displaces the one remembered
  // before, so the next placing is centred again instead of returning to 612 and 7.
  fdlg::win_dialog_remember_pos(-1, 7);
  fdlg::win_dialog_place(100, 50, owner, work, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(150, 125));
}

}  // namespace
}  // namespace file_dialog_test
