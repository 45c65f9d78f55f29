/*
 * Finds copies of a region model's template in a height or intensity map and cuts the regions of a
 * found slider out of the measured data. process clears the validity flags and runs search, which
 * gets its inputs from the data source and the model, matches the template and fills sliders_;
 * extractSlider then works from that list and from the borrowed map pointers search left behind.
 * Both share turned_, the region map at the last angle used, and ids_, the region codes to cut. A
 * map of the found sliders is built only when the plot cell is marked as needing data, which
 * requestFoundSlidersMat does.
 */
#include "cells/slider/slider_find.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/kernels/template_match.h"
#include "analysis/region_lists.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/result_groups.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/slider/slider_cell_params.h"

TS_CLASS(MHSliderFindDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(), TS_FACTORY("masterModel:", make),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("requestFoundSlidersMat", requestFoundSlidersMat),
         TS_OP("extractSlider:heightMat:intensMat:regionMap:regionList:foundSlider:", extractSliderRecords),
         TS_OP("sliderAnalysisMode", sliderAnalysisMode), TS_OP("rotationMode", rotationMode),
         TS_OP("rotAngMax", rotAngMax), TS_OP("rotAngRes", rotAngRes), TS_OP("corrThreshold", corrThreshold),
         TS_OP("initialSampling", initialSampling), TS_OP("finalSampling", finalSampling),
         TS_OP("foundSlidersMatPtr", foundSlidersMatPtr), TS_OP("foundSlidersMatPvInfoPtr", foundSlidersMatPvInfoPtr),
         TS_OP("foundSlidersMatPvDC", foundSlidersMatPvDC), TS_OP("foundSlidersMatValid", foundSlidersMatValid),
         TS_OP("foundSlidersList", foundSlidersList), TS_OP("foundSlidersCount", foundSlidersCount));

namespace {

constexpr int32_t kPixelUnits = 101, kCountUnits = 102;
// Marks turned_ or extractList_ as holding no angle; the search angle is limited to 180, so a
// searched angle does not equal it.
constexpr double kNoAngle = 999;

enum Param { kMode, kModelData, kInitial, kFinal, kRotation, kSearchAngle, kThreshold, kMaxSliders, kSpacing };

const SelPC::Entries kSampling = {{1, "  1 "}, {2, "  2 "}, {4, "  4 "}, {8, "  8 "}, {16, " 16 "}};
const SelPC::Entries kFindModes = {{1, "Selected Slider"}, {2, "Single Slider"}, {3, "Multiple Sliders"}};
const SelPC::Entries kData = {{1, "Height"}, {2, "Intensity"}};
// search opens an angle range for key 2 alone; with 0 or 1 it matches at angle 0.
const SelPC::Entries kRotations = {{0, "Off"}, {1, "Bar"}, {2, "Slider"}};


// Half away from zero.
int32_t round_half_away(double v) { return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace

// The matrices are initialised here because later code frees or resizes them without asking
// whether they were ever filled.
MHSliderFindDC::MHSliderFindDC() {
  dm_init_data(&turned_);
  dm_init_data(&found_);
  dm_init_short(&placed_);
}
MHSliderFindDC::MHSliderFindDC(rt::ArchiveInit a) : DataSet(a) {
  dm_init_data(&turned_);
  dm_init_data(&found_);
  dm_init_short(&placed_);
}

// Builds a cell ready to run: parameters, read-only attributes for the values of the last run,
// then two child cells that show the found map. Answers nil when the base class makes no cell.
// Attributes are later looked up by their ident strings, so search and terminate depend on the
// spellings used here.
MHSliderFindDC* MHSliderFindDC::make(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<MHSliderFindDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_SLIDER_FIND");
  c->dataSelector(rt::sel<"datamatPtr">);
  c->lateral_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  c->linear_ = model_converter(model, rt::sel<"linearUnitsConverter">);
  c->height_ = model_converter(model, rt::sel<"heightUnitsConverter">);
  c->angle_ = model_converter(model, rt::sel<"angleUnitsConverter">);

  auto sel = [&](const char* ident, const char* label, const SelPC::Entries& e, int32_t key) {
    SelPC* s = SelPC::withEntries(ident, label, e);
    s->selectionKey(key);
    return s;
  };
  auto number = [&](const char* ident, const char* label, int32_t units, rt::Object* cvtr) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, units, cvtr);
    n->identSTR(ident)->labelSTR(label);
    return n;
  };
  c->params_[kMode] = sel("P_ANALYSIS_MODE", "Analysis Mode:", kFindModes, 3);
  SelPC* data = sel("P_MODEL_DATA", "Model Data:", kData, 1);
  data->dropDownMenu(0);
  c->params_[kModelData] = data;
  c->params_[kInitial] = sel("P_INITIAL_SAMPLING", "Initial Sampling:", kSampling, 16);
  c->params_[kFinal] = sel("P_FINAL_SAMPLING", "Final Sampling:", kSampling, 2);
  c->params_[kRotation] = sel("P_ROTATION", "Rotation:", kRotations, 0);
  // 0 (no rotation search) is set before the limits: entries must lie in 5 .. 180.
  NumPC* angle = number("P_SEARCH_ANGLE", "Search angle:", kDegrees, c->angle_);
  angle->number(0);
  angle->minNumber(5);
  angle->maxNumber(180);
  c->params_[kSearchAngle] = angle;
  NumPC* thr = number("P_CORRELATION_THRESHOLD", "Correlation Threshold:", 0, nullptr);
  thr->minNumber(0);
  thr->maxNumber(1);
  thr->number(0.5);
  thr->defaultWidth(5);
  thr->defaultPrec(2);
  c->params_[kThreshold] = thr;
  NumPC* most = number("P_MAX_N_SLIDERS", "Max N Sliders:", 0, nullptr);
  most->minNumber(1);
  most->maxNumber(50);
  most->number(1);
  most->defaultWidth(4);
  most->defaultPrec(0);
  c->params_[kMaxSliders] = most;
  NumPC* spacing = number("P_SLIDER_SPACING", "Slider Spacing:", kMillimetres, c->linear_);
  spacing->minNumber(0);
  spacing->maxNumber(20);
  spacing->number(1);
  spacing->defaultWidth(6);
  spacing->defaultPrec(2);
  c->params_[kSpacing] = spacing;
  // As a dependent the cell gets a parameter's changed notice in updateBecause, which marks the
  // data stale; terminate undoes the registration.
  for (ParamCell* p : c->params_) {
    c->addParam(p);
    p->rt::Object::addDependent(c);
  }

  auto attr = [&](ParamCell* p) {
    p->readOnly(1);
    c->addAttrib(p);
    return p;
  };
  attr(sel("A_ANALYSIS_MODE", "Analysis Mode:", kFindModes, 3));
  attr(sel("A_MODEL_DATA", "Model Data:", kData, 1));
  attr(sel("A_INITIAL_SAMPLING", "Initial Sampling:", kSampling, 16));
  attr(sel("A_FINAL_SAMPLING", "Final Sampling:", kSampling, 2));
  attr(sel("A_ROTATION", "Rotation:", kRotations, 0));
  NumPC* athr = number("A_CORRELATION_THRESHOLD", "Correlation Threshold:", 0, nullptr);
  athr->defaultWidth(5);
  athr->defaultPrec(2);
  attr(athr);
  NumPC* aspacing = number("A_SLIDER_SPACING", "Slider Spacing:", kMillimetres, c->linear_);
  aspacing->defaultWidth(6);
  aspacing->defaultPrec(2);
  attr(aspacing);
  NumPC* count = number("A_SLIDERS_FOUND", "Sliders Found:", 0, nullptr);
  count->defaultWidth(4);
  count->defaultPrec(0);
  attr(count)->rt::Object::addDependent(c);

  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixelUnits, c->lateral_, kCountUnits, c->height_);
  pv->identSTR("D_FOUND_SLIDERS_MAT_PV")->labelSTR("Found Sliders Peak/Valley");
  pv->dataValidSelector(rt::sel<"foundSlidersMatValid">);
  pv->dataRequestSelector(rt::sel<"requestFoundSlidersMat">);
  pv->dataSelector(rt::sel<"foundSlidersMatPvInfoPtr">);
  c->addChild(pv);
  c->pvCell_ = pv;
  FcPlotDC* plot = FcPlotDC::masterModelUnits(nullptr, model, kPixelUnits, c->lateral_, kCountUnits, c->height_);
  plot->identSTR("D_FOUND_SLIDERS_FILLED_PLOT")->labelSTR("Found Sliders Filled Plot");
  plot->dataSelector(rt::sel<"foundSlidersMatPtr">);
  plot->dataValidSelector(rt::sel<"foundSlidersMatValid">);
  plot->dataRequestSelector(rt::sel<"requestFoundSlidersMat">);
  plot->peakvalDCSelector(rt::sel<"foundSlidersMatPvDC">);
  plot->worldCoordExtentSelector(rt::sel<"worldCoordExtent">);
  c->addChild(plot);
  c->plotCell_ = plot;
  return c;
}

const rt::Class* MHSliderFindDC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t MHSliderFindDC::worldCoordExtent() const { return camera_extent(masterModel()); }

ParamCell* MHSliderFindDC::param(const char* ident) const {
  for (ParamCell* p : params_)
    if (p && std::strcmp(p->identSTR(), ident) == 0) return p;
  return nullptr;
}
ParamCell* MHSliderFindDC::attrib(const char* ident) const {
  if (rt::OrdCltn* list = attributes())
    for (uint32_t k = 0; k < list->size(); ++k) {
      auto* p = static_cast<ParamCell*>(list->at(int(k)));
      if (std::strcmp(p->identSTR(), ident) == 0) return p;
    }
  return nullptr;
}

int32_t MHSliderFindDC::sliderAnalysisMode() const { return slider_key(params_[kMode]); }
int32_t MHSliderFindDC::rotationMode() const { return slider_key(params_[kRotation]); }
double MHSliderFindDC::corrThreshold() const { return slider_number(params_[kThreshold]); }
int32_t MHSliderFindDC::initialSampling() const { return slider_key(params_[kInitial]); }
int32_t MHSliderFindDC::finalSampling() const { return slider_key(params_[kFinal]); }

// Posts the message and drops the borrowed maps, so extractSlider answers 614 until a search has
// set them again. Setting userAbortFlag also makes a later search stop silently while the flag is
// still 1.
void MHSliderFindDC::fail(int32_t message) {
  if (rt::Object* model = masterModel()) model->perform(rt::sel<"errorNum:">, message);
  heights_ = rawIntens_ = modelIds_ = nullptr;
  userAbortFlag = 1;
}

// Marks the plot cell as needing data before process runs, since search reads that mark to decide
// whether to build found_. A map that is still valid is kept without a new search.
MHSliderFindDC* MHSliderFindDC::requestFoundSlidersMat() {
  if (foundValid_) return this;
  if (auto* plot = static_cast<DataCell*>(plotCell_)) plot->dataNeeded(1);
  process();
  return this;
}

// The rotated region matrix shows the model's turned by the angle (nearest neighbour: ids are
// labels, never mixed); an unchanged angle keeps it.
int MHSliderFindDC::turnRegions(double angle) {
  if (angle == turnedAngle_ && turned_.matrix) return 0;
  dm_free_data(&turned_);
  // Angle 0 still takes a copy, because callers move the window origin of turned_, and modelIds_
  // belongs to the region model.
  int err = angle != 0 ? mt_rotate_about_center(modelIds_, &turned_, angle) : dm_clone(modelIds_, &turned_);
  if (err) {
    // The old map is already gone, so the angle is voided and the next call tries again.
    turnedAngle_ = kNoAngle;
    return err;
  }
  if (angle != 0) ++rotations_;
  turnedAngle_ = angle;
  return 0;
}

DataCell* MHSliderFindDC::process() {
  // Cleared first, so that an early return from search leaves both results invalid; search sets
  // them again near its end.
  setDataValid(0);
  foundValid_ = 0;
  rt::Object* model = masterModel();
  if (int32_t message = search(model)) {
    if (message > 0) fail(message);
    return this;
  }
  return this;
}

// 0 on success, -1 for a silent stop, else the message number.
int32_t MHSliderFindDC::search(rt::Object* model) {
  // (2) the source's height data.
  rt::Object* source = dataSource();
  if (!source) return -1;
  const rt::Sel request = dataRequestSelector() ? dataRequestSelector() : rt::Sel(rt::sel<"requestData">);
  const rt::Sel valid = dataValidSelector() ? dataValidSelector() : rt::Sel(rt::sel<"dataValid">);
  if (source->respondsTo(request)) source->perform(request);
  if (!source->respondsTo(valid) || source->perform(valid).integer() == 0) return -1;
  // The map stays the source's; the pointer is kept because extractSlider cuts from the same map
  // after the search.
  heights_ = static_cast<const datamat*>(source->perform(dataSelector()).ptr());
  if (!heights_ || !heights_->matrix) return -1;
  // (3) (4) the raw intensity and the analysis.
  rawIntens_ = nullptr;
  // Raw intensity is optional here: its absence stops the search only if the template is an
  // intensity one, and extractSlider only if intensity is asked for.
  if (rt::Object* raw = rt::ask_obj(model, rt::sel<"rawIntensMatDC">)) {
    if (raw->respondsTo(rt::sel<"requestData">)) raw->perform(rt::sel<"requestData">);
    if (rt::ask_int(raw, rt::sel<"dataValid">, 0))
      rawIntens_ = static_cast<const datamat*>(raw->perform(rt::sel<"datamatPtr">).ptr());
  }
  rt::Object* analysis = rt::ask_obj(model, rt::sel<"MHSliderAllDC">);
  // (5) (6) the region model.
  if (!regionModel_) {
    regionModel_ = rt::ask_obj(model, rt::sel<"regionModelDC">);
    if (regionModel_) regionModel_->addDependent(this);
  }
  if (regionModel_ && regionModel_->respondsTo(rt::sel<"requestData">)) regionModel_->perform(rt::sel<"requestData">);
  // Tested after the requests, so an abort raised while they ran ends the pass without a message.
  if (userAbortFlag == 1) return -1;
  if (!regionModel_ || !rt::ask_int(regionModel_, rt::sel<"dataValid">, 0)) return 810;
  // (7) the template.
  const int32_t modelData = slider_key(params_[kModelData]);
  const datamat* tmpl = nullptr;
  if (modelData == 2) {
    if (!rt::ask_int(regionModel_, rt::sel<"intensMatValid">, 0)) return 738;
    if (!rawIntens_) return 611;
    tmpl = static_cast<const datamat*>(regionModel_->perform(rt::sel<"intensMatPtr">).ptr());
  } else {
    tmpl = static_cast<const datamat*>(regionModel_->perform(rt::sel<"heightMatPtr">).ptr());
  }
  modelIds_ = static_cast<const datamat*>(regionModel_->perform(rt::sel<"regionMatPtr">).ptr());
  modelList_ = static_cast<const regionList*>(regionModel_->perform(rt::sel<"regionListPtr">).ptr());
  if (!tmpl || !tmpl->matrix || !modelIds_ || !modelIds_->matrix || !modelList_) return 614;
  // (8)
  const double modelRes = rt::ask_double(regionModel_, rt::sel<"lateralRes">, 0);
  if (std::fabs(model_lateral_res(model) - modelRes) > 1e-8) return 735;
  // (9) (10)
  const int32_t mode = sliderAnalysisMode();
  const int32_t initial = initialSampling(), final = finalSampling();
  const double threshold = corrThreshold();
  const int32_t rotation = rotationMode();
  const double searchAngle = slider_number(params_[kSearchAngle]);
  int32_t wanted = int32_t(slider_number(params_[kMaxSliders]));
  // Where the measurement's pre-connect extraction placed the slider, when it did: that slider
  // is the one found, and the only one.
  const auto* acq = static_cast<const acqParms*>(
      model && model->respondsTo(rt::sel<"acqParmsPtr">) ? model->perform(rt::sel<"acqParmsPtr">).ptr() : nullptr);
  const bool located = acq && acq->valid && (acq->connect_option == 4 || acq->connect_option == 5) &&
                       acq->slider_found;
  // Single Slider mode overrides Max N Sliders and points the analysis cell at slider 1. In the
  // other modes the entered count holds, and a slider already placed by the measurement is refused
  // with 1067.
  if (mode == 2) {
    wanted = 1;
    if (analysis && analysis->respondsTo(rt::sel<"sliderIndex:">)) analysis->perform(rt::sel<"sliderIndex:">, 1);
  } else if (located) {
    return 1067;
  }
  if (wanted < 1) wanted = 1;
  // (11)
  if (sliders_.capacity != wanted || !sliders_.items) {
    // The array is reallocated only when the wanted count changes or none exists; on failure the
    // capacity falls to 0, so the next pass allocates again.
    if (sliders_.items) dm_free(sliders_.items);
    sliders_.items = static_cast<foundSliderInfo*>(dm_alloc(sizeof(foundSliderInfo) * size_t(wanted)));
    if (!sliders_.items) {
      sliders_.capacity = sliders_.count = 0;
      return errorNumToMessage(ERR_NO_MEM);
    }
    sliders_.capacity = wanted;
  }
  std::memset(sliders_.items, 0, sizeof(foundSliderInfo) * size_t(wanted));
  sliders_.count = 0;
  // (12)
  const double mm = slider_number(params_[kSpacing]);
  // The spacing field is limited to 0 to 20, so adding 0.5 and truncating rounds to the nearest
  // pixel: 12.6 becomes 13.
  const int32_t spacing = int32_t(convert_units(lateral_, mm, kMillimetres, kPixelUnits) + 0.5);
  // (13) (14)
  if (modelIds_->window.x != 0 || modelIds_->window.y != 0) {
    // Placement below sets the map's origin and then puts it back to (0,0), which restores it only
    // if it started there.
    tb_printf("%s %s: model region mat window origin should be (0,0)\n", isA()->name(), "process");
    return 614;
  }
  // A cached map is known only by its angle, which does not tell whether the region model has
  // changed, so the search starts with the caches emptied.
  dm_free_data(&turned_);
  turnedAngle_ = kNoAngle;
  region_list_empty(&extractList_);
  extractAngle_ = kNoAngle;
  offsetX_ = offsetY_ = 0;
  // (15)
  const double lowest = rotation == 2 ? -searchAngle : 0, highest = rotation == 2 ? searchAngle : 0;
  // Rotation key 2 with a search angle of 5 gives -5 to 5 in steps of 0.1; another key gives the
  // single angle 0.
  const double step = rotation == 2 ? 0.1 : 0;
  // (16) the image, padded when the template is up to 4 pixels larger.
  const datamat* image = modelData == 2 ? rawIntens_ : heights_;
  const int32_t w = tmpl->window.width, h = tmpl->window.height;
  datamat padded;
  dm_init_data(&padded);
  // Frees the padded copy on every return path, and not before the function ends, because image
  // may point to it.
  struct Freer {
    datamat* m;
    ~Freer() { dm_free_data(m); }
  } freePadded{&padded};
  if (!located && (image->window.width < w || image->window.height < h)) {
    // Two pixels are added on each side. For a template 100 wide, an image of 97 grows to 101 and
    // is accepted, while one of 95 is below 96 and is refused with 736.
    if (image->window.width < w - 4 || image->window.height < h - 4) return 736;
    padded.window = {int16_t(image->window.x - 2), int16_t(image->window.y - 2), int16_t(image->window.width + 4),
                     int16_t(image->window.height + 4)};
    if (int err = dm_alloc_data(&padded)) return errorNumToMessage(err);
    mt_fill(&padded, kNoData);
    if (int err = mt_insert(image, &padded)) return errorNumToMessage(err);
    image = &padded;
  }
  windowInfo single = image->window;
  if (modelData == 2 && !located) {
    const int32_t m = static_cast<const datamat*>(regionModel_->perform(rt::sel<"heightMatPtr">).ptr())->window.width;
    // The intensity search keeps to the height window widened by m/2 on each side: x 100, width
    // 400 and m 60 give x 70, width 460. What lies outside the image is then cut off. Only a
    // search for one slider uses this window.
    const windowInfo grown{int16_t(heights_->window.x - m / 2), int16_t(heights_->window.y - m / 2),
                           int16_t(heights_->window.width + m), int16_t(heights_->window.height + m)};
    if (int err = wn_intersect(&grown, &image->window, &single)) return errorNumToMessage(err);
  }
  // (17)
  const bool buildMap = plotCell_ && static_cast<DataCell*>(plotCell_)->dataNeeded() != 0;
  if (buildMap) {
    if (int err = dm_resize_data(&found_, &heights_->window, 0)) return errorNumToMessage(err);
    mt_fill(&found_, kNoData);
    if (ids_) dm_free(ids_);
    idCount_ = modelList_->count;
    ids_ = static_cast<int32_t*>(dm_alloc(sizeof(int32_t) * size_t(idCount_ > 0 ? idCount_ : 1)));
    if (!ids_) return 809;
    for (int32_t k = 0; k < idCount_; ++k) ids_[k] = modelList_->items[k].region;
  }
  // (18)
  for (int32_t j = 0; j < wanted; ++j) {
    // One slider is sought in the whole window at once; several are sought from left to right in
    // strips of the image's full height.
    windowInfo win = single;
    if (wanted > 1) {
      win = image->window;
      if (j == 0) {
        win.width = int16_t(w + w / 2);
      } else {
        const foundSliderInfo& prev = sliders_.items[j - 1];
        // prev.x is a centre and spacing runs from centre to centre. With w 100, prev.x 200 and
        // spacing 120 the next slider is expected from 270 to 370, and the strip runs from 260 to
        // 380, a tenth of a template spare on each side.
        win.x = int16_t(int32_t(prev.x + spacing - w / 2 - w / 10));
        win.width = int16_t(w + w / 5);
      }
    }
    foundSliderInfo f{};
    bool found = false;
    if (located) {
      f.corr = acq->slider_corr;
      f.x = acq->slider_loc_x;
      f.y = acq->slider_loc_y;
      f.angle = acq->slider_rot_ang;
      found = true;
    }
    for (; !found;) {
      // An error from the matcher ends the hunt for this slider without failing the pass; sliders
      // found earlier are kept.
      if (mt_match_template(image, &win, tmpl, lowest, highest, step, initial, final, 1, &f.corr, &f.x, &f.y,
                            &f.angle))
        break;
      if (f.corr >= threshold) {
        found = true;
        break;
      }
      if (wanted == 1) break;
      // A later slider's strip is a fifth wider than the template and also moves by a fifth, so
      // successive strips leave no gap in the places where a template-wide slider lies whole
      // inside one.
      win.x = int16_t(win.x + w / 5);
    }
    if (!found) break;
    // A spacing too small to leave the previous slider finds it again: the bar holds no more.
    if (j > 0 && std::fabs(f.x - sliders_.items[j - 1].x) < w / 2.0) break;
    sliders_.items[sliders_.count++] = f;
    if (buildMap) {
      int err = turnRegions(rotation == 2 ? f.angle : 0);
      if (!err) {
        // The match gives the centre, the window needs its corner: f.x 200.4 and width 101 give
        // 200.4 - 50 = 150.4, so x is 150.
        turned_.window.x = int16_t(round_half_away(f.x - turned_.window.width / 2));
        turned_.window.y = int16_t(round_half_away(f.y - turned_.window.height / 2));
        datamat part;
        dm_init_data(&part);
        err = mt_extract_regions(heights_, &turned_, ids_, idCount_, &part);
        // The origin is restored even after an error, because turnRegions may keep this same map
        // for the next slider.
        turned_.window.x = turned_.window.y = 0;
        if (!err) err = mt_insert_valid(&part, &found_);
        dm_free_data(&part);
      }
      if (err) return errorNumToMessage(err);
    }
  }
  // (19)
  if (sliders_.count == 0) return 829;
  // foundValid_ is set only once the peak and valley figures exist, since the map and those
  // figures share the one flag.
  if (buildMap) {
    if (int err = pv_peakval(&found_, nullptr, &foundPv_)) return errorNumToMessage(err);
    foundValid_ = 1;
  }
  // The attributes record the values this run used, so they keep describing the result after a
  // parameter is edited. The casts rely on the types given in make.
  static_cast<SelPC*>(attrib("A_ANALYSIS_MODE"))->selectionKey(mode);
  static_cast<NumPC*>(attrib("A_CORRELATION_THRESHOLD"))->number(threshold);
  static_cast<SelPC*>(attrib("A_FINAL_SAMPLING"))->selectionKey(final);
  static_cast<SelPC*>(attrib("A_INITIAL_SAMPLING"))->selectionKey(initial);
  static_cast<SelPC*>(attrib("A_MODEL_DATA"))->selectionKey(modelData);
  static_cast<SelPC*>(attrib("A_ROTATION"))->selectionKey(rotation);
  static_cast<NumPC*>(attrib("A_SLIDER_SPACING"))->number(mm);
  static_cast<NumPC*>(attrib("A_SLIDERS_FOUND"))->number(sliders_.count);
  setDataValid(1);
  setDataStale(0);
  return 0;
}

// Cuts slider index, counted from 0, out of the height map and, if wanted, the raw intensity.
// height and intens must be initialised beforehand, as their old contents are freed. regionMap and
// regions receive pointers to this cell's own placed_ and extractList_, which a later call may
// move or rebuild. Answers 0 or a message number.
int32_t MHSliderFindDC::extractSlider(int32_t index, datamat* height, datamat* intens, shortmat** regionMap,
                                      regionList** regions, foundSliderInfo* found) {
  // (1)
  if (!dataValid() || !heights_ || !modelIds_ || !modelList_) return 614;
  if (!height || index < 0) return 614;
  if (intens && !rawIntens_) return 611;
  if (index >= sliders_.count) return 664;
  const foundSliderInfo s = sliders_.items[index];
  // (2)
  if (found) *found = s;
  // (3)
  const double a = s.angle;
  if (int err = turnRegions(a)) return errorNumToMessage(err);
  // (4)
  if (!extractList_.items || extractAngle_ != a) {
    // The list, the codes and the short map depend on the angle and not on the position, so
    // successive sliders at the same angle reuse them.
    region_list_empty(&extractList_);
    int err = 0;
    // Turning changes the extents of the regions, so the list is derived anew from the turned map,
    // by way of a scratch copy. At angle 0 the model's list still fits, but is copied because its
    // extents get shifted below.
    if (a != 0) {
      datamat copy;
      dm_init_data(&copy);
      err = dm_clone(&turned_, &copy);
      if (!err) err = region_map_to_list(&copy, &extractList_, 1);
      dm_free_data(&copy);
    } else {
      err = region_list_copy(modelList_, &extractList_);
      if (err == ERR_NO_MEM) return 809;
    }
    if (err) return errorNumToMessage(err);
    extractAngle_ = a;
    offsetX_ = offsetY_ = 0;
    if (ids_) dm_free(ids_);
    idCount_ = extractList_.count;
    ids_ = static_cast<int32_t*>(dm_alloc(sizeof(int32_t) * size_t(idCount_ > 0 ? idCount_ : 1)));
    if (!ids_) return 809;
    for (int32_t k = 0; k < idCount_; ++k) ids_[k] = extractList_.items[k].region;
    if (int e = dm_resize_short(&placed_, &turned_.window, 0)) return errorNumToMessage(e);
    const size_t n = size_t(turned_.window.width) * size_t(turned_.window.height);
    for (size_t k = 0; k < n; ++k)
      placed_.matrix[k] = turned_.matrix[k] < kNoDataMin ? int16_t(turned_.matrix[k]) : int16_t(kNoRegion);
  }
  // (5)
  const int32_t px = round_half_away(s.x - turned_.window.width / 2);
  const int32_t py = round_half_away(s.y - turned_.window.height / 2);
  turned_.window.x = int16_t(px);
  turned_.window.y = int16_t(py);
  dm_free_data(height);
  int err = mt_extract_regions(heights_, &turned_, ids_, idCount_, height);
  if (!err && intens) {
    dm_free_data(intens);
    err = mt_extract_regions(rawIntens_, &turned_, ids_, idCount_, intens);
  }
  // Put back before the error test, so that a failed cut does not leave the shared map displaced.
  turned_.window.x = turned_.window.y = 0;
  if (err) return errorNumToMessage(err);
  // (6)
  placed_.window.x = int16_t(px);
  placed_.window.y = int16_t(py);
  if (regionMap) *regionMap = &placed_;
  if (regions) {
    // The extents already carry the shift of the last call that asked for them, so only the
    // difference is added: going from offset 150 to 270 adds 120, and an xmin of 160 becomes 280.
    // A repeat at the same place adds nothing.
    if (px != offsetX_ || py != offsetY_) {
      const int32_t dx = px - offsetX_, dy = py - offsetY_;
      for (int32_t k = 0; k < extractList_.count; ++k) {
        regionInfo& r = extractList_.items[k];
        r.xmin = int16_t(r.xmin + dx), r.xmax = int16_t(r.xmax + dx);
        r.ymin = int16_t(r.ymin + dy), r.ymax = int16_t(r.ymax + dy);
      }
      offsetX_ = px;
      offsetY_ = py;
    }
    *regions = &extractList_;
  }
  return 0;
}

void MHSliderFindDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  // A null sender does not count as ours, even when regionModel_ is null as well.
  bool ours = sender && sender == regionModel_;
  for (ParamCell* p : params_) ours = ours || (sender && sender == p);
  if (!ours) return;
  // The results stay valid and usable; they are only marked as out of date.
  if (aspect == rt::sel<"changed">) setDataStale(1);
  if (aspect == rt::sel<"free"> && sender == regionModel_) regionModel_ = nullptr;
}

DataCell* MHSliderFindDC::reset(int32_t flags) {
  // Without this, requestFoundSlidersMat would keep the old map instead of searching again.
  foundValid_ = 0;
  return DataSet::reset(flags);
}

// Frees what the cell owns and voids the angles and pointers, so it can run again when terminate
// follows clear. The maps borrowed from the source and the region model are not freed.
void MHSliderFindDC::releaseAll() {
  if (sliders_.items) dm_free(sliders_.items);
  sliders_ = {};
  dm_free_data(&turned_);
  turnedAngle_ = kNoAngle;
  dm_free_short(&placed_);
  dm_free_data(&found_);
  foundValid_ = 0;
  region_list_empty(&extractList_);
  extractAngle_ = kNoAngle;
  if (ids_) dm_free(ids_);
  ids_ = nullptr;
  idCount_ = 0;
}

DataCell* MHSliderFindDC::clear() {
  DataSet::clear();
  releaseAll();
  return this;
}

void MHSliderFindDC::terminate() {
  // Dependencies go first, while the attribute list is still there for attrib to search; the base
  // class ends last.
  for (ParamCell* p : params_)
    if (p) p->rt::Object::removeDependent(this);
  if (ParamCell* count = attrib("A_SLIDERS_FOUND")) count->rt::Object::removeDependent(this);
  if (regionModel_) regionModel_->removeDependent(this);
  regionModel_ = nullptr;
  releaseAll();
  DataSet::terminate();
}
