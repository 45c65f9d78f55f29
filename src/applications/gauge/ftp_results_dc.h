// The gauge's two-sided results: two of its test surfaces (A and B) brought into one frame for
// flatness, size (thickness), parallelism and wedge, exported as STL, with the camera translation
// of the both-sides setup adjustable by hand.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_set.h"

class ActPC;
class BoolPC;
class SelPC;
class StrPC;
struct dfAttr;

// Slopes alpha and beta (radians) and a piston added to every valid value of the map about its
// window's centre moved by (ox, oy) pixels, y counting upward, pixel size s height units: value =
// floor(v + p + X tan(alpha) + Y tan(beta) + 0.5). All three zero leave the map as it is.
void ftp_correct_stage_tilt(datamat* m, double ox, double oy, double alpha, double beta, double piston, double s);

// The camera translation typed by the user ("x,y", blanks, commas or tabs between): 0 with both
// values within range of (x0, y0); 629 for a missing number, 1165 for one out of range. x is kept
// in *x even when y then fails, so the next question offers it.
int32_t ftp_parse_camera_trans(const char* text, int32_t x0, int32_t y0, int32_t range, int32_t* x, int32_t* y);

class FTPResultsDC : public DataSet {
  TS_OBJECT(FTPResultsDC)
 public:
  // The results, in their order in the record.
  enum Result {
    kFlatPvA, kFlatPvB, kSizeDatum, kSizeDatum2, kSizeLocal, kParDatum, kParDatum2, kParLocal, kPistonA, kPistonB,
    kPistonRef, kDistA, kDistB, kDistDiff, kWedgeX1, kWedgeY1, kWedgeX2, kWedgeY2, kWedgeX3, kWedgeY3, kWedgeMag,
    kWedgeAng, kResults
  };

  FTPResultsDC();
  explicit FTPResultsDC(rt::ArchiveInit a) : DataSet(a) {}
  FTPResultsDC(const FTPResultsDC&) = delete;
  ~FTPResultsDC() override;
  static FTPResultsDC* make(const rt::Class* cls, rt::Object* model, const char* labelA, const char* labelB);

  FTPResultsDC* setResultsConfig(int32_t c);
  int32_t resultsConfig() const { return config_; }
  FTPResultsDC* setDfAttrIndexA(int32_t i) { attrA_ = i; return this; }
  FTPResultsDC* setDfAttrIndexB(int32_t i) { attrB_ = i; return this; }
  FTPResultsDC* setRequestReferenceSelector(rt::Sel s) { refRequest_ = s; return this; }
  FTPResultsDC* setReferenceDataValidSelector(rt::Sel s) { refValid_ = s; return this; }
  FTPResultsDC* setReferenceDataSelector(rt::Sel s) { refData_ = s; return this; }
  FTPResultsDC* testDataCellA(rt::Object* c);
  FTPResultsDC* testDataCellB(rt::Object* c);
  DataCell* testCellA() const { return testA_; }
  DataCell* testCellB() const { return testB_; }

  DataCell* process() override;
  // The automatic script after a processing: nil, or the text of what went wrong (owned by the caller).
  rt::CharString* autoRunScript();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;
  void terminate() override;
  const rt::Class* configClass() override;

  void* surfMatAPtr() { return &flatA_; }
  void* surfMatBPtr() { return &flatB_; }
  int32_t surfMatBValid() const { return bValid_; }
  void* overlapMatPtr() { return &overlap_; }
  void* overlapPvInfoPtr() { return &overlapPv_; }
  int32_t overlapValid() const { return overlapValid_; }
  void* plnSurfInfoA() { return &planeA_; }
  void* plnSurfInfoB() { return &planeB_; }
  void* plnSurfInfoA2() { return &planeA2_; }
  void* plnSurfInfoB2() { return &planeB2_; }
  uint32_t worldCoordExtent() const { return worldExtent_; }
  const datamat& worldMapA() const { return worldA_; }
  const datamat& worldMapB() const { return worldB_; }
  double result(Result r) const { return results_[r]; }
  int32_t overlapPoints() const { return overlapPoints_; }

  FTPResultsDC* userCloseWindow();
  FTPResultsDC* userSaveSTL();
  FTPResultsDC* userAdjustCameraTrans();
  // The STL file of the last processing, written under that name in the working directory: 0 or
  // a message number (the file is written whole or not at all).
  int32_t saveStlAs(const char* name);

  // Who answers the questions of the two operations: the input boxes unless replaced. ask gets
  // the prompt, the default and the longest answer and fills answer; it reports an escape
  // through userAbortFlag. tell shows a confirmation, flash an entry error for a second.
  static void (*ask)(const char* prompt, const char* initial, int max, char* answer);
  // The file-name box (at most 20 characters) in the same way.
  static void (*askName)(const char* prompt, const char* initial, char* answer);
  static void (*tell)(const char* text);
  static void (*flash)(const char* text);

 private:
  // 0, or a message (> 0) / library error (< 0, negated) that ended the processing.
  int32_t analyse();
  void freeMaps();
  void bindResults();
  int32_t report(int32_t message);

  rt::Object* height_ = nullptr;
  BoolPC* autoRun_ = nullptr;
  SelPC* recursion_ = nullptr;
  StrPC* scriptFile_ = nullptr;
  ActPC* closeButton_ = nullptr;
  DataCell* testA_ = nullptr;
  DataCell* testB_ = nullptr;
  DataCell* overlapPointsDC_ = nullptr;
  DataCell* overlapPlotDC_ = nullptr;
  DataCell* custom_ = nullptr;
  uint32_t worldExtent_ = 0;
  datamat worldA_{}, worldB_{}, flatA_{}, flatB_{}, overlap_{};
  int32_t bValid_ = 0;
  peakvalInfo overlapPv_{};
  int32_t overlapValid_ = 0;
  int32_t overlapPoints_ = 0;
  double checksumA_ = 0, checksumB_ = 0;
  double results_[kResults] = {};
  surfInfo planeA_{}, planeB_{}, planeA2_{}, planeB2_{};
  int32_t config_ = 0;
  int32_t guard_ = 0;
  int32_t attrA_ = 0, attrB_ = 0;
  rt::Sel refRequest_, refValid_, refData_;
  bool refFlag_ = false;
};
