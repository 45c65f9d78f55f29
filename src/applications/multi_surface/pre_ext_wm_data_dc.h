// "Acquisition Data": the user's handle on a wavelength-tuning application's stored acquisition.
// It saves the store to an acquisition data file and loads it back, clears it, has the
// application analyse it again or convert it to intensity, plots the laser power and the monitor
// phase per frame and the monitor's sensor samples, and, at one pixel of the stored frames, finds
// and measures the peaks of the tuning spectrum that scripts and the "Generic Peak" tools ask for.
//
// The cell owns no acquisition data, only its curves; the store is the application's
// PreExtWmDataMgr. The analysis, the conversion and the camera update after a load are operations
// of the application that the cell performs by the names its creator sets.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "model/cells/data_set.h"
#include "plot_cells/plot_data_cells.h"

class PreExtWmDataMgr;
class NumPC;
struct ftpsi_param;

namespace rt {
class CharString;
}

class PreExtWmDataDC : public DataSet {
  TS_OBJECT(PreExtWmDataDC)
 public:
  // Options: the sensor sample controls; the generic-peak tools.
  static constexpr uint32_t kSensorControls = 0x2, kGenericPeak = 0x10000;

  PreExtWmDataDC() = default;
  explicit PreExtWmDataDC(rt::ArchiveInit a) : DataSet(a) {}
  PreExtWmDataDC(const PreExtWmDataDC&) = delete;
  PreExtWmDataDC& operator=(const PreExtWmDataDC&) = delete;
  static PreExtWmDataDC* masterModelOptions(const rt::Class* cls, rt::Object* model, int32_t options);
  const rt::Class* configClass() override;

  // ---- set up by the creator
  PreExtWmDataDC* setWmDataMgr(rt::Object* mgr);
  rt::Object* getDataMgr() const;
  PreExtWmDataDC* setFileMgr(rt::Object* fm) { return fileMgr_ = fm, this; }
  PreExtWmDataDC* setAnalWmAcqDataSEL(rt::Sel s) { return analSel_ = s, this; }
  rt::Sel getAnalWmAcqDataSEL() const { return analSel_; }
  PreExtWmDataDC* setUpdateCamParamsSEL(rt::Sel s) { return camSel_ = s, this; }
  rt::Sel getUpdateCamParamsSEL() const { return camSel_; }
  PreExtWmDataDC* setCvtWmAcqDataToIntensSEL(rt::Sel s) { return cvtSel_ = s, this; }
  rt::Sel getCvtWmAcqDataToIntensSEL() const { return cvtSel_; }
  uint32_t options() const { return options_; }

  // ---- what the application asks after an acquisition
  int32_t keepWmAcqData();
  int32_t storeSensorsData();
  rt::CharString* acqDataFilename() { return fileName_; }
  PreExtWmDataDC* resetDataAttrFileName();

  // ---- files; the exec forms answer nil on success, else a message text the caller frees
  PreExtWmDataDC* userSaveAcqData();
  rt::CharString* saveAcqDataTo(const char* path);
  PreExtWmDataDC* userLoadAcqData();
  rt::CharString* loadAcqDataFrom(const char* path);
  PreExtWmDataDC* userClearAcqData();
  PreExtWmDataDC* userSaveMonSensorsData();
  // The shown sensor curves as text: one line per sample, its number and then the value of each
  // channel that has a curve.
  rt::CharString* saveMonSensorsDataTo(const char* path);

  // ---- analysis and conversion
  PreExtWmDataDC* userAnalyzeAcqDataStd();
  rt::CharString* execAnalyzeAcqData();
  PreExtWmDataDC* userAnalyzeAcqDataGenPeak();
  rt::CharString* execAnalyzeAcqDataGenPeak(double metres);
  PreExtWmDataDC* userCvtAcqDataToIntens();
  PreExtWmDataDC* execCvtAcqDataToIntens(int32_t options);
  PreExtWmDataDC* userCloseWindow();

  // ---- the curves the plots draw
  int32_t intensPFInfoValid() const { return intensValid_; }
  int32_t phasePFInfoValid() const { return phaseValid_; }
  int32_t monSensorsInfoValid() const { return sensorsValid_; }
  PreExtWmDataDC* requestIntensPFInfo();
  PreExtWmDataDC* requestPhasePFInfo();
  PreExtWmDataDC* requestMonSensorsInfo();
  void* intensPFInfoCltn() { return &intens_; }
  void* phasePFInfoCltn() { return &phase_; }
  void* monSensorsInfoCltn() { return &sensors_; }
  PreExtWmDataDC* prepareIntensPFInfo();
  PreExtWmDataDC* preparePhasePFInfo();
  PreExtWmDataDC* prepareMonSensorsInfo();

  // ---- peak queries at one pixel (a pair of int16: x, y); OPDs in metres. Each answers nil or a
  // message text and leaves the store's analysis state as it found it.
  // Fills the analysis record for the pixel: 0 or a message number.
  int32_t setFtpsiAnalForPeakAnalysis(void* analRecord, void* pixel);
  rt::CharString* execRefinePeakAtOPD(void* opd, void* pixel);
  rt::CharString* execGetPeakByPos(void* opd, double minOpd, double maxOpd, void* pixel);
  rt::CharString* execGetPeakByNum(void* opd, double minOpd, double maxOpd, int32_t peakNum, int32_t nPeaks,
                                   double threshold, void* pixel);
  rt::CharString* execGetPeakPower(void* power, double opd, void* pixel);
  // The pick on the point trace's OPD spectrum plot that sets "Peak Location:".
  PreExtWmDataDC* userGetPeakInteractive();

  DataCell* process() override;
  DataCell* reset(int32_t flags) override;
  DataCell* clear() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  void terminate() override;

 private:
  PreExtWmDataMgr* mgr() const;
  ParamCell* findParam(const char* ident) const;
  NumPC* numParam(const char* ident) const;
  DataCell* sensorsPlot() const;
  // Sizes a curve collection: 0, or 809 when a curve cannot be made.
  int32_t vectorCltnSize(size_t n, CurveCltn* c);
  bool preparePerFrame(CurveCltn* c, int32_t* valid, bool have, const dbl_ary* values);
  void report(rt::CharString* text);
  void prepareFileManager(rt::Object* fm);
  // The common frame of a peak query: the state kept and set to 4, the record set up, the
  // library function run and the state restored; an error is answered as text.
  template <typename F>
  rt::CharString* peakQuery(void* pixel, F run);
  void createTree();

  rt::Object* app_ = nullptr;
  rt::Object* dataMgr_ = nullptr;  // not owned
  rt::Object* fileMgr_ = nullptr;  // not owned
  uint32_t options_ = 0;
  CurveCltn intens_, phase_, sensors_;
  int32_t intensValid_ = 0, phaseValid_ = 0, sensorsValid_ = 0;
  rt::CharString* lastPath_ = nullptr;
  rt::CharString* fileName_ = nullptr;
  rt::Sel analSel_, camSel_, cvtSel_;
  bool listening_ = false;
};

class App;
// The cell as a multi-surface application makes it in its tree: its label and ident, the
// application's file manager and the application's analysis, camera and conversion operations.
PreExtWmDataDC* kvl_pre_ext_data_cell(App* app, const char* label, const char* ident, int32_t options);
