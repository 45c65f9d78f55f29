// The raw material of a wavelength-tuning application's last acquisition: the frames of every
// bucket, the acquisition mask, what the wave monitor recorded per frame and the settings it was
// all taken under, each item with its own validity bit, kept so that it can be analysed again,
// traced pixel by pixel and saved to an acquisition data file and loaded back. The camera
// pedestal is the acquisition library's single process-wide matrix, reached through
// CamPedestalMgr.
#pragma once
#include <cstdint>
#include <cstring>

#include "analysis/texture/files/ftpsi_file.h"
#include "runtime/object.h"

struct acParms;
struct acqParms;
struct cameraParams;
struct ftpsi_param;
struct sysInfo;

namespace rt {
class CharString;
}

// Stands for the acquisition library's one pedestal matrix; every application has its own
// manager and all of them share the matrix.
class CamPedestalMgr : public rt::Object {
  TS_OBJECT(CamPedestalMgr)
 public:
  CamPedestalMgr() = default;
  int32_t isCPMatValid();
  // The pedestal of the system's current camera mode, kept while its file is the same.
  int32_t setSysCameraPedMat(void* sysInfoRecord);
  // A pedestal from elsewhere (a loaded acquisition): the file the previous one came from is
  // forgotten, so the next live set-up reads its own file again.
  int32_t setCameraPedMat(void* floatmatRecord);
  int32_t getSysCameraPedMatSysInfo(void* floatmatRecord, void* sysInfoRecord);
  CamPedestalMgr* getCameraPedMat(void* floatmatRecord);
};

// Validity bits.
enum : uint32_t {
  kWmdAttr = 0x001,
  kWmdSwInfo = 0x002,
  kWmdFbMat = 0x004,
  kWmdMask = 0x008,
  kWmdCamPed = 0x010,
  kWmdVsync = 0x020,
  kWmdPhasePF = 0x040,
  kWmdIntensPF = 0x080,
  kWmdMonPhase = 0x100,
  kWmdSensors = 0x200,
  kWmdAll = 0xFFF,
};

// The attribute record's fields the store and a replay read (byte offsets of the 1736-byte
// record; texts are NUL-padded, numbers little-endian as the machine holds them).
enum : int32_t {
  kWmdAttrTime = 4,
  kWmdAttrStatusFlags = 220,  // the wave monitor's status word (bit 31: filter the intensity variation)
  kWmdAttrCameraWidth = 340,
  kWmdAttrCameraHeight = 344,
  kWmdAttrPixelWidth = 348,   // float
  kWmdAttrPixelHeight = 352,  // float
  kWmdAttrLateralRes = 356,   // float
  kWmdAttrLotNum = 440,       // 40 characters
  kWmdAttrPartName = 480,     // 40
  kWmdAttrSerNum = 520,       // 40
  kWmdAttrComment = 560,      // 82
  kWmdAttrFinalWave = 728,    // double, metres
  kWmdAttrFrames = 748,
  kWmdAttrFrameRate = 752,    // double
  kWmdAttrTuneRange = 760,
  kWmdAttrD1 = 768,           // the five cavity values, doubles: D1, index, thickness, D2, cavity
  kWmdAttrIndex = 776,
  kWmdAttrThickness = 784,
  kWmdAttrD2 = 792,
  kWmdAttrCavityOpd = 800,
  kWmdAttrMonitorOpd = 808,   // double
  kWmdAttrAcqMode = 816,
  kWmdAttrSetupType = 820,
  kWmdAttrSurfaces = 824,
  kWmdAttrCavities = 828,
  kWmdAttrPhaseResCode = 832,
  kWmdAttrMaxCount = 836,
  kWmdAttrMonitorPhase = 840,
  kWmdAttrCorrectionOff = 844,
  kWmdAttrFso = 848,
  kWmdAttrInverted = 852,     // the system's data inversion when the frames were taken
  kWmdAttrResFactor = 856,    // double
  kWmdAttrPhaseResSel = 864,
  kWmdAttrRingMode = 868,
  kWmdAttrRefrIndex2 = 872,   // double
  kWmdAttrWavelength2 = 880,  // double
  kWmdAttrGroupIndex = 888,   // double
  kWmdAttrAwmValid = 896,
  kWmdAttrAwmResults = 900,
};

template <class T>
void wmd_put(uint8_t* rec, int32_t offset, T value) {
  std::memcpy(rec + offset, &value, sizeof value);
}
template <class T>
T wmd_get(const uint8_t* rec, int32_t offset) {
  T v;
  std::memcpy(&v, rec + offset, sizeof v);
  return v;
}

// Whether the system inverts what a wavelength-tuning scan measures: the calibration's general
// "InvertData" byte exclusive-or its own "FtpsiInvertData". A scan's maps are negated by it (with
// the data sign), and its acquisition data file records it, so that a replay negates alike.
int32_t kvl_data_inversion(const sysInfo* si);

// The largest bucket count an acquisition data file may hold for analysis.
constexpr int32_t kWmdMaxBuckets = 8192;

class PreExtWmDataMgr : public rt::Object {
  TS_OBJECT(PreExtWmDataMgr)
 public:
  PreExtWmDataMgr();
  PreExtWmDataMgr(const PreExtWmDataMgr&) = delete;
  PreExtWmDataMgr& operator=(const PreExtWmDataMgr&) = delete;

  // The store of a concrete application: every item allowed, the application's pedestal.
  static PreExtWmDataMgr* forApplication(rt::Object* pedestalMgr);
  PreExtWmDataMgr* setAllowedStorage(int32_t mask);
  int32_t allowedStorage() const { return int32_t(allowed_); }
  PreExtWmDataMgr* setCamPedDataMgr(rt::Object* mgr);
  rt::Object* getCamPedDataMgr() const { return pedMgr_; }
  PreExtWmDataMgr* setAnalyzeState(int32_t s);
  int32_t getAnalyzeState() const { return analyzeState_; }
  PreExtWmDataMgr* setGenericPeakPos(double metres);
  ftpsiAcqData* getAllData() { return &data_; }
  int32_t isAnyDataValid() const { return (flags_ & kWmdAll) != 0; }
  int32_t validFlags() const { return int32_t(flags_); }
  int32_t ringOfFire() const;

  // ---- items
  PreExtWmDataMgr* getWmDataAttr(void* out);
  PreExtWmDataMgr* setWmDataAttr(const void* attr);
  PreExtWmDataMgr* getSwInfo(void* out);
  PreExtWmDataMgr* setSwInfo(const void* sw);
  fbmat* getFbMatRef() { return &data_.frames; }
  // The frame buffer by name: the store's own record under either name, never a copy of it.
  void* fbMatRecord() { return getFbMatRef(); }
  // Takes the frames over whole, block pointers included, without copying a frame.
  PreExtWmDataMgr* setFbMatAsRef(void* frames);
  // A copy of the source's buckets; 0, or 809 when the store cannot hold them (its bit clear).
  int32_t setFbMatAsCopy(const void* frames);
  mask* getMask() { return &data_.msk; }
  // 0, 809 when the mask cannot be held or 614 when it cannot be copied (its bit clear).
  int32_t setMask(const void* msk);
  PreExtWmDataMgr* getCamPedMat(void* out);
  int_ary* getVsyncTime() { return &data_.vsync_time; }
  PreExtWmDataMgr* setVsyncTime(const void* a);
  dbl_ary* getPhasePF() { return &data_.phase_per_fr; }
  // The by-name form answers the record as a plain pointer.
  void* phasePFRecord() { return getPhasePF(); }
  PreExtWmDataMgr* setPhasePF(const void* a);
  dbl_ary* getIntensPF() { return &data_.inten_per_fr; }
  PreExtWmDataMgr* setIntensPF(const void* a);
  dbl_ary* getMonPhase() { return &data_.phase; }
  PreExtWmDataMgr* setMonPhase(const void* a);
  wm_sensor_ary* getWmSensors() { return &data_.wm_sensors; }
  PreExtWmDataMgr* setWmSensors(const void* a);

  int32_t isWmDataAttrValid() const { return bit(kWmdAttr); }
  int32_t isSwInfoValid() const { return bit(kWmdSwInfo); }
  int32_t isFbMatValid() const { return bit(kWmdFbMat); }
  int32_t isMaskValid() const { return bit(kWmdMask); }
  int32_t isCamPedMatValid();
  int32_t isVsyncTimeValid() const { return bit(kWmdVsync); }
  int32_t isPhasePFValid() const { return bit(kWmdPhasePF); }
  int32_t isIntensPFValid() const { return bit(kWmdIntensPF); }
  int32_t isMonPhaseValid() const { return bit(kWmdMonPhase); }
  int32_t isWmSensorsValid() const { return bit(kWmdSensors); }
  PreExtWmDataMgr* setWmDataAttrValid(int32_t f) { return flag(kWmdAttr, f); }
  PreExtWmDataMgr* setSwInfoValid(int32_t f) { return flag(kWmdSwInfo, f); }
  PreExtWmDataMgr* setFbMatValid(int32_t f) { return flag(kWmdFbMat, f); }
  PreExtWmDataMgr* setMaskValid(int32_t f) { return flag(kWmdMask, f); }
  PreExtWmDataMgr* setCamPedMatValid(int32_t f) { return flag(kWmdCamPed, f); }
  PreExtWmDataMgr* setVsyncTimeValid(int32_t f) { return flag(kWmdVsync, f); }
  PreExtWmDataMgr* setPhasePFValid(int32_t f) { return flag(kWmdPhasePF, f); }
  PreExtWmDataMgr* setIntensPFValid(int32_t f) { return flag(kWmdIntensPF, f); }
  PreExtWmDataMgr* setMonPhaseValid(int32_t f) { return flag(kWmdMonPhase, f); }
  PreExtWmDataMgr* setWmSensorsValid(int32_t f) { return flag(kWmdSensors, f); }
  PreExtWmDataMgr* setAllDataValid(int32_t f);

  // ---- attributes
  PreExtWmDataMgr* setWmDataAttrFromAcq(const ftpsi_param* anal, const sysInfo* si, acqParms* ap, const acParms* ac,
                                        const cameraParams* cam, int16_t ringOfFire);
  PreExtWmDataMgr* setWmDataAttrTime(int32_t seconds);
  // The wavelength the scan was tuned to, known only once its monitor phases are in.
  PreExtWmDataMgr* setWmDataAttrFinalWavelength(double metres);
  // The attributes an analysis uses: a generic-peak analysis sees a custom two-surface cavity of
  // the peak's OPD; the stored record is not changed.
  PreExtWmDataMgr* getWmDataAnalAttr(void* out);

  // ---- release and files
  PreExtWmDataMgr* freeFbMat();
  PreExtWmDataMgr* freeAllData();
  PreExtWmDataMgr* reset(int32_t) {
    flags_ = 0;
    return this;
  }
  PreExtWmDataMgr* clear() { return freeAllData(); }
  // Nil on success, else the message text.
  rt::CharString* saveAcqDataTo(const char* path);
  rt::CharString* loadAcqDataFrom(const char* path);
  void terminate() override;

 private:
  int32_t bit(uint32_t b) const { return (flags_ & b) != 0; }
  PreExtWmDataMgr* flag(uint32_t b, int32_t on) {
    flags_ = on ? flags_ | b : flags_ & ~b;
    return this;
  }
  template <class Ary>
  PreExtWmDataMgr* copyArray(uint32_t b, Ary* dst, const void* src);

  ftpsiAcqData data_{};
  swinfo swInfo_{};
  int32_t analyzeState_ = 1;
  double genericPeakPos_;
  rt::Object* pedMgr_ = nullptr;
  uint32_t allowed_ = 0;
  uint32_t flags_ = 0;
};
