/*
 * Builds the application tree that the cell tests run on and gives its test cells their behaviour.
 * The constructor wires parameters, attributes and results under one application, and the results
 * compute through process when their data is asked for. Each call to process goes into one log
 * shared by the results, and a failing one also raises the global userAbortFlag; the constructor
 * resets both, so a test should not keep two trees if it relies on the log of the first. The
 * listing tests read their output through take_lines, which also frees the list.
 */
#include "cell_tree_fixture.h"

#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(TextParam, ParamCell, TS_PARAMCELL_DESC "*", rt::Archivable::yes, TS_FIELDS(value_));
TS_CLASS(ButtonCell, ParamCell, TS_PARAMCELL_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(ResultCell, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("readOnly", readOnly));
TS_CLASS(MapSet, DataSet, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("datamatPtr", datamatPtr));
TS_CLASS(Watcher, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

const rt::Class* TextParam::configClass() { return rt::class_named("StrVwCfg"); }
const rt::Class* ButtonCell::configClass() { return rt::class_named("ActVwCfg"); }
// A test can set config_ to choose another view class; otherwise the number item is looked up by
// name.
const rt::Class* ResultCell::configClass() { return config_ ? config_ : rt::class_named("NumVwCfg"); }

std::vector<std::string>& ResultCell::log() {
  static std::vector<std::string> l;
  return l;
}

ResultCell* ResultCell::process() {
  log().push_back(identSTR());
  if (fail_) {
    // The message goes out before the result is marked invalid, and value_ keeps its former
    // number.
    if (masterModel()) masterModel()->perform(rt::sel<"errorMessageSTR:">, "Cannot compute\n this result. ");
    setDataValid(0);
    userAbortFlag = 1;
    return this;
  }
  double base = 0;
  // Only a source that is itself a result counts: without one the value is 1, and above a source
  // holding 1 it is 2.
  if (auto* src = dataSource() ? dataSource()->isKindOf(ResultCell::staticClass()) ? static_cast<ResultCell*>(dataSource()) : nullptr : nullptr)
    base = src->value_;
  value_ = base + 1;
  setDataValid(1);
  setDataStale(0);
  return this;
}

void ResultCell::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataCell::updateBecause(sender, aspect);
  // A result reads its source and its parameters: a change of either leaves it out of date.
  if (sender && (sender == dataSource() || sender->isKindOf(ParamCell::staticClass()))) dataStale(1);
}

namespace {
template <class T>
T* param(const char* ident, const char* label) {
  auto* p = rt::make<T>();
  p->identSTR(ident)->labelSTR(label);
  return p;
}
ResultCell* result(App* app, const char* ident, const char* label, int key) {
  auto* r = static_cast<ResultCell*>(ResultCell::masterModelNew(ResultCell::staticClass(), app));
  r->identSTR(ident)->labelSTR(label)->menuKey(key);
  return r;
}
}  // namespace

CellTree::CellTree() {
  ResultCell::log().clear();
  userAbortFlag = 0;
  app = rt::make<App>();
  app->labelSTR("Test App");
  files = rt::make<FileManager>();
  app->fileManager(files);
  comment = param<TextParam>("P_COMMENT", "Comment:");
  comment->valueDescr(" first part ");
  zAngles = param<TextParam>("P_Z", "Z Angles");
  zMin = param<TextParam>("P_Z_MIN", "Min");
  zMin->valueDescr("-5");
  zMax = param<TextParam>("P_Z_MAX", "Max");
  zMax->valueDescr("5");
  zAngles->addChild(zMin)->addChild(zMax);
  app->addParam(comment)->addParam(zAngles);
  measure = param<ButtonCell>("B_MEASURE", "Measure");
  app->addActuator(measure);
  misc = param<TextParam>("A_MISC", "Misc");
  time = param<TextParam>("A_TIME", "Time");
  time->valueDescr("12:00");
  misc->addChild(time);
  app->addAttrib(misc);

  pv = result(app, "D_PV", "PV: Value", 3);
  limit = param<TextParam>("P_LIMIT", "Limit");
  limit->valueDescr("2.5");
  pv->addParam(limit);
  detail = result(app, "D_PV_DETAIL", "Detail", 3);
  pv->addChild(detail);
  plot = result(app, "D_PLOT", "Profile Plot", 2);
  hidden = result(app, "D_HIDDEN", "Hidden", 0);
  sub = static_cast<MapSet*>(DataCell::masterModelNew(MapSet::staticClass(), app));
  sub->identSTR("D_SUB")->labelSTR("Sub Set");
  rms = result(app, "D_SUB_RMS", "RMS", 3);
  sub->addChild(rms);
  // Listings follow the order in which cells are added, so changing it here changes the expected
  // lines.
  app->addChild(pv)->addChild(plot)->addChild(hidden)->addChild(sub);
}

// The flag is lowered so that a failed result does not abort the next test. The file manager is
// freed last, after the application that was given it.
CellTree::~CellTree() {
  userAbortFlag = 0;
  app->freeChildren();
  app->free();
  files->free();
}

std::vector<std::string> take_lines(rt::OrdCltn* list) {
  std::vector<std::string> out;
  // The texts are copied before the list and its contents are freed; the caller must not use the
  // list afterwards.
  for (uint32_t i = 0; i < list->size(); ++i) out.push_back(static_cast<rt::CharString*>(list->at(static_cast<int>(i)))->str());
  list->freeContents();
  list->free();
  return out;
}
