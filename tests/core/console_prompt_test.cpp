/*
 * Checks the console questions, the listing of a text file and the report on the process's address
 * space. Questions read a scripted input and write to a memory stream, both installed by Console
 * for as long as it lives. The listing goes through the log printer, where CapturePrintf collects
 * it. The report goes to a given stream, a file or the standard output, and its tests compare text
 * with memory regions they know.
 */
#include "core/system/console_prompt.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/system/vm_report.h"
#include "support/capture_printf.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"

namespace console_prompt_test {

namespace {

// Feeds the questions a scripted input and collects their prompts.
class Console {
 public:
  // The script is copied into input_ first because fmemopen reads straight from that buffer, which
  // must live as long as the stream.
  explicit Console(const std::string& input) : input_(input) {
    in_ = fmemopen(input_.data(), input_.size(), "r");
    out_ = open_memstream(&buf_, &len_);
    u_prompt_streams(in_, out_);
  }
  // The prompts let go of the streams before they are closed. The buffer of open_memstream belongs
  // to the caller and may still change on closing, so it is freed last.
  ~Console() {
    u_prompt_streams(nullptr, nullptr);
    std::fclose(in_);
    std::fclose(out_);
    std::free(buf_);
  }
  // The flush is required: buf_ and len_ are only up to date after it.
  std::string prompts() {
    std::fflush(out_);
    return std::string(buf_, len_);
  }

 private:
  std::string input_;
  FILE* in_;
  FILE* out_;
  char* buf_ = nullptr;
  size_t len_ = 0;
};

TEST(ConsolePrompt, NumbersAreStoredOnlyWhenAnAnswerParses) {
  // A question uses up one line, whether or not it parses. The -7x below gives -7, as the rest
  // after the number is ignored.
  Console con("12\n\nabc\n-7x\n2.5e1\n99999\n");
  int32_t i = 3;
  EXPECT_TRUE(u_prompt_int("Steps [%d]? ", &i));
  EXPECT_EQ(i, 12);
  EXPECT_FALSE(u_prompt_int("Steps [%d]? ", &i));  // empty line
  EXPECT_FALSE(u_prompt_int(nullptr, &i));          // letters
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(u_prompt_int(nullptr, &i));
  EXPECT_EQ(i, -7);
  double d = 1;
  EXPECT_TRUE(u_prompt_double("Gain %g: ", &d));
  EXPECT_EQ(d, 25.0);
  int16_t s = 0;
  EXPECT_TRUE(u_prompt_short(nullptr, &s));
  // A number too large for 16 bits is stored cut, not refused: 99999 - 131072 = -31073.
  EXPECT_EQ(s, int16_t(99999));
  float f = 0.5f;
  // The six lines are used up. The prompt is still printed, hence the 0.5 at the end of the
  // collected text.
  EXPECT_FALSE(u_prompt_float("%g", &f));  // end of input
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(con.prompts(), "Steps [3]? Steps [12]? Gain 1: 0.5");
}

TEST(ConsolePrompt, YesNoAndText) {
  Console con("Yes\n0\nmaybe\n\nnew name\r\n\n");
  uint8_t flag = 0;
  EXPECT_TRUE(u_prompt_yes_no("Tilt (%s)? ", &flag));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(u_prompt_yes_no("Tilt (%s)? ", &flag));
  EXPECT_EQ(flag, 0);
  EXPECT_FALSE(u_prompt_yes_no(nullptr, &flag));
  EXPECT_FALSE(u_prompt_yes_no(nullptr, &flag));
  char text[5] = "old";
  EXPECT_TRUE(u_prompt_text("Name [%s]: ", text, sizeof text));
  // Four characters and the zero fill the buffer. The rest of that line is dropped: the next
  // question meets the empty line, not "name".
  EXPECT_STREQ(text, "new ");
  EXPECT_FALSE(u_prompt_text(nullptr, text, sizeof text));
  EXPECT_STREQ(text, "new ");
  EXPECT_EQ(con.prompts(), "Tilt (n)? Tilt (y)? Name [old]: ");
}

// The first character of the answer decides, in either case; anything else, an empty line or
// the end of input keeps the flag.
TEST(ConsolePrompt, YesNoByTheFirstCharacter) {
  const struct Case {
    const char* answer;
    uint8_t before;
    bool stored;
    uint8_t after;
  } cases[] = {{"n\n", 1, true, 0}, {"N\n", 1, true, 0}, {"0\n", 1, true, 0},
               {"y\n", 0, true, 1}, {"Y\n", 0, true, 1}, {"1\n", 0, true, 1},
               {"2\n", 1, false, 1}, {"x\n", 0, false, 0}, {" y\n", 0, false, 0},
               {"\n", 1, false, 1}, {"", 1, false, 1}};
  for (const Case& c : cases) {
    // A fresh console per answer, so nothing unread reaches the next case.
    Console con(c.answer);
    uint8_t flag = c.before;
    EXPECT_EQ(u_prompt_yes_no(nullptr, &flag), c.stored) << c.answer;
    EXPECT_EQ(flag, c.after) << c.answer;
  }
  char text[8] = "kept";
  Console none("");
  EXPECT_FALSE(u_prompt_text(nullptr, text, sizeof text));
  EXPECT_STREQ(text, "kept");
}

TEST(PrintFile, ListsEachLineWithItsPrefix) {
  TempDir dir;
  TempDir::write(dir / "cfg.txt", "first\r\nsecond\nlast without end");
  TempDir::write(dir / "long.txt", std::string(600, 'x') + "\nafter\n");
  {
    CapturePrintf log;
    u_print_file((dir / "cfg.txt").c_str(), "> ");
    EXPECT_EQ(log.text(), "> first\n> second\n> last without end\n");
  }
  {
    // The 600 characters are cut to 511 and "after" is not printed. The limit counts the line
    // feed, so 510 characters are the longest line that lets the listing continue.
    CapturePrintf log;  // a line too long for the listing ends it
    u_print_file((dir / "long.txt").c_str(), nullptr);
    EXPECT_EQ(log.text(), std::string(511, 'x') + "\n");
  }
  {
    CapturePrintf log;  // 510 characters and the line feed fit: the listing goes on
    TempDir::write(dir / "fits.txt", std::string(510, 'y') + "\nafter\n");
    u_print_file((dir / "fits.txt").c_str(), nullptr);
    EXPECT_EQ(log.text(), std::string(510, 'y') + "\nafter\n");
  }
  {
    CapturePrintf log;
    u_print_file((dir / "none.txt").c_str(), nullptr);
    EXPECT_EQ(log.text(), "Cannot read file " + (dir / "none.txt") + "\n");
  }
}

TEST(VmReport, ListsTheAddressSpace) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* s = open_memstream(&buf, &len);
  ASSERT_EQ(u_vm_report_to(4096, 0, s), 0);
  std::fclose(s);
  std::string text(buf, len);
  std::free(buf);
  // Searching backwards from position 0 can only match at the very start. 4096 is 1000 in
  // hexadecimal, and the upper bound of 0 leaves no "Max Size" line.
  EXPECT_EQ(text.rfind("Min Size         1000         4096\n"
                       "  Address    Hex Size    Dec Size     State     Type  \n"
                       "----------   --------   ----------   -------   -------\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("   Commit    Image  \n"), std::string::npos);
  EXPECT_NE(text.find("   Commit    Private\n"), std::string::npos);
  EXPECT_NE(text.find("\nMax Free     "), std::string::npos);
  EXPECT_EQ(u_vm_report_to(0, 0, nullptr), ERR_INVALID_PARAM);
  int32_t largest = 0, total = 0;
  u_vm_free(&largest, &total);
  EXPECT_NE(total, 0);

  CapturePrintf log;  // the log printer has no stream of its own
  EXPECT_EQ(u_vm_report(0, 0, nullptr), ERR_INTERNAL_TB);
  TempDir dir;
  EXPECT_EQ(u_vm_report(0, 0, (dir / "vm.txt").c_str()), 0);
  EXPECT_NE(TempDir::read(dir / "vm.txt").find("Tot Free"), std::string::npos);
  EXPECT_EQ(u_vm_report(0, 0, (dir / "no/vm.txt").c_str()), ERR_CANT_CREATE_FILE);
  // A report the disk does not take is no report; a device is not written at all.
  {
    // Here the file can be created but not filled, so the error differs from that of the missing
    // directory above.
    FileSizeLimitScope full(1);
    EXPECT_EQ(u_vm_report(0, 0, (dir / "full.txt").c_str()), ERR_CANT_WRITE_FILE);
  }
  EXPECT_EQ(u_vm_report(0, 0, "/dev/full"), ERR_CANT_CREATE_FILE);
}

// The size bounds take regions of exactly their size; a bound of 0 or below is none and is not
// printed. A page of its own protection is a region of 4096 bytes at a known address; the free
// regions count towards the totals whether listed or not.
TEST(VmReport, SizeBoundsAreInclusiveAndFreeRegionsCountUnlisted) {
  // Three pages in a row get different protections, so the system cannot merge the middle one with
  // its neighbours and it stays a region of exactly 4096 bytes.
  char* pages = static_cast<char*>(mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + 4096, 4096, PROT_NONE), 0);
  ASSERT_EQ(mprotect(pages + 8192, 4096, PROT_READ | PROT_WRITE), 0);
  char row[64];
  // The address column holds 8 hexadecimal digits, so only the low 32 bits are compared.
  std::snprintf(row, sizeof row, "0x%8.8X       1000         4096   ",
                unsigned(reinterpret_cast<uintptr_t>(pages + 4096) & 0xFFFFFFFFu));
  // The 4 MiB buffer is fixed, so it does not grow as a report is written, unlike that of
  // open_memstream. Closing the stream ends the text with a zero, and the string returned is a
  // copy because the next report overwrites the buffer.
  static char buf[1 << 22];
  auto report = [&](int32_t min, int32_t max) {
    FILE* s = fmemopen(buf, sizeof buf, "w");
    EXPECT_EQ(u_vm_report_to(min, max, s), 0);
    std::fclose(s);
    return std::string(buf);
  };
  // Takes the totals up to the end of the text; if they were missing, substr would throw and fail
  // the test.
  auto tot_free = [](const std::string& text) { return text.substr(text.find("\nTot Free")); };
  // Each expected head runs on to "  Address", so an extra line for an absent bound would break
  // the match. 4095 is FFF and 4097 is 1001 in hexadecimal.
  const struct Case {
    int32_t min, max;
    bool listed;
    const char* head;
  } cases[] = {{4096, 4096, true, "Min Size         1000         4096\nMax Size         1000         4096\n  Address"},
               {4095, 4097, true, "Min Size          FFF         4095\nMax Size         1001         4097\n  Address"},
               {4097, 0, false, "Min Size         1001         4097\n  Address"},
               {0, 4095, false, "Max Size          FFF         4095\n  Address"},
               {-1, -1, true, "  Address"},
               {1, 0, true, "Min Size            1            1\n  Address"}};
  // The report without bounds gives the totals that the bounded ones must repeat.
  const std::string whole = report(0, 0);
  for (const Case& c : cases) {
    const std::string text = report(c.min, c.max);
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    EXPECT_EQ(text.rfind(c.head, 0), 0u) << text.substr(0, 120);
    EXPECT_EQ(text.find(row) != std::string::npos, c.listed);
    EXPECT_EQ(tot_free(text), tot_free(whole));
  }
  munmap(pages, 3 * 4096);
}

TEST(VmReport, ToTheStandardOutputBetweenMarkers) {
  tb_printf_fn saved = tb_printf;
  // A report without a file name needs this printer; with the capturing one it is refused. The old
  // printer is put back before the checks, so it returns whatever they find.
  tb_printf = tb_printf_stdout;
  testing::internal::CaptureStdout();
  int e = u_vm_report(1 << 20, 0, nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  tb_printf = saved;
  EXPECT_EQ(e, 0);
  EXPECT_EQ(out.rfind("=== VIRTUAL MEMORY USAGE BEGIN\n", 0), 0u);
  // The closing marker is 29 characters long with its line feed, so nothing may follow it.
  EXPECT_EQ(out.substr(out.size() - 29), "=== VIRTUAL MEMORY USAGE END\n");
}

}  // namespace

}  // namespace console_prompt_test
