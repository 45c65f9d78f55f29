#include "app/file_manager/file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/app_host.h"
#include "app/file_manager/file_manager_internal.h"
#include "files/file_types.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/file_choosers.h"

using namespace fmgr;

// ---- saving and loading

bool FileManager::ownChooser() const { return viaDialog_ == 1 && !startupSettings.useWindowsDialogs; }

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

int32_t FileManager::aside(bool own, const std::function<int32_t()>& work) {
  app_host().pushBusy();
  if (own) hideChoosers();
  const int32_t ok = work();
  if (own) showChoosers();
  endProgress(false);
  app_host().popBusy();
  return ok;
}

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

int32_t FileManager::doSave() {
  const bool own = ownChooser();
  if (own && !takePick(true)) return 0;
  // A pick in the open chooser is a command of the user's own, as a button's press is: what a
  // command in another window raised meanwhile is no reason for this one to skip its work.
  if (own) userAbortFlag = 0;
  return aside(own, [this, own] { return saveOne(own); });
}

int32_t FileManager::saveOne(bool own) {
  const std::string& name = fileName_;
  const std::string& where = currentPath_;
  const std::string path = filePath_;
  if (own && !directoryOpens()) return 0;
  struct stat st;
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed) {
    if (S_ISDIR(st.st_mode)) {
      failure(unableText(true, name, where, " A directory with that name already exists. "));
      return 0;
    }
    // The file dialog has asked about an existing file already.
    if (!startupSettings.useWindowsDialogs) {
      const int32_t flags = verifySave_ == 1 ? (accessMode_ == 1 ? O_WRONLY : accessMode_ == 2 ? O_RDWR : O_RDONLY)
                                             : O_RDONLY;
      if (rt::Owned<rt::CharString> why(testFileSTRFor(path.c_str(), flags)); why) {
        if (notify_ == 1) failure(unableText(true, name, where, why->str()));
        return 0;
      }
      if (confirm_ == 1) {
        char when[64] = "";
        const time_t t = st.st_mtime;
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
  if (!lastMessage_.empty()) {
    endProgress(false);
    if (notify_ == 1) failure(unableText(true, name, where, lastMessage_));
    status_ = unableText(true, name, where, lastMessage_);
    return 0;
  }
  if (viaDialog_ == 1 && startupSettings.useWindowsDialogs && type_ != ftype::kConfig) setDir(dirPart(path));
  if (own && !existed) updateFiles();
  endProgress(true);
  if (verbose_ == 1) {
    showBriefly(" Save complete ");
  } else if (App* app = requestApp()) {
    // A save without progress boxes (a window's picture printed to a file) still says on the
    // message line that it is done, and which file it wrote.
    app_host().messageArea(app, (" Save complete (" + path + ") ").c_str());
  }
  return 1;
}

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
  sendPath(path, false);
  if (!lastMessage_.empty()) {
    endProgress(false);
    if (notify_ == 1) failure(unableText(false, name, where, lastMessage_));
    status_ = unableText(false, name, where, lastMessage_);
    return 0;
  }
  // The user stopped the run while this file loaded: the file is kept, and the run ends here
  // without moving the type's directory or saying the load completed.
  if (userAbortFlag) {
    endProgress(false);
    return 1;
  }
  if (startupSettings.useWindowsDialogs && type_ != ftype::kConfig && viaDialog_ == 1) setDir(dirPart(path));
  endProgress(true);
  if (verbose_ == 1) showBriefly(" Load complete ");
  return 1;
}

int32_t FileManager::doLoad() {
  const bool own = ownChooser();
  if (own && !takePick(false)) return 0;
  if (own) userAbortFlag = 0;
  return aside(own, [this] { return loadOne(fileName_, filePath_); });
}

