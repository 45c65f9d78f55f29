#include "app/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/app_host.h"
#include "core/fs/native_path.h"
#include "core/fs/user_dirs.h"
#include "core/fs/volume_path.h"
#include "core/hooks.h"
#include "core/text/string_util.h"
#include "files/file_types.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/file_choosers.h"
#include "toolkit/dialogs/file_dialog.h"
#include "toolkit/dialogs/file_dialog_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(FileManager, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setup", setup),
         TS_OP("confirmOverwrite:", confirmOverwrite), TS_OP("notify:", notify), TS_OP("verbose:", verbose),
         TS_OP("nextPath:", nextPath), TS_OP("setPathForType:to:", setPathForTypeTo),
         TS_OP("save:for:using:dfltName:dirs:", saveForUsing), TS_OP("load:for:using:dfltName:dirs:", loadForUsing),
         TS_OP("load:for:loadSelector:doneSelector:dfltName:dirs:", loadForLoadSelectorDoneSelector),
         TS_OP("average:for:using:done:", averageForUsingDone), TS_OP("doFileOpsDialog", doFileOpsDialog),
         TS_OP("doPathsDialog", doPathsDialog), TS_OP("doSave", doSave), TS_OP("doLoad", doLoad),
         TS_OP("updateFiles", updateFiles), TS_OP("removeFiles", removeFiles),
         TS_OP("changeDirectory", changeDirectory), TS_OP("changeDirectoryTo:", changeDirectoryTo),
         TS_OP("currentPath", currentPath), TS_OP("doDirDialog", doDirDialog),
         TS_OP("createNewDirectory", createNewDirectory), TS_OP("saveLoadDialogDone", saveLoadDialogDone),
         TS_OP("fileOpsDialogDone", fileOpsDialogDone), TS_OP("dirDialogDone", dirDialogDone),
         TS_OP("pathsDialogDone", pathsDialogDone), TS_FACTORY("maxFilenameChars", maxFilenameChars),
         TS_FACTORY("defaultName:", defaultNameOf), TS_OP("getPathForType:", getPathForType),
         TS_OP("getFileName:for:dfltName:", getFileNameForDfltName),
         TS_FACTORY("dfltFilenameFor:", dfltFilenameFor), TS_FACTORY("getFileTypeForPathSTR:", getFileTypeForPathSTR),
         TS_FACTORY("maxPathnameChars", maxPathnameChars));

namespace {

constexpr int32_t kAnyType = 23;
// The volume test's code for a drive that does not answer.
constexpr int32_t kDriveNotReady = 1112;

using fdlg::dirPart;
using fdlg::exists;
using fdlg::isDirectory;
using fdlg::isReadableFile;
using fdlg::joinPath;
using fdlg::namePart;

std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string textOf(rt::Object* o) {
  return o && o->is<rt::CharString>() ? static_cast<rt::CharString*>(o)->str() : std::string();
}

rt::OrdCltn* texts(const std::vector<std::string>& v) {
  auto* c = rt::make<rt::OrdCltn>();
  for (const std::string& s : v) c->add(rt::make<rt::CharString>(s.c_str()));
  return c;
}

void freeTexts(rt::OrdCltn* c) {
  c->freeContents();
  c->free();
}

// Asks for a line of text under a prompt; empty when the user leaves with Escape.
std::string askLine(const std::string& prompt) {
  if (modalBackground()) return std::string();
  MsgBox* box = MsgBox::newMessageSTR(nullptr, prompt.c_str());
  box->show();
  FNameEdit* field = FNameEdit::createMaxValueSize(nullptr, kMaxPathnameChars);
  field->editType(FNameEdit::kPlainName);
  edit_popped_up(field, pt_make(box->outsideLeft(), box->outsideTop() + box->outsideHeight() + 4));
  std::string text = field->wasEscaped() ? std::string() : std::string(field->str());
  field->free();
  box->deleteLayer();
  return text;
}

// The file dialog's user when the program has set none: the toolkit-drawn dialog.
fdlg::FileDialogUser& drawnUser() {
  static FileDialogLayer* layer = rt::make<FileDialogLayer>();
  return *layer;
}

}  // namespace

int32_t FileManager::maxFilenameChars() { return kMaxFilenameChars; }
int32_t FileManager::maxPathnameChars() { return kMaxPathnameChars; }

FileManager* FileManager::setup() {
  confirm_ = notify_ = verbose_ = 0;
  lastMessage_.clear();
  return this;
}
FileManager* FileManager::confirmOverwrite(int32_t flag) {
  confirm_ = flag;
  return this;
}
FileManager* FileManager::notify(int32_t flag) {
  notify_ = flag;
  return this;
}
FileManager* FileManager::verbose(int32_t flag) {
  verbose_ = flag;
  return this;
}
FileManager* FileManager::nextPath(const char* path) {
  next_ = path ? path : "";
  return this;
}

// ---- the file types

const char* FileManager::fileTypeStrOf(int32_t type) { return ftype::row(type).name; }
const char* FileManager::fileExtStrOf(int32_t type) { return ftype::row(type).ext; }
const char* FileManager::dfltFilenameFor(int32_t type) { return ftype::row(type).defaultName; }
const char* FileManager::loadTitleFor(int32_t type) { return ftype::row(type).loadTitle; }
const char* FileManager::saveTitleFor(int32_t type) { return ftype::row(type).saveTitle; }
const char* FileManager::directoryLabelAt(uint32_t type) {
  return ftype::row(type < uint32_t(kTypes) ? int(type) : -1).dirLabel;
}
int32_t FileManager::getFileTypeForNameSTR(const char* name) const { return ftype::typeForName(name); }
int32_t FileManager::getFileTypeForPathSTR(const char* path) { return ftype::typeForPath(path); }
int32_t FileManager::isSameAsType(const char* name, int32_t type) { return ftype::hasExtension(name, type) ? 1 : 0; }
int32_t FileManager::isUnicodeAllowed(int32_t type) { return ftype::unicodeAllowed(type) ? 1 : 0; }

void FileManager::patchPathSTR(char* path) {
  if (path) strtrim(path);
}

namespace {

// The directory the file manager starts in: the working directory, or, when that cannot be read
// (removed under the program, or not searchable), the user's data directory, with a log line.
std::string workingDirectory() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf)) {
    FileManager::patchPathSTR(buf);
    return buf;
  }
  const int err = errno;
  std::string data;
  if (!u_user_dir(UserDir::Data, &data, true)) data = "/";
  tb_printf("FileManager: the working directory cannot be read (%s); files start in %s\n", std::strerror(err),
            data.c_str());
  return data;
}

}  // namespace

FileManager::FileManager() {
  const std::string here = workingDirectory();
  startDir_ = rt::make<rt::CharString>(here.c_str());
  for (rt::CharString*& p : paths_) p = rt::make<rt::CharString>(here.c_str());
}

rt::CharString* FileManager::getPathForType(int32_t type) const {
  return type >= 0 && type < kTypes ? paths_[size_t(type)] : nullptr;
}

FileManager* FileManager::setPathForTypeTo(int32_t type, const char* d) {
  const char* text = d ? d : startDir_->str();
  if (type < 0 || type >= kTypes) {
    for (rt::CharString* p : paths_) p->assignSTR(text);
    return this;
  }
  paths_[size_t(type)]->assignSTR(text);
  // The Q-DAS header and values files are written together, so they keep one directory.
  constexpr int32_t kQDasHeader = 26, kQDasValues = 27;
  if (type == kQDasHeader) paths_[kQDasValues]->assignSTR(text);
  if (type == kQDasValues) paths_[kQDasHeader]->assignSTR(text);
  return this;
}

FileManager* FileManager::setPathForTypeToObject(int32_t type, rt::Object* d) {
  return setPathForTypeTo(type, d && d->is<rt::CharString>() ? static_cast<rt::CharString*>(d)->str() : nullptr);
}

FileManager* FileManager::setPathsTo(const char* d) {
  paths_[ftype::kConfig]->assignSTR(startDir_->str());
  for (int32_t t = 1; t < kTypes; ++t) paths_[size_t(t)]->assignSTR(d);
  return this;
}

std::string FileManager::pathForType(int32_t type) const {
  rt::CharString* p = getPathForType(type);
  return p ? p->str() : std::string();
}

std::string FileManager::dir() const { return pathForType(type_ >= 0 && type_ < kTypes ? type_ : kAnyType); }
void FileManager::setDir(const std::string& d) {
  setPathForTypeTo(type_ >= 0 && type_ < kTypes ? type_ : kAnyType, d.c_str());
}

std::string FileManager::absoluteDir() {
  std::string d = canonical(dir().empty() ? "." : dir());
  return d.empty() ? canonical(".") : d;
}

// ---- error texts and path tests

rt::CharString* FileManager::errorMsg(int32_t err) {
  static const struct {
    int32_t err;
    const char* text;
  } kTexts[] = {
      {ENOENT, " Some component of pathname does not exist. "},
      {ENOMEM, " Ran out of memory during processing. "},
      {EACCES, " Access permission denied.\n Owner has protected this file or directory. "},
      {EEXIST, " File exists. "},
      {ENOTDIR, " Some component of pathname is not a directory. "},
      {EISDIR, " Name refers to a directory. "},
      {ENFILE, " Too many open files on system. "},
      {EMFILE, " Too many open files for process. "},
      {EFBIG, " File too large for system. "},
      {ENOSPC, " No space left on storage device. "},
      {ENAMETOOLONG, " Pathname too long for system. "},
      {ENOTEMPTY, " Directory not empty. "},
      {kDriveNotReady, " Drive not ready. "},
  };
  for (const auto& row : kTexts)
    if (row.err == err) return rt::make<rt::CharString>(row.text);
  const std::string text = " " + std::string(std::strerror(err)) + ". ";
  return rt::make<rt::CharString>(text.c_str());
}

rt::CharString* FileManager::testFileSTRFor(const char* path, int32_t flags) {
  char native[kNativePathMax];
  if (!u_native_path(path, native, sizeof native)) return errorMsg(ENOENT);
  // Tested, never made or cut: creating and truncating flags do not reach the open.
  const int fd = ::open(native, (flags & ~(O_CREAT | O_TRUNC)) | O_CLOEXEC);
  if (fd < 0) return errorMsg(errno);
  ::close(fd);
  return nullptr;
}

rt::CharString* FileManager::testPathSTR(const char* path) {
  if (!path) path = "";
  if (const int code = u_check_volume(path)) return errorMsg(code);
  struct stat st;
  if (::stat(path, &st) != 0) return errorMsg(errno);
  if (!S_ISDIR(st.st_mode)) {
    char text[PATH_MAX + 40];
    std::snprintf(text, sizeof text, " %s is not a directory. ", path);
    return rt::make<rt::CharString>(text);
  }
  return nullptr;
}

int32_t FileManager::isRootDir(const char* path) {
  if (!path) return 0;
  const char* first = std::strchr(path, '/');
  return first && first == std::strrchr(path, '/') && first[1] == '\0' ? 1 : 0;
}

const char* FileManager::defaultNameOf(const rt::Class*, int32_t type) { return defaultName(type); }

bool FileManager::usesFileDialog(int32_t type, bool save) {
  return save ? type == 2 || type == 4 : type == 1 || type == 2 || type == 21;
}

// The application the request is for: the object itself or the one it belongs to.
App* FileManager::requestApp() const {
  rt::Object* o = target_;
  if (o && !o->isKindOf(App::staticClass()) && o->respondsTo(rt::sel<"masterModel">))
    o = o->perform(rt::sel<"masterModel">).obj();
  return o && o->isKindOf(App::staticClass()) ? static_cast<App*>(o) : nullptr;
}

void FileManager::report(const std::string& text) {
  status_ = text;
  // Progress goes to the message line of the application's window.
  if (App* app = requestApp()) app_host().messageArea(app, text.c_str());
}

void FileManager::failure(const std::string& text) {
  status_ = text;
  Dialog::confirmErrorSTR(nullptr, text.c_str());
}

void FileManager::sendPath(const std::string& path) {
  lastPath_ = path;
  lastMessage_.clear();
  if (std::string d = dirPart(path); !d.empty() && !next_.size()) setDir(d);
  if (!target_ || !op_) return;
  rt::Value answer = target_->perform(op_, path.c_str());
  if (auto* m = answer.as<rt::CharString>()) {
    lastMessage_ = m->str();
    m->free();
  }
}

int32_t FileManager::run(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, bool save,
                         int32_t dirs) {
  ++calls_;
  lastType_ = type_ = type;
  target_ = target;
  op_ = op;
  lastMessage_.clear();
  std::string name = textOf(dflt);
  // A default given with its directory starts the chooser there the first time.
  if (std::string d = dirPart(name); !d.empty() && dir().empty() && isDirectory(d)) setDir(d);
  if (name.empty()) name = defaultName(type);
  if (!next_.empty()) {
    // A path given beforehand (scripts, remote control) is taken as it is.
    sendPath(next_);
    return lastMessage_.empty() ? 1 : 0;
  }
  if (usesFileDialog(type, save)) {
    // The answer is the outcome: a confirmed dialog whose save or load failed answers 0.
    std::vector<std::string> paths;
    if (!runFileDialog(type, save, name, paths)) return 0;
    for (const std::string& p : paths) {
      sendPath(p);
      if (!lastMessage_.empty()) return 0;
    }
    return paths.empty() ? 0 : 1;
  }
  runChooser(save, name, dirs);
  return chooserDone_;
}

bool FileManager::runFileDialog(int32_t type, bool save, const std::string& dflt, std::vector<std::string>& paths,
                                const std::string& openName) {
  if (!fdlg::fileDialogUser()) fdlg::setFileDialogUser(&drawnUser());
  fdlg::Record r;
  fdlg::win_file_dialog_init_w(r);
  r.fileType = uint32_t(type);
  r.initialDir = absoluteDir();
  r.fileBuf = save ? namePart(dflt) : openName;
  auto tooMany = [](int selected, int limit) {
    Dialog::confirmSprintf(nullptr, " %d files selected. At most %d are allowed. ", selected, limit);
  };
  int ok = save ? fdlg::win_file_dialog_save_w(r) : fdlg::win_file_dialog_open_w(r, tooMany);
  if (ok) {
    if (r.nameCount == 1)
      paths.push_back(r.fileBuf);
    else
      for (const std::string& n : r.fileNames) paths.push_back(joinPath(r.fileBuf, n));
  }
  fdlg::win_file_dialog_free_w(r);
  return ok != 0;
}

void FileManager::runChooser(bool save, const std::string& dflt, int32_t dirs) {
  if (chooser_) return;  // one chooser at a time
  if (modalBackground()) {
    // Nobody is there to choose; the request is dropped, and said so.
    tb_printf("FileManager: no file chosen for \"%s\" in the background\n",
              fdlg::FileDialogs().request(uint32_t(type_), save).title.c_str());
    report(save ? " Save cancelled " : " Load cancelled ");
    return;
  }
  chooserIsSave_ = save;
  chooserDone_ = 0;
  ChooseDialog* d = save ? static_cast<ChooseDialog*>(SaveDialog::newFromAddDirs(this, dirs))
                         : static_cast<ChooseDialog*>(LoadDialog::newFromAddDirs(this, dirs));
  d->titleSTR(fdlg::FileDialogs().request(uint32_t(type_), save).title.c_str());
  d->format();
  d->outsideCenter(desktopCenter());
  chooser_ = d;
  if (save && !dflt.empty()) d->assignSTR(namePart(dflt).c_str());
  updateFiles();
  d->mustDo(1);
  d->show();
  serve([this] { return chooser_ != nullptr; });
}

void FileManager::serve(const std::function<bool()>& open) {
  while (open()) {
    const uint32_t type = modalRead();
    Dialog* top = pathsDialog_ ? static_cast<Dialog*>(pathsDialog_)
                  : dirDialog_ ? static_cast<Dialog*>(dirDialog_)
                               : static_cast<Dialog*>(chooser_);
    if (top) {
      if (type == kEvKeyboard)
        top->keyboardEvent();
      else if (type == kEvLeftButtonDown || type == kEvMiddleButtonDown || type == kEvRightButtonDown)
        if (!top->processEvent() && chooser_ && top != chooser_) chooser_->processEvent();
    }
    for (Dialog* d : closing_) d->deleteLayer();
    closing_.clear();
  }
}

template <class D>
void FileManager::closeDialog(D*& d) {
  if (!d) return;
  d->erase();
  closing_.push_back(d);
  d = nullptr;
}

// ---- the choosers' operations

namespace {

// A name typed or picked in a chooser names a file of the chooser's directory, never another place.
bool plainName(const std::string& name) {
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

std::string FileManager::unableText(bool save, const std::string& name, const std::string& where,
                                    const std::string& reason) const {
  char text[3 * PATH_MAX];
  std::snprintf(text, sizeof text, " Unable to %s %s file \n     %s \n %s directory \n     %s \n%s",
                save ? "save " : "load ", fileTypeStrOf(type_), name.c_str(), save ? "to" : "from", where.c_str(),
                reason.c_str());
  return text;
}

int32_t FileManager::doSave() {
  if (!chooser_) return 0;
  const std::string name = textOf(chooser_->itemsSelected());
  if (name.empty()) return 0;
  const std::string here = absoluteDir();
  if (!plainName(name)) {
    failure(unableText(true, name, here, " A file name holds no directory. "));
    return 0;
  }
  const std::string path = joinPath(here, name);
  // The path is checked before anything is opened, and nothing is written over a file unasked.
  if (rt::Owned<rt::CharString> why(testPathSTR(here.c_str())); why) {
    failure(unableText(true, name, here, why->str()));
    return 0;
  }
  if (isDirectory(path)) {
    failure(unableText(true, name, here, " A directory with that name already exists. "));
    return 0;
  }
  if (exists(path)) {
    if (rt::Owned<rt::CharString> why(testFileSTRFor(path.c_str(), O_WRONLY)); why) {
      failure(unableText(true, name, here, why->str()));
      return 0;
    }
    if (!Dialog::decideSTR(nullptr, (path + " already exists.\nDo you want to replace it?").c_str())) {
      report(" Save cancelled ");
      return 0;
    }
  }
  report("Saving");
  sendPath(path);
  if (!lastMessage_.empty()) {
    failure(unableText(true, name, here, lastMessage_));
    return 0;
  }
  report(" Save complete ");
  updateFiles();
  chooserDone_ = 1;
  return 1;
}

int32_t FileManager::doLoad() {
  if (!chooser_) return 0;
  const std::string name = textOf(chooser_->itemsSelected());
  if (name.empty()) return 0;
  const std::string here = absoluteDir();
  if (!plainName(name)) {
    failure(unableText(false, name, here, " A file name holds no directory. "));
    return 0;
  }
  const std::string path = joinPath(here, name);
  if (rt::Owned<rt::CharString> why(testFileSTRFor(path.c_str(), O_RDONLY)); why) {
    failure(unableText(false, name, here, why->str()));
    return 0;
  }
  report("Loading");
  sendPath(path);
  if (!lastMessage_.empty()) {
    failure(unableText(false, name, here, lastMessage_));
    return 0;
  }
  report(" Load complete ");
  chooserDone_ = 1;
  return 1;
}

FileManager* FileManager::updateFiles() {
  if (!chooser_) return this;
  std::string pattern = "*";
  if (chooserIsSave_ && chooser_->is<SaveDialog>()) {
    const auto filters = fdlg::FileDialogs().request(uint32_t(type_), true).filters;
    if (!filters.empty()) pattern = filters[0].pattern;
  } else if (chooser_->editor() && *chooser_->editor()->valueAsStr()) {
    pattern = chooser_->editor()->valueAsStr();
  }
  listing_.read(absoluteDir());
  std::vector<std::string> names;
  for (uint32_t i : listing_.files(pattern)) names.emplace_back(listing_.name(i));
  rt::OrdCltn* items = texts(names);
  chooser_->theItems(items);
  freeTexts(items);
  return this;
}

int32_t FileManager::removeFiles() {
  if (!chooser_) return 0;
  const std::string name = textOf(chooser_->itemsSelected());
  if (name.empty()) return 0;
  const std::string path = joinPath(absoluteDir(), name);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    failure("Cannot access file " + path + ".");
    return 0;
  }
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    failure(" Protected file. ");
    return 0;
  }
  // A click is easily made by mistake; a removed file is gone for good.
  if (!Dialog::decideSTR(nullptr, (" Remove file \"" + path + "\"? ").c_str())) return 0;
  if (::unlink(path.c_str()) != 0) {
    failure(" Cannot remove file. ");
    return 0;
  }
  report(" Removed " + name + " ");
  updateFiles();
  return 1;
}

void FileManager::fillDirItems() {
  if (!dirDialog_) return;
  listing_.read(absoluteDir());
  std::vector<std::string> names{".."};
  for (uint32_t i : listing_.directories()) names.emplace_back(listing_.name(i));
  rt::OrdCltn* items = texts(names);
  dirDialog_->theItems(items);
  freeTexts(items);
}

FileManager* FileManager::changeDirectory() {
  if (!dirDialog_ || !dirDialog_->editor()) return this;
  const std::string typed = dirDialog_->editor()->valueAsStr();
  const std::string target = canonical(joinPath(absoluteDir(), typed));
  if (typed.empty() || target.empty() || !isDirectory(target) || ::access(target.c_str(), X_OK) != 0) {
    failure("Cannot access directory " + typed + ".");
    dirDialog_->assignSTR(absoluteDir().c_str());
    return this;
  }
  setDir(target);
  dirDialog_->assignSTR(target.c_str());
  fillDirItems();
  updateFiles();
  return this;
}

int32_t FileManager::changeDirectoryTo(rt::Object* entry) {
  const std::string name = textOf(entry);
  if (name.empty()) return 0;
  const std::string here = absoluteDir();
  const std::string target = name == ".." ? dirPart(here) : canonical(joinPath(here, name));
  if (target.empty() || !isDirectory(target) || ::access(target.c_str(), X_OK) != 0) return 0;
  setDir(target);
  fillDirItems();
  updateFiles();
  return 1;
}

rt::CharString* FileManager::currentPath() { return rt::make<rt::CharString>(absoluteDir().c_str()); }

FileManager* FileManager::doDirDialog() {
  if (dirDialog_) return this;
  if (modalBackground()) return this;
  dirDialog_ = DirectoryDialog::newFromAddNewBtn(this, chooser_ && chooserIsSave_ ? 1 : 0);
  fillDirItems();
  dirDialog_->assignSTR(absoluteDir().c_str());
  dirDialog_->mustDo(1);
  dirDialog_->show();
  // Opened from a chooser, the chooser's loop serves it; on its own it is served here.
  if (!chooser_) serve([this] { return dirDialog_ != nullptr; });
  return this;
}

FileManager* FileManager::createNewDirectory() {
  const std::string here = absoluteDir();
  char prompt[PATH_MAX + 80];
  std::snprintf(prompt, sizeof prompt, " Enter a name for a new directory to create in \n %s \n", here.c_str());
  for (;;) {
    const std::string name = askLine(prompt);
    if (name.empty()) return this;
    const std::string path = joinPath(here, name);
    if (path.size() >= size_t(kMaxPathnameChars)) {
      failure(" Path name is too long. ");
      return this;
    }
    if (exists(path)) {
      failure(" A directory with that name already exists. ");
      continue;
    }
    if (::mkdir(path.c_str(), 0777) != 0) {
      failure(" Cannot create directory. ");
      return this;
    }
    fillDirItems();
    return this;
  }
}

FileManager* FileManager::saveLoadDialogDone() {
  closeDialog(dirDialog_);
  closeDialog(chooser_);
  rt::Sel done = done_;
  done_ = {};
  if (done && target_) target_->perform(done);
  return this;
}

FileManager* FileManager::fileOpsDialogDone() {
  closeDialog(dirDialog_);
  closeDialog(chooser_);
  return this;
}

FileManager* FileManager::dirDialogDone() {
  closeDialog(dirDialog_);
  return this;
}

FileManager* FileManager::pathsDialogDone() {
  if (pathsDialog_) pathsOrigin_ = int32_t(pathsDialog_->outsideOrigin());
  closeDialog(pathsDialog_);
  return this;
}

// ---- requests

int32_t FileManager::saveForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, int32_t dirs) {
  return run(type, target, op, dflt, true, dirs);
}

int32_t FileManager::loadForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, int32_t dirs) {
  return run(type, target, op, dflt, false, dirs);
}

FileManager* FileManager::loadForLoadSelectorDoneSelector(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                                          rt::Object* dflt, int32_t dirs) {
  done_ = done;
  run(type, target, op, dflt, false, dirs);
  // The file dialog and a path given beforehand end at once; the chooser sent it when closed.
  if (done_ && target) target->perform(done_);
  done_ = {};
  return this;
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
    sendPath(p);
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
    if (!runFileDialog(type, false, std::string(), paths, name) || paths.size() != 1) return nullptr;
    path = paths.front();
    if (std::string d = dirPart(path); !d.empty() && type > 0 && type < kTypes) setDir(d);
  }
  lastPath_ = path;
  return rt::make<rt::CharString>(path.c_str());
}

FileManager* FileManager::doFileOpsDialog() {
  if (modalBackground() || chooser_) return this;
  type_ = kAnyType;
  target_ = nullptr;
  op_ = {};
  chooserIsSave_ = false;
  chooser_ = FileOpsDialog::newFrom(this);
  updateFiles();
  chooser_->mustDo(1);
  chooser_->show();
  serve([this] { return chooser_ != nullptr; });
  return this;
}

FileManager* FileManager::doPathsDialog() {
  if (modalBackground() || pathsDialog_) return this;
  std::vector<std::string> paths, labels;
  // Every type that has a directory, labelled in the type's own words.
  for (int32_t t = 0; t < kTypes; ++t) {
    if (!*paths_[size_t(t)]->str()) continue;
    paths.emplace_back(paths_[size_t(t)]->str());
    labels.emplace_back(directoryLabelAt(uint32_t(t)));
  }
  rt::OrdCltn* p = texts(paths);
  rt::OrdCltn* l = texts(labels);
  pathsDialog_ = PathsDialog::newFromPathsLabels(this, p, l);
  freeTexts(p);
  freeTexts(l);
  if (pathsOrigin_ != -1)
    pathsDialog_->outsideOrigin(PT(pathsOrigin_));
  else
    pathsDialog_->outsideCenter(desktopCenter());
  pathsDialog_->mustDo(1);
  pathsDialog_->show();
  serve([this] { return pathsDialog_ != nullptr; });
  return this;
}

void FileManager::terminate() {
  for (rt::CharString*& p : paths_) {
    p->free();
    p = nullptr;
  }
  startDir_->free();
  startDir_ = nullptr;
  for (Dialog* d : closing_) d->deleteLayer();
  closing_.clear();
  closeDialog(dirDialog_);
  closeDialog(chooser_);
  closeDialog(pathsDialog_);
  for (Dialog* d : closing_) d->deleteLayer();
  closing_.clear();
  rt::Object::terminate();
}
