// The radius scale application: its "Radius Scale" settings and attributes, the auto-null choices
// per position, the data cells its surface map needs and their menu, the slide-sequence question,
// and the attributes recorded from each acquisition. The two-position acquisition itself is the
// application's phase acquisition.
#include "applications/interferometer/radius_scale_app.h"

#include <string>
#include <utility>

#include "app/app_cell_values.h"
#include "app/file_manager/file_manager.h"
#include "applications/interferometer/procedure_apps.h"
#include "cells/cell_makers.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/base_layer.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// Builds the cells that steer the acquisition and shows its results afterwards. The parameter
// cells (P_) are made first and looked up by ident during a measurement; the acquisition leaves
// its figures in members, and setAppSpecificAttrCells() copies those into the read-only attribute
// cells (A_). The idents tie the two sides together, so renaming one here breaks its lookup
// without a compile error. Data comes only from measuring: loading and generating are refused with
// a message.
TS_LEAST_APP_CLASS(RadSlApp, OrvaneApp, TS_FACTORY("new", newRadiusScale),
                   TS_OP("catseyeLateralRadius", catseyeLateralRadius),
                   TS_OP("catseyeSizeInfoPtr", catseyeSizeInfoPtr), TS_OP("catseyeSphSurfInfoPtr", catseyeSphSurfInfoPtr),
                   TS_OP("slideDistance", slideDistance), TS_OP("TS_fnumber", TS_fnumber),
                   TS_OP("partDiameter", partDiameter), TS_OP("dmiPosition", dmiPosition),
                   TS_OP("getSlideSequenceDialog", getSlideSequenceDialog),
                   TS_OP("setAppSpecificAttrCells", setAppSpecificAttrCells),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu));

namespace {

constexpr int32_t kScriptFileType = 12, kScaleCannotLoad = 56, kScaleCannotGenerate = 54, kSlideSequenceQuestion = 121;

// An f-number is a ratio, so the cell is made without a units converter. The parameter and the
// attribute share this maker and show the same precision.
NumPC* f_number_cell(const char* ident, const char* label) {
  NumPC* n = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), 0, nullptr);
  n->labelSTR(label)->identSTR(ident);
  n->defaultWidth(7)->defaultPrec(3);
  return n;
}

// The selection is set by an entry's key and not by its place in the list. dropDown false turns
// the drop-down off; true leaves the cell's default.
SelPC* choice(const char* ident, const char* label, SelPC::Entries entries, int32_t selected, bool dropDown) {
  SelPC* s = SelPC::withEntries(ident, label, entries);
  s->selectionKey(selected);
  if (!dropDown) s->dropDownMenu(0);
  return s;
}

BoolPC* flag(const char* ident, const char* label, int32_t state) {
  auto* b = rt::make<BoolPC>();
  b->labelSTR(label)->identSTR(ident);
  b->state(state);
  return b;
}

// Gives null both for a missing path and for a cell that is not a menu group, so callers can test
// one result before adding to it.
MnuPC* group_at(App* app, const char* path) {
  rt::Object* g = app->lookupCell(path);
  return g && g->isKindOf(MnuPC::staticClass()) ? static_cast<MnuPC*>(g) : nullptr;
}

// The cells inserted into a group right after one of its members (appended when it has none).
void insert_after(MnuPC* group, const char* afterPath, App* app, std::initializer_list<ParamCell*> cells) {
  if (!group) return;
  rt::Object* anchor = app->lookupCell(afterPath);
  // Each cell is appended and then moved behind the anchor, and becomes the anchor for the next,
  // which keeps the given order. Adding A and B after M in [M, X] gives [M, A, X] and then [M, A,
  // B, X]. With no anchor found, the first is appended and the second follows it.
  for (ParamCell* c : cells) {
    group->addChild(c);
    rt::OrdCltn* kids = group->children();
    if (anchor && kids && kids->contains(anchor)) {
      kids->remove(c);
      kids->insertAfter(c, anchor);
    }
    anchor = c;
  }
}

// The group placed in the list before the member of that ident (appended when there is none).
void insert_before(App* app, rt::OrdCltn* list, ParamCell* group, const char* beforePath, bool parameter) {
  // The group is registered first and only then reordered, so it stays in the list at the end when
  // the early return is taken.
  if (parameter) app->addParam(group);
  else app->addAttrib(group);
  rt::Object* before = app->lookupCell(beforePath);
  if (!list || !before || !list->contains(before)) return;
  list->remove(group);
  // The offset is taken after the removal, so it fits the shortened list: [M, N, G] becomes [M,
  // N], M is at 0, and the result is [G, M, N].
  list->atInsert(list->offsetOf(before), group);
}

using Entry = std::pair<int32_t, const char*>;
// The acquisition compares these keys as plain numbers, and parameter and attribute cells share
// the tables. A changed key would change which positions are measured.
constexpr Entry kSetups[] = {{0, "Catseye Only"}, {1, "Confocal Only"}, {2, "Radius (Catseye+Confocal)"}};
constexpr Entry kSequences[] = {{0, "Catseye->Confocal"}, {1, "Confocal->Catseye"}};

}  // namespace

App* RadSlApp::newRadiusScale(const rt::Class* cls) {
  // A subclass passes its own class and gets an instance of itself; null falls back to this class.
  App* app = OrvaneApp::newRqi(cls ? cls : staticClass());
  if (app) app->labelSTR("Radius Scale Application");
  return app;
}

// ---- cells

App* RadSlApp::createParameters() {
  // The base cells must exist first, because the groups below are placed relative to the
  // miscellaneous and auto-null groups found by path.
  OrvaneApp::createParameters();
  if (MnuPC* misc = group_at(this, "APP/P_MISC"))
    misc->addChild(choice("P_SETUP_TYPE", "Setup Type:", {kSetups[0], kSetups[1], kSetups[2]}, 2, true));
  MnuPC* scale = procedure::group("Radius Scale", "P_RAD_SCALE");
  scale->addChild(choice("P_SLIDE_SEQUENCE", "Slide Sequence:", {kSequences[0], kSequences[1]}, 0, false));
  scale->addChild(choice("P_SLIDE_MOTION", "Slide Motion:", {{1, "Manual"}, {2, "Auto"}, {3, "Semi-Auto"}}, 1, false));
  // Index 0 is the cat's eye and 1 confocal, the order the acquisition relies on when it reads
  // targets and stores positions.
  static constexpr const char* kPositions[][2] = {{"P_CATSEYE_POS", "Catseye Pos:"}, {"P_CONFOCAL_POS", "Confocal Pos:"}};
  for (int k = 0; k < 2; ++k) {
    NumPC* p = positionPC_[k] = procedure::metres_cell(this, kPositions[k][0], kPositions[k][1]);
    // A position filed in from saved settings counts as invalid. The acquisition drives only to
    // valid positions, so it asks for the sequence instead of moving to a place from an earlier
    // setup.
    p->dataInvalidWhenFiledIn(1);
    p->hugeAllowed(1);
    p->defaultPrec(4);
    scale->addChild(p);
  }
  scale->addChild(choice("P_CONFOCAL_RING_SPOT", "Confocal Ring/Spot:", {{0, "Ring"}, {1, "Spot"}}, 0, false));
  NumPC* f = f_number_cell("P_TS_F_NUMBER", "TS f-number:");
  f->minNumber(0);
  // 0 marks an f-number not yet entered, and the acquisition refuses to start with it.
  f->number(0);
  scale->addChild(f);
  nomRadCurvPC_ = procedure::metres_cell(this, "P_NOM_RAD_CURV", "Nominal Radius of Curv:");
  nomRadCurvPC_->number(0);
  // Makes updateBecause() hear of a changed radius; terminate() takes the registration back.
  nomRadCurvPC_->addDependent(this);
  scale->addChild(nomRadCurvPC_);
  NumPC* diameter = procedure::metres_cell(this, "P_PART_DIAMETER", "Part Diameter:");
  diameter->number(0.1);
  // The lower limit keeps the diameter above 0, which the acquisition requires since it caps the
  // beam width with it.
  diameter->minNumber(1e-05);
  scale->addChild(diameter);
  scale->addChild(flag("P_RUN_SCRIPT_AT_CONFOCAL", "Run Script At Confocal:", 0));
  scale->addChild(flag("P_RUN_SCRIPT_AT_CATSEYE", "Run Script At Catseye:", 0));
  static constexpr const char* kScripts[][2] = {{"P_CONFOCAL_SCRIPT_FILE", "Confocal Script File:"},
                                                {"P_CATSEYE_SCRIPT_FILE", "Catseye Script File:"}};
  // Here index 0 is confocal and 1 the cat's eye, the reverse of positionPC_; the acquisition
  // picks the script file by the same order.
  for (int k = 0; k < 2; ++k) {
    StrPC* file = FNamePC::newCapacity(FNamePC::staticClass(), 20);
    file->labelSTR(kScripts[k][1])->identSTR(kScripts[k][0]);
    // There may be no default name, in which case the cell keeps its own initial text.
    if (const char* dflt = FileManager::defaultName(kScriptFileType)) file->string(dflt);
    file->defaultWidth(20);
    file->addDependent(this);
    scriptFilePC_[k] = file;
    scale->addChild(file);
  }
  insert_before(this, parameters(), scale, "APP/P_MISC", true);
  // Both flags start on, so turning on the general auto null runs it at both positions until the
  // user excludes one.
  insert_after(group_at(this, "APP/P_AUTO_NULL"), "APP/P_AUTO_NULL/P_AUTO_NULL_MODE", this,
               {flag("P_AUTO_NULL_AT_CONFOCAL", "Auto Null At Confocal:", 1),
                flag("P_AUTO_NULL_AT_CATSEYE", "Auto Null At Catseye:", 1)});
  return this;
}

App* RadSlApp::createAttributes() {
  OrvaneApp::createAttributes();
  // Makes an attribute read-only and returns it, so a cell can be built, locked and added in one
  // expression.
  auto shown = [](ParamCell* c) {
    c->readOnly(1);
    return c;
  };
  if (MnuPC* misc = group_at(this, "APP/A_MISC"))
    misc->addChild(shown(choice("A_SETUP_TYPE", "Setup Type:", {kSetups[0], kSetups[1], kSetups[2]}, 2, true)));
  MnuPC* scale = procedure::group("Radius Scale", "A_RAD_SCALE");
  scale->addChild(shown(SelPC::withEntries("A_SLIDE_SEQUENCE", "Slide Sequence:", {kSequences[0], kSequences[1]})));
  // This list has one entry more than the parameter's: 0 is recorded when a single position was
  // measured and no slide took place.
  scale->addChild(
      shown(SelPC::withEntries("A_SLIDE_MOTION", "Slide Motion:", {{0, "None"}, {1, "Manual"}, {2, "Auto"}, {3, "Semi-Auto"}})));
  scale->addChild(shown(f_number_cell("A_TS_F_NUMBER", "TS f-Number:")));
  NumPC* radius = procedure::metres_cell(this, "A_NOM_RAD_CURV", "Nominal Radius of Curv:");
  radius->defaultPrec(4);
  scale->addChild(shown(radius));
  NumPC* diameter = procedure::metres_cell(this, "A_PART_DIAMETER", "Part Diameter:");
  diameter->defaultPrec(4);
  scale->addChild(shown(diameter));
  insert_before(this, attributes(), scale, "APP/A_MISC", false);
  auto* confocal = rt::make<BoolPC>();
  confocal->labelSTR("Auto Null At Confocal:")->identSTR("A_AUTO_NULL_AT_CONFOCAL");
  auto* catseye = rt::make<BoolPC>();
  catseye->labelSTR("Auto Null At Catseye:")->identSTR("A_AUTO_NULL_AT_CATSEYE");
  insert_after(group_at(this, "APP/A_AUTO_NULL"), "APP/A_AUTO_NULL/A_AUTO_NULL_OP", this, {shown(confocal), shown(catseye)});
  return this;
}

// The intensity map and its profile, the surface map and its profile, and the DMI drift test: the
// surface map is the application's only phase map.
App* RadSlApp::createChildren() {
  // A profile takes its data from its map, so it is made only when the map exists.
  if ((intensityMap_ = procedure::intensity_map(this)))
    intensityProfile_ = procedure::attach(
        this,
        make_cell("IySlcDC", rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">,
                  {this, units().lateralUnitsConverter(), rt::Value()}),
        intensityMap_, "Intensity Profile");
  if ((surfaceMapDC_ = procedure::attach(
           this, make_cell("RadSlMatDC", rt::sel<"masterModel:heightUnitsConverter:">, {this, units().heightUnitsConverter()}),
           this, "Surface Map"))) {
    // The map is told to fetch its data through cnmatPtr before the profile is attached to it.
    surfaceMapDC_->dataSelector(rt::sel<"cnmatPtr">);
    surfaceProfileDC_ = procedure::attach(
        this,
        make_cell("PhSlcDC", rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">,
                  {this, units().lateralUnitsConverter(), units().lateralSpatFreqUnitsConverter(), units().heightUnitsConverter()}),
        surfaceMapDC_, "Surface Profile");
  }
  // The acquisition also asks this cell for its dmiMode, when it answers to that, before it reads
  // the DMI.
  dmiTest_ = procedure::attach(this,
                               make_cell("DmiTestDC", rt::sel<"masterModel:dmiCtrl:linearUnitsConverter:">,
                                         {this, dmiCtrl(), units().linearUnitsConverter()}),
                               this);
  return this;
}

rt::OrdCltn* RadSlApp::dataSetMenu(rt::Sel op, rt::Object* receiver) {
  return procedure::grouped_data_set_menu(op, receiver,
                                          {{"Intensity", {{"Map", intensityMap_}, {"Profile", intensityProfile_}}},
                                           {"Surface", {{"Map", surfaceMapDC_}, {"Profile", surfaceProfileDC_}}},
                                           {"DMI Test", {{nullptr, dmiTest_}}}});
}

// ---- operations

DataSet* RadSlApp::loadData() {
  errorNum(kScaleCannotLoad);
  return this;
}

// The returned text is the error itself, so a caller gets the reason for the refusal as the
// result.
rt::CharString* RadSlApp::loadDataFrom(const char*) { return rt::make<rt::CharString>(messageText(kScaleCannotLoad)); }

App2* RadSlApp::generate() {
  errorNum(kScaleCannotGenerate);
  // The abort flag is raised as well, so a running sequence that checks it stops instead of going
  // on without new data.
  userAbortFlag = 1;
  return this;
}

// Sequence, motion, f-number, radius and diameter come from the members set by the acquisition, so
// editing a parameter afterwards does not alter what is recorded. The two auto-null flags are read
// from their parameter cells at the time of the call.
App* RadSlApp::setAppSpecificAttrCells() {
  app_cells::setKey(this, "A_SLIDE_SEQUENCE", slideSequence_);
  app_cells::setKey(this, "A_SLIDE_MOTION", slideMotion_);
  app_cells::setKey(this, "A_SETUP_TYPE", setupType());
  auto number = [this](const char* ident, double v) {
    // An ident without a number cell is skipped, so a missing attribute does not stop the others
    // from being filled.
    if (auto* n = dynamic_cast<NumPC*>(valueCellWithIdent(ident))) n->number(v);
  };
  number("A_TS_F_NUMBER", tsFNumber_);
  number("A_NOM_RAD_CURV", nomRadCurv_);
  number("A_PART_DIAMETER", partDiameter_);
  // One stem serves both idents: AUTO_NULL_AT_CONFOCAL gives the A_ cell to write and the P_ cell
  // to read.
  for (const char* ident : {"AUTO_NULL_AT_CONFOCAL", "AUTO_NULL_AT_CATSEYE"})
    if (auto* a = dynamic_cast<BoolPC*>(valueCellWithIdent((std::string("A_") + ident).c_str())))
      a->state(app_cells::stateOf(this, (std::string("P_") + ident).c_str()) ? 1 : 0);
  return this;
}

// A new nominal radius forgets both stored slide positions.
void RadSlApp::updateBecause(rt::Object* sender, rt::Sel aspect) {
  OrvaneApp::updateBecause(sender, aspect);
  // Without the null test, a null sender would match the radius cell before that cell is created.
  // The stored positions belong to the old radius, and driving to them after the change would put
  // the part in the wrong place.
  if (sender && sender == nomRadCurvPC_ && aspect == rt::sel<"changed">)
    for (NumPC* p : positionPC_)
      if (p) p->reset();
}

void RadSlApp::terminate() {
  // The cell must stop notifying this object before the base class tears it down. The pointer is
  // null if the parameters were never created.
  if (nomRadCurvPC_) nomRadCurvPC_->removeDependent(this);
  OrvaneApp::terminate();
}

// The slide-sequence question laid out and centred, not yet shown: its two buttons relabelled
// with the sequences and widened to twice their width plus 5, so the long labels fit.
Dialog* RadSlApp::slideSequenceDialog() {
  auto* d = static_cast<Dialog*>(MsgBox::newWarningMessageSTR(Dialog::staticClass(), messageText(kSlideSequenceQuestion)));
  if (!d) return nullptr;
  d->addNoButton();
  d->yesSTR(" Catseye->Confocal ");
  d->noSTR(" Confocal->Catseye ");
  for (DialogButton* b : {d->yesButton(), d->noButton()})
    if (b) b->width(int16_t(b->width() * 2 + 5));
  // The layout comes after the new labels and widths, and the centring after the layout, since
  // each step uses the sizes left by the one before.
  d->format();
  d->outsideCenter(desktopCenter());
  return d;
}

// Which way the slide goes first: 0 from the cat's eye, 1 from the confocal position; -1 (and the
// user-abort flag) when the box was escaped.
int32_t RadSlApp::getSlideSequenceDialog() {
  // Cleared first, so that an abort from an earlier step is not taken for an escape from this
  // question.
  userAbortFlag = 0;
  Dialog* d = slideSequenceDialog();
  if (!d) return -1;
  d->show();
  // Events queued before the box appeared are dropped, so a stray click or key does not answer it.
  EventQ::flush();
  DialogButton* answer = d->forceResponse();
  // Anything but the yes button counts as 1 at first, including no button at all; the escape test
  // below then replaces that with -1.
  int32_t chosen = answer && answer == d->yesButton() ? 0 : 1;
  if (Dialog::wasEscaped()) {
    userAbortFlag = 1;
    chosen = -1;
  }
  // The box is deleted only after the answer was compared, because the yes button is reached
  // through it.
  d->deleteLayer();
  return chosen;
}
