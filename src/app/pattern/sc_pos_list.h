// The position list of the pattern editor's free pattern ("Position List"): one numbered row per
// position with its comment and two values (X and Y, or radius and angle) in the editor's display
// units, signs flipped when the stage shows the part's point of view. Rows are added (capturing
// the stage where it can be used), cleared, deleted, dragged to a new place, captured from the
// stage and moved to; a row opens its own small position editor ("Position Editor"). Once the
// pattern has an origin, positions are kept relative to it, and a rotated pattern turns captured
// positions back and moves turned forward.
//
// The rows own their positions; after every change of the list the pattern's positions are
// written again from the rows in list order, so position i of the pattern is always the one row i
// shows (the map values the map window set are read back into the rows first).
#pragma once
#include <cstdint>

#include "desktop/window_frame.h"
#include "instrument/motion/pattern_layout.h"
#include "toolkit/controls/scroll_list.h"

class LabelValue;
class LabelValueLabel;
class SCMgr;
class SCPatternEditor;
class SCPosEdit;
class SCPosList;
class StringLayer;

class SCPosVw : public DropItem {
  TS_OBJECT(SCPosVw)
 public:
  SCPosVw() = default;
  explicit SCPosVw(rt::ArchiveInit a) : DropItem(a) {}
  static SCPosVw* create(SCPatternEditor* editor, SCMgr* sc);
  DropItem* createComponents() override;
  const char* defaultTitleSTR() const override { return "Position"; }
  PT defaultExtent() const override;
  ScFreePos& position() { return pos_; }
  SCPosVw* setPosition(const ScFreePos& p);
  SCPosVw* setNumber(int32_t n);
  int32_t getNumber() const { return number_; }
  SCPosVw* update();
  SCPosVw* layoutParts();
  SCPosVw* modify();
  SCPosVw* capture();
  SCPosVw* move();
  SCPosVw* clear();
  SCPosVw* deletePosEdit();
  SCPosEdit* posEdit() const { return posEdit_; }
  StringLayer* numberLayer() const { return layers_[0]; }
  StringLayer* titleLayer() const { return layers_[1]; }
  StringLayer* firstValueLayer() const { return layers_[2]; }
  StringLayer* secondValueLayer() const { return layers_[3]; }
  rt::Object* defaultMenu() override;
  int rightButtonDown() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  SCPosList* list() const;

 private:
  ScFreePos pos_;
  StringLayer* layers_[4] = {};
  SCPatternEditor* editor_ = nullptr;
  SCMgr* sc_ = nullptr;
  SCPosEdit* posEdit_ = nullptr;
  int32_t number_ = 0;
};

class SCPosList : public ScrollList {
  TS_OBJECT(SCPosList)
 public:
  static constexpr uint32_t kMaxRows = 480;
  SCPosList() = default;
  explicit SCPosList(rt::ArchiveInit a) : ScrollList(a) {}
  static SCPosList* create();
  SCPosList* initialize() override;
  const char* defaultTitleSTR() const override { return "Position List"; }
  uint32_t maxSize() const override { return kMaxRows; }

  SCPosList* setPatternEditor(SCPatternEditor* e);
  SCPosList* setStageControlMgr(SCMgr* sc);
  SCPatternEditor* patternEditor() const { return editor_; }
  SCMgr* stageControlMgr() const { return sc_; }
  // Builds the rows of a free pattern's positions (the pattern is not owned).
  SCPosList* setList(ScPatternDesc* pattern);
  SCPosVw* row(uint32_t i) const;
  ScPatternDesc* pattern() const { return pattern_; }

  SCPosList* doAdd();
  SCPosList* addOne();
  SCPosList* addMany();
  SCPosList* addPositionCoords(const double* xs, const double* ys, int32_t n, int32_t unit, double f);
  SCPosList* deleteAllPositions();
  SCPosList* clearAll();
  SCPosList* renumber();
  SCPosList* updateUnits();
  SCPosList* updateOrigin();
  int32_t canUseStages();
  SCPosList* selectionModify();
  SCPosList* selectionCapture();
  SCPosList* selectionMove();
  SCPosList* selectionClear();
  SCPosList* selectionDeleteRow();
  SCPosList* deleteAllRows();
  SCPosList* getPositionInto(SCPosVw* r);
  SCPosList* gotoPositionOf(SCPosVw* r);
  SCPosList* closePosEdWindows();
  // The pattern's positions again from the rows, in list order; reordered: the rows were moved.
  SCPosList* writePattern(bool reordered = false);
  ScrollList* select(DropItem* item) override;
  ScrollList* add(DropItem* item) override;
  Menu* defaultMenu() override;
  int keyboardEvent() override;
  Layer* acceptDropOfAt(Layer* item, PT p) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  // The map values the map window set, back into the rows.
  void readMapValues();
  // The pattern's origin in the stage's units, when it has one.
  bool patternOrigin(float* o) const;

  rt::OrdCltn* rows_ = nullptr;
  ScPatternDesc* pattern_ = nullptr;
  SCPatternEditor* editor_ = nullptr;
  SCMgr* sc_ = nullptr;
};

// The small window that edits one position of the list: its comment and two values.
class SCPosEdit : public StdLayer2 {
  TS_OBJECT(SCPosEdit)
 public:
  SCPosEdit() = default;
  explicit SCPosEdit(rt::ArchiveInit a) : StdLayer2(a) {}
  static SCPosEdit* forRow(SCPosVw* row, SCPatternEditor* editor, SCMgr* sc);
  SCPosEdit* initialize() override;
  const char* defaultTitleSTR() const override { return "Position Editor"; }
  // A fixed window: 400 by 150, neither sized nor minimised by the user.
  PT defaultExtent() const override { return pt_make(400, 150); }
  bool hasStretchBox() const override { return false; }
  // One owner only, like the pattern editor that opens it.
  bool sharable() const override { return false; }
  SCPosEdit* setLinUnit(int32_t u);
  SCPosEdit* setAngUnit(int32_t u);
  SCPosEdit* setPosition(ScFreePos* p);
  ScFreePos* getPosition() const { return pos_; }
  LabelValue* commentField() const { return comment_; }
  LabelValueLabel* xField() const { return x_; }
  LabelValueLabel* yField() const { return y_; }
  SCPosEdit* layoutFields();
  int keyboardEvent() override;
  // The window's menu holds only "Close": the editor is neither moved nor stacked from it.
  Menu1* defaultMenu() override;
  StdLayer2* close() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  bool polar() const;
  ScFreePos* pos_ = nullptr;
  SCPatternEditor* editor_ = nullptr;
  SCMgr* sc_ = nullptr;
  LabelValue* comment_ = nullptr;
  LabelValueLabel* x_ = nullptr;
  LabelValueLabel* y_ = nullptr;
  int32_t linUnit_ = 19, angUnit_ = 33;
  bool showing_ = false;
};
