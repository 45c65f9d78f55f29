// Fourier-transform phase-shifting analysis of a multi-surface cavity: while the laser tunes, every
// pair of surfaces makes each pixel oscillate against the wave monitor's phase at a rate k = 2 L /
// mon_opd (L the one-way gap). The record below carries one analysis' settings and results; the
// functions pick a calibration pixel, find and refine the cavity peaks on it, and compute each
// cavity's phase at its peak for every pixel.
//
// Pixels are packed in 32 bits, x in the low and y in the high 16 bits, in camera coordinates of
// the frame stack's window. Lengths are in the unit of mon_opd; an unset double holds HUGE_VAL.
// Every function answers 0 or an error number and writes its diagnostics through tb_printf. The
// work buffers are sized from the record on each call (traces of up to kMaxTrace frames, spectra
// of any n_spec) and nothing is kept between calls, so analyses of separate records may run on
// separate threads.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

struct ftpsi_param {
  int32_t n_frames;
  double grab_rate;  // copied from the system record; not read here
  double acq_value;  // copied from the acquisition parameters; not read here
  double d1_len;     // gap 0-1; the lower band end of the single-pixel tools
  double index_n;
  double thickness;
  double d2_len;  // gap 2-3; the upper band end of the single-pixel tools
  double cav_len;
  double cav_len_tol_pct;
  double meas_d1, meas_nt, meas_d2;
  double spare_len;
  double mon_opd;
  uint8_t multi_peak_search;
  windowInfo tst_wind_cg;
  windowInfo ref_wind_cg;
  double peak_threshold;
  int32_t* cand_list;
  int16_t tst_cal_pixel[2];
  int16_t ref_cal_pixel[2];
  int32_t n_cand;
  int32_t spare_cand;
  int32_t max_cand;
  int32_t n_surfaces;
  int32_t n_peaks;
  int32_t n_spec;
  int32_t win_type;
  int32_t phase_res_mode;  // set by the applications; not read
  uint8_t spare_bytes[8];
  int32_t contrast_full_scale;
  int32_t min_contrast_mode;
  double min_contrast_pct;
  double half_min_contrast;  // not read
  double counts_per_rad;
  double rad_per_count;  // not read
  uint8_t want_trans_map;
  uint8_t correct_intens;
  uint8_t spare_flag;
  uint8_t filter_intens;
  uint8_t want_fc_ref;
  dbl_ary* mon_phase;
  dbl_ary* intens_pf;
  dbl_ary intens_scalar;
  floatmat offset_map;
  floatmat offset_sub;
  int32_t* dest_slots;
  uint8_t debug;
  float app_value;
  int16_t app_pair[2];
  float app_floats[2];
  // Set by phase_contrast_mult when the peaks add up only with cavities that the scan folds back:
  // too_long[i][j] (i < j) the one-way length of each cavity beyond the scan's reach (0 within
  // it), and the reach, both in the unit of mon_opd.
  double too_long[4][4];
  double reach;
  // Set alike when two of the peaks lie closer than the window tells apart: their one-way
  // lengths, 0 otherwise.
  double too_close[2];
  // Set alike when the peaks add up but the gaps before and behind the plate (one-way, as the
  // analysis would take them) are not laid out in the proportion of d1_len and d2_len, which
  // alone say which of them lies in front; 0 otherwise.
  double gaps_found[2];
  // Set alike when the peaks add up in no way: the one-way lengths of the peaks found where the
  // gaps and the plate entered put no cavity, ascending, n_unexpected of them.
  double unexpected[6];
  int32_t n_unexpected;
};

// The multi-surface kinds, the places of dest_slots.
enum : int {
  kFtpsiFront = 0,
  kFtpsiBack = 1,
  kFtpsiWedge = 2,
  kFtpsiFizeau = 3,
  kFtpsiHomogeneity = 4,
  kFtpsiEmptyCavity = 5,
  kFtpsiFcReference = 6,
  kFtpsiBackRf = 7,
  kFtpsiTransmission = 8,
  kFtpsiTransGap = 9,
  kFtpsiKinds = 10,
};

constexpr int kFtpsiMaxPeaks = 10;
constexpr int16_t kFtpsiNoPixel = 0x7FFF;
constexpr double kFtpsiCountsPerRad17 = 20860.756700940907;
constexpr double kFtpsiCountsPerRad15 = 5215.189175235227;
constexpr double kFtpsiCountsPerRad12 = 651.8986469044033;

inline int32_t ftpsi_pack(int x, int y) { return int32_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
inline int ftpsi_x(int32_t p) { return int16_t(p & 0xFFFF); }
inline int ftpsi_y(int32_t p) { return int16_t((uint32_t(p) >> 16) & 0xFFFF); }

// A record with every pointer and array empty, every double unset, counts 0, no calibration pixels.
void ftpsi_param_clear(ftpsi_param* p);

// ---- record, corrections and spectra ----
[[nodiscard]] int validate_ftpsi_param(const ftpsi_param* p);
// Builds intens_scalar (mean / intens_pf[i], optionally smoothed by a parabola) and offset_sub
// (offset_map over the stored window: shared when the windows are equal). A zero intensity is
// refused (ERR_INVALID_PARAM): its factor would be infinite.
[[nodiscard]] int init_intens_correction(ftpsi_param* p, const windowInfo* stored);
// Frees intens_scalar, and offset_sub unless it shares offset_map's matrix.
void ftpsi_free_correction(ftpsi_param* p);
// One pixel's trace ready for spectral analysis: intensity correction, mean over the monitor phase
// removed. raw (may be null) receives the values before the correction.
[[nodiscard]] int ftpsi_pixel_trace(const fbmat* fb, const ftpsi_param* p, int32_t packed, double* trace,
                                    int8_t* saturated, double* raw);
// Batches of adjacent pixels of the stored buffer from index on: rows kMaxTrace apart.
[[nodiscard]] int mt_mpt_trace_fb8(const fbmat* fb, const ftpsi_param* p, int32_t index, int32_t* count,
                                   double* rows, int8_t* saturated);
[[nodiscard]] int mt_mpt_trace_fb16(const fbmat* fb, const ftpsi_param* p, int32_t index, int32_t* count,
                                    double* rows, int8_t* saturated);
// Normalised amplitudes at n_spec frequencies lo + j (hi - lo) / n_spec; power = the largest
// before normalisation.
[[nodiscard]] int ftpsi_spectrum(const double* trace, const ftpsi_param* p, double lo, double hi, double* amplitude,
                                 double* power);
// Peaks of a spectrum, highest first; quality is how deep the valleys between them are (smaller is
// better separated). ERR_FTPSI_INVALID_CAL_PIXEL when fewer than expected exceed threshold.
[[nodiscard]] int find_peaks(const double* a, const double* x, int n, double* peak_value, double* peak_pos,
                             int expected, int* found, double threshold, double* quality);
void sort_peaks_by_position(double* value, double* pos, int n);
[[nodiscard]] int newton_refine_peaks(const double* trace, int n_frames, int n_peaks, double mon_opd,
                                      const dbl_ary* mon_phase, int win_type, double* pos, double* power);
[[nodiscard]] int refine_peaks_at_pixel(const fbmat* fb, const ftpsi_param* p, double* pos, double* power,
                                        int32_t packed);

// ---- calibration pixel ----
[[nodiscard]] int wind_to_cg(const windowInfo* cg, const windowInfo* stack, const datamat* valid, ftpsi_param* p);
[[nodiscard]] int list_cal_pixel_candidates(const fbmat* fb, ftpsi_param* p, const windowInfo* cg,
                                            const datamat* valid);
[[nodiscard]] int find_cal_pixel_peaks(const fbmat* fb, ftpsi_param* p, double* pos, double* value,
                                       int32_t* pixel);
[[nodiscard]] int find_cal_pixel_power(const fbmat* fb, const ftpsi_param* p, double* pos, double* power,
                                       int32_t* pixel);
[[nodiscard]] int select_cal_pixel(const fbmat* fb, ftpsi_param* p, const windowInfo* cg, const datamat* valid,
                                   double* pos, double* value, int32_t* pixel);
// The reference group's choice on a copy of the record (its own candidate list) over region map G.
[[nodiscard]] int ftpsi_select_ref_pixel(const fbmat* fb, ftpsi_param* copy, const datamat* region, double* pos,
                                         double* value, int32_t* pixel);

// ---- phase and contrast maps ----
[[nodiscard]] int phaseConnect(connectParms* parms, datamat* src, datamat* dst);
void match_cavity_frequencies(double k01, double k23, double k12, double k_tot, const double* pos, double m[4][4],
                              const ftpsi_param* p);
// One cavity's phase map at unitless OPD x over the stored window: pixels valid in `valid` and not
// saturated get atan2(cosine sum, sine sum) x counts_per_rad; pixels of too little contrast become
// invalid in `validity`, and the phase map is invalid wherever `validity` is.
[[nodiscard]] int phase_at_opd_fb8(double x, const fbmat* fb, const datamat* valid, const ftpsi_param* p,
                                   datamat* phase, datamat* validity);
[[nodiscard]] int phase_at_opd_fb16(double x, const fbmat* fb, const datamat* valid, const ftpsi_param* p,
                                    datamat* phase, datamat* validity);
[[nodiscard]] int contrast_threshold(const ftpsi_param* p, const fbmat* fb, const double* window, double x,
                                     float* out);
int full_scale_contrast(const double* window, const double* mon_phase, int32_t full_scale, int n, float* out);
[[nodiscard]] int pixel_peak_amplitude(const ftpsi_param* p, const fbmat* fb, double x, int32_t packed,
                                       const double* window, float* out);
[[nodiscard]] int cavity_4(const fbmat* fb, const datamat* valid, ftpsi_param* p, connectParms* parms,
                           datamat* scratch, datamat* fc_slot, const datamat* validity, int32_t* points);
// The highest frequency the scan's monitor phases tell apart from a lower one (its Nyquist
// frequency, the mean step's): above it a spectrum only mirrors what lies below. 0 without a scan.
double ftpsi_reach(const ftpsi_param* p);
// Whether the peaks of the cavities matched in m add up, each cavity the sum of the gaps it spans
// (three or four surfaces; one peak always does): 0 when they do, or when the peaks add up in
// another order whose plate gap is the optical thickness entered (m then holds that order).
// Else ERR_FTPSI_INVALID_TST_CAL_PIXEL, with too_long and reach filled when gaps whose cavities
// fold back at the scan's reach give the peaks found, too_close when two peaks lie within the
// window's width of each other (neither then says its cavity's phase alone), unexpected with the
// peaks that lie where no cavity entered does when neither explains them. Four surfaces whose
// peaks add up give the same peaks with the two outer gaps either way round: m takes the longer
// where d1_len and d2_len put the longer, and with gaps not in their proportion the answer is
// ERR_FTPSI_INVALID_TST_CAL_PIXEL with gaps_found filled.
[[nodiscard]] int check_cavity_sums(const double* pos, double m[4][4], ftpsi_param* p);
// Fills unexpected and n_unexpected with those of the n peaks at pos (unitless OPDs, any order)
// that lie farther from every cavity of the gaps and the plate entered than the analysis window
// tells two peaks apart (none without a scan or a plate entered).
void ftpsi_name_unexpected_peaks(const double* pos, int n, ftpsi_param* p);
[[nodiscard]] int phase_contrast_mult(const fbmat* fb, const mask* mk, ftpsi_param* p, connectParms* parms,
                                      datamat** slots);

// ---- single-pixel peak tools (the pixel is tst_cal_pixel) ----
[[nodiscard]] int ftpsi_peak_by_num(const fbmat* fb, ftpsi_param* p, int peak_number);
[[nodiscard]] int ftpsi_peak_by_pos(const fbmat* fb, ftpsi_param* p);
[[nodiscard]] int ftpsi_peak_power(const fbmat* fb, ftpsi_param* p, double* power);
[[nodiscard]] int ftpsi_refine_peak(const fbmat* fb, ftpsi_param* p);
