// The test-surface map cell "D_PH_TST_MAT": the height map users look at. It takes its map from
// the test/reference map above it and processes it on request (masks, trim, spikes, minimum area,
// areal filters, clipping, surface fits and removal, Zernike fit, fill, peak-to-valley, the ISO
// sub-window heights), and it owns the buttons, parameters, attributes, results and plots that
// windows, reports, limits and scripts address by path ("D_PH_TST_MAT/D_RMS").
//
// A processing run works on its own copy of the map and hands it to the cell only when every step
// succeeded: a run that fails part-way leaves the cell without a map (invalid, its message
// reported), never with a half-processed one that a view, analysis or export could read.
//
// The material-ratio, probability, cross-section and spectrum records and the Zernike fit of the
// filtered source map are computed on request (the request, calc, valid and pointer operations
// named after each record) and every processing run invalidates them.
//
// The film maps are built on the same machinery: the bottom (secondary) surface "D_PH_BOT_SURF_MAT",
// which keeps the surface analysis less the exports, the fourth-order removal, the cone origin, the
// ISO, cross-section and spectrum cells, and the film thickness "D_PH_FTHICK_SURF_MAT", which keeps
// masks, trim, spikes, a low-pass filter, fill, peak-to-valley, rms, area and tilt and measures the
// film volume. Each has a mask editor of its own, loaded from the masks file its "Masks" group
// names, and a mask adjustment manager.
#pragma once
#include <cstdint>

#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "analysis/kernels/material_probability.h"
#include "cells/managers/own_mask_editor.h"
#include "cells/map_cell.h"
#include "core/result_records.h"

class BoolPC;
class ClipMgr;
class FNamePC;
class NumDC;
class NumPC;
class ParamCell;
class SelPC;

namespace rt {
class CharString;
}

// The bits of the surface-removal key.
namespace removal {
constexpr int32_t kPiston = 1;
constexpr int32_t kTilt = 2;
constexpr int32_t kPower = 4;
constexpr int32_t kAstig = 8;
constexpr int32_t kComa = 16;
constexpr int32_t kSpherical = 32;
constexpr int32_t kPowerX = 64;
constexpr int32_t kPowerY = 128;
constexpr int32_t kTwist = 256;
constexpr int32_t kFixRadSphere = 512;
constexpr int32_t kVarRadSphere = 1024;
constexpr int32_t kFixAngleCone = 2048;
constexpr int32_t kVarAngleCone = 4096;
constexpr int32_t kFourthOrder = 8192;
}  // namespace removal

// The averaged spectrum across X or Y: its curve, then the two counts and the scale the spectrum
// functions leave with it.
struct avgPsdInfo {
  flt_pnt2_ary curve;
  int32_t n1, n2;
  double scale;
};

struct TestMapPass;

// What the test-surface map and the two film maps share: the fields, the factory steps, the
// pipeline steps and the services. The three classes derive from MatDC each; this base is not a
// class of the run time, so none of them is a kind of another. Which map a cell is decides the
// cells its factory builds and the pipeline it runs.
class TestMapCell : public MatDC {
 public:
  enum class Kind { surface, filmBottom, filmThickness };
  TestMapCell();
  explicit TestMapCell(rt::ArchiveInit a);
  TestMapCell(const TestMapCell& other);

  // ---- creation (test_map_cell.cpp)
  // The map cell of class cls (a class of that kind) with its whole tree.
  static TestMapCell* build(Kind kind, const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                            rt::Object* height);
  Kind kind() const { return kind_; }
  bool isFilm() const { return kind_ != Kind::surface; }
  TestMapCell* windowInfoSelector(rt::Sel s);
  TestMapCell* segmentingDoneSelector(rt::Sel s);
  TestMapCell* worldCoordExtentSelector(rt::Sel s);
  rt::Sel windowInfoSelector() const { return windowSel_; }
  rt::Sel segmentingDoneSelector() const { return segmentedSel_; }
  rt::Sel worldCoordExtentSelector() const { return extentSel_; }
  TestMapCell* createDataExporters();
  TestMapCell* freeDataExporters();

  // ---- accessors
  const rt::Class* configClass() override;
  uint32_t worldCoordExtent();
  windowInfo* windowInfoPtr() { return &window_; }
  double radius() const { return radius_; }
  allSurfInfo* allSurfInfoPtr() { return &allSurf_; }
  surfInfo* plnSurfInfoPtr() { return &plane_; }
  surfInfo* sphSurfInfoPtr() { return &sphere_; }
  surfInfo* cylSurfInfoPtr() { return &cylinder_; }
  surfInfo* removedSurfInfoPtr() { return removedPtr_; }
  int32_t surfaceRemovedOrSubtracted() const { return removedOrSubtracted_; }
  ParamCell* nomRadCrvPC() const;
  ParamCell* toolOffsetSignPC() const;
  ParamCell* removeTypePC() const { return removeTypePC_; }
  DataCell* zernikeDC() const { return zernikeDC_; }
  DataCell* seidelDC() const { return seidelDC_; }
  ClipMgr* clipMgr() const { return clipMgr_; }
  rt::Object* autoApMgr() const { return autoApMgr_; }
  rt::Object* dataExporter() const { return dataExporter_; }
  // The fourteen values the cell's own results show, in their declared order.
  enum Value { kSphereRadius, kConeAngle, kConeOriginX, kConeOriginY, kConeOriginZ, kAvgHgt, kArea,
               kSrpmIso, kSrvmIso, kSrzIso, kSrtmIso, kSrmaxIso, kSr3zIso, kSptIso, kValues };
  double value(Value v) const { return values_[v]; }
  double csaRefHeight() const { return csaRefHeight_; }
  TestMapCell* userCloseWindow();

  // ---- processing (test_map_process.cpp)
  DataCell* process() override;
  // A stale map makes everything read from it stale, so a result asked before the map is asked
  // again does not answer from the old map.
  DataCell* dataStale(int32_t flag) override;
  using DataCell::dataStale;
  void childrenStale();
  int32_t preZernikeProcess(datamat* m, char* message, windowInfo* w, int32_t filterFlag);
  int32_t filterData(datamat* m, char* message);
  int32_t processZernikeAndRemove(datamat* m, int32_t updateGlobals, int32_t updateAttrCells, windowInfo* w);
  rt::CharString* autoRunScript();
  DataCell* clear() override;
  DataCell* reset(int32_t flags) override;

  // ---- derived analyses and files (test_map_analyses.cpp)
  TestMapCell* requestZernikeInfo();
  TestMapCell* calcZernikeInfo();
  int32_t zernikeInfoValid() const { return zernikeValid_; }
  zernikeInfo* zernikeInfoPtr() { return &zernike_; }
  zerngenInfo* zerngenInfoPtr() { return &zerngen_; }
  seidelInfo* seidelInfoPtr() { return &seidel_; }
  TestMapCell* saveZernikes();
  rt::CharString* saveZernikesTo(const char* path);
  TestMapCell* setLastZernikesFilePathSTR(const char* path);
  rt::CharString* getLastZernikesFilePath();
  TestMapCell* requestAfcInfo();
  TestMapCell* calcAfcInfo();
  int32_t afcInfoValid() const { return afcValid_; }
  afcInfo* afcInfoPtr() { return &afc_; }
  TestMapCell* requestProbInfo();
  TestMapCell* calcProbInfo();
  int32_t probInfoValid() const { return probValid_; }
  probInfo* probInfoPtr() { return &prob_; }
  TestMapCell* probInfoInvalidate();
  TestMapCell* requestCsaX();
  TestMapCell* requestCsaY();
  TestMapCell* calcCsaX();
  TestMapCell* calcCsaY();
  int32_t csaXValid() const { return csaValid_[0]; }
  int32_t csaYValid() const { return csaValid_[1]; }
  flt_pnt2_ary* csaXVector() { return &csa_[0]; }
  flt_pnt2_ary* csaYVector() { return &csa_[1]; }
  TestMapCell* requestAvgXPsd();
  TestMapCell* requestAvgYPsd();
  TestMapCell* calcAvgXPsd();
  TestMapCell* calcAvgYPsd();
  int32_t avgXPsdValid() const { return psdValid_[0]; }
  int32_t avgYPsdValid() const { return psdValid_[1]; }
  avgPsdInfo* avgXPsdInfo() { return &psd_[0]; }
  avgPsdInfo* avgYPsdInfo() { return &psd_[1]; }
  rt::CharString* saveEachData();

  // ---- services (test_map_cell.cpp)
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  TestMapCell* addCustomControl(ParamCell* control);
  TestMapCell* freeCustomControls();
  void terminate() override;

  // Takes the cell at the path out of its list for good (a parameter first stops being heard) and
  // forgets the field that named it; nothing for a path that finds nothing.
  TestMapCell* removeCellAt(const char* path);

  // ---- the film maps' own (test_map_cell.cpp, test_map_process.cpp)
  // The film preparation: the source through the masks (the own editor's when a masks file is
  // named), the mask adjustment, the aperture, trim, spikes, small areas and the filter.
  int32_t preZernikeProcessFilm(datamat* m, char* message);
  // Loads "directory\name" into the own mask editor; nil, or a new text with the message.
  rt::CharString* loadMasks(rt::CharString* name, rt::CharString* dir);
  rt::Object* maskEditor() const { return maskEditor_; }
  TestMapCell* openMaskEditor();
  TestMapCell* closeMaskEditor();
  rt::Object* maskAdjustMgr() const { return maskAdjustMgr_; }
  double filmVolume() const { return filmVolume_; }
  // What the own mask editor asks of the cell as its master model is the application's.
  template <rt::FixedString S>
  rt::Value forwarded() {
    return ask_master_model(this, rt::sel<S>);
  }
  rt::Object* noVideoMonitor() { return nullptr; }
  int32_t preZernikeProcessFilmRecords(void* m, void* message) {
    return preZernikeProcessFilm(static_cast<datamat*>(m), static_cast<char*>(message));
  }

  // By-name forms taking and answering plain record pointers.
  int32_t preZernikeProcessRecords(void* m, void* message, void* w, int32_t filterFlag);
  int32_t filterDataRecord(void* m, void* message);
  int32_t processZernikeAndRemoveRecord(void* m, int32_t updateGlobals, int32_t updateAttrCells, void* w);
  void* windowInfoRecord() { return windowInfoPtr(); }
  void* allSurfInfoRecord() { return &allSurf_; }
  void* plnSurfInfoRecord() { return &plane_; }
  void* sphSurfInfoRecord() { return &sphere_; }
  void* cylSurfInfoRecord() { return &cylinder_; }
  void* removedSurfInfoRecord() { return removedPtr_; }
  void* zernikeInfoRecord() { return &zernike_; }
  void* zerngenInfoRecord() { return &zerngen_; }
  void* seidelInfoRecord() { return &seidel_; }
  void* afcInfoRecord() { return &afc_; }
  void* probInfoRecord() { return &prob_; }
  void* csaXRecord() { return &csa_[0]; }
  void* csaYRecord() { return &csa_[1]; }
  void* avgXPsdRecord() { return &psd_[0]; }
  void* avgYPsdRecord() { return &psd_[1]; }

 protected:
  // The key of a selection or removal cell (0 for nil); a converter's factor from one unit to another
  // (1 without a converter).
  static int32_t keyOf(const ParamCell* c);
  static double unitFactor(rt::Object* converter, int32_t from, int32_t to);
  // Factory steps.
  void buildButtons(rt::Object* model);
  void buildParameters(rt::Object* model);
  void buildAttributes(rt::Object* model);
  void buildChildren(rt::Object* model);
  void buildChildrenTail(rt::Object* model);
  // The cells whose change makes the map stale, in the watched order; nil where not built.
  static constexpr int kWatched = 34;
  void watchedCells(ParamCell* out[kWatched]) const;
  bool isWatched(rt::Object* sender) const;
  void coupleCutoffs(rt::Object* sender);
  // The source map through the data operation, or null.
  datamat* sourceMap();
  double lateralRes();
  // Reports a message number (and the buffer's text) to the application and stops the update.
  void reportMessage(int32_t message, const char* text);
  void reportLibraryError(int err);
  void clearAnalyses();
  int32_t calcCsa(int axis);
  int32_t calcAvgPsd(int axis);
  // The application's height converter (the spectra take their factor from it).
  rt::Object* model_height_converter();
  // The removal the bits select: 0 a fit record (filled in k.removed), -1 Zernike, -2 sphere, -3 cone,
  // -4 fourth order, a message number, or kRemovalModeReported for a mode already reported as a
  // programming slip; also the Zernike term count the pass fits.
  static constexpr int32_t kRemovalModeReported = INT32_MIN;
  int32_t removeSurfaces(int32_t mode, int32_t bits, TestMapPass& k);
  // The film maps' factory steps and pipelines.
  void buildFilmManagers(rt::Object* model, rt::Object* lateral, rt::Object* height);
  void addMasksParams();
  void addMasksAttribs();
  void addMaskAdjustTree(rt::Sel get, char list);
  void releaseFilmManagers();
  void beginRun();
  bool finishRun(datamat& work, char* buffer, int32_t& message);
  DataCell* processFilm();
  int32_t measureThickness(datamat* a, int* err, bool* quiet);
  void recordThicknessAttributes();

 private:
  Kind kind_ = Kind::surface;
  rt::Object* lateralCvtr_ = nullptr;
  rt::Object* heightCvtr_ = nullptr;
  rt::Object* autoApMgr_ = nullptr;
  ClipMgr* clipMgr_ = nullptr;
  rt::Object* dataExporter_ = nullptr;
  rt::Sel windowSel_;
  rt::Sel segmentedSel_;
  rt::Sel extentSel_;
  DataCell* zernikeDC_ = nullptr;
  DataCell* seidelDC_ = nullptr;
  DataCell* ogiveDC_ = nullptr;
  DataCell* areaDC_ = nullptr;
  DataCell* avgHgtDC_ = nullptr;
  DataCell* matProbPlotDC_ = nullptr;
  DataCell* matProbDC_ = nullptr;
  DataCell* tpDC_ = nullptr;
  BoolPC* autoRunScriptPC_ = nullptr;
  SelPC* scriptRecursionPC_ = nullptr;
  ParamCell* closeWinPC_ = nullptr;
  NumPC* dataFillMaxPC_ = nullptr;
  SelPC* dataFillPC_ = nullptr;
  SelPC* filterPC_ = nullptr;
  SelPC* filterCutoffPC_ = nullptr;
  SelPC* filterSizePC_ = nullptr;
  BoolPC* filterTrimPC_ = nullptr;
  SelPC* filterTypePC_ = nullptr;
  SelPC* filterWindowTypePC_ = nullptr;
  SelPC* filterWindowShapePC_ = nullptr;
  NumPC* hiCutoffFreqPC_ = nullptr;
  NumPC* hiCutoffWavePC_ = nullptr;
  NumPC* cutoffFreqPC_ = nullptr;
  NumPC* cutoffWavePC_ = nullptr;
  NumPC* minAreaSizePC_ = nullptr;
  NumPC* nomRadCrvPC_ = nullptr;
  BoolPC* spikesPC_ = nullptr;
  ParamCell* removeTypePC_ = nullptr;
  FNamePC* scriptFilePC_ = nullptr;
  NumPC* sphereRadiusPC_ = nullptr;
  NumPC* splineTensionPC_ = nullptr;
  NumPC* splineBeatonCoefPC_ = nullptr;
  NumPC* splineFillPC_ = nullptr;
  NumPC* coneAnglePC_ = nullptr;
  NumPC* spikeHtPC_ = nullptr;
  SelPC* subtractPC_ = nullptr;
  SelPC* toolOffsetSignPC_ = nullptr;
  NumPC* trimCntPC_ = nullptr;
  SelPC* trimModePC_ = nullptr;
  SelPC* zernSamplePC_ = nullptr;
  SelPC* zernTermsPC_ = nullptr;
  SelPC* csaRefTypePC_ = nullptr;
  NumPC* csaRefPercPC_ = nullptr;
  SelPC* fillAttr_ = nullptr;
  NumPC* dataFillMaxAttr_ = nullptr;
  SelPC* filterAttr_ = nullptr;
  SelPC* filterCutoffAttr_ = nullptr;
  SelPC* filterSizeAttr_ = nullptr;
  BoolPC* filterTrimAttr_ = nullptr;
  SelPC* filterTypeAttr_ = nullptr;
  SelPC* filterWindowTypeAttr_ = nullptr;
  SelPC* filterWindowShapeAttr_ = nullptr;
  NumPC* hiCutoffFreqAttr_ = nullptr;
  NumPC* hiCutoffWaveAttr_ = nullptr;
  NumPC* cutoffFreqAttr_ = nullptr;
  NumPC* cutoffWaveAttr_ = nullptr;
  NumPC* minAreaSizeAttr_ = nullptr;
  BoolPC* spikesAttr_ = nullptr;
  ParamCell* remSurfTypeAttr_ = nullptr;
  NumPC* sphereRadiusAttr_ = nullptr;
  NumPC* coneAngleAttr_ = nullptr;
  NumPC* spikeHtAttr_ = nullptr;
  SelPC* subtractAttr_ = nullptr;
  NumPC* trimCntAttr_ = nullptr;
  SelPC* trimModeAttr_ = nullptr;
  SelPC* zernSampleAttr_ = nullptr;
  SelPC* zernTermsAttr_ = nullptr;
  SelPC* csaRefTypeAttr_ = nullptr;
  windowInfo window_{};
  double radius_ = 0;
  allSurfInfo allSurf_{};
  surfInfo removedSurf_{};
  surfInfo* removedPtr_ = nullptr;
  surfInfo plane_{}, sphere_{}, cylinder_{};
  zernikeInfo zernike_{};
  zerngenInfo zerngen_{};
  seidelInfo seidel_{};
  int32_t zernikeValid_ = 0;
  rt::CharString* lastZernikesFilePath_ = nullptr;
  int32_t afcValid_ = 0;
  afcInfo afc_{};
  double values_[kValues];
  int32_t removedOrSubtracted_ = 0;
  int32_t updateEnabled_ = 0;
  int32_t scriptRunning_ = 0;
  int32_t probValid_ = 0;
  probInfo prob_{};
  float probLowSigma_ = -3.5f, probHighSigma_ = 3.5f;
  int32_t psdValid_[2] = {0, 0};
  avgPsdInfo psd_[2]{};
  int32_t csaValid_[2] = {0, 0};
  flt_pnt2_ary csa_[2]{};
  double csaRefHeight_;
  // The film maps' own: their mask editor, mask adjustment, masks file cells, thickness unit and
  // film volume (nil, 0 and no value in the test-surface map).
  rt::Object* maskEditor_ = nullptr;
  rt::Object* maskAdjustMgr_ = nullptr;
  ParamCell* masksDirPC_ = nullptr;
  ParamCell* maskFilePC_ = nullptr;
  ParamCell* masksDirAttr_ = nullptr;
  ParamCell* maskFileAttr_ = nullptr;
  DataCell* filmVolumeDC_ = nullptr;
  int32_t heightUnitsCode_ = 0;
  double filmVolume_;
  // The Z-angle, volume and top-area cells between their creation with the parameters and their
  // place among the children.
  DataCell* pendingChildren_[3] = {nullptr, nullptr, nullptr};
  // The maps a processing run works in (the new map, the unfiltered copy), kept for their buffers.
  datamat work_{}, local_{};
};

// The test-surface map.
class PhTstDC : public TestMapCell {
  TS_OBJECT(PhTstDC)
 public:
  PhTstDC() = default;
  explicit PhTstDC(rt::ArchiveInit a) : TestMapCell(a) {}
  PhTstDC(const PhTstDC&) = default;
  static PhTstDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* height);
};

// The film maps: the thickness and the secondary (bottom) surface.
class PhTstFThDC : public TestMapCell {
  TS_OBJECT(PhTstFThDC)
 public:
  PhTstFThDC() = default;
  explicit PhTstFThDC(rt::ArchiveInit a) : TestMapCell(a) {}
  PhTstFThDC(const PhTstFThDC&) = default;
  static PhTstFThDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                           rt::Object* height);
};

class PhTstFBtDC : public TestMapCell {
  TS_OBJECT(PhTstFBtDC)
 public:
  PhTstFBtDC() = default;
  explicit PhTstFBtDC(rt::ArchiveInit a) : TestMapCell(a) {}
  PhTstFBtDC(const PhTstFBtDC&) = default;
  static PhTstFBtDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                           rt::Object* height);
};
