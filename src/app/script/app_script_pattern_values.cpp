// The script interface's stage-pattern operations beyond the free positions: the pattern's values
// by name (the interpreter's table names each one's set and get operations, carried out here on
// the editor's pattern), its files and the loaded sub-pattern, moves to its origin and its
// positions, its runs, and the editor windows run modally for a script.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/app_access.h"
#include "app/app_asks.h"
#include "app/app_pattern_host.h"
#include "app/app_stage.h"
#include "app/file_manager/file_manager.h"
#include "app/pattern/sc_pat_map.h"
#include "app/pattern/sc_pat_map_stat.h"
#include "app/pattern/sc_pattern.h"
#include "app/pattern/sc_pattern_editor.h"
#include "app/script/app_script_call.h"
#include "core/key_codes.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pattern_file.h"
#include "instrument/motion/pattern_layout.h"
#include "model/startup/abort_check.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "script/session.h"
#include "toolkit/dialogs/choose_dialog.h"
#include "toolkit/dialogs/file_choosers.h"
#include "toolkit/dialogs/print_panels.h"
#include "toolkit/display/cursor.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"
#include "units/no_value.h"
#include "units/unit_functions.h"

namespace script_ops {
namespace {

// A pattern value as the table's kinds carry it: an integer (2), a single-precision real (99) or
// a text (4).
struct PatValue {
  int32_t i = 0;
  float f = 0;
  std::string s;
};

// The pattern a value operation works on: the editor (none for the sub-pattern), the pattern and
// its setup.
struct Target {
  SCPatternEditor* editor = nullptr;
  SCPattern* pattern = nullptr;
  ScPatternSetup* setup = nullptr;
  ScPatternDesc& desc() const { return setup->desc; }
};

using Setter = std::function<void(const Target&, const PatValue&)>;
using Getter = std::function<PatValue(const Target&)>;
// A refusal of a value before it is set: "" to set it, else the failure's text.
using Refusal = std::string (*)(const Target&, const PatValue&);

// Every value goes through the pattern's own operation of the table's name. The origin and load
// coordinates are handed over in inches, whatever unit the position keeps them in: those rows
// name that unit (lengthUnit); 0 is the pattern's own linear unit, in which the description holds
// its spacings.
struct SetOp {
  const char* name;
  Setter run;
  int32_t lengthUnit = 0;
  Refusal refuse = nullptr;
};
struct GetOp {
  const char* name;
  Getter run;
  int32_t lengthUnit = 0;
};
struct ArrayOp {
  const char* name;
  rt::CharString* (SCPattern::*get)(void*, int32_t);
  bool align;
};

PatValue intValue(int32_t i) {
  PatValue v;
  v.i = i;
  return v;
}
PatValue floatValue(float f) {
  PatValue v;
  v.f = f;
  return v;
}
PatValue textValue(std::string s) {
  PatValue v;
  v.s = std::move(s);
  return v;
}

// A grid size a script names: a negative count is 0.
int32_t gridCount(const PatValue& v) { return std::max(v.i, 0); }

// The pattern's map holds a cell for every grid point: a size beyond the most positions a pattern
// may have is refused before the map is made for it.
std::string sizeRefusal(uint64_t rows, uint64_t cols) {
  if (rows <= kScPatMaxPositions && cols <= kScPatMaxPositions && rows * cols <= kScPatMaxPositions) return "";
  return " Pattern is too large (maximum number of positions is " + std::to_string(kScPatMaxPositions) + "). ";
}
std::string rowsRefusal(const Target& t, const PatValue& v) {
  return sizeRefusal(uint64_t(gridCount(v)), t.desc().numColsOrRadials);
}
std::string colsRefusal(const Target& t, const PatValue& v) {
  return sizeRefusal(t.desc().numRowsOrCircles, uint64_t(gridCount(v)));
}

const SetOp kSetOps[] = {
    {"setColSpcOrRad2:", [](const Target& t, const PatValue& v) { t.pattern->setColSpcOrRad2(v.f); }},
    {"setEndCommandSTR:", [](const Target& t, const PatValue& v) { t.pattern->setEndCommandSTR(v.s.c_str()); }},
    {"setFailureAction:", [](const Target& t, const PatValue& v) { t.pattern->setFailureAction(v.i); }},
    {"setScriptFilenameSTR:", [](const Target& t, const PatValue& v) { t.pattern->setScriptFilenameSTR(v.s.c_str()); }},
    {"setLoadX:", [](const Target& t, const PatValue& v) { t.pattern->setLoadX(v.f); }, kMcUnitInches},
    {"setLoadY:", [](const Target& t, const PatValue& v) { t.pattern->setLoadY(v.f); }, kMcUnitInches},
    {"setNumRowsOrCircles:", [](const Target& t, const PatValue& v) { t.pattern->setNumRowsOrCircles(gridCount(v)); }, 0,
     &rowsRefusal},
    {"setNumColsOrRadials:", [](const Target& t, const PatValue& v) { t.pattern->setNumColsOrRadials(gridCount(v)); }, 0,
     &colsRefusal},
    {"setOperation:", [](const Target& t, const PatValue& v) { t.pattern->setOperation(v.i); }},
    {"setOrder:", [](const Target& t, const PatValue& v) { t.pattern->setOrder(v.i); }},
    {"setRectOriginLoc:", [](const Target& t, const PatValue& v) { t.pattern->setRectOriginLoc(v.i); }},
    {"setOriginX:", [](const Target& t, const PatValue& v) { t.pattern->setOriginX(v.f); }, kMcUnitInches},
    {"setOriginY:", [](const Target& t, const PatValue& v) { t.pattern->setOriginY(v.f); }, kMcUnitInches},
    {"setPatternType:", [](const Target& t, const PatValue& v) { t.pattern->setPatternType(v.i); }},
    {"setPauseAfter:", [](const Target& t, const PatValue& v) { t.pattern->setPauseAfter(v.f); }},
    {"setPauseBefore:", [](const Target& t, const PatValue& v) { t.pattern->setPauseBefore(v.f); }},
    {"setPrompt:", [](const Target& t, const PatValue& v) { t.pattern->setPrompt(v.i); }},
    {"setRotation:", [](const Target& t, const PatValue& v) { t.pattern->setRotation(v.f); }},
    {"setRowSpcOrRad1:", [](const Target& t, const PatValue& v) { t.pattern->setRowSpcOrRad1(v.f); }},
    {"setSecRowSpc:", [](const Target& t, const PatValue& v) { t.pattern->setSecRowSpc(v.f); }},
    {"setSecColSpc:", [](const Target& t, const PatValue& v) { t.pattern->setSecColSpc(v.f); }},
    {"setStartCommandSTR:", [](const Target& t, const PatValue& v) { t.pattern->setStartCommandSTR(v.s.c_str()); }},
};

const GetOp kGetOps[] = {
    {"getColSpcOrRad2:", [](const Target& t) { return floatValue(t.pattern->getColSpcOrRad2()); }},
    {"getEndCommandSTR", [](const Target& t) { return textValue(t.pattern->getEndCommandSTR()); }},
    {"getFailureAction", [](const Target& t) { return intValue(t.pattern->getFailureAction()); }},
    {"getScriptFilenameSTR", [](const Target& t) { return textValue(t.pattern->getScriptFilenameSTR()); }},
    {"getLoadX:", [](const Target& t) { return floatValue(t.pattern->getLoadX()); }, kMcUnitInches},
    {"getLoadY:", [](const Target& t) { return floatValue(t.pattern->getLoadY()); }, kMcUnitInches},
    {"getNumAlign", [](const Target& t) { return intValue(t.pattern->getNumAlign()); }},
    {"getNumRowsOrCircles", [](const Target& t) { return intValue(t.pattern->getNumRowsOrCircles()); }},
    {"getNumColsOrRadials", [](const Target& t) { return intValue(t.pattern->getNumColsOrRadials()); }},
    {"getNumPositions", [](const Target& t) { return intValue(t.pattern->getNumPositions()); }},
    {"getNumPosIncl", [](const Target& t) { return intValue(t.pattern->getNumPosIncl()); }},
    {"getOperation", [](const Target& t) { return intValue(t.pattern->getOperation()); }},
    {"getOrder", [](const Target& t) { return intValue(t.pattern->getOrder()); }},
    {"getRectOriginLoc", [](const Target& t) { return intValue(t.pattern->getRectOriginLoc()); }},
    {"getOriginX:", [](const Target& t) { return floatValue(t.pattern->getOriginX()); }, kMcUnitInches},
    {"getOriginY:", [](const Target& t) { return floatValue(t.pattern->getOriginY()); }, kMcUnitInches},
    {"getPatternType", [](const Target& t) { return intValue(t.pattern->getPatternType()); }},
    {"getPauseAfter:", [](const Target& t) { return floatValue(t.pattern->getPauseAfter()); }},
    {"getPauseBefore:", [](const Target& t) { return floatValue(t.pattern->getPauseBefore()); }},
    {"getPrompt", [](const Target& t) { return intValue(t.pattern->getPrompt()); }},
    {"getRotation:", [](const Target& t) { return floatValue(t.pattern->getRotation()); }},
    {"getRowSpcOrRad1:", [](const Target& t) { return floatValue(t.pattern->getRowSpcOrRad1()); }},
    {"getSecRowSpc:", [](const Target& t) { return floatValue(t.pattern->getSecRowSpc()); }},
    {"getSecColSpc:", [](const Target& t) { return floatValue(t.pattern->getSecColSpc()); }},
    {"getStartCommandSTR", [](const Target& t) { return textValue(t.pattern->getStartCommandSTR()); }},
    {"getDirnameSTR", [](const Target& t) { return textValue(t.pattern->getDirnameSTR()); }},
    {"getFilenameSTR", [](const Target& t) { return textValue(t.pattern->getFilenameSTR()); }},
};

// The pattern's own read-outs: the final stage coordinates (set up, turned by the rotation,
// converted to the stage's coordinate system and moved by the origin) of the included or the
// alignment positions, or the included positions' numbers. Answers the count filled, or -1 after
// the pattern's failure text (in why).
int32_t patternArray(const Target& t, const ArrayOp& op, double* out, int32_t len, rt::CharString** why) {
  *why = (t.pattern->*op.get)(out, len);
  if (*why) return -1;
  return std::min(len, op.align ? t.pattern->getNumAlign() : t.pattern->getNumPosIncl());
}

const ArrayOp kArrayOps[] = {
    {"getAlignArrayX:len:", &SCPattern::getAlignArrayXLen, true},
    {"getAlignArrayY:len:", &SCPattern::getAlignArrayYLen, true},
    {"getPosArrayX:len:", &SCPattern::getPosArrayXLen, false},
    {"getPosArrayY:len:", &SCPattern::getPosArrayYLen, false},
    {"getPosArrayId:len:", &SCPattern::getPosArrayIdLen, false},
};

template <class Op, size_t N>
const Op* findOp(const Op (&ops)[N], const char* name) {
  for (const Op& op : ops)
    if (name && std::strcmp(op.name, name) == 0) return &op;
  return nullptr;
}

// The loaded sub-pattern: one for the program, replaced only by a load that succeeded.
rt::Owned<SCPattern>& subPattern() {
  static auto* p = new rt::Owned<SCPattern>();  // lives to the end of the program
  return *p;
}

SCPatternEditor* patternEditor(const Call& call, App* app) {
  rt::Object* e = app ? app_access::createSCPatternEditor(app) : nullptr;
  if (!e || !e->isKindOf(SCPatternEditor::staticClass())) return call.fail(kNotImplemented), nullptr;
  return static_cast<SCPatternEditor*>(e);
}

// The frame of the editor operations: the session's application, the GUI lock when asked for,
// and the editor; work(app, editor) answers the outcome.
int withEditor(const Call& call, bool locked, const std::function<int(App*, SCPatternEditor*)>& work) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  std::unique_ptr<Locked> lock;
  if (locked) {
    lock = std::make_unique<Locked>();
    if (!lock->held()) return call.fail("");
  }
  SCPatternEditor* ed = patternEditor(call, app);
  return ed ? work(app, ed) : 1;
}

// The unit a value of the quantity (1 length, 2 angle) is handed to and from the pattern in: the
// operation's own length unit where it names one, else the pattern's.
int32_t patternUnit(const Target& t, int32_t quantity, int32_t lengthUnit) {
  if (quantity == 1 && lengthUnit) return lengthUnit;
  if (quantity == 1) return t.desc().linUnit ? t.desc().linUnit : (t.editor ? t.editor->getLinUnit() : 19);
  return t.desc().angUnit ? t.desc().angUnit : (t.editor ? t.editor->getAngUnit() : 33);
}

// The unit the script names for a value of the quantity (1 length, 2 angle): its code, or 0
// after the failure text.
int32_t requestedUnit(const Call& call, const char* text, int32_t quantity) {
  if (!text || !*text) return call.fail(" Missing unit specification "), 0;
  const int32_t code = lookup_unit_text(text);
  if (code <= 0) return call.failf(" Unknown unit specification '%s' ", text), 0;
  if (quantity == 1 && (code < 11 || code > 22))
    return call.failf(" Invalid unit specification '%s'. Expected a linear unit. ", text), 0;
  if (quantity == 2 && (code < 31 || code > 36))
    return call.failf(" Invalid unit specification '%s'. Expected an angle unit. ", text), 0;
  return code;
}

double convert(double v, int32_t quantity, int32_t from, int32_t to) {
  return quantity == 1 ? convert_length_units(v, from, to) : convert_angle_units(v, from, to);
}

const char* kindName(int32_t kind) { return bi_type_name(kind); }

// setpatval(name, value, unit) and setsubpatval.
int setPatternValue(const Call& call) {
  App* app = sessionApp(call);
  int32_t sub = 0, kind = 0;
  const char* name = call.text(2);
  double number = 0;
  const char* text = call.text(3);
  const bool isText = call.integer(4, &kind) && kind == 4;
  if (!app || !call.integer(1, &sub) || !name || (!isText && !call.real(3, &number))) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  if (sub) return call.fail(" Setting of sub-pattern values is not yet supported. ");
  SCPatternEditor* ed = patternEditor(call, app);
  if (!ed) return 1;
  const bi_pattern_attr* row = bi_find_pattern_attr(name);
  if (!row) return call.fail(" Unknown pattern value name. ");
  if (!row->set_selector || !*row->set_selector) return call.fail(" Cannot set this pattern value. ");
  const SetOp* op = findOp(kSetOps, row->set_selector);
  if (!op) return call.failf(" Internal error: invalid info->set_selector '%s'. ", row->set_selector);
  if (kind != row->val_kind) {
    if (row->val_kind == 10) return call.fail(" Expected value of type Real. ");
    if (row->val_kind == 4) return call.fail(" Expected value of type String. ");
    return call.failf(" Internal error: invalid info->val_kind %s. ", kindName(row->val_kind));
  }
  Target target{ed, ed->getPattern(), &ed->getPattern()->setup()};
  if (!isText && (row->quantity == 1 || row->quantity == 2)) {
    const char* unitText = call.text(5);
    const int32_t unit = requestedUnit(call, unitText, row->quantity);
    if (!unit) return 1;
    const int32_t own = patternUnit(target, row->quantity, op->lengthUnit);
    if (unit != own) {
      number = convert(number, row->quantity, unit, own);
      if (is_no_value(number))
        return call.failf(" Unable to convert from unit '%s' to internal unit %s ", unitText, Units::nameSTR(own));
    }
  }
  // Commands of the pattern start programs when it runs: a restricted session may not name them.
  if (bi_session_roots() && (std::strcmp(row->set_selector, "setStartCommandSTR:") == 0 ||
                             std::strcmp(row->set_selector, "setEndCommandSTR:") == 0))
    return call.fail(" Command execution is not allowed in this session. ");
  PatValue v;
  switch (row->pat_kind) {
    case 2: v.i = int32_t(std::trunc(std::fmax(std::fmin(number, 2147483647.0), -2147483648.0))); break;
    case 99: v.f = float(number); break;
    case 4: v.s = text ? text : ""; break;
    default: return call.failf(" Internal error: invalid info->pat_kind %s. ", kindName(row->pat_kind));
  }
  if (op->refuse) {
    const std::string why = op->refuse(target, v);
    if (!why.empty()) return call.fail(why.c_str());
  }
  op->run(target, v);
  // A changed pattern is no longer the one an interrupted run measured: the run and its statuses go.
  ed->resetPattern();
  ed->updateAll();
  return 0;
}

// getpatval(name, variable, unit) and getsubpatval: the interpreter passes the variable's storage
// and length (a text's capacity, 1 for a real, an array's dimension).
int getPatternValue(const Call& call) {
  App* app = sessionApp(call);
  int32_t sub = 0, kind = 0, length = 0;
  const char* name = call.text(2);
  const bi_app_arg* dest = call.arg(3, 'P');
  if (!call.integer(1, &sub) || !name || !dest || !call.integer(4, &kind) || !call.integer(5, &length) || length < 0)
    return call.malformed();
  if (!app) return call.fail("Function only usable within a Tessaray application");
  Target target;
  if (sub) {
    if (!subPattern()) return call.fail(" No sub-pattern has been loaded. ");
    target.pattern = subPattern().get();
  } else {
    target.editor = patternEditor(call, app);
    if (!target.editor) return 1;
    target.pattern = target.editor->getPattern();
  }
  target.setup = &target.pattern->setup();
  const bi_pattern_attr* row = bi_find_pattern_attr(name);
  if (!row) return call.fail(" Unknown pattern value name. ");
  if (!row->get_selector || !*row->get_selector) return call.fail(" Cannot get this pattern value. ");
  const GetOp* op = row->pat_kind == 11 ? nullptr : findOp(kGetOps, row->get_selector);
  const ArrayOp* arrayOp = row->pat_kind == 11 ? findOp(kArrayOps, row->get_selector) : nullptr;
  if (!op && !arrayOp) return call.failf(" Internal error: invalid info->get_selector '%s'. ", row->get_selector);
  if (kind != row->val_kind) {
    if (row->val_kind == 10) return call.fail(" Expected variable of type Real or 1D Real Array. ");
    if (row->val_kind == 4) return call.fail(" Expected variable of type String. ");
    return call.failf(" Internal error: invalid info->val_kind %s. ", kindName(row->val_kind));
  }
  int32_t requested = 0, own = 0;
  const char* unitText = call.text(6);
  if (kind == 10 && (row->quantity == 1 || row->quantity == 2)) {
    requested = requestedUnit(call, unitText, row->quantity);
    if (!requested) return 1;
    own = patternUnit(target, row->quantity, op ? op->lengthUnit : 0);
  }
  auto* values = static_cast<double*>(dest->p);
  int32_t filled = 0;
  switch (row->pat_kind) {
    case 2:
      if (length < 1) return call.malformed();
      values[0] = op->run(target).i;
      filled = 1;
      break;
    case 99: {
      if (length < 1) return call.malformed();
      const float f = op->run(target).f;
      if (f == FLT_MAX) return call.failf(" %s has not been set. ", row->name);
      values[0] = f;
      filled = 1;
      break;
    }
    case 4: {
      if (length < 1) return call.malformed();
      const std::string s = op->run(target).s;
      char* out = static_cast<char*>(dest->p);
      const size_t n = std::min(s.size(), size_t(length) - 1);
      std::memcpy(out, s.data(), n);
      out[n] = '\0';
      return 0;
    }
    case 11: {
      rt::CharString* why = nullptr;
      filled = patternArray(target, *arrayOp, values, length, &why);
      if (why) return call.outcome(why);
      // The coordinates come in the stage's units, whatever the pattern keeps its values in.
      if (row->quantity == 1) own = target.pattern->getStageLinUnit();
      break;
    }
    default: return call.failf(" Internal error: invalid info->pat_kind %s. ", kindName(row->pat_kind));
  }
  // Only what the pattern filled is converted: the other elements are the script's own values.
  if (requested && requested != own)
    for (int32_t k = 0; k < filled; ++k) {
      const double v = convert(values[k], row->quantity, own, requested);
      if (is_no_value(v))
        return call.failf(" Unable to convert from unit '%s' to internal unit %s ", unitText, Units::nameSTR(own));
      values[k] = v;
    }
  return 0;
}

// ---- files and the sub-pattern

int loadSubPattern(const Call& call) {
  App* app = sessionApp(call);
  const char* file = call.text(1);
  if (!app || !file) return call.malformed();
  if (refused(call, file, 0)) return 1;
  userAbortFlag = 0;
  rt::CharString* err = nullptr;
  rt::Owned<SCPattern> loaded(SCPattern::loadPatternFromErr(file, &err));
  if (err) return call.outcome(err);
  if (!loaded) return call.fail(" Internal error ");
  if (rt::CharString* why = loaded->validateDescription()) return call.outcome(why);
  // Bound to the stage like the editor's pattern, so that its coordinates are the stage's.
  if (rt::Object* sc = app_access::stage(app).controlMgr)
    if (rt::CharString* why = loaded->setStageControlMgr(sc)) return call.outcome(why);
  subPattern() = std::move(loaded);
  return 0;
}

int saveSubPattern(const Call& call) {
  const char* file = call.text(1);
  if (!sessionApp(call) || !file) return call.malformed();
  if (!subPattern()) return call.fail(" There is no sub-pattern to save. ");
  if (refused(call, file, 1)) return 1;
  return call.outcome(subPattern()->savePatternTo(file));
}

int patternFile(const Call& call, bool load) {
  const char* file = call.text(1);
  if (!file) return call.malformed();
  if (refused(call, file, load ? 0 : 1)) return 1;
  return withEditor(call, load, [&](App*, SCPatternEditor* ed) {
    userAbortFlag = 0;
    return call.outcome(load ? ed->loadPatternFrom(file) : ed->savePatternTo(file));
  });
}
int loadPattern(const Call& call) { return patternFile(call, true); }
int savePattern(const Call& call) { return patternFile(call, false); }

// ---- moves and runs

int gotoPatternOrigin(const Call& call) {
  return withEditor(call, true, [&](App* app, SCPatternEditor* ed) {
    userAbortFlag = 0;
    noteRemoteAction("gotopatorg");
    // The pattern's own move answers its failure to the script; the editor's would show it in a
    // box and let the script go on as if the stage had moved.
    if (int failed = call.outcome(ed->getPattern()->gotoOriginPosition())) return failed;
    return call.aborted(app);
  });
}

int setPatternOrigin(const Call& call) {
  return withEditor(call, false, [&](App*, SCPatternEditor* ed) {
    userAbortFlag = 0;
    ed->resetPattern();
    return call.outcome(ed->setPatternOrigin());
  });
}

int runPattern(const Call& call, bool continuing) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  noteRemoteAction(continuing ? "contpattern" : "runpattern");
  userAbortFlag = 0;
  if (continuing)
    app_access::userContSCPattern(app);
  else
    app_access::userRunSCPattern(app);
  return call.aborted(app);
}
int runPatternFromStart(const Call& call) { return runPattern(call, false); }
int continuePattern(const Call& call) { return runPattern(call, true); }

// ---- the editor windows, run modally

bool offerEvent(Layer* to, uint32_t type) { return type == kEvKeyboard ? to->keyboardEvent() : to->processEvent(); }

// Events go to the window until the user closes it (answers 0) or presses Escape (1); with
// nobody at the screen to answer, the wait ends as an Escape would. The window is asked for anew
// after every event, since closing a map window deletes it; none ends the wait as a close does.
// offeredFirst, when given, may take an event before the window sees it.
int runModally(const std::function<Layer*()>& window,
               const std::function<bool(uint32_t type)>& offeredFirst = {}) {
  Cursor* cursor = Cursor::selectCursor();
  Cursor::push(cursor);
  int escaped = 0;
  for (;;) {
    if (modalNobodyToAnswer()) {
      escaped = 1;
      break;
    }
    const uint32_t type = modalRead();
    if (type == kEvKeyboard && gp_currentEvent.key_code == kKeyEscape) {
      escaped = 1;
      break;
    }
    Layer* shown = window();
    if (!shown || !shown->visible()) break;  // closed meanwhile
    if (offeredFirst && offeredFirst(type)) continue;
    if (offerEvent(shown, type)) {
      shown = window();
      if (!shown || !shown->visible()) break;
    } else {
      Cursor::currentCursor(cursor);
    }
  }
  Cursor::pop();
  return escaped;
}

constexpr int32_t kEditorButtons = 0xB80;

int editPattern(const Call& call) {
  return withEditor(call, true, [&](App* app, SCPatternEditor* ed) {
    ed->deactivateButtons(kEditorButtons);
    ed->closePosEditor();
    ed->closePosStatusVw();
    app_access::openSCPatternEditor(app);
    userAbortFlag = 0;
    const int escaped = runModally([ed]() -> Layer* { return ed; });
    ed->close();
    ed->activateButtons(kEditorButtons);
    return escaped ? call.fail(" Processing aborted. ") : 0;
  });
}

// gotopatpos(n): the stage goes to the n-th position of the pattern (from 1); nothing is measured
// there, and an interrupted run is given up first.
int gotoPatternPosition(const Call& call) {
  int32_t n = 0;
  if (!call.integer(1, &n)) return call.malformed();
  return withEditor(call, true, [&](App* app, SCPatternEditor* ed) {
    userAbortFlag = 0;
    noteRemoteAction("gotopatpos %d", int(n));
    if (int failed = call.outcome(ed->getPattern()->gotoPosAryIndex(n))) return failed;
    return call.aborted(app);
  });
}

// ---- the position and status maps

SCPatMap* positionEditor(const Call& call, SCPatternEditor* ed) {
  if (int status = call.outcome(ed->createPosEditor())) return (void)status, nullptr;
  SCPatMap* map = ed->getPosEditor();
  if (!map) return call.fail(" Cannot access pattern position editor. "), nullptr;
  return map;
}

SCPatMapStat* statusMap(const Call& call, SCPatternEditor* ed) {
  if (int status = call.outcome(ed->createPosStatusVw())) return (void)status, nullptr;
  SCPatMapStat* map = ed->getPosStatusVw();
  if (!map) return call.fail(" Cannot access pattern position status. "), nullptr;
  return map;
}

// A map file read (under the GUI lock) or written.
int mapFile(const Call& call, bool status, bool load) {
  const char* file = call.text(1);
  if (!file) return call.malformed();
  if (refused(call, file, load ? 0 : 1)) return 1;
  return withEditor(call, load, [&](App*, SCPatternEditor* ed) {
    SCPatMap* map = status ? statusMap(call, ed) : positionEditor(call, ed);
    if (!map) return 1;
    userAbortFlag = 0;
    return call.outcome(load ? map->loadMapFrom(file) : map->saveMapTo(file));
  });
}
int loadPatternPositions(const Call& call) { return mapFile(call, false, true); }
int savePatternPositions(const Call& call) { return mapFile(call, false, false); }
int loadPatternStatus(const Call& call) { return mapFile(call, true, true); }
int savePatternStatus(const Call& call) { return mapFile(call, true, false); }

int editPatternPositions(const Call& call) {
  return withEditor(call, true, [&](App*, SCPatternEditor* ed) {
    ed->close();
    ed->closePosStatusVw();
    SCPatMap* map = positionEditor(call, ed);
    if (!map) return 1;
    map->setSaveLoadOK(0);
    ed->openPosEditor();
    userAbortFlag = 0;
    const int escaped = runModally([ed]() -> Layer* { return ed->getPosEditor(); });
    if (SCPatMap* left = ed->getPosEditor()) {
      left->setSaveLoadOK(1);
      left->close();
    }
    return escaped ? call.fail(" Processing aborted. ") : 0;
  });
}

int viewPatternStatus(const Call& call) {
  int32_t wait = 0;
  if (!call.integer(1, &wait)) return call.malformed();
  return withEditor(call, true, [&](App* app, SCPatternEditor* ed) {
    ed->close();
    ed->closePosEditor();
    rt::Object* fm = app_access::fileManager(app);
    if (fm && fm->respondsTo(rt::sel<"closeDialogs">)) fm->perform(rt::sel<"closeDialogs">);
    SCPatMapStat* map = statusMap(call, ed);
    if (!map) return 1;
    ed->openPosStatusVw();
    if (!wait) return 0;
    userAbortFlag = 0;
    // The windows the map opens without a wait of their own (its print panel, the file
    // manager's file and directory choosers) must still answer while the script waits: they
    // see each event first, the topmost on the desktop before the others.
    auto* files = fm && fm->isKindOf(FileManager::staticClass()) ? static_cast<FileManager*>(fm) : nullptr;
    auto panelsFirst = [ed, files](uint32_t type) {
      SCPatMapStat* shown = ed->getPosStatusVw();
      const Layer* panels[3] = {shown ? shown->printPanel() : nullptr, files ? files->currentDialog() : nullptr,
                                files ? files->dirDialog() : nullptr};
      for (uint32_t i = baseLayer ? baseLayer->frontLayerCount() : 0; i-- > 0;) {
        Layer* l = baseLayer->frontLayerAtIndex(i);
        if (!l || !l->visible() || std::find(panels, panels + 3, l) == panels + 3) continue;
        if (offerEvent(l, type)) return true;
      }
      return false;
    };
    const int escaped = runModally([ed]() -> Layer* { return ed->getPosStatusVw(); }, panelsFirst);
    if (SCPatMapStat* left = ed->getPosStatusVw()) left->close();
    return escaped ? call.fail(" Processing aborted. ") : 0;
  });
}

}  // namespace

const Operation kPatternValueOperations[] = {
    {"tqs_set_pattern_value", setPatternValue},   {"tqs_get_pattern_value", getPatternValue},
    {"tqs_load_sub_pattern", loadSubPattern},     {"tqs_save_sub_pattern", saveSubPattern},
    {"tqs_load_pattern", loadPattern},            {"tqs_save_pattern", savePattern},
    {"tqs_goto_pattern_origin", gotoPatternOrigin}, {"tqs_set_pattern_origin", setPatternOrigin},
    {"tqs_run_pattern", runPatternFromStart},     {"tqs_continue_pattern", continuePattern},
    {"tqs_edit_pattern", editPattern},
    {"tqs_goto_pattern_position", gotoPatternPosition},
    {"tqs_load_pattern_positions", loadPatternPositions},
    {"tqs_save_pattern_positions", savePatternPositions},
    {"tqs_load_pattern_status", loadPatternStatus},
    {"tqs_save_pattern_status", savePatternStatus},
    {"tqs_edit_pattern_positions", editPatternPositions},
    {"tqs_view_pattern_status", viewPatternStatus},
};
const size_t kPatternValueOperationCount = sizeof kPatternValueOperations / sizeof kPatternValueOperations[0];

}  // namespace script_ops
