// The custom plot factory from configuration file to plot cell (the file's checks, the ident and
// label), the cell made again for a saved window with the diagnostics of bad client paths, and
// the dialog run with scripted input: Browse keeps the whole path, a bad file shows its error
// and asks again, Escape answers nothing.
#include "toolkit/dialogs/custom_plot_dialog.h"

#include <string>

#include "runtime/class_def.h"
#include "plot_cells/custom_plot_cells.h"
#include "views/plots/custom_plot_vw_cfg.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/controls/button.h"
#include "toolkit/display/cursor.h"
#include "toolkit/modal_script.h"

// The chooser and the manager point at each other, so the manager is declared here and the
// chooser's click, which calls into it, is defined after both classes.
class PickingFileManager;

// The file manager's own chooser as far as the dialog sees it: a layer that stays up after the
// load request and picks the manager's path when the user clicks it.
class StandingChooser : public BorderLayer {
  TS_OBJECT(StandingChooser)
 public:
  // A plain back pointer, not owned. The manager sets it before the chooser is shown, and the
  // click uses it without a check.
  PickingFileManager* fm = nullptr;
  int leftButtonDown() override;
};
TS_CLASS(StandingChooser, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

// A file manager that "picks" one path for a load and hands it to the load operation, at once
// (as the system's file dialog does) or when its standing chooser is clicked.
class PickingFileManager : public rt::Object {
  TS_OBJECT(PickingFileManager)
 public:
  std::string pick;
  // Stays -1 until a load is asked for, so a test can tell that Browse reached the manager and
  // with which type.
  int32_t type = -1;
  bool standing = false;
  // Kept after the pick, when the layer is already off the base layer; terminate deletes it.
  StandingChooser* chooser = nullptr;
  rt::Object* target = nullptr;
  // The request is stored and not just passed on, because with a standing chooser it is answered
  // long after load has returned.
  rt::Sel op, done;
  rt::Object* load(int32_t t, rt::Object* to, rt::Sel loadOp, rt::Sel doneOp, rt::Object*, int32_t) {
    type = t;
    // This has to come before the standing check, since finish reads all three, even when it is
    // called from here.
    target = to, op = loadOp, done = doneOp;
    if (!standing) return finish();
    chooser = rt::make<StandingChooser>();
    chooser->fm = this;
    chooser->outsideOrigin(pt_make(500, 500));
    chooser->extent(pt_make(60, 40));
    baseLayer->addFrontLayer(chooser);
    chooser->show();
    // From here until finish, currentDialog answers the chooser, which marks the request as still
    // open.
    open = chooser;
    return this;
  }
  // Takes the chooser down and clears the open mark before it reports, so whoever is told finds no
  // chooser up. The load operation gets the path first, then the done operation follows without an
  // argument.
  rt::Object* finish() {
    // The chooser is only removed and not deleted, because with a standing chooser this runs
    // inside its own leftButtonDown and the object must outlive that call.
    if (chooser) chooser->erase(), baseLayer->removeFrontLayer(chooser);
    open = nullptr;
    target->perform(op, pick.c_str());
    target->perform(done);
    return this;
  }
  rt::Object* currentDialog() { return open ? open : nullptr; }
  StandingChooser* open = nullptr;
  void terminate() override {
    // There is a chooser only if a standing load was made, hence the check.
    if (chooser) chooser->deleteLayer();
    rt::Object::terminate();
  }
};
// The six parts of the load selector stand for load's six arguments in order. The manager itself
// ignores the last two, the default name and the directories.
TS_CLASS(PickingFileManager, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("load:for:loadSelector:doneSelector:dfltName:dirs:", load), TS_OP("currentDialog", currentDialog));

int StandingChooser::leftButtonDown() {
  fm->finish();
  return 1;
}

// Stands in for the application as the master model of the factory and the dialog, and gives out
// the file manager by selector. It does not own the manager; the fixture frees both.
class PlotApp : public rt::Object {
  TS_OBJECT(PlotApp)
 public:
  PickingFileManager* fm = nullptr;
  rt::Object* fileManager() { return fm; }
};
TS_CLASS(PlotApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("fileManager", fileManager));

namespace layertest {
namespace custom_plot_dialog_test {
namespace {

const char* kReadError = " Error reading custom plot configuration file \"%s\": \n %s ";

// Passing "%s" as the path puts those two characters into the result, which leaves a place for a
// path that is known only later. The tables below use this, and their loop fills it in.
std::string readError(const std::string& path, const std::string& detail) {
  // A longer message would be cut at 1023 characters, never written past the buffer.
  char buf[1024];
  std::snprintf(buf, sizeof buf, kReadError, path.c_str(), detail.c_str());
  return buf;
}

class CustomPlotTest : public ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    app = rt::make<PlotApp>();
    app->fm = rt::make<PickingFileManager>();
    factory = CustomPlotFactory::masterModelNew(nullptr, app);
  }
  // The factory goes first because it was made with the application as its master model. The base
  // fixture closes down last, after the objects made on top of it.
  void TearDown() override {
    factory->free();
    app->fm->free();
    app->free();
    ModalScriptFixture::TearDown();
  }
  // Writes into the fixture's own directory and returns the full path. The test framework makes a
  // new fixture for each test, so names can repeat between tests.
  std::string file(const std::string& name, const std::string& text) {
    std::string p = dir / name;
    TempDir::write(p, text);
    return p;
  }
  PlotApp* app = nullptr;
  CustomPlotFactory* factory = nullptr;
  TempDir dir;
};

// The label and the ident are read by selector, so these helpers take any cell as a plain object
// without knowing its class.
const char* labelOf(rt::Object* c) { return c->perform(rt::sel<"labelSTR">).str(); }
const char* identOf(rt::Object* c) { return c->perform(rt::sel<"identSTR">).str(); }

TEST_F(CustomPlotTest, ConfigurationFilesAreCheckedBeforeACellIsMade) {
  const std::string head = "[CustomPlotConfiguration]\nType=XY\n";
  std::string manyLines = head;
  // The heading has two lines, so 1022 comments make exactly 1024, the most that is accepted; the
  // row with one more must fail.
  for (int i = 0; i < 1022; ++i) manyLines += ";\n";  // 1024 lines in all
  // The limits are tried from both sides. The file that is too large also has far more than 1024
  // lines, yet the size error is expected, so the size is checked before the lines. The zero byte
  // is added as a counted string because a plain literal would end at it.
  const struct {
    const char* what;
    std::string text;  // "-": no file
    bool made;
    std::string error;  // %s: the path
  } cases[] = {
      {"xy", "[CustomPlotConfiguration]\nType=XY\nTitle=Profile\n", true, ""},
      {"lower case with blanks", "[CustomPlotConfiguration]\nType= x Y \n", true, ""},
      {"line ends of two characters, comments", "; plot\r\n[CustomPlotConfiguration]\r\nType=XY\r\n", true, ""},
      {"missing file", "-", false, readError("%s", "Cannot access file.")},
      {"no type key", "[CustomPlotConfiguration]\nTitle=Profile\n", false,
       readError("%s", "Cannot read key \"Type\" in section \"CustomPlotConfiguration\"")},
      {"type in another section", "[Other]\nType=XY\n", false,
       readError("%s", "Cannot read key \"Type\" in section \"CustomPlotConfiguration\"")},
      {"other type", "[CustomPlotConfiguration]\nType=XYZ\n", false, " Invalid custom plot type \"XYZ\" "},
      {"a line that is no key", head + "Title Profile\n", false,
       readError("%s", "Line 3 is neither a section, a key nor a comment.")},
      {"a section left open", "[CustomPlotConfiguration\nType=XY\n", false,
       readError("%s", "Line 1 opens a section without closing it.")},
      {"a line too long", head + ";" + std::string(1024, 'x') + "\n", false,
       readError("%s", "Line 3 is longer than 1024 characters.")},
      {"the longest line", head + std::string(1023, ';') + "\n", true, ""},
      {"too many lines", manyLines + ";\n", false, readError("%s", "The file has more than 1024 lines.")},
      {"the most lines", manyLines, true, ""},
      {"too large", head + std::string(64 * 1024, '\n'), false,
       readError("%s", "The file is larger than 65536 bytes.")},
      {"a zero byte", head + std::string(1, '\0') + "\n", false, readError("%s", "The file is not a text file.")},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The number names the file and is also the index asked for, so it must come back in the ident
    // and the label.
    ++n;
    const std::string path = c.text != "-" ? file("plot" + std::to_string(n) + ".ini", c.text) : dir / "absent.ini";
    CapturePrintf quiet;
    rt::Object* cell = factory->createCustomPlotDataCellUsingConfigFileIndex(path.c_str(), n);
    std::string expected = c.error;
    // Only messages that quote the path have the placeholder; the one for an invalid type has none
    // and is compared as it stands.
    if (size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
    // One factory serves all rows, so this also shows that a success clears the error left by an
    // earlier refusal.
    EXPECT_EQ(factory->getErrorMessage()->str(), expected);
    // A missing key is logged as well.
    EXPECT_EQ(quiet.text().find("Error reading value from INI file: fileName=" + path +
                                ", sectionName=CustomPlotConfiguration, keyName=Type\n") != std::string::npos,
              c.error.find("Cannot read key") != std::string::npos)
        << quiet.text();
    // A mismatch has to stop the test, because the code below casts the cell and uses it.
    ASSERT_EQ(cell != nullptr, c.made);
    if (!cell) continue;
    ASSERT_TRUE(cell->isKindOf(CustomD2PlotDC::staticClass()));
    auto* plot = static_cast<CustomD2PlotDC*>(cell);
    EXPECT_EQ(std::string(identOf(cell)), "D_CUSTOM_PLOT_" + std::to_string(n));
    EXPECT_EQ(std::string(labelOf(cell)), "Custom Plot " + std::to_string(n) + " [" + path + "]");
    EXPECT_STREQ(plot->getConfigFilename()->str(), path.c_str());
    EXPECT_EQ(plot->masterModel(), app);
    // The caller owns the cell that the factory returns and has to free it.
    cell->free();
  }
}

TEST_F(CustomPlotTest, IdentsAreRecognisedByTheirPrefix) {
  // Both operations are performed on the class itself, so an ident can be tested without a
  // factory.
  const rt::Class* F = CustomPlotFactory::staticClass();
  EXPECT_STREQ(F->perform(rt::sel<"getCustomPlotDataCellIdentPrefixSTR">).str(), "D_CUSTOM_PLOT_");
  const struct {
    const char* text;
    int64_t is;
  } cases[] = {{nullptr, 0}, {"D_CUSTOM_PLOT_", 1}, {"D_CUSTOM_PLOT_12", 1}, {"d_custom_plot_1", 0}, {"D_CUSTOM_PLO", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(F->perform(rt::sel<"isCustomPlotDataCellIdentSTR:">, c.text).integer(), c.is) << (c.text ? c.text : "nil");
}

// The number is taken from the ident after the last slash: APP/D_RESULTS/D_CUSTOM_PLOT_3 gives
// cell 3. The ident needs a slash before it, the prefix and a number above 0, so "-1", "0" and an
// empty number end in the same diagnostic.
TEST_F(CustomPlotTest, ASavedWindowGetsItsCellAgainOrTheDiagnostics) {
  const std::string path = file("CustomPlot.ini", "[CustomPlotConfiguration]\nType=XY\n");
  const std::string head = "In CustomPlotFactory |createCustomPlotDataCellUsingConfigObject:|\n";
  // Comes second for every path that is present but bad. A path that is nil has its own line in
  // place of this one, and no closing line with the path.
  const std::string invalid = "\tInstance of CustomD2PlotVwCfg returned invalid clientPathName\n";
  const struct {
    const char* clientPath;
    int made;  // the number of the cell made, 0 none
    std::string lines;
  } cases[] = {
      {"APP/D_RESULTS/D_CUSTOM_PLOT_3", 3, ""},
      {"APP/D_CUSTOM_PLOT_12", 12, ""},
      {"APP/D_CUSTOM_PLOT_1", 1, ""},
      {"APP/D_CUSTOM_PLOT_-1", 0,
       head + invalid + "\tExepected a number > 0 after last '_'\n\tclientPathName = APP/D_CUSTOM_PLOT_-1\n"},
      {nullptr, 0, head + "\tInstance of CustomD2PlotVwCfg returned clientPathName = nil\n"},
      {"APP/", 0, head + invalid + "\tMissing trailing ident string after '/'\n\tclientPathName = APP/\n"},
      {"D_CUSTOM_PLOT_3", 0,
       head + invalid + "\tMissing trailing ident string after '/'\n\tclientPathName = D_CUSTOM_PLOT_3\n"},
      {"APP/D_OTHER_PLOT_3", 0,
       head + invalid + "\tExpected ident string beginning with \"D_CUSTOM_PLOT_\"\n\tclientPathName = APP/D_OTHER_PLOT_3\n"},
      {"APP/D_CUSTOM_PLOT_0", 0,
       head + invalid + "\tExepected a number > 0 after last '_'\n\tclientPathName = APP/D_CUSTOM_PLOT_0\n"},
      {"APP/D_CUSTOM_PLOT_", 0,
       head + invalid + "\tExepected a number > 0 after last '_'\n\tclientPathName = APP/D_CUSTOM_PLOT_\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clientPath ? c.clientPath : "nil");
    auto* cfg = rt::make<CustomD2PlotVwCfg>();
    // For the nil row the name is never set, so the configuration itself answers nil.
    if (c.clientPath) cfg->clientPathNameSTR(c.clientPath);
    // The file is valid in every row, so a refusal can come only from the client path.
    cfg->configFilenameSTR(path.c_str());
    CapturePrintf lines;
    rt::Object* cell = factory->createCustomPlotDataCellUsingConfigObject(cfg);
    EXPECT_EQ(lines.text(), c.lines);
    ASSERT_EQ(cell != nullptr, c.made != 0);
    if (cell) {
      EXPECT_EQ(std::string(identOf(cell)), "D_CUSTOM_PLOT_" + std::to_string(c.made));
      EXPECT_EQ(std::string(labelOf(cell)), "Custom Plot " + std::to_string(c.made) + " [" + path + "]");
      EXPECT_STREQ(factory->getErrorMessage()->str(), "");
      cell->free();
    } else {
      // The error text stays short and the same for every bad path; what was wrong with it goes
      // only to the log.
      EXPECT_STREQ(factory->getErrorMessage()->str(), "Invalid config object");
    }
    cfg->free();
  }
}

TEST_F(CustomPlotTest, TheWindowOfACellKeepsItsFileThroughACopy) {
  const std::string path = file("keep.ini", "[CustomPlotConfiguration]\nType=XY\n");
  rt::Object* cell = factory->createCustomPlotDataCellUsingConfigFileIndex(path.c_str(), 4);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(static_cast<CustomD2PlotDC*>(cell)->configClass(), CustomD2PlotVwCfg::staticClass());
  auto* cfg = static_cast<CustomD2PlotVwCfg*>(
      Config::createInterfaceFor(CustomD2PlotVwCfg::staticClass(), cell, nullptr));
  ASSERT_NE(cfg, nullptr);
  EXPECT_STREQ(cfg->getConfigFilename()->str(), path.c_str());
  auto* copy = static_cast<CustomD2PlotVwCfg*>(cfg->copy());
  // The original is changed after the copy was made. Had the two shared one string, the copy would
  // now answer "other.ini".
  cfg->configFilenameSTR("other.ini");
  EXPECT_STREQ(copy->getConfigFilename()->str(), path.c_str());
  copy->free();
  cfg->free();
  cell->free();
}

// ---- the dialog

class CustomPlotDialogTest : public CustomPlotTest {
 protected:
  // Takes a function and not a layer, because the target may not exist or have its place yet when
  // the script is written. It is asked for the layer only when the step runs.
  void clickLayer(std::function<Layer*()> target) {
    then([this, target] {
      clickNow(target()->center());
    });
  }
  // Reads the error box that is up, then dismisses it with Return.
  void readErrorBox(std::string* text) {
    then([this, text] {
      // The search goes down from the last index; testing before the decrement lets the unsigned
      // counter stop at 0 without wrapping round.
      for (uint32_t i = baseLayer->frontLayerCount(); i-- > 0;)
        if (auto* box = static_cast<MsgBox*>(baseLayer->frontLayerAtIndex(i));
            box->isKindOf(MsgBox::staticClass()) && std::string(box->title()) == "Error Message") {
          *text = box->messageText();
          break;
        }
      screen.press(win::VK_RETURN);
    });
  }
};

TEST_F(CustomPlotDialogTest, BrowseKeepsTheWholePathAndOkMakesTheCell) {
  TempDir other;
  const std::string path = other / "Curves.ini";
  TempDir::write(path, "[CustomPlotConfiguration]\nType=XY\n");
  app->fm->pick = path;
  CustomPlotDialog* d = CustomPlotDialog::masterModelNew(nullptr, app);
  EXPECT_STREQ(d->title(), "Create New Custom Plot");
  EXPECT_STREQ(d->configFilenameSTR(), "CustomPlot.ini");
  // The inputs are queued before the dialog runs: the call that makes the cell waits inside itself
  // and takes them one by one, first Browse, then Return for OK.
  clickLayer([d] { return d->browseButton(); });
  key(win::VK_RETURN);
  rt::Object* cell = d->createCustomPlotDataCellWithIndex(2);
  EXPECT_EQ(app->fm->type, 36);
  EXPECT_EQ(d->configFilenameSTR(), path);
  // The dialog is deleted before the cell is looked at, so the cell must not depend on it.
  d->deleteLayer();
  ASSERT_NE(cell, nullptr);
  EXPECT_STREQ(identOf(cell), "D_CUSTOM_PLOT_2");
  EXPECT_EQ(std::string(labelOf(cell)), "Custom Plot 2 [" + path + "]");
  cell->free();
}

// With the manager's own file chooser (no system dialogs) the chooser stays up after Browse and
// takes the clicks until its pick; only then does the dialog wait for its own answer.
TEST_F(CustomPlotDialogTest, BrowseWaitsForTheManagersOwnChooser) {
  TempDir other;
  const std::string path = other / "Standing.ini";
  TempDir::write(path, "[CustomPlotConfiguration]\nType=XY\n");
  app->fm->pick = path;
  app->fm->standing = true;
  CustomPlotDialog* d = CustomPlotDialog::masterModelNew(nullptr, app);
  clickLayer([d] { return d->browseButton(); });
  // The chooser is still null when this step is queued, as the click on Browse creates it. The
  // lambda reads the pointer when its turn comes.
  clickLayer([this] { return app->fm->chooser; });
  key(win::VK_RETURN);
  rt::Object* cell = d->createCustomPlotDataCellWithIndex(3);
  // The pick must have closed the request, or the Return would have been taken while the chooser
  // was still up.
  EXPECT_EQ(app->fm->currentDialog(), nullptr);
  EXPECT_EQ(d->configFilenameSTR(), path);
  d->deleteLayer();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(std::string(labelOf(cell)), "Custom Plot 3 [" + path + "]");
  cell->free();
}

// The dialog's parts: the two answers, the labelled file field at (20, 30) of the body with its
// editor, and Browse 20 pixels right of the field on the same centre line.
TEST_F(CustomPlotDialogTest, ThePartsOfTheDialog) {
  CustomPlotDialog* d = CustomPlotDialog::masterModelNew(nullptr, app);
  // The positions compared below are valid only after the layout has been done.
  d->format();
  EXPECT_STREQ(d->yesButton()->str(), " OK ");
  ASSERT_NE(d->noButton(), nullptr);
  EXPECT_STREQ(d->noButton()->str(), " Cancel ");
  LabelValue* field = d->configField();
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field->str(), "Configuration File: ");
  EXPECT_EQ(field->borderWidth(), 1);
  EXPECT_EQ(field->backLayer(), d->applicationLayer());
  DialogButton* browse = d->browseButton();
  ASSERT_NE(browse, nullptr);
  EXPECT_STREQ(browse->str(), "Browse");
  EXPECT_EQ(browse->borderWidth(), 2);
  EXPECT_EQ(browse->centerY(), field->centerY());
  // The gap runs from the field's inner right edge to the browse button's outer left edge, so the
  // button's border of 2 lies beyond the 20 pixels.
  EXPECT_EQ(browse->outsideLeft(), field->right() + 20);
  d->deleteLayer();
}

TEST_F(CustomPlotDialogTest, ABadFileShowsItsErrorAndTheDialogAsksAgain) {
  const std::string bad = file("bad.ini", "[CustomPlotConfiguration]\nType=Polar\n");
  app->fm->pick = bad;
  CustomPlotDialog* d = CustomPlotDialog::masterModelNew(nullptr, app);
  std::string shown;
  clickLayer([d] { return d->browseButton(); });
  key(win::VK_RETURN);
  readErrorBox(&shown);
  // The first Return accepts the bad file and the one in readErrorBox closes the error. The dialog
  // then asks again, and this Escape ends it without a cell.
  key(win::VK_ESCAPE);
  CapturePrintf quiet;
  rt::Object* cell = d->createCustomPlotDataCellWithIndex(1);
  EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(shown, " Invalid custom plot type \"Polar\" ");
  EXPECT_EQ(d->configFilenameSTR(), bad);  // the same file name comes back
  d->deleteLayer();
}

TEST_F(CustomPlotDialogTest, TheCancelButtonAnswersNothing) {
  CustomPlotDialog* d = CustomPlotDialog::masterModelNew(nullptr, app);
  clickLayer([d] { return d->noButton(); });
  EXPECT_EQ(d->createCustomPlotDataCellWithIndex(1), nullptr);
  d->deleteLayer();
}

TEST_F(CustomPlotDialogTest, WhileItWaitsThePointerIsTheArrowAndTheStackIsPoppedAfter) {
  CustomPlotDialog* d = CustomPlotDialog::masterModelNew(nullptr, app);
  // Taken before the wait, so that the last check compares the stack with its state at this point
  // and not with a fixed number.
  const uint32_t depth = Cursor::depth();
  Cursor* waiting = nullptr;
  // The cursor can be seen only from inside the wait, so the step notes it first and then sends
  // the Escape that ends the dialog.
  then([this, &waiting] {
    waiting = Cursor::current();
    screen.press(win::VK_ESCAPE);
  });
  EXPECT_EQ(d->createCustomPlotDataCellWithIndex(1), nullptr);
  d->deleteLayer();
  EXPECT_EQ(waiting, Cursor::builtin(Cursor::kArrow));
  EXPECT_EQ(Cursor::depth(), depth);
}

TEST_F(CustomPlotDialogTest, ATypedNameIsCheckedBeforeItIsOpened) {
  CustomPlotDialog* d = CustomPlotDialog::masterModelNew(nullptr, app);
  std::string shown;
  // A click on the field, a name typed over the offered one and accepted, then OK.
  then([this, d] {
    clickNow(d->configField()->center());
  });
  then([this] {
    // The characters are pressed as key codes, and a letter's key code is its capital. Without
    // Shift they type small letters, which is why the name comes back as "nosuch".
    for (char c : std::string("NOSUCH")) screen.press(c);
    // This Return only accepts the text in the field; the next one answers the dialog with OK.
    screen.press(win::VK_RETURN);
  });
  key(win::VK_RETURN);
  readErrorBox(&shown);
  key(win::VK_ESCAPE);
  CapturePrintf quiet;
  EXPECT_EQ(d->createCustomPlotDataCellWithIndex(1), nullptr);
  EXPECT_STREQ(d->configFilenameSTR(), "nosuch");
  // The name is reported just as it was typed, with no directory put before it.
  EXPECT_EQ(shown, readError("nosuch", "Cannot access file."));
  d->deleteLayer();
}

}  // namespace layertest

}  // namespace
}  // namespace custom_plot_dialog_test
