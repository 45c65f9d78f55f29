// Interactive commands, executed by the parser as soon as their line is parsed: listing,
// deleting, loading, saving, renumbering, running and stepping through the program,
// breakpoints and help.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs/config_dirs.h"

#include "core/fs/whole_file.h"
#include "script/interp.h"

namespace bi {
namespace {

void ListOnChannels(int32_t first, int32_t last) {
  bi_state* s = BIC;
  if (s->console_out.stream) ListLines(s->console_out.stream, first, last);
  if (s->logfile_channel.stream) {
    ListLines(s->logfile_channel.stream, first, last);
    fflush(s->logfile_channel.stream);
  }
}

const char* const kHelpText[] = {
    "",
    "help String          Search for detailed help",
    "edit                 Edit program (with line numbers)",
    "load [FileName]      Load or reload file of commands and/or program",
    "save [FileName]      Save or resave program to file",
    "scratch              Clear program from workspace",
    "del LineNumRange     Delete program lines",
    "list [LineNumRange]  List program lines (e.g. list 110-200)",
    "LineNum Stmt         Insert statement with fixed line number",
    "Tab Stmt             Insert statement with automatic line numbering",
    "run                  Run program",
    "step                 Start program in single-step mode",
    "break LineNum        Stop execution at LineNum and enter single-step mode",
    "cont [N]             Execute one or N statements in single-step mode",
    "! DosCmd             Execute command ('!' must be in first column)",
    "quit                 Exit interpreter",
    "",
    "where   []           indicates an optional parameter",
    "        String       is text in quotes",
    "        FileName     is a file name in quotes",
    "        LineNum      is an integer greater than 0",
    "        LineNumRange is a LineNum or LineNum1-LineNum2 or '%' for all",
    "                     (e.g. 110 or 10-120)",
    "",
};

constexpr const char* kSyntaxFileName = "TessaScriptSyntax.txt";
constexpr int kSyntaxLineMax = 160;

// The syntax help file: in the current directory, else beside the program.
std::string SyntaxFile(bool* found) {
  *found = access(kSyntaxFileName, R_OK) == 0;
  if (*found) return kSyntaxFileName;
  std::string installed = std::string(tb_get_bin_dir()) + "/" + kSyntaxFileName;
  *found = access(installed.c_str(), R_OK) == 0;
  return installed;
}

// One pair of the renumbering map.
struct Renumbered {
  int32_t old_number;
  int32_t new_number;
};

// The new number of a line reference; numbers outside the renumbered lines, and numbers of no
// line among them, stay as they are.
int32_t MapLineNumber(const std::vector<Renumbered>& map, int32_t n) {
  size_t lo = 0, hi = map.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (map[mid].old_number < n) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < map.size() && map[lo].old_number == n ? map[lo].new_number : n;
}

void RenumberTarget(const std::vector<Renumbered>& map, bi_node* ref) {
  if (ref && ref->op == OP_DECINT) Slots(ref)[0].i = MapLineNumber(map, Slots(ref)[0].i);
}

void RenumberRefs(const std::vector<Renumbered>& map, bi_node* stmt) {
  if (!stmt) return;
  switch (stmt->op) {
    case OP_GOTO:
    case OP_GOSUB:
      RenumberTarget(map, Child(stmt, 0));
      return;
    case OP_IF:
      RenumberRefs(map, Child(stmt, 1));
      RenumberRefs(map, Child(stmt, 2));
      return;
    case OP_ON:
      for (bi_node* item = Child(stmt, 2); item; item = Child(item, 1)) RenumberTarget(map, Child(item, 0));
      return;
    case OP_ON_ERROR:
      RenumberRefs(map, Child(stmt, 0));
      return;
    default:
      return;
  }
}

void ListFunctions(const char* wanted, FILE* out) {
  for (const bi_keyword& row : bi_keywords) {
    if (row.token != 335) continue;
    char name[64];
    snprintf(name, sizeof name, "%s", row.name);
    Upper(name);
    if (!strstr(name, wanted)) continue;
    for (int32_t n = row.sig.min_args; n <= row.sig.max_args; ++n) {
      if (row.sig.result != T_NULL) {
        fprintf(out, "%-8.8s = %s", bi_type_name(row.sig.result), row.name);
      } else {
        fprintf(out, "           %s", row.name);
      }
      if (n > 0) {
        fprintf(out, "( %s", bi_type_name(row.sig.arg_types[0]));
        for (int32_t k = 1; k < n && k < 6; ++k) fprintf(out, ", %s", bi_type_name(row.sig.arg_types[k]));
        fputs(" )", out);
      }
      fputc('\n', out);
    }
  }
}

bool IsLoadsubFile(const char* path) {
  for (const char* file : BIC->loadsub_files)
    if (file && strcmp(file, path) == 0) return true;
  return false;
}

}  // namespace

void CmdBreak(bi_node* target) { SetBreak(target); }

void CmdContinue(int32_t count) {
  bi_state* s = BIC;
  if (!s->single_step) {
    ErrorMsg("Not in single-step mode.");
    return;
  }
  s->content_flags |= 1;
  for (int32_t k = 0; k < count && s->single_step && !s->stop_flag; ++k) RunLoop();
}

void CmdDelete(int32_t first, int32_t last) {
  bi_state* s = BIC;
  int32_t deleted = 0;
  for (;;) {
    int32_t pos = FindLine(first);
    if (pos == EndIndex() || s->lines[pos].number > last) break;
    DeleteLine(s->lines[pos].number);
    deleted++;
  }
  if (deleted == 0) {
    ErrorMsg("No lines in range.");
    return;
  }
  char text[64];
  if (deleted == 1) {
    snprintf(text, sizeof text, "\t1 line deleted.\n");
  } else {
    snprintf(text, sizeof text, "\t%d lines deleted.\n", deleted);
  }
  OutConsoleAndLog(text);
}

void CmdEdit() {
  if (!CommandsAllowed()) {
    CommandError("Command execution is not allowed in this session.");
    return;
  }
  // The editor needs a user at a terminal; a script run for the application has none.
  if (!BIC->interactive) {
    CommandError("Command not available.");
    return;
  }
  const char* editor = getenv("EDITOR");
  EditProgram(editor && *editor ? editor : "vi");
}

void CmdHelp() {
  for (const char* line : kHelpText) {
    char text[128];
    snprintf(text, sizeof text, "%s\n", line);
    OutConsoleAndLog(text);
  }
}

void CmdHelpSearch(char* text, int gosub) {
  bi_state* s = BIC;
  if (s->console_out.stream) fflush(s->console_out.stream);
  if (s->logfile_channel.stream) fflush(s->logfile_channel.stream);
  if (text && strchr(text, '*')) {
    OutConsoleAndLog("Regular expressions are not supported.\n");
    return;
  }
  if (!s->console_out.stream) return;
  if (gosub) {
    ListHelpRemarks(text, s->console_out.stream);
    return;
  }
  char wanted[101];
  snprintf(wanted, sizeof wanted, "%s", text ? text : "");
  Upper(wanted);
  bool found = false;
  std::string path = SyntaxFile(&found);
  if (FILE* f = found ? u_fopen_reading(path.c_str(), kSettingsFileLimit) : nullptr) {
    char line[kSyntaxLineMax + 2];
    while (fgets(line, sizeof line, f)) {
      char upper[kSyntaxLineMax + 2];
      snprintf(upper, sizeof upper, "%s", line);
      Upper(upper);
      if (strstr(upper, wanted)) OutConsoleAndLog(line);
    }
    fclose(f);
  }
  ListFunctions(wanted, s->console_out.stream);
}

void CmdHelpMore() {
  bool found = false;
  std::string path = SyntaxFile(&found);
  if (!found) {
    printf("Help file %s not available\n", path.c_str());
    fflush(stdout);
    return;
  }
  if (!CommandsAllowed()) {
    CommandError("Command execution is not allowed in this session.");
    return;
  }
  std::string command = "more \"" + path + "\"";
  HostRunShell(command.c_str());
}

void CmdList(int has_range, int32_t first, int32_t last) {
  bi_state* s = BIC;
  if (has_range) {
    ListOnChannels(first, last);
    return;
  }
  if (s->program_name[0]) {
    char text[300];
    snprintf(text, sizeof text, "%s:\n", s->program_name);
    OutConsoleAndLog(text);
  }
  ListOnChannels(1, kEndLineNumber);
}

void CmdLoad(char* path, int merge) {
  bi_state* s = BIC;
  char name[sizeof s->program_name];
  if (merge) {
    if (!s->program_name[0]) {
      ErrorMsg("No main program.");
      return;
    }
  } else if (!path) {
    if (!s->program_name[0]) {
      ErrorMsg("No file name specified.");
      return;
    }
  }
  snprintf(name, sizeof name, "%s", path ? path : s->program_name);
  if (!LoadFile(name, merge, s->interactive)) s->line_error = 1;
  // Only a subroutine file actually merged makes saving to the default name unsafe: one that
  // could not be read added nothing.
  if (merge && IsLoadsubFile(name)) s->content_flags |= 2;
  PrepareRun(0);
}

void CmdQuit() { BIC->quit = 1; }

void CmdRenumber(int32_t start, int32_t first, int32_t last) {
  bi_state* s = BIC;
  if (WorkspaceEmpty()) {
    ErrorMsg("Workspace empty.");
    return;
  }
  int32_t a = FindLine(first);
  int32_t b = last >= kEndLineNumber - 1 ? EndIndex() : FindLine(last + 1);
  int64_t beyond = static_cast<int64_t>(start) + 10 * static_cast<int64_t>(EndIndex());
  bool overlap = (a > 0 && s->lines[a - 1].number >= start) ||
                 (b != EndIndex() && !(beyond < s->lines[b].number)) ||
                 static_cast<int64_t>(start) + 10 * static_cast<int64_t>(b - a) >= kEndLineNumber;
  if (overlap) {
    ErrorMsg("Cannot overlap lines in renumber.");
    return;
  }
  std::vector<Renumbered> map;
  for (int32_t i = a; i < b; ++i) map.push_back({s->lines[i].number, start + 10 * (i - a)});
  for (int32_t i = 0; i < EndIndex(); ++i) RenumberRefs(map, s->lines[i].stmt);
  for (int32_t i = a; i < b; ++i) s->lines[i].number = map[static_cast<size_t>(i - a)].new_number;
  ProgramChanged();
}

void CmdRun(int loop, int32_t count) {
  bi_state* s = BIC;
  int32_t times = loop ? count : 1;
  for (int32_t k = 0; k < times; ++k) {
    if (s->stop_flag) s->single_step = 0;
    if (s->single_step) {
      s->single_step = 0;
      RunLoop();
    } else if (RunProgram() != 0) {
      break;
    }
  }
}

void CmdSave(char* path) {
  bi_state* s = BIC;
  if (WorkspaceEmpty()) {
    ErrorMsg("No program to save.");
    return;
  }
  const char* target = path ? path : s->program_name;
  if (*target && !WriteAllowed(target)) {
    CommandError("Writing to '%s' is not allowed in this session.", target);
    return;
  }
  if (path) {
    if (!s->program_name[0]) snprintf(s->program_name, sizeof s->program_name, "%s", path);
    (void)SaveFile(path, 1);  // reports its own failure
  } else if (s->program_name[0]) {
    if (s->content_flags) {
      ErrorMsg("Saving to the default filename '%s'\n\tmay produce unintended results.", s->program_name);
    } else {
      char name[sizeof s->program_name];
      snprintf(name, sizeof name, "%s", s->program_name);
      (void)SaveFile(name, 1);
    }
  } else {
    ErrorMsg("No file name specified.");
  }
}

void CmdScratch() {
  bi_state* s = BIC;
  ClearWorkspace();
  FreeLoadsubFiles();
  PrepareRun(0);
  s->program_name[0] = '\0';
}

void CmdStep() {
  bi_state* s = BIC;
  if (WorkspaceEmpty()) {
    ErrorMsg("Workspace empty.");
    return;
  }
  s->content_flags |= 1;
  if (PrepareRun(0) != 0) return;
  ShowNext(&s->lines[0]);
  s->single_step = 1;
}

void CmdEmptyLine() {
  bi_state* s = BIC;
  if (!s->single_step) return;
  s->content_flags |= 1;
  RunLoop();
}

}  // namespace bi
