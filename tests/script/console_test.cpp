// An interactive session of the command-line runner at a terminal (a pseudo terminal): typing
// program lines, listing, renumbering, stepping, input, breakpoints, help, saving and loading.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/temp_dir.h"
#include "test_data.h"

namespace console_test {

namespace {

class Console {
 public:
  explicit Console(const std::string& dir) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execl(TS_SCRIPT_BIN, "tessaray-script", "-i", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Console() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // Types a line and answers what the terminal shows until the session waits again (the
  // prompt, or "? " of an input), line ends as the program wrote them ("\r\n" made "\n").
  std::string Type(const std::string& line) {
    if (write(fd_, (line + "\n").data(), line.size() + 1) < 0) return {};
    return Until();
  }
  std::string Until() {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) {
        if (Waiting(got)) break;
        continue;
      }
      char buf[1024];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    std::string clean;
    for (char c : got)
      if (c != '\r') clean += c;
    return clean;
  }
  int Exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static bool Waiting(const std::string& got) {
    auto ends = [&](const std::string& tail) {
      return got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends("TessaScript> ") || ends("? ");
  }
  int fd_ = -1;
  pid_t pid_ = -1;
};

TEST(Console, ProgrammingSessionAtATerminal) {
  TempDir dir;
  TempDir::write(dir / "sub.scr", "10 print \"sub\"\n");
  TempDir::write(dir / "TessaScriptSyntax.txt", "PRINT expr, ...   print values\nSIN(x)            sine of x\n");
  Console c(dir.path());
  EXPECT_EQ(c.Until(), "Welcome to TessaScript\nType 'help' if you need it.\nTessaScript> ");
  c.Type("10 print \"hi\"");
  c.Type("20 input a");
  c.Type("30 print a*2");
  EXPECT_EQ(c.Type("renum 100"), "renum 100\nTessaScript> ");
  EXPECT_EQ(c.Type("list"), "list\n  100\tprint \"hi\"\n  110\tinput a\n  120\tprint a*2\nTessaScript> ");
  EXPECT_EQ(c.Type("step"), "step\nNext statement:\n  100\tprint \"hi\"\nTessaScript> ");
  EXPECT_EQ(c.Type(""), "\nhi\nNext statement:\n  110\tinput a\nTessaScript> ");
  EXPECT_EQ(c.Type("continue"), "continue\n? ");
  EXPECT_EQ(c.Type("21"), "21\nNext statement:\n  120\tprint a*2\nTessaScript> ");
  EXPECT_EQ(c.Type("continue"), "continue\n42\nSTOP\nTessaScript> ");
  EXPECT_EQ(c.Type("continue"), "continue\nError: Not in single-step mode.\nTessaScript> ");
  std::string help = c.Type("help \"sin\"");
  EXPECT_NE(help.find("SIN(x)            sine of x\n"), std::string::npos) << help;
  EXPECT_NE(help.find("Real     = sin( Real )\n"), std::string::npos) << help;
  EXPECT_NE(help.find("Real     = sinh( Real )\n"), std::string::npos) << help;
  EXPECT_EQ(help.find("PRINT"), std::string::npos) << help;
  EXPECT_NE(c.Type("help").find("break LineNum        Stop execution at LineNum and enter single-step mode\n"),
            std::string::npos);
  EXPECT_EQ(c.Type("break 110"), "break 110\nTessaScript> ");
  EXPECT_EQ(c.Type("run"), "run\nhi\nBREAK\nNext statement:\n  110\tinput a\nTessaScript> ");
  EXPECT_EQ(c.Type("save \"p.scr\""), "save \"p.scr\"\n\t'p.scr', 3 lines\nTessaScript> ");
  EXPECT_EQ(c.Type("del %"), "del %\n\t3 lines deleted.\nTessaScript> ");
  EXPECT_EQ(c.Type("load \"p.scr\""), "load \"p.scr\"\n\t'p.scr', 3 lines loaded.\nTessaScript> ");
  EXPECT_EQ(c.Type("list 110"), "list 110\n  110\tinput a\nTessaScript> ");
  // A subroutine file goes after the program, numbered from the next thousand.
  EXPECT_EQ(c.Type("loadsub \"sub.scr\""), "loadsub \"sub.scr\"\n\t'sub.scr', 4 lines loaded.\nTessaScript> ");
  EXPECT_EQ(c.Type("list 1000-2000"), "list 1000-2000\n 1010\tprint \"sub\"\nTessaScript> ");
  EXPECT_EQ(c.Type("save"),
            "save\nError: Saving to the default filename 'p.scr'\n\tmay produce unintended results.\nTessaScript> ");
  // Renumbering keeps a reference to a line that does not exist as it was.
  c.Type("del %");
  c.Type("10 goto 15");
  c.Type("20 goto 10");
  c.Type("renum 100");
  EXPECT_EQ(c.Type("list"), "list\np.scr:\n  100\tgoto 15\n  110\tgoto 100\nTessaScript> ");
  c.Type("quit");
  EXPECT_EQ(c.Exit(), 0);
  EXPECT_EQ(TempDir::read(dir / "p.scr"), "  100\tprint \"hi\"\n  110\tinput a\n  120\tprint a*2\n");
}

// A range takes the lines from the first number up to and including the last; a count repeats a
// run or a step exactly that many times.
TEST(Console, RangesAndCountsAtTheirEnds) {
  TempDir dir;
  Console c(dir.path());
  c.Until();
  for (const char* line : {"10 print \"a\"", "20 print \"b\"", "30 print \"c\"", "40 print \"d\""}) c.Type(line);
  EXPECT_EQ(c.Type("del 15-30"), "del 15-30\n\t2 lines deleted.\nTessaScript> ");
  EXPECT_EQ(c.Type("del 11-39"), "del 11-39\nError: No lines in range.\nTessaScript> ");
  EXPECT_EQ(c.Type("list 10-40"), "list 10-40\n   10\tprint \"a\"\n   40\tprint \"d\"\nTessaScript> ");
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const std::string three = c.Type("run loop 3");
  EXPECT_EQ(count(three, "\na\n"), 3u) << three;
  EXPECT_EQ(count(three, "\nd\n"), 3u) << three;
  const std::string once = c.Type("run loop 1");
  EXPECT_EQ(count(once, "\na\n"), 1u) << once;
  EXPECT_EQ(count(once, "\nd\n"), 1u) << once;
  // Stepping: the next statement, one at a time; "continue 1" runs just one.
  c.Type("step");
  const std::string one = c.Type("continue 1");
  EXPECT_EQ(count(one, "\na\n"), 1u) << one;
  EXPECT_EQ(count(one, "\nd\n"), 0u) << one;
  c.Type("quit");
  EXPECT_EQ(c.Exit(), 0);
}

// Each refused command says why and changes nothing; the help texts are printed as they stand.
TEST(Console, RefusalsAndHelpTexts) {
  TempDir dir;
  TempDir::write(dir / "sub.scr", "10 print \"sub\"\n");
  Console c(dir.path());
  c.Until();
  EXPECT_EQ(c.Type("loadsub \"sub.scr\""), "loadsub \"sub.scr\"\nError: No main program.\nTessaScript> ");
  EXPECT_EQ(c.Type("load"), "load\nError: No file name specified.\nTessaScript> ");
  EXPECT_EQ(c.Type("save"), "save\nError: No program to save.\nTessaScript> ");
  for (const char* line : {"10 print \"a\"", "20 print \"b\"", "30 print \"c\"", "60 print \"d\""}) c.Type(line);
  EXPECT_EQ(c.Type("save"), "save\nError: No file name specified.\nTessaScript> ");
  // Renumbering may neither reach down to the line before the range nor up to the line after it.
  EXPECT_EQ(c.Type("renum 10 in 20-30"), "renum 10 in 20-30\nError: Cannot overlap lines in renumber.\nTessaScript> ");
  EXPECT_EQ(c.Type("renum 20 in 20-30"), "renum 20 in 20-30\nError: Cannot overlap lines in renumber.\nTessaScript> ");
  EXPECT_EQ(c.Type("renum 19 in 20-30"), "renum 19 in 20-30\nTessaScript> ");
  EXPECT_EQ(c.Type("list"),
            "list\n   10\tprint \"a\"\n   19\tprint \"b\"\n   29\tprint \"c\"\n   60\tprint \"d\"\nTessaScript> ");
  EXPECT_EQ(c.Type("help \"*\""), "help \"*\"\nRegular expressions are not supported.\nTessaScript> ");
  EXPECT_EQ(c.Type("help"),
            "help\n\n"
            "help String          Search for detailed help\n"
            "edit                 Edit program (with line numbers)\n"
            "load [FileName]      Load or reload file of commands and/or program\n"
            "save [FileName]      Save or resave program to file\n"
            "scratch              Clear program from workspace\n"
            "del LineNumRange     Delete program lines\n"
            "list [LineNumRange]  List program lines (e.g. list 110-200)\n"
            "LineNum Stmt         Insert statement with fixed line number\n"
            "Tab Stmt             Insert statement with automatic line numbering\n"
            "run                  Run program\n"
            "step                 Start program in single-step mode\n"
            "break LineNum        Stop execution at LineNum and enter single-step mode\n"
            "cont [N]             Execute one or N statements in single-step mode\n"
            "! DosCmd             Execute command ('!' must be in first column)\n"
            "quit                 Exit interpreter\n"
            "\n"
            "where   []           indicates an optional parameter\n"
            "        String       is text in quotes\n"
            "        FileName     is a file name in quotes\n"
            "        LineNum      is an integer greater than 0\n"
            "        LineNumRange is a LineNum or LineNum1-LineNum2 or '%' for all\n"
            "                     (e.g. 110 or 10-120)\n"
            "\nTessaScript> ");
  // A function of no value is indented by eleven blanks; a signature shows at most six arguments.
  const std::string bmp = c.Type("help \"savetobmp\"");
  EXPECT_NE(bmp.find("\n           savetobmp( Integer, String, Integer )\n"
                     "           savetobmp( Integer, String, Integer, Real )\n"
                     "           savetobmp( Integer, String, Integer, Real, Real )\n"),
            std::string::npos)
      << bmp;
  const std::string peak = c.Type("help \"getftpsipeakbynum\"");
  EXPECT_NE(peak.find("\nReal     = getftpsipeakbynum( Integer, Real, Integer, Integer, Real, Real )\n"), std::string::npos)
      << peak;
  // A program written once under a name keeps it as the default until the workspace is scratched.
  EXPECT_EQ(c.Type("save \"p.scr\""), "save \"p.scr\"\n\t'p.scr', 4 lines\nTessaScript> ");
  EXPECT_EQ(c.Type("load"), "load\n\t'p.scr', 4 lines loaded.\nTessaScript> ");
  EXPECT_EQ(c.Type("save"), "save\n\t'p.scr', 4 lines\nTessaScript> ");
  // A subroutine file that cannot be read merges nothing, so saving to the default name stays safe.
  EXPECT_EQ(c.Type("loadsub \"missing.scr\""),
            "loadsub \"missing.scr\"\nError: Cannot open file 'missing.scr'\nTessaScript> ");
  EXPECT_EQ(c.Type("save"), "save\n\t'p.scr', 4 lines\nTessaScript> ");
  c.Type("scratch");
  EXPECT_EQ(c.Type("load"), "load\nError: No file name specified.\nTessaScript> ");
  c.Type("quit");
  EXPECT_EQ(c.Exit(), 0);
}

}  // namespace

}  // namespace console_test
