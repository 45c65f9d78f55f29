// The Peralux application's own members: a curved part measured at its confocal and its cat's-eye
// position, the two measurements kept side by side, the confocal one in the application's own
// data slot 0 and the cat's-eye one in slot 1.
#pragma once
#include <cstdint>

#define TS_PERALUX_APP_MEMBERS                                                                             \
  static App* newPeralux(const rt::Class* cls);                                                            \
  App* createChildren() override;                                                                          \
  rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);                                              \
  int32_t supportsMultiData() override { return 1; }                                                       \
  App* addMaskEditorChildDependents() override;                                                            \
  App* removeMaskEditorChildDependents() override;                                                         \
  App2* resetIntensityData() override;                                                                     \
  /* Marks each slot valid that holds data, and each that holds none invalid. */                          \
  App* setDataMatsValid();                                                                                 \
  App* setDiagnosticDataMatsValid();                                                                       \
  App* freeUnneededDataMats();                                                                             \
  int32_t getMaxAcqSize(void* sysInfoPtr, int32_t cameraSize);                                             \
  void terminate() override;                                                                               \
  /* Slots 1 to 9 go before any measurement but the two-position one, which fills slot 1 itself. */         \
  App2* prepareDataSlots(const acqParms* ap) override;                                                     \
  /* An interferometer without its board says so, unless its data are generated. */                       \
  int32_t checkInstBeforeAcq(uint8_t* joysticksPushed, uint8_t* reportPushed, uint8_t* wandPushed) override; \
  /* The inherited attributes, then the light cells follow the level AGC found, and the distortion */     \
  /* correction's and the radius manager's. */                                                              \
  App2* setAttrCellsFromAcq(acParms* ac, sysInfo* si, int32_t ringOfFire) override;                       \
  App2* setDfAttrFromAcq(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, int32_t ringOfFire) override; \
  /* With "Measure Radius of Curvature:" the radius manager measures both positions into slots 0 */      \
  /* and 1 and fills their headers itself; otherwise the inherited acquisition. */                       \
  bool acquirePhase(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,     \
                    acmat* acMat, datamat* cv1, datamat* cv2, datamat* cn, datamat* stdDev, datamat* mod,  \
                    datamat* rampCal, datamat* rampSlope, datamat* peakFrame, datamat* errMat,             \
                    dfAttr* errAttr, int32_t* uiErr) override;                                             \
  /* Every valid data set into one binary file, confocal first; the confocal one alone otherwise. */        \
  rt::CharString* saveDataToAsWith(const char* path, int32_t code, int32_t option) override;                \
  rt::CharString* saveDataTo(const char* path) { return saveDataToAsWith(path, 2, 0); }                     \
  App* autoSaveData() override;                                                                            \
  void* catseyeAcmatPtr() { return acmatPtr(1); }                                                          \
  int32_t catseyeAcDataValid() { return measurement().acMatValid(1); }                                                   \
  void* catseyeDatamatPtr() { return cnmatPtr(1); }                                                        \
  int32_t catseyeDataValid() { return cnMatValid(1); }                                                     \
  void* catseyeWindowInfoPtr() { return &cnmatPtr(1)->window; }                                            \
  int32_t catseyeSegmentingDone() { return 0; }                                                            \
  void* catseyeDfattrPtr() { return static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr())[1]; }                   \
  void* confocalAcmatPtr() { return acmatPtr(); }                                                          \
  int32_t confocalAcDataValid() { return acDataValid(); }                                                  \
  void* confocalDatamatPtr() { return datamatPtr(); }                                                      \
  int32_t confocalDataValid() { return dataValid(); }                                                      \
  void* confocalWindowInfoPtr() { return &static_cast<datamat*>(datamatPtr())->window; }                  \
  int32_t confocalSegmentingDone() { return 0; }                                                           \
  void* confocalDfattrPtr() { return dfattrPtr(); }                                                        \
  /* The cells the operations above reach: [0] confocal, [1] cat's eye. */                               \
  DataCell* intensityMap(int side) const { return peraluxIntensity_[side]; }                              \
  DataCell* surfaceMap(int side) const { return peraluxSurface_[side]; }                                   \
  rt::Object* slopeConverter(int side) const { return peraluxSlope_[side]; }                               \
  DataCell* catseyeIso() const { return peraluxIso_[1]; }                                                  \
  DataCell* confocalIso() const { return peraluxIso_[0]; }                                                 \
                                                                                                           \
 private:                                                                                                  \
  DataCell* peraluxIntensity_[2] = {};                                                                     \
  DataCell* peraluxSurface_[2] = {};                                                                       \
  DataCell* peraluxIso_[2] = {};                                                                           \
  rt::Object* peraluxSlope_[2] = {};                                                                       \
  /* Set once the radius manager filled the confocal header of the measurement that ends now. */           \
  bool peraluxHeaderFilled_ = false;                                                                       \
  /* Set while the radius manager acquires its positions through this application. */                     \
  bool peraluxInRadius_ = false;                                                                           \
  /* The menu's cells of each side, in menu order. */                                                     \
  DataCell* peraluxMenuCells_[2][16] = {};                                                                 \
                                                                                                           \
 public:
