/*
 * Cleaves a phase map: connects a copy, lists its connected regions, and takes out of the phase
 * the regions tied to chosen windows such as the hogout band. Both entry points run in the same
 * order: Connected does its work aside, the sizes are checked against the connected data, and only
 * then is the connected map copied over the phase. Until that copy a refusal or error leaves the
 * caller's phase unchanged; after it, an error can leave it partly cleaved.
 */
#include "analysis/slider/cleave.h"

#include "analysis/kernels/work_map.h"
#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"

namespace {

// The first two are compared with slider_type, the third with hogout_mode; slider types other than
// these two take the general cavity path.
constexpr int32_t kSplit = 11;
constexpr int32_t kProximity3 = 13;
constexpr int32_t kFilter = 2;

// The connected map of the phase, its regions and their ids; the caller's phase stays as it is
// until the cleave is committed.
struct Connected {
  SliderWorkMap c;
  SliderRegions r;
  // These names refer into this object's own r, so the object must stay where it was built.
  shortmat& ids = r.s;
  regionList& list = r.list;
  explicit Connected(const windowInfo& w) : c(w), r(w) {}

  int connect(const datamat* phase, const connectParms* parms, bool filtered) {
    if (int err = dm_alloc_data(&c.m)) return err;
    if (int err = r.allocate(kNoRegion)) return err;
    // The caller's parameters are const; the copy allows the type to be forced to 3 whatever was
    // passed.
    connectParms p = *parms;
    p.type = 3;
    // The connection may clean its input; it works on a copy so that a refusal leaves the phase.
    SliderWorkMap in;
    if (int err = dm_clone(phase, &in.m)) return err;
    if (!filtered) return cn_fconn(&in.m, &c.m, &p, &list, &ids);
    // No regions are requested yet: the slope band below removes points, so the list and ids are
    // built afterwards to match what remains.
    if (int err = cn_fconn(&in.m, &c.m, &p, nullptr, nullptr)) return err;
    SliderWorkMap slope(c.m.window);
    if (int err = dm_alloc_data(&slope.m)) return err;
    int32_t lo = 0, hi = 0;
    if (int err = mt_derivative_band(&c.m, &slope.m, 1, 3, 3, 4.0, &lo, &hi)) return err;
    if (int err = mt_clip_below(&slope.m, nullptr, lo)) return err;
    if (int err = mt_clip_above(&slope.m, nullptr, hi)) return err;
    // The slope map serves only as a mask; c keeps its connected heights.
    if (int err = mt_invalidate_where_invalid(&c.m, &slope.m)) return err;
    return cn_find_regions(&c.m, 1, 1, &list, &ids);
  }
};

// Narrows to 16 bits, so coordinates and sizes must fit that range.
windowInfo win(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

}  // namespace

// The window is hogout columns wide, centred on the data, and starts at its first row. Its height
// is taper, or 70 percent of the data height when taper is 0 or less: 105 rows give 73.
int rw_cleave_cv_2rail(datamat* phase, int32_t hogout, int32_t taper, const connectParms* parms) {
  Connected k(phase->window);
  if (int err = k.connect(phase, parms, false)) return err;
  windowInfo d{};
  if (int err = mt_find_data_window(&k.c.m, nullptr, &d)) return err;
  if (hogout >= d.width) {
    // Both refusals carry the omega cleave's name: logs and scripts match these lines as they are.
    tb_printf("Invalid hogwidth in rw_cleave_cv_omega()\n");
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (taper >= d.height) {
    tb_printf("Invalid taperlen in rw_cleave_cv_omega()\n");
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const windowInfo cleave =
      win(d.x + (d.width - hogout) / 2, d.y, hogout, taper > 0 ? taper : int(0.7 * d.height));
  if (int err = mt_copy(&k.c.m, phase)) return err;
  return mt_invalidate_listed_regions(phase, &cleave, &k.list, &k.ids, 30.0);
}

int rw_cleave_cv_omega(datamat* phase, int32_t hogout, int32_t taper, const connectParms* parms, int32_t proximity,
                       int32_t slider_type, int32_t hogout_mode, int32_t cut) {
  Connected k(phase->window);
  // The slope filter is never used for the split type, even when the mode asks for it.
  if (int err = k.connect(phase, parms, hogout_mode == kFilter && slider_type != kSplit)) return err;
  windowInfo d{};
  if (int err = mt_find_data_window(&k.c.m, nullptr, &d)) return err;
  // The first check that fails picks the message, so only one is printed even if several lengths
  // are too large.
  const char* refusal = hogout >= d.width       ? "Invalid hogout width in rw_cleave_cv_omega()\n"
                        : taper >= d.height     ? "Invalid taper length in rw_cleave_cv_omega()\n"
                        : proximity >= d.height ? "Invalid proximity length in rw_cleave_cv_omega()\n"
                                                : nullptr;
  if (refusal) {
    tb_printf("%s", refusal);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (int err = mt_copy(&k.c.m, phase)) return err;
  const windowInfo band = win(d.x + (d.width - hogout) / 2, d.y, hogout, d.height);
  const int y = band.y, H = band.height;
  int divisor = 8;
  double strip_percent = 70;
  if (slider_type == kSplit) {
    const windowInfo third = win(band.x, y + H / 3, band.width, H / 3);
    if (int err = mt_fill_window(phase, &third, kNoData)) return err;
    if (int err = mt_invalidate_listed_regions(phase, &third, &k.list, &k.ids, 30.0)) return err;
    divisor = 6;
    strip_percent = 75;
  } else if (slider_type == kProximity3) {
    // The regions reaching into the band from the side with a point in its upper half.
    const windowInfo upper = win(band.x, y, band.width, H / 2);
    if (int err = mt_invalidate_edge_regions(phase, &band, &upper, &k.list, &k.ids, 90.0)) return err;
    strip_percent = 75;
  } else {
    windowInfo cavity{};
    if (taper > 0) {
      // The rows run from proximity to cut + taper: proximity 20, cut 10 and taper 60 give 50
      // rows, 20 to 69. A height of 0 or less skips the removal below.
      cavity = win(band.x, y + proximity, band.width, cut + taper - proximity);
    } else {
      // With H = 215 and cut = 10, e is 143 and the window starts at row 72. If proximity is 80,
      // only 135 rows lie below it, so the window starts at row 80 instead.
      const int e = int((H - cut) * 0.7);
      cavity = e < H - proximity ? win(band.x, y + H - e, band.width, e)
                                 : win(band.x, y + proximity, band.width, H - proximity);
    }
    if (cavity.height > 0) {
      if (int err = mt_invalidate_listed_regions(phase, &cavity, &k.list, &k.ids, 20.0)) return err;
    }
    const int below = cavity.y + cavity.height;
    // Below the cavity window the band is blanked outright, whichever region a point belongs to.
    if (below < y + H) {
      const windowInfo rest = win(band.x, below, band.width, y + H - below);
      if (int err = mt_fill_window(phase, &rest, kNoData)) return err;
    }
  }
  windowInfo e{};
  // The extent is measured again because the cleaving may have removed outer data; the side strips
  // must lie on what is left.
  if (int err = mt_find_data_window(phase, nullptr, &e)) return err;
  // A data window 160 wide and 100 high gives strips of 20 columns with divisor 8, over rows 10 to
  // 89, so the ends are left out.
  const int sw = e.width / divisor, margin = e.height / 10;
  // Data too small for strips is a normal end, with the cleave already done.
  if (sw < 1 || e.height - 2 * margin < 1) return NO_ERROR;
  for (const windowInfo& strip :
       {win(e.x, e.y + margin, sw, e.height - 2 * margin), win(e.x + e.width - sw, e.y + margin, sw, e.height - 2 * margin)})
    if (int err = mt_invalidate_listed_regions(phase, &strip, &k.list, &k.ids, strip_percent)) return err;
  return NO_ERROR;
}
