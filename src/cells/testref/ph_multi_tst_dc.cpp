/*
 * Runs a row of numbered test-and-reference nodes as one map cell and builds the menus, buttons
 * and groups around them. The mask editor and the adjustment manager are made first, then the
 * nodes that ask for both, and the cells last. A refresh leads to process, which asks the source
 * for data, prepares editor and manager, and runs the nodes in id order until one answers an error
 * text. Validity and staleness live in the nodes, so the map loops over them to set or answer
 * either. A changed control marks the nodes stale and announces it; computing waits for a refresh.
 */
#include "cells/testref/ph_multi_tst_dc.h"

#include <string>

#include "cells/cell_makers.h"
#include "cells/managers/own_mask_editor.h"
#include "cells/testref/mask_adjust_mgr.h"
#include "cells/testref/ph_multi_tst_node.h"
#include "cells/testref/ref_tst_params.h"
#include "core/system/timer.h"
#include "desktop/window_frame.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/layers/layer.h"
#include "views/close_window_of_button.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"

// The selector text is made from the method name, so zoomMag is registered as "zoomMag". Renaming
// a forwarded method therefore also renames the message that cells send.
#define TS_MULTI_OP(name) TS_OP(#name, name)
// "dataStale:" with a colon sets the flag on the nodes, while "dataStale" without one is bound to
// anyDataStale and asks them. The two selectors differ by that colon alone.
TS_CLASS(PhMultiTstDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:", make),
         TS_OP("labelSTR:", labelSTR), TS_OP("configClass", configClass), TS_OP("maskEditor", maskEditor),
         TS_OP("maskAdjustMgr", maskAdjustMgr), TS_OP("masksDirPC", masksDirPC),
         TS_OP("openMaskEditor", openMaskEditor), TS_OP("closeMaskEditor", closeMaskEditor),
         TS_OP("userCloseWindow", userCloseWindow), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("requestData", requestData), TS_OP("process", process), TS_OP("refreshAll", refreshAll),
         TS_OP("setAllDataInvalid", setAllDataInvalid), TS_OP("setAllDataStale", setAllDataStale),
         TS_OP("dataStale:", dataStale), ::rt::op<"dataStale", &PhMultiTstDC::anyDataStale>(),
         TS_OP("anyDataStale", anyDataStale), TS_OP("anyDataValid", anyDataValid),
         TS_OP("isAnyDataInValid", isAnyDataInValid), TS_OP("autoRunScript", autoRunScript),
         TS_OP("loadTestRefMasks:maskDir:", loadTestRefMasksMaskDir), TS_OP("addCustomControl:", addCustomControl),
         TS_OP("freeCustomControls", freeCustomControls), TS_MULTI_OP(masterLateralUnitSystemPC),
         TS_MULTI_OP(masterAngleUnitSystemPC), TS_MULTI_OP(fringeDataCell), TS_MULTI_OP(phaseDataCell),
         TS_MULTI_OP(intensDataCell), TS_MULTI_OP(cameraContext), TS_MULTI_OP(zoomMag), TS_MULTI_OP(instrLateralRes),
         TS_MULTI_OP(dataLateralRes), TS_MULTI_OP(cameraParamsPtr), TS_MULTI_OP(videoMonitorContext),
         TS_MULTI_OP(videoMonitorMasks), TS_MULTI_OP(assumeControlOfInstrHardware), TS_MULTI_OP(fileManager));
#undef TS_MULTI_OP

namespace {

// The spaces at both ends matter: autoRunScript joins this name and the script's error text with
// "%s%s" and adds no separator of its own.
constexpr char kSetName[] = " Surface/Wavefront Multi Test Map ";

MnuPC* ph_multi_tst_dc_group(const char* ident, const char* label) {
  auto* m = rt::make<MnuPC>();
  m->identSTR(ident)->labelSTR(label);
  return m;
}

ActPC* multi_button(const char* ident, const char* label, rt::Object* client, rt::Sel action) {
  auto* b = rt::make<ActPC>();
  b->labelSTR(label)->identSTR(ident);
  b->client(client)->actionSelector(action);
  return b;
}

// Serves both the editable parameter and its read-only attribute twin; the flag decides which one,
// and the caller supplies the matching "P_" or "A_" ident.
DirNamePC* ph_multi_tst_dc_masks_dir(const char* ident, bool attribute) {
  auto* d = static_cast<DirNamePC*>(StrPC::newCapacity(DirNamePC::staticClass(), 80));
  if (attribute) d->readOnly(1);
  d->identSTR(ident)->labelSTR("Masks Dir:");
  d->defaultWidth(40);
  return d;
}

// A tree the mask adjustment manager offers (nil without the manager or the tree).
rt::Object* manager_tree(rt::Object* mgr, rt::Sel op) {
  return mgr && mgr->respondsTo(op) ? mgr->perform(op).obj() : nullptr;
}

}  // namespace

PhMultiTstDC* PhMultiTstDC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral, rt::Object*,
                                 rt::Object* height) {
  // 1
  auto* ds = static_cast<PhMultiTstDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  // A null answer means that the base made no cell. Past this point a missing MaskEditor class is
  // tolerated: maskEditor_ stays null and its users test for that.
  if (!ds) return ds;
  ds->identSTR("D_MULTI_TST_MAT");
  // 2: the map hears its editor; the editor is driven directly, not told of the map's changes.
  if (const rt::Class* e = rt::class_named("MaskEditor"))
    ds->maskEditor_ = e->perform(rt::sel<"newFrom:">, ds).obj();
  if (ds->maskEditor_) {
    ds->rt::Object::removeDependent(ds->maskEditor_);
    ds->maskEditor_->addDependent(ds);
  }
  // 3
  ds->maskAdjustMgr_ = MaskAdjustMgr::masterModelClient(MaskAdjustMgr::staticClass(), model, ds, lateral, height,
                                                        nullptr, 0);
  // 4
  rt::Object* area = model_converter(model, rt::sel<"areaUnitsConverter">);
  // The nodes are created after the editor and the manager because PhMultiTstNode::make reads both
  // from its client, this map, and keeps the pointers. Created earlier, the nodes would hold null
  // for both.
  ds->nodes_ = rt::make<rt::OrdCltn>();
  // Ids start at 1 and are added in ascending order, so id n sits at index n - 1. The lookup in
  // node() and the processing order both rest on this.
  for (int32_t id = 1; id <= multi_tst::kNodes; ++id)
    ds->nodes_->add(PhMultiTstNode::make(nullptr, model, height, lateral, area, ds, id));
  // Comes last because it collects the menus that the nodes built in their own make and the trees
  // that the adjustment manager offers.
  ds->buildCells(model);
  return ds;
}

// The nodes hand over their finished menus through addActuators, addParams, addAttribs, addResults
// and addPlots, which call back into this map. In each section the node menus go in before the
// shared groups, so moving a block changes the order in which cells are added.
void PhMultiTstDC::buildCells(rt::Object* model) {
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  // 5
  eachNode([](PhMultiTstNode* n) { n->addActuators(); });
  ActPC* masks = multi_button("B_MASKS", "Mask Data", this, rt::sel<"openMaskEditor">);
  if (!diag) masks->menuKey(0);
  addActuator(masks);
  if (rt::Object* t = manager_tree(maskAdjustMgr_, rt::sel<"getActuatorCellTree">))
    addActuator(static_cast<ParamCell*>(t));
  // Kept in a field because userCloseWindow later uses this button to find the window to close.
  closeWin_ = multi_button("B_CLOSE_WIN", "Close Window", this, rt::sel<"userCloseWindow">);
  addActuator(closeWin_);
  // 6
  eachNode([](PhMultiTstNode* n) { n->addParams(); });
  MnuPC* custom = ph_multi_tst_dc_group("P_CUSTOM", "Custom");
  addParam(custom);
  auto* createNew = rt::make<ParamCell>();
  createNew->identSTR("P_CREATE_NEW")->labelSTR("Create New");
  createNew->menuKey(2);
  custom->addChild(createNew);
  MnuPC* masksGroup = ph_multi_tst_dc_group("P_MASKS", "Masks");
  addParam(masksGroup);
  masksDir_ = ph_multi_tst_dc_masks_dir("P_MASKS_DIR", false);
  masksDir_->string(".\\");
  masksGroup->addChild(masksDir_);
  if (rt::Object* t = manager_tree(maskAdjustMgr_, rt::sel<"getParamCellTree">))
    masksGroup->addChild(static_cast<ParamCell*>(t));
  MnuPC* script = ph_multi_tst_dc_group("P_SCRIPT", "Script");
  addParam(script);
  autoRunScript_ = new_bool("P_AUTO_RUN_SCRIPT", "Auto Run Script:");
  autoRunScript_->state(0);
  script->addChild(autoRunScript_);
  scriptRecursion_ = SelPC::withEntries("P_AUTO_RUN_SCRIPT_RECURSION", "Script Recursion:",
                                        {{0, "Disallowed"}, {1, "Allowed"}});
  scriptRecursion_->dropDownMenu(0);
  scriptRecursion_->selectionKey(0);
  if (!diag) scriptRecursion_->menuKey(0);
  script->addChild(scriptRecursion_);
  scriptFile_ = static_cast<FNamePC*>(StrPC::newCapacity(FNamePC::staticClass(), 20));
  scriptFile_->identSTR("P_SCRIPT_FILE")->labelSTR("Script File:");
  scriptFile_->string(script_file_default());
  scriptFile_->defaultWidth(20);
  script->addChild(scriptFile_);
  // Listening starts after the starting values are set, so the set-up calls above cannot reach
  // updateBecause and mark the nodes stale. These same four cells are released again in terminate.
  for (ParamCell* c : {static_cast<ParamCell*>(autoRunScript_), static_cast<ParamCell*>(scriptRecursion_),
                       static_cast<ParamCell*>(scriptFile_), static_cast<ParamCell*>(masksDir_)})
    c->rt::Object::addDependent(this);
  // 7
  eachNode([](PhMultiTstNode* n) { n->addAttribs(); });
  MnuPC* masksAttr = ph_multi_tst_dc_group("A_MASKS", "Masks");
  masksAttr->menuKey(4);
  addAttrib(masksAttr);
  masksDirAttr_ = ph_multi_tst_dc_masks_dir("A_MASKS_DIR", true);
  masksAttr->addChild(masksDirAttr_);
  if (rt::Object* t = manager_tree(maskAdjustMgr_, rt::sel<"getAttribCellTree">))
    masksAttr->addChild(static_cast<ParamCell*>(t));
  // 8
  eachNode([](PhMultiTstNode* n) { n->addResults(); });
  eachNode([](PhMultiTstNode* n) { n->addPlots(); });
  // The tree arrives as a plain object, and addChild takes a DataCell, so the kind is tested
  // before the cast. A tree of another kind is left out.
  if (rt::Object* t = manager_tree(maskAdjustMgr_, rt::sel<"getResultCellTree">))
    if (t->isKindOf(DataCell::staticClass())) addChild(static_cast<DataCell*>(t));
  if (DataCell* customResults = make_cell("MnuDC", rt::sel<"masterModel:">, {model})) {
    customResults->identSTR("D_CUSTOM")->labelSTR("Custom")->menuKey(3);
    customResults->dataSource(this);
    addChild(customResults);
    if (DataCell* c = DataCell::masterModelNew(DataCell::staticClass(), model)) {
      c->identSTR("D_CREATE_NEW")->labelSTR("Create New")->menuKey(3);
      customResults->addChild(c);
    }
  }
  if (DataCell* stats = make_cell("ProcStatsDC", rt::sel<"masterModel:">, {model})) addChild(stats);
}

template <class F>
void PhMultiTstDC::eachNode(F f) const {
  // The list is null until make creates it and again after terminate, and in both states the loop
  // does nothing. Calls such as labelSTR or setAllDataInvalid may therefore come at those times.
  if (!nodes_) return;
  for (uint32_t i = 0; i < nodes_->size(); ++i) f(static_cast<PhMultiTstNode*>(nodes_->at(static_cast<int>(i))));
}

// Ids count from 1: node(1) is index 0, while 0, negative ids and ids beyond the list answer null.
PhMultiTstNode* PhMultiTstDC::node(int32_t id) const {
  return nodes_ && id >= 1 && id <= static_cast<int32_t>(nodes_->size())
             ? static_cast<PhMultiTstNode*>(nodes_->at(id - 1))
             : nullptr;
}

// Also retitles the editor when it is a StdLayer2: the label "Lens" gives "Lens Mask Editor". A
// null label counts as blank for the title.
DataCell* PhMultiTstDC::labelSTR(const char* text) {
  DataCell::labelSTR(text);
  // The title grows with the label: nothing is cut.
  if (maskEditor_ && maskEditor_->isKindOf(StdLayer2::staticClass()))
    static_cast<StdLayer2*>(maskEditor_)->assignSTR((std::string(text ? text : "") + " Mask Editor").c_str());
  return this;
}

PhMultiTstDC* PhMultiTstDC::maskEditor(rt::Object* editor) {
  // Without this test, setting the current editor again would free it below and then store the
  // dead pointer.
  if (editor == maskEditor_) return this;
  if (maskEditor_) {
    maskEditor_->removeDependent(this);
    maskEditor_->free();
  }
  maskEditor_ = editor;
  if (maskEditor_) maskEditor_->addDependent(this);
  // The nodes took their own pointer to the editor when they were made, so they must be given the
  // new one, null included, or they would go on using the freed editor.
  eachNode([editor](PhMultiTstNode* n) { n->maskEditor(editor); });
  return this;
}

const rt::Class* PhMultiTstDC::configClass() { return rt::class_named("MultiDataVwCfg"); }

PhMultiTstDC* PhMultiTstDC::openMaskEditor() {
  open_own_mask_editor(this, maskEditor_);
  return this;
}

PhMultiTstDC* PhMultiTstDC::closeMaskEditor() {
  // Only announces the close to the map's dependents; the editor object itself is neither hidden
  // nor freed here. updateBecause comes this way when the editor reports "close".
  changed(rt::sel<"closeMaskEditor">);
  return this;
}

PhMultiTstDC* PhMultiTstDC::userCloseWindow() {
  if (closeWin_) closeWindowOfButton(closeWin_);
  return this;
}

uint32_t PhMultiTstDC::worldCoordExtent() { return camera_extent(masterModel()); }

rt::Value PhMultiTstDC::forward(rt::Sel op) {
  rt::Object* m = masterModel();
  // An application that is absent or does not know the selector yields an empty value, so a caller
  // cannot tell this from an empty answer.
  return m && m->respondsTo(op) ? m->perform(op) : rt::Value();
}

// ---- processing and validity

DataCell* PhMultiTstDC::process() {
  // Failure travels as an owned text: null means that the step succeeded, and the first text stops
  // the later steps. The two early returns, for no source and for a source without valid data, are
  // not failures and leave the nodes' flags as they were.
  rt::Object* model = masterModel();
  // 1
  if (rt::OrdCltn* custom = customChildren())
    for (uint32_t i = 0; i < custom->size(); ++i)
      if (rt::Object* c = custom->at(static_cast<int>(i)); c->isKindOf(DataCell::staticClass()))
        static_cast<DataCell*>(c)->customReset();
  // 2
  rt::Object* source = dataSource();
  if (!source) return this;
  // The request comes before the validity question so that the source has a chance to produce its
  // data first.
  if (source->respondsTo(rt::sel<"requestData">)) source->perform(rt::sel<"requestData">);
  if (!source->respondsTo(rt::sel<"dataValid">) || !source->perform(rt::sel<"dataValid">).integer()) return this;
  // 3
  if (maskEditor_) {
    // The context is renewed even for a hidden editor, whereas new data goes to a visible one
    // only.
    if (maskEditor_->respondsTo(rt::sel<"newContext">)) maskEditor_->perform(rt::sel<"newContext">);
    if (maskEditor_->respondsTo(rt::sel<"visible">) && maskEditor_->perform(rt::sel<"visible">).integer() &&
        maskEditor_->respondsTo(rt::sel<"newData">))
      maskEditor_->perform(rt::sel<"newData">);
  }
  rt::Owned<rt::CharString> failure;
  // 4
  if (maskAdjustMgr_ && maskAdjustMgr_->respondsTo(rt::sel<"findTarget">))
    if (rt::Owned<rt::Object> t(maskAdjustMgr_->perform(rt::sel<"findTarget">).obj()); t) {
      // The manager's text already leads with " Error finding target for mask adjust. ".
      const char* text = t->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(t.get())->str() : "";
      // The text is copied because t frees the manager's string at the end of this block. Passing
      // it through "%s" keeps percent signs in the message from being read as formats. An answer
      // that is not a CharString still fails the pass, with no words.
      failure.reset(rt::CharString::sprintf("%s", text));
    }
  // 5-6
  if (!failure) {
    // Clearing the flags before the loop keeps nodes that are not reached from presenting results
    // of an earlier pass.
    setAllDataInvalid();
    // If node 3 answers a text, the nodes after it are not run, and the results of nodes 1 and 2
    // are invalidated further down as well.
    for (uint32_t i = 0; nodes_ && i < nodes_->size() && !failure; ++i)
      failure.reset(static_cast<PhMultiTstNode*>(nodes_->at(static_cast<int>(i)))->process());
  }
  // The script runs after the nodes have succeeded, and its failure voids their results just as a
  // node's failure would.
  if (!failure) failure.reset(autoRunScript());
  if (!failure) return this;
  // 7: no node keeps data from a failed pass.
  setAllDataInvalid();
  if (model) {
    model->perform(rt::sel<"errorNum:">, -1);
    model->perform(rt::sel<"errorMessageSTR:">, failure->str());
  }
  // refreshAll returns early while this flag is set, so a failed pass is not repeated by the next
  // refresh.
  userAbortFlag = 1;
  return this;
}

DataCell* PhMultiTstDC::reset(int32_t flags) {
  DataSet::reset(flags);
  eachNode([](PhMultiTstNode* n) { n->reset(); });
  // Needed besides the node resets, because a node's reset reaches its managers and leaves its
  // valid flags alone.
  setAllDataInvalid();
  return this;
}

DataCell* PhMultiTstDC::clear() {
  DataSet::clear();
  eachNode([](PhMultiTstNode* n) { n->clear(); });
  return this;
}

DataCell* PhMultiTstDC::refreshAll() {
  // 1-4
  if (!masterModel()) masterModelNilInMethod(rt::sel<"refreshAll">);
  // Inactive cells, a non-zero update mode and a pending abort end the refresh before the abort
  // check and the dataNeeded question are reached.
  if (!active() || updateMode() != 0 || userAbortFlag) return this;
  if (abortCheckFails()) return this;
  if (!dataNeeded()) return this;
  // 5
  if (!isAnyDataInValid() && !anyDataStale()) {
    childrenRefreshAll();
    return this;
  }
  // 6-11
  const int32_t heldValid = isAnyDataInValid();
  // heldValid had to be read before this point, since process clears the nodes' flags.
  resetAttributes();
  process();
  if (anyDataValid()) setTimeStamp(u_time_sec());
  // Data that has just been lost is news too: with heldValid 1 and a failed pass, anyDataValid
  // answers 0, yet the dependents are told and can drop what they show.
  if (anyDataValid() || heldValid) changed();
  childrenUpdateAll();
  return this;
}

PhMultiTstDC* PhMultiTstDC::setAllDataInvalid() {
  eachNode([](PhMultiTstNode* n) { n->dataValid(0); });
  return this;
}

PhMultiTstDC* PhMultiTstDC::setAllDataStale() { return static_cast<PhMultiTstDC*>(dataStale(1)); }

DataCell* PhMultiTstDC::dataStale(int32_t flag) {
  eachNode([flag](PhMultiTstNode* n) { n->dataStale(flag); });
  return this;
}

int32_t PhMultiTstDC::anyDataStale() const {
  for (uint32_t i = 0; nodes_ && i < nodes_->size(); ++i)
    if (static_cast<PhMultiTstNode*>(nodes_->at(static_cast<int>(i)))->dataStale()) return 1;
  return 0;
}

int32_t PhMultiTstDC::anyDataValid() const {
  for (uint32_t i = 0; nodes_ && i < nodes_->size(); ++i)
    if (static_cast<PhMultiTstNode*>(nodes_->at(static_cast<int>(i)))->dataValid()) return 1;
  return 0;
}

rt::CharString* PhMultiTstDC::autoRunScript() {
  rt::CharString* f = run_auto_script(this, autoRunScript_, scriptRecursion_, scriptFile_, &scriptRunning_);
  if (!f) return nullptr;
  // The joined text is a new string, so f can be freed next. The caller owns the answer, and null
  // means that there was no error.
  rt::CharString* answer = rt::CharString::sprintf("%s%s", kSetName, f->str());
  f->free();
  return answer;
}

rt::CharString* PhMultiTstDC::loadTestRefMasksMaskDir(rt::Object* file, rt::Object* dir) {
  // Arguments that are null or not a CharString become a null name for load_masks_file.
  auto text = [](rt::Object* o) {
    return o && o->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(o)->str() : nullptr;
  };
  return load_masks_file(maskEditor_, text(file), text(dir));
}

void PhMultiTstDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  if (!sender) return;
  if (sender == maskEditor_) {
    if (aspect == rt::Sel(rt::sel<"close">)) closeMaskEditor();
    // Other news from the editor stops here, so a "changed" from it does not make the nodes stale.
    return;
  }
  // The four built-in cells are compared first, and the custom controls are searched only when
  // none of them sent the message.
  bool own = sender == autoRunScript_ || sender == scriptRecursion_ || sender == masksDir_ || sender == scriptFile_;
  if (rt::OrdCltn* controls = customControls(); controls && !own)
    for (uint32_t i = 0; i < controls->size() && !own; ++i) own = controls->at(static_cast<int>(i)) == sender;
  // Marks and announces, but does not compute. The flags are set before the announcement so that a
  // listener asking anyDataStale at once gets 1.
  if (own && aspect == rt::Sel(rt::sel<"changed">)) {
    setAllDataStale();
    changed(rt::sel<"dataStale:">);
  }
}

PhMultiTstDC* PhMultiTstDC::addCustomControl(ParamCell* control) {
  add_heard_custom_control(this, control);
  return this;
}

PhMultiTstDC* PhMultiTstDC::freeCustomControls() {
  free_heard_custom_controls(this);
  return this;
}

// Listening ends first, so that cells and editor cannot call back into a half-dismantled map. The
// base comes last because the steps before it still use the map's cells and lists.
void PhMultiTstDC::terminate() {
  // 1
  for (rt::Object* c : {static_cast<rt::Object*>(masksDir_), static_cast<rt::Object*>(autoRunScript_),
                        static_cast<rt::Object*>(scriptRecursion_), static_cast<rt::Object*>(scriptFile_), maskEditor_})
    if (c) c->removeDependent(this);
  // 2: a shown editor leaves the screen before it goes.
  if (maskEditor_) {
    if (maskEditor_->isKindOf(Layer::staticClass()))
      if (auto* shown = static_cast<Layer*>(maskEditor_); shown->backLayer()) {
        shown->erase();
        shown->removeFromBackLayer();
      }
    maskEditor_->free();
    maskEditor_ = nullptr;
  }
  // 3-5
  if (maskAdjustMgr_) maskAdjustMgr_->free();
  maskAdjustMgr_ = nullptr;
  freeCustomControls();
  if (nodes_) {
    // The map owns its nodes, so the contents are freed before the list. Their terminate stops
    // listening to parameter cells that were handed to this map, which is why they go ahead of the
    // base.
    nodes_->freeContents();
    nodes_->free();
    nodes_ = nullptr;
  }
  // 6
  DataSet::terminate();
}
