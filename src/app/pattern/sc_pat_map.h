// The pattern map window ("Position Editor"): the inclusion map of one stage pattern as a grid of
// one-character cells ("I" green for an included position, "X" blue for an excluded one, yellow
// for an alignment position), with row and column numbers beside a rectangular or free grid and
// scroll bars when it holds more than 40 rows or 48 columns; a circular pattern shows its rings
// and radials whole. The left button toggles positions (a drag toggles each one the pointer
// enters), the middle button an alignment mark, a press on a row or column number that whole
// row or column; Save and Load keep the map in a pattern position file.
//
// The window edits the pattern description's own map; before a change it asks okToChange, and
// every stored cell goes to the client hook.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "desktop/window_frame.h"
#include "instrument/motion/pattern_layout.h"
#include "runtime/owners.h"

class CoopLayer;
class Font;
class ScrollBar2;
namespace rt {
class CharString;
}

class SCPatMap : public StdLayer2 {
  TS_OBJECT(SCPatMap)
 public:
  static constexpr uint32_t kNoGridPt = 0x7FFF7FFF;
  static constexpr int32_t kShownRows = 40, kShownCols = 48;
  static int32_t getMaxPositions() { return 9990; }
  static int32_t getMaxFreeRectPositions() { return 480; }
  static int32_t getMaxRows() { return 999; }
  static int32_t getMaxCols() { return 999; }
  static int32_t getMaxCircles() { return 10; }
  static int32_t getMaxRadials() { return 24; }
  // The editor's text when the pattern is too large to show, "" when it fits.
  static std::string tooLargeText(const ScPatternDesc& d);

  SCPatMap() = default;
  // One owner only, like the pattern editor that opens it.
  bool sharable() const override { return false; }
  explicit SCPatMap(rt::ArchiveInit a) : StdLayer2(a) {}
  static SCPatMap* forPattern(ScPatternDesc* pattern);

  SCPatMap* initialize() override;
  const char* defaultTitleSTR() const override { return "Position Editor"; }
  bool hasStretchBox() const override { return false; }
  Menu1* defaultMenu() override;
  StdLayer2* close() override;

  // Binds the window to a pattern (not owned) and rebuilds it.
  SCPatMap* setPattern(ScPatternDesc* pattern);
  // The pattern object that owns the bound description: the window hears its new sizes and
  // origin locations and rebuilds itself, so that an open map never shows a grid the pattern no
  // longer has. None: the window leaves the pattern it followed.
  SCPatMap* follow(rt::Object* pattern);
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  SCPatMap* resetAll();
  SCPatMap* setViews();
  std::function<bool()> okToChange;                 // asked before every change; none: yes
  std::function<void(uint32_t pt, char val)> client;  // hears every stored cell
  std::function<void()> changedHook;                // after each change

  virtual char getMapValAt(uint32_t pt) const;
  // The pattern's own map value (what the status window's cells stand on).
  char patternMapValAt(uint32_t pt) const;
  // The display character (0 for none) and colour index of a map value.
  void cvtMapVal(char val, char* ch, int32_t* colorIndex) const;
  PT gridPtToPixel(uint32_t pt) const;
  uint32_t pixelToGridPt(PT p) const;
  int32_t colToColPixel(int32_t col) const;
  int32_t rowToRowPixel(int32_t row) const;
  int32_t colPixelToCol(int32_t x) const;
  int32_t rowPixelToRow(int32_t y) const;

  SCPatMap* writeAll();
  SCPatMap* writeMap();
  SCPatMap* writeMapMoved(PT move);  // "writeMap:"
  SCPatMap* writeRows();
  SCPatMap* writeCols();
  // What the number strips hear when the grid scrolls: the grid's offsets already moved.
  SCPatMap* writeRowsMoved(PT) { return writeRows(); }
  SCPatMap* writeColsMoved(PT) { return writeCols(); }
  SCPatMap* repaintMap();
  SCPatMap* repaintRows();
  SCPatMap* repaintCols();
  // The arrow keys scroll the grid as its bars do (left and right the horizontal bar, up and down
  // the vertical one, shown or not); any other key is the window's.
  int keyboardEvent() override;

  // Editing.
  bool isOkToChange() const { return !okToChange || okToChange(); }
  SCPatMap* togglePosInclExcl() { return togglePosOption(0); }
  SCPatMap* togglePosAlign() { return togglePosOption(1); }
  SCPatMap* togglePosOption(int option);
  SCPatMap* toggleGridPosOption(uint32_t pt, int option);
  SCPatMap* setGridPtVal(uint32_t pt, char val);
  SCPatMap* setMapValAtTo(uint32_t pt, char val);
  SCPatMap* toggleRowInclExcl();
  SCPatMap* toggleColInclExcl();
  SCPatMap* toggleRowOption(int32_t row, int option);
  SCPatMap* toggleColOption(int32_t col, int option);
  int32_t saveMap();
  int32_t loadMap();
  virtual rt::CharString* saveMapTo(const char* path);
  virtual rt::CharString* loadMapFrom(const char* path);
  SCPatMap* setSaveLoadOK(int32_t flag) {
    saveLoadOK_ = flag;
    return this;
  }
  int32_t isSaveLoadOK() const { return saveLoadOK_; }
  SCPatMap* setFileManager(rt::Object* fm) {
    fileManager_ = fm;
    return this;
  }
  const std::string& fileName() const { return fileName_; }

  CoopLayer* mapLayer() const { return mapLayer_; }
  CoopLayer* rowLabelLayer() const { return rowLabelLayer_; }
  CoopLayer* colLabelLayer() const { return colLabelLayer_; }
  ScrollBar2* vScrollBar() const { return vScrollBar_; }
  ScrollBar2* hScrollBar() const { return hScrollBar_; }
  bool vScrollShown() const { return vShown_; }
  bool hScrollShown() const { return hShown_; }
  Font* cellFont() const { return cellFont_; }
  int32_t cellSize() const { return cellSize_; }
  void terminate() override;

 protected:
  // Takes the map the window shows once the sizes are known.
  virtual void makeMap() {}
  // A free pattern's positions were added, deleted or reordered on a map of the same size: the
  // count is read again and the grid drawn where it is.
  virtual void positionsChanged();
  virtual void writeMapValAtPoint(char val, PT at);
  // Whether the cell holds a position.
  bool holdsPosition(uint32_t pt) const;
  void setFileNameFromPath(const char* path);
  int32_t rows_ = 0, cols_ = 0, numPositions_ = 0;
  int32_t charWidth_ = 0, fontHeight_ = 0;
  Font* cellFont_ = nullptr;
  CoopLayer* mapLayer_ = nullptr;
  std::string fileName_ = "MyPatpos.pos";
  int8_t patType_ = 0;
  int32_t colOffset_ = 0, rowOffset_ = 0, maxRowOffset_ = 0, maxColOffset_ = 0, originLoc_ = 0;

 private:
  rt::Watch<rt::Object> followed_;
  int32_t shownRows() const { return rows_ < kShownRows ? rows_ : kShownRows; }
  int32_t shownCols() const { return cols_ < kShownCols ? cols_ : kShownCols; }
  void colRange(int32_t* lo, int32_t* hi) const;
  void rowRange(int32_t* lo, int32_t* hi) const;
  void writeFreeMap();
  void writeCircularMap();
  void fillBlack(Layer* l);
  int32_t effectiveOrigin() const { return patType_ == SC_PAT_RECT ? originLoc_ : 0; }

  ScPatternDesc* pattern_ = nullptr;
  CoopLayer* rowLabelLayer_ = nullptr;
  CoopLayer* colLabelLayer_ = nullptr;
  ScrollBar2* vScrollBar_ = nullptr;
  ScrollBar2* hScrollBar_ = nullptr;
  rt::Object* fileManager_ = nullptr;
  int32_t cellSize_ = 0, saveLoadOK_ = 1;
  bool vShown_ = false, hShown_ = false;
};
