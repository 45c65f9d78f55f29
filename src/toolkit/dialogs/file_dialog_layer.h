// The file dialog as the toolkit draws it: the title, the name line the user types into, two lines
// for the dialog's messages, two for the directory and the filter, one naming every filter, and
// one page of the directory's files that pass the picked filter.
// Return accepts the typed name (a directory's path moves the listing there), Escape leaves, a
// click on a file puts its name into the name line (Control-clicks pick several where the type
// allows it), Page Down and Page Up turn the page, Tab picks the next filter, and Down and Up
// move the typing between the name and the sag grid width or vector letter of the filter.
// The bitmap open dialog adds a preview under the files: the picked file's picture fitted into
// the preview area, its width, height, colours and size, and the "Show Preview" box that a click
// turns on and off.
#pragma once
#include <string>
#include <vector>

#include "toolkit/layers/border_layer.h"
#include "toolkit/choosers/bitmap_preview.h"
#include "toolkit/choosers/dir_listing.h"
#include "toolkit/choosers/file_dialog.h"

class Font;
struct mp_pixmap;

class FileDialogLayer : public BorderLayer, public fdlg::FileDialogUser {
  TS_OBJECT(FileDialogLayer)
 public:
  static constexpr int kRows = 12;  // files on a page

  FileDialogLayer();
  // Where the dialog opens (window coordinates of its outside top left); without it, where the
  // last file dialog stood, else centred on the root layer.
  void openAt(PT p) {
    openAt_ = p;
    placed_ = true;
  }
  // The window point at the middle of a file row of the page, for pointer users.
  PT rowPoint(int row) const;
  // The window point at the middle of the "Show Preview" box of the bitmap open dialog.
  PT showPreviewPoint() const;

  fdlg::Answer run(fdlg::Session& s, uint32_t& failCode) override;
  void message(const std::string& title, const std::string& text) override;
  bool ask(const std::string& text) override;

  Layer* paintBackground() override;
  void terminate() override;

 private:
  void relist(const fdlg::Session& s);
  void writeLine(int line, const std::string& text, int32_t fg, int32_t bg);
  // One line of text at a point of the inside, its background over room pixels.
  void writeText(PT at, int32_t room, const std::string& text, int32_t fg, int32_t bg);
  // The text over count lines from line on, broken where it no longer fits (after a blank or a
  // '/' where it can), the last line's middle given as "..." when even they are too few.
  void writeLines(int line, int count, const std::string& text, int32_t fg, int32_t bg);
  std::vector<std::string> wrapped(const std::string& text, int lines) const;
  int32_t lineHeight() const;
  // The file row under a window point, or -1.
  int rowAt(PT p) const;
  void open();
  void close();
  bool withPreview() const;
  int32_t listBottom() const;  // where the lines of files end, inside the border
  PT previewArea() const;      // top left of the preview area, inside the border
  PT previewColumn() const;    // top left of the box and the texts beside the area
  bool onShowPreviewBox(PT p) const;
  // The picked file's picture and facts, loaded again as the selection or the box changes.
  void selectionChanged();
  void dropPreview();
  void paintPreview();

  Font* font_ = nullptr;
  PT openAt_ = 0;
  bool placed_ = false;
  fdlg::Session* session_ = nullptr;
  fdlg::DirListing listing_;
  std::vector<uint32_t> files_;
  size_t page_ = 0;
  std::string status_;
  std::string shownTitle_;  // the title of the dialog last shown, whose messages come after it
  bool onExtra_ = false;  // typing goes to the sag width or vector field
  fdlg::Preview preview_;  // the picked bitmap at its own size, and its four lines
  mp_pixmap* fitted_ = nullptr;  // the picture as the preview area shows it
  fdlg::PreviewRect fittedAt_{0, 0, 0, 0};
};
