// A node's pass: its masks, the segmentation of the connected map into its test and reference
// areas, the test surface's own processing, the attributes of a successful pass; and its saving.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/managers/clip_mgr.h"
#include "cells/managers/filter_mgr.h"
#include "cells/managers/own_mask_editor.h"
#include "cells/testref/ph_multi_tst_node.h"
#include "cells/testref/segmentation.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "model/cells/data_cell.h"
#include "model/cells/data_set.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/owners.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"


namespace {

int32_t ph_multi_tst_node_process_whole(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 2e9) return 0;
  return static_cast<int32_t>(v);
}
// A missing cell, or one of another class, reads as 0, so a pass can run with an incomplete set of
// cells.
double ph_multi_tst_node_process_number_of(ParamCell* c) {
  return c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c)->number() : 0.0;
}
// Goes by the selector rather than the class, so any kind of cell that answers selectionKey can
// serve; the others give key 0.
int32_t ph_multi_tst_node_process_key_of(ParamCell* c) {
  return c && c->respondsTo(rt::sel<"selectionKey">) ? static_cast<int32_t>(c->perform(rt::sel<"selectionKey">).integer())
                                                     : 0;
}
int32_t ph_multi_tst_node_process_state_of(ParamCell* c) {
  return c && c->isKindOf(BoolPC::staticClass()) ? static_cast<BoolPC*>(c)->state() : 0;
}
const char* text_of(ParamCell* c) {
  return c && c->isKindOf(StrPC::staticClass()) ? static_cast<StrPC*>(c)->string() : "";
}
// The three setters pass over a missing or unsuitable cell, so the attributes can be recorded
// without checking each one first.
void set_number(ParamCell* c, double v) {
  if (c && c->isKindOf(NumPC::staticClass())) static_cast<NumPC*>(c)->number(v);
}
void set_key(ParamCell* c, int32_t k) {
  if (c && c->respondsTo(rt::sel<"selectionKey:">)) c->perform(rt::sel<"selectionKey:">, k);
}
void set_state(ParamCell* c, int32_t s) {
  if (c && c->isKindOf(BoolPC::staticClass())) static_cast<BoolPC*>(c)->state(s);
}
// A reconnection whose failure does not end the pass: the log keeps it.
void reconnect_logged(datamat* m, int32_t area, const char* what) {
  if (int err = cn_reconnect(m, nullptr, area)) tb_printf("PhMultiTstNode: %s reconnection failed (%d)\n", what, err);
}
rt::CharString* text_of_message(int32_t n) { return rt::make<rt::CharString>(messageText(n)); }

// The editor's mask of a plane, nil when it has none.
const mask* editor_mask(rt::Object* editor, rt::Sel op) {
  return editor && editor->respondsTo(op) ? static_cast<const mask*>(editor->perform(op).ptr()) : nullptr;
}

// The rows of the editor's mask just painted that can hold its points, nil when it cannot tell.
const windowInfo* editor_rows(rt::Object* editor, const mask* mk, rt::Sel op) {
  // The mask is tested first for a reason: a mask can only have come from a live editor, so a
  // non-null mk also covers the call on editor.
  return mk && editor->respondsTo(op) ? static_cast<const windowInfo*>(editor->perform(op).ptr()) : nullptr;
}

// The area cut out of the work map: its window, the mask applied when its pixels leave holes in it.
int cut_area(const datamat* work, const windowInfo& w, const mask* mk, int32_t applyMask, datamat* out) {
  // The order matters: the resize gives the output its window, the extraction fills it, and the
  // mask comes last because a later extraction would bring the masked points back.
  if (int err = dm_resize_data(out, &w, 1)) return err;
  if (int err = mt_extract(work, out)) return err;
  return applyMask && mk ? mt_mask_data(mk, out) : 0;
}

}  // namespace


// Nil does not mean that there are results: it is also the answer when no masks file is named,
// when there is no application cell or when its map is invalid. Read dataValid to tell these from
// success. A text is returned only for a failure, and it is a new object.
rt::CharString* PhMultiTstNode::process() {
  // 1-2
  testValid_ = refValid_ = 0;
  // Marked stale before the first early return; only a pass that ends with a valid test area
  // clears it.
  stale_ = 1;
  const std::string file = text_of(params_[multi_tst::kMaskFile]);
  if (file.empty()) {
    // The lambda captures nothing because forEachChild takes a plain function pointer; its integer
    // argument is not used here.
    forEachChild([](DataCell* c, int32_t) {
      c->resetAll();
      c->deactivateAll();
    }, 0);
    return nullptr;
  }
  // 3
  DataCell* app = client_ && client_->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(client_)->parent()
                                                                        : nullptr;
  // A null client leaves app null as well, so from here on client_ can be used without another
  // check.
  if (!app) return nullptr;
  // The request must come before the validity test and before the map pointer is fetched, since it
  // gives the application cell the chance to bring its map up to date.
  app->requestData();
  if (!app->dataValid()) return nullptr;
  // 4-5
  rt::Owned<rt::CharString> text;
  {
    rt::Object* dirCell = client_->respondsTo(rt::sel<"masksDirPC">) ? client_->perform(rt::sel<"masksDirPC">).obj()
                                                                      : nullptr;
    // The editor is shared by the map's nodes, so the masks are loaded again in each pass, before
    // segmentData reads them. A text returned here is a failure and skips all the processing
    // below.
    text.reset(load_masks_file_in(editor_, file.c_str(), dirCell));
  }
  if (!text && maskAdjustMgr_ && maskAdjustMgr_->respondsTo(rt::sel<"moveMaskFiguresToTarget:">)) {
    rt::Object* t = maskAdjustMgr_->perform(rt::sel<"moveMaskFiguresToTarget:">, editor_).obj();
    if (t && t->isKindOf(rt::CharString::staticClass())) text.reset(static_cast<rt::CharString*>(t));
  }
  int32_t message = 0;
  if (!text) {
    // 6
    source_ = app->respondsTo(rt::sel<"cnmatPtr">) ? static_cast<const datamat*>(app->perform(rt::sel<"cnmatPtr">).ptr())
                                                   : nullptr;
    trSegParms seg{};
    seg.trim_count = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[multi_tst::kTrimCnt]));
    seg.trim_mode = ph_multi_tst_node_process_key_of(params_[multi_tst::kTrimMode]);
    seg.min_area = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[multi_tst::kMinArea]));
    seg.data_fill = ph_multi_tst_node_process_key_of(params_[multi_tst::kDataFill]);
    seg.data_fill_max = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[multi_tst::kDataFillMax]));
    seg.rem_surf_type = ph_multi_tst_node_process_key_of(params_[multi_tst::kRemSurf]);
    seg.rem_mode = params_[multi_tst::kRemSurf] && params_[multi_tst::kRemSurf]->respondsTo(rt::sel<"currentMode">)
                       ? static_cast<int32_t>(params_[multi_tst::kRemSurf]->perform(rt::sel<"currentMode">).integer())
                       : 1;
    seg.mode_plane = 0;
    // Builds one area's values from its five cells. The surface key is translated into a fit type
    // here, while trim_mode and height_offset have no cell and keep the zero from the initialiser.
    auto area = [&](multi_tst::Cell trim, multi_tst::Cell sigma, multi_tst::Cell surface, multi_tst::Cell minArea, multi_tst::Cell maxArea) {
      trAreaParms a{};
      a.trim_count = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[trim]));
      a.sigma_clip = ph_multi_tst_node_process_number_of(params_[sigma]);
      a.surface_fit = seg_surface_to_fit_type(ph_multi_tst_node_process_key_of(params_[surface]));
      a.min_area = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[minArea]));
      a.max_area = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[maxArea]));
      return a;
    };
    const trAreaParms test = area(multi_tst::kTestTrim, multi_tst::kTestSigma, multi_tst::kTestSurface, multi_tst::kTestMinArea, multi_tst::kTestMaxArea);
    const trAreaParms ref = area(multi_tst::kRefTrim, multi_tst::kRefSigma, multi_tst::kRefSurface, multi_tst::kRefMinArea, multi_tst::kRefMaxArea);
    // 7
    message = source_ ? segmentData(source_, &seg, &test, &ref) : kMsgInvalidParameter;
    if (!message) message = processTestSurface();
    // 8
    if (testValid_) {
      stale_ = 0;
      recordSegmentation(seg, test, ref, file.c_str());
    }
    // 9
    if (message) text.reset(text_of_message(message));
  }
  if (!text) return nullptr;
  // The answer is formatted while the inner text is still alive, and the reset comes after it. For
  // node 3 the message takes the number 3 and the text of what failed.
  rt::CharString* answer = rt::CharString::sprintf(messageText(multi_tst::kMsgNodeFailed), nodeId_, text->str());
  text.reset();
  resetAll(0);
  return answer;
}

// Writes the values the pass was given rather than reading the parameter cells again. The two
// surface keys are the exception: the structures hold only the translated fit type, so the
// selection key has to come from the cell.
void PhMultiTstNode::recordSegmentation(const trSegParms& seg, const trAreaParms& test, const trAreaParms& ref,
                                        const char* file) {
  set_key(attribs_[multi_tst::kRemSurf], seg.rem_surf_type);
  set_number(attribs_[multi_tst::kTrimCnt], seg.trim_count);
  set_key(attribs_[multi_tst::kTrimMode], seg.trim_mode);
  set_number(attribs_[multi_tst::kMinArea], seg.min_area);
  set_key(attribs_[multi_tst::kDataFill], seg.data_fill);
  set_number(attribs_[multi_tst::kDataFillMax], seg.data_fill_max);
  if (auto* f = attribs_[multi_tst::kMaskFile]; f && f->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(f)->string(file);
  if (filterMgr_) filterMgr_->setAttributes();
  set_number(attribs_[multi_tst::kTestTrim], test.trim_count);
  set_number(attribs_[multi_tst::kTestSigma], test.sigma_clip);
  set_key(attribs_[multi_tst::kTestSurface], ph_multi_tst_node_process_key_of(params_[multi_tst::kTestSurface]));
  set_number(attribs_[multi_tst::kTestMinArea], test.min_area);
  set_number(attribs_[multi_tst::kTestMaxArea], test.max_area);
  set_number(attribs_[multi_tst::kRefTrim], ref.trim_count);
  set_number(attribs_[multi_tst::kRefSigma], ref.sigma_clip);
  set_key(attribs_[multi_tst::kRefSurface], ph_multi_tst_node_process_key_of(params_[multi_tst::kRefSurface]));
  set_number(attribs_[multi_tst::kRefMinArea], ref.min_area);
  set_number(attribs_[multi_tst::kRefMaxArea], ref.max_area);
}

// Returns 0 or a message number. Failures travel in two variables: err for codes of the map
// routines and message for texts chosen by a step. The steps sit in a lambda called at once, so
// that each early return still reaches the common ending. A null seg or area structure skips the
// steps that depend on it.
int32_t PhMultiTstNode::segmentData(const datamat* s, const trSegParms* seg, const trAreaParms* testParms,
                                    const trAreaParms* refParms) {
  int32_t message = 0;
  int err = 0;
  surfInfo removal{};
  bool removalFitted = false;
  testValid_ = refValid_ = 0;
  [&] {
    // 2-4
    const mask* testMask = editor_mask(editor_, rt::sel<"testMask">);
    int32_t testArea = 0, testApply = 0;
    if ((err = seg_test_mask_window(testMask, &testArea, &testApply, &s->window, &testWindow_, &message,
                                    editor_rows(editor_, testMask, rt::sel<"testMaskRows">))) ||
        message)
      return;
    // The search starts from a copy because testWindow_ itself receives the result, the part of
    // the mask's window that holds data.
    windowInfo inside = testWindow_;
    if ((err = mt_find_data_window(s, &inside, &testWindow_))) return;
    const mask* refMask = editor_mask(editor_, rt::sel<"referenceMask">);
    int32_t refArea = 0, refApply = 0;
    if ((err = seg_ref_mask_window(refMask, &refArea, &refApply, &s->window, &refWindow_, &message,
                                   editor_rows(editor_, refMask, rt::sel<"referenceMaskRows">))) ||
        message)
      return;
    inside = refWindow_;
    if ((err = mt_find_data_window(s, &inside, &refWindow_))) return;
    // 5-6
    windowInfo workWindow = testWindow_;
    // Without a reference mask the work map needs to cover the test window alone. With one it must
    // take in both windows, since both areas are cut from it later; a reference mask without a
    // test mask is refused.
    if (refMask) {
      if (!testMask) {
        message = kMsgTestMaskRequired;
        return;
      }
      wn_union(&testWindow_, &refWindow_, &workWindow);
    }
    datamat* work = &work_.m;
    // Trimming and filtering change the map in place, so they run on this copy and the
    // application's map, which is const here, stays untouched.
    if ((err = dm_resize_data(work, &workWindow, 1)) || (err = mt_extract(s, work))) return;
    // 7-8
    if (seg) {
      if (seg->trim_count > 0 && (err = mt_trim_data_mode(work, nullptr, seg->trim_count, seg->trim_mode))) return;
      if (seg->min_area > 0) reconnect_logged(work, seg->min_area, "work map");
    }
    // Filtering comes before the areas are cut, so the test and the reference derive from the same
    // filtered map. A message set here ends the lambda with err still 0.
    if (filterMgr_ && (message = filterMgr_->filterData(work))) return;
    // 9-10
    if (testArea) {
      if ((err = cut_area(work, testWindow_, testMask, testApply, &test_.m))) return;
      testValid_ = 1;
    } else {
      if ((err = dm_resize_data(&test_.m, &work->window, 1)) || (err = mt_copy(work, &test_.m))) return;
    }
    if (refArea) {
      if ((err = cut_area(work, refWindow_, refMask, refApply, &ref_.m))) return;
      refValid_ = 1;
    } else {
      // Drops the map of an earlier pass, so that an old reference is not kept beside a new test
      // area.
      dm_free_data(&ref_.m);
    }
    const int32_t fill = seg ? seg->data_fill : 0, fillMax = seg ? seg->data_fill_max : 0;
    const int32_t bits = seg ? seg->rem_surf_type : 0, mode = seg ? seg->rem_mode : 1, plane = seg ? seg->mode_plane : 0;
    // Both areas share the fill settings of the pass but have their own trim, clip, fit and size
    // limits.
    auto clean = [&](datamat* m, const trAreaParms* p) {
      return p ? seg_process_area(m, p->trim_count, p->trim_mode, fill, fillMax, p->height_offset, p->sigma_clip,
                                  p->surface_fit, p->min_area, p->max_area)
               : 0;
    };
    // 11: the surface removed from both areas is the reference's.
    if (refValid_) {
      if ((err = clean(&ref_.m, refParms))) return;
      if ((err = seg_removal_fit(&ref_.m, &ref_.m.window, &removal, bits, mode, plane))) return;
      removalFitted = true;
      if ((err = seg_remove_pv(&ref_.m, &refWindow_, &removal, &refPv_))) return;
    }
    // 12
    if (testValid_ != 1) {
      err = ERR_NOT_IMPLEMENTED;
      return;
    }
    if ((err = clean(&test_.m, testParms))) return;
    // Reached without a fit only when there is no valid reference; the surface then comes from the
    // cleaned test area itself.
    if (!removalFitted && (err = seg_removal_fit(&test_.m, &test_.m.window, &removal, bits, mode, plane))) return;
    err = seg_remove_pv(&test_.m, &testWindow_, &removal, &testPv_);
  }();
  // 13
  if (err && !message) message = errorNumToMessage(err);
  // Both flags fall together: the reference may have been marked valid before the test area
  // failed, and half a result must not be reported.
  if (message) testValid_ = refValid_ = 0;
  return message;
}

// Works in place on the test map that segmentData left, after the surface removal, and does
// nothing without a valid test area. The parameters are read once at the top, so the attributes
// written at the end hold the values really used. A failure clears the test flag only.
int32_t PhMultiTstNode::processTestSurface() {
  if (!testValid_) return 0;
  datamat* t = &test_.m;
  int32_t message = 0;
  int err = 0;
  const int32_t trim = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[multi_tst::kTpsTrimCnt])), trimMode = ph_multi_tst_node_process_key_of(params_[multi_tst::kTpsTrimMode]);
  const int32_t spikes = ph_multi_tst_node_process_state_of(params_[multi_tst::kTpsSpikes]);
  const double spikeHt = ph_multi_tst_node_process_number_of(params_[multi_tst::kTpsSpikeHt]);
  const int32_t minArea = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[multi_tst::kTpsMinArea]));
  const int32_t ppcMinArea = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[multi_tst::kTpsPpcMinArea]));
  const int32_t ppc = ph_multi_tst_node_process_state_of(params_[multi_tst::kTpsPpc]);
  const int32_t fill = ph_multi_tst_node_process_key_of(params_[multi_tst::kTpsDataFill]);
  const int32_t fillMax = ph_multi_tst_node_process_whole(ph_multi_tst_node_process_number_of(params_[multi_tst::kTpsDataFillMax]));
  [&] {
    // 1-4
    if ((message = autoApData(t))) return;
    if ((err = seg_trim_despike_connect(t, trim, trimMode, spikes, spikeHt, minArea))) return;
    if (clipMgr_ && (message = clipMgr_->clipDataMat(t, nullptr, 0, HUGE_VAL))) return;
    // 5-6
    if (ppc) {
      // The alignment writes into a second map with the same window, which is then copied back
      // into the test map. The owner releases it on every return.
      DataOwner connected(t->window);
      if ((err = connected.alloc())) return;
      const int32_t res = model_ && model_->respondsTo(rt::sel<"userPhaseRes">)
                              ? static_cast<int32_t>(model_->perform(rt::sel<"userPhaseRes">).integer())
                              : 0;
      if ((err = cn_post_connect_align(t, &connected.m, static_cast<uint8_t>(res)))) return;
      if ((err = mt_extract(&connected.m, t))) return;
    }
    if (ppcMinArea > 0) reconnect_logged(t, ppcMinArea, "post-connect");
    // 7-8: the top-area map keeps the surface before the post-connect clip.
    datamat* top = &topArea_.m;
    // A failure here does not end the pass. The copy must be taken before the next clip, which
    // changes only the test map.
    if (!dm_resize_data(top, &t->window, 1)) (void)mt_extract(t, top);
    if (clipMgr_ && (message = clipMgr_->clipDataMat(t, nullptr, 1, HUGE_VAL))) return;
    // 9-10
    if (minArea > 0) {
      reconnect_logged(t, minArea, "test surface");
      reconnect_logged(top, minArea, "top-area map");
    }
    if (fill == 1 && ((err = mt_fill_data_holes(t, fillMax)) || (err = mt_fill_data_holes(top, fillMax)))) return;
    // 11-12
    if ((err = mt_shrink_to_data(t))) return;
    err = pv_peakval(t, &t->window, &testPv_);
  }();
  if (err && !message) message = errorNumToMessage(err);
  if (message) {
    testValid_ = 0;
    return message;
  }
  set_number(attribs_[multi_tst::kTpsTrimCnt], trim);
  set_key(attribs_[multi_tst::kTpsTrimMode], trimMode);
  set_state(attribs_[multi_tst::kTpsSpikes], spikes);
  set_number(attribs_[multi_tst::kTpsSpikeHt], spikeHt);
  set_number(attribs_[multi_tst::kTpsMinArea], minArea);
  if (clipMgr_) clipMgr_->setClipAttrCells();
  if (autoApMgr_) autoApMgr_->perform(rt::sel<"setAutoApAttrCells">);
  set_key(attribs_[multi_tst::kTpsDataFill], fill);
  // The limit is recorded only when filling was on: with key 1 and a limit of 50 the attribute
  // shows 50, with another key it shows HUGE_VAL.
  set_number(attribs_[multi_tst::kTpsDataFillMax], fill == 1 ? fillMax : HUGE_VAL);
  set_state(attribs_[multi_tst::kTpsPpc], ppc);
  set_number(attribs_[multi_tst::kTpsPpcMinArea], ppcMinArea);
  return 0;
}

// Cuts the map down to the automatic aperture. Returns 0 both when the map was cut and when there
// was nothing to do, otherwise a message number.
int32_t PhMultiTstNode::autoApData(datamat* m) {
  if (!autoApMgr_) return 0;
  // The manager gets the map on each pass, before the test whether the aperture is enabled, and
  // can refuse it with a message.
  int32_t message = static_cast<int32_t>(
      autoApMgr_
          ->perform(rt::sel<"prepareMaskUsingDataMat:coordExt:lateralRes:segmentingDone:">, rt::Value::record(m, 0),
                    static_cast<int64_t>(worldCoordExtent()), model_lateral_res(model_), int32_t{1})
          .integer());
  if (message) return message;
  if (!autoApMgr_->perform(rt::sel<"isAutoApertureEnabled">).integer() ||
      autoApMgr_->perform(rt::sel<"getAutoApMaskMode">).integer() != 1)
    return 0;
  if (!autoApMgr_->perform(rt::sel<"isAutoApertureMaskValid">).integer()) return kMsgInvalidParameter;
  const auto* mk = static_cast<const mask*>(autoApMgr_->perform(rt::sel<"autoApMaskPtr">).ptr());
  if (!mk) return kMsgInvalidParameter;
  uint8_t empty = 0, full = 0, rect = 0;
  mt_mask_status(mk, nullptr, &empty, &full, &rect);
  // An empty mask would leave no points, so it is an error; a full one removes nothing, so the map
  // stays as it is.
  if (empty) return kMsgApertureEmpty;
  if (full) return 0;
  windowInfo w{};
  if (wn_intersect(&m->window, &mk->window, &w)) return kMsgNoPointsInAperture;
  // A rectangle of set pixels leaves the map as it is.
  if (rect) return 0;
  // The map is both source and target, so the masked points wait in a temporary map while it is
  // resized. If the map has rows 0 to 99, the mask 20 to 79 and data remain in 25 to 70, temp
  // covers 20 to 79 and the map ends with 25 to 70.
  DataOwner temp(w);
  int err = temp.alloc();
  if (!err) err = mt_extract(m, &temp.m);
  if (!err) err = mt_mask_data(mk, &temp.m);
  windowInfo data{};
  if (!err) err = mt_find_data_window(&temp.m, &temp.m.window, &data);
  if (!err) err = dm_resize_data(m, &data, 0);
  if (!err) err = mt_extract(&temp.m, m);
  return err ? errorNumToMessage(err) : 0;
}

// ---- saving

PhMultiTstNode* PhMultiTstNode::saveData() {
  if (!anyDataToSave()) {
    if (model_) model_->perform(rt::sel<"errorNum:">, 794);
    return this;
  }
  save_through_file_manager(model_, this, nullptr, 2, data_file_save_selector());
  return this;
}

// The program's own dialogs name only the path: the node saves the binary data file then.
rt::CharString* PhMultiTstNode::saveDataTo(const char* path) { return saveDataToAsWith(path, 2, 0); }

// The checks run in order and the first that fails gives the text: no valid test area, no path,
// then an unsuitable file kind.
rt::CharString* PhMultiTstNode::saveDataToAsWith(const char* path, int32_t type, int32_t extra) {
  if (!anyDataToSave()) return text_of_message(794);
  if (!path || !*path) return text_of_message(614);
  if (!DataSet::savableFileKind(type)) return text_of_message(1146);
  auto* attr = model_ && model_->respondsTo(rt::sel<"dfattrPtr">)
                   ? static_cast<dfAttr*>(model_->perform(rt::sel<"dfattrPtr">).ptr())
                   : nullptr;
  // Only the test map is written, never the reference. The type is checked in full before it is
  // reduced to its low byte.
  return saveDataToRecordsAsWith(path, attr, nullptr, &test_.m, 1, type & 0xFF, extra, 1);
}

// Makes no checks of its own and hands the test area's validity to the writer along with the
// caller's records.
rt::CharString* PhMultiTstNode::saveDataToRecordsAsWith(const char* path, dfAttr* attr, acmat* ac, datamat* dm,
                                                        int32_t fids, int32_t type, int32_t extra, int32_t count) {
  return write_data_set_file(model_, path, attr, ac, dm, fids, type, extra, count, testValid_ != 0, nullptr);
}
