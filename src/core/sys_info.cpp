/*
 * Makes, resets and frees the sub-records that hang off a system-information record, and turns its
 * type numbers into names. The sub-records share one pattern: create leaves an existing record
 * alone or allocates a zeroed one, after which the caller sets the defaults that are not zero. The
 * free functions release what a record owns before the record itself, because the owned pointers
 * are stored inside it. Two function pointers at the end let other layers supply the calibration
 * reader and the menu release.
 */
#include "core/sys_info.h"

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"

namespace {

#define TS_TYPE_NAME_(name, number, text) text,
// The model names of the system types; the calibration file names a system by its model. Each
// table's rows are its list's, in the order of their numbers (checked below).
const char* const kSystemTypeNames[] = {TS_SYSTEM_TYPES(TS_TYPE_NAME_)};
const char* const kBoardTypeNames[] = {TS_BOARD_TYPES(TS_TYPE_NAME_)};
const char* const kFrameGrabberNames[] = {TS_FRAME_GRABBER_TYPES(TS_TYPE_NAME_)};
const char* const kCameraTypeNames[] = {TS_CAMERA_TYPES(TS_TYPE_NAME_)};
#undef TS_TYPE_NAME_

// A list's numbers run 0, 1, 2, ... so that its names are indexed by them.
#define TS_TYPE_NUMBER_(name, number, text) number,
// Runs at compile time: a list numbered 0, 1, 3 fails at index 2, where its names would no longer
// match their numbers.
template <size_t N>
constexpr bool counts_up(const int (&numbers)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (numbers[i] != int(i)) return false;
  return true;
}
constexpr int kSystemNumbers[] = {TS_SYSTEM_TYPES(TS_TYPE_NUMBER_)};
constexpr int kBoardNumbers[] = {TS_BOARD_TYPES(TS_TYPE_NUMBER_)};
constexpr int kGrabberNumbers[] = {TS_FRAME_GRABBER_TYPES(TS_TYPE_NUMBER_)};
constexpr int kCameraNumbers[] = {TS_CAMERA_TYPES(TS_TYPE_NUMBER_)};
#undef TS_TYPE_NUMBER_
static_assert(counts_up(kSystemNumbers) && counts_up(kBoardNumbers) && counts_up(kGrabberNumbers) &&
              counts_up(kCameraNumbers));
// A type added to a list stops the build here until the count is changed; the ranges stated in the
// header go with these counts.
static_assert(std::size(kSystemTypeNames) == 36 && std::size(kBoardTypeNames) == 10 &&
              std::size(kFrameGrabberNames) == 13 && std::size(kCameraTypeNames) == 33);
const char* const kLightTypeNames[6] = {"Unknown", "HeNe", "Diode", "White", "Special", "LED"};
const char* const kAlignNames[3] = {"Default", "Center", "TopLeft"};
const char* const kLlcInstrNames[4] = {"None", "DD100MC", "DD100MC_B", "TARN"};
const char* const kPosInstrNames[13] = {"None",      "Pelta",  "QDX",    "Heid",     "QEDMI",
                                        "MicroLYNX", "ZEncoder", "USDED2", "QDX501", "METRONICS",
                                        "TSXQDX501", "Renishaw_StepNet", "StepNet"};
const char* const kTempSensorNames[2] = {"None", "Euro2216e"};

// The sign is tested before the cast, as a negative number would turn into a huge size_t. With the
// six light types, 5 gives "LED" while 6 and -1 both give "Unknown".
template <size_t N>
const char* row(const char* const (&table)[N], int i) {
  return (i >= 0 && size_t(i) < N) ? table[i] : table[0];
}

// Zeroing makes the new record's owned pointers null, which the free functions and later creates
// rely on. An existing record is success and keeps its contents, so callers that set defaults must
// test for it first. On failure the pointer stays null.
template <typename T>
int create(T** p) {
  if (*p) return 0;
  void* mem = dm_alloc(sizeof(T));
  if (!mem) return ERR_NO_MEM;
  std::memset(mem, 0, sizeof(T));
  *p = static_cast<T*>(mem);
  return 0;
}

// Frees this one block only; anything it points to must be released earlier. Nulling the pointer
// makes a second call harmless.
template <typename T>
void release(T** p) {
  if (*p) dm_free(*p);
  *p = nullptr;
}

// The unset pattern: si_pid_create writes it and si_pid_half_is_default recognises it, so both
// must use this one constant.
const sysPidHalf kPidDefault = {700, 0, 15050, 0, 0, 0, {0, 0, 0, 0}};

}  // namespace

const char* si_system_type_name(int type) { return row(kSystemTypeNames, type); }
const char* si_board_type_name(int type) { return row(kBoardTypeNames, type); }
const char* si_frame_grabber_name(int type) { return row(kFrameGrabberNames, type); }
const char* si_camera_type_name(int type) { return row(kCameraTypeNames, type); }
const char* si_light_type_name(int type) { return row(kLightTypeNames, type); }
const char* si_camera_align_name(int align) { return row(kAlignNames, align); }
const char* si_llc_instr_name(int type) { return row(kLlcInstrNames, type); }
const char* si_pos_instr_name(int type) { return row(kPosInstrNames, type); }
const char* si_temp_sensor_name(int type) { return row(kTempSensorNames, type); }

const char* si_ramp_config_name(const sysInfo* si) {
  return si->rampConfigFile ? si->rampConfigFile : kRampConfigDefault;
}

bool si_on_can_board(const sysInfo* si) { return si && si->board_type == kBoardCan; }

// Two CAN systems have the motor by type alone, six more only when useDualBrushMotor is set. A
// null record answers false through si_on_can_board.
bool si_has_dual_brush_motor(const sysInfo* si) {
  if (!si_on_can_board(si)) return false;
  switch (si->system_type) {
    case kSystemVexorCan11: case kSystemVexorCan13: return true;
    case kSystemLumivex22: case kSystemLumivex28: case kSystemLumivex29: case kSystemLumivex31:
    case kSystemLumivex34: case kSystemLumivex35: return si->useDualBrushMotor != 0;
    default: return false;
  }
}

char* si_strdup(const char* text) {
  if (!text) return nullptr;
  // Counts the terminating zero, so the copy needs no separate termination.
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(dm_alloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void si_free_text(char** text) { release(text); }

void si_close_cal_file(sysInfo* si) {
  // Descriptor 0 counts as none held, which suits a record cleared with memset.
  if (si->calFileFd > 0) ::close(si->calFileFd);
  si->calFileFd = 0;
}

void ftp_reset_info(ftpInfo* f) {
  ftpResults& r = f->results;
  for (ftpPositionResult& p : r.position) p = {{DBL_MAX, DBL_MAX}, {0, 0, 0}, 0};
  // The empty braces clear the whole name.
  for (ftpEntryResult& e : r.entry) e = {{}, {DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX}, {0, 0}};
  for (double& v : r.summary) v = DBL_MAX;
  r.count = 0;
  // A read-out of the last switch-on is no read-out of this one.
  std::memset(f->dmiValid, 0, sizeof f->dmiValid);
}

// Defaults are written only to a new record, so calling this again does not undo values already
// loaded.
int ftp_alloc_info(sysInfo* si) {
  if (si->ftp) return 0;
  if (int err = create(&si->ftp)) return err;
  ftpInfo* f = si->ftp;
  std::strcpy(f->materialsFile, kFtpMaterialsDefault);
  std::strcpy(f->logFile, kFtpLogDefault);
  f->logLimit1 = 1000000;
  f->logLimit2 = 500000;
  f->dmiScale = 2.0;
  f->imageRot = 0;
  f->zeroGagePeriod = f->tempPeriod = 1800;
  f->tempThreshold = 1.0;
  // Infinity marks system values, positions and dispersions not yet given; the measured results
  // use DBL_MAX instead, so a test for one marker does not find the other.
  for (double& v : f->sys) v = INFINITY;
  f->zeroPtPos[0] = f->zeroPtPos[1] = INFINITY;
  f->axisOffset[0] = f->axisOffset[1] = INFINITY;
  f->cameraCount = 1;
  f->numDisper = 1;
  for (int i = 0; i < kSysMags; ++i)
    for (int j = 0; j < kFtpRowValues; ++j) f->disper[i][j] = f->avgK0[i][j] = INFINITY;
  ftp_init_magnifications(f->mags);
  // Zero is a valid column index, so the zeroed record would wrongly name column 0 for each slot.
  for (int32_t& d : f->disperIndex) d = -1;
  ftp_reset_info(f);
  return 0;
}

int ftp_init_magnifications(double mags[4]) {
  mags[0] = 0.8, mags[1] = 1.0, mags[2] = 1.7, mags[3] = 4.0;
  return 0;
}

// The mask, side map and materials go first, while the record holding them still exists.
void ftp_free_info(sysInfo* si) {
  if (!si->ftp) return;
  dm_free_mask(&si->ftp->cameraMask);
  dm_free_short(&si->ftp->sideMap);
  release(&si->ftp->materials);
  release(&si->ftp);
}

int can_create_info(sysInfo* si) {
  if (si->can) return 0;
  if (int err = create(&si->can)) return err;
  canInfo* c = si->can;
  // A first byte of 0 from the zeroing would read as a known address.
  c->ipAddress[0] = c->macAddress[0] = 255;
  for (int32_t& id : c->zoomIds) id = -2;
  c->zoomPos = -2;
  c->ledProductId = c->brushMotorProductId = -1;
  return 0;
}
void can_free_info(sysInfo* si) {
  if (!si->can) return;
  release(&si->can->wandStack);
  release(&si->can);
}

int gpib_create_dev(sysInfo* si) {
  if (si->gpibDev) return 0;
  if (int err = create(&si->gpibDev)) return err;
  sysGpibDev* d = si->gpibDev;
  // Set to -1 because 0 would pass for a real board, address or descriptor.
  d->board = d->primary = d->secondary = d->descriptor = -1;
  return 0;
}
void gpib_free_dev(sysInfo* si) {
  if (!si->gpibDev) return;
  // Takes the addresses of the four text pointers, so that release can null each one in the
  // record.
  for (char** t : {&si->gpibDev->manufacturer, &si->gpibDev->model, &si->gpibDev->serial, &si->gpibDev->firmware})
    release(t);
  release(&si->gpibDev);
}

int rqi_enc_zoom_create(sysInfo* si) { return create(&si->encZoom); }
// Both texts and the pairs belong to the record and are released ahead of it.
void rqi_enc_zoom_free(sysInfo* si) {
  if (!si->encZoom) return;
  release(&si->encZoom->calFile);
  release(&si->encZoom->loadedPath);
  dm_free_flt_pnt2_ary(&si->encZoom->pairs);
  release(&si->encZoom);
}

int si_pifoc_create(sysInfo* si) { return create(&si->pifoc); }

// The axis indexes pid directly without a range check, so it must lie in 0 to kSysAxes - 1,
// following kSysAxisLetters: 0 is A, 7 is Z.
int si_pid_create(sysInfo* si, int axis) {
  if (si->pid[axis]) return 0;
  if (int err = create(&si->pid[axis])) return err;
  si->pid[axis]->fast = si->pid[axis]->slow = kPidDefault;
  return 0;
}

// Compared field by field because the struct has padding after p5, whose bytes a memcmp would also
// compare.
bool si_pid_half_is_default(const sysPidHalf& h) {
  const sysPidHalf& d = kPidDefault;
  return h.p1 == d.p1 && h.p2 == d.p2 && h.p3 == d.p3 && h.p4 == d.p4 && h.p5 == d.p5 &&
         h.p6 == d.p6 && h.r[0] == 0 && h.r[1] == 0 && h.r[2] == 0 && h.r[3] == 0;
}

int (*si_read_calibration)(sysInfo* si, const char* path) = nullptr;

// A lambda without captures converts to a plain function pointer, so this default is in place
// until another layer assigns its own.
void (*si_free_pendant_menu)(sysInfo* si) = [](sysInfo* si) {
  dm_free(si->pendantMenu);
  si->pendantMenu = nullptr;
};
