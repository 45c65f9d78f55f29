// A script button on a private X server: a person adds the "TessaScript" button to an
// application's control window, writes its script beside the program and presses the button;
// the script's yes/no box appears in the X server's screenshot, Return answers it, and the box
// of the script's output shows the answer. An outside OCR program reads the screen.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "served_on_display.h"
#include "test_data.h"

namespace {

using served::Word;
using ScriptButtonOnDisplay = served::ServedOnDisplay;

// Whether what OCR read begins with the word, in any case (it sometimes doubles a letter further
// on, or reads a small letter as a capital).
bool begins(const std::string& read, const std::string& word) {
  if (read.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(read[i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

// The index of the first of the consecutive words, -1 when they are not on the screen.
int find(const std::vector<Word>& seen, const std::vector<std::string>& phrase) {
  for (size_t i = 0; i + phrase.size() <= seen.size(); ++i) {
    size_t k = 0;
    while (k < phrase.size() && begins(seen[i + k].text, phrase[k])) ++k;
    if (k == phrase.size()) return int(i);
  }
  return -1;
}

TEST_F(ScriptButtonOnDisplay, TheScriptsYesNoBoxAnsweredWithReturnAndItsOutput) {
  if (xvfb::find_program("tesseract").empty()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  ASSERT_EQ(served::writeAppWithItem(dir_ / "work", "scripted.app", "B_TESSASCRIPT"), "");
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n+scripted.app,-\n");
  // A new script button runs MyScript.scr of the program's working folder.
  TempDir::write(dir_ / "work/MyScript.scr", "10 a = dialog(\"Start the long run now?\", 4)\n20 print a\n");
  start(TS_TESSARAY_BIN, {});
  // The button's own label, once its window is on the screen ("TessaS...": the start-up logo
  // beside it names the program, "Tessaray", and a press there only takes the logo away).
  std::vector<Word> seen;
  int at = -1;
  ASSERT_TRUE(wait_for([&] { return (at = find(seen = words(), {"TessaS"})) >= 0; }, 8 * xvfb::kPatience))
      << joined(seen) << "\n" << log();
  // One press on it; the box asks, with its two answers.
  const Word button = seen[size_t(at)];
  ASSERT_EQ(xdotool({"mousemove", std::to_string(button.x + button.w / 2), std::to_string(button.y + button.h / 2),
                     "click", "1"}),
            0);
  ASSERT_TRUE(wait_for([&] {
    seen = words();
    return find(seen, {"Start", "the", "long", "run"}) >= 0 && find(seen, {"YES"}) >= 0 && find(seen, {"NO"}) >= 0;
  })) << joined(seen) << "\n" << log();
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  // The output box follows, the answer (1 for yes) on the line below its title.
  int title = -1;
  ASSERT_TRUE(wait_for([&] { return (title = find(seen = words(), {"Output", "from", "script"})) >= 0; }))
      << joined(seen) << "\n" << log();
  EXPECT_EQ(find(seen, {"Start", "the", "long"}), -1) << "the yes/no box is still up";
  const Word& head = seen[size_t(title)];
  std::string below;
  for (const Word& w : seen)
    if (w.y > head.y + head.h / 2 && w.y < head.y + 3 * head.h && w.x > head.x - 20 && w.x < head.x + 300)
      below += w.text + " ";
  EXPECT_EQ(below, "1 ") << joined(seen);
}

}  // namespace
