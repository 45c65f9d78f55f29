// The program workspace: the sorted line table, the input loop, program files and labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"
#include "script_fixture.h"
#include "test_data.h"

namespace workspace_test {

namespace {

using namespace bi;

// Puts program text into the workspace through Feed or LoadFile and checks the resulting line
// table, listings and captured output. Numbered lines go into a table sorted by number, which
// RunProgram, SaveFile and the listing functions then work on, while shell escapes act as soon as
// they are read. Output hands over what was printed since it was last called, so several tests
// call it once just to drop earlier text. Each test has its own session and starts from an empty
// workspace.
std::string Data(const char* name) { return std::string(TS_TEST_DATA) + "/script/" + name; }

std::string Numbers(bi_state* s) {
  std::string out;
  // line_count includes the closing entry, whose number is kEndLineNumber, so even the end of the
  // table shows up as 2147483647.
  for (int i = 0; i < s->line_count; ++i) out += std::to_string(s->lines[i].number) + " ";
  return out;
}

TEST(Workspace, LinesAreStoredReplacedAndDeletedByNumber) {
  ScriptSession session;
  session.Feed("20 y = 2\n10 x = 1\n10 x = 3\n15 ! note\n");
  EXPECT_EQ(Numbers(session.state()), "10 15 20 2147483647 ");
  EXPECT_EQ(session.Listing(), "   10\tx = 3\n   15\t! note\n   20\ty = 2\n");
  session.Feed("17\n15\n");
  EXPECT_EQ(Numbers(session.state()), "10 20 2147483647 ");
  EXPECT_EQ(session.state()->lines[FindLine(99)].number, kEndLineNumber);
  EXPECT_EQ(FindLine(11), 1);
}

TEST(Workspace, TheTableGrowsPastItsFirstCapacity) {
  ScriptSession session;
  std::string program;
  for (int n = 1; n <= 128; ++n) program += std::to_string(n * 10) + " x = " + std::to_string(n) + "\n";
  EXPECT_EQ(session.Feed(program), 0);
  EXPECT_EQ(session.state()->line_capacity, 256);
  // 128 program lines and the closing entry make 129, so the table must have grown beyond 128
  // places; the loop then checks that no line was lost or moved.
  EXPECT_EQ(session.state()->line_count, 129);
  for (int n = 1; n <= 128; ++n) EXPECT_EQ(session.state()->lines[n - 1].number, n * 10);
}

TEST(Workspace, ListingAnEmptyWorkspaceOrRange) {
  ScriptSession session;
  session.Output();
  EXPECT_EQ(ListLines(stdout, 1, 100), 1);
  EXPECT_EQ(session.Output(), "Error: Workspace empty.\n");
  session.Feed("10 x = 1\n");
  session.Output();
  EXPECT_EQ(ListLines(stdout, 500, 600), 1);
  EXPECT_EQ(session.Output(), "Error: No lines in range.\n");
  // A file that cannot be made is named.
  EXPECT_EQ(SaveFile("/nonexistent-dir/p.scr", 0), 1);
  EXPECT_EQ(session.Output(), "Error: Cannot create file '/nonexistent-dir/p.scr'\n");
}

TEST(Workspace, LoadsubFilesAreNumberedPastTheProgram) {
  ScriptSession session;
  // The gosub names a line that does not exist yet. The loaded file's lines land at 3010 and 3020,
  // beyond 2346, and so supply the target.
  session.Feed("2345 gosub 3010\n2346 end\n");
  // LoadFile answers 1 on success, unlike SaveFile and RunProgram, which answer 0.
  ASSERT_EQ(LoadFile(Data("sub.scr").c_str(), 1, 0), 1);
  EXPECT_EQ(Numbers(session.state()), "2345 2346 3010 3020 2147483647 ");
  EXPECT_EQ(session.state()->lines[2].file_number, 1);
  EXPECT_EQ(session.state()->lines[2].file_line, 1);
  // The load has already entered this name, so adding it again answers its slot, 0, while the
  // file's lines carry file number 1.
  EXPECT_EQ(AddLoadsubFile(Data("sub.scr").c_str()), 0);
  EXPECT_EQ(AddLoadsubFile("other.scr"), 1);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(session.Output(), "in sub\n");
  // 99 names in all; the hundredth has no slot.
  for (int k = 2; k < 99; ++k) EXPECT_EQ(AddLoadsubFile(("f" + std::to_string(k) + ".scr").c_str()), k);
  session.Output();
  EXPECT_EQ(AddLoadsubFile("one-too-many.scr"), -1);
  EXPECT_NE(session.Output().find("Too many loadsub files"), std::string::npos);
  EXPECT_EQ(AddLoadsubFile("f98.scr"), 98) << "a name already there keeps its slot";
}

TEST(Workspace, LastLineWithoutLineFeedIsRead) {
  ScriptSession session;
  ASSERT_EQ(LoadFile(Data("no_final_newline.scr").c_str(), 0, 0), 1);
  EXPECT_EQ(session.Listing(), "   10\tx = 1\n   20\tprint x\n");
}

TEST(Workspace, TooManyErrorLinesEndAFile) {
  ScriptSession session;
  std::string text;
  for (int n = 1; n <= 12; ++n) text += std::to_string(n * 10) + " print x y\n";
  text += "500 x = 1\n";
  EXPECT_EQ(session.Feed(text), 11);
  std::string out = session.Output();
  // The closing message is 18 characters long with its two line feeds and must be the last thing
  // printed.
  EXPECT_EQ(out.substr(out.size() - 18), "\nToo many errors!\n");
  EXPECT_TRUE(WorkspaceEmpty());
}

TEST(Workspace, OverlongLinesAreCutAndTheRestSkipped) {
  ScriptSession session;
  std::string text = "10 x$ = \"" + std::string(5000, 'a') + "\"\n20 y = 2\n";
  session.Feed(text);
  std::string out = session.Output();
  EXPECT_NE(out.find("\nInput line too long!\n"), std::string::npos);
  EXPECT_EQ(session.state()->lines[FindLine(20)].number, 20);
  // 4094 characters with the line feed are one line; one more is too long.
  for (const int length : {4094, 4095}) {
    ScriptSession fresh;
    const std::string head = "10 x$ = \"";
    // Takes off the head and two more characters for the closing quote and the line feed: for 4094
    // that leaves 4094 - 9 - 2 = 4083 letters.
    std::string line = head + std::string(size_t(length) - head.size() - 2, 'b') + "\"\n";
    ASSERT_EQ(line.size(), size_t(length));
    fresh.Feed(line + "20 y = 2\n");
    const bool cut = fresh.Output().find("Input line too long!") != std::string::npos;
    EXPECT_EQ(cut, length > 4094) << length;
    EXPECT_EQ(fresh.state()->lines[FindLine(20)].number, 20) << length;
  }
}

TEST(Workspace, SavedProgramLoadsBackTheSame) {
  ScriptSession session;
  ASSERT_EQ(LoadFile(Data("control.scr").c_str(), 0, 0), 1);
  // These numbers are hard to carry through text: a fraction without an exact binary form, fifteen
  // digits, and very small and large exponents. maxreal must stay a name.
  session.Feed("430 x = 0.1 + 1234567.25 + 3.14159265358979 + maxreal\n440 data 1e-30, 6.02214076e23\n");
  std::string listing = session.Listing();
  TempDir dir;
  std::string path = dir / "saved.scr";
  ASSERT_EQ(SaveFile(path.c_str(), 0), 0);
  ASSERT_EQ(LoadFile(path.c_str(), 0, 0), 1);
  EXPECT_EQ(session.Listing(), listing);
  FILE* f = fopen(path.c_str(), "r");
  char line[256] = "";
  while (fgets(line, sizeof line, f) && !strstr(line, "  430\t")) {
  }
  fclose(f);
  EXPECT_STREQ(line, "  430\tx = 0.1+1234567.25+3.14159265358979+maxreal\n");
  EXPECT_EQ(RunProgram(), 0);
  // The stop value is still that of control.scr, so the two added lines do not change how the
  // program ends.
  EXPECT_EQ(session.state()->stop_value.value.d, 30.0);
}

TEST(Workspace, LabelsAreDefinedAtRunStart) {
  ScriptSession session;
  session.Feed("10 a: x = 1\n20 a: y = 2\n");
  session.Output();
  // Entering a label twice is accepted; the clash shows only when the run defines the labels.
  EXPECT_EQ(RunProgram(), 1);
  EXPECT_EQ(session.Output(), "Error: Line 20, label name a already in use\n");
  session.Feed("20 b: y = 2\n");
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(FindVariable("b")->type, T_LINENUM);
  // A label is kept as a variable whose value is the number of its line.
  EXPECT_EQ(FindVariable("b")->value.i, 20);
}

TEST(Workspace, HelpRemarksOfSubroutines) {
  ScriptSession session;
  session.Feed("10 gosub 100 ! plain remark\n100 x = 1 !! Computes the value\n200 y = 2 !!\tOther thing\n");
  session.Output();
  ListHelpRemarks(nullptr, session.state()->console_out.stream);
  EXPECT_EQ(session.Output(), "\t   Computes the value\n\t   Other thing\n");
  // The search ignores case: "other" finds "Other thing".
  ListHelpRemarks("other", session.state()->console_out.stream);
  EXPECT_EQ(session.Output(), "\t   Other thing\n");
}

TEST(Workspace, CommandLinesAndCommentsSetTheContentFlag) {
  ScriptSession session;
  session.Feed("10 x = 1\n");
  EXPECT_EQ(session.state()->content_flags, 0);
  session.Feed("# comment\n");
  EXPECT_EQ(session.state()->content_flags, 1);
}

TEST(Workspace, ShellEscapesOfScriptFilesRunAndReportFailures) {
  ScriptSession session;
  // The line runs as a program with its arguments, not through a shell: "true;false" names no
  // program, so it fails instead of running two commands.
  session.Feed("!true\n!  false  \n!true;false\n");
  // The command that succeeds prints nothing, and the blanks around false are gone from its
  // report.
  EXPECT_EQ(session.Output(), "\nShell escape '!false' failed\n\nShell escape '!true;false' failed\n");
  EXPECT_EQ(session.state()->content_flags, 1);
}

}  // namespace

}  // namespace workspace_test
