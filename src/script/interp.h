// Records and operations shared by the parts of the script interpreter. Nothing here is meant for
// callers outside src/script/; they use script/session.h.
#pragma once
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "script/session.h"

struct WholeFile;

namespace bi {

// ---------------------------------------------------------------------------------------------
// Sizes and limits.
constexpr int kLineBufSize = 4104;     // line buffer of the state
constexpr int kLineReadMax = 4094;     // a read line, its line feed included
constexpr int kLineProbe = 4093;       // position whose character tells that a line was too long
constexpr int kValueStackSize = 40;
constexpr int kGosubMax = 120;
constexpr int kForMax = 10;
constexpr int kChains = 128;           // symbol and string table chains
constexpr int kLoadsubSlots = 99;
constexpr int kErrorTextSize = 4096;
constexpr int kTempAreaSize = 12295;
constexpr int kTempStringMax = 4095;
constexpr int kStringVarDefault = 32;  // capacity of an implicitly created string variable
constexpr int kMaxStringLength = 4095;
constexpr int kOutputTextSize = 512;
constexpr int32_t kEndLineNumber = 2147483647;
constexpr int kMaxSessionDepth = 16;   // nested sessions (a script running scripts)
constexpr int kMaxExprDepth = 4000;    // evaluator recursion
constexpr int kOpCount = 135;
constexpr int kFirstFunctionId = 135;
constexpr int kKeywordRows = 384;
constexpr int kCommandRows = 19;

// Value type codes.
enum : int32_t {
  T_NULL = 0, T_REAL = 1, T_INTEGER = 2, T_BOOLEAN = 3, T_STRING = 4, T_ANY = 5, T_SAME = 6,
  T_LINENUM = 7, T_FILE = 8, T_REAL_VAR = 9, T_REAL_PTR = 10, T_REAL_ARRAY = 11, T_REAL_MAT = 12,
  T_FLOAT_PTR = 13, T_FLOAT_ARRAY = 14, T_FLOAT_MAT = 15, T_INT_VAR = 16, T_INT_PTR = 17,
  T_INT_ARRAY = 18, T_INT_MAT = 19, T_SHORT_PTR = 20, T_SHORT_ARRAY = 21, T_SHORT_MAT = 22,
  T_USHORT_PTR = 23, T_USHORT_ARRAY = 24, T_USHORT_MAT = 25, T_CHAR_PTR = 26, T_CHAR_ARRAY = 27,
  T_CHAR_MAT = 28, T_UCHAR_PTR = 29, T_UCHAR_ARRAY = 30, T_UCHAR_MAT = 31, T_STRING_PTR = 32,
  T_STRING_ARRAY = 33, T_STRING_MAT = 34, T_CSTRING_ARRAY = 35, T_CSTRING_MAT = 36,
  T_INVALID = 49
};

// Operator codes (rows of the operator table).
enum : int32_t {
  OP_SYNTAX = 0, OP_AND = 1, OP_ASSIGN = 2, OP_ASSIGN_TO = 3, OP_CONCAT = 4, OP_DATA = 5,
  OP_DATALIST = 6, OP_DECINT = 7, OP_DIM = 8, OP_DIMLIST = 9, OP_DIM0 = 10, OP_DIM1 = 11,
  OP_DIM2 = 12, OP_DIM_STRING = 13, OP_DIM_NUM = 14, OP_DIVIDE = 15, OP_DIV = 16, OP_EQ = 17,
  OP_END = 18, OP_ENTER = 19, OP_ENTERLINE = 20, OP_ERROR = 21, OP_ERROR_RETURN = 22,
  OP_FOR = 23, OP_FOR_INT = 24, OP_FN0 = 25, OP_FN1 = 26, OP_FN9 = 34, OP_GE = 35,
  OP_GOSUB = 36, OP_GOTO = 37, OP_GT = 38, OP_HEXINT = 39, OP_IF = 40, OP_ELSE = 41,
  OP_ENDIF = 42, OP_INPUT = 43, OP_INPUT_PROMPT = 44, OP_INTID = 45, OP_KNOB = 46,
  OP_LABEL = 47, OP_LABELID = 48, OP_LE = 49, OP_LINELIST = 50, OP_LOGFILE_IS = 51,
  OP_LOOP = 52, OP_LT = 53, OP_MAT_ADD = 54, OP_MAT_ASSIGN = 55, OP_MAT_ENTER = 56,
  OP_MAT_FN = 57, OP_MAT_CALL = 58, OP_MAT_CALL2 = 59, OP_MAT_INPUT = 60, OP_MAT_INV = 61,
  OP_MAT_MULT = 62, OP_MAT_PRINT = 63, OP_MAT_READ = 64, OP_MAT_IDN = 65, OP_MAT_SC_ADD = 66,
  OP_MAT_SC_ASS = 67, OP_MAT_SC_MUL = 68, OP_MAT_SC_SUB = 69, OP_MAT_SUB = 70, OP_MAT_TRN = 71,
  OP_MAT_NEG = 72, OP_MAT_ZER = 73, OP_MINUS = 74, OP_MOD = 75, OP_TIMES = 76, OP_NE = 77,
  OP_NEXT = 78, OP_NOT = 79, OP_NULL = 81, OP_OFF_ERROR = 82, OP_ON = 83, OP_ON_ERROR = 84,
  OP_OPTION = 85, OP_OR = 86, OP_OUTPUT = 87, OP_PAREN = 88, OP_PAUSE = 89, OP_PLUS = 90,
  OP_POWER = 91, OP_PRINT = 92, OP_PRINTER_IS = 93, OP_PRINTCMPCT = 94, OP_PRINTDFLT = 95,
  OP_PRINTNOCR = 96, OP_PRINT_OUTPUT = 97, OP_RANDOMIZE = 98, OP_READ = 99, OP_NUMBER = 100,
  OP_ID = 101, OP_REM = 102, OP_RESTORE = 103, OP_RETURN = 104, OP_STOP = 105,
  OP_STRING_ASS = 106, OP_STR_EQ = 107, OP_STR_GE = 108, OP_STR_GT = 109, OP_STR_NE = 110,
  OP_STR_LE = 111, OP_STR_LT = 112, OP_STRING = 113, OP_STRINGID = 114, OP_SUBSCRIPT1 = 115,
  OP_SUBSCRIPT2 = 116, OP_SUBSCRIPT3 = 117, OP_SUBSTR = 118, OP_SUBSTR_N = 119,
  OP_SUBSTR_P = 120, OP_NEGATE = 121, OP_VARLIST = 122, OP_WAIT = 123, OP_DET = 124,
  OP_DOT = 125, OP_ERRL = 126, OP_SUM = 127, OP_CHOOSER = 128, OP_DISABLE_ABORT = 129,
  OP_GETDMIPOSACQ = 130, OP_GETPATVAL = 131, OP_GETSUBPATVAL = 132, OP_ENABLE_ABORT = 133,
  OP_SETPATPOS = 134
};

// Error numbers of run-time reports and kinds of notes.
enum : int32_t {
  E_DIVIDE = 101, E_NO_DATA = 102, E_POWER = 103, E_FUNC_ARG = 105, E_FILE = 106,
  E_INPUT = 107, E_RANGE = 108, E_SERIAL = 117, E_USER = 118, E_APP = 200, E_FATAL = 1004,
  E_INTERNAL = 1005
};
enum : int32_t { NOTE_PLAIN = 1001, NOTE_NOTE = 1002, NOTE_WARNING = 1003 };

// ---------------------------------------------------------------------------------------------
// Records.

struct bi_channel {
  FILE* stream;
  int32_t serial_port;  // -1 none
  int32_t abort_on_escape;
  int32_t column;
  int32_t after_cr;  // a serial line just ended in a carriage return: a line feed next is its end
};

struct bi_symbol {
  char* name;
  bi_symbol* next;
  int32_t type;
  int16_t length;
  bi_cell value;
  int16_t dim1;
  int16_t dim2;
  bi_channel channel;  // the channel of a file ID
};

struct bi_keyword;

// One slot of a parse-tree node: what it holds is fixed by the node's operator template.
union bi_slot {
  struct bi_node* node;
  char* text;
  const bi_keyword* row;
  double d;
  int32_t i;
  void* p;
  uint64_t raw;
};

// A node head; its child slots follow it in the same allocation.
struct alignas(8) bi_node {
  uint8_t nchild;
  int32_t op;
  int32_t vtype;
  // The symbol a name node was last found as, valid while no symbol has been removed since
  // (see SymbolGeneration): a loop then finds its variables without searching the table.
  mutable uint32_t cached_generation;
  mutable bi_symbol* cached_symbol;
};
inline bi_slot* Slots(bi_node* n) { return reinterpret_cast<bi_slot*>(n + 1); }
inline const bi_slot* Slots(const bi_node* n) { return reinterpret_cast<const bi_slot*>(n + 1); }
inline bi_node* Child(const bi_node* n, int k) { return k < n->nchild ? Slots(n)[k].node : nullptr; }

struct bi_signature {
  int32_t min_args;
  int32_t max_args;
  int32_t result;
  int32_t arg_types[9];
};

struct bi_keyword {
  const char* name;
  int32_t token;
  bi_signature sig;
  int32_t id;
};

struct bi_operator {
  const char* name;
  const char* tmpl;
};

struct bi_line {
  int32_t file_number;
  int32_t file_line;
  int32_t number;
  int32_t indent;
  bi_node* label;
  bi_node* stmt;
  char* remark;
};

struct bi_for_entry {
  int32_t return_line;
  int32_t return_pos;
  bi_symbol* var;
  double limit;
  double step;
};

struct bi_interned;

// The value cell of a token or grammar symbol: the value in the first 8 bytes, and for the list
// symbols the last element of the list in the second 8 bytes.
struct bi_list {
  struct bi_node* head;
  struct bi_node* tail;
};
struct bi_range {
  int32_t first;
  int32_t last;
};
union bi_yystype {
  double num;
  uint32_t hex;
  int32_t pos;
  char* text;
  const bi_keyword* row;
  struct bi_node* node;
  bi_list list;
  int32_t line;
  bi_range range;
};

// The state of one session, reached through BIC.
struct bi_state {
  char program_name[256];
  char edit_file_name[256];
  char* loadsub_files[kLoadsubSlots];
  uint8_t options[128];
  uint8_t capture;
  uint8_t interactive;
  uint8_t immediate;
  uint8_t quit;
  bi_channel console_in;
  bi_channel console_out;
  bi_channel printer_channel;
  bi_channel logfile_channel;
  int32_t read_file_number;
  int32_t read_file_line;
  char line[kLineBufSize];
  char* cursor;
  uint8_t line_echoed;
  uint8_t intern_strings;
  uint8_t first_token;
  bi_node* pending;
  bi_symbol* symbols[kChains];
  int32_t gosub_stack[kGosubMax];
  int32_t gosub_depth;
  int32_t saved_gosub_depth;
  int32_t next_line;
  int32_t exec_line;
  int32_t break_line;
  int32_t cur_line;  // index into the line table
  bi_value stack[kValueStackSize];
  int32_t sp;  // index of the top slot, -1 when empty
  bi_for_entry for_stack[kForMax];
  int32_t for_depth;
  int32_t saved_for_depth;
  bi_line* lines;  // first line is lines[0]; the end line is lines[line_count - 1]
  int32_t stmt_count;
  int32_t line_count;
  int32_t line_capacity;
  int32_t line_error;
  int32_t stop_flag;
  int32_t single_step;
  int32_t line_offset;
  int32_t content_flags;
  char last_error_text[kErrorTextSize];
  int32_t last_error_line;
  bi_node* error_handler;
  int32_t last_error_number;
  int32_t recovery_count;
  int32_t ended_by_error;
  bi_node* NextData;
  int32_t DataLine;
  int32_t DataCount;
  bi_interned* strings[kChains];
  char temp_area[kTempAreaSize];
  int32_t temp_cursor;
  double* double_temp;
  int32_t* int_temp;
  char* int_format;
  char* real_format;
  double trig_in_factor;
  double trig_out_factor;
  double angle_in_factor;
  double angle_out_factor;
  double length_in_factor;
  double length_out_factor;
  bi_value stop_value;

  // Kept by this implementation beyond the fields above.
  void* owner;
  FILE* capture_file;
  int32_t guard_depth;    // statements executing under a guard
  int32_t expr_depth;     // evaluator recursion
  int32_t out_of_memory;  // an allocation failed while the current line was parsed
  int32_t exact_numbers;  // print number constants so that they read back unchanged
  int32_t console_interrupt_installed;
  int32_t parse_only;     // lines are parsed and stored, nothing is executed (syntax checks)
  int32_t remark_seen;    // the lexer met a remark: the rest of the line yields no token
  int32_t auto_number;    // statement lines without a number get the next automatic number
  int32_t restricted;     // no command execution, files only inside data_dirs, no standard input
  char data_dirs[1024];   // directories a restricted session may read and write in, ':' separated
  const char* own_script; // the session's script when its caller wrote it (read whatever the rule)
  int32_t capture_error;  // errno of a failed write of the captured output, 0 while it is kept
  char word[4096];        // lexer work buffers
  char scanned[256];
  char number_text[200];
};

// The state of the running session; null outside a session.
extern constinit thread_local bi_state* BIC;
// The application the running session works for.
extern constinit thread_local void* g_current_app;

// Raised by ReportError and caught by the statement executor: 1 stop, 2 recover.
struct bi_stmt_exit {
  int outcome;
};

// ---------------------------------------------------------------------------------------------
// Allocation through the library's hooks.
void* Alloc(size_t bytes);            // null on failure
void* AllocZero(size_t bytes);        // zeroed, null on failure
char* CopyText(const char* text);     // null on failure
// Copies at most size - 1 characters of a text and terminates it.
void CopyCut(char* dst, size_t size, const char* src);
void Free(void* p);

// Session set-up and tear-down around a state (bi_run_session, and tests that drive the
// interpreter with streams of their own). SessionBegin answers null when sessions nest too
// deeply or memory is short; the caller points BIC at the state.
bi_state* SessionBegin(void* owner, int capture, const uint8_t* initial_options);
void SessionEnd(bi_state* s);

// The restrictions of a session (remote clients): taken when the session begins, from the
// restricted-session call or the session that starts it.
void TakeSessionPolicy(bi_state* s, const bi_state* outer);
bool CommandsAllowed();
// Whether a restricted session may write or read the file (always outside one): a regular file
// with one link, reached below a data directory through no link; a missing file counts as allowed
// where it could be made.
bool WriteAllowed(const char* path);
bool ReadAllowed(const char* path);
// A disk file opened for the session (mode "r", "w" or "a"): as fopen opens it outside restricted
// sessions; in a restricted one only under the rule above, opened so that the rule holds for the
// file actually opened. Null with errno, and *refused set when the session's rule refused it.
FILE* OpenSessionFile(const char* path, const char* mode, bool* refused);
// A script file read whole for the session, under the same rule, as a stream over *bytes (close
// it before *bytes goes): only a regular file of a script's size is read, and anything else (a
// FIFO, a device, a directory, a huge file) is refused at once, *read saying why. Null when not
// read; *refused set when the session's rule refused it.
FILE* OpenSessionScript(const char* path, std::string* bytes, WholeFile* read, bool* refused);

// The user's abort, and output of a capturing session that could not be written: either ends the
// run with its error.
void CheckAbort();

// Host services with their defaults.
void HostFlushEvents();
void HostRequestAbort();
int HostCheckAbort(void* owner);
void HostSleepMs(int32_t ms);
int HostRemoteAccessRunning();
int HostRemoteCommandExecuting();
void HostSetScriptErrorText(const char* text);
void HostKeepMainWindowPainted();
// Split a command line into words and run it without a shell (an argument vector); answers the
// exit status, or -1 when the line does not split (empty, unclosed quote, too long).
int HostSpawnWait(const char* command, int show);
int HostRunShell(const char* command);
int HostSerialClose(int32_t* port);
int HostAppCall(const char* operation, int argc, bi_app_arg* args, char* message);
FILE* TraceStream();

// ---------------------------------------------------------------------------------------------
// Session and symbols.
void HoldConsoleInterrupt();
void RestoreConsoleInterrupt();
int32_t HashName(const char* text);
bi_symbol* NewVariable(const char* name);
bi_symbol* FindVariable(const char* name);
// FindVariable for the name of a name node, remembered in the node.
bi_symbol* FindNodeVariable(const bi_node* name_node);
bi_symbol* ImplicitVariable(const bi_node* name_node);
void FreeVariable(bi_symbol* sym);
void FreeVariables();
void ClearVariables();

// Values and the value stack.
void PushReal(double x);
void PushInt(int32_t i);
void PushString(char* s);
void PushValue(const bi_value& v);
double PopReal();
int32_t PopInt();
char* PopString();
bi_value* PopValue();
void PopType(int32_t type, bi_value* out);
void PushType(int32_t type, const bi_value* in);
void UnescapeString(const char* text, char* out);
// A Real truncated toward zero; NaN and values outside the 32-bit range give INT32_MIN.
int32_t TruncToInt(double x);

// Error reporting.
[[noreturn]] void ReportError(int32_t number, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void ReportNote(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* OpName(int32_t code);
int32_t StringCompareOp(int32_t op);

// Statement temporaries.
char* StringTemp();
char* StringTempN(int32_t n);
double* DoubleTemp(int32_t count);
void FreeDoubleTemp(double* array);
int32_t* IntTemp(int32_t count);
void FreeIntTemp(int32_t* array);
void ResetTemps();

// Workspace and program files.
int AllocFastTab();
void FreeFastTab();
int32_t FindLine(int32_t number);
int InsertLine(int32_t number, int32_t indent, bi_node* label, bi_node* stmt, char* remark);
void DeleteLine(int32_t number);
void ClearWorkspace();
int ListLines(FILE* stream, int32_t from, int32_t to);
void ListLine(FILE* stream, const bi_line* line);
void TraceLine(FILE* stream, const bi_line* line);
void ResetLineOrigins();
void ProgramChanged();
int ReadEvalLoop(FILE* stream, int32_t file_number, int prompt);
// Loads a script file into the workspace, running its unnumbered lines as they are read. A file
// loaded to be run whole (as_script) in which no line has a number is a program all the same:
// its statement lines take automatic numbers and only its command lines run as they are read.
int LoadFile(const char* path, int merge, int verbose, bool as_script = false);
int AddLoadsubFile(const char* path);
void FreeLoadsubFiles();
[[nodiscard]] int SaveFile(const char* path, int verbose);
void EditProgram(const char* editor);
int DefineLabels(int keep);
void ListHelpRemarks(const char* text, FILE* stream);
// The option flag of a letter (set by the `option` statement).
inline int Option(char letter) { return BIC->options[static_cast<unsigned char>(letter)]; }
inline bool WorkspaceEmpty() { return BIC->line_count <= 1; }
inline int32_t EndIndex() { return BIC->line_count - 1; }

// Interned texts.
char* InternString(const char* text);
void FreeString(char* text);
void FreeInternedStrings();

// Keyword and command tables.
extern const bi_keyword bi_keywords[kKeywordRows];
extern const bi_keyword bi_commands[kCommandRows];
const bi_keyword* FindKeyword(const char* word);
const bi_keyword* FindFunctionId(int32_t id);

// Lexer.
void LexStartLine();
int lex(bi_yystype* value);
int LexNumber(double* value);
double ReadNumber(const char* text);
double Tenpower(int32_t n);
int LexString(int quote, int escapes, char** value);
void SkipLine();
const char* SkipLineNumber(const char* text);
int32_t LexColumn();
bool IsTabLine(const char* line);
// A line that takes the next automatic number while the session numbers unnumbered lines: it
// holds a statement, not a command.
bool IsAutoNumberLine(const char* line);
int32_t LineIndent();
bool IsAssignment(const char* line);

// Parse-tree nodes.
extern const bi_operator bi_operators[kOpCount];
bi_slot SNode(bi_node* n);
bi_slot SText(char* t);
bi_slot SInt(int32_t i);
bi_slot SReal(double d);
bi_slot SRow(const bi_keyword* row);
bi_node* Tree(int32_t op, std::initializer_list<bi_slot> slots);
void FreeTree(bi_node* node);

// Tree printing and error display.
void PrintTree(FILE* stream, const bi_node* node);
void PrintQuoted(FILE* stream, const char* text);
void ErrorMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ErrorMsg for a command that failed or was refused: the line counts as one in error, so a
// script file that holds it does not load cleanly.
void CommandError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the text to the console and to the log file, where each is open, and flushes both.
void OutConsoleAndLog(const char* text);
void ErrorAt(int32_t column, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t OpPrecedence(int32_t op);

// Parser.
int ParseLine();

// Type checks.
bi_node* TypeCheck(bi_node* node);
int32_t TypeOf(const bi_node* node);

// Evaluator.
void ExecTree(const bi_node* node);
void VarRef(const bi_node* node);

// Statement executor.
int ExecStmt(const bi_node* node);
void JumpTarget(const bi_node* target, int32_t* line, int32_t* pos);
bi_value ReadData();
void NextDataItem();
void StoreNumber(const bi_value& ref, const bi_value& value);

// Run control.
int RunProgram();
int PrepareRun(int keep);
void RunLoop();
void ExecImmediate();
void SetBreak(bi_node* target);
void ShowNext(const bi_line* line);

// Channels.
void PrintStmt(const bi_node* head, const bi_node* items);
void InputStmt(const bi_node* node);
void StoreInput(const bi_value& target, const bi_value& value);
void PrintValue(bi_channel* ch, const bi_value& value, bool zone);
void PutText(bi_channel* ch, const char* text);
void EndLine(bi_channel* ch);
void CloseChannel(bi_channel* ch);
void EmptyInputLine();
int CheckFileName(const char* name, char* message, size_t size);
bool CheckOutputFormat(const char* format, int32_t type);
void ChannelStmt(const bi_node* node);
// The next input item of a channel for a target of the type (`input`, `enter`, MAT INPUT).
bi_value InputItem(bi_channel* ch, int32_t type);
// The open channel of a file ID; missing_error is the number when no such symbol exists.
bi_channel* FileIdChannel(const char* name, int32_t missing_error);

// Arrays and MAT statements.
void DimStmt(const bi_node* list);
void MatStmt(const bi_node* node);
double MatDet(const char* name);
double MatDot(const char* a, const char* b);
double MatPrdSum(int32_t op, const char* name);

// Built-in functions.
void ApplyFunc(int32_t nargs, int32_t id, bi_value* result, bi_value* args);
int ApplyAppFunc(int32_t nargs, int32_t id, bi_value* result, bi_value* args);

// Application statements.
int ExecAppStmt(const bi_node* node);

// Interactive commands.
void CmdBreak(bi_node* target);
void CmdContinue(int32_t count);
void CmdDelete(int32_t first, int32_t last);
void CmdEdit();
void CmdHelp();
void CmdHelpSearch(char* text, int gosub);
void CmdHelpMore();
void CmdList(int has_range, int32_t first, int32_t last);
void CmdLoad(char* path, int merge);
void CmdQuit();
void CmdRenumber(int32_t start, int32_t first, int32_t last);
void CmdRun(int loop, int32_t count);
void CmdSave(char* path);
void CmdScratch();
void CmdStep();
void CmdEmptyLine();

// The interpreter's prompt, also the width the listings leave for it.
inline constexpr const char* kPromptText = "TessaScript";

// Upper-cases a text in place (names and keywords are matched that way).
inline void Upper(char* text) {
  for (; *text; ++text) *text = static_cast<char>(toupper(static_cast<unsigned char>(*text)));
}

}  // namespace bi
