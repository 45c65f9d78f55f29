// The file manager's own choosers, drawn by the toolkit: a name to save under, a file to load,
// files to remove, the directory to work in (optionally making a new one), and the directory of
// each file type. They only lay the dialog out and pass every action on to their client, the file
// manager, by operation name: a pick in the grid performs the choice operation, a change of the
// editor line the editor operation, "Dirs" and "New" their own, "Done" the yes operation.
#pragma once
#include <cstdint>

#include "toolkit/dialogs/choose_dialog.h"

namespace rt {
class OrdCltn;
}
class LabelValue;

// Sizes the file manager works with: the length of a file-name item and of a path line.
constexpr int32_t kMaxFilenameChars = 20;
constexpr int32_t kMaxPathnameChars = 60;

class SaveDialog : public ChooseDialog {
  TS_OBJECT(SaveDialog)
 public:
  SaveDialog() = default;
  bool keysWithoutModalLoop() const override { return true; }
  // "Dirs" is added only when addDirs is exactly 1.
  static SaveDialog* newFromAddDirs(rt::Object* client, int32_t addDirs);
  // The grid's size is the chooser's own; the generic factory is refused.
  static rt::Object* rowsColsChoiceLenRefused(const rt::Class* cls, int32_t rows, int32_t cols, int32_t len);
  rt::Object* doDirDialog();
  LabelValue* defaultEditor() override;
};

class LoadDialog : public ChooseDialog {
  TS_OBJECT(LoadDialog)
 public:
  LoadDialog() = default;
  bool keysWithoutModalLoop() const override { return true; }
  static LoadDialog* newFromAddDirs(rt::Object* client, int32_t addDirs);
  static rt::Object* rowsColsChoiceLenRefused(const rt::Class* cls, int32_t rows, int32_t cols, int32_t len);
  rt::Object* doDirDialog();
  LabelValue* defaultEditor() override;
};

class FileOpsDialog : public ChooseDialog {
  TS_OBJECT(FileOpsDialog)
 public:
  FileOpsDialog() = default;
  bool keysWithoutModalLoop() const override { return true; }
  static FileOpsDialog* newFrom(rt::Object* client);
  FileOpsDialog* doDirDialog();
  LabelValue* defaultEditor() override;
};

class DirectoryDialog : public ChooseDialog {
  TS_OBJECT(DirectoryDialog)
 public:
  DirectoryDialog() = default;
  bool keysWithoutModalLoop() const override { return true; }
  // "New" joins the buttons for any flag other than 0.
  static DirectoryDialog* newFromAddNewBtn(rt::Object* client, int32_t addNew);
  DirectoryDialog* theItems(rt::OrdCltn* items);
  // The path in the editor line, as a new string object.
  rt::Object* itemsSelected();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  const char* defaultTitleSTR() const override { return "Directories"; }
  LabelValue* defaultEditor() override;
  DirectoryDialog* createNewDirectory();
};

class PathsDialog : public Dialog {
  TS_OBJECT(PathsDialog)
 public:
  PathsDialog() = default;
  bool keysWithoutModalLoop() const override { return true; }
  // One read-only row per index whose label and path are both present and not empty; every row
  // is as wide as the longest path.
  static PathsDialog* newFromPathsLabels(rt::Object* client, rt::OrdCltn* paths, rt::OrdCltn* labels);
  // The paths of the rows, as a new collection of new strings.
  rt::OrdCltn* thePaths();
  PathsDialog* thePaths(rt::OrdCltn* paths);
  int32_t rowCount() const;
  LabelValue* rowAt(int32_t i) const;
  // A text layer with the working directory (not shown by the dialog itself).
  Layer* defaultEditor();
  void terminate() override;

 private:
  rt::OrdCltn* editors_ = nullptr;
};
