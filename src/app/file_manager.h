// The program's file manager: every file a user saves or loads is chosen here. A request names a
// file type, the object that saves or loads and its operation; the manager shows a chooser in the
// type's current directory, checks the chosen path, asks before anything is written over an
// existing file, and performs the operation with the path (it answers nil or a message text).
//
// Two kinds of chooser serve it. The file dialog (toolkit-drawn, with filters) serves the types
// that need what only it offers: several files at once (applications and data), the sag grid
// width and vector letter of data and Zernike saves, the bitmap preview. Every other type uses the
// toolkit's choosers (SaveDialog, LoadDialog), which stay open while the user works: a pick
// saves or loads, the template line re-reads the listing, "Dirs" opens the directories dialog, and
// "Done" ends the request. The file operations dialog (removing files) and the paths dialog are
// opened here too. The manager runs the chooser's events itself until it is closed, so a request
// returns when the user is done; headless tests drive it through the modal input source.
//
// A path set with nextPath: is taken without any chooser (scripts and remote control).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/object.h"
#include "toolkit/dialogs/dir_listing.h"

class App;
class ChooseDialog;
class Dialog;
class DirectoryDialog;
class PathsDialog;
namespace rt {
class CharString;
}

class FileManager : public rt::Object {
  TS_OBJECT(FileManager)
 public:
  static constexpr int32_t kTypes = 38;
  static int32_t maxFilenameChars();  // 20
  static int32_t maxPathnameChars();  // 60

  FileManager();
  FileManager(const FileManager&) = delete;

  // ---- the file types (codes 0..37) and their texts
  static const char* fileTypeStrOf(int32_t type);
  static const char* fileExtStrOf(int32_t type);
  static const char* dfltFilenameFor(int32_t type);
  static const char* loadTitleFor(int32_t type);
  static const char* saveTitleFor(int32_t type);
  static const char* directoryLabelAt(uint32_t type);
  static const char* rootDirSTR() { return "/"; }
  // The code whose name the text is (case and blanks aside), -1 for none.
  int32_t getFileTypeForNameSTR(const char* name) const;
  // The kind of the file from its first bytes, -1 when it cannot be opened.
  static int32_t getFileTypeForPathSTR(const char* path);
  // The type's directory: its own string object, which later changes of the directory update;
  // null for a code outside 0..37.
  rt::CharString* getPathForType(int32_t type) const;
  // Null for dir means the start directory; a code outside 0..37 sets every type. The Q-DAS
  // header and values types share their directory.
  FileManager* setPathForTypeTo(int32_t type, const char* dir);
  FileManager* setPathForTypeToObject(int32_t type, rt::Object* dir);
  // Every type but the configuration (which goes back to the start directory) to the directory.
  FileManager* setPathsTo(const char* dir);
  // The working directory when the file manager was made.
  rt::CharString* startDir() const { return startDir_; }

  // ---- error texts and tests of paths: each answers null, or a new text the caller frees
  static rt::CharString* errorMsg(int32_t err);
  // Whether the file opens with the open(2) flags given.
  static rt::CharString* testFileSTRFor(const char* path, int32_t flags);
  // Whether the path is an existing directory on a volume that answers.
  static rt::CharString* testPathSTR(const char* path);
  static int32_t isRootDir(const char* path);
  static int32_t isSameAsType(const char* name, int32_t type);
  static int32_t isUnicodeAllowed(int32_t type);
  // Blanks, tabs and line ends off both ends, in place.
  static void patchPathSTR(char* path);

  FileManager* setup();
  FileManager* confirmOverwrite(int32_t flag);
  FileManager* notify(int32_t flag);
  FileManager* verbose(int32_t flag);
  // The path of the next save or load, taken without a chooser.
  FileManager* nextPath(const char* path);
  // The directory the choosers of a type start in ("" is the working directory).
  std::string pathForType(int32_t type) const;

  // "save:for:using:dfltName:dirs:" and "load:for:using:dfltName:dirs:": sends the operation to the
  // object with the chosen path (once per file of a multi-selection); the operation answers nil or
  // a message text, kept as lastMessage. dirs 1 offers the "Dirs" button.
  // Each answers 1 when a file was saved (loaded) and every operation succeeded, else 0.
  int32_t saveForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* defaultName, int32_t dirs);
  int32_t loadForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* defaultName, int32_t dirs);
  // "load:for:loadSelector:doneSelector:dfltName:dirs:": as load, and the done operation is sent
  // to the object when the chooser closes.
  FileManager* loadForLoadSelectorDoneSelector(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                               rt::Object* defaultName, int32_t dirs);
  // "average:for:using:done:": the user picks several files of the type; the object hears
  // "avgLoadInProgress:" 1, the operation once per file, "avgLoadInProgress:" 0, and then the
  // done operation with the number of files loaded.
  FileManager* averageForUsingDone(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done);
  // "getFileName:for:dfltName:": one file of the type from the file dialog, which starts on the
  // default's name; a new text holding the chosen path, or nil when the user cancelled (or chose
  // several files: the callers take one). The type's directory follows the choice, except the
  // configuration's. A path set with nextPath: is answered without a dialog.
  rt::CharString* getFileNameForDfltName(int32_t type, rt::Object* requester, rt::Object* defaultName);
  // The file operations dialog (remove files) in the directory of any type; returns when closed.
  FileManager* doFileOpsDialog();
  // The paths dialog: the directory of each type that has one; returns when closed.
  FileManager* doPathsDialog();

  // ---- what the choosers perform on their client
  int32_t doSave();
  int32_t doLoad();
  FileManager* updateFiles();
  int32_t removeFiles();
  FileManager* changeDirectory();
  int32_t changeDirectoryTo(rt::Object* entry);
  rt::CharString* currentPath();
  FileManager* doDirDialog();
  FileManager* createNewDirectory();
  FileManager* saveLoadDialogDone();
  FileManager* fileOpsDialogDone();
  FileManager* dirDialogDone();
  FileManager* pathsDialogDone();
  // The open chooser (save, load or file operations), or null.
  ChooseDialog* currentDialog() const { return chooser_; }
  DirectoryDialog* dirDialog() const { return dirDialog_; }
  PathsDialog* pathsDialog() const { return pathsDialog_; }

  // The default file name of a file type.
  static const char* defaultName(int32_t type) { return dfltFilenameFor(type); }
  // Class "defaultName:", for the cells below the application.
  static const char* defaultNameOf(const rt::Class* cls, int32_t type);
  // Whether a request of the type goes to the file dialog rather than the toolkit's choosers.
  static bool usesFileDialog(int32_t type, bool save);

  const std::string& lastMessage() const { return lastMessage_; }
  const std::string& lastPath() const { return lastPath_; }
  // The last report of a chooser ("Saving", " Save complete ", ...).
  const std::string& status() const { return status_; }
  int32_t lastType() const { return lastType_; }
  int32_t calls() const { return calls_; }
  void terminate() override;

 private:
  int32_t run(int32_t type, rt::Object* target, rt::Sel op, rt::Object* defaultName, bool save, int32_t dirs);
  // The failure box's text: the verb, the type's name, the file, the directory and the reason.
  std::string unableText(bool save, const std::string& name, const std::string& where,
                         const std::string& reason) const;
  // A load's dialog offers openName in its name line.
  bool runFileDialog(int32_t type, bool save, const std::string& dflt, std::vector<std::string>& paths,
                     const std::string& openName = std::string());
  void runChooser(bool save, const std::string& dflt, int32_t dirs);
  // Reads events into the open dialogs until none of the given kind is open.
  void serve(const std::function<bool()>& open);
  void sendPath(const std::string& path);
  App* requestApp() const;
  void report(const std::string& text);
  void failure(const std::string& text);
  // The directory of the request's type.
  std::string dir() const;
  void setDir(const std::string& d);
  std::string absoluteDir();
  void fillDirItems();
  // Hidden now, freed after the event that closed it (a dialog is never freed inside its own event).
  template <class D>
  void closeDialog(D*& d);

  std::array<rt::CharString*, kTypes> paths_{};
  rt::CharString* startDir_ = nullptr;
  std::string next_;
  std::string lastMessage_;
  std::string lastPath_;
  std::string status_;
  int32_t lastType_ = 0;
  int32_t calls_ = 0;
  int32_t confirm_ = 0, notify_ = 0, verbose_ = 0;

  // The request a chooser is open for.
  int32_t type_ = 23;
  rt::Object* target_ = nullptr;
  rt::Sel op_{};
  rt::Sel done_{};
  ChooseDialog* chooser_ = nullptr;
  DirectoryDialog* dirDialog_ = nullptr;
  PathsDialog* pathsDialog_ = nullptr;
  bool chooserIsSave_ = false;
  int32_t chooserDone_ = 0;  // what the open chooser saved or loaded: 1 when it succeeded
  int32_t pathsOrigin_ = -1;  // packed point of the last paths dialog, -1 none
  fdlg::DirListing listing_;
  std::vector<Dialog*> closing_;  // closed during an event, freed after it
};
