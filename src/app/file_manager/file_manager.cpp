/*
 * Keeps a directory for each file type, tests paths and words their errors, and holds the state of
 * one save or load request at a time: the client object, its operation, its done operation and the
 * option flags. A chosen path reaches the client through sendPath, which performs the stored
 * operation and keeps a text it answers in lastMessage_. Closing a chooser ends the request: the
 * dialog's position is noted, the dialog is queued for deletion after its event, the done
 * operation is performed, and initialize puts the flags and operations back. Options therefore
 * have to be set after setup and before the request they are meant for.
 */
#include "app/file_manager/file_manager.h"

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
#include "app/busy_box.h"
#include "app/file_manager/file_manager_internal.h"
#include "core/fs/native_path.h"
#include "core/fs/user_dirs.h"
#include "core/fs/volume_path.h"
#include "core/hooks.h"
#include "core/text/string_util.h"
#include "files/file_types.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/file_choosers.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/timer.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/modal_wait.h"

// Binds the operation names other objects send to the methods here. Codes 15 to 23, 28, 31 and 32
// have no named pair, and 33 to 37 have only the default name, so their directories are reached
// through getPathForType:. Two names differ from their methods: patchPathSTR: runs patchPathOf,
// which takes a string object, and currentDialog runs openDialog, which also considers the paths
// dialog.
TS_CLASS(FileManager, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setup", setup),
         TS_OP("startDir", startDir),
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
         TS_OP("doPathsDialog", doPathsDialog), TS_OP("setPathCltn", setPathCltn), TS_OP("setLabels", setLabels),
         TS_OP("setPaths", setPaths), TS_OP("pathsDialogReset", pathsDialogReset), TS_OP("doSave", doSave), TS_OP("doLoad", doLoad),
         TS_OP("readDirectory", readDirectory), TS_OP("updateFiles", updateFiles), TS_OP("removeFiles", removeFiles),
         TS_OP("changeDirectory", changeDirectory), TS_OP("changeDirectoryTo:", changeDirectoryTo),
         TS_OP("currentPath", currentPath), TS_OP("doDirDialog", doDirDialog),
         TS_OP("createNewDirectory", createNewDirectory), TS_OP("saveLoadDialogDone", saveLoadDialogDone),
         TS_OP("fileOpsDialogDone", fileOpsDialogDone), TS_OP("dirDialogDone", dirDialogDone),
         TS_OP("pathsDialogDone", pathsDialogDone), TS_OP("currentDialogDone", currentDialogDone),
         TS_OP("currentDialog", openDialog),
         TS_OP("closeDialogs", closeDialogs), TS_OP("setPathsTo:", setPathsTo),
         TS_FACTORY("maxFilenameChars", maxFilenameChars), TS_FACTORY("defaultName:", defaultNameOf),
         TS_OP("getPathForType:", getPathForType), TS_OP("thePaths", thePaths), TS_OP("thePaths:", thePaths),
         TS_FACTORY("rootDirSTR", rootDirSTR), TS_OP("getFileName:for:dfltName:", getFileNameForDfltName),
         TS_FACTORY("dfltFilenameFor:", dfltFilenameFor), TS_FACTORY("getFileTypeForPathSTR:", getFileTypeForPathSTR),
         TS_FACTORY("maxPathnameChars", maxPathnameChars), TS_FACTORY("fileTypeStrOf:", fileTypeStrOf),
         TS_FACTORY("fileExtStrOf:", fileExtStrOf), TS_FACTORY("loadTitleFor:", loadTitleFor),
         TS_FACTORY("saveTitleFor:", saveTitleFor), TS_FACTORY("directoryLabelAt:", directoryLabelAt),
         TS_FACTORY("isUnicodeAllowed:", isUnicodeAllowed), TS_FACTORY("isSame:asType:", isSameAsType),
         TS_OP("getFileTypeForNameSTR:", getFileTypeForNameSTR), TS_FACTORY("errorMsg:", errorMsg),
         TS_FACTORY("sysErrorMsg:", sysErrorMsg), TS_FACTORY("testFileSTR:for:", testFileSTRFor),
         TS_FACTORY("testFile:for:", testFileFor), TS_FACTORY("testPathSTR:", testPathSTR),
         TS_FACTORY("testPath:", testPath), TS_FACTORY("isRootDir:", isRootDir),
         TS_OP("patchPathSTR:", patchPathOf), TS_FACTORY("unicodeSupport", unicodeSupport),
         TS_FACTORY("dfltConfigName", dfltNameOfType<0>),
         TS_OP("configDir", dirOfType<0>),
         TS_FACTORY("dfltAppName", dfltNameOfType<1>),
         TS_OP("appsDir", dirOfType<1>),
         TS_FACTORY("dfltDataName", dfltNameOfType<2>),
         TS_OP("dataDir", dirOfType<2>),
         TS_FACTORY("dfltMaskName", dfltNameOfType<3>),
         TS_OP("masksDir", dirOfType<3>),
         TS_FACTORY("dfltZernsName", dfltNameOfType<4>),
         TS_OP("zernsDir", dirOfType<4>),
         TS_FACTORY("dfltReportName", dfltNameOfType<5>),
         TS_OP("reportDir", dirOfType<5>),
         TS_FACTORY("dfltPatternName", dfltNameOfType<6>),
         TS_OP("patternDir", dirOfType<6>),
         TS_FACTORY("dfltFiducialsName", dfltNameOfType<7>),
         TS_OP("fiducialsDir", dirOfType<7>),
         TS_FACTORY("dfltPatposName", dfltNameOfType<8>),
         TS_OP("patposDir", dirOfType<8>),
         TS_FACTORY("dfltSettingsName", dfltNameOfType<9>),
         TS_OP("settingsDir", dirOfType<9>),
         TS_FACTORY("dfltGeometryName", dfltNameOfType<10>),
         TS_OP("geometryDir", dirOfType<10>),
         TS_FACTORY("dfltPsfName", dfltNameOfType<11>),
         TS_OP("psfDir", dirOfType<11>),
         TS_FACTORY("dfltScriptName", dfltNameOfType<12>),
         TS_OP("scriptDir", dirOfType<12>),
         TS_FACTORY("dfltModelName", dfltNameOfType<13>),
         TS_OP("modelDir", dirOfType<13>),
         TS_FACTORY("dfltRegionsName", dfltNameOfType<14>),
         TS_OP("regionsDir", dirOfType<14>),
         TS_FACTORY("dfltSwliName", dfltNameOfType<24>),
         TS_OP("swliDir", dirOfType<24>),
         TS_FACTORY("dfltQDasReportName", dfltNameOfType<25>),
         TS_OP("qDasReportDir", dirOfType<25>),
         TS_FACTORY("dfltQDasHeaderName", dfltNameOfType<26>),
         TS_OP("qDasHeaderDir", dirOfType<26>),
         TS_FACTORY("dfltQDasValuesName", dfltNameOfType<27>),
         TS_OP("qDasValuesDir", dirOfType<27>),
         TS_FACTORY("dfltFtpsiName", dfltNameOfType<29>),
         TS_OP("ftpsiDir", dirOfType<29>),
         TS_FACTORY("dfltCalPixMarkersName", dfltNameOfType<30>),
         TS_OP("calPixMarkersDir", dirOfType<30>),
         TS_FACTORY("dfltSysCharName", dfltNameOfType<33>),
         TS_FACTORY("dfltAntiVibrationCalName", dfltNameOfType<34>),
         TS_FACTORY("dfltAsphereJobName", dfltNameOfType<35>),
         TS_FACTORY("dfltIniFileName", dfltNameOfType<36>),
         TS_FACTORY("dfltFiducialsCsvName", dfltNameOfType<37>));

namespace {

// The slot dir and setDir fall back to when the request's type is outside 0..37.
constexpr int32_t kAnyType = 23;
// The volume test's code for a drive that does not answer.
constexpr int32_t kDriveNotReady = 1112;

}  // namespace

namespace fmgr {

// realpath resolves links, "." and "..", and succeeds only for a path that exists, so an empty
// result means the path could not be resolved. The buffer must hold PATH_MAX bytes, the most
// realpath writes.
std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Null and objects that are not strings both read as empty, so a caller cannot tell a missing name
// from an empty one.
std::string textOf(rt::Object* o) {
  return o && o->is<rt::CharString>() ? static_cast<rt::CharString*>(o)->str() : std::string();
}

// The collection and the strings in it are new and belong to the caller, who releases both with
// freeTexts.
rt::OrdCltn* texts(const std::vector<std::string>& v) {
  auto* c = rt::make<rt::OrdCltn>();
  for (const std::string& s : v) c->add(rt::make<rt::CharString>(s));
  return c;
}

// The strings go before the collection that leads to them. This must not be used on the result of
// thePaths, whose strings are the manager's own directories.
void freeTexts(rt::OrdCltn* c) {
  c->freeContents();
  c->free();
}

// A name typed or picked in a chooser names a file of the chooser's directory, never another place.
bool plainName(const std::string& name) {
  // One slash anywhere is enough to refuse a name: "sub/a.dat" and "/a.dat" fail, "a.dat" and
  // "..a" pass. "." and ".." contain no slash but name directories, so they are refused
  // separately.
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace fmgr

using namespace fmgr;

int32_t FileManager::maxFilenameChars() { return kMaxFilenameChars; }
int32_t FileManager::maxPathnameChars() { return kMaxPathnameChars; }

// ---- the file types

const char* FileManager::fileTypeStrOf(int32_t type) { return ftype::row(type).name; }
const char* FileManager::fileExtStrOf(int32_t type) { return ftype::row(type).ext; }
const char* FileManager::dfltFilenameFor(int32_t type) { return ftype::row(type).defaultName; }
const char* FileManager::loadTitleFor(int32_t type) { return ftype::row(type).loadTitle; }
const char* FileManager::saveTitleFor(int32_t type) { return ftype::row(type).saveTitle; }
// The code is unsigned, so a negative one arrives as a huge number and fails the same comparison
// as 38 or more; both are looked up as row -1.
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

// The trimming works on a copy, because it edits characters in place. Afterwards the copy still
// has its old length with a terminator inside it, so the text is handed back through c_str, which
// ends at that terminator.
FileManager* FileManager::patchPathOf(rt::CharString* path) {
  if (!path) return this;
  std::string text = path->str();
  patchPathSTR(text.data());
  path->assignSTR(text.c_str());
  return this;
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
  // Saved at once, since looking up the data directory may change errno before the log line uses
  // it.
  const int err = errno;
  std::string data;
  if (!u_user_dir(UserDir::Data, &data, true)) data = "/";
  tb_printf("FileManager: the working directory cannot be read (%s); files start in %s\n", std::strerror(err),
            data.c_str());
  return data;
}

}  // namespace

FileManager::FileManager() {
  // The first file manager asks once whether the system takes wide names and starts both
  // dialog variants afresh.
  static const int unicodeOs = [] {
    fdlg::win_file_dialog_reset_w();
    fdlg::win_file_dialog_reset_a();
    return fdlg::win_file_dialog_unicode_os();
  }();
  unicodeDialogs_ = unicodeOs;
  const std::string here = workingDirectory();
  startDir_ = rt::make<rt::CharString>(here);
  // Each type gets a string object of its own although the texts start out equal: assignSTR
  // changes an object in place, and a shared one would move the other types along with it.
  for (rt::CharString*& p : paths_) p = rt::make<rt::CharString>(here);
}

rt::CharString* FileManager::getPathForType(int32_t type) const {
  return type >= 0 && type < kTypes ? paths_[size_t(type)] : nullptr;
}

rt::OrdCltn* FileManager::thePaths() const {
  auto* all = rt::make<rt::OrdCltn>();
  for (rt::CharString* p : paths_) all->add(p);
  return all;
}

FileManager* FileManager::thePaths(rt::OrdCltn* paths) {
  if (!paths) return this;
  // The shorter of the two lengths decides: a collection of three entries changes types 0 to 2
  // only, and entries past 37 are ignored. An entry that is null or not a string leaves its type's
  // directory as it was.
  for (uint32_t t = 0; t < paths->size() && t < uint32_t(kTypes); ++t)
    if (rt::Object* o = paths->at(int(t)); o && o->isKindOf(rt::CharString::staticClass()))
      paths_[t]->assignSTR(static_cast<rt::CharString*>(o)->str());
  return this;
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

// The loop starts at 1 to leave slot 0, the configuration's, at the start directory. Unlike
// setPathForTypeTo, this method does not replace a null directory by the start directory.
FileManager* FileManager::setPathsTo(const char* d) {
  paths_[ftype::kConfig]->assignSTR(startDir_->str());
  for (int32_t t = 1; t < kTypes; ++t) paths_[size_t(t)]->assignSTR(d);
  return this;
}

std::string FileManager::pathForType(int32_t type) const {
  rt::CharString* p = getPathForType(type);
  return p ? p->str() : std::string();
}

// Uses the same fallback as setDir below, so a directory set for a request is the one read back:
// with type_ -1 both work on slot 23. Setting it for type 26 or 27 moves the other one too,
// through setPathForTypeTo.
std::string FileManager::dir() const { return pathForType(type_ >= 0 && type_ < kTypes ? type_ : kAnyType); }
void FileManager::setDir(const std::string& d) {
  setPathForTypeTo(type_ >= 0 && type_ < kTypes ? type_ : kAnyType, d.c_str());
}

// An empty directory is resolved as ".", and one that no longer exists gives way to the working
// directory. The result is empty only when the working directory cannot be resolved either.
std::string FileManager::absoluteDir() {
  std::string d = canonical(dir().empty() ? "." : dir());
  return d.empty() ? canonical(".") : d;
}

// ---- error texts and path tests

rt::CharString* FileManager::errorMsg(int32_t err) {
  // The table is searched in order, and a code it lacks gets the system's own text between a blank
  // and ". ". The answer is a new string even for code 0, so callers must know that something
  // failed before they ask. kDriveNotReady has its own row because it is not an errno value that
  // strerror could describe.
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
  return rt::make<rt::CharString>(text);
}

rt::CharString* FileManager::testFileSTRFor(const char* path, int32_t flags) {
  char native[kNativePathMax];
  // A path that cannot be converted is reported as a missing one, since the conversion leaves no
  // errno to explain it.
  if (!u_native_path(path, native, sizeof native)) return errorMsg(ENOENT);
  // Tested, never made or cut: creating and truncating flags do not reach the open. Nor does it
  // wait: a FIFO named as the file would hold the open until a writer came (its reader refuses it).
  const int fd = ::open(native, (flags & ~(O_CREAT | O_TRUNC)) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // errno is read before any other call can change it. With the creating flag masked out, a
  // missing file fails here with ENOENT even if the caller's flags would have created it. A FIFO
  // opened only for writing while nobody reads it fails with ENXIO instead of blocking.
  if (fd < 0) return errorMsg(errno);
  ::close(fd);
  return nullptr;
}

rt::CharString* FileManager::testPathSTR(const char* path) {
  if (!path) path = "";
  // The volume is asked before stat, so that a drive that does not answer is reported with its own
  // code and not as some other stat failure.
  if (const int code = u_check_volume(path)) return errorMsg(code);
  struct stat st;
  if (::stat(path, &st) != 0) return errorMsg(errno);
  // stat follows links, so a link to a directory passes. For a plain file such as /etc/hosts the
  // answer is " /etc/hosts is not a directory. "; the 40 bytes beyond PATH_MAX leave room for the
  // words around the path.
  if (!S_ISDIR(st.st_mode)) {
    char text[PATH_MAX + 40];
    std::snprintf(text, sizeof text, " %s is not a directory. ", path);
    return rt::make<rt::CharString>(text);
  }
  return nullptr;
}

namespace {
// Accepts any object that responds to "str", not just strings. Null or another object gives an
// empty path, which the tests then report as an error.
const char* path_text_of(rt::Object* o) {
  return o && o->respondsTo(rt::sel<"str">) ? o->perform(rt::sel<"str">).str() : "";
}
}  // namespace

rt::CharString* FileManager::testFileFor(rt::Object* path, int32_t flags) {
  return testFileSTRFor(path_text_of(path), flags);
}
rt::CharString* FileManager::testPath(rt::Object* path) { return testPathSTR(path_text_of(path)); }

// The path is a root when its first slash is also its last and nothing follows it. "/" and "C:/"
// qualify; "/home" fails on the text after the slash, and "//" because its first and last slash
// differ.
int32_t FileManager::isRootDir(const char* path) {
  if (!path) return 0;
  const char* first = std::strchr(path, '/');
  return first && first == std::strrchr(path, '/') && first[1] == '\0' ? 1 : 0;
}


const char* FileManager::defaultNameOf(const rt::Class*, int32_t type) { return defaultName(type); }

// ---- the request's options

FileManager* FileManager::setup() {
  lastMessage_.clear();
  // Each closing method reached from here ends in initialize, so both branches leave the flags and
  // operations at their defaults.
  if (chooser_ || pathsDialog_) return currentDialogDone();
  return initialize();
}

// Resets flags and operations only; target_, type_ and next_ keep their values. With op_ empty,
// sendPath still records a path but performs nothing.
FileManager* FileManager::initialize() {
  confirm_ = confirmRemove_ = notify_ = verbose_ = verifySave_ = 1;
  verifyFileType_ = 0;
  op_ = {};
  done_ = {};
  return this;
}

// This setter and the five after it just store the flag. A value set before setup, or before a
// chooser closes, is overwritten by initialize.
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
FileManager* FileManager::nextPath(const char* path) {
  next_ = path ? path : "";
  return this;
}

// The application the request is for: the object itself or the one it belongs to.
App* FileManager::requestApp() const {
  // The lookup goes from near to far: the target itself, its masterModel, then the masterModel of
  // its masterView. The class is checked before each cast, and respondsTo before each perform,
  // because a target may be any object. Null means no application was found, and report then
  // leaves the message line alone.
  auto app = [](rt::Object* o) { return o && o->isKindOf(App::staticClass()) ? static_cast<App*>(o) : nullptr; };
  rt::Object* o = target_;
  if (App* a = app(o)) return a;
  if (o && o->respondsTo(rt::sel<"masterModel">))
    if (App* a = app(o->perform(rt::sel<"masterModel">).obj())) return a;
  // A window (the picture printed to a file) reaches its application through its master view.
  rt::Object* view = o && o->respondsTo(rt::sel<"masterView">) ? o->perform(rt::sel<"masterView">).obj() : nullptr;
  return view && view->respondsTo(rt::sel<"masterModel">) ? app(view->perform(rt::sel<"masterModel">).obj()) : nullptr;
}

void FileManager::report(const std::string& text) {
  // Kept even when no application is found, so status still tells how the request went.
  status_ = text;
  if (App* app = requestApp()) app_host().messageArea(app, text.c_str());
}

void FileManager::failure(const std::string& text) {
  // The message line says what became of the load or save it announced, not that it goes on.
  report(text);
  Dialog::confirmErrorSTR(nullptr, text.c_str());
}


void FileManager::showProgress(const char* verb, const std::string& name, const char* direction) {
  // A box still up from an earlier file is taken down without waiting, so there is one progress
  // box and one timer at most. The text uses type_ and currentPath_, which must be set before this
  // call. The type's name follows the verb directly, so the verb has to end in a blank.
  endProgress(false);
  char text[3 * PATH_MAX];
  std::snprintf(text, sizeof text, " %s%s file \n     %s \n %s directory \n     %s ", verb, fileTypeStrOf(type_),
                name.c_str(), direction, currentPath_.c_str());
  report(text);
  progress_ = show_busy_box(text);
  // Without a box there is no timer, and endProgress then has nothing to wait for.
  if (progress_) progressTimer_ = Timer::create(nullptr);
}

void FileManager::endProgress(bool wait) {
  // The box stays up a second at least, so that it can be read.
  if (progressTimer_) {
    if (wait && progress_) progressTimer_->waitUntil(1.0f);
    progressTimer_->free();
    // Cleared so that a second call neither waits nor frees the timer again; showProgress and
    // terminate call this whether or not a box is up.
    progressTimer_ = nullptr;
  }
  remove_busy_box(progress_);
}

void FileManager::showBriefly(const char* text) {
  // Comes before the modal test, so the message line gets the text even when the box is left out.
  report(text);
  if (modalBackground()) return;
  MsgBox* box = MsgBox::newMessageSTR(nullptr, text);
  box->showFor(0.3f);
  box->deleteLayer();
}

std::string FileManager::unableText(bool save, const std::string& name, const std::string& where,
                                    const std::string& reason) const {
  // The format must take six strings in this order: verb, type name, file, "to" or "from",
  // directory and reason. The verbs carry their own trailing blank. A text too long for the buffer
  // is cut, not overrun.
  char text[3 * PATH_MAX];
  std::snprintf(text, sizeof text, kUnableFormat,
                save ? "save " : "load ", fileTypeStrOf(type_), name.c_str(), save ? "to" : "from", where.c_str(),
                reason.c_str());
  return text;
}

void FileManager::sendPath(const std::string& path, bool chosenForm) {
  // Recorded before the test below, so lastPath is up to date even when there is no client or
  // operation to perform.
  lastPath_ = path;
  lastMessage_.clear();
  if (!target_ || !op_) return;
  // What the file dialog's chosen type brings after the path: the data formats their sag grid
  // width, the Zernike sheets their vector letter, the fiducial files the type alone.
  int32_t extra = 0, second = 0;
  // extra counts what follows the path: 2 for the type and a value, 1 for the type alone, 0 for
  // neither. With chosenType_ 2 and sagWidth_ 5, a three-colon operation gets the path, 2 and 5.
  // With chosenType_ 7 it gets the path, 7 and -1. With chosenType_ 23 it gets the path, type_ and
  // -1.
  if (chosenForm) switch (chosenType_) {
      case 2: case 15: case 16: case 17: case 18: case 20: extra = 2, second = sagWidth_; break;
      case 4: case 19: extra = 2, second = osloVector_; break;
      case 7: case 37: extra = 1; break;
      default: break;
    }
  // An operation takes as many as it names: the path alone, or the form, where the form has
  // less filled out with the request's own type and no width or letter.
  const int32_t type = extra ? chosenType_ : type_;
  // -1 stands for no width or letter; without this line the initial 0 would be sent as if it were
  // a value.
  if (extra < 2) second = -1;
  // The path goes as a string object, the form every client's save and load operation takes;
  // it lives for the call only.
  auto* p = rt::make<rt::CharString>(path);
  const rt::Value sent(static_cast<rt::Object*>(p));
  // The colons in the operation's name decide how many arguments are passed: two give the path and
  // the type, three or more add the width or letter, and fewer give the path alone.
  const unsigned takes = rt::colons(op_.name());
  rt::Value answer = takes >= 3   ? target_->perform(op_, sent, type, second)
                     : takes == 2 ? target_->perform(op_, sent, type)
                                  : target_->perform(op_, sent);
  // A text answered by the operation becomes this method's to free, so a client must answer a new
  // string and not one it keeps. The comparison with p covers an operation that returns its own
  // argument, which would otherwise be freed here and again below.
  if (auto* m = answer.as<rt::CharString>(); m && m != p) {
    lastMessage_ = m->str();
    m->free();
  }
  p->free();
}

// The pointer is taken by reference and set to null, so the manager treats the dialog as closed at
// once while the object lives on until its event is over. closing_ remembers it in the meantime
// for terminate. Entries no longer waiting for deletion are dropped first, which keeps the list
// from growing and from holding pointers to deleted dialogs.
template <class D>
void FileManager::closeDialog(D*& d) {
  if (!d) return;
  d->erase();
  // Done is pressed inside the dialog's own event: it is deleted once that event is over.
  std::erase_if(closing_, [](Dialog* c) { return !BaseLayer::waitsForDeletion(c); });
  BaseLayer::deleteAfterEvent(d);
  closing_.push_back(d);
  d = nullptr;
}

// ---- closing the dialogs

void FileManager::forgetClient() {
  // The flag makes the removal happen once. target_ stays set, because saveLoadDialogDone still
  // performs the done operation on it afterwards.
  if (dependent_ && target_) target_->removeDependent(this);
  dependent_ = false;
}

FileManager* FileManager::saveLoadDialogDone() {
  // dirDialogDone sets dirDialogWanted_ to 0. When the directories dialog closes only because its
  // chooser does, the earlier value is put back.
  const int32_t wanted = dirDialogWanted_;
  if (dirDialog_) {
    dirDialogDone();
    dirDialogWanted_ = wanted;
  }
  // The position has to be read before closeDialog sets chooser_ to null.
  if (chooser_) saveLoadOrigin_ = int32_t(chooser_->outsideOrigin());
  closeDialog(chooser_);
  forgetClient();
  // Copied and cleared before it is performed, so that a client whose done operation closes
  // dialogs again does not hear it twice. initialize comes after, so the request's flags still
  // hold while the client runs.
  const rt::Sel done = done_;
  done_ = {};
  if (done && target_) target_->perform(done);
  initialize();
  return this;
}

// Follows the steps of saveLoadDialogDone, but keeps the position in a field of its own, so that
// the two kinds of chooser do not overwrite each other's place.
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

// Closes just this dialog and leaves the request running: no done operation is sent and the flags
// stay. With no dialog open it still clears dirDialogWanted_.
FileManager* FileManager::dirDialogDone() {
  if (dirDialog_) dirOrigin_ = int32_t(dirDialog_->outsideOrigin());
  closeDialog(dirDialog_);
  dirDialogWanted_ = 0;
  return this;
}

FileManager* FileManager::pathsDialogDone() {
  if (pathsDialog_) pathsOrigin_ = int32_t(pathsDialog_->outsideOrigin());
  // Runs while the paths dialog still exists. No done operation is performed on this way out;
  // initialize clears it unsent.
  setPaths();
  closeDialog(pathsDialog_);
  initialize();
  return this;
}

rt::Object* FileManager::openDialog() const {
  return chooser_ ? static_cast<rt::Object*>(chooser_) : static_cast<rt::Object*>(pathsDialog_);
}

FileManager* FileManager::currentDialogDone() {
  // chooser_ holds either kind of chooser, so its class is tested to pick the closing method. One
  // call closes one of them, the paths dialog ahead of a save or load chooser, and with nothing
  // open the request state is left untouched.
  if (chooser_ && chooser_->is<FileOpsDialog>()) return fileOpsDialogDone();
  if (pathsDialog_) return pathsDialogDone();
  if (chooser_) return saveLoadDialogDone();
  return this;
}

void FileManager::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  // The null test matters because a null sender would equal a null target_.
  if (sender != target_ || !target_) return;
  if (aspect == rt::Sel(rt::sel<"free">) || aspect == rt::Sel(rt::sel<"close">) ||
      aspect == rt::Sel(rt::sel<"deactivate">)) {
    // The client is going: its chooser closes without a word to it.
    forgetClient();
    // Must follow forgetClient, which needs the pointer to stop watching. With target_ and done_
    // both empty, currentDialogDone closes the dialog without performing anything on the departing
    // object.
    target_ = nullptr;
    done_ = {};
    currentDialogDone();
  }
}

// The client is let go before anything is closed, and the dialogs are closed without their done
// methods, so no operation is sent. Closing only queues them for deletion; the loop over closing_
// then deletes them, so that none outlives the manager it reports to.
void FileManager::terminate() {
  forgetClient();
  target_ = nullptr;
  done_ = {};
  endProgress(false);
  closeDialog(dirDialog_);
  closeDialog(chooser_);
  closeDialog(pathsDialog_);
  // The dialogs closed and not yet deleted go with the manager, their client.
  for (Dialog* d : closing_) BaseLayer::deleteIfWaiting(d);
  closing_.clear();
  // String objects handed out by getPathForType, thePaths or startDir are these same objects and
  // must not be used after this point.
  for (rt::CharString*& p : paths_) {
    p->free();
    p = nullptr;
  }
  startDir_->free();
  startDir_ = nullptr;
  rt::Object::terminate();
}
