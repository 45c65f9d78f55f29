/*
 * Computes the figure numbers of the ISO 10110-5 notation from a masked copy of the source map and
 * writes them as the text "3/A(B/C)". The parameter cells supply radii, wavelength, diameter and
 * the selection of numbers, and a change in one of them marks the map stale. Processing strips
 * fitted surfaces from the cell's own map step by step, so each number depends on what has been
 * removed before it. A second work map holds generated surfaces and differences, and it is
 * overwritten by each step that uses it. After a full run the inputs used are recorded in
 * read-only attributes.
 */
#include "cells/figure/iso_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/fits/zernike_surface.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "results/numeric/map_results.h"
#include "results/numeric/str_dc.h"
#include "runtime/class_def.h"
#include "views/params/iso_sel_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"


// The result cells made in createResults reach their numbers through these operation names, so a
// renamed operation must be renamed there too. The six numbers are listed as fields; the work map
// is not.
TS_CLASS(IsoMatDC, MatDC, TS_MATDC_DESC "dddddd", rt::Archivable::yes,
         TS_FIELDS(sag_, irr_, rsi_, rmsT_, rmsI_, rmsA_), TS_FACTORY("masterModel:", make),
         TS_OP("createResults", createResults), TS_OP("createParams", createParams),
         TS_OP("createAttribs", createAttribs), TS_OP("configClass", configClass), TS_OP("sagValid", sagValid),
         TS_OP("irregValid", irregValid), TS_OP("rsiValid", rsiValid), TS_OP("rmsTValid", rmsTValid),
         TS_OP("rmsIValid", rmsIValid), TS_OP("rmsAValid", rmsAValid), TS_OP("sagPtr", sagPtr),
         TS_OP("irrPtr", irrPtr), TS_OP("rsiPtr", rsiPtr), TS_OP("rmsTPtr", rmsTPtr), TS_OP("rmsIPtr", rmsIPtr),
         TS_OP("rmsAPtr", rmsAPtr), TS_OP("isoStr", isoStr), TS_OP("rsltsToIsoStr", rsltsToIsoStr),
         TS_OP("workMapPtr", workMapPtr));

namespace {

constexpr int32_t kEmptyDefaultMask = 364, kNoPointsInDefaultMask = 838,
                  kNoPartDiameter = 877;
// The range from -2^26 to 2^26 - 1, passed as the limits to the subtractions of fits and maps
// below.
constexpr int32_t kIsoLow = -67108864, kIsoHigh = 67108863;
// The rotationally symmetric Zernike terms of third, fifth, seventh and ninth order.
constexpr int kSymmetricTerms[] = {8, 15, 24, 35};
// Counted from 0, so a surface that includes this term needs at least four terms.
constexpr int kPowerTerm = 3;

// The parameters this cell listens to. The idents must match the cells made in createParams,
// because updateBecause and terminate find them by these names.
constexpr const char* kParamIdents[] = {"P_RAD_N", "P_RAD_M", "P_WAVE", "P_PART_DIAM", "P_ISO"};

// One row describes a length cell; the value is in metres and the decimals are for display only.
struct IsoNumber {
  const char* label;
  const char* ident;
  double value;
  int32_t decimals;
};
// 546.07 nm written in metres, the internal unit of the length cells.
constexpr double kTestWavelength = 546.07 / 1e9;
constexpr IsoNumber kParams[] = {{"Radius  (nominal): ", "P_RAD_N", 0, 2},
                              {"Radius (measured): ", "P_RAD_M", 0, 2},
                              {"Wavelength:        ", "P_WAVE", kTestWavelength, 2},
                              {"Part Diameter:     ", "P_PART_DIAM", 0, 1}};
// The idents repeat those of the parameters with "A_" for "P_"; process relies on the shared
// endings to copy each value across.
constexpr IsoNumber kIsoAttribs[] = {{"Radius  (nominal): ", "A_RAD_N", 0, 2},
                               {"Radius (measured): ", "A_RAD_M", 0, 2},
                               {"Wavelength:        ", "A_WAVE", kTestWavelength, 4},
                               {"Part Diameter:     ", "A_PART_DIAM", 0, 1}};

// Serves both parameters and attributes. The value is held in metres whatever unit the converter
// shows, and 0 is allowed because it stands for a length not given.
NumPC* length_cell(const IsoNumber& n, rt::Object* linear) {
  NumPC* p = NumPC::internalUnitsUnitsConverterNew(nullptr, kMetres, linear);
  p->identSTR(n.ident)->labelSTR(n.label);
  p->defaultWidth(7)->defaultPrec(n.decimals);
  p->minNumber(0)->number(n.value);
  return p;
}

// One of the notation's three numbers in fringes: at most two decimals below 100, stars above.
void append(char* out, size_t size, const char* before, bool selected, double fringes, const char* after,
            const char* unselected) {
  // Starting at the present end of the text lets successive calls build one string, and the
  // remaining size keeps a long number from running past the buffer.
  const size_t used = std::strlen(out);
  if (!selected)
    std::snprintf(out + used, size - used, "%s", unselected);
  else if (fringes < 100)
    std::snprintf(out + used, size - used, "%s%.2f%s", before, fringes, after);
  else
    std::snprintf(out + used, size - used, "%s*****%s", before, after);
}

}  // namespace

// The work map has to be initialised in every constructor, since process resizes it and the
// destructor frees it.
IsoMatDC::IsoMatDC() { dm_init_data(&work_); }

IsoMatDC::IsoMatDC(rt::ArchiveInit a) : MatDC(a) { dm_init_data(&work_); }

// A copy keeps the numbers and the text; its work map starts empty.
IsoMatDC::IsoMatDC(const IsoMatDC& o)
    : MatDC(o), sag_(o.sag_), irr_(o.irr_), rsi_(o.rsi_), rmsT_(o.rmsT_), rmsI_(o.rmsI_), rmsA_(o.rmsA_) {
  // Sharing the other cell's work map would have two destructors free the same data.
  dm_init_data(&work_);
  std::memcpy(iso_, o.iso_, sizeof iso_);
}

IsoMatDC::~IsoMatDC() { dm_free_data(&work_); }

IsoMatDC* IsoMatDC::make(const rt::Class* cls, rt::Object* model) {
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<IsoMatDC*>(m);
  c->labelSTR("ISO 10110-5")->identSTR("D_ISO");
  c->createResults();
  c->createParams();
  c->createAttribs();
  if (model) model->addDependent(c);
  return c;
}

IsoMatDC* IsoMatDC::createResults() {
  rt::Object* model = masterModel();
  if (DataCell* d = DataCell::masterModelNew(StrDC::staticClass(), model); d && d->isKindOf(StrDC::staticClass())) {
    auto* s = static_cast<StrDC*>(d);
    s->labelSTR("3/A(B/C): ")->identSTR("D_ISO_STR")->menuKey(3);
    s->defaultWidth(20);
    // The cell shows the text that rsltsToIsoStr has built, not a number of its own.
    s->dataSelector(rt::sel<"isoStr">);
    addChild(s);
  }
  // Each row pairs the operation that gives the address of a number with the one that tells
  // whether it is valid, so the six results can be valid independently.
  const struct {
    const char* label;
    const char* ident;
    int32_t decimals;
    rt::Sel value, valid;
  } kResults[] = {{"SAG: ", "D_SAG", 2, rt::sel<"sagPtr">, rt::sel<"sagValid">},
                  {"IRR: ", "D_IRR", 2, rt::sel<"irrPtr">, rt::sel<"irregValid">},
                  {"RSI: ", "D_RSI", 2, rt::sel<"rsiPtr">, rt::sel<"rsiValid">},
                  {"RMSt: ", "D_RMS_T", 3, rt::sel<"rmsTPtr">, rt::sel<"rmsTValid">},
                  {"RMSi: ", "D_RMS_I", 3, rt::sel<"rmsIPtr">, rt::sel<"rmsIValid">},
                  {"RMSa: ", "D_RMS_A", 3, rt::sel<"rmsAPtr">, rt::sel<"rmsAValid">}};
  for (const auto& r : kResults) {
    IsoNumDC* n = IsoNumDC::masterModelNew(nullptr, model);
    if (!n) continue;
    n->labelSTR(r.label)->identSTR(r.ident);
    n->defaultPrec(r.decimals)->defaultWidth(7);
    n->dataType('d');
    n->dataSelector(r.value);
    n->dataValidSelector(r.valid);
    addChild(n);
  }
  return this;
}

IsoMatDC* IsoMatDC::createParams() {
  rt::Object* linear = model_converter(masterModel(), rt::sel<"linearUnitsConverter">);
  for (const IsoNumber& n : kParams) {
    NumPC* p = length_cell(n, linear);
    // The dependency brings the "changed" notices of this parameter to updateBecause; terminate
    // removes it.
    p->rt::Object::addDependent(this);
    addParam(p);
  }
  IsoSelPC* sel = IsoSelPC::newCell(nullptr);
  sel->rt::Object::addDependent(this);
  addParam(sel);
  return this;
}

// The attributes record what the last completed run used, so they are read-only and the cell does
// not listen to them.
IsoMatDC* IsoMatDC::createAttribs() {
  rt::Object* linear = model_converter(masterModel(), rt::sel<"linearUnitsConverter">);
  for (const IsoNumber& n : kIsoAttribs) {
    NumPC* p = length_cell(n, linear);
    p->readOnly(1);
    addAttrib(p);
  }
  // The keys 0 and 1 are the ones process sets once it has chosen between the flat and the
  // spherical calculation.
  SelPC* surface = SelPC::withEntries("A_SURF", "Surface Type: ", {{0, "Plane"}, {1, "Sphere"}});
  surface->selectionKey(0);
  surface->readOnly(1);
  addAttrib(surface);
  // The recorded selection has an ident of its own, so that "P_ISO" names the one the user sets.
  IsoSelPC* used = IsoSelPC::newCell(nullptr);
  used->identSTR("A_ISO");
  used->readOnly(1);
  addAttrib(used);
  return this;
}

// A set of bits, one for each number wanted. A missing cell gives 0, which process takes as
// nothing selected.
int32_t IsoMatDC::key() const {
  auto* sel = figure::own_param<IsoSelPC>(this, "P_ISO");
  return sel ? sel->selectionKey() : 0;
}

NumPC* IsoMatDC::numCell(const char* ident) const { return figure::own_param<NumPC>(this, ident); }

// A missing cell reads as 0, the same as a length that was not given.
double IsoMatDC::number(const char* ident) const {
  NumPC* p = numCell(ident);
  return p ? p->number() : 0;
}

// Returns the cell so that process can report and leave in one statement; the cell is already
// marked not valid by then.
DataCell* IsoMatDC::failMessage(int32_t message) {
  report_message(masterModel(), message);
  return this;
}

DataCell* IsoMatDC::failLibrary(int err) {
  report_library_error(masterModel(), err);
  return this;
}

// Expects the cell's own map to be without its best sphere already. It fits 36 Zernike terms,
// builds a surface from the symmetric ones alone for RSI, and takes the difference from the map
// for RMSa. The work map is left holding that difference.
int IsoMatDC::rotationallySymmetric(int32_t selected, double k) {
  datamat* m = ownMap();
  zerngenInfo gen{};
  if (int err = zernike_fit(m, &m->window, -1, -1, 1, 36, nullptr, &gen, nullptr)) return err;
  // Copying the whole record keeps whatever else the fit has set beside the coefficients, which
  // the generated surface should share.
  zerngenInfo sym = gen;
  for (double& c : sym.coef) c = 0;
  // Index 35 is the last of the 36 fitted terms, so a smaller fit would leave this list reaching
  // beyond it.
  for (int j : kSymmetricTerms) sym.coef[j] = gen.coef[j];
  if (int err = zernike_surface(&work_, &sym, 0)) return err;
  peakvalInfo pv{};
  if (int err = pv_peakval(&work_, nullptr, &pv)) return err;
  if (selected & kRsi) rsi_ = pv.pv * k;
  // What is left once the symmetric part is taken away: the non-rotationally-symmetric deviation.
  if (int err = mt_subtract_in_place(&work_, m, kIsoLow, kIsoHigh)) return err;
  double rms = 0;
  if (int err = mt_rms(&work_, nullptr, &rms)) return err;
  if (selected & kRmsA) rmsA_ = rms * k;
  return 0;
}

// The map is taken as spherical only when both radii are given, otherwise as flat. Heights stay in
// the map's own unit throughout and are scaled by k when stored; the conversion to fringes comes
// with the text.
DataCell* IsoMatDC::process() {
  setDataValid(0);
  const int32_t selected = key();
  if (selected == 0) return this;
  const datamat* in = figure::source_map(this, rt::Sel(), nullptr);
  if (!in) return this;
  rt::Object* model = masterModel();
  datamat* m = ownMap();
  if (int err = dm_resize_data(m, &in->window, 1)) return failLibrary(err);
  if (int err = mt_copy(in, m)) return failLibrary(err);
  rt::Object* editor = model_converter(model, rt::sel<"maskEditor">);
  if (const auto* mk = figure::record<const mask>(editor, rt::sel<"defaultMask">)) {
    // An empty mask and one that leaves no points have messages of their own; other errors go out
    // as library errors.
    if (int err = mt_apply_mask(mk, m, 1)) {
      if (err == ERR_EMPTY_MASK) return failMessage(kEmptyDefaultMask);
      if (err == ERR_IMPROPER_MASK) return failMessage(kNoPointsInDefaultMask);
      return failLibrary(err);
    }
  }
  // The work map takes the window of the cell's own map, so that the two can be added and
  // subtracted point by point.
  if (int err = dm_resize_data(&work_, &m->window, 1)) return failLibrary(err);

  const double rn = number("P_RAD_N"), rm = number("P_RAD_M"), diameter = number("P_PART_DIAM");
  const double lm = figure::number(model, rt::sel<"wavelengthIn">, 0), lt = number("P_WAVE");
  // The values are counted in waves of the test wavelength: a wavelength of 0 has none.
  if (!(lm > 0) || !(lt > 0)) return failMessage(kMsgCannotCalculate);
  // A nominal radius of 100 mm with a measured radius of 0 is therefore treated as a flat part.
  const bool sphere = rn != 0 && rm != 0;
  // Goes from waves of the measuring wavelength to waves of the test wavelength. With 632.8 nm and
  // 546.07 nm k is about 1.159, so 1 fringe measured counts as 1.16.
  const double k = lm / lt;
  const windowInfo* w = &m->window;
  surfInfo fit{};
  double rms = 0;
  peakvalInfo pv{};
  if (!sphere) {
    if (int err = fi_fit_poly_surf(m, w, FIT_PLANE, &fit, nullptr)) return failLibrary(err);
    if (int err = mt_subtract_fit(m, w, &fit, kIsoLow, kIsoHigh)) return failLibrary(err);
    // RMSt is the rms with only the plane removed, so it must be taken before the sphere is
    // subtracted.
    if (int err = mt_rms(m, w, &rms)) return failLibrary(err);
    if (selected & kRmsT) rmsT_ = rms * k;
    // The sphere is fitted to the map already freed of its plane, and the rms this call gives back
    // becomes RMSi.
    if (int err = fi_fit_poly_surf(m, w, FIT_SPHERE, &fit, &rms)) return failLibrary(err);
    if (selected & kRmsI) rmsI_ = rms * k;
    if (selected & kSag) {
      int32_t r2 = 0;
      if (int err = mt_max_valid_radius2(m, w, &r2)) return failLibrary(err);
      // The height of the quadratic term at the largest valid radius: a coefficient of 0.02 and a
      // squared radius of 10000 give 200, before scaling by k.
      sag_ = std::fabs(fit.x2y2_coef * double(r2)) * k;
    }
    if (int err = mt_subtract_fit(m, w, &fit, kIsoLow, kIsoHigh)) return failLibrary(err);
    if (int err = pv_peakval(m, w, &pv)) return failLibrary(err);
    // Measured on what remains after plane and sphere are gone; the symmetric part below is also
    // sought in this remainder.
    if (selected & kIrr) irr_ = pv.pv * k;
    if (selected & (kRsi | kRmsA))
      if (int err = rotationallySymmetric(selected, k)) return failLibrary(err);
  } else {
    // SAG and RMSt both need the power surface built from the radii, so either one makes the
    // diameter necessary.
    const bool sagitta = (selected & (kSag | kRmsT)) != 0;
    if (sagitta && diameter == 0) return failMessage(kNoPartDiameter);
    // Half the diameter over the nominal radius: 50 mm on a radius of 100 mm gives 0.25. Above 1
    // the square root below would have a negative argument.
    const double h = diameter / (2 * rn);
    // A part wider than the nominal sphere has no sagitta over its diameter.
    if (sagitta && !(h * h <= 1)) return failMessage(kMsgCannotCalculate);
    if (int err = fi_fit_poly_surf(m, w, FIT_SPHERE, &fit, &rms)) return failLibrary(err);
    if (selected & kRmsI) rmsI_ = rms * k;
    if (int err = mt_subtract_fit(m, w, &fit, kIsoLow, kIsoHigh)) return failLibrary(err);
    if (int err = pv_peakval(m, w, &pv)) return failLibrary(err);
    if (selected & kIrr) irr_ = pv.pv * k;
    if (selected & (kRsi | kRmsA))
      if (int err = rotationallySymmetric(selected, k)) return failLibrary(err);
    // Comes after the symmetric part because both use the work map, and this surface replaces the
    // difference left there.
    if (sagitta) {
      // The change of sagitta over the part between the nominal and the measured radius.
      const double fringes = std::fabs((2 * (rn - rm) / lm) * (1 - std::sqrt(1 - h * h)));
      const double s = convert_units(model_converter(model, rt::sel<"heightUnitsConverter">), fringes, kFringes,
                                     kCounts);
      zerngenInfo gen{};
      // The fitted coefficients are thrown away at once; the call is made for the rest of the
      // record, which zernike_surface needs to lay the power term over the same area.
      if (int err = zernike_fit(m, w, -1, -1, 1, 3, nullptr, &gen, nullptr)) return failLibrary(err);
      for (double& c : gen.coef) c = 0;
      // The power term 2r^2 - 1 runs from -1 to 1 over the unit circle, so half the sagitta as
      // coefficient gives a surface whose full height is the sagitta.
      gen.coef[kPowerTerm] = s / 2;
      gen.nterms = 4;
      if (int err = zernike_surface(&work_, &gen, 0)) return failLibrary(err);
      if (int err = pv_peakval(&work_, nullptr, &pv)) return failLibrary(err);
      if (selected & kSag) sag_ = pv.pv * k;
      // Puts the remainder back on top of the power surface, so RMSt covers both. SAG has to be
      // read before this, from the power surface alone.
      if (int err = mt_add_into(m, &work_)) return failLibrary(err);
      if (int err = mt_rms(&work_, nullptr, &rms)) return failLibrary(err);
      if (selected & kRmsT) rmsT_ = rms * k;
    }
  }
  // Needs all the selected numbers in place, and reads the selection again itself.
  rsltsToIsoStr();
  // Reached only when nothing has failed, so the attributes describe a completed run. The longest
  // name, "P_PART_DIAM", takes 12 of the 16 characters with its end mark.
  for (const char* ident : {"RAD_N", "RAD_M", "WAVE", "PART_DIAM"}) {
    char p[16], a[16];
    std::snprintf(p, sizeof p, "P_%s", ident);
    std::snprintf(a, sizeof a, "A_%s", ident);
    if (NumPC* attr = numCell(a)) attr->number(number(p));
  }
  if (auto* used = figure::own_param<IsoSelPC>(this, "A_ISO")) used->selectionKey(selected);
  if (auto* surface = figure::own_param<SelPC>(this, "A_SURF")) surface->selectionKey(sphere ? 1 : 0);
  setDataValid(1);
  setDataStale(0);
  return this;
}

// Numbers of 3, 1 and 0.5 fringes, all selected, give "3/3.00(1.00/0.50)"; with only the
// irregularity selected the text is "3/-(1.00)". The opening bracket belongs to the first call and
// the closing one to the last, so all three calls are needed in this order.
IsoMatDC* IsoMatDC::rsltsToIsoStr() {
  rt::Object* height = model_converter(masterModel(), rt::sel<"heightUnitsConverter">);
  auto fringes = [&](double v) { return convert_units(height, v, kCounts, kFringes); };
  const int32_t selected = key();
  iso_[0] = '\0';
  append(iso_, sizeof iso_, "3/", selected & kSag, fringes(sag_), "(", "3/-(");
  append(iso_, sizeof iso_, "", selected & kIrr, fringes(irr_), "", "-");
  append(iso_, sizeof iso_, "/", selected & kRsi, fringes(rsi_), ")", ")");
  return this;
}

// Two things make the map stale: a new mask in the application and a "changed" notice from one of
// the listed parameters. Other senders are left to the base class.
void IsoMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == masterModel() && aspect == rt::sel<"maskEditor">) dataStale(1);
  if (aspect != rt::sel<"changed">) return;
  for (const char* ident : kParamIdents)
    if (sender == figure::own_param<ParamCell>(this, ident)) dataStale(1);
}

void IsoMatDC::terminate() {
  // Undoes the dependencies set up by createParams and make, so that neither the parameters nor
  // the application go on notifying a cell that is being taken down.
  for (const char* ident : kParamIdents)
    if (ParamCell* p = figure::own_param<ParamCell>(this, ident)) p->rt::Object::removeDependent(this);
  if (rt::Object* model = masterModel()) model->removeDependent(this);
  dm_free_data(&work_);
  MatDC::terminate();
}

const rt::Class* IsoMatDC::configClass() { return rt::class_named("IsoVwCfg"); }
