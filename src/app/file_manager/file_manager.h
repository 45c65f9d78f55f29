// The program's file manager: every file a user saves or loads is chosen here. A request names a
// file type, the object that saves or loads and its operation; the manager finds the file (by a
// name the client gives, through the file dialog, or through its own choosers), checks directory
// and file, asks before anything is written over an existing file, shows progress and completion
// boxes, and performs the operation with the full path (it answers nil or a message text).
//
// The process-wide switch windowsDialogs (startupSettings.useWindowsDialogs) picks the chooser:
// 1 the file dialog (filters, several files at once, the sag grid width and vector letter of data
// and Zernike saves, the bitmap preview), 0 the toolkit's own choosers (SaveDialog, LoadDialog),
// which stay open while the user works: a pick saves or loads, the template line re-reads the
// listing, "Dirs" opens the directories dialog, and "Done" ends the request. The file operations
// dialog (removing files) and the paths dialog are always the own ones. The own dialogs are not
// modal: a request answers as soon as its dialog is shown, the desktop's loop serves the dialog
// beside every other window, each pick saves or loads, and Done ends the request (its client
// hears the done operation then). The file dialog is modal: its request answers after the save or
// load.
//
// A path set with nextPath: is taken without any chooser (scripts and remote control).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/object.h"
#include "core/system/file_dialog.h"

class App;
class ChooseDialog;
class Dialog;
class DirectoryDialog;
class MsgBox;
class PathsDialog;
class Timer;
namespace rt {
class CharString;
class OrdCltn;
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
  // One operation per file type of the table, by name: the type's default file name (a class
  // operation) and its directory.
  template <int32_t Type>
  static const char* dfltNameOfType() {
    return dfltFilenameFor(Type);
  }
  template <int32_t Type>
  rt::CharString* dirOfType() const {
    return getPathForType(Type);
  }
  static const char* loadTitleFor(int32_t type);
  static const char* saveTitleFor(int32_t type);
  static const char* directoryLabelAt(uint32_t type);
  // The root of the file system: "/" here, where the paths have no drive.
  static const char* rootDirSTR() { return "/"; }
  // "thePaths": a new collection of the 38 type directories, slot c the type's own string object
  // (the caller frees the collection, not its contents).
  rt::OrdCltn* thePaths() const;
  // "thePaths:": every type takes the text of the collection's string object in its slot; the
  // types keep their own string objects, which others hold, and the collection stays the caller's.
  // Nil changes nothing.
  FileManager* thePaths(rt::OrdCltn* paths);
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
  // The same for a string object's text; sysErrorMsg is errorMsg.
  static rt::CharString* testFileFor(rt::Object* path, int32_t flags);
  static rt::CharString* testPath(rt::Object* path);
  static rt::CharString* sysErrorMsg(int32_t err) { return errorMsg(err); }
  static int32_t isSameAsType(const char* name, int32_t type);
  static int32_t isUnicodeAllowed(int32_t type);
  // Blanks, tabs and line ends off both ends, in place. A drive letter has no meaning in a path
  // here, and file names are case-sensitive: a lower-case first letter before ':' stays as it is.
  static void patchPathSTR(char* path);
  // "patchPathSTR:" by name: the text object's characters patched in place; answers the receiver.
  FileManager* patchPathOf(rt::CharString* path);
  // Whether the file dialogs may show any character of a name: always, since names are UTF-8
  // byte strings here and the program's own dialogs show them as they are.
  static int32_t unicodeSupport() { return 1; }

  // Closes an open chooser (its client hears its done operation), else initialize.
  FileManager* setup();
  // The request state back to its start: no chooser, no operations, the options as at creation
  // (confirmOverwrite, confirmRemove, notify, verbose, verifySave on; verifyFileType off).
  FileManager* initialize();
  // Each option holds for one request; exactly 1 is on.
  FileManager* confirmOverwrite(int32_t flag);
  FileManager* confirmRemove(int32_t flag);
  FileManager* notify(int32_t flag);
  FileManager* verbose(int32_t flag);
  FileManager* verifyFileType(int32_t flag);
  FileManager* verifySave(int32_t flag);
  // The path of the next save or load, taken without a chooser.
  FileManager* nextPath(const char* path);
  // The directory the choosers of a type start in ("" is the working directory).
  std::string pathForType(int32_t type) const;

  // "save:for:using:name:" and "load:for:using:name:" (and their forms with a done operation,
  // which a named request never sends): the named file of the type's directory (a save of an
  // application goes to the start directory), no chooser; 1 when the operation succeeded.
  int32_t saveForUsingName(int32_t type, rt::Object* target, rt::Sel op, rt::Object* name);
  int32_t saveForSaveSelectorDoneSelectorName(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                              rt::Object* name);
  int32_t loadForUsingName(int32_t type, rt::Object* target, rt::Sel op, rt::Object* name);
  int32_t loadForLoadSelectorDoneSelectorName(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                              rt::Object* name);
  // "save:for:using:dfltName:dirs:" and "load:for:using:dfltName:dirs:": sends the operation to the
  // object with the chosen path (once per file of a multi-selection); the operation answers nil or
  // a message text, kept as lastMessage. dirs 1 offers the "Dirs" button of the own choosers.
  // Through the file dialog each answers 1 when the user confirmed it, 0 when cancelled; through
  // the own chooser 1 when it is shown (the saves and loads follow the user's picks), 0 when the
  // directory could not be listed.
  int32_t saveForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* defaultName, int32_t dirs);
  int32_t loadForUsing(int32_t type, rt::Object* target, rt::Sel op, rt::Object* defaultName, int32_t dirs);
  // The forms with a done operation: it is sent to the object when its own chooser closes (the
  // file dialog, being modal, sends none). They answer as the forms without.
  int32_t saveForSaveSelectorDoneSelector(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
                                          rt::Object* defaultName, int32_t dirs);
  int32_t loadForLoadSelectorDoneSelector(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done,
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
  // The file operations dialog (remove files) in the directory of any type, left open for the
  // user: 1 when it was shown, 0 when the directory could not be listed.
  int32_t doFileOpsDialog();
  // The paths dialog, left open: the directory of each type that has one.
  FileManager* doPathsDialog();
  // What the paths dialog shows: the directory of every type that has one, in type order, and
  // beside it the type's directory label.
  FileManager* setPathCltn();
  FileManager* setLabels();
  const std::vector<std::string>& pathCltn() const { return pathCltn_; }
  const std::vector<std::string>& labelCltn() const { return labelCltn_; }
  // The paths dialog only shows: closing it keeps every directory as it was.
  FileManager* setPaths() { return this; }
  // The open paths dialog shows the directories again, whatever was typed into it.
  FileManager* pathsDialogReset();

  // ---- what the choosers perform on their client
  int32_t doSave();
  int32_t doLoad();
  // Lists currentPath into fileItems and dirItems: nil, or a new text saying why it could not be
  // read. Files are those the open chooser's template matches, every file for the unnamed type
  // 22, those whose first bytes are of the type with verifyFileType, else those with the type's
  // extension; both lists in dictionary order.
  rt::CharString* readDirectory();
  // readDirectory and the files to the open chooser: 1, or 0 after showing why not.
  int32_t updateFiles();
  int32_t removeFiles();
  int32_t changeDirectory();
  int32_t changeDirectoryTo(rt::Object* entry);
  rt::CharString* currentPath();
  const std::vector<std::string>& fileItems() const { return fileItems_; }
  const std::vector<std::string>& dirItems() const { return dirItems_; }
  FileManager* doDirDialog();
  FileManager* createNewDirectory();
  FileManager* saveLoadDialogDone();
  FileManager* fileOpsDialogDone();
  FileManager* dirDialogDone();
  FileManager* pathsDialogDone();
  FileManager* currentDialogDone();
  FileManager* closeDialogs() { return currentDialogDone(); }
  // A client that goes away (free, close, deactivate) closes its chooser, unheard.
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // The open chooser (save, load or file operations), or null.
  ChooseDialog* currentDialog() const { return chooser_; }
  // "currentDialog" by name: whichever own dialog is current, the paths dialog included.
  rt::Object* openDialog() const;
  DirectoryDialog* dirDialog() const { return dirDialog_; }
  PathsDialog* pathsDialog() const { return pathsDialog_; }

  // The default file name of a file type.
  static const char* defaultName(int32_t type) { return dfltFilenameFor(type); }
  // Class "defaultName:", for the cells below the application.
  static const char* defaultNameOf(const rt::Class* cls, int32_t type);
  // Whether a request of the type goes to the file dialog rather than the toolkit's choosers.
  static bool usesFileDialog(int32_t type, bool save);

  const std::string& lastMessage() const { return lastMessage_; }
  // How many files the last load request chose (its operation may ask while it runs).
  int32_t nFilesSelected() const { return selected_; }
  const std::string& lastPath() const { return lastPath_; }
  // The last report of a chooser ("Saving", " Save complete ", ...).
  const std::string& status() const { return status_; }
  int32_t lastType() const { return lastType_; }
  int32_t calls() const { return calls_; }
  void terminate() override;

 private:
  int32_t run(int32_t type, rt::Object* target, rt::Sel op, rt::Sel done, rt::Object* defaultName, bool save,
              int32_t dirs);
  int32_t named(int32_t type, rt::Object* target, rt::Sel op, rt::Object* name, bool save);
  // The failure box's text: the verb, the type's name, the file, the directory and the reason.
  std::string unableText(bool save, const std::string& name, const std::string& where,
                         const std::string& reason) const;
  // A load's dialog offers openName in its name line.
  bool runFileDialog(int32_t type, bool save, const std::string& dflt, std::vector<std::string>& paths,
                     const std::string& openName = std::string());
  int32_t runChooser(bool save, const std::string& dflt, int32_t dirs);
  // Sends the operation with the path, and with chosenForm what the file dialog's chosen type
  // adds for operations that take it; the answer's text goes to lastMessage.
  void sendPath(const std::string& path, bool chosenForm);
  // Whether the request is served by the own choosers.
  bool ownChooser() const;
  // The own chooser's pick becomes the request's file; false when there is none to take.
  bool takePick(bool save);
  // The work of a save or load under the busy cursor, the own choosers put aside meanwhile.
  int32_t aside(bool own, const std::function<int32_t()>& work);
  // Whether the request's directory can be read; says why not when it cannot.
  bool directoryOpens();
  // The file of doSave: 1 saved, 0 not.
  int32_t saveOne(bool own);
  // One file of doLoad: 1 loaded, 0 failed.
  int32_t loadOne(const std::string& name, const std::string& path);
  App* requestApp() const;
  void report(const std::string& text);
  void failure(const std::string& text);
  // A box that says what is being done; removed after at least a second has passed.
  void showProgress(const char* verb, const std::string& name, const char* direction);
  void endProgress(bool wait);
  // A message shown for a moment (" Save complete ", " Load complete ", " Save cancelled ").
  void showBriefly(const char* text);
  // The directory of the request's type.
  std::string dir() const;
  void setDir(const std::string& d);
  std::string absoluteDir();
  void giveItems(ChooseDialog* d, const std::vector<std::string>& items);
  // The own choosers hidden while a save or load works, and shown again afterwards.
  void hideChoosers();
  void showChoosers();
  // Hidden now, freed after the event that closed it (a dialog is never freed inside its own event).
  template <class D>
  void closeDialog(D*& d);
  void forgetClient();

  std::array<rt::CharString*, kTypes> paths_{};
  rt::CharString* startDir_ = nullptr;
  std::string next_;
  std::string lastMessage_;
  std::string lastPath_;
  std::string status_;
  int32_t lastType_ = 0;
  int32_t calls_ = 0;
  int32_t selected_ = 0;
  int32_t confirm_ = 1, confirmRemove_ = 1, notify_ = 1, verbose_ = 1, verifyFileType_ = 0, verifySave_ = 1;

  // The request a chooser is open for.
  int32_t type_ = 23;
  rt::Object* target_ = nullptr;
  rt::Sel op_{};
  rt::Sel done_{};
  bool dependent_ = false;  // the manager watches target_ while its own chooser is open
  std::string currentPath_, fileName_, filePath_;
  int32_t accessMode_ = 0;  // how an existing file is test-opened: 0 read, 1 write, 2 both
  // What the last file dialog answered besides the path: the type of the filter picked (23 after
  // an open dialog), the sag grid width and the vector letter (-1 for none).
  int32_t chosenType_ = 23, sagWidth_ = -1, osloVector_ = -1;
  // Whether the system takes wide names in its file dialogs, asked by the first file manager.
  int32_t unicodeDialogs_ = 1;
  int32_t viaDialog_ = 0;
  std::vector<std::string> fileItems_, dirItems_;
  std::vector<std::string> pathCltn_, labelCltn_;
  ChooseDialog* chooser_ = nullptr;
  DirectoryDialog* dirDialog_ = nullptr;
  PathsDialog* pathsDialog_ = nullptr;
  bool chooserIsSave_ = false;
  int32_t dirDialogWanted_ = 0;
  // Packed points where each kind of dialog was last closed, kNoOrigin while never.
  static constexpr int32_t kNoOrigin = 0x7FFF7FFF;
  int32_t saveLoadOrigin_ = kNoOrigin, fileOpsOrigin_ = kNoOrigin, dirOrigin_ = kNoOrigin, pathsOrigin_ = kNoOrigin;
  MsgBox* progress_ = nullptr;
  Timer* progressTimer_ = nullptr;
  std::vector<Dialog*> closing_;  // closed, and deleted after the event that closed them
};

// The system's open and save dialog (u_file_dialog) as the program shows it: the file dialog's
// user the file manager set, else the toolkit-drawn dialog. Installed at start-up.
int fileManagerSystemDialog(const u_file_dialog_request* request, char* chosen, size_t size);
