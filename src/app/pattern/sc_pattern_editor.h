// The pattern editor ("Pattern Editor"): the window in which the user defines the application's
// stage pattern (a rectangular grid, circles and radials, or a free list of positions), its
// origin and load positions, rotation, operation, prompts, pauses, failure action and the
// commands run before and after it; saves, loads, aligns and runs it; and opens the pattern's map
// windows. It owns one pattern of each type and edits the current one, chosen with the type
// button; the free pattern's positions stand in the position list in the window's upper area.
//
// Values are shown in the display units of the application's pattern-units setting (millimetres
// or inches, degrees) and stored in the pattern's own units. Writing a value into an item makes
// the item notify the editor: while the editor writes (updatesEnabled 0) those notifications are
// ignored, so a refresh never runs a handler and never asks the completion question. A value the
// program writes is shown whatever the item's range; only what the user types is range-checked.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "app/app_pattern_host.h"
#include "app/pattern/sc_pattern.h"
#include "desktop/window_frame.h"

class Button;
class LabelValueLabel;
class SCMgr;
class SCPatMap;
class SCPatMapStat;
class SCPosList;
class StringLayer;

class SCPatternEditor : public StdLayer2 {
  TS_OBJECT(SCPatternEditor)
 public:
  // The items, in the window's order (the first ten in the parameter panel).
  enum Item : int {
    kRowsOrCircs, kColsOrRads, kRowSpace, kColSpace, kSecRows, kSecCols, kSecRowSpace, kSecColSpace,
    kRectOriginLoc, kOrder, kOriginX, kOriginY, kLoadX, kLoadY, kRotation, kOperation, kScriptFilename,
    kPrompt, kPrePause, kPostPause, kAction, kStartCmd, kEndCmd, kItems
  };
  // The buttons, column by column.
  enum Btn : int {
    kSetOriginBtn, kBlankBtn, kGotoOriginBtn, kEditPosBtn, kSetLoadBtn, kUnsetLoadBtn, kGotoLoadBtn, kViewPosBtn,
    kSaveBtn, kResaveBtn, kLoadBtn, kTypeBtn, kBtns
  };
  static constexpr uint32_t kNoOrigin = 0x7FFF7FFF;
  static constexpr int32_t kPatternFileType = 6;

  SCPatternEditor() = default;
  explicit SCPatternEditor(rt::ArchiveInit a) : StdLayer2(a) {}
  static SCPatternEditor* create();

  SCPatternEditor* initialize() override;
  const char* defaultTitleSTR() const override { return "Pattern Editor"; }
  bool hasStretchBox() const override { return false; }
  const rt::Class* defaultIconHandler() const override { return nullptr; }
  bool sharable() const override { return false; }
  StdLayer2* close() override;
  void terminate() override;
  // What the application sends before it shows the window.
  SCPatternEditor* prepareToOpen() { return this; }

  // ---- binding
  SCPatternEditor* masterModel(rt::Object* app);
  SCPatternEditor* setStageControlMgr(rt::Object* mgr);
  SCMgr* stageControlMgr() const { return sc_; }

  // ---- units
  SCPatternEditor* setUnitsInfo();
  SCPatternEditor* changeUnitSystem();
  int32_t getLinUnit() const { return linUnit_; }
  int32_t getAngUnit() const { return angUnit_; }
  const char* getLinFmtSTR() const { return linFmt_; }
  const char* getLinUnitSTR() const { return linUnitStr_; }
  const char* getAngFmtSTR() const { return "%12.4f"; }
  const char* getAngUnitSTR() const { return "deg"; }

  // ---- the patterns
  // The pattern of each type (1 to 3), and the current one.
  SCPattern* patternOfType(int type) const { return patterns_[size_t(type - 1)]; }
  SCPattern* getPattern() const { return patternOfType(patternType_); }
  AppPatternState& curState() { return getPattern()->state(); }
  AppPatternState& stateOfType(int type) { return patternOfType(type)->state(); }
  ScPatternDesc* curPattern() { return &curState().desc; }
  int32_t patternType() const { return patternType_; }
  SCPosList* getPosLister() const { return posLister_; }
  SCPatMap* getPosEditor() const { return posEditor_; }
  SCPatMapStat* getPosStatusVw() const { return posStatusVw_; }
  Layer* getUpperLayer() const { return upperLayer_; }
  LabelValueLabel* item(int i) const { return items_[size_t(i)]; }
  Button* button(int i) const { return btns_[size_t(i)]; }
  StringLayer* pathLayer() const { return pathLayer_; }
  int32_t updatesEnabled() const { return updatesEnabled_; }

  // ---- layout and display
  SCPatternEditor* doLayout();
  SCPatternEditor* updateAll();
  SCPatternEditor* updateTopLabels();
  SCPatternEditor* updateTopValues();
  SCPatternEditor* updateBtmLabels();
  SCPatternEditor* updateBtmValues();
  SCPatternEditor* updateScriptFilenameLabel();
  SCPatternEditor* updateOrigins();
  SCPatternEditor* updateLoads();
  SCPatternEditor* updateOperation();
  SCPatternEditor* updateScriptFilename();
  SCPatternEditor* updatePrompt();
  SCPatternEditor* updatePauses();
  SCPatternEditor* updateAction();
  SCPatternEditor* updateCmds();
  SCPatternEditor* updatePathLayer();
  SCPatternEditor* updateBtns();
  SCPatternEditor* activateButtons(int32_t mask);
  SCPatternEditor* deactivateButtons(int32_t mask);

  // ---- notifications and the change guard
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int32_t isOkToChange();
  // Gives up an interrupted run (the statuses go with it).
  SCPatternEditor* resetPattern();

  // ---- item handlers and the type
  SCPatternEditor* runHandler(int item);
  // Each item's handler by its own name, as the item's notification runs it.
  SCPatternEditor* changeRowsOrCircs() { return runHandler(kRowsOrCircs); }
  SCPatternEditor* changeColsOrRads() { return runHandler(kColsOrRads); }
  SCPatternEditor* changeRowSpace() { return runHandler(kRowSpace); }
  SCPatternEditor* changeColSpace() { return runHandler(kColSpace); }
  SCPatternEditor* changeSecRows() { return runHandler(kSecRows); }
  SCPatternEditor* changeSecCols() { return runHandler(kSecCols); }
  SCPatternEditor* changeSecRowSpace() { return runHandler(kSecRowSpace); }
  SCPatternEditor* changeSecColSpace() { return runHandler(kSecColSpace); }
  SCPatternEditor* changeRectOriginLoc() { return runHandler(kRectOriginLoc); }
  SCPatternEditor* changeOrder() { return runHandler(kOrder); }
  SCPatternEditor* changeOriginX() { return runHandler(kOriginX); }
  SCPatternEditor* changeOriginY() { return runHandler(kOriginY); }
  SCPatternEditor* changeLoadX() { return runHandler(kLoadX); }
  SCPatternEditor* changeLoadY() { return runHandler(kLoadY); }
  SCPatternEditor* changeRotation() { return runHandler(kRotation); }
  SCPatternEditor* changeOperation() { return runHandler(kOperation); }
  SCPatternEditor* changeScriptFilename() { return runHandler(kScriptFilename); }
  SCPatternEditor* changePrompt() { return runHandler(kPrompt); }
  SCPatternEditor* changePrePause() { return runHandler(kPrePause); }
  SCPatternEditor* changePostPause() { return runHandler(kPostPause); }
  SCPatternEditor* changeAction() { return runHandler(kAction); }
  SCPatternEditor* changeStartCmd() { return runHandler(kStartCmd); }
  SCPatternEditor* changeEndCmd() { return runHandler(kEndCmd); }
  SCPatternEditor* changePatternType();
  SCPatternEditor* selectPatternType(int32_t type);

  // ---- commands
  SCPatternEditor* userPushed(Button* b);
  rt::CharString* setOrigin();
  rt::CharString* setPatternOrigin() { return setOrigin(); }
  SCPatternEditor* setLoad();
  SCPatternEditor* clearLoad();
  SCPatternEditor* gotoOrigin();
  SCPatternEditor* gotoLoad();
  rt::CharString* checkStages();
  rt::CharString* runPattern();
  rt::CharString* continuePattern();
  // 1: a run that ends with the pattern complete prints the status listing.
  int32_t printFlag() const { return printFlag_; }
  SCPatternEditor* printFlag(int32_t f) {
    printFlag_ = f;
    return this;
  }
  SCPatternEditor* doAlignment();
  int32_t savePattern();
  int32_t resavePattern();
  int32_t loadPattern();
  int32_t savePatternNamed(const char* name);  // "savePattern:"
  int32_t loadPatternNamed(const char* name);  // "loadPattern:"
  rt::CharString* savePatternTo(const char* path);
  rt::CharString* loadPatternFrom(const char* path);
  const char* getDirnameSTR() { return dirs_[size_t(patternType_ - 1)].c_str(); }
  const char* getFilenameSTR() { return names_[size_t(patternType_ - 1)].c_str(); }
  SCPatternEditor* openPosEditor();
  rt::CharString* createPosEditor();
  SCPatternEditor* closePosEditor();
  SCPatternEditor* deletePosEditor();
  SCPatternEditor* openPosStatusVw();
  rt::CharString* createPosStatusVw();
  SCPatternEditor* closePosStatusVw();
  SCPatternEditor* deletePosStatusVw();
  // The map windows on screen made again for the current pattern.
  SCPatternEditor* reopenMapWindows();
  SCPatternEditor* writePosMap();
  SCPatternEditor* writeStatusMap();
  int32_t getNumFreePatCols() const { return int32_t(kScPatFreeCols); }
  SCPatternEditor* setGridPtStatus(uint32_t pt, int32_t status);  // "setGridPt:status:"
  int32_t getGridPt(uint32_t pt);
  // "setMapValAt:val:": the current pattern's free-position map value (nothing for grid kinds).
  SCPatternEditor* setMapValAtVal(uint32_t pt, int32_t value);
  // The running pattern's limits state, as the application's limits status manager answers it:
  // out of limits (0 without one), its out-of-limits character ('O' without one), its status
  // character (0 without one) and its status text ("" without one).
  int32_t outOfLimits();
  int32_t outOfLimitsChar();
  int32_t statusChar();
  const char* outOfLimitsSTR();
  // The editor keeps no limits of its own and shows no error text a pattern hands it.
  rt::Object* limitsStatusMgr() const { return nullptr; }
  rt::Object* errorMessageSTR(const char*) const { return nullptr; }
  // A script sets the status of an included position: the column (high 16 bits) and row (low)
  // count from 1. Answers nil or the message.
  rt::CharString* setPatPosStatus(uint32_t pt, int32_t status);  // "setPatPos:status:"
  // Replaces the free pattern's positions (seen from the stage; the part's point of view flips
  // them); nothing while a grid pattern is current.
  SCPatternEditor* setFreePatternPositions(const double* xs, const double* ys, int32_t n, int32_t unit);
  int32_t processMotionCtrlEvent();
  int32_t userQuery(const char* text);
  int32_t userQueryFirstSecond(const char* text, const char* first, const char* second);
  int32_t userQueryFirstSecondThird(const char* text, const char* first, const char* second, const char* third);
  // A position of the pattern as the position list keeps it: origin-relative, in the pattern's
  // own units and coordinate system (none when the pattern has no origin).
  bool originOnStage(float* out);
  // Where the editor's own windows stand: the desktop, else the layer the editor stands on.
  Layer* windowsLayer() const;

 private:
  void createObjects();
  App* app() const { return app_; }
  bool polar() const;
  // Writes a number into an item (none for the largest int or float), its range set aside.
  void showNumber(int item, double v);
  void showText(int item, const char* text);
  void setLabels(int item, const char* label, const char* unit);
  double lin(double v) const;    // pattern unit -> display unit
  double ang(double v) const;
  double linIn(double v) const;  // display unit -> pattern unit
  double angIn(double v) const;
  void changeCount(bool rows);
  // Save (asking for the name) and Resave (to the name it has).
  int32_t saveCurrent(bool ask);
  void placeMapWindow(StdLayer2* w, uint32_t saved);
  void showError(rt::CharString* text);
  void printCompletedRun();
  void showAll(SCPatMapStat* w);

  std::array<SCPattern*, 3> patterns_{};
  std::array<std::string, 3> dirs_, names_;
  std::string lastDir_, lastName_;
  std::array<LabelValueLabel*, kItems> items_{};
  std::array<Button*, kBtns> btns_{};
  BorderLayer* paramPanel_ = nullptr;
  BorderLayer* btmPanel_ = nullptr;
  BorderLayer* btnPanel_ = nullptr;
  SCPosList* posLister_ = nullptr;
  Layer* upperLayer_ = nullptr;
  StringLayer* pathLayer_ = nullptr;
  SCPatMap* posEditor_ = nullptr;
  SCPatMapStat* posStatusVw_ = nullptr;
  uint32_t posEditorOrigin_ = kNoOrigin, posStatusVwOrigin_ = kNoOrigin;
  App* app_ = nullptr;
  rt::Object* fileManager_ = nullptr;
  SCMgr* sc_ = nullptr;
  int32_t updatesEnabled_ = 1;
  int32_t printFlag_ = 0;
  int32_t linUnit_ = 19, angUnit_ = 33;
  const char* linFmt_ = "%12.4f";
  const char* linUnitStr_ = "mm";
  int32_t patternType_ = 1;
};
