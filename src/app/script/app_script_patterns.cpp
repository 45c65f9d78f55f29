// The script interface's stage-pattern operations: the positions of the free pattern set from two
// arrays, and the status of one position set while (or after) the pattern runs.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "app/app_access.h"
#include "app/pattern/sc_pattern_editor.h"
#include "app/script/app_script_call.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/unit_text.h"
#include "runtime/char_string.h"
#include "units/no_value.h"

namespace script_ops {
namespace {

// The application's pattern editor, nil after the failure text.
SCPatternEditor* editorOf(const Call& call, App* app) {
  rt::Object* e = app ? app_access::createSCPatternEditor(app) : nullptr;
  if (!e || !e->isKindOf(SCPatternEditor::staticClass())) return call.fail(kNotImplemented), nullptr;
  return static_cast<SCPatternEditor*>(e);
}

// setpatpos(x, y, count, unit): the free pattern's positions, in the given length unit.
int setFreePatternPositions(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* xs = call.arg(1, 'P');
  const bi_app_arg* ys = call.arg(2, 'P');
  int32_t n = 0;
  if (!app || !xs || !ys || !call.integer(3, &n) || n < 0) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  SCPatternEditor* ed = editorOf(call, app);
  if (!ed) return 1;
  if (ed->patternType() != 3) return call.fail(" The current pattern must be of type Free Rect. ");
  const char* unit = call.text(4);
  if (!unit || !*unit) return call.fail(" Missing unit specification ");
  const int32_t code = lookup_unit_text(unit);
  if (code <= 0) return call.failf(" Unknown unit specification '%s' ", unit);
  if (is_no_value(LnUnCvtr::classConvert(1, code, 19)))
    return call.failf(" Invalid unit specification '%s'. Expected a linear unit. ", unit);
  ed->setFreePatternPositions(static_cast<const double*>(xs->p), static_cast<const double*>(ys->p), n, code);
  ed->resetPattern();
  ed->updateAll();
  return 0;
}

// setpatposstat(row, col, status): the status of one position of the current pattern.
int setPatternPositionStatus(const Call& call) {
  App* app = sessionApp(call);
  int32_t row = 0, col = 0;
  const char* text = call.text(3);
  if (!app || !call.integer(1, &row) || !call.integer(2, &col)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  SCPatternEditor* ed = editorOf(call, app);
  if (!ed) return 1;
  const char status = char(std::toupper(static_cast<unsigned char>(text && *text ? *text : ' ')));
  // The statuses a position takes: passed, failed, unknown, aborted, not measured, and the
  // application's own out-of-limits mark.
  const char statuses[] = {'P', 'F', '?', 'A', '#', char(ed->outOfLimitsChar()), '\0'};
  if (!status || status == ' ' || !std::strchr(statuses, status)) return call.fail(" Unknown pattern position status. ");
  if (row <= 0 || col <= 0) return call.fail(" Invalid row or col index. ");
  return call.outcome(ed->setPatPosStatus((uint32_t(col) << 16) | uint32_t(row), status));
}

}  // namespace

const Operation kPatternOperations[] = {
    {"tqs_set_free_pattern_positions", setFreePatternPositions},
    {"tqs_set_pattern_position_status", setPatternPositionStatus},
};
const size_t kPatternOperationCount = sizeof kPatternOperations / sizeof kPatternOperations[0];

}  // namespace script_ops
