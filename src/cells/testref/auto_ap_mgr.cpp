/*
 * Lets the user describe a circular or rectangular aperture in parameter cells and places it on
 * each new map by the map's own data. prepareMask drops the last result, copies the cells into
 * parms_, checks them, finds the data window and the centre, and then either hands figures to the
 * mask editor or builds localMask_. applyLocalMaskToData and setAutoApAttrCells work from that
 * snapshot, so they must follow a preparation. Between preparations updateBecause watches the
 * parameter cells, marks the client stale and discards an aperture that no longer fits. The cells
 * are counted in shares, because the manager and its client may both hold them.
 */
#include "cells/testref/auto_ap_mgr.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "cells/figure/default_mask_region.h"
#include "analysis/texture/regions/aperture_mask.h"
#include "analysis/texture/regions/data_centre.h"
#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/sys_info.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "units/no_value.h"
#include "units/unit_functions.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "toolkit/dialogs/dialog.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"


namespace auto_ap {
// Kept in a variable, so the question removeFigures asks can be answered by something other than a
// dialog.
auto_ap::DecideFn decide = [](const char* text) { return Dialog::decideSTR(nullptr, text); };
}

TS_CLASS(AutoApMgr, rt::Object, "#SS@@@@@@@iI", rt::Archivable::no,
         TS_FIELDS(model_, client_, lateral_, angle_, params_, results_, attribs_, ready_, options_),
         ::rt::class_op<"masterModel:lateralUnCvtr:angleUnCvtr:client:options:",
                        &AutoApMgr::masterModelLateralAngleClientOptions>(),
         TS_OP("mnuLabelSTR:", mnuLabelSTR), TS_OP("createParams", createParams),
         TS_OP("createAttributes", createAttributes), TS_OP("createActuators", createActuators),
         TS_OP("createResults", createResults), TS_OP("getParamsCellCltn", getParamsCellCltn),
         TS_OP("getAttribsCellCltn", getAttribsCellCltn), TS_OP("getActuatorsCellCltn", getActuatorsCellCltn),
         TS_OP("getResultsCellCltn", getResultsCellCltn), TS_OP("getParamsCellCltnShared", getParamsCellCltnShared),
         TS_OP("getAttribsCellCltnShared", getAttribsCellCltnShared),
         TS_OP("getActuatorsCellCltnShared", getActuatorsCellCltnShared),
         TS_OP("getResultsCellCltnShared", getResultsCellCltnShared), TS_OP("addParams", addParams),
         TS_OP("addAttribs", addAttribs), TS_OP("addActuators", addActuators), TS_OP("addResults", addResults),
         TS_OP("addParamsShared", addParamsShared), TS_OP("addAttribsShared", addAttribsShared),
         TS_OP("addActuatorsShared", addActuatorsShared), TS_OP("addResultsShared", addResultsShared),
         TS_OP("shareParams", shareParams), TS_OP("shareAttribs", shareAttribs),
         TS_OP("shareActuators", shareActuators), TS_OP("shareResults", shareResults),
         TS_OP("freeParams", freeParams), TS_OP("freeAttribs", freeAttribs), TS_OP("freeActuators", freeActuators),
         TS_OP("freeResults", freeResults),
         TS_OP("prepareMaskUsingDataMat:coordExt:lateralRes:segmentingDone:", prepareMask),
         TS_OP("setAutoApParmsUsingDataMat:lateralRes:segmentingDone:autoApParms:", setAutoApParmsByName),
         TS_OP("verifyAutoApSettings:", verifyAutoApSettingsByName),
         TS_OP("autoApertureMaskEd:coordExt:autoApParms:", autoApertureMaskEdByName),
         TS_OP("autoApertureLocal:autoApParms:", autoApertureLocalByName),
         TS_OP("applyLocalMaskToData:", applyLocalMaskToData), TS_OP("isAutoApertureEnabled", isAutoApertureEnabled),
         TS_OP("getAutoApMaskMode", getAutoApMaskMode), TS_OP("isAutoApertureMaskValid", isAutoApertureMaskValid),
         TS_OP("autoApMaskPtr", autoApMaskPtr), TS_OP("getAutoApParmsPtr", getAutoApParmsPtr),
         TS_OP("setAutoApAttrCells", setAutoApAttrCells), TS_OP("clear", clear), TS_OP("reset", reset));

namespace {

// Asked by removeFigures when interactiveMode is set; a yes leaves the figures in the editor.
constexpr const char* kKeepQuestion = " Keep the auto aperture figure(s) ? ";

using Entries = SelPC::Entries;
// The keys are copied unchanged into autoApParms::centerMethod and passed on to mt_find_center, so
// renumbering an entry changes the method that runs, not just the menu.
const Entries kCentres = {{0, "Min Encl Rectangle"}, {1, "Min Encl Circle"}, {2, "Data Centroid"},
                          {3, "Filled Data Centroid"}, {4, "Inner Radius"}, {5, "Outer Radius"}, {6, "Fixed"}};
// Key 1 is compared as a plain number in setAutoApParms and verifyAutoApSettings.
const Entries kRegions = {{0, "All"}, {1, "Largest"}};
const Entries kDimensions = {{0, "Percent"}, {1, "Fixed"}};
const Entries kShapes = {{0, "Circle"}, {1, "Rectangle "}};
// Used by the attribute cell, which lists both modes whatever the options are; the parameter cell
// offers just the modes its options allow.
const Entries kModes = {{0, "Mask Editor Controlled"}, {1, "Test Window Controlled"}};

// The cells of the two groups, in their order: the plain ones, the circle's, the rectangle's.
const char* const kTop[] = {"AUTO_APERTURE",        "AUTO_APERTURE_MODE",       "AUTO_APERTURE_CENTER",
                            "APERTURE_CTR_X",       "APERTURE_CTR_Y",           "AUTO_APERTURE_REGIONS",
                            "AUTO_APERTURE_DIMENSIONS", "APERTURE_SHAPE"};
// Names in these tables carry no prefix, since menuCltn looks them up among both the parameters
// and the attributes.
const char* const kCircleCells[] = {"APERTURE_OD_SIZE", "APERTURE_ID_SIZE", "APERTURE_FIXED_OD_SIZE",
                                    "APERTURE_FIXED_ID_SIZE"};
const char* const kRectCells[] = {"APERTURE_OWIDTH_SIZE",        "APERTURE_OHEIGHT_SIZE",
                                  "APERTURE_IWIDTH_SIZE",        "APERTURE_IHEIGHT_SIZE",
                                  "APERTURE_FIXED_OWIDTH_SIZE",  "APERTURE_FIXED_OHEIGHT_SIZE",
                                  "APERTURE_FIXED_IWIDTH_SIZE",  "APERTURE_FIXED_IHEIGHT_SIZE",
                                  "APERTURE_ANGLE"};

// The cells the preparation re-announces, so the items that show them redraw with the new data.
const char* const kAnnounced[] = {"P_APERTURE_FIXED_OD_SIZE",     "P_APERTURE_FIXED_ID_SIZE",
                                  "P_APERTURE_FIXED_OWIDTH_SIZE",  "P_APERTURE_FIXED_OHEIGHT_SIZE",
                                  "P_APERTURE_FIXED_IWIDTH_SIZE",  "P_APERTURE_FIXED_IHEIGHT_SIZE",
                                  "P_APERTURE_CTR_X",              "P_APERTURE_CTR_Y"};

// Appended in place: g++ 12 -O2 misreads the bounds of a temporary's "+" when this is inlined.
std::string prefixed(bool attribute, const char* name) {
  // For example APERTURE_ANGLE becomes P_APERTURE_ANGLE for the parameter and A_APERTURE_ANGLE for
  // the attribute.
  std::string ident = attribute ? "A_" : "P_";
  ident += name;
  return ident;
}

// A missing cell or one of another kind reads as key 0, which is also a real key: the first entry
// of the selection tables above.
int32_t auto_ap_mgr_key_of(const ParamCell* c) {
  return c && c->isKindOf(SelPC::staticClass()) ? static_cast<const SelPC*>(c)->selectionKey() : 0;
}
// The number comes in the cell's internal units, so a percentage is 0 to 100 and the angle is in
// radians. A missing cell, a cell of another kind and one without valid data all give kNoValue.
double auto_ap_mgr_value_of(const ParamCell* c) {
  if (!c || !c->isKindOf(NumPC::staticClass()) || !c->dataValid()) return kNoValue;
  return static_cast<const NumPC*>(c)->number();
}
// NaN and the infinities count as no value too, so a failed conversion is treated like an empty
// cell.
bool auto_ap_mgr_none(double v) { return v == kNoValue || !std::isfinite(v); }

// Creates a figure through its class's name, so this file needs no header of the figure classes.
// Answers null when no class has that name or when the argument count is neither one nor two;
// callers must accept null.
rt::Object* make_by_name(const char* cls, rt::Sel op, std::initializer_list<rt::Value> args) {
  const rt::Class* c = rt::class_named(cls);
  if (!c) return nullptr;
  const rt::Value* a = args.begin();
  switch (args.size()) {
    case 1: return c->perform(op, a[0]).obj();
    case 2: return c->perform(op, a[0], a[1]).obj();
    default: return nullptr;
  }
}

}  // namespace

// Creates the manager with its lists first, because the create methods add their cells to them.
// The options must also be in place by then, as createParams reads them to decide on the mode
// cell.
AutoApMgr* AutoApMgr::masterModelLateralAngleClientOptions(const rt::Class* cls, rt::Object* model,
                                                           rt::Object* lateral, rt::Object* angle, rt::Object* client,
                                                           int32_t options) {
  auto* m = static_cast<AutoApMgr*>((cls ? cls : staticClass())->create());
  if (!m) return nullptr;
  m->model_ = model;
  m->lateral_ = lateral;
  m->angle_ = angle;
  m->client_ = client;
  m->options_ = static_cast<uint32_t>(options);
  m->params_ = rt::make<rt::OrdCltn>();
  m->results_ = rt::make<rt::OrdCltn>();
  m->attribs_ = rt::make<rt::OrdCltn>();
  // Initialised here because clear, freeLocalMask and terminate free the mask whether or not an
  // aperture was ever built.
  dm_init_mask(&m->localMask_);
  m->createActuators()->createParams()->createResults()->createAttributes();
  // Set last: until then updateBecause ignores notices, so cells given their initial values do not
  // mark the client stale.
  m->ready_ = 1;
  return m;
}

// The label is read when menuCltn builds the top group, so it has to be set before the cells are
// fetched or added. Null becomes an empty label.
AutoApMgr* AutoApMgr::mnuLabelSTR(const char* text) {
  mnuLabel_ = text ? text : "";
  return this;
}

// Builds the parameter cells with the aperture off and the percentages at 100 outside and 0
// inside, which is the whole data window without a hole. The manager becomes a dependent of each
// cell, which is how updateBecause hears of edits.
AutoApMgr* AutoApMgr::createParams() {
  const bool editor = options_ & auto_ap::kOptMaskEditor, window = options_ & auto_ap::kOptTestWindow;
  auto sel = [](const char* ident, const char* label, Entries e, int32_t key, bool menu) {
    SelPC* c = SelPC::withEntries(ident, label, e);
    if (!menu) c->dropDownMenu(0);
    c->selectionKey(key);
    return c;
  };
  // Lengths are held in metres and shown through the lateral converter; pixels() later reads them
  // back in pixels. Sizes may not be negative, while centre coordinates may.
  auto lateral = [this](const char* ident, const char* label, bool nonNegative) {
    NumPC* c = NumPC::internalUnitsUnitsConverterNew(nullptr, kUnitMeters, lateral_);
    c->identSTR(ident)->labelSTR(label);
    if (nonNegative) c->minNumber(0);
    c->number(0);
    return c;
  };
  auto percent = [](const char* ident, const char* label, double initial) {
    auto* c = rt::make<NumPC>();
    c->identSTR(ident)->labelSTR(label);
    c->minNumber(0)->maxNumber(100)->defaultWidth(3)->defaultPrec(0);
    c->number(initial);
    return c;
  };
  BoolPC* on = rt::make<BoolPC>();
  on->identSTR("P_AUTO_APERTURE")->labelSTR("Auto Aperture:");
  on->state(0);
  ParamCell* mode = nullptr;
  // With neither option there is no mode cell: mode stays null, the loop below skips it and
  // getAutoApMaskMode answers 0.
  if (editor || window) {
    SelPC* m = rt::make<SelPC>();
    m->identSTR("P_AUTO_APERTURE_MODE")->labelSTR("Aperture Mode:");
    if (editor) m->addKeyLabelSTR(auto_ap::kModeMaskEditor, "Mask Editor Controlled");
    if (window) m->addKeyLabelSTR(auto_ap::kModeTestWindow, "Test Window Controlled");
    if (editor && window) m->dropDownMenu(0);
    // When both modes are offered the mask editor is the initial one.
    m->selectionKey(editor ? auto_ap::kModeMaskEditor : auto_ap::kModeTestWindow);
    mode = m;
  }
  NumPC* angle = NumPC::internalUnitsUnitsConverterNew(nullptr, kRadians, angle_);
  angle->identSTR("P_APERTURE_ANGLE")->labelSTR("Aperture Angle:");
  // The limits are half a turn either way, in radians like the cell's internal unit.
  angle->maxNumber(std::numbers::pi)->minNumber(-std::numbers::pi)->hugeAllowed(1);
  angle->number(0);
  for (ParamCell* c : std::initializer_list<ParamCell*>{
           on, mode, sel("P_AUTO_APERTURE_CENTER", "Aperture Center:", kCentres, 0, true),
           lateral("P_APERTURE_CTR_X", "Aperture Ctr X:", false), lateral("P_APERTURE_CTR_Y", "Aperture Ctr Y:", false),
           sel("P_AUTO_APERTURE_REGIONS", "Aperture Region(s):", kRegions, 0, false),
           sel("P_AUTO_APERTURE_DIMENSIONS", "Aperture Dimension(s):", kDimensions, 0, false),
           sel("P_APERTURE_SHAPE", "Aperture Shape:", kShapes, 0, false),
           percent("P_APERTURE_OD_SIZE", "Aperture OD (%):", 100), percent("P_APERTURE_ID_SIZE", "Aperture ID (%):", 0),
           lateral("P_APERTURE_FIXED_OD_SIZE", "Aperture OD (Fixed):", true),
           lateral("P_APERTURE_FIXED_ID_SIZE", "Aperture ID (Fixed):", true),
           percent("P_APERTURE_OWIDTH_SIZE", "Aperture OW (%):", 100),
           percent("P_APERTURE_OHEIGHT_SIZE", "Aperture OH (%):", 100),
           percent("P_APERTURE_IWIDTH_SIZE", "Aperture IW (%):", 0),
           percent("P_APERTURE_IHEIGHT_SIZE", "Aperture IH (%):", 0),
           lateral("P_APERTURE_FIXED_OWIDTH_SIZE", "Aperture OW (Fixed):", true),
           lateral("P_APERTURE_FIXED_OHEIGHT_SIZE", "Aperture OH (Fixed):", true),
           lateral("P_APERTURE_FIXED_IWIDTH_SIZE", "Aperture IW (Fixed):", true),
           lateral("P_APERTURE_FIXED_IHEIGHT_SIZE", "Aperture IH (Fixed):", true), angle}) {
    if (!c) continue;
    // The qualified call goes straight to rt::Object's version, past any override in the cell
    // classes.
    c->rt::Object::addDependent(this);
    params_->add(c);
  }
  // One share of each cell is now held by the manager and not yet handed out; see handOut.
  paramShares_ = 1;
  return this;
}

// Builds the read-only counterparts that report the aperture used. Apart from the centre
// coordinates, which start at 0, they get no value here; setAutoApAttrCells fills them. The
// manager does not depend on them, so writing them raises no stale notice through updateBecause.
AutoApMgr* AutoApMgr::createAttributes() {
  auto sel = [](const char* ident, const char* label, Entries e) {
    SelPC* c = SelPC::withEntries(ident, label, e);
    return c;
  };
  auto lateral = [this](const char* ident, const char* label, bool nonNegative, bool zero) {
    NumPC* c = NumPC::internalUnitsUnitsConverterNew(nullptr, kUnitMeters, lateral_);
    c->identSTR(ident)->labelSTR(label);
    if (nonNegative) c->minNumber(0);
    if (zero) c->number(0);
    return c;
  };
  auto percent = [](const char* ident, const char* label, bool ranged) {
    auto* c = rt::make<NumPC>();
    c->identSTR(ident)->labelSTR(label);
    if (ranged) c->minNumber(0)->maxNumber(100);
    c->defaultWidth(3)->defaultPrec(0);
    return c;
  };
  BoolPC* on = rt::make<BoolPC>();
  on->identSTR("A_AUTO_APERTURE")->labelSTR("Auto Aperture:");
  NumPC* angle = NumPC::internalUnitsUnitsConverterNew(nullptr, kRadians, angle_);
  angle->identSTR("A_APERTURE_ANGLE")->labelSTR("Aperture Angle:");
  angle->maxNumber(std::numbers::pi)->minNumber(-std::numbers::pi)->hugeAllowed(1);
  for (ParamCell* c : std::initializer_list<ParamCell*>{
           on, sel("A_AUTO_APERTURE_MODE", "Aperture Mode:", kModes),
           sel("A_AUTO_APERTURE_CENTER", "Aperture Center:", kCentres),
           lateral("A_APERTURE_CTR_X", "Aperture Ctr X:", false, true),
           lateral("A_APERTURE_CTR_Y", "Aperture Ctr Y:", false, true),
           sel("A_AUTO_APERTURE_REGIONS", "Aperture Regions:", kRegions),
           sel("A_AUTO_APERTURE_DIMENSIONS", "Aperture Dimension(s):", kDimensions),
           sel("A_APERTURE_SHAPE", "Aperture Shape:", kShapes), percent("A_APERTURE_OD_SIZE", "Aperture OD (%):", false),
           percent("A_APERTURE_ID_SIZE", "Aperture ID (%):", false),
           lateral("A_APERTURE_FIXED_OD_SIZE", "Aperture OD (Fixed):", false, false),
           lateral("A_APERTURE_FIXED_ID_SIZE", "Aperture ID (Fixed):", false, false),
           percent("A_APERTURE_OWIDTH_SIZE", "Aperture OW (%):", true),
           percent("A_APERTURE_OHEIGHT_SIZE", "Aperture OH (%):", true),
           percent("A_APERTURE_IWIDTH_SIZE", "Aperture IW (%):", true),
           percent("A_APERTURE_IHEIGHT_SIZE", "Aperture IH (%):", true),
           lateral("A_APERTURE_FIXED_OWIDTH_SIZE", "Aperture OW (Fixed):", true, false),
           lateral("A_APERTURE_FIXED_OHEIGHT_SIZE", "Aperture OH (Fixed):", true, false),
           lateral("A_APERTURE_FIXED_IWIDTH_SIZE", "Aperture IW (Fixed):", true, false),
           lateral("A_APERTURE_FIXED_IHEIGHT_SIZE", "Aperture IH (Fixed):", true, false), angle}) {
    c->readOnly(1);
    attribs_->add(c);
  }
  // As with paramShares_, the share from creation waits for the first taker.
  attribShares_ = 1;
  return this;
}

// Searches by identifier and answers null when there is no such cell, as for the mode cell without
// options, or when the list is already gone after terminate. Callers cast the result by the
// identifier alone, so an identifier must keep its cell type.
ParamCell* AutoApMgr::param(const char* ident) const {
  for (uint32_t i = 0; params_ && i < params_->size(); ++i) {
    auto* c = static_cast<ParamCell*>(params_->at(static_cast<int>(i)));
    if (std::string(c->identSTR()) == ident) return c;
  }
  return nullptr;
}
ParamCell* AutoApMgr::attrib(const char* ident) const {
  for (uint32_t i = 0; attribs_ && i < attribs_->size(); ++i) {
    auto* c = static_cast<ParamCell*>(attribs_->at(static_cast<int>(i)));
    if (std::string(c->identSTR()) == ident) return c;
  }
  return nullptr;
}

// Arranges the existing cells under a top group with a circle and a rectangle group inside it. The
// groups and the list are new on each call, while the cells are the manager's own, so the shares
// must be settled by handOut beforehand. The list holds just the top group, and the caller frees
// it.
rt::OrdCltn* AutoApMgr::menuCltn(bool attributes) {
  auto cell = [&](const char* name) { return attributes ? attrib(prefixed(true, name).c_str()) : param(prefixed(false, name).c_str()); };
  auto group = [&](const char* name, const char* label) {
    auto* g = rt::make<MnuPC>();
    g->identSTR(prefixed(attributes, name).c_str())->labelSTR(label);
    if (attributes) g->readOnly(1);
    return g;
  };
  MnuPC* top = group("AUTO_APERTURE_MENU", mnuLabel_.c_str());
  // Cells that were not created are left out of the menu, so the tables may name more than exists.
  for (const char* n : kTop)
    if (ParamCell* c = cell(n)) top->addChild(c);
  MnuPC* circle = group("APERTURE_CIRCLE", "Circle");
  top->addChild(circle);
  for (const char* n : kCircleCells)
    if (ParamCell* c = cell(n)) circle->addChild(c);
  MnuPC* rect = group("APERTURE_RECT", "Rectangle");
  top->addChild(rect);
  for (const char* n : kRectCells)
    if (ParamCell* c = cell(n)) rect->addChild(c);
  auto* list = rt::make<rt::OrdCltn>();
  list->add(top);
  return list;
}

// Gives the caller one share of each cell. A share the manager still holds is passed on; otherwise
// a new one is taken. After createParams the count is 1, so the first fetch lowers it to 0 and
// takes nothing, and a second fetch finds 0 and calls shared() on each cell.
void AutoApMgr::handOut(rt::OrdCltn* list, int32_t& shares) {
  if (shares <= 0)
    for (uint32_t i = 0; i < list->size(); ++i) list->at(static_cast<int>(i))->shared();
  else
    --shares;
}

// The caller receives a share of each cell along with the menu and is responsible for releasing
// it.
rt::OrdCltn* AutoApMgr::getParamsCellCltn() {
  handOut(params_, paramShares_);
  return menuCltn(false);
}
rt::OrdCltn* AutoApMgr::getAttribsCellCltn() {
  handOut(attribs_, attribShares_);
  return menuCltn(true);
}

namespace {
// Passes what the list holds to the client under the given selector and then frees the list.
// Without a client the items are freed instead, as nobody else would take them over.
void auto_ap_mgr_send_each(rt::Object* client, rt::OrdCltn* list, rt::Sel op) {
  for (uint32_t i = 0; i < list->size(); ++i)
    if (client) {
      client->perform(op, list->at(static_cast<int>(i)));
    } else {
      list->at(static_cast<int>(i))->free();
    }
  list->free();
}
// Takes an extra share of each cell and counts it, so the next handOut passes this one on. With
// the count at 0 after addParams, shareParams makes it 1 and the cells stay alive even if the
// client releases its own.
void auto_ap_mgr_share_each(rt::OrdCltn* list, int32_t& shares) {
  for (uint32_t i = 0; i < list->size(); ++i) list->at(static_cast<int>(i))->shared();
  ++shares;
}
// Releases the shares still counted as the manager's, one round over the list per share, and
// leaves the count at 0. Shares already handed out are not touched, so with a count of 0 this does
// nothing.
void free_each(rt::OrdCltn* list, int32_t& shares) {
  for (; shares > 0; --shares)
    for (uint32_t i = 0; i < list->size(); ++i) list->at(static_cast<int>(i))->free();
}
}  // namespace

AutoApMgr* AutoApMgr::addParams() {
  auto_ap_mgr_send_each(client_, getParamsCellCltn(), rt::sel<"addParam:">);
  return this;
}
AutoApMgr* AutoApMgr::addAttribs() {
  auto_ap_mgr_send_each(client_, getAttribsCellCltn(), rt::sel<"addAttrib:">);
  return this;
}
AutoApMgr* AutoApMgr::shareParams() {
  auto_ap_mgr_share_each(params_, paramShares_);
  return this;
}
AutoApMgr* AutoApMgr::shareAttribs() {
  auto_ap_mgr_share_each(attribs_, attribShares_);
  return this;
}
// The list keeps its pointers afterwards, and a cell whose last share went here must not be
// reached through it.
AutoApMgr* AutoApMgr::freeParams() {
  free_each(params_, paramShares_);
  return this;
}
AutoApMgr* AutoApMgr::freeAttribs() {
  free_each(attribs_, attribShares_);
  return this;
}

// ---- the aperture

rt::Object* AutoApMgr::maskEditor() const {
  // Null without a model or when the model does not answer the selector; callers have to test for
  // it.
  return model_ && model_->respondsTo(rt::sel<"maskEditor">) ? model_->perform(rt::sel<"maskEditor">).obj() : nullptr;
}

// Reads a length cell in pixels through its converter. The cell is cast without a check of its
// kind, so the identifier must name a numeric cell. No cell, no valid data and no usable number
// all give kNoValue, which verifyAutoApSettings and the centre test look for.
double AutoApMgr::pixels(const char* ident) const {
  auto* c = static_cast<NumPC*>(param(ident));
  if (!c || !c->dataValid() || auto_ap_mgr_none(c->number())) return kNoValue;
  return c->numberInUnits(kPixels);
}

// After a successful preparation the snapshot answers, so edits made since then do not alter what
// is reported about the present aperture. Before one, or after reset, the cell itself is read.
int32_t AutoApMgr::isAutoApertureEnabled() const {
  if (parms_.valid) return parms_.enabled;
  const ParamCell* c = param("P_AUTO_APERTURE");
  return c ? static_cast<const BoolPC*>(c)->state() : 0;
}

// Follows the same rule as isAutoApertureEnabled. A missing mode cell answers 0.
int32_t AutoApMgr::getAutoApMaskMode() const {
  if (parms_.valid) return parms_.maskMode;
  const ParamCell* c = param("P_AUTO_APERTURE_MODE");
  return c ? auto_ap_mgr_key_of(c) : 0;
}

// Each mode has its own proof of success: figures placed in the editor or a local mask built. A
// flag left by the other mode does not count.
int32_t AutoApMgr::isAutoApertureMaskValid() const {
  switch (getAutoApMaskMode()) {
    case auto_ap::kModeMaskEditor: return figuresPlaced_;
    case auto_ap::kModeTestWindow: return localMaskValid_;
    default: return 0;
  }
}

// Runs the whole preparation for one map and answers 0 or a message number. An aperture that is
// switched off is a success with parms_.valid still 0.
int32_t AutoApMgr::prepareMask(void* map, int32_t extent, double lateralRes, int32_t segmentingDone) {
  // Has to come first: while the old snapshot is valid, isAutoApertureEnabled and
  // getAutoApMaskMode answer from it, and the new settings would be filled from the old ones.
  reset();
  if (int32_t msg = setAutoApParms(static_cast<const datamat*>(map), lateralRes, segmentingDone, &parms_)) return msg;
  if (!parms_.enabled) return 0;
  // The items showing the fixed sizes and the centre redraw with this map's pixels; the
  // manager's own reaction to those notices would only mark its client stale in its own process.
  preparing_ = 1;
  for (const char* ident : kAnnounced)
    if (ParamCell* c = param(ident)) c->changed(rt::sel<"changed">);
  preparing_ = 0;
  // The first argument may be null because the editor is asked from the model there.
  if (parms_.maskMode == auto_ap::kModeMaskEditor) return autoApertureMaskEd(nullptr, extent, &parms_);
  if (parms_.maskMode == auto_ap::kModeTestWindow) return autoApertureLocal(nullptr, &parms_);
  return 0;
}

int32_t AutoApMgr::setAutoApParms(const datamat* m, double lateralRes, int32_t segmentingDone, autoApParms* p) {
  *p = autoApParms{};
  // Filled even when the aperture is off or a later check fails; readers therefore test valid
  // before they use the rest.
  p->enabled = isAutoApertureEnabled();
  p->maskMode = getAutoApMaskMode();
  p->centerMethod = auto_ap_mgr_key_of(param("P_AUTO_APERTURE_CENTER"));
  p->regions = auto_ap_mgr_key_of(param("P_AUTO_APERTURE_REGIONS"));
  p->dimensions = auto_ap_mgr_key_of(param("P_AUTO_APERTURE_DIMENSIONS"));
  p->shape = auto_ap_mgr_key_of(param("P_APERTURE_SHAPE"));
  // An angle without value turns nothing.
  const double angle = auto_ap_mgr_value_of(param("P_APERTURE_ANGLE"));
  p->angle = auto_ap_mgr_none(angle) ? 0.0 : angle;
  p->lateralRes = lateralRes;
  p->segmentingDone = segmentingDone;
  // Nothing is checked when the aperture is off, so unusable sizes in the cells do not stop a run
  // that does not need them.
  if (!p->enabled) return 0;
  const bool fixed = p->dimensions == auto_ap::kFixed;
  if (p->shape == auto_ap::kCircle) {
    // Fixed sizes are taken in pixels and percentages as they stand, so these fields mean nothing
    // without p->dimensions. The sizes of the shape not chosen keep their defaults.
    p->outerDiameter = fixed ? pixels("P_APERTURE_FIXED_OD_SIZE") : auto_ap_mgr_value_of(param("P_APERTURE_OD_SIZE"));
    p->innerDiameter = fixed ? pixels("P_APERTURE_FIXED_ID_SIZE") : auto_ap_mgr_value_of(param("P_APERTURE_ID_SIZE"));
  } else if (p->shape == auto_ap::kRectangle) {
    p->outerWidth = fixed ? pixels("P_APERTURE_FIXED_OWIDTH_SIZE") : auto_ap_mgr_value_of(param("P_APERTURE_OWIDTH_SIZE"));
    p->outerHeight = fixed ? pixels("P_APERTURE_FIXED_OHEIGHT_SIZE") : auto_ap_mgr_value_of(param("P_APERTURE_OHEIGHT_SIZE"));
    p->innerWidth = fixed ? pixels("P_APERTURE_FIXED_IWIDTH_SIZE") : auto_ap_mgr_value_of(param("P_APERTURE_IWIDTH_SIZE"));
    p->innerHeight = fixed ? pixels("P_APERTURE_FIXED_IHEIGHT_SIZE") : auto_ap_mgr_value_of(param("P_APERTURE_IHEIGHT_SIZE"));
  }
  // The settings are checked before the map is searched, so a wrong entry is reported as such and
  // not as a data error.
  if (int32_t msg = verifyAutoApSettings(p)) return msg;
  // A null map or one without a matrix is reported as having no good data, whatever error the
  // search gave.
  if (int err = mt_find_data_window(m, nullptr, &p->dataWindow)) return errorNumToMessage(m && m->matrix ? err : ERR_ALL_BAD_DATA);
  // A fixed centre is used as entered, in pixels, and the map's data do not move it. No radius is
  // found in this case.
  if (p->centerMethod == auto_ap::kCtrFixed) {
    p->center[0] = pixels("P_APERTURE_CTR_X");
    p->center[1] = pixels("P_APERTURE_CTR_Y");
  } else {
    // The last argument restricts the search to the largest region. The two radius methods have
    // messages of their own for failing; other errors go through the general table.
    const int err = mt_find_center(m, &p->center[0], &p->center[1], &p->centerRadius, p->centerMethod, p->regions == 1);
    if (err == ERR_CANT_CALC_INNER_RADIUS) return auto_ap::kMsgInnerRadius;
    if (err == ERR_CANT_CALC_OUTER_RADIUS) return auto_ap::kMsgOuterRadius;
    if (err) return errorNumToMessage(err);
  }
  // The message depends on where the centre came from: a fixed centre asks for another entry, a
  // computed one tells that the data gave none.
  if (auto_ap_mgr_none(p->center[0])) return p->centerMethod == auto_ap::kCtrFixed ? auto_ap::kMsgFixedCentre : auto_ap::kMsgCentre;
  // Set after the last check, so each earlier return leaves the snapshot invalid and
  // applyLocalMaskToData does nothing.
  p->valid = 1;
  return 0;
}

// Checks the settings alone, without the map, and answers the message of the first rule broken or
// 0. An aperture that is off passes.
int32_t AutoApMgr::verifyAutoApSettings(const autoApParms* p) const {
  if (!p->enabled) return 0;
  // Figures in the mask editor cannot be combined with a map that has already been segmented; the
  // test window mode can.
  if (p->maskMode == auto_ap::kModeMaskEditor && p->segmentingDone) return auto_ap::kMsgMaskEditorAndTestMask;
  const bool fixed = p->dimensions == auto_ap::kFixed;
  // Without a lateral resolution a fixed length cannot be turned into pixels. Percentages need
  // none.
  if (fixed && p->lateralRes == 0.0) return auto_ap::kMsgFixedNeedsCalibration;
  if (p->shape == auto_ap::kCircle) {
    const double o = p->outerDiameter, i = p->innerDiameter;
    // An outer diameter of 0 means no outer limit, so outer 0 with inner 20 passes as a plain
    // hole. Outer 50 with inner 50 is refused because nothing would remain, and so is 0 with 0.
    if ((o == 0 && i == 0) || (o > 0 && o <= i) || auto_ap_mgr_none(o) || auto_ap_mgr_none(i))
      return fixed ? auto_ap::kMsgFixedDiameters : auto_ap::kMsgPercentDiameters;
    // The limit is in pixels and therefore applies to fixed sizes; percentages are bounded by
    // their cells.
    if (fixed && (o > auto_ap::kMaxFixedPixels || i > auto_ap::kMaxFixedPixels)) return auto_ap::kMsgFixedDiametersTooLarge;
  } else if (p->shape == auto_ap::kRectangle) {
    const double ow = p->outerWidth, oh = p->outerHeight, iw = p->innerWidth, ih = p->innerHeight;
    // A rectangle needs both sides or neither, outside and inside alike. The inner one is refused
    // when it reaches the outer in both directions: 100 by 100 inside 100 by 100 fails, while 100
    // by 50 passes because strips remain above and below it.
    const bool bad = (ow == 0 && oh == 0 && iw == 0 && ih == 0) || (ow > 0 && oh == 0) || (oh > 0 && ow == 0) ||
                     (iw > 0 && ih == 0) || (ih > 0 && iw == 0) || (ow > 0 && iw >= ow && oh > 0 && ih >= oh);
    if (bad) return fixed ? auto_ap::kMsgFixedRectangle : auto_ap::kMsgPercentRectangle;
    if (fixed && std::max({ow, oh, iw, ih}) > auto_ap::kMaxFixedPixels) return auto_ap::kMsgFixedRectangleTooLarge;
  }
  // The radius methods need one region to measure, so they are refused unless the largest region
  // is selected.
  if (p->centerMethod == auto_ap::kCtrInnerRadius && p->regions != 1) return auto_ap::kMsgInnerRadiusAllRegions;
  if (p->centerMethod == auto_ap::kCtrOuterRadius && p->regions != 1) return auto_ap::kMsgOuterRadiusAllRegions;
  return 0;
}

// Turns the prepared settings into figures centred on the data and makes them the editor's default
// mask. It relies on the checks of verifyAutoApSettings and on the window and centre in p. Without
// an editor it answers a message and changes nothing.
int32_t AutoApMgr::autoApertureMaskEd(rt::Object*, int32_t extent, autoApParms* p) {
  rt::Object* ed = maskEditor();
  if (!ed) return kMsgNoMaskEditor;
  auto* figures = rt::make<rt::OrdCltn>();
  // Rows run down in the map and up in the camera's coordinates.
  const int16_t yExtent = static_cast<int16_t>(extent & 0xFFFF);
  // With an extent of 480 the last row is 479, so a centre in row 100 of the map lies at 379 in
  // the camera's coordinates.
  const int16_t lastRow = static_cast<int16_t>(yExtent - 1);
  rt::Owned<rt::Object> centre(figure::camera_real_point(ed, static_cast<double>(static_cast<float>(p->center[0])),
                                                          static_cast<double>(static_cast<float>(lastRow - p->center[1]))));
  // Converts a length in pixels to the editor's units, heights included. An editor that does not
  // offer the conversion gets the pixels unchanged.
  auto real = [ed](double w) {
    return ed->respondsTo(rt::sel<"cameraPixelToCameraRealWidth:">)
               ? ed->perform(rt::sel<"cameraPixelToCameraRealWidth:">, w).dbl()
               : w;
  };
  // Places one figure: moved to the centre, turned if it is a rectangle, then added to the list. A
  // shape that could not be created is skipped without an error. The outer figure is passed as
  // filled and the hole as not filled.
  auto add = [&](rt::Object* shape, bool filled) {
    if (!shape) return;
    if (centre) shape->perform(rt::sel<"translateTo:">, centre.get());
    if (p->shape == auto_ap::kRectangle) shape->perform(rt::sel<"rotateTo:">, static_cast<double>(static_cast<float>(p->angle)));
    figure::add_figure(figures, shape, filled);
  };
  const bool percent = p->dimensions == auto_ap::kPercent;
  const windowInfo& w = p->dataWindow;
  if (p->shape == auto_ap::kCircle) {
    // Percentages of a circle refer to the shorter side of the data window. In a window of 400 by
    // 300 an outer diameter of 50 percent is 150 pixels, and the radius handed on is half of its
    // converted length.
    const double m = std::min(w.width, w.height);
    auto circle = [&](double d) {
      return make_by_name("ClosedCurve", rt::sel<"circleOfRadius:">, {real(percent ? m * d / 100 : d) / 2});
    };
    // Exactly one cursor default is sent for a shape: exclude when there is an outer figure,
    // include when the aperture consists of the hole alone.
    if (p->outerDiameter > 0) {
      add(circle(p->outerDiameter), true);
      ed->perform(rt::sel<"dfltCursorExclude">);
    } else {
      ed->perform(rt::sel<"dfltCursorInclude">);
    }
    if (p->innerDiameter > 0) add(circle(p->innerDiameter), false);
  } else if (p->shape == auto_ap::kRectangle) {
    auto rect = [&](double rw, double rh) {
      // Here each side has its own reference: in a window of 400 by 300, 50 percent both ways
      // gives 200 by 150 pixels.
      return make_by_name("PolyGon", rt::sel<"rectangleOfWidth:andHeight:">,
                          {real(percent ? w.width * rw / 100 : rw), real(percent ? w.height * rh / 100 : rh)});
    };
    // Testing the width is enough, since the check has already refused a width without a height.
    if (p->outerWidth > 0) {
      add(rect(p->outerWidth, p->outerHeight), true);
      ed->perform(rt::sel<"dfltCursorExclude">);
    } else {
      ed->perform(rt::sel<"dfltCursorInclude">);
    }
    if (p->innerWidth > 0) add(rect(p->innerWidth, p->innerHeight), false);
  }
  // The add helper holds this point by reference, so no figure can be placed after it is released.
  centre.reset();
  ed->perform(rt::sel<"setDefaultMask:">, figures);
  ed->perform(rt::sel<"updateView">);
  // The model needs no null test here because the editor was obtained from it.
  auto yes = [this](rt::Sel s) { return model_->respondsTo(s) && model_->perform(s).integer() != 0; };
  if (yes(rt::sel<"videoMonitorContext">) && yes(rt::sel<"videoMonitorMasks">)) {
    // Which overlays are in use is read before the masks are sent to the monitor, and the results
    // and crosses are then sent again after them. If the hardware or its record cannot be reached
    // the value stays 0 and neither is repeated.
    int32_t overlay = 0;
    if (model_->respondsTo(rt::sel<"assumeControlOfInstrHardware">))
      if (rt::Object* hw = model_->perform(rt::sel<"assumeControlOfInstrHardware">).obj())
        if (hw->respondsTo(rt::sel<"sysInfoPtr">))
          if (auto* sys = static_cast<const sysInfo*>(hw->perform(rt::sel<"sysInfoPtr">).ptr())) overlay = sys->videoMonitorUsed;
    ed->perform(rt::sel<"updateVideoMonitor">);
    if (overlay & kOverlayResults) model_->perform(rt::sel<"resultsToVideoMonitor">);
    if (overlay & kOverlayCrosses) model_->perform(rt::sel<"markersToVideoMonitor">);
  }
  // Makes the mask count as valid in this mode and tells updateBecause that there are figures to
  // remove.
  figuresPlaced_ = 1;
  return 0;
}

// Builds the aperture into localMask_ for the test window mode, without touching the editor. The
// valid flag is dropped first, so a failed build cannot leave the previous mask in use.
int32_t AutoApMgr::autoApertureLocal(rt::Object*, autoApParms* p) {
  localMaskValid_ = 0;
  int err = 0;
  if (p->shape == auto_ap::kCircle) {
    // The sizes go in as entered, together with p->dimensions, so percentages are not converted
    // here as they are for the figures. The inner size comes before the outer.
    err = mask_make_circle_aperture(&localMask_, &p->dataWindow, p->center[0], p->center[1], p->innerDiameter,
                                    p->outerDiameter, p->dimensions);
  } else if (p->shape == auto_ap::kRectangle) {
    // The settings hold radians and the mask routine is given degrees: pi/2 becomes 90.
    const double degrees = convert_angle_units(p->angle, kRadians, kDegrees);
    err = mask_make_rect_aperture(&localMask_, &p->dataWindow, p->center[0], p->center[1], p->innerWidth,
                                  p->innerHeight, p->outerWidth, p->outerHeight, degrees, p->dimensions);
  }
  if (err) return errorNumToMessage(err);
  localMaskValid_ = 1;
  return 0;
}

// Applies the local mask to a map. Without a valid preparation, in the mask editor mode or without
// a built mask it leaves the map alone and answers 0, so it can be called unconditionally.
int32_t AutoApMgr::applyLocalMaskToData(void* map) {
  if (!parms_.valid || parms_.maskMode != auto_ap::kModeTestWindow || !isAutoApertureMaskValid()) return 0;
  const int err = mt_apply_mask(&localMask_, static_cast<datamat*>(map), 0);
  return err ? errorNumToMessage(err) : 0;
}

// Reports the aperture from the snapshot and not from the parameter cells, which may have been
// edited since. Without a valid snapshot the aperture is shown as off.
AutoApMgr* AutoApMgr::setAutoApAttrCells() {
  const int32_t on = parms_.valid ? parms_.enabled : 0;
  if (auto* c = static_cast<BoolPC*>(attrib("A_AUTO_APERTURE"))) c->state(on);
  // When off, the remaining attributes keep what they last showed.
  if (!on) return this;
  auto select = [this](const char* ident, int32_t key) {
    if (auto* c = static_cast<SelPC*>(attrib(ident))) c->selectionKey(key);
  };
  auto number = [this](const char* ident, double v) {
    if (auto* c = static_cast<NumPC*>(attrib(ident))) c->number(v);
  };
  auto inPixels = [this](const char* ident, double v) {
    // The reverse of pixels(): the value is given in pixels and the cell converts it to its own
    // unit.
    if (auto* c = static_cast<NumPC*>(attrib(ident))) c->numberInUnits(v, kPixels);
  };
  select("A_AUTO_APERTURE_MODE", parms_.maskMode);
  select("A_AUTO_APERTURE_CENTER", parms_.centerMethod);
  select("A_AUTO_APERTURE_DIMENSIONS", parms_.dimensions);
  select("A_AUTO_APERTURE_REGIONS", parms_.regions);
  select("A_APERTURE_SHAPE", parms_.shape);
  inPixels("A_APERTURE_CTR_X", parms_.center[0]);
  inPixels("A_APERTURE_CTR_Y", parms_.center[1]);
  const bool fixed = parms_.dimensions == auto_ap::kFixed;
  // Sizes are written back in the form they were read, pixels for fixed and plain numbers for
  // percent. Just the cells of the shape and dimension in use are written; the others keep their
  // former values.
  auto size = [&](const char* ident, double v) { fixed ? inPixels(ident, v) : number(ident, v); };
  if (parms_.shape == auto_ap::kCircle) {
    size(fixed ? "A_APERTURE_FIXED_OD_SIZE" : "A_APERTURE_OD_SIZE", parms_.outerDiameter);
    size(fixed ? "A_APERTURE_FIXED_ID_SIZE" : "A_APERTURE_ID_SIZE", parms_.innerDiameter);
  } else if (parms_.shape == auto_ap::kRectangle) {
    number("A_APERTURE_ANGLE", parms_.angle);
    size(fixed ? "A_APERTURE_FIXED_OWIDTH_SIZE" : "A_APERTURE_OWIDTH_SIZE", parms_.outerWidth);
    size(fixed ? "A_APERTURE_FIXED_OHEIGHT_SIZE" : "A_APERTURE_OHEIGHT_SIZE", parms_.outerHeight);
    size(fixed ? "A_APERTURE_FIXED_IWIDTH_SIZE" : "A_APERTURE_IWIDTH_SIZE", parms_.innerWidth);
    size(fixed ? "A_APERTURE_FIXED_IHEIGHT_SIZE" : "A_APERTURE_IHEIGHT_SIZE", parms_.innerHeight);
  }
  return this;
}

// ---- notices and life cycle

void AutoApMgr::freeLocalMask() {
  // Memory and flag go together, so isAutoApertureMaskValid does not report a mask that has been
  // freed.
  dm_free_mask(&localMask_);
  localMaskValid_ = 0;
}

void AutoApMgr::removeFigures(rt::Object* editor) {
  // Without interactiveMode nobody is asked and the figures are removed.
  const bool keep = interactiveMode && auto_ap::decide(kKeepQuestion);
  if (!keep && editor) {
    editor->perform(rt::sel<"clearDefaultMask">);
    editor->perform(rt::sel<"updateView">);
    editor->perform(rt::sel<"updateVideoMonitor">);
  }
  // Cleared even when the figures are kept: from here on the manager no longer counts them as its
  // aperture and does not ask about them again.
  figuresPlaced_ = 0;
}

// Reacts to an edit of a parameter cell. Notices during creation, those prepareMask sends itself
// and those from other senders are passed to the base class and otherwise ignored. A new aperture
// is not built here; that waits for the next preparation.
void AutoApMgr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  if (!ready_ || preparing_ || aspect != rt::sel<"changed"> || !params_->contains(sender)) return;
  rt::Object* editor = maskEditor();
  if (client_) {
    // The client is told directly if it understands the message, and its dependents are notified
    // in either case.
    if (client_->respondsTo(rt::sel<"dataStale:">)) client_->perform(rt::sel<"dataStale:">, 1);
    client_->changed(rt::sel<"dataStale:">);
  }
  if (sender == param("P_AUTO_APERTURE")) {
    // Switching the aperture off discards whatever was built, in the editor and in the local mask.
    const bool off = !static_cast<BoolPC*>(sender)->state();
    if (figuresPlaced_ && off) removeFigures(editor);
    if (localMaskValid_ && off) freeLocalMask();
  } else if (sender == param("P_AUTO_APERTURE_MODE")) {
    const int32_t key = auto_ap_mgr_key_of(static_cast<ParamCell*>(sender));
    // Changing the mode discards the aperture of the mode being left, so that the two do not both
    // act on the data.
    if (key == auto_ap::kModeTestWindow && figuresPlaced_) removeFigures(editor);
    if (key == auto_ap::kModeMaskEditor && localMaskValid_) freeLocalMask();
  }
}

AutoApMgr* AutoApMgr::clear() {
  dm_free_mask(&localMask_);
  return this;
}

// Forgets the last preparation without freeing the mask's memory or removing figures from the
// editor. After it the enabled state and the mode are read from the cells again.
AutoApMgr* AutoApMgr::reset() {
  figuresPlaced_ = 0;
  localMaskValid_ = 0;
  parms_ = autoApParms{};
  return this;
}

void AutoApMgr::terminate() {
  // Comes before the shares are released: cells held by the client outlive the manager and would
  // otherwise go on notifying it, and a cell freed with its last share could no longer be reached.
  if (params_)
    for (uint32_t i = 0; i < params_->size(); ++i) params_->at(static_cast<int>(i))->removeDependent(this);
  freeActuators();
  // The lists are tested because terminate may meet a manager on which the creation method never
  // set them.
  if (params_) freeParams();
  freeResults();
  if (attribs_) freeAttribs();
  // The lists are freed after the cells, since releasing the shares walks through them. The
  // pointers are then cleared, which makes param and attrib answer null.
  for (rt::OrdCltn* list : {params_, results_, attribs_})
    if (list) list->free();
  params_ = results_ = attribs_ = nullptr;
  dm_free_mask(&localMask_);
  rt::Object::terminate();
}
