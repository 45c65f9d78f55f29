// The test calibration pixel's trace: the intensity of the pixel the analysis chose inside the
// test marker's window over every bucket of the last scan, live or replayed, kept by the
// application for its trace cells, and the correction of a point trace for the camera pedestal
// and the light's variation between frames.
#include <sys/stat.h>

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/cavity_geometry.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "analysis/wavelength_tuning/point_extraction.h"
#include "analysis/wavelength_tuning/wm_phase_helpers.h"
#include "applications/app_families.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/record_alloc.h"
#include "instrument/acquisition/acq_parms.h"
#include "masks/point_f.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"

namespace {

constexpr int32_t kTraceMsgInvalid = 650, kTraceSourceIntensity = 1, kTraceSourceStore = 2;
constexpr int16_t kTraceMinBuckets = 8;
constexpr int16_t kTraceNoPixel = 0x7FFF;
// No pixel of the test calibration group shows every cavity the setup expects.
constexpr int32_t kTraceMsgCavitiesNotSeen = 1397;

// One unset coordinate is enough: a pixel such as (0x7FFF, 40) counts as having no place, and no
// trace is taken for it.
bool trace_unset(int16_t x, int16_t y) { return x == kTraceNoPixel || y == kTraceNoPixel; }

// A client that is not a PtTraceDC answers 0, which matches neither source constant, so the
// callers need no null test of their own.
int32_t trace_source(rt::Object* client) {
  auto* cell = dynamic_cast<PtTraceDC*>(client);
  return cell ? cell->ptTraceDataSrc() : 0;
}

// The valid frames of the client's own store, or nil.
fbmat* trace_frames(rt::Object* client) {
  // The casts pass null along, so a wrong client, a cell without a store and a store without valid
  // frames all end in null. The frames still belong to the store.
  auto* cell = dynamic_cast<PtTraceDC*>(client);
  auto* store = cell ? dynamic_cast<PreExtWmDataMgr*>(cell->getWmDataMgr()) : nullptr;
  return store && store->isFbMatValid() ? store->getFbMatRef() : nullptr;
}

}  // namespace

// Intensity traces are judged by the general method. A store trace needs at least 8 buckets: 7
// answer 0, 8 answer 1.
int32_t KVLApp::wmPtTraceDataSrcInfoValid(rt::Object* client) {
  const int32_t src = trace_source(client);
  if (src == kTraceSourceIntensity) return ptTraceDataSrcInfoValidFor(client);
  if (src != kTraceSourceStore) return 0;
  const fbmat* fb = trace_frames(client);
  return fb && fb->n_buckets >= kTraceMinBuckets ? 1 : 0;
}

// The pointer leads into the store's own frame record, so it is not the caller's to free and goes
// stale with that record.
void* KVLApp::wmPtTraceWindowInfoPtr(rt::Object* client) {
  if (trace_source(client) != kTraceSourceStore) return ptTraceWindowInfoPtr(client);
  fbmat* fb = trace_frames(client);
  return fb ? &fb->stored : nullptr;
}

// Returns the application whatever happens; a caller learns the outcome only from the trace
// record, which stays unfilled when the frames, the record or the coordinate are missing.
App* KVLApp::wmGetPtTraceAtForClient(int32_t index, rt::Object* client) {
  const int32_t src = trace_source(client);
  if (src == kTraceSourceIntensity) return getPtTraceAtForClient(index, client);
  fbmat* fb = src == kTraceSourceStore ? trace_frames(client) : nullptr;
  auto* cell = dynamic_cast<PtTraceDC*>(client);
  if (!fb || !cell) return this;
  const int32_t n = fb->n_buckets;
  auto* out = static_cast<flt_pnt2_ary*>(cell->getTraceInfoAt(index));
  auto* at = dynamic_cast<PointF*>(cell->getTraceCoordAt(index));
  if (!out || !at || n <= 0 || dm_resize_flt_pnt2_ary(out, n, 0) != 0) return this;
  std::vector<double> values(static_cast<size_t>(n));
  int8_t saturated = 0;
  // The coordinate is cut to whole pixels, so 12.9 reads pixel 12.
  const int e = mt_pt_trace_fb(fb, ftpsi_pack(int(at->x()), int(at->y())), 1, 0, n, values.data(), &saturated);
  out->count = n;
  // A failed extraction still gives n points, all at 65535, so the trace keeps its length over the
  // buckets.
  for (int32_t i = 0; i < n; ++i) out->items[i] = {float(i), e ? 65535.f : float(values[size_t(i)])};
  return this;
}

// Answers 0 in two cases: the trace was taken, or the pixel is unset and there is nothing to take.
// Only valid tells them apart, so a caller must look at both.
int32_t KVLApp::setCalPixTraceFromFb(fbmat* fb, int32_t packed, int32_t first, int32_t n, dbl_ary* trace,
                                     uint8_t* valid) {
  *valid = 0;
  if (trace_unset(int16_t(ftpsi_x(packed)), int16_t(ftpsi_y(packed)))) return 0;
  int e = dm_resize_dbl_ary(trace, n, 1);
  int8_t saturated = 0;
  if (!e) e = mt_pt_trace_fb(fb, packed, 1, first, n, trace->items, &saturated);
  if (!e) {
    // The count is set only once the values are in, after both the resize and the extraction have
    // succeeded.
    trace->count = n;
    *valid = 1;
    return 0;
  }
  // The message number goes both to the application and to the caller.
  const int32_t msg = errorNumToMessage(e);
  errorNum(msg);
  return msg;
}

// Same contract as setCalPixTraceFromFb, but over all the frames of an acmat. The unset pixel is
// tested first, so a null record with an unset pixel is still no error.
int32_t KVLApp::setCalPixTraceFromAc(const acmat* ac, int32_t packed, dbl_ary* trace, uint8_t* valid) {
  *valid = 0;
  if (trace_unset(int16_t(ftpsi_x(packed)), int16_t(ftpsi_y(packed)))) return 0;
  const int32_t n = ac ? ac->n_frames : 0;
  // A null record skips the resize and the extraction and takes the error path below.
  int e = ac ? dm_resize_dbl_ary(trace, n, 1) : ERR_INVALID_PARAM;
  double mean = 0;
  if (!e) e = mt_pt_trace_ac(ac, packed, 0, n, trace->items, &mean, 0);
  if (!e) {
    trace->count = n;
    *valid = 1;
    return 0;
  }
  const int32_t msg = errorNumToMessage(e);
  errorNum(msg);
  return msg;
}

int32_t KVLApp::setCalPixTracesFromAcq(fbmat* fb, ftpsi_param* anal) {
  if (!fb || !anal) return 0;
  const int32_t packed = ftpsi_pack(anal->tst_cal_pixel[0], anal->tst_cal_pixel[1]);
  uint8_t valid = 0;
  const int32_t msg = setCalPixTraceFromFb(fb, packed, 0, anal->n_frames, &kvl_.tstTrace, &valid);
  // The flag follows the latest attempt, good or bad, while the pixel below changes only with a
  // good trace. tstPixel therefore says where the trace was taken only while the flag is set.
  kvl_.tstTraceValid = valid;
  if (!msg && valid) {
    kvl_.tstPixel = packed;
    // The acquisition parameters get the same packed pixel, so the two copies must be changed
    // together.
    if (auto* ap = static_cast<acqParms*>(acqParmsPtr())) kvl_acq_fields(ap)->tstPixLoc = packed;
  }
  return msg;
}

App* KVLApp::setCalPixLocOnErr(ftpsi_param* anal) {
  if (!anal) return this;
  auto fallBack = [](int16_t* pixel, const windowInfo& w) {
    // One bad coordinate replaces both: (0, 120) becomes the window's own x and y, not a mixture.
    // Zero and negative values count as missing here, unlike in trace_unset, which looks for
    // 0x7FFF alone.
    if (pixel[0] <= 0 || pixel[0] == kTraceNoPixel || pixel[1] <= 0 || pixel[1] == kTraceNoPixel)
      pixel[0] = w.x, pixel[1] = w.y;
  };
  fallBack(anal->tst_cal_pixel, anal->tst_wind_cg);
  fallBack(anal->ref_cal_pixel, anal->ref_wind_cg);
  return this;
}

// Lengths in the record are in metres and are printed in millimetres, hence the factors of 1e3.
// The answer is empty when nothing is wrong, and ftpsiMismatchNote relies on that.
std::string KVLApp::ftpsiTooLongNote(const ftpsi_param& anal) {
  static const char* const kSurfaces[4] = {"the reference", "the front", "the back", "the return flat"};
  std::string note;
  // Taking j above i visits each pair of surfaces once: three surfaces give 0-1, 0-2 and 1-2. The
  // bound of 4 matches the table of names.
  for (int i = 0; i < 4 && i < anal.n_surfaces; ++i)
    for (int j = i + 1; j < 4 && j < anal.n_surfaces; ++j) {
      if (!(anal.too_long[i][j] > 0)) continue;
      char line[200];
      std::snprintf(line, sizeof line,
                    "\n The cavity from %s to %s (%.1f mm) \n is longer than the scan reaches (%.1f mm). ", kSurfaces[i],
                    kSurfaces[j], anal.too_long[i][j] * 1e3, anal.reach * 1e3);
      note += line;
    }
  if (anal.too_close[1] > 0) {
    char line[200];
    // The last figure is the window width times twice the reach over the number of frame steps, in
    // millimetres. A width of 2, a reach of 0.1 m and 201 frames give 2 * 0.1 * 2000 / 200 = 2.0
    // mm.
    std::snprintf(line, sizeof line,
                  "\n The cavities of %.1f mm and %.1f mm lie closer \n than the scan tells apart (%.1f mm). ",
                  anal.too_close[0] * 1e3, anal.too_close[1] * 1e3,
                  ftpsi_geom::window_width(anal.win_type) * anal.reach * 2e3 / (anal.n_frames - 1));
    note += line;
  }
  if (anal.gaps_found[1] > 0) {
    char line[300];
    std::snprintf(line, sizeof line,
                  "\n The gaps found (%.1f mm and %.1f mm) are not laid out \n as D1 and D2 give (%.1f mm and %.1f mm): "
                  "\n which lies in front cannot be told from the scan. \n Check \"4S Minimized Gap:\". ",
                  anal.gaps_found[0] * 1e3, anal.gaps_found[1] * 1e3, anal.d1_len * 1e3, anal.d2_len * 1e3);
    note += line;
  }
  if (anal.n_unexpected > 0) {
    std::string at;
    for (int32_t q = 0; q < anal.n_unexpected && q < 6; ++q) {
      char mm[32];
      // Three peaks read "1.0 mm, 2.0 mm and 3.0 mm". The loop lists no more than six.
      std::snprintf(mm, sizeof mm, "%s%.1f mm", q == 0 ? "" : q + 1 == anal.n_unexpected ? " and " : ", ",
                    anal.unexpected[q] * 1e3);
      at += mm;
    }
    note += "\n Peaks were found at " + at + ", \n where the part entered has no cavity. ";
  }
  return note;
}

std::string KVLApp::ftpsiMismatchNote(const ftpsi_param& anal) {
  std::string note = ftpsiTooLongNote(anal);
  // A cause found in the record itself comes first; the configuration directory is looked at only
  // for a part of more than two surfaces with no such cause.
  if (!note.empty() || anal.n_surfaces <= 2) return note;
  const char* cfg = tb_get_config_dir();
  if (!cfg || !*cfg) return note;
  std::string dir = cfg;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The plate's directory is sought beside the current one: "/cfg/kvl/" loses its slash and leads
  // to "/cfg/kvl_plate". A bare name without a slash has no parent to search.
  const size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos) return note;
  const std::string plate = dir.substr(0, slash) + "/kvl_plate";
  struct stat st {};
  // There is no hint when the plate's directory is already in use or holds no regular
  // sim_cavity.ini.
  if (dir == plate || ::stat((plate + "/sim_cavity.ini").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return note;
  return "\n A plate's setup needs a plate in the cavity: \n " + plate + " has one (TB_CONFIG_DIR). ";
}

int32_t KVLApp::withAnalysisNote(int32_t msg, rt::CharString** text) {
  if (msg <= 0 || kvl_.analysisNote.empty()) return msg;
  // The string already held is released before its pointer is overwritten, so *text must be null
  // or a string this method may free.
  if (*text) (*text)->free();
  *text = rt::CharString::sprintf("%s%s", messageText(msg), kvl_.analysisNote.c_str());
  // The number gives way to -1 because the whole message, note included, is now in *text.
  return -1;
}

int32_t KVLApp::ftpsiAnalysisMessage(int err) {
  if (err == ERR_FTPSI_INVALID_TST_CAL_PIXEL) return kTraceMsgCavitiesNotSeen;
  return err ? errorNumToMessage(err) : 0;
}

App* KVLApp::setCalPixTraceAtCalMarker() {
  auto* store = dynamic_cast<PreExtWmDataMgr*>(getAcqPreExtDataMgr());
  if (!store || !store->isFbMatValid()) return this;
  windowInfo w{};
  if (setTstCalGroupWindow(&w) != 0) return this;
  // A scratch record is enough, because setCalPixTracesFromAcq reads only the pixel and the frame
  // count from it. The pixel is the window's middle: x 100 with width 21 gives 110.
  ftpsi_param anal;
  ftpsi_param_clear(&anal);
  anal.n_frames = store->getFbMatRef()->n_buckets;
  anal.tst_cal_pixel[0] = int16_t(w.x + w.width / 2);
  anal.tst_cal_pixel[1] = int16_t(w.y + w.height / 2);
  setCalPixTracesFromAcq(store->getFbMatRef(), &anal);
  return this;
}

DataCell* KVLApp::kvlTraceCell(DataCell* parent, int32_t options, const char* ident, const char* label,
                               const char* dataOp, const char* validOp, bool diagnosticOnly) {
  if (!parent) return nullptr;
  PtTraceDC* c = PtTraceDC::masterModelOptionsResultsPlots(PtTraceDC::staticClass(), this, options, -1,
                                                          int32_t(PtTraceDC::kFftPlot | PtTraceDC::kOpdPlot));
  if (!c) return nullptr;
  // The cell is still built and wired when diagnostics are off; only its menu key is cleared.
  if (diagnosticOnly && !startupSettings.diagnosticsEnabled) c->menuKey(0);
  c->identSTR(ident)->labelSTR(label);
  parent->addChild(c);
  c->acSrcIndex(0);
  c->dataSource(this);
  c->dataSelector(rt::intern(dataOp));
  c->dataValidSelector(rt::intern(validOp));
  c->windowInfoSelector(rt::sel<"ptTraceWindowInfoPtr:">);
  // This names correctPixTraceIntensVar below, whose arguments must stay in the order trace,
  // origin, store.
  c->setIntensCorrSEL(rt::sel<"correctPixTraceIntensVar:origin:dataMgr:">);
  if (datasets()) datasets()->add(c);
  return c;
}

App* KVLApp::getTstCalPixTraceAtForClient(int32_t index, rt::Object* client) {
  // The kept trace's own flag goes in by address, so a copy that stops early also leaves it at 0.
  return copyCalPixTrace(kvl_.tstTrace, kvl_.tstPixel, &kvl_.tstTraceValid, index, client);
}

App* KVLApp::copyCalPixTrace(const dbl_ary& trace, int32_t pixel, int32_t* valid, int32_t index, rt::Object* client) {
  *valid = 0;
  auto* cell = dynamic_cast<PtTraceDC*>(client);
  // Six points or fewer are not copied; seven are.
  if (!cell || trace.count <= 6) return this;
  auto* out = static_cast<flt_pnt2_ary*>(cell->getTraceInfoAt(index));
  if (!out) return this;
  if (int e = dm_resize_flt_pnt2_ary(out, trace.count, 0)) {
    errorNum(errorNumToMessage(e));
    return this;
  }
  out->count = trace.count;
  for (int32_t i = 0; i < out->count; ++i) out->items[i] = {float(i), float(trace.items[i])};
  if (auto* at = dynamic_cast<PointF*>(cell->getTraceCoordAt(index))) {
    at->x(float(ftpsi_x(pixel)));
    at->y(float(ftpsi_y(pixel)));
  }
  *valid = 1;
  return this;
}

// Correction is allowed unless valid attributes say otherwise, so a store without attributes
// answers 1. The stored flag means off, hence the inversion.
int32_t KVLApp::allowIyVarCorrWmd(rt::Object* storeObj) {
  auto* store = dynamic_cast<PreExtWmDataMgr*>(storeObj);
  if (!store || !store->isWmDataAttrValid()) return 1;
  uint8_t a[kWmDataAttrBytes];
  store->getWmDataAnalAttr(a);
  return wmd_get<int32_t>(a, kWmdAttrCorrectionOff) ? 0 : 1;
}

int32_t KVLApp::filterIyVarDataWmd(rt::Object* storeObj) {
  auto* store = dynamic_cast<PreExtWmDataMgr*>(storeObj);
  if (!store || !store->isWmDataAttrValid()) return 0;
  uint8_t a[kWmDataAttrBytes];
  store->getWmDataAnalAttr(a);
  // The filter flag is the top bit of the status word. Without valid attributes the answer is 0,
  // so no smoothing is done.
  return (wmd_get<uint32_t>(a, kWmdAttrStatusFlags) & 0x80000000u) ? 1 : 0;
}

// Each value becomes (value - pedestal) * mean / intensity of its frame. With intensities 90 and
// 110 and a pedestal of 10, readings of 100 and 120 both become 100. The tests all come before the
// first write, so a refused trace is left unchanged.
int32_t KVLApp::correctPixTraceIntensVar(void* traceRecord, rt::Object* origin, rt::Object* storeObj) {
  auto* trace = static_cast<flt_pnt2_ary*>(traceRecord);
  auto* store = dynamic_cast<PreExtWmDataMgr*>(storeObj);
  auto* at = dynamic_cast<PointF*>(origin);
  auto* peds = store ? dynamic_cast<CamPedestalMgr*>(store->getCamPedDataMgr()) : nullptr;
  if (!trace || !at || !peds || !store->isIntensPFValid()) return kTraceMsgInvalid;
  const int32_t n = trace->count;
  const dbl_ary* iy = store->getIntensPF();
  // The intensity list may be longer than the trace but not shorter, as one factor is needed per
  // point.
  if (iy->count < n || !allowIyVarCorrWmd(store) || !peds->isCPMatValid()) return kTraceMsgInvalid;
  floatmat ped{};
  peds->getCameraPedMat(&ped);
  double mean = 0;
  // The mean covers only the trace's n frames, so that the factors are centred on the part
  // corrected.
  for (int32_t i = 0; i < n; ++i) mean += iy->items[i];
  mean /= n > 0 ? n : 1;
  std::vector<double> factor(size_t(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; ++i) {
    if (iy->items[i] == 0) return errorNumToMessage(ERR_INVALID_PARAM);
    factor[size_t(i)] = mean / iy->items[i];
  }
  // The analysis's own smoothing of the factors, so that the trace shows what the analysis used.
  if (filterIyVarDataWmd(store) && n > 0) {
    // This record only borrows the vector's storage, so the smoothing works on the factors
    // themselves and the vector still frees them.
    dbl_ary smoothed{n, n, factor.data()};
    if (int err = wm_filter_intensity_variation(&smoothed)) return errorNumToMessage(err);
  }
  const int x = int(at->x()), y = int(at->y());
  const windowInfo& w = ped.window;
  if (!ped.matrix || x < w.x || y < w.y || x >= w.x + w.width || y >= w.y + w.height)
    return errorNumToMessage(ERR_INVALID_PARAM);
  // The map is stored row by row from its window's corner: in a window at (100, 200) of width 50,
  // pixel (103, 202) is element 2 * 50 + 3 = 103.
  const double pedestal = ped.matrix[size_t(y - w.y) * size_t(w.width) + size_t(x - w.x)];
  // Points at FLT_MAX carry no reading and keep that mark.
  for (int32_t i = 0; i < n; ++i)
    if (trace->items[i].y != FLT_MAX)
      trace->items[i].y = float((double(trace->items[i].y) - pedestal) * factor[size_t(i)]);
  return 0;
}
