/*
 * Builds the setting, result, attribute and button cells of a mask adjuster and moves the mask
 * figures onto a found target. adjustMask and findTarget both reset, read the method setting and
 * run one finder, which leaves its target in foundX_ and foundY_; adjustMask alone then moves the
 * figures. calcResultCenterCoords restates the target in the chosen coordinate system for the
 * result cells. Settings are read from params_ and the ones used are written to attribs_ at the
 * same index, so both arrays depend on one enum order. Changes to a setting come back through
 * updateBecause, which either recalculates the centre or tells the client its data is stale.
 */
#include "cells/testref/mask_adjust_mgr.h"

#include <cfloat>
#include <cmath>

#include "core/camera_params.h"
#include "masks/figure.h"
#include "masks/point_f.h"
#include "masks/quad_f.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "units/no_value.h"
#include "units/unit_table.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"


// The "Adjust Now" button and other callers work by selector, so a name listed here has to match
// the one they use. A trailing colon marks an operation that takes an argument.
TS_CLASS(MaskAdjustMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         ::rt::class_op<"masterModel:clientDataCell:lateralUnCvtr:heightUnCvtr:menuLabelSTR:optionBits:",
                        &MaskAdjustMgr::masterModelClient>(),
         TS_OP("createActuatorCells", createActuatorCells), TS_OP("createParamCells", createParamCells),
         TS_OP("createResultCells", createResultCells), TS_OP("createAttribCells", createAttribCells),
         TS_OP("getActuatorCellTree", getActuatorCellTree), TS_OP("getParamCellTree", getParamCellTree),
         TS_OP("getResultCellTree", getResultCellTree), TS_OP("getAttribCellTree", getAttribCellTree),
         TS_OP("adjustMethod", adjustMethod), TS_OP("bitmapDataType", bitmapDataType),
         TS_OP("bitmapTopPercent", bitmapTopPercent), TS_OP("bitmapBottomPercent", bitmapBottomPercent),
         TS_OP("foundTargetCoordX", foundTargetCoordX), TS_OP("foundTargetCoordY", foundTargetCoordY),
         TS_OP("userAdjustMask", userAdjustMask), TS_OP("adjustMask:", adjustMask), TS_OP("findTarget", findTarget),
         TS_OP("moveMaskFiguresToTarget:", moveMaskFiguresToTarget),
         TS_OP("testMaskFiguresInBounds:", testMaskFiguresInBounds),
         TS_OP("calcResultCenterCoords", calcResultCenterCoords),
         TS_OP("findTargetUsingSherlock", findTargetUsingSherlock),
         TS_OP("findTargetUsingFiducial", findTargetUsingFiducial),
         TS_OP("findTargetByPeakRegion", findTargetByPeakRegion),
         TS_OP("findTargetUsingVisionPro", findTargetUsingVisionPro), TS_OP("reset", reset));

namespace {

constexpr int32_t kMenuResults = 3;
constexpr int32_t kMenuAttributes = 4;

// Indexed by mask_adjust::Cell, as is kLabels, so a new cell needs its entry at the same position
// in the enum and both tables. A missing entry would be a null pointer, which ident cannot append
// to a string.
const char* const kIdents[mask_adjust::kCellCount] = {
    "ADJUST_METHOD",      "INVESTIGATION_FILE",        "BITMAP_FILE",
    "BITMAP_DATA_TYPE",   "BITMAP_DATA_HEIGHT_TOP_PCT", "BITMAP_DATA_HEIGHT_BOTTOM_PCT",
    "PEAK_REGION_LO_CLIP", "PEAK_REGION_SEARCH_WIN_WIDTH", "PEAK_REGION_SEARCH_WIN_HEIGHT",
    "RESULT_COORD_SYS_ORIGIN", "INSPECTION_FILE",      "DATA_SOURCE",
    "DATA_TOP_PCT",       "DATA_BOTTOM_PCT"};
const char* const kLabels[mask_adjust::kCellCount] = {"Mask Adjust Method:",
                                         "Mask Adjust Investigation File:",
                                         "Mask Adjust Bitmap File:",
                                         "Mask Adjust Bitmap Data Type:",
                                         "Mask Adjust Bitmap Data Height Top Pct:",
                                         "Mask Adjust Bitmap Data Height Bottom Pct:",
                                         "Mask Adjust Peak Region Low Clip:",
                                         "Mask Adjust Peak Region Search Window Width:",
                                         "Mask Adjust Peak Region Search Window Height:",
                                         "Mask Adjust Result Coord Sys Origin:",
                                         "Inspection File:",
                                         "Data Source:",
                                         "Data Top Pct:",
                                         "Data Bottom Pct:"};

// The attribute of the method is the one whose name differs.
std::string ident(bool attribute, const char* name) {
  // For example, "BITMAP_FILE" becomes "P_BITMAP_FILE" or "A_BITMAP_FILE", while "ADJUST_METHOD"
  // becomes "P_ADJUST_METHOD" or "A_ADJUSTMENT_METHOD". The std::string makes this a comparison of
  // text, not of pointers.
  if (attribute && std::string(name) == "ADJUST_METHOD") return "A_ADJUSTMENT_METHOD";
  return std::string(attribute ? "A_" : "P_") + name;
}

// A negative key leaves the group's menu key as it was made; the setting groups rely on this.
MnuPC* group(const std::string& id, const char* label, int32_t key = -1) {
  auto* g = rt::make<MnuPC>();
  g->identSTR(id.c_str())->labelSTR(label);
  if (key >= 0) g->menuKey(key);
  return g;
}

// The text goes through "%s" so that a percent sign in it is not read as a format.
rt::Object* mask_adjust_mgr_message(const char* text) { return rt::CharString::sprintf("%s", text); }

// Takes over m: its text is copied below the heading and m is then freed, so the caller may use
// only the returned string. m must be a CharString and not null.
rt::Object* wrapped(const char* head, rt::Object* m) {
  rt::Object* w = rt::CharString::sprintf("%s\n%s", head, static_cast<rt::CharString*>(m)->str());
  m->free();
  return w;
}

PointF* point_of(rt::Value v) { return v.as<PointF>(); }

}  // namespace

MaskAdjustMgr* MaskAdjustMgr::masterModelClient(const rt::Class* cls, rt::Object* model, rt::Object* client,
                                                rt::Object* lateralUnCvtr, rt::Object* heightUnCvtr,
                                                const char* label, uint32_t optionBits) {
  // A null class falls back to this one, and a class given by the caller has to create a
  // MaskAdjustMgr or a subclass, because the cast is unchecked.
  auto* m = static_cast<MaskAdjustMgr*>((cls ? cls : staticClass())->create());
  if (!m) return nullptr;
  m->foundX_ = m->foundY_ = m->resultX_ = m->resultY_ = m->score_ = kNoValue;
  m->model_ = model;
  m->client_ = client;
  m->lateral_ = lateralUnCvtr;
  m->height_ = heightUnCvtr;
  m->menuLabel_ = label ? label : "Mask Adjust";
  m->optionBits_ = optionBits;
  // The cells come last because building them reads the model, the converters and the menu label
  // set above. The settings also have to exist before anything asks for the method.
  m->createActuatorCells()->createParamCells()->createResultCells()->createAttribCells();
  return m;
}

// ---- the trees

MaskAdjustMgr* MaskAdjustMgr::createActuatorCells() {
  actuatorTree_ = group("B_MASK_ADJUST", menuLabel_.c_str());
  auto* now = rt::make<ActPC>();
  now->labelSTR("Adjust Now")->identSTR("B_ADJUST_NOW");
  // The button has the manager itself as its client, so pressing it runs userAdjustMask here.
  now->client(this)->actionSelector(rt::sel<"userAdjustMask">);
  actuatorTree_->addChild(now);
  // The flag stays 1 until the matching get operation clears it; terminate frees the tree only
  // while it is 1.
  actuatorOwned_ = 1;
  return this;
}

// The settings and the settings used share their cells' kinds, labels and ranges; attributes are
// read-only records that start without value.
void MaskAdjustMgr::makeSettingCells(bool attribute) {
    // The lambdas below all store into this one array, so the same sequence of calls fills either
    // the settings or the attributes.
    ParamCell** cells = attribute ? attribs_ : params_;
    auto sel = [&](mask_adjust::Cell c, SelPC::Entries e) {
      SelPC* s = SelPC::withEntries(ident(attribute, kIdents[c]).c_str(), kLabels[c], e);
      cells[c] = s;
      return s;
    };
    auto name = [&](mask_adjust::Cell c, const char* initial) {
      // The string factory is given the file name class, so the cast holds, and text() and
      // recordText() can treat the cell as a StrPC.
      auto* f = static_cast<FNamePC*>(StrPC::newCapacity(FNamePC::staticClass(), 20));
      f->identSTR(ident(attribute, kIdents[c]).c_str())->labelSTR(kLabels[c]);
      f->defaultWidth(20);
      if (initial) f->string(initial);
      cells[c] = f;
    };
    auto num = [&](mask_adjust::Cell c, int32_t units, rt::Object* cvtr, int32_t width, int32_t prec) {
      // Zero units means a plain number without a converter, as the percentages use; otherwise the
      // cell gets the units and the lateral or height converter.
      NumPC* n = units ? NumPC::internalUnitsUnitsConverterNew(nullptr, units, cvtr) : rt::make<NumPC>();
      n->identSTR(ident(attribute, kIdents[c]).c_str())->labelSTR(kLabels[c]);
      n->defaultWidth(width)->defaultPrec(prec);
      cells[c] = n;
      return n;
    };
    auto pct = [&](mask_adjust::Cell c, bool ranged) {
      // Settings start at 1, while attribute cells get no number here, as they have nothing to
      // record yet.
      NumPC* n = num(c, 0, nullptr, 4, 0);
      if (ranged) n->minNumber(0)->maxNumber(100);
      if (!attribute) n->number(1);
    };
    // The settings do not offer Fiducial, but the attributes list it because
    // findTargetUsingFiducial records key 2. The other keys keep their enum values, so Peak Region
    // is 3 in both lists and a key can be recorded unchanged.
    SelPC* method = attribute ? sel(mask_adjust::kMethod, {{0, "None"}, {1, "Sherlock"}, {2, "Fiducial"}, {3, "Peak Region"},
                                              {4, "VisionPro"}})
                              : sel(mask_adjust::kMethod, {{0, "None"}, {1, "Sherlock"}, {3, "Peak Region"}, {4, "VisionPro"}});
    name(mask_adjust::kInvestigationFile, attribute ? nullptr : "Sherlock.inv");
    name(mask_adjust::kBitmapFile, attribute ? nullptr : "MaskAdjust.bmp");
    // One list serves the Sherlock bitmap type and the VisionPro data source, and its keys are the
    // values prepareVision tests against kScaledHeight and kHeightMask.
    SelPC::Entries kinds = {{0, "Intensity"}, {1, "Scaled Height"}, {2, "Height Mask"}};
    sel(mask_adjust::kBitmapDataType, kinds);
    pct(mask_adjust::kBitmapTopPct, !attribute);
    pct(mask_adjust::kBitmapBottomPct, !attribute);
    num(mask_adjust::kPeakLoClip, kUnitMeters, height_, 7, 1)->hugeAllowed(1)->number(kNoValue);
    NumPC* w = num(mask_adjust::kPeakWinWidth, kPixels, lateral_, 7, 1);
    NumPC* h = num(mask_adjust::kPeakWinHeight, kPixels, lateral_, 7, 1);
    name(mask_adjust::kInspectionFile, attribute ? nullptr : "VisionPro.vpp");
    sel(mask_adjust::kDataSource, kinds);
    pct(mask_adjust::kDataTopPct, true);
    pct(mask_adjust::kDataBottomPct, true);
    // The keys equal kLowerLeft, kUpperLeft and kCenter, which calcResultCenterCoords switches on.
    // Some labels differ between the two lists, so compare keys and not texts.
    SelPC* origin = attribute ? sel(mask_adjust::kOrigin, {{1, "Lower Left "}, {2, "Upper Left "}, {3, "Center"}})
                              : sel(mask_adjust::kOrigin, {{1, "Lower Left"}, {2, "Upper Left"}, {3, "Center"}});
    if (attribute) {
      origin->dropDownMenu(0);
      for (ParamCell* c : attribs_) c->readOnly(1);
      for (mask_adjust::Cell c : {mask_adjust::kMethod, mask_adjust::kInvestigationFile, mask_adjust::kBitmapFile, mask_adjust::kBitmapDataType, mask_adjust::kBitmapTopPct, mask_adjust::kBitmapBottomPct,
                     mask_adjust::kDataSource, mask_adjust::kOrigin})
        attribs_[c]->menuKey(kMenuAttributes);
    } else {
      // The starting values are set before the manager becomes a dependent below. A change notice
      // from the origin cell at this point would reach updateBecause while results_ is still
      // empty.
      method->selectionKey(0);
      static_cast<SelPC*>(params_[mask_adjust::kBitmapDataType])->selectionKey(0);
      static_cast<SelPC*>(params_[mask_adjust::kDataSource])->selectionKey(0);
      origin->selectionKey(3);
      w->number(0);
      h->number(0);
      // The manager listens to its settings to its end and holds a share of each, so the client
      // may free its trees before or after the manager.
      for (ParamCell* c : params_) c->rt::Object::addDependent(this), c->share();
    }
}

// The settings or the settings used in their groups: the method, Sherlock's, Peak Region's,
// VisionPro's, then the origin. The attribute groups of Sherlock and Peak Region carry key 4.
MnuPC* MaskAdjustMgr::settingsTree(bool attribute) {
  // The cells have to be made first, since the groups below take them from the array.
  makeSettingCells(attribute);
  ParamCell** cells = attribute ? attribs_ : params_;
  const int32_t key = attribute ? kMenuAttributes : -1;
  MnuPC* root = group(ident(attribute, "MASK_ADJUST"), menuLabel_.c_str(), key);
  MnuPC* sherlock = group(ident(attribute, "SHERLOCK"), "Sherlock", key);
  MnuPC* peak = group(ident(attribute, "PEAK_REGION"), "Peak Region", key);
  MnuPC* vpro = group(ident(attribute, "VISIONPRO"), "VisionPro");
  root->addChild(cells[mask_adjust::kMethod]);
  root->addChild(sherlock);
  root->addChild(peak);
  root->addChild(vpro);
  root->addChild(cells[mask_adjust::kOrigin]);
  // With the two cells added to the root, this list and the next two place each of the fourteen
  // cells exactly once. A new cell has to join one of them, or it appears in no tree and an
  // attribute cell would not be freed with its tree.
  for (mask_adjust::Cell c : {mask_adjust::kInvestigationFile, mask_adjust::kBitmapFile, mask_adjust::kBitmapDataType, mask_adjust::kBitmapTopPct, mask_adjust::kBitmapBottomPct})
    sherlock->addChild(cells[c]);
  for (mask_adjust::Cell c : {mask_adjust::kPeakLoClip, mask_adjust::kPeakWinWidth, mask_adjust::kPeakWinHeight}) peak->addChild(cells[c]);
  for (mask_adjust::Cell c : {mask_adjust::kInspectionFile, mask_adjust::kDataSource, mask_adjust::kDataTopPct, mask_adjust::kDataBottomPct}) vpro->addChild(cells[c]);
  return root;
}

MaskAdjustMgr* MaskAdjustMgr::createParamCells() {
  paramTree_ = settingsTree(false);
  paramOwned_ = 1;
  return this;
}

MaskAdjustMgr* MaskAdjustMgr::createResultCells() {
  resultTree_ = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model_));
  resultTree_->identSTR("D_MASK_ADJUST")->labelSTR(menuLabel_.c_str());
  resultTree_->menuKey(kMenuResults);
  // Each row ties a cell to the address of a manager member, so the order and the pointers
  // together decide what a result shows.
  struct Row {
    const char* ident;
    const char* label;
    int32_t units;
    rt::Object* cvtr;
    double* value;
  } const rows[] = {{"D_CENTER_X", "Mask Adjust Center X", kPixels, lateral_, &resultX_},
                    {"D_CENTER_Y", "Mask Adjust Center Y", kPixels, lateral_, &resultY_},
                    {"D_PATTERN_SCORE", "Mask Adjust Pattern Score", 0, nullptr, &score_}};
  int i = 0;
  for (const Row& r : rows) {
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model_, r.units, r.cvtr);
    n->identSTR(r.ident)->labelSTR(r.label);
    // The cell is given the address of a double in the manager, not a number. Code that changes
    // resultX_, resultY_ or score_ therefore only has to call updateAll to show the new value.
    n->dataType('d')->dataPtr(r.value);
    n->menuKey(kMenuResults);
    resultTree_->addChild(n);
    // The index follows the rows: 0 is X, 1 is Y and 2 is the score. updateBecause refreshes the
    // first two by index, so moving a row means changing it too.
    results_[i++] = n;
  }
  resultOwned_ = 1;
  return this;
}

MaskAdjustMgr* MaskAdjustMgr::createAttribCells() {
  attribTree_ = settingsTree(true);
  attribOwned_ = 1;
  return this;
}

MnuPC* MaskAdjustMgr::getActuatorCellTree() {
  // Only the ownership flag changes and the pointer is kept, so repeated calls give the same tree.
  // After the first call the caller has to free it.
  actuatorOwned_ = 0;
  return actuatorTree_;
}
MnuPC* MaskAdjustMgr::getParamCellTree() {
  paramOwned_ = 0;
  return paramTree_;
}
MnuDC* MaskAdjustMgr::getResultCellTree() {
  // The manager goes on using this tree after handing it over: reset clears it and userAdjustMask
  // updates it. The new owner has to keep it alive while those can run.
  resultOwned_ = 0;
  return resultTree_;
}
MnuPC* MaskAdjustMgr::getAttribCellTree() {
  // reset still works on this tree, and the record functions still write to its cells, after the
  // caller has taken it.
  attribOwned_ = 0;
  return attribTree_;
}

// ---- settings

int32_t MaskAdjustMgr::key(mask_adjust::Cell c) const {
  // Gives -1 when the cell is not there or is no selection cell. No enum value is -1, so a
  // caller's switch falls to its default.
  auto* s = params_[c] && params_[c]->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(params_[c]) : nullptr;
  return s ? s->selectionKey() : -1;
}
double MaskAdjustMgr::value(mask_adjust::Cell c) const {
  auto* n = params_[c] && params_[c]->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(params_[c]) : nullptr;
  // A cell without valid data gives kNoValue, so callers need one test and never see a stale
  // number.
  return n && n->dataValid() ? n->number() : kNoValue;
}
const char* MaskAdjustMgr::text(mask_adjust::Cell c) const {
  auto* s = params_[c] && params_[c]->isKindOf(StrPC::staticClass()) ? static_cast<StrPC*>(params_[c]) : nullptr;
  // Never null, so the result can go straight into a std::string.
  return s && s->string() ? s->string() : "";
}
void MaskAdjustMgr::recordKey(mask_adjust::Cell c, int32_t k) {
  // Does nothing before the attribute cells exist or when the cell is of another kind, so the
  // finders can record without checking; recordValue and recordText work alike.
  if (attribs_[c] && attribs_[c]->isKindOf(SelPC::staticClass())) static_cast<SelPC*>(attribs_[c])->selectionKey(k);
}
void MaskAdjustMgr::recordValue(mask_adjust::Cell c, double v) {
  if (attribs_[c] && attribs_[c]->isKindOf(NumPC::staticClass())) static_cast<NumPC*>(attribs_[c])->number(v);
}
void MaskAdjustMgr::recordText(mask_adjust::Cell c, const char* s) {
  if (attribs_[c] && attribs_[c]->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(attribs_[c])->string(s);
}

int32_t MaskAdjustMgr::adjustMethod() const { return key(mask_adjust::kMethod); }
int32_t MaskAdjustMgr::bitmapDataType() const { return key(mask_adjust::kBitmapDataType); }
double MaskAdjustMgr::bitmapTopPercent() const { return value(mask_adjust::kBitmapTopPct); }
double MaskAdjustMgr::bitmapBottomPercent() const { return value(mask_adjust::kBitmapBottomPct); }

bool MaskAdjustMgr::takeCameraSize() {
  rt::Value v = model_ && model_->respondsTo(rt::sel<"cameraParamsPtr">) ? model_->perform(rt::sel<"cameraParamsPtr">)
                                                                        : rt::Value();
  const auto* cam = static_cast<const cameraParams*>(v.ptr());
  // Without a camera record the earlier size stays in place and the answer is false.
  if (!cam) return false;
  cameraWidth_ = cam->width;
  cameraHeight_ = cam->height;
  return true;
}

// ---- adjusting

MaskAdjustMgr* MaskAdjustMgr::userAdjustMask() {
  // The editor is asked for on each press and not kept, so a client that has none at the moment
  // leads to a message instead of a move.
  rt::Object* editor = client_ && client_->respondsTo(rt::sel<"maskEditor">)
                           ? client_->perform(rt::sel<"maskEditor">).obj()
                           : nullptr;
  rt::Object* m = nullptr;
  if (!editor) {
    m = mask_adjust_mgr_message(" No mask editor. ");
  } else {
    m = adjustMask(editor);
    // The results are refreshed after a failure as well, because adjustMask has already reset
    // them.
    resultTree_->updateAll();
  }
  if (m) {
    if (model_ && model_->respondsTo(rt::sel<"errorMessage:">)) model_->perform(rt::sel<"errorMessage:">, m);
    // The model only gets to show the message; it belongs to this method, which frees it even when
    // the model has no "errorMessage:".
    m->free();
  }
  return this;
}

namespace {
// A null answer can mean that the finder succeeded or that the key named no finder, so ran tells
// the two apart.
rt::Object* run_find(MaskAdjustMgr* m, int32_t method, bool* ran) {
  *ran = true;
  switch (method) {
    case mask_adjust::kSherlock: return m->findTargetUsingSherlock();
    case mask_adjust::kFiducial: return m->findTargetUsingFiducial();
    case mask_adjust::kPeakRegion: return m->findTargetByPeakRegion();
    case mask_adjust::kVisionPro: return m->findTargetUsingVisionPro();
    // Reached for kNone and for the -1 that key() gives when there is no method cell.
    default: *ran = false; return nullptr;
  }
}
}  // namespace

rt::Object* MaskAdjustMgr::adjustMask(rt::Object* editor) {
  // Resetting first means that a failed attempt cannot leave the target, score or recorded
  // settings of the run before.
  reset();
  const int32_t method = adjustMethod();
  rt::Object* m = nullptr;
  if (method == mask_adjust::kNone) {
    recordKey(mask_adjust::kMethod, mask_adjust::kNone);
  } else {
    bool ran = false;
    m = run_find(this, method, &ran);
    // The figures move only after a finder that ran and gave no message. An unknown method key
    // ends here with nil and nothing recorded.
    if (ran && !m) m = moveMaskFiguresToTarget(editor);
  }
  return m ? wrapped(" Error adjusting mask. ", m) : nullptr;
}

rt::Object* MaskAdjustMgr::findTarget() {
  // The same start as adjustMask, but no editor is needed and the figures stay where they are.
  reset();
  const int32_t method = adjustMethod();
  if (method == mask_adjust::kNone) {
    recordKey(mask_adjust::kMethod, mask_adjust::kNone);
    return nullptr;
  }
  bool ran = false;
  rt::Object* m = run_find(this, method, &ran);
  return m ? wrapped(" Error finding target for mask adjust. ", m) : nullptr;
}

rt::Object* MaskAdjustMgr::moveMaskFiguresToTarget(rt::Object* editor) {
  // No target is not an error: the answer is nil and the figures stay. The fiducial method always
  // takes this way out after a reset, as it sets no target.
  if (is_no_value(foundX_) || is_no_value(foundY_) || !editor) return nullptr;
  Figure* closest = nullptr;
  if (editor->respondsTo(rt::sel<"findFigureClosestTo:">)) {
    // The point (0, 0) stands for the camera centre in the editor's real coordinates, so the
    // figure nearest to it becomes the reference.
    closest = editor->perform(rt::sel<"findFigureClosestTo:">, rt::Value::realPoint(0, 0)).as<Figure>();
  }
  if (!closest) return mask_adjust_mgr_message(" There are no mask figures to adjust. ");
  const float cx = closest->theCenterX(), cy = closest->theCenterY();
  // Found y counts down from the top row, so it is flipped before the editor converts it. With a
  // height of 480, a found y of 100 becomes 479 - 100 = 379.
  rt::Owned<PointF> pixel(PointF::newXY(float(foundX_), float(cameraHeight_ - 1) - float(foundY_)));
  rt::Owned<PointF> t(point_of(editor->perform(rt::sel<"cameraPixelToCameraRealCoord:">, pixel.get())));
  if (!t) return nullptr;
  // All figures shift by the same offset, which keeps their layout. If the target converts to
  // (1.5, 0.5) and the reference centre is (1.0, 1.0), each moves by (0.5, -0.5).
  editor->perform(rt::sel<"moveAllFiguresBy:">, rt::Value::realPoint(t->x() - cx, t->y() - cy));
  // The test needs the new positions, so it follows the move; the message reports figures that
  // have already been moved.
  return testMaskFiguresInBounds(editor) ? nullptr : mask_adjust_mgr_message(" A mask figure is out of bounds. ");
}

int32_t MaskAdjustMgr::testMaskFiguresInBounds(rt::Object* editor) {
  if (!editor) return 0;
  // The editor gives a new quad, so Owned frees it on each way out.
  rt::Owned<QuadF> figures(editor->respondsTo(rt::sel<"masterListQuad">)
                               ? editor->perform(rt::sel<"masterListQuad">).as<QuadF>()
                               : nullptr);
  if (!figures) return 1;
  rt::Owned<PointF> zero(PointF::newXY(0, 0));
  rt::Owned<PointF> size(PointF::newXY(float(cameraWidth_), float(cameraHeight_)));
  // The corner is converted as a position and the size as an extent, so that an origin offset in
  // the calibration enters the rectangle only once.
  rt::Owned<PointF> o(point_of(editor->perform(rt::sel<"cameraPixelToCameraRealCoord:">, zero.get())));
  rt::Owned<PointF> e(point_of(editor->perform(rt::sel<"cameraPixelToCameraRealExtent:">, size.get())));
  // A failed conversion counts as out of bounds, since there is no rectangle to compare with.
  if (!o || !e) return 0;
  rt::Owned<QuadF> camera(QuadF::newOriginExtent(o.get(), e.get()));
  return camera->containsQuad(figures.get()) ? 1 : 0;
}

MaskAdjustMgr* MaskAdjustMgr::calcResultCenterCoords() {
  // Cleared first, so a missing target or an unknown origin key leaves no value instead of an old
  // centre.
  resultX_ = resultY_ = kNoValue;
  if (is_no_value(foundX_) || is_no_value(foundY_)) return this;
  // Doubles keep the half pixel of an even size: a width of 640 has its centre at 639 / 2 = 319.5.
  const double W = cameraWidth_, H = cameraHeight_;
  const int32_t k = key(mask_adjust::kOrigin);
  // For a 640 by 480 camera and a target at (400, 100), lower left gives (400, 379), upper left
  // gives (400, 100) and centre gives (80.5, 139.5). Y points up except with the upper left
  // origin.
  switch (k) {
    case mask_adjust::kLowerLeft: resultX_ = foundX_, resultY_ = (H - 1) - foundY_; break;
    case mask_adjust::kUpperLeft: resultX_ = foundX_, resultY_ = foundY_; break;
    case mask_adjust::kCenter: resultX_ = foundX_ - (W - 1) / 2, resultY_ = (H - 1) / 2 - foundY_; break;
    default: break;
  }
  recordKey(mask_adjust::kOrigin, k);
  return this;
}

rt::Object* MaskAdjustMgr::findTargetUsingFiducial() {
  // Records the method and leaves the found target without value, so adjustMask moves nothing
  // afterwards.
  recordKey(mask_adjust::kMethod, mask_adjust::kFiducial);
  return nullptr;
}

MaskAdjustMgr* MaskAdjustMgr::reset() {
  // The null tests allow a reset before the trees are built. The camera size is not cleared, as it
  // describes the camera and not a run.
  if (attribTree_) attribTree_->resetAll();
  if (resultTree_) resultTree_->resetAll();
  foundX_ = foundY_ = resultX_ = resultY_ = score_ = kNoValue;
  return this;
}

void MaskAdjustMgr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  if (aspect != rt::Sel(rt::sel<"changed">)) return;
  // The origin changes only how a found target is expressed, so the centre is recalculated from
  // foundX_ and foundY_ and the client's data is not marked stale.
  if (sender == params_[mask_adjust::kOrigin]) {
    calcResultCenterCoords();
    results_[0]->updateAll();
    results_[1]->updateAll();
    return;
  }
  // Any other setting can change what a finder would answer, so the client is told. A sender that
  // is not a setting is ignored.
  for (ParamCell* c : params_)
    if (c == sender) {
      if (client_ && client_->respondsTo(rt::sel<"dataStale:">)) client_->perform(rt::sel<"dataStale:">, 1);
      return;
    }
}

void MaskAdjustMgr::terminate() {
  // The manager stops listening before any cell is freed, so the teardown cannot call back into
  // updateBecause.
  for (ParamCell* c : params_)
    if (c) c->rt::Object::removeDependent(this);
  if (actuatorOwned_ && actuatorTree_) actuatorTree_->freeChildren()->free();
  if (paramOwned_ && paramTree_) paramTree_->freeChildren()->free();
  if (resultOwned_ && resultTree_) resultTree_->freeChildren()->free();
  if (attribOwned_ && attribTree_) attribTree_->freeChildren()->free();
  // Releases the share taken in makeSettingCells, which kept the settings valid up to here even if
  // the client had already freed its tree. The pointers are cleared so that key(), value() and
  // text() find no cell.
  for (ParamCell*& c : params_)
    if (c) c->free(), c = nullptr;
  rt::Object::terminate();
}
