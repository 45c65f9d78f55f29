/*
 * Builds the full slider analysis cell with its buttons, parameters, read-only attributes and tree
 * of results, and looks after its staleness, its clean-up and the saving of its region map.
 * masterModelConverters() does the building: it sets the result fields to no value, then adds the
 * settings through two small builders and the results through field_result(). Result cells hold
 * pointers to doubles inside this cell, so writing a field is what changes a result. The cell
 * listens to its parameters, and updateBecause() marks the data stale when a watched one changes.
 * clear(), reset() and terminate() take down the maps and valid flags to different degrees.
 */
#include "cells/slider/slider_all_cell.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "cells/cell_makers.h"
#include "cells/slider/ident_lists.h"
#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "model/cells/data_set.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

// These names are how other objects reach the cell at run time. The taperValid, hogoutValid,
// lopValid and plnSurfInfoValid selectors are handed to result cells below, userSaveRegions to a
// button and saveRegionsTo: to the file manager, so renaming one here means changing it there too.
// The selector pad_windowInfoPtr differs in spelling from its method.
TS_CLASS(MHSliderAllDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &MHSliderAllDC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("userSaveRegions", userSaveRegions),
         TS_OP("saveRegionsTo:", saveRegionsTo), TS_OP("sliderTypePC", sliderTypePC),
         TS_OP("sliderAlignTypePC", sliderAlignTypePC), TS_OP("sliderWidthPC", sliderWidthPC),
         TS_OP("hogoutWidthPC", hogoutWidthPC), TS_OP("railWidthPC", railWidthPC),
         TS_OP("proximityHdLenPC", proximityHdLenPC), TS_OP("connectFromTopPC", connectFromTopPC),
         TS_OP("nomHogoutDepthPC", nomHogoutDepthPC), TS_OP("nomPadDepthPC", nomPadDepthPC),
         TS_OP("trailEdgeLocPC", trailEdgeLocPC), TS_OP("taperModePC", taperModePC),
         TS_OP("poleTipCutEndOffsPC", poleTipCutEndOffsPC), TS_OP("taperLocationPC", taperLocationPC),
         TS_OP("fourPtTwistModePC", fourPtTwistModePC), TS_OP("phaseHogoutPC", phaseHogoutPC),
         TS_OP("focusErrorDC", focusErrorDC), TS_OP("refTiltDC", refTiltDC), TS_OP("sliderType", sliderType),
         TS_OP("tpcCutThickness", tpcCutThickness), TS_OP("proximityLength", proximityLength),
         TS_OP("regionMap", regionMap), TS_OP("regionMapValid", regionMapValid),
         TS_OP("regionMapErr", regionMapErr), TS_OP("padDataPtr", padDataPtr),
         TS_OP("pad_windowInfoPtr", padWindowInfoPtr), TS_OP("absPadDataPtr", absPadDataPtr),
         TS_OP("padValid", padValid), TS_OP("plnSurfInfoPtr", plnSurfInfoPtr),
         TS_OP("plnSurfInfoValid", plnSurfInfoValid), TS_OP("lopValid", lopValid), TS_OP("taperValid", taperValid),
         TS_OP("hogoutValid", hogoutValid), TS_OP("sliderAngle", sliderAngle), TS_OP("lopoffCenterX", lopoffCenterX),
         TS_OP("lopoffCenterY", lopoffCenterY));

namespace {

// The parameters a change of which makes the analysis stale; the four depth and taper-connection
// settings serve the application and the sibling cells only.
constexpr const char* kQuiet[] = {"P_NOMINAL_PAD_DEPTH", "P_NOM_HOGOUT_DEPTH", "P_NOM_HOGOUT_DEPTH_NEW",
                                  "P_CONNECT_TAPER_LAST"};

using Entries = SelPC::Entries;

// Makes the adjustable settings. Its helpers finish a parameter, starting value included, before
// put() connects it, so that building the cell does not send it change notices from its own
// defaults.
struct Builder {
  MHSliderAllDC* c;
  rt::Object* linear;
  std::vector<ParamCell*>* params;
  // A parameter heard by the cell, added to the cell or to the group given.
  template <class P>
  P* put(P* p, MnuPC* group, bool hidden) {
    // Menu key 0 is what the hidden flag turns into; a hidden parameter is still listened to and
    // found by its ident.
    if (hidden) p->menuKey(0);
    // This link is what brings later changes to updateBecause(), and terminate() removes it again.
    // The qualified name calls the base class version even if P has one of its own.
    p->rt::Object::addDependent(c);
    // The flat list also takes parameters that sit inside groups, so param(), watches() and
    // terminate() need not walk the menu tree.
    params->push_back(p);
    if (group)
      group->addChild(p);
    else
      c->addParam(p);
    return p;
  }
  SelPC* sel(const char* ident, const char* label, Entries e, int32_t key, bool dropDown = false,
             MnuPC* group = nullptr) {
    SelPC* s = SelPC::withEntries(ident, label, e);
    s->dropDownMenu(dropDown ? 1 : 0);
    // The key belongs to an entry and is not its position: in the slider type list, the second
    // entry has key 6.
    s->selectionKey(key);
    return put(s, group, false);
  }
  BoolPC* boolean(const char* ident, const char* label, int32_t state, MnuPC* group = nullptr, bool hidden = false) {
    BoolPC* b = new_bool(ident, label);
    b->state(state);
    return put(b, group, hidden);
  }
  // Zero width, a precision of -1 and a NaN limit mean "leave it unset". Zero can't play that part
  // for precision or limits, because it is a real value for both.
  NumPC* number(const char* ident, const char* label, double v, double lo, double hi, int width = 0, int prec = -1,
                MnuPC* group = nullptr, bool hidden = false, bool length = false) {
    // Lengths are held in metres and shown through the linear converter; other numbers have
    // neither unit nor converter. Defaults and limits of a length must therefore be given in
    // metres.
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, length ? kMetres : 0, length ? linear : nullptr);
    n->identSTR(ident)->labelSTR(label);
    if (width) n->defaultWidth(width);
    if (prec >= 0) n->defaultPrec(prec);
    if (!std::isnan(lo)) n->minNumber(lo);
    if (!std::isnan(hi)) n->maxNumber(hi);
    n->number(v);
    return put(n, group, hidden);
  }
  // The trailing arguments come in another order than in number(): group and hidden flag first,
  // then width and precision. Mixing up the two could still compile, since the types convert into
  // each other.
  NumPC* length(const char* ident, const char* label, double v, double lo, double hi, MnuPC* group = nullptr,
                bool hidden = false, int width = 0, int prec = -1) {
    return number(ident, label, v, lo, hi, width, prec, group, hidden, true);
  }
  // A group goes into the menu but not into the parameter list, so param() does not find it and
  // the cell does not listen to it.
  MnuPC* group(const char* ident, const char* label, MnuPC* parent = nullptr) {
    auto* g = rt::make<MnuPC>();
    g->identSTR(ident)->labelSTR(label);
    if (parent)
      parent->addChild(g);
    else
      c->addParam(g);
    return g;
  }
};

// Makes the attributes. They are read-only, kept in a list of their own, and the cell is not made
// their dependent, so writing one does not mark the analysis stale.
struct AttribBuilder {
  MHSliderAllDC* c;
  rt::Object* linear;
  std::vector<ParamCell*>* attribs;
  template <class P>
  P* put(P* p) {
    p->readOnly(1);
    attribs->push_back(p);
    c->addAttrib(p);
    return p;
  }
  SelPC* sel(const char* ident, const char* label, Entries e) { return put(SelPC::withEntries(ident, label, e)); }
  BoolPC* boolean(const char* ident, const char* label) { return put(new_bool(ident, label)); }
  NumPC* number(const char* ident, const char* label, int width = 0, int prec = -1, bool length = false) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, length ? kMetres : 0, length ? linear : nullptr);
    n->identSTR(ident)->labelSTR(label);
    if (width) n->defaultWidth(width);
    if (prec >= 0) n->defaultPrec(prec);
    return put(n);
  }
};

// Stands for "no limit" in the calls below. It has to be tested with isnan, as NaN compares
// unequal even to itself.
constexpr double kNan = NAN;

// One numeric result reading a field of the cell.
NumDC* field_result(MHSliderAllDC* c, rt::Object* model, const char* ident, const char* label, int32_t units,
                    rt::Object* cvtr, double* field, rt::Sel valid = {}, int prec = -1) {
  NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, cvtr);
  r->identSTR(ident)->labelSTR(label)->menuKey(3);
  // The 'd' goes with the pointer set next, which leads to a double inside the cell. Nothing is
  // copied at this point, so the field has to stay at its address for as long as the result cell
  // may read it.
  r->dataType('d');
  r->dataPtr(field);
  if (units == kRadians) r->internalPrec(9);
  if (prec >= 0) r->defaultPrec(prec);
  // A result made without a selector keeps the default validity check; the others follow the flag
  // of their own group, such as taperValid.
  if (valid) r->dataValidSelector(valid);
  // Puts the result where result() and needed() can find it by its ident.
  c->keepResult(r);
  return r;
}

// A heading for related results. It is not kept in the result list, so asking needed() about a
// group's ident gives false.
MnuDC* result_group(rt::Object* model, const char* ident, const char* label) {
  auto* g = static_cast<MnuDC*>(MnuDC::masterModelNew(MnuDC::staticClass(), model));
  g->identSTR(ident)->labelSTR(label)->menuKey(3);
  return g;
}
}  // namespace

// A subclass passes its own class in cls, and null stands for this one. The height converter is
// borrowed from the caller, while the angle converter is made here and freed in terminate().
MHSliderAllDC* MHSliderAllDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                    rt::Object* linear, rt::Object* height) {
  auto* c = static_cast<MHSliderAllDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_MH_SLIDER_ALL_MAT");
  c->height_ = height;
  c->angleCvtr_ = rt::make<AnUnCvtr>();
  c->clearResults();
  // These two lie outside clearResults(), so they are given no value separately.
  c->angle_ = kNoValue;
  c->focusError_ = kNoValue;

  // Both buttons act on the cell itself through a selector, which is why userSaveRegions has to be
  // in the class table above.
  for (auto [ident, label, op] : {std::tuple{"B_SAVE_DATA", "Save Data", rt::Sel(rt::sel<"saveData">)},
                                  std::tuple{"B_SAVE_REGIONS", "Save Regions", rt::Sel(rt::sel<"userSaveRegions">)}}) {
    auto* b = rt::make<ActPC>();
    b->labelSTR(label)->identSTR(ident);
    b->client(c)->actionSelector(op);
    c->addActuator(b);
  }

  Builder b{c, linear, &c->params_};
  const double none = kNan;
  // The order here is the order in the menu, while the key is what gets selected and read. Keys 0
  // to 15 are all taken, so a new type needs a fresh one, whatever its place in the list.
  const Entries types = {{0, "Two Rails"},  {6, "Two Rails (Generic)"},  {1, "Three Rails"},
                         {7, "Three Rails (Generic)"}, {2, "TPC 1"},     {5, "TPC 2"},
                         {3, "AAB 1"},      {4, "AAB 2"},                {8, "Proximity"},
                         {11, "Three Rails (Split)"},  {12, "AAB 1 (Wide)"}, {13, "Proximity 3"},
                         {9, "Two Rails (Bisect)"},    {10, "Three Rails (Bisect)"},
                         {15, "Three Rails (Defined)"}, {14, "None"}};
  b.sel("P_SLIDER_TYPE", "Slider Type:", types, 0);
  b.sel("P_SIDE_RAIL_TRIM_Mode", "Side Rail Trim Mode:", {{0, "None"}, {1, "Left"}, {2, "Right"}}, 0);
  b.number("P_SIDE_RAIL_TRIM", "Side Rail Trim:", 10, 0, 15, 3, 0);
  b.number("P_AAB1_TRIM", "AAB1/Prox Trim:", 3, 0, 7, 3, 0);
  b.sel("P_ALIGNMENT_TYPE", "Align To:", {{0, "Top of Rails"}, {1, "Bottom of Rails"}, {2, "Left Edge of Rails"}}, 0);
  b.sel("P_FOUR_PT_TWIST_MODE", "4PtTw Mode:", {{0, "None"}, {1, "Boxes"}, {2, "Circles"}, {3, "Thirds"}}, 0);
  b.boolean("P_SHOW_FOUR_PT_TWIST", "Show 4PtTw:", 0);
  b.sel("P_TPC_CUT_THICKNESS", "TPC Cut Thickness:", {{3, " 3 "}, {5, " 5 "}}, 3, true);
  MnuPC* taper = b.group("P_TAPER_CTRL", "Leading Edge Controls");
  // Here too the keys don't follow the display order: the starting key 1 is "Auto Cut", shown
  // third.
  b.sel("P_TAPER_MODE", "Taper Mode:", {{0, "None"}, {2, "Fixed Cut"}, {1, "Auto Cut"}, {3, "Step"}}, 1, false, taper);
  b.length("P_TAPER_LOCATION", "Taper Location:", 0, 0, none, taper);
  b.sel("P_TAPER_CUT_THICKNESS", "Taper Cut Thickness:", {{3, " 3 "}, {5, " 5 "}}, 3, true, taper);
  b.number("P_TAPER_PERCENT", "Leading Edge (%):", 75, 0, 100, 0, -1, taper);
  b.boolean("P_CONNECT_TAPER_LAST", "Connect Taper Last:", 0, taper);
  b.length("P_SLIDER_WIDTH", "Slider Width:", 0, 0, none);
  b.length("P_HOGOUT_WIDTH", "Hogout Width:", 0, 0, none);
  b.length("P_RAIL_WIDTH", "Rail Width:", 0, 0, none);
  // Three similar idents need care: this one is a hidden switch, the next a three-way choice, and
  // P_NOMINAL_HOGOUT_DEPTH further down a length. The first two are on the quiet list, so changing
  // them does not make the data stale; changing the length does.
  b.boolean("P_NOM_HOGOUT_DEPTH", "Phase Hogout Old:", 0, nullptr, true);
  b.sel("P_NOM_HOGOUT_DEPTH_NEW", "Phase Hogout:", {{0, "Off"}, {1, "On"}, {2, "Filter"}}, 0);
  b.number("P_HOGOUT_TRIM", "Hogout Trim:", 0, 0, 15, 3, 0);
  b.length("P_NOMINAL_HOGOUT_DEPTH", "Nominal Hogout Depth:", 0, 0, none, nullptr, true);
  b.length("P_NOMINAL_PAD_DEPTH", "Nominal Pad Depth:", 0, 0, none, nullptr, true);
  MnuPC* prox = b.group("P_PROXIMITY_CTRL", "Proximity Controls");
  b.length("P_PROX_LEN", "Proximity Length:", 0, 0, none, prox);
  b.sel("P_PROX_FILTER", "Proximity Filter:", {{0, "Acceleration"}, {1, "Slope"}, {2, "Accel2"}, {3, "Slope2"}}, 0,
        false, prox);
  b.boolean("P_PROX_OVERLAP", "Proximity Overlap:", 0, prox);
  MnuPC* trail = b.group("P_TRAIL_CNTRL", "Trailing Edge Controls");
  // In metres: the start value is 50.8 microns and the upper limit 508 microns.
  b.length("P_POLE_TIP_CUT", "Pole Tip Cut End Offset:", 5.08e-5, 0, 5.08e-4, trail);
  // Shared with the matching attribute further down, so that both offer the same keys. Keys 2 and
  // 3 are not in use here.
  const Entries locations = {{0, "Center"}, {1, "Left & Right"}, {4, "Center 2"}, {5, "Center 1"}};
  b.sel("P_TRAIL_EDGE_LOC", "Trailing Edge Location:", locations, 1, false, trail);
  // Keys start at 1 for the plane. The pad fit list has its own numbering with the plane at 0, so
  // a key from one list must not be used with the other.
  const Entries fits = {{1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}};
  b.sel("P_TRAILING_EDGE_FIT", "Trailing Edge Fit:", fits, 3, false, trail);
  b.number("P_LOPOFF_PERCENT", "Lopoff (%):", 10, 0, 99.9, 0, -1, trail);
  b.sel("P_MR_POLE", "Lopoff Delete Pole:",
        {{0, "None"}, {1, "Left&Right"}, {2, "Left"}, {3, "Right"}, {4, "Center"}}, 0, false, trail);
  // This group sits inside the trailing edge group rather than directly in the cell.
  MnuPC* ted = b.group("P_TE_DIST_CTRL", "Trailing Edge Distance", trail);
  b.length("P_TED_START", "TE Distance Start:", 0, 0, none, ted);
  b.length("P_TED_END", "TE Distance End:", 0, 0, none, ted);
  b.sel("P_TED_FIT", "TE Distance Fit:", fits, 3, false, ted);
  b.sel("P_TED_LOC", "TE Distance Location:", {{1, "Left & Right"}, {0, "Center"}, {4, "Center 2"}, {5, "Center 1"}},
        1, false, ted);
  b.number("P_CLIP_CUTOFF", "Clip Cutoff (%):", 0, 0, none);
  b.boolean("P_OMEGA2_CUTOFF_Mode", "Omega Cutoff Mode:", 0);
  // The limits are in metres, 5 mm to either side of zero.
  b.length("P_OMEGA2_CUTOFF", "Omega Cutoff:", 0, -0.005, 0.005);
  b.boolean("P_SPIKES", "Remove Spikes:", 0);
  b.number("P_SPIKE_HT", "Spike Height(xRMS):", 3, 0, none, 5, 2);
  b.number("P_STEP_SCALAR", "Step Scalar:", 1, 0.5, 2, 5, 3, nullptr, true);
  b.length("P_STEP_OFFSET", "Step Offset:", 0, -1e-6, 1e-6, nullptr, true, 6, 3);
  MnuPC* pads = b.group("P_PAD_CTRL", "ABS Pad Controls");
  b.boolean("P_PADS", "Remove Pads:", 0, pads);
  // The two-rail variants are the plain fits plus 6: sphere is 1 and "Sphere 2 Rail" is 7.
  b.sel("P_PAD_FIT", "Pad Fit:",
        {{0, "Plane"}, {1, "Sphere"}, {2, "Cylinder"}, {6, "Plane 2 Rail"}, {7, "Sphere 2 Rail"},
         {8, "Cylinder 2 Rail"}},
        2, false, pads);
  // Both pad cutoffs have no limit at either end, so negative heights are accepted as well.
  b.length("P_PAD_CUTOFF", "Lower Pad Cutoff:", 0, none, none, pads);
  b.length("P_UPPAD_CUTOFF", "Upper Pad Cutoff:", 0, none, none, pads);
  b.number("P_PAD_TRIM", "Pad Trim:", 0, 0, 5, 3, 0, pads);
  b.number("P_ABS_PAD_TRIM", "ABS (Pad) Trim:", 0, 0, 5, 3, 0, pads);
  b.sel("P_LOCATION", "Pad Location:",
        {{0, "Above/Inside"}, {1, "Above/Outside"}, {2, "Below/Inside"}, {3, "Below/Outside"}}, 0, false, pads);
  b.sel("P_ABS_REFERENCE", "ABS Reference:", {{0, "Before Pad Remove"}, {1, "After Pad Remove"}}, 0, true, pads);
  b.boolean("P_REM_TE_PAD", "Remove TE from Pads:", 1, pads);
  b.boolean("P_DESKEW_DATA", "Deskew Data:", 0);
  b.number("P_MIN_ABS_AREA", "Min ABS Area (%):", 0, 0, 100);
  b.sel("P_2_3_FIT_SURFACE", "2&3 Rail Fit Surface:", {{0, "Normal"}, {1, "Modal"}}, 0, true);

  // Two attributes once shared one ident and the omega attribute its parameter's, so that look-ups
  // found the wrong cell; each has its own ident here, the labels unchanged.
  AttribBuilder a{c, linear, &c->attribs_};
  // Attributes have their own idents beginning with A_ and are looked up with attrib(), not
  // param().
  a.sel("A_SLIDER_TYPE", "Slider Type:",
        {{0, "Two Rails"},  {6, "Two Rails (Generic)"},  {1, "Three Rails"}, {7, "Three Rails (Generic)"},
         {2, "TPC"},        {3, "AAB 1"},                {4, "AAB 2"},       {8, "Proximity"},
         {11, "Three Rails (Split)"}, {12, "AAB 1 (Wide)"}, {13, "Proximity 3"}, {9, "Two Rails (Bisect)"},
         {10, "Three Rails (Bisect)"}, {15, "Three Rails (Defined)"}, {14, "None"}});
  a.sel("A_MR_POLE", "Lopoff Delete Pole:", {{0, "None"}, {1, "Left&Right"}, {2, "Left"}, {3, "Right"}});
  a.sel("A_SIDE_RAIL_TRIM_Mode", "Side Rail Trim Mode:", {{0, "None"}, {1, "Left"}, {2, "Right"}});
  a.number("A_SIDE_RAIL_TRIM", "Side Rail Trim:", 3, 0);
  a.sel("A_ALIGNMENT_TYPE", "Align to:", {{0, "Top of rails"}, {1, "Bottom of rails"}, {2, "Left Edge of Rails"}});
  a.sel("A_FOUR_PT_TWIST_MODE", "4PtTw Mode:", {{0, "None"}, {1, "Boxes"}, {2, "Circles"}, {3, "Thirds"}});
  a.boolean("A_SHOW_FOUR_PT_TWIST", "Show 4PtTw:");
  a.number("A_POLE_TIP_CUT", "Pole Tip Cut End Offset:", 0, -1, true);
  a.sel("A_TPC_CUT_THICKNESS", "TPC Cut Thickness:", {{3, " 3 "}, {5, " 5 "}});
  a.sel("A_TAPER_MODE", "Taper Mode:", {{0, "None"}, {2, "Fixed Cut"}, {1, "Auto Cut"}, {3, "Step"}});
  a.number("A_TAPER_LOCATION", "Taper Location:", 0, -1, true);
  a.sel("A_TAPER_CUT_THICKNESS", "Taper Cut Thickness:", {{3, " 3 "}, {5, " 5 "}});
  a.number("A_SLIDER_WIDTH", "Slider Width:", 0, -1, true);
  a.number("A_HOGOUT_WIDTH", "Hogout Width:", 0, -1, true);
  a.sel("A_NOM_HOGOUT_DEPTH", "Phase Hogout:", {{0, "Off"}, {1, "On"}, {2, "Filter"}});
  a.number("A_PROX_LEN", "Proximity Length:", 0, -1, true);
  // Uses the parameter's own list, so a location key copied from there has a matching entry here.
  a.sel("A_TRAIL_EDGE_LOC", "Trailing Edge Location:", locations);
  a.number("A_LOPOFF_PERCENT", "Lopoff (%):");
  a.number("A_CLIP_CUTOFF", "Clip Cutoff (%):");
  a.boolean("A_OMEGA2_CUTOFF_Mode", "Omega Cutoff Mode:");
  a.number("A_OMEGA2_CUTOFF", "Omega Cutoff:", 0, -1, true);
  a.boolean("A_SPIKES", "Spikes Removed:");
  a.number("A_SPIKE_HT", "Spike Height(xRMS):", 5, 2);
  a.number("A_STEP_SCALER", "Step Scalar:");
  a.number("A_STEP_OFFSET", "Step Offset:", 0, -1, true);

  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                              lateral, kCounts, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  TiltDC* tilt = TiltDC::masterModelLateralHeight(nullptr, model, kPixels, lateral, kCounts, height);
  // The tilt results ask the cell for its plane flag, so they go invalid as soon as clear() or
  // reset() lowers it.
  tilt->dataValidSelector(rt::sel<"plnSurfInfoValid">);
  c->tiltGroup_ = tilt;
  c->addChild(tilt);
  NpDC* points = NpDC::masterModelNew(nullptr, model);
  points->identSTR("D_POINTS")->labelSTR("Points");
  c->addChild(points);

  rt::Object* ang = c->angleCvtr_;
  const rt::Sel taperValid = rt::sel<"taperValid">, hogoutValid = rt::sel<"hogoutValid">,
                lopValid = rt::sel<"lopValid">;
  MnuDC* tg = result_group(model, "D_TAPER", "Taper");
  c->addChild(tg);
  // The numbers below fix the meaning of each slot in taper_: whoever fills the array has to use
  // the same order, and moving an index here changes which value a label shows.
  double* t = c->taper_;
  tg->addChild(field_result(c, model, "D_TAPER_LENGTH", "Taper Length", kPixels, lateral, &t[0], taperValid));
  tg->addChild(field_result(c, model, "D_TAPER_LENGTH_RAW", "Taper Length (Raw)", kPixels, lateral, &t[1], taperValid));
  tg->addChild(field_result(c, model, "D_TAPER_ANGLE", "Taper Angle", kRadians, ang, &t[2], taperValid));
  tg->addChild(field_result(c, model, "D_TAPER_AVGHT", "Taper AvgHt", kCounts, height, &t[3], taperValid));
  tg->addChild(field_result(c, model, "D_CNTR_TAPER_AVG_HT", "Cntr Taper AvgHt", kCounts, height, &t[4], taperValid));
  tg->addChild(field_result(c, model, "D_CNTR_TAPER_TILT_X", "Cntr Taper Tilt X", kRadians, ang, &t[5], taperValid));
  tg->addChild(field_result(c, model, "D_CNTR_TAPER_TILT_Y", "Cntr Taper Tilt Y", kRadians, ang, &t[6], taperValid));

  MnuDC* hg = result_group(model, "D_HOGOUT", "Hogout");
  c->addChild(hg);
  double* h = c->hogout_;
  // A plain count, so it has no unit or converter and is shown without decimals.
  hg->addChild(field_result(c, model, "D_HOGOUT_POINTS", "Hogout Points", 0, nullptr, &h[0], hogoutValid, 0));
  static const char* const hogIdents[] = {"D_HOGOUT_AVG_HT",    "D_HOGOUT_A_AVG_HT",  "D_HOGOUT_B_AVG_HT",
                                          "D_HOGOUT_C_AVG_HT",  "D_HOGOUT_AC_AVG_HT", "D_HOGOUT_AB_AVG_HT",
                                          "D_HOGOUT_BC_AVG_HT"};
  static const char* const hogLabels[] = {"Hogout AvgHt",     "Hogout A AvgHt",   "Hogout B AvgHt",  "Hogout C AvgHt",
                                          "Hogout A-C AvgHt", "Hogout A-B AvgHt", "Hogout B-C AvgHt"};
  // The two name tables run in step, and their seven entries fill slots 1 to 7: k = 0 is the
  // overall height in h[1], k = 6 the B-C height in h[7]. Slot 0 is the point count and the tilts
  // follow from slot 8, so a longer table would run into them.
  for (int k = 0; k < 7; ++k)
    hg->addChild(field_result(c, model, hogIdents[k], hogLabels[k], kCounts, height, &h[1 + k], hogoutValid));
  hg->addChild(field_result(c, model, "D_HOGOUT_TILT_X", "Hogout Tilt X", kRadians, ang, &h[8], hogoutValid));
  hg->addChild(field_result(c, model, "D_HOGOUT_TILT_Y", "Hogout Tilt Y", kRadians, ang, &h[9], hogoutValid));
  hg->addChild(field_result(c, model, "D_HOGOUT_RA", "Hogout Ra", kCounts, height, &h[10], hogoutValid));

  MnuDC* lg = result_group(model, "D_LOP", "Trailing Edge");
  c->addChild(lg);
  // Shown order and storage order differ: the heights come first in the menu but lie in slots 3 to
  // 5, after the angles in 0 to 2. Slots 6 and 7 are positions in metres, unlike the heights in
  // counts.
  double* l = c->lop_;
  lg->addChild(field_result(c, model, "D_LOP_PCT_AVG_HT", "Trailing Edge Height", kCounts, height, &l[3], lopValid));
  lg->addChild(field_result(c, model, "D_ROLLOFF_LEFT", "Trailing EdgeHt Left", kCounts, height, &l[4], lopValid));
  lg->addChild(field_result(c, model, "D_ROLLOFF_RIGHT", "Trailing EdgeHt Right", kCounts, height, &l[5], lopValid));
  lg->addChild(field_result(c, model, "D_LOP_ANGLE", "Trailing Edge Angle", kRadians, ang, &l[0], lopValid));
  lg->addChild(field_result(c, model, "D_LOP_ANGLE_LEFT", "Trailing EdgeAng Left", kRadians, ang, &l[1], lopValid));
  lg->addChild(field_result(c, model, "D_LOP_ANGLE_RIGHT", "Trailing EdgeAng Right", kRadians, ang, &l[2], lopValid));
  lg->addChild(field_result(c, model, "D_LOP_CENTER_X", "Lopoff Center X", kMetres, linear, &l[6], lopValid));
  lg->addChild(field_result(c, model, "D_LOP_CENTER_Y", "Lopoff Center Y", kMetres, linear, &l[7], lopValid));
  // Same layout as the trailing edge slots, angles in 0 to 2 and heights in 3 to 5. These results
  // are given no valid selector, so lopValid has no say over them.
  double* d = c->ted_;
  lg->addChild(field_result(c, model, "D_TED_AVGHT", "TE Distance Height", kCounts, height, &d[3]));
  lg->addChild(field_result(c, model, "D_TED_LEFT_AVGHT", "TE Distance Left Avght", kCounts, height, &d[4]));
  lg->addChild(field_result(c, model, "D_TED_RIGHT_AVGHT", "TE Distance Right Avght", kCounts, height, &d[5]));
  lg->addChild(field_result(c, model, "D_TED_ANGLE", "TE Distance Angle", kRadians, ang, &d[0]));
  lg->addChild(field_result(c, model, "D_TED_LEFT_ANGLE", "TE Distance Left Angle", kRadians, ang, &d[1]));
  lg->addChild(field_result(c, model, "D_TED_RIGHT_ANGLE", "TE Distance Right Angle", kRadians, ang, &d[2]));
  c->addChild(field_result(c, model, "D_CTR_BAR_AVG_HT", "Center Bar AvgHt", kCounts, height, &c->centerBar_));
  c->addChild(field_result(c, model, "D_REF_PISTON", "Ref Piston", kCounts, height, &c->refPiston_));
  // Held in microns and shown through the linear converter, while its two neighbours above are
  // heights in counts.
  c->addChild(field_result(c, model, "D_FOCUS_ERROR", "Focus Error", kMicrons, linear, &c->focusError_));
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  return c;
}

ParamCell* MHSliderAllDC::param(const char* ident) const { return find_by_ident(params_, ident); }
ParamCell* MHSliderAllDC::attrib(const char* ident) const { return find_by_ident(attribs_, ident); }

// Found by ident on each call, so there is no second pointer to keep in step with the result list.
rt::Object* MHSliderAllDC::focusErrorDC() const { return result("D_FOCUS_ERROR"); }

const rt::Class* MHSliderAllDC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t MHSliderAllDC::worldCoordExtent() const { return camera_extent(masterModel()); }

// Frees the three maps and lowers the flags that vouch for them, so that nobody is told a freed
// map is valid. The taper, hogout and trailing edge flags are left to reset().
DataCell* MHSliderAllDC::clear() {
  MatDC::clear();
  dm_free_short(&regions_);
  dm_free_data(&pad_);
  dm_free_data(&absPad_);
  regionMapValid_ = planeValid_ = padValid_ = 0;
  return this;
}

// Lowers all six flags but keeps the maps allocated. An inactive cell is left wholly alone, the
// base class part included.
DataCell* MHSliderAllDC::reset(int32_t flags) {
  if (!active()) return this;
  MatDC::reset(flags);
  regionMapValid_ = planeValid_ = lopValid_ = taperValid_ = hogoutValid_ = padValid_ = 0;
  return this;
}

// Tells whether a change in the sender calls for a new analysis: that holds for the model's mask
// editor and for the cell's parameters except those on the quiet list.
bool MHSliderAllDC::watches(const rt::Object* sender) const {
  if (!sender) return false;
  rt::Object* model = masterModel();
  // The model is asked whether it knows the selector first, since not every model need have a mask
  // editor.
  if (model && model->respondsTo(rt::sel<"maskEditor">) && model->perform(rt::sel<"maskEditor">).obj() == sender)
    return true;
  for (const ParamCell* p : params_)
    if (p == sender) {
      // The cell is a dependent of the quiet parameters too, so they do reach this point and have
      // to be turned away by ident.
      for (const char* q : kQuiet)
        if (std::strcmp(p->identSTR(), q) == 0) return false;
      return true;
    }
  return false;
}

// The base class sees every notice; the cell itself reacts to "changed" alone. It just marks the
// data stale and does not start an analysis.
void MHSliderAllDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (aspect == rt::sel<"changed"> && watches(sender)) setDataStale(1);
}

void MHSliderAllDC::terminate() {
  // The links are cut while the list still holds the parameters. Otherwise a parameter that
  // outlives the cell would go on sending notices to a dead object.
  for (ParamCell* p : params_) p->removeDependent(this);
  // Emptying the lists drops pointers and frees no cells.
  params_.clear();
  attribs_.clear();
  results_.clear();
  if (angleCvtr_) angleCvtr_->free();
  angleCvtr_ = nullptr;
  dm_free_short(&regions_);
  dm_free_data(&pad_);
  dm_free_data(&absPad_);
  if (lastRegionsName_) lastRegionsName_->free();
  lastRegionsName_ = nullptr;
  // Comes last, because the steps above still use members of the living object.
  MatDC::terminate();
}

// Covers the arrays and single values of the analysis, so that a step which is skipped shows no
// value instead of an old number.
void MHSliderAllDC::clearResults() {
  for (double& v : lop_) v = kNoValue;
  for (double& v : ted_) v = kNoValue;
  for (double& v : taper_) v = kNoValue;
  for (double& v : hogout_) v = kNoValue;
  spare_ = centerBar_ = refPiston_ = kNoValue;
}

NumDC* MHSliderAllDC::result(const char* ident) const { return find_by_ident(results_, ident); }

// True when a result with this ident exists and wants data. An unknown ident gives false, so a
// mistyped one quietly switches off whatever depends on it.
bool MHSliderAllDC::needed(const char* ident) const {
  const NumDC* r = result(ident);
  return r && r->dataNeeded() != 0;
}

// ---- regions file

MHSliderAllDC* MHSliderAllDC::userSaveRegions() {
  rt::Object* model = masterModel();
  // Only told: a button pressed too early stops no measurement or update that comes after it.
  if (!regionMapValid_) {
    // The same message number is used in saveRegionsTo(), so both ways of saving report a missing
    // region map alike.
    if (model) model->perform(rt::sel<"errorNum:">, int32_t{822});
    return this;
  }
  // The file manager gets a copy of the last name as its suggestion, or null before the first
  // save. The copy is freed here, so lastRegionsName_ stays the cell's own.
  rt::CharString* name = lastRegionsName_ ? rt::make<rt::CharString>(lastRegionsName_->str()) : nullptr;
  // The slider's regions file is offered without the directory list the region editor shows.
  save_through_file_manager(model, this, name, 14, rt::sel<"saveRegionsTo:">, 0);
  if (name) name->free();
  return this;
}

// Returns null on success, otherwise a new string with the message. The file manager calls it with
// the chosen path, but it is also open to direct calls, so the region map is checked again.
rt::CharString* MHSliderAllDC::saveRegionsTo(rt::Object* pathObject) {
  if (!regionMapValid_ || !regions_.matrix) return rt::make<rt::CharString>(messageText(822));
  // The cast is not relied on until the next line has confirmed that there is an object and that
  // it is a string.
  auto* path = static_cast<rt::CharString*>(pathObject);
  if (!path || !path->isKindOf(rt::CharString::staticClass()))
    return rt::make<rt::CharString>(errorNumToText(ERR_INVALID_PARAM));
  datamat ids;
  dm_init_data(&ids);
  // The window has to be set before the allocation, which takes its size from there.
  ids.window = regions_.window;
  int err = dm_alloc_data(&ids);
  if (!err) {
    const int32_t n = int32_t(regions_.window.width) * regions_.window.height;
    // Region numbers are widened to the map's element type, and negative ones become no data: 130
    // stays 130, while -1 turns into kNoData.
    for (int32_t i = 0; i < n; ++i) ids.matrix[i] = regions_.matrix[i] < 0 ? kNoData : int32_t(regions_.matrix[i]);
    // The attributes start out empty and are copied if the cell has any, so the file can be
    // written without them and the writer works on a local record.
    dfAttr attr{};
    if (const dfAttr* src = dfattrPtr()) attr = *src;
    err = df_write_data_file(path->str(), nullptr, &attr, nullptr, &ids);
  }
  // Stands before the error return, so the scratch map is released whether or not the writing
  // worked.
  dm_free_data(&ids);
  if (err) return rt::make<rt::CharString>(errorNumToText(err));
  // Keeps the bare file name for the next suggestion. Both separators are stripped in turn, the
  // second from what the first left: "maps/run\a.dat" becomes "run\a.dat" and then "a.dat".
  const char* file = path->str();
  if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
  if (const char* back = std::strrchr(file, '\\')) file = back + 1;
  // Reached after a successful write alone, so a failed save keeps the earlier suggestion. The
  // string is made on first use and then reused until terminate() frees it.
  if (!lastRegionsName_) lastRegionsName_ = rt::make<rt::CharString>();
  lastRegionsName_->assignSTR(file);
  return nullptr;
}
