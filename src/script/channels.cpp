// Channels of a session: printing to the console, the printer file and the logfile with column
// tracking, the `read` statement, and the checks of file names and output formats. Opening files
// and serial ports (`assign`, `logfile is`, `printer is`) and reading typed input are not
// available yet; those statements report that their handling is missing.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/text/printf_format.h"
#include "script/interp.h"

namespace bi {
namespace {

constexpr int kTextMax = 8191;
constexpr int kWrapColumn = 80;
constexpr int kZoneWidth = 14;

bool IsOpen(const bi_channel& ch) { return ch.stream != nullptr || ch.serial_port != -1; }

bool MirrorsToLog(const bi_channel* ch) {
  bi_state* s = BIC;
  return ch->stream && ch->stream == s->console_out.stream && ch != &s->logfile_channel &&
         s->logfile_channel.stream != nullptr;
}

void PutByte(bi_channel* ch, unsigned char c) {
  if (c >= 128) return;
  fputc(c, ch->stream);
  switch (c) {
    case '\b':
      if (ch->column > 0) ch->column--;
      break;
    case '\f':
    case '\n':
    case '\r':
      ch->column = 0;
      break;
    case '\t':
      ch->column = (ch->column / 8 + 1) * 8;
      break;
    default:
      if (c >= 32 && c != 127) ch->column++;
      break;
  }
}

void NewLineOn(bi_channel* ch) {
  if (!ch->stream) return;
  fputc('\n', ch->stream);
  ch->column = 0;
  if (MirrorsToLog(ch)) {
    bi_channel* log = &BIC->logfile_channel;
    fputc('\n', log->stream);
    log->column = 0;
    fflush(log->stream);
  }
}

bi_channel* FileChannel(const char* name, int32_t missing_error) {
  bi_symbol* sym = FindVariable(name);
  if (!sym) ReportError(missing_error, "File ID '%s' not open", name);
  if (sym->type != T_FILE) ReportError(E_FATAL, "File ID '%s' wrong type", name);
  if (!IsOpen(sym->channel)) ReportError(E_FILE, "File ID '%s' not open", name);
  return &sym->channel;
}

bi_channel* PrintChannel(const bi_node* head) {
  bi_state* s = BIC;
  if (head && head->op == OP_OUTPUT) return FileChannel(Slots(head)[0].text, E_FILE);
  return IsOpen(s->printer_channel) ? &s->printer_channel : &s->console_out;
}

// Copies at most n characters of a text into a buffer of n + 1 characters.
void CopyInto(char* buffer, int32_t n, const char* text) {
  size_t len = strnlen(text, static_cast<size_t>(n));
  memmove(buffer, text, len);
  buffer[len] = '\0';
}

}  // namespace

bool CheckOutputFormat(const char* format, int32_t type) {
  if (type == T_INTEGER) return u_check_single_conversion(format, "hh", "diouxXc", nullptr);
  return u_check_single_conversion(format, "l", "eEfFgGaA", nullptr);
}

void PutText(bi_channel* ch, const char* text) {
  if (!ch->stream) return;
  HoldConsoleInterrupt();
  bool mirror = MirrorsToLog(ch);
  bi_channel* log = &BIC->logfile_channel;
  for (const char* p = text; *p; ++p) {
    PutByte(ch, static_cast<unsigned char>(*p));
    if (mirror) PutByte(log, static_cast<unsigned char>(*p));
  }
  if (mirror) fflush(log->stream);
  RestoreConsoleInterrupt();
}

void EndLine(bi_channel* ch) {
  if (!ch->stream || ch->column <= 0) return;
  fputc('\n', ch->stream);
  fflush(ch->stream);
  ch->column = 0;
}

void CloseChannel(bi_channel* ch) {
  if (ch->stream && ch->stream != stdin && ch->stream != stdout && ch->stream != stderr) {
    fclose(ch->stream);
  }
  ch->stream = nullptr;
  if (ch->serial_port != -1) HostSerialClose(&ch->serial_port);
  ch->serial_port = -1;
  ch->column = 0;
}

void EmptyInputLine() {
  BIC->line[0] = '\0';
  BIC->cursor = BIC->line;
}

void PrintValue(bi_channel* ch, const bi_value& value, bool zone) {
  bi_state* s = BIC;
  char text[kTextMax + 1];
  switch (value.type) {
    case T_REAL:
      if (s->real_format && CheckOutputFormat(s->real_format, T_REAL)) {
        snprintf(text, sizeof text, s->real_format, value.value.d);
      } else if (zone) {
        snprintf(text, sizeof text, "%*g ", -(kZoneWidth - 1), value.value.d);
      } else {
        snprintf(text, sizeof text, "%g", value.value.d);
      }
      break;
    case T_INTEGER:
      if (s->int_format && CheckOutputFormat(s->int_format, T_INTEGER)) {
        snprintf(text, sizeof text, s->int_format, value.value.i);
      } else if (zone) {
        snprintf(text, sizeof text, "%*d ", -(kZoneWidth - 1), value.value.i);
      } else {
        snprintf(text, sizeof text, "%d", value.value.i);
      }
      break;
    case T_STRING: {
      const char* str = value.value.s ? value.value.s : "";
      if (zone) {
        int zones = static_cast<int>((strnlen(str, kTextMax) + kZoneWidth - 1) / kZoneWidth);
        snprintf(text, sizeof text, "%*s ", 1 - kZoneWidth * zones, str);
      } else {
        snprintf(text, sizeof text, "%s", str);
      }
      break;
    }
    default:
      ReportError(E_INTERNAL, "Cannot PrintValue %s.", bi_type_name(value.type));
  }
  if (ch->stream && ch->column > 0 &&
      ch->column + static_cast<int>(strlen(text)) >= kWrapColumn) {
    EndLine(ch);
  }
  PutText(ch, text);
}

void PrintStmt(const bi_node* head, const bi_node* items) {
  bi_channel* ch = PrintChannel(head);
  const bi_node* last_with_expr = nullptr;
  for (const bi_node* item = items; item; item = Child(item, 1)) {
    const bi_node* expr = Child(item, 0);
    if (!expr) continue;
    ExecTree(expr);
    bi_value v = *PopValue();
    bool zone = item->op == OP_PRINTDFLT && Child(item, 1) != nullptr;
    PrintValue(ch, v, zone);
    last_with_expr = item;
  }
  if (last_with_expr && last_with_expr->op == OP_PRINTCMPCT) return;
  if (ch->serial_port != -1 && !ch->stream) ReportError(E_SERIAL, "Serial output error.");
  NewLineOn(ch);
}

void StoreInput(const bi_value& target, const bi_value& value) {
  switch (target.type) {
    case T_STRING:
      if (value.type != T_STRING) ReportError(E_INPUT, "Read %s when expecting string.", bi_type_name(value.type));
      CopyInto(target.value.s, target.length, value.value.s);
      return;
    case T_STRING_PTR: {
      if (value.type != T_STRING) ReportError(E_INPUT, "Read %s when expecting string.", bi_type_name(value.type));
      char** text = static_cast<char**>(target.value.p);
      if (!*text) {
        *text = CopyText(value.value.s);
        if (!*text) ReportError(E_FATAL, "Out of memory.");
      } else if (target.length > 0) {
        CopyInto(*text, target.length, value.value.s);
      }
      return;
    }
    case T_REAL_PTR:
    case T_FLOAT_PTR:
    case T_INT_PTR:
    case T_SHORT_PTR:
    case T_USHORT_PTR:
    case T_CHAR_PTR:
    case T_UCHAR_PTR:
      if (value.type != T_REAL && value.type != T_INTEGER) {
        ReportError(E_INPUT, "Read %s when expecting number.", bi_type_name(value.type));
      }
      StoreNumber(target, value);
      return;
    default:
      return;
  }
}

void InputStmt(const bi_node* node) {
  if (node->op != OP_READ) {
    ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(node->op), node->op);
  }
  for (const bi_node* item = Child(node, 0); item; item = Child(item, 1)) {
    VarRef(Child(item, 0));
    bi_value target = *PopValue();
    bi_value value = ReadData();
    StoreInput(target, value);
  }
}

void ChannelStmt(const bi_node* node) {
  ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(node->op), node->op);
}

int CheckFileName(const char* name, char* message, size_t size) {
  if (!name || !*name) {
    snprintf(message, size, "File name is null.");
    return 1;
  }
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 128 || !isprint(c)) {
      snprintf(message, size, "File name contains invalid character 0x%2.2X.", c);
      return 1;
    }
    if (strchr("\"*<>?|", c)) {
      snprintf(message, size, "File name contains invalid character '%c'.", c);
      return 1;
    }
  }
  return 0;
}

}  // namespace bi
