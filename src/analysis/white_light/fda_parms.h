// The white-light scan analysis's parameter record, its analysis types, the record a parameter
// file fills, and the diagnostics every step of the analysis shares: the trace pixel, the dump
// directory and the dump writers.
#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/result_records.h"

constexpr int kFdaMaxDisper = 10;
constexpr int kFdaTextBytes = 260;
constexpr int kFdaMaxScales = 10;

// Analysis types (fdaType).
enum : int32_t {
  AC_FDA_TEST2 = -101,
  AC_FDA_TEST1 = -100,
  AC_FDA_FAST_AF = -5,
  AC_FDA_RES_SMOOTH = -4,
  AC_FDA_RES_CENTROID = -3,
  AC_FDA_RES_NONE = -2,
  AC_FDA_RES_FINE_OLD = -1,
  AC_FDA_RES_MEDIUM = 0,
  AC_FDA_RES_FINE = 1,
  AC_FDA_RES_HIGH_2G = 3,
  AC_FDA_RES_TOP_SLICE_NORM = 4,
  AC_FDA_RES_TOP_SLICE_HIGH = 5,
  AC_FDA_RES_GFDA_NORM = 6,
  AC_FDA_RES_GFDA_HIGH = 7,
  AC_FDA_PHASE1 = 20,
  AC_FDA_PHASE2 = 21,
  AC_FDA_PHASE3 = 22,
};
// Option bits (fdaOptions): bit 0 searches every transform bin, 1 to 31.
constexpr int32_t kFdaOptAllBins = 1;

// The full-scale (saturated) value of a frame queue's pixels: all bits of its resolution set.
inline uint32_t fda_full_scale(const fbmat& q) { return q.elem_res >= 16 ? 0xFFFFu : (1u << q.elem_res) - 1; }

struct fdaParms;
// The bucket frame of the phase types from the map of peak frames and the envelope positions.
using fda_gen_peak_frame_fn = int (*)(fdaParms* p, const datamat* peaks, const floatmat* env, int32_t* frame);
using fda_gen_region_map_fn = int (*)(fdaParms* p, const datamat* heights, int32_t zero, shortmat* regions);

// Lengths are metres unless stated; a float marked "no data" holds kNoFloat.
struct fdaParms {
  acmat* ac_mat;               // optional one-frame intensity the analysis fills (65535 = none)
  int32_t fringe_remove_mode;  // rebuild the intensity without fringes from the scan in memory
  int32_t fringe_remove_cnt;   // 8: eight frames around the surface frame; else 64
  int32_t QuorRes;             // 0, 1, 2: 4096, 32768, 131072 counts per fringe
  float wavelengthMean;
  float wavelengthBand;
  float fringesPerFrame;
  float objectiveMag;
  float min_mod_pct;
  int32_t fdaType;
  float noise_thresh;       // percent of a fringe
  int32_t norm_pre_filter;  // 0 none, else odd
  int32_t sampling;
  int32_t saveState;  // diagnostics on
  int32_t keepSwli;
  int32_t writeSwli;
  int32_t min_area, max_area;  // phase-connection settings carried into data-file headers
  float pre_connect_filter;
  int32_t discon_action;
  float discon_filter;
  uint8_t connect_order;
  float lateralRes;
  int32_t fdaOptions;
  float pixelWidth, pixelHeight;
  int32_t connect_islands;
  int32_t num_disper;       // dispersion regions, 0 to 10
  shortmat* disp_rgn_map;   // region id per pixel, optional
  float sys_disper[kFdaMaxDisper];
  float sys_avg_k0[kFdaMaxDisper];
  float matl_pcor[kFdaMaxDisper];
  float matl_disper[kFdaMaxDisper];
  float one_fringe[kFdaMaxDisper];
  int32_t bucketHeight;
  datamat* freqMat;
  datamat* envMat;
  datamat* modMat;
  datamat* thickMat;
  datamat* bottomMat;
  // Films.
  char system_char_file[kFdaTextBytes];
  int32_t gen_system_char;
  int32_t surfaceType;
  float refractionIndex;
  float obliquityCorrection;
  float meritThreshold;
  int32_t useSecondPeakLogic;
  float secondFilmMin, secondFilmMax;
  int32_t meritStep;
  int32_t stopPrescan;
  int32_t templateWidth;
  int32_t meritMethod;  // 1 Lsq, 0 Normal
  double intensityLocationPercent;
  int32_t filmsHigh2G;
  double patternThreshold;
  // Phase correction of the generalised analysis.
  char phase_correction_file[kFdaTextBytes];
  int32_t gen_phase_correction;
  double phase_correction_threshold;
  double percent_drop;
  double phase_correction[21];  // factors for frame offsets -10..+10 from the frame range
  surfInfo gfda_plane;          // the plane between the normal and the phase map of the first pass
  double* scanPositions;        // frame positions in nominal steps, during the pass (dm_alloc)
  int32_t scanPositionCount;
  // Per-run values.
  int32_t topDown;
  datamat workMat;
  int16_t cameraWidth, cameraHeight;
  windowInfo scanWindow;
  int32_t nframes;
  fbmat pxfbuf;   // the frame queue around each pixel's interference peak
  fbmat ramBuf;   // the whole scan, when acquired into memory
  int32_t* pfn;   // peak frame per pixel of the pxfbuf window, optional
  uint16_t* contrast;
  float RamptoPhase;  // phase counts per frame step; negative for a top-down scan
  int32_t fp90;
  int32_t peakOffset;
  float mod_thresh;
  int32_t qsizeUsed, qsizeHalf, fringeType;
  int32_t satCount;
  uint8_t process_as_mm;
  int32_t mmRule;
  int32_t mmMinPeakSep;
  float mmScales[kFdaMaxScales];
  fda_gen_peak_frame_fn gen_peak_frame;
  fda_gen_region_map_fn gen_region_map;
};

// An fdaParms followed by the settings of a scan reload, as a parameter file fills them.
struct swliLoadParms {
  fdaParms fda;
  char mask_file[kFdaTextBytes];
  char disp_rgn_map_file[kFdaTextBytes];
  char ac_mat_file[kFdaTextBytes];
  uint8_t skip_fda;
  uint8_t mask_ac_mat;
  uint8_t diff_ac_mat_buckets;
  uint8_t remove_fringes;
  int32_t inten_cntrl;
  uint8_t fix_sim200_ac_mat;
  uint8_t do_zero_check;
  int32_t save_disc_swli;
  int32_t qsize;
  int32_t LoopCount;
  char extraLines[5][kFdaTextBytes];
  uint8_t repair_signal;
  // The application's settings that travel with the record and that the analysis does not read:
  // the connection it applies to the answered map, and what it writes of the film settings into
  // the data set's header and attribute cells.
  connectParms connect;
  int32_t disp_corr;
  int32_t films_mode;
  int32_t refl_ratio_filter;
  float min_refl_ratio, max_refl_ratio;
  double film_fringe_remove_pct;
};

// "AC_FDA_RES_..." for -4 to 7, "UNKNOWN FDA TYPE" for every other value.
const char* fda_type_name(int32_t type);

// ---- Diagnostics (process-wide; one analysis runs at a time).

// Pixel index (row-major in the scan window) whose steps are traced in the log; -1 for none.
extern int32_t gTracePixel;
// Switches on the text-matrix dumps.
extern int32_t mathcad_save;

// The directory of the dumps: "./fda_diag", below the working directory, unless set (an empty
// text puts them in the working directory itself; none goes back to "./fda_diag"). The text is
// kept until the next set.
const char* fda_diag_dir();
void fda_set_diag_dir(const char* dir);
// The path of a dump named `name`, the directory created when missing (a failure is logged).
std::string fda_diag_file(const char* name);

// Writes a map as the phase map of a binary data file named `name` in the dump directory,
// creating the directory when missing; the header carries the record's wavelength, lateral
// resolution and phase resolution and a camera size at least the map's.
[[nodiscard]] int fda_diag_save(const fdaParms* p, const char* name, const datamat* m);
[[nodiscard]] int fda_diag_save_fmt(const fdaParms* p, const char* format, int value, const datamat* m);
// A 16-bit map, -32768 and 32767 becoming no data.
[[nodiscard]] int fda_diag_save_short(const fdaParms* p, const char* name, const shortmat* m);
// The run's scan as a scan data file named `name` in the dump directory: the frame queue, the
// peak frames and contrasts (the record's arrays over the map's window), a mask set where the map
// is valid and, with dispersion regions, their map (32767 left out), with the record's camera,
// optics and frame count in the header.
[[nodiscard]] int fda_diag_save_swli(const char* name, const fdaParms* p, const datamat* m);
// The map as text, one line per row, each value "%e " times the scale, in the dump directory,
// created when missing.
void fda_diag_save_text(const char* name, const datamat* m, double scale);
