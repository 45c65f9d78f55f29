#include "app/file_manager/file_manager.h"

#include <cerrno>

#include "app/app_host.h"
#include "app/file_manager/file_manager_internal.h"
#include "core/hooks.h"
#include "files/file_types.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/file_choosers.h"
#include "toolkit/choosers/file_dialog.h"
#include "toolkit/dialogs/file_dialog_layer.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"

using namespace fmgr;

// ---- requests

namespace {

// The file dialog's user when the program has set none: the toolkit-drawn dialog.
fdlg::FileDialogUser& drawnUser() {
  static FileDialogLayer* layer = rt::make<FileDialogLayer>();
  return *layer;
}

}  // namespace

int fileManagerSystemDialog(const u_file_dialog_request* request, char* chosen, size_t size) {
  if (!fdlg::fileDialogUser()) fdlg::setFileDialogUser(&drawnUser());
  return fdlg::present_system_file_dialog(request, chosen, size);
}

int32_t FileManager::named(int32_t type, rt::Object* target, rt::Sel op, rt::Object* name, bool save) {
  if (chooser_ || pathsDialog_) currentDialogDone();
  ++calls_;
  lastType_ = type_ = type;
  target_ = target;
  op_ = op;
  viaDialog_ = 0;
  lastMessage_.clear();
  fileName_ = textOf(name);
  if (fileName_.empty()) fileName_ = defaultName(type);
  currentPath_ = save && type == ftype::kApp ? std::string(startDir_->str()) : absoluteDir();
  int32_t ok = 0;
  // The name is one of the directory's files: a path in it would reach elsewhere.
  if (!plainName(fileName_)) {
    lastMessage_ = " A file name holds no directory. ";
    if (notify_ == 1) failure(unableText(save, fileName_, currentPath_, lastMessage_));
  } else {
    filePath_ = joinPath(currentPath_, fileName_);
    ok = save ? doSave() : doLoad();
  }
  initialize();
  return ok;
}

int32_t FileManager::saveForUsingName(int32_t type, rt::Object* target, rt::Sel op, rt::Object* name) {
  return named(type, target, op, name, true);
}
int32_t FileManager::saveForSaveSelectorDoneSelectorName(int32_t type, rt::Object* target, rt::Sel op, rt::Sel,
                                                         rt::Object* name) {
  return named(type, target, op, name, true);
}
int32_t FileManager::loadForUsingName(int32_t type, rt::Object* target, rt::Sel op, rt::Object* name) {
  return named(type, target, op, name, false);
}
int32_t FileManager::loadForLoadSelectorDoneSelectorName(int32_t type, rt::Object* target, rt::Sel op, rt::Sel,
                                                         rt::Object* name) {
  return named(type, target, op, name, false);
}

int32_t FileManager::run(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done, rt::Object* dflt, bool save,
                         int32_t dirs) {
  // A new request closes the open chooser first; its client still hears its done operation.
  if (chooser_ || pathsDialog_) currentDialogDone();
  ++calls_;
  // Only the own chooser sends the done operation, when it closes: the file dialog is modal.
  done_ = done;
  lastType_ = type_ = type;
  target_ = target;
  op_ = op;
  lastMessage_.clear();
  accessMode_ = save ? 1 : 0;
  viaDialog_ = 1;
  std::string name = textOf(dflt);
  // A default given with its directory starts the chooser there the first time.
  if (std::string d = dirPart(name); !d.empty() && dir().empty() && isDirectory(d)) setDir(d);
  if (name.empty()) name = defaultName(type);
  currentPath_ = save && type == ftype::kApp ? std::string(startDir_->str()) : absoluteDir();
  selected_ = 1;
  if (!next_.empty()) {
    // A path given beforehand (scripts, remote control) is taken as it is.
    done_ = {};
    sendPath(next_, false);
    return lastMessage_.empty() ? 1 : 0;
  }
  if (!startupSettings.useWindowsDialogs) return runChooser(save, name, dirs);
  done_ = {};
  if (modalBackground() && fdlg::fileDialogUser() == &drawnUser()) {
    tb_printf("FileManager: no file chosen for \"%s\" in the background\n",
              save ? saveTitleFor(type) : loadTitleFor(type));
    report(save ? " Save cancelled " : " Load cancelled ");
    return 0;
  }
  // The answer is the outcome: a confirmed dialog whose save or load failed answers 0.
  std::vector<std::string> paths;
  // A default given for a load is the file picked when the dialog opens (the last script run):
  // its name alone in its own folder, else its whole path.
  std::string given = save ? std::string() : textOf(dflt);
  if (!given.empty() && !dirPart(given).empty()) {
    const std::string folder = canonical(dirPart(given));
    given = folder == absoluteDir() || folder.empty() ? namePart(given) : joinPath(folder, namePart(given));
  }
  if (!runFileDialog(type, save, name, paths, given) || paths.empty()) return 0;
  selected_ = int32_t(paths.size());
  currentPath_ = dirPart(paths.front());
  if (save) {
    fileName_ = namePart(paths.front());
    filePath_ = paths.front();
    return doSave();
  }
  return aside(false, [this, &paths] {
    for (const std::string& p : paths) {
      currentPath_ = dirPart(p);
      if (!loadOne(namePart(p), p)) return 0;
      // A user who aborted after a good file keeps what was loaded so far.
      if (userAbortFlag) break;
    }
    return 1;
  });
}

bool FileManager::runFileDialog(int32_t type, bool save, const std::string& dflt, std::vector<std::string>& paths,
                                const std::string& openName) {
  if (!fdlg::fileDialogUser()) fdlg::setFileDialogUser(&drawnUser());
  // Each text variant keeps its own dialog memory (the filter last picked for a type); a type
  // whose files may carry wide names goes to the wide one when the system offers it.
  const bool wide = unicodeDialogs_ == 1 && isUnicodeAllowed(type) == 1;
  fdlg::Record r;
  if (wide)
    fdlg::win_file_dialog_init_w(r);
  else
    fdlg::win_file_dialog_init_a(r);
  r.fileType = uint32_t(type);
  r.initialDir = absoluteDir();
  r.fileBuf = save ? namePart(dflt) : openName;
  auto tooMany = [](int selected, int limit) {
    Dialog::confirmErrorSprintf(nullptr, " %d files selected. At most %d are allowed. ", selected, limit);
  };
  int ok = wide ? (save ? fdlg::win_file_dialog_save_w(r) : fdlg::win_file_dialog_open_w(r, tooMany))
                : (save ? fdlg::win_file_dialog_save_a(r) : fdlg::win_file_dialog_open_a(r, tooMany));
  chosenType_ = r.chosenType;
  sagWidth_ = r.sagWidth;
  osloVector_ = r.osloVector;
  if (ok) {
    if (r.nameCount == 1)
      paths.push_back(r.fileBuf);
    else
      for (const std::string& n : r.fileNames) paths.push_back(joinPath(r.fileBuf, n));
  }
  if (wide)
    fdlg::win_file_dialog_free_w(r);
  else
    fdlg::win_file_dialog_free_a(r);
  return ok != 0;
}

int32_t FileManager::runChooser(bool save, const std::string& dflt, int32_t dirs) {
  if (modalBackground()) {
    // Nobody is there to choose; the request is dropped, and said so.
    tb_printf("FileManager: no file chosen for \"%s\" in the background\n",
              save ? saveTitleFor(type_) : loadTitleFor(type_));
    report(save ? " Save cancelled " : " Load cancelled ");
    return 0;
  }
  fileName_ = namePart(dflt);
  chooserIsSave_ = save;
  app_host().pushBusy();
  ChooseDialog* d = save ? static_cast<ChooseDialog*>(SaveDialog::newFromAddDirs(this, dirs))
                         : static_cast<ChooseDialog*>(LoadDialog::newFromAddDirs(this, dirs));
  chooser_ = d;
  if (!save) {
    const std::string pattern = std::string("*") + fileExtStrOf(type_);
    d->assignSTR(pattern.c_str());
  }
  if (rt::Owned<rt::CharString> why(readDirectory()); why) {
    if (notify_ == 1) failure(why->str());
    chooser_ = nullptr;
    done_ = {};
    d->deleteLayer();
    app_host().popBusy();
    return 0;
  }
  d->titleSTR(save ? saveTitleFor(type_) : loadTitleFor(type_));
  d->format();
  giveItems(d, fileItems_);
  if (save && d->editType() != FNameEdit::kPattern) d->assignSTR(fileName_.c_str());
  if (saveLoadOrigin_ != kNoOrigin)
    d->outsideOrigin(PT(saveLoadOrigin_));
  else
    d->outsideCenter(desktopCenter());
  // While its chooser is open the manager hears when its client goes away.
  if (target_ && target_ != this) {
    target_->addDependent(this);
    dependent_ = true;
  }
  // The chooser takes no event from the other windows: the desktop's loop serves them all.
  d->show();
  if (dirs == 1 && dirDialogWanted_ == 1) doDirDialog();
  app_host().popBusy();
  // The saves and loads happen as the user picks, and the request ends at Done.
  return 1;
}


void FileManager::giveItems(ChooseDialog* d, const std::vector<std::string>& items) {
  if (!d) return;
  rt::OrdCltn* c = texts(items);
  d->theItems(c);
  freeTexts(c);
}

void FileManager::hideChoosers() {
  if (chooser_) chooser_->erase();
  if (dirDialog_) dirDialog_->erase();
}

void FileManager::showChoosers() {
  if (chooser_) chooser_->show();
  if (dirDialog_) dirDialog_->show();
}

// ---- requests with a chooser

int32_t FileManager::saveForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, int32_t dirs) {
  return run(type, target, op, {}, dflt, true, dirs);
}

int32_t FileManager::loadForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, int32_t dirs) {
  return run(type, target, op, {}, dflt, false, dirs);
}

int32_t FileManager::saveForSaveSelectorDoneSelector(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                                     rt::Object* dflt, int32_t dirs) {
  return run(type, target, op, done, dflt, true, dirs);
}

int32_t FileManager::loadForLoadSelectorDoneSelector(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                                     rt::Object* dflt, int32_t dirs) {
  return run(type, target, op, done, dflt, false, dirs);
}

FileManager* FileManager::averageForUsingDone(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done) {
  ++calls_;
  lastType_ = type_ = type;
  target_ = target;
  op_ = op;
  lastMessage_.clear();
  std::vector<std::string> paths;
  if (!next_.empty())
    paths.push_back(next_);
  else if (!runFileDialog(type, false, std::string(), paths))
    return this;
  const bool flag = target && target->respondsTo(rt::sel<"avgLoadInProgress:">);
  if (flag) target->perform(rt::sel<"avgLoadInProgress:">, 1);
  int32_t loaded = 0;
  for (const std::string& p : paths) {
    sendPath(p, false);
    if (!lastMessage_.empty()) break;  // a file that failed ends the average
    ++loaded;
  }
  if (flag) target->perform(rt::sel<"avgLoadInProgress:">, 0);
  if (target && done) target->perform(done, loaded);
  return this;
}

// The requester is asked nothing: the dialog stands on its own.
rt::CharString* FileManager::getFileNameForDfltName(int32_t type, rt::Object*, rt::Object* dflt) {
  ++calls_;
  lastType_ = type_ = type;
  std::string path = next_;
  if (path.empty()) {
    std::string name = namePart(textOf(dflt));
    if (name.empty() && type >= 0 && type < kTypes) name = defaultName(type);
    std::vector<std::string> paths;
    if (!runFileDialog(type, false, std::string(), paths, name) || paths.empty()) return nullptr;
    // Several files chosen: the answer is their folder, which the callers refuse once they have
    // asked nFilesSelected.
    selected_ = int32_t(paths.size());
    path = paths.size() == 1 ? paths.front() : dirPart(paths.front());
    if (std::string d = dirPart(paths.front()); !d.empty() && type > 0 && type < kTypes) setDir(d);
  } else {
    selected_ = 1;
  }
  lastPath_ = path;
  return rt::make<rt::CharString>(path);
}

int32_t FileManager::doFileOpsDialog() {
  if (chooser_ || pathsDialog_) currentDialogDone();
  if (modalBackground()) return 0;
  type_ = ftype::kAnyFile;
  accessMode_ = 2;
  currentPath_ = absoluteDir();
  target_ = nullptr;
  op_ = {};
  chooserIsSave_ = false;
  app_host().pushBusy();
  chooser_ = FileOpsDialog::newFrom(this);
  chooser_->assignSTR("*");
  if (!updateFiles()) {
    Dialog* d = chooser_;
    fileOpsDialogDone();
    // Never shown, it is in no event of its own.
    BaseLayer::deleteIfWaiting(d);
    app_host().popBusy();
    return 0;
  }
  if (fileOpsOrigin_ != kNoOrigin) chooser_->outsideOrigin(PT(fileOpsOrigin_));
  chooser_->show();
  if (dirDialogWanted_ == 1) doDirDialog();
  app_host().popBusy();
  // The user removes files until Done; the desktop's loop serves the dialog meanwhile.
  return 1;
}

FileManager* FileManager::setPathCltn() {
  pathCltn_.clear();
  for (int32_t t = 0; t < kTypes; ++t)
    if (*paths_[size_t(t)]->str()) pathCltn_.emplace_back(paths_[size_t(t)]->str());
  return this;
}

FileManager* FileManager::setLabels() {
  labelCltn_.clear();
  for (int32_t t = 0; t < kTypes; ++t)
    if (*paths_[size_t(t)]->str()) labelCltn_.emplace_back(directoryLabelAt(uint32_t(t)));
  return this;
}

FileManager* FileManager::pathsDialogReset() {
  if (!pathsDialog_) return this;
  rt::OrdCltn* p = texts(pathCltn_);
  pathsDialog_->thePaths(p);
  freeTexts(p);
  return this;
}

FileManager* FileManager::doPathsDialog() {
  if (chooser_ || pathsDialog_) currentDialogDone();
  if (modalBackground()) return this;
  setPathCltn();
  setLabels();
  rt::OrdCltn* p = texts(pathCltn_);
  rt::OrdCltn* l = texts(labelCltn_);
  pathsDialog_ = PathsDialog::newFromPathsLabels(this, p, l);
  freeTexts(p);
  freeTexts(l);
  if (pathsOrigin_ != kNoOrigin)
    pathsDialog_->outsideOrigin(PT(pathsOrigin_));
  else
    pathsDialog_->outsideCenter(desktopCenter());
  pathsDialog_->show();
  return this;
}

