// Saving the application's data automatically to the directory and file its controls name.
#include "app/app.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "app/app_host.h"
#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "script/session.h"
#include "runtime/owners.h"


namespace {

ParamCell* find_child_labelled(ParamCell* parent, const char* label) {
  rt::OrdCltn* kids = parent ? parent->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* o = kids->at(static_cast<int>(i));
    if (o->isKindOf(ParamCell::staticClass()) && cells::labels_match(static_cast<ParamCell*>(o)->labelSTR(), label))
      return static_cast<ParamCell*>(o);
  }
  return nullptr;
}

// Characters a saved file's directory or name may not hold become '_'; a directory written with
// backslashes (".\\" is the usual default) is read with slashes.
std::string clean_name(std::string s, bool fileName) {
  constexpr size_t kMax = 80;
  if (s.size() > kMax) s.resize(kMax);
  for (char& c : s) {
    if (!fileName && c == '\\') c = '/';
    unsigned char u = static_cast<unsigned char>(c);
    bool bad = u < 32 || std::strchr("<>\"|?*", c) != nullptr || (fileName && std::strchr("/\\:", c) != nullptr);
    if (bad) c = '_';
  }
  return s;
}

}  // namespace

bool App::evaluateControlValue(ParamCell* cell, std::string* value, std::string* message) {
  rt::Owned<rt::CharString> text(cell && cell->dataValid() ? cell->valueDescr() : nullptr);
  if (!text) {
    *message = " The control has no value. ";
    return false;
  }
  *value = text->str();
  // A text cell describes its value as a quoted literal: the value is what the quotes hold.
  if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') && value->back() == value->front())
    *value = value->substr(1, value->size() - 2);
  return true;
}

App* App::autoSaveData() {
  ParamCell* dirAttr = cellWithIdent("A_AUTO_SAVE_DATA_DIR");
  ParamCell* fileAttr = cellWithIdent("A_AUTO_SAVE_DATA_FILE");
  if (dirAttr) dirAttr->reset();
  if (fileAttr) fileAttr->reset();

  std::string dir, file;
  auto fail = [&](const std::string& why) {
    errorNum(-1);
    errorMessageSTR((" Auto save data failed. \n" + why).c_str());
    userAbortFlag = 1;
    return this;
  };
  if (!anyDataToSave()) return fail(messageText(794));

  ParamCell* seq = cellWithIdent("P_AUTO_SEQ");
  std::string why;
  if (!evaluateControlValue(find_child_labelled(seq, "Auto Save Data Dir:"), &dir, &why))
    return fail(" Error evaluating the Auto Save Data Dir control value. \n" + why);
  if (!evaluateControlValue(find_child_labelled(seq, "Auto Save Data File:"), &file, &why))
    return fail(" Error evaluating the Auto Save Data File control value. \n" + why);
  dir = clean_name(dir, false);
  file = clean_name(file, true);

  char buf[512];
  std::error_code ec;
  // A remote client's script saves only where its session may write, the directory made for the
  // file included.
  auto refused = [&](const std::string& place) {
    if (bi_session_may_open(place.c_str(), 1)) return false;
    std::snprintf(buf, sizeof buf, " Writing to '%s' is not allowed in this session. ", place.c_str());
    return true;
  };
  const std::string path = dir.empty() ? file : dir + "/" + file;
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec) && refused(dir)) return fail(buf);
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
      std::snprintf(buf, sizeof buf, " Unable to create auto save data directory \n \"%s\" ", dir.c_str());
      return fail(buf);
    }
  }

  int32_t type = 2, sagWidth = 0;
  if (ParamCell* t = cellWithIdent("P_AUTO_SAVE_DATA_TYPE"); t && t->respondsTo(rt::sel<"selectionKey">))
    type = static_cast<int32_t>(t->perform(rt::sel<"selectionKey">).integer());
  if (type == kAutoSaveSagType) {
    ParamCell* w = find_child_labelled(seq, "Auto Save Data Sag Width:");
    if (w && w->respondsTo(rt::sel<"number">)) sagWidth = static_cast<int32_t>(w->perform(rt::sel<"number">).dbl());
    if (sagWidth % 2 == 0) return fail(" Auto Save Data Sag Width must be an odd number.");
    // A width equal to the data's still fits.
    if (sagWidth > meas_.cn[0].window.width) return fail(" Auto Save Data Sag Width must be less than width of data.");
  }

  if (refused(path)) return fail(buf);
  std::snprintf(buf, sizeof buf, " Saving data file \"%s\" to directory \n \"%s\" ", file.c_str(), dir.c_str());
  app_host().showFor(buf, 0);
  // By name: an application that keeps several data sets saves them all its own way.
  rt::Object* answer = perform(rt::sel<"saveDataTo:as:with:">, path.c_str(), int64_t{type}, int64_t{sagWidth}).obj();
  // A text is the failure's reason, and the caller's to free; any other answer is the saver itself.
  if (rt::Owned<rt::CharString> m(dynamic_cast<rt::CharString*>(answer)); m) return fail(m->str());
  // Only the cells' values are wanted, not the descriptions they answer.
  for (auto [attr, text] : {std::pair{dirAttr, &dir}, std::pair{fileAttr, &file}})
    if (attr) rt::Owned<rt::CharString>(attr->valueDescr(text->c_str()));
  return this;
}
