// Statements that act on the application through array variables: the chooser dialog over a
// string array, the Escape abort of a serial file ID, the displacement positions of the last
// measurement, and named values and free positions of the stage pattern; with the table of
// named stage-pattern values the script interface shares.
#include <cstring>

#include "core/text/string_util.h"
#include "script/interp.h"

namespace bi {
namespace {

constexpr int32_t kChooserMax = 10;
constexpr int kStatementMessageSize = 512;

// Name, script variable kind, value kind, set and get operations, how the pattern holds it,
// and the quantity (0 none, 1 length, 2 angle).
const bi_pattern_attr kPatternAttrs[] = {
    {"AlignArrayX", 11, 10, nullptr, 11, "getAlignArrayX:len:", 1},
    {"AlignArrayY", 11, 10, nullptr, 11, "getAlignArrayY:len:", 1},
    {"ColSpace", 9, 10, "setColSpcOrRad2:", 99, "getColSpcOrRad2:", 1},
    {"EndCommand", 4, 4, "setEndCommandSTR:", 4, "getEndCommandSTR", 0},
    {"FailureAction", 9, 10, "setFailureAction:", 2, "getFailureAction", 0},
    {"ScriptFilename", 4, 4, "setScriptFilenameSTR:", 4, "getScriptFilenameSTR", 0},
    {"LoadX", 9, 10, "setLoadX:", 99, "getLoadX:", 1},
    {"LoadY", 9, 10, "setLoadY:", 99, "getLoadY:", 1},
    {"NumAlign", 9, 10, nullptr, 2, "getNumAlign", 0},
    {"NumCircles", 9, 10, "setNumRowsOrCircles:", 2, "getNumRowsOrCircles", 0},
    {"NumCols", 9, 10, "setNumColsOrRadials:", 2, "getNumColsOrRadials", 0},
    {"NumPos", 9, 10, nullptr, 2, "getNumPositions", 0},
    {"NumPosIncl", 9, 10, nullptr, 2, "getNumPosIncl", 0},
    {"NumRadials", 9, 10, "setNumColsOrRadials:", 2, "getNumColsOrRadials", 0},
    {"NumRows", 9, 10, "setNumRowsOrCircles:", 2, "getNumRowsOrCircles", 0},
    {"Operation", 9, 10, "setOperation:", 2, "getOperation", 0},
    {"Order", 9, 10, "setOrder:", 2, "getOrder", 0},
    {"RectOriginLoc", 9, 10, "setRectOriginLoc:", 2, "getRectOriginLoc", 0},
    {"OriginX", 9, 10, "setOriginX:", 99, "getOriginX:", 1},
    {"OriginY", 9, 10, "setOriginY:", 99, "getOriginY:", 1},
    {"PatType", 9, 10, "setPatternType:", 2, "getPatternType", 0},
    {"PauseAfter", 9, 10, "setPauseAfter:", 99, "getPauseAfter:", 0},
    {"PauseBefore", 9, 10, "setPauseBefore:", 99, "getPauseBefore:", 0},
    {"PosArrayX", 11, 10, nullptr, 11, "getPosArrayX:len:", 1},
    {"PosArrayY", 11, 10, nullptr, 11, "getPosArrayY:len:", 1},
    {"PosArrayId", 11, 10, nullptr, 11, "getPosArrayId:len:", 0},
    {"Prompt", 9, 10, "setPrompt:", 2, "getPrompt", 0},
    {"Rotation", 9, 10, "setRotation:", 99, "getRotation:", 2},
    {"RowSpace", 9, 10, "setRowSpcOrRad1:", 99, "getRowSpcOrRad1:", 1},
    {"SecRowSpace", 9, 10, "setSecRowSpc:", 99, "getSecRowSpc:", 1},
    {"SecColSpace", 9, 10, "setSecColSpc:", 99, "getSecColSpc:", 1},
    {"StartCommand", 4, 4, "setStartCommandSTR:", 4, "getStartCommandSTR", 0},
    {"Dirname", 4, 4, nullptr, 4, "getDirnameSTR", 0},
    {"Filename", 4, 4, nullptr, 4, "getFilenameSTR", 0},
    {nullptr, 0, 0, nullptr, 0, nullptr, 0},
};

const char* NameOf(const bi_node* name_node) {
  const char* t = name_node ? Slots(name_node)[0].text : nullptr;
  return t ? t : "";
}

const char* EvalText(const bi_node* expr) {
  ExecTree(expr);
  const char* t = PopString();
  return t ? t : "";
}

bi_app_arg Arg(char kind, int32_t i, double d, const char* s, void* p) { return bi_app_arg{kind, i, d, s, p}; }
bi_app_arg CurrentApp() { return Arg('a', 0, 0, nullptr, g_current_app); }

void Call(const char* operation, std::initializer_list<bi_app_arg> list) {
  char message[kStatementMessageSize] = "";
  bi_app_arg args[12];
  int argc = 0;
  for (const bi_app_arg& a : list) args[argc++] = a;
  args[argc++] = Arg('T', kStatementMessageSize, 0, nullptr, message);
  if (HostAppCall(operation, argc, args, message) != 0) {
    message[kStatementMessageSize - 1] = '\0';
    ReportError(E_APP, "%s", message);
  }
}

void ChooserStmt(const bi_node* node) {
  const char* title = EvalText(Child(node, 0));
  ExecTree(Child(node, 1));
  int32_t mode = PopInt();
  const char* choices_name = Slots(node)[2].text ? Slots(node)[2].text : "";
  const char* picks_name = Slots(node)[3].text ? Slots(node)[3].text : "";
  bi_symbol* choices = FindVariable(choices_name);
  if (!choices) ReportError(E_FATAL, "String variable '%s' not dimensioned", choices_name);
  if (choices->type != T_STRING_ARRAY && choices->type != T_STRING_MAT) {
    ReportError(E_FATAL, "String variable '%s' must be a 1D or 2D array", choices_name);
  }
  int32_t rows = choices->dim1;
  int32_t cols = choices->type == T_STRING_MAT ? choices->dim2 : 1;
  if (rows > kChooserMax) {
    ReportError(E_FATAL, "String array '%s' dimension %d exceeds maximum of %d chooser rows", choices_name, rows, kChooserMax);
  }
  if (cols > kChooserMax) {
    ReportError(E_FATAL, "String array '%s' dimension %d exceeds maximum of %d chooser columns", choices_name, cols, kChooserMax);
  }
  bi_symbol* picks = FindVariable(picks_name);
  if (!picks) ReportError(E_FATAL, "Integer variable '%s' not dimensioned", picks_name);
  if (picks->type != T_INT_ARRAY && picks->type != T_INT_MAT) {
    ReportError(E_FATAL, "Integer variable '%s' must be a 1D or 2D array", picks_name);
  }
  int32_t pick_cols = picks->type == T_INT_MAT ? picks->dim2 : 1;
  if (picks->dim1 != rows || pick_cols != cols) {
    ReportError(E_FATAL, "Array variables '%s' and '%s' must have matching dimensions", choices_name, picks_name);
  }
  // The choices column by column, and a zeroed selection for each.
  const char* texts[kChooserMax * kChooserMax];
  int32_t selected[kChooserMax * kChooserMax] = {};
  const char* base = static_cast<const char*>(choices->value.p);
  int k = 0;
  for (int32_t c = 0; c < cols; ++c) {
    for (int32_t r = 0; r < rows; ++r) texts[k++] = base + (static_cast<size_t>(r) * cols + c) * (choices->length + 1);
  }
  char message[kStatementMessageSize] = "";
  bi_app_arg args[] = {Arg('s', 0, 0, title, nullptr), Arg('i', mode, 0, nullptr, nullptr),
                       Arg('i', rows, 0, nullptr, nullptr), Arg('i', cols, 0, nullptr, nullptr),
                       Arg('P', k, 0, nullptr, texts), Arg('P', k, 0, nullptr, selected),
                       Arg('T', kStatementMessageSize, 0, nullptr, message)};
  int status = HostAppCall("tqs_choose", 7, args, message);
  int32_t* out = static_cast<int32_t*>(picks->value.p);
  k = 0;
  for (int32_t c = 0; c < cols; ++c) {
    for (int32_t r = 0; r < rows; ++r) out[static_cast<size_t>(r) * cols + c] = selected[k++];
  }
  if (status != 0) ReportError(E_APP, "%s", message);
}

void AbortStmt(const bi_node* node, int on) {
  const char* name = Slots(node)[0].text ? Slots(node)[0].text : "";
  bi_symbol* sym = FindVariable(name);
  if (!sym) ReportError(E_FATAL, "File ID '%s' not open", name);
  if (sym->type != T_FILE) ReportError(E_FATAL, "File ID '%s' wrong type", name);
  if (sym->channel.stream || sym->channel.serial_port == -1) ReportError(E_FATAL, "File ID '%s' wrong type of file", name);
  char message[kStatementMessageSize] = "";
  bi_app_arg args[] = {Arg('i', sym->channel.serial_port, 0, nullptr, nullptr), Arg('i', on, 0, nullptr, nullptr)};
  HostAppCall("tqs_serial_abort_events", 2, args, message);
  sym->channel.abort_on_escape = on;
}

bi_symbol* RealArray(const bi_node* name_node, const char* wrong_kind) {
  const char* name = NameOf(name_node);
  bi_symbol* sym = FindVariable(name);
  if (!sym) ReportError(E_FATAL, " Variable '%s' not dimensioned. ", name);
  if (sym->type != T_REAL_ARRAY) ReportError(E_FATAL, wrong_kind, name);
  return sym;
}

void DmiPosStmt(const bi_node* node) {
  const char* unit = EvalText(Child(node, 1));
  bi_symbol* sym = RealArray(Child(node, 0), " '%s' is not a 1D Real Array variable. ");
  Call("tqs_get_dmi_acq_positions", {CurrentApp(), Arg('s', 0, 0, unit, nullptr), Arg('P', sym->dim1, 0, nullptr, sym->value.p),
                                  Arg('i', sym->dim1, 0, nullptr, nullptr)});
}

const char* KindName(int32_t type) {
  return type == T_STRING ? "String" : type == T_REAL_ARRAY ? "1D Real Array" : "Real";
}

void PatValStmt(const bi_node* node, int sub) {
  const char* value_name = EvalText(Child(node, 0));
  const char* unit = EvalText(Child(node, 2));
  const bi_pattern_attr* attr = bi_find_pattern_attr(value_name);
  if (!attr) ReportError(E_FATAL, " Unrecognized pattern value name '%s'.", value_name);
  const bi_node* var = Child(node, 1);
  const char* name = NameOf(var);
  bi_symbol* sym = FindVariable(name);
  if (!sym) {
    if (attr->var_type == 11) ReportError(E_FATAL, " Variable '%s' not dimensioned. ", name);
    sym = ImplicitVariable(var);
  }
  if (sym->type != attr->var_type) ReportError(E_FATAL, " '%s' is not a %s variable. ", name, KindName(attr->var_type));
  void* destination = sym->type == T_STRING ? static_cast<void*>(sym->value.s)
                      : sym->type == T_REAL_VAR ? static_cast<void*>(&sym->value.d)
                                                : sym->value.p;
  int32_t length = sym->type == T_STRING ? sym->length : sym->type == T_REAL_VAR ? 1 : sym->dim1;
  int32_t kind = sym->type == T_STRING ? 4 : 10;
  Call("tqs_get_pattern_value", {CurrentApp(), Arg('i', sub, 0, nullptr, nullptr), Arg('s', 0, 0, value_name, nullptr),
                                 Arg('P', length, 0, nullptr, destination), Arg('i', kind, 0, nullptr, nullptr),
                                 Arg('i', length, 0, nullptr, nullptr), Arg('s', 0, 0, unit, nullptr)});
}

void SetPatPosStmt(const bi_node* node) {
  ExecTree(Child(node, 2));
  int32_t count = TruncToInt(PopReal());
  const char* unit = EvalText(Child(node, 3));
  bi_symbol* arrays[2];
  for (int k = 0; k < 2; ++k) {
    arrays[k] = RealArray(Child(node, k), " '%s' must be a 1D Real Array variable. ");
    if (count > arrays[k]->dim1) {
      ReportError(E_FATAL, " Length parameter %d is greater than variable '%s' dimension. ", count, NameOf(Child(node, k)));
    }
  }
  Call("tqs_set_free_pattern_positions",
       {CurrentApp(), Arg('P', count, 0, nullptr, arrays[0]->value.p), Arg('P', count, 0, nullptr, arrays[1]->value.p),
        Arg('i', count, 0, nullptr, nullptr), Arg('s', 0, 0, unit, nullptr)});
}

}  // namespace

int ExecAppStmt(const bi_node* node) {
  switch (node->op) {
    case OP_CHOOSER: ChooserStmt(node); return 1;
    case OP_ENABLE_ABORT: AbortStmt(node, 1); return 1;
    case OP_DISABLE_ABORT: AbortStmt(node, 0); return 1;
    case OP_GETDMIPOSACQ: DmiPosStmt(node); return 1;
    case OP_GETPATVAL: PatValStmt(node, 0); return 1;
    case OP_GETSUBPATVAL: PatValStmt(node, 1); return 1;
    case OP_SETPATPOS: SetPatPosStmt(node); return 1;
    default: return 0;
  }
}

}  // namespace bi

const bi_pattern_attr* bi_find_pattern_attr(const char* name) {
  if (!name) return nullptr;
  for (const bi_pattern_attr* row = bi::kPatternAttrs; row->name; ++row) {
    if (strxcmp(name, row->name) == 0) return row;
  }
  return nullptr;
}
