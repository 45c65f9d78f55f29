/*
 * Wraps a pattern's state_ (its description, origin and load positions, and run progress) in an
 * object that is driven by selector. A pattern is made by type or loaded from a file, then bound
 * to a client, which is told the statuses, and to a stage manager, which supplies units, axes and
 * moves. Point arrays are not kept: a method that needs them builds them anew from the
 * description. Runs and moves rely on validateState, called directly or handed on as a check.
 * Methods returning a new CharString message give null when there is nothing to report.
 */
#include "app/pattern/sc_pattern.h"

#include <cstring>
#include <memory>

#include "app/app.h"
#include "app/app_asks.h"
#include "core/hooks.h"
#include "hardware/sc_position.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/motion/motion.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "units/unit_functions.h"

TS_CLASS(SCPattern, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newPatternOfType:", newPatternOfType), TS_FACTORY("getMaxPositions", getMaxPositions),
         TS_FACTORY("loadPatternFrom::", loadPatternFromErr), TS_OP("setClient:", setClient),
         TS_OP("setStageControlMgr:", setStageControlMgr), TS_OP("getPatternType", getPatternType),
         TS_OP("getCoordSys", getCoordSys), TS_OP("getTypeSTR", getTypeSTR),
         TS_OP("getNumRowsOrCircles", getNumRowsOrCircles), TS_OP("getNumColsOrRadials", getNumColsOrRadials),
         TS_OP("getNumPositions", getNumPositions), TS_OP("getNumPosIncl", getNumPosIncl),
         TS_OP("getNumAlign", getNumAlign), TS_OP("getRowSpcOrRad1", getRowSpcOrRad1),
         TS_OP("getColSpcOrRad2", getColSpcOrRad2), TS_OP("getSecRowSpc", getSecRowSpc),
         TS_OP("getSecColSpc", getSecColSpc), TS_OP("getRotation", getRotation),
         TS_OP("getPauseBefore", getPauseBefore), TS_OP("getPauseAfter", getPauseAfter),
         TS_OP("getRowSpcOrRad1:", getRowSpcOrRad1), TS_OP("getColSpcOrRad2:", getColSpcOrRad2),
         TS_OP("getSecRowSpc:", getSecRowSpc), TS_OP("getSecColSpc:", getSecColSpc),
         TS_OP("getRotation:", getRotation), TS_OP("getPauseBefore:", getPauseBefore),
         TS_OP("getPauseAfter:", getPauseAfter), TS_OP("getSecNumRows", getSecNumRows),
         TS_OP("getSecNumCols", getSecNumCols), TS_OP("getRectOriginLoc", getRectOriginLoc),
         TS_OP("getOrder", getOrder), TS_OP("getOperation", getOperation), TS_OP("getPrompt", getPrompt),
         TS_OP("getFailureAction", getFailureAction), TS_OP("getRectOriginLocSTR", getRectOriginLocSTR),
         TS_OP("getOrderSTR", getOrderSTR), TS_OP("getOperationSTR", getOperationSTR),
         TS_OP("getPromptSTR", getPromptSTR), TS_OP("getFailureActionSTR", getFailureActionSTR),
         TS_OP("getScriptFilenameSTR", getScriptFilenameSTR), TS_OP("getStartCommandSTR", getStartCommandSTR),
         TS_OP("getEndCommandSTR", getEndCommandSTR), TS_OP("getDirnameSTR", getDirnameSTR),
         TS_OP("getFilenameSTR", getFilenameSTR), TS_OP("getLinUnit", getLinUnit), TS_OP("getAngUnit", getAngUnit),
         TS_OP("setRowSpcOrRad1:", setRowSpcOrRad1), TS_OP("setColSpcOrRad2:", setColSpcOrRad2),
         TS_OP("setSecNumRows:", setSecNumRows), TS_OP("setSecNumCols:", setSecNumCols),
         TS_OP("setSecRowSpc:", setSecRowSpc), TS_OP("setSecColSpc:", setSecColSpc),
         TS_OP("setRectOriginLoc:", setRectOriginLoc), TS_OP("setRotation:", setRotation),
         TS_OP("setOrder:", setOrder), TS_OP("setOperation:", setOperation), TS_OP("setPrompt:", setPrompt),
         TS_OP("setPauseBefore:", setPauseBefore), TS_OP("setPauseAfter:", setPauseAfter),
         TS_OP("setFailureAction:", setFailureAction), TS_OP("setScriptFilenameSTR:", setScriptFilenameSTR),
         TS_OP("setStartCommandSTR:", setStartCommandSTR), TS_OP("setEndCommandSTR:", setEndCommandSTR),
         TS_OP("setPatternType:", setPatternType),
         TS_OP("setNumRowsOrCircles:numColsOrRadials:", setNumRowsOrCirclesNumColsOrRadials),
         TS_OP("setNumRowsOrCircles:", setNumRowsOrCircles), TS_OP("setNumColsOrRadials:", setNumColsOrRadials),
         TS_OP("changeRectOriginLoc", changeRectOriginLoc), TS_OP("changePatternOrder", changePatternOrder),
         TS_OP("changePatternOperation", changePatternOperation), TS_OP("changePatternPrompt", changePatternPrompt),
         TS_OP("changePatternFailureAction", changePatternFailureAction), TS_OP("resetMapValues", resetMapValues),
         TS_OP("addedOrDeletedPositions", addedOrDeletedPositions), TS_OP("reordered", reordered),
         TS_OP("setDefaultValues", setDefaultValues), TS_OP("validateDescription", validateDescription),
         TS_OP("isOriginSet", isOriginSet), TS_OP("isLoadSet", isLoadSet),
         TS_OP("getOriginPosition", getOriginPosition), TS_OP("getLoadPosition", getLoadPosition),
         TS_OP("setOriginPosition", setOriginPosition), TS_OP("setLoadPosition", setLoadPosition),
         TS_OP("gotoOriginPosition", gotoOriginPosition), TS_OP("gotoLoadPosition", gotoLoadPosition),
         TS_OP("clearOriginPosition", clearOriginPosition), TS_OP("clearLoadPosition", clearLoadPosition),
         TS_OP("getOriginX", getOriginX), TS_OP("getOriginY", getOriginY), TS_OP("getOriginT", getOriginT),
         TS_OP("getLoadX", getLoadX), TS_OP("getLoadY", getLoadY), TS_OP("getLoadT", getLoadT),
         TS_OP("getOriginX:", getOriginX), TS_OP("getOriginY:", getOriginY), TS_OP("getOriginT:", getOriginT),
         TS_OP("getLoadX:", getLoadX), TS_OP("getLoadY:", getLoadY), TS_OP("getLoadT:", getLoadT),
         TS_OP("setOriginX:", setOriginX), TS_OP("setOriginY:", setOriginY), TS_OP("setOriginT:", setOriginT),
         TS_OP("setLoadX:", setLoadX), TS_OP("setLoadY:", setLoadY), TS_OP("setLoadT:", setLoadT),
         TS_OP("addPosition:", addPosition), TS_OP("setFreeMapValAt:val:", setFreeMapValAtVal),
         TS_OP("getPosPt:", getPosPt), TS_OP("setPosPt:status:", setPosPtStatus),
         TS_OP("setPatPos:status:", setPatPosStatus), TS_OP("isGridPtIncluded:", isGridPtIncluded),
         TS_OP("validateCoords", validateCoords), TS_OP("validateState", validateState),
         TS_OP("getPosArrayX:len:", getPosArrayXLen), TS_OP("getPosArrayY:len:", getPosArrayYLen),
         TS_OP("getAlignArrayX:len:", getAlignArrayXLen), TS_OP("getAlignArrayY:len:", getAlignArrayYLen),
         TS_OP("getPosArrayId:len:", getPosArrayIdLen), TS_OP("run", run), TS_OP("continue", continueRun),
         TS_OP("gotoGridPt:", gotoGridPt), TS_OP("isPatternComplete", isPatternComplete),
         TS_OP("setPatternComplete", setPatternComplete), TS_OP("reset", reset),
         TS_OP("savePatternTo:", savePatternTo), TS_OP("getScriptFilename", getScriptFilename),
         TS_OP("getStartCommand", getStartCommand), TS_OP("getEndCommand", getEndCommand),
         TS_OP("setScriptFilename:", setScriptFilename), TS_OP("setStartCommand:", setStartCommand),
         TS_OP("setEndCommand:", setEndCommand), TS_OP("gotoPosAryIndex:", gotoPosAryIndex),
         TS_OP("gotoInclPosAryIndex:", gotoInclPosAryIndex), TS_OP("getPatternMap", getPatternMap),
         TS_OP("getPositions", getPositions), TS_OP("checkOriginAndLoadPos", checkOriginAndLoadPos));

namespace {

// Unit codes for the conversion functions, also used by stage() while no manager is bound. The 33u
// in the axis masks below is a set of bits, 32 + 1, and has nothing to do with kPatDegrees.
constexpr int32_t kPatInches = 14, kPatDegrees = 33;

// Bridges two conventions: the model functions return an empty string for success, the methods
// here a null pointer.
rt::CharString* pattern_text(const std::string& s) { return s.empty() ? nullptr : rt::make<rt::CharString>(s); }

bool pos_any_set(const ScFreePos& p) {
  int flag = 0;
  sc_is_coords_set(p.coords, &flag);
  return flag != 0;
}

void pos_clear(ScFreePos& p) {
  // Only the coordinates go; units, title and map value stay with the position, so a later setter
  // still converts to the same units.
  for (float& v : p.coords) v = kScNotSet;
}

}  // namespace

// ---- creation and binding

SCPattern* SCPattern::newPatternOfType(int32_t type) {
  auto* p = rt::make<SCPattern>();
  // The range is tested before the type is narrowed to int8_t, where 256 + SC_PAT_RECT would pass
  // for a valid type. A refused type is reported, and the caller still gets an object, not null.
  if (type < SC_PAT_RECT || type > SC_PAT_FREE_RECT) {
    p->error(rt::sel<"newPatternOfType:">, "invalid pattern type: %d", int(type));
    return p;
  }
  p->desc().type = int8_t(type);
  // Until it is bound the pattern measures in millimetres and degrees.
  sc_pat_set_defaults(p->desc(), 19, kPatDegrees, false);
  return p;
}

SCPattern* SCPattern::loadPatternFromErr(const char* path, void* errOut) {
  auto** err = static_cast<rt::CharString**>(errOut);
  auto* p = rt::make<SCPattern>();
  const std::string why = app_pattern_load(path, p->state_);
  if (!why.empty()) {
    // A failed load still returns a pattern, so the caller has to look at *err to tell.
    // initialised_ is not set on this path; setting it after a good load is what makes
    // setStageControlMgr keep the loaded values.
    if (err) *err = pattern_text(why);
    return p;
  }
  p->initialised_ = 1;
  return p;
}

SCPattern* SCPattern::setClient(rt::Object* client) {
  // An unsuitable client is reported but stored all the same. The methods that message the client
  // therefore test it for null and for the selector on each use.
  if (!client || !client->respondsTo(rt::sel<"setGridPt:status:">)) error(rt::sel<"setClient:">, "invalid client object");
  client_ = client;
  return this;
}

SCMgr* SCPattern::stageControlMgr() const {
  rt::Object* m = mgr_.get();
  return m && m->isKindOf(SCMgr::staticClass()) ? static_cast<SCMgr*>(m) : nullptr;
}

rt::CharString* SCPattern::setStageControlMgr(rt::Object* mgr) {
  if (!mgr || !mgr->isKindOf(SCMgr::staticClass())) {
    error(rt::sel<"setStageControlMgr:">, "invalid anObj");
    return nullptr;
  }
  auto* sc = static_cast<SCMgr*>(mgr);
  rt::Object* app = sc->masterModel();
  if (!app || !app->isKindOf(App::staticClass())) error(rt::sel<"setStageControlMgr:">, "masterModel is nil");
  // Without an App the binding still goes ahead with app_ null; run, continueRun and gotoGridPt
  // then do nothing, and validateState refuses.
  app_ = app && app->isKindOf(App::staticClass()) ? static_cast<App*>(app) : nullptr;
  mgr_ = mgr;
  // A pattern made here takes the stage's units for its values; one bound again, or loaded from
  // a file, keeps what the user made.
  if (!initialised_) {
    desc().linUnit = desc().angUnit = 0;
    app_pattern_set_defaults(state_.setup, sc, sc->getLinUnit(), sc->getAngUnit());
    // A new pattern starts at the stage's zero on the axes it moves, with no load position.
    rt::Owned<rt::CharString> inactive{sc->verifyActive()};
    ScFreePos& origin = state_.setup.origin;
    pos_clear(origin);
    pos_clear(state_.setup.load);
    const int second = !inactive && sc->getCoordSys() == SC_POLAR ? SC_T : SC_Y;
    for (const int slot : {int(SC_X), second}) {
      // moves starts as true, so an inactive manager, treated as Cartesian, gives an origin of X
      // 0, Y 0. With an active Cartesian stage that has no Y axis, patternAxis answers false and
      // the origin is X 0 with Y left not set.
      bool moves = true;
      if (!inactive && patternAxis(sc, slot, &moves) != 0) moves = false;
      if (moves) origin.coords[slot] = 0;
    }
    for (ScFreePos* p : {&origin, &state_.setup.load}) {
      p->linUnit = sc->getLinUnit();
      p->angUnit = sc->getAngUnit();
    }
    setPatternComplete();
    initialised_ = 1;
  }
  // An inactive manager has no positions to check the origin and load against.
  if (rt::Owned<rt::CharString> inactive{sc->verifyActive()}) return nullptr;
  return checkOriginAndLoadPos();
}

int SCPattern::checkPos(ScFreePos& p, bool* cleared) {
  *cleared = false;
  if (!pos_any_set(p)) return 0;
  SCMgr* sc = stageControlMgr();
  // The position's own coordinates tell its system: Y means Cartesian, otherwise T means polar,
  // and X alone fits whatever the stage uses. For X and T on a Cartesian stage, reachable is false
  // at once, no axis is looked up and *cleared becomes true. The position itself is not changed
  // here, and on an error *cleared stays false. The caller must have made sure that a manager is
  // bound.
  const bool cartesian = sc_is_set(p.coords[SC_Y]), polar = sc_is_set(p.coords[SC_T]);
  const int system = cartesian ? SC_CARTESIAN : polar ? SC_POLAR : sc->getCoordSys();
  bool reachable = system == sc->getCoordSys();
  for (int slot = 0; reachable && slot < kScSlots; ++slot) {
    if (!sc_is_set(p.coords[slot])) continue;
    if (int e = patternAxis(sc, slot, &reachable)) return e;
  }
  *cleared = !reachable;
  return 0;
}

int SCPattern::patternAxis(SCMgr* sc, int slot, bool* moves) {
  mcAxis* a = nullptr;
  *moves = false;
  if (int e = sc_get_axis_info(&sc->stageInfo(), slot, &a)) return e;
  // 5: the focus axis the position instrument zeroes, which a pattern never moves.
  *moves = sc->stageInfo().axis[slot] >= 0 && a && a->home_type != 5;
  return 0;
}

rt::CharString* SCPattern::checkOriginAndLoadPos() {
  if (!stageControlMgr()) {
    error(rt::sel<"checkOriginAndLoadPos">, "stageControlMgr is nil");
    return nullptr;
  }
  bool origin = false, load = false;
  // Both positions are checked before either is cleared: an error on the load position leaves the
  // origin as it was, and one message can cover both. Clearing the origin also drops the run
  // progress, clearing the load position does not. The result is null even when something was
  // cleared; a message comes back only when an axis lookup fails.
  int e = checkPos(state_.setup.origin, &origin);
  if (!e) e = checkPos(state_.setup.load, &load);
  if (e) return rt::make<rt::CharString>(sc_error_text(e).c_str());
  if (origin) clearOriginPosition();
  if (load) clearLoadPosition();
  const char* text = origin && load ? " The Origin and Load Positions \n of this Pattern are not compatible \n with the current stage configuration. \n They have been cleared. "
                     : origin       ? " The Origin position of this Pattern \n is not compatible with the current \n stage configuration. \n It has been cleared. "
                     : load         ? " The Load position of this Pattern \n is not compatible with the current \n stage configuration. \n It has been cleared. "
                                    : nullptr;
  // A script or settings file that binds the pattern is not stopped by a box: the log keeps it.
  if (text && interactiveMode)
    Dialog::confirmWarningSTR(Dialog::staticClass(), text);
  else if (text)
    tb_printf("%s\n", text);
  return nullptr;
}

rt::OrdCltn* SCPattern::freshList(int k) {
  // Each slot k keeps one list and refills it: slot 0 for map rows, slot 1 for positions. Asking
  // again frees the entries handed out before, so a caller must neither keep nor free them.
  if (lists_[k])
    lists_[k]->freeContents();
  else
    lists_[k] = rt::make<rt::OrdCltn>();
  return lists_[k];
}

rt::OrdCltn* SCPattern::getPatternMap() {
  rt::OrdCltn* rows = freshList(0);
  for (const std::string& row : desc().map) rows->add(rt::make<rt::CharString>(row));
  return rows;
}

rt::OrdCltn* SCPattern::getPositions() {
  if (!sc_is_free_type(desc().type)) {
    error(rt::sel<"getPositions">, "nil Positions");
    return nullptr;
  }
  rt::OrdCltn* list = freshList(1);
  for (const ScFreePos& p : desc().positions) {
    SCPosition* pos = positionOf(p);
    if (!pos) {
      // A position without coordinates is still one of the list.
      pos = rt::make<SCPosition>();
      pos->setTitleSTR(p.title.c_str());
      pos->setMapVal(p.mapVal);
    }
    list->add(pos);
  }
  return list;
}

ScPatStage SCPattern::stage() const {
  // Without a manager, calculations go on as if for a Cartesian stage in inches and degrees, so
  // defaults can be set before binding.
  if (SCMgr* sc = stageControlMgr()) return ScPatStage{uint8_t(sc->getCoordSys()), sc->getLinUnit(), sc->getAngUnit()};
  return ScPatStage{SC_CARTESIAN, kPatInches, kPatDegrees};
}

rt::CharString* SCPattern::textOf(int k, const std::string& s) {
  // One string object per slot, reused: text returned earlier for the same k changes with the next
  // call and is freed in terminate.
  if (!texts_[k]) texts_[k] = rt::make<rt::CharString>("");
  texts_[k]->assignSTR(s.c_str());
  return texts_[k];
}

const char* SCPattern::charsOf(rt::Object* text) {
  return text && text->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(text)->str() : "";
}

void SCPattern::terminate() {
  // The cached texts and lists belong to the pattern and are freed with it, the lists' entries
  // first. The client and manager are let go, not freed.
  for (rt::CharString*& t : texts_) {
    if (t) t->free();
    t = nullptr;
  }
  for (rt::OrdCltn*& l : lists_) {
    if (l) l->freeContents()->free();
    l = nullptr;
  }
  client_ = nullptr;
  mgr_ = nullptr;
  rt::Object::terminate();
}

// ---- the description

const char* SCPattern::getRectOriginLocSTR() {
  if (desc().type != SC_PAT_RECT) {
    error(rt::sel<"getRectOriginLocSTR">, "bad pattern type");
    return "";
  }
  return sc_pat_origin_loc_str(desc().rectOriginLoc);
}

const char* SCPattern::getOrderSTR() {
  if (desc().type != SC_PAT_RECT && desc().type != SC_PAT_CIRC) {
    error(rt::sel<"getOrderSTR">, "bad pattern type");
    return "";
  }
  return sc_pat_order_str(desc().type, desc().order);
}

const char* SCPattern::getDirnameSTR() {
  rt::Object* c = client_.get();
  // The client's answer is copied to dirname_, so the returned pointer holds until the next call,
  // whatever the client does with its own string. No client, no such method or a null answer all
  // give "".
  const char* s = c && c->respondsTo(rt::sel<"getDirnameSTR">) ? c->perform(rt::sel<"getDirnameSTR">).str() : nullptr;
  dirname_ = s ? s : "";
  return dirname_.c_str();
}

const char* SCPattern::getFilenameSTR() {
  rt::Object* c = client_.get();
  const char* s = c && c->respondsTo(rt::sel<"getFilenameSTR">) ? c->perform(rt::sel<"getFilenameSTR">).str() : nullptr;
  filename_ = s ? s : "";
  return filename_.c_str();
}

SCPattern* SCPattern::setPatternType(int32_t type) {
  // The type is not changed here: the client is asked to select it. A type out of range or a
  // client without the selector leaves everything as it is, without a message.
  rt::Object* c = client_.get();
  if (type >= SC_PAT_RECT && type <= SC_PAT_FREE_RECT && c && c->respondsTo(rt::sel<"selectPatternType:">))
    c->perform(rt::sel<"selectPatternType:">, type);
  return this;
}

SCPattern* SCPattern::setNumRowsOrCirclesNumColsOrRadials(int32_t rows, int32_t cols) {
  // A negative count becomes a huge unsigned number, -1 turning into 4294967295, so the limits are
  // left to sc_pat_set_size. changed is called only when that function answers true.
  if (sc_pat_set_size(desc(), uint32_t(rows), uint32_t(cols))) changed(rt::sel<"setNumRowsOrCircles:numColsOrRadials:">);
  return this;
}

SCPattern* SCPattern::changeRectOriginLoc() {
  if (desc().type != SC_PAT_RECT) {
    error(rt::sel<"changeRectOriginLoc">, "bad pattern type");
    return this;
  }
  step(desc().rectOriginLoc, 4);
  changed(rt::sel<"changeRectOriginLoc">);
  return this;
}

SCPattern* SCPattern::changePatternOrder() {
  if (desc().type != SC_PAT_RECT && desc().type != SC_PAT_CIRC) {
    error(rt::sel<"changePatternOrder">, "bad pattern type");
    return this;
  }
  // step gets the number of choices: 4 orders for a rectangular pattern, 2 for a circular one.
  return step(desc().order, desc().type == SC_PAT_RECT ? 4 : 2);
}

SCPattern* SCPattern::resetMapValues() {
  sc_pat_reset_map_values(desc());
  return this;
}

SCPattern* SCPattern::setDefaultValues() {
  const ScPatStage st = stage();
  SCMgr* sc = stageControlMgr();
  desc().linUnit = desc().angUnit = 0;
  app_pattern_set_defaults(state_.setup, sc, st.linUnit, st.angUnit);
  return this;
}

rt::CharString* SCPattern::validateDescription() { return pattern_text(sc_pat_validate_description(desc())); }

// ---- origin, load and free positions

int32_t SCPattern::isOriginSet() const { return pos_any_set(state_.setup.origin) ? 1 : 0; }
int32_t SCPattern::isLoadSet() const { return pos_any_set(state_.setup.load) ? 1 : 0; }

SCPosition* SCPattern::positionOf(const ScFreePos& p) {
  if (!pos_any_set(p)) return nullptr;
  const ScPatStage st = stage();
  auto* pos = rt::make<SCPosition>();
  if (rt::Object* m = mgr_.get()) pos->setStageControlMgr(m);
  const int32_t system = sc_is_set(p.coords[SC_Y]) ? int32_t(SC_CARTESIAN) : sc_is_set(p.coords[SC_T]) ? int32_t(SC_POLAR) : st.coordSys;
  pos->setCoordSys(system);
  // A unit of 0 means none was recorded: lengths then take the stage's unit, but angles take
  // degrees, whatever the stage uses. The conversion helpers below follow the same rule.
  pos->setLinUnit(p.linUnit ? p.linUnit : st.linUnit);
  pos->setAngUnit(p.angUnit ? p.angUnit : kPatDegrees);
  StageCoords c;
  std::memcpy(c, p.coords, sizeof c);
  pos->setCoords(c);
  pos->setTitleSTR(p.title.c_str());
  pos->setMapVal(p.mapVal);
  return pos;
}

float SCPattern::inInches(const ScFreePos& p, int slot) const {
  const float v = p.coords[slot];
  const int32_t own = p.linUnit ? p.linUnit : stage().linUnit;
  // The not-set marker is passed through unconverted, as scaling it could yield a number that
  // sc_is_set takes for a real coordinate. A set value of 25.4 in millimetres comes back as 1.0;
  // one already in inches is returned untouched.
  return sc_is_set(v) && own != kPatInches ? float(convert_length_units(v, own, kPatInches)) : v;
}

float SCPattern::inStageAngle(const ScFreePos& p) const {
  const float v = p.coords[SC_T];
  const int32_t own = p.angUnit ? p.angUnit : kPatDegrees, to = stage().angUnit;
  return sc_is_set(v) && own != to ? float(convert_angle_units(v, own, to)) : v;
}

SCPattern* SCPattern::setInInches(ScFreePos& p, int slot, float inches) {
  const int32_t own = p.linUnit ? p.linUnit : stage().linUnit;
  // The unit used is written back to the position, so a value stored under the stage's unit keeps
  // its meaning if the stage's units change later. Setting 2 inches on a position in millimetres
  // stores 50.8.
  p.linUnit = own;
  p.coords[slot] = sc_is_set(inches) && own != kPatInches ? float(convert_length_units(inches, kPatInches, own)) : inches;
  return this;
}

SCPattern* SCPattern::setInStageAngle(ScFreePos& p, float angle) {
  const int32_t own = p.angUnit ? p.angUnit : kPatDegrees, from = stage().angUnit;
  p.angUnit = own;
  p.coords[SC_T] = sc_is_set(angle) && own != from ? float(convert_angle_units(angle, from, own)) : angle;
  return this;
}

SCPattern* SCPattern::setOriginX(float inches) {
  // On a polar stage X is the radius of the centre and stays 0, whatever is passed, even the
  // not-set value.
  if (stage().coordSys == SC_POLAR) inches = 0;
  return setInInches(state_.setup.origin, SC_X, inches);
}

rt::CharString* SCPattern::readStage(ScFreePos& p) {
  SCMgr* sc = stageControlMgr();
  if (!sc) return rt::make<rt::CharString>(" There is no active motion controller. ");
  if (rt::CharString* why = sc->verifyActiveAndHomed()) return why;
  float c[kScSlots];
  for (float& v : c) v = kScNotSet;
  const bool polar = sc->getCoordSys() == SC_POLAR;
  // 33 is bits 0 and 5, 3 is bits 0 and 1: the pair of axes for a polar and for a Cartesian stage.
  if (rt::CharString* why = sc->getCoordsIntoAxesMask(c, polar ? 33u : 3u)) return why;
  // Until here p is untouched, so a failed read changes nothing. Clearing first removes
  // coordinates of the other system: a left-over Y beside a new T would make checkPos take the
  // position for Cartesian.
  pos_clear(p);
  p.coords[SC_X] = c[SC_X];
  if (polar)
    p.coords[SC_T] = c[SC_T];
  else
    p.coords[SC_Y] = c[SC_Y];
  p.linUnit = sc->getLinUnit();
  p.angUnit = sc->getAngUnit();
  return nullptr;
}

rt::CharString* SCPattern::setOriginPosition() {
  // Works on a copy, which is stored after a successful read. setPatternComplete then discards the
  // run progress, which belonged to points around the old origin.
  ScFreePos read = state_.setup.origin;
  if (rt::CharString* why = readStage(read)) return why;
  // A polar pattern turns about its origin: the origin is the centre, its radius 0.
  if (stage().coordSys == SC_POLAR) read.coords[SC_X] = 0;
  state_.setup.origin = read;
  setPatternComplete();
  return nullptr;
}

rt::CharString* SCPattern::setLoadPosition() {
  ScFreePos read = state_.setup.load;
  if (rt::CharString* why = readStage(read)) return why;
  state_.setup.load = read;
  return nullptr;
}

rt::CharString* SCPattern::gotoPos(const ScFreePos& p, const char* notSet) {
  SCMgr* sc = stageControlMgr();
  if (!sc) return rt::make<rt::CharString>(" There is no active motion controller. ");
  float c[kScSlots];
  if (!app_pattern_origin_on_stage(p, stage(), c)) return rt::make<rt::CharString>(notSet);
  // The whole pattern has to be valid, not just the target: validateState also wants the origin
  // set and the points in range, so a move to the load position is refused without an origin.
  if (rt::CharString* why = validateState()) return why;
  // The moves run in the controller's move mode; a controller that will not take it is not moved.
  mcInfo* mc = sc->stageInfo().mc;
  if (!mc || mc_driver_table.set_mode(mc, kMcAllAxes, 1) != 0) return nullptr;
  const uint32_t mask = sc->getCoordSys() == SC_POLAR ? 33u : 3u;
  if (rt::CharString* why = sc->gotoCoordsAxesMask(c, mask)) return why;
  // The readout is refreshed after the stop, so that it shows where the stage came to rest.
  if (rt::CharString* why = sc->waitForStop()) return why;
  return sc->refreshReadout();
}

rt::CharString* SCPattern::gotoOriginPosition() { return gotoPos(state_.setup.origin, " The pattern origin is not set. "); }

rt::CharString* SCPattern::gotoLoadPosition() {
  return gotoPos(state_.setup.load, " The pattern load position is not set. ");
}

SCPattern* SCPattern::clearOriginPosition() {
  pos_clear(state_.setup.origin);
  // The points are computed from the origin, so the run progress ends with it; clearLoadPosition
  // leaves it alone, since build does not use the load position.
  return setPatternComplete();
}

SCPattern* SCPattern::clearLoadPosition() {
  pos_clear(state_.setup.load);
  return this;
}

rt::CharString* SCPattern::addPosition(rt::Object* position) {
  if (!sc_is_free_type(desc().type)) return rt::make<rt::CharString>(" Not a free pattern ");
  if (!position || !position->isKindOf(SCPosition::staticClass())) {
    error(rt::sel<"addPosition:">, "invalid object");
    return nullptr;
  }
  auto* pos = static_cast<SCPosition*>(position);
  ScFreePos p;
  pos->getCoordsInto(p.coords);
  p.linUnit = pos->getLinUnit();
  p.angUnit = pos->getAngUnit();
  p.mapVal = pos->getMapVal();
  p.title = pos->getTitleSTR();
  desc().positions.push_back(p);
  const uint32_t n = uint32_t(desc().positions.size());
  // With the count zeroed, the size passed next differs from the stored one even if the number of
  // rows is unchanged. The rows are rounded up: kScPatFreeCols + 1 positions give 2 *
  // kScPatFreeCols / kScPatFreeCols = 2 rows.
  desc().numRowsOrCircles = 0;
  sc_pat_set_size(desc(), (n + kScPatFreeCols - 1) / kScPatFreeCols, kScPatFreeCols);
  return nullptr;
}

SCPattern* SCPattern::setFreeMapValAtVal(uint32_t pt, int32_t value) {
  if (!sc_is_free_type(desc().type)) return this;
  const uint32_t col = sc_grid_col(pt), row = sc_grid_row(pt);
  // Positions run row by row: row 2, column 3 is index 3 + 2 * kScPatFreeCols. The last row may be
  // partly filled, so a cell inside the grid can still lie beyond the last position.
  const size_t k = size_t(col) + size_t(row) * kScPatFreeCols;
  if (k >= desc().positions.size()) return this;
  desc().positions[k].mapVal = char(value);
  // The map of a free pattern mirrors its positions.
  if (row < desc().map.size() && col < desc().map[row].size()) desc().map[row][col] = char(value);
  return this;
}

// ---- position statuses

int32_t SCPattern::getPosPt(uint32_t pt) {
  rt::Object* c = client_.get();
  // A blank is the answer when no client can give one. The client works in map points, hence the
  // conversion from the position's own point.
  if (!c || !c->respondsTo(rt::sel<"getGridPt:">)) return ' ';
  return int32_t(c->perform(rt::sel<"getGridPt:">, int32_t(sc_pat_pos_pt_to_map_pt(desc(), pt))).integer());
}

SCPattern* SCPattern::setPosPtStatus(uint32_t pt, int32_t status) {
  rt::Object* c = client_.get();
  if (c && c->respondsTo(rt::sel<"setGridPt:status:">))
    c->perform(rt::sel<"setGridPt:status:">, int32_t(sc_pat_pos_pt_to_map_pt(desc(), pt)), status);
  return this;
}

rt::CharString* SCPattern::setPatPosStatus(uint32_t pt, int32_t status) {
  const ScPatternDesc& d = desc();
  // pt packs the column in the upper 16 bits and the row in the lower, both counted from 1:
  // 0x00030002 is column 3, row 2. The int16_t casts make 0xFFFF into -1, which the range test
  // rejects.
  const int32_t col = int32_t(int16_t(pt >> 16)), row = int32_t(int16_t(pt & 0xFFFF));
  const bool free = sc_is_free_type(d.type);
  const int32_t cols = free ? int32_t(kScPatFreeCols) : int32_t(d.numColsOrRadials);
  const int32_t rows = free ? int32_t(d.map.size()) : int32_t(d.numRowsOrCircles);
  if (col < 0 || row < 0 || col > cols || row > rows || ((col == 0) != (row == 0)))
    return rt::make<rt::CharString>(" Invalid row or col index. ");
  // The numbers are the position's own; its map cell differs for a grid whose origin is not its
  // upper left corner.
  const uint32_t pos = col && row ? sc_grid_pt(uint32_t(col - 1), uint32_t(row - 1)) : 0;
  const uint32_t mp = sc_pat_pos_pt_to_map_pt(d, pos);
  // j is the index by the position's own numbers, k by its map cell. In a grid of 5 columns the
  // first position has j = 0; if its map cell is row 0, column 4, k is 4. statuses goes by k and
  // scriptStatuses by j, and mixing them would mark another position.
  const uint32_t j = sc_grid_row(pos) * uint32_t(cols) + sc_grid_col(pos);
  const uint32_t k = sc_grid_row(mp) * uint32_t(cols) + sc_grid_col(mp);
  const size_t mr = sc_grid_row(mp), mc = sc_grid_col(mp);
  const char cell = col && row && mr < d.map.size() && mc < d.map[mr].size() ? d.map[mr][mc] : ' ';
  // An odd digit marks an included position. k is held below the number of positions, which also
  // bounds the resize that follows.
  const bool included = col && row && k < sc_pat_num_positions(d) && cell >= '0' && cell <= '9' && ((cell - '0') & 1);
  if (!included) return rt::make<rt::CharString>(" Pattern position not included.");
  if (state_.statuses.size() <= k) state_.statuses.resize(k + 1, ' ');
  state_.statuses[k] = char(status);
  // The run takes it when the position's script ends, by the position's own point.
  state_.scriptStatuses[j] = char(status);
  // Gets pos and not mp, since setPosPtStatus converts to the map point itself; converting twice
  // could mark the wrong cell.
  setPosPtStatus(pos, status);
  return nullptr;
}

int32_t SCPattern::isGridPtIncluded(uint32_t pt) {
  ScPatArrays a;
  // Uses sc_pat_set_coords rather than build, so no origin is needed; getPosArrayIdLen does the
  // same. A description that cannot be laid out counts as not included.
  if (!sc_pat_set_coords(desc(), stage(), a).empty() || !a.incl) return 0;
  for (uint32_t i = 0; i < a.incl->nPoints; ++i) {
    const PosAryRec& r = a.incl->recs[i];
    // The records count rows and columns from 1, grid points from 0: point row 2, column 0 matches
    // record row 3, column 1.
    if (uint32_t(r.row) == sc_grid_row(pt) + 1 && uint32_t(r.col) == sc_grid_col(pt) + 1) return 1;
  }
  return 0;
}

// ---- coordinates

std::string SCPattern::build(ScPatArrays& a) {
  const ScPatStage st = stage();
  float origin[kScSlots];
  // An origin that is not set reaches sc_pat_build as a null pointer, not as an array without
  // meaningful numbers.
  const float* o = app_pattern_origin_on_stage(state_.setup.origin, st, origin) ? origin : nullptr;
  return sc_pat_build(desc(), st, o, a);
}

rt::CharString* SCPattern::validateCoords() {
  SCMgr* sc = stageControlMgr();
  if (!sc) {
    error(rt::sel<"validateCoords">, "nil stageControlMgr");
    return nullptr;
  }
  ScPatArrays a;
  if (std::string m = build(a); !m.empty()) return pattern_text(m);
  // Goes through a.full, not a.incl, so a point that is not to be visited can fail the pattern
  // too. The manager's message for that point is freed and replaced by a general one, and the
  // first failure ends the search.
  for (uint32_t i = 0; a.full && i < a.full->nPoints; ++i)
    if (rt::CharString* why = sc->validateCoords(a.full->recs[i].coords)) {
      why->free();
      return rt::make<rt::CharString>(" The pattern contains one or more \n invalid coordinates. ");
    }
  return nullptr;
}

rt::CharString* SCPattern::validateState() {
  SCMgr* sc = stageControlMgr();
  const char* missing = !client_.get() ? "client is nil" : !sc ? "nil stageControlMgr" : !app_ ? "masterModel is nil" : nullptr;
  if (missing) {
    error(rt::sel<"validateState">, "%s", missing);
    return rt::make<rt::CharString>(" There is no active motion controller. ");
  }
  if (rt::CharString* why = sc->verifyActiveAndHomed()) return why;
  const bool polar = sc->getCoordSys() == SC_POLAR;
  const uint32_t need = polar ? 33u : 3u;
  // Each needed bit must be there: a polar stage with mask 3 gives 3 & 33 = 1, not 33, and is
  // refused.
  if ((sc->getValidAxesMask() & need) != need) return rt::make<rt::CharString>(" Invalid set of axes. ");
  if (rt::CharString* why = validateDescription()) return why;
  if (!isOriginSet()) return rt::make<rt::CharString>(" The Pattern origin is not set. ");
  return validateCoords();
}

rt::CharString* SCPattern::copyArray(void* buf, int32_t n, bool align, int slot) {
  ScPatArrays a;
  if (std::string m = build(a); !m.empty()) return pattern_text(m);
  const PosAry* p = align ? a.align : a.incl;
  auto* out = static_cast<double*>(buf);
  // Writes the smaller of n and nPoints doubles; the caller provides room for n and is not told
  // how many were filled. The int64_t cast matters for a negative n: compared as unsigned, -1
  // would become 4294967295 and let the loop run past the buffer.
  for (uint32_t i = 0; out && p && i < p->nPoints && int64_t(i) < n; ++i) out[i] = p->recs[i].coords[slot];
  return nullptr;
}

rt::CharString* SCPattern::getPosArrayIdLen(void* buf, int32_t n) {
  ScPatArrays a;
  if (std::string m = sc_pat_set_coords(desc(), stage(), a); !m.empty()) return pattern_text(m);
  auto* out = static_cast<double*>(buf);
  for (uint32_t i = 0; out && a.incl && i < a.incl->nPoints && int64_t(i) < n; ++i) out[i] = a.incl->recs[i].id;
  return nullptr;
}

// ---- runs

rt::CharString* SCPattern::run() {
  SCMgr* sc = stageControlMgr();
  if (!sc || !app_) return nullptr;
  // The check is handed over as a function for app_pattern_run to call. It captures this, so the
  // pattern has to outlive the call. run and continueRun differ only in the flag before it.
  return app_pattern_run(app_, sc, state_, false, [this] { return app_asks::taken(validateState()); });
}

rt::CharString* SCPattern::continueRun() {
  SCMgr* sc = stageControlMgr();
  if (!sc || !app_) return nullptr;
  return app_pattern_run(app_, sc, state_, true, [this] { return app_asks::taken(validateState()); });
}

rt::CharString* SCPattern::gotoGridPt(uint32_t mapPt) {
  SCMgr* sc = stageControlMgr();
  if (!sc || !app_) return nullptr;
  return pattern_text(app_pattern_goto_grid_pt(app_, sc, state_, mapPt, [this] { return app_asks::taken(validateState()); }));
}

rt::CharString* SCPattern::gotoNumbered(int32_t n, int32_t full) {
  // Run progress is dropped before the checks, so even a refused move ends an interrupted run.
  // Numbers count from 1 and indexes from 0: n = 1 becomes 0, and anything below 1 becomes -1.
  setPatternComplete();
  if (rt::CharString* why = validateState()) return why;
  return gotoPosAryIndexInFullAry(n < 1 ? -1 : n - 1, full);
}

rt::CharString* SCPattern::gotoPosAryIndexInFullAry(int32_t index, int32_t full) {
  SCMgr* sc = stageControlMgr();
  if (!sc || !app_) return rt::make<rt::CharString>(" There is no active motion controller. ");
  ScPatArrays a;
  if (std::string m = build(a); !m.empty()) return pattern_text(m);
  AppPatternHost host(app_, sc);
  // The same index can mean different points: if the second position is left out of a.incl, index
  // 1 is that position in a.full but the next included one in a.incl.
  return pattern_text(app_goto_pos_ary_index(host, full ? a.full : a.incl, index));
}

SCPattern* SCPattern::setPatternComplete() {
  // Index -1 stands for no position reached, and the statuses go with it; the letters in
  // scriptStatuses are not touched.
  state_.posAryIndex = -1;
  state_.statuses.clear();
  return this;
}

// ---- files

rt::CharString* SCPattern::savePatternTo(const char* path) {
  // Only setup is handed over for saving; the run index and statuses are not. A null path is
  // passed on as an empty one.
  return pattern_text(sc_pattern_save(state_.setup, path ? path : ""));
}
