// Changing the current data in place: arithmetic with a data file, scaling, inversion, rotation,
// mirroring, trimming, masking, connection, conversion of the intensity frames, translation and
// reversal; then everything that depends on the data is brought up to date as after a measurement.
// A change refused before the map was touched leaves the cells alone (the early exit); a failure
// after it resets the application so that no view shows half-changed results.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "analysis/kernels/fiducial_registration.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/texture/maps/data_attr_check.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "app/engine/app2.h"
#include "app/engine/app2_data_ops.h"
#include "app/engine/data_sets.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/file_manager/file_manager.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_flip.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_rotate.h"
#include "core/map/matrix_trim.h"
#include "core/numeric/numeric_util.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_apply.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "files/file_types.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "phase/bucket_phase.h"
#include "phase/single_frame_phase.h"
#include "results/numeric/limits_status_mgr.h"
#include "runtime/char_string.h"

namespace {

// Numbers passed to messageText(). Zero is left free: in earlyExit(), commonExit() and Manip::msg
// it means that there is no message.
constexpr int32_t kMsgNoData = 792, kMsgAborted = 916, kMsgBadTranslation = 669, kMsgEmptyMask = 364,
                  kMsgMaskMissesData = 838, kMsgAlignTolerance = 28, kMsgNotEnoughData = 774;
constexpr const char* kManipulateOutOfLimits = " Some result is out of limits. ";
// The message the read failures of data files share.
constexpr int32_t kMsgCannotRead = 1361;
// Serves as an open bound for prompts and, in askNumber(), as the mark for "no number given yet".
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDegreesPerRadian = 57.2957795131;

using app_cells::keyOf;
using app_cells::numberOf;
using app_cells::setKey;
using app_cells::setNumber;
using app_cells::stateOf;

// Visits the children that are DataCells and skips the others; a missing list counts as empty. The
// size is read again on each pass.
template <class F>
void eachChild(App* app, F&& f) {
  rt::OrdCltn* list = app->children();
  for (uint32_t i = 0; list && i < list->size(); ++i)
    if (rt::Object* c = list->at(int(i)); c->isKindOf(DataCell::staticClass())) f(static_cast<DataCell*>(c));
}

// Asks for a number until one is given; false when the user left with Escape.
bool askNumber(const char* text, double dflt, double lo, double hi, double* out) {
  // Starting at infinity lets the loop tell a prompt that returned without a number from one that
  // delivered a value. When the user leaves, *out keeps what it had.
  double v = kInf;
  do {
    if (!data_prompts().number(text, dflt, lo, hi, &v)) return false;
  } while (v == kInf);
  *out = v;
  return true;
}

// Two base-10 integers separated by blanks, commas or tabs.
bool parsePair(const char* text, int32_t* dx, int32_t* dy) {
  // "3, -4" gives 3 and -4, while "5" fails for want of a second token. Both outputs are written
  // only after both tokens parsed, and text after the second token is ignored.
  if (!text) return false;
  std::string s(text);
  const char* seps = " ,\t";
  long v[2];
  size_t at = 0;
  for (long& out : v) {
    at = s.find_first_not_of(seps, at);
    if (at == std::string::npos) return false;
    const size_t end = s.find_first_of(seps, at);
    const std::string tok = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
    char* stop = nullptr;
    out = std::strtol(tok.c_str(), &stop, 10);
    // strtol stops at the first character that is no digit, so "12px" counts as 12; only a token
    // without a leading number is refused.
    if (stop == tok.c_str()) return false;
    at = end == std::string::npos ? s.size() : end;
  }
  *dx = int32_t(v[0]);
  *dy = int32_t(v[1]);
  return true;
}

// The fiducials of the header, in camera pixels, mirrored about the camera's middle lines.
void flipFiducials(dfAttr* a, int code, int32_t w, int32_t h) {
  // Code 6 mirrors x, any other code y, for at most seven points. With a width of 640, x = 100
  // becomes 639 - 100 = 539, and a second flip brings back 100.
  for (int i = 0; i < a->n_fiducials_a && i < 7; ++i) {
    float& v = code == 6 ? a->fiducials_a[2 * i] : a->fiducials_a[2 * i + 1];
    v = float((code == 6 ? w : h) - 1) - v;
  }
}

}  // namespace

// Keeps both the raw key and the index derived from it: 0 and 1 stay as they are, every other key
// becomes 2. recordPhaseRes() later writes the pair to the header and the cell, so this has to run
// first.
int32_t App2::usePhaseResOfParams() {
  const int32_t key = keyOf(this, "P_PHASE_RES");
  acqContext_.phaseResKey = key;
  acqContext_.phaseResIndex = key == 0 ? 0 : key == 1 ? 1 : 2;
  return acqContext_.phaseResIndex;
}

void App2::recordPhaseRes() {
  dfattrPtr()->phase_res = int16_t(acqContext_.phaseResIndex);
  setKey(this, "A_PHASE_RES", acqContext_.phaseResKey);
}

// Runs one command: checks that its source data exist, changes the map in the switch, then leaves
// through complete() or commonExit(). A null result means done or nothing to do; otherwise the
// caller gets a message string to free, as reportAsError() does. When not interactive, value
// carries the argument, whose type depends on the code.
rt::CharString* App2::manipulateData(int32_t code, int32_t interactive, void* value) {
  clearAcqParms();
  Manip m;
  // Codes outside 1 to 19 become 16, which has no case of its own: the map stays as it is, but
  // complete() still brings the dependent results up to date.
  m.code = code < 1 || code > 19 ? 16 : code;
  // These codes build the map from the intensity frames, so they need valid frames and not a valid
  // map.
  const bool frames = m.code == 11 || m.code == 12 || m.code == 14;
  if (frames ? !acDataValid() : !cnMatValid(0)) return earlyExit(kMsgNoData, 0);
  // Fetched once here because connect() fills these records and complete() uses the same ones for
  // the regions.
  regionRecords(&m.list, &m.regions);
  datamat* dm = cnmatPtr(0);
  dfAttr* attr = dfattrPtr();
  const int32_t W = camera().width, H = camera().height;

  switch (m.code) {
    case 1:
    case 2:
    case 13:
      // A non-null result is a message and ends the command; null means the map was combined and
      // complete() must follow.
      if (rt::CharString* early = combineWithFile(m, interactive, static_cast<const char*>(value))) return early;
      break;
    case 3: {
      double f = 1;
      if (interactive ? !askNumber("scale value", 1, -kInf, kInf, &f) : !value) return earlyExit(kMsgAborted, 0);
      if (!interactive) f = *static_cast<const double*>(value);
      // A factor of 1 changes nothing, so the costly update of all results is skipped.
      if (f == 1) return nullptr;
      m.err = mt_multiply(dm, f, App2::kDataLo, App2::kDataHi);
      break;
    }
    case 4:
      m.err = mt_negate(dm);
      // The sign flag follows the data, so it is toggled only when the negation succeeded.
      if (!m.err) {
        attr->sign = attr->sign == 0 ? 1 : 0;
        setKey(this, "A_DATA_SIGN", attr->sign);
      }
      break;
    case 5: {
      double a = 0;
      if (interactive ? !askNumber("rotation angle in degrees", lastRotationAngle_, -180, 180, &a) : !value)
        return earlyExit(kMsgAborted, 0);
      if (!interactive) a = *static_cast<const double*>(value);
      if (a == 0) return nullptr;
      const windowInfo camWin{0, 0, int16_t(W), int16_t(H)};
      double cx = 0, cy = 0;
      // cx and cy are passed by address here and used again below as the centre for the fiducials,
      // so that map and fiducials turn about the same point.
      m.err = mt_rotate_by_angle(dm, &camWin, &cx, &cy, a, 17);
      if (!m.err) m.err = mt_shrink_to_data(dm);
      if (m.err) break;
      // The editor's fiducials are taken into the header first, changed there and then copied
      // back, which keeps both in step with the map.
      copyEditorFidsToAttr(attr);
      if (attr->n_fiducials_a > 0) {
        for (int i = 0; i < attr->n_fiducials_a && i < 7; ++i) {
          // The rotation works with y pointing up, whereas the header counts rows downward. With H
          // = 480, row 100 becomes 379 before the turn and is converted back the same way
          // afterwards; the centre gets the same treatment.
          double x = attr->fiducials_a[2 * i], y = (H - 1) - attr->fiducials_a[2 * i + 1];
          u_rotate_point(&x, &y, cx, (H - 1) - cy, a / kDegreesPerRadian);
          attr->fiducials_a[2 * i] = float(x);
          attr->fiducials_a[2 * i + 1] = float((H - 1) - y);
        }
        copyAttrFidsToEditor(attr);
      }
      // Stored only after success; it is the default of the next prompt.
      lastRotationAngle_ = a;
      break;
    }
    case 6:
    case 7:
      // The axis lies midway between the outer pixels: for W = 640 it is 319.5, so columns 0 and
      // 639 change places. flipFiducials() mirrors about the same axis.
      m.err = m.code == 6 ? mt_flip_x_at(dm, (W - 1) / 2.0, W) : mt_flip_y_at(dm, (H - 1) / 2.0, H);
      if (m.err) break;
      copyEditorFidsToAttr(attr);
      if (attr->n_fiducials_a > 0) {
        flipFiducials(attr, m.code, W, H);
        copyAttrFidsToEditor(attr);
      }
      break;
    case 8:
    case 18:
    case 19: {
      double v = 1;
      if (interactive ? !askNumber("trim in pixels", 1, 1, kInf, &v) : !value) return earlyExit(kMsgAborted, 0);
      if (!interactive) v = *static_cast<const double*>(value);
      // Rounds to the nearest whole pixel, halves upward: 2.4 gives 2 and 2.5 gives 3.
      const int n = int(std::floor(v + 0.5));
      // A copy, because the trim functions receive the map and its window together and may change
      // dm->window while they work.
      const windowInfo w = dm->window;
      m.err = m.code == 8 ? mt_trim_data(dm, &w, n) : m.code == 18 ? mt_trim_data_outer(dm, &w, n) : mt_trim_data2(dm, &w, n);
      break;
    }
    case 9: {
      rt::Object* editor = windows().maskEditor;
      const mask* mk = editor && editor->respondsTo(rt::sel<"defaultMask">)
                           ? static_cast<const mask*>(editor->perform(rt::sel<"defaultMask">).ptr())
                           : nullptr;
      if (!editor) break;
      // An editor that supplies no mask is treated like an empty mask. The two mask errors get
      // messages of their own; other errors are translated from their number in commonExit().
      const int err = mk ? mt_apply_mask(mk, dm, 1) : ERR_EMPTY_MASK;
      if (err == ERR_EMPTY_MASK) m.msg = kMsgEmptyMask;
      else if (err == ERR_IMPROPER_MASK) m.msg = kMsgMaskMissesData;
      else m.err = err;
      if (err) return commonExit(m);
      break;
    }
    case 10:
      if (rt::CharString* early = connect(m)) return early;
      break;
    case 11:
      m.err = dm_resize_data(dm, &acmatPtr()->window, 1);
      if (!m.err) m.err = mt_copy_ac_frame_to_data(acmatPtr(), 0, 0, dm);
      if (m.err) break;
      usePhaseResOfParams();
      recordPhaseRes();
      // Set last, so the map counts as valid only when it has been resized and filled.
      setCnMatValidIndex(1, 0);
      break;
    case 12: {
      const double threshold = numberOf(this, "P_FRINGE_THRESHOLD"), limit = numberOf(this, "P_FRINGE_LIMIT"),
                   spacing = numberOf(this, "P_FRINGE_SPACING");
      const int orientation = keyOf(this, "P_FRINGE_ORIENTATION");
      // The map is declared not valid before it is resized and overwritten, and becomes valid
      // again only after the conversion succeeded.
      setCnMatValidIndex(0, 0);
      if ((m.err = dm_resize_data(dm, &acmatPtr()->window, 1)) != 0) return commonExit(m);
      const int32_t res = usePhaseResOfParams();
      int centres = 0;
      const int err = ac_single_frame_phase(acmatPtr(), dm, threshold, limit, spacing, orientation, res, &centres);
      recordPhaseRes();
      // An image without a single usable fringe is said so, instead of leaving the data quietly
      // not valid.
      if (err) {
        m.err = err;
        return commonExit(m);
      }
      setNumber(this, "A_N_FRINGE_CENTERS", centres);
      setCnMatValidIndex(1, 0);
      break;
    }
    case 14: {
      acmat* ac = acmatPtr();
      // Only these frame counts are accepted. The test comes before the validity flags are
      // cleared, so a refusal leaves the present map usable.
      if (ac->n_frames != 5 && ac->n_frames != 7 && ac->n_frames != 11 && ac->n_frames != 13)
        return earlyExit(kMsgNotEnoughData, 0);
      auto* mod = static_cast<datamat*>(measurement().modMatPtr());
      setCnMatValidIndex(0, 0);
      mapValid(kModMap, 0);
      m.err = dm_resize_data(dm, &ac->window, 1);
      if (!m.err) m.err = dm_resize_data(mod, &ac->window, 1);
      if (m.err) return commonExit(m);
      const int32_t res = usePhaseResOfParams();
      if (keyOf(this, "P_VIBRATION_CORRECTION") < 1) {
        // The percentage is taken of the intensity range and cut to a whole number, but is at
        // least 1: 2 % of a range of 256 is 5.12 and gives 5, while 0.1 % would give 0 and is
        // raised to 1.
        const auto minMod = std::max<int32_t>(1, int32_t(numberOf(this, "P_MIN_MOD_PCT") / 100 * ac->range));
        m.err = ac_phase_fb16(ac, dm, mod, minMod, res);
        if (!m.err) mapValid(kModMap, 1);
      } else {
        m.msgText = vibrationConvert(ac, dm, res);
        // The value -1 only marks a failure whose text is already in msgText; commonExit() prefers
        // that text to a lookup by number.
        if (!m.msgText.empty()) m.msg = -1;
      }
      if (m.err || m.msg) return commonExit(m);
      recordPhaseRes();
      // The phase is still wrapped at this point; connect() clears the flag once the map has been
      // connected.
      attr->wrapped = 1;
      setCnMatValidIndex(1, 0);
      break;
    }
    case 15: {
      int32_t dx = 0, dy = 0;
      if (interactive) {
        char dflt[16];
        // Both values are stored through int16_t, so the longest text, "-32768,-32768", takes 13
        // characters plus the terminator and fits.
        std::snprintf(dflt, sizeof dflt, "%d,%d", lastTranslation_[0], lastTranslation_[1]);
        std::string text;
        // Text that is not a pair brings the prompt up again. Without a user to ask, the same text
        // is refused with a message.
        do {
          if (!data_prompts().text(" Enter translation coordinate pair in pixels ", dflt, 12, false, &text))
            return earlyExit(kMsgAborted, 0);
        } while (!parsePair(text.c_str(), &dx, &dy));
      } else if (!parsePair(static_cast<const char*>(value), &dx, &dy)) {
        return earlyExit(kMsgBadTranslation, 0);
      }
      lastTranslation_[0] = int16_t(dx);
      lastTranslation_[1] = int16_t(dy);
      // A zero shift is remembered as the next default but needs no update of the results.
      if (dx == 0 && dy == 0) return nullptr;
      m.err = mt_move_window(dm, dx, dy, W, H);
      break;
    }
    case 17:
      m.err = mt_bad_point_map(dm, dm);
      break;
    default: break;
  }
  if (m.err || m.msg) return commonExit(m);
  return complete(m);
}

// The way out while the cells may stay as they are: it raises userAbortFlag and returns the text,
// but resets nothing. A message number wins over an error number; with neither, the result is null
// and the flag is untouched.
rt::CharString* App2::earlyExit(int32_t msg, int32_t err) {
  if (!msg && err) msg = errorNumToMessage(err);
  if (!msg) return nullptr;
  userAbortFlag = 1;
  return rt::make<rt::CharString>(messageText(msg));
}

// Gathers the connection settings from the parameter cells. The spider setting is not among them;
// connect() adds it.
connectParms App2::connectParmsFromCells() {
  connectParms p{};
  p.algorithm = uint8_t(keyOf(this, "P_CONNECT_ALG"));
  p.type = uint8_t(keyOf(this, "P_CONNECT_TYPE"));
  p.phase_res = uint8_t(quorPhaseRes());
  p.min_area_pixels = int32_t(numberOf(this, "P_MIN_AREA_SIZE"));
  p.max_area_pixels = int32_t(numberOf(this, "P_MAX_AREA_SIZE"));
  p.pre_filter = float(numberOf(this, "P_PRE_CONNECT_FILTER"));
  p.discon_action = keyOf(this, "P_DISCON_ACTION");
  // The filter applies to action 1 only; for other actions it is zero, and connect() records that
  // zero as the value used.
  p.discon_filter = p.discon_action == 1 ? float(numberOf(this, "P_DISCON_FILTER")) : 0.f;
  p.noise_thresh = float(numberOf(this, "P_CONNECT_NOISE_THRESH"));
  p.order_by_size = uint8_t(keyOf(this, "P_CONNECT_ORDER"));
  rt::Object* editor = windows().maskEditor;
  // The mask still belongs to the editor and is only borrowed for the connection. Without an
  // editor that answers the selector there is no reference mask.
  p.ref_mask = editor && editor->respondsTo(rt::sel<"referenceMask">)
                   ? static_cast<const mask*>(editor->perform(rt::sel<"referenceMask">).ptr())
                   : nullptr;
  return p;
}

// Connects into a work map and copies it back only on success. Null lets manipulateData() go on to
// complete(), which also happens when the connection feature is absent and the map is left alone.
rt::CharString* App2::connect(Manip& m) {
  appFeatures* f = appFeaturesPtr();
  if (!f || !f->connectAlgFeature) return nullptr;
  connectParms p = connectParmsFromCells();
  p.spider = keyOf(this, "P_CONNECT_SPIDER");
  datamat* dm = cnmatPtr(0);
  datamat work{};
  work.window = dm->window;
  if (int err = dm_alloc_data(&work)) return earlyExit(0, err);
  // The application's own connection: the chosen algorithm, the plug-in pass and the family's
  // way of connecting serve the command as they serve a measurement.
  m.msg = phaseConnect(nullptr, 0, dm, &work, &p, m.list, m.regions);
  if (!m.msg) m.err = mt_copy(&work, dm);
  // Freed before the errors are looked at, so success and failure both release the work map.
  dm_free_data(&work);
  if (!m.err && m.list) m.msg = regionListMessage();
  if (m.err || m.msg) return commonExit(m);
  dfAttr* a = dfattrPtr();
  // From here the header and the A_ cells record the settings actually used, so they are written
  // only after the connection and the region list succeeded.
  a->wrapped = 0;
  a->min_area = p.min_area_pixels;
  a->max_area = p.max_area_pixels;
  a->pre_connect_filter = p.pre_filter;
  a->discon_action = int16_t(p.discon_action);
  a->discon_filter = p.discon_filter;
  a->connect_order = int16_t(p.order_by_size);
  setKey(this, "A_CONNECT_SPIDER", keyOf(this, "P_CONNECT_SPIDER"));
  setKey(this, "A_CONNECT_ORDER", p.order_by_size);
  setNumber(this, "A_PRE_CONNECT_FILTER", p.pre_filter);
  setKey(this, "A_DISCON_ACTION", p.discon_action);
  setNumber(this, "A_DISCON_FILTER", p.discon_filter);
  setNumber(this, "A_MIN_AREA_SIZE", p.min_area_pixels);
  setNumber(this, "A_MAX_AREA_SIZE", p.max_area_pixels);
  return nullptr;
}

// Processing the region list is optional: an application that does not answer the selector yields
// 0, meaning no message.
int32_t App2::regionListMessage() {
  return respondsTo(rt::sel<"processRegionList">) ? int32_t(perform(rt::sel<"processRegionList">).integer()) : 0;
}

rt::CharString* App2::complete(Manip& m) {
  datamat* dm = cnmatPtr(0);
  // The operations that move, cut or replace points change the regions; the others keep them.
  constexpr uint32_t kRegionCodes = 1u << 1 | 1u << 2 | 1u << 5 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 9 |
                                    1u << 11 | 1u << 13 | 1u << 18 | 1u << 19;
  // Each bit stands for one command code. Mirroring, code 6, finds bit 6 set and searches the
  // regions again; scaling, code 3, finds a zero bit and skips the search.
  if (kRegionCodes >> m.code & 1u) {
    const int32_t order = keyOf(this, "P_CONNECT_ORDER");
    if ((m.err = findRegions(m.list, m.regions, order)) != 0) return commonExit(m);
    if (m.list || m.regions) {
      dfattrPtr()->connect_order = int16_t(order);
      setKey(this, "A_CONNECT_ORDER", order);
    }
    if (m.list && (m.msg = regionListMessage()) != 0) return commonExit(m);
  }
  // The peak values are computed from the final map, before commonExit() lets the cells update.
  if (m.err == 0) m.err = pv_peakval(dm, &dm->window, static_cast<peakvalInfo*>(peakvalInfoPtr()));
  // Only a combination aligned by fiducials has an alignment error. After every other command the
  // cell is reset, so that it does not show the error of an earlier one.
  if (m.aligned > 0)
    setNumber(this, "A_ALIGNMENT_ERR", m.alignErr);
  else if (rt::Object* c = valueCellWithIdent("A_ALIGNMENT_ERR"); c && c->respondsTo(rt::sel<"reset">))
    c->perform(rt::sel<"reset">);
  setDataStale(0);
  return commonExit(m);
}

// The common end once the map may have been changed. An error or message resets the application;
// otherwise afterDataChange() updates it and supplies the result.
rt::CharString* App2::commonExit(Manip& m) {
  if (m.err && !m.msg) m.msg = errorNumToMessage(m.err);
  rt::CharString* result = nullptr;
  if (m.msg) {
    result = rt::make<rt::CharString>(m.msgText.empty() ? messageText(m.msg) : m.msgText.c_str());
    userAbortFlag = 1;
  }
  // The flag may also have been raised during the work without any message; then the application
  // is reset just the same and the result is null.
  if (userAbortFlag) {
    resetAfterFailure();
    return result;
  }
  return afterDataChange(m.aligned > 0, m.alignErr);
}

void App2::resetAfterFailure() {
  // Notification is switched off for the reset alone and must be on again afterwards. The child
  // cells are reset last.
  setPhaseContextNotify(0);
  reset(0);
  setPhaseContextNotify(1);
  resetChildCells();
}

void App2::resetChildCells() {
  eachChild(this, [](DataCell* c) { c->resetAll(1); });
}

// Announces the new data, recomputes the cells, checks the limits and refreshes the video monitor,
// in that order. userAbortFlag is tested again between the steps because cells and limit checks
// can raise it.
rt::CharString* App2::afterDataChange(bool aligned, double alignErr) {
  rt::CharString* result = nullptr;
  analysisMode(0);
  changed(rt::sel<"newData">);
  LimitsStatusMgr* mgr = limitsStatusMgr() && limitsStatusMgr()->isKindOf(LimitsStatusMgr::staticClass())
                             ? static_cast<LimitsStatusMgr*>(limitsStatusMgr())
                             : nullptr;
  if (mgr) mgr->clear();
  // Two full passes: every cell checks which data it needs before the first one is updated.
  eachChild(this, [](DataCell* c) { c->checkDataNeededAll(); });
  eachChild(this, [](DataCell* c) { c->updateAll(); });
  // The error text is handed back only when bit 0 of the report mode is clear. With the bit set
  // the result stays null, although userAbortFlag still tells of the failure.
  if (userAbortFlag && !(errorReportMode() & 1)) {
    const char* why = errorMessageSTR();
    result = rt::make<rt::CharString>(why ? why : "");
  }
  if (!userAbortFlag) processLimits();
  if (userAbortFlag) {
    eachChild(this, [](DataCell* c) { c->resetAll(1); });
  } else if (videoMonitorContext()) {
    resetVideoMonitor();
    resultsToVideoMonitor();
    markersToVideoMonitor();
  }
  if (userAbortFlag) return result;
  // Tested after the update, so the new results stay in the cells even when the alignment is
  // reported as too poor. An error of 0.8 against a tolerance of 0.5 raises the flag; an error
  // equal to the tolerance passes.
  if (aligned && alignErr > numberOf(this, "P_ALIGNMENT_TOL")) {
    userAbortFlag = 1;
    return rt::make<rt::CharString>(messageText(kMsgAlignTolerance));
  }
  // Results out of limits yield a message only; userAbortFlag stays clear, since the data
  // themselves are good.
  if (stateOf(this, "P_LIMITS_ERROR") && mgr && mgr->outOfLimits()) result = rt::make<rt::CharString>(kManipulateOutOfLimits);
  return result;
}

// ---- the user's commands

App2* App2::userManipulate(int32_t code) {
  // No argument is passed, because in interactive mode the commands ask the user for their values.
  return runReported([this, code] { return manipulateData(code, 1, nullptr); });
}

// Every busy(true) needs its busy(false), as each call pushes or pops one level.
void App2::busy(bool on) {
  if (on)
    app_host().pushBusy();
  else
    app_host().popBusy();
}

// Takes over the string and frees it. Null stands for success and leaves the error state
// untouched.
void App2::reportAsError(rt::CharString* s) {
  if (!s) return;
  errorNum(-1);
  errorMessage(s);
  s->free();
  userAbortFlag = 1;
}
// ---- arithmetic with a data file

namespace {

// The work records of one combination, freed on every path.
struct FileMaps {
  dfAttr attr{};
  DataOwner map;
  DataOwner aligned;
};

}  // namespace

// Chooses and reads the file, checks that it fits, aligns it if wanted, converts it to the scale
// of the current data and then adds (1), subtracts (2) or merges (13). The current map is not
// written before the last step, so the refusals ahead of it can use earlyExit().
rt::CharString* App2::combineWithFile(Manip& m, int32_t interactive, const char* passed) {
  dfAttr* attr = dfattrPtr();
  datamat* dm = cnmatPtr(0);
  // Stays 0 unless alignment is switched on, and so decides below between registration and the
  // plain overlap test.
  int n = 0;
  bool similarity = true;
  if (keyOf(this, "P_ALIGNMENT") == 1) {
    copyEditorFidsToAttr(attr);
    similarity = keyOf(this, "P_ALIGNMENT_SCALING") != 2;
    n = attr->n_fiducials_a;
    // Two pairs give four coordinates, just enough for the four unknowns of a similarity; the
    // other kind of fit asks for at least three pairs.
    if (!similarity && n < 3) return earlyExit(1106, 0);
    if (n < 2) return earlyExit(1133, 0);
  }
  std::string path;
  auto* fm = fileManager() && fileManager()->isKindOf(FileManager::staticClass())
                 ? static_cast<FileManager*>(fileManager())
                 : nullptr;
  if (!interactive) {
    path = passed ? passed : "";
  } else if (startupSettings.useWindowsDialogs) {
    if (!fm) return earlyExit(kMsgAborted, 0);
    fm->setup()->notify(1)->verbose(1);
    rt::CharString* chosen = fm->getFileNameForDfltName(ftype::kData, this, nullptr);
    if (!chosen) return earlyExit(kMsgAborted, 0);
    path = chosen->str();
    chosen->free();
    if (fm->nFilesSelected() > 1) return earlyExit(234, 0);
  } else {
    const std::string& last = lastManip_.path();
    // Only the file name is offered: "/data/run1.dat" gives "run1.dat". Without a separator, npos
    // + 1 wraps to 0 and the whole text is kept.
    std::string dflt = last.empty() ? "MyData.dat" : last.substr(last.find_last_of("/\\") + 1);
    std::string name;
    if (!data_prompts().text(messageText(370), dflt.c_str(), 20, true, &name)) return earlyExit(kMsgAborted, 0);
    char joined[1024];
    std::snprintf(joined, sizeof joined, "%s%s%s", fm && fm->startDir() ? fm->startDir()->str() : "", "/",
                  name.c_str());
    path = joined;
  }
  const int type = FileManager::getFileTypeForPathSTR(path.c_str());
  if (type == -1) return earlyExit(232, 0);
  if (type != ftype::kData) return earlyExit(866, 0);
  FileMaps file;
  // Running out of memory keeps its own message; every other read failure becomes the shared one.
  if (int err = df_read_data_file(path.c_str(), nullptr, &file.attr, nullptr, &file.map.m))
    return err == ERR_NO_MEM ? earlyExit(0, err) : earlyExit(kMsgCannotRead, 0);
  // Remembered as soon as the file could be read, even if a later check refuses it.
  lastManip_.set(path.c_str());
  char reason[512] = "";
  if (check_data_attrs(&file.attr, nullptr, &file.map.m, 1, reason)) {
    char msg[600];
    std::snprintf(msg, sizeof msg, messageText(622), reason);
    userAbortFlag = 1;
    return rt::make<rt::CharString>(msg);
  }
  if (!file.map.m.matrix) return earlyExit(816, 0);
  // The maps are combined by camera pixel, so both must come from the same camera size.
  if (file.attr.camera_width != camera().width || file.attr.camera_height != camera().height)
    return earlyExit(323, 0);
  datamat* fileMap = &file.map.m;
  if (n > 0) {
    // Fiducials are paired by their index, which requires equal numbers on both sides.
    if (file.attr.n_fiducials_a != n) return earlyExit(477, 0);
    double cx[7], cy[7], rx[7], ry[7];
    for (int i = 0; i < n && i < 7; ++i) {
      cx[i] = attr->fiducials_a[2 * i];
      cy[i] = attr->fiducials_a[2 * i + 1];
      rx[i] = file.attr.fiducials_a[2 * i];
      ry[i] = file.attr.fiducials_a[2 * i + 1];
    }
    // The aligned map gets the window of the current data, so after registration both cover the
    // same pixels.
    if (int err = file.aligned.alloc(dm->window)) return earlyExit(0, err);
    fidXform xf{};
    xf.n_pairs = n;
    if (int err = mt_register_by_fiducials(cx, cy, rx, ry, similarity ? 1 : 0, &xf, &file.map.m, &file.aligned.m))
      return earlyExit(0, err);
    fileMap = &file.aligned.m;
    // A count above zero makes complete() store the error and afterDataChange() compare it with
    // the tolerance.
    m.aligned = n;
    m.alignErr = xf.rms_resid;
  } else if (m.code != 13 && wn_compare(&dm->window, &fileMap->window) == WN_DISJOINT) {
    return earlyExit(326, 0);
  }
  // Converts counts of the file into counts of the current data. If the two differ only in that
  // the file's wavelength is twice as long, k is 2 and a file value of 100 becomes 200.
  // Differences up to one millionth are ignored.
  const double k = App2::countsPerFringe(quorPhaseRes()) * file.attr.intf_scale_factor * file.attr.obliquity_factor *
                   file.attr.wavelength_in /
                   (App2::countsPerFringe(file.attr.phase_res) * attr->intf_scale_factor * attr->obliquity_factor *
                    attr->wavelength_in);
  if (std::fabs(k - 1) > 1e-6)
    if (int err = mt_multiply(fileMap, k, App2::kDataLo, App2::kDataHi)) return earlyExit(0, err);
  if (m.code == 1) {
    m.err = mt_add_into(fileMap, dm);
  } else if (m.code == 2) {
    m.err = supportsMultiData() ? subtractDataSets(path.c_str(), m) : mt_subtract_in_place(dm, fileMap, App2::kDataLo, App2::kDataHi);
    if (m.msg) return earlyExit(m.msg, 0);
  } else {
    windowInfo u{};
    wn_union(&dm->window, &fileMap->window, &u);
    // A merge may reach beyond the current window: columns 0 to 99 joined with 50 to 149 need 0 to
    // 149. If the current window already covers the union, no resizing is needed.
    if (wn_compare(&dm->window, &u) != WN_EQUAL) {
      datamat copy{};
      m.err = dm_clone(dm, &copy);
      if (!m.err) m.err = dm_resize_data(dm, &u, 0);
      if (!m.err) {
        // The enlarged map is first filled with kNoData, so that points outside the old window
        // count as missing; then the saved points are put back.
        mt_fill(dm, kNoData);
        m.err = mt_insert(&copy, dm);
      }
      dm_free_data(&copy);
    }
    if (!m.err) m.err = mt_add_merge(fileMap, dm);
  }
  // By now the map may be half changed, so a failure goes through commonExit() and its reset.
  return m.err ? commonExit(m) : nullptr;
}

// Every data set of the file from its own slot's connected map, as stored.
int App2::subtractDataSets(const char* path, Manip& m) {
  // Failures leave by two ways: an error number as the result, or a message in m.msg with a result
  // of 0. The caller therefore has to look at both.
  DataSets sets;
  int64_t offsets[kSlots] = {};
  if (int err = df_r_mult_bin_dataset(path, kSlots, &sets.count, offsets, sets.sw, sets.attr, sets.ac.data(),
                                      sets.cn.data())) {
    if (err == ERR_NO_MEM) return err;
    m.msg = kMsgCannotRead;
    return 0;
  }
  for (int i = 0; i < sets.count; ++i) {
    const int32_t slot = slotOfSurfaceType(sets.attr[i].surface_type);
    if (!isKnownSurfaceType(sets.attr[i].surface_type)) {
      tb_printf("Unknown surfaceType %d\n", int(sets.attr[i].surface_type));
      m.msg = 650;
      return 0;
    }
    if (slot >= kSlots) {
      tb_printf("Invalid arrayIndex %d\n", int(slot));
      m.msg = 650;
      return 0;
    }
    // A set is skipped when either side has no map for that slot; this is not an error.
    if (cnMatValid(slot) && sets.cn[i].matrix)
      if (int err = mt_subtract_in_place(cnmatPtr(slot), &sets.cn[i], App2::kDataLo, App2::kDataHi)) return err;
  }
  return 0;
}

// A null pointer gives false. app2_manipulate_data() casts without checking, so this test belongs
// before it.
bool app2_is_engine(App* app) { return app && app->isKindOf(App2::staticClass()); }

// The argument's type follows the code: a path string for 1, 2 and 13, a pointer to double for 3,
// 5, 8, 18 and 19, and a text such as "3,-4" for 15. The other codes ignore it. A returned string
// passes to the caller.
rt::CharString* app2_manipulate_data(App* app, int32_t code, void* argument) {
  return static_cast<App2*>(app)->manipulateData(code, 0, argument);
}
