/*
 * Parses a text menu file into one block of linked menus, keeps one menu current and lays short
 * texts out along that menu's label. The menu count and label size are shared state: read_menus
 * sets them before dt_alloc_menus sizes the block, and menu_of and dt_free_menu take their bounds
 * from them. dt_load_system_menus runs the whole path: it frees the old table, finds and reads the
 * file, stores the new table in the system record and makes its first menu current, which also
 * sends the key-repeat flags.
 */
#include "instrument/motion/pendant_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/motion/drivers/pmac_vars.h"
#include "instrument/motion/motion.h"

namespace {

constexpr const char* kFormat1 = "Quor ASCII Menu File - Format 1\n";
constexpr const char* kFormat2 = "Quor ASCII Menu File - Format 2\n";
constexpr int kLineRoom = 513;  // lines of at most 511 characters, the newline and the terminator

// Points into a table and owns nothing, so dt_free_menu must clear it before the table's memory
// goes.
dtMenu* g_current = nullptr;

int g_count = 0, g_label_size = 0;

// The line number rises even when the read fails, so an early end of file is reported with the
// number of the line that was expected.
struct Lines {
  std::FILE* f;
  int number = 0;
  char text[kLineRoom];
  bool next() {
    ++number;
    return std::fgets(text, sizeof text, f) != nullptr;
  }
};

// A table is one block: the menus, then their labels, then their buttons, so that one free
// releases it whoever frees it.
void free_menus(dtMenu* table) { dm_free(table); }

// The menu of a number, or null outside 1..count.
dtMenu* menu_of(dtMenu* table, int number) { return number >= 1 && number <= g_count ? &table[number - 1] : nullptr; }

// On an error the table may be left half filled; dt_read_menu_file frees it. The header line is
// compared whole, newline included.
int read_menus(Lines& in, dtMenu** table) {
  if (!in.next()) return ERR_PREMATURE_EOF;
  int format = 0;
  if (std::strcmp(in.text, kFormat1) == 0) format = 1;
  else if (std::strcmp(in.text, kFormat2) == 0) format = 2;
  else return ERR_UNKNOWN_MENU_FORMAT_TYPE;
  if (!in.next()) return ERR_PREMATURE_EOF;
  int width = 0, buttons = 0, unused = 0, count = 0;
  if (std::sscanf(in.text, "%d,%d,%d,%d", &width, &buttons, &unused, &count) != 4) return ERR_CORRUPT_DATA_FILE;
  // Bounded before anything is allocated: a damaged line must not ask for the memory of millions.
  if (width < 0 || width > kDtMaxLabelWidth || buttons < 0 || buttons > kDtMaxButtons || count < 1 ||
      count > kDtMaxMenus)
    return ERR_CORRUPT_DATA_FILE;
  g_label_size = width + 1;
  g_count = count;
  if (int err = dt_alloc_menus(table, buttons)) return err;
  for (int k = 0; k < count; ++k) {
    if (!in.next()) return ERR_PREMATURE_EOF;
    int number = 0, parent = 0;
    if (std::sscanf(in.text, "%d,%d", &number, &parent) != 2) return ERR_CORRUPT_DATA_FILE;
    dtMenu* menu = menu_of(*table, number);
    // Each of the count menus is defined once: a second definition of a number would overwrite
    // the first and leave another menu undefined, with the links to it leading nowhere.
    if (!menu || menu->number != 0xFFFF) return ERR_CORRUPT_DATA_FILE;
    menu->number = uint16_t(number);
    // A parent of -1 means none; any other number must lie in 1..count, so 0 is refused. The
    // parent may be defined further down the file, since its place in the table already exists.
    if (parent != -1) {
      if (!(menu->parent = menu_of(*table, parent))) return ERR_CORRUPT_DATA_FILE;
    }
    if (!in.next()) return ERR_PREMATURE_EOF;
    // The label: the line's characters without its double quotes, up to the second quote.
    std::memset(menu->label, ' ', size_t(width));
    menu->label[width] = '\0';
    int quotes = 0, n = 0;
    for (const char* p = in.text; *p && *p != '\n' && *p != '\r' && quotes < 2; ++p) {
      if (*p == '"') {
        ++quotes;
        continue;
      }
      // Characters past the width are dropped, so n stops at width and the terminator still fits
      // the buffer of width + 1. A shorter text ends the label early: its string length is n, not
      // the width.
      if (n < width) menu->label[n++] = *p;
    }
    menu->label[n] = '\0';
    for (int b = 0; b < buttons; ++b) {
      if (!in.next()) return ERR_PREMATURE_EOF;
      int action = 0, linked = 0, repeat = 0;
      // Format 1 lines need only the action and the link; format 2 lines must also give the repeat
      // flag.
      const int want = format == 1 ? 2 : 3;
      if (std::sscanf(in.text, "%d,%d,%d", &action, &linked, &repeat) < want) return ERR_CORRUPT_DATA_FILE;
      dtButton& button = menu->buttons[b];
      button.action = action;
      // Only action 1 has its linked number checked and resolved; for other actions the number is
      // read and ignored.
      if (action == 1) {
        if (!(button.link = menu_of(*table, linked))) return ERR_CORRUPT_DATA_FILE;
        button.repeat = 0;
      } else {
        button.repeat = uint8_t(format == 2 ? repeat : 0);
      }
    }
  }
  // Every number in 1..count was defined once, so every link names a defined menu.
  return 0;
}

}  // namespace

// g_count and g_label_size must be set before the call. Every menu starts with number 0xFFFF, the
// mark by which read_menus tells an undefined menu from a defined one.
int dt_alloc_menus(dtMenu** table, int buttons_per_menu) {
  const size_t count = size_t(g_count), label = size_t(g_label_size), buttons = size_t(std::max(buttons_per_menu, 0));
  const size_t labels_at = count * sizeof(dtMenu);
  // Labels are bytes of any total length, so the buttons' offset is rounded up to their alignment:
  // with an alignment of 8, labels ending at 1003 put the buttons at 1008.
  const size_t buttons_at = (labels_at + count * label + alignof(dtButton) - 1) / alignof(dtButton) * alignof(dtButton);
  auto* block = static_cast<char*>(dm_calloc(buttons_at + count * buttons * sizeof(dtButton), 1));
  *table = reinterpret_cast<dtMenu*>(block);
  if (!block) return ERR_NO_MEM;
  for (size_t i = 0; i < count; ++i) {
    dtMenu& m = (*table)[i];
    m.parent = nullptr;
    m.number = 0xFFFF;
    m.label = block + labels_at + i * label;
    std::memset(m.label, ' ', label - 1);
    m.button_count = uint16_t(buttons);
    m.buttons = reinterpret_cast<dtButton*>(block + buttons_at) + i * buttons;
  }
  return 0;
}

// The current menu is dropped only if it lies in this table, which is judged by g_count; the count
// must therefore still be this table's.
int dt_free_menu(dtMenu** table) {
  if (table && *table) {
    if (g_current >= *table && g_current < *table + g_count) g_current = nullptr;
    free_menus(*table);
    *table = nullptr;
  }
  return 0;
}

// The old table is freed first, while g_count still describes it, because read_menus overwrites
// the count.
int dt_read_menu_file(const char* path, dtMenu** table) {
  (void)dt_free_menu(table);
  std::FILE* f = path ? u_fopen_reading(path, kSettingsFileLimit) : nullptr;
  if (!f) {
    tb_printf("-***- ERROR: Can't open file %s -***-\n", path ? path : "");
    return ERR_CANT_OPEN_FILE;
  }
  Lines in{f, 0, {}};
  const int err = read_menus(in, table);
  std::fclose(f);
  if (err) {
    tb_printf("-***- Error in Line %d -***-\n", in.number);
    (void)dt_free_menu(table);
  }
  return err;
}

int dt_menu_count() { return g_count; }
int dt_label_size() { return g_label_size; }
dtMenu* dt_current_menu() { return g_current; }

// The menu becomes current before anything is sent, so it stays current when the controller is of
// another kind or refuses a value. A failure ends the sending, with the earlier keys already set.
int dt_set_fkey_repeat(mcInfo* mc, dtMenu* menu) {
  g_current = menu;
  if (!menu || !menu->button_count || mc_driver_table.controller_kind(mc) != MC_KIND_PMAC) return 0;
  // The controller has a repeat setting for its six function keys only.
  const int keys = std::min<int>(menu->button_count, kDtPmacKeys);
  for (int i = 0; i < keys; ++i)
    if (int err = mc_pmac_put_pendent_var_long(mc, i, menu->buttons[i].repeat)) {
      tb_printf("dt_set_fkey_repeat() failed - %s\n", tb_err_name(err));
      return err;
    }
  return 0;
}

void dt_center_fkey_label(char* buffer) {
  if (!g_current || !buffer) return;
  // Copied first, because the text is laid out in the same buffer it came from.
  const std::string all = buffer;
  const size_t nl = all.find('\n');
  const int n = int(std::strlen(g_current->label));
  // Each text fits its half of the line; a longer one is cut.
  std::string first = all.substr(0, nl), second = nl == std::string::npos ? "" : all.substr(nl + 1);
  first.resize(std::min(first.size(), size_t(n / 2)));
  second.resize(std::min(second.size(), size_t(n - n / 2)));
  std::memset(buffer, ' ', size_t(n));
  buffer[n] = '\0';
  auto place = [&](const std::string& text, int start) {
    start = std::max(start, 0);
    for (size_t i = 0; i < text.size() && start + int(i) < n; ++i) buffer[start + int(i)] = text[i];
  };
  // The halves are centred on n/4 and 3*(n/4). With a label of 20 characters, "Load" starts at 5 -
  // 2 = 3 and "Next" at 15 - 2 = 13.
  place(first, n / 4 - int(first.size()) / 2);
  place(second, 3 * (n / 4) - int(second.size()) / 2);
}

std::string dt_fkey_label_of(const char* text) {
  std::string buffer = text ? text : "";
  if (!g_current) return buffer;
  const size_t n = std::strlen(g_current->label);
  // Made long enough for the label's length and a terminator, whichever of text and label is
  // longer; the string is cut back to the laid-out length afterwards.
  buffer.resize(std::max(buffer.size(), n) + 1, '\0');
  dt_center_fkey_label(buffer.data());
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// dt_free_menu empties only the local pointer, so the record's own field is cleared separately.
void dt_free_system_menus(sysInfo* si) {
  auto* table = static_cast<dtMenu*>(si->pendantMenu);
  (void)dt_free_menu(&table);
  si->pendantMenu = nullptr;
}

// A file that is found but cannot be read or parsed still answers true: the record then has no
// menus and no menu is current.
bool dt_load_system_menus(sysInfo* si) {
  dt_free_system_menus(si);
  dtMenu* table = nullptr;
  if (si->pendantMenuFile && *si->pendantMenuFile) {
    std::string path = si->pendantMenuFile;
    // Only a name that does not start with a slash is searched for among the configuration files.
    if (path[0] != '/') {
      const char* found = nullptr;
      if (tb_find_config_file(si->pendantMenuFile, &found) != 0 || !found) {
        tb_printf("Cannot access pendent menu file %s\n", si->pendantMenuFile);
        return false;
      }
      path = found;
    }
    (void)dt_read_menu_file(path.c_str(), &table);
    si->pendantMenu = table;
  }
  (void)dt_set_fkey_repeat(mc_system_record(si), table);
  return true;
}
