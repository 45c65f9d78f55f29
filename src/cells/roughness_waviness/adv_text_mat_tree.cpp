// The roughness/waviness map cell's tree: its parameters and attributes, result groups and plot
// groups, built once by the factory in this order.
#include <cstring>

#include "cells/cell_makers.h"
#include "cells/test_map/height_map_results.h"
#include "cells/texture/material_ratio_results.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/roughness_waviness/adv_text_mat.h"
#include "cells/texture/texture_map_results.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/other_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"


namespace {

// Unit codes for converters beyond the shared ones: this one for the roughness volume, the next
// for the cutoff frequencies. A code has to be nonzero, because the makers below read 0 as "no
// units" and then ignore the converter.
constexpr int32_t kCubicMicrometres = 68;
constexpr int32_t kPerMetre = 115;

// The keys, not the positions, are what a selection stores and what the initial values below refer
// to, so entries may be reordered for display but a key may not be renumbered without changing
// those initial values too.
constexpr SelPC::Entries kTextureModes = {{0, "Off"}, {1, "Auto"}, {2, "Fixed"}};
// These keys start at 1, as do those of the removable forms, so 0 matches no entry in either list
// and cannot serve as an initial selection.
constexpr SelPC::Entries kShapes = {{1, "Sinusoid"}, {2, "Gaussian"}};
constexpr SelPC::Entries kOffOn = {{0, "Off"}, {1, "On"}};
// Listed with key 1 first, so position and key differ: the initial key 1 of the volume type picks
// "Above Surface".
constexpr SelPC::Entries kVolumeTypes = {{1, "Above Surface"}, {0, "Below Surface"}};
// Each key equals the number in its label, so the key read back from the cell is the size shown,
// for instance key 5 for "5".
constexpr SelPC::Entries kSizes = {{0, "0"}, {3, "3"}, {5, "5"}, {7, "7"}};
constexpr SelPC::Entries kTypes = {{0, "Average"}, {1, "Median"}, {2, "2 Sigma"}};
constexpr SelPC::Entries kTextureTrimModes = {{0, "All"}, {1, "Outside"}};
constexpr SelPC::Entries kForms = {{1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}};

// With units 0 it makes a plain number and drops the converter, as for the trim count. Otherwise
// the cell holds its value in the given internal units and shows it through the converter, so a
// cutoff made with kMetres is stored in metres whatever the user sees.
NumPC* adv_text_mat_tree_new_number(const char* ident, const char* label, int32_t units, rt::Object* converter) {
  NumPC* c = units ? NumPC::internalUnitsUnitsConverterNew(nullptr, units, converter) : rt::make<NumPC>();
  c->labelSTR(label);
  c->identSTR(ident);
  return c;
}

// Returns the cell with its entries loaded but nothing selected. Parameters pick an initial key
// afterwards, while attributes get none while the tree is built.
SelPC* text_new_selection(const char* ident, const char* label, SelPC::Entries entries) {
  auto* c = rt::make<SelPC>();
  c->labelSTR(label);
  c->identSTR(ident);
  for (const auto& [key, text] : entries) c->addKeyLabelSTR(key, text);
  return c;
}

}  // namespace

// Registers a parameter in three places: this cell becomes its dependent, so a change arrives at
// updateBecause; listened_ remembers whom it listens to; and addParam puts it in the parameter
// list. A parameter added with addParam alone would be shown, but its changes would go unheard
// through this route.
void AdvTextMatDC::addParameter(ParamCell* c) {
  // The qualified name calls the base class version directly, bypassing any override or hiding
  // overload in the parameter classes.
  c->rt::Object::addDependent(this);
  listened_.push_back(c);
  addParam(c);
}

// Searches the parameters first and then the attributes, and returns the first exact,
// case-sensitive match, or null when there is none. A missing list or an empty slot is skipped.
// The "P_" and "A_" prefixes keep the two halves of a setting apart.
ParamCell* AdvTextMatDC::cell(const char* ident) const {
  for (rt::OrdCltn* list : {parameters(), attributes()})
    if (list)
      for (uint32_t i = 0; i < list->size(); ++i) {
        auto* c = static_cast<ParamCell*>(list->at(static_cast<int>(i)));
        if (c && !std::strcmp(c->identSTR(), ident)) return c;
      }
  return nullptr;
}

// Fills slot 0 of each parameter/attribute pair, plus the four parameters without an attribute.
// The converters must already be set, since their pointers are handed over here. It is meant to
// run once: a second call would append another set of cells and leave the members pointing at the
// new ones. The order of the statements is the order of the parameter list.
AdvTextMatDC* AdvTextMatDC::createParameters() {
  // The entries are loaded before the key is chosen, so the initial key already has its label. The
  // last argument is false for the lists of two entries and true for the longer ones.
  auto selection = [&](const char* ident, const char* label, SelPC::Entries entries, int32_t key, bool dropDown) {
    SelPC* c = text_new_selection(ident, label, entries);
    c->selectionKey(key);
    if (!dropDown) c->dropDownMenu(0);
    addParameter(c);
    return c;
  };
  // Shared by the two wavelengths and the two frequencies. They start at kNoValue rather than 0,
  // which keeps "not entered" distinct from a real number, and the minimum of 0 rules out negative
  // cutoffs.
  auto cutoff = [&](const char* ident, const char* label, int32_t units, rt::Object* converter) {
    NumPC* c = adv_text_mat_tree_new_number(ident, label, units, converter);
    c->minNumber(0)->number(kNoValue);
    c->hugeAllowed(1);
    c->defaultWidth(11)->defaultPrec(5);
    addParameter(c);
    return c;
  };
  highMode_[0] = selection("P_LP_FILTER_MODE", "High Filter:", kTextureModes, 0, true);
  lowMode_[0] = selection("P_FILTER_MODE", "Low Filter:", kTextureModes, 0, true);
  // Each cutoff has a wavelength cell and a frequency cell, and the two quantities are reciprocal
  // in these internal units: 0.0001 m corresponds to 10000 per metre.
  highWave_[0] = cutoff("P_LP_WAVE", "High Filter Wavelen:", kMetres, linear_);
  lowWave_[0] = cutoff("P_CUTOFF_WAVE", "Low Filter Wavelen:", kMetres, linear_);
  highFreq_[0] = cutoff("P_LP_FREQ", "High Filter Freq:", kPerMetre, spatialFreq_);
  lowFreq_[0] = cutoff("P_CUTOFF_FREQ", "Low Filter Freq:", kPerMetre, spatialFreq_);
  cutoffShape_[0] = selection("P_FILTER_CUTOFF", "Filter Cutoff:", kShapes, 1, false);
  filterTrim_[0] = new_bool("P_F_TRIM", "Filter Trim:");
  filterTrim_[0]->labelSTR("Filter Trim:");
  filterTrim_[0]->state(1);
  addParameter(filterTrim_[0]);
  // Both extra bands start "Off". The result and plot cells of these bands therefore test their
  // own valid flags instead of relying on the roughness map.
  calcHi_ = selection("P_CALC_HI", "Calc High Frequency:", kOffOn, 0, false);
  calcLo_ = selection("P_CALC_LO", "Calc Low Frequency:", kOffOn, 0, false);
  volumeType_[0] = selection("P_VOL_TYPE", "Volume Type:", kVolumeTypes, 1, false);
  filterSize_[0] = selection("P_FILTER_SIZE", "Filter Size:", kSizes, 0, true);
  // Starts at key 1, "Median", although "Average" heads the list; the size beside it starts at 0.
  filterType_[0] = selection("P_FILTER_TYPE", "Filter Type:", kTypes, 1, true);
  trimCount_[0] = adv_text_mat_tree_new_number("P_TRIM_CNT", "Trim:", 0, nullptr);
  trimCount_[0]->number(0)->minNumber(0)->defaultWidth(3)->defaultPrec(0);
  addParameter(trimCount_[0]);
  trimMode_[0] = selection("P_TRIM_MODE", "Trim Mode:", kTextureTrimModes, 0, false);
  removeType_[0] = selection("P_REM_SURF_TYPE", "Remove:", kForms, 1, true);
  spikes_[0] = new_bool("P_SPIKES", "Remove Spikes:");
  spikes_[0]->labelSTR("Remove Spikes:");
  spikes_[0]->state(0);
  addParameter(spikes_[0]);
  // The height is a multiple of the RMS and so has no units: at the initial 7.5, a map with an RMS
  // of 2 nm gives a spike height of 15 nm.
  spikeHeight_[0] = adv_text_mat_tree_new_number("P_SPIKE_VAL", "Spike Height(xRMS):", 0, nullptr);
  spikeHeight_[0]->minNumber(0)->number(7.5)->defaultWidth(5)->defaultPrec(2);
  addParameter(spikeHeight_[0]);
  fill_[0] = selection("P_DATA_FILL", "Fill Data:", kOffOn, 0, false);
  fillMax_[0] = adv_text_mat_tree_new_number("P_DATA_FILL_MAX", "Data Fill Max:", 0, nullptr);
  // The minimum is 1, not 0, so filling is turned off through the "Fill Data:" selection and not
  // by a zero count.
  fillMax_[0]->minNumber(1)->number(25)->defaultWidth(4)->defaultPrec(0);
  addParameter(fillMax_[0]);
  // Clip heights are kept in metres and shown through the height converter. Unlike the cutoffs
  // they have no minimum, since a clip level may lie below zero, and kNoValue marks a limit that
  // has not been entered.
  auto clip = [&](const char* ident, const char* label) {
    NumPC* c = adv_text_mat_tree_new_number(ident, label, kMetres, height_);
    c->hugeAllowed(1);
    c->number(kNoValue)->defaultWidth(7)->defaultPrec(1);
    addParameter(c);
    return c;
  };
  hiClip_ = clip("P_HI_ZCLIP", "High Clip:");
  loClip_ = clip("P_LO_ZCLIP", " Low Clip:");
  return this;
}

// Fills slot 1 of the pairs whose slot 0 came from createParameters. calcHi_, calcLo_ and the two
// clips have no counterpart here. No values are set; the cells stay as made until the cell writes
// them.
AdvTextMatDC* AdvTextMatDC::createAttributes() {
  // Attributes are read-only and are not passed to addParameter, so this cell does not become
  // their dependent and its own writes to them do not come back as parameter changes.
  auto add = [&](ParamCell* c) {
    c->readOnly(1);
    addAttrib(c);
  };
  auto selection = [&](const char* ident, const char* label, SelPC::Entries entries) {
    SelPC* c = text_new_selection(ident, label, entries);
    add(c);
    return c;
  };
  // Widths and precisions repeat those of the matching parameters, such as 11 and 5 for a cutoff,
  // so a setting and its reported value read alike. A change to one side should be made on the
  // other.
  auto number = [&](const char* ident, const char* label, int32_t units, rt::Object* converter, int w, int p) {
    NumPC* c = adv_text_mat_tree_new_number(ident, label, units, converter);
    c->defaultWidth(w)->defaultPrec(p);
    add(c);
    return c;
  };
  auto boolean = [&](const char* ident, const char* label) {
    BoolPC* c = new_bool(ident, label);
    c->labelSTR(label);
    add(c);
    return c;
  };
  highMode_[1] = selection("A_LP_FILTER_MODE", "High Filter:", kTextureModes);
  lowMode_[1] = selection("A_FILTER_MODE", "Low Filter:", kTextureModes);
  highWave_[1] = number("A_LP_WAVE", "High Filter Wavelen:", kMetres, linear_, 11, 5);
  lowWave_[1] = number("A_CUTOFF_WAVE", "Low Filter Wavelen:", kMetres, linear_, 11, 5);
  highFreq_[1] = number("A_LP_FREQ", "High Filter Freq:", kPerMetre, spatialFreq_, 11, 5);
  lowFreq_[1] = number("A_CUTOFF_FREQ", "Low Filter Freq:", kPerMetre, spatialFreq_, 11, 5);
  cutoffShape_[1] = selection("A_FILTER_CUTOFF", "Filter Cutoff:", kShapes);
  filterTrim_[1] = boolean("A_F_TRIM", "Filter Trim:");
  volumeType_[1] = selection("A_VOL_TYPE", "Volume Type:", kVolumeTypes);
  filterSize_[1] = selection("A_FILTER_SIZE", "Filter Size:", kSizes);
  filterType_[1] = selection("A_FILTER_TYPE", "Filter Type:", kTypes);
  trimCount_[1] = number("A_TRIM_CNT", "Trimmed:", 0, nullptr, 3, 0);
  trimMode_[1] = selection("A_TRIM_MODE", "Trim Mode:", kTextureTrimModes);
  removeType_[1] = selection("A_REM_SURF_TYPE", "Removed:", kForms);
  spikes_[1] = boolean("A_SPIKES", "Spikes Removed:");
  spikeHeight_[1] = number("A_SPIKE_VAL", "Spike Height(xRMS):", 0, nullptr, 5, 2);
  // Made without the local helper because it also turns the drop-down off. Its ident is "A_FILL",
  // not the parameter's "P_DATA_FILL" with the prefix changed, so a lookup through cell() cannot
  // derive one from the other.
  fill_[1] = text_new_selection("A_FILL", "Data Fill:", kOffOn);
  fill_[1]->readOnly(1);
  fill_[1]->dropDownMenu(0);
  addAttrib(fill_[1]);
  fillMax_[1] = number("A_DATA_FILL_MAX", "Data Fill Max:", 0, nullptr, 4, 0);
  return this;
}

// Builds value cells that hold no data: each is given this cell as source and selectors to call on
// it, or the address of a slot in results_. The converters and the master model must be in place
// first. Menu order follows the order in which children are added.
AdvTextMatDC* AdvTextMatDC::createResults() {
  rt::Object* model = masterModel();
  // Wires a peak/valley group to one validity selector and one record selector of this cell. It
  // neither adds the group to a parent nor stores it in pvDCs_; both are left to the caller.
  auto pvGroup = [&](rt::Sel valid, rt::Sel data) {
    PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
        nullptr, model, kPixels, lateral_, kHeightUnits, height_);
    pv->dataSource(this);
    pv->dataRequestSelector(rt::sel<"requestData">)->dataValidSelector(valid)->dataSelector(data);
    return pv;
  };
  // The three groups the plots take their height scales from, in no menu.
  const struct {
    adv_text::Record record;
    // The sum record shares the roughness map's valid flag, so the common scale counts as valid
    // exactly when that map does.
    rt::Sel valid, data;
  } hidden[] = {{adv_text::kSrcPv, rt::sel<"srcDataValid">, rt::sel<"srcPvInfoPtr">},
                {adv_text::kRefPv, rt::sel<"refDataValid">, rt::sel<"refPvInfoPtr">},
                {adv_text::kSumPv, rt::sel<"midDataValid">, rt::sel<"sumPvInfoPtr">}};
  for (const auto& h : hidden) {
    pvDCs_[h.record] = pvGroup(h.valid, h.data);
    // Key 0 keeps the group out of the menus, yet it must still exist: the plots reach it by name
    // through accessors such as sumPvDC, which look it up in pvDCs_.
    pvDCs_[h.record]->menuKey(0);
    addChild(pvDCs_[h.record]);
  }
  // Adds the group to this cell at once, so the five calls below fix the order of the groups
  // whatever is filled in first.
  auto group = [&](const char* label, const char* ident) {
    auto* g = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
    g->labelSTR(label)->identSTR(ident)->menuKey(3);
    addChild(g);
    return g;
  };
  MnuDC* input = group("Input", "D_INPUT");
  MnuDC* rough = group("Roughness", "D_ROUGHNESS");
  MnuDC* wavey = group("Waviness", "D_WAVINESS");
  MnuDC* highf = group("High Frequency", "D_HI_FREQ");
  MnuDC* custom = group("Custom", "D_CUSTOM");
  custom->dataSource(this);
  addChild(ProcStatsDC::masterModelNew(nullptr, model));

  // A visible peak/valley group: relabelled with its first three children.
  auto visiblePv = [&](MnuDC* parent, adv_text::Record r, rt::Sel valid, rt::Sel data, const char* label, const char* ident,
                       const char* suffix) {
    PvDC* pv = pvGroup(valid, data);
    pv->labelSTR(label)->identSTR(ident)->menuKey(3);
    char text[64];
    const struct {
      NumDC* cell;
      // The suffix tells apart cells that would otherwise read the same in all four groups:
      // "Input" gives "PV (Input)", "Peak (Input)" and "Valley (Input)". An absent child is
      // skipped.
      const char* stem;
    } relabel[] = {{pv->pvNumDC(), "PV"}, {pv->peakNumDC(), "Peak"}, {pv->valleyNumDC(), "Valley"}};
    for (const auto& k : relabel)
      if (k.cell) {
        std::snprintf(text, sizeof text, "%s (%s)", k.stem, suffix);
        k.cell->labelSTR(text);
      }
    if (NumDC* spec = pv->ptsInPvSpecNumDC()) spec->menuKey(0);
    pvDCs_[r] = pv;
    parent->addChild(pv);
  };
  // A value stored by this cell: data type 'd' at its address.
  auto stored = [&](MnuDC* parent, const char* label, const char* ident, int32_t units, rt::Object* converter,
                    adv_text::Result r, bool ownSource, int w, int p) {
    NumDC* n = units ? NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, converter)
                     : NumDC::masterModelNew(NumDC::staticClass(), model);
    n->labelSTR(label)->identSTR(ident)->menuKey(3);
    // The two size results pass false and get no data source here, only the address; the other
    // stored results are tied to this cell.
    if (ownSource) n->dataSource(this);
    n->dataType('d');
    n->dataPtr(&results_[r]);
    if (w) n->defaultWidth(w)->defaultPrec(p);
    parent->addChild(n);
    return n;
  };
  // A result computed by its class from one of the maps.
  auto computed = [&](MnuDC* parent, const rt::Class* cls, int32_t units, rt::Object* converter, rt::Sel valid,
                      rt::Sel map, const char* label, const char* ident) {
    NumDC* n = units ? new_result(cls, model, units, converter) : static_cast<NumDC*>(cls->perform(rt::sel<"masterModel:">, model).obj());
    if (label) n->labelSTR(label);
    if (ident) n->identSTR(ident);
    n->dataSource(this);
    n->dataRequestSelector(rt::sel<"requestData">)->dataValidSelector(valid)->dataSelector(map);
    parent->addChild(n);
    return n;
  };
  // Input and roughness results test the cell's general validity. Waviness and high-frequency
  // results pass their band's own flag instead, because those maps can be missing while the rest
  // is valid.
  const rt::Sel valid = rt::sel<"dataValid">;

  visiblePv(input, adv_text::kInputPv, rt::sel<"srcDataValid">, rt::sel<"inputPvInfoPtr">, "Peak/Valley (Input)",
            "D_PV_ATTR_INPUT", "Input");
  stored(input, "ISizeX", "D_I_SIZE_X", kPixels, lateral_, adv_text::kISizeX, false, 0, 0);
  stored(input, "ISizeY", "D_I_SIZE_Y", kPixels, lateral_, adv_text::kISizeY, false, 0, 0);
  stored(input, "Imax", "D_I_PV", kHeightUnits, height_, adv_text::kImax, true, 9, 2);
  // The same class serves several maps, so the label has to say which: RaDC appears as "Ia" on the
  // input, under its own label on the roughness and as "Ha" on the high-frequency band.
  computed(input, RaDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"srcMatPtr">, "Ia", nullptr);
  computed(input, RmsDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"srcMatPtr">, "Iq", nullptr);
  computed(input, NpDC::staticClass(), 0, nullptr, valid, rt::sel<"srcMatPtr">, nullptr, nullptr);
  stored(input, "IArea", "D_I_AREA", kAreaPixels, area_, adv_text::kIArea, true, 14, 10);
  stored(input, "ISurfArea", "D_I_SURFACE_AREA", kAreaPixels, area_, adv_text::kISurfArea, true, 14, 10);
  stored(input, "ISurfAreaRatio", "D_I_AREA_RATIO", 0, nullptr, adv_text::kISurfAreaRatio, true, 9, 2);

  // Flatness has its own maker, so it is wired by hand with the same selectors that the computed
  // results receive. The skewness/kurtosis style cell RskuDC further down is treated likewise.
  NumDC* flat = IsoFlatnessDC::makeHeight(nullptr, model, kHeightUnits, height_);
  flat->labelSTR("RFlatness")->identSTR("D_ADV_R_ISOFLATNESS");
  flat->dataSource(this);
  flat->dataRequestSelector(rt::sel<"requestData">)->dataValidSelector(valid)->dataSelector(rt::sel<"midMatPtr">);
  rough->addChild(flat);
  visiblePv(rough, adv_text::kRoughPv, rt::sel<"midDataValid">, rt::sel<"roughPvInfoPtr">, "Peak/Valley (Roughness)",
            "D_PV_ATTR_ROUGHNESS", "Roughness");
  computed(rough, RtDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"midMatPtr">, nullptr, nullptr);
  computed(rough, RaDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"midMatPtr">, nullptr, nullptr);
  computed(rough, RqDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"midMatPtr">, nullptr, nullptr);
  computed(rough, RzDDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"midMatPtr">, nullptr, nullptr);
  computed(rough, RzIDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"midMatPtr">, nullptr, nullptr);
  computed(rough, R3zIDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"midMatPtr">, nullptr, nullptr);
  computed(rough, SwHtDC::staticClass(), kHeightUnits, height_, valid, rt::sel<"midMatPtr">, nullptr, nullptr);
  RskuDC* sku = RskuDC::masterModelNew(nullptr, model);
  sku->dataSource(this);
  sku->dataRequestSelector(rt::sel<"requestData">)->dataValidSelector(valid)->dataSelector(rt::sel<"midMatPtr">);
  rough->addChild(sku);
  stored(rough, "RArea", "D_R_AREA", kAreaPixels, area_, adv_text::kRArea, true, 14, 10);
  stored(rough, "RSurfArea", "D_R_SURFACE_AREA", kAreaPixels, area_, adv_text::kRSurfArea, true, 14, 10);
  stored(rough, "RSurfAreaRatio", "D_R_AREA_RATIO", 0, nullptr, adv_text::kRSurfAreaRatio, true, 9, 2);
  NumDC* volume = stored(rough, "RVolume", "D_VOLUME", kCubicMicrometres, volume_, adv_text::kRVolume, true, 0, 0);
  // The volume is not produced with the other stored results. Its request goes to
  // requestRVolumeInfo, which returns at once when volValid_ is set and calculates otherwise, and
  // its validity follows that same flag. Left on the general selectors, the cell could show a slot
  // that had not been computed yet.
  volume->dataRequestSelector(rt::sel<"requestRVolumeInfo">)->dataValidSelector(rt::sel<"rVolumeInfoValid">);
  BearRatioDC* bear = BearRatioDC::masterModelUnits(nullptr, model, kHeightUnits, height_, area_);
  bear->dataSource(this);
  rough->addChild(bear);

  visiblePv(wavey, adv_text::kWaveyPv, rt::sel<"loDataValid">, rt::sel<"waveyPvInfoPtr">, "Peak/Valley (Waviness)",
            "D_PV_ATTR_WAVINESS", "Waviness");
  for (const rt::Class* k : {WtDC::staticClass(), WaDC::staticClass(), WqDC::staticClass()})
    computed(wavey, k, kHeightUnits, height_, rt::sel<"loDataValid">, rt::sel<"loMatPtr">, nullptr, nullptr);
  stored(wavey, "WArea", "D_W_AREA", kAreaPixels, area_, adv_text::kWArea, true, 14, 10);
  stored(wavey, "WSurfArea", "D_W_SURFACE_AREA", kAreaPixels, area_, adv_text::kWSurfArea, true, 14, 10);
  stored(wavey, "WSurfAreaRatio", "D_W_AREA_RATIO", 0, nullptr, adv_text::kWSurfAreaRatio, true, 14, 10);

  visiblePv(highf, adv_text::kHighfPv, rt::sel<"hiDataValid">, rt::sel<"highfPvInfoPtr">, "Peak/Valley (High Freq)",
            "D_PV_ATTR_HI_FREQ", "High Freq.");
  computed(highf, RtDC::staticClass(), kHeightUnits, height_, rt::sel<"hiDataValid">, rt::sel<"hiMatPtr">, "Hmax",
           "D_HF_MAX");
  computed(highf, RaDC::staticClass(), kHeightUnits, height_, rt::sel<"hiDataValid">, rt::sel<"hiMatPtr">, "Ha",
           "D_HI_A");
  computed(highf, RmsDC::staticClass(), kHeightUnits, height_, rt::sel<"hiDataValid">, rt::sel<"hiMatPtr">, "Hq",
           "D_HI_Q");

  DataCell* create = DataCell::masterModelNew(DataCell::staticClass(), model);
  create->labelSTR("Create New")->identSTR("D_CREATE_NEW")->menuKey(3);
  custom->addChild(create);
  return this;
}

// Builds one plot group per map from a table, so a new map needs a row and not new code. The plots
// find height scales, flags and maps by selector name, which means a renamed accessor must be
// changed here too.
AdvTextMatDC* AdvTextMatDC::createPlots() {
  rt::Object* model = masterModel();
  struct Band {
    const char* group;
    const char* groupIdent;
    const char* name;    // the label's first word(s)
    const char* stem;    // the idents' middle letter(s)
    // Map plots take their scale from a peak/valley cell, histograms directly from a peak/valley
    // record, hence two selectors for the same limits.
    rt::Sel scale, histScale, valid, data;
    bool full;           // 3-D, 3-D model and solid plots too
    bool slicing;
  };
  // The three bands share the sum scale so that their plots can be compared directly. Once widened
  // for both, extremes of -3 to 4 and -5 to 2 are drawn on -5 to 4. Input and reference keep
  // scales of their own.
  const Band bands[] = {
      {"Input Plots", "D_I_PLOTS", "Input", "I", rt::sel<"srcPvDC">, rt::sel<"srcPvInfoPtr">,
       rt::sel<"srcDataValid">, rt::sel<"srcMatPtr">, true, false},
      {"Reference Plots", "D_REF_PLOTS", "Reference", "REF", rt::sel<"refPvDC">, rt::sel<"refPvInfoPtr">,
       rt::sel<"refDataValid">, rt::sel<"refMatPtr">, false, false},
      {"High Frequency Plots", "D_N_PLOTS", "High Frequency", "N", rt::sel<"sumPvDC">, rt::sel<"sumPvInfoPtr">,
       rt::sel<"hiDataValid">, rt::sel<"hiMatPtr">, true, false},
      {"Roughness Plots", "D_R_PLOTS", "Roughness", "R", rt::sel<"sumPvDC">, rt::sel<"sumPvInfoPtr">,
       rt::sel<"midDataValid">, rt::sel<"midMatPtr">, true, true},
      {"Waviness Plots", "D_W_PLOTS", "Waviness", "W", rt::sel<"sumPvDC">, rt::sel<"sumPvInfoPtr">,
       rt::sel<"loDataValid">, rt::sel<"loMatPtr">, true, false},
  };
  // Both buffers are shared by all plots and rewritten by each call to name, so a plot must be
  // given its label and ident before the next call. For the reference row, "Filled Plot" and
  // "FC_PLOT" become "Reference Filled Plot" and "D_REF_FC_PLOT".
  char label[64], ident[64];
  for (const Band& b : bands) {
    auto* g = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
    g->labelSTR(b.group)->identSTR(b.groupIdent)->menuKey(2);
    addChild(g);
    auto name = [&](const char* what, const char* id) {
      std::snprintf(label, sizeof label, "%s %s", b.name, what);
      std::snprintf(ident, sizeof ident, "D_%s_%s", b.stem, id);
    };
    // Returns the pointer it was given, typed as the base class, which is why the cast back to
    // FcPlotDC below is valid.
    auto map = [&](MatPlotDC* p, const char* what, const char* id) {
      name(what, id);
      p->labelSTR(label)->identSTR(ident);
      p->peakvalDCSelector(b.scale);
      p->dataValidSelector(b.valid)->dataSelector(b.data);
      p->dataSource(this);
      g->addChild(p);
      return p;
    };
    auto* fc = static_cast<FcPlotDC*>(
        map(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral_, kHeightUnits, height_), "Filled Plot",
            "FC_PLOT"));
    if (!b.slicing) fc->sliceAbility(1);
    map(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral_, kHeightUnits, height_), "Oblique Plot",
        "OB_PLOT");
    if (b.full) {
      map(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral_, kHeightUnits, height_), "3D Plot", "3D_PLOT");
      map(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral_, kHeightUnits, height_),
          "3D Model Plot", "3DMODEL_PLOT");
      map(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral_, kHeightUnits, height_), "Solid Plot",
          "SD_PLOT");
    }
    // A histogram is not a MatPlotDC, so it cannot go through the helper above and repeats the
    // wiring with the record selector.
    HistPlotDC* hist = HistPlotDC::masterModelUnits(nullptr, model, kHeightUnits, height_);
    name("Histogram", "HIST_PLOT");
    hist->labelSTR(label)->identSTR(ident);
    hist->peakvalInfoSelector(b.histScale);
    hist->dataValidSelector(b.valid)->dataSelector(b.data);
    hist->dataSource(this);
    g->addChild(hist);
    // Only the roughness row gets past this point, which is why the labels below are fixed text. A
    // plot meant for every band has to be added above this line.
    if (!b.slicing) continue;
    // The first axis gets units 0 and no converter; only the height axis is converted.
    D2PlotDC* bear = D2PlotDC::masterModelUnits(BearRatPlotDC::staticClass(), model, 0, nullptr, kHeightUnits, height_);
    bear->labelSTR("Roughness Bearing Ratio Plot")->identSTR("D_R_BR_PLOT");
    bear->dataSource(this);
    g->addChild(bear);
    D2PlotDC* vol = D2PlotDC::masterModelUnits(VolumePlotDC::staticClass(), model, 0, nullptr, kHeightUnits, height_);
    vol->labelSTR("Roughness Volume Plot")->identSTR("D_R_VR_PLOT");
    vol->dataSource(this);
    g->addChild(vol);
  }
  return this;
}
