// Program run control: preparing a run, stepping through the lines, breakpoints and single
// steps, recovery through the script's error handler, statements typed at the prompt, and the
// trace of a run.
#include <cmath>
#include <cstring>

#include "core/system/timer.h"
#include "script/interp.h"

namespace bi {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

void ResetColumns() {
  bi_state* s = BIC;
  s->console_in.column = s->console_out.column = 0;
  s->printer_channel.column = s->logfile_channel.column = 0;
}

void OutConsoleAndLog(const char* text) {
  bi_state* s = BIC;
  if (s->console_out.stream) {
    fputs(text, s->console_out.stream);
    fflush(s->console_out.stream);
  }
  if (s->logfile_channel.stream) {
    fputs(text, s->logfile_channel.stream);
    fflush(s->logfile_channel.stream);
  }
}

void Trace(const char* text) {
  if (FILE* t = TraceStream()) fputs(text, t);
}

void TraceBegin() {
  FILE* t = TraceStream();
  if (!t) return;
  bi_state* s = BIC;
  char stamp[64];
  u_timestamp(stamp);
  fprintf(t, "=== %s Begin TessaScript ===\n", stamp);
  if (s->program_name[0]) fprintf(t, "%02d=%s\n", 0, s->program_name);
  // Numbers the loaded files from 01, as 00 is the program itself. The list ends at the first
  // empty slot.
  for (int k = 0; k < kLoadsubSlots && s->loadsub_files[k]; ++k) {
    fprintf(t, "%02d=%s\n", k + 1, s->loadsub_files[k]);
  }
}

void TraceEnd() {
  FILE* t = TraceStream();
  if (!t) return;
  char stamp[64];
  u_timestamp(stamp);
  fprintf(t, "=== %s End TessaScript ===\n", stamp);
  fflush(t);
}

// Recovery after a statement failed while an error handler was installed.
void Recover(int32_t failed_line) {
  bi_state* s = BIC;
  const bi_node* handler = s->error_handler;
  bool is_goto = handler && handler->op == OP_GOTO;
  Trace(is_goto ? "ERROR RECOVERY VIA GOTO\n" : "ERROR RECOVERY VIA GOSUB\n");
  // Moves next_line back from the following line to the failed one before the handler runs, so the
  // handler statement starts from the line that failed.
  s->next_line = failed_line;
  if (ExecStmt(handler) != 0) {
    Trace("ERROR RECOVERY FAILED\n");
    s->stop_flag = 1;
    s->ended_by_error = 1;
    return;
  }
  // A GOTO handler does not come back, so the recovery is finished here, and subroutine and loop
  // levels entered since the saved depths are dropped. The depths are only lowered, never raised.
  if (is_goto) {
    s->recovery_count = 0;
    if (s->gosub_depth > s->saved_gosub_depth) s->gosub_depth = s->saved_gosub_depth;
    if (s->for_depth > s->saved_for_depth) s->for_depth = s->saved_for_depth;
  }
}

bool ProgramOnly(int32_t op) {
  return op == OP_DATA || op == OP_FOR || op == OP_FOR_INT || op == OP_ELSE || op == OP_ENDIF ||
         op == OP_NEXT || op == OP_PAUSE;
}

}  // namespace

// Returns nonzero only if the run could not start. A run that stops on an error still returns 0
// and is marked by ended_by_error.
int RunProgram() {
  if (WorkspaceEmpty()) {
    ErrorMsg("Workspace empty.");
    return 1;
  }
  int r = PrepareRun(0);
  if (r == 0) {
    TraceBegin();
    RunLoop();
    TraceEnd();
  }
  return r;
}

// Puts the run state back to the first line. A nonzero keep, used for a GOTO or GOSUB typed at the
// prompt, preserves variables, the DATA position, formats and unit factors; the control state is
// reset in both cases.
int PrepareRun(int keep) {
  bi_state* s = BIC;
  if (!keep) {
    ClearVariables();
    s->DataLine = 0;
    s->NextData = nullptr;
    NextDataItem();
    // Zeroed after NextDataItem, so the count starts at 0 whatever that call did to it.
    s->DataCount = 0;
    Free(s->int_format);
    Free(s->real_format);
    s->int_format = s->real_format = nullptr;
    s->trig_in_factor = 1;
    s->trig_out_factor = 1;
    s->angle_in_factor = kDegreesPerRadian;
    s->angle_out_factor = kRadiansPerDegree;
    s->length_in_factor = 1;
    s->length_out_factor = 1;
  }
  if (DefineLabels(keep) != 0) return 1;
  s->quit = 0;
  s->immediate = 0;
  ResetColumns();
  s->cur_line = 0;
  s->next_line = s->lines[0].number;
  s->exec_line = 0;
  s->stop_flag = 0;
  s->stmt_count = 0;
  s->gosub_depth = s->saved_gosub_depth = 0;
  s->for_depth = s->saved_for_depth = 0;
  s->last_error_text[0] = '\0';
  s->last_error_line = 0;
  s->last_error_number = 0;
  s->recovery_count = 0;
  s->error_handler = nullptr;
  // The state owns a string stop value, so it is freed before the value is overwritten.
  if (s->stop_value.type == T_STRING) Free(s->stop_value.value.s);
  s->stop_value = bi_value{};
  return 0;
}

// Runs from cur_line until a stop, a breakpoint or the end of one single step. Since the position
// lives in the state, a later call carries on where this one left off.
void RunLoop() {
  bi_state* s = BIC;
  HostFlushEvents();
  for (;;) {
    // While a remote client's command runs, the main window would otherwise not be painted.
    if (HostRemoteAccessRunning() && HostRemoteCommandExecuting()) HostKeepMainWindowPainted();
    if (s->stop_flag) break;
    if (s->cur_line >= EndIndex()) {
      s->stop_flag = 1;
      break;
    }
    // The break comes before the line is executed and cur_line is not advanced, so that line is
    // the next to run. Setting single_step keeps the same breakpoint from firing again on
    // resuming. A break_line of 0 or less means none.
    if (!s->single_step && s->break_line > 0 && s->break_line == s->lines[s->cur_line].number) {
      s->single_step = 1;
      OutConsoleAndLog("BREAK\n");
      ShowNext(&s->lines[s->cur_line]);
      break;
    }
    int32_t index = s->cur_line;
    s->exec_line = s->lines[index].number;
    // The position moves on before the statement is executed, so a position set by the statement
    // stays in force.
    s->cur_line = index + 1;
    // For the last line this reads the entry at EndIndex(), so the lines array must have one
    // there.
    s->next_line = s->lines[s->cur_line].number;
    if (FILE* t = TraceStream()) TraceLine(t, &s->lines[index]);
    s->ended_by_error = 0;
    if (const bi_node* stmt = s->lines[index].stmt) {
      HoldConsoleInterrupt();
      int answer = ExecStmt(stmt);
      RestoreConsoleInterrupt();
      // Answer 1 ends the run, while answer 2 means that an error handler is installed and Recover
      // decides whether the run goes on.
      if (answer == 1) {
        Trace("ERROR WITHOUT RECOVERY\n");
        s->stop_flag = 1;
        s->ended_by_error = 1;
      } else if (answer == 2) {
        Recover(s->exec_line);
      }
    }
    s->stmt_count++;
    if (s->single_step) {
      // Looked up from next_line after the statement has run, so the line shown is the one a jump
      // leads to.
      int32_t next = FindLine(s->next_line);
      if (s->stop_flag || next == EndIndex()) {
        OutConsoleAndLog("STOP\n");
        s->stop_flag = 1;
      } else {
        ShowNext(&s->lines[next]);
      }
      break;
    }
  }
  if (s->interactive && s->stop_value.type != T_NULL) {
    const char* label = "Stop value: ";
    PutText(&s->console_out, label);
    // Printing a value can throw the statement exit. It is caught here so that the clean-up below
    // still takes place.
    try {
      PrintValue(&s->console_out, s->stop_value, false);
      EndLine(&s->console_out);
      if (s->printer_channel.stream) {
        PutText(&s->printer_channel, label);
        PrintValue(&s->printer_channel, s->stop_value, false);
        EndLine(&s->printer_channel);
      }
    } catch (const bi_stmt_exit&) {
    }
  }
  if (Option('C') && !s->single_step) fprintf(stderr, "\n%d statements executed\n", s->stmt_count);
  EmptyInputLine();
  // A pause at a breakpoint or after a step leaves stop_flag at 0 and stepping on; only a finished
  // run turns it off.
  if (s->stop_flag) s->single_step = 0;
}

void ExecImmediate() {
  bi_state* s = BIC;
  const bi_node* stmt = s->pending;
  if (!stmt) return;
  if (ProgramOnly(stmt->op)) {
    ErrorMsg("That statement can only be executed in a program.");
    return;
  }
  ResetColumns();
  s->stop_flag = 0;
  int32_t recovery = s->recovery_count;
  bi_node* handler = s->error_handler;
  // The program's handler is set aside, so that an error in a typed statement does not set off the
  // program's own recovery. Both values are put back after an ordinary statement.
  s->recovery_count = 0;
  s->error_handler = nullptr;
  if (stmt->op == OP_GOTO || stmt->op == OP_GOSUB) {
    if (PrepareRun(1) != 0) return;
    if (stmt->op == OP_GOSUB) s->next_line = 0;
    s->immediate = 1;
    int answer = ExecStmt(stmt);
    s->immediate = 0;
    // The jump has only set the position; the program itself runs from here. In single-step mode
    // the target line is shown and nothing is executed yet.
    if (answer == 0) {
      if (s->single_step) {
        ShowNext(nullptr);
      } else {
        RunLoop();
      }
    }
    return;
  }
  s->immediate = 1;
  ExecStmt(stmt);
  s->immediate = 0;
  s->recovery_count = recovery;
  s->error_handler = handler;
}

// Takes ownership of target and frees it on every path, including after an error.
void SetBreak(bi_node* target) {
  bi_state* s = BIC;
  if (target && target->op == OP_DECINT) {
    int32_t n = Slots(target)[0].i;
    int32_t pos = FindLine(n);
    // A number of 0 or less needs no matching line, since it clears the breakpoint. A positive one
    // must belong to an existing line.
    if (n <= 0 || (pos != EndIndex() && s->lines[pos].number == n)) {
      s->break_line = n;
    } else {
      ErrorMsg("Line number %d does not exist.", n);
    }
  } else if (target && target->op == OP_LABELID) {
    const char* name = Slots(target)[0].text ? Slots(target)[0].text : "";
    // Labels are defined again first, with variables kept, so the lookup works before any run.
    DefineLabels(1);
    bi_symbol* sym = FindVariable(name);
    if (!sym) {
      ErrorMsg("Label '%s' undefined.", name);
    } else if (sym->type != T_LINENUM) {
      ErrorMsg("Symbol '%s' not a label", name);
    } else {
      s->break_line = sym->value.i;
    }
  }
  FreeTree(target);
}

void ShowNext(const bi_line* line) {
  bi_state* s = BIC;
  // Without a line given, the one next_line leads to is shown; past the end of the program only
  // the heading appears.
  if (!line) {
    int32_t pos = FindLine(s->next_line);
    line = pos == EndIndex() ? nullptr : &s->lines[pos];
  }
  OutConsoleAndLog("Next statement:\n");
  if (!line) return;
  if (s->console_out.stream) {
    ListLine(s->console_out.stream, line);
    fflush(s->console_out.stream);
  }
  if (s->logfile_channel.stream) {
    ListLine(s->logfile_channel.stream, line);
    fflush(s->logfile_channel.stream);
  }
}

}  // namespace bi
