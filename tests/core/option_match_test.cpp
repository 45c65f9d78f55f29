/*
 * Feeds command lines to tb_match_option, which looks at one word per call and moves the caller's
 * index past what it used. The first test checks single calls against a small table; the second
 * loops until the index reaches the word count, as a program would over its arguments.
 */
#include "core/text/option_match.h"

#include <gtest/gtest.h>

#include <vector>

namespace option_match_test {

namespace {

// A null second field marks an option that takes no argument; the others take one from the rest of
// the word or from the next word.
const tb_option kRows[] = {
    {"-help", nullptr, "Print options and exit"},
    {"-app", "<appName>", "Load application"},
    {"+app", "<appName>[,<datafile>]", "Load and open application"},
    {"-cfg", nullptr, "Ignore config file"},
    {"+logfile", "<filename>", "Log messages to file"},
};
const tb_option_table kTable = {5, kRows};

struct Step {
  int32_t index_after;
  const char* name;  // null: nothing matched
  const char* arg;
};

TEST(OptionMatch, WordsAgainstTable) {
  // A word longer than its option name supplies the argument itself: "-app:" yields ":" and the
  // index stops at 2, leaving "next" unread.
  struct {
    const char* what;
    std::vector<const char*> words;  // word 0 is the program path
    int32_t index;
    Step step;
  } cases[] = {
      {"plain flag", {"prog", "-cfg"}, 1, {2, "-cfg", nullptr}},
      {"index 0 taken as 1", {"prog", "-cfg"}, 0, {2, "-cfg", nullptr}},
      {"case and colons ignored", {"prog", "-HELP:"}, 1, {2, "-help", nullptr}},
      {"argument from next word", {"prog", "+logfile", "out.txt", "-cfg"}, 1, {3, "+logfile", "out.txt"}},
      {"argument missing at the end", {"prog", "-app"}, 1, {2, nullptr, nullptr}},
      {"rest of a longer word", {"prog", "-app:", "next"}, 1, {2, "-app", ":"}},
      {"shorter than the name", {"prog", "-ap"}, 1, {2, nullptr, nullptr}},
      {"unknown word passed over", {"prog", "-bogus", "-cfg"}, 1, {2, nullptr, nullptr}},
      {"past the end", {"prog", "-cfg"}, 2, {2, nullptr, nullptr}},
      {"first row in table order", {"prog", "+APP", "a.app"}, 1, {3, "+app", "a.app"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t index = c.index;
    // Stale values show that both outputs are set to null when nothing matches, not left alone.
    const char* name = "stale";
    const char* arg = "stale";
    tb_match_option(int32_t(c.words.size()), c.words.data(), &kTable, &index, &name, &arg);
    EXPECT_EQ(index, c.step.index_after);
    if (c.step.name) {
      EXPECT_STREQ(name, c.step.name);
    } else {
      EXPECT_EQ(name, nullptr);
    }
    if (c.step.arg) {
      EXPECT_STREQ(arg, c.step.arg);
    } else {
      EXPECT_EQ(arg, nullptr);
    }
  }
}

TEST(OptionMatch, WalksAWholeCommandLine) {
  const char* words[] = {"prog", "-cfg", "+app", "x.app,d.dat", "-nope", "+logfile"};
  std::vector<std::string> seen;
  int32_t index = 1;
  while (index < 6) {
    const char* name;
    const char* arg;
    tb_match_option(6, words, &kTable, &index, &name, &arg);
    // The index has already moved on, so an unmatched word is at index - 1. The final "+logfile"
    // lands here too, because its argument is missing.
    seen.push_back(name ? std::string(name) + (arg ? std::string("=") + arg : "")
                        : std::string("?") + words[index - 1]);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"-cfg", "+app=x.app,d.dat", "?-nope", "?+logfile"}));
}

}  // namespace

}  // namespace option_match_test
