#include "app/pattern/sc_pattern_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "app/app.h"
#include "app/app_asks.h"
#include "app/app_cell_values.h"
#include "app/file_manager/file_manager.h"
#include "app/pattern/sc_pat_map.h"
#include "app/pattern/sc_pat_map_stat.h"
#include "app/pattern/sc_pos_list.h"
#include "desktop/desktop.h"
#include "hardware/stage_control_mgr.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"
#include "toolkit/controls/string_edit.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/layer_group.h"
#include "units/unit_functions.h"

#include "app/pattern/sc_pattern_editor_parts.h"

using namespace sc_editor;

// ---- buttons

SCPatternEditor* SCPatternEditor::userPushed(Button* b) {
  int k = -1;
  for (int i = 0; i < kBtns; ++i)
    if (b == btns_[size_t(i)]) k = i;
  if (k < 0) {
    error("unknown object");
    return this;
  }
  b->pushIn();
  switch (k) {
    case kSetOriginBtn: showError(setOrigin()); break;
    case kGotoOriginBtn: gotoOrigin(); break;
    case kEditPosBtn: openPosEditor(); break;
    case kSetLoadBtn: setLoad(); break;
    case kUnsetLoadBtn: clearLoad(); break;
    case kGotoLoadBtn: gotoLoad(); break;
    case kViewPosBtn: openPosStatusVw(); break;
    case kSaveBtn: (void)savePattern(); break;
    case kResaveBtn: (void)resavePattern(); break;
    case kLoadBtn: (void)loadPattern(); break;
    case kTypeBtn: changePatternType(); break;
    default: break;
  }
  if (btns_[size_t(k)]) btns_[size_t(k)]->popOut();
  return this;
}

void SCPatternEditor::showError(rt::CharString* text) {
  if (!text) return;
  Dialog::confirmErrorSTR(Dialog::staticClass(), text->str());
  text->free();
}

// ---- origin and load

Layer* SCPatternEditor::windowsLayer() const {
  if (BaseLyr* desk = BaseLyr::desktop()) return desk;
  return backLayer();
}

bool SCPatternEditor::originOnStage(float* out) {
  for (int s = 0; s < kScSlots; ++s) out[s] = kScNotSet;
  if (!sc_) return false;
  const ScPatStage st{uint8_t(sc_->getCoordSys()), sc_->getLinUnit(), sc_->getAngUnit()};
  return app_pattern_origin_on_stage(curState().setup.origin, st, out);
}

rt::CharString* SCPatternEditor::setOrigin() {
  if (!isOkToChange()) return nullptr;
  if (rt::CharString* why = getPattern()->setOriginPosition()) return why;
  if (patternType_ == 3 && sc_ && sc_->areStagesPresent()) changed(rt::sel<"updateOrigin">);
  updateOrigins();
  return nullptr;
}

SCPatternEditor* SCPatternEditor::setLoad() {
  if (rt::CharString* why = getPattern()->setLoadPosition()) {
    showError(why);
    return this;
  }
  return updateLoads();
}

SCPatternEditor* SCPatternEditor::clearLoad() {
  getPattern()->clearLoadPosition();
  return updateLoads();
}

SCPatternEditor* SCPatternEditor::gotoOrigin() {
  Cursor::push(Cursor::waitCursor());
  rt::CharString* why = getPattern()->gotoOriginPosition();
  Cursor::pop();
  showError(why);
  return this;
}

SCPatternEditor* SCPatternEditor::gotoLoad() {
  Cursor::push(Cursor::waitCursor());
  rt::CharString* why = getPattern()->gotoLoadPosition();
  Cursor::pop();
  showError(why);
  return this;
}

// ---- runs

rt::CharString* SCPatternEditor::checkStages() {
  if (!sc_) {
    error("nil stageControlMgr");
    return nullptr;
  }
  return sc_->verifyActiveAndHomed();
}

rt::CharString* SCPatternEditor::runPattern() {
  if (!app_ || !sc_) {
    error(!app_ ? "nil masterModel" : "nil stageControlMgr");
    return nullptr;
  }
  if (posStatusVw_)
    posStatusVw_->reset();
  else if (rt::CharString* why = createPosStatusVw())
    why->free();  // too large to show: the run goes on without a status map
  rt::CharString* text = getPattern()->run();
  printCompletedRun();
  if (posStatusVw_ && !posStatusVw_->visible())
    deletePosStatusVw();
  else if (posStatusVw_)
    showAll(posStatusVw_);
  return text;
}

rt::CharString* SCPatternEditor::continuePattern() {
  if (!app_ || !sc_) {
    error(!app_ ? "nil masterModel" : "nil stageControlMgr");
    return nullptr;
  }
  rt::CharString* text = getPattern()->continueRun();
  // The listing is the status window's: one closed since the run is made for the print, filled
  // with the run's statuses, and goes again afterwards.
  bool madeForPrint = false;
  if (!text && printFlag_ == 1 && !posStatusVw_ && getPattern()->isPatternComplete())
    madeForPrint = app_asks::taken(createPosStatusVw()).empty();  // too large to show: no listing
  if (!text) printCompletedRun();
  if (madeForPrint)
    deletePosStatusVw();
  else if (posStatusVw_)
    showAll(posStatusVw_);
  return text;
}

void SCPatternEditor::printCompletedRun() {
  if (printFlag_ == 1 && posStatusVw_ && getPattern()->isPatternComplete()) posStatusVw_->printDataToPrinter();
}

SCPatternEditor* SCPatternEditor::doAlignment() {
  if (!app_ || !sc_) return this;
  if (!isOkToChange()) return this;
  if (app_pattern_align(app_, sc_, curState(), this)) {
    resetPattern();
    if (patternType_ == 3 && sc_->areStagesPresent()) changed(rt::sel<"updateOrigin">);
    updateAll();
  }
  return this;
}

// ---- files

int32_t SCPatternEditor::savePattern() { return saveCurrent(true); }

int32_t SCPatternEditor::resavePattern() { return saveCurrent(false); }

int32_t SCPatternEditor::saveCurrent(bool ask) {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  std::string dir = dirs_[size_t(patternType_ - 1)], name = names_[size_t(patternType_ - 1)];
  fm->setup();
  if (!dir.empty()) fm->setPathForTypeTo(kPatternFileType, dir.c_str());
  if (name.empty()) name = "MyPattern.pat";
  fm->confirmOverwrite(ask ? 1 : 0)->notify(1)->verbose(1);
  rt::CharString* n = rt::make<rt::CharString>(name);
  const int32_t r = ask ? fm->saveForUsing(kPatternFileType, this, rt::sel<"savePatternTo:">, n, 1)
                        : fm->saveForUsingName(kPatternFileType, this, rt::sel<"savePatternTo:">, n);
  n->free();
  return r;
}

int32_t SCPatternEditor::loadPattern() {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  fm->setup();
  if (!lastDir_.empty()) fm->setPathForTypeTo(kPatternFileType, lastDir_.c_str());
  if (lastName_.empty()) lastName_ = "MyPattern.pat";
  fm->notify(1)->verbose(1);
  rt::CharString* n = rt::make<rt::CharString>(lastName_);
  const int32_t r = fm->loadForUsing(kPatternFileType, this, rt::sel<"loadPatternFrom:">, n, 1);
  n->free();
  return r;
}

int32_t SCPatternEditor::savePatternNamed(const char* name) {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  fm->setup()->confirmOverwrite(0)->notify(1)->verbose(0);
  rt::CharString* n = rt::make<rt::CharString>(name ? name : "");
  const int32_t r = fm->saveForUsingName(kPatternFileType, this, rt::sel<"savePatternTo:">, n);
  n->free();
  return r;
}

int32_t SCPatternEditor::loadPatternNamed(const char* name) {
  if (!fileManager_ || !fileManager_->isKindOf(FileManager::staticClass())) return 0;
  auto* fm = static_cast<FileManager*>(fileManager_);
  fm->setup()->notify(1)->verbose(1);
  rt::CharString* n = rt::make<rt::CharString>(name ? name : "");
  const int32_t r = fm->loadForUsingName(kPatternFileType, this, rt::sel<"loadPatternFrom:">, n);
  n->free();
  return r;
}

rt::CharString* SCPatternEditor::savePatternTo(const char* path) {
  const std::string p = path ? path : "";
  if (rt::CharString* why = getPattern()->savePatternTo(p.c_str())) return why;
  dirs_[size_t(patternType_ - 1)] = lastDir_ = dir_part(p);
  names_[size_t(patternType_ - 1)] = lastName_ = name_part(p);
  curState().file = lastName_;
  updatePathLayer();
  return nullptr;
}

rt::CharString* SCPatternEditor::loadPatternFrom(const char* path) {
  if (!sc_) {
    error("stageControlMgr is nil");
    return nullptr;
  }
  const std::string p = path ? path : "";
  AppPatternState loaded;
  if (std::string why = app_pattern_load(p.c_str(), loaded); !why.empty()) return text_object(why);
  ScPatternDesc& d = loaded.desc;
  if (d.type < 1 || d.type > 3) return text_object(" Not a pattern file. ");
  if (const std::string why = sc_pat_validate_description(d); !why.empty()) return text_object(why);
  const int32_t type = d.type, old = patternType_;
  loaded.statusHook = stateOfType(type).statusHook;
  loaded.writeMapsHook = stateOfType(type).writeMapsHook;
  AppPatternState before = stateOfType(type);
  stateOfType(type) = loaded;
  // The file's origin and load positions are checked against this stage as any binding checks
  // them: one the stage cannot reach is cleared and reported. A binding that fails leaves the
  // pattern the editor had.
  if (rt::CharString* why = patternOfType(type)->setStageControlMgr(sc_)) {
    stateOfType(type) = before;
    return why;
  }
  patternType_ = type;
  if (type == 3) {
    posLister_->setList(&stateOfType(3).desc);
    if (sc_->areStagesPresent()) changed(rt::sel<"updateOrigin">);
  }
  dirs_[size_t(type - 1)] = lastDir_ = dir_part(p);
  names_[size_t(type - 1)] = lastName_ = name_part(p);
  reopenMapWindows();
  if ((old == 3) != (type == 3)) doLayout();
  updateAll();
  changed(rt::sel<"changed">);
  return nullptr;
}

// ---- map windows

void SCPatternEditor::placeMapWindow(StdLayer2* w, uint32_t saved) {
  if (saved != kNoOrigin) {
    w->origin(PT(saved));
    return;
  }
  PT c = visible() ? center() : pt_make(0, 0);
  if (!visible())
    if (BaseLyr* desk = BaseLyr::desktop()) c = desk->displayCenter();
  w->center(c);
}

rt::CharString* SCPatternEditor::createPosEditor() {
  if (posEditor_) return nullptr;
  if (const std::string big = SCPatMap::tooLargeText(*curPattern()); !big.empty()) return text_object(big);
  posEditor_ = SCPatMap::forPattern(curPattern());
  posEditor_->follow(getPattern());
  posEditor_->setFileManager(fileManager_);
  posEditor_->okToChange = [this] { return isOkToChange() != 0; };
  posEditor_->changedHook = [this] {
    if (posStatusVw_) posStatusVw_->reset();
    resetPattern();
  };
  posEditor_->addDependent(this);
  placeMapWindow(posEditor_, posEditorOrigin_);
  return nullptr;
}

rt::CharString* SCPatternEditor::createPosStatusVw() {
  if (posStatusVw_) return nullptr;
  if (const std::string big = SCPatMap::tooLargeText(*curPattern()); !big.empty()) return text_object(big);
  posStatusVw_ = SCPatMapStat::forPattern(curPattern());
  posStatusVw_->follow(getPattern());
  posStatusVw_->setFileManager(fileManager_);
  posStatusVw_->checkStages = [this] { return app_asks::taken(checkStages()); };
  posStatusVw_->gotoGridPt = [this](uint32_t pt) {
    std::string why = app_asks::taken(getPattern()->gotoGridPt(pt));
    if (posStatusVw_) showAll(posStatusVw_);
    return why;
  };
  posStatusVw_->addDependent(this);
  placeMapWindow(posStatusVw_, posStatusVwOrigin_);
  showAll(posStatusVw_);
  return nullptr;
}

void SCPatternEditor::showAll(SCPatMapStat* w) {
  const ScPatternDesc& d = *curPattern();
  const std::string& st = curState().statuses;
  const uint32_t cols = sc_is_free_type(d.type) ? kScPatFreeCols : d.numColsOrRadials;
  for (size_t j = 0; cols && j < st.size(); ++j)
    if (st[j] != ' ' && st[j]) w->setGridPtStatus(sc_grid_pt(uint32_t(j % cols), uint32_t(j / cols)), st[j]);
  if (w->visible()) w->writeAll();
}

SCPatternEditor* SCPatternEditor::openPosEditor() {
  if (!posEditor_) {
    if (rt::CharString* why = createPosEditor()) {
      showError(why);
      return this;
    }
  }
  if (posEditor_->visible()) {
    posEditor_->toFront();
    return this;
  }
  if (Layer* desk = windowsLayer(); desk && !posEditor_->backLayer()) posEditor_->attachTo(desk);
  posEditor_->show();
  posEditor_->writeAll();
  return this;
}

SCPatternEditor* SCPatternEditor::openPosStatusVw() {
  if (!posStatusVw_) {
    if (rt::CharString* why = createPosStatusVw()) {
      showError(why);
      return this;
    }
  }
  if (posStatusVw_->visible()) {
    posStatusVw_->toFront();
    return this;
  }
  if (Layer* desk = windowsLayer(); desk && !posStatusVw_->backLayer()) posStatusVw_->attachTo(desk);
  posStatusVw_->show();
  showAll(posStatusVw_);
  posStatusVw_->writeAll();
  return this;
}

SCPatternEditor* SCPatternEditor::closePosEditor() {
  if (posEditor_) posEditor_->close();
  return this;
}

SCPatternEditor* SCPatternEditor::closePosStatusVw() {
  if (posStatusVw_) posStatusVw_->close();
  return this;
}

namespace {

// A map window goes; where it stood is kept for the next one.
template <class W>
void delete_map_window(SCPatternEditor* editor, W*& w, uint32_t& origin) {
  if (!w) return;
  origin = uint32_t(w->origin());
  w->removeDependent(editor);
  if (w->visible()) w->erase();
  if (w->backLayer()) w->removeFromBackLayer();
  w->free();
  w = nullptr;
}

}  // namespace

SCPatternEditor* SCPatternEditor::deletePosEditor() {
  delete_map_window(this, posEditor_, posEditorOrigin_);
  return this;
}

SCPatternEditor* SCPatternEditor::deletePosStatusVw() {
  delete_map_window(this, posStatusVw_, posStatusVwOrigin_);
  return this;
}

SCPatternEditor* SCPatternEditor::reopenMapWindows() {
  if (posEditor_ && posEditor_->visible()) {
    deletePosEditor();
    openPosEditor();
  }
  if (posStatusVw_ && posStatusVw_->visible()) {
    deletePosStatusVw();
    openPosStatusVw();
  }
  return this;
}

SCPatternEditor* SCPatternEditor::writePosMap() {
  if (posEditor_) posEditor_->writeMap();
  return this;
}

SCPatternEditor* SCPatternEditor::writeStatusMap() {
  if (posStatusVw_) posStatusVw_->writeMap();
  return this;
}

SCPatternEditor* SCPatternEditor::setGridPtStatus(uint32_t pt, int32_t status) {
  if (posStatusVw_) posStatusVw_->setGridPtStatus(pt, char(status));
  return this;
}

rt::CharString* SCPatternEditor::setPatPosStatus(uint32_t pt, int32_t status) {
  return getPattern()->setPatPosStatus(pt, status);
}

int32_t SCPatternEditor::getGridPt(uint32_t pt) { return posStatusVw_ ? posStatusVw_->getMapValAt(pt) : ' '; }

SCPatternEditor* SCPatternEditor::setMapValAtVal(uint32_t pt, int32_t value) {
  getPattern()->setFreeMapValAtVal(pt, value);
  return this;
}

namespace {

// The application's limits status manager's answer to op, or nothing without one.
rt::Value limits_answer(SCPatternEditor* ed, App* app, rt::Sel op) {
  if (!app) {
    ed->error("masterModel is nil");
    return {};
  }
  rt::Object* limits = app->limitsStatusMgr();
  return limits && limits->respondsTo(op) ? limits->perform(op) : rt::Value();
}

int32_t first_char(const rt::Value& v, int32_t none) {
  const char* s = v.str();
  return s && *s ? int32_t(static_cast<unsigned char>(*s)) : none;
}

}  // namespace

int32_t SCPatternEditor::outOfLimits() { return int32_t(limits_answer(this, app_, rt::sel<"outOfLimits">).integer()); }
int32_t SCPatternEditor::outOfLimitsChar() { return first_char(limits_answer(this, app_, rt::sel<"outOfLimitsChar">), 'O'); }
int32_t SCPatternEditor::statusChar() { return first_char(limits_answer(this, app_, rt::sel<"statusChar">), 0); }
const char* SCPatternEditor::outOfLimitsSTR() {
  const char* s = limits_answer(this, app_, rt::sel<"statusSTR">).str();
  return s ? s : "";
}

SCPatternEditor* SCPatternEditor::setFreePatternPositions(const double* xs, const double* ys, int32_t n, int32_t unit) {
  if (patternType_ != 3) return this;
  const double sign = sc_ && sc_->getPov() == 1 ? -1 : 1;
  posLister_->deleteAllPositions();
  posLister_->addPositionCoords(xs, ys, n, unit, sign);
  return this;
}

int32_t SCPatternEditor::processMotionCtrlEvent() {
  if (!sc_) {
    error("nil stageControlMgr");
    return 0;
  }
  return sc_->processMotionCtrlEventInLinUnitAngUnit(linUnit_, angUnit_);
}

int32_t SCPatternEditor::userQuery(const char* text) { return userQueryFirstSecondThird(text, "", "", ""); }

int32_t SCPatternEditor::userQueryFirstSecond(const char* text, const char* first, const char* second) {
  if (!text || !*text) return 0;
  return app_user_notice(text, first ? first : "", second ? second : "");
}

int32_t SCPatternEditor::userQueryFirstSecondThird(const char* text, const char* first, const char* second,
                                                    const char* third) {
  if (!text || !*text) return 0;
  return app_user_query(text, first ? first : "", second ? second : "", third ? third : "");
}
