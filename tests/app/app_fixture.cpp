/*
 * Builds a small application with a fixed tree of parameters, attributes and result cells, and
 * logs the operations it is sent so tests can check their order. The constructor creates the cells
 * through the small helpers, gives them starting values and then hangs them on the application.
 * Each overridden or by-name operation appends its own name to `sent`; `measure` also samples the
 * surrounding state and can end in an abort or a message, depending on the knobs a test sets
 * beforehand. `AppScope` ties the application's lifetime and the global abort flag to one test
 * scope.
 */
#include "app_fixture.h"

#include <algorithm>

#include "core/record_alloc.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/plots/profile_plot_vw.h"

TS_CLASS(TextPC, ParamCell, TS_PARAMCELL_DESC "*", rt::Archivable::yes, TS_FIELDS(value_), TS_OP("string:", string));
TS_CLASS(CounterPC, ParamCell, TS_PARAMCELL_DESC "iiii", rt::Archivable::yes, TS_FIELDS(kind_, mode_, value_, fromUser_),
         TS_OP("counterKind", counterKind), TS_OP("counterMode", counterMode), TS_OP("fromUser", fromUser),
         TS_OP("increment", increment));
TS_CLASS(TestApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("snapClearAll", snapClearAll), TS_OP("setFocusLock", setFocusLock),
         TS_OP("setShutterSpeed", setShutterSpeed), TS_OP("saveShutterSpeed", saveShutterSpeed),
         TS_OP("checkSubNyquistSettings", checkSubNyquistSettings), TS_OP("setAcquireMode", setAcquireMode),
         TS_OP("saveAcquireMode", saveAcquireMode), TS_OP("resizeFbmatStream", resizeFbmatStream));

// Null text is stored as "", and the cell still becomes valid. The value and the valid mark are
// set before `changed()`, so whatever that triggers finds the new state. `interactiveWhenSet_`
// keeps the global `interactiveMode` as it was at this call.
rt::CharString* TextPC::valueDescr(const char* text) {
  value_.assign(text ? text : "");
  interactiveWhenSet_ = interactiveMode;
  setValid(1);
  changed();
  return nullptr;
}

TextPC* TextPC::string(const char* text) {
  valueDescr(text);
  return this;
}

// Copying goes through `valueDescr`, so the target becomes valid and samples `interactiveMode`
// anew. A null source or a cell of another class leaves the target as it was.
ParamCell* TextPC::copyContentsFrom(ParamCell* other) {
  if (other && other->is<TextPC>()) valueDescr(static_cast<TextPC*>(other)->value_.text());
  return this;
}

namespace {

// Returns the concrete type, so callers can keep a `NumPC*` or `CounterPC*` without a cast.
template <class T>
T* named(T* cell, const char* ident, const char* label) {
  cell->identSTR(ident);
  cell->labelSTR(label);
  return cell;
}

TextPC* text(const char* ident, const char* label) { return named(rt::make<TextPC>(), ident, label); }

NumPC* number(const char* ident, const char* label, double v) {
  NumPC* n = named(rt::make<NumPC>(), ident, label);
  n->number(v);
  return n;
}

}  // namespace

TestApp::TestApp() {
  labelSTR("Test App");
  comment = text("P_COMMENT", "Comment:");
  comment->valueDescr("first");
  gain = number("P_GAIN", "Gain:", 1.5);
  mode = SelPC::withEntries("P_MODE", "Mode:", {{1, "Fast"}, {2, "Slow"}});
  mode->selectionKey(1);
  secret = number("P_SECRET", "Secret:", 7);
  secret->dataInvalidWhenFiledIn(1);
  autoSeq = text("P_AUTO_SEQ", "Auto Sequence");
  saveDir = text("P_AUTO_SAVE_DATA_DIR", "Auto Save Data Dir:");
  saveFile = text("P_AUTO_SAVE_DATA_FILE", "Auto Save Data File:");
  sagWidth = number("P_AUTO_SAVE_SAG_WIDTH", "Auto Save Data Sag Width:", 3);
  // These three hang below `autoSeq` and are left out of the `addParam` loop, so they are reached
  // through their parent.
  autoSeq->addChild(saveDir);
  autoSeq->addChild(saveFile);
  autoSeq->addChild(sagWidth);
  saveType = SelPC::withEntries("P_AUTO_SAVE_DATA_TYPE", "Auto Save Data Type:", {{2, "Data"}, {18, "Sag"}});
  saveType->selectionKey(2);
  serial = named(rt::make<CounterPC>(), "P_SERIAL", "Part Ser Num:");
  fileNum = named(rt::make<CounterPC>(), "P_FILE_NUM", "File Number:");
  fileNum->kind_ = 2;
  // The element type is spelled out because the pointers have different classes and the list's
  // type could not be deduced.
  for (ParamCell* p : std::initializer_list<ParamCell*>{comment, gain, mode, secret, autoSeq, saveType, serial, fileNum})
    addParam(p);

  dirAttr = text("A_AUTO_SAVE_DATA_DIR", "Auto Save Dir");
  fileAttr = text("A_AUTO_SAVE_DATA_FILE", "Auto Save File");
  contextAttr = text("A_CONTEXT", "Context");
  staticAttr = text("A_STATIC", "Static");
  plainAttr = text("A_PLAIN", "Plain");
  settingsAttr = text("A_SETTINGS_FILE", "Settings File:");
  statusAttr = text("A_STATUS", "Status:");
  for (TextPC* a : {dirAttr, fileAttr, contextAttr, staticAttr, plainAttr, settingsAttr, statusAttr}) {
    a->valueDescr("set");
    addAttrib(a);
  }
  // Two attributes are also registered in a further collection, one as context and one as static;
  // `plainAttr` is in neither and gives tests the ordinary case.
  contextAttributes()->add(contextAttr);
  addStaticAttributesToCltn(staticAttr);

  pv = DataCell::masterModelNew(DataCell::staticClass(), this);
  pv->identSTR("D_PV");
  pv->labelSTR("PV");
  pv->menuKey(3);
  limit = number("P_LIMIT", "Limit:", 0.25);
  pv->addParam(limit);
  addChild(pv);
  sub = static_cast<DataSet*>(DataCell::masterModelNew(DataSet::staticClass(), this));
  sub->identSTR("D_SUB");
  sub->labelSTR("Sub Set");
  x = number("P_X", "X:", 4);
  sub->addParam(x);
  addChild(sub);
}

App* TestApp::resetVideoMonitor() {
  sent.push_back("resetVideoMonitor");
  return this;
}

App* TestApp::measure() {
  sent.push_back("measure");
  // Assigned, not appended, so it holds the latest measurement only, whereas the scan lengths
  // below accumulate over measurements.
  stateInMeasure_ = {autoSeqFlag(), errorReportMode(), App::sequenceRunning};
  if (ParamCell* length = valueCellWithIdent("P_SCAN_LENGTH"))
    scanLengthsInMeasure_.push_back(int32_t(length->perform(rt::sel<"selectionKey">).integer()));
  drawsHeldInMeasure_ = D2PlotVw::batchOpen();
  // The state above is sampled before the flag is raised. `sent` already holds this call, so with
  // `abortAtMeasure_` at 2 the second measurement counts 2 and aborts; the default 0 never
  // matches, as the count is at least 1.
  if (abortInMeasure_ || std::count(sent.begin(), sent.end(), "measure") == abortAtMeasure_) userAbortFlag = 1;
  if (messageInMeasure_ > 0) errorNum(messageInMeasure_);
  return this;
}

App* TestApp::analyze() {
  sent.push_back("analyze");
  return this;
}

TestApp* TestApp::snapClearAll() {
  sent.push_back("snapClearAll");
  // The hook runs after the name is logged, so it already finds "snapClearAll" in `sent`.
  if (inSnapClearAll_) inSnapClearAll_();
  return this;
}
TestApp* TestApp::setFocusLock() {
  sent.push_back("setFocusLock");
  return this;
}
TestApp* TestApp::setShutterSpeed() {
  sent.push_back("setShutterSpeed");
  return this;
}
TestApp* TestApp::saveShutterSpeed() {
  sent.push_back("saveShutterSpeed");
  return this;
}
TestApp* TestApp::setAcquireMode() {
  sent.push_back("setAcquireMode");
  return this;
}
TestApp* TestApp::saveAcquireMode() {
  sent.push_back("saveAcquireMode");
  return this;
}
TestApp* TestApp::resizeFbmatStream() {
  sent.push_back("resizeFbmatStream");
  return this;
}
rt::CharString* TestApp::checkSubNyquistSettings() {
  sent.push_back("checkSubNyquistSettings");
  return rt::make<rt::CharString>(" Too slow. ");
}

// A valid height map of the given width, one row high.
TestApp* TestApp::setDataSize(int16_t width) {
  datamat& m = map();
  // The old data are released before the window is replaced, and the new allocation follows the
  // new window.
  dm_free_data(&m);
  m.window = windowInfo{0, 0, width, 1};
  // Zero means the allocation succeeded; with one row, `width` elements fill the whole matrix.
  if (dm_alloc_data(&m) == 0) std::fill(m.matrix, m.matrix + width, 0);
  markDataValid(1);
  return this;
}

bool RecordingHost::has(const std::string& call) const {
  // Matches the whole entry, not a part of it. Seconds are logged as their first three characters,
  // so a wait of 0.5 is "wait:0.5" and one of 12.5 is "wait:12.".
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The flag is global, so it is cleared here and again after the release, keeping one test's abort
// from reaching the next.
AppScope::AppScope() : app(rt::make<TestApp>()) { userAbortFlag = 0; }
AppScope::~AppScope() {
  app->free();
  userAbortFlag = 0;
}
