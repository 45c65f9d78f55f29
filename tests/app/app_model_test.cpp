// The application model's own operations: error reporting by mode, the data slots, the reset
// family, measuring, automatic saving and the reactions to its cells.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/script/app_script_interface.h"
#include "app_fixture.h"
#include "script/session.h"
#include "core/errors.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "toolkit/dialogs/msg_box.h"
#include "views/close_window_scene.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/plots/profile_plot_vw.h"

namespace {

// A dependent that hears the application's notices and can raise the abort flag on one.
class Listener : public rt::Object {
  TS_OBJECT(Listener)
 public:
  // Aspects are stored by name in the order they arrive, so a test can compare the whole sequence
  // or ask for one name with heardOf.
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    heard.push_back(aspect.name());
    // The batch state is sampled while the notice is being delivered; read after execMeasure
    // returns, it could not show whether the plots were still held when the reports were made.
    if (std::strcmp(aspect.name(), "doReports") == 0) drawsHeldInReports = D2PlotVw::batchOpen();
    // The flag goes up inside the notice, so the application finds it raised as soon as its
    // doReports call comes back. The flag is global and outlives the Listener.
    if (abortOn && std::strcmp(aspect.name(), abortOn) == 0) userAbortFlag = 1;
  }
  std::vector<std::string> heard;
  const char* abortOn = nullptr;
  bool drawsHeldInReports = false;
  // The elements are strings, so std::find compares the text and not the pointer; an aspect given
  // as any char pointer with the same letters is found.
  bool heardOf(const char* aspect) const { return std::find(heard.begin(), heard.end(), aspect) != heard.end(); }
};

}  // namespace

#include "runtime/class_def.h"
TS_CLASS(Listener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// The modes behave as bits: 1 confirms, 2 logs, 4 shows a timed message. Confirming wins over the
// timed message: 5 is 4 + 1 and 7 is 4 + 2 + 1, and both confirm without showing it, while 7 still
// logs.
TEST(AppErrors, ReportModeDecidesWhereAMessageGoes) {
  struct Case {
    int32_t mode;
    bool log, confirm, timed;
  } cases[] = {
      {0, false, false, false}, {1, false, true, false}, {2, true, false, false},
      {4, false, false, true},  {5, false, true, false}, {7, true, true, false},
  };
  for (const Case& c : cases) {
    AppScope s;
    RecordingHost host;
    CapturePrintf log;
    // The mode has to be set before the number, because errorNum reports at once, by the mode in
    // force at that moment.
    s.app->errorReportMode(c.mode)->errorNum(794);
    const std::string text = " There is no data to save. ";
    EXPECT_EQ(s.app->errorNum(), 794);
    EXPECT_STREQ(s.app->errorMessageSTR(), text.c_str()) << "the message is kept whatever the mode";
    // The message area gets the text in all six cases, mode 0 included; the mode governs the log,
    // the confirmation and the timed message.
    EXPECT_TRUE(host.has("area:" + text)) << c.mode;
    EXPECT_EQ(log.text().find("Error:" + text + "\n") != std::string::npos, c.log) << c.mode;
    EXPECT_EQ(host.has("confirm:" + text), c.confirm) << c.mode;
    EXPECT_EQ(host.has("show:" + text + "@1.0"), c.timed) << c.mode;
  }
}

TEST(AppErrors, NumbersTextsAndSingleLine) {
  AppScope s;
  RecordingHost host;
  EXPECT_EQ(s.app->errorReportMode(), 1) << "a new application confirms its errors";
  s.app->errorNum(99999);
  EXPECT_STREQ(s.app->errorMessageSTR(), messageText(kMessageCount)) << "beyond the table: its last entry";

  // The text is set first and -1 after it, so the check shows that -1 does not fetch a table text
  // over "x".
  s.app->errorMessageSTR("x")->errorNum(-1);
  EXPECT_EQ(s.app->errorNum(), -1);
  EXPECT_STREQ(s.app->errorMessageSTR(), "x") << "-1 announces a text set directly";

  // The earlier calls are dropped so that the exact comparison below covers the empty text alone:
  // one write to the message area and, although the mode is still 1, no confirmation.
  host.calls.clear();
  s.app->errorMessageSTR("");
  EXPECT_STREQ(s.app->errorMessageSTR(), "");
  EXPECT_EQ(host.calls, std::vector<std::string>{"area:"}) << "an empty text clears and reports nothing";

  // The line break turns into a blank, and the blanks and the tab at both ends go: " a\nb \t"
  // becomes "a b".
  s.app->errorReportMode(0)->errorMessageSTR(" a\nb \t");
  rt::CharString* line = s.app->getErrorMessageAsSingleLine();
  EXPECT_STREQ(line->str(), "a b");
  // The single line is a new string that belongs to the caller, unlike errorMessage(), whose
  // object stays the application's.
  line->free();
  // A long message is cut: of 600 characters 511 remain.
  s.app->errorMessageSTR(std::string(600, 'z').c_str());
  line = s.app->getErrorMessageAsSingleLine();
  EXPECT_EQ(line->length(), 511u);
  line->free();

  // Zero sets the number but leaves the text alone, so an earlier message survives a later
  // successful library call.
  s.app->errorMessageSTR("kept")->tberrNum(0);
  EXPECT_EQ(s.app->errorNum(), 0);
  EXPECT_STREQ(s.app->errorMessageSTR(), "kept") << "a library call that succeeded reports nothing";
  // A library error code is translated first: errorNum() then holds the number from
  // errorNumToMessage and not the library's own code, and the text comes from errorNumToText.
  s.app->tberrNum(ERR_CANT_WRITE_FILE);
  EXPECT_EQ(s.app->errorNum(), errorNumToMessage(ERR_CANT_WRITE_FILE));
  EXPECT_NE(s.app->errorNum(), 0);
  EXPECT_STREQ(s.app->errorMessageSTR(), errorNumToText(ERR_CANT_WRITE_FILE));

  s.app->statusNum(794);
  EXPECT_STREQ(s.app->statusAttr->value_.text(), " There is no data to save. ") << "a status goes to its attribute";

  // The object is refilled in place when the message changes. Whoever keeps this pointer sees
  // "later" and not the text that stood there when it was fetched.
  rt::CharString* own = s.app->errorMessage();
  s.app->errorMessageSTR("later");
  EXPECT_EQ(s.app->errorMessage(), own) << "the application's own message object";
}

// Slot 0 and dataValid are one state seen two ways: a change made through either shows in the
// other. The other slots stand on their own.
TEST(AppSlots, SlotZeroIsTheApplicationsOwnData) {
  AppScope s;
  App* a = s.app;
  a->markDataValid(1);
  EXPECT_EQ(a->cnMatValid(0), 1);
  // The validity comes first and the slot second: (0, 0) clears slot 0, and (1, 3) further down
  // makes slot 3 valid.
  a->setCnMatValidIndex(0, 0);
  EXPECT_EQ(a->dataValid(), 0);
  a->setCnMatValidIndex(1, 0);
  EXPECT_EQ(a->dataValid(), 1);
  // The slots run from 0 to 9, so 10 and -1 lie just outside at either end. Setting such a slot
  // does nothing, and reading it answers 0 or a null pointer.
  for (int32_t bad : {10, -1}) {
    a->setCnMatValidIndex(1, bad)->measurement().setAcMatValidIndex(1, bad);
    EXPECT_EQ(a->cnMatValid(bad), 0);
    EXPECT_EQ(a->measurement().acMatValid(bad), 0);
    EXPECT_EQ(a->cnmatPtr(bad), nullptr);
  }
  // Slot 0 is still valid from above, so together with 3 and 9 the count is 3; the refused slots
  // 10 and -1 must not have added to it.
  a->setCnMatValidIndex(1, 3)->setCnMatValidIndex(1, 9);
  EXPECT_EQ(a->getNumValidCnMats(), 3);
  // The caller provides the room for all ten slots; the operation gets the address and writes one
  // flag for each slot, 1 for valid and 0 for not.
  int32_t flags[10] = {};
  a->perform(rt::sel<"getCnMatValidArray:">, rt::Value::record(flags, 0));
  EXPECT_EQ(std::vector<int32_t>(flags, flags + 10), (std::vector<int32_t>{1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
  // The measurement keeps validity flags of its own: one slot is set here and its count is 1,
  // while three slots are valid on the application's side.
  a->measurement().setAcMatValidIndex(1, 0);
  EXPECT_EQ(a->acDataValid(), 1);
  EXPECT_EQ(a->measurement().getNumValidAcMats(), 1);
  // Both answers pack two numbers into 32 bits, the horizontal one in the upper 16 and the
  // vertical one in the lower 16. For 320 x 240 the center is 159, 119, the lower of the two
  // middle pixels in each direction.
  EXPECT_EQ(a->cameraCoordExtent(), (320u << 16) | 240u);
  EXPECT_EQ(a->cameraCoordCenter(), (159u << 16) | 119u);
}

// Any one of the further maps alone makes the App hold data; none of them and
// no height or intensity data: nothing.
TEST(AppData, AnyFurtherMapAloneCountsAsData) {
  const App::Map further[] = {App::kModMap,       App::kStdDevMap,     App::kRampCalMap,    App::kRampSlopeMap,
                              App::kPeakFrameMap, App::kFilmThickness, App::kFilmBottomSurf};
  for (App::Map m : further) {
    // A fresh application for each map keeps the validity of one from answering for the next, and
    // anyDataValid has to start from 0 for the later 1 to mean anything.
    AppScope s;
    TestApp* a = s.app;
    EXPECT_EQ(a->anyDataValid(), 0);
    a->mapValid(m, 1);
    EXPECT_EQ(a->anyDataValid(), 1) << "map " << int(m);
    EXPECT_EQ(a->anyHeightOrIntensityDataValid(), 0) << "map " << int(m);
    // Taking the map away again must bring the answer back to 0, so the answer follows the current
    // flags and does not remember that data once existed.
    a->mapValid(m, 0);
    EXPECT_EQ(a->anyDataValid(), 0) << "map " << int(m);
  }
}

// Flag 2 keeps the attributes and the snaps. Flag 4 still resets the attributes but sends neither
// snapClearAll nor resetVideoMonitor. With flags 0 resetVideoMonitor goes out when vmContext_ is 1
// and not when it is 0, and 14, which holds both 2 and 4, keeps everything the table lists.
TEST(AppReset, FlagsDecideWhatIsKept) {
  struct Case {
    int32_t flags, vmContext;
    bool attributesReset, snapCleared, videoMonitorReset;
  } cases[] = {
      {0, 0, true, true, false},  {2, 0, false, false, false}, {0, 1, true, true, true},
      {4, 1, true, false, false}, {14, 1, false, false, false},
  };
  for (const Case& c : cases) {
    AppScope s;
    TestApp* a = s.app;
    a->vmContext_ = c.vmContext;
    // Something of each kind is made valid first: slots 0 and 5, two further maps, a measurement
    // slot and the fringe contrasts. Otherwise the zeros after the reset would prove nothing.
    a->markDataValid(1)->setCnMatValidIndex(1, 5)->mapValid(App::kModMap, 1);
    a->measurement().setAcMatValidIndex(1, 2);
    a->mapValid(App::kFilmThickness, 1)->fringeContrasts(0.5, 0.25);
    a->reset(c.flags);
    // The data go whatever the flags are; the flags decide about the attributes, the snaps and the
    // video monitor.
    EXPECT_EQ(a->getNumValidCnMats() + a->measurement().getNumValidAcMats(), 0) << c.flags;
    EXPECT_EQ(a->anyDataValid(), 0) << c.flags;
    EXPECT_EQ(a->fringeContrastRef(), kNoValue);
    EXPECT_EQ(a->plainAttr->dataValid() == 0, c.attributesReset) << c.flags;
    EXPECT_EQ(a->contextAttr->dataValid() == 0, c.attributesReset) << c.flags;
    EXPECT_EQ(a->staticAttr->dataValid(), 1) << "static attributes are never reset";
    auto sent = [&](const char* op) { return std::find(a->sent.begin(), a->sent.end(), op) != a->sent.end(); };
    EXPECT_EQ(sent("snapClearAll"), c.snapCleared) << c.flags;
    EXPECT_EQ(sent("resetVideoMonitor"), c.videoMonitorReset) << c.flags;
  }
}

TEST(AppReset, ResetAttributesSkipsBothExclusionLists) {
  AppScope s;
  // This call leaves the context attribute as well as the static one. The context attribute needs
  // resetContextAttributes, which is why the two are checked separately here, whereas reset() with
  // flags 0 clears both.
  s.app->resetAttributes();
  EXPECT_EQ(s.app->plainAttr->dataValid(), 0);
  EXPECT_EQ(s.app->dirAttr->dataValid(), 0);
  EXPECT_EQ(s.app->contextAttr->dataValid(), 1);
  EXPECT_EQ(s.app->staticAttr->dataValid(), 1);
  s.app->resetContextAttributes();
  EXPECT_EQ(s.app->contextAttr->dataValid(), 0);
}

TEST(AppReset, ResetEnvClearsTheEnvironmentalMenuOnly) {
  AppScope s;
  auto* env = rt::make<TextPC>();
  // The menu is found by this identifier, and the reset reaches the cells below it. The gain cell
  // lies outside the menu and must keep its value.
  env->identSTR("P_ENVIRONMENTAL");
  auto* temperature = rt::make<NumPC>();
  temperature->identSTR("P_TEMPERATURE");
  temperature->number(20);
  env->addChild(temperature);
  // A cell added with addParam passes to the application, so neither the menu nor its child is
  // freed here.
  s.app->addParam(env);
  s.app->perform(rt::sel<"resetEnvParams">);
  EXPECT_EQ(temperature->dataValid(), 0);
  EXPECT_EQ(s.app->gain->dataValid(), 1);
}

TEST(AppReset, UserCommandsShowTheirTextsAndAnnounceNewData) {
  AppScope s;
  RecordingHost host;
  auto* l = rt::make<Listener>();
  s.app->addDependent(l);
  s.app->markDataValid(1);
  s.app->userReset();
  EXPECT_TRUE(host.has("show: Resetting application. @0.0"));
  EXPECT_TRUE(l->heardOf("newData"));
  EXPECT_EQ(s.app->dataValid(), 0);
  s.app->markDataValid(1);
  s.app->comment->readOnly(0);
  s.app->userResetData();
  EXPECT_TRUE(host.has("show: Resetting data. @0.0"));
  EXPECT_EQ(s.app->dataValid(), 0);
  // The listener is taken off before it is freed; the application lives until the end of the scope
  // and would otherwise still list a freed object among its dependents.
  s.app->removeDependent(l);
  l->free();
}

// The order behind the three cases is: take the user's value, reset the context, measure, make the
// reports, advance the numbers. An abort in the measuring skips the reports, and an abort in the
// reports skips the advance and gives the warning.
TEST(AppMeasure, AbortPathsAndCounters) {
  struct Case {
    const char* name;
    int32_t abortInMeasure;
    const char* abortOn;
    bool reports, incremented;
    const char* warning;
  } cases[] = {
      {"good", 0, nullptr, true, true, nullptr},
      {"abort in measure", 1, nullptr, false, false, nullptr},
      {"abort in reports", 0, "doReports", true, false, "warning: Part Ser Num not incremented. \n"},
  };
  for (const Case& c : cases) {
    AppScope s;
    RecordingHost host;
    TestApp* a = s.app;
    a->abortInMeasure_ = c.abortInMeasure;
    // Mode 2 asks the user for the number before measuring and leaves it as it is afterwards; mode
    // 1, used for the serial number below, counts up by one after a good Measure.
    a->fileNum->mode_ = 2;
    a->serial->mode_ = 1;
    auto* l = rt::make<Listener>();
    l->abortOn = c.abortOn;
    a->addDependent(l);
    // The attribute gets a value here so that its reset before measuring can be seen even in the
    // case that aborts.
    a->contextAttr->valueDescr("x");
    a->execMeasure();
    EXPECT_EQ(a->fileNum->fromUser_, 1) << c.name << ": mode 2 takes the user's value first";
    EXPECT_EQ(a->contextAttr->dataValid(), 0) << c.name << ": the context is reset before measuring";
    EXPECT_EQ(l->heardOf("doReports"), c.reports) << c.name;
    EXPECT_EQ(a->serial->value_, c.incremented ? 1 : 0) << c.name;
    EXPECT_EQ(a->fileNum->value_, 0) << c.name << ": mode 2 is not advanced";
    EXPECT_EQ(host.has(c.warning ? c.warning : "none"), c.warning != nullptr) << c.name;
    a->removeDependent(l);
    l->free();
  }
  {
    AppScope s;
    RecordingHost host;
    // With the file number in mode 1 as well, the abort keeps both numbers back. The two lines
    // then come as one warning, serial number first, and not as two separate ones.
    s.app->fileNum->mode_ = 1;
    auto* l = rt::make<Listener>();
    l->abortOn = "doReports";
    s.app->addDependent(l);
    s.app->execMeasure();
    EXPECT_TRUE(host.has("warning: Part Ser Num not incremented. \n Auto Save Data File not incremented. \n"));
    s.app->removeDependent(l);
    l->free();
  }
}

// What a Measure changes reaches the profile plots together: their draws wait while it measures
// (a good Measure and one the user aborts), and are done before the reports, which print them.
TEST(AppMeasure, ProfilePlotsDrawOnceWhenTheMeasureIsMade) {
  for (int32_t abort : {0, 1}) {
    AppScope s;
    RecordingHost host;
    s.app->abortInMeasure_ = abort;
    auto* l = rt::make<Listener>();
    s.app->addDependent(l);
    s.app->execMeasure();
    // drawsHeldInMeasure_ is noted inside the measuring step, and the next check is made after the
    // return. Together they show that the batch is opened and closed again within execMeasure, on
    // the aborted pass too.
    EXPECT_TRUE(s.app->drawsHeldInMeasure_) << abort;
    EXPECT_FALSE(D2PlotVw::batchOpen()) << abort;
    EXPECT_EQ(l->heardOf("doReports"), abort == 0);
    // On the good pass this was sampled during doReports. On the aborted pass no such notice comes
    // and the field keeps its initial false.
    EXPECT_FALSE(l->drawsHeldInReports);
    s.app->removeDependent(l);
    l->free();
  }
}

// Both the user's abort and a failure raise the abort, so the message number tells them apart: 916
// gives the aborted ending, while 781 leaves the failure's own text standing.
TEST(AppMeasure, UserCommandsShowDoneOnlyWithoutAbort) {
  // The message line says a Measure is under way before the busy cursor, and then how it ended:
  // done, aborted by the user (" Processing aborted. " in the application), or a failure, whose
  // own message stays.
  struct Case {
    int32_t abort;
    int32_t message;
    const char* end;  // the message line's last words, none for a failure
  } const cases[] = {{0, 0, " Measure done. "}, {1, 916, " Measure aborted. "}, {1, 781, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    AppScope s;
    RecordingHost host;
    s.app->abortInMeasure_ = c.abort;
    s.app->errorReportMode(App::kReportLog);
    s.app->messageInMeasure_ = c.message;
    s.app->userMeasure();
    ASSERT_GE(host.calls.size(), 2u);
    // The first two calls are compared by position because their order matters: a busy cursor
    // pushed first would come up before the message line says what is going on.
    EXPECT_EQ(host.calls[0], "area: Measuring. ");
    EXPECT_EQ(host.calls[1], "push");
    EXPECT_EQ(host.has("show: Measure done. @0.5"), c.abort == 0);
    // Both endings are tried in each case, so a wrong extra ending is caught as well as a missing
    // one; for the failure neither may appear.
    for (const char* end : {" Measure done. ", " Measure aborted. "})
      EXPECT_EQ(host.has(std::string("area:") + end), c.end && std::string(c.end) == end) << end;
    EXPECT_TRUE(host.has("flush"));
  }
  AppScope s;
  RecordingHost host;
  s.app->userAnalyze();
  EXPECT_TRUE(host.has("show: Analyze done. @0.5"));
  // The startup settings are global. The old options are put back before the ASSERT below, since a
  // failed ASSERT leaves the test at once and would skip a later restore.
  uint32_t saved = startupSettings.diagnosticOptions;
  startupSettings.diagnosticOptions |= kDiagAnalysisTime;
  host.calls.clear();
  s.app->userAnalyze();
  startupSettings.diagnosticOptions = saved;
  ASSERT_EQ(host.calls.size(), 4u);
  // Finding the text at position 0 makes this a check of the beginning only, because the measured
  // time that follows differs from run to run.
  EXPECT_EQ(host.calls[3].rfind("confirm: Analysis time: ", 0), 0u) << host.calls[3];
}

// An application loaded by an earlier case of the process leaves the display open (its calibrator
// button opens it); the window layer starts from a closed one.
class AppCloseWindow : public layertest::LayerFixture {
 protected:
  void SetUp() override {
    if (gp_isInitialized()) gp_shutdown();
    LayerFixture::SetUp();
  }
};

TEST_F(AppCloseWindow, TheCloseWindowButtonClosesTheWindowItWasPressedIn) {
  AppScope s;
  auto* button = rt::make<ActPC>();
  button->identSTR("B_CLOSE_WIN");
  button->labelSTR("Close Window");
  // The button reaches the application through its client and selector, so a press performs
  // userCloseWindow there, with no direct call from the test.
  button->client(s.app);
  button->actionSelector(rt::sel<"userCloseWindow">);
  s.app->addActuator(button);
  CloseWindowScene scene(root, &made, button);
  scene.pressEverywhere([&](CloseWindowScene::Spot p) {
    // press() carries no position, so the mouse has to be put on the spot before the button is
    // pressed.
    screen.mouseMove(p.x, p.y);
    button->press();
  });
}

// The camera size change shows its box for as long as it works: up while the application's cells
// are reset, taken down when the change is over.
TEST_F(AppCloseWindow, TheCameraSizeBoxIsUpWhileTheChangeRuns) {
  AppScope s;
  RecordingHost host;
  std::string during = "<no box>";
  std::vector<std::string> callsDuring;
  // The hook runs in the middle of the size change, when the application clears its snaps. The
  // box's text and the host's calls are copied there, because the box is gone and "pop" has been
  // added by the time updateBecause returns.
  s.app->inSnapClearAll_ = [&] {
    if (MsgBox* box = layertest::shown_front<MsgBox>()) during = box->messageText();
    callsDuring = host.calls;
  };
  auto* cell = rt::make<NumPC>();
  cell->identSTR("P_CAMERA_SIZE_Y");
  cell->number(480);
  // Both settings are needed for a reaction: the cell updates switched on, and camera context 0,
  // in which the user's size cells count. With context 2 the same change is ignored.
  s.app->cellUpdatesEnabled(1)->cameraContext(0);
  s.app->updateBecause(cell, rt::intern("changed"));
  EXPECT_EQ(s.app->sent, std::vector<std::string>{"snapClearAll"});
  EXPECT_EQ(during, " Changing camera size. ");
  EXPECT_EQ(layertest::shown_front<MsgBox>(), nullptr) << "the box is taken down after the change";
  EXPECT_EQ(callsDuring, std::vector<std::string>{"push"}) << "the busy cursor is on while it works";
  EXPECT_EQ(host.calls, (std::vector<std::string>{"push", "pop"}));
  // The cell was handed over as a sender and not added to the application, so it is freed here.
  cell->free();
}

TEST(AppAutoSave, EveryReasonFailsTheSameWay) {
  TempDir dir;
  // An ordinary file takes the name "plain", so the directory "plain/sub" cannot be made below it;
  // this brings about the failure without touching any permissions.
  TempDir::write(dir / "plain", "x");
  struct Case {
    const char* name;
    std::function<void(TestApp*)> setup;
    std::string reason;  // empty: saved
  } cases[] = {
      {"no data", [](TestApp* a) { a->markDataValid(0); }, " There is no data to save. "},
      {"dir not evaluated", [](TestApp* a) { a->saveDir->reset(); },
       " Error evaluating the Auto Save Data Dir control value. \n The control has no value. "},
      {"file not evaluated", [](TestApp* a) { a->saveFile->reset(); },
       " Error evaluating the Auto Save Data File control value. \n The control has no value. "},
      {"dir not made", [&](TestApp* a) { a->saveDir->valueDescr((dir / "plain/sub").c_str()); },
       " Unable to create auto save data directory \n \"" + (dir / "plain/sub") + "\" "},
      {"even sag width", [](TestApp* a) { a->saveType->selectionKey(18); a->sagWidth->number(4); },
       " Auto Save Data Sag Width must be an odd number."},
      {"sag wider than data", [](TestApp* a) { a->saveType->selectionKey(18); a->sagWidth->number(9); },
       " Auto Save Data Sag Width must be less than width of data."},
      {"saved", [&](TestApp* a) { a->saveDir->valueDescr((dir.path() + "\\out").c_str()); }, ""},
  };
  for (const Case& c : cases) {
    AppScope s;
    RecordingHost host;
    TestApp* a = s.app;
    // The data are 7 wide. A sag width of 4 is refused as even, while 9 passes the odd check and
    // fails only against the 7, so each of the two cases meets its own message.
    a->setDataSize(7);
    a->saveDir->valueDescr((dir / "out").c_str());
    a->saveFile->valueDescr("run 1?.dat");
    // The case's setup comes after the good values, so it spoils one thing and the rest would
    // save; the reason given then has to be the one the case is about.
    c.setup(a);
    a->errorReportMode(0)->autoSaveData();
    if (c.reason.empty()) {
      EXPECT_EQ(userAbortFlag, 0) << a->errorMessageSTR();
      struct stat st {};
      EXPECT_EQ(stat((dir / "out/run 1_.dat").c_str(), &st), 0) << "a character a file name cannot hold becomes _";
      // This case gave its directory as "\\out" with a backslash, yet the attribute shows it with
      // a slash: the path is brought to the system's form before it is used and recorded.
      EXPECT_STREQ(a->dirAttr->value_.text(), (dir / "out").c_str());
      EXPECT_STREQ(a->fileAttr->value_.text(), "run 1_.dat");
      EXPECT_TRUE(host.has("show: Saving data file \"run 1_.dat\" to directory \n \"" + (dir / "out") + "\" @0.0"));
    } else {
      // The number is -1 because the message is a composed text, the common heading followed by
      // the reason, and not an entry of the message table.
      EXPECT_EQ(a->errorNum(), -1) << c.name;
      EXPECT_EQ(userAbortFlag, 1) << c.name;
      EXPECT_EQ(std::string(a->errorMessageSTR()), " Auto save data failed. \n" + c.reason) << c.name;
      EXPECT_EQ(a->dirAttr->dataValid(), 0) << c.name << ": the attributes were reset first";
    }
  }
}

// A remote client's script saves automatically only below its session's data directory: a
// directory elsewhere is refused before it is made, one to be made below the data directory is
// made and written.
TEST(AppAutoSave, ARestrictedSessionsScriptSavesOnlyBelowItsDataDirectory) {
  TempDir dir;
  const std::string data = dir / "data", outside = dir / "outside";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  // The handler at 9000 prints the error text, so what the session printed tells the outcome:
  // nothing after a save, the refusal otherwise.
  TempDir::write(dir / "data/save.scr", "5 on error gosub 9000\n10 autosavedata()\n8990 end\n9000 print errm$\n9010 error return\n");
  bi_host host{};
  // This entry leads the script's application functions, such as autosavedata(), to the App that
  // the session is started with.
  host.app_call = &app_script_call;
  bi_set_host(&host);
  const struct {
    std::string dir;
    std::string refused;  // empty: saved
  } cases[] = {
      {outside, " Writing to '" + outside + "' is not allowed in this session. "},
      {data, ""},
      {data + "/made", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    AppScope s;
    // Giving the data a size also makes them valid; without this, autosavedata() would stop at "
    // There is no data to save. " and the directory would not matter.
    s.app->setDataSize(7);
    s.app->saveDir->valueDescr(c.dir.c_str());
    s.app->saveFile->valueDescr("run.dat");
    char printed[512] = {};
    bi_value stop{};
    // The result is 0 in the refused case too, because the script catches the error itself and
    // ends in order. The refusal has to be looked for in the printed text.
    EXPECT_EQ(bi_run_restricted_session(s.app, (dir / "data/save.scr").c_str(), 1, data.c_str(), printed, &stop), 0);
    struct stat st {};
    if (c.refused.empty()) {
      EXPECT_STREQ(printed, "");
      EXPECT_EQ(stat((c.dir + "/run.dat").c_str(), &st), 0);
    } else {
      EXPECT_NE(std::string(printed).find(c.refused), std::string::npos) << printed;
      // Looking for the directory itself, and not for the file, shows that the refusal came before
      // anything was made on disk.
      EXPECT_NE(stat(c.dir.c_str(), &st), 0) << "the directory was made";
    }
    // A failed save leaves the global abort flag up, so it is lowered before the next directory is
    // tried.
    userAbortFlag = 0;
  }
  // host is a local of this test, so the interpreter has to let go of its address before the test
  // returns.
  bi_set_host(nullptr);
}

TEST(AppAutoSave, SagWidthEqualToTheDataWidthPassesTheCheck) {
  TempDir dir;
  AppScope s;
  s.app->setDataSize(7);
  s.app->saveDir->valueDescr(dir.path().c_str());
  s.app->saveFile->valueDescr("sag.zxg");
  s.app->saveType->selectionKey(18);
  // Here 7 is odd and exactly as wide as the data, so the limit is inclusive, although the message
  // says "less than". Only that message is ruled out; the save may end in any other way.
  s.app->sagWidth->number(7);
  s.app->errorReportMode(0)->autoSaveData();
  EXPECT_EQ(std::string(s.app->errorMessageSTR()).find("must be less than"), std::string::npos);
}

// A reaction needs the aspect "changed", the switch on and, for most cells, a valid sender;
// P_FOCUS_LOCK is the exception and reacts while invalid. The two camera size cells depend on the
// camera context as well: 0 reacts and 2 does not.
TEST(AppChanges, ReactionsAreGatedBySwitchValidityAndAspect) {
  struct Case {
    const char* name;
    const char* ident;
    bool valid;
    int32_t enabled, cameraContext;
    const char* aspect;
    std::vector<std::string> sent;
    const char* hostCall;
  } cases[] = {
      {"shutter", "P_SHUTTER_SPEED", true, 1, 0, "changed",
       {"setShutterSpeed", "saveShutterSpeed", "checkSubNyquistSettings"}, "error-show: Too slow. @2.0"},
      {"switched off", "P_SHUTTER_SPEED", true, 0, 0, "changed", {}, nullptr},
      {"invalid sender", "P_SHUTTER_SPEED", false, 1, 0, "changed", {}, nullptr},
      {"other aspect", "P_SHUTTER_SPEED", true, 1, 0, "value", {}, nullptr},
      {"focus lock while invalid", "P_FOCUS_LOCK", false, 1, 0, "changed", {"setFocusLock"}, nullptr},
      {"acquisition mode", "P_ACQUISITION_MODE", true, 1, 0, "changed",
       {"setAcquireMode", "saveAcquireMode", "resizeFbmatStream"}, nullptr},
      {"acquisition mode while invalid", "P_ACQUISITION_MODE", false, 1, 0, "changed", {}, nullptr},
      {"acquisition mode switched off", "P_ACQUISITION_MODE", true, 0, 0, "changed", {}, nullptr},
      {"scan type: only what the application has", "P_SCAN_TYPE", true, 1, 0, "changed",
       {"checkSubNyquistSettings"}, nullptr},
      {"camera size with user cells", "P_CAMERA_SIZE_X", true, 1, 0, "changed", {"snapClearAll"}, "push"},
      {"camera size with the instrument's", "P_CAMERA_SIZE_Y", true, 1, 2, "changed", {}, nullptr},
  };
  for (const Case& c : cases) {
    AppScope s;
    RecordingHost host;
    auto* cell = rt::make<NumPC>();
    cell->identSTR(c.ident);
    // A NumPC that has been given no number stays invalid, which is how the rows for an invalid
    // sender come about.
    if (c.valid) cell->number(1);
    s.app->cellUpdatesEnabled(c.enabled)->cameraContext(c.cameraContext);
    s.app->updateBecause(cell, rt::intern(c.aspect));
    // The whole list is compared, so the order counts too: the shutter speed is set, then saved,
    // then checked against the sub-Nyquist settings.
    EXPECT_EQ(s.app->sent, c.sent) << c.name;
    if (c.hostCall) { EXPECT_TRUE(host.has(c.hostCall)) << c.name; }
    cell->free();
  }
  {
    // A camera mode changed into a mismatch says so as the cell changes do.
    AppScope s;
    RecordingHost host;
    s.app->changeCameraMode();
    EXPECT_TRUE(host.has("error-show: Too slow. @2.0"));
  }
  AppScope s;
  auto* l = rt::make<Listener>();
  s.app->addDependent(l);
  // These two cells lead to notices for the dependents and not to operations of the application.
  // The two changes together give three notices, in the order compared below.
  for (const char* ident : {"P_STEP_TRIM", "P_PHASE_CORRECTION"}) {
    auto* cell = rt::make<NumPC>();
    cell->identSTR(ident);
    cell->number(1);
    s.app->updateBecause(cell, rt::sel<"changed">);
    cell->free();
  }
  EXPECT_EQ(l->heard, (std::vector<std::string>{"stepTrim", "testRegionOffset", "refRegionOffset"}));
  s.app->removeDependent(l);
  l->free();
}

TEST(AppNotices, RequestsChangeNothingAndNoticesReachTheWindow) {
  AppScope s;
  s.app->perform(rt::sel<"requestData">);
  EXPECT_EQ(s.app->plainAttr->dataValid(), 1) << "a request does not recompute the application";
  EXPECT_EQ(s.app->configClass(), rt::class_named("AppVwCfg"));
  auto* l = rt::make<Listener>();
  s.app->addDependent(l);
  const std::vector<std::string> notices{"openMaskEditor",      "closeMaskEditor",     "openCalibrator",
                                         "closeCalibrator",     "openSCPatternEditor", "closeSCPatternEditor"};
  // Performing one of these operations sends the dependents a notice of the same name, so the list
  // heard has to equal the list performed, order included.
  for (const std::string& n : notices) s.app->perform(rt::intern(n));
  EXPECT_EQ(l->heard, notices);
  int32_t event[4] = {22, 0, 0, 0};
  EXPECT_EQ(s.app->perform(rt::sel<"processInstrumentEvent:">, rt::Value::record(event, 0)).integer(), 0);
  s.app->removeDependent(l);
  l->free();
}

TEST(AppVideoMonitor, MasksSwitchAndContextGateTheNotices) {
  AppScope s;
  EXPECT_EQ(s.app->videoMonitorMasks(), 0) << "no switch, no masks";
  auto* masks = rt::make<BoolPC>();
  masks->identSTR("P_SHOW_MASKS");
  masks->labelSTR("Show Masks:");
  masks->state(1);
  s.app->addParam(masks);
  EXPECT_EQ(s.app->videoMonitorMasks(), 1);
  auto* l = rt::make<Listener>();
  s.app->addDependent(l);
  // The first call is made before vmContext_ is set and the second after it. A single notice in
  // the list therefore proves that the first call was silent.
  s.app->resultsToVideoMonitor();
  s.app->vmContext_ = 1;
  s.app->resultsToVideoMonitor();
  EXPECT_EQ(l->heard, std::vector<std::string>{"resultsToVideoMonitor"}) << "only in video-monitor context";
  s.app->removeDependent(l);
  l->free();
}

namespace {

// A data cell that counts the requests it hears and has the validity it is given.
class RequestedCell : public DataCell {
  TS_OBJECT(RequestedCell)
 public:
  RequestedCell* requestData() override {
    // The request is counted and nothing is computed, so the validity stays what the test gave it.
    ++requests;
    return this;
  }
  // Lets a test switch the validity by hand without any data behind it.
  RequestedCell* valid(int32_t v) {
    setDataValid(v);
    return this;
  }
  int32_t requests = 0;
};

}  // namespace

TS_CLASS(RequestedCell, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("requestData", requestData));

TEST(AppAccessors, EveryAccessorWithAndWithoutItsCells) {
  // What an accessor answers: nothing (with a log line naming it when the cell or record comes
  // later), an empty map record of its own, another record, the application, a cell, a number.
  enum Want { kNil, kMissing, kMap, kRecord, kSelf, kCell, kNumber };
  struct Row {
    // "bare" is the answer of a fresh application, "full" the answer after its cells, values and
    // editors have been supplied. The operations are performed by name, so one table serves both
    // passes.
    const char* op;
    Want bare, full;
  };
  const Row rows[] = {
      {"modMatPtr", kMap, kMap},
      {"stdDevMatPtr", kMap, kMap},
      {"rampCalMatPtr", kMap, kMap},
      {"rampSlopeMatPtr", kMap, kMap},
      {"peakFrameMatPtr", kMap, kMap},
      {"filmThicknessPtr", kMap, kMap},
      {"bottomSurfacePtr", kMap, kMap},
      {"datamatPtr", kMap, kMap},
      {"cnmatPtr", kMap, kMap},
      {"filmThicknessWindowInfoPtr", kRecord, kRecord},
      {"filmBottomSurfWindowInfoPtr", kRecord, kRecord},
      {"peakvalInfoPtr", kRecord, kRecord},
      {"dfattrPtr", kRecord, kRecord},
      {"acmatPtr", kRecord, kRecord},
      {"getDfAttrPtrArrayAddr", kRecord, kRecord},
      {"cameraParamsPtr", kRecord, kRecord},
      {"appFeaturesPtr", kRecord, kRecord},
      {"acqParmsPtr", kMissing, kMissing},
      {"fringeDataCell", kCell, kCell},
      {"phaseDataCell", kNil, kSelf},
      {"intensDataCell", kMissing, kCell},
      {"processDC", kMissing, kCell},
      {"masterAngleUnitSystemPC", kNil, kCell},
      {"masterLinearUnitSystemPC", kNil, kCell},
      {"calibrator", kNil, kCell},
      {"maskEditor", kNil, kCell},
      {"scPatternEditor", kNil, kCell},
      {"datasets", kCell, kCell},
      {"videoMonitorMarkers", kCell, kCell},
      {"lateralRes", kNumber, kNumber},
      {"dataLateralRes", kNumber, kNumber},
      {"removeFringes", kNumber, kNumber},
      {"dataValid", kNumber, kNumber},
      {"acDataValid", kNumber, kNumber},
  };
  // The missing intensity cell is logged for diagnosis alone: with the diagnostics on here.
  const int32_t diagnostics = startupSettings.diagnosticsEnabled;
  startupSettings.diagnosticsEnabled = 1;
  for (bool full : {false, true}) {
    AppScope s;
    TestApp* a = s.app;
    auto* intens = rt::make<RequestedCell>();
    auto* process = rt::make<RequestedCell>();
    auto* angle = rt::make<BoolPC>();
    auto* linear = rt::make<BoolPC>();
    // The collection keeps the three editor cells within the test's reach: the application is
    // merely pointed at them, and they are freed one by one at the end of the pass.
    auto* editors = rt::make<rt::OrdCltn>();
    if (full) {
      angle->identSTR("P_AN_UNIT_SYS");
      linear->identSTR("P_LN_UNIT_SYS");
      a->addParam(angle);
      a->addParam(linear);
      intens->valid(1);
      a->intensDC(intens)->processDC(process)->lateralRes(1.25e-6)->removeFringes(1)->markDataValid(1);
      a->acDataValid(1);
      for (int i = 0; i < 3; ++i) editors->add(rt::make<RequestedCell>());
      a->instrumentParts(editors->at(0), editors->at(1), editors->at(2), nullptr, nullptr);
    }
    std::vector<const void*> maps;
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.op) + (full ? " with its cells" : " alone"));
      // The capture is new for each row, so a log line belongs to the accessor just performed. The
      // accessor must be named in it exactly when kMissing is expected, which also catches a
      // needless line from the others.
      CapturePrintf log;
      rt::Value v = a->perform(rt::intern(r.op));
      const Want want = full ? r.full : r.bare;
      EXPECT_EQ(log.text().find(r.op) != std::string::npos, want == kMissing) << log.text();
      switch (want) {
        case kNil:
        // An accessor may answer with a nil value or with one that holds a null pointer; both
        // count as nothing.
        case kMissing: EXPECT_TRUE(v.isNil() || (v.obj() == nullptr && v.ptr() == nullptr)); break;
        case kMap: {
          const auto* m = static_cast<const datamat*>(v.ptr());
          ASSERT_NE(m, nullptr);
          EXPECT_EQ(m->matrix, nullptr) << "empty until such data exist";
          // A map's record must not have turned up before, except for cnmatPtr, which has to
          // repeat one of the records already seen. Its row must therefore stay behind the row of
          // the map it shares.
          EXPECT_EQ(std::count(maps.begin(), maps.end(), m), std::string(r.op) == "cnmatPtr" ? 1 : 0)
              << "each map is a record of its own";
          maps.push_back(m);
          break;
        }
        case kRecord: EXPECT_NE(v.ptr(), nullptr); break;
        case kSelf: EXPECT_EQ(v.obj(), a); break;
        case kCell: EXPECT_NE(v.obj(), nullptr); break;
        case kNumber: EXPECT_FALSE(v.isNil()); break;
      }
    }
    // The answers themselves.
    EXPECT_EQ(a->intensDataCell(), full ? intens : nullptr);
    // One request comes from the table's perform and one from the direct call just above, hence 1
    // + 1. In the bare pass the cell was not given to the application and hears nothing.
    EXPECT_EQ(intens->requests, full ? 1 + 1 : 0) << "the intensity cell is asked for its data first";
    intens->valid(0);
    EXPECT_EQ(a->intensDataCell(), nullptr) << "an intensity cell without valid data is not answered";
    EXPECT_EQ(a->processDC(), full ? process : nullptr);
    EXPECT_EQ(a->masterAngleUnitSystemPC(), full ? angle : nullptr);
    EXPECT_EQ(a->masterLinearUnitSystemPC(), full ? linear : nullptr);
    EXPECT_EQ(a->lateralRes(), full ? 1.25e-6 : 0.0);
    EXPECT_EQ(a->removeFringes(), full ? 1 : 0);
    EXPECT_TRUE(a->fringeDataCell()->isKindOf(rt::class_named("FrMatDC")));
    EXPECT_EQ(a->fringeDataCell()->masterModel(), a);
    ASSERT_GE(a->datasets()->size(), 1u);
    EXPECT_EQ(a->datasets()->at(0), a) << "the application is its own first data set";
    auto** attrs = static_cast<dfAttr**>(a->measurement().getDfAttrPtrArrayAddr());
    // Entry 0 is the same record that dfattrPtr answers, in line with slot 0 being the
    // application's own; the entries of the other slots are present too and differ from their
    // neighbours.
    EXPECT_EQ(attrs[0], a->dfattrPtr());
    for (int i = 1; i < App::kSlots; ++i) EXPECT_TRUE(attrs[i] && attrs[i] != attrs[i - 1]) << i;
    // The default camera: 320 x 240 pixels of 22 micrometres, square.
    const auto* cam = static_cast<const cameraParams*>(a->cameraState().cameraParamsPtr());
    EXPECT_FLOAT_EQ(cam->pixelWidth, 2.2e-5f);
    EXPECT_FLOAT_EQ(cam->pixelHeight, 2.2e-5f);
    EXPECT_EQ(cam->width, 320);
    EXPECT_EQ(cam->height, 240);
    EXPECT_EQ(a->cameraCoordExtent(), (320u << 16) | 240u);
    // The base application's features record is all clear and is its class's.
    const auto* f = static_cast<const int32_t*>(a->perform(rt::sel<"appFeaturesPtr">).ptr());
    // The record is read as 40 integers, and the count of zeros has to be 40.
    EXPECT_EQ(std::count(f, f + 40, 0), 40);
    EXPECT_EQ(static_cast<const void*>(f), rt::class_named("App")->perform(rt::sel<"appFeaturesPtr">).ptr());
    // The application is made to forget these cells before they are freed; it lives on to the end
    // of the pass and would otherwise keep pointers to freed objects.
    a->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    a->intensDC(nullptr)->processDC(nullptr);
    for (uint32_t i = 0; i < editors->size(); ++i) editors->at(int(i))->free();
    editors->free();
    intens->free();
    process->free();
    // In the full pass addParam handed these two cells to the application, so freeing them here as
    // well would free them twice. In the bare pass they still belong to the test.
    if (!full) {
      angle->free();
      linear->free();
    }
  }
  startupSettings.diagnosticsEnabled = 0;
  {
    // With the diagnostics off the answer is the same null, but no line is logged.
    AppScope s;
    CapturePrintf quiet;
    EXPECT_EQ(s.app->intensDataCell(), nullptr);
    EXPECT_EQ(quiet.text().find("intensDataCell"), std::string::npos) << quiet.text();
  }
  // The setting found at the start is put back, as it is shared by the whole process.
  startupSettings.diagnosticsEnabled = diagnostics;
}

// A run is counted when it has been completed: an abort in the second of five runs has measured
// twice but leaves the count at 1, and a script that fails at once leaves it at 0. An operation of
// kSeqNone still counts up to its limit.
TEST(AppAutoSeq, RunsCountsSavesAndStops) {
  TempDir dir;
  struct Case {
    const char* name;
    int32_t op, maxCount, save, abortAt, scriptAnswer;
    int32_t measures, scripts, finalCount;
    bool aborted;
  } cases[] = {
      {"three measurements", App::kSeqMeasure, 3, 0, 0, 0, 3, 0, 3, false},
      {"no count, no run", App::kSeqMeasure, 0, 0, 0, 0, 0, 0, 0, false},
      {"abort in the second run", App::kSeqMeasure, 5, 0, 2, 0, 2, 0, 1, true},
      {"saved every run", App::kSeqMeasure, 2, 1, 0, 0, 2, 0, 2, false},
      {"scripts", App::kSeqRunScript, 2, 0, 0, 0, 0, 2, 2, false},
      {"a script that fails", App::kSeqRunScript, 4, 0, 0, 1, 0, 1, 0, true},
      {"nothing to do but count", App::kSeqNone, 2, 0, 0, 0, 0, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppScope s;
    RecordingHost host;
    host.scriptAnswer = c.scriptAnswer;
    TestApp* a = s.app;
    a->setDataSize(5);
    // Each case saves to a directory named after itself, so a run.dat found there cannot come from
    // an earlier case.
    a->saveDir->valueDescr((dir / c.name).c_str());
    a->saveFile->valueDescr("run.dat");
    auto* op = SelPC::withEntries("P_AUTO_SEQ_OP", "Auto Seq Operation:", {{0, "None"}, {1, "Measure"}, {2, "Run Script"}});
    op->selectionKey(c.op);
    auto* save = rt::make<BoolPC>();
    save->identSTR("P_AUTO_SAVE_DATA");
    save->state(c.save);
    auto* count = rt::make<NumPC>();
    count->identSTR("P_AUTO_SEQ_MAX_COUNT");
    count->number(c.maxCount);
    auto* delay = rt::make<NumPC>();
    delay->identSTR("P_AUTO_SEQ_DELAY");
    delay->number(2);
    auto* interval = rt::make<NumPC>();
    interval->identSTR("P_AUTO_SEQ_INTERVAL");
    interval->number(5);
    // A file name cell, as the application builds it: its shown value is quoted, the file is not.
    auto* script = static_cast<FNamePC*>(StrPC::newCapacity(FName1PC::staticClass(), 20));
    script->identSTR("P_AUTO_SEQ_SCRIPT_FILE");
    script->string("MyScript.scr");
    for (ParamCell* p : std::initializer_list<ParamCell*>{op, save, count, delay, interval, script}) a->autoSeq->addChild(p);
    auto* counted = rt::make<NumPC>();
    counted->identSTR("A_AUTO_SEQ_COUNT");
    // Starting from 99 shows that the sequence sets the count back: even the case without any run
    // has to end at 0.
    counted->number(99);
    a->addAttrib(counted);
    a->abortAtMeasure_ = c.abortAt;
    a->markDataValid(1);
    a->errorReportMode(1);
    userAbortFlag = 1;  // a user command starts afresh
    a->userAutoSeq();

    EXPECT_EQ(std::count(a->sent.begin(), a->sent.end(), "measure"), c.measures);
    int scripts = 0;
    // The comparison yields 1 or 0, so the sum is the number of calls that ran this script.
    for (const std::string& call : host.calls) scripts += call == "script:MyScript.scr@1";
    EXPECT_EQ(scripts, c.scripts);
    EXPECT_EQ(counted->number(), c.finalCount);
    EXPECT_EQ(userAbortFlag != 0, c.aborted) << "an abort stays for the caller to see";
    // The delay before the first run, the interval before each further one.
    std::vector<std::string> waits;
    for (const std::string& call : host.calls)
      if (call.rfind("wait:", 0) == 0) waits.push_back(call);
    // One wait is expected for each run begun, including the one that aborts: the abort in the
    // second run gives max(2, 0) = 2, the failing script max(0, 1) = 1. With kSeqNone neither
    // counter moves, so maxCount is taken for the runs that finish.
    const int32_t runs = c.maxCount == 0 ? 0 : c.aborted ? std::max(c.measures, c.scripts) : c.maxCount;
    // The lengths must agree before the loop indexes waits, so this check ends the test and does
    // not merely note the failure.
    ASSERT_EQ(int32_t(waits.size()), runs);
    for (int32_t i = 0; i < runs; ++i) EXPECT_EQ(waits[size_t(i)], i == 0 ? "wait:2.0" : "wait:5.0") << i;
    struct stat st {};
    EXPECT_EQ(stat((dir / c.name + "/run.dat").c_str(), &st) == 0, c.save != 0) << "saved only when asked";
    EXPECT_EQ(a->errorReportMode(), 1) << "the report mode comes back";
    EXPECT_EQ(a->autoSeqFlag(), 0);
    EXPECT_EQ(App::sequenceRunning, 0);
    EXPECT_EQ(host.has("push") && host.has("pop"), true);
  }
}

// The runs take the scan lengths of "Auto Seq Scan Lengths:" in turn, from the labels of
// "P_SCAN_LENGTH"; an entry that names none stops the sequence before its first run with the
// message.
TEST(AppAutoSeq, RunsStepThroughTheScanLengthsGiven) {
  // keys lists the selection in force at each measurement. A sequence longer than the list begins
  // it again: "100 50" with three runs gives 7, 3, 7.
  const struct Case {
    const char* name;
    const char* lengths;
    int32_t maxCount;
    std::vector<int32_t> keys;
    const char* message;
  } cases[] = {
      {"two lengths, two runs", "50 100", 2, {3, 7}, ""},
      {"the other way round, taken in turn", " 100  50 ", 3, {7, 3, 7}, ""},
      {"none given: the current one", "", 2, {5, 5}, ""},
      {"a word", "100 abc", 2, {}, " Invalid auto seq scan length. "},
      {"a length not offered", "75", 2, {}, " Invalid auto seq scan length. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppScope s;
    RecordingHost host;
    TestApp* a = s.app;
    auto* op = SelPC::withEntries("P_AUTO_SEQ_OP", "Auto Seq Operation:", {{1, "Measure"}});
    op->selectionKey(1);
    auto* count = rt::make<NumPC>();
    count->identSTR("P_AUTO_SEQ_MAX_COUNT");
    count->number(c.maxCount);
    auto* lengths = StrPC::newCapacity(StrPC::staticClass(), 60);
    lengths->identSTR("P_AUTO_SEQ_SCAN_LENGTHS");
    lengths->string(c.lengths);
    for (ParamCell* p : std::initializer_list<ParamCell*>{op, count, lengths}) a->autoSeq->addChild(p);
    // A given length is matched by the number in the label and not by the key: 50 finds key 3 and
    // 100 finds key 7, while 75 stands in no label. The blanks in front of the numbers must not
    // disturb this.
    auto* length = SelPC::withEntries("P_SCAN_LENGTH", "Scan Length:",
                                      {{3, "   50 um bipolar (2 sec) "}, {5, "   60 um bipolar (2 sec) "}, {7, "  100 um bipolar (4 sec) "}});
    // Key 5 is the current selection and no case names its length, so 5, 5 can only mean that an
    // empty list left the selection alone.
    length->selectionKey(5);
    a->addParam(length);
    a->errorReportMode(1);
    a->userAutoSeq();
    // For the two invalid lists this has to be empty. "100 abc" begins with a good length, so the
    // whole list must be checked before the first run starts.
    EXPECT_EQ(a->scanLengthsInMeasure_, c.keys);
    if (*c.message) {
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_STREQ(a->errorMessage() ? a->errorMessage()->str() : "", c.message);
    } else {
      EXPECT_EQ(userAbortFlag, 0);
    }
    // The invalid lists leave the abort flag up; it is global, so it is lowered before the next
    // case and for the tests that follow.
    userAbortFlag = 0;
  }
}

TEST(AppAutoSeq, FlagsAndModeHoldWhileItRuns) {
  AppScope s;
  RecordingHost host;
  TestApp* a = s.app;
  {
    CapturePrintf log;
    // The sequence menu has no operation or count cell yet. The command then logs a line with its
    // own name and returns before any message, busy cursor or wait reaches the host.
    a->userAutoSeq();
    EXPECT_NE(log.text().find("userAutoSeq"), std::string::npos) << "without its menu it says why";
    EXPECT_TRUE(host.calls.empty());
  }
  auto* op = SelPC::withEntries("P_AUTO_SEQ_OP", "Auto Seq Operation:", {{1, "Measure"}});
  op->selectionKey(1);
  auto* count = rt::make<NumPC>();
  count->identSTR("P_AUTO_SEQ_MAX_COUNT");
  // One run is enough, since the state is noted while it measures; the checks after the return
  // then show all three values set back.
  count->number(1);
  a->autoSeq->addChild(op);
  a->autoSeq->addChild(count);
  a->errorReportMode(1);
  a->userAutoSeq();
  // autoSeqFlag, the report mode and the process-wide sequence flag while the run measured.
  EXPECT_EQ(a->stateInMeasure_, (std::vector<int32_t>{1, App::kSeqReportMode, 1}));
  EXPECT_EQ(a->errorReportMode(), 1);
  EXPECT_EQ(a->autoSeqFlag(), 0);
  EXPECT_EQ(App::sequenceRunning, 0);
}
