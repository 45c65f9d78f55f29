// The application classes of the four families, most in their least forms: each fills its features
// record once and answers its family's system type and default unit systems; the family bases
// supply their managers. Their own cells, buttons, results and measurements come with the
// families.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "app/engine/app2.h"
#include "app/app_features.h"
#include "core/map/data_extent.h"
#include "core/result_records.h"
#include "files/data_file/surface_types.h"
#include "applications/peralux_members.h"
#include "applications/kvl_members.h"

class NumPC;

using Feature = int32_t appFeatures::*;

// A record with exactly these flags set.
appFeatures features_of(std::initializer_list<Feature> set);
// A copy with some flags cleared and others set.
appFeatures features_edit(appFeatures base, std::initializer_list<Feature> clear, std::initializer_list<Feature> set);

// Every class owns one record, filled by its fill() the first time the class is asked for it and
// never refilled; the command-line options clear flags in it afterwards.
// The analysis mode that an application of one kind of part answers at all times.
#define TS_OWN_ANALYSIS_MODE(N) \
  int32_t analysisMode() const override { return N; } \
  using App::analysisMode;
#define TS_LEAST_APP(C, Super, ...)                 \
  class C : public Super {                          \
    TS_OBJECT(C)                                    \
   public:                                          \
    C() = default;                                  \
    C(const C&) = delete;                           \
    static appFeatures fill();                      \
    static void* featuresRecord(const rt::Class*) { \
      static appFeatures record = fill();           \
      return &record;                               \
    }                                               \
    __VA_ARGS__                                     \
  }

// The default unit systems (lateral, linear, height, angle, slope, volume) of a family.
#define TS_APP_UNITS(lt, ln, ht, an, sl, vo)                     \
  int32_t defaultLateralUnitSystem() override { return lt; }     \
  int32_t defaultLinearUnitSystem() override { return ln; }      \
  int32_t defaultHeightUnitSystem() override { return ht; }      \
  int32_t defaultAngleUnitSystem() override { return an; }       \
  int32_t defaultSlopeUnitSystem() override { return sl; }       \
  int32_t defaultVolumeUnitSystem() override { return vo; }
// The default unit of each system of each quantity (codes of the unit table), in the order of
// App's list; the height-ratio unit only where a family answers it.
#define TS_APP_UNIT_CODES(ltE, ltM, lnE, lnM, htE, htM, htO, anD, anR, slD, slR, slE, slM, slO, voE, voM, arE, \
                          arM, iaE, iaM, iaD, iaR, fr, vt)                                                 \
  int32_t defaultEnglishLateralUnits() override { return ltE; }                                            \
  int32_t defaultMetricLateralUnits() override { return ltM; }                                             \
  int32_t defaultEnglishLinearUnits() override { return lnE; }                                             \
  int32_t defaultMetricLinearUnits() override { return lnM; }                                              \
  int32_t defaultEnglishHeightUnits() override { return htE; }                                             \
  int32_t defaultMetricHeightUnits() override { return htM; }                                              \
  int32_t defaultOpticalHeightUnits() override { return htO; }                                             \
  int32_t defaultDegreeAngleUnits() override { return anD; }                                               \
  int32_t defaultRadianAngleUnits() override { return anR; }                                               \
  int32_t defaultDegreeSlopeUnits() override { return slD; }                                               \
  int32_t defaultRadianSlopeUnits() override { return slR; }                                               \
  int32_t defaultEnglishSlopeUnits() override { return slE; }                                              \
  int32_t defaultMetricSlopeUnits() override { return slM; }                                               \
  int32_t defaultOpticalSlopeUnits() override { return slO; }                                              \
  int32_t defaultEnglishVolumeUnits() override { return voE; }                                             \
  int32_t defaultMetricVolumeUnits() override { return voM; }                                              \
  int32_t defaultEnglishAreaUnits() override { return arE; }                                               \
  int32_t defaultMetricAreaUnits() override { return arM; }                                                \
  int32_t defaultEnglishInvAreaUnits() override { return iaE; }                                            \
  int32_t defaultMetricInvAreaUnits() override { return iaM; }                                             \
  int32_t defaultDegreeInvAngleUnits() override { return iaD; }                                            \
  int32_t defaultRadianInvAngleUnits() override { return iaR; }                                            \
  int32_t defaultFrequencyUnits() override { return fr; }                                                  \
  int32_t defaultVoltageUnits() override { return vt; }
#define TS_APP_SYSTEM(n) \
  int32_t systemType() override { return n; }

// ---- the interferometer family
// The family's base, itself the plain interferometer application "RQI Application": the whole
// construction of App's "new" under its own label, its nulling and radius managers, and the
// system-error map it was given with its attributes.
TS_LEAST_APP(OrvaneApp, App2, TS_APP_SYSTEM(1) TS_APP_UNITS(2, 2, 3, 4, 3, 2)
             TS_APP_UNIT_CODES(14, 12, 16, 22, 16, 17, 23, 33, 35, 33, 35, 81, 82, 84, 66, 72, 44, 42, 174, 172,
                               192, 195, 1102, 1201)
             rt::Object* defaultAutoNullMgr() override; rt::Object* defaultRadCrvMgr() override;
             static App* newRqi(const rt::Class* cls); void* sysErrMatRecord() { return sysErrMatPtr(); });
// The asphere applications: an interferometer application with the asphere job plan and analyses.
// The job file operations answer nil, or a new text of the user message.
TS_LEAST_APP(AsphereApp, OrvaneApp, TS_APP_SYSTEM(4) static App* newAsphere(const rt::Class* cls);
             rt::CharString* loadAspJobFrom(const char* path); rt::CharString* saveAspJobTo(const char* path);
             // A loaded data file's maximum distortion is checked against its high limit.
             rt::CharString* loadDataFrom(const char* path) override;);
TS_LEAST_APP(KinoformAsphereApp, AsphereApp, static App* newKinoform(const rt::Class* cls););
TS_LEAST_APP(MRAsphereApp, AsphereApp, static App* newMultiRegion(const rt::Class* cls););
// The disk flatness application: the disk's speed in revolutions per minute, read by the
// velocity and acceleration converters at every conversion so that the stored maps never depend
// on it, and recorded with the data at every analysis.
TS_LEAST_APP(DiskFlatApp, OrvaneApp, static App* newDisk(const rt::Class* cls); App* createChildren() override;
             App* analyze() override; void updateBecause(rt::Object* sender, rt::Sel aspect) override;
             void terminate() override; rt::Object* accelerationUnitsConverter() override { return accCvtr_; }
             rt::Object* velocityUnitsConverter() override { return velCvtr_; }
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             protected: void masked(DataCell* runout); rt::Object* velCvtr_ = nullptr;
             // The intensity map and profile, the runout map and profile, the masked runout map and
             // profile, then the axial slope, velocity, velocity magnitude, acceleration,
             // acceleration magnitude and radial slope maps, each followed by its profile.
             DataCell* cells_[18] = {}; rt::Object* accCvtr_ = nullptr;
             rt::Object* diskVelocity_ = nullptr; rt::Object* diskVelocityA_ = nullptr;);
// The angles and corner-cube applications are declared in interferometer/part_test_apps.h.
// The procedure applications (two sphere, three flat, polished homogeneity) are declared in
// interferometer/procedure_apps.h.
// The radius scale is declared in interferometer/radius_scale_app.h.
// The three-zone radius scale is declared in interferometer/radius_three_zone_app.h.
// The Ritchey-Common application is declared in interferometer/ritchey_common_app.h.
TS_LEAST_APP(PeraluxApp, OrvaneApp, TS_APP_SYSTEM(17) TS_PERALUX_APP_MEMBERS);

// ---- the microscope family
TS_LEAST_APP(VexorApp, App2, TS_APP_SYSTEM(2) TS_APP_UNITS(2, 2, 2, 4, 2, 2)
             TS_APP_UNIT_CODES(20, 19, 16, 22, 16, 22, 23, 33, 35, 33, 35, 81, 82, 83, 66, 72, 50, 49, 180, 179,
                               192, 195, 1102, 1201)
             // A film measurement is saved as one file of its top, thickness and secondary
             // surfaces; anything else as the plain data set.
             rt::CharString* saveDataToAsWith(const char* path, int32_t code, int32_t option) override;
             rt::CharString* saveDataTo(const char* path) { return saveDataToAsWith(path, 2, 0); }
             // "new": the whole construction, then the family's label.
             static App* newMicroscope(const rt::Class* cls);
             int32_t topSurfMatAryIndex() const; int32_t thicknessMatAryIndex() const;
             int32_t secSurfMatAryIndex() const;);
// The ABS geometry application: its own tree of the slider analysis, the slider map of the rails
// below it with a map of each rail, the pad map, the composite recession, ski-jump and TPC cells,
// and the intensity and scan-focus maps; the slider cells ask it for the analysis mode.
TS_LEAST_APP(MagHdApp, VexorApp, TS_OWN_ANALYSIS_MODE(1) App* createChildren() override; static App* newMagHd(const rt::Class* cls);
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             int32_t tstRefMasksDisallowed() override { return 1; }
             int32_t lateralCalRequired() override { return 1; }
             DataCell* sliderAll() const { return cells_[kSliderAll]; }
             DataCell* sliderMap() const { return cells_[kSliderMap]; } DataCell* refTiltDC() override;
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             // The hogout cleaved off before the rails are connected, and put back below them.
             int32_t phaseConnect(datamat* guide, int32_t guideKind, datamat* phase, datamat* out, connectParms* parms,
                                  regionList* list, shortmat* regionMap) override;
             // The focus and tilt judged on the rails, by slider type.
             int32_t phaseAutoFocusAndTilt(sysInfo* si, const windowInfo* acWindow, acParms* ac, fbmat* frames) override;
             private: enum { kIntensity, kIntensityProfile, kSliderAll, kSliderAllProfile, kSliderMap,
                             kSliderMapProfile, kLeftRail, kLeftRailProfile, kRightRail, kRightRailProfile,
                             kCenterRail, kCenterRailProfile, kPads, kPadsProfile, kComposite, kSkiJump, kTpc,
                             kFringes, kScanFocusIntensity, kScanFocusHeight, kRampSlope, kCells };
             DataCell* cells_[kCells] = {};);
// The second ABS geometry application: a region model located in the raw intensity restricts the
// phase to the slider's regions before it is connected; the second slider analysis below the
// slider finder of the raw height map.
TS_LEAST_APP(MagHdApp2, VexorApp, TS_OWN_ANALYSIS_MODE(2) App* createChildren() override; static App* newMagHd2(const rt::Class* cls);
             // Whether and how the measurement places the region model before the connection.
             App* createParameters() override;
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             int32_t tstRefMasksDisallowed() override { return 1; }
             int32_t lateralCalRequired() override { return 1; }
             DataCell* regionModelDC() const { return cells_[kRegionModel]; }
             DataCell* rawIntensMatDC() const { return cells_[kRawIntensity]; }
             DataCell* rawHeightMatDC() const { return cells_[kRawHeight]; }
             DataCell* sliderFindDC() const { return cells_[kFinder]; }
             DataCell* sliderAll() const { return cells_[kSliderAll]; }
             // This application has no slider map of the rails.
             DataCell* sliderMap() const { return nullptr; } DataCell* refTiltDC() override;
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             int32_t phaseConnect(datamat* intensity, int32_t extractMode, datamat* phase, datamat* out,
                                  connectParms* parms, regionList* list, shortmat* regionMap) override;
             private: int32_t extractSlider(datamat* intensity, int32_t mode, datamat* phase);
             enum { kRegionModel, kRawIntensity, kRawIntensityProfile, kRawHeight, kRawHeightProfile, kFinder,
                    kSliderAll, kSliderAllProfile, kScanFocusIntensity, kScanFocusHeight, kRampSlope, kCells };
             DataCell* cells_[kCells] = {};);
// The pole-tip applications: the phase correction's test and reference regions are the base and
// the air-bearing surface, and the pole has a correction of its own.
// The pole region's offset is announced as poleRegionOffset when its correction changes.
#define TS_POLE_TIP_CELLS App* createParameters() override; App* createAttributes() override; \
  int32_t poleRegionOffset() { return regionOffset("POLE"); } void updateBecause(rt::Object* sender, rt::Sel aspect) override;
TS_LEAST_APP(PoleTipRecApp, VexorApp, TS_OWN_ANALYSIS_MODE(3) TS_POLE_TIP_CELLS static App* newPoleTipRec(const rt::Class* cls);
             App* createChildren() override; rt::Object* poleTipRecMat1DC() const { return ptr_; }
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             // The intensity of all the data, processed afresh from the frames at every call.
             DataCell* freshIntensDataCell();
             // The test intensity and the two maps of the whole recession follow the masks.
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             void terminate() override;
             DataCell* refTiltDC() override; double autoCenterRegionSizeX() override; double autoCenterRegionSizeY() override;
             double autoCenterNomP1Width() override; protected: DataCell* ptr_ = nullptr;
             private: enum { kIntensity, kIntensityProfile, kTestIntensity, kTestIntensityProfile, kPtr, kPtrProfile,
                             kTest, kTestProfile, kTips, kTipsProfile, kGlass, kGlassProfile, kEtch, kEtchProfile,
                             kScanFocusIntensity, kScanFocusHeight, kCells };
             DataCell* cells_[kCells] = {};);
// The MR pole-tip application: its cells find the tips themselves, so it has no test intensity,
// no etch area and nothing that hears the mask editor.
TS_LEAST_APP(MRPoleTipRecApp, VexorApp, TS_OWN_ANALYSIS_MODE(4) TS_POLE_TIP_CELLS static App* newMRPoleTipRec(const rt::Class* cls);
             App* createChildren() override; rt::Object* poleTipRecMat1DC() const { return cells_[kPtr]; }
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             DataCell* refTiltDC() override; double autoCenterRegionSizeX() override; double autoCenterRegionSizeY() override;
             double autoCenterNomP1Width() override;
             private: enum { kIntensity, kIntensityProfile, kPtr, kPtrProfile, kTest, kTestProfile, kTips, kTipsProfile,
                             kGlass, kGlassProfile, kScanFocusIntensity, kScanFocusHeight, kCells };
             DataCell* cells_[kCells] = {};);
// The edge blend application: the intensity map and profile, and the edge map of the connected
// data with its profile; the edge map follows the mask editor.
TS_LEAST_APP(EdgeApp, VexorApp, App* createChildren() override; static App* newEdge(const rt::Class* cls);
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             DataCell* edgeMap() const { return cells_[2]; }
             private: DataCell* cells_[4] = {};);
// A step is measured between a test and a reference area: without both masks there is none.
TS_LEAST_APP(StepHtApp, VexorApp, int32_t tstRefMasksRequired() override { return 1; }
             // The scanner's calibration on a step of known height, and its reset to 1.
             App* createActuators() override; App* createParameters() override; App* userAutoStepCal();
             // Its own five cells: the intensity map and profile, the steps map and profile and the
             // ramp-slope map, offered in three named menus.
             App* createChildren() override; rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             App* userResetCal(); static App* newStepHt(const rt::Class* cls); private: App* calFailure(int32_t message, int32_t fileError);
             NumPC* avgs_ = nullptr; NumPC* nominal_ = nullptr; DataCell* cells_[5] = {};);
// Its roughness/waviness map with the map's profile cell; the peaks/valleys and summits cells
// come with their own analyses.
TS_LEAST_APP(AdvTextApp, VexorApp, App* createChildren() override; static App* newAdvText(const rt::Class* cls);
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             // Texture needs the lateral scale: without a lateral calibration processing stops.
             DataCell* process() override;
             // The roughness/waviness map follows the mask editor.
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             private: DataCell* cells_[7] = {};);
// The trimmed pole-tip application: the rail around the poles, all poles and the unetched pole,
// each with a profile, and the unetched pole's intensity; a short button set of its own.
TS_LEAST_APP(TrimPtrApp, VexorApp, TS_POLE_TIP_CELLS static App* newTrimPtr(const rt::Class* cls);
             App* createActuators() override; App* createChildren() override;
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver); int32_t sliceAbilityOf(rt::Object* cell) const;
             void* maskPtr(); App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             private: enum { kIntensity, kIntensityProfile, kRail, kRailProfile, kPoles, kPolesProfile, kPole,
                             kPoleProfile, kPoleIntensity, kPoleIntensityProfile, kCells };
             DataCell* cells_[kCells] = {};);
// Its own short button set, its wall-angle map split into the raised and recessed bands, and a
// flat data-set menu of all nine cells.
TS_LEAST_APP(WallAngApp, VexorApp, App* createActuators() override; App* createChildren() override;
             static App* newWallAng(const rt::Class* cls); rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             int32_t sliceAbilityOf(rt::Object* cell) const; void* maskPtr();
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             private: DataCell* wall_ = nullptr; DataCell* abs_ = nullptr; DataCell* leftTpc_ = nullptr;
             DataCell* rightTpc_ = nullptr; DataCell* profiles_[4] = {};);

// ---- the gauge: applications/gauge/ftp_app.h

// ---- the multi-surface family
TS_LEAST_APP(KVLApp, App2, TS_APP_SYSTEM(19) TS_APP_UNITS(2, 2, 3, 4, 3, 2)
             TS_APP_UNIT_CODES(14, 12, 14, 19, 16, 17, 23, 33, 35, 33, 35, 81, 82, 84, 66, 72, 44, 42, 174, 172,
                               192, 195, 1104, 1201) int32_t defaultRatioHeightUnits() override { return 1003; }
             TS_KVL_APP_MEMBERS);
// A cavity application's own point-trace cell and the cell of its test calibration pixel's trace,
// brought up to date after every scan.
#define TS_KVL_PIX_TRACE_CELLS                                                   \
  App* resetCalPixTraces(int32_t) override {                                     \
    kvl_.tstTraceValid = 0;                                                      \
    return this;                                                                 \
  }                                                                              \
  App* analyzeCalPixTraces(int32_t) override {                                   \
    if (tstTraceDC_) tstTraceDC_->updateAll();                                   \
    return this;                                                                 \
  }                                                                              \
  /* The interactive trace cell under the intensity map, the fixed one under the */ \
  /* application, each with its option bits. */                                \
  void makeTraceCells(DataCell* intensity, int32_t interactive, const char* label, int32_t fixed) { \
    ptTraceDC_ = kvlTraceCell(intensity, interactive, "D_PT_HIST_TRACE", label,  \
                              "getPtTraceAt:forClient:", "ptTraceDataSrcInfoValid"); \
    makeTstTraceCell(fixed, true);                                               \
  }                                                                              \
  /* The fixed trace of the test calibration pixel, a child of the application. */ \
  DataCell* makeTstTraceCell(int32_t options, bool diagnosticOnly) {             \
    return tstTraceDC_ = kvlTraceCell(this, options, "D_TEST_PIX_HIST_TRACE", "Test Calibration Pixel Trace", \
                                      "getTstCalPixTraceAt:forClient:", "tstPixTraceInfoValid:", diagnosticOnly); \
  }                                                                              \
  /* The scan's store, read by the acquisition-data cell and both trace cells. */ \
  void shareStore(rt::Object* store) {                                           \
    rt::Object* const cells[] = {preExtDC_, ptTraceDC_, tstTraceDC_};            \
    for (rt::Object* c : cells)                                                  \
      if (c && c->respondsTo(rt::sel<"setWmDataMgr:">)) c->perform(rt::sel<"setWmDataMgr:">, store); \
  }                                                                              \
  DataCell* ptTraceDC_ = nullptr;                                                \
  DataCell* tstTraceDC_ = nullptr;
struct KvlMenu;
// A parallel window between the reference and a return flat (or in front of the reference): one
// scan gives its front surface, its back surface and the optical thickness variation through it,
// each with its own family of result cells, saved together as one data file.
#define TS_KVL_PWIN_MEMBERS                                                                                   \
  TS_KVL_PIX_TRACE_CELLS static App* newPWin(const rt::Class* cls); App* createChildren() override;          \
  int32_t pwSetupType(); virtual int32_t isGenericPeakMode();                                      \
  int32_t acqCnMatRequiredAt(int32_t slot) override; int32_t acqCnMatKeepValidAt(int32_t) override { return 0; } \
  int32_t acqCnMatResetAt(int32_t slot) override; int32_t acqAcMatKeepValidAt(int32_t) override { return 0; }  \
  int32_t getAcqAcMatIndex() override { return 0; } int32_t acqApplySysErrAt(int32_t slot) override;          \
  int32_t dfSurfTypeAt(int32_t slot) override; int32_t dfAcSurfTypeAt(int32_t) override { return 0; }         \
  rt::Object* getAcqPreExtDataMgr() override { return store_; }                                              \
  rt::Object* getAcqPreExtDataDC() override { return preExtDC_; }                                            \
  rt::Object* getPreExtDataDCByMgr(rt::Object* m) override { return m && m == store_ ? preExtDC_ : nullptr; } \
  /* The cells a window asks for the phase and the intensity data it shows. */                              \
  virtual DataCell* kvlPhaseDataCell() { return phaseDataCell(); }                                          \
  virtual DataCell* kvlIntensDataCell() { return intensDataCell(); }                                        \
  int32_t cnMatAryIndexPwFront(); int32_t cnMatAryIndexPwBack(); int32_t cnMatAryIndexPwFizeau();             \
  int32_t intensAcMatAryIndex() { return App2::slotOfIntensitySurfaceType(kDfAcSingleSurface); }             \
  void* cnMatPtrPwFront() { return cnmatPtr(cnMatAryIndexPwFront()); }                                        \
  void* cnMatPtrPwBack() { return cnmatPtr(cnMatAryIndexPwBack()); }                                          \
  void* cnMatPtrPwFizeau() { return cnmatPtr(cnMatAryIndexPwFizeau()); }                                      \
  void* windowInfoPtrPwFront(); void* windowInfoPtrPwBack(); void* windowInfoPtrPwFizeau();                  \
  int32_t cnMatValidPwFront() { return cnMatValid(cnMatAryIndexPwFront()); }                                  \
  int32_t cnMatValidPwBack() { return cnMatValid(cnMatAryIndexPwBack()); }                                    \
  int32_t cnMatValidPwFizeau() { return cnMatValid(cnMatAryIndexPwFizeau()); }                                \
  App* setCnMatValidPwFront(int32_t v); App* setCnMatValidPwBack(int32_t v); App* setCnMatValidPwFizeau(int32_t v); \
  int32_t noRefTstSegmentingDone() { return 0; }                                                               \
  int32_t supportsMultiData() override { return 1; }                                                           \
  rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);                                                  \
  App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;             \
  void terminate() override;                                                                                   \
  /* The three surfaces' maps, synthetic fringes and their families, front, back, thickness. */              \
  enum PwFamily { kPwFront, kPwBack, kPwFizeau, kPwFamilies };                                                 \
  enum PwCell { kPwMap, kPwProfile, kPwProfileX, kPwProfileY, kPwSlopeMag, kPwSlopeMagProfile, kPwSlopeX,      \
                kPwSlopeXProfile, kPwSlopeY, kPwSlopeYProfile, kPwPsf, kPwMtf, kPwMtfProfile, kPwSpectrum,     \
                kPwSpectrumProfile, kPwSynthFringes, kPwCells };                                               \
  DataCell* pwCell(int family, int cell) const { return pw_[family][cell]; }                                 \
  protected: rt::Object* store_ = nullptr; rt::Object* preExtDC_ = nullptr;                                   \
  DataCell* pw_[kPwFamilies][kPwCells] = {}; DataCell* pwIntensity_[2] = {};                                   \
  rt::Object* pwSlope_[kPwFamilies] = {};                                                                      \
  /* One surface's map and its result cells; a null label keeps the class's (the synthetic */              \
  /* fringes: none are made). */                                                                            \
  struct PwFamilySpec { const char* ident; const char* data; const char* valid; const char* window;          \
                        rt::Object* height; const char* labels[kPwCells]; };                                  \
  void makeSurfaceFamily(const PwFamilySpec& spec, DataCell** cells, rt::Object** slope);                     \
  void makeFrontBackThickness();                                                                              \
  /* A surface's entries: a result family's with its profiles and spectrum, else map, profile, */           \
  /* slopes, PSF and MTF. */                                                                                \
  void familyMenu(const KvlMenu& menu, rt::Object* group, DataCell* const* cells, bool results); public:
TS_LEAST_APP(KVLPWinApp, KVLApp, TS_KVL_PWIN_MEMBERS);
// The homogeneity of a plate's index from an empty-cavity and a full-cavity scan: the current
// cavity chooses the slots, store and measurement state each scan fills; the calculation combines
// the two into the homogeneity, physical thickness variation, transmission and back maps.
#define TS_KVL_PHOM_MEMBERS                                                                                    \
  static App* newPHom(const rt::Class* cls); App* createActuators() override; App* createParameters() override; \
  App* createAttributes() override; App* createChildren() override;                                            \
  App* setCavitySetupTypeSelections(rt::Object* cell) override;                                                 \
  enum HomFamily { kHomMap, kHomWedge, kHomTrans, kHomFamilies };                                               \
  enum HomAux { kAuxTransGap, kAuxFcRef, kAuxCav, kAuxBackRF, kAuxMaps };                                      \
  int32_t currentCavity() const { return cavity_; }                                                             \
  App* measEC(); App* measFC(); App* measure() override; App* userCalculateCavityGeometry();                   \
  App* userResetDataEC(); App* userResetDataFC(); App* userCalcHomogeneity();                                   \
  rt::CharString* execCalcHomogeneity(rt::Object* flags);                                                       \
  acqMeasState* getFcMeasState() { return &kvl_.measStates[0]; }                                               \
  acqMeasState* getEcMeasState() { return &kvl_.measStates[1]; }                                               \
  acqMeasState* getAcqMeasStatePtr() override;                                                                  \
  int32_t acqMeasStateChanged() override; App* setCnMatDestAry(void* slots) override;                          \
  int32_t setAcqParmsKvl(void* record, void* sysInfoRecord, int32_t options) override;                          \
  int32_t setFtpsiAnalParms(void* analRecord, void* sysInfoRecord, void* acParmsRecord, void* acqParmsRecord) override; \
  int32_t isGenericPeakMode() override; App* ftpsiAcqReset(int32_t options) override;                          \
  int32_t acqCnMatRequiredAt(int32_t slot) override; int32_t acqApplySysErrAt(int32_t slot) override;          \
  int32_t acqCnMatResetAt(int32_t slot) override; int32_t acqCnMatKeepValidAt(int32_t slot) override;          \
  int32_t acqAcMatKeepValidAt(int32_t slot) override; int32_t getAcqAcMatIndex() override;                     \
  int32_t dfSurfTypeAt(int32_t slot) override;                                                                  \
  DataCell* kvlPhaseDataCell() override; DataCell* kvlIntensDataCell() override;                               \
  rt::Object* getAcqPreExtDataMgr() override; rt::Object* getFcAcqPreExtDataMgr() { return fcStore_; }        \
  rt::Object* getEcAcqPreExtDataMgr() { return ecStore_; }                                                      \
  rt::Object* getFcWmAcqDataMgr() { return fcStore_; } rt::Object* getEcWmAcqDataMgr() { return ecStore_; }    \
  int32_t homCnMatAryIndex(); int32_t wedgeCnMatAryIndex(); int32_t transRsltCnMatAryIndex();                   \
  int32_t cavCnMatAryIndex(); int32_t fcRefCnMatAryIndex(); int32_t backRFCnMatAryIndex();                      \
  int32_t transGapCnMatAryIndex();                                                                              \
  int32_t fcAcMatAryIndex() { return App2::slotOfIntensitySurfaceType(kDfAcFullCavity); }                   \
  int32_t ecAcMatAryIndex() { return App2::slotOfIntensitySurfaceType(kDfAcEmptyCavity); }                  \
  void* cnmatPtrHom() { return cnmatPtr(homCnMatAryIndex()); } void* cnmatPtrWedge() { return cnmatPtr(wedgeCnMatAryIndex()); } \
  void* cnmatPtrTransRslt() { return cnmatPtr(transRsltCnMatAryIndex()); } void* cnmatPtrCav() { return cnmatPtr(cavCnMatAryIndex()); } \
  void* cnmatPtrFcRef() { return cnmatPtr(fcRefCnMatAryIndex()); } void* cnmatPtrBackRF() { return cnmatPtr(backRFCnMatAryIndex()); } \
  void* cnmatPtrTransGap() { return cnmatPtr(transGapCnMatAryIndex()); }                                      \
  int32_t cnmatValidHom() { return cnMatValid(homCnMatAryIndex()); } int32_t cnmatValidWedge() { return cnMatValid(wedgeCnMatAryIndex()); } \
  int32_t cnmatValidTransRslt() { return cnMatValid(transRsltCnMatAryIndex()); } int32_t cnmatValidCav() { return cnMatValid(cavCnMatAryIndex()); } \
  int32_t cnmatValidFcRef() { return cnMatValid(fcRefCnMatAryIndex()); } int32_t cnmatValidBackRF() { return cnMatValid(backRFCnMatAryIndex()); } \
  int32_t cnmatValidTransGap() { return cnMatValid(transGapCnMatAryIndex()); }                                \
  void* hom_windowInfoPtr() { return &cnmatPtr(homCnMatAryIndex())->window; }                                  \
  void* wedge_windowInfoPtr() { return &cnmatPtr(wedgeCnMatAryIndex())->window; }                              \
  void* transRslt_windowInfoPtr() { return &cnmatPtr(transRsltCnMatAryIndex())->window; }                      \
  void* cav_windowInfoPtr() { return &cnmatPtr(cavCnMatAryIndex())->window; }                                  \
  void* fcRef_windowInfoPtr() { return &cnmatPtr(fcRefCnMatAryIndex())->window; }                              \
  void* backRF_windowInfoPtr() { return &cnmatPtr(backRFCnMatAryIndex())->window; }                            \
  void* transGap_windowInfoPtr() { return &cnmatPtr(transGapCnMatAryIndex())->window; }                        \
  void* fcAcMatPtr() { return acmatPtr(fcAcMatAryIndex()); } void* ecAcMatPtr() { return acmatPtr(ecAcMatAryIndex()); } \
  int32_t fcAcMatValid() { return measurement().acMatValid(fcAcMatAryIndex()); } int32_t ecAcMatValid() { return measurement().acMatValid(ecAcMatAryIndex()); } \
  int32_t motionComp(); DataCell* homCell(int family, int cell) const { return hom_[family][cell]; }            \
  DataCell* auxCell(int map, int cell) const { return aux_[map][cell]; }                                      \
  rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver); void terminate() override;                       \
  DataCell* reset(int32_t options) override;                                                                    \
  App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;              \
  App* setCnMatValidFcRef(int32_t v) { return setCnMatValidIndex(v, fcRefCnMatAryIndex()); }                  \
  App* setCnMatValidHom(int32_t v) { return setCnMatValidIndex(v, homCnMatAryIndex()); }                      \
  App* setCnMatValidWedge(int32_t v) { return setCnMatValidIndex(v, wedgeCnMatAryIndex()); }                  \
  App* setCnMatValidTransRslt(int32_t v) { return setCnMatValidIndex(v, transRsltCnMatAryIndex()); }          \
  App* setCnMatValidCav(int32_t v) { return setCnMatValidIndex(v, cavCnMatAryIndex()); }                      \
  App* setCnMatValidBackRF(int32_t v) { return setCnMatValidIndex(v, backRFCnMatAryIndex()); }                \
  App* setCnMatValidTransGap(int32_t v) { return setCnMatValidIndex(v, transGapCnMatAryIndex()); }            \
  /* ---- each cavity's traces, store and acquisition-data cell, its replay and its reset */               \
  enum HomTrace { kFcTstTrace, kFcRefTrace, kEcTstTrace, kHomTraces };                                          \
  /* The cells of a cavity's intensity: map, profile, point trace, test (and the full cavity's */          \
  /* reference) calibration pixel trace. */                                                                 \
  enum HomIy { kIyMap, kIyProfile, kIyPtTrace, kIyTstTrace, kIyRefTrace, kIyCells };                           \
  DataCell* fcIyCell(int cell) const { return fcIy_[cell]; } DataCell* ecIyCell(int cell) const { return ecIy_[cell]; } \
  int32_t fcTstPixTraceInfoValid(rt::Object*) { return traces_[kFcTstTrace].valid; }                           \
  int32_t fcRefPixTraceInfoValid(rt::Object*) { return traces_[kFcRefTrace].valid; }                           \
  int32_t ecTstPixTraceInfoValid(rt::Object*) { return traces_[kEcTstTrace].valid; }                           \
  void* fcTstPixTraceInfoPtr() { return &traces_[kFcTstTrace].trace; }                                         \
  void* fcRefPixTraceInfoPtr() { return &traces_[kFcRefTrace].trace; }                                         \
  void* ecTstPixTraceInfoPtr() { return &traces_[kEcTstTrace].trace; }                                         \
  int32_t fcTstPixTraceCoordinates() const { return traces_[kFcTstTrace].pixel; }                              \
  int32_t fcRefPixTraceCoordinates() const { return traces_[kFcRefTrace].pixel; }                              \
  int32_t ecTstPixTraceCoordinates() const { return traces_[kEcTstTrace].pixel; }                              \
  App* getFcTstCalPixTraceAtForClient(int32_t index, rt::Object* client);                                      \
  App* getFcRefCalPixTraceAtForClient(int32_t index, rt::Object* client);                                      \
  App* getEcTstCalPixTraceAtForClient(int32_t index, rt::Object* client);                                      \
  int32_t fcPtTraceDataSrcInfoValid(); int32_t ecPtTraceDataSrcInfoValid();                                    \
  int32_t setCalPixTracesFromAcq(fbmat* fb, ftpsi_param* anal) override;                                       \
  App* resetCalPixTraces(int32_t flags) override; App* analyzeCalPixTraces(int32_t flags) override;            \
  rt::Object* getAcqPreExtDataDC() override; rt::Object* getPreExtDataDCByMgr(rt::Object* store) override;    \
  rt::Object* getFcAcqPreExtDataDC() { return fcData_; } rt::Object* getEcAcqPreExtDataDC() { return ecData_; } \
  int32_t setAnalFromWmdAttr(ftpsi_param* anal, acqParms* ap, int32_t options, PreExtWmDataMgr* store) override; \
  int32_t setAcqParmsFromWmd(PreExtWmDataMgr* store, acqParms* ap, int32_t options) override;                  \
  App2* setAttrCellsFromAcq(acParms* ac, sysInfo* si, int32_t ringOfFire) override;                            \
  App* setCalPixAttrCellsFromAcq() override;                                                                    \
  /* A stored scan of either cavity is analysed as that cavity's; any other store is left alone. */        \
  App* userProcessWMD(rt::Object* store) override; App* execWmdToIntens(rt::Object* store, int32_t options) override; \
  App* execResetData() override; DataCell* clear() override;                                                    \
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;                                             \
  int32_t fcRefRefreshPending() const { return fcRefPending_; }                                                 \
  int32_t tstCalMarkerRequired() override; int32_t refCalMarkerRequired() override;                           \
  protected: int8_t cavity_ = -1; rt::Object* fcStore_ = nullptr; rt::Object* ecStore_ = nullptr;              \
  DataCell* hom_[kHomFamilies][kPwCells] = {}; rt::Object* homSlope_[kHomFamilies] = {};                       \
  DataCell* aux_[kAuxMaps][2] = {}; DataCell* fcIy_[kIyCells] = {}; DataCell* ecIy_[kIyCells] = {};            \
  DataCell* fcData_ = nullptr; DataCell* ecData_ = nullptr; int32_t fcRefPending_ = 0;                         \
  struct HomTraceRecord { int32_t pixel = 0x7FFF7FFF; int32_t valid = 0; dbl_ary trace{}; };                  \
  HomTraceRecord traces_[kHomTraces];                                                                           \
  /* Runs f with the current cavity set to that of the store (nothing for another store). */               \
  template <class F> bool withStoreCavity(rt::Object* store, F f) {                                           \
    if (!store || (store != fcStore_ && store != ecStore_)) return false;                                     \
    const int8_t kept = cavity_;                                                                              \
    cavity_ = store == fcStore_ ? 1 : 0;                                                                       \
    f();                                                                                                      \
    cavity_ = kept;                                                                                           \
    return true;                                                                                              \
  }                                                                                                            \
  App* refreshFcRefIfPending();                                                                                 \
  App* resetCavity(int8_t cavity, const char* question, const char* stateIdent); public:
TS_LEAST_APP(KVLPHomApp, KVLPWinApp, TS_KVL_PHOM_MEMBERS);
// One cavity of a reference and a test surface: one surface map in slot 0 and the intensity in
// intensity slot 0; the frames of its last scan are kept in its own store.
// The slot answers of an application of one surface map in slot 0 and its intensity in intensity
// slot 0, and its own store of the frames of its last scan.
#define TS_KVL_SINGLE_SURFACE                                                                 \
  int32_t acqCnMatRequiredAt(int32_t slot) override { return phaseProcessing() && slot == 0 ? 1 : 0; } \
  int32_t acqCnMatKeepValidAt(int32_t) override { return 0; }                                 \
  int32_t acqCnMatResetAt(int32_t) override { return phaseProcessing() ? 0 : 1; }          \
  int32_t acqAcMatKeepValidAt(int32_t) override { return 0; }                                 \
  int32_t getAcqAcMatIndex() override { return 0; }                                           \
  int32_t acqApplySysErrAt(int32_t slot) override { return acqCnMatRequiredAt(slot); }        \
  int32_t dfSurfTypeAt(int32_t) override { return kDfSingleSurface; }                         \
  int32_t dfAcSurfTypeAt(int32_t) override { return kDfAcSingleSurface; }                     \
  rt::Object* getAcqPreExtDataMgr() override { return store_; }                               \
  void terminate() override;
TS_LEAST_APP(KVLTwoSurfApp, KVLApp, TS_KVL_PIX_TRACE_CELLS static App* newTwoSurf(const rt::Class* cls);
             TS_KVL_SINGLE_SURFACE
             App* createChildren() override; App* ftpsiAcqAnalyze(int32_t) override { return analyze(); }
             rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             rt::Object* getAcqPreExtDataDC() override { return preExtDC_; }
             rt::Object* getPreExtDataDCByMgr(rt::Object* m) override { return m && m == store_ ? preExtDC_ : nullptr; }
             protected: rt::Object* store_ = nullptr; rt::Object* preExtDC_ = nullptr;);
// A cavity known only by the OPD range its peak lies in: one OPD variation map in slot 0.
TS_LEAST_APP(KVLCustomCavApp, KVLApp, TS_KVL_PIX_TRACE_CELLS static App* newCustomCav(const rt::Class* cls);
             TS_KVL_SINGLE_SURFACE App* createActuators() override; App* removeParameters() override;
             App* removeAttributes() override; App* createChildren() override;
             App* addMaskEditorChildDependents() override; App* removeMaskEditorChildDependents() override;
             int32_t cnMatAryIndexCC() { return App2::slotOfSurfaceType(kDfSingleSurface); }
             void* windowInfoPtrCC() { return &cnmatPtr(cnMatAryIndexCC())->window; }
             void* cnMatPtrCC() { return cnmatPtr(cnMatAryIndexCC()); }
             int32_t cnMatValidCC() { return cnMatValid(cnMatAryIndexCC()); }
             App* setCnMatValidCC(int32_t flag) { return setCnMatValidIndex(flag, cnMatAryIndexCC()); }
             App* no_reftst_segmentingDone() { return this; }
             // "Estimate Ramp": the custom scan's buckets and tuning range from the gap limits.
             App* userGenPeakAcqSetup(); rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);
             rt::Object* getAcqPreExtDataDC() override { return preExtDC_; }
             // One store only: whichever store is asked about, its data are this cell's.
             rt::Object* getPreExtDataDCByMgr(rt::Object*) override { return preExtDC_; }
             protected: rt::Object* store_ = nullptr; rt::Object* slope_ = nullptr; rt::Object* preExtDC_ = nullptr;
             DataCell* ccCells_[18] = {};);

// The class of an application with its features record, and any operations of its own after it.
#define TS_LEAST_APP_CLASS(C, Super, ...)                                                                  \
  TS_CLASS(C, Super, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),              \
           TS_FACTORY("appFeaturesPtr", featuresRecord) __VA_OPT__(, ) __VA_ARGS__)
