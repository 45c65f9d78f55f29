// The pendant menu file as a table of good and bad files, the label layout of the current menu,
// and the key-repeat flags a PMAC controller receives.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/errors.h"
#include "instrument/motion/pendant_menu.h"
#include "pmac_rig.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace pendant_menu_test {

namespace {

const std::string kTitle1 = "Quor ASCII Menu File - Format 1\n", kTitle2 = "Quor ASCII Menu File - Format 2\n";

// Two menus of two buttons: menu 1 (top) links to menu 2 and back.
std::string two_menus(const std::string& title, const std::string& b1, const std::string& b2) {
  return title + "20,2,0,2\n1,-1,\"top\"\n\"TOP MENU\"\n" + b1 + "\n5,0,1\n2,1,\"sub\"\n\"SUB\"\"MENU\" tail\n1,1,1\n0,0,0\n" +
         b2;
}

struct Table {
  dtMenu* menus = nullptr;
  ~Table() { (void)dt_free_menu(&menus); }
};

TEST(PendantMenu, GoodAndBadFiles) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    int line;  // reported line, 0 for none
  } cases[] = {
      {"format 2", two_menus(kTitle2, "1,2,1", ""), 0, 0},
      {"format 1", kTitle1 + "20,2,0,2\n1,-1,\"top\"\n\"TOP MENU\"\n1,2\n5,0\n2,1,\"sub\"\n\"SUBMENU\"\n1,1\n0,0\n", 0, 0},
      {"a parent equal to the count", kTitle1 + "8,1,0,2\n1,2,\"a\"\n\"A\"\n0,0\n2,-1,\"b\"\n\"B\"\n0,0\n", 0, 0},
      {"title with a trailing blank", "Quor ASCII Menu File - Format 1 \n", ERR_UNKNOWN_MENU_FORMAT_TYPE, 1},
      {"title in another case", "quor ascii menu file - format 1\n", ERR_UNKNOWN_MENU_FORMAT_TYPE, 1},
      {"empty", "", ERR_PREMATURE_EOF, 1},
      {"three numbers on line 2", kTitle1 + "20,2,0\n", ERR_CORRUPT_DATA_FILE, 2},
      {"a label width beyond bounds", kTitle1 + "100000000,2,0,2\n", ERR_CORRUPT_DATA_FILE, 2},
      {"buttons beyond bounds", kTitle1 + "20,100000,0,2\n", ERR_CORRUPT_DATA_FILE, 2},
      {"menus beyond bounds", kTitle1 + "20,2,0,2000000000\n", ERR_CORRUPT_DATA_FILE, 2},
      {"menu 0", kTitle1 + "20,1,0,2\n0,-1,\"a\"\n", ERR_CORRUPT_DATA_FILE, 3},
      {"a menu above the count", kTitle1 + "20,1,0,2\n3,-1,\"a\"\n", ERR_CORRUPT_DATA_FILE, 3},
      {"a parent above the count", kTitle1 + "20,1,0,2\n1,3,\"a\"\n", ERR_CORRUPT_DATA_FILE, 3},
      {"parent 0", kTitle1 + "20,1,0,2\n1,0,\"a\"\n", ERR_CORRUPT_DATA_FILE, 3},
      {"parent -2", kTitle1 + "20,1,0,2\n1,-2,\"a\"\n", ERR_CORRUPT_DATA_FILE, 3},
      {"a link above the count", kTitle1 + "20,1,0,2\n1,-1,\"a\"\n\"A\"\n1,3\n", ERR_CORRUPT_DATA_FILE, 5},
      {"a format 2 button of two numbers", two_menus(kTitle2, "1,2", ""), ERR_CORRUPT_DATA_FILE, 5},
      // A number defined twice leaves another menu undefined: the second definition's header is
      // refused, whether a link names the undefined menu or not.
      {"a menu defined twice, a link to the undefined one",
       kTitle1 + "8,2,0,2\n1,-1,\"a\"\n\"A\"\n0,0\n1,2\n1,-1,\"again\"\n\"A2\"\n0,0\n0,0\n", ERR_CORRUPT_DATA_FILE, 7},
      {"a menu defined twice, its plain buttons after links",
       kTitle2 + "20,2,0,2\n2,-1,\"top\"\n\"TOP MENU\"\n1,2,1\n2,0,1\n2,1,\"sub\"\n\"SUB MENU\"\n2,1,0\n0,0,0\n",
       ERR_CORRUPT_DATA_FILE, 7},
      {"a missing button line", kTitle1 + "20,2,0,1\n1,-1,\"a\"\n\"A\"\n0,0\n", ERR_PREMATURE_EOF, 6},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "menu.txt";
    std::ofstream(path) << c.text;
    CapturePrintf cap;
    Table t;
    EXPECT_EQ(dt_read_menu_file(path.c_str(), &t.menus), c.result) << cap.text();
    if (c.result) {
      EXPECT_EQ(t.menus, nullptr);
      EXPECT_NE(cap.text().find("-***- Error in Line " + std::to_string(c.line) + " -***-\n"), std::string::npos)
          << cap.text();
    } else {
      ASSERT_NE(t.menus, nullptr);
      EXPECT_EQ(dt_menu_count(), 2);
    }
  }
  CapturePrintf cap;
  Table t;
  EXPECT_EQ(dt_read_menu_file((dir / "none.txt").c_str(), &t.menus), ERR_CANT_OPEN_FILE);
  EXPECT_NE(cap.text().find("-***- ERROR: Can't open file "), std::string::npos);
}

TEST(PendantMenu, WhatAFileHolds) {
  TempDir dir;
  const std::string path = dir / "menu.txt";
  {
    SCOPED_TRACE("format 2: repeats, links, labels without quotes");
    std::ofstream(path) << two_menus(kTitle2, "1,2,1", "");
    Table t;
    ASSERT_EQ(dt_read_menu_file(path.c_str(), &t.menus), 0);
    const dtMenu& top = t.menus[0];
    const dtMenu& sub = t.menus[1];
    EXPECT_EQ(dt_label_size(), 21);
    EXPECT_STREQ(top.label, "TOP MENU");
    EXPECT_STREQ(sub.label, "SUB") << "nothing from the second quote on";
    EXPECT_EQ(top.parent, nullptr);
    EXPECT_EQ(sub.parent, &top);
    EXPECT_EQ(top.buttons[0].link, &sub);
    EXPECT_EQ(top.buttons[0].repeat, 0) << "a link button never repeats";
    EXPECT_EQ(top.buttons[1].action, 5);
    EXPECT_EQ(top.buttons[1].repeat, 1);
    EXPECT_EQ(sub.buttons[0].link, &top);
  }
  {
    SCOPED_TRACE("format 1: no repeats; a long label cut to the width");
    std::ofstream(path) << kTitle1 + "4,2,0,1\n1,-1,\"a\"\n\"ABCDEFGH\"\n7,0\n7,0,1\n";
    Table t;
    ASSERT_EQ(dt_read_menu_file(path.c_str(), &t.menus), 0);
    EXPECT_STREQ(t.menus[0].label, "ABCD");
    EXPECT_EQ(t.menus[0].buttons[0].repeat, 0);
    EXPECT_EQ(t.menus[0].buttons[1].repeat, 0) << "a third number on a format 1 line is not a repeat";
  }
}

TEST(PendantMenu, CentringInTheCurrentLabel) {
  char label[41] = "1234567890123456789012345678901234567890";
  char empty[1] = "";
  dtMenu menu{1, label, nullptr, 0, nullptr}, none{1, empty, nullptr, 0, nullptr};
  char buffer[64] = "ABCD\nEFGH";
  dt_center_fkey_label(buffer);
  EXPECT_STREQ(buffer, "ABCD\nEFGH") << "no current menu";
  ASSERT_EQ(dt_set_fkey_repeat(nullptr, &menu), 0);
  dt_center_fkey_label(buffer);
  EXPECT_EQ(std::string(buffer), std::string(8, ' ') + "ABCD" + std::string(16, ' ') + "EFGH" + std::string(8, ' '));
  // The halves start at n/4 and 3 x (n/4) in whole columns: for 42 columns, 10 and 30.
  char label42[43] = "123456789012345678901234567890123456789012";
  dtMenu wide{1, label42, nullptr, 0, nullptr};
  ASSERT_EQ(dt_set_fkey_repeat(nullptr, &wide), 0);
  std::strcpy(buffer, "ABCD\nEFGH");
  dt_center_fkey_label(buffer);
  EXPECT_EQ(std::string(buffer), std::string(8, ' ') + "ABCD" + std::string(16, ' ') + "EFGH" + std::string(10, ' '));
  ASSERT_EQ(dt_set_fkey_repeat(nullptr, &menu), 0);
  // Texts longer than their half are cut to it.
  std::strcpy(buffer, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nxy");
  dt_center_fkey_label(buffer);
  EXPECT_EQ(std::string(buffer), "ABCDEFGHIJKLMNOPQRST" + std::string(9, ' ') + "xy" + std::string(9, ' '));
  ASSERT_EQ(dt_set_fkey_repeat(nullptr, &none), 0);
  dt_center_fkey_label(buffer);
  EXPECT_STREQ(buffer, "");
  (void)dt_set_fkey_repeat(nullptr, nullptr);
}

TEST(PendantMenu, RepeatFlagsGoToAPmacControllerForSixKeys) {
  PmacRig rig;
  CapturePrintf cap;
  mcInfo* mc = rig.open_link("PMAC1");
  char label[9] = "LABEL   ";
  dtButton buttons[8];
  for (int i = 0; i < 8; ++i) buttons[i] = dtButton{2, nullptr, uint8_t(i % 2)};
  dtMenu menu{1, label, nullptr, 8, buttons};
  rig.set_var('P', 988, 77);
  EXPECT_EQ(dt_set_fkey_repeat(mc, &menu), 0) << cap.text();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.var('P', uint32_t(989 + i)), i % 2) << "key " << i + 1;
  EXPECT_EQ(rig.var('P', 988), 77) << "the seventh key has no setting";
  EXPECT_EQ(dt_current_menu(), &menu);
  (void)dt_set_fkey_repeat(nullptr, nullptr);
  // Another controller: only the current menu changes.
  mcInfo other{};
  other.comm_handle = -1;
  mcDriverTable saved = mc_driver_table;
  mc_driver_table.controller_kind = [](mcInfo*) { return int(MC_KIND_NOVA); };
  EXPECT_EQ(dt_set_fkey_repeat(&other, &menu), 0);
  EXPECT_EQ(dt_current_menu(), &menu);
  mc_driver_table = saved;
  (void)dt_set_fkey_repeat(nullptr, nullptr);
}

TEST(PendantMenu, SetUpShowsTheCurrentMenusLabel) {
  TempDir dir;
  const std::string path = dir / "menu.txt";
  const std::string label(80, 'M');
  std::ofstream(path) << kTitle2 + "80,1,0,1\n1,-1,\"top\"\n\"" + label + "\"\n2,0,0\n";
  Table t;
  ASSERT_EQ(dt_read_menu_file(path.c_str(), &t.menus), 0);
  ASSERT_EQ(dt_set_fkey_repeat(nullptr, &t.menus[0]), 0);
  {
    PmacRig rig;
    CapturePrintf cap;
    ASSERT_EQ(rig.set_up(), 0) << cap.text();
    EXPECT_EQ(std::string(rig.display()), label);
  }
  (void)dt_set_fkey_repeat(nullptr, nullptr);
}

}  // namespace

}  // namespace pendant_menu_test
