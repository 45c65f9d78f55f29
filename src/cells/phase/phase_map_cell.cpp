// The phase map cell: its creation from the three words and the cells they produce.
#include "cells/phase/phase_map_cell.h"

#include <cstring>

#include "cells/cell_makers.h"
#include "cells/test_map/zernike_results.h"

#include "core/errors.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/roughness_results.h"
#include "results/numeric/result_groups.h"
#include "cells/texture/texture_map_results.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

// data_, work_ and the surface fit records are not among the listed fields, so each constructor
// has to set up data_ and work_ itself.
TS_CLASS(PhMatDC, MatDC, TS_DATASET_DESC "@@@@@@@@@@@@@@@@@@@@@@@@@dddIII*i", rt::Archivable::yes,
         TS_FIELDS(zernikeDC_, seidelDC_, trimCnt_, trimCntAttr_, trimMode_, trimModeAttr_, filter_, filterAttr_,
                   filterType_, filterTypeAttr_, filterTrim_, filterTrimAttr_, filterSize_, filterSizeAttr_,
                   removeType_, removeTypeAttr_, spikes_, spikesAttr_, spikeVal_, spikeValAttr_, zernTerms_,
                   zernTermsAttr_, zernSample_, zernSampleAttr_, sizeX_, sizeY_, radius_, options_, results_,
                   plots_, maskSel_, copyFlag_),
         TS_FACTORY("masterModel:", masterModelNew),
         TS_FACTORY("masterModel:options:results:plots:", masterModelOptionsResultsPlots),
         TS_OP("createActuators", createActuators), TS_OP("createParameters", createParameters),
         TS_OP("createAttributes", createAttributes), TS_OP("createResults", createResults),
         TS_OP("createPlots", createPlots), TS_OP("maskSelector:", maskSelector), TS_OP("copyMat:", copyMat),
         TS_OP("datamatPtr", datamatRecord), TS_OP("datamatPtr:", datamatPtrBy), TS_OP("copyMatFrom:", copyMatFromBy),
         TS_OP("windowInfoPtr", windowInfoRecord),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("removeTypePC", removeTypePC), TS_OP("radius", radius),
         TS_OP("plnSurfInfoPtr", plnSurfInfoRecord), TS_OP("sphSurfInfoPtr", sphSurfInfoRecord),
         TS_OP("cylSurfInfoPtr", cylSurfInfoRecord), TS_OP("zernikeInfoPtr", zernikeInfoRecord),
         TS_OP("seidelInfoPtr", seidelInfoRecord));

namespace {



SelPC* new_selection(const char* ident, const char* label, SelPC::Entries e) {
  return SelPC::withEntries(ident, label, e);
}

// The odd window sizes 3 ... 49, each labelled with its number.
SelPC* new_size_selection(const char* ident, const char* label) {
  return SelPC::withEntries(ident, label, {})->addNumberedKeys(3, 49, 2);
}

NumPC* new_number(const char* ident, const char* label) {
  auto* c = rt::make<NumPC>();
  c->identSTR(ident)->labelSTR(label);
  return c;
}

// These lists serve both a parameter and its attribute, so a key means the same in both: filter
// key 2 is Hi-Pass on either side. At namespace scope their backing arrays last as long as the
// program.
const std::initializer_list<std::pair<int32_t, const char*>> kFilterKinds = {{0, "Off"}, {1, "Lo-Pass"}, {2, "Hi-Pass"}};
const std::initializer_list<std::pair<int32_t, const char*>> kFilterTypes = {{0, "Average"}, {1, "Median"}, {2, "2 Sigma"}};
const std::initializer_list<std::pair<int32_t, const char*>> kPhaseTrimModes = {{0, "All"}, {1, "Outside"}};
// The keys are the term counts themselves, with 0 for none. "None" stands first, which makes it
// the start value when selectFirst() is called.
const std::initializer_list<std::pair<int32_t, const char*>> kZernTerms = {
    {0, "None"}, {3, "3"}, {4, "4"}, {9, "9"}, {16, "16"}, {25, "25"}, {36, "36"}, {37, "37"}};

}  // namespace

// data_ starts at the cell's own map. work_ must be initialised here because terminate() frees it
// whether or not it was ever used.
PhMatDC::PhMatDC() : data_(&map_) { dm_init_data(&work_); }
PhMatDC::PhMatDC(rt::ArchiveInit a) : MatDC(a), data_(&map_) { dm_init_data(&work_); }
PhMatDC::PhMatDC(const PhMatDC& other) : MatDC(other) {
  // The copy's cells are shared by reference as the data-cell copy shares them; its map is its own.
  zernikeDC_ = other.zernikeDC_;
  seidelDC_ = other.seidelDC_;
  plane_ = other.plane_;
  sphere_ = other.sphere_;
  cylinder_ = other.cylinder_;
  zernike_ = other.zernike_;
  seidel_ = other.seidel_;
  sizeX_ = other.sizeX_;
  sizeY_ = other.sizeY_;
  radius_ = other.radius_;
  options_ = other.options_;
  results_ = other.results_;
  plots_ = other.plots_;
  maskSel_ = other.maskSel_;
  copyFlag_ = other.copyFlag_;
  // The other cell's data_ may point at its own map or at a record lent through datamatPtr(), so
  // the copy points at its own map instead. work_ starts empty, so the two cells never free one
  // buffer twice.
  data_ = &map_;
  dm_init_data(&work_);
}

PhMatDC* PhMatDC::masterModelOptionsResultsPlots(const rt::Class* cls, rt::Object* model, uint32_t options,
                                                 uint32_t results, uint32_t plots) {
  auto* c = static_cast<PhMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  // A class that does not make a phase map is refused before any phase field is touched.
  if (!c || !c->isKindOf(staticClass())) return nullptr;
  c->labelSTR("Phase Data")->identSTR("D_PH_MAT");
  c->data_ = &c->map_;
  c->maskSel_ = rt::Sel();
  c->copyFlag_ = 1;
  // The three words have to be stored before the create steps run, since those steps test their
  // bits to decide which cells to make.
  c->options_ = options;
  c->results_ = results;
  c->plots_ = plots;
  // By name, so a subclass's versions run.
  c->perform(rt::sel<"createActuators">);
  // Must run before createAttributes, which looks at the class of removeType_ to make a matching
  // record.
  c->perform(rt::sel<"createParameters">);
  c->perform(rt::sel<"createAttributes">);
  c->perform(rt::sel<"createResults">);
  c->perform(rt::sel<"createPlots">);
  // The qualified call runs the base version of addDependent even if the model's class overrides
  // it. detachFromParameters() ends this link.
  if (model) model->rt::Object::addDependent(c);
  return c;
}

// The plain maker asks for no options, so there is no save button and no remove, trim, filter or
// spike parameter. 31 sets the low five result bits, and the plot word has every bit set.
PhMatDC* PhMatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  return masterModelOptionsResultsPlots(cls, model, 0, 31, 0xFFFFFFFFu);
}

PhMatDC* PhMatDC::createActuators() {
  if (!(options_ & ph_options::kSaveButton)) return this;
  auto* b = rt::make<ActPC>();
  b->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  b->client(this)->actionSelector(rt::sel<"saveData">);
  addActuator(b);
  return this;
}

// The bit-set surface cell of the applications that have one, else the plain bit-set selection.
static ParamCell* new_surface_bits_cell(rt::Object* model) {
  // The classes are looked up by name and may be absent. A missing class, a null model or a model
  // of another kind falls through to the plain selection at the end.
  const rt::Class* orvane = rt::class_named("OrvaneApp");
  const rt::Class* kvl = rt::class_named("KVLApp");
  const rt::Class* surf = rt::class_named("SurfPC");
  if (model && surf && ((orvane && model->isKindOf(orvane)) || (kvl && model->isKindOf(kvl)))) {
    rt::Object* c = surf->perform(rt::sel<"new">).obj();
    if (c && c->isKindOf(ParamCell::staticClass())) {
      // Sent by name because the cell is known here only as a ParamCell. The key is the same as in
      // the fallback, so both kinds start with the same selection.
      c->perform(rt::sel<"selectionKey:">, 3);
      return static_cast<ParamCell*>(c);
    }
  }
  SurfSelPC* c = SurfSelPC::newCell(nullptr);
  c->selectionKey(3);
  return c;
}

// Each group of cells is made only when its bit is set; otherwise its pointers stay null, and
// isOwnParameter() and detachFromParameters() test for that. Start values are set before add()
// makes this cell a dependent, so it is not yet listening while the defaults go in.
PhMatDC* PhMatDC::createParameters() {
  auto add = [this](ParamCell* c) {
    c->rt::Object::addDependent(this);
    addParam(c);
  };
  if (options_ & ph_options::kRemoveSurface) {
    if (options_ & ph_options::kSurfaceBits) {
      removeType_ = new_surface_bits_cell(masterModel());
    } else {
      SelPC* s = new_selection("P_REM_SURF_TYPE", "Remove:",
                               {{-1, "None"}, {0, "Piston"}, {1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}});
      // Keys are codes, not positions: 1 selects Plane, the third entry, while None has key -1.
      s->selectionKey(1);
      removeType_ = s;
    }
    add(removeType_);
  }
  if (options_ & ph_options::kTrim) {
    trimCnt_ = new_number("P_TRIM_CNT", "Trim:");
    trimCnt_->minNumber(0)->defaultPrec(0);
    trimCnt_->number(0);
    add(trimCnt_);
    trimMode_ = new_selection("P_TRIM_MODE", "Trim Mode:", kPhaseTrimModes);
    trimMode_->dropDownMenu(0);
    trimMode_->selectionKey(0);
    add(trimMode_);
  }
  if (options_ & ph_options::kFilter) {
    filter_ = new_selection("P_FILTER", "Filter:", kFilterKinds);
    filter_->selectionKey(0);
    add(filter_);
    filterType_ = new_selection("P_FILTER_TYPE", "Filter Type:", kFilterTypes);
    filterType_->selectionKey(0);
    add(filterType_);
    filterTrim_ = new_bool("P_FILTER_TRIM", "Filter Trim:");
    filterTrim_->state(1);
    add(filterTrim_);
    filterSize_ = new_size_selection("P_FILTER_SIZE", "Filter Window Size:");
    // The sizes are numbered upward from 3, so the first entry is the smallest window.
    filterSize_->selectFirst();
    add(filterSize_);
  }
  if (options_ & ph_options::kSpikes) {
    spikes_ = new_bool("P_SPIKES", "Remove Spikes:");
    spikes_->state(0);
    add(spikes_);
    spikeVal_ = new_number("P_SPIKE_VAL", "Spike Height(xRMS):");
    spikeVal_->minNumber(0)->defaultWidth(5)->defaultPrec(2);
    spikeVal_->number(7.5);
    add(spikeVal_);
  }
  // These two depend on the results word, not the options word, because they belong with the
  // Zernike and Seidel cells that createResults() makes under the same bit. They start at no terms
  // and sample 1.
  if (results_ & ph_results::kZernike) {
    zernTerms_ = new_selection("P_ZERN_TERMS", "Zernike Terms: ", kZernTerms);
    zernTerms_->selectFirst();
    add(zernTerms_);
    zernSample_ = new_selection("P_ZERN_SAMPLE", "Zernike Sample: ", {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}});
    zernSample_->selectFirst();
    add(zernSample_);
  }
  return this;
}

// Makes the read-only counterparts of the parameters under the same bits. Unlike the parameters,
// they do not get this cell as a dependent and are given no start value here.
PhMatDC* PhMatDC::createAttributes() {
  auto add = [this](ParamCell* c) {
    c->readOnly(1);
    addAttrib(c);
  };
  if (options_ & ph_options::kRemoveSurface) {
    // removeType_ is used without a null test in this branch, which relies on createParameters()
    // having run with the same two option bits.
    if (options_ & ph_options::kSurfaceBits) {
      // The same class and entries as the parameter, without its selection.
      rt::Object* c = removeType_->isKindOf(SurfSelPC::staticClass())
                          ? SurfSelPC::newCell(nullptr)
                          : removeType_->classInfo()->perform(rt::sel<"new">).obj();
      // If the parameter's class does not yield a parameter cell, the plain bit-set selection
      // stands in, so removeTypeAttr_ can be named and added below.
      removeTypeAttr_ = c && c->isKindOf(ParamCell::staticClass()) ? static_cast<ParamCell*>(c) : SurfSelPC::newCell(nullptr);
      removeTypeAttr_->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
    } else {
      // Piston is removed too (the mean), so the record has an entry for it.
      removeTypeAttr_ =
          new_selection("A_REM_SURF_TYPE", "Removed:", {{0, "Piston"}, {1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}});
    }
    add(removeTypeAttr_);
  }
  if (options_ & ph_options::kTrim) {
    trimCntAttr_ = new_number("A_TRIM_CNT", "Trimmed:");
    trimCntAttr_->defaultPrec(0);
    add(trimCntAttr_);
    trimModeAttr_ = new_selection("A_TRIM_MODE", "Trim Mode:", kPhaseTrimModes);
    add(trimModeAttr_);
  }
  if (options_ & ph_options::kFilter) {
    filterAttr_ = new_selection("A_FILTER", "Filter:", kFilterKinds);
    add(filterAttr_);
    filterTypeAttr_ = new_selection("A_FILTER_TYPE", "Filter Type:", kFilterTypes);
    add(filterTypeAttr_);
    filterTrimAttr_ = new_bool("A_FILTER_TRIM", "Filter Trim:");
    add(filterTrimAttr_);
    filterSizeAttr_ = new_size_selection("A_FILTER_SIZE", "Filter Window Size:");
    add(filterSizeAttr_);
  }
  if (options_ & ph_options::kSpikes) {
    spikesAttr_ = new_bool("A_SPIKES", "Spikes Removed:");
    add(spikesAttr_);
    spikeValAttr_ = new_number("A_SPIKE_VAL", "Spike Height(xRMS):");
    spikeValAttr_->defaultWidth(5)->defaultPrec(2);
    add(spikeValAttr_);
  }
  if (results_ & ph_results::kZernike) {
    zernTermsAttr_ = new_selection("A_ZERN_TERMS", "Zernike Terms:", kZernTerms);
    add(zernTermsAttr_);
    zernSampleAttr_ = new_selection("A_ZERN_SAMPLE", "Zernike Sampled:", {{1, " 1"}, {2, " 2"}, {3, " 3"}, {4, " 4"}});
    add(zernSampleAttr_);
  }
  return this;
}

// Turns the bits of results_ into child cells. The order of the tests is the order in which the
// children are added, whatever order the bits have. The converters are fetched from the model once
// and shared by the cells made here.
PhMatDC* PhMatDC::createResults() {
  rt::Object* model = masterModel();
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  rt::Object* lateral = model_converter(model, rt::sel<"lateralUnitsConverter">);
  rt::Object* angle = model_converter(model, rt::sel<"angleUnitsConverter">);

  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      PvDC::staticClass(), model, kLateralUnits, lateral, kHeightUnits, height);
  if (pv) {
    pv->dataSource(this);
    // The peak/valley cell is made whatever the bits say, because the map itself refers to it
    // through peakvalDC(). A clear bit only sets its menu key to 0, so a map with a results word
    // of 0 still has this cell.
    if (!(results_ & ph_results::kPvListed)) pv->menuKey(0);
    peakvalDC(pv);
    addChild(pv);
  }
  auto add = [this](DataCell* c) {
    // A null result is passed back rather than added, so callers that keep the pointer, as for
    // zernikeDC_, must test it.
    if (c) addChild(c);
    return c;
  };
  auto heightResult = [&](const rt::Class* cls) {
    // One maker serves all these results; the class passed in decides which kind is made, and the
    // unit and converter are the same for each.
    return add(NumDC::masterModelInternalUnitsUnitsConverter(cls, model, kHeightUnits, height));
  };
  if (results_ & ph_results::kRms) heightResult(RmsDC::staticClass());
  if (results_ & ph_results::kRa) heightResult(RaDC::staticClass());
  if (results_ & ph_results::kRsku) add(RskuDC::masterModelNew(RskuDC::staticClass(), model));
  if (results_ & ph_results::kRzD) heightResult(RzDDC::staticClass());
  if (results_ & ph_results::kRzI) heightResult(RzIDC::staticClass());
  if (results_ & ph_results::kR3zI) heightResult(R3zIDC::staticClass());
  if (results_ & ph_results::kSwHt) heightResult(SwHtDC::staticClass());
  if (results_ & ph_results::kAvgHt) heightResult(AvgHtDC::staticClass());
  if (results_ & ph_results::kPoints) add(NpDC::masterModelNew(NpDC::staticClass(), model));
  if (results_ & ph_results::kSize) {
    struct Size {
      const char* label;
      const char* ident;
      double* value;
    } const sizes[] = {{"Size X", "D_SIZE_X", &sizeX_}, {"Size Y", "D_SIZE_Y", &sizeY_}};
    for (const Size& s : sizes) {
      NumDC* c = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, kLateralUnits, lateral);
      if (!c) continue;
      c->labelSTR(s.label)->identSTR(s.ident)->menuKey(3);
      c->dataType('d');
      // The cell is given the address of sizeX_ or sizeY_, not a number, so it depends on this map
      // staying alive. The type letter set above has to agree with the member's type, a double.
      c->dataPtr(s.value);
      add(c);
    }
  }
  if (results_ & ph_results::kTilt)
    add(TiltDC::masterModelLateralHeight(TiltDC::staticClass(), model, kLateralUnits, lateral, kHeightUnits, height));
  if (results_ & ph_results::kRadius) heightResult(RadDC::staticClass());
  if (results_ & ph_results::kPower) heightResult(PwrDC::staticClass());
  if (results_ & ph_results::kPowerX) heightResult(PwrxDC::staticClass());
  if (results_ & ph_results::kPowerY) heightResult(PwryDC::staticClass());
  if (results_ & ph_results::kAstMag) heightResult(AstMagDC::staticClass());
  // An angle, so it takes radians and the angle converter and cannot go through heightResult.
  if (results_ & ph_results::kAstAng) add(NumDC::masterModelInternalUnitsUnitsConverter(AstAngDC::staticClass(), model, kRadians, angle));
  if (results_ & ph_results::kSag) heightResult(SagDC::staticClass());
  if (results_ & ph_results::kSagX) heightResult(SagxDC::staticClass());
  if (results_ & ph_results::kSagY) heightResult(SagyDC::staticClass());
  if (results_ & ph_results::kZernike) {
    zernikeDC_ = add(ZernikeDC::masterModelHeight(ZernikeDC::staticClass(), model, kHeightUnits, height));
    seidelDC_ = add(SeidelDC::masterModelHeight(SeidelDC::staticClass(), model, kHeightUnits, height));
    // Either pointer may be null if its maker failed, hence the test in the loop. Both cells get
    // the same pair of selectors for requesting data and for asking whether it is valid.
    for (DataCell* c : {zernikeDC_, seidelDC_})
      if (c) c->dataRequestSelector(rt::sel<"requestData">)->dataValidSelector(rt::sel<"dataValid">);
  }
  return this;
}

// The table's order, not the bit values, sets the order of the children: a word of 0x7 adds the
// FcPlotDC, then the ObPlotDC for 0x4, then the D3PlotDC for 0x2.
PhMatDC* PhMatDC::createPlots() {
  rt::Object* model = masterModel();
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  rt::Object* lateral = model_converter(model, rt::sel<"lateralUnitsConverter">);
  struct Plot {
    uint32_t bit;
    const rt::Class* cls;
  } const plots[] = {{0x1, FcPlotDC::staticClass()},
                     {0x4, ObPlotDC::staticClass()},
                     {0x2, D3PlotDC::staticClass()},
                     {0x20, D3SModelPlotDC::staticClass()},
                     {0x8, SdPlotDC::staticClass()}};
  for (const Plot& p : plots) {
    if (!(plots_ & p.bit)) continue;
    // The maker is called by name on the class, so one loop serves all five plot classes. The
    // result is a plain object and is added only if it proves to be a data cell.
    rt::Object* c = p.cls->perform(rt::sel<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:">, model,
                                   kLateralUnits, lateral, kHeightUnits, height)
                        .obj();
    if (c && c->isKindOf(DataCell::staticClass())) addChild(static_cast<DataCell*>(c));
  }
  // The histogram stays out of the table because its maker takes only a height unit and converter,
  // with no lateral pair. It is added last.
  if (plots_ & 0x10) {
    if (HistPlotDC* h = HistPlotDC::masterModelUnits(HistPlotDC::staticClass(), model, kHeightUnits, height)) addChild(h);
  }
  return this;
}

PhMatDC* PhMatDC::maskSelector(rt::Sel s) {
  maskSel_ = s;
  return this;
}
PhMatDC* PhMatDC::copyMat(int32_t flag) {
  copyFlag_ = flag;
  return this;
}

// Only redirects data_; nothing is copied here. The record must stay alive until another call of
// this method or a successful copyMatFrom() points data_ elsewhere.
MatDC* PhMatDC::datamatPtr(datamat* record) {
  data_ = record;
  return this;
}

// Afterwards the cell uses its own map again. If the source already is that map, the copy is
// skipped and only data_ is reset. On an error data_ keeps its earlier value, and any failure to
// resize is returned as ERR_NO_MEM.
int PhMatDC::copyMatFrom(const datamat* source) {
  if (!source) return ERR_BAD_PARAM;
  datamat* own = ownMap();
  if (source != own) {
    const windowInfo w = source->window;
    if (dm_resize_data(own, &w, 1)) return ERR_NO_MEM;  // a larger buffer is kept
    own->window = w;
    // Counted in 64 bits, since a window of 50000 x 50000 has 2.5 billion points, more than a
    // 32-bit int holds. An empty window or a null matrix skips the memcpy.
    const int64_t n = int64_t(w.width) * w.height;
    if (n > 0 && source->matrix) std::memcpy(own->matrix, source->matrix, sizeof(int32_t) * size_t(n));
  }
  data_ = own;
  return 0;
}

PhMatDC* PhMatDC::copyMatFromBy(void* source) {
  // Only a lack of memory is shown to the user; a null source yields ERR_BAD_PARAM and passes
  // without a message.
  if (copyMatFrom(static_cast<const datamat*>(source)) == ERR_NO_MEM) error(" Out of memory. ");
  return this;
}

// The model's camera extent is preferred, then its world extent. Failing both, the right and
// bottom edges of the window are packed: x 10, y 20, width 100 and height 50 give 110 and 70, or
// 0x006E0046. Without a window the result is 0.
uint32_t PhMatDC::worldCoordExtent() {
  rt::Object* model = masterModel();
  for (rt::Sel op : {rt::Sel(rt::sel<"cameraCoordExtent">), rt::Sel(rt::sel<"worldCoordExtent">)})
    if (model && model->respondsTo(op)) return model->perform(op).pt();
  const windowInfo* w = windowInfoPtr();
  return w ? (static_cast<uint32_t>(static_cast<uint16_t>(w->x + w->width)) << 16) |
                 static_cast<uint16_t>(w->y + w->height)
           : 0;
}

const rt::Class* PhMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// An inactive cell is left as it is and still returns itself, so calls can be chained.
DataCell* PhMatDC::reset(int32_t flags) { return active() ? MatDC::reset(flags) : this; }

// Slots are null for parameters whose bit was off, so they are skipped and a null sender matches
// nothing. Attributes are not covered. A parameter added in createParameters() needs an entry both
// here and in detachFromParameters().
bool PhMatDC::isOwnParameter(rt::Object* sender) const {
  const rt::Object* own[] = {trimCnt_, trimMode_,   filter_, filterType_, filterTrim_, filterSize_,
                             removeType_, spikes_, spikeVal_, zernTerms_, zernSample_};
  for (const rt::Object* p : own)
    if (p && p == sender) return true;
  return false;
}

// Undoes the addDependent calls made by createParameters() and by the maker, so neither the
// parameters nor the model keep this cell as a dependent.
void PhMatDC::detachFromParameters() {
  rt::Object* own[] = {trimCnt_, trimMode_, filter_, filterType_, filterTrim_, filterSize_,
                       removeType_, spikes_, spikeVal_, zernTerms_, zernSample_};
  for (rt::Object* p : own)
    if (p) p->removeDependent(this);
  if (masterModel()) masterModel()->removeDependent(this);
}

// Detaching comes first, while the parameter pointers and the model are still reachable. The base
// class's terminate() runs last, after this class has freed the work buffer it initialised.
void PhMatDC::terminate() {
  detachFromParameters();
  dm_free_data(&work_);
  MatDC::terminate();
}
