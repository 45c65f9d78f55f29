// Parse trees printed back as script text (listings, program files, single steps), and the
// display of front-end errors, with a caret line under the failing place.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "script/interp.h"

namespace bi {
namespace {

// Whether a text reads back unchanged when written between the given quotes (the lexer keeps
// doubled quotes and backslash pairs of a literal as they are).
bool Quotable(const char* text, char quote) {
  for (const char* p = text; *p; ++p) {
    if (*p == quote) {
      if (p[1] != quote) return false;
      ++p;
    } else if (*p == '\\' && (p[1] == '\\' || p[1] == '"' || p[1] == '\'')) {
      ++p;
    } else if (*p == '\\' && p[1] == '\0') {
      return false;
    }
  }
  return true;
}

void PrintNumber(FILE* stream, double d) {
  if (std::isinf(d) && d > 0) {
    fputs("maxreal", stream);  // the constant that stands for positive infinity
    return;
  }
  if (!BIC || !BIC->exact_numbers) {
    fprintf(stream, "%g", d);
    return;
  }
  // Program files must read back with the constants they had: the shortest form that the
  // lexer's number reader turns into the same double (17 significant digits always do).
  char text[64];
  for (int digits = 6; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, d);
    if (ReadNumber(text) == d) break;
  }
  fputs(text, stream);
}

void WriteChannels(const char* text) {
  bi_state* s = BIC;
  if (s->console_out.stream) fputs(text, s->console_out.stream);
  if (s->logfile_channel.stream) fputs(text, s->logfile_channel.stream);
}

// Shows the line being read before the first message about it, when the user did not type it;
// extra adds an empty line after it (plain messages) or not (caret lines).
void EchoLine(bool extra) {
  bi_state* s = BIC;
  if (s->interactive || s->line_echoed) return;
  // The line may have been cut at its line end already (remarks, error recovery).
  size_t n = strcspn(s->line, "\n");
  const char* end = extra ? "\n\n" : "\n";
  if (s->console_out.stream) fprintf(s->console_out.stream, "%.*s%s", static_cast<int>(n), s->line, end);
  if (s->logfile_channel.stream) fprintf(s->logfile_channel.stream, "%.*s%s", static_cast<int>(n), s->line, end);
  s->line_echoed = 1;
}

}  // namespace

// Binding strength of an operator when it is printed, as the grammar binds it: an operand is
// put in parentheses only where the grammar would otherwise read it differently, so a tree
// that the parser built lists as text that parses back to the same tree.
int32_t OpPrecedence(int32_t op) {
  switch (op) {
    case OP_AND:
    case OP_OR:
      return 2;
    case OP_EQ: case OP_GE: case OP_GT: case OP_LE: case OP_LT: case OP_NE:
    case OP_STR_EQ: case OP_STR_GE: case OP_STR_GT: case OP_STR_LE: case OP_STR_LT: case OP_STR_NE:
      return 3;
    case OP_MINUS:
    case OP_PLUS:
      return 4;
    case OP_DIVIDE:
    case OP_TIMES:
    case OP_CONCAT:
    case OP_DIV:
    case OP_MOD:
      return 5;
    case OP_NEGATE:
    case OP_NOT:
      return 6;
    case OP_POWER:
      return 7;
    default:
      return 9;
  }
}

void PrintQuoted(FILE* stream, const char* text) {
  char quote = Quotable(text, '"') || !Quotable(text, '\'') ? '"' : '\'';
  fputc(quote, stream);
  fputs(text, stream);
  fputc(quote, stream);
}

void PrintTree(FILE* stream, const bi_node* node) {
  while (node) {
    if (node->op < 0 || node->op >= kOpCount) {
      ErrorMsg("PrintTree t->op = %d  >=  OpCount = %d\n", node->op, kOpCount);
      return;
    }
    const bi_slot* slots = Slots(node);
    int k = 0, n = node->nchild;
    if ((node->op == OP_PRINTDFLT || node->op == OP_PRINTCMPCT) && n == 2 && !slots[0].node &&
        !slots[1].node) {
      // A separator alone at the end of a print list is written out, so that it is read back.
      fputc(node->op == OP_PRINTDFLT ? ',' : ';', stream);
      return;
    }
    const bi_node* tail = nullptr;
    for (const char* t = bi_operators[node->op].tmpl; *t; ++t) {
      if (*t != '%') {
        fputc(*t, stream);
        continue;
      }
      char d = *++t;
      if (d == '\0') {
        fputc('%', stream);
        break;
      }
      if (d == '?') {
        if (k >= n || slots[k].raw == 0) break;
        continue;
      }
      if (!strchr("tosqfgixc*n", d)) {
        fputc('%', stream);
        fputc(d, stream);
        continue;
      }
      if (k >= n) break;
      const bi_slot& slot = slots[k];
      if (d != 'n') k++;
      switch (d) {
        case 't':
          if (!t[1]) {
            tail = slot.node;  // a trailing child, printed without recursing
          } else {
            PrintTree(stream, slot.node);
          }
          break;
        case 'o': {
          // A prefix operator needs no parentheses as a later operand ("a^-b", "a*-b").
          bool prefix = slot.node && (slot.node->op == OP_NEGATE || slot.node->op == OP_NOT);
          bool paren = slot.node && OpPrecedence(slot.node->op) < OpPrecedence(node->op) && !(prefix && k > 1);
          if (paren) fputc('(', stream);
          PrintTree(stream, slot.node);
          if (paren) fputc(')', stream);
          break;
        }
        case 's':
          if (slot.text) fputs(slot.text, stream);
          break;
        case 'q':
          if (slot.text) PrintQuoted(stream, slot.text);
          break;
        case 'f':
          if (slot.row) fputs(slot.row->name, stream);
          break;
        case 'g':
          PrintNumber(stream, slot.d);
          break;
        case 'i':
        case 'n':
          fprintf(stream, "%d", slot.i);
          break;
        case 'x':
          fprintf(stream, "0x%x", static_cast<unsigned>(slot.i));
          break;
        case 'c':
          fputs(OpName(slot.i), stream);
          break;
        case '*':
          if (slot.i != 1) fprintf(stream, "%d*", slot.i);
          break;
      }
    }
    node = tail;
  }
}

void ErrorMsg(const char* format, ...) {
  bi_state* s = BIC;
  char message[8192];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  EchoLine(true);
  if (s->console_out.stream) {
    EndLine(&s->console_out);
    fprintf(s->console_out.stream, "Error: %s\n", message);
    fflush(s->console_out.stream);
  }
  if (s->logfile_channel.stream) {
    EndLine(&s->logfile_channel);
    fprintf(s->logfile_channel.stream, "Error: %s\n", message);
    fflush(s->logfile_channel.stream);
  }
}

void CommandError(const char* format, ...) {
  char message[8192];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  ErrorMsg("%s", message);
  BIC->line_error = 1;
}

void ErrorAt(int32_t column, const char* format, ...) {
  bi_state* s = BIC;
  char message[8192];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  s->line_error = 1;
  EchoLine(false);
  int col = 0;
  if (s->interactive) {
    int width = static_cast<int>(strlen(kPromptText)) + 2;
    for (; col < width; ++col) WriteChannels("-");
  }
  for (int i = 0; i < column - 1 && s->line[i]; ++i) {
    int stop = s->line[i] == '\t' ? (col / 8 + 1) * 8 : col + 1;
    for (; col < stop; ++col) WriteChannels("-");
  }
  WriteChannels("^--- ");
  WriteChannels(message);
  WriteChannels("\n");
  if (s->console_out.stream) fflush(s->console_out.stream);
  if (s->logfile_channel.stream) fflush(s->logfile_channel.stream);
}

}  // namespace bi
