// The counting name cells' modes on a headless screen: kept with the cell and brought back by
// revert and copies, chosen from the item's Mode menu, and the prompt that asks for the text; the
// item classes each name cell is shown by.
#include <gtest/gtest.h>

#include <string>

#include "runtime/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/modal_script.h"
#include "views/name_items.h"
#include "views/params/fname_pc.h"

TEST(NameModes, KeptBySavingRevertAndCopies) {
  auto* serial = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 39, "SN1"));
  auto* file = static_cast<FName1PC*>(new_text_cell(FName1PC::staticClass(), "P_AUTO_SAVE_DATA_FILE", "Auto Save Data File:", 20, 20, "a000.dat"));
  EXPECT_EQ(serial->mode(), 0);
  serial->mode(1);
  file->mode(2);
  rt::archive_text(serial);  // saved: the revert mode is the mode
  rt::archive_text(file);
  serial->mode(2);
  file->mode(0);
  serial->revert();
  file->revert();
  EXPECT_EQ(serial->mode(), 1);
  EXPECT_EQ(file->mode(), 2);
  // A copy takes the other cell's mode as both; an invalid source changes nothing.
  auto* copy = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 39, nullptr));
  auto* blank = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_X", "X:", 39, 39, nullptr));
  blank->mode(2);
  copy->copyContentsFrom(blank);
  EXPECT_EQ(copy->mode(), 0);
  copy->copyContentsFrom(serial);
  copy->mode(0);
  copy->revert();
  EXPECT_EQ(copy->mode(), 1);
  // The measurement commands' questions.
  EXPECT_EQ(serial->perform(rt::sel<"counterKind">).integer(), 1);
  EXPECT_EQ(file->perform(rt::sel<"counterKind">).integer(), 2);
  EXPECT_EQ(file->perform(rt::sel<"counterMode">).integer(), 2);
  for (StrPC* c : {static_cast<StrPC*>(serial), static_cast<StrPC*>(file), static_cast<StrPC*>(copy), static_cast<StrPC*>(blank)})
    c->free();
}

TEST(NameModes, EachNameCellHasItsItem) {
  struct Case {
    const rt::Class* cell;
    const char* config;
    const char* view;
  } cases[] = {{FNamePC::staticClass(), "FNameVwCfg", "FNameVw"},
               {DirNamePC::staticClass(), "FNameVwCfg", "FNameVw"},
               {FName1PC::staticClass(), "FName1VwCfg", "FName1Vw"},
               {SerNumPC::staticClass(), "SerNumVwCfg", "SerNumVw"}};
  for (const Case& c : cases) {
    StrPC* cell = new_text_cell(c.cell, "P_NAME", "Name:", 20, 20, "x");
    Config* cfg = Config::createInterfaceFor(cell->configClass(), cell, nullptr);
    ASSERT_NE(cfg, nullptr) << c.cell->name();
    EXPECT_STREQ(cfg->name(), c.config) << c.cell->name();
    EXPECT_STREQ(cfg->viewClass()->name(), c.view) << c.cell->name();
    cfg->free();
    cell->free();
  }
}

class NameItems : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    colors = ColorMap::createFor(display);
    colors->putColorMap();
  }
  void TearDown() override {
    colors->free();
    ModalScriptFixture::TearDown();
  }
  void type(const std::string& text) {
    for (char c : text) key(c);
    key(win::VK_RETURN);
  }
  ColorMap* colors = nullptr;
};

TEST_F(NameItems, TheModeMenuChoosesTheCellsMode) {
  auto* serial = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 10, "SN1"));
  Config* cfg = Config::createInterfaceFor(serial->configClass(), serial, nullptr);
  auto* v = static_cast<ModeItemVw*>(cfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, cfg, root).obj());
  serial->mode(1);
  rt::OrdCltn* modes = v->modeMenuCltn();
  ASSERT_EQ(modes->size(), 3u);
  EXPECT_STREQ(static_cast<Menu*>(modes->at(0))->str(), " Normal        ");
  EXPECT_STREQ(static_cast<Menu*>(modes->at(1))->str(), "*Auto-Increment");
  EXPECT_STREQ(static_cast<Menu*>(modes->at(2))->str(), " Prompt        ");
  v->selectMode(modes->at(2));
  EXPECT_EQ(serial->mode(), 2);
  modes->freeContents()->free();
  // The item menu: the width entry of the serial number has no dots.
  Menu1* menu = v->menu();
  std::string texts;
  for (uint32_t i = 0; i < menu->children()->size(); ++i) texts += std::string(static_cast<Menu*>(menu->children()->at(int(i)))->str()) + "|";
  EXPECT_EQ(texts, "Move|Name|Mode|Width|Layout|Font|Border ...|Delete ...|");
  menu->free();
  v->free();
  cfg->free();
  serial->free();
}

TEST_F(NameItems, ThePromptAsksForTheText) {
  auto* serial = static_cast<SerNumPC*>(new_text_cell(SerNumPC::staticClass(), "P_PART_SER_NUM", "Part Ser Num:", 39, 39, nullptr));
  type("AB7");  // the letter keys, without shift
  serial->fromUser();
  EXPECT_STREQ(serial->string(), "ab7");
  // A valid cell's text is in the field to start with.
  key(win::VK_RETURN);
  serial->fromUser();
  EXPECT_STREQ(serial->string(), "ab7");
  serial->free();
}
