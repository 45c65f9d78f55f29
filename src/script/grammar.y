/* The grammar of the script language: one line per parse, which is a numbered program line, a
   statement to execute at once, or an interactive command. The actions build the parse trees,
   store and delete program lines and run commands. */

%code requires {
#include "script/interp.h"
}

%define api.pure full
%define api.prefix {bi_yy}
%define api.value.type {bi::bi_yystype}
%define api.token.prefix {TOK_}

/* Expected conflicts, all resolved as the language wants: the error token at the start of a
   line (an immediate line that fails is dropped whole), and the chooser statement, whose two
   expressions follow each other: a "(" after a function name opens its argument list. A "+"
   or "-" after the first expression continues it, because the second expression may not begin
   with a sign (chooser_second). */
%expect 5

%code {
#include <cctype>
#include <cmath>
#include <cstring>

using namespace bi;

namespace {

// The text of the line after its line number and label: what a statement that does not parse
// keeps, so that its line lists as it was written.
thread_local char g_syntax_text[kLineBufSize];
thread_local bool g_syntax_seen = false;

void* ParserAlloc(size_t n) { return Alloc(n); }
void ParserFree(void* p) { Free(p); }

int bi_yylex(BI_YYSTYPE* value) { return lex(value); }

void bi_yyerror(const char* message) {
  // The stack limit is the only other reason the parser gives.
  ErrorAt(LexColumn(), "%s", strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : "parse error");
}

int32_t ClampToInt(double d) {
  if (!(d > -2147483648.0)) return INT32_MIN;
  if (d >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(d);
}

int32_t LineNumber(double number) {
  double whole = std::trunc(number);
  if (whole != number) ErrorMsg("You must use integer line numbers.");
  double n = whole + BIC->line_offset;
  if (n >= 2147483647.0) {
    ErrorMsg("Line number %d too big.", ClampToInt(n));
    return 10000000;
  }
  return ClampToInt(n);
}

int32_t AutoLineNumber() {
  bi_state* s = BIC;
  int32_t last = WorkspaceEmpty() ? 0 : s->lines[EndIndex() - 1].number;
  if (s->line_offset > last) last = s->line_offset;
  s->content_flags |= 1;
  return last / 10 * 10 + 10;
}

// Skips a line number as the lexer reads it (digits, a point, an exponent).
const char* SkipNumber(const char* p) {
  while (isdigit(static_cast<unsigned char>(*p)) || *p == '.') p++;
  if ((*p == 'e' || *p == 'E') && (isdigit(static_cast<unsigned char>(p[1])) ||
                                   ((p[1] == '+' || p[1] == '-') && isdigit(static_cast<unsigned char>(p[2]))))) {
    p += 2;
    while (isdigit(static_cast<unsigned char>(*p))) p++;
  }
  return p;
}

// Whether a word of the line is a keyword, in which case a colon after it does not make it a
// label (the lexer reads "abs:" as the function abs).
bool IsKeywordWord(const char* begin, const char* end) {
  char word[64];
  size_t n = static_cast<size_t>(end - begin);
  if (n >= sizeof word) return false;
  bool upper = false, lower = false;
  for (size_t i = 0; i < n; ++i) {
    upper |= isupper(static_cast<unsigned char>(begin[i])) != 0;
    lower |= islower(static_cast<unsigned char>(begin[i])) != 0;
  }
  for (size_t i = 0; i < n; ++i) {
    word[i] = upper && !lower ? static_cast<char>(tolower(static_cast<unsigned char>(begin[i]))) : begin[i];
  }
  word[n] = '\0';
  return FindKeyword(word) != nullptr;
}

const char* StatementStart() {
  const char* p = BIC->line;
  while (*p == ' ' || *p == '\t' || *p == '\f' || *p == '\r') p++;
  if (!IsTabLine(BIC->line)) {
    p = SkipNumber(p);
    while (*p == ' ' || *p == '\t' || *p == '\f' || *p == '\r') p++;
  }
  const char* q = p;
  while (isalnum(static_cast<unsigned char>(*q)) || *q == '_' || *q == '.') q++;
  if (q > p && *q == ':' && !IsKeywordWord(p, q)) {
    p = q + 1;
    while (*p == ' ' || *p == '\t') p++;
  }
  return p;
}

char* InternRange(const char* begin) {
  char text[kLineBufSize];
  size_t n = strcspn(begin, "\n");
  if (n >= sizeof text) n = sizeof text - 1;
  memcpy(text, begin, n);
  text[n] = '\0';
  char* interned = InternString(text);
  if (interned && Option('B')) fprintf(stderr, "'%s'\n", interned);
  return interned;
}

char* LabelRemark(int32_t pos) {
  const char* line = BIC->line;
  int32_t k = pos - 1;
  while (k > 0 && (line[k] == ' ' || line[k] == '\t')) k--;
  if (k >= 0 && line[k] == ':') return InternRange(line + k + 1);
  return InternRange(line + pos);
}

char* StatementRemark(int32_t pos) {
  const char* line = BIC->line;
  int32_t k = pos - 1;
  while (k >= 0 && (line[k] == ' ' || line[k] == '\t')) k--;
  return InternRange(line + k + 1);
}

bi_node* Typed(bi_node* node, int32_t type) {
  if (node) node->vtype = type;
  return node;
}

bi_node* ListStart(int32_t op, bi_node* element) { return Tree(op, {SNode(element), SNode(nullptr)}); }

bi_list Append(bi_list list, bi_node* node) {
  if (!node) return list;
  if (!list.head) return bi_list{node, node};
  Slots(list.tail)[list.tail->nchild - 1].node = node;
  return bi_list{list.head, node};
}

void FreeText(char* text) {
  if (text) FreeString(text);
}

bool IsOperator(const bi_keyword* row, int32_t op) { return row && row->id == op; }

bool Stores(const bi_node* stmt, int32_t op) { return stmt && stmt->op == op; }

// A statement that went through error recovery anywhere in the line makes the whole line one
// syntax statement holding the line's text.
bi_node* WholeLineSyntax(bi_node* stmt) {
  if (!g_syntax_seen || Stores(stmt, OP_SYNTAX)) return stmt;
  FreeTree(stmt);
  return Tree(OP_SYNTAX, {SText(InternString(g_syntax_text))});
}

bool StoreLine(int32_t number, bi_node* label, bi_node* stmt, char* remark) {
  if (BIC->out_of_memory || InsertLine(number, LineIndent(), label, stmt, remark) != 0) {
    if (!BIC->out_of_memory) ErrorMsg("Out of memory");
    FreeTree(label);
    FreeTree(stmt);
    FreeText(remark);
    BIC->line_error = 1;
    return false;
  }
  return true;
}

}  // namespace

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
#define YYMALLOC ParserAlloc
#define YYFREE ParserFree

// A node that the type checks refuse fails the line: it is released and the parser recovers as
// after a syntax error, without a message of its own.
#define CHECK(dst, expr)                       \
  do {                                         \
    bi_node* built_ = (expr);                  \
    (dst) = built_ ? TypeCheck(built_) : nullptr; \
    if (built_ && !(dst)) {                    \
      FreeTree(built_);                        \
      BIC->line_error = 1;                     \
      YYERROR;                                 \
    }                                          \
  } while (0)

#define FAIL_LINE()        \
  do {                     \
    BIC->line_error = 1;   \
    YYERROR;               \
  } while (0)
}

%token <num> NUMBER 258
%token <hex> HEXNUMBER 259
%token <pos> REMARK 260
%token <text> ID 261 INTID 262 LABEL 263 STRING 264 STRID 265
%token KW_ASSIGN 266 KW_BREAK 267 KW_CONTINUE 268 KW_DATA 269 KW_OPTION 270 KW_DEL 271
%token KW_DET 272 KW_DIM 273 KW_DOT 274 KW_EDIT 276 KW_ELSE 277 KW_END 278 KW_ENDIF 279
%token KW_ENTER 280 KW_ENTERLINE 281 KW_ERRL 282 KW_ERROR 283 KW_FOR 284 KW_GOTO 285
%token KW_GOSUB 286 KW_HELP 287 KW_IDN 288 KW_IF 289 KW_IN 290 KW_INPUT 291 KW_INV 292
%token KW_IS 293 KW_LET 295 KW_LIST 296 KW_LOAD 297 KW_LOADSUB 298 KW_LOGFILE 299 KW_LOOP 300
%token KW_MAT 301 KW_MAXREAL 302 KW_NEXT 303 TABLINE 304 KW_OFF 306 KW_ON 307 KW_OUTPUT 308
%token KW_PAUSE 309 KW_PRINT 310 KW_PRINTER 311 KW_QUIT 312 KW_RANDOMIZE 313 KW_READ 314
%token <pos> KW_REM 315
%token KW_RENUM 316 KW_RESTORE 317 KW_RETURN 318 KW_RUN 319 KW_SAVE 320 KW_SCRATCH 321
%token KW_STEP 322 KW_STOP 323 KW_SUM 324 KW_THEN 325 KW_TO 326 KW_TRN 327 KW_WAIT 328
%token KW_ZER 329
%token <row> ADDOP 330 POWOP 331 LOGOP 332 MULOP 333 RELOP 334 FUNCTION 335
%token KW_NOT 337 KW_ABORT 338 KW_CHOOSER 339 KW_DISABLE 340 KW_ENABLE 341
%token KW_GETDMIPOSACQ 342 KW_GETPATVAL 343 KW_GETSUBPATVAL 344 KW_MORE 345 KW_SETPATPOS 346

%type <node> statement data_statement dim_statement for_statement if_statement input_statement
%type <node> assignment mat_statement print_statement abort_statement chooser_statement
%type <node> dmi_statement patval_statement setpatpos_statement
%type <node> expr chooser_second primary variable name constant data_item function_call line_ref opt_label then_object
%type <node> dim_target dim_item dim_name print_head print_item mat_print_item
%type <list> line_ref_list dim_list print_items mat_print_items var_list mat_var_list data_list
%type <text> label_line_end stmt_line_end opt_file_name file_name
%type <line> line_number line_number_part
%type <range> line_range

%destructor { FreeTree($$); } <node>
%destructor { FreeTree($$.head); } <list>
%destructor { FreeText($$); } <text>

%left LOGOP
%nonassoc '=' RELOP
%left ADDOP
%left MULOP
%precedence KW_NOT UMINUS
%right POWOP

%%

line
  : '\n'
      { if (!BIC->parse_only) CmdEmptyLine(); }
  | error '\n'
      { }
  | statement '\n'
      {
        if (!$1 || BIC->line_error || BIC->out_of_memory) {
          FreeTree($1);
          BIC->line_error = 1;
        } else {
          BIC->content_flags |= 1;
          BIC->pending = $1;
        }
      }
  | line_number_part opt_label label_line_end
      {
        if (!$2 && !$3) {
          DeleteLine($1);
        } else {
          StoreLine($1, $2, nullptr, $3);
        }
      }
  | line_number_part opt_label statement stmt_line_end
      {
        if (!$3) {
          FreeTree($2);
          FreeText($4);
          FAIL_LINE();
        }
        bi_node* stmt = WholeLineSyntax($3);
        char* remark = $4;
        if (Stores(stmt, OP_SYNTAX)) {
          FreeText(remark);
          remark = nullptr;
        }
        StoreLine($1, $2, stmt, remark);
      }
  | command
  ;

/* Commands act as soon as their line is parsed, except in a session that only parses. */

command
  : KW_BREAK line_ref '\n'                         { if (!BIC->parse_only) { CmdBreak($2); } else { FreeTree($2); } }
  | KW_CONTINUE '\n'                               { if (!BIC->parse_only) { CmdContinue(1); } }
  | KW_CONTINUE NUMBER '\n'                        { if (!BIC->parse_only) { CmdContinue(ClampToInt(std::trunc($2))); } }
  | KW_DEL line_range '\n'                         { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdDelete($2.first, $2.last); } }
  | KW_EDIT '\n'                                   { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdEdit(); } }
  | KW_HELP '\n'                                   { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdHelp(); } }
  | KW_HELP STRING '\n'                            { if (!BIC->parse_only) { CmdHelpSearch($2, 0); } FreeText($2); }
  | KW_HELP KW_MORE '\n'                           { if (!BIC->parse_only) { CmdHelpMore(); } }
  | KW_HELP KW_GOSUB '\n'                          { if (!BIC->parse_only) { CmdHelpSearch(nullptr, 1); } }
  | KW_HELP KW_GOSUB STRING '\n'                   { if (!BIC->parse_only) { CmdHelpSearch($3, 1); } FreeText($3); }
  | KW_LIST line_range '\n'                        { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdList(1, $2.first, $2.last); } }
  | KW_LIST '\n'                                   { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdList(0, 0, 0); } }
  | KW_LOAD opt_file_name '\n'                     { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdLoad($2, 0); } FreeText($2); }
  | KW_LOADSUB file_name '\n'                      { if (!BIC->parse_only) CmdLoad($2, 1); FreeText($2); }
  | KW_QUIT '\n'                                   { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdQuit(); } }
  | KW_RENUM '\n'                                  { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdRenumber(10, 1, 2147483647); } }
  | KW_RENUM line_number '\n'                      { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdRenumber($2, 1, 2147483647); } }
  | KW_RENUM KW_IN line_range '\n'                 { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdRenumber(10, $3.first, $3.last); } }
  | KW_RENUM line_number KW_IN line_range '\n'     { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdRenumber($2, $4.first, $4.last); } }
  | KW_RUN '\n'                                    { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdRun(0, 0); } }
  | KW_RUN KW_LOOP NUMBER '\n'                     { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdRun(1, ClampToInt(std::trunc($3))); } }
  | KW_SAVE opt_file_name '\n'                     { if (!BIC->parse_only) { CmdSave($2); BIC->content_flags |= 1; } FreeText($2); }
  | KW_SCRATCH '\n'                                { if (!BIC->parse_only) { BIC->content_flags |= 1; CmdScratch(); } }
  | KW_STEP '\n'                                   { if (!BIC->parse_only) { CmdStep(); } }
  ;

line_range
  : line_number                                    { $$ = bi_range{$1, $1}; }
  | line_number ADDOP line_number                  { $$ = bi_range{$1, $3}; }
  | '%'                                            { $$ = bi_range{0, 2147483647}; }
  ;

opt_file_name
  : %empty                                         { $$ = nullptr; }
  | file_name                                      { $$ = $1; }
  ;

file_name
  : STRING
      {
        char message[128];
        if (CheckFileName($1, message, sizeof message) != 0) {
          ErrorMsg("%s", message);
          FreeText($1);
          FAIL_LINE();
        }
        $$ = $1;
      }
  ;

opt_label
  : %empty                                         { $$ = nullptr; }
  | LABEL                                          { $$ = Tree(OP_LABEL, {SText($1)}); }
  ;

label_line_end
  : REMARK                                         { $$ = LabelRemark($1); }
  | KW_REM                                         { $$ = InternRange(BIC->line + $1); }
  | '\n'                                           { $$ = nullptr; }
  ;

stmt_line_end
  : REMARK                                         { $$ = StatementRemark($1); }
  | '\n'                                           { $$ = nullptr; }
  ;

line_number_part
  : TABLINE                                        { $$ = AutoLineNumber(); }
  | line_number                                    { $$ = $1; }
  ;

line_number
  : NUMBER                                         { $$ = LineNumber($1); }
  ;

line_ref
  : NUMBER                                         { $$ = Typed(Tree(OP_DECINT, {SInt(LineNumber($1))}), T_LINENUM); }
  | ID                                             { $$ = Typed(Tree(OP_LABELID, {SText($1)}), T_LINENUM); }
  ;

line_ref_list
  : line_ref                                       { bi_node* n = ListStart(OP_LINELIST, $1); $$ = bi_list{n, n}; }
  | line_ref_list ',' line_ref                     { $$ = Append($1, ListStart(OP_LINELIST, $3)); }
  ;

statement
  : KW_ASSIGN '@' ID KW_TO expr STRING             { $$ = Tree(OP_ASSIGN_TO, {SText($3), SNode($5), SText($6)}); }
  | KW_ASSIGN '@' ID KW_TO expr                    { $$ = Tree(OP_ASSIGN_TO, {SText($3), SNode($5), SText(nullptr)}); }
  | data_statement
  | dim_statement
  | for_statement
  | if_statement
  | input_statement
  | assignment
  | mat_statement
  | print_statement
  | abort_statement
  | chooser_statement
  | dmi_statement
  | patval_statement
  | setpatpos_statement
  | KW_END                                         { $$ = Tree(OP_END, {}); }
  | KW_ERROR KW_RETURN                             { $$ = Tree(OP_ERROR_RETURN, {}); }
  | KW_ERROR expr                                  { $$ = Tree(OP_ERROR, {SNode($2)}); }
  | function_call
      {
        $$ = $1;
        if ($1 && Slots($1)[0].row && Slots($1)[0].row->sig.result != T_NULL) {
          ErrorMsg("Function %s return value is ignored.", Slots($1)[0].row->name);
          FreeTree($1);
          $$ = nullptr;
        }
      }
  | KW_GOSUB line_ref                              { $$ = Tree(OP_GOSUB, {SNode($2)}); }
  | KW_GOTO line_ref                               { $$ = Tree(OP_GOTO, {SNode($2)}); }
  | KW_LOGFILE KW_IS expr                          { $$ = Tree(OP_LOGFILE_IS, {SNode($3)}); }
  | KW_ELSE                                        { $$ = Tree(OP_ELSE, {}); }
  | KW_ENDIF                                       { $$ = Tree(OP_ENDIF, {}); }
  | KW_NEXT ID                                     { $$ = Tree(OP_NEXT, {SText($2)}); }
  | KW_NEXT INTID                                  { $$ = Tree(OP_NEXT, {SText($2)}); }
  | KW_OFF KW_ERROR                                { $$ = Tree(OP_OFF_ERROR, {}); }
  | KW_ON expr KW_GOTO line_ref_list               { $$ = Tree(OP_ON, {SNode($2), SInt(OP_GOTO), SNode($4.head)}); }
  | KW_ON expr KW_GOSUB line_ref_list              { $$ = Tree(OP_ON, {SNode($2), SInt(OP_GOSUB), SNode($4.head)}); }
  | KW_ON KW_ERROR KW_GOSUB line_ref               { $$ = Tree(OP_ON_ERROR, {SNode(Tree(OP_GOSUB, {SNode($4)}))}); }
  | KW_ON KW_ERROR KW_GOTO line_ref                { $$ = Tree(OP_ON_ERROR, {SNode(Tree(OP_GOTO, {SNode($4)}))}); }
  | KW_OPTION STRING                               { $$ = Tree(OP_OPTION, {SText($2)}); }
  | KW_PAUSE                                       { $$ = Tree(OP_PAUSE, {}); }
  | KW_RANDOMIZE                                   { $$ = Tree(OP_RANDOMIZE, {SNode(nullptr)}); }
  | KW_RANDOMIZE expr                              { $$ = Tree(OP_RANDOMIZE, {SNode($2)}); }
  | KW_RESTORE                                     { $$ = Tree(OP_RESTORE, {}); }
  | KW_RETURN                                      { $$ = Tree(OP_RETURN, {}); }
  | KW_STOP                                        { $$ = Tree(OP_STOP, {SNode(nullptr)}); }
  | KW_STOP expr                                   { $$ = Tree(OP_STOP, {SNode($2)}); }
  | KW_WAIT expr                                   { $$ = Tree(OP_WAIT, {SNode($2)}); }
  | error
      {
        SkipLine();
        const char* start = StatementStart();
        $$ = Tree(OP_SYNTAX, {SText(InternRange(start))});
        if ($$ && Slots($$)[0].text) {
          CopyCut(g_syntax_text, sizeof g_syntax_text, Slots($$)[0].text);
          g_syntax_seen = true;
        }
      }
  ;

assignment
  : KW_LET variable '=' expr                       { CHECK($$, Tree(OP_ASSIGN, {SNode($2), SNode($4)})); }
  | variable '=' expr                              { CHECK($$, Tree(OP_ASSIGN, {SNode($1), SNode($3)})); }
  ;

if_statement
  : KW_IF expr KW_THEN then_object KW_ELSE then_object
      { CHECK($$, Tree(OP_IF, {SNode($2), SNode($4), SNode($6)})); }
  | KW_IF expr KW_THEN then_object                 { CHECK($$, Tree(OP_IF, {SNode($2), SNode($4), SNode(nullptr)})); }
  | KW_IF expr KW_THEN                             { CHECK($$, Tree(OP_IF, {SNode($2), SNode(nullptr), SNode(nullptr)})); }
  | KW_IF expr KW_GOTO line_ref
      { CHECK($$, Tree(OP_IF, {SNode($2), SNode(Tree(OP_GOTO, {SNode($4)})), SNode(nullptr)})); }
  ;

then_object
  : line_ref                                       { $$ = Tree(OP_GOTO, {SNode($1)}); }
  | statement
      {
        $$ = $1;
        if (Stores($1, OP_DATA) || Stores($1, OP_DIM) || Stores($1, OP_FOR) || Stores($1, OP_FOR_INT) ||
            Stores($1, OP_NEXT)) {
          ErrorMsg("Invalid object of if statement.");
        }
      }
  ;

for_statement
  : KW_FOR ID '=' expr KW_TO expr KW_STEP expr     { CHECK($$, Tree(OP_FOR, {SText($2), SNode($4), SNode($6), SNode($8)})); }
  | KW_FOR ID '=' expr KW_TO expr                  { CHECK($$, Tree(OP_FOR, {SText($2), SNode($4), SNode($6), SNode(nullptr)})); }
  | KW_FOR INTID '=' expr KW_TO expr KW_STEP expr  { CHECK($$, Tree(OP_FOR_INT, {SText($2), SNode($4), SNode($6), SNode($8)})); }
  | KW_FOR INTID '=' expr KW_TO expr               { CHECK($$, Tree(OP_FOR_INT, {SText($2), SNode($4), SNode($6), SNode(nullptr)})); }
  ;

dim_statement
  : KW_DIM dim_list                                { $$ = Tree(OP_DIM, {SNode($2.head)}); }
  ;

dim_list
  : dim_item                                       { bi_node* n = ListStart(OP_DIMLIST, $1); $$ = bi_list{n, n}; }
  | dim_list ',' dim_item                          { $$ = Append($1, ListStart(OP_DIMLIST, $3)); }
  ;

dim_item
  : dim_target                                     { $$ = $1; }
  | dim_target '[' NUMBER ']'
      {
        const char* refusal = nullptr;
        bi_node* target = $1;
        bi_node* var = target ? Child(target, 0) : nullptr;
        if (var && var->op != OP_DIM_STRING) {
          refusal = "String length only allowed for strings.";
        } else if (std::trunc($3) != $3) {
          refusal = "Length of string should be integer.";
        } else if ($3 > kMaxStringLength) {
          refusal = "String length greater than maximum of %d.";
        } else if ($3 < 1) {
          refusal = "String length must be positive.";
        }
        if (refusal) {
          ErrorAt(LexColumn(), refusal, kMaxStringLength);
          FreeTree(target);
          FAIL_LINE();
        }
        if (target) Slots(target)[target->nchild - 1].i = static_cast<int32_t>($3);
        $$ = target;
      }
  ;

dim_target
  : dim_name '(' expr ')'                          { $$ = Tree(OP_DIM1, {SNode($1), SNode($3), SInt(0)}); }
  | dim_name '(' expr ',' expr ')'                 { $$ = Tree(OP_DIM2, {SNode($1), SNode($3), SNode($5), SInt(0)}); }
  | dim_name
      {
        // A numeric name followed by a string length is refused for the length instead.
        if ($1 && $1->op != OP_DIM_STRING && yychar != '[') {
          ErrorAt(LexColumn(), "Dimensions missing.");
          FreeTree($1);
          FAIL_LINE();
        }
        $$ = Tree(OP_DIM0, {SNode($1), SInt(0)});
      }
  ;

dim_name
  : ID                                             { $$ = Typed(Tree(OP_DIM_NUM, {SText($1)}), T_REAL); }
  | INTID                                          { $$ = Typed(Tree(OP_DIM_NUM, {SText($1)}), T_INTEGER); }
  | STRID                                          { $$ = Typed(Tree(OP_DIM_STRING, {SText($1)}), T_STRING); }
  ;

mat_statement
  : KW_MAT ID '=' ID                               { $$ = Tree(OP_MAT_ASSIGN, {SText($2), SText($4)}); }
  | KW_MAT ID '=' ID ADDOP ID
      { $$ = Tree(IsOperator($5, OP_PLUS) ? OP_MAT_ADD : OP_MAT_SUB, {SText($2), SText($4), SText($6)}); }
  | KW_MAT ID '=' ID MULOP ID
      {
        if (IsOperator($5, OP_TIMES)) {
          $$ = Tree(OP_MAT_MULT, {SText($2), SText($4), SText($6)});
        } else {
          // A statement without its operation cannot be listed or run: the line fails.
          ErrorMsg("Wrong operator for matrices.");
          FreeText($2);
          FreeText($4);
          FreeText($6);
          FAIL_LINE();
        }
      }
  | KW_MAT ID '=' '(' expr ')'                     { $$ = Tree(OP_MAT_SC_ASS, {SText($2), SNode($5)}); }
  | KW_MAT ID '=' '(' expr ')' ADDOP ID
      { $$ = Tree(IsOperator($7, OP_PLUS) ? OP_MAT_SC_ADD : OP_MAT_SC_SUB, {SText($2), SNode($5), SText($8)}); }
  | KW_MAT ID '=' '(' expr ')' MULOP ID
      {
        if (IsOperator($7, OP_TIMES)) {
          $$ = Tree(OP_MAT_SC_MUL, {SText($2), SNode($5), SText($8)});
        } else {
          ErrorMsg("Wrong operator between scalar and matrix.");
          FreeText($2);
          FreeTree($5);
          FreeText($8);
          FAIL_LINE();
        }
      }
  | KW_MAT ID '=' FUNCTION                         { CHECK($$, Tree(OP_MAT_FN, {SText($2), SRow($4)})); }
  | KW_MAT ID '=' FUNCTION '(' ID ')'              { CHECK($$, Tree(OP_MAT_CALL, {SText($2), SRow($4), SText($6)})); }
  | KW_MAT ID '=' ADDOP ID
      { $$ = Tree(IsOperator($4, OP_MINUS) ? OP_MAT_NEG : OP_MAT_ASSIGN, {SText($2), SText($5)}); }
  | KW_MAT ID '=' KW_IDN                           { $$ = Tree(OP_MAT_IDN, {SText($2)}); }
  | KW_MAT ID '=' KW_ZER                           { $$ = Tree(OP_MAT_ZER, {SText($2)}); }
  | KW_MAT ID '=' KW_INV '(' ID ')'                { $$ = Tree(OP_MAT_INV, {SText($2), SText($6)}); }
  | KW_MAT ID '=' KW_TRN '(' ID ')'                { $$ = Tree(OP_MAT_TRN, {SText($2), SText($6)}); }
  ;

print_statement
  : print_head print_items                         { $$ = Tree(OP_PRINT_OUTPUT, {SNode($1), SNode($2.head)}); }
  | print_head print_items expr
      {
        bi_list items = Append($2, ListStart(OP_PRINTDFLT, $3));
        $$ = Tree(OP_PRINT_OUTPUT, {SNode($1), SNode(items.head)});
      }
  | KW_MAT print_head mat_print_items              { $$ = Tree(OP_MAT_PRINT, {SNode($2), SNode($3.head)}); }
  | KW_MAT print_head mat_print_items name
      {
        bi_list items = Append($3, ListStart(OP_PRINTDFLT, $4));
        $$ = Tree(OP_MAT_PRINT, {SNode($2), SNode(items.head)});
      }
  | KW_PRINTER KW_IS expr                          { $$ = Tree(OP_PRINTER_IS, {SNode($3)}); }
  ;

print_head
  : KW_PRINT                                       { $$ = Tree(OP_PRINT, {}); }
  | KW_OUTPUT '@' ID ';'                           { $$ = Tree(OP_OUTPUT, {SText($3)}); }
  ;

print_items
  : %empty                                         { $$ = bi_list{nullptr, nullptr}; }
  | print_items print_item                         { $$ = Append($1, $2); }
  ;

print_item
  : ','                                            { $$ = ListStart(OP_PRINTDFLT, nullptr); }
  | ';'                                            { $$ = ListStart(OP_PRINTCMPCT, nullptr); }
  | expr ','                                       { $$ = ListStart(OP_PRINTDFLT, $1); }
  | expr ';'                                       { $$ = ListStart(OP_PRINTCMPCT, $1); }
  ;

mat_print_items
  : %empty                                         { $$ = bi_list{nullptr, nullptr}; }
  | mat_print_items mat_print_item                 { $$ = Append($1, $2); }
  ;

mat_print_item
  : ','                                            { $$ = ListStart(OP_PRINTDFLT, nullptr); }
  | ';'                                            { $$ = ListStart(OP_PRINTCMPCT, nullptr); }
  | name ','                                       { $$ = ListStart(OP_PRINTDFLT, $1); }
  | name ';'                                       { $$ = ListStart(OP_PRINTCMPCT, $1); }
  ;

input_statement
  : KW_INPUT var_list                              { $$ = Tree(OP_INPUT, {SNode($2.head)}); }
  | KW_INPUT STRING ',' var_list                   { $$ = Tree(OP_INPUT_PROMPT, {SText($2), SNode($4.head)}); }
  | KW_INPUT STRING                                { $$ = Tree(OP_INPUT_PROMPT, {SText($2), SNode(nullptr)}); }
  | KW_READ var_list                               { $$ = Tree(OP_READ, {SNode($2.head)}); }
  | KW_ENTER '@' ID ';' var_list                   { $$ = Tree(OP_ENTER, {SText($3), SNode($5.head)}); }
  | KW_ENTERLINE '@' ID ';' var_list               { $$ = Tree(OP_ENTERLINE, {SText($3), SNode($5.head)}); }
  | KW_MAT KW_INPUT mat_var_list                   { $$ = Tree(OP_MAT_INPUT, {SNode($3.head)}); }
  | KW_MAT KW_ENTER '@' ID ';' mat_var_list        { $$ = Tree(OP_MAT_ENTER, {SText($4), SNode($6.head)}); }
  | KW_MAT KW_READ mat_var_list                    { $$ = Tree(OP_MAT_READ, {SNode($3.head)}); }
  ;

var_list
  : variable                                       { bi_node* n = ListStart(OP_VARLIST, $1); $$ = bi_list{n, n}; }
  | var_list ',' variable                          { $$ = Append($1, ListStart(OP_VARLIST, $3)); }
  ;

mat_var_list
  : name                                           { bi_node* n = ListStart(OP_VARLIST, $1); $$ = bi_list{n, n}; }
  | mat_var_list ',' name                          { $$ = Append($1, ListStart(OP_VARLIST, $3)); }
  ;

data_statement
  : KW_DATA data_list                              { $$ = Tree(OP_DATA, {SNode($2.head)}); }
  ;

data_list
  : data_item
      { bi_node* n = Tree(OP_DATALIST, {SInt(1), SNode($1), SNode(nullptr)}); $$ = bi_list{n, n}; }
  | NUMBER MULOP data_item
      {
        if (IsOperator($2, OP_TIMES)) {
          bi_node* n = Tree(OP_DATALIST, {SInt(ClampToInt(std::trunc($1))), SNode($3), SNode(nullptr)});
          $$ = bi_list{n, n};
        } else {
          ErrorMsg("Invalid data statement.");
          FreeTree($3);
          $$ = bi_list{nullptr, nullptr};
        }
      }
  | data_list ',' data_item
      { $$ = Append($1, Tree(OP_DATALIST, {SInt(1), SNode($3), SNode(nullptr)})); }
  | data_list ',' NUMBER MULOP data_item
      {
        if (IsOperator($4, OP_TIMES)) {
          $$ = Append($1, Tree(OP_DATALIST, {SInt(ClampToInt(std::trunc($3))), SNode($5), SNode(nullptr)}));
        } else {
          ErrorMsg("Invalid data statement.");
          FreeTree($5);
          $$ = $1;
        }
      }
  ;

data_item
  : constant                                       { $$ = $1; }
  | ADDOP NUMBER
      {
        bi_node* number = Typed(Tree(OP_NUMBER, {SReal($2)}), T_REAL);
        $$ = IsOperator($1, OP_MINUS) ? Typed(Tree(OP_NEGATE, {SNode(number)}), T_REAL) : number;
      }
  ;

constant
  : NUMBER                                         { $$ = Typed(Tree(OP_NUMBER, {SReal($1)}), T_REAL); }
  | KW_MAXREAL                                     { $$ = Typed(Tree(OP_NUMBER, {SReal(HUGE_VAL)}), T_REAL); }
  | HEXNUMBER                                      { $$ = Typed(Tree(OP_HEXINT, {SInt(static_cast<int32_t>($1))}), T_INTEGER); }
  | STRING                                         { $$ = Typed(Tree(OP_STRING, {SText($1)}), T_STRING); }
  ;

name
  : ID                                             { $$ = Typed(Tree(OP_ID, {SText($1)}), T_REAL); }
  | STRID                                          { $$ = Typed(Tree(OP_STRINGID, {SText($1)}), T_STRING); }
  | INTID                                          { $$ = Typed(Tree(OP_INTID, {SText($1)}), T_INTEGER); }
  ;

variable
  : name                                           { $$ = $1; }
  | name '(' expr ')'                              { $$ = Tree(OP_SUBSCRIPT1, {SNode($1), SNode($3)}); }
  | name '(' expr ',' expr ')'                     { $$ = Tree(OP_SUBSCRIPT2, {SNode($1), SNode($3), SNode($5)}); }
  | name '(' expr ',' expr ',' expr ')'            { $$ = Tree(OP_SUBSCRIPT3, {SNode($1), SNode($3), SNode($5), SNode($7)}); }
  ;

expr
  : primary                                        { $$ = $1; }
  | expr ADDOP expr                                { CHECK($$, Tree($2->id, {SNode($1), SNode($3)})); }
  | expr MULOP expr                                { CHECK($$, Tree($2->id, {SNode($1), SNode($3)})); }
  | expr POWOP expr                                { CHECK($$, Tree(OP_POWER, {SNode($1), SNode($3)})); }
  | expr '=' expr                                  { CHECK($$, Tree(OP_EQ, {SNode($1), SNode($3)})); }
  | expr RELOP expr                                { CHECK($$, Tree($2->id, {SNode($1), SNode($3)})); }
  | expr LOGOP expr                                { CHECK($$, Tree($2->id, {SNode($1), SNode($3)})); }
  | ADDOP expr %prec UMINUS
      {
        if (IsOperator($1, OP_MINUS)) {
          CHECK($$, Tree(OP_NEGATE, {SNode($2)}));
        } else {
          $$ = $2;
        }
      }
  | KW_NOT expr                                    { CHECK($$, Tree(OP_NOT, {SNode($2)})); }
  ;

/* The second expression of a chooser statement: any expression that does not begin with a
   sign. */
chooser_second
  : primary                                        { $$ = $1; }
  | chooser_second ADDOP expr                      { CHECK($$, Tree($2->id, {SNode($1), SNode($3)})); }
  | chooser_second MULOP expr                      { CHECK($$, Tree($2->id, {SNode($1), SNode($3)})); }
  | chooser_second POWOP expr                      { CHECK($$, Tree(OP_POWER, {SNode($1), SNode($3)})); }
  | chooser_second '=' expr                        { CHECK($$, Tree(OP_EQ, {SNode($1), SNode($3)})); }
  | chooser_second RELOP expr                      { CHECK($$, Tree($2->id, {SNode($1), SNode($3)})); }
  | chooser_second LOGOP expr                      { CHECK($$, Tree($2->id, {SNode($1), SNode($3)})); }
  | KW_NOT expr                                    { CHECK($$, Tree(OP_NOT, {SNode($2)})); }
  ;

primary
  : constant                                       { $$ = $1; }
  | variable                                       { $$ = $1; }
  | variable '[' expr ']'                          { CHECK($$, Tree(OP_SUBSTR, {SNode($1), SNode($3)})); }
  | variable '[' expr ',' expr ']'                 { CHECK($$, Tree(OP_SUBSTR_P, {SNode($1), SNode($3), SNode($5)})); }
  | variable '[' expr ';' expr ']'                 { CHECK($$, Tree(OP_SUBSTR_N, {SNode($1), SNode($3), SNode($5)})); }
  | '(' expr ')'                                   { $$ = Tree(OP_PAREN, {SNode($2)}); }
  | KW_DET '(' ID ')'                              { $$ = Tree(OP_DET, {SText($3)}); }
  | KW_DOT '(' ID ',' ID ')'                       { $$ = Tree(OP_DOT, {SText($3), SText($5)}); }
  | KW_SUM '(' ID ')'                              { $$ = Tree(OP_SUM, {SText($3)}); }
  | KW_ERRL '(' line_ref ')'                       { $$ = Typed(Tree(OP_ERRL, {SNode($3)}), T_INTEGER); }
  | function_call
      {
        $$ = $1;
        if ($1 && Slots($1)[0].row && Slots($1)[0].row->sig.result == T_NULL) {
          // An expression without its operand cannot be listed or run: the line fails.
          ErrorMsg("Function %s does not return a value.", Slots($1)[0].row->name);
          FreeTree($1);
          FAIL_LINE();
        }
      }
  ;

function_call
  : FUNCTION                                       { CHECK($$, Tree(OP_FN0, {SRow($1)})); }
  | FUNCTION '(' ')'                               { CHECK($$, Tree(OP_FN0, {SRow($1)})); }
  | FUNCTION '(' expr ')'                          { CHECK($$, Tree(OP_FN1, {SRow($1), SNode($3)})); }
  | FUNCTION '(' expr ',' expr ')'
      { CHECK($$, Tree(27, {SRow($1), SNode($3), SNode($5)})); }
  | FUNCTION '(' expr ',' expr ',' expr ')'
      { CHECK($$, Tree(28, {SRow($1), SNode($3), SNode($5), SNode($7)})); }
  | FUNCTION '(' expr ',' expr ',' expr ',' expr ')'
      { CHECK($$, Tree(29, {SRow($1), SNode($3), SNode($5), SNode($7), SNode($9)})); }
  | FUNCTION '(' expr ',' expr ',' expr ',' expr ',' expr ')'
      { CHECK($$, Tree(30, {SRow($1), SNode($3), SNode($5), SNode($7), SNode($9), SNode($11)})); }
  | FUNCTION '(' expr ',' expr ',' expr ',' expr ',' expr ',' expr ')'
      { CHECK($$, Tree(31, {SRow($1), SNode($3), SNode($5), SNode($7), SNode($9), SNode($11), SNode($13)})); }
  | FUNCTION '(' expr ',' expr ',' expr ',' expr ',' expr ',' expr ',' expr ')'
      { CHECK($$, Tree(32, {SRow($1), SNode($3), SNode($5), SNode($7), SNode($9), SNode($11), SNode($13), SNode($15)})); }
  | FUNCTION '(' expr ',' expr ',' expr ',' expr ',' expr ',' expr ',' expr ',' expr ')'
      { CHECK($$, Tree(33, {SRow($1), SNode($3), SNode($5), SNode($7), SNode($9), SNode($11), SNode($13), SNode($15), SNode($17)})); }
  | FUNCTION '(' expr ',' expr ',' expr ',' expr ',' expr ',' expr ',' expr ',' expr ',' expr ')'
      { CHECK($$, Tree(34, {SRow($1), SNode($3), SNode($5), SNode($7), SNode($9), SNode($11), SNode($13), SNode($15), SNode($17), SNode($19)})); }
  ;

abort_statement
  : KW_ENABLE KW_ABORT '@' ID                      { $$ = Tree(OP_ENABLE_ABORT, {SText($4)}); }
  | KW_DISABLE KW_ABORT '@' ID                     { $$ = Tree(OP_DISABLE_ABORT, {SText($4)}); }
  ;

chooser_statement
  : KW_CHOOSER expr chooser_second STRID INTID               { $$ = Tree(OP_CHOOSER, {SNode($2), SNode($3), SText($4), SText($5)}); }
  ;

dmi_statement
  : KW_GETDMIPOSACQ '(' name ',' expr ')'          { $$ = Tree(OP_GETDMIPOSACQ, {SNode($3), SNode($5)}); }
  ;

patval_statement
  : KW_GETPATVAL '(' expr ',' name ',' expr ')'    { $$ = Tree(OP_GETPATVAL, {SNode($3), SNode($5), SNode($7)}); }
  | KW_GETSUBPATVAL '(' expr ',' name ',' expr ')' { $$ = Tree(OP_GETSUBPATVAL, {SNode($3), SNode($5), SNode($7)}); }
  ;

setpatpos_statement
  : KW_SETPATPOS '(' name ',' name ',' expr ',' expr ')'
      { $$ = Tree(OP_SETPATPOS, {SNode($3), SNode($5), SNode($7), SNode($9)}); }
  ;

%%

namespace bi {

int ParseLine() {
  g_syntax_seen = false;
  return bi_yyparse();
}

}  // namespace bi
