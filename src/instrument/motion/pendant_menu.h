// The hand pendant's menus: a table of menus read from the pendant menu file, each with its label
// line and one button per function key (an action code, the linked menu of action 1, and whether
// the key repeats while held), the current menu (none at start), and the laying out of one or two
// short texts in the current menu's label line.
#pragma once
#include <cstdint>
#include <string>

struct mcInfo;
struct dtMenu;

struct dtButton {
  int32_t action;  // 1 go to the linked menu; 0 nothing; others the application's
  dtMenu* link;    // action 1 only; not owned
  uint8_t repeat;
};

struct dtMenu {
  uint16_t number;  // 1..count; 0xFFFF while the file has not defined the menu
  char* label;      // dt_label_size() characters with the terminator
  dtMenu* parent;   // not owned
  uint16_t button_count;
  dtButton* buttons;
};

// The limits of a file's second line: label width, buttons per menu and menu count.
constexpr int kDtMaxLabelWidth = 510, kDtMaxButtons = 64, kDtMaxMenus = 1000;
// Pendant function keys a PMAC controller has a repeat setting for.
constexpr int kDtPmacKeys = 6;

// Reads the file into a new table (a table the reference already holds is freed first); on any
// error the reference is empty.
int dt_read_menu_file(const char* path, dtMenu** table);
int dt_free_menu(dtMenu** table);
int dt_alloc_menus(dtMenu** table, int buttons_per_menu);
// The size of the table read last and of its label buffers (label width + 1).
int dt_menu_count();
int dt_label_size();
// Makes the menu (or none) current and sends its key-repeat flags to a PMAC controller.
int dt_set_fkey_repeat(mcInfo* mc, dtMenu* menu);
dtMenu* dt_current_menu();
// Lays the buffer's text, or its two texts split at the first newline, out in a line as long as
// the current menu's label, each text centred in its half; the buffer must hold that length and
// a terminator. Without a current menu the buffer stays as it is.
void dt_center_fkey_label(char* buffer);
// The text laid out by dt_center_fkey_label in a buffer of its own that is long enough.
std::string dt_fkey_label_of(const char* text);

struct sysInfo;
// The system record's pendant menus afresh from its menu file, the first of them current: false
// when a file is named that cannot be found (logged), which ends the caller's step.
bool dt_load_system_menus(sysInfo* si);
// The system record's pendant menus freed, and no menu current if one of them was: the release
// every reset of the record goes through.
void dt_free_system_menus(sysInfo* si);
