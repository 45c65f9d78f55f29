/*
 * Checks how a dialog request is built from title, name and filter, then how a chosen path returns
 * to the caller. The second test swaps the shared presenter pointer for a stub, so no real dialog
 * is needed.
 */
#include "core/system/file_dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace file_dialog_test {

namespace {

std::string pairs(const char* filter) {
  std::string s;
  // The filter is a run of null-terminated strings ended by an empty one, so each step skips the
  // text plus its terminator.
  for (const char* p = filter; *p; p += std::string(p).size() + 1) s += std::string(p) + "|";
  return s;
}

TEST(FileDialog, BuildsTheRequestFromTitleNameAndFilter) {
  // A name's last suffix goes when it differs from the filter's: "x.tar.gz" under TXT gives
  // "x.tar", while "run.scr" under scr stays whole.
  struct Case {
    const char *title, *name, *filter;
    bool open;
    const char *file, *pairs, *ext;
  } cases[] = {
      {"Open Script", "run.scr", "$Scripts (*.scr)$*.scr$", true, "run.scr",
       "Scripts (*.scr)|*.scr|", "scr"},
      {"save data", "C:data.dat", "*.dat", false, "", "File Type (*.dat)|*.dat|", "dat"},
      {"open", "./../a.b.c", "!All!*.*!", true, "./../a.b", "All|*.*|", "*"},
      {"Export", "x.tar.gz", nullptr, false, "x.tar", "Text Files (*.TXT)|*.TXT|", "TXT"},
      {"Export", "plain", "(no pattern)", false, "plain", "File Type ((no pattern))|(no pattern)|",
       ""},
  };
  for (const Case& c : cases) {
    u_file_dialog_request r;
    u_file_dialog_build(nullptr, c.title, c.name, c.filter, &r);
    EXPECT_EQ(r.open, c.open) << c.title;
    EXPECT_STREQ(r.file_name, c.file) << c.name;
    EXPECT_EQ(pairs(r.filter), c.pairs) << c.title;
    EXPECT_STREQ(r.default_ext, c.ext) << c.title;
  }
  u_file_dialog_request r;
  u_file_dialog_build(nullptr, std::string(100, 'O').c_str(), "", nullptr, &r);
  EXPECT_EQ(std::string(r.title).size(), kFileDialogTitle - 1);
}

TEST(FileDialog, CopiesTheChosenPathBackOnlyWhenChosen) {
  char name[16] = "start.txt";
  EXPECT_EQ(u_file_dialog(nullptr, "Open", name, sizeof name, nullptr), 0);  // headless
  EXPECT_STREQ(name, "start.txt");
  // The presenter is global, so it must be put back before other tests run.
  u_file_dialog_fn saved = u_file_dialog_presenter;
  u_file_dialog_presenter = [](const u_file_dialog_request* r, char* chosen, size_t size) {
    snprintf(chosen, size, "/picked/%s", r->file_name);
    return 1;
  };
  EXPECT_EQ(u_file_dialog(nullptr, "Open", name, sizeof name, nullptr), 1);
  // Sixteen bytes hold 15 characters and the terminator: eight for "/picked/", seven of the name.
  EXPECT_STREQ(name, "/picked/start.t");  // cut to the caller's buffer
  u_file_dialog_presenter = saved;
}

}  // namespace

}  // namespace file_dialog_test
