// The lateral calibrator of the turret microscopes with an image zoom. Its panel is the turret
// panel's with, when zoom objective files are in use, three zoom columns: every objective keeps its
// calibration and turret reference coordinates per image zoom, each column shows them at the zoom
// of one choice of the application's zoom selection, and its button changes a motorised zoom.
// Without zoom objective files the panel keeps the turret panel's rows and one calibration per
// objective. "Clear TRC" and "Clear Cal" ask how much to clear (the objective at this zoom, the
// zoom's column, all), and an opened zoom door asks what the new tube makes obsolete.
//
// A turret change turns the turret first and then corrects the stage by the difference of the two
// objectives' reference coordinates at their zooms; a zoom change corrects the stage the same way
// between the current objective's coordinates at the old and the new zoom.
#pragma once
#include "app/calibration/vexor_cal.h"

class VexorCalCntrlr2 : public VexorCalCntrlr {
  TS_OBJECT(VexorCalCntrlr2)
 public:
  static constexpr int kZoomColumns = 3;
  VexorCalCntrlr2() = default;
  explicit VexorCalCntrlr2(rt::ArchiveInit a) : VexorCalCntrlr(a) {}

  static VexorCalCntrlr2* newFrom(const rt::Class* cls, InterfVw* view);
  // 1 when a zoom objective file is in use (before any load: whether the zoom master file exists).
  int32_t zoomMagRequired() override;
  rt::Object* currentSelection() const { return selection(); }

  float magnification() override;
  rt::Object* magnificationSet(float m) override;
  int32_t okToCal() override;

  int32_t newTurretPos(int32_t a) override;
  // The stage moved from the objective in place (at the zoom last applied) to the one at a (at the
  // current zoom): a message number, 0 for success.
  int32_t moveStageCoords(int32_t a);
  VexorCalCntrlr2* updateStagePosNewZoom();

  VexorCalCntrlr2* clrTurretRefCoords();
  VexorCalCntrlr* clrCurTurretRefCoords() override;
  VexorCalCntrlr2* clrCurZoomTurretRefCoords();
  VexorCalCntrlr* clrAllTurretRefCoords() override;
  VexorCalCntrlr2* rmvAllTurretRefCoords(rt::Object*) {
    clrAllTurretRefCoords();
    return this;
  }
  int32_t anyTurretRefCoords();

  VexorCalCntrlr2* clrCalibration();
  VexorCalCntrlr2* clrCurCalibration();
  VexorCalCntrlr2* clrCurZoomCalibration();
  VexorCalCntrlr2* clrAllCalibration();
  int32_t anyCalibratedObjectives();
  VexorCalCntrlr2* rmvObsoleteCalibration(rt::Object*) { return this; }

  // The zoom columns.
  float getZoomMgrNomZoomMag();
  VexorCalCntrlr2* changeZoomPos();
  VexorCalCntrlr2* updateZoomCurObjective() { return changeZoomPos(); }
  VexorCalCntrlr2* updateZoomDependencies(int32_t rebuild, int32_t refresh);
  VexorCalCntrlr2* updateZoomDependants();
  VexorCalCntrlr2* setCurZoomButton();
  VexorCalCntrlr2* updateZoomDependentsText(rt::Object* objective);
  VexorCalCntrlr2* setZoomDependentsText(rt::Object* objective, int32_t kind);
  VexorCalCntrlr2* setCalTrcText(rt::Object*) { return this; }
  int32_t ShowClrDialogGetResponse(int32_t kind);
  int32_t forceClearTrcUserSelection() { return ShowClrDialogGetResponse(1); }
  int32_t forceClearCalUserSelection() { return ShowClrDialogGetResponse(2); }
  int32_t ShowZoomDoorOpenDialogGetResponse();
  int32_t forceZoomDoorOpenedUserSelection() { return ShowZoomDoorOpenDialogGetResponse(); }
  VexorCalCntrlr2* userZoomDoorOpenedObsoleteItemsPrompt();

  InterfVwCntrlr* userPushed(rt::Object* button) override;
  Button* commandButton(const char* text) const override;

  bool zoomPanel() const { return zoomPanel_; }
  bool zoomObjectiveFile() const { return zoomObjectiveFile_; }
  StringLayer* objectivesLabel() const { return objectivesLabel_; }
  Button* zoomButton(int c) const { return c >= 0 && c < kZoomColumns ? zoomButtons_[c] : nullptr; }
  Button* currentZoomButton() const { return currentZoomButton_; }
  StringLayer* calCell(int c, int r) const { return cell(calCells_, c, r); }
  StringLayer* trcCell(int c, int r) const { return cell(trcCells_, c, r); }
  StringLayer* calHeader(int c) const { return c >= 0 && c < kZoomColumns ? calHeaders_[c] : nullptr; }
  StringLayer* trcHeader(int c) const { return c >= 0 && c < kZoomColumns ? trcHeaders_[c] : nullptr; }

 protected:
  const char* objectiveBase(int32_t id) override;
  bool mayFallBack() override;
  void fellBack() override { zoomObjectiveFile_ = false; }
  bool zoomRecords() const override { return zoomObjectiveFile_; }
  void objectivesLoaded() override;
  std::string trcRefusal() override;
  const char* trcQuestion() const override;
  std::string trcExcess(const StageCoords s) override;
  void storeTrc(const StageCoords s) override;
  bool hasCalOrTrc(rt::Object* o) override;
  void clearCalAndTrc(rt::Object* o) override;
  void objectiveChanged() override { updateZoomDependentsText(nullptr); }

 private:
  static StringLayer* cell(StringLayer* const* cells, int c, int r) {
    return c >= 0 && c < kZoomColumns && r >= 0 && r < kPositions ? cells[c * kPositions + r] : nullptr;
  }
  VexorCalCntrlr2* layOutZoom();
  // The change to position a: the correction planned (a refusal ends it), the turret turned when
  // `turn` (its driver's error in *turnError ends it), the stage corrected. A message number.
  int32_t changeTo(int32_t a, bool turn, int* turnError);
  rt::Object* zoomSelection() const;
  std::string zoomChoice(int c) const;
  // The stage offset of a change to position a: the message number of a refusal (shown), or 0 with
  // the offset, the coordinates it brings into use and whether the stage must move.
  int32_t planStageMove(int32_t a, StageCoords offset, float* used, bool* move);
  // The planned offset applied and the reference taken over: a message number, 0 for success.
  int32_t applyStageMove(int32_t a, const StageCoords offset, const float* used, bool move);
  // The objectives a column clearing walks: the first six with per-zoom slots.
  template <class F>
  void forZoomRecords(F&& f);

  StringLayer* objectivesLabel_ = nullptr;
  Button* clearTrcButton_ = nullptr;
  Button* clearCalButton_ = nullptr;
  Button* zoomButtons_[kZoomColumns] = {};
  Button* currentZoomButton_ = nullptr;
  StringLayer* calHeaders_[kZoomColumns] = {};
  StringLayer* trcHeaders_[kZoomColumns] = {};
  StringLayer* calCells_[kZoomColumns * kPositions] = {};
  StringLayer* trcCells_[kZoomColumns * kPositions] = {};
  bool zoomPanel_ = false;
  bool zoomObjectiveFile_ = false;
};

class VexorCal2 : public VexorCal {
  TS_OBJECT(VexorCal2)
 public:
  VexorCal2() = default;
  explicit VexorCal2(rt::ArchiveInit a) : VexorCal(a) {}

  InterfVwCntrlr* defaultCntrlr() override;
  VexorCalCntrlr2* zoomPanel() const;
  VexorCal2* updateZoomDependencies(int32_t rebuild, int32_t refresh);
  VexorCal2* updateZoomDependants();
  VexorCal2* clrObsoleteTurretRefCoords();
  VexorCal2* clrObsoleteCal();
  VexorCal2* clrObsoleteItems();
  VexorCal2* promptZoomDoorOpenedUpdateDialog();
};
