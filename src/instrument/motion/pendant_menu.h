// The hand-held pendant's menus: the current menu's display text and its entries, each with an
// action code, a sub-menu (for action 1) and a key-repeat flag. There is no menu until a menu is
// set; without one the pendant's keys keep their fixed meanings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct mcInfo;

struct dtMenu;

struct dtMenuEntry {
  int32_t action;
  dtMenu* subMenu;  // not owned
  uint8_t repeat;
};

struct dtMenu {
  std::string display;  // the whole display: two lines of half its length each
  std::vector<dtMenuEntry> entries;
};

// The current menu, or null.
dtMenu* dt_current_menu();
// Makes the menu (or none) the current one and programs the key repeat of its entries: 0, or the
// error of a controller that cannot take it.
int dt_set_fkey_repeat(mcInfo* mc, dtMenu* menu);
// The text's two lines (split at the first newline) each centred in half the current menu's
// display, so that the whole is as long as the display text; the text unchanged without a menu.
std::string dt_format_display(const char* text);
