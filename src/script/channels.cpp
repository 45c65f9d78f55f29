// Channels of a session: the console, the printer file, the logfile and the file IDs a script
// opens on disk files or COM ports. Printing with zones, column tracking and the 80-column wrap;
// `assign`, `logfile is`, `printer is`; `input`, `enter`, `enterline` and `read`, with the
// scanning of input lines; and the checks of file names and output formats.
#include <errno.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/text/printf_format.h"
#include "core/system/serial_port.h"
#include "script/interp.h"

namespace bi {
namespace {

constexpr int kTextMax = 8191;
constexpr int kWrapColumn = 80;
constexpr int kZoneWidth = 14;
constexpr int kSerialLineMax = 4095;
constexpr unsigned char kEscape = 27;

bool IsOpen(const bi_channel& ch) { return ch.stream != nullptr || ch.serial_port != -1; }
bool IsSerial(const bi_channel& ch) { return !ch.stream && ch.serial_port != -1; }

bool MirrorsToLog(const bi_channel* ch) {
  bi_state* s = BIC;
  return ch->stream && ch->stream == s->console_out.stream && ch != &s->logfile_channel &&
         s->logfile_channel.stream != nullptr;
}

// One byte to a stream with the column rule. Bytes 128 to 255 are written as they are: texts
// written to files keep their accented letters.
void PutByte(bi_channel* ch, unsigned char c) {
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

void SendBytes(bi_channel* ch, const char* bytes, size_t n) {
  size_t written = 0;
  if (sio_send_data(ch->serial_port, bytes, n, &written) != 0) ReportError(E_SERIAL, "Serial output error.");
}

void NewLineOn(bi_channel* ch) {
  if (IsSerial(*ch)) {
    SendBytes(ch, "\n", 1);
    return;
  }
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

// The text of a string constant of a statement, escapes applied, in a string temporary.
char* ConstantText(const char* raw) {
  char* t = StringTemp();
  UnescapeString(raw ? raw : "", t);
  return t;
}

const char* EvalName(const bi_node* expr) {
  if (!expr) return nullptr;
  ExecTree(expr);
  return PopString();
}

void CheckName(const char* name) {
  char message[128];
  if (CheckFileName(name, message, sizeof message) != 0) ReportError(E_FILE, "%s", message);
}

// A disk file opened under the session's rule; a refusal and a failure to open are errors.
FILE* OpenChannelFile(const char* name, const char* mode, const char* how) {
  bool refused = false;
  FILE* f = OpenSessionFile(name, mode, &refused);
  if (f) return f;
  if (refused) {
    ReportError(E_FILE, mode[0] == 'r' ? "Reading '%s' is not allowed in this session."
                                       : "Writing to '%s' is not allowed in this session.", name);
  }
  ReportError(E_FILE, "Cannot open '%s' %s: %s", name, how, strerror(errno));
}

// Releases what a file ID holds: its stream, else its port.
void CloseFileId(bi_channel* ch) {
  if (ch->stream) {
    fclose(ch->stream);
    ch->stream = nullptr;
  } else if (ch->serial_port != -1) {
    int err = sio_close(&ch->serial_port);
    ch->serial_port = -1;
    ch->column = 0;
    if (err) ReportError(E_SERIAL, "Error closing serial port: %s", tb_err_name(err));
  }
  ch->serial_port = -1;
  ch->column = 0;
  ch->abort_on_escape = 0;
  ch->after_cr = 0;
}

bool IsComName(const char* name) {
  return strlen(name) == 4 && strncasecmp(name, "COM", 3) == 0 && isdigit(static_cast<unsigned char>(name[3]));
}

void AssignChannel(const bi_node* node) {
  const char* id = Slots(node)[0].text;
  bi_symbol* sym = FindVariable(id);
  if (sym && sym->type != T_FILE) ReportError(E_FATAL, "File ID %s used for another type", id);
  if (!sym) {
    sym = NewVariable(id);
    sym->type = T_FILE;
    sym->channel = bi_channel{nullptr, -1, 0, 0, 0};
  } else {
    CloseFileId(&sym->channel);
  }
  bi_channel* ch = &sym->channel;
  const char* name = EvalName(Child(node, 1));
  const char* mode = Slots(node)[2].text ? ConstantText(Slots(node)[2].text) : nullptr;
  if (!name || !*name) return;
  if (IsComName(name)) {
    if (!CommandsAllowed()) ReportError(E_FILE, "Opening '%s' is not allowed in this session.", name);
    int32_t port = -1;
    int err = sio_open(name, &port);
    if (err) ReportError(E_SERIAL, "Cannot open '%s' for serial I/O: %s", name, tb_err_name(err));
    err = sio_configure(port, mode && *mode ? mode : nullptr);
    if (err) {
      (void)sio_close(&port);
      ReportError(E_SERIAL, "Cannot init '%s' for serial I/O: %s", name, tb_err_name(err));
    }
    ch->serial_port = port;
    ch->abort_on_escape = 0;
    return;
  }
  CheckName(name);
  char letter = mode && *mode ? mode[0] : 'r';
  if (letter != 'a' && letter != 'r' && letter != 'w') {
    ReportError(E_FILE, "File access mode string must be 'w', 'r' or 'a'");
  }
  char open_mode[2] = {letter, '\0'};
  char how[32];
  snprintf(how, sizeof how, "for mode '%s'", open_mode);
  ch->stream = OpenChannelFile(name, open_mode, how);
}

void OpenWriteChannel(bi_channel* ch, const bi_node* expr, const char* what) {
  ch->column = 0;
  if (ch->stream) {
    fclose(ch->stream);
    ch->stream = nullptr;
  }
  const char* name = EvalName(expr);
  if (!name || !*name) return;
  CheckName(name);
  char how[32];
  snprintf(how, sizeof how, "as %s", what);
  ch->stream = OpenChannelFile(name, "w", how);
}

// ---- input

bool ReadsConsole(const bi_channel* ch) {
  return ch->stream && ch->stream == BIC->console_in.stream && BIC->interactive;
}

void Prompt(const char* text) {
  bi_state* s = BIC;
  size_t n = strlen(text);
  if (s->console_out.stream) {
    fputs(text, s->console_out.stream);
    s->console_out.column += static_cast<int32_t>(n);
    fflush(s->console_out.stream);
  }
  if (s->logfile_channel.stream) {
    fputs(text, s->logfile_channel.stream);
    s->logfile_channel.column += static_cast<int32_t>(n);
    fflush(s->logfile_channel.stream);
  }
}

// Reads one line of a stream into the line buffer: at most 4094 characters with the line end.
// The line end (line feed, or carriage return and line feed) is kept as one line feed.
void ReadStreamLine(bi_channel* ch, int32_t eof_error) {
  bi_state* s = BIC;
  for (;;) {
    errno = 0;
    if (fgets(s->line, kLineReadMax + 1, ch->stream)) break;
    if (ferror(ch->stream) && errno == EINTR) {
      clearerr(ch->stream);
      continue;
    }
    ReportError(eof_error, "Ran out of input.");
  }
  size_t n = strlen(s->line);
  if (n >= 2 && s->line[n - 2] == '\r' && s->line[n - 1] == '\n') {
    s->line[n - 2] = '\n';
    s->line[n - 1] = '\0';
  } else if (n > 0 && s->line[n - 1] != '\n' && n >= static_cast<size_t>(kLineReadMax)) {
    ReportNote(NOTE_WARNING, "Input line too long.");
  }
}

// Reads bytes of a serial port up to a line end, 4095 bytes or a pause longer than the port's
// time-outs. A line feed right after the carriage return that ended the previous line is the
// rest of that line end, not an empty line.
void ReadSerialLine(bi_channel* ch) {
  bi_state* s = BIC;
  int n = 0;
  for (;;) {
    unsigned char c;
    size_t got = 0;
    if (sio_read_data(ch->serial_port, &c, 1, &got) != 0 || got != 1) break;
    bool skip_lf = ch->after_cr && c == '\n' && n == 0;
    ch->after_cr = 0;
    if (skip_lf) continue;
    if (c == kEscape && ch->abort_on_escape) {
      EmptyInputLine();
      ReportError(E_SERIAL, "Processing aborted.");
    }
    if (c == '\r' || c == '\n') {
      ch->after_cr = c == '\r';
      break;
    }
    s->line[n++] = static_cast<char>(c);
    if (n == kSerialLineMax) {
      s->line[n] = '\0';
      ReportNote(NOTE_WARNING, "Input line too long.");
      break;
    }
  }
  s->line[n] = '\0';
  if (n == 0) ReportError(E_SERIAL, "Ran out of input.");
}

// Gets the next input line of a channel into the line buffer and starts scanning it.
void GetLine(bi_channel* ch) {
  bi_state* s = BIC;
  bool console = ReadsConsole(ch);
  if (console) Prompt("? ");
  if (IsSerial(*ch)) {
    ReadSerialLine(ch);
  } else {
    ReadStreamLine(ch, E_NO_DATA);
  }
  if (console) {
    // The echo of the typed line ended the console's line.
    s->console_out.column = 0;
    if (s->logfile_channel.stream) {
      EndLine(&s->logfile_channel);
      fputs(s->line, s->logfile_channel.stream);
      size_t n = strlen(s->line);
      if (n == 0 || s->line[n - 1] != '\n') fputc('\n', s->logfile_channel.stream);
      fflush(s->logfile_channel.stream);
    }
  }
  LexStartLine();
  s->intern_strings = 0;
}

void SkipBlanks() {
  char*& p = BIC->cursor;
  while (*p == ' ' || *p == '\t') p++;
}

bool AtLineEnd() {
  const char* p = BIC->cursor;
  return *p == '\0' || *p == '\n';
}

void FlushConsole(const bi_channel* ch) {
  if (!ReadsConsole(ch)) return;
  bi_state* s = BIC;
  if (s->console_out.stream) fflush(s->console_out.stream);
  if (s->logfile_channel.stream) fflush(s->logfile_channel.stream);
}

bi_value StringValue(const char* text) {
  char* t = StringTempN(static_cast<int32_t>(strlen(text)));
  strcpy(t, text);
  bi_value v{T_STRING, static_cast<int32_t>(strlen(t)), {}, 0, 0};
  v.value.s = t;
  return v;
}

bool IsNumericTarget(int32_t type) {
  return type == T_REAL_VAR || type == T_REAL_PTR || type == T_INT_VAR || type == T_INT_PTR ||
         type == T_SHORT_PTR || type == T_USHORT_PTR || type == T_CHAR_PTR || type == T_UCHAR_PTR;
}

bi_value InputValue(bi_channel* ch, int32_t type) {
  bi_state* s = BIC;
  bool text = type == T_STRING || type == T_STRING_PTR;
  if (!text && !IsNumericTarget(type)) ReportError(E_INTERNAL, "Unknown InputValue type");
  for (;;) {
    SkipBlanks();
    while (AtLineEnd()) {
      // A source that never ends a line (a device that yields only NUL bytes) still lets the
      // user abort.
      CheckAbort();
      GetLine(ch);
      SkipBlanks();
    }
    FlushConsole(ch);
    char c = *s->cursor;
    if (c == ',') {
      s->cursor++;
      continue;
    }
    if (text) {
      char* scanned = nullptr;
      int quote = c == '"' || c == '\'' ? c : 0;
      LexString(quote, quote != 0, &scanned);
      return StringValue(scanned ? scanned : "");
    }
    if (c == '+' || c == '-' || c == '.' || isdigit(static_cast<unsigned char>(c))) {
      double d = 0;
      LexNumber(&d);
      bi_value v{};
      if (bi_type_base(type) == T_REAL) {
        v.type = T_REAL;
        v.value.d = d;
      } else {
        v.type = T_INTEGER;
        v.value.i = TruncToInt(d);
      }
      return v;
    }
    s->cursor++;
    ReportError(E_INPUT, "Invalid input: '%c'.", c);
  }
}

bi_value InputLine(bi_channel* ch, int32_t type) {
  if (type != T_STRING && type != T_STRING_PTR) ReportError(E_FATAL, "String variable required");
  GetLine(ch);
  FlushConsole(ch);
  bi_state* s = BIC;
  s->line[strcspn(s->line, "\n")] = '\0';
  bi_value v = StringValue(s->line);
  EmptyInputLine();
  return v;
}

// Waits for a line on the console and drops it (an `input` with a prompt and no targets).
void WaitLine() {
  bi_channel* in = &BIC->console_in;
  if (!in->stream) ReportError(E_NO_DATA, "Ran out of input.");
  GetLine(in);
  EmptyInputLine();
}

}  // namespace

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

bool CheckOutputFormat(const char* format, int32_t type) {
  if (type == T_INTEGER) return u_check_single_conversion(format, "hh", "diouxXc", nullptr);
  return u_check_single_conversion(format, "l", "eEfFgGaA", nullptr);
}

void PutText(bi_channel* ch, const char* text) {
  if (IsSerial(*ch)) {
    HoldConsoleInterrupt();
    try {
      SendBytes(ch, text, strlen(text));
    } catch (...) {
      RestoreConsoleInterrupt();
      throw;
    }
    RestoreConsoleInterrupt();
    return;
  }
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
  if (ch->serial_port != -1) (void)sio_close(&ch->serial_port);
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

bi_value InputItem(bi_channel* ch, int32_t type) { return InputValue(ch, type); }

void InputStmt(const bi_node* node) {
  bi_state* s = BIC;
  const bi_node* targets = Child(node, 0);
  bi_channel* ch = &s->console_in;
  switch (node->op) {
    case OP_INPUT_PROMPT: {
      EndLine(&s->console_out);
      if (s->logfile_channel.stream) EndLine(&s->logfile_channel);
      Prompt(ConstantText(Slots(node)[0].text));
      targets = Child(node, 1);
      if (!targets) {
        WaitLine();
        return;
      }
      break;
    }
    case OP_ENTER:
    case OP_ENTERLINE:
      ch = FileChannel(Slots(node)[0].text, E_FATAL);
      targets = Child(node, 1);
      break;
    default:
      break;
  }
  if (node->op != OP_READ && !ch->stream && !IsSerial(*ch)) ReportError(E_NO_DATA, "Ran out of input.");
  EmptyInputLine();
  for (const bi_node* item = targets; item; item = Child(item, 1)) {
    VarRef(Child(item, 0));
    bi_value target = *PopValue();
    bi_value value;
    if (node->op == OP_READ) {
      value = ReadData();
    } else if (node->op == OP_ENTERLINE) {
      value = InputLine(ch, target.type);
    } else {
      value = InputValue(ch, target.type);
    }
    StoreInput(target, value);
  }
}

bi_channel* FileIdChannel(const char* name, int32_t missing_error) { return FileChannel(name, missing_error); }

void ChannelStmt(const bi_node* node) {
  bi_state* s = BIC;
  switch (node->op) {
    case OP_ASSIGN_TO: AssignChannel(node); return;
    case OP_LOGFILE_IS: OpenWriteChannel(&s->logfile_channel, Child(node, 0), "logfile"); return;
    case OP_PRINTER_IS: OpenWriteChannel(&s->printer_channel, Child(node, 0), "printer"); return;
    default: ReportError(E_INTERNAL, "Stmt %s (%d) handling missing\n", OpName(node->op), node->op);
  }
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
