/*
 * Builds and serves one numbered test-and-reference set-up. make stores the converters and the
 * client, then creates managers, parameters, results, plots, attributes and buttons as separate
 * trees, whose tops the client later collects through the add methods. Result and plot cells hold
 * no data path of their own: wired points them back at the node, which they ask by selector to
 * compute, to confirm validity and to supply a map. A changed parameter sets the stale flag, and
 * the next request or pass runs process. An error comes back as a text that the caller must free.
 */
#include "cells/testref/ph_multi_tst_node.h"

#include <cstdio>
#include <string>

#include "cells/cell_makers.h"
#include "cells/managers/clip_mgr.h"
#include "cells/managers/filter_mgr.h"
#include "model/cells/data_cell.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"
#include "results/unit_converters/unit_codes.h"


// The "T_", "R_" and "TopArea_" names are the ones that wired, createResults and createPlots
// install in the cells, and "addSegParam:" and "addSegAttrib:" are given to the filter manager.
// They are looked up by name at run time, so both sides must be changed together.
TS_CLASS(PhMultiTstNode, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         ::rt::class_op<"masterModel:heightUnitsConverter:lateralUnitsConverter:areaUnitsConverter:client:nodeId:",
                        &PhMultiTstNode::make>(),
         TS_OP("addParams", addParams), TS_OP("addAttribs", addAttribs), TS_OP("addActuators", addActuators),
         TS_OP("addResults", addResults), TS_OP("addPlots", addPlots), TS_OP("addParam:", addParam),
         TS_OP("addAttrib:", addAttrib), TS_OP("addSegParam:", addSegParam), TS_OP("addSegAttrib:", addSegAttrib),
         ::rt::op<"T_datamatPtr", &PhMultiTstNode::testMapPtr>(),
         ::rt::op<"T_peakvalInfoPtr", &PhMultiTstNode::testPeakvalPtr>(),
         ::rt::op<"T_windowInfoPtr", &PhMultiTstNode::testWindowPtr>(), TS_OP("T_peakvalDC", testPeakvalDC),
         TS_OP("T_dataValid", testValid), ::rt::op<"R_datamatPtr", &PhMultiTstNode::refMapPtr>(),
         ::rt::op<"R_peakvalInfoPtr", &PhMultiTstNode::refPeakvalPtr>(), TS_OP("R_peakvalDC", refPeakvalDC),
         TS_OP("R_dataValid", refValid), ::rt::op<"TopArea_datamatPtr", &PhMultiTstNode::topAreaMapPtr>(),
         TS_OP("children", children), TS_OP("timeStamp", timeStamp), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("dataValid", dataValid), TS_OP("dataValid:", dataValid), TS_OP("anyDataToSave", anyDataToSave),
         TS_OP("dataStale", dataStale), TS_OP("dataStale:", dataStale), TS_OP("TR_requestData", TR_requestData),
         TS_OP("TR_setChildrenActiveIfMaskSpecified", TR_setChildrenActiveIfMaskSpecified),
         TS_OP("resetAll:", resetAll), TS_OP("reset", reset), TS_OP("freeDataMats", freeDataMats),
         TS_OP("clear", clear), TS_OP("process", process), TS_OP("saveData", saveData),
         TS_OP("saveDataTo:", saveDataTo), TS_OP("saveDataTo:as:with:", saveDataToAsWith));

namespace {


// with_id("TR%d_TRIM_CNT", 3) gives "TR3_TRIM_CNT". A format without "%d", such as "TPS_TRIM_CNT",
// comes back unchanged, because printf ignores surplus arguments. Texts beyond 63 characters would
// be cut.
std::string with_id(const char* format, int32_t id) {
  char text[64];
  std::snprintf(text, sizeof text, format, id);
  return text;
}

// Decides which cell class make_cell_of creates and which of a row's settings it reads; the
// remaining columns of the row are then ignored.
enum class Kind { kNumber, kSelection, kFlag, kFile, kRemoval };
enum RowEntries { kNoEntries, kTrimModeEntries, kOffOnEntries, kSurfaceEntries };

// One value cell of the node, parameter and attribute: "%d" in its ident is the node id. A
// parameter takes the value and the limit in the order given; an attribute the settings its row
// names (readOnly first), and a value only where it shows one before the first pass.
struct CellRow {
  // Rows are fetched by position, as kRows[k], and not by searching for this value, so the order
  // of the table must follow the enum.
  multi_tst::Cell cell;
  const char* ident;  // without its "P_"/"A_"
  const char* label;
  Kind kind;
  double value;
  double min;  // kNoMin: none
  // A width of 0 leaves the cell's own default width in place; decimals is applied to number cells
  // even when it is 0.
  int32_t width, decimals;
  RowEntries entries;
  // False switches a selection cell away from its drop-down form; other kinds do not read it.
  bool dropDown;
  // For number cells, true sets the value before the minimum and false sets the minimum first.
  bool valueFirst;
  // Read for number attributes only. For kTestSigma they are false and true, so its attribute gets
  // the value 0 and no minimum; for kRefSigma it is the other way round.
  bool attribMin, attribValue;
};
// Compared for exact equality, which works because the rows copy this very constant. Real minimums
// such as 0 or -1 cannot be mistaken for it.
constexpr double kNoMin = -1e300;

// The kDataFillMax row reads: value 25, minimum -1, width 5, no decimals, minimum set first. Its
// attribute shows the minimum setting but no value, since the last flag is false. A new cell needs
// an enum entry and a row at the same position.
constexpr CellRow kRows[multi_tst::kCells] = {
    {multi_tst::kRemSurf, "TR%d_REM_SURF_TYPE", "Remove:", Kind::kRemoval, 0, kNoMin, 0, 0, kNoEntries, true, false, false, false},
    {multi_tst::kTrimCnt, "TR%d_TRIM_CNT", "Trim:", Kind::kNumber, 0, 0, 0, 0, kNoEntries, true, true, true, false},
    {multi_tst::kTrimMode, "TR%d_TRIM_MODE", "Trim Mode:", Kind::kSelection, 0, kNoMin, 0, 0, kTrimModeEntries, false, false, false, false},
    {multi_tst::kDataFill, "TR%d_DATA_FILL", "Data Fill:", Kind::kSelection, 0, kNoMin, 0, 0, kOffOnEntries, false, false, false, false},
    {multi_tst::kDataFillMax, "TR%d_DATA_FILL_MAX", "Data Fill Max:", Kind::kNumber, 25, -1, 5, 0, kNoEntries, true, false, true, false},
    {multi_tst::kMinArea, "TR%d_MIN_AREA_SIZE", "Min Area Size:", Kind::kNumber, 0, 0, 0, 0, kNoEntries, true, true, true, false},
    {multi_tst::kMaskFile, "TR%d_MASK_FILE", "Masks File:", Kind::kFile, 0, kNoMin, 20, 0, kNoEntries, true, false, false, false},
    {multi_tst::kRefMinArea, "REF%d_MIN_AREA_SIZE", "Min Area Size:", Kind::kNumber, 0, 0, 0, 0, kNoEntries, true, true, true, false},
    {multi_tst::kRefMaxArea, "REF%d_MAX_AREA_SIZE", "Max Area Size:", Kind::kNumber, 0, 0, 0, 0, kNoEntries, true, true, true, false},
    {multi_tst::kRefSigma, "REF%d_SIGMA_CLIP", "Sigma Clip:", Kind::kNumber, 0, 0, 5, 0, kNoEntries, true, false, true, false},
    {multi_tst::kRefSurface, "REF%d_SURFACE", "Surface:", Kind::kSelection, 0, kNoMin, 0, 0, kSurfaceEntries, true, false, false, false},
    {multi_tst::kRefTrim, "REF%d_TRIM", "Trim:", Kind::kNumber, 0, 0, 5, 0, kNoEntries, true, false, true, false},
    {multi_tst::kTestMinArea, "TEST%d_MIN_AREA_SIZE", "Min Area Size:", Kind::kNumber, 0, 0, 0, 0, kNoEntries, true, true, true, false},
    {multi_tst::kTestMaxArea, "TEST%d_MAX_AREA_SIZE", "Max Area Size:", Kind::kNumber, 0, 0, 0, 0, kNoEntries, true, true, true, false},
    {multi_tst::kTestSigma, "TEST%d_SIGMA_CLIP", "Sigma Clip:", Kind::kNumber, 0, 0, 5, 0, kNoEntries, true, false, false, true},
    {multi_tst::kTestSurface, "TEST%d_SURFACE", "Surface:", Kind::kSelection, 0, kNoMin, 0, 0, kSurfaceEntries, true, false, false, false},
    {multi_tst::kTestTrim, "TEST%d_TRIM", "Trim:", Kind::kNumber, 0, 0, 5, 0, kNoEntries, true, false, true, false},
    {multi_tst::kTpsTrimCnt, "TPS_TRIM_CNT", "Trim:", Kind::kNumber, 0, 0, 0, 0, kNoEntries, true, true, true, false},
    {multi_tst::kTpsTrimMode, "TPS_TRIM_MODE", "Trim Mode:", Kind::kSelection, 0, kNoMin, 0, 0, kTrimModeEntries, false, false, false, false},
    {multi_tst::kTpsSpikes, "TPS_SPIKES", "Remove Spikes:", Kind::kFlag, 0, kNoMin, 0, 0, kNoEntries, true, false, false, false},
    {multi_tst::kTpsSpikeHt, "TPS_SPIKE_HT", "Spike Height(xRMS):", Kind::kNumber, 7.5, 0, 5, 2, kNoEntries, true, true, false, true},
    {multi_tst::kTpsMinArea, "TPS_MIN_AREA_SIZE", "Min Area Size:", Kind::kNumber, 0, 0, 0, 0, kNoEntries, true, true, true, false},
    {multi_tst::kTpsDataFill, "TPS_DATA_FILL", "Data Fill:", Kind::kSelection, 0, kNoMin, 0, 0, kOffOnEntries, false, false, false, false},
    {multi_tst::kTpsDataFillMax, "TPS_DATA_FILL_MAX", "Data Fill Max:", Kind::kNumber, 25, -1, 5, 0, kNoEntries, true, false, true, false},
    {multi_tst::kTpsPpc, "TPS_SURF_2PI_CONNECT", "Post Phase Connect:", Kind::kFlag, 0, kNoMin, 0, 0, kNoEntries, true, false, false, false},
    {multi_tst::kTpsPpcMinArea, "TPS_PPC_MIN_AREA_SIZE", "Post Phase Connect Min Area Size:", Kind::kNumber, 0, 0, 0, 0, kNoEntries,
     true, true, true, false},
};

// The keys are what the cells store and answer, so they must stay fixed even if the labels change.
// Key 0 is the starting choice of the selection parameters: "All", "Off" or "Plane".
void add_entries(SelPC* s, RowEntries e) {
  switch (e) {
    case kTrimModeEntries: s->addKeyLabelSTR(0, "All")->addKeyLabelSTR(1, "Outside"); break;
    case kOffOnEntries: s->addKeyLabelSTR(0, "Off")->addKeyLabelSTR(1, "On"); break;
    case kSurfaceEntries: s->addKeyLabelSTR(0, "Plane")->addKeyLabelSTR(1, "Sphere")->addKeyLabelSTR(2, "Cylinder"); break;
    case kNoEntries: break;
  }
}

// Creates either twin of a row: kTrimCnt with id 3 gives "P_TR3_TRIM_CNT" as a parameter and
// "A_TR3_TRIM_CNT" as an attribute. The kind picks the class, and the settings that follow depend
// on the kind and the attrib flag.
ParamCell* make_cell_of(const CellRow& r, int32_t id, bool attrib, bool surfPC) {
  const std::string ident = (attrib ? "A_" : "P_") + with_id(r.ident, id);
  ParamCell* c = nullptr;
  switch (r.kind) {
    case Kind::kRemoval: {
      // The application decides which of two classes offers the surface removal. Both are later
      // set through the "selectionKey:" message, so the code below need not know which was made.
      if (surfPC) {
        SurfPC* s = SurfPC::newCell(nullptr);
        s->enabledModes(0x50);
        c = s;
      } else {
        c = SurfSelPC::newCell(nullptr);
      }
      break;
    }
    case Kind::kNumber: c = rt::make<NumPC>(); break;
    case Kind::kSelection: c = rt::make<SelPC>(); break;
    case Kind::kFlag: c = rt::make<BoolPC>(); break;
    case Kind::kFile: c = StrPC::newCapacity(FNamePC::staticClass(), 40); break;
  }
  if (attrib) c->readOnly(1);
  c->identSTR(ident.c_str())->labelSTR(r.label);
  if (auto* n = c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c) : nullptr) {
    // A parameter takes its value without condition, whereas an attribute does so only if its row
    // says so.
    const bool setValue = attrib ? r.attribValue : true;
    const bool setMin = r.min != kNoMin && (attrib ? r.attribMin : true);
    // kTpsSpikeHt takes this way: 7.5 goes in first and then, for the parameter, the minimum 0.
    // kDataFillMax gets its minimum -1 first and 25 afterwards.
    if (setValue && r.valueFirst) n->number(r.value);
    if (setMin) n->minNumber(r.min);
    if (setValue && !r.valueFirst) n->number(r.value);
    if (r.width) n->defaultWidth(r.width);
    n->defaultPrec(r.decimals);
  } else if (r.kind == Kind::kRemoval) {
    // The removal attribute too starts on "nothing removed".
    c->perform(rt::sel<"selectionKey:">, int32_t{0});
  } else if (r.kind == Kind::kSelection) {
    auto* s = static_cast<SelPC*>(c);
    // The entries must exist before a key is selected below.
    add_entries(s, r.entries);
    if (!r.dropDown) s->dropDownMenu(0);
    // The attribute gets no starting choice here, so it does not claim a setting before there has
    // been a pass.
    if (!attrib) s->selectionKey(0);
  } else if (r.kind == Kind::kFlag) {
    if (!attrib) static_cast<BoolPC*>(c)->state(0);
  } else if (r.kind == Kind::kFile) {
    auto* f = static_cast<FNamePC*>(c);
    f->defaultWidth(r.width);
    // A blank name has to be accepted because a node may have no masks file;
    // TR_setChildrenActiveIfMaskSpecified treats a blank first character that way.
    f->allBlanksAllowed(1);
    if (!attrib) f->string("");
  }
  return c;
}

MnuPC* ph_multi_tst_node_group(const std::string& ident, const std::string& label) {
  auto* m = rt::make<MnuPC>();
  m->identSTR(ident.c_str())->labelSTR(label.c_str());
  return m;
}

// Answers null when the group cell cannot be made, so callers must test before adding children.
// The key is 3 for result groups and 2 for the plot group.
DataCell* data_group(rt::Object* model, const std::string& ident, const std::string& label, int32_t key) {
  DataCell* g = make_cell("MnuDC", rt::sel<"masterModel:">, {model});
  if (g) g->identSTR(ident.c_str())->labelSTR(label.c_str())->menuKey(key);
  return g;
}

}  // namespace

PhMultiTstNode::PhMultiTstNode() = default;

PhMultiTstNode* PhMultiTstNode::make(const rt::Class* cls, rt::Object* model, rt::Object* height, rt::Object* lateral,
                                     rt::Object* area, rt::Object* client, int32_t nodeId) {
  // The steps below depend on their order. The fields come first because the create methods read
  // them, the managers come before the parameters and attributes they contribute to, and the
  // results come before the plots, which append to the children_ list made there.
  auto* n = static_cast<PhMultiTstNode*>((cls ? cls : staticClass())->create());
  n->model_ = model;
  n->client_ = client;
  n->heightCvtr_ = height;
  n->lateralCvtr_ = lateral;
  n->areaCvtr_ = area;
  n->nodeId_ = nodeId;
  // Editor and adjustment manager are borrowed from the client, which must already have them at
  // this moment. The node keeps the pointers but does not free them in terminate.
  n->editor_ = client && client->respondsTo(rt::sel<"maskEditor">) ? client->perform(rt::sel<"maskEditor">).obj()
                                                                     : nullptr;
  n->maskAdjustMgr_ = client && client->respondsTo(rt::sel<"maskAdjustMgr">)
                          ? client->perform(rt::sel<"maskAdjustMgr">).obj()
                          : nullptr;
  n->surfPC_ = rt::kind_of_named(model, "OrvaneApp");
  n->createManagers();
  n->createParams();
  n->createResults();
  n->createPlots();
  n->createAttributes();
  n->createActuators();
  return n;
}

void PhMultiTstNode::createManagers() {
  rt::Object* model = model_;
  // Made here and not with the other results, because createParams and createAttributes ask this
  // cell for its setting trees before or apart from its placement among the results.
  topAreaFit_ = make_cell("TopAreaFitDC", rt::sel<"masterModel:areaUnCvtr:heightUnCvtr:lateralUnCvtr:menuLabelSTR:">,
                          {model, areaCvtr_, heightCvtr_, lateralCvtr_, static_cast<rt::Object*>(nullptr)});
  // wired answers null for a missing cell, which ends the test before the message is tried. The
  // extra selector gives the cell a second map from the node besides the test map.
  if (wired(topAreaFit_, true) && topAreaFit_->respondsTo(rt::sel<"localDataSelector:">))
    topAreaFit_->perform(rt::sel<"localDataSelector:">, rt::Sel(rt::sel<"TopArea_datamatPtr">));
  clipMgr_ = ClipMgr::masterModelHeightUnCvtrClientOptions(ClipMgr::staticClass(), model, heightCvtr_, this, 0);
  // The test surface clips before or after its post phase connection, not around a removal.
  if (SelPC* where = clipMgr_ ? clipMgr_->clipLocationPC() : nullptr) {
    // The chosen key is saved before its entries are removed and restored once the new ones exist.
    // A choice of 1 thus survives and now reads "Post Connect".
    const int32_t key = where->selectionKey();
    where->removeKey(0)->removeKey(1);
    where->addKeyLabelSTR(0, "Pre Connect")->addKeyLabelSTR(1, "Post Connect");
    where->selectionKey(key);
  }
  // The class is found by name, so the manager may be absent; autoApMgr_ then stays null and the
  // later uses check it.
  if (const rt::Class* a = rt::class_named("AutoApMgr"))
    autoApMgr_ = a->perform(rt::sel<"masterModel:lateralUnCvtr:angleUnCvtr:client:options:">, model, lateralCvtr_,
                            model_converter(model, rt::sel<"angleUnitsConverter">), this, int32_t{0xFD})
                     .obj();
  volume_ = make_cell("VolDC", rt::sel<"masterModel:heightUnits:heightUnitsConverter:">,
                      {model, int32_t{kCounts}, heightCvtr_});
  wired(volume_, true);
  filterMgr_ = FilterMgr::masterModelClient(FilterMgr::staticClass(), model, this);
  // Sends the filter cells to the segmentation menus through addSegParam and addSegAttrib, instead
  // of the test menus that addParam and addAttrib fill.
  if (filterMgr_) filterMgr_->addParamSelector(rt::sel<"addSegParam:">)->addAttribSelector(rt::sel<"addSegAttrib:">);
}

// Sets up the path by which a cell pulls its data: it sends TR_requestData to the node, asks
// T_dataValid or R_dataValid, and fetches the matching map. The flag picks test or reference for
// both selectors, so a cell cannot check one and read the other. Null passes straight through,
// which lets callers wire the result of make_cell directly.
DataCell* PhMultiTstNode::wired(DataCell* c, bool test) {
  if (!c) return c;
  c->dataSource(this);
  c->dataRequestSelector(rt::sel<"TR_requestData">);
  c->dataSelector(test ? rt::Sel(rt::sel<"T_datamatPtr">) : rt::Sel(rt::sel<"R_datamatPtr">));
  c->dataValidSelector(test ? rt::Sel(rt::sel<"T_dataValid">) : rt::Sel(rt::sel<"R_dataValid">));
  return c;
}

// menus_[0] is the top that addParams hands over, menus_[1] the segmentation group and menus_[2]
// the test group. The managers add their cells in the middle of the sequence, so the place of each
// call fixes where those cells appear.
void PhMultiTstNode::createParams() {
  const int32_t id = nodeId_;
  auto value = [&](multi_tst::Cell k) {
    params_[k] = make_cell_of(kRows[k], id, false, surfPC_);
    // The node starts listening once the cell has its starting value, so creation does not mark it
    // stale. updateBecause finds the cell again by its index in params_.
    params_[k]->rt::Object::addDependent(this);
    return params_[k];
  };
  menus_[0] = ph_multi_tst_node_group(with_id("P_TR%d", id), with_id("Test + Ref %d", id));
  menus_[1] = ph_multi_tst_node_group(with_id("P_TR%d_SEG", id), "Segmentation");
  menus_[0]->addChild(menus_[1]);
  for (multi_tst::Cell k : {multi_tst::kRemSurf, multi_tst::kTrimCnt, multi_tst::kTrimMode, multi_tst::kDataFill, multi_tst::kDataFillMax, multi_tst::kMinArea}) menus_[1]->addChild(value(k));
  // menus_[1] must exist by now, because addSegParam silently drops a cell when that menu is null.
  // Called here, the filter cells land between the minimum area and the masks file.
  if (filterMgr_) filterMgr_->addParamsShared();
  menus_[1]->addChild(value(multi_tst::kMaskFile));
  MnuPC* test = ph_multi_tst_node_group(with_id("P_TEST%d", id), "Test");
  menus_[1]->addChild(test);
  for (multi_tst::Cell k : {multi_tst::kTestMinArea, multi_tst::kTestMaxArea, multi_tst::kTestSigma, multi_tst::kTestSurface, multi_tst::kTestTrim}) test->addChild(value(k));
  MnuPC* ref = ph_multi_tst_node_group(with_id("P_REFERENCE%d", id), "Reference");
  menus_[1]->addChild(ref);
  for (multi_tst::Cell k : {multi_tst::kRefMinArea, multi_tst::kRefMaxArea, multi_tst::kRefSigma, multi_tst::kRefSurface, multi_tst::kRefTrim}) ref->addChild(value(k));
  menus_[2] = ph_multi_tst_node_group(with_id("P_TEST%d_MNU", id), "Test");
  menus_[0]->addChild(menus_[2]);
  // This call and the clip manager's below need menus_[2], since addParam drops cells that arrive
  // before it is set.
  if (autoApMgr_) autoApMgr_->perform(rt::sel<"addParamsShared">);
  for (multi_tst::Cell k : {multi_tst::kTpsTrimCnt, multi_tst::kTpsTrimMode, multi_tst::kTpsSpikes, multi_tst::kTpsSpikeHt, multi_tst::kTpsMinArea, multi_tst::kTpsPpc, multi_tst::kTpsPpcMinArea})
    menus_[2]->addChild(value(k));
  // Places the clip cells after the phase connection settings and ahead of the data fill.
  if (clipMgr_) clipMgr_->addParamsShared();
  for (multi_tst::Cell k : {multi_tst::kTpsDataFill, multi_tst::kTpsDataFillMax}) menus_[2]->addChild(value(k));
  if (topAreaFit_ && topAreaFit_->respondsTo(rt::sel<"getParamCellTree">))
    if (rt::Object* tree = topAreaFit_->perform(rt::sel<"getParamCellTree">).obj())
      menus_[2]->addChild(static_cast<ParamCell*>(tree));
  // The node passes itself as the receiver, so the volume cell's parameters come in through the
  // node's own methods.
  if (volume_ && volume_->respondsTo(rt::sel<"addParamsToDC:">)) volume_->perform(rt::sel<"addParamsToDC:">, this);
}

void PhMultiTstNode::createResults() {
  rt::Object* model = model_;
  const int32_t id = nodeId_;
  // Lists result and plot cells for activation and resetting. It refers to them without owning
  // them, so terminate empties it before freeing it.
  children_ = rt::make<rt::OrdCltn>();
  // Names, wires and files one cell. A null cell is skipped, so a class that cannot be made costs
  // only its own entry, and a null ident leaves the cell's own ident untouched.
  auto result = [&](DataCell* ph_multi_tst_node_group, DataCell* c, const char* ident, bool test) {
    if (!c) return c;
    if (ident) c->identSTR(with_id(ident, id).c_str());
    c->menuKey(3);
    wired(c, test);
    ph_multi_tst_node_group->addChild(c);
    children_->add(c);
    return c;
  };
  const rt::Sel units = rt::sel<"masterModel:internalUnits:unitsConverter:">;
  const rt::Sel pv = rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">;
  auto peakval = [&](DataCell* ph_multi_tst_node_group, const char* ident, bool test) {
    DataCell* c = result(ph_multi_tst_node_group, make_cell("PvDC", pv, {model, int32_t{kPixels}, lateralCvtr_, int32_t{kCounts}, heightCvtr_}),
                         ident, test);
    if (c && c->respondsTo(rt::sel<"dataSelector1:">)) {
      // Must follow result(), because wired has just pointed the main selector at the map. This
      // cell reads the peak and valley record first and the map through its second selector.
      c->dataSelector(test ? rt::Sel(rt::sel<"T_peakvalInfoPtr">) : rt::Sel(rt::sel<"R_peakvalInfoPtr">));
      c->perform(rt::sel<"dataSelector1:">,
                 test ? rt::Sel(rt::sel<"T_datamatPtr">) : rt::Sel(rt::sel<"R_datamatPtr">));
    }
    return c;
  };
  dataMenus_[0] = data_group(model, with_id("D_TR%d_RSLT_MNU", id), with_id("Test + Ref %d", id), 3);
  DataCell* test = data_group(model, with_id("D_T%d_RSLT_MNU", id), "Test", 3);
  // children_ already exists at this return, so createPlots can still append to it.
  if (!dataMenus_[0] || !test) return;
  dataMenus_[0]->addChild(test);
  // Kept because the plots ask the node for this cell through "T_peakvalDC"; refPvDC_ plays the
  // same part for the reference.
  testPvDC_ = peakval(test, "D_PV_ATTR_TEST%d", true);
  result(test, make_cell("SizeDC", units, {model, int32_t{kPixels}, lateralCvtr_}), "D_SIZE_TEST%d", true);
  result(test, make_cell("AvgHtDC", units, {model, int32_t{kCounts}, heightCvtr_}), "D_AVGHT_TEST%d", true);
  result(test, make_cell("RmsDC", units, {model, int32_t{kCounts}, heightCvtr_}), "D_RMS_TEST%d", true);
  result(test, make_cell("NpDC", units, {model, int32_t{0}, static_cast<rt::Object*>(nullptr)}), "D_NP_TEST%d", true);
  DataCell* ref = data_group(model, with_id("D_R%d_RSLT_MNU", id), "Reference", 3);
  // Without a reference group its cells are left out, while the remaining test results are still
  // added.
  if (ref) {
    dataMenus_[0]->addChild(ref);
    refPvDC_ = peakval(ref, "D_PV_ATTR_REF%d", false);
    result(ref, make_cell("SizeDC", units, {model, int32_t{kPixels}, lateralCvtr_}), "D_SIZE_REF%d", false);
    result(ref, make_cell("RmsDC", units, {model, int32_t{kCounts}, heightCvtr_}), "D_RMS_REF%d", false);
    result(ref, make_cell("NpDC", units, {model, int32_t{0}, static_cast<rt::Object*>(nullptr)}), "D_NP_REF%d", false);
  }
  // This cell was created and wired in createManagers; it is wired again here with the same test
  // selectors, which changes nothing but saves a special case. volume_ is treated alike at the
  // end.
  result(test, topAreaFit_, nullptr, true);
  rt::Object* angle = model_converter(model, rt::sel<"angleUnitsConverter">);
  result(test,
         make_cell("MinEnclRectDC",
                   rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:angleUnits:angleUnitsConverter:">,
                   {model, int32_t{kPixels}, lateralCvtr_, int32_t{kRadians}, angle}),
         nullptr, true);
  result(test, make_cell("CentroidDC", units, {model, int32_t{kPixels}, lateralCvtr_}), nullptr, true);
  result(test, volume_, nullptr, true);
}

void PhMultiTstNode::createPlots() {
  rt::Object* model = model_;
  const int32_t id = nodeId_;
  dataMenus_[1] = data_group(model, with_id("D_TR%d_PLT_MNU", id), with_id("Test + Ref %d", id), 2);
  // With no plot group, nothing is created and addPlots later has nothing to hand over.
  if (!dataMenus_[1]) return;
  const rt::Sel mapPlot = rt::sel<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:">;
  const rt::Sel profile =
      rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;
  rt::Object* freq = model_converter(model, rt::sel<"lateralSpatFreqUnitsConverter">);
  struct Plot {
    const char* cls;
    const char* ident;
    const char* label;
    bool test;
    // Serves twice: zero or not picks the set of constructor arguments, and a non-zero number is
    // passed on to "sliceAbility:".
    int32_t slicing;  // 0: a profile
  } const plots[] = {{"FcPlotDC", "D_FC_PLOT_TEST%d", "Filled Plot Test", true, 256},
                     {"FcPlotDC", "D_FC_PLOT_REF%d", "Filled Plot Reference", false, 1},
                     {"PhSlcDC", "D_PH_SLC_CH_X%d", "Profile X Test", true, 0},
                     {"PhSlcDC", "D_PH_SLC_CH_Y%d", "Profile Y Test", true, 0}};
  for (const Plot& p : plots) {
    DataCell* c = p.slicing ? make_cell(p.cls, mapPlot, {model, int32_t{kPixels}, lateralCvtr_, int32_t{kCounts}, heightCvtr_})
                            : make_cell(p.cls, profile, {model, lateralCvtr_, freq, heightCvtr_});
    // One plot class that cannot be made leaves the others in place.
    if (!c) continue;
    c->identSTR(with_id(p.ident, id).c_str())->labelSTR(p.label)->menuKey(2);
    wired(c, p.test);
    // Must follow the same flag as wired above, so that a plot takes its height range cell and its
    // map from the same surface.
    const rt::Sel pvDC = p.test ? rt::Sel(rt::sel<"T_peakvalDC">) : rt::Sel(rt::sel<"R_peakvalDC">);
    // The two plot families know the same request under different names, so the message sent has
    // to match the constructor chosen above.
    if (p.slicing) {
      c->perform(rt::sel<"peakvalDCSelector:">, pvDC);
      c->perform(rt::sel<"sliceAbility:">, p.slicing);
    } else {
      c->perform(rt::sel<"matPvDCSelector:">, pvDC);
    }
    dataMenus_[1]->addChild(c);
    // Joining children_ lets resetAll and the activation by masks file reach the plots as well as
    // the results.
    children_->add(c);
  }
}

// Repeats the parameter tree in read-only cells, in the same order, so that each setting has its
// counterpart at the same place. When a parameter is added or moved in createParams, this method
// must follow.
void PhMultiTstNode::createAttributes() {
  const int32_t id = nodeId_;
  // Unlike the parameters, these cells get no dependent: they are read-only, and a change in them
  // must not mark the node stale.
  auto value = [&](multi_tst::Cell k) { return attribs_[k] = make_cell_of(kRows[k], id, true, surfPC_); };
  attribMenus_[0] = ph_multi_tst_node_group(with_id("A_TR%d_MNU", id), with_id("Test + Ref %d", id));
  attribMenus_[0]->menuKey(4);
  attribMenus_[1] = ph_multi_tst_node_group(with_id("A_TR%d_SEG", id), "Segmentation");
  attribMenus_[0]->addChild(attribMenus_[1]);
  for (multi_tst::Cell k : {multi_tst::kRemSurf, multi_tst::kTrimCnt, multi_tst::kTrimMode, multi_tst::kDataFill, multi_tst::kDataFillMax, multi_tst::kMinArea}) attribMenus_[1]->addChild(value(k));
  // Needs attribMenus_[1] for the same reason as its parameter twin: addSegAttrib ignores cells
  // while the menu is null.
  if (filterMgr_) filterMgr_->addAttribsShared();
  attribMenus_[1]->addChild(value(multi_tst::kMaskFile));
  MnuPC* test = ph_multi_tst_node_group(with_id("A_TEST%d_MNU", id), "Test");
  test->menuKey(4);
  attribMenus_[1]->addChild(test);
  for (multi_tst::Cell k : {multi_tst::kTestMinArea, multi_tst::kTestMaxArea, multi_tst::kTestSigma, multi_tst::kTestSurface, multi_tst::kTestTrim}) test->addChild(value(k));
  MnuPC* ref = ph_multi_tst_node_group(with_id("A_REF%d_MNU", id), "Reference");
  ref->menuKey(4);
  attribMenus_[1]->addChild(ref);
  for (multi_tst::Cell k : {multi_tst::kRefMinArea, multi_tst::kRefMaxArea, multi_tst::kRefSigma, multi_tst::kRefSurface, multi_tst::kRefTrim}) ref->addChild(value(k));
  attribMenus_[2] = ph_multi_tst_node_group(with_id("A_TEST%d_MNU", id), "Test");
  attribMenus_[0]->addChild(attribMenus_[2]);
  // attribMenus_[2] has to be in place before this and the clip manager's call, as addAttrib drops
  // cells otherwise.
  if (autoApMgr_) autoApMgr_->perform(rt::sel<"addAttribsShared">);
  for (multi_tst::Cell k : {multi_tst::kTpsTrimCnt, multi_tst::kTpsTrimMode, multi_tst::kTpsSpikes, multi_tst::kTpsSpikeHt, multi_tst::kTpsMinArea, multi_tst::kTpsPpc, multi_tst::kTpsPpcMinArea})
    attribMenus_[2]->addChild(value(k));
  if (clipMgr_) clipMgr_->addAttribsShared();
  for (multi_tst::Cell k : {multi_tst::kTpsDataFill, multi_tst::kTpsDataFillMax}) attribMenus_[2]->addChild(value(k));
  if (topAreaFit_ && topAreaFit_->respondsTo(rt::sel<"getAttribCellTree">))
    if (rt::Object* tree = topAreaFit_->perform(rt::sel<"getAttribCellTree">).obj())
      attribMenus_[2]->addChild(static_cast<ParamCell*>(tree));
}

void PhMultiTstNode::createActuators() {
  const int32_t id = nodeId_;
  buttons_ = ph_multi_tst_node_group(with_id("B_TR%d", id), with_id("Test + Ref %d", id));
  // Without diagnostics the whole button group gets menu key 0, the same key the map gives its
  // mask button in that case.
  if (!startupSettings.diagnosticsEnabled) buttons_->menuKey(0);
  MnuPC* test = ph_multi_tst_node_group(with_id("B_T%d_ACT_MNU", id), "Test");
  buttons_->addChild(test);
  auto* save = rt::make<ActPC>();
  save->identSTR("B_SAVE_DATA")->labelSTR("Save Data");
  // The button addresses the node itself, so pressing it saves this set-up and not those of its
  // siblings.
  save->client(this)->actionSelector(rt::sel<"saveData">);
  test->addChild(save);
}

// ---- hand-over

namespace {
// Passes a finished tree to the client. Nothing happens if the client is null, lacks the selector,
// or the tree was never made, as with a result group that make_cell could not supply. The node is
// answered either way.
PhMultiTstNode* hand_over(PhMultiTstNode* n, rt::Object* client, rt::Sel op, rt::Object* cell) {
  if (client && cell && client->respondsTo(op)) client->perform(op, cell);
  return n;
}
}  // namespace

PhMultiTstNode* PhMultiTstNode::addParams() { return hand_over(this, client_, rt::sel<"addParam:">, menus_[0]); }
PhMultiTstNode* PhMultiTstNode::addAttribs() {
  return hand_over(this, client_, rt::sel<"addAttrib:">, attribMenus_[0]);
}
PhMultiTstNode* PhMultiTstNode::addActuators() { return hand_over(this, client_, rt::sel<"addActuator:">, buttons_); }
PhMultiTstNode* PhMultiTstNode::addResults() {
  return hand_over(this, client_, rt::sel<"addChild:">, dataMenus_[0]);
}
PhMultiTstNode* PhMultiTstNode::addPlots() { return hand_over(this, client_, rt::sel<"addChild:">, dataMenus_[1]); }

// The managers deliver their cells here, having the node as their client. A cell is ignored while
// the test menu does not exist, which is why createParams makes the menu first.
PhMultiTstNode* PhMultiTstNode::addParam(ParamCell* c) {
  if (c && menus_[2]) menus_[2]->addChild(c);
  return this;
}
PhMultiTstNode* PhMultiTstNode::addAttrib(ParamCell* c) {
  if (c && attribMenus_[2]) attribMenus_[2]->addChild(c);
  return this;
}
PhMultiTstNode* PhMultiTstNode::addSegParam(ParamCell* c) {
  if (c && menus_[1]) menus_[1]->addChild(c);
  return this;
}
PhMultiTstNode* PhMultiTstNode::addSegAttrib(ParamCell* c) {
  if (c && attribMenus_[1]) attribMenus_[1]->addChild(c);
  return this;
}

// ---- state

double PhMultiTstNode::timeStamp() {
  // Results take their time from the client: the map stamps itself once after a pass, so its nodes
  // share one time. Without such a client the answer is 0.0.
  return client_ && client_->respondsTo(rt::sel<"timeStamp">) ? client_->perform(rt::sel<"timeStamp">).dbl() : 0.0;
}

uint32_t PhMultiTstNode::worldCoordExtent() { return camera_extent(model_); }

PhMultiTstNode* PhMultiTstNode::dataValid(int32_t v) {
  // Test and reference are set together here, though the two flags are stored and asked
  // separately.
  testValid_ = refValid_ = v;
  return this;
}

PhMultiTstNode* PhMultiTstNode::dataStale(int32_t v) {
  stale_ = v;
  return this;
}

PhMultiTstNode* PhMultiTstNode::TR_requestData() {
  // Valid, current data is reused, so several cells asking in turn cause one computation and not
  // one apiece. A stale node computes again even though its old data is still marked valid.
  if (testValid_ && !stale_) return this;
  if (rt::CharString* text = process()) {
    // A cell's own request has no pass to report to: the application shows the node's text.
    if (model_) model_->perform(rt::sel<"errorMessage:">, text);
    // process hands over ownership of its text, so it is freed here after being shown, whether or
    // not there was an application to show it.
    text->free();
  }
  return this;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture; arg is the way to bring
// a value along, as resetAll does with its flags.
void PhMultiTstNode::forEachChild(void (*fn)(DataCell*, int32_t), int32_t arg) {
  if (!children_) return;
  for (uint32_t i = 0; i < children_->size(); ++i) fn(static_cast<DataCell*>(children_->at(static_cast<int>(i))), arg);
}

PhMultiTstNode* PhMultiTstNode::TR_setChildrenActiveIfMaskSpecified() {
  auto* file = static_cast<StrPC*>(params_[multi_tst::kMaskFile]);
  // The first character decides whether a file is named. A blank name leaves the children in
  // whatever state they are.
  if (file && file->string()[0]) forEachChild([](DataCell* c, int32_t) { c->activateAll(); }, 0);
  return this;
}

PhMultiTstNode* PhMultiTstNode::resetAll(int32_t flags) {
  forEachChild([](DataCell* c, int32_t f) { c->resetAll(f); }, flags);
  return this;
}

// Resets the managers that hold settings of their own. The valid and stale flags are not touched;
// the map invalidates its nodes separately after calling this.
PhMultiTstNode* PhMultiTstNode::reset() {
  if (clipMgr_) clipMgr_->reset();
  if (autoApMgr_) autoApMgr_->perform(rt::sel<"reset">);
  return this;
}

// Releases the data of the node's four maps. The valid flags stay as they were, so code that goes
// on using the node must set them itself.
PhMultiTstNode* PhMultiTstNode::freeDataMats() {
  dm_free_data(&work_.m);
  dm_free_data(&test_.m);
  dm_free_data(&ref_.m);
  dm_free_data(&topArea_.m);
  return this;
}

void PhMultiTstNode::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  for (int k = 0; k < multi_tst::kCells; ++k) {
    // The position of the sender tells which setting changed. The null test matters because
    // params_ may contain empty entries, which a null sender would match.
    if (!sender || sender != params_[k]) continue;
    if (aspect == rt::Sel(rt::sel<"changed">)) {
      // Marks the node before telling its dependents, so one that asks back at once sees it stale.
      // Nothing is computed here: several edits in a row cost a single run at the next request or
      // pass.
      stale_ = 1;
      // A newly entered masks file wakes the result and plot cells before the change is announced.
      if (k == multi_tst::kMaskFile) TR_setChildrenActiveIfMaskSpecified();
      changed(rt::sel<"dataStale:">);
    }
    return;
  }
}

void PhMultiTstNode::terminate() {
  // Stops listening first, so that a cell which outlives the node cannot notify it later. Entries
  // without a cell are skipped.
  for (rt::Watch<ParamCell>& c : params_) {
    if (c) c->rt::Object::removeDependent(this);
    c = nullptr;
  }
  if (children_) {
    // Emptying comes before freeing because the cells belong to the menus they were added to.
    // Compare the map, which owns its nodes and uses freeContents.
    children_->emptyYourself();
    children_->free();
    children_ = nullptr;
  }
  freeDataMats();
  // These managers were created by the node with itself as client, so they end with it and before
  // the base does. The editor and the adjustment manager are absent here because the map frees
  // them.
  if (clipMgr_) clipMgr_->free();
  if (autoApMgr_) autoApMgr_->free();
  if (filterMgr_) filterMgr_->free();
  clipMgr_ = nullptr;
  autoApMgr_ = nullptr;
  filterMgr_ = nullptr;
  rt::Object::terminate();
}
