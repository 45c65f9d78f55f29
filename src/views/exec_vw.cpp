/*
 * Implements buttons that run a shell command line or a script when a press on them is completed.
 * leftButtonDown tracks the press and calls the virtual run(), which leads to execSysCmd for a
 * command and to userRunScript for a script. The text to run stays in the configuration, where the
 * menu operations also store what the user enters. Running and debugging a script are passed by
 * selector to baseLayer, together with the application found through the window's configuration.
 */
#include "views/exec_vw.h"

#include "toolkit/controls/fname_edit.h"

#include <cstring>
#include <string>

#include "core/system/system_command.h"
#include "core/text/string_util.h"
#include "model/startup/error_text.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/dep_object.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/display/cursor.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/item_configs.h"

TS_CLASS(ExecVw, ActVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("createViewOf:masterView:", createViewOf), TS_OP("execSysCmd", execSysCmd),
         TS_OP("sysCmdFromUser", sysCmdFromUser));
TS_CLASS(ScriptVw, ExecVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("userRunScript", userRunScript), TS_OP("userDebugScript", userDebugScript),
         TS_OP("userEditScript", userEditScript), TS_OP("scriptFilenameFromUser", scriptFilenameFromUser));

// A null class, or one outside this family, is replaced by the class itself, so the downcast of
// the created view holds.
ExecVw* ExecVw::createViewOf(const rt::Class* cls, ItemVwCfg* config, Layer* masterView) {
  if (!cls || !cls->isSubclassOf(staticClass())) cls = staticClass();
  auto* v = static_cast<ExecVw*>(ActVw::createViewOf(cls, config, masterView));
  // These buttons show their label layer from the start, empty or not.
  if (!v->labelLayer_) v->makeLabelLayer(config ? config->labelSTR() : "");
  return v;
}

// Outside character-grid mode a label of 50 by 14 gives an item of 56 by 14. With no label to
// measure, the item keeps the extent it has.
ItemVw* ExecVw::doLayout() {
  if (!labelLayer_ && (labelLayer_ = defaultLabelLayer())) labelLayer_->attachTo(this);
  if (!labelLayer_) return this;
  PT e = labelLayer_->defaultExtent();
  if (!charGridMode_) e = pt_make(int16_t(pt_x(e) + 6), pt_y(e));
  labelLayer_->origin(origin());
  labelLayer_->extent(e);
  extent(e);
  return this;
}

int ExecVw::leftButtonDown() {
  if (!config_ || !trackPress()) return 1;
  // What the command or script releases meanwhile (this item's window among it) waits for the
  // end of the press; a view whose window went is no longer drawn.
  rt::ReleaseHold hold;
  // config_ was tested before the press but has to be tested again after this call, because the
  // command or script can detach the item.
  run();
  if (config_ && backLayer()) {
    appearsNear(1);
    drawShadow();
  }
  return 1;
}

ExecVw* ExecVw::execSysCmd() {
  auto* cfg = static_cast<ExecVwCfg*>(config_);
  if (!cfg) return this;
  // Trimming works on a copy, so the stored command keeps its blanks. strtrim edits the characters
  // without changing the string's size, hence the resize: "ls  " goes from size 4 to 2, and a
  // blank line to 0.
  std::string line = cfg->sysCmdSTR();
  strtrim(line.data());
  line.resize(std::strlen(line.c_str()));
  // A button given no command yet runs nothing (the runner would open a terminal for it).
  if (line.empty()) return this;
  char message[kScCommandMessageBytes];
  Cursor::push(Cursor::waitCursor());
  const int status = sc_run_system_command_between(line.c_str(), message, gp_dispatchPaints);
  // The wait cursor is taken off before the error dialog opens, since that dialog waits for the
  // user.
  Cursor::pop();
  if (status != 0) Dialog::confirmErrorSprintf(Dialog::staticClass(), " %s \n %s ", line.c_str(), message);
  return this;
}

// Goes from the item's configuration to its master and on to that one's client. A client without
// masterModel is itself the answer; a missing link gives null.
rt::Object* ScriptVw::application() {
  Config* master = config_ ? config_->masterConfig() : nullptr;
  rt::Object* cell = master ? master->client() : nullptr;
  if (cell && cell->respondsTo(rt::sel<"masterModel">)) return cell->perform(rt::sel<"masterModel">).obj();
  return cell;
}

namespace {
const char* script_of(ItemVwCfg* cfg) { return cfg ? static_cast<ScriptVwCfg*>(cfg)->scriptFilenameSTR() : ""; }
}  // namespace

// Without a base layer that knows the operation, the push does nothing.
ScriptVw* ScriptVw::userRunScript() {
  if (baseLayer && baseLayer->respondsTo(rt::sel<"runScriptForApp:scriptFilenameSTR:">))
    baseLayer->perform(rt::sel<"runScriptForApp:scriptFilenameSTR:">, application(), script_of(config_));
  return this;
}

ScriptVw* ScriptVw::userDebugScript() {
  if (baseLayer && baseLayer->respondsTo(rt::sel<"setupScriptDebugSessionForApp:scriptFilenameSTR:">))
    baseLayer->perform(rt::sel<"setupScriptDebugSessionForApp:scriptFilenameSTR:">, application(), script_of(config_));
  return this;
}

ScriptVw* ScriptVw::userEditScript() {
  openInTextEditor(script_of(config_));
  return this;
}

ExecVw* ExecVw::sysCmdFromUser() {
  auto* cfg = static_cast<ExecVwCfg*>(config_);
  if (cfg) cfg->sysCmdSTR(textFromUser("Enter system command ", 80, cfg->sysCmdSTR()).c_str());
  return this;
}

void ExecVw::firstMenuEntries(Menu1* m) { m->append(entry("Command ...", rt::sel<"sysCmdFromUser">)); }

ScriptVw* ScriptVw::scriptFilenameFromUser() {
  auto* cfg = static_cast<ScriptVwCfg*>(config_);
  if (cfg)
    cfg->scriptFilenameSTR(
        textFromUser(" Enter TessaScript file name ", 20, cfg->scriptFilenameSTR(), FNameEdit::kPlainName).c_str());
  return this;
}

// Does not call the ExecVw version, so a script button offers no "Command ..." entry.
void ScriptVw::firstMenuEntries(Menu1* m) {
  m->append(entry("File ...", rt::sel<"scriptFilenameFromUser">));
  m->append(entry("Edit ...", rt::sel<"userEditScript">));
  m->append(entry("Debug ...", rt::sel<"userDebugScript">));
}
