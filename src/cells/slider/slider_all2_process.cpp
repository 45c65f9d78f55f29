// The processing of the second full slider analysis: the finder's slider, its regions in maps of
// their own, the air-bearing plane removed, and the results of every region whose result cells
// need data.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/slider/region_functions.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/slider/slider_all2_cell.h"
#include "cells/slider/slider_find.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/ask.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/slider/slider_cell_params.h"

namespace {


// Ties a region number from the finder's region list to the slot of maps_ that receives it. The
// table has no entry for kAbs, because that map is filled by the plane removal and not copied from
// a single region.
struct RegionId {
  int16_t id;
  MHSliderAll2DC::Region map;
};
constexpr RegionId kAnalysed[] = {
    {130, MHSliderAll2DC::kLeftAbs},   {136, MHSliderAll2DC::kCentreAbs}, {144, MHSliderAll2DC::kRightAbs},
    {2048, MHSliderAll2DC::kCavity},   {8194, MHSliderAll2DC::kLeftPad},  {8200, MHSliderAll2DC::kCentrePad},
    {8208, MHSliderAll2DC::kRightPad}, {4098, MHSliderAll2DC::kLeftEtch}, {4104, MHSliderAll2DC::kCentreEtch},
    {4112, MHSliderAll2DC::kRightEtch}};


}  // namespace

// Validity is dropped first and raised again at the very end of analyse(), so an early return from
// there leaves the cell without valid data. A message set by analyse() wins; its error code is
// turned into a message when none was set.
DataCell* MHSliderAll2DC::process() {
  setDataValid(0);
  int32_t message = 0;
  const int err = analyse(&message);
  if (err && !message) message = errorNumToMessage(err);
  if (message) report_message(masterModel(), message);
  return this;
}

// Failure leaves by two ways: a nonzero return is an error number, while the finder's own message
// goes into *message with a return of 0. A return of 0 without a message covers both success and
// the quiet case of having no valid source, so a caller must look at the data-valid state to tell
// them apart.
int32_t MHSliderAll2DC::analyse(int32_t* message) {
  rt::Object* model = masterModel();
  // (1)
  rt::Object* source = dataSource();
  if (!source) return 0;
  // The source may name its own selectors for asking and checking; the plain requestData and
  // dataValid serve as defaults. The request has to come before the check, since it gives the
  // source the chance to bring its data up to date.
  const rt::Sel request = dataRequestSelector() ? dataRequestSelector() : rt::Sel(rt::sel<"requestData">);
  const rt::Sel valid = dataValidSelector() ? dataValidSelector() : rt::Sel(rt::sel<"dataValid">);
  if (source->respondsTo(request)) source->perform(request);
  if (!source->respondsTo(valid) || source->perform(valid).integer() == 0) return 0;
  auto* finder = source->isKindOf(MHSliderFindDC::staticClass()) ? static_cast<MHSliderFindDC*>(source) : nullptr;
  if (!finder) return ERR_INVALID_PARAM;
  // (2) (3)
  std::fill(values_.begin(), values_.end(), kNoValue);
  // The pixel size is also expressed in height counts, so that a slope in counts per pixel can be
  // turned into an angle with atan2(slope, pixel).
  const double res = model_lateral_res(model);
  const double pixel = res != 0 ? convert_units(height_, res, kMetres, kCounts) : 0;
  // (4)
  const int32_t index = int32_t(slider_number(param("P_SLIDER_INDEX")));
  const int32_t includesCentre = static_cast<BoolPC*>(param("P_ABS_INCLUDES_CTR"))->state();
  const int32_t passes = slider_key(param("P_FILTER"));
  const double absClip = slider_number(param("P_ABS_SIGMA_FILTER")), ctrClip = slider_number(param("P_ABS_CTR_SIGMA_FILTER"));
  const double cavityClip = slider_number(param("P_CAVITY_SIGMA_FILTER")), padClip = slider_number(param("P_PAD_SIGMA_FILTER"));
  const double etchClip = slider_number(param("P_ETCH_SIGMA_FILTER"));
  const int32_t type = slider_key(param("P_ABS_SURFACE_TYPE"));
  const int32_t absTrim = int32_t(slider_number(param("P_ABS_TRIM_COUNT")));
  const int32_t cavityTrim = int32_t(slider_number(param("P_CAVITY_TRIM_COUNT")));
  const int32_t etchTrim = int32_t(slider_number(param("P_ETCH_TRIM_COUNT")));
  const int32_t padTrim = int32_t(slider_number(param("P_PAD_TRIM_COUNT")));
  const int32_t show = slider_key(param("P_SHOW"));
  // The percentage becomes a fraction of the slider window: 25 gives 0.25, and on a window of 200
  // by 100 points the least area is 5000 points.
  const double areaFraction = slider_number(param("P_MIN_AREA_PCT")) / 100;
  const double nomL = slider_number(param("P_NOMINAL_LENGTH")), nomW = slider_number(param("P_NOMINAL_WIDTH"));
  // (5)
  datamat* slider = datamatPtr();
  shortmat* regions = nullptr;
  regionList* list = nullptr;
  foundSliderInfo found{};
  // The results were already set to no value, so a slider that can't be extracted leaves none of
  // the last slider's numbers behind.
  if ((*message = finder->extractSlider(index - 1, slider, nullptr, &regions, &list, &found))) return 0;
  datamat work;
  dm_init_data(&work);
  // Releases a scratch map on every way out of the scope, which matters because nearly every step
  // below can return early. The centre height step uses it again for its own map.
  struct Freer {
    datamat* m;
    ~Freer() { dm_free_data(m); }
  } freeWork{&work};
  // The scratch map covers the whole slider window, so that pads or etches from different places
  // can be merged in it.
  work.window = slider->window;
  if (int err = dm_alloc_data(&work)) return err;
  // (6)
  set("D_CORRELATION", found.corr);
  set("D_CENTER_X", found.x);
  set("D_CENTER_Y", found.y);
  set("D_ROTATION_ANGLE", found.angle);
  // (7)
  const int32_t minArea = int32_t(areaFraction * slider->window.width * slider->window.height);
  // (8)
  bool present[kRegions] = {};
  // Gives every region found on this slider a map of its own size, filled with no data. Nothing is
  // copied yet: the heights are wanted after the plane has been removed.
  for (int32_t k = 0; k < list->count; ++k) {
    const regionInfo& r = list->items[k];
    for (const RegionId& a : kAnalysed) {
      if (r.region != a.id) continue;
      present[a.map] = true;
      // The limits in the region record are inclusive, hence the added one: xmin 10 and xmax 19
      // make a width of 10. The box is then cut to the slider's window.
      const windowInfo box{r.xmin, r.ymin, int16_t(r.xmax - r.xmin + 1), int16_t(r.ymax - r.ymin + 1)};
      windowInfo w{};
      if (int err = wn_intersect(&box, &slider->window, &w)) return err;
      if (int err = dm_resize_data(&maps_[a.map], &w, 0)) return err;
      mt_fill(&maps_[a.map], kNoData);
    }
  }
  // A region this slider lacks loses its map, including one left from an earlier slider. From here
  // on a null matrix means that the region is absent, and the later steps test just that.
  for (const RegionId& a : kAnalysed)
    if (!present[a.map]) dm_free_data(&maps_[a.map]);
  datamat* L = &maps_[kLeftAbs];
  datamat* R = &maps_[kRightAbs];
  datamat* C = &maps_[kCentreAbs];
  datamat* A = &maps_[kAbs];
  // (9)
  AbsPlaneSettings s;
  s.passes = passes;
  s.clip = absClip;
  s.centreClip = ctrClip;
  s.trim = absTrim;
  s.centreTrim = absTrim;
  s.minArea = minArea;
  s.includesCentre = includesCentre;
  s.type = type;
  // Must run before any region is copied out with take(), so that pads, etches and cavity are
  // measured from the levelled surface. It also fills the whole, left, right and, if present,
  // centre maps that the fits below read.
  if (int err = mt_remove_abs_plane(slider, regions, A, L, R, C->matrix ? C : nullptr, s)) return err;
  // (10) (11)
  surfInfo sph{}, cyl{};
  if (int err = fi_fit_surf_infos(A, &pln_, &sph, &cyl)) return err;
  // The order matches the surface type keys 1, 2 and 3, so type 3 gives t = 2 and picks the
  // cylinder. The clamp keeps an unexpected key inside the array.
  const surfInfo* whole[] = {&pln_, &sph, &cyl};
  const int32_t t = std::clamp(type, 1, 3) - 1;
  set("D_ABS_RMS", whole[t]->rms);
  // Both rails are fitted whichever results are needed, because the rail, twist, flatness and pad
  // steps all read these fits. Each side holds plane, sphere and cylinder in that order.
  if (int err = fi_fit_surf_infos(L, &fits_[0], &fits_[1], &fits_[2])) return err;
  if (int err = fi_fit_surf_infos(R, &fits_[3], &fits_[4], &fits_[5])) return err;
  double v = 0;
  // (12)
  if (needed("D_CROWN")) {
    // Crown and camber use the cylinder fit whatever surface type is chosen.
    if (int err = fi_crown(A, &cyl, nomL, res, &v)) return err;
    set("D_CROWN", v);
  }
  if (needed("D_CAMBER")) {
    if (int err = fi_camber(A, &cyl, nomW, res, &v)) return err;
    set("D_CAMBER", v);
  }
  // (13)
  if (needed("D_TWIST_HEIGHT_COEF") || needed("D_TWIST_HEIGHT2_COEF")) {
    // Twist height needs the size in pixels. Nominal sizes of 1.25 mm by 1 mm at 5 microns per
    // pixel give l = 250 and w = 200, so the coefficient is 50000 times xy_coef and the second
    // result a quarter of that. If either nominal size is zero, both are replaced by the extent of
    // the data.
    double l = res > 0 ? nomL / res : 0, w = res > 0 ? nomW / res : 0;
    if (nomL == 0 || nomW == 0) {
      windowInfo dw{};
      if (int err = mt_find_data_window(A, nullptr, &dw)) return err;
      l = dw.height;
      w = dw.width;
    }
    set("D_TWIST_HEIGHT_COEF", l * w * cyl.xy_coef);
    set("D_TWIST_HEIGHT2_COEF", l * w * cyl.xy_coef / 4);
  }
  // (14)
  auto rail = [&](datamat* m, const surfInfo* fit, const char* crown, const char* rms, const char* points,
                  const char* tx, const char* ty) -> int {
    if (!m->matrix) return 0;
    double c = 0, r = 0, n = 0, x = 0, y = 0;
    if (int err = fi_rail_crown(m, fit, res, nomL, &c, &r, &n)) return err;
    set(crown, c), set(rms, r), set(points, n);
    // The rms from fi_rail_crown() is already stored, so r can take this call's rms, which is not
    // used. Just the two tilts are kept from here.
    if (int err = mt_region_stats(m, nullptr, pixel, fit, nullptr, &r, &x, &y, nullptr)) return err;
    set(tx, x), set(ty, y);
    return 0;
  };
  if (int err = rail(L, &fits_[2], "D_CROWN_LFT", "D_ABS_LFT_RMS", "D_ABS_LEFT_POINTS", "D_ABS_LEFT_TILTX",
                     "D_ABS_LEFT_TILTY"))
    return err;
  if (int err = rail(R, &fits_[5], "D_CROWN_RGT", "D_ABS_RGT_RMS", "D_ABS_RIGHT_POINTS", "D_ABS_RIGHT_TILTX",
                     "D_ABS_RIGHT_TILTY"))
    return err;
  // (15)
  if (needed("D_TWIST_HEIGHT") || needed("D_TWIST_ANGLE") || needed("D_CAMBER_ANGLE")) {
    set("D_CAMBER_ANGLE", std::atan2(fits_[0].x_coef, pixel) - std::atan2(fits_[3].x_coef, pixel));
    // Twist is the right rail's angle along y minus the left one's, whereas the camber angle above
    // is left minus right along x. With pixel = 1000 and y slopes of 2 on the right and 1 on the
    // left, the twist is about 0.001 radian.
    const double twist = std::atan2(fits_[3].y_coef, pixel) - std::atan2(fits_[0].y_coef, pixel);
    set("D_TWIST_ANGLE", twist);
    if (needed("D_TWIST_HEIGHT")) {
      double length = nomL;
      if (length == 0) {
        windowInfo wl{}, wr{};
        if (int err = mt_find_data_window(L, nullptr, &wl)) return err;
        if (int err = mt_find_data_window(R, nullptr, &wr)) return err;
        // Without a nominal length the longer of the two rails' data windows counts, brought from
        // pixels to metres so that both cases go through the same conversion to counts.
        length = std::max(wl.height, wr.height) * res;
      }
      set("D_TWIST_HEIGHT", convert_units(height_, length * std::sin(twist), kMetres, kCounts));
    }
  }
  // (16)
  if (needed("D_FLATNESS") || needed("D_FLATNESS_HIGH_PT") || needed("D_FLATNESS_LOW_PT")) {
    windowInfo wl{}, wr{};
    if (int err = mt_find_data_window(L, nullptr, &wl)) return err;
    if (int err = mt_find_data_window(R, nullptr, &wr)) return err;
    // The low 16 bits hold one extent, and taking one off turns it into the highest coordinate:
    // 640 becomes 639.
    const int32_t e = int32_t(worldCoordExtent() & 0xFFFF) - 1;
    double hi = 0, lo = 0, flat = 0;
    if (int err = fi_corner_flatness(&pln_, &fits_[0], &wl, &fits_[3], &wr, e, &hi, &lo, &flat)) return err;
    set("D_FLATNESS_HIGH_PT", hi), set("D_FLATNESS_LOW_PT", lo), set("D_FLATNESS", flat);
  }
  // Refills a region's map from the levelled slider and trims its edge if asked. The map is
  // emptied first, so points outside the region stay no data. It reads the slider map, so it must
  // not be called once that map has been reused for display.
  auto take = [&](datamat* m, int16_t id, int32_t trim) -> int {
    mt_fill(m, kNoData);
    if (int err = mt_copy_region_data(slider, nullptr, regions, id, 2, m)) return err;
    if (trim > 0)
      if (int err = mt_trim_data(m, nullptr, trim)) return err;
    return 0;
  };
  // (17)
  datamat* cavity = &maps_[kCavity];
  // The depth result decides for the whole cavity: when it is not needed, the rms, tilts and point
  // count keep no value too.
  if (cavity->matrix && needed("D_CAVITY_DEPTH")) {
    if (int err = take(cavity, 2048, cavityTrim)) return err;
    if (cavityClip > 0)
      if (int err = mt_sigma_filter(cavity, 1, 0, cavityClip, 1)) return err;
    double mean = 0, rms = 0, x = 0, y = 0, n = 0;
    // The mean is measured from the levelled surface, so a cavity below it has a negative mean; a
    // mean of -500 counts is stored as a depth of 500.
    if (int err = mt_region_stats(cavity, nullptr, pixel, nullptr, &mean, &rms, &x, &y, &n)) return err;
    set("D_CAVITY_RMS", rms), set("D_CAVITY_TILTX", x), set("D_CAVITY_TILTY", y), set("D_CAVITY_POINTS", n);
    set("D_CAVITY_DEPTH", -mean);
  }
  // (18)
  if (C->matrix && needed("D_CENTER_ABS_HEIGHT")) {
    double mean = 0;
    // When the centre took part in the levelling, its height can't be read against that plane, so
    // a plane is fitted again to the two side rails alone. Otherwise the mean of the levelled
    // centre map is enough.
    if (includesCentre) {
      // One window around all three parts lets the same scratch map hold first the rails and then
      // the centre, in the coordinates the plane was fitted in.
      const windowInfo* parts[] = {&L->window, &R->window, &C->window};
      windowInfo w{};
      if (int err = wn_union_n(parts, 3, &w)) return err;
      datamat side;
      dm_init_data(&side);
      Freer freeSide{&side};
      side.window = w;
      if (int err = dm_alloc_data(&side)) return err;
      mt_fill(&side, kNoData);
      if (int err = mt_insert(L, &side)) return err;
      if (int err = mt_insert_valid(R, &side)) return err;
      surfInfo plane{};
      double rms = 0;
      if (int err = fi_fit_poly_surf(&side, nullptr, 1, &plane, &rms)) return err;
      // The rails are wiped after the fit; left in, they would count in the mean of the centre.
      mt_fill(&side, kNoData);
      if (int err = mt_insert(C, &side)) return err;
      if (int err = mt_subtract_fit(&side, &side.window, &plane, 0, 0)) return err;
      if (int err = mt_mean(&side, nullptr, &mean)) return err;
    } else if (int err = mt_mean(C, nullptr, &mean)) {
      return err;
    }
    set("D_CENTER_ABS_HEIGHT", mean);
  }
  // (19) (20)
  struct Part {
    Region map;
    int16_t id;
    // Points at the first of a rail's three fits, so that adding t selects the surface type: for
    // the right rail and type 2 that is fits_[3] + 1, the sphere. Etches leave it null and don't
    // read it.
    const surfInfo* rail;
    const char *height, *rms, *tx, *ty, *points, *stdev;
  };
  const Part pads[] = {
      {kLeftPad, 8194, &fits_[0], "D_LFT_PAD_HEIGHT", "D_LFT_PAD_RMS", "D_LFT_PAD_TILTX", "D_LFT_PAD_TILTY",
       "D_LFT_PAD_POINTS", "D_LFT_PAD_STDEV"},
      {kRightPad, 8208, &fits_[3], "D_RGT_PAD_HEIGHT", "D_RGT_PAD_RMS", "D_RGT_PAD_TILTX", "D_RGT_PAD_TILTY",
       "D_RGT_PAD_POINTS", "D_RGT_PAD_STDEV"},
      // The centre pad is measured against the right rail's surface.
      {kCentrePad, 8200, &fits_[3], "D_CTR_PAD_HEIGHT", "D_CTR_PAD_RMS", "D_CTR_PAD_TILTX", "D_CTR_PAD_TILTY",
       "D_CTR_PAD_POINTS", nullptr}};
  auto stats = [&](datamat* m, const Part& p) -> int {
    double mean = 0, rms = 0, x = 0, y = 0, n = 0;
    if (int err = mt_region_stats(m, nullptr, pixel, nullptr, &mean, &rms, &x, &y, &n)) return err;
    set(p.height, mean), set(p.rms, rms), set(p.tx, x), set(p.ty, y), set(p.points, n);
    return 0;
  };
  const bool padHeight = needed("D_PAD_HEIGHT");
  for (const Part& p : pads) {
    datamat* m = &maps_[p.map];
    const bool own = needed(p.height);
    if (!m->matrix || !(own || padHeight)) continue;
    if (int err = take(m, p.id, padTrim)) return err;
    if (int err = mt_clean_pad(m)) return err;
    // The pad filter is given the chosen surface type, where the cavity and etch filters pass 1.
    if (padClip > 0)
      if (int err = mt_sigma_filter(m, type, 0, padClip, 1)) return err;
    if (!own) continue;
    const surfInfo* fit = p.rail + t;
    if (int err = mt_subtract_fit(m, &m->window, fit, 0, 0)) return err;
    if (int err = stats(m, p)) return err;
    if (p.stdev) {
      if (int err = mt_part_means_stdev(m, &v)) return err;
      set(p.stdev, v);
    }
  }
  if (padHeight) {
    mt_fill(&work, kNoData);
    bool any = false;
    for (const Part& p : pads)
      if (maps_[p.map].matrix) {
        any = true;
        if (int err = mt_insert_valid(&maps_[p.map], &work)) return err;
      }
    // With no pad on the slider the combined results keep no value, and no statistics are run on
    // an empty map.
    if (any) {
      if (int err = mt_subtract_fit(&work, &work.window, whole[t], 0, 0)) return err;
      double mean = 0, x = 0, y = 0;
      if (int err = mt_region_stats(&work, nullptr, pixel, nullptr, &mean, nullptr, &x, &y, nullptr)) return err;
      set("D_PAD_HEIGHT", mean), set("D_PAD_TILTX", x), set("D_PAD_TILTY", y);
    }
  }
  // (21) (22)
  const Part etches[] = {
      {kLeftEtch, 4098, nullptr, "D_LFT_ETCH_HEIGHT", "D_LFT_ETCH_RMS", "D_LFT_ETCH_TILTX", "D_LFT_ETCH_TILTY",
       "D_LFT_ETCH_POINTS", nullptr},
      {kRightEtch, 4112, nullptr, "D_RGT_ETCH_HEIGHT", "D_RGT_ETCH_RMS", "D_RGT_ETCH_TILTX", "D_RGT_ETCH_TILTY",
       "D_RGT_ETCH_POINTS", nullptr},
      {kCentreEtch, 4104, nullptr, "D_CTR_ETCH_HEIGHT", "D_CTR_ETCH_RMS", "D_CTR_ETCH_TILTX", "D_CTR_ETCH_TILTY",
       "D_CTR_ETCH_POINTS", nullptr}};
  const bool etchHeight = needed("D_ETCH_HEIGHT");
  // Etches are measured straight from the levelled plane; no rail surface is taken off them as it
  // is for the pads.
  for (const Part& p : etches) {
    datamat* m = &maps_[p.map];
    const bool own = needed(p.height);
    if (!m->matrix || !(own || etchHeight)) continue;
    if (int err = take(m, p.id, etchTrim)) return err;
    if (etchClip > 0)
      if (int err = mt_sigma_filter(m, 1, 0, etchClip, 1)) return err;
    if (own)
      if (int err = stats(m, p)) return err;
  }
  if (etchHeight) {
    // The scratch map may still hold the merged pads, so it has to be emptied before the etches go
    // in.
    mt_fill(&work, kNoData);
    bool any = false;
    for (const Part& p : etches)
      if (maps_[p.map].matrix) {
        any = true;
        if (int err = mt_insert_valid(&maps_[p.map], &work)) return err;
      }
    if (any) {
      double mean = 0, x = 0, y = 0;
      if (int err = mt_region_stats(&work, nullptr, pixel, nullptr, &mean, nullptr, &x, &y, nullptr)) return err;
      set("D_ETCH_HEIGHT", mean), set("D_ETCH_TILTX", x), set("D_ETCH_TILTY", y);
    }
  }
  // (23) the displayed regions.
  static const std::vector<std::vector<Region>> kShown = {
      {kLeftAbs, kRightAbs, kCentreAbs, kCavity, kLeftPad, kRightPad, kCentrePad, kLeftEtch, kRightEtch, kCentreEtch},
      {kLeftAbs, kRightAbs, kCentreAbs},
      {kLeftAbs},
      {kRightAbs},
      {kCentreAbs},
      {kLeftAbs, kRightAbs, kCentreAbs, kLeftPad, kRightPad, kCentrePad},
      {kCavity},
      {kLeftEtch, kRightEtch, kCentreEtch},
      {kLeftEtch},
      {kRightEtch},
      {kCentreEtch},
      {kLeftPad, kRightPad, kCentrePad},
      {kLeftPad},
      {kRightPad},
      {kCentrePad}};
  // The slider map now becomes the displayed map and its levelled heights are lost, so every step
  // that copies from it has to stand above this line.
  mt_fill(slider, kNoData);
  bool first = true;
  // The rows follow the keys of the show choice, 0 to 14. A new choice needs a row here and a
  // wider clamp, or it would show the last row.
  for (Region r : kShown[size_t(std::clamp(show, 0, 14))]) {
    if (!maps_[r].matrix) continue;
    // The first region goes in as a whole; later ones add just their valid points, so the no-data
    // border of one box can't erase a neighbour it overlaps.
    if (int err = first ? mt_insert(&maps_[r], slider) : mt_insert_valid(&maps_[r], slider)) return err;
    first = false;
  }
  // A shown map without data keeps no peak/valley of an earlier slider.
  if (mt_shrink_to_data(slider) != 0 || pv_peakval(slider, nullptr, peakvalInfoPtr()) != 0) {
    *peakvalInfoPtr() = peakvalInfo{};
    peakvalInfoPtr()->pv = peakvalInfoPtr()->peak = peakvalInfoPtr()->valley = kNoData;
    peakvalInfoPtr()->mean = kNoValue;
  }
  // (24)
  if (indexAttr_) static_cast<NumPC*>(indexAttr_)->number(index);
  // (25)
  if (rt::Object* scan = rt::ask_obj(model, rt::sel<"scanLengthAC">); scan && rt::ask_int(scan, rt::sel<"dataValid">, 0)) {
    // Half the scan length less the plane's offset, both in microns: a 20 micron scan with an
    // offset of 3 gives 7. Without a valid scan length the result keeps no value.
    const double microns = scan->perform(rt::sel<"numberInUnits:">, kMicrons).dbl();
    set("D_FOCUS_ERROR", microns / 2 - convert_units(height_, pln_.offset, kCounts, kMicrons));
  }
  // (26)
  setDataValid(1);
  // Reached by a complete run alone; one that stopped earlier leaves the stale mark as it was.
  setDataStale(0);
  return 0;
}
