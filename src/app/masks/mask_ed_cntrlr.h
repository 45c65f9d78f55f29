// The mask editor's panel: 36 buttons in six columns (the figure kinds, the editing operations,
// fill and delete, picking, the background and auto-include switches, the display choice, the
// mask usages with Define, Show and Undef, Load, Save and Close), two entry boxes with Clear,
// Apply and the basic-mode button, and the keys. It turns pushes into editor operations, keeps
// which tool a click in the picture runs, and switches between masks and fiducials mode.
//
// The entry boxes show and take the current figure kind's or operation's numbers in the
// application's lateral units (or camera pixels) and angle units; a typed value waits for Apply.
#pragma once
#include <array>
#include <cstdint>

#include "app/views/interf_vw_cntrlr.h"

class Button;
class LabelValueLabel;
class MaskEditor;

class MaskEdCntrlr : public InterfVwCntrlr {
  TS_OBJECT(MaskEdCntrlr)
 public:
  static constexpr int kGrid = 36;
  MaskEdCntrlr() = default;
  explicit MaskEdCntrlr(rt::ArchiveInit a) : InterfVwCntrlr(a) {}

  static MaskEdCntrlr* newFrom(const rt::Class* cls, InterfVw* view);
  MaskEditor* editor() const;

  // ---- what the editor and the view ask
  int32_t theBasicMode() const { return basicMode_; }
  virtual MaskEdCntrlr* setBasicMode(int32_t mode);
  // True while Data is shown and new fiducials are centred on the data.
  int32_t findFiducialCenter() const;
  int32_t userRequest() override;
  InterfVwCntrlr* control() override;
  InterfVwCntrlr* newData() override;
  InterfVwCntrlr* getContext() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  InterfVwCntrlr* userPushed(rt::Object* button) override;
  MaskEdCntrlr* updateButtons();
  virtual MaskEdCntrlr* reset();
  MaskEdCntrlr* close();
  rt::Object* controlPanelFor(rt::Object*) { return nullptr; }

  // ---- button actions
  MaskEdCntrlr* updateWorkspace() { return setupIoBoxes(); }
  virtual MaskEdCntrlr* setUsageInfo();
  MaskEdCntrlr* defineIt();
  MaskEdCntrlr* showIt();
  MaskEdCntrlr* undefIt();
  MaskEdCntrlr* toggleMasksBackground();
  MaskEdCntrlr* toggleMasksAutoInclExcl();
  MaskEdCntrlr* toggleFidsCentroid();
  MaskEdCntrlr* selectNextFidsGroup();
  MaskEdCntrlr* fillSelectedFigures();
  MaskEdCntrlr* unfillSelectedFigures();
  MaskEdCntrlr* deleteSelectedFigures();
  virtual MaskEdCntrlr* doClear();
  virtual MaskEdCntrlr* switchBasicMode();
  MaskEdCntrlr* closeEditor();

  // ---- entry boxes
  MaskEdCntrlr* setupIoBoxes();
  MaskEdCntrlr* updateIoBoxes();
  MaskEdCntrlr* updateIoBoxLabels();
  MaskEdCntrlr* updateIoBoxVals();
  MaskEdCntrlr* doIoBoxOp();
  MaskEdCntrlr* fmtAndDisplay(LabelValueLabel* box);
  MaskEdCntrlr* setApplyPending();
  MaskEdCntrlr* clearApplyPending();
  MaskEdCntrlr* disableIoBoxes();
  MaskEdCntrlr* clearIoBoxLabels();
  MaskEdCntrlr* clearIoBoxVals();
  MaskEdCntrlr* updatePanelUnits();
  // 1 when the key was the panel's.
  int keyboardEvent() override;

  // ---- internal steps
  MaskEdCntrlr* createObjects();
  MaskEdCntrlr* initPanel();
  MaskEdCntrlr* placeObjects();
  virtual MaskEdCntrlr* setupForBasicMode();
  MaskEdCntrlr* setupForBasicModeMasks();
  MaskEdCntrlr* setupForBasicModeFiducials();
  MaskEdCntrlr* initButtons();
  virtual MaskEdCntrlr* initButtonsForBasicMode();
  MaskEdCntrlr* initButtonsForBasicModeMasks();
  MaskEdCntrlr* initButtonsForBasicModeFiducials();
  MaskEdCntrlr* updateFidsGroupButton();

  // ---- state, for the editor and the tests
  Button* gridButton(int i) const { return i >= 0 && i < kGrid ? grid_[size_t(i)] : nullptr; }
  Button* clearButton() const { return clearButton_; }
  Button* applyButton() const { return applyButton_; }
  Button* modeButton() const { return modeButton_; }
  LabelValueLabel* upperBox() const { return upperBox_; }
  LabelValueLabel* lowerBox() const { return lowerBox_; }
  Button* shapeButton() const { return shapeButton_; }
  Button* operationButton() const { return operationButton_; }
  Button* currentButton() const { return currentButton_; }
  Button* controlButton() const { return controlButton_; }
  Button* usageButton() const { return usageButton_; }
  Button* displayButton() const { return displayButton_; }
  int32_t boxMode() const { return boxMode_; }
  int32_t applyPending() const { return applyPending_; }
  int32_t angleUnits() const { return angleUnits_; }
  int32_t fidsCentroid() const { return fidsCentroid_; }
  // Grid buttons by their place in the masks-mode table.
  enum Slot : int {
    kCircle = 0, kEllipse = 1, kPolygon = 2, kAcq = 5,
    kSquare = 6, kRectangle = 7, kCurve = 8, kTest = 11,
    kMove = 12, kCopy = 13, kResize = 14, kAdjust = 15, kRotate = 16, kRef = 17,
    kFill = 18, kUnfill = 19, kDelete = 20, kDefine = 23,
    kPick = 24, kPickAll = 25, kPickNext = 26, kBg = 27, kAuto = 28, kShow = 29,
    kFringes = 30, kData = 31, kLoad = 32, kSave = 33, kClose = 34, kUndef = 35,
  };
  Button* slot(Slot s) const { return grid_[size_t(s)]; }

  void terminate() override;

 protected:
  // A button made blank and inert.
  static void blank(Button* b);

 private:
  bool isOneOf(Button* b, std::initializer_list<Slot> slots) const;
  // Writes a value the user did not type, in the given format: the box's notice of it lights nothing.
  void writeBox(LabelValueLabel* box, const char* text, const char* format = nullptr);
  void formatLateral(const double* values, int32_t count, char* format) const;
  // A length typed in the lateral units, in the editor's units (camera pixels: x or y).
  float lengthToInternal(double v, bool height) const;
  double lateralToShown(double v) const;

  std::array<Button*, kGrid> grid_{};

 protected:
  Button *clearButton_ = nullptr, *applyButton_ = nullptr, *modeButton_ = nullptr;
  LabelValueLabel *upperBox_ = nullptr, *lowerBox_ = nullptr;
  rt::Sel defineAction_{}, showAction_{}, undefAction_{};
  Button *shapeButton_ = nullptr, *operationButton_ = nullptr, *displayButton_ = nullptr;
  Button *usageButton_ = nullptr, *currentButton_ = nullptr, *controlButton_ = nullptr;
  int32_t basicMode_ = 0;

 private:
  rt::Object* angleUnitSystemPC_ = nullptr;
  int32_t angleUnits_ = 33;
  int32_t boxMode_ = 0;
  int32_t applyPending_ = 0;
  int32_t boxEditArmed_ = 1;
  int32_t fidsCentroid_ = 1;
};
