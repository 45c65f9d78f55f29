// A white-light scan file analysed as if it had just been scanned, and the scan the acquisition
// keeps for a later save. The scan memory is process-wide, as the acquisition is: one scan is held
// at a time, behind a lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "analysis/white_light/fda_parms.h"
#include "analysis/white_light/swl_file.h"
#include "core/result_records.h"
#include "files/data_file/data_file_header.h"

// What the application asks of the analysis of a scan file; zero-filled by the caller.
struct swliParms {
  int32_t fdatype;
  int32_t phase_res;  // 0, 1, 2: 4096, 32768, 131072 counts per fringe
  float noise_thresh;
  int32_t norm_pre_filter;  // 5, 7, or -1 for none
  float min_mod_pct;
  int32_t saveState;
  connectParms connect;
  int32_t disp_corr;
  int32_t full_fft;
  uint8_t remove_fringes;
  int32_t fringe_remove_mode;
  int32_t fringe_remove_cnt;
  uint8_t mask_ac_mat;  // the frames outside the acquisition mask are not analysed
  int32_t films_mode;
  int32_t gen_system_char;
  char system_char_file[kFdaTextBytes];
  float obliquityCorrection;
  float refractionIndex;
  int32_t refl_ratio_filter;
  float min_refl_ratio, max_refl_ratio;
  int32_t meritMethod;
  int32_t filmsHigh2G;
  double film_fringe_remove_pct;
  float meritThreshold;
  int32_t gen_phase_correction;
  char phase_correction_file[kFdaTextBytes];
  datamat* thickMat;   // film thickness, optional, filled for the film analyses
  datamat* bottomMat;  // film bottom surface, optional
  // Answered: the saturated points of the analysis.
  int32_t satCount;
};

// The analysis settings of the record (type, resolution, thresholds, connection, films and the
// calibration files), with nothing of a scan in it yet.
fdaParms fda_settings_of(const swliParms& s);

// Reads the scan file (and, when named, the parameter override file), analyses it as the record
// asks and answers the one-frame intensity, the height map in the phase counts of phase_res over
// the scan window and the data-file attributes of the scan (each record given is freed first).
// Points outside the acquisition mask (when given and mask_ac_mat is set) are not analysed.
// 0, or an error number with, where there is one, its explanation in msg (cleared first).
[[nodiscard]] int ac_load_and_process_swli(const char* path, const char* parmFile, swliParms* parms,
                                           const mask* acqMask, acmat* inten, datamat* map, dfAttr* attr,
                                           char* msg, size_t msgSize);

// ---- the held scan
// Takes over a scan as the acquisition leaves it (the frame queue and the peak frames: their
// blocks are the held scan's from now on), with its information block; the earlier scan is
// released. 0, or ERR_INVALID_PARAM without frames.
[[nodiscard]] int ac_swli_hold_scan(const swliInfo* info, const fbmat* frames, const datamat* pfn);
// "Reset SWLI Memory", and a scan starting: no scan is held after it.
void ac_swli_release_scan();
bool ac_swli_scan_held();
// Writes the held scan with the texts in its header (comment at most 83 characters, the others
// at most 39): 0, ERR_INVALID_PARAM when no scan is held, or the writer's error.
[[nodiscard]] int ac_swli_save_scan(const char* path, const char* comment, const char* lotNum, const char* partNum,
                                    const char* partSerNum);
