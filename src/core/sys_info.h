// The system-information records of the instrument layer: four of them, one per instrument, all
// in one process-wide array. The library start-up clears them and marks their handles closed.
// The record is plain data (cleared with memset, never copied by value): owned texts and
// sub-records are pointers released by syscal_reset and the sub-record free functions below.
//
// Names: the fields that the acquisition layer reads carry its names (sysSerial, boardVersion,
// nomMags, calBadPixels, ...); the calibration-only fields are named for their calibration file
// keyword. board_type, system_type, grab_skip and camera_rate predate this record's growth and
// keep their names; the acquisition code's boardType, systemType, grabSkip and cameraRate are
// these same fields.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sdc_info.h"

constexpr int kSysInfoCount = 4;
constexpr int kSysInfoHandles = 5;
constexpr uint64_t kClosedHandle = ~uint64_t(0);
constexpr int kSysInfoCameras = 4;
constexpr int kSysRampSlots = 256;

struct rampInfo;  // an entry of the instrument layer's ramp table
struct wmRamp;    // an entry of the wave monitor's ramp table

constexpr int kSysMags = 15;            // magnification slots
constexpr int kSysWavelengths = 4;      // wavelength table entries
constexpr int kSysCameraFiles = 6;      // camera configuration file names
constexpr int kSysBadPixels = 40;       // bad pixels listed in the calibration file
constexpr int kSysAxes = 8;             // per-axis entries, in the order of kSysAxisLetters
constexpr int kSysCameraCustom = 10;    // custom camera settings
constexpr int kFtpRowValues = 10;       // values of one dispersion or average-K0 row
constexpr const char* kSysAxisLetters = "ABPRTXYZ";
constexpr const char* kRampConfigDefault = "rampcfg.txt";
constexpr const char* kFtpMaterialsDefault = "FtpMaterials.txt";
constexpr const char* kFtpLogDefault = "FtpLog.txt";

// Indices into sysInfo::cameraCustom.
enum { kCamInterlaceFlag = 0, kCamFieldCtrl = 9 };

// The light-level control entry in use (selected by current_camera; its count range and target
// are the calibration's llc set of the same index): the control mode (0 "Manual", 1 "Auto",
// 2 "AutoHi", 3 "Knob"), the level last set or read and the level before the last change.
struct sysCamera {
  int32_t llc_mode;
  uint16_t light_level;
  uint16_t saved_level;
};

// One set of light-level control values (the instrument has two).
struct sysLlcSet {
  uint16_t rangeLow, rangeHigh;
  int16_t target;        // first set: the light-level target; second set: unused
  uint8_t config;
  int32_t freq;
  uint16_t curLimitA, fwdVoltageA, curLimitB, fwdVoltageB;
  float alignModePct;
};

struct sysWavelength {
  double wavelength, bandwidth;  // metres
};

// The PIFOC objective scanner: the calibration's values (serial, kind 0-2, the time-on gain
// curve's intercept alpha and slope beta) and what the instrument layer keeps of it.
struct sysPifoc {
  union { int32_t id; int32_t serial; };
  union { int32_t type; int32_t scannerKind; };
  double beta;
  union { double scale; double alpha; };
  int32_t offsetKind;          // 1 the bipolar ramps' offset, 2 the unipolar ramps', 0 none
  int32_t offset;              // where the piezo rests
  int32_t bipolarOffset, unipolarOffset;
  double lastMoveTime;         // seconds (u_time_sec) of the last position write
  int32_t offsetSign;          // +1 while the piezo counts as on
  int64_t te;                  // effective time on, seconds; 0 = not loaded yet
  int64_t t1;                  // calendar seconds te was last brought up to
  int32_t leakage;             // ADC counts
  uint8_t cooked;              // exercised since the record was made
  uint8_t noGainCorrection;
};

struct sysPidHalf {
  int32_t p1, p2, p3, p4;
  int8_t p5;
  int32_t p6;
  float r[4];
};
struct sysPid {
  sysPidHalf fast, slow;
};

struct sysRadiusScale {
  uint8_t present, enabled;
  double factor1, factor2;
  int32_t count;
  double factor3;
};

struct sysEncZoom {
  int32_t config;
  int32_t progLimLow, progLimHigh;
  int32_t wandLimLow, wandLimHigh;
  int32_t backlash;
  double stdMags[kSysMags];
  int32_t stdMagCount;
  char* calFile;  // owned
  // The calibration in use: the file it came from (owned), that file's times when it was read,
  // the (position, magnification) pairs (owned), and the lock.
  char* loadedPath;
  int64_t loadedMtime, loadedCtime;
  flt_pnt2_ary pairs;
  uint8_t locked;
  double lockedPos;
};

// The GPIB waveform generator: board and addresses (-1 not set), the descriptor while on line
// (-1 off line) and the four fields of its identity (owned texts, none when not given).
struct sysGpibDev {
  int32_t board, primary, secondary;
  int32_t descriptor;
  char* manufacturer;
  char* model;
  char* serial;
  char* firmware;
};

struct mcInfo;  // the motion controller record of the motion layer

// The CAN bridge and what switch-on learns of its nodes. A first byte of 255 in ipAddress or mac
// means not known or not configured.
struct canInfo {
  uint8_t ipAddress[4];
  uint8_t macAddress[6];
  uint8_t fwMajor, fwMinor;
  int32_t zoomIds[6];  // -2 = empty position
  int32_t zoomPos;     // -2 = unknown
  int32_t ledProductId, brushMotorProductId;  // -1 = not read
  uint8_t rsKeypressMode, zoomKeypressMode, focusKeypressMode;
  uint8_t (*wandStack)[3];  // owned by the wand stack
  int32_t wandTop, wandCapacity;
};

struct ftpMaterial {
  int16_t index;                 // material number; -1 for a comment entry
  char name[21];
  double n, k, pcor, disper[4];  // the largest double = no value
  char comment[101];
};

// The results of an FTP measurement: per position and per further entry, with the summary. A
// value not measured holds the largest double.
constexpr int kFtpPositions = 15;
constexpr int kFtpEntries = 10;
struct ftpPositionResult {
  double value[2];
  double number[3];
  int8_t valid;
};
struct ftpEntryResult {
  char name[32];
  double value[4];
  int8_t flag[2];
};
struct ftpResults {
  ftpPositionResult position[kFtpPositions];
  ftpEntryResult entry[kFtpEntries];
  double summary[6];
  int32_t count;
};

// The material of one surface as an acquisition uses it (slot 0 for A, 1 for B).
constexpr int kFtpMaterialSlots = 10;
struct ftpMaterialSlot {
  char name[21];
  double n, k, pcor, disper;  // radians; the largest double = no value
  uint8_t used;
  uint8_t calculateDisper;  // 1: the dispersion is unknown and the analysis calculates it
};

struct ftpInfo {
  char materialsFile[261];
  char logFile[261];
  int32_t logLimit1, logLimit2;
  double dmiScale, imageRot;
  int32_t zeroGagePeriod, tempPeriod;  // seconds
  double tempThreshold;
  double sys[4];
  double zeroPtPos[2];
  double disper[kSysMags][kFtpRowValues];
  double avgK0[kSysMags][kFtpRowValues];
  float dmiCenter[kSysMags][2];
  float tiltCenter[kSysMags][2];
  ftpMaterial* materials;  // owned; ends at the first entry with empty name and comment
  double mags[4];
  int32_t disperIndex[kSysMags];  // -1 = none
  ftpResults results;
  // What the FTP board keeps: the DMI channels' valid flags, the camera's mask and side map
  // (0 left, 1 right, -32768 neither) with the number of cameras they make, the stage axes'
  // offsets (the largest double = not set).
  uint8_t dmiValid[15];
  mask cameraMask;     // owned storage (dm_free_mask)
  shortmat sideMap;    // owned storage (dm_free_short)
  int32_t cameraCount;
  double axisOffset[2];
  int32_t numDisper;  // dispersion channels of the gauge's surfaces: 1 or 2
  int32_t materialsChanged;  // 1 after an edit of the table, until it is saved or reloaded
  ftpMaterialSlot materialSlots[kFtpMaterialSlots];
  int32_t objIndex;           // the objective in use: disperIndex[objIndex] is its dispersion column
  uint8_t disperFromAcquire;  // 1 when the last acquisition calculated the dispersions
  // The zero gage of each magnification: the DMI readings at the zero point and the conditions
  // it was made under; magIndex is the magnification in use.
  int32_t magIndex;
  uint8_t zeroGageDone;
  uint8_t zeroGageValid[kSysMags], zeroGageExtScan[kSysMags], zeroGageBothSides[kSysMags];
  int32_t zeroGageScanLen[kSysMags];  // micrometres
  int64_t zeroGageTime[kSysMags];     // seconds since 1970
  double zeroGageTemp[kSysMags];      // degrees Celsius; 0 = not recorded
  double leftZeroPtDmi[kSysMags], rightZeroPtDmi[kSysMags];  // inches
  // The run in progress is a zero gage (of both sides).
  uint8_t zeroGageAcq, zeroGageBothSidesAcq;
  // The last acquisition's DMI readings and what they give: the part's tilts (radians) and
  // distance (inches).
  double leftMeasDmi, rightMeasDmi, leftDmiDelta, rightDmiDelta;
  double alphaPart, betaPart, distMeasDmi, distPart;
  // The last temperature reading (degrees Celsius) and when it was taken.
  double tempReading;
  int64_t tempReadTime;
};

// The divisor of the DMIs' left-right difference and the offset added to their mean displacement
// (the calibration's fourth and third system values).
inline double ftp_dmi_separation(const ftpInfo* f) { return f->sys[3]; }
inline double ftp_dist_sys(const ftpInfo* f) { return f->sys[2]; }

struct sysInfo {
  uint64_t handles[kSysInfoHandles];  // device and port handles; kClosedHandle = not open
  int8_t grab_skip;                   // frames skipped between grabbed frames (undersample - 1)
  double camera_rate;                 // frames per second of the camera
  double zAxisBacklash;               // Z-axis backlash, micrometres; also the scan's margin
  int32_t current_camera;             // index into cameras
  sysCamera cameras[kSysInfoCameras];
  int32_t board_type;                 // the instrument board, 0-9
  int32_t system_type;                // 0-35 (36: special)

  // Identity and calibration file.
  int32_t calFileFd;      // descriptor held open on the calibration file, > 0 when open
  int8_t sysIndex;        // 0-3
  int8_t calFileNum;      // the system digit of the default calibration file name
  char* calFilePath;      // owned: the file last read
  char* instrName;        // owned
  int32_t frameGrabberType;  // 0-12
  uint8_t boardVersion;   // frame-grabber version number
  int8_t unitNumber;      // 0-7
  int16_t systemCode;     // first x 100 + second value of the system type line
  int32_t sysSerial;
  uint8_t rFlag;
  int32_t cameraType;     // 0-32
  int32_t lightType;      // 0-5
  int32_t lightOptions;   // bit 2 with light type 5: the light keeps the camera's exposure
  sysWavelength wavelengths[kSysWavelengths];
  int32_t magZoomIds[kSysMags];
  double nomMags[kSysMags];
  double sysMags[kSysMags];
  int32_t magCount;
  double scanCal[2];

  // Light-level control.
  sysLlcSet llc[2];
  int32_t llcOptions;
  int32_t pztPower;       // -1 = none
  sysPifoc* pifoc;        // owned, kept over resets
  int32_t pifocPolarity;
  char* rampConfigFile;   // owned; null = kRampConfigDefault
  char* instrComm;        // owned
  int16_t cameraDark;
  int16_t adcClock;

  // Camera.
  char* cameraFiles[kSysCameraFiles];  // owned
  int32_t splitDir;       // 0 none, 1 X, 2 Y
  int32_t splitFirst, splitSecond;
  // The camera selection count: the gauge's split camera is one camera, so its switch-on refuses
  // any count but 0.
  uint8_t maxCameraSel;
  int16_t cameraTrans[kSysMags][2];
  uint8_t cameraAlign;    // 0 default, 1 centre, 2 top-left
  int32_t cameraPll;
  int16_t calBadPixels[kSysBadPixels][2];  // x < 0 ends the list
  uint8_t badPixelFileFlag;
  char* badPixelFileName;  // owned
  void* badPixelInfo;      // owned by the bad-pixel code (dm_alloc)
  int32_t badPixelCount;
  int32_t cameraOptions;
  uint8_t cameraCustom[kSysCameraCustom];

  // Stage, motion and peripherals.
  char* motionConfig;     // owned
  char* motionDevice;     // owned
  mcInfo* motionCtrlInfo; // owned by the motion layer (mc_setup, mc_free_record); none until set up
  float zAxisCal;
  uint8_t zExternalClosedLoop;  // the Z axis runs in external closed loop (motion set-up)
  uint8_t zEncoder, zCanClosedLoop;
  double xAxisBacklash, yAxisBacklash;
  // The position instrument and the state its controller keeps (pi_dmiCtrl_*).
  int32_t posInstrType;   // 0-12
  char* posInstrNames[2];  // owned: [0] the device text, [1] the configuration text
  int32_t posInstrHandle;  // the driver's port or handle, -1 while closed (set by the reset)
  void* posInstrData;      // a driver's own record (dm_alloc), none for the serial readouts
  int8_t dmiMode;          // 24 or 25: the laser wavelength slot; 24 also negates counting kinds
  double indexAir;
  uint8_t errorDetect, laserStable, dmiInitialized, posParam6;
  int32_t dmiLastCount;
  double lastPos, dmiZeroPos;
  int32_t tempSensorType;
  char* tempSensorPort;   // owned
  int32_t llcInstrType;   // 0-3
  char* llcInstrPort;     // owned
  int32_t turret, turret2;
  uint8_t turretPos;      // the objective turret's position, from 1
  // The CAN dual brush motor's zoom changer and turret positions, and the turret status last seen.
  uint8_t zoomPositions, turretPositions, lastTurretStatus;
  int32_t zoom;           // 0 none, 2 motorized
  uint8_t invertData;
  ftpInfo* ftp;           // owned
  // The gauge's two surfaces in the camera (left, right), and whether Auto Tilt may be told which.
  int32_t tiltSideEnable;
  windowInfo surfaceWindows[2];
  uint8_t touchScreen;
  // The calibration file's A is diamM, B radCrv, F1-F6 camCenter, camDiamEnd1, camDiamEnd2.
  sdcInfo sdcCal[kSysMags];
  float radCrvFocCal, radCrvPwrCal;
  uint8_t noIntensAvg;
  uint8_t usePzt, useLaps, useWand, useZoom;
  uint8_t expansionBoard;  // the VKTR board's PIFOC compensation board is fitted
  int32_t phaseShiftKind;  // 1 scanning PIFOC, 2 PZT phase shifter, 0 none
  uint8_t ringSpot;
  uint8_t ddRsAvail;      // the ring/spot disc node was found at CAN switch-on
  uint8_t useDualBrushMotor, useFocusNdw;
  // CAN nodes found operational at switch-on (ddRsAvail above is the ring/spot node's).
  uint8_t triplePztAvail, largeApAvail, wandAvail, wand2Avail, ddZoomAvail, focusNdwAvail,
      auxMotorAvail, brushMotorAvail;
  uint8_t largeApActive;
  // The RQI board's large-aperture PZT is connected (its switch-on finds it; the calibration's
  // IgnoreLAPS option is useLaps).
  uint8_t largeAperturePzt;
  canInfo* can;           // owned
  char* pendantMenuFile;  // owned
  void* pendantMenu;      // owned by the motion layer (dm_alloc)
  char* axisCompFiles[kSysAxes];  // owned
  sysPid* pid[kSysAxes];  // owned

  // Wave monitor and wavelength tuning.
  char* wmComm;           // owned, kept over resets
  int32_t wmLink;         // the monitor's serial link, -1 while closed (set by the reset)
  float wmSysGain;
  int32_t wmCalStatus;
  double wmMonOpd;
  double wmTuneRange[2];  // [0] first, [1] second (Hz)
  double wmTuneRate[2];
  int32_t wmMaxBuckets;
  int32_t wmMaxMemory;    // bytes
  // What the monitor last reported (wm_read_cal_info): its status words, its calibration, the
  // reply format bits of its flags and its own tuning limits (Hz, Hz per second).
  uint32_t wmPoweredS, wmCalAgeS;
  int64_t wmCalTime;      // seconds since 1970; 0 while not calibrated
  uint8_t wmCalibrated;
  uint32_t wmStatusFlags;
  float wmReading1, wmReading2;
  float wmAdcGain[4];     // channels A to D
  uint16_t wmAdcOffs[4];
  double wmPhsOffs[3];    // 01, 12, 23
  uint32_t wmFormat;
  double wmMonRangeMin, wmMonRangeMax, wmMonRateMin, wmMonRateMax;
  // The monitor's own ramp table (owned, wm_build_ramp_table) and whether it is the active one;
  // while it is, rampIndex points into it and rampTable stays the standard table.
  wmRamp* wmRampTable;
  int32_t wmRampCount;
  int8_t wmRampActive;
  uint8_t ftpsiInvertData;
  int32_t absWaveMeterMode;
  char* absWaveMeterPort;  // owned
  sysGpibDev* gpibDev;    // owned, kept over resets
  uint16_t sleepTimeout;  // seconds
  float diffDiskRate, diffDiskFraction;
  float ddTargetVel;      // the zoom node's diffuser-disk velocity last written
  sysEncZoom* encZoom;    // owned
  sysRadiusScale encodedRadiusScale;
  sysRadiusScale intfRadiusScale;

  // Acquisition device and cameras, filled by the acquisition device manager.
  int8_t valid;
  int8_t acqInitialized;
  int8_t instOn;
  int32_t acqDeviceCount;
  uint32_t acqDeviceIds[3];
  uint32_t acqDevice;
  uint32_t inputDeviceIds[3][3];
  int32_t cameraCount;
  uint32_t primaryCamera, secondaryCamera;
  uint32_t modeIds[8];         // [slot] primary modes, [7] the secondary camera's mode
  double modeRates[6];
  int16_t modeSizes[6][2];
  int32_t modeParams[18];      // [slot] integration ms, [6 + slot] bytes, [12 + slot] bits
  int32_t primaryModeCount, secondaryModeCount;
  int8_t lastModeSlot, liveModeSlot, acqModeSlot;
  int32_t grabDataBuffers;
  uint32_t displayType;
  int16_t displayWidth, displayHeight;
  int32_t openInputDevice, openInputMode;
  int8_t acqRunning;
  int8_t liveSubsample, acqSubsample;
  int8_t liveFollow;           // bit 0: the live view follows the acquisition mode slot, bit 1 its undersample
  int16_t liveWidth, liveHeight, acqWidth, acqHeight;
  int32_t shutterSel;
  int16_t displayOffsetX, displayOffsetY, aoiOriginX, aoiOriginY;
  int32_t uzRateCode;
  int8_t primaryCameraActive;
  double pixelSize, pixelClock, integrationPeriod;
  int32_t horzPeriod, vertPeriod;
  int8_t interlaced;
  int32_t onboardProc;         // "ONBOARD PROC" at start-up: nonzero when the board processes on board

  // Ramps: the table the instrument layer builds at switch-on (rr_free_ramp_table releases it)
  // and the instrument's slots, each the rampID of the ramp it holds or 255 when free.
  rampInfo* rampTable;
  int32_t rampCount, pmiRampCount;
  int32_t rampIndex;      // the ramp the next acquisition uses, -1 = none
  int32_t useFocusRamps;  // 1 focus scans by the piezo ramps of the table, 2 phase shifting by the board's
  double focusBacklash;   // um of Z backlash taken up before and after a scan focus
  uint8_t hasHwAutoFocus; // focus and tilt hardware of the instrument's own
  int8_t rampCfgUsed;     // the table came from the ramp configuration file
  int32_t rampMux;        // 0 the PZT, 1 the large-aperture PZT
  uint8_t rampSlots[kSysRampSlots];

  // What the video monitor's overlay shows (kOverlay* bits); 0 once the overlay is cleared.
  int32_t videoMonitorUsed;

  // Board 6's focus lock: 1 on, 0 off, as last written.
  uint8_t focusLocked;
};

enum : int32_t { kOverlayMasks = 1, kOverlayResults = 2, kOverlayCrosses = 4 };

extern sysInfo sysInfoTable[kSysInfoCount];

// Names of the value tables that the calibration file and the messages use. Each answers row 0
// for a number outside its table.
const char* si_system_type_name(int type);     // 0-35
const char* si_board_type_name(int type);      // 0-9
const char* si_frame_grabber_name(int type);   // 0-12
const char* si_camera_type_name(int type);     // 0-32
const char* si_light_type_name(int type);      // 0-5
const char* si_camera_align_name(int align);   // 0-2
const char* si_llc_instr_name(int type);       // 0-3
const char* si_pos_instr_name(int type);       // 0-12
const char* si_temp_sensor_name(int type);     // 0-1

// Closes the descriptor held on the calibration file, when one is held, and marks none held.
void si_close_cal_file(sysInfo* si);

// The ramp configuration file name in use.
const char* si_ramp_config_name(const sysInfo* si);
bool si_has_dual_brush_motor(const sysInfo* si);
// Whether the record names an instrument on the CAN board (false without a record).
bool si_on_can_board(const sysInfo* si);

// Sub-records: each create answers 0 when the record exists or a new one was made with its
// defaults, else ERR_NO_MEM; each free releases it with what it owns and sets it to none.
// ftp_alloc_info makes the FTP record with the gauge defaults and cleared results (the
// calibration reader knows it as ftp_create_info); ftp_reset_info marks every measured value
// "not set" again and clears the DMI channels' valid flags, the rest of the record kept.
int ftp_alloc_info(sysInfo* si);
inline int ftp_create_info(sysInfo* si) { return ftp_alloc_info(si); }
void ftp_reset_info(ftpInfo* ftp);
// The gauge's four magnifications, the order of its dispersion columns: 0.8, 1.0, 1.7, 4.0.
int ftp_init_magnifications(double mags[4]);
void ftp_free_info(sysInfo* si);
int can_create_info(sysInfo* si);
void can_free_info(sysInfo* si);
int gpib_create_dev(sysInfo* si);
void gpib_free_dev(sysInfo* si);
int rqi_enc_zoom_create(sysInfo* si);
void rqi_enc_zoom_free(sysInfo* si);
int si_pifoc_create(sysInfo* si);
// A PID record with the unset pattern in both halves.
int si_pid_create(sysInfo* si, int axis);
bool si_pid_half_is_default(const sysPidHalf& h);

// Owned texts: copy (null or allocation failure gives none) and release.
char* si_strdup(const char* text);
void si_free_text(char** text);

// Releases the record's pendant menu table and empties the reference. The motion layer, whose
// current menu may point into the table, installs its own release at start-up; until then the
// table is freed as a plain block.
extern void (*si_free_pendant_menu)(sysInfo* si);

// Reads the system calibration file into a record (the file layer installs it at start-up; the
// acquisition start-up calls it). Null: no calibration is read.
extern int (*si_read_calibration)(sysInfo* si, const char* path);
