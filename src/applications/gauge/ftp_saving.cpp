// The gauge's data menus and its data files: a two-measurement setup saves both measurements as
// the two data sets of one binary file; every other case saves the data shown in slot 0.
#include <cstdio>
#include <string>

#include "applications/gauge/ftp_app.h"
#include "files/data_file/data_file_header.h"
#include "model/cells/data_cell.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"

namespace {

constexpr int32_t kMsgNoDataToSave = 794, kMsgUnsupportedFormat = 1146;

}  // namespace

// Each entry built here carries op and receiver together with the cell it stands for, so one
// handler can read the chosen cell from the entry's dataObject. A path that leads to no DataCell
// still gets its entry, with a null data object, and whoever handles the choice must allow for
// that.
rt::OrdCltn* FTPApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  auto* out = rt::make<rt::OrdCltn>();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  auto cell = [&](const std::string& path) { return dynamic_cast<DataCell*>(lookupCell(("APP/" + path).c_str())); };
  auto entry = [&](const char* text, DataCell* data) {
    auto* e = static_cast<Menu1*>(Menu::strSelectorReceiver(Menu1::staticClass(), text, op, receiver));
    e->dataObject(data);
    return e;
  };
  // One submenu per surface or test area: its map and the map's profile.
  auto mapAndProfile = [&](Menu* parent, const std::string& text, const std::string& map, const char* profile) {
    Menu* sub = Menu::str(Menu::staticClass(), (" " + text + " ").c_str());
    sub->append(entry("Map", cell(map)));
    sub->append(entry("Profile", cell(map + "/" + profile)));
    parent->append(sub);
  };
  static const char kSurf[] = {'A', 'B', 'C', 'D'};
  if (diag) out->add(entry("Intensity Map All", cell("D_IY_MAT_ALL")));
  Menu* intensity = Menu::str(Menu::staticClass(), "Intensity");
  // For 'A' the map is looked up as APP/D_IY_MAT_A and its profile as APP/D_IY_MAT_A/D_IY_SLC: a
  // profile is addressed as a child of its map.
  for (char s : kSurf) mapAndProfile(intensity, std::string(1, s), std::string("D_IY_MAT_") + s, "D_IY_SLC");
  out->add(intensity);
  if (diag) out->add(entry("Surface Map All", cell("D_PH_MAT_ALL")));
  Menu* test = Menu::str(Menu::staticClass(), "Surface Test/Default");
  for (char s : kSurf)
    for (int n = 1; n <= 4; ++n) {
      // Four surfaces with four areas each give sixteen submenus, A1 to D4. For A1 the map path is
      // APP/D_PH_REF_TST_A_MAT/D_PH_TST_MAT_A1, a child of the surface's own map that the next
      // menu offers.
      const std::string name{s, char('0' + n)};
      std::string map = "D_PH_REF_TST_";
      map.append(1, s).append("_MAT/D_PH_TST_MAT_").append(name);
      mapAndProfile(test, name, map, "D_PH_SLC");
    }
  out->add(test);
  Menu* sum = Menu::str(Menu::staticClass(), "Surface Test+Reference");
  for (char s : kSurf) {
    std::string map = "D_PH_REF_TST_";
    map.append(1, s).append("_MAT");
    mapAndProfile(sum, std::string(1, s), map, "D_PH_SLC");
  }
  out->add(sum);
  Menu* results = Menu::str(Menu::staticClass(), "FTP Results");
  results->append(entry(" AB ", cell("D_FTP_Results")));
  results->append(entry(" CA ", cell("D_FTP_RESULTS_CA")));
  results->append(entry(" DB ", cell("D_FTP_RESULTS_DB")));
  out->add(results);
  if (diag) {
    DataCell* focus = nullptr;
    // This cell is found by its label among the direct children, and the first match ends the
    // search. Without a match the submenu is left out instead of being shown with an empty entry.
    for (uint32_t i = 0; children() && i < children()->size() && !focus; ++i)
      if (auto* c = dynamic_cast<DataCell*>(children()->at(int(i))); c && std::string(c->labelSTR()) == "Scan Focus Height Map")
        focus = c;
    if (focus) {
      Menu* scan = Menu::str(Menu::staticClass(), "Scan Focus Diagnostics");
      scan->append(entry("Height Map", focus));
      out->add(scan);
    }
  }
  return out;
}

// Answers a message text when there is nothing to save, the path is empty or the file kind is
// refused, and otherwise whatever saveDataToRecordsAsWith returns.
rt::CharString* FTPApp::saveDataToAsWith(const char* path, int32_t code, int32_t option) {
  auto message = [](int32_t n) { return rt::make<rt::CharString>(messageText(n)); };
  if (!anyDataToSave()) return message(kMsgNoDataToSave);
  if (!path || !*path) return message(kMsgInternalError);
  if (!savableFileKind(code)) return message(kMsgUnsupportedFormat);
  // The records are copies; their matrices stay the application's own.
  dfAttr attrs[kSlots]{};
  // Zeroed records matter because a slot may hold only intensity or only heights: the half it
  // lacks then stays all zero.
  acmat acs[kSlots]{};
  datamat maps[kSlots]{};
  auto** slotAttrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
  // Fills record n from a slot, or returns false with the records untouched when the slot has no
  // valid matrix.
  auto take = [&](int slot, int n) {
    const bool ac = measurement().acMatValid(slot) != 0, cn = cnMatValid(slot) != 0;
    if (!ac && !cn) return false;
    if (ac) acs[n] = *acmatPtr(slot);
    if (cn) maps[n] = *cnmatPtr(slot);
    attrs[n] = *slotAttrs[slot];
    return true;
  };
  const int32_t setup = dataSetupType();
  int count = 0;
  // Only the low byte of code is compared. The index advances just for filled slots, so the
  // records stay packed: with slot 1 empty and slot 2 valid, slot 2 lands in record 0 and count is
  // 1.
  if ((setup == kFtpRightTwo || setup == kFtpBothTwo) && (code & 0xFF) == 2) {
    for (int slot = 1; slot < kSlots; ++slot)
      if (take(slot, count)) ++count;
  } else if (take(0, 0)) {
    count = 1;
  }
  if (count == 0) return message(kMsgInternalError);
  return saveDataToRecordsAsWith(path, attrs, acs, maps, 1, code, option, count);
}
