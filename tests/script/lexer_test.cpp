// The keyword and command tables, and the lexer: tokens of a line, commands as first words,
// numbers, strings and the shape of lines.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace lexer_test {

namespace {

using namespace bi;

// Token codes of the grammar.
enum {
  // Codes from 258 up stand for whole tokens; a single character such as '=' or a newline comes
  // back as its own character code, so the expected lists below mix both kinds. These numbers must
  // equal the ones lex returns, and the word table further down repeats some of them, such as 310
  // for print and 322 for step.
  NUMBER = 258, HEXNUMBER = 259, REMARK = 260, ID = 261, INTID = 262, LABEL = 263, STRING = 264,
  STRID = 265, TABLINE = 304, PRINT = 310, ADDOP = 330, RELOP = 334, FUNCTION = 335,
  LIST = 296, LOAD = 297, LOADSUB = 298, RUN = 319, SCRATCH = 321, STEP = 322, OPTION = 270,
  QUIT = 312, EDIT = 276
};

// Lexes one line and answers its token codes. The newline is added here, so callers pass the bare
// text. Token values are appended to the vector and not cleared first, so a test that reuses a
// vector must clear it before reading values[0] again.
std::vector<int> Tokens(const std::string& line, std::vector<bi_yystype>* values = nullptr) {
  snprintf(BIC->line, sizeof BIC->line, "%s\n", line.c_str());
  // An error report prints the source line above its caret. Clearing the mark lets a second call
  // in the same test print its own line again, as the invalid character test expects.
  BIC->line_echoed = 0;
  LexStartLine();
  std::vector<int> tokens;
  for (;;) {
    // A fresh zeroed value for each token keeps a token that sets no value from showing the one
    // before it.
    bi_yystype v{};
    int t = lex(&v);
    // Code 0 ends the line and is not stored. A refused line gives it at once, which leaves the
    // list empty.
    if (t == 0) break;
    tokens.push_back(t);
    if (values) values->push_back(v);
  }
  return tokens;
}

// Strictly rising names rule out duplicates as well as disorder. The closing row's name, byte
// 0x7f, sorts after names made of letters, digits and '$', so it can stay last when rows are
// added.
TEST(KeywordTable, IsSortedAndComplete) {
  int functions = 0;
  for (int i = 1; i < kKeywordRows; ++i) {
    EXPECT_LT(strcmp(bi_keywords[i - 1].name, bi_keywords[i].name), 0) << bi_keywords[i].name;
  }
  for (const bi_keyword& row : bi_keywords) functions += row.token == FUNCTION;
  EXPECT_EQ(functions, 323);
  EXPECT_STREQ(bi_keywords[kKeywordRows - 1].name, "\x7f");
  for (int i = 1; i < kCommandRows; ++i) EXPECT_LT(strcmp(bi_commands[i - 1].name, bi_commands[i].name), 0);
}

// Looks names up in both directions, from name to id and from id to name. The '$' belongs to a
// name: "chr$" is found and "chr" is not.
TEST(KeywordTable, FunctionIds) {
  EXPECT_EQ(FindKeyword("abs")->id, 135);
  EXPECT_EQ(FindKeyword("zerogage")->id, 454);
  EXPECT_EQ(FindKeyword("sqr")->id, FindKeyword("sqrt")->id);
  EXPECT_EQ(FindKeyword("getcamsizx")->id, FindKeyword("getcamsizex")->id);
  EXPECT_EQ(FindKeyword("getcamsizy")->id, FindKeyword("getcamsizey")->id);
  EXPECT_EQ(FindKeyword("chr"), nullptr);
  ASSERT_NE(FindKeyword("chr$"), nullptr);
  EXPECT_STREQ(OpName(135), "abs");
  // setpatpos is listed below as a statement word with id 81, yet operation 134 still has its name
  // here. An id without an operation gives a fixed text instead of a null pointer.
  EXPECT_STREQ(OpName(134), "setpatpos");
  EXPECT_STREQ(OpName(999), "<Invalid op>");
  const bi_keyword* printwin = FindKeyword("printwin");
  EXPECT_EQ(printwin->sig.min_args, 8);
  EXPECT_EQ(printwin->sig.max_args, 9);
  // Argument positions count from 0, so this is the eighth argument, the last one that printwin
  // requires.
  EXPECT_EQ(printwin->sig.arg_types[7], T_STRING);
  // Every function has one id of its own, apart from the three pairs of names above.
  std::vector<int> seen(kKeywordRows + kFirstFunctionId, 0);
  // Counts how many names use each id. The two asserts stand before the index because a failed one
  // leaves the test, so an id outside the range does not reach the vector.
  for (const bi_keyword& row : bi_keywords) {
    if (row.token != FUNCTION) continue;
    ASSERT_GE(row.id, kFirstFunctionId);
    ASSERT_LE(row.id, 454);
    seen[static_cast<size_t>(row.id)]++;
  }
  int shared = 0;
  // Each comparison adds 0 or 1, so the sum is the number of ids held by exactly two names: sqr
  // with sqrt, and the two getcamsiz pairs.
  for (int count : seen) shared += count == 2;
  EXPECT_EQ(shared, 3);
}

// Every row against the language's own list: each function's token, least and most arguments,
// argument types (r Real, i Integer, s String, a AnyType; positions past the last 0) and result
// (- none), and each statement or operator word's token and operator code (81: none), with the
// four word operators' signatures.
TEST(KeywordTable, EveryRowHasItsListedTokenAndSignature) {
  // Turns a signature letter into its type code. A letter not listed, such as the '-' of a
  // function without a result, becomes T_NULL. The 'b' is needed by the "or" row of the operator
  // list.
  auto type = [](char c) {
    return c == 'r' ? T_REAL : c == 'i' ? T_INTEGER : c == 's' ? T_STRING : c == 'a' ? T_ANY : c == 'b' ? T_BOOLEAN : T_NULL;
  };
  // One expected function row. The args text spells the longest call, so its length is the
  // greatest number of arguments, while min_args says how many must be given: setlight with 1 and
  // "rir" takes one to three.
  const struct Function {
    const char* name;
    int min_args;
    const char* args;
    char result;
  } functions[] = {
      {"abs", 1, "r", 'r'}, {"acs", 1, "r", 'r'}, {"asn", 1, "r", 'r'}, {"atn", 1, "r", 'r'},
      {"atn2", 2, "rr", 'r'}, {"bitand", 2, "ii", 'i'}, {"bitor", 2, "ii", 'i'}, {"bitxor", 2, "ii", 'i'},
      {"cos", 1, "r", 'r'}, {"cosh", 1, "r", 'r'}, {"deg", 0, "", '-'}, {"exp", 1, "r", 'r'},
      {"int", 1, "r", 'i'}, {"lgt", 1, "r", 'r'}, {"log", 1, "r", 'r'}, {"log2", 1, "r", 'r'},
      {"max", 2, "rr", 'r'}, {"min", 2, "rr", 'r'}, {"rad", 0, "", '-'}, {"rnd", 0, "", 'r'},
      {"sgn", 1, "r", 'i'}, {"sin", 1, "r", 'r'}, {"sinh", 1, "r", 'r'}, {"sqr", 1, "r", 'r'},
      {"sqrt", 1, "r", 'r'}, {"tan", 1, "r", 'r'}, {"tanh", 1, "r", 'r'}, {"chr$", 1, "i", 's'},
      {"len", 1, "s", 'i'}, {"lwc$", 1, "s", 's'}, {"num", 1, "s", 'i'}, {"numtok", 2, "ss", 'i'},
      {"ofmti", 1, "s", '-'}, {"ofmtr", 1, "s", '-'}, {"pos", 2, "ss", 'i'}, {"postok", 3, "ssi", 'i'},
      {"strerror$", 1, "i", 's'}, {"strrepl$", 3, "sss", 's'}, {"trim$", 1, "s", 's'}, {"upc$", 1, "s", 's'},
      {"val", 1, "s", 'r'}, {"val$", 1, "a", 's'}, {"date$", 1, "i", 's'}, {"time$", 1, "i", 's'},
      {"timedate", 0, "", 'r'}, {"errln", 0, "", 'i'}, {"errm$", 0, "", 's'}, {"errn", 0, "", 'i'},
      {"execute", 1, "s", 'i'}, {"debug", 1, "i", '-'}, {"dump_vm_usage", 3, "iis", '-'},
      {"get_obj_alloc_info$", 1, "i", 's'}, {"get_vm_max_free", 0, "", 'i'}, {"get_vm_tot_free", 0, "", 'i'},
      {"getbindir$", 0, "", 's'}, {"getdiskfree", 1, "s", 'r'}, {"getosname$", 0, "", 's'},
      {"getramsize", 0, "", 'r'}, {"getwrkdir$", 0, "", 's'}, {"getdir$", 1, "s", 's'},
      {"setdir", 2, "ss", '-'}, {"getsyserrfn$", 0, "", 's'}, {"getdiag$", 1, "i", 's'},
      {"rundiag", 2, "ii", '-'}, {"exitts", 1, "i", '-'}, {"english", 0, "", '-'}, {"metric", 0, "", '-'},
      {"dialog", 2, "si", 'i'}, {"message", 3, "sir", '-'}, {"promptentry", 1, "i", '-'},
      {"promptstr$", 3, "ssi", 's'}, {"llcdialog", 0, "", '-'}, {"openapp", 1, "i", '-'},
      {"closeapp", 1, "i", '-'}, {"loadapp", 1, "s", '-'}, {"resaveapp", 1, "i", '-'},
      {"getappid", 1, "s", 'i'}, {"tobackapp", 1, "i", '-'}, {"tofrontapp", 1, "i", '-'},
      {"openwin", 1, "i", '-'}, {"closewin", 1, "i", '-'}, {"tobackwin", 1, "i", '-'},
      {"tofrontwin", 1, "i", '-'}, {"getwinid", 1, "s", 'i'}, {"getannotid", 2, "is", 'i'},
      {"printwin", 8, "iiiiiiisi", '-'}, {"loadbitmap", 2, "is", '-'}, {"savetobmp", 3, "isirr", '-'},
      {"getid", 1, "as", 'i'}, {"clickon", 1, "i", '-'}, {"getnum", 2, "is", 'r'}, {"getval", 2, "is", 'r'},
      {"setnum", 3, "irs", '-'}, {"getstr$", 1, "i", 's'}, {"getval$", 1, "i", 's'}, {"setstr", 2, "is", '-'},
      {"loadsettings", 1, "s", '-'}, {"savesettings", 1, "s", '-'}, {"loadpartconfig", 1, "s", '-'},
      {"saveresults", 1, "s", '-'}, {"logreports", 0, "", '-'}, {"runscript", 2, "is", '-'},
      {"loadplugin", 1, "s", 'i'}, {"runplugin", 3, "isi", '-'}, {"unloadplugin", 1, "i", '-'},
      {"remotectrl", 0, "", '-'}, {"trcstatus", 1, "i", '-'}, {"istrcactive", 0, "", 'i'},
      {"israsactive", 0, "", 'i'}, {"acquire", 0, "i", '-'}, {"analyze", 0, "i", '-'}, {"measure", 0, "", '-'},
      {"generate", 0, "", '-'}, {"reset", 0, "", '-'}, {"resetdata", 0, "", '-'}, {"autosavedata", 0, "", '-'},
      {"getzernikes", 0, "", '-'}, {"convinten", 0, "", '-'}, {"clearprocstats", 0, "", '-'},
      {"storeprocstats", 0, "", '-'}, {"saveprocstats", 2, "sii", '-'}, {"startsweep", 0, "", '-'},
      {"zerogage", 0, "", '-'}, {"loaddata", 1, "as", '-'}, {"savedata", 2, "is", '-'},
      {"loadswli", 1, "s", '-'}, {"saveswli", 1, "s", '-'}, {"loadenvswli", 1, "s", '-'},
      {"adddata", 1, "s", '-'}, {"subtractdata", 1, "s", '-'}, {"accumdata", 1, "s", '-'},
      {"scaledata", 1, "r", '-'}, {"rotatedata", 1, "r", '-'}, {"translatedata", 1, "s", '-'},
      {"flipdatax", 0, "", '-'}, {"flipdatay", 0, "", '-'}, {"invertdata", 0, "", '-'},
      {"reversedata", 0, "", '-'}, {"maskdata", 0, "", '-'}, {"trimdata", 1, "r", '-'},
      {"trimdatainside", 1, "r", '-'}, {"trimdataoutside", 1, "r", '-'}, {"getdatactrx", 2, "is", 'r'},
      {"getdatactry", 2, "is", 'r'}, {"getdataorgx", 2, "is", 'r'}, {"getdataorgy", 2, "is", 'r'},
      {"getdatasizx", 2, "is", 'r'}, {"getdatasizy", 2, "is", 'r'}, {"analyzeftpsi", 1, "i", '-'},
      {"analyzeftpsipeak", 3, "irs", '-'}, {"loadftpsi", 2, "is", '-'}, {"saveftpsi", 2, "is", '-'},
      {"getftpsipeakbynum", 7, "iriirrs", 'r'}, {"getftpsipeakbypos", 4, "irrs", 'r'},
      {"getftpsipeakpower", 3, "irs", 'r'}, {"adjustmask", 4, "irrs", '-'}, {"editmasks", 1, "i", '-'},
      {"loadmasks", 1, "s", '-'}, {"savemasks", 1, "s", '-'}, {"resetmasks", 0, "", '-'},
      {"showmasks", 0, "", '-'}, {"movemask", 4, "irrs", '-'}, {"resizemask", 2, "ir", '-'},
      {"rotatemask", 3, "irs", '-'}, {"getmaskctrx", 2, "is", 'r'}, {"getmaskctry", 2, "is", 'r'},
      {"getmaskid", 3, "rrs", 'i'}, {"getmasksizx", 2, "is", 'r'}, {"getmasksizy", 2, "is", 'r'},
      {"delfid", 1, "i", '-'}, {"editfids", 1, "i", '-'}, {"findfid", 6, "irrrrs", '-'},
      {"loadfids", 1, "s", '-'}, {"savefids", 2, "si", '-'}, {"showfids", 0, "", '-'},
      {"makefid", 5, "rrsii", 'i'}, {"setfidpat", 2, "si", '-'}, {"setfidsize", 5, "iirrs", '-'},
      {"setfidthresh", 4, "irrs", '-'}, {"getfidctrx", 1, "s", 'r'}, {"getfidctry", 1, "s", 'r'},
      {"getfidorgx", 1, "s", 'r'}, {"getfidorgy", 1, "s", 'r'}, {"getfidsizx", 1, "s", 'r'},
      {"getfidsizy", 1, "s", 'r'}, {"makekvlcalmark", 5, "iirrs", '-'}, {"loadkvlcalmarkers", 1, "s", '-'},
      {"savekvlcalmarkers", 1, "s", '-'}, {"showcalmarkers", 0, "", '-'}, {"getcamres", 1, "s", 'r'},
      {"setcamres", 2, "rs", '-'}, {"getcamsizx", 1, "s", 'r'}, {"getcamsizex", 1, "s", 'r'},
      {"getcamsizy", 1, "s", 'r'}, {"getcamsizey", 1, "s", 'r'}, {"setcamaoi", 2, "ii", '-'},
      {"resetcamera", 0, "", '-'}, {"getlight", 0, "", 'r'}, {"setlight", 1, "rir", '-'},
      {"getavmode", 0, "", 'i'}, {"setavmode", 1, "ii", '-'}, {"getrsmode", 0, "", 'i'},
      {"setrsmode", 1, "ii", '-'}, {"getscancal", 0, "", 'r'}, {"setscancal", 1, "r", '-'},
      {"getdistsys", 0, "", 'r'}, {"setdistsys", 1, "r", '-'}, {"getwmopd", 0, "", 'r'},
      {"setwmopd", 1, "r", '-'}, {"setcalinfo", 1, "s", '-'}, {"writecalfile", 1, "s", '-'},
      {"gensyschar", 1, "ss", '-'}, {"genantivibrationcal", 1, "ss", '-'}, {"autolatcal", 3, "irsi", 'r'},
      {"saveautolatcalinfo", 1, "s", '-'}, {"getlatstdpitch", 2, "is", 'r'}, {"getzoom", 0, "", 'r'},
      {"movezoom", 1, "r", '-'}, {"homezoom", 0, "", '-'}, {"getrqizoom", 1, "i", 'r'},
      {"getrqizoommax", 1, "i", 'r'}, {"getrqizoommin", 1, "i", 'r'}, {"setrqizoom", 2, "ri", '-'},
      {"lockrqizoom", 0, "", '-'}, {"unlockrqizoom", 0, "", '-'}, {"calcrqifocuspos", 4, "ssrs", 'r'},
      {"moveaxis", 4, "airi", '-'}, {"movet", 1, "ri", '-'}, {"moverp", 2, "rri", '-'},
      {"movexy", 2, "rri", '-'}, {"movexyz", 3, "rrri", '-'}, {"movez", 1, "ri", '-'},
      {"movetur", 1, "ii", '-'}, {"waitrp", 0, "", '-'}, {"waitt", 0, "", '-'}, {"waitxy", 0, "", '-'},
      {"waitxyz", 0, "", '-'}, {"waitz", 0, "", '-'}, {"getpos", 2, "ai", 'r'}, {"getxpos", 0, "", 'r'},
      {"getypos", 0, "", 'r'}, {"getzpos", 0, "", 'r'}, {"getppos", 0, "", 'r'}, {"getrpos", 0, "", 'r'},
      {"gettpos", 0, "", 'r'}, {"getturpos", 0, "", 'i'}, {"homeallaxes", 0, "", '-'},
      {"homeaxis", 1, "a", '-'}, {"homestage", 0, "", '-'}, {"isaxisactive", 1, "a", 'i'},
      {"joyon", 0, "", '-'}, {"joyoff", 0, "", '-'}, {"wandon", 0, "", '-'}, {"wandoff", 0, "", '-'},
      {"clampstage", 1, "i", '-'}, {"unclampstage", 1, "i", '-'}, {"autoclampon", 0, "", '-'},
      {"autoclampoff", 0, "", '-'}, {"isstageclamped", 1, "a", 'i'}, {"resetmc", 0, "", '-'},
      {"loadmcluts", 2, "ss", '-'}, {"autocenter", 0, "", '-'}, {"autofind", 0, "", '-'},
      {"autofocus", 0, "", '-'}, {"autofocuson", 0, "", '-'}, {"autofocusoff", 0, "", '-'},
      {"autofocustilt", 0, "", '-'}, {"autotilt", 0, "", '-'}, {"ismcafenabled", 0, "", 'i'},
      {"ismcafzeroset", 0, "", 'i'}, {"setmcafzero", 0, "", '-'}, {"clearmcafzero", 0, "", '-'},
      {"getdmipos", 1, "s", 'r'}, {"getdmiscale", 0, "", 'r'}, {"setdmiscale", 1, "r", '-'},
      {"getdmitype$", 0, "", 's'}, {"setdmimode", 2, "ir", '-'}, {"movezdmi", 1, "r", '-'},
      {"readdmi", 1, "s", '-'}, {"resetdmi", 0, "i", '-'}, {"getmicrolynxpos", 0, "", 'r'},
      {"homemicrolynx", 0, "", '-'}, {"movemicrolynx", 1, "r", '-'}, {"resetmicrolynx", 0, "", '-'},
      {"contpattern", 0, "", '-'}, {"editpattern", 0, "", '-'}, {"editpatpos", 0, "", '-'},
      {"gotopatorg", 0, "", '-'}, {"gotopatpos", 1, "i", '-'}, {"loadpattern", 1, "s", '-'},
      {"savepattern", 1, "s", '-'}, {"loadpatpos", 1, "s", '-'}, {"savepatpos", 1, "s", '-'},
      {"loadpatstatus", 1, "s", '-'}, {"savepatstatus", 1, "s", '-'}, {"loadsubpat", 1, "s", '-'},
      {"savesubpat", 1, "s", '-'}, {"runpattern", 0, "", '-'}, {"setpatorg", 0, "", '-'},
      {"setpatposstat", 3, "iis", '-'}, {"setpatval", 3, "sas", '-'}, {"setsubpatval", 3, "sas", '-'},
      {"viewpatstatus", 1, "i", '-'}, {"readsdoint8", 3, "iii", 'i'}, {"readsdoint16", 3, "iii", 'i'},
      {"readsdoint32", 3, "iii", 'i'}, {"readsdoreal32", 3, "iii", 'r'}, {"readsdoreal64", 3, "iii", 'r'},
      {"readsdo$", 3, "iii", 's'}, {"writesdoint8", 4, "iiii", '-'}, {"writesdoint16", 4, "iiii", '-'},
      {"writesdoint32", 4, "iiii", '-'}, {"writesdoreal32", 4, "iiir", '-'},
      {"writesdoreal64", 4, "iiir", '-'}, {"writesdostr", 4, "iiis", '-'}, {"sherlockcmd", 1, "s", 's'},
      {"setsherlockparam", 2, "ss", '-'}, {"vpscmd", 1, "s", 's'}, {"vpsconnect", 0, "", '-'},
      {"vpsdisconnect", 0, "", '-'}, {"savetovpscam", 2, "iirrs", '-'}, {"loadaspjob", 1, "s", '-'},
      {"saveaspjob", 1, "s", '-'},
  };
  // The same 323 as the count of function rows in the first test, so a function added to the table
  // alone, or to this list alone, makes a test fail.
  ASSERT_EQ(std::size(functions), 323u);
  for (const Function& f : functions) {
    // Puts the row's name into each failure message of this pass through the loop; without it a
    // wrong number would not say which function it belongs to.
    SCOPED_TRACE(f.name);
    const bi_keyword* row = FindKeyword(f.name);
    // The row is read through the pointer below, so a missing name has to stop here. The assert
    // ends the whole test, not just this row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->token, FUNCTION);
    EXPECT_EQ(row->sig.min_args, f.min_args);
    EXPECT_EQ(row->sig.max_args, int(strlen(f.args)));
    EXPECT_EQ(row->sig.result, type(f.result));
    // Nine positions cover the longest signature, that of printwin. Positions past the end of the
    // text must be T_NULL: for "chr$" position 0 is an integer and positions 1 to 8 are empty.
    for (int k = 0; k < 9; ++k)
      EXPECT_EQ(row->sig.arg_types[k], k < int(strlen(f.args)) ? type(f.args[k]) : T_NULL) << k;
  }
  // One expected statement or operator word. Words may share a token and differ by id: "and" and
  // "or" are both 332 with ids 1 and 86, "div" and "mod" both 333 with ids 16 and 75.
  const struct Word {
    const char* name;
    int token, id;
  } words[] = {
      {"abort", 338, 81}, {"enter", 280, 81}, {"inv", 292, 81}, {"print", 310, 81}, {"and", 332, 1},
      {"enterline", 281, 81}, {"is", 293, 81}, {"printer", 311, 81}, {"assign", 266, 81}, {"errl", 282, 81},
      {"let", 295, 81}, {"randomize", 313, 81}, {"chooser", 339, 81}, {"error", 283, 81}, {"logfile", 299, 81},
      {"read", 314, 81}, {"data", 269, 81}, {"for", 284, 81}, {"loop", 300, 81}, {"rem", 315, 81},
      {"det", 272, 81}, {"getdmiposacq", 342, 81}, {"mat", 301, 81}, {"restore", 317, 81}, {"dim", 273, 81},
      {"getpatval", 343, 81}, {"maxreal", 302, 81}, {"return", 318, 81}, {"disable", 340, 81},
      {"getsubpatval", 344, 81}, {"mod", 333, 75}, {"setpatpos", 346, 81}, {"div", 333, 16},
      {"gosub", 286, 81}, {"more", 345, 81}, {"step", 322, 81}, {"dot", 274, 81}, {"goto", 285, 81},
      {"next", 303, 81}, {"stop", 323, 81}, {"else", 277, 81}, {"idn", 288, 81}, {"not", 337, 81},
      {"sum", 324, 81}, {"enable", 341, 81}, {"if", 289, 81}, {"off", 306, 81}, {"then", 325, 81},
      {"end", 278, 81}, {"in", 290, 81}, {"on", 307, 81}, {"to", 326, 81}, {"endif", 279, 81},
      {"input", 291, 81}, {"or", 332, 86}, {"trn", 327, 81}, {"output", 308, 81}, {"wait", 328, 81},
      {"pause", 309, 81}, {"zer", 329, 81},
  };
  ASSERT_EQ(std::size(words), 60u);
  for (const Word& w : words) {
    SCOPED_TRACE(w.name);
    const bi_keyword* row = FindKeyword(w.name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->token, w.token);
    EXPECT_EQ(row->id, w.id);
  }
  // Both operands of a word operator have the same type, so one letter describes them. "or" works
  // on booleans, the other three on integers.
  const struct Operator {
    const char* name;
    char operands, result;
  } operators[] = {{"and", 'i', 'i'}, {"div", 'i', 'i'}, {"mod", 'i', 'i'}, {"or", 'b', 'b'}};
  for (const Operator& o : operators) {
    SCOPED_TRACE(o.name);
    const bi_keyword* row = FindKeyword(o.name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->sig.min_args, 2);
    EXPECT_EQ(row->sig.max_args, 2);
    EXPECT_EQ(row->sig.arg_types[0], type(o.operands));
    EXPECT_EQ(row->sig.arg_types[1], type(o.operands));
    EXPECT_EQ(row->sig.result, type(o.result));
  }
  // The closing row carries ID, the token of an ordinary name, and the id 81 that means no
  // operation.
  const bi_keyword& last = bi_keywords[kKeywordRows - 1];
  EXPECT_EQ(last.token, ID);
  EXPECT_EQ(last.id, 81);
  // The lists add up to the whole table: 323 functions, 60 words and the closing row make 384. A
  // new keyword changes this total and one of the list sizes above.
  EXPECT_EQ(kKeywordRows, 384);
}

// A command is recognized at the start of a line, in full or shortened. A line number before it,
// or an assignment such as "run = 3" or "list(3) = 1", makes the same word an ordinary name.
// Capitals throughout are accepted, but the mixed "Li" is a name too.
TEST(Lexer, CommandsAreFirstWordsWithUnambiguousAbbreviations) {
  struct Case {
    // The text without its newline, which Tokens adds; the expected lists therefore end in a
    // newline token.
    const char* line;
    std::vector<int> tokens;
  } cases[] = {
      {"LIST", {LIST, '\n'}},
      {"li", {LIST, '\n'}},
      {"ru", {RUN, '\n'}},
      {"sc", {SCRATCH, '\n'}},
      {"load", {LOAD, '\n'}},
      {"loads", {LOADSUB, '\n'}},
      {"exit", {QUIT, '\n'}},
      {"vi", {EDIT, '\n'}},
      {"Li", {ID, '\n'}},
      {"run = 3", {ID, '=', NUMBER, '\n'}},
      {"list(3) = 1", {ID, '(', NUMBER, ')', '=', NUMBER, '\n'}},
      {"10 list", {NUMBER, ID, '\n'}},
      {"option \"C\"", {OPTION, STRING, '\n'}},
      {"step", {STEP, '\n'}},
  };
  // The session is made before the first call because Tokens writes straight into the interpreter
  // state behind BIC.
  ScriptSession session;
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
  // Reading the output also empties it, so the text compared below comes from the next line alone.
  session.Output();
  // "l" fits LIST as well as LOAD and LOADSUB, so the line is refused and yields no token, not
  // even the newline. "li" is already enough for LIST, and "load" means LOAD although "loads"
  // selects LOADSUB.
  EXPECT_TRUE(Tokens("l").empty());
  EXPECT_EQ(session.Output(), "l\n^--- 'l' is an ambiguous command name.\n");
}

// Some cases show where a token ends. "0xg" has no hex digit after the x, so it is the number 0
// and the name xg. The minus of "-1" is a token of its own. A remark takes the rest of the line
// with its newline, even an open quote. A leading tab gives TABLINE unless a line number follows
// it.
TEST(Lexer, TokensOfALine) {
  struct Case {
    const char* line;
    std::vector<int> tokens;
  } cases[] = {
      {"a$ n% lbl:", {STRID, INTID, LABEL, '\n'}},
      {"abs: x", {FUNCTION, ID, '\n'}},
      {"ABS Abs", {FUNCTION, ID, '\n'}},
      {"0x1F", {HEXNUMBER, '\n'}},
      {"0xg", {NUMBER, ID, '\n'}},
      {"? x", {PRINT, ID, '\n'}},
      {"a <= b <> c", {ID, RELOP, ID, RELOP, ID, '\n'}},
      {"-1", {ADDOP, NUMBER, '\n'}},
      {"x ! rest is \"remark", {ID, REMARK}},
      {"\tprint x", {TABLINE, PRINT, ID, '\n'}},
      {"\t100 print x", {NUMBER, PRINT, ID, '\n'}},
  };
  ScriptSession session;
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;

  std::vector<bi_yystype> values;
  // The hex value is 1 * 16 + 15 = 31. A label's text drops the colon, while a string name keeps
  // its '$'.
  Tokens("0x1F lbl: x$", &values);
  EXPECT_EQ(values[0].hex, 31u);
  EXPECT_STREQ(values[1].text, "lbl");
  EXPECT_STREQ(values[2].text, "x$");
}

// An invalid character is reported but still handed on as its own code, so lexing goes on to the
// end of the line. The dashes before the caret give the column: '#' is at index 2, hence two
// dashes.
TEST(Lexer, InvalidCharactersAreReportedUnderACaret) {
  ScriptSession session;
  session.Output();
  EXPECT_EQ(Tokens("x # y"), (std::vector<int>{ID, '#', ID, '\n'}));
  EXPECT_EQ(session.Output(), "x # y\n--^--- Invalid character '#'.\n");
  // A control character is shown by its octal code in the message, here o1, and its token is the
  // plain value 1.
  EXPECT_EQ(Tokens("x \x01"), (std::vector<int>{ID, 1, '\n'}));
  EXPECT_EQ(session.Output(), "x \x01\n--^--- Invalid character o1.\n");
}

// Results are compared exactly, not within a tolerance, so a conversion that is off in the last
// bit fails. ReadNumber accepts a leading minus itself, unlike the lexer, which returns the sign
// as a separate token.
TEST(Lexer, Numbers) {
  ScriptSession session;
  EXPECT_EQ(ReadNumber("123456789"), 123456789.0);
  EXPECT_EQ(ReadNumber("0.1"), 0.1);
  EXPECT_EQ(ReadNumber("-1.5e2"), -150.0);
  EXPECT_EQ(ReadNumber("1e37"), 1e37);
  EXPECT_EQ(ReadNumber("1e-39"), 1e-39);
  EXPECT_EQ(ReadNumber("000.5"), 0.5);
  session.Output();
  // A number out of range reads as 0 and leaves an error message; the two messages are gathered
  // and compared together.
  EXPECT_EQ(ReadNumber("1e38"), 0.0);
  EXPECT_EQ(ReadNumber("1e-40"), 0.0);
  EXPECT_EQ(session.Output(), "Error: Exponent too large: 38\nError: Exponent too small: -40\n");
  EXPECT_EQ(Tenpower(-2), 0.01);
  // 1e22 is the largest power of ten that a double holds exactly, so no rounding can excuse a
  // difference here.
  EXPECT_EQ(Tenpower(22), 1e22);

  std::vector<bi_yystype> values;
  // 201 digits are too many for the number text, so the value is 0 whatever the digits say.
  Tokens("1" + std::string(200, '0'), &values);
  EXPECT_EQ(values[0].num, 0.0);
  EXPECT_NE(session.Output().find("Error: Number too large."), std::string::npos);

  // The number text may hold 198 characters; the 199th is refused.
  for (int length : {197, 198, 199}) {
    // Tokens appends, so the value of the previous length is removed first.
    values.clear();
    // Zeros keep the value itself in range, which leaves the length as the one possible cause of
    // an error.
    Tokens(std::string(static_cast<size_t>(length), '0'), &values);
    EXPECT_EQ(session.Output().find("Number too large.") != std::string::npos, length > 198) << length;
  }
  // The exponent of d.ddd runs from -39 to 37, whichever way the number is written.
  struct Edge {
    // Numbers are judged by their normalized form: 99e36 is 9.9e37 with exponent 37, and both
    // 0.1e-38 and 10e-40 are 1e-39, so all are accepted.
    const char* text;
    double value;
  } edges[] = {{"9.9e37", 9.9e37}, {"99e36", 99e36}, {"0.1e-38", 1e-39}, {"10e-40", 1e-39}};
  for (const Edge& e : edges) EXPECT_EQ(ReadNumber(e.text), e.value) << e.text;
  EXPECT_EQ(session.Output(), "");
  // The written exponents 37 and -39 are within range, but 10e37 is 1e38 and 0.9e-39 is 9e-40, so
  // the messages name 38 and -40.
  EXPECT_EQ(ReadNumber("10e37"), 0.0);
  EXPECT_EQ(ReadNumber("0.9e-39"), 0.0);
  EXPECT_EQ(session.Output(), "Error: Exponent too large: 38\nError: Exponent too small: -40\n");
}

// With the lexer trace on ("L"), the conversion of a number reports each stage on stderr.
TEST(Lexer, NumberTraceLines) {
  ScriptSession session;
  // Options are indexed by their letter. The cast keeps the index from being negative where char
  // is signed.
  BIC->options[static_cast<unsigned char>('L')] = 1;
  testing::internal::CaptureStderr();
  double f = ReadNumber("-1.5e2");
  double t = Tenpower(3);
  std::string trace = testing::internal::GetCapturedStderr();
  // Turned off again before the checks, so that the last ReadNumber below can show that nothing is
  // traced without the option.
  BIC->options[static_cast<unsigned char>('L')] = 0;
  EXPECT_EQ(f, -150.0);
  EXPECT_EQ(t, 1000.0);
  // The sign is applied last: the stages show 150 and the returned value is -150.
  EXPECT_EQ(trace, "next f: 150\nprev f: 150\nreturning f: -150\nTenpower(3) == 1000\n");
  testing::internal::CaptureStderr();
  ReadNumber("2");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The same escapes are read in two ways. In a program line the outer quotes go and the text
// between them stays as written, with doubled quotes and backslashes. LexString called with 1 as
// its second argument resolves them.
TEST(Lexer, StringsKeepTheirTextInProgramsAndLoseEscapesInInput) {
  ScriptSession session;
  std::vector<bi_yystype> values;
  Tokens("\"a\"\"b\" 'c\\'d' \"e\\tf\"", &values);
  EXPECT_STREQ(values[0].text, "a\"\"b");
  EXPECT_STREQ(values[1].text, "c\\'d");
  EXPECT_STREQ(values[2].text, "e\\tf");

  snprintf(BIC->line, sizeof BIC->line, "\"a\"\"b\\'c\\101\"\n");
  LexStartLine();
  BIC->intern_strings = 0;
  char* text = nullptr;
  // The doubled quote becomes one, \' becomes a plain quote, and \101 is octal for 65, the letter
  // A.
  LexString('"', 1, &text);
  EXPECT_STREQ(text, "a\"b'cA");

  snprintf(BIC->line, sizeof BIC->line, "one, two\n");
  LexStartLine();
  // With 0 in place of a quote character the text is unquoted and ends at the comma, so " two" is
  // left out.
  LexString(0, 1, &text);
  EXPECT_STREQ(text, "one");

  session.Output();
  values.clear();
  Tokens("\"" + std::string(300, 'x') + "\"", &values);
  // A string that is too long is cut to 255 characters and reported, but its token still carries
  // the shortened text. 254 characters pass without a message.
  EXPECT_EQ(strlen(values[0].text), 255u);
  EXPECT_NE(session.Output().find("Error: String too long."), std::string::npos);
  values.clear();
  Tokens("\"" + std::string(254, 'x') + "\"", &values);
  EXPECT_EQ(strlen(values[0].text), 254u);
  EXPECT_EQ(session.Output(), "");
  values.clear();
  Tokens("\"open", &values);
  // An open string ends before the newline and keeps what was read, in addition to the error.
  EXPECT_STREQ(values[0].text, "open");
  EXPECT_NE(session.Output().find("Error: String not terminated."), std::string::npos);
}

// Covers the helpers that look at a line's layout and first words without splitting it into
// tokens.
TEST(Lexer, ShapeOfLines) {
  ScriptSession session;
  struct Case {
    const char* line;
    // The expected width of the gap before the statement. One space after the number counts as 8,
    // like a tab, while two spaces count as 2. A tab moves to the next multiple of 8, so a space
    // and a tab give 8, not 9, and two tabs give 16.
    int indent;
  } cases[] = {{"100 x = 1\n", 8}, {"100\tx = 1\n", 8}, {"100  x = 1\n", 2}, {"\tx = 1\n", 8},
               {"100\t\tx\n", 16}, {"100 \tx\n", 8}};
  for (const Case& c : cases) {
    // LineIndent takes no argument and reads the current line, so the text is placed there
    // directly, with its own newline.
    snprintf(BIC->line, sizeof BIC->line, "%s", c.line);
    EXPECT_EQ(LineIndent(), c.indent) << c.line;
  }
  // A tab line starts with a tab and has a statement after it; a line number, an empty rest or a
  // leading space makes it something else.
  EXPECT_TRUE(IsTabLine("\t  print\n"));
  EXPECT_FALSE(IsTabLine("\t100 print\n"));
  EXPECT_FALSE(IsTabLine("\t\n"));
  EXPECT_FALSE(IsTabLine(" print\n"));
  EXPECT_TRUE(IsAssignment("step = 5"));
  // The search for '=' has to pass over the whole subscript: the nested parentheses of a(1) and
  // the ')' inside the quotes do not close it.
  EXPECT_TRUE(IsAssignment("list(a(1), \")\") = 1"));
  EXPECT_FALSE(IsAssignment("list 10"));
  // A name ending in '$' does not count as an assignment here, although '=' follows it.
  EXPECT_FALSE(IsAssignment("a$ = 1"));
  // Blanks on both sides of the number are skipped along with it.
  EXPECT_STREQ(SkipLineNumber("  120  x"), "x");
}

}  // namespace

}  // namespace lexer_test
