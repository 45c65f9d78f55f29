#include "toolkit/dialogs/file_dialog_layer.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/key_codes.h"
#include "runtime/class_def.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/dialogs/confirmer.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/platform/mp_pixmap.h"

TS_CLASS(FileDialogLayer, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS());

namespace {

constexpr int32_t kFontSlot = 4;
constexpr int32_t kWidth = 520;
// Lines above the files: title, name, two for the message, two for the directory and filter,
// one for the other filters.
constexpr int kListLine = 7;
constexpr int kMessageLine = 2, kFolderLine = 4, kFiltersLine = 6;
constexpr int32_t kMargin = 6;
constexpr int16_t kBorder = 2;
// The preview area of the bitmap open dialog (90 x 77 dialog units of an 8-point font), and the
// gap between it and the texts beside it.
constexpr int32_t kAreaWidth = 135, kAreaHeight = 125, kColumnGap = 12;

bool extraEnabled(const fdlg::Session& s) {
  return s.sagEnabled() || s.vectorEnabled();
}

int32_t index_or(SolidColor* c, int32_t fallback) { return c ? c->colorIndex() : fallback; }
int32_t black() { return index_or(stdBlack, 0); }
int32_t white() { return index_or(stdWhite, 1); }

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joined(const std::string& dir, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

FileDialogLayer::FileDialogLayer() {
  font_ = Font::standard(kFontSlot);
  if (!font_) font_ = Font::defaultFont();
  looks3D(0);
  borderWidth(kBorder);
  insideColorIndex(white());
  borderColorIndex(black());
  extent(pt_make(kWidth, 2 * kMargin + (kListLine + kRows) * lineHeight()));
}

int32_t FileDialogLayer::lineHeight() const {
  return (font_ ? font_->height() : 16) + 2;
}

int32_t FileDialogLayer::listBottom() const { return kMargin + (kListLine + kRows) * lineHeight(); }

bool FileDialogLayer::withPreview() const {
  return session_ && session_->request().extra == fdlg::Extra::Preview;
}

PT FileDialogLayer::previewArea() const { return pt_make(kMargin + 4, listBottom() + lineHeight()); }

PT FileDialogLayer::previewColumn() const {
  return pt_make(pt_x(previewArea()) + kAreaWidth + kColumnGap, pt_y(previewArea()));
}

PT FileDialogLayer::showPreviewPoint() const {
  PT c = previewColumn();
  return pt_make(pt_x(openAt_) + kBorder + pt_x(c) + lineHeight() / 2,
                 pt_y(openAt_) + kBorder + pt_y(c) + lineHeight() / 2);
}

bool FileDialogLayer::onShowPreviewBox(PT p) const {
  // The box's line from the box to the dialog's right edge, its text as much as the box.
  int32_t x = pt_x(p) - left() - pt_x(previewColumn()), y = pt_y(p) - top() - pt_y(previewColumn());
  return withPreview() && x >= 0 && x < width() - kMargin - pt_x(previewColumn()) && y >= 0 && y < lineHeight();
}

void FileDialogLayer::dropPreview() {
  if (preview_.picture) gdi::DeleteObject(preview_.picture);
  preview_ = fdlg::Preview();
  mp_destroy(fitted_);
  fitted_ = nullptr;
}

void FileDialogLayer::selectionChanged() {
  dropPreview();
  if (!session_ || !session_->showPreview()) return;
  const fdlg::Session& s = *session_;
  const std::string& picked = s.selection().size() == 1 ? s.selection()[0] : s.nameText();
  preview_ = fdlg::loadPreview(joined(s.directory(), picked));
  if (!preview_.picture) return;
  // The picture is stretched once into the shape the area shows, not at every repaint.
  fittedAt_ = fdlg::fitPreview(preview_.width, preview_.height, {0, 0, kAreaWidth, kAreaHeight});
  if (fittedAt_.w <= 0 || fittedAt_.h <= 0) return;
  gdi::HBITMAP shown = gp_createBitmap(fittedAt_.w, fittedAt_.h, 8);
  if (!shown) return;
  gdi::HDC to = gp_beginMemoryDC(shown, nullptr);
  gdi::HDC from = gp_beginSecondMemoryDC(preview_.picture, nullptr);
  if (to && from)
    gdi::StretchBlt(to, 0, 0, fittedAt_.w, fittedAt_.h, from, 0, 0, preview_.width, preview_.height,
                    gdi::SRCCOPY);
  if (from) gp_endSecondMemoryDC(from);
  if (to) gp_endMemoryDC(to);
  fitted_ = mp_createFromBitmap(shown);
}

void FileDialogLayer::paintPreview() {
  const PT area = previewArea(), column = previewColumn();
  const int32_t columnWidth = width() - kMargin - pt_x(column);
  writeText(pt_make(kMargin, listBottom()), kAreaWidth, "Preview", black(), white());
  if (fitted_)
    drawImageAtSizeFromAtRuleClipByMask(pt_make(pt_x(area) + fittedAt_.x, pt_y(area) + fittedAt_.y),
                                        pt_make(fittedAt_.w, fittedAt_.h), fitted_, 0, 3, clipList(), nullptr);
  // The box: a frame, filled while it is set.
  const int32_t box = lineHeight() - 6;
  const PT at = pt_make(pt_x(column), pt_y(column) + 3);
  fillColorIndexAtSizeRuleClipBy(int16_t(black()), at, pt_make(box, box), 3, clipList());
  fillColorIndexAtSizeRuleClipBy(int16_t(white()), pt_add(at, pt_make(1, 1)), pt_make(box - 2, box - 2), 3,
                                 clipList());
  if (session_->showPreview())
    fillColorIndexAtSizeRuleClipBy(int16_t(black()), pt_add(at, pt_make(3, 3)), pt_make(box - 6, box - 6), 3,
                                   clipList());
  writeText(pt_make(pt_x(column) + box + 6, pt_y(column)), columnWidth - box - 6, "Show Preview", black(), white());
  for (int i = 0; i < 4; ++i)
    writeText(pt_make(pt_x(column), pt_y(column) + (i + 2) * lineHeight()), columnWidth,
              preview_.texts[size_t(i)], black(), white());
}

PT FileDialogLayer::rowPoint(int row) const {
  int32_t b = kBorder;
  return pt_make(pt_x(openAt_) + b + kWidth / 2,
                 pt_y(openAt_) + b + kMargin + (kListLine + row) * lineHeight() + lineHeight() / 2);
}

int FileDialogLayer::rowAt(PT p) const {
  int32_t y = pt_y(p) - top() - kMargin - kListLine * lineHeight();
  int32_t x = pt_x(p) - left();
  if (y < 0 || x < 0 || x >= width()) return -1;
  int row = int(y / lineHeight());
  return row < kRows ? row : -1;
}

void FileDialogLayer::relist(const fdlg::Session& s) {
  listing_.read(s.directory().empty() ? "." : s.directory());
  const auto& filters = s.request().filters;
  int i = s.filterIndex();
  std::string pattern = i >= 1 && size_t(i) <= filters.size() ? filters[size_t(i) - 1].pattern : "*";
  files_ = listing_.files(pattern);
  page_ = 0;
}

namespace {

bool fits(Font* font, const std::string& text, int32_t room) { return !font || font->widthOf(text.c_str()) <= room; }

// The end of the longest start of the text that fits, broken after a blank or a '/' where one
// lies in it (at least one character, never inside one).
size_t fitting_start(Font* font, const std::string& text, int32_t room) {
  size_t end = 0, lastBreak = 0;
  for (size_t next = 1; next <= text.size(); ++next) {
    if (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) continue;
    if (!fits(font, text.substr(0, next), room)) break;
    end = next;
    if (text[next - 1] == ' ' || text[next - 1] == '/') lastBreak = next;
  }
  if (end == text.size()) return end;
  if (lastBreak > 0) return lastBreak;
  return end > 0 ? end : std::min<size_t>(1, text.size());
}

}  // namespace

std::vector<std::string> FileDialogLayer::wrapped(const std::string& text, int lines) const {
  const int32_t room = kWidth - 2 * kBorder - 2 * kMargin;
  std::vector<std::string> out;
  std::string rest = text;
  while (int(out.size()) + 1 < lines && !fits(font_, rest, room)) {
    const size_t cut = fitting_start(font_, rest, room);
    out.push_back(rest.substr(0, cut));
    rest.erase(0, cut);
  }
  out.push_back(font_ ? font_->shortenedTo(rest, room) : rest);
  out.resize(size_t(lines));
  return out;
}

void FileDialogLayer::writeLines(int line, int count, const std::string& text, int32_t fg, int32_t bg) {
  const std::vector<std::string> parts = wrapped(text, count);
  for (int i = 0; i < count; ++i) writeLine(line + i, parts[size_t(i)], fg, bg);
}

void FileDialogLayer::writeLine(int line, const std::string& text, int32_t fg, int32_t bg) {
  writeText(pt_make(kMargin, kMargin + line * lineHeight()), width() - 2 * kMargin, text, fg, bg);
}

void FileDialogLayer::writeText(PT at, int32_t room, const std::string& text, int32_t fg, int32_t bg) {
  fillColorIndexAtSizeRuleClipBy(int16_t(bg), at, pt_make(room, lineHeight()), 3, clipList());
  std::string shown = text.substr(0, 200);
  textWriteLengthAtFontForegroundBackgroundRuleClipBy(shown.c_str(), int16_t(shown.size()), at, font_, fg, bg,
                                                      rule(), clipList());
}

Layer* FileDialogLayer::paintBackground() {
  BorderLayer::paintBackground();
  if (!session_) return this;
  const fdlg::Session& s = *session_;
  writeLines(0, 1, s.request().title, white(), black());
  std::string typed = s.nameText();
  if (s.selection().size() > 1) typed = std::to_string(s.selection().size()) + " files";
  // A name too long for its line shows its end, where the typing goes on.
  std::string name = "File name: " + typed + (onExtra_ ? "" : "_");
  const int32_t room = kWidth - 2 * kBorder - 2 * kMargin;
  for (size_t cut = 12; !fits(font_, name, room) && cut < name.size(); ++cut)
    name = "File name: ..." + typed.substr(std::min(typed.size(), cut - 11)) + (onExtra_ ? "" : "_");
  std::string extra;
  if (s.sagEnabled()) extra = "Sag Grid Width: " + s.sagText();
  if (s.vectorEnabled()) extra = "Oslo Vector: " + s.vectorText();
  if (!extra.empty()) extra += onExtra_ ? "_" : "";
  writeLine(1, name, black(), white());
  const auto& filters = s.request().filters;
  writeLines(kMessageLine, 2, status_.empty() ? extra : status_ + "   " + extra, black(), white());
  // One filter is shown at a time: a line names every filter's extension and the key that steps
  // through them, or a newcomer takes the first type for the only one the dialog reads.
  std::string others;
  if (filters.size() > 1) {
    others = "Tab: next type (";
    for (const auto& f : filters)
      others += (&f == &filters.front() ? "" : " ") + f.pattern.substr(f.pattern.rfind("*.", 0) == 0 ? 2 : 0);
    others += ")";
  }
  writeLines(kFiltersLine, 1, others, black(), white());
  int fi = s.filterIndex();
  std::string filter = fi >= 1 && size_t(fi) <= filters.size() ? filters[size_t(fi) - 1].description : "";
  fdlg::Pager pager(files_.size(), kRows);
  pager.show(page_);
  writeLines(kFolderLine, 2,
             s.directory() + "   " + filter + "   page " + std::to_string(pager.page() + 1) + "/" +
                 std::to_string(pager.pageCount()),
             black(), white());
  for (int r = 0; r < kRows; ++r) {
    size_t i = pager.first() + size_t(r);
    bool on = size_t(r) < pager.count();
    std::string name = on ? std::string(listing_.name(files_[i])) : std::string();
    const auto& sel = s.selection();
    bool picked = on && (sel.size() > 1 ? std::find(sel.begin(), sel.end(), name) != sel.end() : name == s.nameText());
    writeLine(kListLine + r, "  " + name, picked ? white() : black(), picked ? black() : white());
  }
  if (withPreview()) paintPreview();
  return this;
}

void FileDialogLayer::open() {
  Layer* root = baseLayer;
  if (!placed_ && root) {
    // Where the last file dialog stood, else centred over the root layer.
    PT o = root->origin(), e = root->extent(), mine = outsideExtent();
    fdlg::Rect area{pt_x(o), pt_y(o), pt_x(o) + pt_x(e), pt_y(o) + pt_y(e)};
    int x = 0, y = 0;
    fdlg::win_dialog_place(pt_x(mine), pt_y(mine), area, area, x, y);
    openAt_ = pt_make(x, y);
  }
  outsideOrigin(openAt_);
  if (root) root->addFrontLayer(this);
  show();
  gp_sync(0);
}

void FileDialogLayer::close() {
  fdlg::win_dialog_remember_pos(pt_x(openAt_), pt_y(openAt_));
  erase();
  if (backLayer()) backLayer()->removeFrontLayer(this);
  gp_sync(0);
}

fdlg::Answer FileDialogLayer::run(fdlg::Session& s, uint32_t& failCode) {
  failCode = 0;
  // Shown again after a refusal, the dialog keeps where the typing went.
  if (s.shown() <= 1 || !extraEnabled(s)) onExtra_ = false;
  session_ = &s;
  shownTitle_ = s.request().title;
  dropPreview();
  // The bitmap dialog is taller by its preview: the label over the area, and the area or the
  // box and the four texts beside it (two lines apart), whichever is taller.
  const int32_t preview = lineHeight() + std::max(kAreaHeight, 6 * lineHeight()) + kMargin;
  extent(pt_make(kWidth, listBottom() + kMargin + (withPreview() ? preview : 0)));
  relist(s);
  open();
  fdlg::Answer answer = fdlg::Answer::Cancel;
  for (bool done = false; !done;) {
    // The shared modal read: a scripted source is asked for input, and a dialog that nobody could
    // ever answer (no display, no script) is left as cancelled instead of waiting for ever.
    uint32_t type = modalRead();
    if (type == kEvTimeout && modalNobodyToAnswer()) break;
    const gpEvent& e = gp_currentEvent;
    bool redraw = false;
    if (type == kEvKeyboard) {
      // A key press comes first with its key code; the character it types follows on its own.
      int32_t code = e.key_code, ch = uint8_t(e.character);
      if (code == kKeyReturn) {
        std::string typed = joined(s.directory(), s.nameText());
        if (!s.nameText().empty() && isDirectory(typed)) {  // a directory: list it
          s.selectFiles(typed, {});
          s.typeName("");
          relist(s);
          // A directory is no picture: the preview empties.
          if (withPreview()) selectionChanged();
          redraw = true;
        } else {
          answer = fdlg::Answer::Ok;
          done = true;
        }
      } else if (code == kKeyEscape) {
        done = true;
      } else if (code == 9) {  // the next filter
        size_t n = s.request().filters.size();
        s.pickFilter(n ? int(size_t(s.filterIndex()) % n) + 1 : 1);
        if (!extraEnabled(s)) onExtra_ = false;
        relist(s);
        redraw = true;
      } else if (code == kKeyUp || code == kKeyDown) {
        onExtra_ = code == kKeyDown && extraEnabled(s);
        redraw = true;
      } else if (code == kKeyPageUp || code == kKeyPageDown) {
        fdlg::Pager pager(files_.size(), kRows);
        pager.show(page_);
        code == kKeyPageDown ? pager.next() : pager.prev();
        page_ = pager.page();
        redraw = true;
      } else if (code == 0 && onExtra_ && (ch == 8 || (ch >= 32 && ch < 127))) {
        std::string t = s.sagEnabled() ? s.sagText() : s.vectorText();
        if (ch == 8) {
          if (!t.empty()) t.pop_back();
        } else {
          t += char(ch);
        }
        s.sagEnabled() ? s.typeSagWidth(t) : s.pickVector(t);
        redraw = true;
      } else if (code == 0 && ch == 8) {
        s.selectFiles(s.directory(), {});
        std::string t = s.nameText();
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
        if (!t.empty()) t.pop_back();
        s.typeName(t);
        redraw = true;
      } else if (code == 0 && ch >= 32 && ch != 127) {
        s.selectFiles(s.directory(), {});
        std::string t = s.nameText();
        if (ch < 128) {
          t += char(ch);
        } else {  // names are UTF-8 on disk
          t += char(0xC0 | (ch >> 6));
          t += char(0x80 | (ch & 0x3F));
        }
        s.typeName(t);
        redraw = true;
      }
    } else if (type == kEvLeftButtonUp && onShowPreviewBox(e.position)) {
      s.setShowPreview(!s.showPreview());
      selectionChanged();
      redraw = true;
    } else if (type == kEvLeftButtonUp) {
      int row = rowAt(e.position);
      fdlg::Pager pager(files_.size(), kRows);
      pager.show(page_);
      if (row >= 0 && size_t(row) < pager.count()) {
        std::string name(listing_.name(files_[pager.first() + size_t(row)]));
        // With Control held a click adds the file to the selection or takes it out again, where
        // the dialog takes several files.
        bool control = (e.modifiers & (kModLeftControl | kModRightControl)) != 0;
        std::vector<std::string> picked;
        if (control && (s.request().flags & fdlg::OFN_ALLOWMULTISELECT)) {
          picked = s.selection();
          if (picked.empty() && !s.nameText().empty()) picked.push_back(s.nameText());
          auto at = std::find(picked.begin(), picked.end(), name);
          if (at == picked.end())
            picked.push_back(name);
          else
            picked.erase(at);
        } else {
          picked.push_back(name);
        }
        s.selectFiles(s.directory(), picked);
        if (withPreview()) selectionChanged();
        redraw = true;
      }
    }
    if (redraw) {
      paintBackground();
      gp_sync(0);
    }
  }
  close();
  dropPreview();
  session_ = nullptr;
  status_.clear();
  return answer;
}

void FileDialogLayer::message(const std::string& title, const std::string& text) {
  // Shown in the message line when the dialog comes back.
  // The dialog's own title stands above the message already.
  const bool own = title == shownTitle_;
  status_ = title.empty() || own ? text : title + ": " + text;
  std::replace(status_.begin(), status_.end(), '\n', ' ');
}

bool FileDialogLayer::ask(const std::string& text) {
  return Confirmer::askSTR(text.c_str()) == 1;
}

void FileDialogLayer::terminate() {
  dropPreview();
  if (backLayer()) backLayer()->removeFrontLayer(this);
  BorderLayer::terminate();
}
