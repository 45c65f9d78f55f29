/*
 * Takes requests to save, load, average, remove or name files and turns them into a path handed to
 * an operation of the client. A request stores its type, target and operation in members, finds
 * the path through a given name, a preset path, the file dialog or a layer chooser, and ends in
 * sendPath, where a string answered by the client is the error text and an empty lastMessage_
 * means success. The choosers run inside serve, a nested event loop that ends once the dialog's
 * member is nil. Closing a dialog therefore clears the member at once but leaves the deletion to
 * that loop. The directory of a file type is remembered in paths_ between requests, while the
 * option flags go back to their defaults in initialize.
 */
#include "app/file_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/busy_box.h"
#include "app/app.h"
#include "app/app_host.h"
#include "core/fs/native_path.h"
#include "core/fs/user_dirs.h"
#include "core/fs/volume_path.h"
#include "core/hooks.h"
#include "core/text/string_util.h"
#include "files/file_types.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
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
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/timer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"

// The quoted names are what callers perform at run time, with a colon for each argument:
// "save:for:using:name:" has four, and saveForUsingName takes four. sendPath relies on the same
// count when it decides how much a client's operation is given.
TS_CLASS(FileManager, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setup", setup),
         TS_OP("nFilesSelected", nFilesSelected), TS_OP("initialize", initialize), TS_OP("confirmOverwrite:", confirmOverwrite),
         TS_OP("confirmRemove:", confirmRemove), TS_OP("notify:", notify), TS_OP("verbose:", verbose),
         TS_OP("verifyFileType:", verifyFileType), TS_OP("verifySave:", verifySave), TS_OP("nextPath:", nextPath),
         TS_OP("setPathForType:to:", setPathForTypeTo), TS_OP("save:for:using:name:", saveForUsingName),
         TS_OP("save:for:saveSelector:doneSelector:name:", saveForSaveSelectorDoneSelectorName),
         TS_OP("load:for:using:name:", loadForUsingName),
         TS_OP("load:for:loadSelector:doneSelector:name:", loadForLoadSelectorDoneSelectorName),
         TS_OP("save:for:using:dfltName:dirs:", saveForUsing), TS_OP("load:for:using:dfltName:dirs:", loadForUsing),
         TS_OP("save:for:saveSelector:doneSelector:dfltName:dirs:", saveForSaveSelectorDoneSelector),
         TS_OP("load:for:loadSelector:doneSelector:dfltName:dirs:", loadForLoadSelectorDoneSelector),
         TS_OP("average:for:using:done:", averageForUsingDone), TS_OP("doFileOpsDialog", doFileOpsDialog),
         TS_OP("doPathsDialog", doPathsDialog), TS_OP("doSave", doSave), TS_OP("doLoad", doLoad),
         TS_OP("readDirectory", readDirectory), TS_OP("updateFiles", updateFiles), TS_OP("removeFiles", removeFiles),
         TS_OP("changeDirectory", changeDirectory), TS_OP("changeDirectoryTo:", changeDirectoryTo),
         TS_OP("currentPath", currentPath), TS_OP("doDirDialog", doDirDialog),
         TS_OP("createNewDirectory", createNewDirectory), TS_OP("saveLoadDialogDone", saveLoadDialogDone),
         TS_OP("fileOpsDialogDone", fileOpsDialogDone), TS_OP("dirDialogDone", dirDialogDone),
         TS_OP("pathsDialogDone", pathsDialogDone), TS_OP("currentDialogDone", currentDialogDone),
         TS_OP("closeDialogs", closeDialogs), TS_OP("setPathsTo:", setPathsTo),
         TS_FACTORY("maxFilenameChars", maxFilenameChars), TS_FACTORY("defaultName:", defaultNameOf),
         TS_OP("getPathForType:", getPathForType), TS_OP("getFileName:for:dfltName:", getFileNameForDfltName),
         TS_FACTORY("dfltFilenameFor:", dfltFilenameFor), TS_FACTORY("getFileTypeForPathSTR:", getFileTypeForPathSTR),
         TS_FACTORY("maxPathnameChars", maxPathnameChars));

namespace {

// The slot of paths_ that dir() and setDir() fall back to while type_ lies outside 0 to kTypes -
// 1.
constexpr int32_t kAnyType = 23;
// The volume test's code for a drive that does not answer.
constexpr int32_t kDriveNotReady = 1112;

using fdlg::dirPart;
using fdlg::exists;
using fdlg::isDirectory;
using fdlg::isReadableFile;
using fdlg::joinPath;
using fdlg::namePart;

// Resolves links, "." and ".." through realpath, which needs the path to exist. A missing or
// unreachable path gives an empty string, and callers test for that instead of an error code.
std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Nil and objects of another class both give an empty text, so callers need one test for "no
// name". The object stays with the caller.
std::string textOf(rt::Object* o) {
  return o && o->is<rt::CharString>() ? static_cast<rt::CharString*>(o)->str() : std::string();
}

// Makes a collection of new string objects for the dialogs. The caller owns both levels and gives
// them back with freeTexts.
rt::OrdCltn* texts(const std::vector<std::string>& v) {
  auto* c = rt::make<rt::OrdCltn>();
  for (const std::string& s : v) c->add(rt::make<rt::CharString>(s.c_str()));
  return c;
}

// The strings go first, because the collection that leads to them is gone after free.
void freeTexts(rt::OrdCltn* c) {
  c->freeContents();
  c->free();
}

// Asks for a line of text under a prompt; empty when the user leaves with Escape.
std::string askLine(const std::string& prompt) {
  // With nobody there to type, the empty answer is the same as Escape, which ends the loop in
  // createNewDirectory.
  if (modalBackground()) return std::string();
  MsgBox* box = MsgBox::newMessageSTR(nullptr, prompt.c_str());
  box->show();
  FNameEdit* field = FNameEdit::createMaxValueSize(nullptr, kMaxPathnameChars);
  field->editType(FNameEdit::kPlainName);
  edit_popped_up(field, pt_make(box->outsideLeft(), box->outsideTop() + box->outsideHeight() + 4));
  // Copied before the field is freed, since str() points into the field.
  std::string text = field->wasEscaped() ? std::string() : std::string(field->str());
  field->free();
  box->deleteLayer();
  return text;
}

// The file dialog's user when the program has set none: the toolkit-drawn dialog.
fdlg::FileDialogUser& drawnUser() {
  // Made at the first call and kept from then on, so its address is stable: run compares it with
  // the installed user to tell whether the drawn dialog would be the one to appear.
  static FileDialogLayer* layer = rt::make<FileDialogLayer>();
  return *layer;
}

}  // namespace

int32_t FileManager::maxFilenameChars() { return kMaxFilenameChars; }
int32_t FileManager::maxPathnameChars() { return kMaxPathnameChars; }

// ---- the file types

const char* FileManager::fileTypeStrOf(int32_t type) { return ftype::row(type).name; }
const char* FileManager::fileExtStrOf(int32_t type) { return ftype::row(type).ext; }
const char* FileManager::dfltFilenameFor(int32_t type) { return ftype::row(type).defaultName; }
const char* FileManager::loadTitleFor(int32_t type) { return ftype::row(type).loadTitle; }
const char* FileManager::saveTitleFor(int32_t type) { return ftype::row(type).saveTitle; }
// The unsigned parameter folds both bad ends into one test: -1 arrives as 4294967295, is not below
// kTypes, and goes to row as -1, like a type that is too large.
const char* FileManager::directoryLabelAt(uint32_t type) {
  return ftype::row(type < uint32_t(kTypes) ? int(type) : -1).dirLabel;
}
int32_t FileManager::getFileTypeForNameSTR(const char* name) const { return ftype::typeForName(name); }
int32_t FileManager::getFileTypeForPathSTR(const char* path) { return ftype::typeForPath(path); }
int32_t FileManager::isSameAsType(const char* name, int32_t type) { return ftype::hasExtension(name, type) ? 1 : 0; }
int32_t FileManager::isUnicodeAllowed(int32_t type) { return ftype::unicodeAllowed(type) ? 1 : 0; }

// Trims in place, so the text must be writable; callers with a std::string copy it into a buffer
// first. Nil is left alone.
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
  // Kept now, because u_user_dir below may make system calls that change errno before the log line
  // is written.
  const int err = errno;
  std::string data;
  if (!u_user_dir(UserDir::Data, &data, true)) data = "/";
  tb_printf("FileManager: the working directory cannot be read (%s); files start in %s\n", std::strerror(err),
            data.c_str());
  return data;
}

}  // namespace

// Each type gets a string object of its own, though the texts start out equal, so that one
// directory can change without the others and terminate can free them one by one. startDir_ stays
// apart as the value to return to.
FileManager::FileManager() {
  const std::string here = workingDirectory();
  startDir_ = rt::make<rt::CharString>(here.c_str());
  for (rt::CharString*& p : paths_) p = rt::make<rt::CharString>(here.c_str());
}

// Answers the manager's own string, not a copy: a later setPathForTypeTo rewrites its text in
// place, and the caller must not free it. A type out of range gives nil.
rt::CharString* FileManager::getPathForType(int32_t type) const {
  return type >= 0 && type < kTypes ? paths_[size_t(type)] : nullptr;
}

// Nil for d means the starting directory. A type out of range is not an error but addresses the
// whole table, so setPathForTypeTo(-1, nullptr) puts every type back to where the program started.
FileManager* FileManager::setPathForTypeTo(int32_t type, const char* d) {
  const char* text = d ? d : startDir_->str();
  if (type < 0 || type >= kTypes) {
    for (rt::CharString* p : paths_) p->assignSTR(text);
    return this;
  }
  paths_[size_t(type)]->assignSTR(text);
  // The Q-DAS header and values files are written together, so they keep one directory.
  constexpr int32_t kQDasHeader = 26, kQDasValues = 27;
  // Both directions are needed, as either file of the pair may be the one requested: setting type
  // 26 to "/m" also sets 27 to "/m", and the reverse. The other slot is written directly, without
  // a second call of this method.
  if (type == kQDasHeader) paths_[kQDasValues]->assignSTR(text);
  if (type == kQDasValues) paths_[kQDasHeader]->assignSTR(text);
  return this;
}

// An object that is not a string counts as nil, and so selects the starting directory.
FileManager* FileManager::setPathForTypeToObject(int32_t type, rt::Object* d) {
  return setPathForTypeTo(type, d && d->is<rt::CharString>() ? static_cast<rt::CharString*>(d)->str() : nullptr);
}

// Moves types 1 to kTypes - 1 to one directory, as the directory dialog does after a change. Slot
// 0 is outside the loop. Unlike setPathForTypeTo, this has no nil case, so d must be a real text.
FileManager* FileManager::setPathsTo(const char* d) {
  paths_[ftype::kConfig]->assignSTR(startDir_->str());
  for (int32_t t = 1; t < kTypes; ++t) paths_[size_t(t)]->assignSTR(d);
  return this;
}

std::string FileManager::pathForType(int32_t type) const {
  rt::CharString* p = getPathForType(type);
  return p ? p->str() : std::string();
}

// Follows the current request's type, so type_ must be set before dir(), setDir() or absoluteDir()
// is used for a request.
std::string FileManager::dir() const { return pathForType(type_ >= 0 && type_ < kTypes ? type_ : kAnyType); }
void FileManager::setDir(const std::string& d) {
  setPathForTypeTo(type_ >= 0 && type_ < kTypes ? type_ : kAnyType, d.c_str());
}

// An empty directory is read as ".". When the remembered directory no longer exists, the working
// directory takes its place; the result is empty if that cannot be resolved either.
std::string FileManager::absoluteDir() {
  std::string d = canonical(dir().empty() ? "." : dir());
  return d.empty() ? canonical(".") : d;
}

// ---- error texts and path tests

rt::CharString* FileManager::errorMsg(int32_t err) {
  // Texts of the manager's own for the common errors; the first row with the code wins. The string
  // answered is new and belongs to the caller, which is why the uses here wrap it in rt::Owned.
  // kDriveNotReady has to be in this table because it is the volume test's code and not an errno
  // value.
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
  // Codes without a row take the system's text, with the same leading and trailing blanks as the
  // rows, so that it fits the messages it is put into.
  const std::string text = " " + std::string(std::strerror(err)) + ". ";
  return rt::make<rt::CharString>(text.c_str());
}

// Nil means that the file could be opened with these flags; otherwise the answer is a new string
// with the reason, which the caller frees. A path that u_native_path refuses is reported as one
// that does not exist.
rt::CharString* FileManager::testFileSTRFor(const char* path, int32_t flags) {
  char native[kNativePathMax];
  if (!u_native_path(path, native, sizeof native)) return errorMsg(ENOENT);
  // Tested, never made or cut: creating and truncating flags do not reach the open.
  const int fd = ::open(native, (flags & ~(O_CREAT | O_TRUNC)) | O_CLOEXEC);
  if (fd < 0) return errorMsg(errno);
  ::close(fd);
  return nullptr;
}

// Nil means that the path is a directory; otherwise the caller gets a new string to free. The
// volume is asked first, so that its own code, such as a drive that is not ready, is told instead
// of the plain stat error.
rt::CharString* FileManager::testPathSTR(const char* path) {
  if (!path) path = "";
  if (const int code = u_check_volume(path)) return errorMsg(code);
  struct stat st;
  if (::stat(path, &st) != 0) return errorMsg(errno);
  if (!S_ISDIR(st.st_mode)) {
    // PATH_MAX covers the path and the 40 more the words around it; snprintf cuts a longer path
    // instead of running over.
    char text[PATH_MAX + 40];
    std::snprintf(text, sizeof text, " %s is not a directory. ", path);
    return rt::make<rt::CharString>(text);
  }
  return nullptr;
}

// True when the first slash is also the last one and ends the text. "/" and "C:/" pass; "/home"
// fails because text follows the slash, and "/home/" because it has two.
int32_t FileManager::isRootDir(const char* path) {
  if (!path) return 0;
  const char* first = std::strchr(path, '/');
  return first && first == std::strrchr(path, '/') && first[1] == '\0' ? 1 : 0;
}


const char* FileManager::defaultNameOf(const rt::Class*, int32_t type) { return defaultName(type); }

// ---- the request's options

FileManager* FileManager::setup() {
  // An open dialog is closed through its own done method, which ends in initialize, so both ways
  // leave the options at their defaults.
  lastMessage_.clear();
  if (chooser_ || pathsDialog_) return currentDialogDone();
  return initialize();
}

FileManager* FileManager::initialize() {
  // Questions and messages are on by default, and recognition of files by their content is off.
  // op_ and done_ are cleared so that no operation of a finished request can be performed again;
  // type_, target_, accessMode_ and next_ keep their values.
  confirm_ = confirmRemove_ = notify_ = verbose_ = verifySave_ = 1;
  verifyFileType_ = 0;
  op_ = {};
  done_ = {};
  return this;
}

FileManager* FileManager::confirmOverwrite(int32_t flag) {
  confirm_ = flag;
  return this;
}
FileManager* FileManager::confirmRemove(int32_t flag) {
  confirmRemove_ = flag;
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
FileManager* FileManager::verifyFileType(int32_t flag) {
  verifyFileType_ = flag;
  return this;
}
FileManager* FileManager::verifySave(int32_t flag) {
  verifySave_ = flag;
  return this;
}
// The path stays in force for later requests that would open a dialog, since they read it without
// clearing it. Nil or an empty text brings the dialogs back.
FileManager* FileManager::nextPath(const char* path) {
  next_ = path ? path : "";
  return this;
}

// The application the request is for: the object itself or the one it belongs to.
App* FileManager::requestApp() const {
  rt::Object* o = target_;
  if (o && !o->isKindOf(App::staticClass()) && o->respondsTo(rt::sel<"masterModel">))
    o = o->perform(rt::sel<"masterModel">).obj();
  return o && o->isKindOf(App::staticClass()) ? static_cast<App*>(o) : nullptr;
}

// status_ takes the text even when the request belongs to no application and there is no message
// area to write to.
void FileManager::report(const std::string& text) {
  status_ = text;
  if (App* app = requestApp()) app_host().messageArea(app, text.c_str());
}

void FileManager::failure(const std::string& text) {
  // The message line says what became of the load or save it announced, not that it goes on.
  report(text);
  Dialog::confirmErrorSTR(nullptr, text.c_str());
}


void FileManager::showProgress(const char* verb, const std::string& name, const char* direction) {
  // Takes down a box left from the file before without waiting, so that progress_ holds one box at
  // a time.
  endProgress(false);
  char text[3 * PATH_MAX];
  std::snprintf(text, sizeof text, " %s%s file \n     %s \n %s directory \n     %s ", verb, fileTypeStrOf(type_),
                name.c_str(), direction, currentPath_.c_str());
  report(text);
  progress_ = show_busy_box(text);
  // Without a box there is no timer either, and endProgress then has nothing to wait for.
  if (progress_) progressTimer_ = Timer::create(nullptr);
}

void FileManager::endProgress(bool wait) {
  // The box stays up a second at least, so that it can be read.
  if (progressTimer_) {
    // Success passes true and lets the second run out. Failures pass false, so that the error
    // message comes at once.
    if (wait && progress_) progressTimer_->waitUntil(1.0f);
    progressTimer_->free();
    progressTimer_ = nullptr;
  }
  remove_busy_box(progress_);
}

// Writes the message line first, so the text is not lost in the background, where no box is shown.
void FileManager::showBriefly(const char* text) {
  report(text);
  if (modalBackground()) return;
  MsgBox* box = MsgBox::newMessageSTR(nullptr, text);
  box->showFor(0.3f);
  box->deleteLayer();
}

// Builds the common failure text, for example " Unable to save X file", the name, "to directory",
// the directory and then the reason, on separate lines. X comes from type_, so it must be called
// while type_ still belongs to the request.
std::string FileManager::unableText(bool save, const std::string& name, const std::string& where,
                                    const std::string& reason) const {
  char text[3 * PATH_MAX];
  std::snprintf(text, sizeof text, " Unable to %s %s file \n     %s \n %s directory \n     %s \n%s",
                save ? "save " : "load ", fileTypeStrOf(type_), name.c_str(), save ? "to" : "from", where.c_str(),
                reason.c_str());
  return text;
}

// Hands the path to the client's operation and leaves the outcome in lastMessage_, empty for
// success. Without a target or operation nothing is sent and lastMessage_ stays empty, which
// callers take as success. chosenForm asks for the type picked in the file dialog instead of the
// request's own.
void FileManager::sendPath(const std::string& path, bool chosenForm) {
  lastPath_ = path;
  lastMessage_.clear();
  if (!target_ || !op_) return;
  // What the file dialog's chosen type brings after the path: the data formats their sag grid
  // width, the Zernike sheets their vector letter, the fiducial files the type alone.
  int32_t extra = 0, second = 0;
  if (chosenForm) switch (chosenType_) {
      case 2: case 15: case 16: case 17: case 18: case 20: extra = 2, second = sagWidth_; break;
      case 4: case 19: extra = 2, second = osloVector_; break;
      case 7: case 37: extra = 1; break;
      default: break;
    }
  // An operation takes as many as it names: the path alone, or the form, where the form has
  // less filled out with the request's own type and no width or letter.
  const int32_t type = extra ? chosenType_ : type_;
  // A chosen type 7 has extra 1 and goes out as 7 with -1. A chosen type 4 has extra 2 and goes
  // out as 4 with osloVector_. A chosen type 3 has extra 0, so type_ goes out with -1.
  if (extra < 2) second = -1;
  // The path goes as a string object, the form every client's save and load operation takes;
  // it lives for the call only.
  auto* p = rt::make<rt::CharString>(path.c_str());
  const rt::Value sent(static_cast<rt::Object*>(p));
  const unsigned takes = rt::colons(op_.name());
  rt::Value answer = takes >= 3   ? target_->perform(op_, sent, type, second)
                     : takes == 2 ? target_->perform(op_, sent, type)
                                  : target_->perform(op_, sent);
  // An operation may answer the very string it was sent. That is no error text, and freeing it
  // here as well as below would free it twice. A different string is the client's message, which
  // is copied and freed here.
  if (auto* m = answer.as<rt::CharString>(); m && m != p) {
    lastMessage_ = m->str();
    m->free();
  }
  p->free();
}

// ---- requests

namespace {

// A name typed or picked in a chooser names a file of the chooser's directory, never another place.
bool plainName(const std::string& name) {
  // "a.dat" passes; "../a.dat" fails for its slash, and "." and ".." are refused by name because
  // they hold none. joinPath with a name that passed stays inside the directory.
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

// Serves the requests that bring their file name and need no chooser. An empty name takes the
// type's default. Answers 1 when the file went through and 0 otherwise, with the reason in
// lastMessage_ if the client or the name check gave one.
int32_t FileManager::named(int32_t type, rt::Object* target, rt::Sel op, rt::Object* name, bool save) {
  // Must come before the members below are set: closing performs the done operation on the target
  // of the request that opened the dialog.
  if (chooser_ || pathsDialog_) currentDialogDone();
  ++calls_;
  lastType_ = type_ = type;
  target_ = target;
  op_ = op;
  // Makes ownChooser false, so that doSave and doLoad use the fileName_ and filePath_ set here and
  // do not look for a pick in a chooser.
  viaDialog_ = 0;
  lastMessage_.clear();
  fileName_ = textOf(name);
  if (fileName_.empty()) fileName_ = defaultName(type);
  // Saving type kApp goes to the starting directory whatever directory is remembered for it;
  // loading it uses the remembered one.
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
  // The options hold for this one request, so a caller sets them again before the next.
  initialize();
  return ok;
}

int32_t FileManager::saveForUsingName(int32_t type, rt::Object* target, rt::Sel op, rt::Object* name) {
  return named(type, target, op, name, true);
}
// The done selector is accepted but not performed. The work is finished when the call returns, and
// the outcome is its result.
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

// The common way of requests that let the user choose. A preset path goes straight to the client,
// otherwise the startup setting decides between the file dialog and the layer chooser. The answer
// is 1 for success and 0 for a cancel or a failure.
int32_t FileManager::run(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, bool save,
                         int32_t dirs) {
  if (chooser_ || pathsDialog_) {
    // A new request closes the open chooser first; its client still hears its done operation.
    const rt::Sel done = done_;
    done_ = {};
    currentDialogDone();
    done_ = done;
  }
  ++calls_;
  lastType_ = type_ = type;
  target_ = target;
  op_ = op;
  lastMessage_.clear();
  // 1 makes the later access test open the file for writing and 0 for reading; the file operations
  // dialog uses 2 for both.
  accessMode_ = save ? 1 : 0;
  viaDialog_ = 1;
  std::string name = textOf(dflt);
  // A default given with its directory starts the chooser there the first time.
  if (std::string d = dirPart(name); !d.empty() && dir().empty() && isDirectory(d)) setDir(d);
  if (name.empty()) name = defaultName(type);
  currentPath_ = save && type == ftype::kApp ? std::string(startDir_->str()) : absoluteDir();
  // One file is assumed until the file dialog reports how many were picked.
  selected_ = 1;
  if (!next_.empty()) {
    // A path given beforehand (scripts, remote control) is taken as it is.
    sendPath(next_, false);
    return lastMessage_.empty() ? 1 : 0;
  }
  if (!startupSettings.useWindowsDialogs) return runChooser(save, name, dirs);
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
    // With "/d" as the current directory, "/d/a.scr" becomes "a.scr", while "/e/a.scr" keeps its
    // whole path. When the folder does not exist, the bare name is kept.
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
  // There is no chooser to hide here, so own is false. The files are loaded in order, and the
  // first failure ends the request with 0, although the files before it have already reached the
  // client.
  return aside(false, [this, &paths] {
    for (const std::string& p : paths) {
      // loadOne names currentPath_ in its messages, and each picked path sets it from its own
      // folder.
      currentPath_ = dirPart(p);
      if (!loadOne(namePart(p), p)) return 0;
      // A user who aborted after a good file keeps what was loaded so far.
      if (userAbortFlag) break;
    }
    return 1;
  });
}

// Appends the picked paths and answers true when the user confirmed; a cancel leaves paths as it
// was. dflt is used for a save and openName for a load.
bool FileManager::runFileDialog(int32_t type, bool save, const std::string& dflt, std::vector<std::string>& paths,
                                const std::string& openName) {
  if (!fdlg::fileDialogUser()) fdlg::setFileDialogUser(&drawnUser());
  fdlg::Record r;
  fdlg::win_file_dialog_init_w(r);
  r.fileType = uint32_t(type);
  r.initialDir = absoluteDir();
  r.fileBuf = save ? namePart(dflt) : openName;
  auto tooMany = [](int selected, int limit) {
    Dialog::confirmErrorSprintf(nullptr, " %d files selected. At most %d are allowed. ", selected, limit);
  };
  int ok = save ? fdlg::win_file_dialog_save_w(r) : fdlg::win_file_dialog_open_w(r, tooMany);
  // Copied out before the record is freed. sendPath reads them when the save is sent, to tell the
  // client which format was picked.
  chosenType_ = r.chosenType;
  sagWidth_ = r.sagWidth;
  osloVector_ = r.osloVector;
  if (ok) {
    // With one name fileBuf is the whole path. With several it is their common folder, and the
    // names are in fileNames: "/d" with "a" and "b" gives "/d/a" and "/d/b".
    if (r.nameCount == 1)
      paths.push_back(r.fileBuf);
    else
      for (const std::string& n : r.fileNames) paths.push_back(joinPath(r.fileBuf, n));
  }
  // Reached after a cancel too, so the record is given back either way.
  fdlg::win_file_dialog_free_w(r);
  return ok != 0;
}

// Opens the layer chooser and stays inside serve until it is closed. The pushBusy below is matched
// by a popBusy on each way out, before the loop starts, so the chooser is not used in the busy
// state.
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
  chooserDone_ = 0;
  app_host().pushBusy();
  ChooseDialog* d = save ? static_cast<ChooseDialog*>(SaveDialog::newFromAddDirs(this, dirs))
                         : static_cast<ChooseDialog*>(LoadDialog::newFromAddDirs(this, dirs));
  // Set before readDirectory is called, because that reads the name line of chooser_ for a
  // template.
  chooser_ = d;
  if (!save) {
    // A load chooser starts with the type's extension as its template: an extension ".dat" gives
    // "*.dat".
    const std::string pattern = std::string("*") + fileExtStrOf(type_);
    d->assignSTR(pattern.c_str());
  }
  if (rt::Owned<rt::CharString> why(readDirectory()); why) {
    if (notify_ == 1) failure(why->str());
    // The chooser has not been shown and no event runs inside it, so it is deleted directly
    // instead of through closing_.
    chooser_ = nullptr;
    d->deleteLayer();
    app_host().popBusy();
    return 0;
  }
  d->titleSTR(save ? saveTitleFor(type_) : loadTitleFor(type_));
  d->format();
  giveItems(d, fileItems_);
  // A name line that holds a pattern keeps it; otherwise a save starts with the default name.
  if (save && d->editType() != FNameEdit::kPattern) d->assignSTR(fileName_.c_str());
  if (saveLoadOrigin_ != kNoOrigin)
    d->outsideOrigin(PT(saveLoadOrigin_));
  else
    d->outsideCenter(desktopCenter());
  // While its chooser is open the manager hears when its client goes away.
  if (target_ && target_ != this) {
    // From here updateBecause learns that the client is going. dependent_ records the
    // registration, so that forgetClient undoes it once.
    target_->addDependent(this);
    dependent_ = true;
  }
  d->mustDo(1);
  d->show();
  // The directory dialog comes back with the chooser if it was still open when the last one
  // closed.
  if (dirs == 1 && dirDialogWanted_ == 1) doDirDialog();
  app_host().popBusy();
  serve([this] { return chooser_ != nullptr; });
  // 1 if at least one save or load succeeded while the chooser was open, however it was closed;
  // aside sets it.
  return chooserDone_;
}

// Reads and hands out events until open() answers false. The condition looks at a dialog member,
// so a done method ends the loop by clearing that member, even from deep inside an event.
void FileManager::serve(const std::function<bool()>& open) {
  while (open()) {
    const uint32_t type = modalRead();
    // The upper dialog comes first: the paths dialog, then the directory dialog, then the chooser.
    // Keys go to it alone.
    Dialog* top = pathsDialog_ ? static_cast<Dialog*>(pathsDialog_)
                  : dirDialog_ ? static_cast<Dialog*>(dirDialog_)
                               : static_cast<Dialog*>(chooser_);
    if (top) {
      if (type == kEvKeyboard)
        top->keyboardEvent();
      else if (type == kEvLeftButtonDown || type == kEvMiddleButtonDown || type == kEvRightButtonDown)
        if (!top->processEvent() && chooser_ && top != chooser_) chooser_->processEvent();
    }
    // By now the event has returned from the dialog's own methods. Deleting earlier would free a
    // dialog whose button is still being handled.
    for (Dialog* d : closing_) d->deleteLayer();
    closing_.clear();
  }
}

// Works on the member itself: clearing it tells serve and the other methods that the dialog is
// closed, while the object lives on in closing_ until it can be deleted. A second call finds nil
// and does nothing.
template <class D>
void FileManager::closeDialog(D*& d) {
  if (!d) return;
  d->erase();
  closing_.push_back(d);
  d = nullptr;
}

// Accepts nil, so callers need not know which dialogs are open. The collection and its strings are
// freed as soon as theItems returns, so a dialog must not hold on to them.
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

// ---- saving and loading

bool FileManager::ownChooser() const { return viaDialog_ == 1 && !startupSettings.useWindowsDialogs; }

// Takes the chooser's pick into fileName_ and filePath_. No pick gives an empty text and a silent
// false; a selection of several names is a collection, for which textOf is empty too.
bool FileManager::takePick(bool save) {
  if (!chooser_) return false;
  fileName_ = textOf(chooser_->itemsSelected());
  if (fileName_.empty()) return false;
  if (!plainName(fileName_)) {
    failure(unableText(save, fileName_, currentPath_, " A file name holds no directory. "));
    return false;
  }
  filePath_ = joinPath(currentPath_, fileName_);
  return true;
}

// Runs the work in the busy state and, when the request comes from its own chooser, with the
// choosers out of the way. work must return normally, since the steps after it bring back the
// choosers and the busy count.
int32_t FileManager::aside(bool own, const std::function<int32_t()>& work) {
  app_host().pushBusy();
  if (own) hideChoosers();
  const int32_t ok = work();
  // Shows what the members still hold, so a chooser closed during the work stays closed.
  if (own) showChoosers();
  endProgress(false);
  app_host().popBusy();
  // Remembers the success for runChooser, which answers it after the chooser has closed, perhaps
  // many events later.
  if (ok && own) chooserDone_ = 1;
  return ok;
}

// Asked again before a file is touched, because the directory may have gone since the chooser
// listed it.
bool FileManager::directoryOpens() {
  rt::Owned<rt::CharString> why(testPathSTR(currentPath_.c_str()));
  if (!why) return true;
  if (notify_ == 1) {
    char text[2 * PATH_MAX];
    std::snprintf(text, sizeof text, " Unable to open directory %s \n%s", currentPath_.c_str(), why->str());
    failure(text);
  }
  return false;
}

// Also performed by name. With the manager's own chooser open, the file is the one picked there;
// otherwise the caller must have set fileName_, filePath_ and currentPath_ beforehand.
int32_t FileManager::doSave() {
  const bool own = ownChooser();
  if (own && !takePick(true)) return 0;
  return aside(own, [this, own] { return saveOne(own); });
}

int32_t FileManager::saveOne(bool own) {
  const std::string& name = fileName_;
  const std::string& where = currentPath_;
  // A copy, unlike the two references above it: the directory remembered after the client's
  // operation is then that of the file sent, even if filePath_ has changed meanwhile.
  const std::string path = filePath_;
  if (own && !directoryOpens()) return 0;
  struct stat st;
  // Taken before the client writes, since afterwards the file exists in either case. It decides
  // below whether the chooser's list needs a new entry.
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed) {
    if (S_ISDIR(st.st_mode)) {
      failure(unableText(true, name, where, " A directory with that name already exists. "));
      return 0;
    }
    // The file dialog has asked about an existing file already.
    if (!startupSettings.useWindowsDialogs) {
      // With verifySave_ at 1 a save tries the existing file for writing, so a protected file is
      // refused before the overwrite question. With it off, the file needs to be readable only.
      const int32_t flags = verifySave_ == 1 ? (accessMode_ == 1 ? O_WRONLY : accessMode_ == 2 ? O_RDWR : O_RDONLY)
                                             : O_RDONLY;
      if (rt::Owned<rt::CharString> why(testFileSTRFor(path.c_str(), flags)); why) {
        if (notify_ == 1) failure(unableText(true, name, where, why->str()));
        return 0;
      }
      if (confirm_ == 1) {
        char when[64] = "";
        const time_t t = st.st_mtime;
        // ctime_r ends its text with a newline, which would break the message; if it fails, the
        // text stays empty.
        if (ctime_r(&t, when)) when[std::strcspn(when, "\n")] = '\0';
        if (!Dialog::decideWarningSprintf(nullptr,
                                          " The file \n     %s \n exists in directory \n     %s \n Creation date is "
                                          "\n     %s \n Do you want to overwrite this file ? ",
                                          name.c_str(), where.c_str(), when)) {
          if (verbose_ == 1) showBriefly(" Save cancelled ");
          status_ = " Save cancelled ";
          return 0;
        }
      }
    }
  }
  if (verbose_ == 1) showProgress("Saving ", name, "to");
  // Through the file dialog the filter the user picked says which format the client writes.
  sendPath(path, viaDialog_ == 1 && startupSettings.useWindowsDialogs);
  // The progress box goes first, so that it does not stand beside the error. status_ takes the
  // full text afterwards, which covers the case where notify_ is off and failure is not called.
  if (!lastMessage_.empty()) {
    endProgress(false);
    if (notify_ == 1) failure(unableText(true, name, where, lastMessage_));
    status_ = unableText(true, name, where, lastMessage_);
    return 0;
  }
  // The folder picked in the file dialog becomes the type's directory for the next request. Type
  // kConfig is left out.
  if (viaDialog_ == 1 && startupSettings.useWindowsDialogs && type_ != ftype::kConfig) setDir(dirPart(path));
  // A file that was overwritten is in the list already; a new one needs a fresh reading.
  if (own && !existed) updateFiles();
  endProgress(true);
  if (verbose_ == 1) showBriefly(" Save complete ");
  return 1;
}

// Tests that the file opens before the client sees the path. name and path may be fileName_ and
// filePath_ themselves, as doLoad passes them, in which case the assignments change nothing. The
// reason for a failure stays in lastMessage_.
int32_t FileManager::loadOne(const std::string& name, const std::string& path) {
  const std::string& where = currentPath_;
  fileName_ = name;
  filePath_ = path;
  if (ownChooser() && !directoryOpens()) return 0;
  const int32_t flags = accessMode_ == 1 ? O_WRONLY : accessMode_ == 2 ? O_RDWR : O_RDONLY;
  if (rt::Owned<rt::CharString> why(testFileSTRFor(path.c_str(), flags)); why) {
    lastMessage_ = why->str();
    if (notify_ == 1) failure(unableText(false, name, where, why->str()));
    status_ = unableText(false, name, where, why->str());
    return 0;
  }
  if (verbose_ == 1) showProgress("Loading ", name, "from");
  // A load sends the request's own type, whatever type the file dialog reported.
  sendPath(path, false);
  if (!lastMessage_.empty()) {
    endProgress(false);
    if (notify_ == 1) failure(unableText(false, name, where, lastMessage_));
    status_ = unableText(false, name, where, lastMessage_);
    return 0;
  }
  if (startupSettings.useWindowsDialogs && type_ != ftype::kConfig && viaDialog_ == 1) setDir(dirPart(path));
  endProgress(true);
  if (verbose_ == 1) showBriefly(" Load complete ");
  return 1;
}

int32_t FileManager::doLoad() {
  const bool own = ownChooser();
  if (own && !takePick(false)) return 0;
  return aside(own, [this] { return loadOne(fileName_, filePath_); });
}

// ---- the directory's entries

namespace {

// Dictionary order: letters and digits only, case-blind; the name that runs out first comes
// first. Names equal so keep the order of their bytes, so that a listing is always the same.
int dictionaryCompare(const std::string& a, const std::string& b) {
  // Digits are compared one at a time and not as numbers: in "a-10" and "a9" the dash is skipped
  // and '1' comes before '9', so "a-10" is first.
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && !std::isalnum(static_cast<unsigned char>(a[i]))) ++i;
    while (j < b.size() && !std::isalnum(static_cast<unsigned char>(b[j]))) ++j;
    // The name that has run out counts 0 and the other 1: "ab" against "abc" gives 0 - 1 = -1, and
    // two names ending together give 0.
    if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
    // The cast to unsigned char is needed because a byte above 127 may be negative as a char,
    // which tolower does not allow.
    const int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[j]));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i, ++j;
  }
}

void dictionarySort(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
    const int c = dictionaryCompare(a, b);
    // "a.dat" and "A.dat" compare as 0, so their bytes decide and 'A' comes before 'a'.
    return c != 0 ? c < 0 : a < b;
  });
}

}  // namespace

// Fills fileItems_ and dirItems_ from currentPath_. Nil means success; otherwise the answer is a
// new text for the caller to free and both lists are empty, so a caller that goes back to another
// directory has to read again.
rt::CharString* FileManager::readDirectory() {
  fileItems_.clear();
  dirItems_.clear();
  const std::string& here = currentPath_;
  int err = u_check_volume(here.c_str());
  DIR* d = err ? nullptr : ::opendir(here.c_str());
  // Read straight after opendir, before another call can change errno.
  if (!err && !d) err = errno;
  if (err) {
    rt::Owned<rt::CharString> why(errorMsg(err));
    char text[2 * PATH_MAX];
    std::snprintf(text, sizeof text, " Unable to open directory %s \n%s", here.c_str(), why->str());
    return rt::make<rt::CharString>(text);
  }
  // The load and file operations choosers narrow the files by the template in their name line.
  const bool templated = chooser_ && chooser_->editType() == FNameEdit::kPattern && chooser_->editor() &&
                         *chooser_->editor()->valueAsStr();
  const bool root = isRootDir(here.c_str()) != 0;
  // Belongs to d and is closed with it by closedir. The calls below use it to reach entries by
  // their bare names.
  const int fd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "..") {
      // The root has no directory above it, so it offers no way up.
      if (!root) dirItems_.push_back(name);
      continue;
    }
    // Drops hidden names and the "." entry; ".." has been dealt with above.
    if (name[0] == '.') continue;
    bool isDir = e->d_type == DT_DIR, isFile = e->d_type == DT_REG;
    // Links and file systems that do not report a type end up here. fstatat follows links, so a
    // link to a directory is listed among the directories.
    if (!isDir && !isFile) {
      struct stat st;
      if (::fstatat(fd, e->d_name, &st, 0) != 0) {
        // ENOENT is a link to nothing or an entry removed since it was read, and is passed over in
        // silence. Other errors are told when diagnostics are on.
        if (errno != ENOENT && startupSettings.diagnosticsEnabled) {
          rt::Owned<rt::CharString> why(errorMsg(errno));
          failure(unableText(false, name, here, why->str()));
        }
        continue;
      }
      isDir = S_ISDIR(st.st_mode);
      // What is not a directory counts as a file here, devices and pipes included.
      isFile = !isDir;
    }
    if (isDir) {
      dirItems_.push_back(name);
      continue;
    }
    bool take;
    // A template in the name line comes before the type, so the user can list files of other kinds
    // by typing one.
    if (templated) {
      take = chooser_->isMatch(name.c_str()) != 0;
    } else if (type_ == ftype::kAnyFile) {
      take = true;
    } else if (verifyFileType_ == 1) {
      // Recognition reads the first bytes only: read-only, whatever the request writes.
      const int f = ::openat(fd, e->d_name, O_RDONLY | O_CLOEXEC);
      if (f < 0) {
        // Saved before errorMsg and the dialog can change errno.
        const int why = errno;
        if (notify_ == 1) {
          rt::Owned<rt::CharString> text(errorMsg(why));
          char box[3 * PATH_MAX];
          std::snprintf(box, sizeof box, " Unable to %s %s file \n     %s \n %s directory \n     %s \n%s", "open",
                        fileTypeStrOf(type_), name.c_str(), "in", here.c_str(), text->str());
          failure(box);
        }
        continue;
      }
      // Needs f still open, so the descriptor is closed after the type is known.
      take = ftype::typeForFd(f) == type_;
      ::close(f);
    } else {
      take = isSameAsType(name.c_str(), type_) != 0;
    }
    if (take) fileItems_.push_back(name);
  }
  ::closedir(d);
  dictionarySort(fileItems_);
  dictionarySort(dirItems_);
  return nullptr;
}

// Reads the directory again and refreshes the chooser's files. The directory dialog's list on
// screen is not touched.
int32_t FileManager::updateFiles() {
  if (rt::Owned<rt::CharString> why(readDirectory()); why) {
    if (notify_ == 1) failure(why->str());
    return 0;
  }
  giveItems(chooser_, fileItems_);
  return 1;
}

// Removes the files picked in the chooser and answers how many went. One that cannot be removed,
// or that the user keeps, does not stop the others.
int32_t FileManager::removeFiles() {
  if (!chooser_) return 0;
  std::vector<std::string> names;
  rt::Object* picked = chooser_->itemsSelected();
  // A single pick comes as a string and several as a collection. The names are copied out before
  // the collection is freed with its strings.
  if (picked && picked->is<rt::CharString>()) {
    names.emplace_back(static_cast<rt::CharString*>(picked)->str());
  } else if (picked && picked->is<rt::OrdCltn>()) {
    auto* c = static_cast<rt::OrdCltn*>(picked);
    for (uint32_t i = 0; i < c->size(); ++i) names.push_back(textOf(c->at(int(i))));
    freeTexts(c);
  }
  if (names.empty()) return 0;
  app_host().pushBusy();
  const std::string here = currentPath_;
  MsgBox* removing = nullptr;
  Timer* since = nullptr;
  int32_t removed = 0;
  auto takeDown = [&] {
    // The timer is cleared as well as freed, so that this can be called again for the next file
    // and after the loop.
    remove_busy_box(removing);
    if (since) since->free();
    since = nullptr;
  };
  for (const std::string& name : names) {
    const std::string path = joinPath(here, name);
    struct stat st;
    // lstat looks at a link itself, as unlink does: removing a link leaves the file it points to.
    if (!plainName(name) || ::lstat(path.c_str(), &st) != 0) continue;
    char text[3 * PATH_MAX];
    // unlink asks for write permission on the directory and not on the file, so without this test
    // a write-protected file would be removed.
    if ((st.st_mode & S_IWUSR) == 0) {
      // A protected file is said, also when nobody is asked about the removals.
      if (verbose_ == 1 || notify_ == 1) {
        std::snprintf(text, sizeof text, " Unable to %s %s file \n     %s \n %s directory \n     %s \n%s", "remove", "",
                      name.c_str(), "from", here.c_str(), " Protected file. ");
        failure(text);
      }
      continue;
    }
    // Question and progress box both depend on verbose_. With verbose_ at 0 the files go without a
    // question, even if confirmRemove_ is 1.
    if (verbose_ == 1) {
      if (confirmRemove_ == 1 &&
          !Dialog::decideWarningSprintf(nullptr,
                                        " Are you sure you want to %s file \n     %s \n %s directory \n     %s ? ",
                                        "remove", name.c_str(), "from", here.c_str()))
        continue;
      std::snprintf(text, sizeof text, " %s%s file \n     %s \n %s directory \n     %s ", "Removing", "", name.c_str(),
                    "from", here.c_str());
      takeDown();
      report(text);
      removing = show_busy_box(text);
      if (removing) since = Timer::create(nullptr);
    }
    if (::unlink(path.c_str()) != 0) {
      // Kept before takeDown, whose calls may change errno.
      const int err = errno;
      takeDown();
      if (notify_ == 1) {
        rt::Owned<rt::CharString> why(errorMsg(err));
        std::snprintf(text, sizeof text, " Unable to %s %s file \n     %s \n %s directory \n     %s \n%s", "remove", "",
                      name.c_str(), "from", here.c_str(), why->str());
        failure(text);
      }
      continue;
    }
    ++removed;
  }
  // One reading after the loop serves the whole selection.
  if (removed) updateFiles();
  if (since) since->waitUntil(1.0f);
  takeDown();
  app_host().popBusy();
  return removed;
}

// ---- moving between directories

int32_t FileManager::changeDirectoryTo(rt::Object* entry) {
  // Moves one step, up for ".." or down into a named entry, and answers 1 if the new directory can
  // be read. Other names with a slash are refused, so a step cannot skip levels.
  const std::string name = textOf(entry);
  if (name.empty() || (name != ".." && !plainName(name))) return 0;
  app_host().pushBusy();
  const std::string before = currentPath_;
  if (name == "..") {
    // Up: cut at the last separator, keeping the root's own.
    const size_t cut = currentPath_.find_last_of('/');
    // "/home/a" is cut to "/home". "/home" has its separator at 0 and is cut to length 1, which
    // leaves "/" and not an empty path.
    if (cut != std::string::npos) currentPath_.resize(cut == 0 ? 1 : cut);
  } else {
    // The root already ends in a slash, so "/" and "usr" give "/usr" and not "//usr".
    if (currentPath_.empty() || currentPath_.back() != '/') currentPath_ += '/';
    currentPath_ += name;
  }
  int32_t ok = 0;
  if (rt::Owned<rt::CharString> why(readDirectory()); why) {
    if (notify_ == 1) failure(why->str());
    currentPath_ = before;
    // The failed reading emptied both lists, so the old directory is read again to fill them for
    // the dialogs.
    if (rt::Owned<rt::CharString> again(readDirectory()); again && notify_ == 1) failure(again->str());
  } else {
    // After a successful step the remembered directories follow, so later requests start there
    // too.
    setPathsTo(currentPath_.c_str());
    ok = 1;
  }
  if (dirDialog_) {
    dirDialog_->assignSTR(currentPath_.c_str());
    giveItems(dirDialog_, dirItems_);
  }
  giveItems(chooser_, fileItems_);
  app_host().popBusy();
  return ok;
}

// Goes to the path typed in the directory dialog. In contrast to changeDirectoryTo, a failure is
// told whatever notify_ says.
int32_t FileManager::changeDirectory() {
  if (!dirDialog_) return 0;
  rt::Object* typed = dirDialog_->itemsSelected();
  std::string text = textOf(typed);
  // The object answered here is freed once its text has been copied.
  if (typed) typed->free();
  // patchPathSTR changes the text in place and needs a terminated, writable buffer.
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  patchPathSTR(buf.data());
  text = buf.data();
  // A path typed without its root is taken from the directory shown.
  if (!text.empty() && text[0] != '/') text = joinPath(currentPath_, text);
  // A path that cannot be resolved keeps its typed form, so that testPathSTR below finds the
  // reason.
  if (const std::string c = canonical(text); !c.empty()) text = c;
  app_host().pushBusy();
  int32_t ok = 0;
  if (rt::Owned<rt::CharString> why(testPathSTR(text.c_str())); why) {
    failure(why->str());
    dirDialog_->assignSTR(currentPath_.c_str());
  } else {
    const std::string before = currentPath_;
    currentPath_ = text;
    if (rt::Owned<rt::CharString> again(readDirectory()); again) {
      failure(again->str());
      currentPath_ = before;
      dirDialog_->assignSTR(currentPath_.c_str());
      // Refills the lists that the failed reading emptied, now for the directory the manager has
      // gone back to.
      if (rt::Owned<rt::CharString> third(readDirectory()); third) failure(third->str());
    } else {
      giveItems(chooser_, fileItems_);
      dirDialog_->assignSTR(currentPath_.c_str());
      giveItems(dirDialog_, dirItems_);
      setPathsTo(currentPath_.c_str());
      ok = 1;
    }
  }
  app_host().popBusy();
  return ok;
}

// A new string for each call, which the caller frees.
rt::CharString* FileManager::currentPath() { return rt::make<rt::CharString>(currentPath_.c_str()); }

FileManager* FileManager::doDirDialog() {
  if (dirDialog_) {
    dirDialog_->toFront();
    return this;
  }
  if (modalBackground()) return this;
  // The button for a new directory is asked for when the chooser saves, and left out for loads.
  dirDialog_ = DirectoryDialog::newFromAddNewBtn(this, chooser_ && chooser_->is<SaveDialog>() ? 1 : 0);
  dirDialog_->assignSTR(currentPath_.c_str());
  // Shows dirItems_ as the last readDirectory left them; nothing is read here.
  giveItems(dirDialog_, dirItems_);
  if (dirOrigin_ != kNoOrigin) dirDialog_->outsideOrigin(PT(dirOrigin_));
  dirDialog_->mustDo(1);
  dirDialog_->show();
  // Remembered so that the next chooser opened with dirs at 1 brings this dialog along.
  dirDialogWanted_ = 1;
  // Opened from a chooser, the chooser's loop serves it; on its own it is served here.
  if (!chooser_) serve([this] { return dirDialog_ != nullptr; });
  return this;
}

// Asks for a name until a directory is made, the user gives an empty name, or an error other than
// a taken name occurs.
FileManager* FileManager::createNewDirectory() {
  userAbortFlag = 0;
  const std::string here = currentPath_;
  char prompt[PATH_MAX + 80];
  std::snprintf(prompt, sizeof prompt, " Enter a name for a new directory to create in \n %s \n", here.c_str());
  for (;;) {
    std::string name = askLine(prompt);
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    strtrim(buf.data());
    name = buf.data();
    if (name.empty()) return this;
    // The 1 stands for the separator, and >= keeps a place for the closing zero: with a limit of
    // 1024, a directory of 1000 and a name of 23 characters make 1024 and are refused.
    if (here.size() + 1 + name.size() >= size_t(kMaxPathnameChars)) {
      failure(" Path name is too long. ");
      return this;
    }
    if (!plainName(name)) {
      failure(" Cannot create directory. ");
      return this;
    }
    const int made = u_create_directory(joinPath(here, name).c_str());
    if (made == 17) {
      failure(" A directory with that name already exists. ");
      // A taken name is the one failure worth another try, so the prompt comes back.
      continue;
    }
    if (made != 0) {
      failure(" Cannot create directory. ");
      return this;
    }
    // The new entry is put into the list in its sorted place without reading the directory again.
    dirItems_.push_back(name);
    dictionarySort(dirItems_);
    giveItems(dirDialog_, dirItems_);
    return this;
  }
}

// ---- closing the dialogs

void FileManager::forgetClient() {
  // Must run while target_ still points to the client, so callers clear target_ afterwards. A
  // second call finds dependent_ false and does nothing.
  if (dependent_ && target_) target_->removeDependent(this);
  dependent_ = false;
}

FileManager* FileManager::saveLoadDialogDone() {
  // dirDialogDone clears the wish for the directory dialog. Here that dialog closes along with its
  // chooser and not by the user's choice, so the wish is put back for the next chooser.
  const int32_t wanted = dirDialogWanted_;
  if (dirDialog_) {
    dirDialogDone();
    dirDialogWanted_ = wanted;
  }
  // Read before closeDialog clears the member; the next chooser opens at this place.
  if (chooser_) saveLoadOrigin_ = int32_t(chooser_->outsideOrigin());
  closeDialog(chooser_);
  forgetClient();
  const rt::Sel done = done_;
  // Cleared before the client is called, so that a done operation which comes back here is not
  // performed a second time.
  done_ = {};
  if (done && target_) target_->perform(done);
  initialize();
  return this;
}

// Closes like saveLoadDialogDone but keeps a place of its own on the screen. forgetClient is not
// needed, as doFileOpsDialog sets target_ to nil and registers with nobody.
FileManager* FileManager::fileOpsDialogDone() {
  const int32_t wanted = dirDialogWanted_;
  if (dirDialog_) {
    dirDialogDone();
    dirDialogWanted_ = wanted;
  }
  if (chooser_) fileOpsOrigin_ = int32_t(chooser_->outsideOrigin());
  closeDialog(chooser_);
  const rt::Sel done = done_;
  done_ = {};
  if (done && target_) target_->perform(done);
  initialize();
  return this;
}

FileManager* FileManager::dirDialogDone() {
  if (dirDialog_) dirOrigin_ = int32_t(dirDialog_->outsideOrigin());
  closeDialog(dirDialog_);
  // Closed on its own, the dialog does not come back with the next chooser.
  dirDialogWanted_ = 0;
  return this;
}

FileManager* FileManager::pathsDialogDone() {
  if (pathsDialog_) pathsOrigin_ = int32_t(pathsDialog_->outsideOrigin());
  closeDialog(pathsDialog_);
  initialize();
  return this;
}

FileManager* FileManager::currentDialogDone() {
  // chooser_ holds load, save and file operations dialogs alike, so the kind is asked before the
  // general case.
  if (chooser_ && chooser_->is<FileOpsDialog>()) return fileOpsDialogDone();
  if (pathsDialog_) return pathsDialogDone();
  if (chooser_) return saveLoadDialogDone();
  return this;
}

void FileManager::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  if (sender != target_ || !target_) return;
  if (aspect == rt::Sel(rt::sel<"free">) || aspect == rt::Sel(rt::sel<"close">) ||
      aspect == rt::Sel(rt::sel<"deactivate">)) {
    // The client is going: its chooser closes without a word to it.
    forgetClient();
    target_ = nullptr;
    done_ = {};
    currentDialogDone();
  }
}

// ---- requests with a chooser

int32_t FileManager::saveForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, int32_t dirs) {
  return run(type, target, op, dflt, true, dirs);
}

int32_t FileManager::loadForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* dflt, int32_t dirs) {
  return run(type, target, op, dflt, false, dirs);
}

// done is performed when the layer chooser closes, so it has to be in done_ before run, which does
// not return until then. A preset path or the file dialog does not perform it; there the answer
// tells the outcome.
int32_t FileManager::saveForSaveSelectorDoneSelector(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                                     rt::Object* dflt, int32_t dirs) {
  done_ = done;
  const int32_t ok = run(type, target, op, dflt, true, dirs);
  done_ = {};
  return ok;
}

// Works like the save form, but answers the manager itself instead of the outcome.
FileManager* FileManager::loadForLoadSelectorDoneSelector(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                                          rt::Object* dflt, int32_t dirs) {
  done_ = done;
  run(type, target, op, dflt, false, dirs);
  done_ = {};
  return this;
}

// Sends several files of one type to the same operation and then performs done with the number
// that went through. If the second of three fails, done gets 1. A cancelled dialog returns before
// done is performed.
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
  // The flag is raised once around the whole loop, and lowered after a failed file too, so the
  // client can tell files of one average from separate loads. It is optional for the client.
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
  // Answers a new string with the chosen path, for the caller to free, or nil when the user
  // cancels or picks more than one file. Nothing is loaded and no client is called.
  ++calls_;
  lastType_ = type_ = type;
  std::string path = next_;
  if (path.empty()) {
    std::string name = namePart(textOf(dflt));
    if (name.empty() && type >= 0 && type < kTypes) name = defaultName(type);
    std::vector<std::string> paths;
    if (!runFileDialog(type, false, std::string(), paths, name) || paths.size() != 1) return nullptr;
    path = paths.front();
    // A valid type above 0 remembers the folder for the next request.
    if (std::string d = dirPart(path); !d.empty() && type > 0 && type < kTypes) setDir(d);
  }
  lastPath_ = path;
  return rt::make<rt::CharString>(path.c_str());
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
  // Has to come before updateFiles, because readDirectory takes the template from here; "*" lets
  // the visible files through.
  chooser_->assignSTR("*");
  if (!updateFiles()) {
    fileOpsDialogDone();
    // serve has not started, so nothing else would delete the dialog just closed.
    for (Dialog* d : closing_) d->deleteLayer();
    closing_.clear();
    app_host().popBusy();
    return 0;
  }
  if (fileOpsOrigin_ != kNoOrigin) chooser_->outsideOrigin(PT(fileOpsOrigin_));
  chooser_->mustDo(1);
  chooser_->show();
  if (dirDialogWanted_ == 1) doDirDialog();
  app_host().popBusy();
  serve([this] { return chooser_ != nullptr; });
  return 1;
}

// Shows the directories of the types in one dialog and serves it until it closes. Types with an
// empty directory are left out.
FileManager* FileManager::doPathsDialog() {
  if (chooser_ || pathsDialog_) currentDialogDone();
  if (modalBackground()) return this;
  std::vector<std::string> paths, labels;
  // Every type that has a directory, labelled in the type's own words.
  for (int32_t t = 0; t < kTypes; ++t) {
    if (!*paths_[size_t(t)]->str()) continue;
    paths.emplace_back(paths_[size_t(t)]->str());
    labels.emplace_back(directoryLabelAt(uint32_t(t)));
  }
  rt::OrdCltn* p = texts(paths);
  rt::OrdCltn* l = texts(labels);
  // The two collections run in step, with the label at an index belonging to the path at the same
  // index. Both are freed once the dialog has been made.
  pathsDialog_ = PathsDialog::newFromPathsLabels(this, p, l);
  freeTexts(p);
  freeTexts(l);
  if (pathsOrigin_ != kNoOrigin)
    pathsDialog_->outsideOrigin(PT(pathsOrigin_));
  else
    pathsDialog_->outsideCenter(desktopCenter());
  pathsDialog_->mustDo(1);
  pathsDialog_->show();
  serve([this] { return pathsDialog_ != nullptr; });
  return this;
}

void FileManager::terminate() {
  // The client is let go first, so that closing the dialogs below cannot call it.
  forgetClient();
  target_ = nullptr;
  done_ = {};
  endProgress(false);
  for (Dialog* d : closing_) d->deleteLayer();
  closing_.clear();
  // closeDialog only queues the dialogs, and no serve loop will come to delete them, so the queue
  // is emptied right after.
  closeDialog(dirDialog_);
  closeDialog(chooser_);
  closeDialog(pathsDialog_);
  for (Dialog* d : closing_) d->deleteLayer();
  closing_.clear();
  for (rt::CharString*& p : paths_) {
    p->free();
    p = nullptr;
  }
  startDir_->free();
  startDir_ = nullptr;
  rt::Object::terminate();
}
