// The open-file and save-file dialogs of the file manager: titles, filters and the default
// extension by file type, the filter the user last picked, multi-selection of at most 128 files,
// the save checks (odd sag grid width for Zemax grids, a vector letter for Super Oslo sheets), the
// file type taken back from the picked filter, and the overwrite question. The logic runs once
// here; what the user does comes from a FileDialogUser: the toolkit-drawn dialog on the screen,
// or a scripted one in tests. Names and paths are UTF-8 bytes as they are on disk.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/system/file_dialog.h"

namespace fdlg {

constexpr int kMaxNames = 128;  // files taken from one multi-selection
constexpr uint32_t kNoType = 23;  // a file of no recognised type
constexpr uint32_t kLastType = 37;

// Flags handed to the dialog, as the file manager has always passed them.
enum : uint32_t {
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_ENABLEHOOK = 0x20,
  OFN_ENABLETEMPLATE = 0x40,
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_EXPLORER = 0x80000,
  OFN_ENABLESIZING = 0x800000,
};

// Extra controls some dialogs carry below the standard ones.
enum class Extra { None, SagWidth, OsloVector, Preview };

struct Filter {
  std::string description, pattern;
};

// What the dialog shows.
struct Request {
  bool save = false;
  std::string title, defaultExt;
  std::vector<Filter> filters;
  int filterIndex = 0;  // one-based; 0 starts at the first filter
  std::string initialDir;
  std::string defaultName;  // save only
  uint32_t flags = 0;
  Extra extra = Extra::None;
};

// The record the file manager fills before a request and reads afterwards.
struct Record {
  std::string fileBuf;  // save: default name in, full path out; open: full path (one file) or
                        // the directory (several files)
  std::vector<std::string> fileNames;  // chosen names without directory
  int32_t nameCount = 0;
  std::string initialDir;
  uint32_t fileType = kNoType;
  int32_t chosenType = kNoType;
  int32_t sagWidth = -1;
  int32_t osloVector = -1;
};

// The live state of a shown dialog, changed by the user through these operations.
class Session {
 public:
  const Request& request() const { return request_; }
  int filterIndex() const { return filterIndex_; }
  // Picks another filter: the extension of the typed name goes, the extra controls follow.
  void pickFilter(int oneBasedIndex);
  const std::string& nameText() const { return name_; }
  void typeName(std::string text) { name_ = std::move(text); }
  // Several files of one directory (a multi-selection); a single entry is a plain pick.
  void selectFiles(std::string directory, std::vector<std::string> names);
  void typeSagWidth(std::string text) { sag_ = std::move(text); }
  void pickVector(std::string text) { vector_ = std::move(text); }
  bool sagEnabled() const;
  bool vectorEnabled() const;
  const std::string& directory() const { return dir_; }
  const std::vector<std::string>& selection() const { return selection_; }
  const std::string& sagText() const { return sag_; }
  // How often this dialog has been shown (it comes back after a refused answer); 1 the first time.
  int shown() const { return shown_; }
  void noteShown() { ++shown_; }
  const std::string& vectorText() const { return vector_; }
  // The "Show Preview" box of the bitmap open dialog: whether the selected file's picture and
  // facts are shown.
  bool showPreview() const { return showPreview_; }
  void setShowPreview(bool on) { showPreview_ = on; }

 private:
  friend class FileDialogs;
  Request request_;
  int filterIndex_ = 1;
  int shown_ = 0;
  bool showPreview_ = true;
  std::string name_, dir_, sag_, vector_;
  std::vector<std::string> selection_;
};

enum class Answer { Ok, Cancel, Fail };

// The user's side of a dialog.
class FileDialogUser {
 public:
  virtual ~FileDialogUser() = default;
  // Works on the shown dialog and closes it; with Fail, failCode says why.
  virtual Answer run(Session& s, uint32_t& failCode) = 0;
  // A message box with an OK button.
  virtual void message(const std::string& title, const std::string& text) = 0;
  // A yes-or-no question; true for yes.
  virtual bool ask(const std::string& text) = 0;
};

// One set of dialog state (the file manager keeps one per text variant).
class FileDialogs {
 public:
  using Notify = std::function<void(int selected, int limit)>;

  FileDialogs() { reset(); }
  void reset();
  static void init(Record& r);
  // 1 when files were chosen, 0 on cancel or failure.
  int open(Record& r, FileDialogUser& user, const Notify& tooMany);
  int save(Record& r, FileDialogUser& user);
  static void free(Record& r);

  // The request the dialog of a type shows, for either mode.
  Request request(uint32_t fileType, bool save) const;
  // Shows a request of no file type of the file manager's (the system's plain open and save
  // dialog): 1 and the chosen path, checked as a file type's dialog checks it, or 0.
  int present(const Request& q, std::string& chosen, FileDialogUser& user);

 private:
  // Checks of the OK button; false keeps the dialog open.
  bool acceptSave(const Session& s, FileDialogUser& user);
  bool acceptOpen(const Session& s, FileDialogUser& user) const;
  void remember(const Session& s, const Record& r, bool wasOpen);
  static void reportFailure(uint32_t code, FileDialogUser& user);

  uint32_t lastType_ = kNoType;
  int lastFilterIndex_ = 0;
  bool lastWasOpen_ = false;
  int32_t pickedType_ = kNoType, sagWidth_ = -1, vector_ = -1;
  // The user's last word on the preview box, kept from one bitmap dialog to the next; a reset
  // leaves it.
  bool showPreview_ = true;
};

// Path checks and parts as the dialogs and the file manager use them ('/' separated, UTF-8).
bool isReadableFile(const std::string& path);  // a plain file the user may read
bool isDirectory(const std::string& path);
bool exists(const std::string& path);  // anything by that name, a dangling link too
std::string joinPath(const std::string& dir, const std::string& name);  // an absolute name stays
std::string dirPart(const std::string& path);  // "" without a '/'
std::string namePart(const std::string& path);

// The file type of a filter description; kNoType when it names none of its own.
int32_t typeOfFilter(const std::string& description);
// The name text after a change of filter: everything from its first period goes.
std::string stripExtension(const std::string& name);

// Where a dialog of size w x h goes to stand centred over the owner rectangle, kept inside the
// work area (each rectangle as left, top, right, bottom).
struct Rect {
  int left, top, right, bottom;
};
void centerOver(int w, int h, const Rect& owner, const Rect& work, int& x, int& y);

// Where a dialog goes: where the last file dialog stood when one was remembered, else centred
// over the owner. The remembered place is shared by every file dialog of the run.
void win_dialog_remember_pos(int left, int top);
void win_dialog_place(int w, int h, const Rect& owner, const Rect& work, int& x, int& y);
void forgetDialogPosition();

// The file manager's entry points: two sets of dialog state, "_w" and "_a", kept apart as the
// manager expects (names are UTF-8 in both). The dialogs are answered by the user set here.
void setFileDialogUser(FileDialogUser* user);
FileDialogUser* fileDialogUser();  // null when none is set
int win_file_dialog_reset_w();
int win_file_dialog_reset_a();
int win_file_dialog_init_w(Record& r);
int win_file_dialog_init_a(Record& r);
int win_file_dialog_open_w(Record& r, const FileDialogs::Notify& tooMany);
int win_file_dialog_open_a(Record& r, const FileDialogs::Notify& tooMany);
int win_file_dialog_save_w(Record& r);
int win_file_dialog_save_a(Record& r);
int win_file_dialog_free_w(Record& r);
int win_file_dialog_free_a(Record& r);
// 1: the system takes wide names (the "_w" set serves the file types that allow them).
int win_file_dialog_unicode_os();
// The system's text for an error number (or "Error number not found.") in a box of no title of
// its own; 1, the OK the box offers.
int win_system_error_box(FileDialogUser& user, uint32_t number);
// The system's open and save dialog (u_file_dialog) shown to the user set here.
int present_system_file_dialog(const u_file_dialog_request* request, char* chosen, size_t size);

}  // namespace fdlg
