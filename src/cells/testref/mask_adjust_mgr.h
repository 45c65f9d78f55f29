// Automatic mask adjustment for a test or reference data cell: before the cell analyses, a target
// is found in the application's data and every figure of the cell's mask editor moves by the offset
// that puts the figure nearest the camera centre on it.
//
// The manager builds four cell trees (the "Adjust Now" button, the settings, the found centre and
// score, and the settings used, recorded with the data). The client takes each over with its get
// operation; the manager frees at its end only the trees nobody took.
//
// Targets are found by an outside vision program (a command conversation over the vision clients),
// by the raised region of the height map, or not at all. Found positions are camera pixels with y
// from the first (upper) map row downwards; no value is kNoValue.
//
// The editor is reached by name: "findFigureClosestTo:" and "moveAllFiguresBy:" with real points
// in calibrated camera coordinates, "masterListQuad" (a new QuadF or nil),
// "cameraPixelToCameraRealCoord:" and "cameraPixelToCameraRealExtent:" (new PointFs).
#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"
#include "runtime/object.h"
#include "units/no_value.h"

class ActPC;
class DataCell;
class MnuDC;
class MnuPC;
class NumDC;
class ParamCell;

namespace mask_adjust {
enum : int32_t { kNone = 0, kSherlock = 1, kFiducial = 2, kPeakRegion = 3, kVisionPro = 4 };
enum : int32_t { kLowerLeft = 1, kUpperLeft = 2, kCenter = 3 };
enum : int32_t { kIntensity = 0, kScaledHeight = 1, kHeightMask = 2 };
// The parameter and attribute cells, in one order (P_ and A_ idents).
enum Cell : int32_t {
  kMethod,
  kInvestigationFile,
  kBitmapFile,
  kBitmapDataType,
  kBitmapTopPct,
  kBitmapBottomPct,
  kPeakLoClip,
  kPeakWinWidth,
  kPeakWinHeight,
  kOrigin,
  kInspectionFile,
  kDataSource,
  kDataTopPct,
  kDataBottomPct,
  kCellCount
};
}  // namespace mask_adjust

class MaskAdjustMgr : public rt::Object {
  TS_OBJECT(MaskAdjustMgr)
 public:
  MaskAdjustMgr() = default;
  MaskAdjustMgr(const MaskAdjustMgr&) = delete;

  // A manager with its four trees; label nil gives "Mask Adjust".
  static MaskAdjustMgr* masterModelClient(const rt::Class* cls, rt::Object* model, rt::Object* client,
                                          rt::Object* lateralUnCvtr, rt::Object* heightUnCvtr, const char* label,
                                          uint32_t optionBits);

  // ---- the trees; a get hands the tree to the caller
  MaskAdjustMgr* createActuatorCells();
  MaskAdjustMgr* createParamCells();
  MaskAdjustMgr* createResultCells();
  MaskAdjustMgr* createAttribCells();
  MnuPC* getActuatorCellTree();
  MnuPC* getParamCellTree();
  MnuDC* getResultCellTree();
  MnuPC* getAttribCellTree();
  ParamCell* param(mask_adjust::Cell c) const { return params_[c]; }
  ParamCell* attrib(mask_adjust::Cell c) const { return attribs_[c]; }
  NumDC* result(int i) const { return results_[i]; }

  // ---- settings and state
  int32_t adjustMethod() const;
  int32_t bitmapDataType() const;
  double bitmapTopPercent() const;
  double bitmapBottomPercent() const;
  double foundTargetCoordX() const { return foundX_; }
  double foundTargetCoordY() const { return foundY_; }
  double resultCenterX() const { return resultX_; }
  double resultCenterY() const { return resultY_; }
  double patternScore() const { return score_; }
  int32_t cameraWidth() const { return cameraWidth_; }
  int32_t cameraHeight() const { return cameraHeight_; }
  uint32_t optionBits() const { return optionBits_; }
  const std::string& menuLabel() const { return menuLabel_; }

  // ---- adjusting: each answer is nil or a new message string the caller frees
  MaskAdjustMgr* userAdjustMask();
  rt::Object* adjustMask(rt::Object* editor);
  rt::Object* findTarget();
  rt::Object* moveMaskFiguresToTarget(rt::Object* editor);
  // Nonzero when every figure lies inside the camera rectangle; 1 for an editor without figures,
  // as there is then nothing outside.
  int32_t testMaskFiguresInBounds(rt::Object* editor);
  MaskAdjustMgr* calcResultCenterCoords();
  rt::Object* findTargetUsingSherlock();
  rt::Object* findTargetUsingFiducial();
  rt::Object* findTargetByPeakRegion();
  rt::Object* findTargetUsingVisionPro();
  MaskAdjustMgr* reset();

  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

  // For tests and the find operations: the target found, in camera pixels.
  MaskAdjustMgr* foundTarget(double x, double y) {
    foundX_ = x, foundY_ = y;
    return this;
  }
  MaskAdjustMgr* cameraSize(int32_t w, int32_t h) {
    cameraWidth_ = w, cameraHeight_ = h;
    return this;
  }

 private:
  // The fourteen settings or their attribute counterparts (read-only, no value, no dependent).
  void makeSettingCells(bool attribute);
  MnuPC* settingsTree(bool attribute);
  int32_t key(mask_adjust::Cell c) const;
  double value(mask_adjust::Cell c) const;
  const char* text(mask_adjust::Cell c) const;
  void recordKey(mask_adjust::Cell c, int32_t k);
  void recordValue(mask_adjust::Cell c, double v);
  void recordText(mask_adjust::Cell c, const char* s);
  // The camera size of the application's camera record into cameraWidth and cameraHeight.
  bool takeCameraSize();
  // What the two vision conversations prepare alike: the search file, the bitmap file (Sherlock),
  // the image kind with its data and percentages. Nil when ready, else the message.
  struct VisionPrep {
    std::string searchName, searchPath, bitmapName, bitmapPath;
    int32_t kind = 0;
    double top = 0, bottom = 0;
    void* map = nullptr;
    void* frames = nullptr;
  };
  rt::Object* prepareVision(bool sherlock, VisionPrep* p);

  rt::Object* model_ = nullptr;
  rt::Object* client_ = nullptr;
  rt::Object* lateral_ = nullptr;
  rt::Object* height_ = nullptr;
  std::string menuLabel_;
  uint32_t optionBits_ = 0;
  ParamCell* params_[mask_adjust::kCellCount] = {};
  ParamCell* attribs_[mask_adjust::kCellCount] = {};
  int32_t cameraWidth_ = 0, cameraHeight_ = 0;
  double foundX_ = kNoValue, foundY_ = kNoValue, resultX_ = kNoValue, resultY_ = kNoValue, score_ = kNoValue;
  NumDC* results_[3] = {};
  MnuPC* actuatorTree_ = nullptr;
  MnuPC* paramTree_ = nullptr;
  MnuDC* resultTree_ = nullptr;
  MnuPC* attribTree_ = nullptr;
  int32_t actuatorOwned_ = 0, paramOwned_ = 0, resultOwned_ = 0, attribOwned_ = 0;
};
