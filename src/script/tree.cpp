// Parse-tree nodes and the operator table whose templates say what each child slot holds; the
// templates drive both the printing of a tree as script text and its release.
#include <cstring>

#include "script/interp.h"

namespace bi {

// Name and print template of each operator code. Directives: %t child node, %o operand node
// (parenthesised when it binds more loosely), %s name, %q string constant, %f function row,
// %g double, %i and %x integer, %c operator code, %* repeat count, %n string length, %? stop
// here when the next slot is empty.
const bi_operator bi_operators[kOpCount] = {
    {"syntax", "%s"},  // 0
    {"and", "%o and %o"},  // 1
    {"=", "%t = %t"},  // 2
    {"assign to", "assign @%s to %t%? %q"},  // 3
    {"&", "%o & %o"},  // 4
    {"data", "data %t"},  // 5
    {"DATALIST", "%*%t%?, %t"},  // 6
    {"<decint>", "%i"},  // 7
    {"dim", "dim %t"},  // 8
    {"DIMLIST", "%t%?, %t"},  // 9
    {"DIM0", "%t%?[%n]"},  // 10
    {"DIM1", "%t(%t)%?[%n]"},  // 11
    {"DIM2", "%t(%t,%t)%?[%n]"},  // 12
    {"DIM_STRING", "%s"},  // 13
    {"DIM_NUM", "%s"},  // 14
    {"/", "%o/%o"},  // 15
    {"DIV", "%o DIV %o"},  // 16
    {"=", "%o = %o"},  // 17
    {"end", "end"},  // 18
    {"enter", "enter @%s; %t"},  // 19
    {"enterline", "enterline @%s; %t"},  // 20
    {"error", "error %t"},  // 21
    {"error return", "error return"},  // 22
    {"for", "for %s = %t to %t%? step %t"},  // 23
    {"for (int)", "for %s = %t to %t%? step %t"},  // 24
    {"fn0", "%f"},  // 25
    {"()", "%f(%t)"},  // 26
    {"(,)", "%f(%t, %t)"},  // 27
    {"(,)", "%f(%t, %t, %t)"},  // 28
    {"(,)", "%f(%t, %t, %t, %t)"},  // 29
    {"(,)", "%f(%t, %t, %t, %t, %t)"},  // 30
    {"(,)", "%f(%t, %t, %t, %t, %t, %t)"},  // 31
    {"(,)", "%f(%t, %t, %t, %t, %t, %t, %t)"},  // 32
    {"(,)", "%f(%t, %t, %t, %t, %t, %t, %t, %t)"},  // 33
    {"(,)", "%f(%t, %t, %t, %t, %t, %t, %t, %t, %t)"},  // 34
    {">=", "%o >= %o"},  // 35
    {"gosub", "gosub %t"},  // 36
    {"goto", "goto %t"},  // 37
    {">", "%o > %o"},  // 38
    {"<hexint>", "%x"},  // 39
    {"if", "if %t then %t%? else %t"},  // 40
    {"else", "else"},  // 41
    {"endif", "endif"},  // 42
    {"input", "input %t"},  // 43
    {"input", "input %q%?, %t"},  // 44
    {"<intid>", "%s"},  // 45
    {"knob", "knob"},  // 46
    {"<label>", "%s: "},  // 47
    {"<labelid>", "%s"},  // 48
    {"<=", "%o <= %o"},  // 49
    {"LINELIST", "%t%?, %t"},  // 50
    {"logfile is", "logfile is %t"},  // 51
    {"loop", "loop"},  // 52
    {"<", "%o < %o"},  // 53
    {"mat add", "mat %s = %s+%s"},  // 54
    {"mat assign", "mat %s = %s"},  // 55
    {"mat enter", "mat enter @%s; %t"},  // 56
    {"mat fn", "mat %s = %f"},  // 57
    {"mat ()", "mat %s = %f(%s)"},  // 58
    {"mat (,)", "mat %s = %f(%s, %s)"},  // 59
    {"mat input", "mat input %t"},  // 60
    {"mat inv", "mat %s = inv(%s)"},  // 61
    {"mat mult", "mat %s = %s*%s"},  // 62
    {"mat print", "mat %t %t"},  // 63
    {"mat read", "mat read %t"},  // 64
    {"mat idn", "mat %s = idn"},  // 65
    {"mat sc add", "mat %s = (%t) + %s"},  // 66
    {"mat sc ass", "mat %s = (%t)"},  // 67
    {"mat sc mul", "mat %s = (%t) * %s"},  // 68
    {"mat sc sub", "mat %s = (%t) - %s"},  // 69
    {"mat sub", "mat %s = %s-%s"},  // 70
    {"mat trn", "mat %s = trn(%s)"},  // 71
    {"mat unary -", "mat %s = -%s"},  // 72
    {"mat zer", "mat %s = zer"},  // 73
    {"-", "%o-%o"},  // 74
    {"MOD", "%o MOD %o"},  // 75
    {"*", "%o*%o"},  // 76
    {"<>", "%o <> %o"},  // 77
    {"next", "next %s"},  // 78
    {"not", "not %o"},  // 79
    {"", ""},  // 80
    {"NULL", "(null)"},  // 81
    {"off error", "off error"},  // 82
    {"on", "on %t %c %t"},  // 83
    {"on error", "on error %t"},  // 84
    {"option", "option %s"},  // 85
    {"or", "%o or %o"},  // 86
    {"output", "output @%s ;"},  // 87
    {"()", "(%t)"},  // 88
    {"pause", "pause"},  // 89
    {"+", "%o+%o"},  // 90
    {"^", "%o^%o"},  // 91
    {"print", "print"},  // 92
    {"printer is", "printer is %t"},  // 93
    {"PRINTCMPCT", "%t;%? %t"},  // 94
    {"PRINTDFLT", "%t%?, %t"},  // 95
    {"printnocr", "print %t;"},  // 96
    {"print/output", "%t %t"},  // 97
    {"randomize", "randomize %t"},  // 98
    {"read", "read %t"},  // 99
    {"<number>", "%g"},  // 100
    {"<id>", "%s"},  // 101
    {"rem", "%s"},  // 102
    {"restore", "restore"},  // 103
    {"return", "return"},  // 104
    {"stop", "stop %t"},  // 105
    {"string ass", "%t = %t"},  // 106
    {"string =", "%o = %o"},  // 107
    {"string >=", "%o >= %o"},  // 108
    {"string >", "%o > %o"},  // 109
    {"string <>", "%o <> %o"},  // 110
    {"string <=", "%o <= %o"},  // 111
    {"string <", "%o < %o"},  // 112
    {"<string>", "%q"},  // 113
    {"<stringid>", "%s"},  // 114
    {"()", "%t(%t)"},  // 115
    {"(,)", "%t(%t,%t)"},  // 116
    {"(,,)", "%t(%t,%t,%t)"},  // 117
    {"<substr>", "%t[%t]"},  // 118
    {"<substr_N>", "%t[%t;%t]"},  // 119
    {"<substr_P>", "%t[%t,%t]"},  // 120
    {"-", "-%o"},  // 121
    {"VARLIST", "%t%?, %t"},  // 122
    {"wait", "wait %t"},  // 123
    {"det", "det(%s)"},  // 124
    {"dot", "dot(%s, %s)"},  // 125
    {"errl", "errl(%t)"},  // 126
    {"sum", "sum(%s)"},  // 127: the operand is a matrix name, as for det
    {"chooser", "chooser %t %t %s %s"},  // 128
    {"disable abort", "disable abort @%s"},  // 129
    {"getdmiposacq", "getdmiposacq(%t, %t)"},  // 130
    {"getpatval", "getpatval(%t, %t, %t)"},  // 131
    {"getsubpatval", "getsubpatval(%t, %t, %t)"},  // 132
    {"enable abort", "enable abort @%s"},  // 133
    {"setpatpos", "setpatpos(%t, %t, %t, %t)"},  // 134
};

// The raw word is cleared before the pointer is stored, here and in the makers for text, integers
// and rows, so that a null or zero argument leaves the whole slot zero. The %? directive compares
// raw with 0 to see whether an optional part was given; stale bytes beside a zero value would make
// a missing part look present.
bi_slot SNode(bi_node* n) {
  bi_slot s;
  s.raw = 0;
  s.node = n;
  return s;
}

bi_slot SText(char* t) {
  bi_slot s;
  s.raw = 0;
  s.text = t;
  return s;
}

// A zero integer counts as absent to %?. With the template "%t%?[%n]" a length of 0 ends the text
// before the bracket.
bi_slot SInt(int32_t i) {
  bi_slot s;
  s.raw = 0;
  s.i = i;
  return s;
}

// The constant 0.0 also has no bits set, but no template puts %? before %g, so it is still
// printed.
bi_slot SReal(double d) {
  bi_slot s;
  s.d = d;
  return s;
}

// The node only refers to the row: FreeSlots passes over %f, so the row has to outlive the tree.
bi_slot SRow(const bi_keyword* row) {
  bi_slot s;
  s.raw = 0;
  s.row = row;
  return s;
}

namespace {

// The longest template, a call with nine arguments, uses ten slots, so this limit leaves one to
// spare.
constexpr int kMaxChildren = 11;

// Releases what the slots of one node own, as its operator's template describes them, and
// answers the child of a trailing %t so that the caller can go on with it without recursing
// (lists are chains through their last slot).
bi_node* FreeSlots(int32_t op, int nslots, bi_slot* slots) {
  // Without a template nothing tells nodes and text from plain numbers, so the slots are left
  // alone.
  if (op < 0 || op >= kOpCount) return nullptr;
  const char* t = bi_operators[op].tmpl;
  // k counts slots used, not directives met: %? looks at the next slot without using it up.
  int k = 0;
  bi_node* tail = nullptr;
  for (; *t; ++t) {
    if (*t != '%' || !t[1]) continue;
    char d = *++t;
    if (d == '?') {
      // An empty optional slot ends the walk just as it ends the printing. For "for %s = %t to
      // %t%? step %t" with a zero fourth slot, three slots are handled and tail stays null.
      if (k >= nslots || slots[k].raw == 0) break;
      continue;
    }
    if (k >= nslots) break;
    bi_slot& slot = slots[k++];
    if (d == 't' || d == 'o') {
      // A %t with text behind it, as in "(%t)", is freed by recursion, and so is %o even at the
      // end of a template. The recursion thus grows with the nesting of operands and not with the
      // length of a list.
      if (!t[1] && d == 't') {
        tail = slot.node;
      } else {
        FreeTree(slot.node);
      }
    } else if ((d == 's' || d == 'q') && slot.text) {
      // The node owns its names and string constants, so a text given to SText must be one that
      // FreeString can release, not a literal.
      FreeString(slot.text);
    }
  }
  return tail;
}

}  // namespace

// Takes over the slots whether it succeeds or not: the new node owns them, or FreeSlots releases
// what the template describes, so a caller must not free them after a null result. Failure also
// sets out_of_memory, which ParseAndRun turns into a line error.
bi_node* Tree(int32_t op, std::initializer_list<bi_slot> slots) {
  bi_slot given[kMaxChildren + 1];
  int n = 0;
  for (const bi_slot& s : slots) {
    // n goes on counting when the array is full, so that the test below sees the excess.
    if (n <= kMaxChildren) given[n] = s;
    n++;
  }
  if (n > kMaxChildren) {
    ErrorMsg("Too many arguments to Tree().");
    BIC->out_of_memory = 1;
    // FreeSlots hands back a trailing child unfreed, so its answer has to go through FreeTree; a
    // null answer does nothing there.
    FreeTree(FreeSlots(op, kMaxChildren, given));
    return nullptr;
  }
  bi_node* node = static_cast<bi_node*>(AllocZero(sizeof(bi_node) + sizeof(bi_slot) * static_cast<size_t>(n)));
  if (!node) {
    ErrorMsg("Cannot allocate any more tree nodes.");
    BIC->out_of_memory = 1;
    FreeTree(FreeSlots(op, n, given));
    return nullptr;
  }
  node->nchild = static_cast<uint8_t>(n);
  node->op = op;
  // Zero means the type is not known yet; TypeOf then derives it from the operator.
  node->vtype = 0;
  memcpy(Slots(node), given, sizeof(bi_slot) * static_cast<size_t>(n));
  return node;
}

void FreeTree(bi_node* node) {
  while (node) {
    // The tail is fetched first, because the slots lie in the block that Free releases.
    bi_node* tail = FreeSlots(node->op, node->nchild, Slots(node));
    Free(node);
    node = tail;
  }
}

}  // namespace bi
