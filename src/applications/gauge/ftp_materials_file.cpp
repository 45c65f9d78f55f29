// The gauge's materials file commands: the user edits the file in the text editor, writes the table
// in memory (with the edits of n and k) back to it, or reads it again.
#include "app/app_host.h"
#include "applications/gauge/ftp_app.h"
#include "model/startup/startup_options.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "files/ftp_materials.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"

namespace {

constexpr int32_t kMsgCannotReadMaterials = 242, kMsgNothingToSave = 801;

// Makes a new string that belongs to the caller; refused releases it after showing it.
rt::CharString* numbered(int32_t n) { return rt::make<rt::CharString>(messageText(n)); }

// A refusal of a materials command: shown, released, and the running sequence stopped.
App* refused(App* app, rt::CharString* text) {
  app->errorMessage(text);
  text->free();
  userAbortFlag = 1;
  return app;
}

}  // namespace

App* FTPApp::createActuators() {
  App2::createActuators();
  rt::OrdCltn* list = actuators();
  auto* settings = dynamic_cast<ParamCell*>(lookupCell("APP/B_LOAD_SETTINGS"));
  // Without the list or the settings button no gauge button is added, since the positions are
  // counted from existing ones.
  if (!list || !settings) return this;
  ActPC* part = new_button("B_LOAD_PART_CONFIG", "Load Part Config", this, rt::sel<"userLoadPartConfig">);
  cells::tree_changed();
  // The offset plus one puts the button directly behind "APP/B_LOAD_SETTINGS".
  list->atInsert(list->offsetOf(settings) + 1, part);
  part->parent(this);
  auto* misc = dynamic_cast<ParamCell*>(lookupCell("APP/B_MISC"));
  if (!misc) return this;
  struct Button {
    const char *ident, *label, *action;
    bool diagnostic;  // out of the menus without diagnostics; there and working either way
  };
  // The order here is the order on the screen list. Actions are plain strings turned into
  // selectors at run time, so the compiler does not notice a misspelt one.
  static constexpr Button kButtons[] = {
      {"B_ZERO_GAGE", "Zero Gage", "userZeroGage", false},
      {"B_GOTO_ZERO_POINT_POS", "Goto Zero Point Pos", "userGotoZeroPtPos", true},
      {"B_SET_ZERO_POINT_POS", "Set Zero Point Pos", "userSetZeroPtPos", true},
      {"B_GOTO_MEAS_POS", "Goto Measure Pos", "userGotoMeasPos", false},
      {"B_SET_LEFT_MEAS_POS", "Set Left Measure Pos", "userSetLeftMeasPos", false},
      {"B_SET_RIGHT_MEAS_POS_1", "Set Right Measure Pos 1", "userSetRightMeasPos1", false},
      {"B_SET_RIGHT_MEAS_POS_2", "Set Right Measure Pos 2", "userSetRightMeasPos2", false},
      {"B_ENTER_POS_OFFSET", "Enter Pos Offset", "userEnterPosOffset", false},
      {"B_SET_PITCH_MEAS_POS", "Set Pitch Measure Pos", "userSetPitchMeasPos", false},
      {"B_SET_ROLL_MEAS_POS", "Set Roll Measure Pos", "userSetRollMeasPos", false},
      {"B_RESET_DMI", "Reset DMIs", "userResetDMIs", false},
      {"B_READ_DMIS", "Read DMIs", "userReadDMIs", true},
      {"B_READ_TEMPERATURE", "Read Temperature", "userReadTemperature", true},
      {"B_ZERO_DMIS", "Zero DMIs", "userZeroDMIs", true},
      {"B_EDIT_MATERIALS_FILE", "Edit Materials File", "userEditMaterialsFile", false},
      {"B_RESAVE_MATERIALS_FILE", "Resave Materials File", "userResaveMaterialsFile", false},
      {"B_RELOAD_MATERIALS_FILE", "Reload Materials File", "userReloadMaterialsFile", false}};
  for (const Button& b : kButtons) {
    ActPC* a = new_button(b.ident, b.label, this, rt::intern(b.action));
    if (b.diagnostic && !startupSettings.diagnosticsEnabled) a->menuKey(0);
    cells::tree_changed();
    // The offset is looked up afresh on every pass because each insertion pushes misc back by one.
    // With misc at 7, the first button takes 7 and misc moves to 8, where the second button goes,
    // which keeps the table's order.
    list->atInsert(list->offsetOf(misc), a);
    a->parent(this);
  }
  return this;
}

App* FTPApp::userEditMaterialsFile() {
  app_host().pushBusy();
  void* record = nullptr;
  rt::CharString* refusal = getFtpInfoPtr(&record);
  // Stays null when the record is refused, hence the test of f before its file name is read. An
  // empty file name opens nothing and reports nothing.
  const auto* f = static_cast<const ftpInfo*>(record);
  // The editor runs on its own; the table is read again only when the user asks for it.
  if (f && f->materialsFile[0]) (void)openInTextEditor(f->materialsFile);
  // The busy state ends before a refusal is shown.
  app_host().popBusy();
  return refusal ? refused(this, refusal) : this;
}

// Answers null on success or a text the caller must release. The work is kept apart from the busy
// state and the messages, which belong to the user command below.
rt::CharString* FTPApp::execResaveMaterialsFile() {
  void* record = nullptr;
  rt::CharString* result = getFtpInfoPtr(&record);
  auto* f = static_cast<ftpInfo*>(record);
  // The record is touched only when there was no refusal, since f may be null otherwise.
  if (!result) {
    // Hardware of another kind makes the cast null, which is answered like an absent table.
    auto* hw = dynamic_cast<InterfHw*>(instrumentLink().hardware());
    if (!f->materialsFile[0]) result = numbered(kMsgInternalError);
    else if (!f->materials || !hw) result = numbered(kMsgNothingToSave);
    else result = hw->saveFtpMaterials(0, 0);
  }
  if (result) userAbortFlag = 1;
  return result;
}

App* FTPApp::userResaveMaterialsFile() {
  app_host().pushBusy();
  rt::CharString* failure = execResaveMaterialsFile();
  app_host().popBusy();
  if (failure) return refused(this, failure);
  app_host().showFor(" Materials file saved.\n", 1.0);
  return this;
}

// Follows the same contract as the resave: null or a text to release, with userAbortFlag raised on
// failure.
rt::CharString* FTPApp::execReloadMaterialsFile() {
  void* record = nullptr;
  rt::CharString* result = getFtpInfoPtr(&record);
  auto* f = static_cast<ftpInfo*>(record);
  if (!result && !f->materialsFile[0]) result = numbered(kMsgInternalError);
  if (!result) {
    // The reader replaces the table only when the whole file reads; else the old one stays.
    if (const int err = ftp_read_materials_file(f->materialsFile, &f->materials)) {
      // The file name and the library's error go to the text output, while the caller gets only
      // the general message.
      tb_printf("Error reading FTP materials file \"%s\"\n", f->materialsFile);
      tb_printf("%s\n", tb_err_name(err));
      result = numbered(kMsgCannotReadMaterials);
    } else {
      // The order matters: the choices are rebuilt from the new table first, because showMaterial
      // looks the material up by the key now selected.
      setMaterialSelections();
      for (int side = 0; side < 2; ++side)
        if (ftpData()->materials[side].material) showMaterial(side);
      setMaterialDisper(nullptr);
      // Edits of n and k not saved before are gone with the old table, so nothing is left to mark
      // as changed.
      f->materialsChanged = 0;
    }
  }
  if (result) userAbortFlag = 1;
  return result;
}

App* FTPApp::userReloadMaterialsFile() {
  app_host().pushBusy();
  rt::CharString* failure = execReloadMaterialsFile();
  app_host().popBusy();
  return failure ? refused(this, failure) : this;
}
