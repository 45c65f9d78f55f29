// The test/reference map above the test-area maps (cells/test_map/test_map_cell.h): each run cuts the
// combined map TR out of the application's connected map and divides it into the reference area
// and the test areas T1..T5 as its segmentation parameters say; it answers its areas' operations
// (T1_ to T5_) and the combined map's (TR_) to the cells below it.
#pragma once
#include <cstdint>
#include <string>

class ActPC;
class AutoApMgr;
class MaskAdjustMgr;
namespace rt {
class CharString;
}

#include "cells/managers/map_filter_step.h"
#include "cells/managers/own_mask_editor.h"
#include "cells/phase/phase_map_cell.h"
#include "cells/testref/area_segmentation.h"
#include "cells/testref/ref_tst_params.h"

class PhRefTstDC : public PhMatDC {
  TS_OBJECT(PhRefTstDC)
 public:
  PhRefTstDC() = default;
  explicit PhRefTstDC(rt::ArchiveInit a) : PhMatDC(a) {}
  // A copy shares the cells, as data-cell copies do, and starts without areas.
  PhRefTstDC(const PhRefTstDC& other)
      : PhMatDC(other),
        cells_(other.cells_),
        attribs_(other.attribs_),
        closeWin_(other.closeWin_),
        refPvDC_(other.refPvDC_),
        testPvDC_(other.testPvDC_) {}
  static constexpr int32_t kAreas = 5;
  static PhRefTstDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                           rt::Object* linear, rt::Object* height);

  // Test area n (1..5): its map, whether it is valid, its window, whether segmentation cut it out,
  // and (areas 2 to 5) its extent.
  datamat* areaMap(int32_t n);
  int32_t areaValid(int32_t n);
  windowInfo* areaWindow(int32_t n);
  int32_t areaSegmented(int32_t n) const;
  uint32_t areaExtent(int32_t n);
  // The reference area and whether the last run made it.
  datamat* refMap() { return &areas_.ref.m; }
  int32_t refValid() const { return areas_.ref_valid; }
  int32_t refValidNow() { return dataValid() ? areas_.ref_valid : 0; }
  // Area i (0 R, 1..5 T1..T5): its peak and valley, its plane and its window.
  peakvalInfo* areaPeakval(int32_t i) { return i >= 0 && i < 6 ? &areas_.pv[i] : nullptr; }
  surfInfo* areaPlane(int32_t i) { return i >= 0 && i < 6 ? &areas_.plane[i] : nullptr; }
  // The surface the last run took off every area; null when it removed none.
  surfInfo* removedSurfInfoPtr() { return areas_.removed_set ? &areas_.removed : nullptr; }
  // The values the result cells show by address, in the order "Ref Piston", "N Peaks Found", then
  // the x and y angles of RT, TT2, TT3, TT4, T2T3, T2T4, T3T4; the largest double where a run set
  // none.
  static constexpr int kValues = 16;
  const double* values() const { return values_; }
  // The nominal step height in metres that the extended step reads: "P_NOM_STEP_HT" as the last
  // run in diagnostics mode found it, 0 until such a run.
  double nominalStepHeight() const { return nominalStepHeight_; }
  // The mask histogram: kept and released with the data set, but no run fills it, so it is never
  // valid.
  void* maskHistDataPtr() { return &maskHist_; }
  int32_t maskHistDataValid() { return dataValid() && maskHist_.items ? 1 : 0; }
  const SegAreas& areas() const { return areas_; }
  const RefTstCells& cells() const { return cells_; }
  const RefTstCells& attribs() const { return attribs_; }

  // Filters TR in place as the filter cells say: 0, a message number, or -1 with the text in
  // filterMessage().
  int32_t filterData(datamat* m);
  const char* filterMessage() const { return filterText_; }

  // Runs the script file once per analysis when "Auto Run Script:" is on: nil, or the text to show
  // (the script's failure, or the refusal of a script that made the analysis run again).
  rt::CharString* autoRunScript();
  int32_t scriptRunning() const { return scriptRunning_; }
  // "Close Window": closes the window that shows the button.
  PhRefTstDC* userCloseWindow();

  // ---- tests 2 to 5 from data files (ph_ref_tst_files.cpp)
  // "Select Test n Data File": the file manager's load dialog for data files, its choice going to
  // selectTestDataFile: for test n.
  PhRefTstDC* selectTestData(int32_t n);
  template <int N>
  PhRefTstDC* selectTestNData() { return selectTestData(N); }
  // The chosen file of the test being chosen: its whole path kept, the data-file cell showing its
  // name (in the working directory), its path, or 100 "*" for a long path elsewhere. Nil.
  rt::Object* selectTestDataFile(rt::Object* name);
  // 1 when test n (2..5) names a data file that passes the name check, else 0.
  int32_t isTestWinDataFnValid(int32_t n);
  // Loads test n's data file into its area: 0, a message number, or -1 with the text in
  // *text (the file that cannot be opened or does not match the application's data).
  int32_t loadTestWinData(int32_t n, std::string* text);
  // Reads the file and fills test area n (its map, extent and validity): 0 or a message number.
  int32_t loadDataTestWindow(const char* path, int32_t n);
  // Test n's masks file into the local mask editor, when the test names one: 0, -1 (its refusal
  // shown), or 806 without a local editor. *own is set when the editor then has a default mask.
  int32_t useLocalMasks(int32_t n, int32_t* own);
  // Test n's area cut by the local editor's default mask. 0.
  int32_t applyLocalMasks(int32_t n);
  // The data set's own mask editor, for the masks of tests 2 to 5; shown, its closing announced.
  rt::Object* maskEditorL() const { return localEditor_; }
  // The application's mask editor, whose masks divide the map in "Editor" mode; nil without one.
  rt::Object* maskEditor();
  // What the own editor asks of the data set as its master model is the application's.
  template <rt::FixedString S>
  rt::Value forwarded() {
    return ask_master_model(this, rt::sel<S>);
  }
  rt::Object* noVideoMonitor() { return nullptr; }
  PhRefTstDC* openMaskEditor();
  PhRefTstDC* closeMaskEditor();
  // The whole path of test n's data file as last chosen or named.
  const std::string& testFileName(int32_t n) const { return testFiles_[n >= 2 && n <= 5 ? n - 2 : 0].fileName; }

  DataCell* process() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;
  // The whole map, its peak/valley record and cell, and its window.
  void* wholeMap() { return datamatPtr(); }
  DataCell* wholePeakvalDC() { return peakvalDC(); }
  void* wholePeakval() { return peakvalInfoPtr(); }
  void* wholeWindow() { return datamatPtr() ? &datamatPtr()->window : nullptr; }
  // The reference area's and the test area's peak/valley groups; the further tests have none.
  DataCell* refPeakvalDC() { return refPvDC_; }
  DataCell* testPeakvalDC() { return testPvDC_; }
  DataCell* noPeakvalDC() { return nullptr; }
  void* refMapRecord() { return refMap(); }
  void* removedSurfRecord() { return removedSurfInfoPtr(); }
  // The by-name forms of one area (T1_datamatPtr ...).
  template <int N>
  void* mapOf() { return areaMap(N); }
  template <int N>
  int32_t validOf() { return areaValid(N); }
  template <int N>
  void* windowOf() { return areaWindow(N); }
  template <int N>
  int32_t segmentedOf() { return areaSegmented(N); }
  template <int N>
  uint32_t extentOf() { return areaExtent(N); }
  template <int I>
  void* peakvalOf() { return areaPeakval(I); }
  template <int I>
  void* planeOf() { return areaPlane(I); }

 private:
  // The result groups, value cells and plots under the data set, in menu order.
  void buildResults(rt::Object* model, rt::Object* lateral, rt::Object* linear, rt::Object* height,
                    DataCell* volume);
  // The area of test n (2..5) from its data file, when it names one: -2 when it does not, 0 loaded,
  // 1 loaded and cut by its own masks, else the message that ends the run (-1: the text is in
  // fileText_).
  int32_t testFromFile(int32_t n, datamat* area);
  // The masks the application's mask editor holds; none when it has no editor yet.
  SegEditorMasks editorMasks();
  const datamat* intensityMap();
  void reportMessage(int32_t message);
  // The mask adjustment before the editor's masks are read: 0, or -1 with its text in fileText_.
  int32_t adjustMasks();
  // The reference's aperture cut from R's map: 0 or the manager's message number.
  int32_t referenceAperture();

  RefTstCells cells_;
  RefTstCells attribs_;
  ActPC* closeWin_ = nullptr;
  char filterText_[512] = {};
  MapFilterApplied filtered_;
  int32_t scriptRunning_ = 0;
  bool coupling_ = false;
  // The areas keep their buffers between runs, so a run of the same size allocates nothing.
  SegAreas areas_;
  double values_[kValues] = {};
  double nominalStepHeight_ = 0;
  flt_pnt2_ary maskHist_{};
  struct TestFile {
    std::string fileName;  // whole: a path has no length of its own here
    int32_t valid = 0;
  };
  TestFile testFiles_[4];
  uint32_t testExtent_[4] = {};  // 0: the camera's
  int32_t selectTestNum_ = 0;
  // The text of the failure that ended the run: a test file's, or the mask adjustment's.
  std::string fileText_;
  rt::Object* localEditor_ = nullptr;
  rt::Object* angleConverter_ = nullptr;
  // The data set's own; a copy has none.
  AutoApMgr* autoApMgr_ = nullptr;
  MaskAdjustMgr* maskAdjustMgr_ = nullptr;
  DataCell* refPvDC_ = nullptr;
  DataCell* testPvDC_ = nullptr;
};
