// A small application for the application tests, rooted at "APP" ("Test App"):
//   P_COMMENT "Comment:"                 text
//   P_GAIN "Gain:"                       number
//   P_MODE "Mode:"                       selection (1 "Fast", 2 "Slow")
//   P_SECRET "Secret:"                   number that refuses values filed in
//   P_AUTO_SEQ "Auto Sequence"           text, with "Auto Save Data Dir:", "Auto Save Data File:"
//                                        (text) and "Auto Save Data Sag Width:" (number)
//   P_AUTO_SAVE_DATA_TYPE "Auto Save Data Type:"  selection (2 "Data", 18 "Sag")
//   P_SERIAL "Part Ser Num:", P_FILE_NUM "File Number:"   counters
//   A_AUTO_SAVE_DATA_DIR, A_AUTO_SAVE_DATA_FILE, A_CONTEXT, A_STATIC, A_PLAIN, A_SETTINGS_FILE,
//                                        A_STATUS
//                                        text attributes
//   D_PV "PV" (result, menu key 3) with P_LIMIT "Limit:" (number)
//   D_SUB "Sub Set" (data set) with P_X "X:" (number)
// The application records the by-name operations it is sent, and the host what it was asked.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_host.h"
#include "model/cells/param_cell.h"
#include "runtime/str.h"

class NumPC;
class SelPC;

class TextPC : public ParamCell {
  TS_OBJECT(TextPC)
 public:
  TextPC() = default;
  explicit TextPC(rt::ArchiveInit a) : ParamCell(a) {}
  TextPC(const TextPC&) = default;
  rt::CharString* valueDescr() override { return dataValid() ? rt::make<rt::CharString>(value_.text()) : nullptr; }
  rt::CharString* valueDescr(const char* text) override;
  // "string:", as the program's text cells take their text.
  TextPC* string(const char* text);
  ParamCell* copyContentsFrom(ParamCell* other) override;
  using ParamCell::valueDescr;
  rt::Str value_;
  int32_t interactiveWhenSet_ = -1;
};

// A part serial number or a data-file number: mode 2 takes the value from the user before a
// measurement, mode 1 counts up after one.
class CounterPC : public ParamCell {
  TS_OBJECT(CounterPC)
 public:
  CounterPC() = default;
  explicit CounterPC(rt::ArchiveInit a) : ParamCell(a) {}
  CounterPC(const CounterPC&) = default;
  int32_t counterKind() const { return kind_; }
  int32_t counterMode() const { return mode_; }
  CounterPC* fromUser() {
    ++fromUser_;
    return this;
  }
  CounterPC* increment() {
    ++value_;
    return this;
  }
  int32_t kind_ = 1, mode_ = 1, value_ = 0, fromUser_ = 0;
};

class TestApp : public App {
  TS_OBJECT(TestApp)
 public:
  TestApp();
  TestApp(const TestApp&) = delete;

  int32_t videoMonitorContext() override { return vmContext_; }
  App* resetVideoMonitor() override;
  App* measure() override;
  App* analyze() override;
  TestApp* snapClearAll();
  TestApp* setFocusLock();
  TestApp* setShutterSpeed();
  TestApp* saveShutterSpeed();
  TestApp* setAcquireMode();
  TestApp* saveAcquireMode();
  TestApp* resizeFbmatStream();
  rt::CharString* checkSubNyquistSettings();

  TestApp* setDataSize(int16_t width);

  std::vector<std::string> sent;
  int32_t vmContext_ = 0;
  int32_t abortInMeasure_ = 0;
  int32_t messageInMeasure_ = 0;  // the message number the measurement ends with, when above 0
  int32_t abortAtMeasure_ = 0;
  std::vector<int32_t> stateInMeasure_;  // the measurement (1, 2, ...) that raises the abort flag
  std::vector<int32_t> scanLengthsInMeasure_;  // the key "P_SCAN_LENGTH" held in each, when it exists
  bool drawsHeldInMeasure_ = false;  // whether the profile plots' draws wait while it measures
  int32_t abortInReports_ = 0;
  std::function<void()> inSnapClearAll_;  // called while snapClearAll runs, when set

  TextPC* comment;
  NumPC* gain;
  SelPC* mode;
  NumPC* secret;
  TextPC* autoSeq;
  TextPC* saveDir;
  TextPC* saveFile;
  NumPC* sagWidth;
  SelPC* saveType;
  CounterPC* serial;
  CounterPC* fileNum;
  TextPC* dirAttr;
  TextPC* fileAttr;
  TextPC* contextAttr;
  TextPC* staticAttr;
  TextPC* plainAttr;
  TextPC* settingsAttr;
  TextPC* statusAttr;
  DataCell* pv;
  NumPC* limit;
  DataSet* sub;
  NumPC* x;
};

// Records what the application asks of its desktop.
class RecordingHost : public AppHost {
 public:
  RecordingHost() : previous_(set_app_host(this)) {}
  ~RecordingHost() override { set_app_host(previous_); }
  void messageArea(App*, const char* text) override { calls.push_back(std::string("area:") + text); }
  void confirmError(const char* text) override { calls.push_back(std::string("confirm:") + text); }
  void confirmWarning(const char* text) override { calls.push_back(std::string("warning:") + text); }
  void showFor(const char* text, double seconds) override {
    calls.push_back("show:" + std::string(text) + "@" + std::to_string(seconds).substr(0, 3));
  }
  void showErrorFor(const char* text, double seconds) override {
    calls.push_back("error-show:" + std::string(text) + "@" + std::to_string(seconds).substr(0, 3));
  }
  void pushBusy() override { calls.push_back("push"); }
  void popBusy() override { calls.push_back("pop"); }
  void flushEvents() override { calls.push_back("flush"); }
  void waitAbortable(double seconds) override { calls.push_back("wait:" + std::to_string(seconds).substr(0, 3)); }
  int runScript(App*, const char* path, int mode) override {
    calls.push_back("script:" + std::string(path) + "@" + std::to_string(mode));
    return scriptAnswer;
  }
  int scriptAnswer = 0;
  bool has(const std::string& call) const;
  std::vector<std::string> calls;

 private:
  AppHost* previous_;
};

// A fresh test application released at the end of the scope; the abort flag is cleared.
struct AppScope {
  AppScope();
  ~AppScope();
  AppScope(const AppScope&) = delete;
  AppScope& operator=(const AppScope&) = delete;
  TestApp* app;
};
