/*
 * Lists the current directory for the choosers and carries out moves, removals and new directories
 * in it. readDirectory fills fileItems_ and dirItems_ from currentPath_, and giveItems then hands
 * those lists to the open choosers. A read empties both lists before it can fail, so a failed move
 * must put the old path back and read again. Only a move whose read succeeded is passed on to
 * setPathsTo. The slower operations run between pushBusy and popBusy, which have to stay paired on
 * each way out.
 */
#include "app/file_manager/file_manager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/file_manager/file_manager_internal.h"
#include "core/fs/volume_path.h"
#include "core/text/string_util.h"
#include "files/file_types.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/controls/fname_edit.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/file_choosers.h"
#include "toolkit/dialogs/input_dialogs.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/timer.h"
#include "toolkit/layers/modal_wait.h"

using namespace fmgr;

// ---- the directory's entries

namespace {

// Dictionary order: letters and digits only, case-blind; the name that runs out first comes
// first. Names equal so keep the order of their bytes, so that a listing is always the same.
int dictionaryCompare(const std::string& a, const std::string& b) {
  // Digits compare one by one, not as numbers: for "run-2" and "run10" the dash is skipped and '2'
  // meets '1', so "run10" comes first. The casts matter because isalnum and tolower are undefined
  // for negative char values, which bytes above 127 can be.
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && !std::isalnum(static_cast<unsigned char>(a[i]))) ++i;
    while (j < b.size() && !std::isalnum(static_cast<unsigned char>(b[j]))) ++j;
    // Tested after both skips, so trailing punctuation counts as the end and the reads below stay
    // in range. Both ended gives 0 - 0 = 0, only a ended 0 - 1 = -1, only b ended 1 - 0 = 1.
    if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
    const int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[j]));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i, ++j;
  }
}

void dictionarySort(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
    const int c = dictionaryCompare(a, b);
    // "a-b" and "ab" compare as 0 above; their bytes then decide, and '-' is below 'b', so "a-b"
    // comes first. Without this the order of such names would be left to std::sort, which is not
    // stable.
    return c != 0 ? c < 0 : a < b;
  });
}

}  // namespace

// Returns null when the directory was read, else a new text with the reason, which the caller must
// own and free.
rt::CharString* FileManager::readDirectory() {
  fileItems_.clear();
  dirItems_.clear();
  const std::string& here = currentPath_;
  int err = u_check_volume(here.c_str());
  DIR* d = err ? nullptr : ::opendir(here.c_str());
  // errno is taken at once, before another call can change it; a refused volume keeps its own code
  // and opendir is not tried.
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
  const int fd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "..") {
      // The way up is offered everywhere but at the root. This test has to precede the one for a
      // leading dot, which drops "." and hidden names.
      if (!root) dirItems_.push_back(name);
      continue;
    }
    if (name[0] == '.') continue;
    bool isDir = e->d_type == DT_DIR, isFile = e->d_type == DT_REG, regular = isFile;
    // Links and entries whose file system reports no type come here. fstatat without flags follows
    // a link, so a link to a directory is listed as a directory.
    if (!isDir && !isFile) {
      struct stat st;
      if (::fstatat(fd, e->d_name, &st, 0) != 0) {
        // ENOENT is passed over silently: the link points nowhere or the entry vanished since
        // readdir returned it.
        if (errno != ENOENT && startupSettings.diagnosticsEnabled) {
          // Said of the entry itself, whatever the request's type: it could not be opened here.
          rt::Owned<rt::CharString> why(errorMsg(errno));
          char box[3 * PATH_MAX];
          std::snprintf(box, sizeof box, kUnableFormat, "open", "directory", name.c_str(), "in", here.c_str(),
                        why->str());
          failure(box);
        }
        continue;
      }
      isDir = S_ISDIR(st.st_mode);
      isFile = !isDir;
      // A FIFO, socket or device leaves this false but can still be listed by a template, by the
      // any-file type or by its name; only recognition by content insists on a regular file.
      regular = S_ISREG(st.st_mode);
    }
    if (isDir) {
      dirItems_.push_back(name);
      continue;
    }
    bool take;
    // The first rule that applies decides alone: the chooser's template, then any file, then the
    // content if verifyFileType_ is 1, else the name.
    if (templated) {
      take = chooser_->isMatch(name.c_str()) != 0;
    } else if (type_ == ftype::kAnyFile) {
      take = true;
    } else if (verifyFileType_ == 1) {
      // Recognition reads the first bytes only: read-only, whatever the request writes. A FIFO
      // would hold the listing until a writer came and a device is not opened at all: only a
      // regular file can be of a type, and it is opened without waiting.
      if (!regular) continue;
      const int f = ::openat(fd, e->d_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (f < 0) {
        const int why = errno;
        if (notify_ == 1) {
          rt::Owned<rt::CharString> text(errorMsg(why));
          char box[3 * PATH_MAX];
          std::snprintf(box, sizeof box, kUnableFormat, "open", fileTypeStrOf(type_), name.c_str(), "in", here.c_str(),
                        text->str());
          failure(box);
        }
        continue;
      }
      take = ftype::typeForFd(f) == type_;
      ::close(f);
    } else {
      take = isSameAsType(name.c_str(), type_) != 0;
    }
    if (take) fileItems_.push_back(name);
  }
  ::closedir(d);
  dictionarySort(fileItems_);
  // ".." holds no letter or digit, so it runs out at once and sorts ahead of every name that has
  // one.
  dictionarySort(dirItems_);
  return nullptr;
}

// Rereads after a change on disk. If that fails, the chooser keeps the items it was showing
// although fileItems_ is now empty.
int32_t FileManager::updateFiles() {
  if (rt::Owned<rt::CharString> why(readDirectory()); why) {
    if (notify_ == 1) failure(why->str());
    return 0;
  }
  giveItems(chooser_, fileItems_);
  return 1;
}

// Returns how many files were removed. A file that is protected, declined or cannot be removed is
// passed over and the loop goes on with the next.
int32_t FileManager::removeFiles() {
  if (!chooser_) return 0;
  std::vector<std::string> names;
  // The selection is either one string or a collection of them; both become plain names here, so
  // the loop below handles a single case.
  rt::Object* picked = chooser_->itemsSelected();
  if (picked && picked->is<rt::CharString>()) {
    names.emplace_back(static_cast<rt::CharString*>(picked)->str());
  } else if (picked && picked->is<rt::OrdCltn>()) {
    auto* c = static_cast<rt::OrdCltn*>(picked);
    for (uint32_t i = 0; i < c->size(); ++i) names.push_back(textOf(c->at(int(i))));
    freeTexts(c);
  }
  if (names.empty()) return 0;
  app_host().pushBusy();
  // A copy, so that all the removals stay in the directory where the names were picked, even if
  // currentPath_ changes meanwhile.
  const std::string here = currentPath_;
  MsgBox* removing = nullptr;
  Timer* since = nullptr;
  int32_t removed = 0;
  auto takeDown = [&] {
    remove_busy_box(removing);
    if (since) since->free();
    since = nullptr;
  };
  for (const std::string& name : names) {
    const std::string path = joinPath(here, name);
    struct stat st;
    // lstat looks at a link itself and not at its target, matching unlink, which removes just the
    // link.
    if (!plainName(name) || ::lstat(path.c_str(), &st) != 0) continue;
    char text[3 * PATH_MAX];
    // unlink asks for write permission on the directory, not on the file, so this test is what
    // spares a read-only file: mode 0444 is refused, 0644 goes on.
    if ((st.st_mode & S_IWUSR) == 0) {
      // A protected file is said, also when nobody is asked about the removals.
      if (verbose_ == 1 || notify_ == 1) {
        std::snprintf(text, sizeof text, kUnableFormat, "remove", "",
                      name.c_str(), "from", here.c_str(), " Protected file. ");
        failure(text);
      }
      continue;
    }
    if (verbose_ == 1) {
      if (confirmRemove_ == 1 &&
          !Dialog::decideWarningSprintf(nullptr,
                                        " Are you sure you want to %s file \n     %s \n %s directory \n     %s ? ",
                                        "remove", name.c_str(), "from", here.c_str()))
        continue;
      std::snprintf(text, sizeof text, " %s%s file \n     %s \n %s directory \n     %s ", "Removing", "", name.c_str(),
                    "from", here.c_str());
      // The box and timer of the previous file go before new ones take their variables.
      takeDown();
      report(text);
      removing = show_busy_box(text);
      if (removing) since = Timer::create(nullptr);
    }
    if (::unlink(path.c_str()) != 0) {
      // Saved before takeDown, whose calls may overwrite errno.
      const int err = errno;
      takeDown();
      if (notify_ == 1) {
        rt::Owned<rt::CharString> why(errorMsg(err));
        std::snprintf(text, sizeof text, kUnableFormat, "remove", "",
                      name.c_str(), "from", here.c_str(), why->str());
        failure(text);
      }
      continue;
    }
    ++removed;
  }
  // One reread serves the whole batch. The wait must come before takeDown, which frees the timer.
  if (removed) updateFiles();
  if (since) since->waitUntil(1.0f);
  takeDown();
  app_host().popBusy();
  return removed;
}

// ---- moving between directories

int32_t FileManager::changeDirectoryTo(rt::Object* entry) {
  const std::string name = textOf(entry);
  // ".." is let through by name; anything else has to be a plain name, so one call moves a single
  // level up or down.
  if (name.empty() || (name != ".." && !plainName(name))) return 0;
  app_host().pushBusy();
  const std::string before = currentPath_;
  if (name == "..") {
    // Up: cut at the last separator, keeping the root's own.
    const size_t cut = currentPath_.find_last_of('/');
    // "/data/run" is cut at 5 and becomes "/data"; "/data" is cut at 0 and keeps one character,
    // "/".
    if (cut != std::string::npos) currentPath_.resize(cut == 0 ? 1 : cut);
  } else {
    // The root already ends in a separator: "/" and "sub" give "/sub", not "//sub".
    if (currentPath_.empty() || currentPath_.back() != '/') currentPath_ += '/';
    currentPath_ += name;
  }
  int32_t ok = 0;
  if (rt::Owned<rt::CharString> why(readDirectory()); why) {
    if (notify_ == 1) failure(why->str());
    currentPath_ = before;
    // The failed read emptied both lists, and they are handed to the choosers below whatever the
    // outcome, so they are filled again from the old path.
    if (rt::Owned<rt::CharString> again(readDirectory()); again && notify_ == 1) failure(again->str());
  } else {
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

// Goes to the path typed in the directory dialog. Failures are shown here whatever notify_ says,
// unlike in changeDirectoryTo.
int32_t FileManager::changeDirectory() {
  if (!dirDialog_) return 0;
  rt::Object* typed = dirDialog_->itemsSelected();
  std::string text = textOf(typed);
  if (typed) typed->free();
  // patchPathSTR edits the characters in place, so it gets a writable copy with its terminator,
  // and the text is read back from that.
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  patchPathSTR(buf.data());
  text = buf.data();
  // A path typed without its root is taken from the directory shown.
  if (!text.empty() && text[0] != '/') text = joinPath(currentPath_, text);
  // A path that resolves to nothing stays as typed, so that testPathSTR judges and reports the
  // user's own text.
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

rt::CharString* FileManager::currentPath() { return rt::make<rt::CharString>(currentPath_); }

FileManager* FileManager::doDirDialog() {
  // There is one directory dialog at a time; a second request only raises it. dirItems_ must have
  // been read before a new one is made, since it is filled from there.
  if (dirDialog_) {
    dirDialog_->toFront();
    return this;
  }
  if (modalBackground()) return this;
  dirDialog_ = DirectoryDialog::newFromAddNewBtn(this, chooser_ && chooser_->is<SaveDialog>() ? 1 : 0);
  dirDialog_->assignSTR(currentPath_.c_str());
  giveItems(dirDialog_, dirItems_);
  if (dirOrigin_ != kNoOrigin) dirDialog_->outsideOrigin(PT(dirOrigin_));
  dirDialog_->show();
  // Remembered so that the next chooser can open the directory dialog along with itself.
  dirDialogWanted_ = 1;
  return this;
}

FileManager* FileManager::createNewDirectory() {
  // Cleared first, or an abort left from earlier would look like a cancelled prompt below.
  userAbortFlag = 0;
  const std::string here = currentPath_;
  char prompt[PATH_MAX + 80];
  std::snprintf(prompt, sizeof prompt, " Enter a name for a new directory to create in \n %s \n", here.c_str());
  // Without a screen there is nobody to ask.
  if (modalBackground()) return this;
  for (;;) {
    char typed[kInputNameLength + 1] = "";
    getDirectoryNameFromUser(prompt, "", typed, dirDialog_);
    if (userAbortFlag) return this;
    strtrim(typed);
    const std::string name = typed;
    if (name.empty()) return this;
    // The 1 is the separator: a directory of 10 characters and a name of 5 count as 16. A length
    // equal to the limit is refused too.
    if (here.size() + 1 + name.size() >= size_t(kMaxPathnameChars)) {
      failure(" Path name is too long. ");
      return this;
    }
    if (!plainName(name)) {
      failure(" Cannot create directory. ");
      return this;
    }
    const int made = u_create_directory(joinPath(here, name).c_str());
    // Only a name already in use asks again, with an empty field; success, cancelling, an empty
    // name and other failures end the loop.
    if (made == 17) {
      failure(" A directory with that name already exists. ");
      continue;
    }
    if (made != 0) {
      failure(" Cannot create directory. ");
      return this;
    }
    // The new name is sorted into the list without rereading the disk. giveItems does nothing when
    // no directory dialog is open.
    dirItems_.push_back(name);
    dictionarySort(dirItems_);
    giveItems(dirDialog_, dirItems_);
    return this;
  }
}

