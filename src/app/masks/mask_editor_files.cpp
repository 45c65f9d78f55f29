/*
 * Saves and loads the editor's masks and fiducials, with the client's file manager handling the
 * choice of file. The commands hand the manager this editor and a selector, while the methods that
 * take a path do the reading and writing and answer null on success or a message string on
 * failure. Loads check what they have read before replacing anything, so a refused file leaves the
 * current masks or fiducials in place. Fiducials have two formats: an archive of the group
 * objects, and a CSV file whose y runs opposite to the camera pixels used here.
 */
#include "app/masks/mask_editor.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/texture/files/fiducials_csv.h"
#include "app/file_manager/file_manager.h"
#include "app/masks/mask_editor_parts.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "hardware/interf_hw.h"
#include "masks/mask_files.h"
#include "model/startup/startup_options.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/layers/graphic_layer.h"

using namespace mask_editor_parts;

namespace {

constexpr const char* kNotAMasksFile = " Not a masks file, \n requires conversion, \n or is corrupted. ";

}  // namespace

// ---- masks files

rt::Object* MaskEditor::saveMasksTo(rt::Object* path) {
  const char* p = textOf(path);
  // textOf gives null for anything but a CharString, and that ends here as a failed write. The
  // name is remembered only after a successful write, to be suggested the next time masks are
  // saved or loaded.
  if (!p || !store_mask_file(group_, p)) return message(" Cannot write file. ");
  masksFileName_ = fileNamePart(p);
  return nullptr;
}

rt::Object* MaskEditor::loadMasksFrom(rt::Object* path) {
  const char* p = textOf(path);
  // A null path is given type -1 and so shares the cannot-open answer. Any other type but
  // kMasksFileType is refused before the file is read.
  const int32_t type = p ? FileManager::getFileTypeForPathSTR(p) : -1;
  if (type == -1) return message(" Cannot open file. ");
  if (type != kMasksFileType) return message(kNotAMasksFile);
  rt::Owned<rt::Object> root(read_mask_file(p, MaskFileKind::masks).root);
  if (!root || !root->isMemberOf(MasksGroup::staticClass())) return message(kNotAMasksFile);
  masksFileName_ = fileNamePart(p);
  // The old group is freed only now that the new root has passed the class test. release() ends
  // root's ownership, so the group is not freed again when root goes out of scope.
  group_->free();
  group_ = static_cast<MasksGroup*>(root.release());
  setLists();
  setDefaultCursor();
  updateView();
  updateVideoMonitor();
  setBG();
  if (MaskEdCntrlr* pn = panel()) pn->reset();
  changed();
  return nullptr;
}

namespace {
// Null when the client gives no file manager or answers with an object of another class. The
// commands then do nothing, and the ones that take a name answer 0.
FileManager* managerOf(rt::Object* client) {
  rt::Object* fm = rt::ask_obj(client, rt::sel<"fileManager">);
  return fm && fm->is<FileManager>() ? static_cast<FileManager*>(fm) : nullptr;
}
}  // namespace

int32_t MaskEditor::saveMasksNamed(rt::Object* name) {
  FileManager* fm = managerOf(client());
  if (!fm) return 0;
  fm->setup()->confirmOverwrite(1)->notify(1)->verbose(1);
  return fm->saveForUsingName(kMasksFileType, this, rt::sel<"saveMasksTo:">, name);
}

int32_t MaskEditor::loadMasksNamed(rt::Object* name) {
  FileManager* fm = managerOf(client());
  if (!fm) return 0;
  fm->setup()->notify(1)->verbose(1);
  return fm->loadForUsingName(kMasksFileType, this, rt::sel<"loadMasksFrom:">, name);
}

MaskEditor* MaskEditor::saveMasks() {
  if (FileManager* fm = managerOf(client())) {
    fm->setup()->confirmOverwrite(1)->notify(1)->verbose(1);
    // The string made for the suggested name belongs to this method, which frees it once
    // saveForUsing has returned.
    rt::Object* dflt = message(masksFileName_.c_str());
    fm->saveForUsing(kMasksFileType, this, rt::sel<"saveMasksTo:">, dflt, 1);
    dflt->free();
  }
  return this;
}

MaskEditor* MaskEditor::loadMasks() {
  if (FileManager* fm = managerOf(client())) {
    fm->setup()->notify(1)->verbose(1);
    rt::Object* dflt = message(masksFileName_.c_str());
    fm->loadForUsing(kMasksFileType, this, rt::sel<"loadMasksFrom:">, dflt, 1);
    dflt->free();
  }
  return this;
}

// ---- fiducials files

namespace {
constexpr int32_t kFidsFileType = 7;
constexpr int32_t kFidsCsvFileType = 37;
constexpr int32_t kCalMarkersFileType = 30;
constexpr const char* kNotAFidsFile = " Not a fiducials file, \n requires conversion, \n or is corrupted. ";
}  // namespace

MaskEditor* MaskEditor::saveFiducials() {
  if (FileManager* fm = managerOf(client())) {
    fm->setup()->confirmOverwrite(1)->notify(1)->verbose(1);
    rt::Object* dflt = message(fidsFileName_.c_str());
    // The file dialog offers both kinds and names the one chosen; the own choosers write the archive.
    const rt::Sel op = startupSettings.useWindowsDialogs ? rt::Sel(rt::sel<"saveFiducialsTo:as:">)
                                                         : rt::Sel(rt::sel<"saveFiducialsToObjcFile:">);
    fm->saveForUsing(kFidsFileType, this, op, dflt, 1);
    dflt->free();
  }
  return this;
}

MaskEditor* MaskEditor::loadFiducials() {
  if (FileManager* fm = managerOf(client())) {
    fm->setup()->notify(1)->verbose(1);
    fm->loadForUsing(kFidsFileType, this, rt::sel<"loadFiducialsFrom:">, nullptr, 1);
  }
  return this;
}

int32_t MaskEditor::loadFiducialsNamed(rt::Object* name) {
  FileManager* fm = managerOf(client());
  if (!fm) return 0;
  fm->setup()->notify(1)->verbose(1);
  return fm->loadForUsingName(kFidsFileType, this, rt::sel<"loadFiducialsFrom:">, name);
}

rt::Object* MaskEditor::saveFiducialsToAs(rt::Object* path, int32_t type) {
  if (type == kFidsFileType) return saveFiducialsToObjcFile(path);
  if (type == kFidsCsvFileType) return saveFiducialsToCsvFile(path);
  return nullptr;
}

rt::Object* MaskEditor::saveFiducialsToObjcFile(rt::Object* path) {
  const char* p = textOf(path);
  // When only the primary group has fiducials it is stored alone; one fiducial in a secondary
  // group is enough to store the whole collection.
  rt::Object* root = fids_->anySecondaryGroupNotEmpty() ? static_cast<rt::Object*>(fids_) : fids_->getPrimaryFidsGroup();
  if (!p || !store_mask_file(root, p)) return message(" Cannot write file. ");
  fidsFileName_ = fileNamePart(p);
  return nullptr;
}

rt::Object* MaskEditor::saveFiducialsToCsvFile(rt::Object* path) {
  const char* p = textOf(path);
  if (!p) return message(" Cannot write file. ");
  const int32_t w = getCameraInfo().cameraWidth, h = getCameraInfo().cameraHeight;
  flt_pnt2_ary* groups[kFiducialGroups] = {};
  for (int32_t g = 0; g < fids_->getNumFidsGroups() && g < kFiducialGroups; ++g) {
    // The array is a fresh copy, so turning y over in it leaves the fiducials themselves
    // untouched. With a camera height of 1024, y = 0 is written as 1023 and y = 1023 as 0.
    groups[g] = getFiducialCoordsForGroup(g);
    if (groups[g])
      for (int32_t i = 0; i < groups[g]->count; ++i) groups[g]->items[i].y = float(h - 1) - groups[g]->items[i].y;
  }
  const int16_t size[2] = {int16_t(w), int16_t(h)};
  const int err = fid_write_csv_file(p, kFiducialsCsvHeader, size, groups);
  for (flt_pnt2_ary* a : groups)
    if (a) dm_free_flt_pnt2_ary(a), delete a;
  return err ? message(" Cannot write file. ") : nullptr;
}

rt::Object* MaskEditor::loadFiducialsFrom(rt::Object* path) {
  const char* p = textOf(path);
  const int32_t type = p ? FileManager::getFileTypeForPathSTR(p) : -1;
  if (type == kFidsFileType || type == kCalMarkersFileType) return loadFiducialsFromObjcFile(path);
  if (type == kFidsCsvFileType) return loadFiducialsFromCsvFile(path);
  if (type == -1) return message(" Cannot open file. ");
  return message(kNotAFidsFile);
}

rt::Object* MaskEditor::loadFiducialsFromObjcFile(rt::Object* path) {
  const char* p = textOf(path);
  // A lone group (a calibration-marker file too) comes back as group 0 of five.
  rt::Owned<rt::Object> root(p ? read_mask_file(p, MaskFileKind::fiducials).root : nullptr);
  if (!root || !root->isMemberOf(FidsGroupCltn::staticClass())) return message(kNotAFidsFile);
  fids_->free();
  fids_ = static_cast<FidsGroupCltn*>(root.release());
  fidsFileName_ = fileNamePart(p);
  // currentFids_ still points into the freed collection here, so it must be set to the new primary
  // group before setLists or a redraw can use it.
  currentFids_ = fids_->getPrimaryFidsGroup();
  fidsGroupIndex_ = 0;
  setLists();
  updateView();
  updateVideoMonitor();
  if (MaskEdCntrlr* pn = panel()) pn->reset();
  changed();
  return nullptr;
}

rt::Object* MaskEditor::loadFiducialsFromCsvFile(rt::Object* path) {
  const char* p = textOf(path);
  if (!p) return message(" Cannot open file. ");
  flt_pnt2_ary arrays[kFiducialGroups];
  flt_pnt2_ary* groups[kFiducialGroups];
  // All the arrays are initialised before the read, because the loop at the end frees each of them
  // whatever the outcome, a failed read included.
  for (int g = 0; g < kFiducialGroups; ++g) dm_init_flt_pnt2_ary(&arrays[g]), groups[g] = &arrays[g];
  int16_t size[2] = {0, 0};
  const int err = fid_read_csv_file(p, nullptr, size, groups);
  rt::Object* answer = nullptr;
  const int32_t w = getCameraInfo().cameraWidth, h = getCameraInfo().cameraHeight;
  if (err) {
    // The reader's refusal is the user's answer, never a completed load; the log names the cell.
    answer = message(err == ERR_CANT_OPEN_FILE ? " Cannot open file. " : kNotAFidsFile);
  } else if (size[0] == 0 || size[1] == 0) {
    // size starts as 0, 0, so a zero after a good read means that no camera size was found. This
    // is tested before the mismatch, which would otherwise catch the same case with a less exact
    // text.
    answer = message(" Fiducial CSV file is missing camera size information. ");
  } else if (size[0] != w || size[1] != h) {
    answer = message(" Fiducial CSV file camera size information does not match current camera size. ");
  } else {
    // Groups are changed only from here on, after all the checks. Groups without points in the
    // file are set too, and so lose their old fiducials.
    beginSetFiducialCoordsForGroup();
    for (int g = 0; g < kFiducialGroups; ++g) {
      // Undoes the flip made on saving: h - 1 - (h - 1 - y) gives y again, so a saved file loads
      // at the same places.
      for (int32_t i = 0; i < arrays[g].count; ++i) arrays[g].items[i].y = float(h - 1) - arrays[g].items[i].y;
      setFiducialCoordsForGroup(g, &arrays[g]);
    }
    endSetFiducialCoordsForGroup();
  }
  for (flt_pnt2_ary& a : arrays) dm_free_flt_pnt2_ary(&a);
  return answer;
}
