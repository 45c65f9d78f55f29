// The statement executor: one statement under its own error guard, the flow of control (if
// blocks, loops, jumps, subroutines, error handlers), data statements, assignment and the
// statements that change the state of a run.
#include <cmath>
#include <cstring>

#include "core/system/timer.h"
#include "script/interp.h"

namespace bi {

void CheckAbort() {
  int answer = HostCheckAbort(BIC->owner);
  if (answer > 0) {
    HostFlushEvents();
    ReportError(answer == 1 ? E_APP : E_FATAL, "Processing aborted.");
  }
  // Output that can no longer be kept ends the run: its report could not be read either.
  if (BIC->capture_error) ReportError(E_FATAL, "Cannot write the script's output: %s", strerror(BIC->capture_error));
}

namespace {

bi_line& LineAt(int32_t index) { return BIC->lines[index]; }

// Makes the line at an index (clamped to the table) the next one to execute.
void SetPosition(int32_t index) {
  bi_state* s = BIC;
  if (index < 0) index = 0;
  if (index > EndIndex()) index = EndIndex();
  s->cur_line = index;
  s->next_line = LineAt(index).number;
}

bool Is(const bi_node* node, int32_t op) { return node && node->op == op; }

const char* NodeName(const bi_node* node) {
  if (node && (node->op == OP_LABELID || node->op == OP_ID) && Slots(node)[0].text) return Slots(node)[0].text;
  return node ? OpName(node->op) : "";
}


void PushGosub(const char* overflow) {
  bi_state* s = BIC;
  if (s->gosub_depth >= kGosubMax) ReportError(E_FATAL, overflow, kGosubMax);
  s->gosub_stack[s->gosub_depth++] = s->next_line;
}

void Jump(const bi_node* target) {
  int32_t line, pos;
  JumpTarget(target, &line, &pos);
  BIC->next_line = line;
  BIC->cur_line = pos;
}

int32_t PopGosub() {
  bi_state* s = BIC;
  if (s->gosub_depth <= 0) ReportError(E_FATAL, "'gosub' stack underflow: too many 'return' statements.");
  return s->gosub_stack[--s->gosub_depth];
}

void ReturnStmt(bool error_return) {
  bi_state* s = BIC;
  int32_t line = PopGosub();
  s->next_line = line;
  if (line == 0) {
    s->stop_flag = 1;
    return;
  }
  int32_t pos = FindLine(line);
  if (error_return && line == s->last_error_line && s->recovery_count != 0) {
    // The failed line is skipped: go on with the line after it.
    if (pos < EndIndex() && LineAt(pos).number == line) pos++;
    s->recovery_count = 0;
    SetPosition(pos);
    return;
  }
  if (line == s->last_error_line) s->recovery_count = 0;
  s->cur_line = pos;
}

void OnStmt(const bi_node* node) {
  ExecTree(Child(node, 0));
  int32_t n = PopInt();
  if (n < 1) ReportError(E_FATAL, "'on N go' value < 0, N = %d.", n);
  const bi_node* item = Child(node, 2);
  for (int32_t k = 1; item && k < n; ++k) item = Child(item, 1);
  if (!item) ReportError(E_FATAL, "'on N go' value out of range, N = %d.", n);
  if (Slots(node)[1].i == OP_GOSUB) PushGosub("'gosub' stack overflow: more than %d 'gosubs'.");
  Jump(Child(item, 0));
}

void OnErrorStmt(const bi_node* node) {
  bi_state* s = BIC;
  const bi_node* handler = Child(node, 0);
  if (!handler) ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(node->op), node->op);
  int32_t line, pos;
  JumpTarget(Child(handler, 0), &line, &pos);
  s->error_handler = const_cast<bi_node*>(handler);
  s->saved_gosub_depth = s->gosub_depth;
  s->saved_for_depth = s->for_depth;
}

// Moves past the lines of a block `if` whose condition is false: to the line after its `else`
// (when else_ends) or its `endif`, passing over nested block `if` statements whole.
void ScanBlock(bool else_ends) {
  int32_t depth = 0;
  for (int32_t i = BIC->cur_line; i < EndIndex(); ++i) {
    const bi_node* st = LineAt(i).stmt;
    if (Is(st, OP_IF) && !Child(st, 1)) {
      depth++;
    } else if (depth > 0) {
      if (Is(st, OP_ENDIF)) depth--;
    } else if ((else_ends && Is(st, OP_ELSE)) || Is(st, OP_ENDIF)) {
      SetPosition(i + 1);
      return;
    }
  }
  SetPosition(EndIndex());
  ReportError(E_FATAL, "'if then' does not have an 'endif'.");
}

int IfStmt(const bi_node* node) {
  ExecTree(Child(node, 0));
  int32_t condition = PopInt();
  const bi_node* then_part = Child(node, 1);
  if (then_part) return ExecStmt(condition != 0 ? then_part : Child(node, 2));
  if (condition == 0) ScanBlock(true);
  return 0;
}

bool SameName(const bi_symbol* sym, const char* name) { return sym && name && strcmp(sym->name, name) == 0; }

void ForStmt(const bi_node* node) {
  bi_state* s = BIC;
  const char* name = Slots(node)[0].text;
  for (int32_t k = s->for_depth - 1; k >= 0; --k) {
    if (SameName(s->for_stack[k].var, name)) {
      s->for_depth = k;
      break;
    }
  }
  ExecTree(Child(node, 1));
  double start = PopReal();
  ExecTree(Child(node, 2));
  double limit = PopReal();
  ExecTree(Child(node, 3));
  double step = PopReal();
  if (s->for_depth >= kForMax) ReportError(E_FATAL, "'for' stack overflow: too many nested 'for' statements.");
  bi_for_entry& entry = s->for_stack[s->for_depth++];
  entry = bi_for_entry{s->next_line, s->cur_line, nullptr, limit, step};
  bi_symbol* var = FindVariable(name);
  if (var && var->type != T_REAL_VAR && var->type != T_INT_VAR) {
    ReportError(E_FATAL, "'for' variable %s not a numeric variable.", name);
  }
  if (!var) var = NewVariable(name ? name : "");
  entry.var = var;
  if (node->op == OP_FOR_INT) {
    var->type = T_INT_VAR;
    var->value.i = TruncToInt(std::round(start - step));
  } else {
    var->type = T_REAL_VAR;
    var->value.d = start - step;
  }
  for (int32_t i = s->cur_line; i < EndIndex(); ++i) {
    const bi_node* st = LineAt(i).stmt;
    if (Is(st, OP_NEXT) && Slots(st)[0].text && name && strcmp(Slots(st)[0].text, name) == 0) {
      SetPosition(i);
      return;
    }
  }
  ReportError(E_FATAL, "'for %s' has no corresp 'next %s' statement.", name, name);
}

void NextStmt(const bi_node* node) {
  bi_state* s = BIC;
  const char* name = Slots(node)[0].text;
  int32_t k = s->for_depth - 1;
  while (k >= 0 && !SameName(s->for_stack[k].var, name)) k--;
  if (k < 0) return;
  if (k != s->for_depth - 1 && Option('F')) {
    fprintf(stderr, "\tpopping %d to %d %s\n", s->for_depth - 1, k, name);
  }
  s->for_depth = k + 1;
  bi_for_entry& entry = s->for_stack[k];
  bi_symbol* var = entry.var;
  if (!var) ReportError(E_INTERNAL, "'for' variable %s not initialized.", name);
  double v;
  if (var->type == T_INT_VAR) {
    int64_t next = static_cast<int64_t>(var->value.i) + TruncToInt(std::round(entry.step));
    var->value.i = static_cast<int32_t>(static_cast<uint32_t>(next));
    v = var->value.i;
  } else if (var->type == T_REAL_VAR) {
    var->value.d += entry.step;
    v = var->value.d;
  } else {
    ReportError(E_FATAL, "'for' variable %s not a numeric variable.", name);
  }
  if (entry.step == 0) ReportError(E_FATAL, "'step' in 'for' statement is zero.");
  bool done = entry.step < 0 ? v < entry.limit : v > entry.limit;
  if (done) {
    s->for_depth = k;
    return;
  }
  s->next_line = entry.return_line;
  s->cur_line = entry.return_pos < 0 ? 0 : entry.return_pos > EndIndex() ? EndIndex() : entry.return_pos;
}

void NumericAssign(const bi_node* node) {
  ExecTree(Child(node, 1));
  VarRef(Child(node, 0));
  bi_value ref = *PopValue();
  bi_value value = *PopValue();
  StoreNumber(ref, value);
}

void StringAssign(const bi_node* node) {
  VarRef(Child(node, 0));
  ExecTree(Child(node, 1));
  bi_value value = *PopValue();
  bi_value ref = *PopValue();
  if (value.type != T_STRING) ReportError(E_FATAL, "Right hand side must be a string value.");
  const char* text = value.value.s ? value.value.s : "";
  if (ref.type == T_STRING) {
    size_t n = strnlen(text, static_cast<size_t>(ref.length > 0 ? ref.length : 0));
    memmove(ref.value.s, text, n);
    ref.value.s[n] = '\0';
    return;
  }
  if (ref.type != T_STRING_PTR) ReportError(E_FATAL, "Cannot assign to %s", bi_type_name(ref.type));
  char** target = static_cast<char**>(ref.value.p);
  if (!*target || ref.length == 0) {
    char* copy = CopyText(text);
    if (!copy) ReportError(E_FATAL, "Out of memory.");
    Free(*target);
    *target = copy;
    return;
  }
  size_t n = strnlen(text, static_cast<size_t>(ref.length));
  memmove(*target, text, n);
  (*target)[n] = '\0';
}

void StopStmt(const bi_node* node) {
  bi_state* s = BIC;
  const bi_node* expr = Child(node, 0);
  if (expr) {
    ExecTree(expr);
    bi_value v = *PopValue();
    if (v.type == T_REAL || v.type == T_INTEGER) {
      double d = v.type == T_REAL ? v.value.d : v.value.i;
      if (s->stop_value.type == T_STRING) Free(s->stop_value.value.s);
      s->stop_value = bi_value{T_REAL, 0, {}, 0, 0};
      s->stop_value.value.d = d;
    } else if (v.type == T_STRING) {
      char* copy = CopyText(v.value.s ? v.value.s : "");
      if (!copy) ReportError(E_FATAL, "Out of memory.");
      if (s->stop_value.type == T_STRING) Free(s->stop_value.value.s);
      s->stop_value = bi_value{T_STRING, static_cast<int32_t>(strlen(copy)), {}, 0, 0};
      s->stop_value.value.s = copy;
    }
  }
  s->stop_flag = 1;
}

void WaitStmt(const bi_node* node) {
  ExecTree(Child(node, 0));
  double t = PopReal();
  while (t > 0) {
    CheckAbort();
    if (t > 1) {
      HostSleepMs(1000);
      t -= 1;
    } else {
      HostSleepMs(static_cast<int32_t>(1000 * t));
      t = 0;
    }
  }
}

void OptionStmt(const bi_node* node) {
  const char* text = Slots(node)[0].text;
  if (!text) return;
  uint8_t* options = BIC->options;
  for (const char* p = text; *p;) {
    unsigned char c = static_cast<unsigned char>(*p);
    char next = p[1];
    uint8_t value = 1;
    int used = 2;
    if (next == '+') {
      value = 1;
    } else if (next == '-') {
      value = 0;
    } else if (next >= '0' && next <= '9') {
      value = static_cast<uint8_t>(next - '0');
    } else {
      used = 1;
    }
    if (c < 128) options[c] = value;  // codes outside the flags are ignored
    p += used;
  }
}

void RandomizeStmt(const bi_node* node) {
  if (Child(node, 0)) {
    ExecTree(Child(node, 0));
    u_srand(PopInt());
    return;
  }
  int64_t seconds = 0;
  int32_t usec = 0;
  u_time_now(&seconds, &usec);
  u_srand(static_cast<int32_t>(static_cast<uint32_t>(seconds + usec / 1000)));
}

void PauseStmt() {
  bi_state* s = BIC;
  if (s->console_out.stream) {
    fputs("PAUSE\n", s->console_out.stream);
    fflush(s->console_out.stream);
  }
  if (s->logfile_channel.stream) {
    fputs("PAUSE\n", s->logfile_channel.stream);
    fflush(s->logfile_channel.stream);
  }
  s->single_step = 1;
}

void MissingHandling(const bi_node* node) {
  if (!ExecAppStmt(node)) {
    ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(node->op), node->op);
  }
}

int Dispatch(const bi_node* node) {
  bi_state* s = BIC;
  switch (node->op) {
    case OP_SYNTAX: ReportError(E_FATAL, "Syntax error.");
    case OP_ASSIGN: NumericAssign(node); return 0;
    case OP_STRING_ASS: StringAssign(node); return 0;
    case OP_ASSIGN_TO:
    case OP_LOGFILE_IS:
    case OP_PRINTER_IS:
      ChannelStmt(node);
      return 0;
    case OP_PRINT_OUTPUT: PrintStmt(Child(node, 0), Child(node, 1)); return 0;
    case OP_DATA:
    case OP_ENDIF:
      return 0;
    case OP_DIM: DimStmt(Child(node, 0)); return 0;
    case OP_END: s->stop_flag = 1; return 0;
    case OP_ENTER:
    case OP_ENTERLINE:
    case OP_INPUT:
    case OP_INPUT_PROMPT:
    case OP_READ:
      InputStmt(node);
      return 0;
    case OP_ERROR: {
      ExecTree(Child(node, 0));
      const char* text = PopString();
      ReportError(E_USER, "%s", text ? text : "");
    }
    case OP_ERROR_RETURN: ReturnStmt(true); return 0;
    case OP_FOR:
    case OP_FOR_INT:
      ForStmt(node);
      return 0;
    case OP_GOSUB:
      PushGosub("'gosub' stack overflow: more than %d gosubs.");
      Jump(Child(node, 0));
      return 0;
    case OP_GOTO: Jump(Child(node, 0)); return 0;
    case OP_RETURN: ReturnStmt(false); return 0;
    case OP_ON: OnStmt(node); return 0;
    case OP_IF: return IfStmt(node);
    case OP_ELSE: ScanBlock(false); return 0;
    case OP_MAT_ADD: case OP_MAT_SUB: case OP_MAT_ASSIGN: case OP_MAT_ENTER: case OP_MAT_FN:
    case OP_MAT_CALL: case OP_MAT_INPUT: case OP_MAT_INV: case OP_MAT_MULT: case OP_MAT_PRINT:
    case OP_MAT_READ: case OP_MAT_IDN: case OP_MAT_SC_ADD: case OP_MAT_SC_ASS: case OP_MAT_SC_MUL:
    case OP_MAT_SC_SUB: case OP_MAT_TRN: case OP_MAT_ZER: case OP_MAT_NEG:
      MatStmt(node);
      return 0;
    case OP_NEXT: NextStmt(node); return 0;
    case OP_OFF_ERROR: s->error_handler = nullptr; return 0;
    case OP_ON_ERROR: OnErrorStmt(node); return 0;
    case OP_OPTION: OptionStmt(node); return 0;
    case OP_PAUSE: PauseStmt(); return 0;
    case OP_RANDOMIZE: RandomizeStmt(node); return 0;
    case OP_RESTORE:
      s->DataLine = 0;
      s->NextData = nullptr;
      NextDataItem();
      s->DataCount = 0;
      return 0;
    case OP_STOP: StopStmt(node); return 0;
    case OP_WAIT: WaitStmt(node); return 0;
    default:
      if (node->op >= OP_FN0 && node->op <= OP_FN9) {
        ExecTree(node);
        s->sp = -1;
        return 0;
      }
      MissingHandling(node);
      return 0;
  }
}

}  // namespace

int ExecStmt(const bi_node* node) {
  if (!node || node->op == OP_REM) return 0;
  bi_state* s = BIC;
  s->guard_depth++;
  int answer;
  try {
    if (s->stop_flag) {
      HostFlushEvents();
    } else if (s->recovery_count == 0) {
      CheckAbort();
    }
    s->sp = -1;
    ResetTemps();
    answer = Dispatch(node);
  } catch (const bi_stmt_exit& exit) {
    answer = exit.outcome == 2 ? 2 : 1;
    if (answer == 1) {
      s->stop_flag = 1;
      EmptyInputLine();
    }
  }
  s->guard_depth--;
  return answer;
}

void JumpTarget(const bi_node* target, int32_t* line, int32_t* pos) {
  ExecTree(target);
  bi_value v = *PopValue();
  bool number = target && target->op == OP_DECINT && v.type == T_INTEGER;
  if (!number && v.type != T_LINENUM) ReportError(E_FATAL, "Symbol '%s' not a label", NodeName(target));
  int32_t p = FindLine(v.value.i);
  if (p == EndIndex() || LineAt(p).number != v.value.i) {
    ReportError(E_FATAL, "Line number %d does not exist.", v.value.i);
  }
  *line = v.value.i;
  *pos = p;
}

bi_value ReadData() {
  bi_state* s = BIC;
  while (!s->NextData || s->DataCount >= Slots(s->NextData)[0].i) {
    const bi_node* before = s->NextData;
    NextDataItem();
    if (!s->NextData) break;
    if (s->NextData == before) break;
  }
  if (!s->NextData) ReportError(E_NO_DATA, "No more data to read.");
  s->DataCount++;
  const bi_node* item = Child(s->NextData, 1);
  bi_value v{};
  if (Is(item, OP_NUMBER)) {
    v.type = T_REAL;
    v.value.d = Slots(item)[0].d;
  } else if (Is(item, OP_STRING)) {
    char* t = StringTemp();
    UnescapeString(Slots(item)[0].text ? Slots(item)[0].text : "", t);
    v.type = T_STRING;
    v.value.s = t;
  } else if (Is(item, OP_NEGATE) && Is(Child(item, 0), OP_NUMBER)) {
    v.type = T_REAL;
    v.value.d = -Slots(Child(item, 0))[0].d;
  } else {
    ReportError(E_INTERNAL, "Bad op %s in data list.", item ? OpName(item->op) : "<NULL>");
  }
  return v;
}

void NextDataItem() {
  bi_state* s = BIC;
  s->DataCount = 0;
  if (s->NextData) s->NextData = Child(s->NextData, 2);
  if (s->NextData) return;
  for (int32_t i = FindLine(s->DataLine); i < EndIndex(); ++i) {
    const bi_node* st = LineAt(i).stmt;
    if (Is(st, OP_DATA) && Child(st, 0)) {
      s->DataLine = LineAt(i + 1).number;
      s->NextData = Child(st, 0);
      return;
    }
  }
  s->DataLine = LineAt(EndIndex()).number;
  s->NextData = nullptr;
}

namespace {

// A Real truncated toward zero into 64 bits, saturating, without undefined behaviour.
int64_t TruncTo64(double x) {
  if (!(x > -9.2e18 && x < 9.2e18)) return x > 0 ? INT64_MAX : INT64_MIN;
  return static_cast<int64_t>(x);
}

}  // namespace

void StoreNumber(const bi_value& ref, const bi_value& value) {
  if (value.type != T_REAL && value.type != T_INTEGER) {
    ReportError(E_FATAL, "Right hand side must be a numeric value.");
  }
  bool real = value.type == T_REAL;
  double d = real ? value.value.d : value.value.i;
  int64_t whole = real ? TruncTo64(d) : value.value.i;
  void* p = ref.value.p;
  switch (ref.type) {
    case T_REAL_PTR: *static_cast<double*>(p) = d; return;
    case T_FLOAT_PTR: *static_cast<float*>(p) = static_cast<float>(d); return;
    case T_INT_PTR: *static_cast<int32_t*>(p) = real ? TruncToInt(d) : value.value.i; return;
    case T_SHORT_PTR: *static_cast<int16_t*>(p) = static_cast<int16_t>(static_cast<uint16_t>(whole)); return;
    case T_USHORT_PTR: *static_cast<uint16_t*>(p) = static_cast<uint16_t>(whole); return;
    case T_CHAR_PTR: *static_cast<int8_t*>(p) = static_cast<int8_t>(static_cast<uint8_t>(whole)); return;
    case T_UCHAR_PTR: *static_cast<uint8_t*>(p) = static_cast<uint8_t>(whole); return;
    default: ReportError(E_FATAL, "Cannot assign to %s", bi_type_name(ref.type));
  }
}

}  // namespace bi
