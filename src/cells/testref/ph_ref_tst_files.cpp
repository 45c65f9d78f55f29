// Tests 2 to 5 of the test/reference data set from data files: choosing a file through the file
// manager, checking its name, and reading its first data set into the test's area when it was
// taken at the application's lateral and phase resolution.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "cells/cell_makers.h"
#include "cells/managers/own_mask_editor.h"
#include "core/region/mask_apply.h"
#include "cells/testref/ph_ref_tst_dc.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "files/data_file/data_file.h"
#include "analysis/texture/maps/data_attr_check.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "views/params/fname_pc.h"
#include "views/params/str_pc.h"
#include "cells/message_codes.h"

namespace {

constexpr int32_t kDataFileType = 2;
constexpr int32_t kMsgCannotOpenDirectory = 231;
constexpr int32_t kMsgCannotOpenFile = 232;
constexpr int32_t kMsgLateralMismatch = 463;
constexpr int32_t kMsgLoadError = 464;
constexpr int32_t kMsgPhaseMismatch = 465;
constexpr int32_t kMsgInvalidAttributes = 622;
// Up to this many data sets are read and checked by loadDataTestWindow, but the first one alone
// fills the area.
constexpr int kMostDataSets = 10;

// Text with nothing but blanks gives an empty string; the early return also guarantees that
// find_last_not_of finds something. "  a b \n" becomes "a b", inner blanks kept.
std::string trimmed(const std::string& s) {
  const char* blank = " \t\r\n";
  const size_t a = s.find_first_not_of(blank);
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(blank) - a + 1);
}

// A data file's name as the data-file cell takes it: 1 to 276 characters, the first a letter, a
// digit, a blank or the directory separator (a path from the root), the others also from
// "!#%+-:_.\@".
bool is_name(const std::string& s) {
  static constexpr const char* kFirst = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 /";
  static constexpr const char* kOther =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#%+-:_.\\@ /";
  if (s.empty() || s.size() > 276 || !std::strchr(kFirst, s[0])) return false;
  // strchr also finds the terminator of the string it searches, so a zero character has to be
  // refused before the lookup.
  for (char c : s.substr(1))
    if (!c || !std::strchr(kOther, c)) return false;
  return true;
}

// A name holding characters outside the narrow set, as UTF-8 carries them (bytes of 0x80 and
// above).
bool is_wide_name(const std::string& s) {
  // Read as unsigned: where plain char is signed, bytes from 0x80 up are negative and the
  // comparison would not find them.
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// Older files name directories with '\'.
std::string native(std::string path) {
  // Callers use the result for file access and for the displayed name; the stored path keeps its
  // own spelling.
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Whether the file's directory is the working directory: the same directory, however spelt.
bool in_working_directory(const std::string& path, const std::string& cwd) {
  // A bare file name has no parent and counts as being here. With the error code, a directory that
  // cannot be examined gives false instead of an exception, so its path is treated as lying
  // elsewhere.
  std::filesystem::path dir = std::filesystem::path(native(path)).parent_path();
  if (dir.empty()) return true;
  std::error_code e;
  return std::filesystem::equivalent(dir, cwd, e) && !e;
}

// Test 2 maps to the area after RT_AREA_T1, and so on. The index is not checked here, so callers
// must have n within 2 to 5 first.
StrPC* data_file_cell(const RefTstCells& c, int32_t n) { return c.area[RT_AREA_T1 + n - 1].dataFile; }

}  // namespace

PhRefTstDC* PhRefTstDC::selectTestData(int32_t n) {
  // The callback receives the chosen name and nothing else, so the test number has to be kept
  // before the dialog starts.
  selectTestNum_ = n;
  rt::Object* model = masterModel();
  rt::Object* files = model && model->respondsTo(rt::sel<"fileManager">) ? model->perform(rt::sel<"fileManager">).obj()
                                                                          : nullptr;
  if (files) {
    for (rt::Sel op : {rt::Sel(rt::sel<"setup">)})
      if (files->respondsTo(op)) files->perform(op);
    if (files->respondsTo(rt::sel<"notify:">)) files->perform(rt::sel<"notify:">, int32_t{0});
    if (files->respondsTo(rt::sel<"verbose:">)) files->perform(rt::sel<"verbose:">, int32_t{0});
    files->perform(rt::sel<"load:for:using:dfltName:dirs:">, kDataFileType, static_cast<rt::Object*>(this),
                   rt::Sel(rt::sel<"selectTestDataFile:">), static_cast<rt::Object*>(nullptr), int32_t{1});
  }
  // Cleared here with or without a file manager, and once more when the choice arrives.
  userAbortFlag = 0;
  return this;
}

rt::Object* PhRefTstDC::selectTestDataFile(rt::Object* name) {
  userAbortFlag = 0;
  if (!name || !name->isKindOf(rt::CharString::staticClass())) return nullptr;
  const std::string path = static_cast<rt::CharString*>(name)->str();
  const int32_t n = selectTestNum_;
  char cwd[4096];
  // Without a working directory the display form cannot be chosen, so the error is shown and both
  // the stored path and the cell stay as they were.
  if (!getcwd(cwd, sizeof cwd)) {
    if (rt::Object* model = masterModel()) {
      rt::CharString* why = rt::CharString::sprintf(messageText(kMsgCannotOpenDirectory), "working directory.", "");
      const std::string text = "Test" + std::to_string(n) + " Data File Error.\n" + why->str();
      // The text has been copied into a string by now, so the formatted message can go.
      why->free();
      model->perform(rt::sel<"errorMessageSTR:">, text.c_str());
    }
    return nullptr;
  }
  // The stars are also a marker: isTestWinDataFnValid takes a leading '*' as the sign to keep the
  // stored path. Outside the working directory, a path of 80 characters is shown whole and one of
  // 81 becomes stars.
  std::string shown;
  if (in_working_directory(path, cwd))
    shown = std::filesystem::path(native(path)).filename().string();
  else
    shown = path.size() > 80 ? std::string(100, '*') : path;
  if (n < 2 || n > 5) return nullptr;
  testFiles_[n - 2].fileName = path;
  if (StrPC* cell = data_file_cell(cells_, n)) cell->string(shown.c_str());
  return nullptr;
}

// Checks the spelling and does not touch the file. It also refreshes the stored path from the
// cell, so a typed name replaces an earlier choice, and an emptied cell empties the path and turns
// the test's file off.
int32_t PhRefTstDC::isTestWinDataFnValid(int32_t n) {
  if (n < 2 || n > 5) return 0;
  TestFile& f = testFiles_[n - 2];
  f.valid = 0;
  const StrPC* cell = data_file_cell(cells_, n);
  const std::string text = cell && cell->string() ? cell->string() : "";
  // The stars stand for the path the choice stored.
  if (text.empty() || text[0] != '*') f.fileName = trimmed(text);
  // A name with characters beyond the narrow set is a wide name: the file system's own, taken
  // as it is, since the character sets are those of narrow names.
  f.valid = is_wide_name(f.fileName) ? !f.fileName.empty() : is_name(f.fileName);
  return f.valid;
}

// Turns the messages that name a file into text for the caller. *text is written when -1 is
// returned and left alone otherwise.
int32_t PhRefTstDC::loadTestWinData(int32_t n, std::string* text) {
  if (n < 2 || n > 5) return 0;
  const std::string path = testFiles_[n - 2].fileName;
  const int32_t err = loadDataTestWindow(path.c_str(), n);
  const char* format = nullptr;
  switch (err) {
    // The general open failure is replaced by the load message, which, like the two mismatch
    // messages, is formatted with the test number and the path.
    case kMsgCannotOpenFile: format = messageText(kMsgLoadError); break;
    case kMsgLateralMismatch:
    case kMsgPhaseMismatch: format = messageText(err); break;
    case kMsgInvalidAttributes:
      *text = rt::Owned<rt::CharString>(rt::CharString::sprintf(messageText(kMsgInvalidAttributes), path.c_str()))->str();
      return -1;
    // Zero and the remaining message numbers pass through unchanged.
    default: return err;
  }
  *text = rt::Owned<rt::CharString>(rt::CharString::sprintf(format, n, path.c_str()))->str();
  return -1;
}

int32_t PhRefTstDC::loadDataTestWindow(const char* path, int32_t n) {
  if (n < 2 || n > 5 || !path || !*path) return kMsgInvalidParameter;
  rt::Object* model = masterModel();
  // Without the application's attributes there is nothing to compare with, and both resolution
  // checks below are skipped.
  const auto* own = model && model->respondsTo(rt::sel<"dfattrPtr">)
                        ? static_cast<const dfAttr*>(model->perform(rt::sel<"dfattrPtr">).ptr())
                        : nullptr;
  swinfo sw[kMostDataSets] = {};
  dfAttr attrs[kMostDataSets] = {};
  AcOwners<kMostDataSets> acs;
  DataOwners<kMostDataSets> dms;
  int64_t offsets[kMostDataSets] = {};
  int read = 0;
  int32_t message = 0;
  // The order matters: the attributes are compared after the read and the attribute check have
  // succeeded and the first data set is known to have a matrix. Both resolutions must match
  // exactly, without tolerance.
  if (int err = df_r_mult_bin_dataset(native(path).c_str(), kMostDataSets, &read, offsets, sw, attrs, acs.data(), dms.data())) {
    message = errorNumToMessage(err);
  } else if (int bad = check_data_attrs_multi(attrs, acs.data(), dms.data(), 0, read, nullptr, nullptr)) {
    message = errorNumToMessage(bad);
  } else if (read < 1 || !dms[0].matrix) {
    message = kMsgInvalidAttributes;
  } else if (own && attrs[0].lateral_res != own->lateral_res) {
    message = kMsgLateralMismatch;
  } else if (own && attrs[0].phase_res != own->phase_res) {
    message = kMsgPhaseMismatch;
  } else if (attrs[0].camera_width <= 0 || attrs[0].camera_height <= 0) {
    // A file without a camera size gives the area no frame to lie in.
    message = kMsgInvalidAttributes;
  } else {
    datamat* area = &areas_.test[n - 1].m;
    // The area's map takes the file's window before the copy, and the copy is needed because the
    // data sets read are local to this call.
    if (int err = dm_resize_data(area, &dms[0].window, 1); err || (err = mt_copy(&dms[0], area)))
      message = errorNumToMessage(err);
    else {
      // Width in the upper 16 bits, height in the lower: 640 by 480 gives 640 * 65536 + 480 =
      // 41943520. A stored 0 stands for the camera's own extent.
      testExtent_[n - 2] = static_cast<uint32_t>(static_cast<uint16_t>(attrs[0].camera_width)) << 16 |
                           static_cast<uint16_t>(attrs[0].camera_height);
      areas_.test_valid[n - 1] = 1;
    }
  }
  return message;
}

// The file is loaded before its masks are applied, because loading overwrites the area.
int32_t PhRefTstDC::testFromFile(int32_t n, datamat*) {
  if (!isTestWinDataFnValid(n)) return -2;
  // Emptied first, so that a -1 from useLocalMasks, which shows its own message, comes back with
  // no text here.
  fileText_.clear();
  if (const int32_t message = loadTestWinData(n, &fileText_)) return message;
  int32_t own = 0;
  if (const int32_t message = useLocalMasks(n, &own)) return message;
  if (!own) return 0;
  if (const int32_t message = applyLocalMasks(n)) return message;
  return 1;
}

// One editor serves tests 2 to 5, so applyLocalMasks has to follow before the next test's masks
// are loaded.
int32_t PhRefTstDC::useLocalMasks(int32_t n, int32_t* own) {
  *own = 0;
  rt::Object* model = masterModel();
  if (n < 2 || n > 5) {
    if (model) model->perform(rt::sel<"errorMessageSTR:">, "Invalid Test WIndow");
    return -1;
  }
  const RefTstAreaCells& c = cells_.area[RT_AREA_T1 + n - 1];
  const std::string file = c.masksFile && c.masksFile->string() ? c.masksFile->string() : "";
  if (file.empty()) return 0;
  // Asked after the file name, so a test without a masks file needs no editor.
  if (!localEditor_) return kMsgNoMaskEditor;
  if (rt::Owned<rt::CharString> why(load_masks_file_in(localEditor_, file.c_str(), c.masksDir)); why) {
    if (model) model->perform(rt::sel<"errorMessageSTR:">, why->str());
    return -1;
  }
  *own = localEditor_->respondsTo(rt::sel<"defaultMask">) && localEditor_->perform(rt::sel<"defaultMask">).ptr();
  return 0;
}

int32_t PhRefTstDC::applyLocalMasks(int32_t n) {
  // A missing editor or default mask leaves the area uncut and still counts as success.
  if (n < 2 || n > 5 || !localEditor_ || !localEditor_->respondsTo(rt::sel<"defaultMask">)) return 0;
  if (const auto* mk = static_cast<const mask*>(localEditor_->perform(rt::sel<"defaultMask">).ptr()))
    (void)mt_mask_data(mk, &areas_.test[n - 1].m);
  return 0;
}

PhRefTstDC* PhRefTstDC::openMaskEditor() {
  open_own_mask_editor(this, localEditor_);
  return this;
}

PhRefTstDC* PhRefTstDC::closeMaskEditor() {
  // The data set announces the closing to its dependents; localEditor_ keeps its value.
  changed(rt::sel<"closeMaskEditor">);
  return this;
}
