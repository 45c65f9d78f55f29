// White-light scan acquisition: the scan axis (a PIFOC scan ramp or the Z motor) moves the
// objective through focus while the camera streams; a discriminator keeps per pixel the frames
// around the best fringe contrast (or all frames are kept in memory), and the scan analysis turns
// them into heights. One scan at a time; the module keeps its buffers and the last scan's data
// between scans.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/sys_info.h"

constexpr int kSwInfoBytes = 38;

// The scan record the analysis reads: the caller's settings, then what the scan fills.
struct fda_anal {
  acmat* intensMat;     // optional one-frame intensity
  int32_t QuorRes;      // 0, 1, 2: 4096, 32768, 131072 counts per fringe
  double wavelengthMean, wavelengthBand;  // metres
  float fringesPerFrame;
  float objectiveMag;
  int32_t fdaType;
  int32_t focusSampling;
  int32_t keepScanData, saveScanData;
  float lateralRes, pixelWidth, pixelHeight;
  const uint8_t* swInfo;  // kSwInfoBytes, or none
  int32_t numDisper;
  shortmat* dispRgnMap;
  datamat *fdaOut1, *fdaOut2, *fdaOut3;
  int32_t topSliceRam;
  float minModPct;  // the analysis' modulation floor, percent (0: its own default)
  // Filled by the scan.
  int32_t cameraWidth, cameraHeight;
  windowInfo window;
  int32_t nFrames;
  fbmat queue;      // a view of the frame queue
  fbmat allFrames;  // a view of all frames (RAM scans)
  int32_t* pfn;     // peak frame per pixel
  uint16_t* contrast;
  float rampToPhase;  // phase counts per frame
  int32_t fp90;
};

// The values a scan records for the analysis and the scan data file.
struct swliScanHeader {
  int32_t source, sys_type, sys_board, sys_serial, inst_id;
  int64_t time_stamp;
  int32_t camera_width, camera_height;
  float pixel_width, pixel_height, lateral_res, obj_mag;
  char lot_num[40], part_num[40], part_ser_num[40], comment[84];
  float wavelength_mean, wavelength_band, intf_scale_factor;
  int32_t sign;
  float scan_length;
  int32_t motor_scan, n_frames;
  float fringes_per_frame, pifoc_gain, ramp_scan_cal, sys_scan_cal, slow_ramp_scaler, light_level_pct;
  int32_t num_disper;
};

// The analysis that turns a scan's kept frames into the out map. It lives above the instrument
// layer, so the caller of a scan hands it in; a scan handed none leaves the out map as it is.
class acVkScanAnalysis {
 public:
  // Called once per scan, on the caller's thread, after the frames are in: 0 or a library error.
  virtual int analyse(fda_anal* fda, datamat* out) = 0;

 protected:
  ~acVkScanAnalysis() = default;
};
using acVkFdaDriverFn = int (*)(fda_anal* fda, datamat* out);
// An analysis that is one plain function.
class acVkScanAnalysisFn final : public acVkScanAnalysis {
 public:
  explicit acVkScanAnalysisFn(acVkFdaDriverFn fn) : fn_(fn) {}
  int analyse(fda_anal* fda, datamat* out) override { return fn_(fda, out); }

 private:
  acVkFdaDriverFn fn_;
};

// The scan data file writer lives above the instrument layer too, which reaches it through this
// hook; until the application installs it, it answers ERR_NOT_IMPLEMENTED.
using acVkWriteScanFileFn = int (*)(const char* path, const uint8_t* sw, const swliScanHeader* hdr, const fbmat* frames,
                                    const datamat* pfn, const shortmat* contrast, const mask* msk,
                                    const shortmat* region);
extern acVkWriteScanFileFn ac_vk_write_scan_file;

// Discriminator modes.
enum : int { kDiscrNorm = 1, kDiscrRamWorker = 2, kDiscrRamAfter = 3 };

using acVkProgressFn = void (*)(int stage, void* object, int flag);

// One scan, analysed by `analysis` (none: the out map is left as it is). The out map's window is
// the scan window; with no current ramp (rampIndex -1) the Z motor scans scan_len um in
// `direction` (1 up).
int ac_vk_measure(sysInfo* si, datamat* out, void* unused, int discr_mode, int keep_ref, fda_anal* fda, int qsize,
                  int focus, int bailout, double bailout_fraction, int stop_early, int direction, double scan_len,
                  acVkProgressFn progress, void* first, void* second, acVkScanAnalysis* analysis);
int ac_vk_prealloc_pxfbuf(int frames, const windowInfo* window, int bytes);
void ac_vk_free_globals();
// Whether the last scan's data are kept and can be saved: its header and frames (all of a RAM
// scan, else its queue).
bool ac_vk_scan_data_present();
int ac_vk_save_scan_data(const char* path, const char* comment, const char* lot, const char* part,
                         const char* serial);
// The "-SWLI_Alloc" option's text "NumFrames,FrameWidth,FrameHeight,ElemSize".
int ac_vk_swli_alloc(const char* spec);
// Bytes of the memory of all frames of a scan, in 64 bits.
uint64_t ac_vk_pxfbuf_bytes(int64_t frames, const windowInfo* window, int64_t bytes);
