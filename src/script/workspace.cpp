// The program workspace: numbered lines in a sorted table, the input loop that reads lines from
// the console or a script file, program files, labels and help remarks.
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "script/interp.h"

namespace bi {
namespace {

constexpr int kInitialCapacity = 128;
// The eleventh failing line ends a script; input from a terminal has no limit.
constexpr int kMaxErrorLines = 10;
constexpr int kMaxLoadDepth = 8;

// Counts the LoadFile calls nested on this thread, so that a script loading itself stops at the
// limit.
thread_local int g_load_depth = 0;

int TraceF() { return Option('F'); }

bool IsTerminal(FILE* stream) { return stream && isatty(fileno(stream)); }

// Removes leading and trailing blanks, tabs and line feeds in place.
void Trim(char* text) {
  char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n') p++;
  size_t n = strlen(p);
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t' || p[n - 1] == '\n')) n--;
  // The kept text may overlap its new place, which memmove allows.
  memmove(text, p, n);
  text[n] = '\0';
}

void PrintLineTable() {
  bi_state* s = BIC;
  FILE* out = s->console_out.stream;
  if (!out) return;
  for (int i = 0; i < s->line_count; ++i) {
    if (i > 0 && i % 10 == 0) fputc('\n', out);
    fprintf(out, "%7d", s->lines[i].number);
  }
  fputc('\n', out);
}

// Frees what the entry owns but leaves the entry in the table. The pointers are nulled, so a
// second release does no harm.
void ReleaseLine(bi_line* line) {
  FreeTree(line->label);
  FreeTree(line->stmt);
  if (line->remark) FreeString(line->remark);
  line->label = line->stmt = nullptr;
  line->remark = nullptr;
}

// A running program keeps references into the trees of its lines (the error handler, the data
// position); once lines change they may be gone, so they are dropped and found again.
void ForgetRunReferences() {
  bi_state* s = BIC;
  s->error_handler = nullptr;
  s->NextData = nullptr;
  s->DataCount = 0;
  s->DataLine = 0;
}

// The entry takes over both trees and the remark, which ReleaseLine frees later. It also notes
// where the line was read, for TraceLine.
void FillLine(bi_line* r, int32_t number, int32_t indent, bi_node* label, bi_node* stmt, char* remark) {
  r->file_number = BIC->read_file_number;
  r->file_line = BIC->read_file_line;
  r->number = number;
  r->indent = indent;
  r->label = label;
  r->stmt = stmt;
  r->remark = remark;
}

// upper_text must be in capitals already. The remark is raised in a copy, so the stored one keeps
// its case for listings.
bool RemarkMatches(const char* remark, const char* upper_text) {
  char copy[kErrorTextSize];
  snprintf(copy, sizeof copy, "%s", remark);
  Upper(copy);
  return strstr(copy, upper_text) != nullptr;
}

// Reads one line into the line buffer; false at the end of the input or on a read error.
bool ReadLine(FILE* stream) {
  bi_state* s = BIC;
  for (;;) {
    // Cleared first, so that an EINTR left by an earlier call is not taken for an interrupted
    // read.
    errno = 0;
    // A line that starts with byte 0x1A counts as the end of the input.
    if (fgets(s->line, kLineReadMax + 1, stream)) return s->line[0] != 0x1A;
    if (ferror(stream) && errno == EINTR) {
      clearerr(stream);
      continue;
    }
    return false;
  }
}

void DiscardRestOfLine(FILE* stream) {
  int c;
  while ((c = fgetc(stream)) != EOF && c != '\n') {
  }
}

// Permission is asked before either way of running the command. An interactive session passes on
// even an empty command; otherwise an empty one is skipped, and a nonzero status is reported
// without setting line_error, so it does not count toward the error limit.
void ShellEscape() {
  bi_state* s = BIC;
  s->content_flags |= 1;
  char command[kLineBufSize];
  snprintf(command, sizeof command, "%s", s->line + 1);
  Trim(command);
  if (!CommandsAllowed()) {
    CommandError("Command execution is not allowed in this session.");
    return;
  }
  if (s->interactive) {
    HostRunShell(command);
    return;
  }
  if (!command[0]) return;
  if (HostSpawnWait(command, 0) != 0) {
    char text[kLineBufSize + 64];
    snprintf(text, sizeof text, "\nShell escape '!%s' failed\n", command);
    OutConsoleAndLog(text);
  }
}

void ParseAndRun(FILE* stream) {
  bi_state* s = BIC;
  if (IsTerminal(stream)) {
    for (int i = 0; i < kLineProbe && s->line[i]; ++i) {
      unsigned char c = static_cast<unsigned char>(s->line[i]);
      // Replacing the character instead of removing it keeps the columns that ErrorAt counts.
      if (c < 32 && c != '\t' && c != '\f' && c != '\n') s->line[i] = ' ';
    }
  }
  s->line_echoed = 0;
  s->out_of_memory = 0;
  LexStartLine();
  FreeTree(s->pending);
  s->pending = nullptr;
  ParseLine();
  // Tree() answers null and sets out_of_memory when it cannot build a node; the line then counts
  // as failed whatever the parser made of it.
  if (s->out_of_memory) s->line_error = 1;
  if (s->pending && s->parse_only) {
    FreeTree(s->pending);
    s->pending = nullptr;
  }
  if (s->pending) {
    ExecImmediate();
    FreeTree(s->pending);
    s->pending = nullptr;
    s->line[0] = '\0';
    s->cursor = s->line;
  }
}

}  // namespace

// Answers 0 on success and 1 if a table exists already, which is left as it is. A new table holds
// one entry, the end line, which stays behind the program's lines and is not counted as one of
// them.
int AllocFastTab() {
  bi_state* s = BIC;
  if (s->lines) {
    tb_printf("AllocFastTab: reallocation.\n");
    return 1;
  }
  // InsertLine grows the table by doubling, which would get nowhere from 0.
  if (s->line_capacity < 2) s->line_capacity = kInitialCapacity;
  s->lines = static_cast<bi_line*>(AllocZero(sizeof(bi_line) * static_cast<size_t>(s->line_capacity)));
  if (!s->lines) {
    tb_printf("AllocFastTab: malloc failed.\n");
    return 1;
  }
  s->line_count = 1;
  s->lines[0] = bi_line{};
  s->lines[0].number = kEndLineNumber;
  return 0;
}

// Frees the array alone, so the lines' trees and remarks have to be released first, as
// ClearWorkspace does. The capacity stays and sets the size of the next table.
void FreeFastTab() {
  Free(BIC->lines);
  BIC->lines = nullptr;
  BIC->line_count = 0;
}

int32_t FindLine(int32_t number) {
  bi_state* s = BIC;
  if (TraceF()) fprintf(stderr, "finding line %d\n", number);
  int lo = 0, hi = EndIndex();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (s->lines[mid].number < number) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (TraceF()) fprintf(stderr, "return line %d\n", s->lines[lo].number);
  return lo;
}

// On success, 0, the table owns the trees and the remark. On failure, 1, nothing was stored or
// freed and they remain the caller's.
int InsertLine(int32_t number, int32_t indent, bi_node* label, bi_node* stmt, char* remark) {
  bi_state* s = BIC;
  // Growing comes before the search, because it moves the entries and would leave the line pointer
  // below dangling. The old table is freed only when the new one exists.
  if (s->line_count >= s->line_capacity) {
    if (TraceF()) fprintf(stderr, "allocating %d lines\n", s->line_capacity);
    int32_t capacity = s->line_capacity * 2;
    bi_line* grown = static_cast<bi_line*>(Alloc(sizeof(bi_line) * static_cast<size_t>(capacity)));
    if (!grown) return 1;
    memcpy(grown, s->lines, sizeof(bi_line) * static_cast<size_t>(s->line_count));
    Free(s->lines);
    s->lines = grown;
    s->line_capacity = capacity;
  }
  int32_t r = FindLine(number);
  bi_line* line = &s->lines[r];
  // The second test protects the end line: a line with its number is inserted before it instead of
  // replacing it.
  if (line->number == number && r != EndIndex()) {
    ReleaseLine(line);
    ForgetRunReferences();
    FillLine(line, number, indent, label, stmt, remark);
    return 0;
  }
  if (TraceF()) fprintf(stderr, "insert %d before %d\n", number, line->number);
  if (TraceF() >= 3) {
    for (int i = EndIndex(); i >= r; --i) fprintf(stderr, "move %d to %d+1\n", i, i);
  }
  // The end line moves along. Inserting 15 into 10, 20, end gives r = 1 and shifts two entries, so
  // line_count goes from 3 to 4.
  memmove(&s->lines[r + 1], &s->lines[r], sizeof(bi_line) * static_cast<size_t>(s->line_count - r));
  FillLine(&s->lines[r], number, indent, label, stmt, remark);
  s->line_count++;
  ProgramChanged();
  if (TraceF() >= 2) PrintLineTable();
  return 0;
}

void DeleteLine(int32_t number) {
  bi_state* s = BIC;
  int32_t r = FindLine(number);
  if (r == EndIndex() || s->lines[r].number != number) return;
  ReleaseLine(&s->lines[r]);
  // One entry fewer than from r to the end: in a table of 4, deleting index 1 moves two entries
  // down, the end line among them.
  memmove(&s->lines[r], &s->lines[r + 1], sizeof(bi_line) * static_cast<size_t>(s->line_count - r - 1));
  s->line_count--;
  ProgramChanged();
  if (TraceF() >= 2) PrintLineTable();
}

void ClearWorkspace() {
  bi_state* s = BIC;
  CloseChannel(&s->printer_channel);
  CloseChannel(&s->logfile_channel);
  s->content_flags = 0;
  if (!s->lines) return;
  for (int i = 0; i < EndIndex(); ++i) ReleaseLine(&s->lines[i]);
  // The end line has to survive, so it is copied to the front before the count drops to 1.
  s->lines[0] = s->lines[EndIndex()];
  s->line_count = 1;
  ProgramChanged();
}

int ListLines(FILE* stream, int32_t from, int32_t to) {
  bi_state* s = BIC;
  if (WorkspaceEmpty()) {
    ErrorMsg("Workspace empty.");
    return 1;
  }
  int listed = 0;
  // from need not exist: FindLine gives the next line above it, and to is included in the range.
  for (int i = FindLine(from); i < EndIndex() && s->lines[i].number <= to; ++i) {
    ListLine(stream, &s->lines[i]);
    listed++;
  }
  if (listed == 0) {
    ErrorMsg("No lines in range.");
    return 1;
  }
  return 0;
}

namespace {

// A stream that passes text on to another one but holds back blanks until something else
// follows, so that blanks at the end of a statement are dropped: a remark keeps the blanks that
// stood before it, and a listing must read back to the same line.
struct BlankHolder {
  FILE* target;
  size_t pending;
};

// Blanks still pending when the stream closes are not written, which is how they get dropped. The
// full size is returned even for held blanks, since a smaller count would look like a failed
// write.
ssize_t HoldBlanks(void* cookie, const char* buf, size_t size) {
  BlankHolder* h = static_cast<BlankHolder*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    if (buf[i] == ' ') {
      h->pending++;
      continue;
    }
    for (; h->pending > 0; --h->pending) fputc(' ', h->target);
    fputc(buf[i], h->target);
  }
  return static_cast<ssize_t>(size);
}

void ListBody(FILE* stream, const bi_line* line) {
  // The tab that ends the line number already covers the first eight columns. An indent of 20
  // gives one more tab and four blanks: 8 + 8 + 4.
  int tabs = line->indent / 8 - 1;
  for (int i = 0; i < tabs; ++i) fputc('\t', stream);
  for (int i = 0; i < line->indent % 8; ++i) fputc(' ', stream);
  BlankHolder holder{stream, 0};
  cookie_io_functions_t functions = {nullptr, HoldBlanks, nullptr, nullptr};
  // If the filter stream cannot be made, the statement goes straight to the target and keeps its
  // blanks.
  FILE* body = line->remark ? fopencookie(&holder, "w", functions) : nullptr;
  PrintTree(body ? body : stream, line->label);
  PrintTree(body ? body : stream, line->stmt);
  // Closing flushes the buffered text through HoldBlanks, so it has to happen before the remark is
  // written, and while holder still exists.
  if (body) fclose(body);
  if (line->remark) {
    fprintf(stream, "%s\n", line->remark);
  } else {
    fputc('\n', stream);
  }
}

}  // namespace

void ListLine(FILE* stream, const bi_line* line) {
  fprintf(stream, "%5d\t", line->number);
  ListBody(stream, line);
}

void TraceLine(FILE* stream, const bi_line* line) {
  fprintf(stream, "%02d-%06d\t", line->file_number, line->file_line);
  ListBody(stream, line);
}

// After a save, entry i stands on line i + 1 of the file just written, and file number 0 means the
// main program. No line refers to a merged file any more, so the names can go.
void ResetLineOrigins() {
  bi_state* s = BIC;
  for (int i = 0; i < EndIndex(); ++i) {
    s->lines[i].file_number = 0;
    s->lines[i].file_line = i + 1;
  }
  FreeLoadsubFiles();
}

void ProgramChanged() {
  BIC->single_step = 0;
  ForgetRunReferences();
}

// Answers the number of failed lines. file_number is 0 for a main program and above 0 for a merged
// file, whose lines get an offset; line counting is off when it is negative.
int ReadEvalLoop(FILE* stream, int32_t file_number, int prompt) {
  bi_state* s = BIC;
  // A command may load a file while a line is parsed; the reading position of the outer loop
  // is put back when the inner one ends.
  int32_t saved_number = s->read_file_number, saved_line = s->read_file_line;
  int32_t saved_offset = s->line_offset;
  int32_t base = 0;
  if (!WorkspaceEmpty()) base = s->lines[EndIndex() - 1].number / 1000 * 1000 + 1000;
  s->read_file_number = file_number;
  s->read_file_line = 0;
  int errors = 0;
  bool terminal = IsTerminal(stream);
  while (!s->quit) {
    s->line_offset = file_number > 0 ? base : 0;
    int32_t flags = s->content_flags;
    if (prompt) {
      EndLine(&s->console_out);
      if (s->console_out.stream) {
        fprintf(s->console_out.stream, "%s> ", kPromptText);
        fflush(s->console_out.stream);
      }
      if (s->logfile_channel.stream) {
        EndLine(&s->logfile_channel);
        fprintf(s->logfile_channel.stream, "%s> ", kPromptText);
        fflush(s->logfile_channel.stream);
      }
      s->read_file_number = -1;
      s->read_file_line = 0;
    }
    s->line_error = 0;
    // A short line leaves older text behind its end, so this position is cleared first. If it
    // holds something other than a line end after the read, the line reached this far and is too
    // long.
    s->line[kLineProbe] = '\0';
    if (!ReadLine(stream)) {
      // End of input at a terminal does not end the session: the flag is cleared and reading goes
      // on. A script or a read error leaves the loop.
      if (!terminal || ferror(stream)) break;
      clearerr(stream);
      OutConsoleAndLog("\n");
      continue;
    }
    size_t len = strlen(s->line);
    if (len == 0 || s->line[len - 1] != '\n') {
      // The last line of a file may lack its line end; the buffer needs room for these two bytes
      // behind the longest read.
      s->line[len] = '\n';
      s->line[len + 1] = '\0';
    }
    if (file_number >= 0) s->read_file_line++;
    if (s->logfile_channel.stream) {
      fprintf(s->logfile_channel.stream, "%s", s->line);
      fflush(s->logfile_channel.stream);
    }
    HostFlushEvents();
    if (s->line[kLineProbe] != '\0' && s->line[kLineProbe] != '\n') {
      OutConsoleAndLog("\nInput line too long!\n");
      DiscardRestOfLine(stream);
    }
    if (s->line[0] == '!') {
      if (!s->parse_only) ShellEscape();
    } else if (s->line[0] == '#') {
      s->content_flags |= 1;
    } else {
      ParseAndRun(stream);
    }
    if (s->line_error) {
      errors++;
      if (!terminal && errors > kMaxErrorLines) {
        OutConsoleAndLog("\nToo many errors!\n");
        break;
      }
    }
    // A '#' line typed at a terminal when the flags are 0 sets bit 1, and this puts them back to
    // 0. In a script the bit stays.
    if (terminal && (s->content_flags == 0 || s->content_flags == 1)) s->content_flags = flags;
  }
  // Nothing of the last line may be echoed by a later message, nor scanned by an outer parse.
  s->line[0] = '\0';
  s->cursor = s->line;
  s->line_echoed = 1;
  s->read_file_number = saved_number;
  s->read_file_line = saved_line;
  s->line_offset = saved_offset;
  return errors;
}

namespace {

// Whether a line of the stream starts with a line number; the stream is read to its end.
bool AnyNumberedLine(FILE* f) {
  char line[kLineBufSize];
  bool at_start = true;
  while (fgets(line, sizeof line, f)) {
    const char* p = line;
    while (at_start && (*p == ' ' || *p == '\t')) p++;
    if (at_start && isdigit(static_cast<unsigned char>(*p))) return true;
    // A line longer than the buffer arrives in pieces, and a digit at the start of a later piece
    // is not a line number.
    at_start = strchr(line, '\n') != nullptr;
  }
  return false;
}

}  // namespace

// Answers 1 when the file loaded without errors and 0 otherwise, the reverse of SaveFile and
// ListLines.
int LoadFile(const char* path, int merge, int verbose, bool as_script) {
  bi_state* s = BIC;
  if (g_load_depth >= kMaxLoadDepth) {
    CommandError("Cannot open file '%s'", path);
    return 0;
  }
  bool refused = false;
  std::string bytes;
  WholeFile read;
  FILE* f = OpenSessionScript(path, &bytes, &read, &refused);
  if (!f) {
    if (refused)
      CommandError("Reading '%s' is not allowed in this session.", path);
    else if (read.status == WholeFile::kNotRegular || read.status == WholeFile::kTooLarge)
      CommandError("Cannot read '%s': %s", path, read.why().c_str());
    else
      CommandError("Cannot open file '%s'", path);
    return 0;
  }
  // A script run whole whose lines carry no numbers is numbered as it loads (a stream that
  // cannot be read twice keeps its lines as they are).
  bool number = false;
  // Seeking by zero moves nothing and only tests whether the stream can be rewound after
  // AnyNumberedLine has read it.
  if (as_script && !merge && fseek(f, 0, SEEK_CUR) == 0) {
    number = !AnyNumberedLine(f);
    clearerr(f);
    if (fseek(f, 0, SEEK_SET) != 0) {
      fclose(f);
      CommandError("Cannot open file '%s'", path);
      return 0;
    }
  }
  int32_t file_number = 0;
  if (merge) {
    int slot = AddLoadsubFile(path);
    if (slot < 0) {
      fclose(f);
      return 0;
    }
    // Slot 0 becomes file number 1, because 0 stands for the main program.
    file_number = slot + 1;
  } else {
    // The old program goes only now that the file is open, so a failed open leaves it in place.
    ClearWorkspace();
    FreeLoadsubFiles();
    snprintf(s->program_name, sizeof s->program_name, "%s", path);
  }
  uint8_t interactive = s->interactive;
  // With this off, EchoLine shows a failing line before its message, as the user did not type it.
  // The old value returns after the loop.
  s->interactive = 0;
  g_load_depth++;
  int32_t auto_number = s->auto_number;
  s->auto_number = number;
  int errors = ReadEvalLoop(f, file_number, 0);
  s->auto_number = auto_number;
  g_load_depth--;
  fclose(f);
  s->interactive = interactive;
  if (verbose) {
    char text[600];
    // This counts the whole workspace, so after a merge the earlier lines are included.
    snprintf(text, sizeof text, "\t'%s', %d lines loaded.\n", path, EndIndex());
    OutConsoleAndLog(text);
  }
  return errors == 0;
}

int AddLoadsubFile(const char* path) {
  bi_state* s = BIC;
  for (int k = 0; k < kLoadsubSlots; ++k) {
    // Slots fill from the front and are emptied together, so the first free one ends the search. A
    // file merged twice keeps its slot.
    if (s->loadsub_files[k] && strcmp(s->loadsub_files[k], path) == 0) return k;
    if (!s->loadsub_files[k]) {
      s->loadsub_files[k] = CopyText(path);
      if (!s->loadsub_files[k]) {
        ErrorMsg("Out of memory");
        return -1;
      }
      return k;
    }
  }
  ErrorMsg("Too many loadsub files");
  return -1;
}

void FreeLoadsubFiles() {
  for (char*& name : BIC->loadsub_files) {
    Free(name);
    name = nullptr;
  }
}

int SaveFile(const char* path, int verbose) {
  bi_state* s = BIC;
  if (WorkspaceEmpty()) {
    ErrorMsg("Workspace empty.");
    return 1;
  }
  // The listing replaces the target only when it is complete; a restricted session writes the
  // file it may open in place (a file put beside it and renamed could not be held to the rule).
  ReplacingFile out;
  FILE* direct = nullptr;
  bool refused = false;
  if (s->restricted ? !(direct = OpenSessionFile(path, "w", &refused)) : out.open(path) != 0) {
    ErrorMsg("Cannot create file '%s'", path);
    return 1;
  }
  if (verbose) {
    char text[600];
    snprintf(text, sizeof text, "\t'%s'", path);
    OutConsoleAndLog(text);
  }
  // Makes PrintNumber write constants with enough digits to read back as the same double. Other
  // listings use the short form, so it is switched off again.
  s->exact_numbers = 1;
  int status = ListLines(direct ? direct : out.file(), 1, kEndLineNumber);
  s->exact_numbers = 0;
  // The direct file is closed in either case, and a failed close, where buffered text may be lost,
  // is reported only if the listing itself worked.
  if (direct && fclose(direct) != 0 && status == 0) {
    ErrorMsg("Cannot create file '%s'", path);
    return 1;
  }
  if (status != 0) return status;  // the old file stays
  if (!direct && out.commit() != 0) {
    ErrorMsg("Cannot create file '%s'", path);
    return 1;
  }
  ResetLineOrigins();
  if (verbose) {
    char text[64];
    snprintf(text, sizeof text, ", %d lines\n", EndIndex());
    OutConsoleAndLog(text);
  }
  return 0;
}

void EditProgram(const char* editor) {
  bi_state* s = BIC;
  if (!s->edit_file_name[0]) {
    const char* dir = getenv("TMPDIR");
    snprintf(s->edit_file_name, sizeof s->edit_file_name, "%s/SCRXXXXXX",
             dir && *dir ? dir : "/tmp");
    int fd = mkstemp(s->edit_file_name);
    if (fd < 0) {
      ErrorMsg("Cannot create file '%s'", s->edit_file_name);
      s->edit_file_name[0] = '\0';
      return;
    }
    close(fd);
  }
  // SaveFile refuses an empty workspace, so the editor gets an empty file instead.
  if (WorkspaceEmpty()) {
    FILE* f = u_fopen_writing(s->edit_file_name, "w");
    if (!f) {
      ErrorMsg("Cannot create file '%s'", s->edit_file_name);
      return;
    }
    fclose(f);
  } else if (SaveFile(s->edit_file_name, 0) != 0) {
    return;
  }
  char command[700];
  snprintf(command, sizeof command, "%s %s", editor, s->edit_file_name);
  HostRunShell(command);
  // LoadFile puts the temporary path into program_name; the copy lets the program keep its own
  // name.
  char program_name[sizeof s->program_name];
  memcpy(program_name, s->program_name, sizeof program_name);
  LoadFile(s->edit_file_name, 0, 0);
  unlink(s->edit_file_name);
  ProgramChanged();
  memcpy(s->program_name, program_name, sizeof program_name);
}

// Makes each label a variable that holds its line number. A name already in use is skipped when
// keep is set and otherwise ends the work with 1; labels defined up to then stay defined.
int DefineLabels(int keep) {
  bi_state* s = BIC;
  FILE* out = s->console_out.stream ? s->console_out.stream : stdout;
  for (int i = 0; i < EndIndex(); ++i) {
    const bi_line& line = s->lines[i];
    if (!line.label) continue;
    if (line.label->op != OP_LABEL || !Slots(line.label)[0].text) {
      fprintf(out, "Error: Label is not a T_LABEL");
      return 1;
    }
    const char* name = Slots(line.label)[0].text;
    if (FindVariable(name)) {
      if (keep) continue;
      fprintf(out, "Error: Line %d, label name %s already in use\n", line.number, name);
      return 1;
    }
    try {
      bi_symbol* sym = NewVariable(name);
      sym->type = T_LINENUM;
      sym->value.i = line.number;
    } catch (const bi_stmt_exit&) {
      return 1;
    }
  }
  return 0;
}

// A help remark is one whose first '!' is followed at once by another. "!! Plot data" is listed as
// "Plot data", and the search for text ignores case. A null text lists them all.
void ListHelpRemarks(const char* text, FILE* stream) {
  bi_state* s = BIC;
  char wanted[101] = "";
  if (text) {
    snprintf(wanted, sizeof wanted, "%s", text);
    Upper(wanted);
  }
  for (int i = 0; i < EndIndex(); ++i) {
    const char* remark = s->lines[i].remark;
    if (!remark) continue;
    const char* bang = strchr(remark, '!');
    if (!bang || bang[1] != '!') continue;
    const char* help = bang + 2;
    if (*help == ' ' || *help == '\t') help++;
    if (!text || RemarkMatches(bang + 2, wanted)) fprintf(stream, "\t   %s\n", help);
  }
}

}  // namespace bi
