/*
 * Builds the parameter and attribute cells of the test/reference data set, turns the parameters
 * into plain numbers for a run, and writes what the run used into the attributes. Both build
 * functions fill a RefTstCells through the same Builder, whose attrib flag chooses between
 * editable cells that notify the data set and read-only ones. ref_tst_snapshot reads the
 * parameters into SegAreaParams, heights going from metres to counts; ref_tst_record then needs
 * that snapshot, the resulting areas and both cell sets, and converts heights back to metres. The
 * cells must be built before either is called. The remaining functions name the default script and
 * run it under a guard against re-entry.
 */
#include "cells/testref/ref_tst_params.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "cells/cell_makers.h"
#include "cells/managers/map_filter_step.h"
#include "cells/testref/segmentation.h"
#include "model/cells/data_set.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/params/surf_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

namespace {

constexpr int32_t kPerMetre = 115;
constexpr int32_t kScriptFileType = 12;
constexpr int32_t kFourthOrderKey = 8192;
// The data-file attributes record the whole path the run read.
constexpr int32_t kLongestPath = 4096;

// The key identifies a filter type, not its place in the list: 7 stands before 6 so that the
// automatic spline follows the plain one. Reordering entries is harmless to stored keys,
// renumbering is not.
const SelPC::Entries kFilterTypes = {{0, "Average"},      {1, "Median"},           {2, "2 Sigma"},
                                     {3, "FFT Auto"},     {4, "FFT Fixed"},        {5, "Gauss Spline"},
                                     {7, "Gauss Spline Auto"}, {6, "Robust Gauss Spline"}, {8, "Robust Gauss Spline Auto"}};
const SelPC::Entries kWindowTypes = {{0, "None"}, {2, "Uniform"}, {3, "Hanning"}, {4, "Hamming"}};
const SelPC::Entries kWindowShapes = {{0, "Rectangle"}, {1, "Circle"}};
const SelPC::Entries kCutoffShapes = {{1, "Sinusoid"}, {2, "Gaussian"}};
// ref_tst_snapshot passes this key straight on as trim_outside, so 1 has to remain the outside
// mode.
const SelPC::Entries kRefTrimModes = {{0, "All"}, {1, "Outside"}};
const SelPC::Entries kOffOn = {{0, "Off"}, {1, "On"}};
// The key becomes SegAreaParams::mode unchanged, so these numbers have to agree with the SEG_MODE_
// constants.
const SelPC::Entries kSegModes = {{0, "Editor"},         {1, "Histogram"},  {2, "Peaks Midpoint"},
                                  {3, "Peaks Relative"}, {4, "Peaks FWHM"}, {5, "Islands"}};

// Creates cells in menu order: each value cell is listed among the leaves and, as a parameter, gets
// the data set as dependent; attributes, groups included, are read-only and start without a value
// of their own (numbers at the cell's default, selections without a selection). Groups and the
// cells of groups are added where the caller says.
struct Builder {
  DataSet* ds;
  RefTstCells* c;
  // Has to be set before the first cell is made, since it is consulted while cells are being
  // created.
  bool attrib = false;
  // Read once when the builder is created; hidden() relies on it for the cells meant for
  // diagnostics.
  bool diag = startupSettings.diagnosticsEnabled != 0;

  template <class C>
  C* leaf(C* cell, const char* ident, const char* label) {
    cell->identSTR(ident)->labelSTR(label);
    if (attrib)
      cell->readOnly(1);
    else
      cell->rt::Object::addDependent(ds);
    c->leaves.push_back(cell);
    return cell;
  }
  template <class C>
  C* hidden(C* cell) {
    // The cell loses its menu key but still exists, is listed among the leaves and holds its
    // value, so code reading or recording it needs no separate case for diagnostics being off.
    if (!diag) cell->menuKey(0);
    return cell;
  }
  NumPC* number(const char* ident, const char* label, double value, int32_t units = 0, rt::Object* cvtr = nullptr) {
    // Zero units mean a plain number, and the converter is then ignored. With units the cell
    // converts between its internal unit and the one displayed.
    auto* n = units ? NumPC::internalUnitsUnitsConverterNew(nullptr, units, cvtr) : rt::make<NumPC>();
    leaf(n, ident, label);
    // For an attribute the given value is dropped, so the value argument in the attribute builders
    // has no effect here.
    if (!attrib) n->number(value);
    return n;
  }
  // A count: minimum 0 (a parameter), no decimals, display width when given.
  NumPC* count(const char* ident, const char* label, double value, int32_t width = 0) {
    NumPC* n = number(ident, label, value);
    // These cells still hold doubles; the display shows no decimals, and to_int does the actual
    // cutting when the run reads them.
    n->defaultPrec(0);
    if (!attrib) n->minNumber(0)->number(value);
    if (width) n->defaultWidth(width);
    return n;
  }
  SelPC* selection(const char* ident, const char* label, SelPC::Entries e, int32_t ref_tst_params_key, bool dropDown = true,
                   bool alwaysSelected = false) {
    // Made without entries, then filled in list order, which fixes the order of the menu.
    SelPC* s = leaf(SelPC::withEntries(ident, label, {}), ident, label);
    for (const auto& [k, l] : e) s->addKeyLabelSTR(k, l);
    if (!dropDown) s->dropDownMenu(0);
    // The argument ref_tst_params_key is the key selected at the start and has nothing to do with
    // the function of that name further down. alwaysSelected lets an attribute begin with a key
    // too; the segmentation mode uses it.
    if (!attrib || alwaysSelected) s->selectionKey(ref_tst_params_key);
    return s;
  }
  SelPC* oddSizes(const char* ident, const char* label, int32_t ref_tst_params_key) {
    SelPC* s = leaf(SelPC::withEntries(ident, label, {}), ident, label);
    // The sizes run 3, 5, 7 up to 49. The starting keys used in this code, 3 and 11, are both
    // among them, and a new default has to be odd and within that range as well.
    s->addNumberedKeys(3, 49, 2);
    if (!attrib) s->selectionKey(ref_tst_params_key);
    return s;
  }
  BoolPC* flag(const char* ident, const char* label, int32_t state) {
    BoolPC* b = leaf(rt::make<BoolPC>(), ident, label);
    if (!attrib) b->state(state);
    return b;
  }
  StrPC* text(const rt::Class* cls, const char* ident, const char* label, int32_t capacity, int32_t width,
              const char* value) {
    StrPC* s = leaf(StrPC::newCapacity(cls, capacity), ident, label);
    s->defaultWidth(width);
    // Unlike the other makers, this one sets its starting value for attributes as well as
    // parameters.
    s->string(value);
    return s;
  }
  MnuPC* group(const char* ident, const char* label) const {
    // A group holds no value of its own, so it is neither put among the leaves nor given the data
    // set as dependent.
    auto* m = rt::make<MnuPC>();
    m->identSTR(ident)->labelSTR(label);
    if (attrib) m->readOnly(1);
    return m;
  }
  template <class... Cells>
  static void children(MnuPC* g, Cells*... cells) {
    (g->addChild(cells), ...);
  }
};

// The removal cell of the application's family; the parameter starts with nothing removed.
ParamCell* removal_cell(rt::Object* model, bool parameter = true) {
  // The class is looked up by name while running, so when it is not registered the lookup gives
  // null and the other kind of cell is made.
  const rt::Class* orvane = rt::class_named("OrvaneApp");
  if (model && orvane && model->isKindOf(orvane)) {
    SurfPC* s = SurfPC::newCell(nullptr);
    s->enabledModes(0x50);
    return s;
  }
  // The two kinds do not answer the same questions, which is why ref_tst_snapshot and
  // ref_tst_record ask respondsTo before reading a key or a mode. The parameter argument matters
  // to this kind alone.
  SurfSelPC* s = SurfSelPC::newCell(nullptr);
  s->addKeyLabelSTR(kFourthOrderKey, "4th Order");
  if (parameter) s->selectionKey(0);
  return s;
}

// The selections and numbers are first created, which makes them leaves, and then added to the
// group in one list at the end; a new cell needs both steps to appear in the menu.
void build_filter(Builder& b, MnuPC* g, rt::Object* linear, rt::Object* freq) {
  RefTstCells& c = *b.c;
  c.filter = b.selection("P_FILTER", "Filter:",
                         {{0, "Off"}, {1, "Lo-Pass"}, {2, "Hi-Pass"}, {3, "Band Pass"}, {4, "Band Reject"}}, 0);
  c.filterType = b.selection("P_FILTER_TYPE", "Filter Type:", kFilterTypes, 0);
  c.filterTrim = b.flag("P_FILTER_TRIM", "Filter Trim:", 1);
  c.filterSize = b.oddSizes("P_FILTER_SIZE", "Filter Window Size:", 3);
  c.windowType = b.hidden(b.selection("P_FILTER_WINDOW_TYPE", "Filter Window Type:", kWindowTypes, 0));
  c.windowShape = b.hidden(b.selection("P_FILTER_WINDOW_SHAPE", "Filter Window Shape:", kWindowShapes, 0, false));
  // A cutoff starts as kNoValue, meaning none is set, and hugeAllowed lets the cell hold that
  // value despite its numeric limits. The low and the high cutoff have two cells apiece: a
  // frequency with the frequency converter and a wavelength with the linear one.
  auto cutoff = [&](const char* ident, const char* label, int32_t units, rt::Object* cvtr) {
    NumPC* n = b.number(ident, label, kNoValue, units, cvtr);
    n->minNumber(0)->hugeAllowed(1)->defaultWidth(11)->defaultPrec(5);
    return n;
  };
  c.cutoffFreq = cutoff("P_CUTOFF_FREQ", "Filter Low Freq:", kPerMetre, freq);
  c.cutoffWave = cutoff("P_CUTOFF_WAVE", "Filter Low Wavelen:", kMetres, linear);
  c.hiCutoffFreq = cutoff("P_HI_CUTOFF_FREQ", "Filter High Freq:", kPerMetre, freq);
  c.hiCutoffWave = cutoff("P_HI_CUTOFF_WAVE", "Filter High Wavelen:", kMetres, linear);
  // The minimum differs from cell to cell: tension and Beaton coefficient start at 0, while the
  // fill may go down to -2. ref_tst_build_attribs makes no counterpart for these three.
  auto spline = [&](const char* ident, const char* label, double min, double value) {
    NumPC* n = b.number(ident, label, value);
    n->minNumber(min)->defaultWidth(9)->defaultPrec(6);
    return n;
  };
  c.splineTension = spline("P_SPLINE_TENSION", "Spline Tension:", 0, 0.625242);
  // With the minimum from the helper this confines the tension to 0 through 1.
  c.splineTension->maxNumber(1);
  c.splineBeaton = spline("P_SPLINE_BEATON_COEF", "Spline Beaton Coef:", 0, 4.447806654);
  c.splineFill = spline("P_SPLINE_FILL", "Spline Fill:", -2, 100);
  c.filterCutoff = b.selection("P_FILTER_CUTOFF", "Filter Cutoff:", kCutoffShapes, 1, false);
  // The casts give the list one element type, which the loop needs; the order here is the order in
  // the menu.
  for (ParamCell* p : {static_cast<ParamCell*>(c.filter), static_cast<ParamCell*>(c.filterType),
                       static_cast<ParamCell*>(c.filterTrim), static_cast<ParamCell*>(c.filterSize),
                       static_cast<ParamCell*>(c.windowType), static_cast<ParamCell*>(c.windowShape),
                       static_cast<ParamCell*>(c.cutoffFreq), static_cast<ParamCell*>(c.cutoffWave),
                       static_cast<ParamCell*>(c.hiCutoffFreq), static_cast<ParamCell*>(c.hiCutoffWave),
                       static_cast<ParamCell*>(c.splineTension), static_cast<ParamCell*>(c.splineBeaton),
                       static_cast<ParamCell*>(c.splineFill), static_cast<ParamCell*>(c.filterCutoff)})
    g->addChild(p);
}

void build_histogram(Builder& b, MnuPC* g, rt::Object* linear) {
  RefTstCells& c = *b.c;
  c.histogramData = b.selection("P_HISTOGRAM_DATA_TYPE", "Histogram Data Type:", {{0, "Surface"}, {1, "Intensity"}}, 0, false);
  c.expectedPeaks = b.count("P_EXPECTED_PEAK_NUM", "Expected Peak Number:", 0, 5);
  c.histogramWindow = b.oddSizes("P_HISTOGRAM_FILTER_SIZE", "Histogram Filter Window Size:", 11);
  // A surface histogram works in heights, so this separation is a length that the snapshot
  // converts to counts. The intensity separation below has no unit and is merely cut to a whole
  // number.
  c.minPeakSeparation = b.number("P_HISTOGRAM_MIN_PEAK_SEP", "Histogram Min Peak Separation:", 0, kMetres, linear);
  c.minPeakSeparation->minNumber(0);
  c.minIntensityPeakSeparation = b.number("P_HISTOGRAM_MIN_INTENSITY_PEAK_SEP", "Histogram Min Intensity Peak Separation:", 0);
  c.minIntensityPeakSeparation->minNumber(0);
  // A request, which may differ from what happens: ref_tst_record stores the number of bins the
  // run reports, not this cell.
  c.histogramBins = b.count("P_HISTOGRAM_N_BINS", "Histogram N Bins:", 0);
  c.histogramRemove = b.selection(
      "P_HISTOGRAM_REMOVE", "Histogram Remove:",
      {{0, "None"}, {1, "Mode"}, {2, "Plane"}, {3, "Sphere"}, {4, "Cylinder"}, {5, "4th Order"}}, 1);
  // A percentage that travels as it stands: 0.01 means 0.01 %, and the snapshot does not divide it
  // by 100. Three decimals are displayed so that the default does not appear as 0.
  c.histogramThreshold = b.number("P_HISTOGRAM_THRESHOLD", "Histogram Threshold (%):", 0.01);
  c.histogramThreshold->minNumber(0)->defaultPrec(3);
  c.minPeakArea = b.count("P_MINIMUM_PEAK_AREA", "Minimum Peak Area:", 0);
  for (ParamCell* p : {static_cast<ParamCell*>(c.histogramData), static_cast<ParamCell*>(c.expectedPeaks),
                       static_cast<ParamCell*>(c.histogramWindow), static_cast<ParamCell*>(c.minPeakSeparation),
                       static_cast<ParamCell*>(c.minIntensityPeakSeparation), static_cast<ParamCell*>(c.histogramBins),
                       static_cast<ParamCell*>(c.histogramRemove), static_cast<ParamCell*>(c.histogramThreshold),
                       static_cast<ParamCell*>(c.minPeakArea)})
    g->addChild(p);
}

// An area's idents and labels: the reference's are its own; the test areas' follow one pattern
// with %s for the digit, "" for T1 and the area's digit for T2..T5.
struct AreaNames {
  bool ref;
  std::string digit;
  // The area index doubles as the test's number. Area 3 has the digit "3", so "Test%s Trim:" gives
  // "Test3 Trim:", while T1 has an empty digit and gives "Test Trim:".
  explicit AreaNames(int area) : ref(area == RT_AREA_REF), digit(area <= RT_AREA_T1 ? "" : std::to_string(area)) {}
  std::string operator()(const char* refText, const char* testPattern) const {
    if (ref) return refText;
    char buf[96];
    // The pattern is used as the format itself, so it must be a literal with a single %s and no
    // other percent sign. A result longer than the buffer would be cut short.
    std::snprintf(buf, sizeof buf, testPattern, digit.c_str());
    return buf;
  }
};

// One area's parameter group.
MnuPC* build_area(Builder& b, int area, rt::Object* linear) {
  RefTstAreaCells& a = b.c->area[area];
  const AreaNames name(area);
  const bool ref = name.ref;
  const std::string& d = name.digit;
  // The digit is empty for the first test, so its group is "P_TEST" and the second's "P_TEST2".
  const std::string groupIdent = ref ? "P_REFERENCE" : "P_TEST" + d;
  const std::string groupLabel = ref ? "Reference" : "Test" + d;
  MnuPC* g = b.group(groupIdent.c_str(), groupLabel.c_str());
  // Both helpers choose the reference's own texts or fill in the test pattern; the arguments are
  // the reference's ident and label, then the two patterns for the tests.
  auto n = [&](const char* ri, const char* rl, const char* ti, const char* tl, double value) {
    return b.number(name(ri, ti).c_str(), name(rl, tl).c_str(), value);
  };
  auto lengthCell = [&](const char* ri, const char* rl, const char* ti, const char* tl) {
    return b.number(name(ri, ti).c_str(), name(rl, tl).c_str(), 0, kMetres, linear);
  };
  // The mask limits are spelt P_TST here while the other test cells use P_TEST, and the matching
  // attributes use A_TEST. An attribute's ident therefore cannot be derived by changing the first
  // letter.
  a.maskLo = lengthCell("P_REF_MASK_LO", "Ref Mask Low:", "P_TST%s_MASK_LO", "Test%s Mask Low:");
  a.maskHi = lengthCell("P_REF_MASK_HI", "Ref Mask High:", "P_TST%s_MASK_HI", "Test%s Mask High:");
  a.fill = b.selection(name("P_REF_FILL", "P_TEST%s_FILL").c_str(), name("Ref Mask Mode:", "Test%s Mask Mode:").c_str(),
                       {{1, "Fill"}, {2, "Fill (no holes)"}, {0, "Unfill"}}, 1);
  a.minArea = n("P_REF_MIN_AREA_SIZE", "Ref Min Area Size:", "P_TEST%s_MIN_AREA_SIZE", "Test%s Min Area Size:", 0);
  a.maxArea = n("P_REF_MAX_AREA_SIZE", "Ref Max Area Size:", "P_TEST%s_MAX_AREA_SIZE", "Test%s Max Area Size:", 0);
  for (NumPC* c : {a.minArea, a.maxArea}) c->minNumber(0)->defaultPrec(0);
  // By default the reference takes peak 2 and T1 peak 1. The further tests start at kNoValue,
  // which ref_tst_snapshot turns into SEG_PEAK_UNUSED, so they stay out until a peak is given.
  const double peak = area == RT_AREA_REF ? 2 : area == RT_AREA_T1 ? 1 : kNoValue;
  a.peak = n("P_REF_PEAK_NUM", "Reference Peak Number:", "P_TEST%s_PEAK_NUM", "Test%s Peak Number:", peak);
  a.peak->defaultWidth(5)->defaultPrec(0);
  // The further tests accept -1 and the huge kNoValue; the reference and T1 need a peak number of
  // 0 or more.
  if (area > RT_AREA_T1)
    a.peak->minNumber(-1)->hugeAllowed(1);
  else
    a.peak->minNumber(0);
  a.sigmaClip = n("P_REF_SIGMA_CLIP", "Reference Sigma Clip:", "P_TEST%s_SIGMA_CLIP", "Test%s Sigma Clip:", 0);
  a.surface = b.selection(name("P_SURFACE", "P_TEST%s_SURFACE").c_str(),
                          name("Reference Surface:", "Test%s Surface:").c_str(),
                          {{0, "Plane"}, {1, "Sphere"}, {2, "Cylinder"}}, 0);
  a.trim = n("P_REF_TRIM", "Reference Trim:", "P_TEST%s_TRIM", "Test%s Trim:", 0);
  for (NumPC* c : {a.sigmaClip, a.trim}) c->minNumber(0)->defaultWidth(5)->defaultPrec(0);
  for (ParamCell* p : {static_cast<ParamCell*>(a.maskLo), static_cast<ParamCell*>(a.maskHi),
                       static_cast<ParamCell*>(a.fill), static_cast<ParamCell*>(a.minArea),
                       static_cast<ParamCell*>(a.maxArea), static_cast<ParamCell*>(a.peak),
                       static_cast<ParamCell*>(a.sigmaClip), static_cast<ParamCell*>(a.surface),
                       static_cast<ParamCell*>(a.trim)})
    g->addChild(p);
  // The reference and T1 come from the application's own map, so the data file and masks cells
  // exist for T2 to T5 alone. Code that reads them has to start its loop after RT_AREA_T1.
  if (area > RT_AREA_T1) {
    a.dataFile = b.text(StrPC::staticClass(), ("P_TEST" + d + "_DATAFILE").c_str(), ("Test" + d + " Data File:").c_str(),
                        283, 60, "");
    g->addChild(a.dataFile);
    // The masks sit in a subgroup here, whereas the attributes put file and directory straight
    // into the area's group.
    MnuPC* masks = b.group(("P_T" + d + "_MASKS").c_str(), ("Test " + d + " Masks").c_str());
    a.masksFile = b.text(FNamePC::staticClass(), ("P_T" + d + "_MASK_FILE").c_str(),
                         ("Test " + d + " Masks File:").c_str(), 40, 20, "");
    a.masksDir = b.text(DirNamePC::staticClass(), ("P_T" + d + "_MASKS_DIR").c_str(),
                        ("Test " + d + " Masks Dir:").c_str(), 80, 40, ".\\");
    masks->addChild(a.masksFile);
    masks->addChild(a.masksDir);
    g->addChild(masks);
  }
  return g;
}


// Cuts toward zero and limits to the int32_t range, with the caller's substitute for a missing
// value: 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
int32_t to_int(double v, int32_t none) {
  if (v == kNoValue || std::isnan(v)) return none;
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  // The limits are applied before the cast, because converting a double outside the integer's
  // range is undefined.
  return static_cast<int32_t>(std::trunc(std::fmin(std::fmax(v, lo), hi)));
}

// A cell that was not built reads as key 0, the first choice in most of the lists above.
int32_t ref_tst_params_key(const SelPC* s) { return s ? s->selectionKey() : 0; }

}  // namespace

// The order of the addParam calls is the order in the parameter menu, so a new cell has to be
// inserted at the place where it should appear.
void ref_tst_build_params(DataSet* ds, rt::Object* model, rt::Object* linear, RefTstCells* c, rt::Object* volume) {
  Builder b{ds, c};
  rt::Object* freq = model_converter(model, rt::sel<"spatialFreqUnitsConverter">);
  // This cell does not come from a Builder method, so the dependent and the entry among the
  // leaves, which leaf() would provide, are added by hand. Without the dependent the data set
  // would not hear of changes to it.
  c->removeType = removal_cell(model);
  c->removeType->rt::Object::addDependent(ds);
  c->leaves.push_back(c->removeType);
  ds->addParam(c->removeType);
  c->removeMode = b.flag("P_REMOVE_MODE", "Remove Mode:", 0);
  ds->addParam(c->removeMode);
  // The group and the selection inside it share the ident "P_FILTER", so a search by ident can
  // meet either one.
  MnuPC* filter = b.group("P_FILTER", "Filter");
  build_filter(b, filter, linear, freq);
  ds->addParam(filter);
  c->trimCount = b.count("P_TRIM_CNT", "Trim:", 0);
  ds->addParam(c->trimCount);
  c->trimMode = b.selection("P_TRIM_MODE", "Trim Mode:", kRefTrimModes, 0, false);
  ds->addParam(c->trimMode);
  c->dataFill = b.selection("P_DATA_FILL", "Data Fill:", kOffOn, 0, false);
  ds->addParam(c->dataFill);
  // The range begins at -1, the same value the snapshot uses when the cell holds no number.
  c->dataFillMax = b.number("P_DATA_FILL_MAX", "Data Fill Max:", 25);
  c->dataFillMax->minNumber(-1)->defaultWidth(5)->defaultPrec(0);
  ds->addParam(c->dataFillMax);
  // The volume cell adds its own parameters to the data set, and the position of this call places
  // them between the data fill and the step height. Without such a cell the menu simply continues.
  if (volume && volume->respondsTo(rt::sel<"addParamsToDC:">)) volume->perform(rt::sel<"addParamsToDC:">, ds);
  c->nomStepHeight = b.hidden(b.number("P_NOM_STEP_HT", "NomStepHt:", 0, kMetres, linear));
  c->nomStepHeight->minNumber(0);
  ds->addParam(c->nomStepHeight);
  MnuPC* seg = b.group("P_SEGMENTATION", "Segmentation");
  c->segMode = b.selection("P_SEGMENTATION_MODE", "Segmentation Mode:", kSegModes, 0);
  seg->addChild(c->segMode);
  c->minAreaSize = b.count("P_MIN_AREA_SIZE", "Min Area Size:", 0);
  seg->addChild(c->minAreaSize);
  MnuPC* histogram = b.group("P_HISTOGRAM", "Histogram");
  build_histogram(b, histogram, linear);
  seg->addChild(histogram);
  // The reference comes first and then T1 to T5, matching the area index used throughout
  // RefTstCells.
  for (int area = 0; area < RT_AREAS; ++area) seg->addChild(build_area(b, area, linear));
  ds->addParam(seg);
  MnuPC* script = b.group("P_SCRIPT", "Script");
  c->autoRunScript = b.flag("P_AUTO_RUN_SCRIPT", "Auto Run Script:", 0);
  // Starts as disallowed; run_auto_script compares the key with 1 to let a nested run pass without
  // a message.
  c->scriptRecursion = b.hidden(
      b.selection("P_AUTO_RUN_SCRIPT_RECURSION", "Script Recursion:", {{0, "Disallowed"}, {1, "Allowed"}}, 0, false));
  c->scriptFile = b.text(FNamePC::staticClass(), "P_SCRIPT_FILE", "Script File:", 20, 20, script_file_default());
  for (ParamCell* p : {static_cast<ParamCell*>(c->autoRunScript), static_cast<ParamCell*>(c->scriptRecursion),
                       static_cast<ParamCell*>(c->scriptFile)})
    script->addChild(p);
  ds->addParam(script);
}

namespace {

// One area's attribute group: as the parameters, without the area sizes; the reference's and the
// first test's mask mode only; tests 2 to 5 with their data file and masks file and directory.
MnuPC* build_area_attribs(Builder& b, int area, rt::Object* linear) {
  // The same record type as for the parameters, but the minimum and maximum area sizes are not
  // built here.
  RefTstAreaCells& a = b.c->area[area];
  const AreaNames name(area);
  const bool ref = name.ref;
  const std::string& d = name.digit;
  // The strings made inside the two conditionals live until the end of the full statement, so the
  // pointers remain good throughout the call.
  MnuPC* g = b.group(ref ? "A_REFERENCE" : ("A_TEST" + d).c_str(), ref ? "Reference" : ("Test" + d).c_str());
  a.maskLo = b.number(name("A_REF_MASK_LO", "A_TEST%s_MASK_LO").c_str(),
                      name("Ref Mask Low:", "Test%s Mask Low:").c_str(), 0, kMetres, linear);
  a.maskHi = b.number(name("A_REF_MASK_HI", "A_TEST%s_MASK_HI").c_str(),
                      name("Ref Mask High:", "Test%s Mask High:").c_str(), 0, kMetres, linear);
  Builder::children(g, a.maskLo, a.maskHi);
  // ref_tst_record has the same limit when it writes the mask mode. Both conditions have to change
  // together, or the record would use a cell that was not built here.
  if (area <= RT_AREA_T1) {
    a.fill = b.selection(ref ? "A_REF_FILL" : "A_TEST_FILL", ref ? "Ref Mask Mode:" : "Test Mask Mode:",
                         {{1, "Fill"}, {2, "Fill (no holes)"}, {0, "Unfill"}}, 1);
    g->addChild(a.fill);
  }
  a.peak = b.count(name("A_REF_PEAK_NUM", "A_TEST%s_PEAK_NUM").c_str(),
                   name("Reference Peak Number:", "Test%s Peak Number:").c_str(), 0, 5);
  // Needed because ref_tst_record stores kNoValue for a further test whose peak was left empty.
  if (area > RT_AREA_T1) a.peak->hugeAllowed(1);
  a.sigmaClip = b.count(name("A_REF_SIGMA_CLIP", "A_TEST%s_SIGMA_CLIP").c_str(),
                        name("Reference Sigma Clip:", "Test%s Sigma Clip:").c_str(), 0, 5);
  a.surface = b.selection(name("A_SURFACE", "A_TEST%s_SURFACE").c_str(),
                          name("Reference Surface:", "Test%s Surface:").c_str(),
                          {{0, "Plane"}, {1, "Sphere"}, {2, "Cylinder"}}, 0);
  a.trim = b.count(name("A_REF_TRIM", "A_TEST%s_TRIM").c_str(), name("Reference Trim:", "Test%s Trim:").c_str(), 0,
                   5);
  Builder::children(g, a.peak, a.sigmaClip, a.surface, a.trim);
  if (area > RT_AREA_T1) {
    // Wider than the parameter's cell, since the parameter may show stars in place of a long path
    // while the attribute has room for the path itself.
    a.dataFile = b.text(StrPC::staticClass(), ("A_TEST" + d + "_DATAFILE").c_str(),
                        ("Test" + d + " Data File:").c_str(), kLongestPath, 60, "");
    a.masksFile = b.text(FNamePC::staticClass(), ("A_T" + d + "_MASK_FILE").c_str(),
                         ("Test " + d + " Masks File:").c_str(), 40, 20, "");
    a.masksDir = b.text(DirNamePC::staticClass(), ("A_T" + d + "_MASKS_DIR").c_str(),
                        ("Test " + d + " Masks Dir:").c_str(), 80, 40, "");
    Builder::children(g, a.dataFile, a.masksFile, a.masksDir);
  }
  return g;
}

}  // namespace

void ref_tst_build_attribs(DataSet* ds, rt::Object* model, rt::Object* linear, RefTstCells* a) {
  Builder b{ds, a};
  // Set before any cell is made: from here on the builder makes cells read-only, adds no dependent
  // and leaves out most starting values.
  b.attrib = true;
  rt::Object* freq = model_converter(model, rt::sel<"spatialFreqUnitsConverter">);
  // Passing false leaves the selection kind without a selected key until a run is recorded. Ident,
  // read-only state and place among the leaves are given by hand, as this cell bypasses the
  // builder.
  ParamCell* removed = removal_cell(model, false);
  removed->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
  removed->readOnly(1);
  a->removeType = removed;
  a->leaves.push_back(removed);
  a->removeMode = b.flag("A_REMOVE_MODE", "Remove Mode:", 0);
  MnuPC* filter = b.group("A_FILTER", "Filter");
  a->filter = b.selection("A_FILTER", "Filter:",
                          {{0, "Off"}, {1, "Lo-Pass"}, {2, "Hi-Pass"}, {3, "Band Pass"}, {4, "Band Reject"}}, 0);
  a->filterType = b.selection("A_FILTER_TYPE", "Filter Type:", kFilterTypes, 0);
  a->filterTrim = b.flag("A_FILTER_TRIM", "Filter Trim:", 0);
  a->filterSize = b.oddSizes("A_FILTER_SIZE", "Filter Window Size:", 3);
  a->windowType = b.hidden(b.selection("A_FILTER_WINDOW_TYPE", "Filter Window Type:", kWindowTypes, 0));
  a->windowShape = b.hidden(b.selection("A_FILTER_WINDOW_SHAPE", "Filter Window Shape:", kWindowShapes, 0, false));
  // Attributes get no minimum; they display what was stored, and hugeAllowed again makes room for
  // a cutoff that is not set.
  auto cutoff = [&](const char* ident, const char* label, int32_t units, rt::Object* cvtr) {
    NumPC* n = b.number(ident, label, 0, units, cvtr);
    n->hugeAllowed(1)->defaultWidth(11)->defaultPrec(5);
    return n;
  };
  a->cutoffFreq = cutoff("A_CUTOFF_FREQ", "Filter Low Freq:", kPerMetre, freq);
  a->cutoffWave = cutoff("A_CUTOFF_WAVE", "Filter Low Wavelen:", kMetres, linear);
  a->hiCutoffFreq = cutoff("A_HI_CUTOFF_FREQ", "Filter High Freq:", kPerMetre, freq);
  a->hiCutoffWave = cutoff("A_HI_CUTOFF_WAVE", "Filter High Wavelen:", kMetres, linear);
  a->filterCutoff = b.selection("A_FILTER_CUTOFF", "Filter Cutoff:", kCutoffShapes, 1, false);
  Builder::children(filter, a->filter, a->filterType, a->filterTrim, a->filterSize, a->windowType, a->windowShape,
                    a->cutoffFreq, a->cutoffWave, a->hiCutoffFreq, a->hiCutoffWave, a->filterCutoff);
  a->trimCount = b.count("A_TRIM_CNT", "Trimmed:", 0);
  a->trimMode = b.selection("A_TRIM_MODE", "Trim Mode:", kRefTrimModes, 0, false);
  a->dataFill = b.selection("A_FILL", "Data Fill:", kOffOn, 0, false);
  a->dataFillMax = b.count("A_DATA_FILL_MAX", "Data Fill Max:", 0, 5);
  MnuPC* seg = b.group("A_SEGMENTATION", "Segmentation");
  // The final true gives this attribute key 0 from the start, unlike the other selections here,
  // which wait for a recorded run.
  a->segMode = b.selection("A_SEGMENTATION_MODE", "Segmentation Mode:", kSegModes, 0, true, true);
  a->minAreaSize = b.count("A_MIN_AREA_SIZE", "Min Area Size:", 0);
  MnuPC* histogram = b.group("A_HISTOGRAM", "Histogram");
  a->expectedPeaks = b.count("A_EXPECTED_PEAK_NUM", "Expected Peak Number:", 0, 5);
  a->histogramWindow = b.oddSizes("A_HISTOGRAM_FILTER_SIZE", "Histogram Filter Window Size:", 11);
  a->minPeakSeparation = b.number("A_HISTOGRAM_MIN_PEAK_SEP", "Histogram Min Peak Separation:", 0, kMetres, linear);
  a->minIntensityPeakSeparation =
      b.number("A_HISTOGRAM_MIN_INTENSITY_PEAK_SEP", "Histogram Min Intensity Peak Separation:", 0);
  // These two are given a value explicitly, since number() skips it for attributes; they read 0
  // before the first run.
  for (NumPC* n : {a->minPeakSeparation, a->minIntensityPeakSeparation}) n->minNumber(0)->number(0);
  a->histogramBins = b.count("A_HISTOGRAM_N_BINS", "Histogram N Bins:", 0);
  a->histogramThreshold = b.count("A_HISTOGRAM_THRESHOLD", "Histogram Threshold (%):", 0, 5);
  a->minPeakArea = b.count("A_MINIMUM_PEAK_AREA", "Minimum Peak Area:", 0);
  Builder::children(histogram, a->expectedPeaks, a->histogramWindow, a->minPeakSeparation,
                    a->minIntensityPeakSeparation, a->histogramBins, a->histogramThreshold, a->minPeakArea);
  Builder::children(seg, a->segMode, a->minAreaSize, histogram);
  // Areas follow the histogram group within the segmentation group, so this loop has to come after
  // the children call above.
  for (int area = 0; area < RT_AREAS; ++area) seg->addChild(build_area_attribs(b, area, linear));
  a->nomStepHeight = b.hidden(b.number("A_NOM_STEP_HT", "NomStepHt:", 0, kMetres, linear));
  // The cells join the data set in this order, regardless of the order in which they were created;
  // the groups carry their own members along.
  for (ParamCell* p : {a->removeType, static_cast<ParamCell*>(a->removeMode), static_cast<ParamCell*>(filter),
                       static_cast<ParamCell*>(a->trimCount), static_cast<ParamCell*>(a->trimMode),
                       static_cast<ParamCell*>(a->dataFill), static_cast<ParamCell*>(a->dataFillMax),
                       static_cast<ParamCell*>(seg), static_cast<ParamCell*>(a->nomStepHeight)})
    ds->addAttrib(p);
}

// Mixes three sources: parameter cells for plain choices, the snapshot for values that were
// rounded on their way into the run, and the areas for what the run itself determined. It expects
// both cell sets to be built, as it reads most cells without checking for null.
void ref_tst_record(const RefTstCells& p, const RefTstCells& a, const SegAreaParams& run, const SegAreas& areas,
                    rt::Object* heightConverter) {
  // Cut the same way as in ref_tst_snapshot, so the attribute shows the whole number the run
  // worked with; a missing value becomes 0.
  auto whole = [](const NumPC* n) { return double(to_int(n->number(), 0)); };
  auto put = [](ParamCell* cell, double v) { set_attribute(cell, v); };
  put(a.dataFill, ref_tst_params_key(p.dataFill));
  // With data fill off the maximum had no part in the run, and its attribute is left as it was.
  if (ref_tst_params_key(p.dataFill)) put(a.dataFillMax, whole(p.dataFillMax));
  put(a.trimCount, whole(p.trimCount));
  put(a.trimMode, ref_tst_params_key(p.trimMode));
  put(a.filter, ref_tst_params_key(p.filter));
  put(a.segMode, ref_tst_params_key(p.segMode));
  // The filter's details are likewise written only when a filter is on. The cutoff attributes are
  // not written in this function.
  if (ref_tst_params_key(p.filter)) {
    put(a.filterType, ref_tst_params_key(p.filterType));
    put(a.filterTrim, p.filterTrim->state());
    put(a.filterSize, ref_tst_params_key(p.filterSize));
  }
  for (int i = 0; i < RT_AREAS; ++i) {
    const RefTstAreaCells &pa = p.area[i], &aa = a.area[i];
    const double peak = pa.peak->number();
    // A missing peak of T2 to T5 is kept as missing, so it can be told from peak 0. For the
    // reference and T1 it becomes 0, as in the snapshot.
    aa.peak->number(i > RT_AREA_T1 && is_no_value(peak) ? kNoValue : whole(pa.peak));
    // Going to the fit type and back records the surface the run fits for this selection, not the
    // raw key.
    put(aa.surface, seg_fit_type_to_surface(seg_surface_to_fit_type(ref_tst_params_key(pa.surface))));
    put(aa.trim, whole(pa.trim));
    // The mask mode attribute is built for the reference and T1 alone.
    if (i <= RT_AREA_T1) put(aa.fill, ref_tst_params_key(pa.fill));
  }
  put(a.expectedPeaks, whole(p.expectedPeaks));
  put(a.histogramWindow, ref_tst_params_key(p.histogramWindow));
  // Taken from the snapshot and not from the cell. If the cell's length converts to 10.7 counts,
  // the run used 10, and the attribute shows the length of 10 counts.
  put(a.minPeakSeparation, convert_units(heightConverter, run.min_peak_separation, kCounts, kMetres));
  put(a.minIntensityPeakSeparation, whole(p.minIntensityPeakSeparation));
  put(a.histogramThreshold, p.histogramThreshold->number());
  put(a.minPeakArea, whole(p.minPeakArea));
  // The number of bins the run really used, which replaces the requested number.
  put(a.histogramBins, areas.bins_used);
  // Stored without cutting, since the snapshot also keeps the fraction: a clip of 2.5 is used and
  // recorded as 2.5.
  for (int i = 0; i < RT_AREAS; ++i) put(a.area[i].sigmaClip, p.area[i].sigmaClip->number());
  put(a.minAreaSize, whole(p.minAreaSize));
  if (p.removeType && p.removeType->respondsTo(rt::sel<"selectionKey">))
    put(a.removeType, double(p.removeType->perform(rt::sel<"selectionKey">).integer()));
  put(a.removeMode, p.removeMode->state());
  // Levels come from the result in counts; end 0 is the low limit and end 1 the high one. An end
  // marked kNoData leaves its attribute unchanged, so one limit can be written without the other.
  for (int i = 0; i < RT_AREAS; ++i)
    for (int end = 0; end < 2; ++end)
      if (const int32_t level = areas.levels[i][end]; level != kNoData)
        put(end ? a.area[i].maskHi : a.area[i].maskLo, convert_units(heightConverter, level, kCounts, kMetres));
  // Begins after T1, where the masks cells exist. The data file attribute is not written here.
  for (int i = RT_AREA_T1 + 1; i < RT_AREAS; ++i) {
    a.area[i].masksFile->string(p.area[i].masksFile->string());
    a.area[i].masksDir->string(p.area[i].masksDir->string());
  }
  // The parameter is hidden without diagnostics, so its value is recorded in that mode alone.
  if (startupSettings.diagnosticsEnabled) put(a.nomStepHeight, p.nomStepHeight->number());
}

// Copies the cells into a plain record, so that the segmentation can work without reading cells.
// Missing selections read as 0, but numeric cells are used unchecked, so ref_tst_build_params must
// have filled the set.
SegAreaParams ref_tst_snapshot(const RefTstCells& c, rt::Object* heightConverter) {
  // Converts a length to counts and cuts the fraction toward zero: a length worth 10.7 counts
  // becomes 10.
  auto counts = [&](const NumPC* n) {
    return to_int(convert_units(heightConverter, n->number(), kMetres, kCounts), 0);
  };
  SegAreaParams p;
  p.mode = ref_tst_params_key(c.segMode);
  p.ref_peak = to_int(c.area[RT_AREA_REF].peak->number(), 0);
  // For T1, at n equal to 0, a missing peak becomes 0; for T2 to T5 it marks the test as unused.
  // An entered -1 passes through as a number.
  for (int n = 0; n < 5; ++n)
    p.test_peak[n] = to_int(c.area[RT_AREA_T1 + n].peak->number(), n == 0 ? 0 : SEG_PEAK_UNUSED);
  p.trim_count = to_int(c.trimCount->number(), 0);
  p.trim_outside = ref_tst_params_key(c.trimMode);
  p.min_area_size = to_int(c.minAreaSize->number(), 0);
  for (int i = 0; i < RT_AREAS; ++i) {
    const RefTstAreaCells& a = c.area[i];
    p.fill[i] = ref_tst_params_key(a.fill);
    // The mask limits have a meaning in these two modes. In the others the levels keep the
    // record's own starting values, whatever the cells show.
    if (p.mode == SEG_MODE_HISTOGRAM || p.mode == SEG_MODE_PEAKS_RELATIVE) {
      p.levels[i][0] = counts(a.maskLo);
      p.levels[i][1] = counts(a.maskHi);
    }
  }
  p.histogram_data = ref_tst_params_key(c.histogramData);
  p.histogram_remove = ref_tst_params_key(c.histogramRemove);
  p.histogram_window = ref_tst_params_key(c.histogramWindow);
  p.histogram_threshold = c.histogramThreshold->number();
  p.histogram_bins = to_int(c.histogramBins->number(), 0);
  p.min_peak_separation = counts(c.minPeakSeparation);
  p.min_intensity_peak_separation = to_int(c.minIntensityPeakSeparation->number(), 0);
  p.expected_peaks = to_int(c.expectedPeaks->number(), 0);
  // The area is counted in data points, so the cell's number is taken without unit conversion.
  p.min_peak_points = to_int(c.minPeakArea->number(), 0);
  for (int i = 0; i < RT_AREAS; ++i) {
    const RefTstAreaCells& a = c.area[i];
    SegAreaParams::Clean& k = p.clean[i];
    k.trim = to_int(a.trim->number(), 0);
    k.sigma_clip = a.sigmaClip->number();
    // The clip stays a double and does not pass through to_int, so a missing value needs its own
    // replacement by 0, the cell's default.
    if (is_no_value(k.sigma_clip)) k.sigma_clip = 0.0;
    k.fit_type = seg_surface_to_fit_type(ref_tst_params_key(a.surface));
    k.min_area = to_int(a.minArea->number(), 0);
    k.max_area = to_int(a.maxArea->number(), 0);
  }
  p.data_fill = ref_tst_params_key(c.dataFill);
  // A missing maximum becomes -1 here, not 0 as for the other counts.
  p.data_fill_max = to_int(c.dataFillMax->number(), -1);
  // A removal cell that has no selection key leaves removal_key at the record's own starting
  // value.
  if (c.removeType && c.removeType->respondsTo(rt::sel<"selectionKey">))
    p.removal_key = static_cast<int32_t>(c.removeType->perform(rt::sel<"selectionKey">).integer());
  // A cell that cannot report a mode, or no cell at all, counts as mode 1.
  p.removal_mode = c.removeType && c.removeType->respondsTo(rt::sel<"currentMode">)
                       ? static_cast<int32_t>(c.removeType->perform(rt::sel<"currentMode">).integer())
                       : 1;
  p.remove_mode_plane = c.removeMode && c.removeMode->state();
  return p;
}

const char* script_file_default() {
  // Worked out at the first call and then kept, so the returned pointer stays valid for later
  // callers, and a change of the file manager's default afterwards is not noticed.
  static std::string name = [] {
    std::string n = "MyScript.scr";
    if (const rt::Class* fm = rt::class_named("FileManager"))
      if (fm->respondsTo(rt::sel<"dfltFilenameFor:">))
        if (rt::Object* o = fm->perform(rt::sel<"dfltFilenameFor:">, kScriptFileType).obj()) {
          // The answer is copied before it is freed, and it is freed even when it is no string;
          // the built-in name then stands.
          if (o->isKindOf(rt::CharString::staticClass())) n = static_cast<rt::CharString*>(o)->str();
          o->free();
        }
    return n;
  }();
  return name.c_str();
}

// *running belongs to the caller and must outlive the call, since a nested analysis reaches this
// function again through the same variable while the outer script is still at work.
rt::CharString* run_auto_script(DataSet* ds, const BoolPC* on, const SelPC* recursion, const StrPC* file,
                                int32_t* running) {
  if (!on || !on->state()) return nullptr;
  if (!*running) {
    *running = 1;
    // The guard is set around this call alone. A missing file cell passes an empty name, and the
    // script's answer, nil or a text, goes to the caller as it is.
    rt::CharString* answer = ds->runScript(file ? file->string() : "");
    *running = 0;
    return answer;
  }
  // The running script made the analysis run again. Only the run that set the guard clears it: the
  // outer script is still running while this refusal is shown.
  if (recursion && recursion->selectionKey() == 1) return nullptr;
  // The message is passed as an argument, so a percent sign in its text is not taken for a format.
  return rt::CharString::sprintf("%s", messageText(kMsgScriptRecursion));
}
