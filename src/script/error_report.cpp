// Run-time error reports, notes and warnings, and the names of operators for messages.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "script/interp.h"

namespace bi {
namespace {

constexpr int kReportMessageSize = 8192;
constexpr int kRemoteTextMax = 511;

bool StreamOpen(const bi_channel& ch) { return ch.stream != nullptr; }

void Flush(bi_channel* ch) {
  if (ch->stream) fflush(ch->stream);
}

void WriteAll(const char* text) {
  bi_state* s = BIC;
  if (s->console_out.stream) fputs(text, s->console_out.stream);
  if (StreamOpen(s->printer_channel)) {
    fputs(text, s->printer_channel.stream);
    Flush(&s->printer_channel);
  }
  if (StreamOpen(s->logfile_channel)) {
    fputs(text, s->logfile_channel.stream);
    Flush(&s->logfile_channel);
  }
}

void ListOn(bi_channel* ch, int32_t line) {
  if (!StreamOpen(*ch)) return;
  ListLines(ch->stream, line, line);
  Flush(ch);
}

void EndAllLines() {
  bi_state* s = BIC;
  EndLine(&s->console_out);
  if (StreamOpen(s->printer_channel)) EndLine(&s->printer_channel);
  if (StreamOpen(s->logfile_channel)) EndLine(&s->logfile_channel);
}

}  // namespace

void ReportError(int32_t number, const char* format, ...) {
  bi_state* s = BIC;
  char message[kReportMessageSize];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);

  int32_t line = s->guard_depth > 0 ? s->exec_line : 0;
  char previous[kErrorTextSize + 32] = "";
  if (!s->immediate) {
    if (s->last_error_text[0]) {
      snprintf(previous, sizeof previous, "Error, line %d: %s", s->last_error_line,
               s->last_error_text);
      s->last_error_text[0] = '\0';
    }
    CopyCut(s->last_error_text, sizeof s->last_error_text, message);
    s->last_error_number = number;
    s->last_error_line = line;
    if (HostRemoteAccessRunning()) {
      char remote[kRemoteTextMax + 1];
      CopyCut(remote, sizeof remote, message);
      HostSetScriptErrorText(remote);
    }
    if (s->error_handler && number != E_FATAL && number != E_INTERNAL) {
      s->recovery_count++;
      if (s->recovery_count == 1) throw bi_stmt_exit{2};
      EndAllLines();
      ReportNote(NOTE_PLAIN, "Error during error recovery!\n");
      ReportNote(NOTE_PLAIN, "Previous: %s\n", previous);
      ReportNote(NOTE_PLAIN, "New     : ");
    }
  }

  EndAllLines();
  if (number != E_USER) {
    ReportNote(NOTE_PLAIN, "%s", number == E_INTERNAL ? "Basic interpreter error" : "Error");
    if (s->immediate || line == 0) {
      ReportNote(NOTE_PLAIN, ":\n");
    } else {
      ReportNote(NOTE_PLAIN, " executing line %d\n", line);
      ListOn(&s->console_out, line);
      ListOn(&s->printer_channel, line);
      ListOn(&s->logfile_channel, line);
    }
  }
  WriteAll(message);
  Flush(&s->console_out);
  if (number != E_USER) ReportNote(NOTE_PLAIN, "\n");
  throw bi_stmt_exit{1};
}

void ReportNote(int32_t kind, const char* format, ...) {
  char text[kReportMessageSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const char* prefix = kind == NOTE_NOTE ? "Note: " : kind == NOTE_WARNING ? "Warning: " : "";
  WriteAll(prefix);
  WriteAll(text);
  if (kind != NOTE_PLAIN) WriteAll("\n");
  Flush(&BIC->console_out);
}

const char* OpName(int32_t code) {
  if (code >= 0 && code < kOpCount) return bi_operators[code].name;
  if (const bi_keyword* row = FindFunctionId(code)) return row->name;
  return "<Invalid op>";
}

int32_t StringCompareOp(int32_t op) {
  switch (op) {
    case OP_ASSIGN: return OP_STRING_ASS;
    case OP_EQ: return OP_STR_EQ;
    case OP_GE: return OP_STR_GE;
    case OP_GT: return OP_STR_GT;
    case OP_LE: return OP_STR_LE;
    case OP_LT: return OP_STR_LT;
    case OP_NE: return OP_STR_NE;
    default:
      ErrorMsg("Basic Bug: Try to map operator '%s'", OpName(op));
      return op;
  }
}

}  // namespace bi
