/*
 * Keeps an editable set of mask figures and a collection of fiducial groups, draws them over the
 * view and turns mask figures into bit planes of a camera-sized byte image. basicMode_ picks the
 * set being edited: 0 stands for the mask lists of group_, 1 for those of currentFids_, and
 * setLists points masterList_, drawList_ and selectionList_ at that set. A new shape is built,
 * wrapped as a Figure or Fiducial, placed, and then filed in three lists that share it by
 * reference count. Defining an acquisition, test or reference mask copies the draw list; its
 * pixels are painted when the mask is asked for. The mask records point into one shared image, so
 * setMasks has to run again when the camera changes.
 */
#include "app/masks/mask_editor.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/texture/files/fiducials_csv.h"
#include "analysis/texture/regions/data_centre.h"
#include "app/file_manager/file_manager.h"
#include "app/masks/mask_editor_parts.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/text/byte_order.h"
#include "hardware/interf_hw.h"
#include "instrument/frame_grabber_overlay.h"
#include "instrument/video_overlay.h"
#include "masks/mask_files.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/gkernel/gpick.h"
#include "plots/tidegraph/tg_buffer.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/menu.h"
#include "toolkit/graphics/disp_object.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_palette.h"

// ---- the editor

using namespace mask_editor_parts;

// Each colon in a selector stands for one argument, so makeEllipseFigureOf::at: takes two sizes
// and a point. Some selectors map to a method of another name, such as loadMasks: to
// loadMasksNamed, which keeps it apart from the plain loadMasks.
TS_CLASS(MaskEditor, InterfVw, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("newFrom:", newFrom), TS_OP("printMasksGroup", printMasksGroup), TS_OP("defaultMask", defaultMaskPtr), TS_OP("acquisitionMask", acquisitionMaskPtr),
         TS_OP("testMask", testMaskPtr), TS_OP("referenceMask", referenceMaskPtr),
         TS_OP("testMaskRows", testMaskRowsPtr), TS_OP("referenceMaskRows", referenceMaskRowsPtr), TS_OP("acqMaskDefined", acqMaskDefined),
         TS_OP("tstMaskDefined", tstMaskDefined), TS_OP("refMaskDefined", refMaskDefined),
         TS_OP("defineAcqMask", defineAcqMask), TS_OP("defineTstMask", defineTstMask),
         TS_OP("defineRefMask", defineRefMask), TS_OP("undefAcqMask", undefAcqMask),
         TS_OP("showAcqMask", showAcqMask), TS_OP("showTstMask", showTstMask), TS_OP("showRefMask", showRefMask),
         TS_OP("selectedAngle", selectedAngle), TS_OP("testData", testData),
         TS_OP("fringesButtonPushed", fringesButtonPushed), TS_OP("dataButtonPushed", dataButtonPushed),
         TS_OP("undefTstMask", undefTstMask), TS_OP("undefRefMask", undefRefMask), TS_OP("figures", figures),
         TS_OP("setDefaultMask:", setDefaultMask), TS_OP("clearDefaultMask", clearDefaultMask),
         TS_OP("replaceFiguresWith:", replaceFiguresWith), TS_OP("dfltCursorInclude", dfltCursorInclude),
         TS_OP("dfltCursorExclude", dfltCursorExclude), TS_OP("dfltCursorIncluded", dfltCursorIncluded), TS_OP("quadForFigureList:", quadForFigureList),
         TS_OP("addFigure:", addFigure), TS_OP("addFiducial:", addFiducial), TS_OP("addFiducial2:", addFiducial2),
         TS_OP("addFigureOrFiducial:", addFigureOrFiducial),
         TS_OP("setCenterOfFigure:", setCenterOfFigure), TS_OP("centroidFromPosition:", centroidFromPosition),
         TS_OP("saveMasksTo:", saveMasksTo), TS_OP("loadMasksFrom:", loadMasksFrom),
         TS_OP("saveMasks:", saveMasksNamed), TS_OP("loadMasks:", loadMasksNamed), TS_OP("saveMasks", saveMasks),
         TS_OP("loadMasks", loadMasks), TS_OP("setBasicMode", setBasicMode), TS_OP("reset", reset),
         TS_OP("toggleAutoInclude", toggleAutoInclude), TS_OP("bgIncluded", bgIncluded), TS_OP("toggleBG", toggleBG),
         TS_OP("setBG", setBG), TS_OP("anyFiguresExist", anyFiguresExist),
         TS_OP("numFiguresAvailable", numFiguresAvailable), TS_OP("numFiguresSelected", numFiguresSelected),
         TS_OP("updateVideoMonitor", updateVideoMonitor), TS_OP("newContext", newContext),
         TS_OP("changeFidsGroup:", changeFidsGroup), TS_OP("nextFidsGroup", nextFidsGroup),
         TS_OP("renumberFids", renumberFids), TS_OP("getNumFiducialGroups", getNumFiducialGroups),
         TS_OP("getFiducialCoordsForGroup:", coordsPtr), TS_OP("getPrimaryFiducialCoords", primaryCoordsPtr),
         TS_OP("beginSetFiducialCoordsForGroup", beginSetFiducialCoordsForGroup),
         TS_OP("setFiducialCoordsForGroup::", setCoordsPtr),
         TS_OP("endSetFiducialCoordsForGroup", endSetFiducialCoordsForGroup),
         TS_OP("circleFromUser", circleFromUser), TS_OP("ellipseFromUser", ellipseFromUser),
         TS_OP("squareFromUser", squareFromUser), TS_OP("rectangleFromUser", rectangleFromUser),
         TS_OP("polyIrregFromUser", polyIrregFromUser), TS_OP("curveFromUser", curveFromUser),
         TS_OP("crossFromUser", crossFromUser), TS_OP("polyRegFromUser", polyRegFromUser),
         TS_OP("arcFromUser", arcFromUser), TS_OP("quadFromUser", quadFromUser),
         TS_OP("moveFiguresFromUser", moveFiguresFromUser), TS_OP("copyFiguresFromUser", copyFiguresFromUser),
         TS_OP("adjustFiguresFromUser", adjustFiguresFromUser), TS_OP("resizeFiguresFromUser", resizeFiguresFromUser),
         TS_OP("selectFiguresFromUser", selectFiguresFromUser), TS_OP("rotateFiguresFromUser", rotateFiguresFromUser),
         TS_OP("selectAllFigures", selectAllFigures), TS_OP("selectNextFigure", selectNextFigure),
         TS_OP("selectPrevFigure", selectPrevFigure), TS_OP("selectNextOrPrevFigure:", selectNextOrPrevFigure),
         TS_OP("anyFiguresSelected", anyFiguresSelected), TS_OP("clearSelectionList", clearSelectionList),
         TS_OP("deleteFigure:", deleteFigure), TS_OP("deleteFiducial:", deleteFiducial),
         TS_OP("deleteFiducialNum:", deleteFiducialNum), TS_OP("deleteSelectedFigures", deleteSelectedFigures),
         TS_OP("fillFigures:", fillFigures), TS_OP("fillSelectedFigures", fillSelectedFigures),
         TS_OP("unfillSelectedFigures", unfillSelectedFigures), TS_OP("unfillAllFigures", unfillAllFigures),
         TS_OP("resizeAllFiguresTo:", resizeAllFiguresTo), TS_OP("resizeSelectedFiguresTo:", resizeSelectedFiguresTo),
         TS_OP("rotateAllFiguresBy:", rotateAllFiguresBy), TS_OP("rotateSelectedFiguresBy:", rotateSelectedFiguresBy),
         TS_OP("rotateSelectedFigureBy:", rotateSelectedFigureBy), TS_OP("adjustAllFiguresTo::", adjustAllFiguresTo),
         TS_OP("adjustSelectedFiguresTo::", adjustSelectedFiguresTo), TS_OP("adjustAllFiguresBy::", adjustAllFiguresBy),
         TS_OP("adjustSelectedFiguresBy::", adjustSelectedFiguresBy),
         TS_OP("findFigureClosestTo:", findFigureClosestTo), TS_OP("moveAllFiguresBy:", moveAllFiguresBy),
         TS_OP("masterListQuad", masterListQuad), TS_OP("drawListQuad", drawListQuad),
         TS_OP("acqMaskListQuad", acqMaskListQuad), TS_OP("tstMaskListQuad", tstMaskListQuad),
         TS_OP("refMaskListQuad", refMaskListQuad), TS_OP("makeDefaultMaskOn:", makeDefaultMaskOn),
         TS_OP("makeAcquisitionMaskOn:", makeAcquisitionMaskOn), TS_OP("makeTestMaskOn:", makeTestMaskOn),
         TS_OP("makeReferenceMaskOn:", makeReferenceMaskOn), TS_OP("centroidFromMask:", centroidFromMask),
         TS_OP("selectionListQuad", selectionListQuad), TS_OP("listOrigin:", listOrigin), TS_OP("listExtent:", listExtent), TS_OP("listCenter:", listCenter),
         TS_OP("selectionListOrigin", selectionListOrigin), TS_OP("selectionListExtent", selectionListExtent),
         TS_OP("selectionListCenter", selectionListCenter), TS_OP("masterListOrigin", masterListOrigin),
         TS_OP("masterListExtent", masterListExtent), TS_OP("masterListCenter", masterListCenter),
         TS_OP("tstMaskCenter", tstMaskCenter), TS_OP("refMaskCenter", refMaskCenter),
         TS_OP("makeCircleFigureOf:at:", makeCircleFigureOf), TS_OP("makeEllipseFigureOf::at:", makeEllipseFigureOf),
         TS_OP("makeSquareFigureOf:at:", makeSquareFigureOf), TS_OP("makeRectangleFigureOf::at:", makeRectangleFigureOf),
         TS_OP("makeCrossFigureOf:at:", makeCrossFigureOf), TS_OP("makeCircleFiducialOf:at:", makeCircleFiducialOf),
         TS_OP("makeEllipseFiducialOf::at:", makeEllipseFiducialOf), TS_OP("makeSquareFiducialOf:at:", makeSquareFiducialOf),
         TS_OP("makeRectangleFiducialOf::at:", makeRectangleFiducialOf), TS_OP("makeCrossFiducialOf:at:", makeCrossFiducialOf),
         TS_OP("addCircleOf:at:", addCircleOf), TS_OP("addEllipseOf::at:", addEllipseOf), TS_OP("addSquareOf:at:", addSquareOf),
         TS_OP("addRectangleOf::at:", addRectangleOf), TS_OP("addCrossOf:at:", addCrossOf),
         TS_OP("moveFigure:to:", moveFigureTo), TS_OP("moveFigures:to:", moveFiguresTo),
         TS_OP("moveFigures:by:", moveFiguresBy), TS_OP("moveAllFiguresTo:", moveAllFiguresTo),
         TS_OP("moveSelectedFiguresTo:", moveSelectedFiguresTo), TS_OP("moveDrawListFiguresTo:", moveDrawListFiguresTo),
         TS_OP("moveAcqMaskListFiguresTo:", moveAcqMaskListFiguresTo),
         TS_OP("moveTstMaskListFiguresTo:", moveTstMaskListFiguresTo),
         TS_OP("moveRefMaskListFiguresTo:", moveRefMaskListFiguresTo),
         TS_OP("moveSelectedFiguresBy:", moveSelectedFiguresBy), TS_OP("copySelectedFiguresTo:", copySelectedFiguresTo),
         TS_OP("saveFiducials", saveFiducials),
         TS_OP("loadFiducials", loadFiducials), TS_OP("loadFiducials:", loadFiducialsNamed),
         TS_OP("saveFiducialsTo:as:", saveFiducialsToAs), TS_OP("saveFiducialsToObjcFile:", saveFiducialsToObjcFile),
         TS_OP("saveFiducialsToCsvFile:", saveFiducialsToCsvFile), TS_OP("loadFiducialsFrom:", loadFiducialsFrom),
         TS_OP("loadFiducialsFromObjcFile:", loadFiducialsFromObjcFile),
         TS_OP("loadFiducialsFromCsvFile:", loadFiducialsFromCsvFile));

// Order matters here: the collections and workPoint_ come first because later steps use them.
// setDefaultCursor moves the background of group_ through workPoint_, and setBasicMode points the
// working lists into group_ or currentFids_.
MaskEditor* MaskEditor::newFrom(const rt::Class* cls, rt::Object* client) {
  auto* e = static_cast<MaskEditor*>(DispObject::create(cls));
  e->group_ = rt::make<MasksGroup>();
  // currentFids_ is borrowed from this collection and starts at its primary group, with index 0.
  // reset() builds the same state again, so the two places must agree on the group count of 5.
  e->fids_ = FidsGroupCltn::withGroups(5);
  e->fidsGroupIndex_ = 0;
  e->currentFids_ = e->fids_->getPrimaryFidsGroup();
  e->workPoint_ = rt::make<PointF>();
  e->masksFileName_ = FileManager::dfltFilenameFor(kMasksFileType);
  e->fidsFileName_ = FileManager::dfltFilenameFor(7);
  e->initFrom(client);
  e->assignSTR("Mask and Fiducial Editor");
  // The memory device on which masks and the video-monitor outlines are painted. Without one
  // (every device in use) the masks are still painted, into memory of the editor's own.
  e->maskDevice_ = gopen("/dev/null", 0, "SMDpixel", 64, 8);
  // A negative handle means there is no device. setMasks and terminate test for it, so the editor
  // stays usable without one.
  if (e->maskDevice_ < 0) {
    tb_printf("MaskEditor: gopen failed\n");
  } else {
    loadMaskColors(e->maskDevice_);
    clip_indicator(e->maskDevice_, 2);
    drawing_mode(e->maskDevice_, 3);
    mapping_mode(e->maskDevice_, 1);
  }
  // This is the top bit of the colour index: 32 for 64 colours (indices 0 to 63), 128 otherwise.
  // Solid figures are drawn in this plane alone, so the lower bits keep the picture underneath.
  e->figurePlane_ = gp_numColors() == 64 ? 32 : 128;
  e->setMasks();
  e->setDefaultCursor();
  e->setBasicMode();
  // The class is looked up by name at run time. If the lookup gives null, or the client is of
  // another kind, the window simply gets no close button.
  const rt::Class* gauge = rt::class_named("FTPApp");
  if (client && gauge && client->isKindOf(gauge)) e->addCloseButton();
  return e;
}

// Can be called again: an earlier button is taken off its layer and freed before the new one
// replaces it.
MaskEditor* MaskEditor::addCloseButton() {
  if (closeButton_) {
    closeButton_->removeFromBackLayer();
    closeButton_->free();
  }
  closeButton_ = Button::str(Button::staticClass(), " Close ");
  closeButton_->borderWidth(2);
  closeButton_->extent(pt_make(72, 24));
  closeButton_->client(this)->leftButtonAction(rt::sel<"close">)->controlAction(rt::sel<"ignore">);
  addFrontLayer(closeButton_);
  // Centres the button between the window's left edge and the panel's left edge, level with the
  // panel's middle. With edges at 0 and 800 it sits at x 400. Without a controller it is not
  // positioned here.
  if (InterfVwCntrlr* p = cntrlr())
    closeButton_->center(pt_make(int16_t((left() + p->left()) / 2), p->centerY()));
  return this;
}

InterfVwCntrlr* MaskEditor::defaultCntrlr() { return MaskEdCntrlr::newFrom(MaskEdCntrlr::staticClass(), this); }

// Gives null when there is no controller or when it is of another class, so callers have to test
// the result before they use it.
MaskEdCntrlr* MaskEditor::panel() const {
  return cntrlr() && cntrlr()->is<MaskEdCntrlr>() ? static_cast<MaskEdCntrlr*>(cntrlr()) : nullptr;
}

// The panel is closed before the window, while the controller can still be reached through
// cntrlr().
StdLayer2* MaskEditor::close() {
  if (MaskEdCntrlr* p = panel()) p->close();
  return InterfVw::close();
}

void MaskEditor::terminate() {
  // The button goes with the window's layers when the window is deleted whole.
  if (closeButton_ && frontLayerCount() > 0) {
    closeButton_->removeFromBackLayer();
    closeButton_->free();
  }
  // Cleared in both cases, since the button is either freed just above or left to the layers.
  closeButton_ = nullptr;
  if (group_) group_->free();
  if (fids_) fids_->free();
  if (workPoint_) workPoint_->free();
  // currentFids_ is only cleared and not freed, because it belongs to fids_, which has just been
  // released.
  group_ = nullptr, fids_ = nullptr, workPoint_ = nullptr, currentFids_ = nullptr;
  // The handle is set back to -1 after closing, so the device is not closed a second time.
  if (maskDevice_ >= 0) gclose(maskDevice_);
  maskDevice_ = -1;
  ownImage_.clear();
  InterfVw::terminate();
}

// ---- set-up

MaskEditor* MaskEditor::setMasks() {
  // Rebuilds the image, the raster's camera geometry and the four mask records for the present
  // camera. Whatever was painted before is lost, and mask records handed out earlier are
  // overwritten in place.
  const cameraInfo& c = getCameraInfo();
  masksImage_ = tg_smd_buffer{};
  masksImage_.width = c.cameraWidth;
  masksImage_.height = c.cameraHeight;
  // Rows are padded to a multiple of 4 bytes: a width of 637 gives 640, and 640 stays 640. image()
  // works out the same figure, so the two formulas must change together.
  const int32_t rowBytes = (c.cameraWidth + 3) & ~3;
  ownImage_.clear();
  // The tests run left to right, so the allocation is tried only with an open device and a camera
  // of at least 2 by 2 pixels. Any failure leads to memory held in ownImage_.
  if (maskDevice_ < 0 || c.cameraWidth < 2 || c.cameraHeight < 2 || tg_smd_alloc(maskDevice_, &masksImage_) != 0) {
    // Reported only when the allocation itself was tried and failed; a missing device has already
    // been reported when the editor was made.
    if (maskDevice_ >= 0 && c.cameraWidth >= 2 && c.cameraHeight >= 2) tb_printf("MaskEditor: tg_smd_alloc failed\n");
    // A negative height counts as 0, which leaves the vector empty and the data pointer null.
    // image() then reports an image of size 0.
    ownImage_.assign(size_t(rowBytes) * size_t(std::max<int16_t>(c.cameraHeight, 0)), 0);
    // Set again so that the record holds the camera's size whatever the failed allocation left in
    // it.
    masksImage_.width = c.cameraWidth;
    masksImage_.height = c.cameraHeight;
    masksImage_.data = ownImage_.empty() ? nullptr : ownImage_.data();
    masksImage_.depth = 8;
    masksImage_.device = -1;
  } else {
    tg_smd_fill_bytes(&masksImage_, 0);
    // Gives the device the camera's real coordinate range, so that figures can be drawn on it in
    // real units without converting to pixels first.
    vdc_extent(maskDevice_, c.xMin, c.yMin, 0, c.xMax, c.yMax, 1);
  }
  raster_.camera(c.cameraWidth, c.cameraHeight, c.xMin, c.xMax, c.yMin, c.yMax);
  raster_.forget();
  // The four masks share each pixel byte, one bit apiece: 1 default, 2 acquisition, 4 test, 8
  // reference. A pixel value of 5 therefore lies in the default and test masks. The order must
  // match the index and plane pairs used by defaultMask, acquisitionMask, testMask and
  // referenceMask.
  const uint8_t bits[4] = {1, 2, 4, 8};
  for (int i = 0; i < 4; ++i) {
    masks_[i] = mask{};
    masks_[i].window = windowInfo{0, 0, c.cameraWidth, c.cameraHeight};
    masks_[i].matrix = masksImage_.data;
    masks_[i].bits = bits[i];
  }
  return this;
}

MaskEditor* MaskEditor::setDefaultCursor() {
  // Stretches the background figure over the whole camera field and centres it on the real origin.
  // Without a background, or with an extent that is not above 0, it is left as it was; writing the
  // test as a negated comparison also catches NaN.
  Figure* bg = group_->theDfltCursor();
  const cameraInfo& c = getCameraInfo();
  if (!bg || !(c.realExtent.x > 0) || !(c.realExtent.y > 0)) return this;
  bg->theWidth(c.realExtent.x);
  bg->theHeight(c.realExtent.y);
  workPoint_->x(0, 0);
  bg->translateTo(workPoint_);
  return this;
}

MaskEditor* MaskEditor::newContext() {
  InterfVw::newContext();
  // Rebuilding wipes the painted planes, so it is done only when the camera has really changed.
  // The background is resized along with the image because its size comes from the same camera
  // data.
  if (cameraChanged()) setMasks(), setDefaultCursor();
  return this;
}

MaskImage MaskEditor::image() const {
  // Describes the shared pixels without copying them. With no pixel data the width and height are
  // 0, so a loop over the image does nothing.
  MaskImage m;
  m.bits = masksImage_.data;
  m.width = masksImage_.data ? masksImage_.width : 0;
  m.height = masksImage_.data ? masksImage_.height : 0;
  m.rowBytes = (m.width + 3) & ~3;
  return m;
}

// ---- the view

InterfVw* MaskEditor::figuresToView() {
  // Painting needs a live view and both collections. The collections are null once terminate has
  // run, and drawFiguresSolidOn uses them without a test.
  GraphicLayer* v = view();
  if (!v || !v->isAwake() || !group_ || !currentFids_) return this;
  const int d = v->memory();
  v->writeEnable(figurePlane_);
  drawFiguresSolidOn(d);
  // -1 has all bits set and opens all planes again. This must come before the outlines, whose
  // index 255 needs more than the single figure plane.
  v->writeEnable(-1);
  drawFiguresOutlinedOn(d);
  make_picture_current(d);
  return this;
}

realPoint MaskEditor::getZoomCenterPnt() {
  // Zooms about the middle of the selection's bounding box, turned into camera pixels. With
  // nothing selected the base class decides. The box is a new object and is freed here.
  QuadF* q = quadForFigureList(selectionList_);
  if (!q) return InterfVw::getZoomCenterPnt();
  const realPoint c = cameraRealToCameraPixelCoord({q->theCenterX(), q->theCenterY()});
  q->free();
  return c;
}

InterfVw* MaskEditor::prepareToOpen() {
  InterfVw::prepareToOpen();
  if (cameraChanged()) setMasks(), setDefaultCursor();
  return this;
}

InterfVw* MaskEditor::setResources() {
  InterfVw::setResources();
  // group_ is null after terminate, and setDefaultCursor reads it without a test.
  if (group_) setDefaultCursor();
  return this;
}

// ---- masks

MaskEditor* MaskEditor::makeMaskFromAndUsing(rt::OrdCltn* list, Figure* background, uint8_t plane) {
  // plane is a bit value (1, 2, 4 or 8 for the masks kept here) and not an index from 0 to 3.
  raster_.paintMask(image(), list, background, plane);
  return this;
}

// The default mask has no defined flag, so it is painted from whatever the draw list holds at the
// moment of the call.
MaskEditor* MaskEditor::makeDefaultMaskOn(int32_t plane) {
  return makeMaskFromAndUsing(group_->theDrawList(), group_->theDfltCursor(), uint8_t(plane));
}

// Returns 1 once the plane is painted, or 0 when the mask is not defined, in which case the plane
// keeps its old pixels. The test and reference versions follow the same rule.
int32_t MaskEditor::makeAcquisitionMaskOn(int32_t plane) {
  if (group_->acqDefined() != 1) return 0;
  makeMaskFromAndUsing(group_->theAcqMaskList(), group_->theAcqCursor(), uint8_t(plane));
  return 1;
}

int32_t MaskEditor::makeTestMaskOn(int32_t plane) {
  if (group_->tstDefined() != 1) return 0;
  makeMaskFromAndUsing(group_->theTstMaskList(), group_->theTstCursor(), uint8_t(plane));
  return 1;
}

int32_t MaskEditor::makeReferenceMaskOn(int32_t plane) {
  if (group_->refDefined() != 1) return 0;
  makeMaskFromAndUsing(group_->theRefMaskList(), group_->theRefCursor(), uint8_t(plane));
  return 1;
}

// Repaints on each call, so the pixels follow the latest edits. This also restores plane 1 after
// setCenterOfFigure has used it as scratch space.
mask* MaskEditor::defaultMask() {
  makeDefaultMaskOn(1);
  return maskRecord(0);
}

// Index 1 goes with bit 2, as set up in setMasks. Null means the mask is not defined, and callers
// must expect it.
mask* MaskEditor::acquisitionMask() { return makeAcquisitionMaskOn(2) == 1 ? maskRecord(1) : nullptr; }

mask* MaskEditor::testMask() { return makeTestMaskOn(4) == 1 ? maskRecord(2) : nullptr; }

mask* MaskEditor::referenceMask() { return makeReferenceMaskOn(8) == 1 ? maskRecord(3) : nullptr; }

// Finds the band of rows that holds pixels of mask i. The result lives in maskRows_, so the next
// call overwrites it, whichever mask is asked for. The plane is not painted here and must be up to
// date already.
windowInfo* MaskEditor::maskRows(int i) {
  const MaskImage img = image();
  const mask& m = masks_[i];
  // This start value means an empty band. If lo stays above hi, the returned window has height 0,
  // which differs from null: null says that no answer could be worked out.
  int32_t lo = 0, hi = -1;
  // The record must still describe the present image, with the same pixels and the same height;
  // otherwise the row arithmetic below would not hold.
  if (!img.bits || m.matrix != img.bits || m.window.height != img.height || !raster_.rowsHolding(img, m.bits, lo, hi))
    return nullptr;
  // The window counts its rows from the image's last row: image row k is window row height-1-k.
  maskRows_ = windowInfo{m.window.x, m.window.y, m.window.width, 0};
  // Example: with height 480, window y 0 and image rows 100 to 199 in use, y becomes 480 - 1 - 199
  // = 280 and the height 100.
  if (lo <= hi) maskRows_.y = int16_t(m.window.y + m.window.height - 1 - hi), maskRows_.height = int16_t(hi - lo + 1);
  return &maskRows_;
}

// ---- defining masks

MaskEditor* MaskEditor::define(rt::OrdCltn* list) {
  // Each copy is a new Figure with its own filled flag but the same Geometric as the drawn one.
  // Including or excluding the drawn figure later therefore leaves the defined mask's flag alone.
  // Figures without a shape are skipped.
  list->freeContents();
  rt::OrdCltn* draw = group_->theDrawList();
  for (uint32_t i = 0; i < draw->size(); ++i) {
    auto* f = static_cast<Figure*>(draw->at(int(i)));
    if (!f->geometric()) continue;
    // Adds the reference that the new Figure will hold, since the drawn figure keeps its own.
    f->geometric()->shared();
    list->add(Figure::withGeometric(Figure::staticClass(), f->geometric())->isFilled(f->isFilled() ? 1 : 0));
  }
  return this;
}

MaskEditor* MaskEditor::showAnd(rt::OrdCltn* list, Figure* background) {
  GraphicLayer* v = view();
  if (!v || !v->isAwake() || !background) return this;
  // Starts from the plain plot, so that figures drawn earlier do not show through the mask being
  // displayed.
  copyPlotBufToView();
  const int d = v->memory();
  v->writeEnable(-1);
  fill_color_index(d, background->isFilled() ? 255 : 0);
  background->drawSolidOn(d);
  if (list && !list->isEmpty()) {
    // The solids go into the figure plane only. The outlines need all planes again, so they wait
    // for a second pass, which also keeps a later solid from covering an earlier outline.
    v->writeEnable(figurePlane_);
    for (uint32_t i = 0; i < list->size(); ++i) {
      auto* f = static_cast<Figure*>(list->at(int(i)));
      fill_color_index(d, f->isFilled() ? 255 : 0);
      f->drawSolidOn(d);
    }
    v->writeEnable(-1);
    line_color_index(d, 255);
    perimeter_color_index(d, 255);
    for (uint32_t i = 0; i < list->size(); ++i) static_cast<Figure*>(list->at(int(i)))->drawOutlinedOn(d);
  }
  make_picture_current(d);
  // The drawing so far went to the view's memory; this step brings it to the screen.
  v->memoryToScreen();
  return this;
}

// Asking for a mask that is not defined leaves the view as it is. The test and reference versions
// behave alike.
MaskEditor* MaskEditor::showAcqMask() {
  return group_->acqDefined() ? showAnd(group_->theAcqMaskList(), group_->theAcqCursor()) : this;
}
MaskEditor* MaskEditor::showTstMask() {
  return group_->tstDefined() ? showAnd(group_->theTstMaskList(), group_->theTstCursor()) : this;
}
MaskEditor* MaskEditor::showRefMask() {
  return group_->refDefined() ? showAnd(group_->theRefMaskList(), group_->theRefCursor()) : this;
}

// Reports the first figure in the selection, whatever the others are turned to, and 0 when nothing
// is selected.
float MaskEditor::selectedAngle() const {
  return selectionList_ && !selectionList_->isEmpty() ? static_cast<Figure*>(selectionList_->at(0))->theRotation()
                                                      : 0.0f;
}

MaskEditor* MaskEditor::fringesButtonPushed() {
  getIntensityData();
  updateLiveModeButton();
  return this;
}

MaskEditor* MaskEditor::dataButtonPushed() {
  getPhaseData();
  updateLiveModeButton();
  return this;
}

MaskEditor* MaskEditor::undefine(rt::OrdCltn* list) {
  list->freeContents();
  return this;
}

// flag points to a member function that sets a value. acqDefined and its relatives are overloaded
// as getter and setter, and this parameter type picks the one taking an int32_t. The flag is
// raised last, once the background and list are complete.
MaskEditor* MaskEditor::defineMask(rt::OrdCltn* list, Figure* background, MasksGroup* (MasksGroup::*flag)(int32_t)) {
  background->isFilled(group_->theDfltCursor()->isFilled() ? 1 : 0);
  define(list);
  (group_->*flag)(1);
  changed();
  return this;
}

// Turns the mask's own background back to filled, frees its figures and lowers the flag. The
// figures being edited in the draw list are not touched.
MaskEditor* MaskEditor::undef(rt::OrdCltn* list, Figure* background, MasksGroup* (MasksGroup::*flag)(int32_t)) {
  background->isFilled(1);
  undefine(list);
  (group_->*flag)(0);
  changed();
  return this;
}

MaskEditor* MaskEditor::defineAcqMask() {
  return defineMask(group_->theAcqMaskList(), group_->theAcqCursor(), &MasksGroup::acqDefined);
}
MaskEditor* MaskEditor::defineTstMask() {
  return defineMask(group_->theTstMaskList(), group_->theTstCursor(), &MasksGroup::tstDefined);
}
MaskEditor* MaskEditor::defineRefMask() {
  return defineMask(group_->theRefMaskList(), group_->theRefCursor(), &MasksGroup::refDefined);
}
MaskEditor* MaskEditor::undefAcqMask() {
  return undef(group_->theAcqMaskList(), group_->theAcqCursor(), &MasksGroup::acqDefined);
}
MaskEditor* MaskEditor::undefTstMask() {
  return undef(group_->theTstMaskList(), group_->theTstCursor(), &MasksGroup::tstDefined);
}
MaskEditor* MaskEditor::undefRefMask() {
  return undef(group_->theRefMaskList(), group_->theRefCursor(), &MasksGroup::refDefined);
}

// ---- replacing figures

void MaskEditor::takeFigures(rt::OrdCltn* figures, bool select) {
  // Takes over the collection: each figure moves to the master list, the draw list gets a further
  // reference, and the emptied collection is freed. The caller must not use it afterwards.
  if (!figures) return;
  while (rt::Object* f = figures->removeFirst()) {
    // The selection is emptied for each figure, so only the last one stays selected: after A, B
    // and C, that is C.
    if (select) {
      group_->theSelectionList()->freeContents();
      group_->theSelectionList()->add(f->shared());
    }
    group_->theMasterList()->add(f);
    group_->theDrawList()->add(f->shared());
  }
  figures->free();
}

// The argument is used up, as takeFigures frees it. The panel's buttons are updated twice, once
// for the emptied editor and once for the new figures.
MaskEditor* MaskEditor::setDefaultMask(rt::OrdCltn* figures) {
  group_->freeDefaultFigures(0);
  if (MaskEdCntrlr* p = panel()) p->updateButtons();
  takeFigures(figures, false);
  if (MaskEdCntrlr* p = panel()) p->updateButtons();
  return this;
}

// Besides removing the figures this makes the background included again. dfltCursorInclude also
// resets the panel and announces the change.
MaskEditor* MaskEditor::clearDefaultMask() {
  group_->freeDefaultFigures(1);
  dfltCursorInclude();
  if (MaskEdCntrlr* p = panel()) p->updateButtons();
  return this;
}

// Test and reference masks are undefined because they were made from the figures being replaced;
// the acquisition mask is not undefined here. The last new figure ends up selected.
MaskEditor* MaskEditor::replaceFiguresWith(rt::OrdCltn* figures) {
  undefTstMask();
  undefRefMask();
  group_->freeNonAcqContents();
  // Figures still in the master list are set to excluded. This runs before the new ones join, so
  // that those keep the filled flag they came with.
  for (uint32_t i = 0; i < group_->theMasterList()->size(); ++i)
    static_cast<Figure*>(group_->theMasterList()->at(int(i)))->isFilled(0);
  takeFigures(figures, true);
  return this;
}

MaskEditor* MaskEditor::dfltCursorInclude() {
  // The fill is set before setBG, which copies it into bgIncluded_, and both are done before the
  // panel resets itself.
  group_->theDfltCursor()->isFilled(1);
  setBG();
  if (MaskEdCntrlr* p = panel()) p->reset();
  changed();
  return this;
}

int32_t MaskEditor::dfltCursorIncluded() const { return group_->theDfltCursor()->isFilled() ? 1 : 0; }

MaskEditor* MaskEditor::dfltCursorExclude() {
  group_->theDfltCursor()->isFilled(0);
  setBG();
  if (MaskEdCntrlr* p = panel()) p->reset();
  changed();
  return this;
}

// ---- list geometry

QuadF* MaskEditor::quadForFigureList(rt::OrdCltn* list) {
  // Gives the box around the listed figures as a new QuadF that the caller must free, or null for
  // a null or empty list. A single figure supplies its own quad, so no union is needed.
  const uint32_t n = list ? list->size() : 0;
  if (n == 0) return nullptr;
  if (n == 1) return static_cast<Figure*>(list->at(0))->asQuad();
  // The limits start inside out, so the first quad replaces all four.
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  for (uint32_t i = 0; i < n; ++i) {
    QuadF* q = static_cast<Figure*>(list->at(int(i)))->asQuad();
    if (!q) continue;
    x0 = std::min(x0, q->theMinimumX()), y0 = std::min(y0, q->theMinimumY());
    x1 = std::max(x1, q->theMaximumX()), y1 = std::max(y1, q->theMaximumY());
    q->free();
  }
  // Example: boxes from (0,0) to (2,1) and from (5,3) to (6,4) give origin (0,0), width 6 and
  // height 4.
  return rt::make<QuadF>(x0, y0, x1 - x0, y1 - y0);
}

// An empty list gives (0,0), which looks the same as a real origin there. Callers who care must
// check the list first.
realPoint MaskEditor::listOrigin(rt::OrdCltn* list) {
  QuadF* q = quadForFigureList(list);
  if (!q) return {0, 0};
  const realPoint p{q->theLeft(), q->theTop()};
  q->free();
  return p;
}

realPoint MaskEditor::listExtent(rt::OrdCltn* list) {
  QuadF* q = quadForFigureList(list);
  if (!q) return {0, 0};
  const realPoint p{q->theWidth(), q->theHeight()};
  q->free();
  return p;
}

// This is the middle of the bounding box and not the mean of the figures' centres, so one figure
// far off shifts it strongly.
realPoint MaskEditor::listCenter(rt::OrdCltn* list) {
  QuadF* q = quadForFigureList(list);
  if (!q) return {0, 0};
  const realPoint p{q->theCenterX(), q->theCenterY()};
  q->free();
  return p;
}

// ---- factories

Figure* MaskEditor::asFigure(Geometric* g) {
  // Null passes through on purpose: a shape refused for its size travels on as null through placed
  // and added, and addFigureOrFiducial ignores it.
  if (!g) return nullptr;
  Figure* f = Figure::withGeometric(Figure::staticClass(), g);
  // With automatic inclusion on, a new figure starts as filled. Fiducials do not take this
  // setting.
  if (f && autoInclude_ == 1) f->isFilled(1);
  return f;
}

Fiducial* MaskEditor::asFiducial(Geometric* g) {
  if (!g) return nullptr;
  auto* f = static_cast<Fiducial*>(Figure::withGeometric(Fiducial::staticClass(), g));
  // The distance is worked out from the visible extent at this moment and stored in the fiducial.
  if (f) f->numDist(getFiducialNumDist());
  return f;
}

template <class T>
T* MaskEditor::placed(T* f, realPoint at) {
  // workPoint_ is one scratch point shared by many methods. Its value must be used at once, since
  // the next call that places or centres something overwrites it.
  if (!f) return nullptr;
  workPoint_->x(at.x, at.y);
  f->translateTo(workPoint_);
  return f;
}

template <class T>
T* MaskEditor::centred(T* f) {
  // Shapes made from a list of points come without a requested position, so their centre is
  // computed from the shape instead.
  if (f) setCenterOfFigure(f);
  return f;
}

namespace {

// NaN fails this comparison too, so it is refused along with 0 and negative sizes.
bool positive(float v) { return double(v) > 0.0; }

// The shapes of the factory family; nil for a size that is not above 0.
Geometric* circleShape(float d) { return positive(d) ? ClosedCurve::circleOfRadius(d / 2) : nullptr; }
// Both sizes are passed on as given, while circleShape halves its diameter: a circle of 10 gets
// radius 5.
Geometric* ellipseShape(float a, float b) { return positive(a) && positive(b) ? ClosedCurve::ellipse(a, b) : nullptr; }
Geometric* squareShape(float s) { return positive(s) ? PolyGon::squareOfLength(s) : nullptr; }
Geometric* rectangleShape(float w, float h) { return positive(w) && positive(h) ? PolyGon::rectangle(w, h) : nullptr; }
// A cross's own shape is never drawn: only a fiducial's crosshair shows.
Geometric* crossShape(float s) { return positive(s) ? Crosshair::size(s)->isVisible(0) : nullptr; }
Geometric* polygonShape(rt::OrdCltn* points) { return Geometric::createFrom(PolyGon::staticClass(), points); }
Geometric* curveShape(rt::OrdCltn* points) { return Geometric::createFrom(ClosedCurve::staticClass(), points); }

}  // namespace

// The make family only builds and places the object; nothing is added to a list. A size that is
// not above 0 gives null.
Figure* MaskEditor::makeCircleFigureOf(float d, realPoint at) { return placed(asFigure(circleShape(d)), at); }
Figure* MaskEditor::makeEllipseFigureOf(float a, float b, realPoint at) {
  return placed(asFigure(ellipseShape(a, b)), at);
}
Figure* MaskEditor::makeSquareFigureOf(float s, realPoint at) { return placed(asFigure(squareShape(s)), at); }
Figure* MaskEditor::makeRectangleFigureOf(float w, float h, realPoint at) {
  return placed(asFigure(rectangleShape(w, h)), at);
}
Figure* MaskEditor::makeCrossFigureOf(float s, realPoint at) { return placed(asFigure(crossShape(s)), at); }
Figure* MaskEditor::makePolyIrregFigureFrom(rt::OrdCltn* points) { return centred(asFigure(polygonShape(points))); }
Figure* MaskEditor::makeCurveFigureFrom(rt::OrdCltn* points) { return centred(asFigure(curveShape(points))); }
Fiducial* MaskEditor::makeCircleFiducialOf(float d, realPoint at) { return placed(asFiducial(circleShape(d)), at); }
Fiducial* MaskEditor::makeEllipseFiducialOf(float a, float b, realPoint at) {
  return placed(asFiducial(ellipseShape(a, b)), at);
}
Fiducial* MaskEditor::makeSquareFiducialOf(float s, realPoint at) { return placed(asFiducial(squareShape(s)), at); }
Fiducial* MaskEditor::makeRectangleFiducialOf(float w, float h, realPoint at) {
  return placed(asFiducial(rectangleShape(w, h)), at);
}
Fiducial* MaskEditor::makeCrossFiducialOf(float s, realPoint at) { return placed(asFiducial(crossShape(s)), at); }
Fiducial* MaskEditor::makePolyIrregFiducialFrom(rt::OrdCltn* points) {
  return centred(asFiducial(polygonShape(points)));
}
Fiducial* MaskEditor::makeCurveFiducialFrom(rt::OrdCltn* points) { return centred(asFiducial(curveShape(points))); }

// At most one argument is set, as the add methods below choose by mode. If the shape was refused
// both are null, nothing is added and null is returned.
Figure* MaskEditor::added(Figure* figure, Fiducial* fiducial) {
  Figure* made = figure ? figure : fiducial;
  addFigureOrFiducial(made);
  return made;
}

// The mode decides what is made: 0 a Figure, 1 a Fiducial, and any other value nothing, with null
// returned. The add methods that follow share this pattern.
Figure* MaskEditor::addCircleOf(float d, realPoint at) {
  if (basicMode_ == 0) return added(makeCircleFigureOf(d, at), nullptr);
  return basicMode_ == 1 ? added(nullptr, makeCircleFiducialOf(d, at)) : nullptr;
}
Figure* MaskEditor::addEllipseOf(float a, float b, realPoint at) {
  if (basicMode_ == 0) return added(makeEllipseFigureOf(a, b, at), nullptr);
  return basicMode_ == 1 ? added(nullptr, makeEllipseFiducialOf(a, b, at)) : nullptr;
}
Figure* MaskEditor::addSquareOf(float s, realPoint at) {
  if (basicMode_ == 0) return added(makeSquareFigureOf(s, at), nullptr);
  return basicMode_ == 1 ? added(nullptr, makeSquareFiducialOf(s, at)) : nullptr;
}
Figure* MaskEditor::addRectangleOf(float w, float h, realPoint at) {
  if (basicMode_ == 0) return added(makeRectangleFigureOf(w, h, at), nullptr);
  return basicMode_ == 1 ? added(nullptr, makeRectangleFiducialOf(w, h, at)) : nullptr;
}
Figure* MaskEditor::addCrossOf(float s, realPoint at) {
  if (basicMode_ == 0) return added(makeCrossFigureOf(s, at), nullptr);
  return basicMode_ == 1 ? added(nullptr, makeCrossFiducialOf(s, at)) : nullptr;
}
Figure* MaskEditor::addPolyIrregFrom(rt::OrdCltn* points) {
  if (basicMode_ == 0) return added(makePolyIrregFigureFrom(points), nullptr);
  return basicMode_ == 1 ? added(nullptr, makePolyIrregFiducialFrom(points)) : nullptr;
}
Figure* MaskEditor::addCurveFrom(rt::OrdCltn* points) {
  if (basicMode_ == 0) return added(makeCurveFigureFrom(points), nullptr);
  return basicMode_ == 1 ? added(nullptr, makeCurveFiducialFrom(points)) : nullptr;
}

// ---- adding

MaskEditor* MaskEditor::addFigure(Figure* f) {
  if (!f) return this;
  clickDot_ = nullptr;
  // The new figure becomes the whole selection. That list takes the reference passed in, while the
  // master and draw lists add one each through shared().
  group_->theSelectionList()->freeContents();
  group_->theSelectionList()->add(f);
  group_->theMasterList()->add(f->shared());
  group_->theDrawList()->add(f->shared());
  updateView();
  updateVideoMonitor();
  changed();
  return this;
}

MaskEditor* MaskEditor::addFigureOrFiducial(Figure* f) {
  if (!f) return this;
  if (basicMode_ == 0) return addFigure(f);
  // In fiducials mode only a fiducial joins the current group; anything else is left alone.
  if (basicMode_ == 1 && f->is<Fiducial>()) addFiducial2(static_cast<Fiducial*>(f));
  return this;
}

// Only files and numbers the fiducial. Redrawing and announcing the change are left to the
// callers, addFiducial and addFiducial3.
MaskEditor* MaskEditor::addFiducialToGroup(Fiducial* f, FidsGroup* g) {
  if (!f || !g) return this;
  g->theSelectionList()->freeContents();
  g->theSelectionList()->add(f);
  g->theMasterList()->add(f->shared());
  g->theDrawList()->add(f->shared());
  // The number is taken after the fiducial has joined the lists; reading the count earlier would
  // leave the new one out.
  f->number(g->getNumFids());
  return this;
}

MaskEditor* MaskEditor::addFiducial(Fiducial* f) {
  addFiducialToGroup(f, currentFids_);
  changed();
  return this;
}

// Returns null on success, or a message that the caller must free. The fiducial is shown at the
// given place first and then, if asked, moved to the centroid found there.
rt::Object* MaskEditor::addFiducial3(Fiducial* f, int32_t centre, int32_t* number) {
  // Set first, so that the early return for a null fiducial also reports 0.
  if (number) *number = 0;
  if (!f) return nullptr;
  addFiducial(f);
  updateView();
  updateVideoMonitor();
  if (number) *number = f->number();
  if (!centre) return nullptr;
  rt::Object* msg = centroidFromPosition(f);
  // A failed centring undoes the addition: the fiducial is deleted and its number goes back to 0,
  // so that the caller does not keep a number that no longer applies.
  if (msg) {
    deleteFiducial(f);
    if (number) *number = 0;
  }
  updateView();
  updateVideoMonitor();
  return msg;
}

int32_t MaskEditor::addFiducial2(Fiducial* f) {
  if (!f) return 0;
  MaskEdCntrlr* p = panel();
  // Centring needs both the panel's setting and the phase data on display. dataCell() is tested
  // for null first, because two null cells would otherwise compare equal and pass.
  const int32_t centre =
      p && p->findFiducialCenter() == 1 && dataCell() && dataCell() == rt::ask_obj(client(), rt::sel<"phaseDataCell">)
          ? 1
          : 0;
  int32_t number = 0;
  // A null message means success. Otherwise the text is shown only in interactive mode with a
  // dialog service present, and the message is freed either way.
  if (rt::Object* msg = addFiducial3(f, centre, &number)) {
    if (interactiveMode && dialog_services.confirmError) dialog_services.confirmError(textOf(msg));
    msg->free();
  }
  return number;
}

// Hands any message back to its caller instead of showing it, unlike addFiducial2, and lets the
// caller rather than the panel ask for centring.
rt::Object* MaskEditor::createCrossFidAt(realPoint at, int32_t centre, int32_t* number) {
  if (number) *number = 0;
  // The default size is in view pixels and is converted to a real width, so the cross is made to
  // suit the present zoom. A converted size that is not above 0 gives no fiducial.
  Fiducial* f = makeCrossFiducialOf(viewPixelToCameraRealWidth(getDefaultFiducialSize()), at);
  if (!f) return message(" Cannot create fiducial. ");
  const int32_t c =
      centre && dataCell() && dataCell() == rt::ask_obj(client(), rt::sel<"phaseDataCell">) ? 1 : 0;
  return addFiducial3(f, c, number);
}

// ---- painting on devices

MaskEditor* MaskEditor::drawFiguresSolidOn(int device) {
  // Index 255 marks an included area and 0 an excluded one. Later figures paint over earlier ones,
  // so an excluded figure cuts a hole in what lies beneath it.
  auto solid = [device](Figure* f) {
    fill_color_index(device, f->isFilled() ? 255 : 0);
    f->drawSolidOn(device);
  };
  if (basicMode_ == 0) {
    // The background goes first; drawn later, it would cover the figures. Fiducials have no
    // background.
    solid(group_->theDfltCursor());
    for (uint32_t i = 0; i < group_->theDrawList()->size(); ++i)
      solid(static_cast<Figure*>(group_->theDrawList()->at(int(i))));
  } else if (basicMode_ == 1) {
    for (uint32_t i = 0; i < currentFids_->theDrawList()->size(); ++i)
      solid(static_cast<Figure*>(currentFids_->theDrawList()->at(int(i))));
  }
  return this;
}

MaskEditor* MaskEditor::drawFiguresOutlinedOn(int device) {
  // Any mode other than 0 and 1 gives a null list, and nothing is drawn. The background gets no
  // outline.
  rt::OrdCltn* list = basicMode_ == 0 ? group_->theDrawList() : basicMode_ == 1 ? currentFids_->theDrawList() : nullptr;
  if (!list || list->isEmpty()) return this;
  line_color_index(device, 255);
  perimeter_color_index(device, 255);
  // Text settings are made only for fiducials. The height is computed again on each drawing, so it
  // follows the zoom.
  if (basicMode_ == 1) {
    text_color_index(device, 255);
    text_alignment(device, 6, 2, 0, 0);
    character_height(device, getFiducialCharHeight());
  }
  for (uint32_t i = 0; i < list->size(); ++i) static_cast<Figure*>(list->at(int(i)))->drawOutlinedOn(device);
  return this;
}

// Paints this one shape into plane 1 after clearing it, replacing the default mask until that is
// painted again. The shape's solid flag stays set afterwards.
MaskEditor* MaskEditor::makeDfltMaskFromFigure(Figure* f) {
  if (!f || !f->geometric()) return this;
  const MaskImage img = image();
  raster_.clearPlane(img, 1);
  f->geometric()->isSolid(1);
  raster_.paint(img, f->geometric(), 1, true);
  return this;
}

// ---- centring

realPoint MaskEditor::centerPnt(PT origin, PT extent) {
  // Takes the middle between the first and last pixel, hence the 1 taken off. Origin 10 with
  // extent 5 covers 10 to 14 and gives 12; extent 4 gives 11.5.
  return {float(double(pt_x(origin)) + (double(pt_x(extent)) - 1) / 2),
          float(double(pt_y(origin)) + (double(pt_y(extent)) - 1) / 2)};
}

// Both sizes are fractions of the visible height, so labels keep their proportion to the view. A
// visible height of 75 gives a distance of 2.5 and characters 3 high.
float MaskEditor::getFiducialNumDist() const { return float(double(getViewInfo().visibleRealExtent.y) / 30.0); }
float MaskEditor::getFiducialCharHeight() const { return float(double(getViewInfo().visibleRealExtent.y) / 25.0); }

MaskEditor* MaskEditor::setCenterOfFigure(Figure* f) {
  Geometric* g = f ? f->geometric() : nullptr;
  if (!g) return this;
  makeDfltMaskFromFigure(f);
  sizeInfo info{};
  // The centre comes from the painted pixels, which suits irregular outlines. Without an image, or
  // if the size computation fails, the shape works out its own centre.
  if (masksImage_.data && mt_mask_size_info(maskRecord(0), nullptr, &info) == 0) {
    // Image rows run opposite to camera pixel y, so the row is flipped before it is turned into
    // real coordinates.
    const realPoint p = cameraPixelToCameraRealCoord({float(info.centroid_x), flipCameraPixelYCoord(float(info.centroid_y))});
    workPoint_->x(p.x, p.y);
    // Moves only the centre point; the outline stays where it was drawn.
    g->centerPnt()->translateTo(workPoint_);
  } else {
    g->setCenter();
    workPoint_->x(g->theCenterX(), g->theCenterY());
  }
  // Both branches leave the centre in workPoint_, so the crosshair lands on the same point
  // whichever one ran.
  if (basicMode_ == 1 && f->is<Fiducial>() && static_cast<Fiducial*>(f)->crosshair())
    static_cast<Fiducial*>(f)->crosshair()->translateTo(workPoint_);
  return this;
}

rt::Object* MaskEditor::centroidFromPosition(Figure* f) {
  // Starts at the figure's centre, looks for the centroid of a hole in the data there and moves
  // the whole figure onto it. Null means success, but also that no figure was given; a message
  // means the figure has not moved.
  if (!f) return nullptr;
  const realPoint c = cameraRealToCameraPixelCoord({f->theCenterX(), f->theCenterY()});
  const float row = flipCameraPixelYCoord(c.y);
  // The cell is asked for its data only if it answers that selector. Without data the call below
  // is skipped and an invalid parameter error is reported.
  auto* dm = dataCell() ? static_cast<const datamat*>((dataCell()->respondsTo(rt::sel<"datamatPtr">) ? dataCell()->perform(rt::sel<"datamatPtr">).ptr() : nullptr)) : nullptr;
  sizeInfo info{};
  // The start position is cut to whole pixels: 101.9 becomes 101.
  const int err = dm ? mt_hole_centroid_at(dm, nullptr, int32_t(c.x), int32_t(row), &info) : ERR_INVALID_PARAM;
  if (err) return message(errorNumToText(err));
  const realPoint p = cameraPixelToCameraRealCoord({float(info.centroid_x), flipCameraPixelYCoord(float(info.centroid_y))});
  workPoint_->x(p.x, p.y);
  f->translateTo(workPoint_);
  return nullptr;
}

// ---- mode and state

MaskEditor* MaskEditor::setLists() {
  // The three pointers are borrowed and hold no references. They must be set again after a change
  // of mode, of currentFids_ or of fids_, or they would point at the wrong lists or at freed ones.
  if (basicMode_ == 0) {
    masterList_ = group_->theMasterList();
    drawList_ = group_->theDrawList();
    selectionList_ = group_->theSelectionList();
  } else if (basicMode_ == 1) {
    masterList_ = currentFids_->theMasterList();
    drawList_ = currentFids_->theDrawList();
    selectionList_ = currentFids_->theSelectionList();
  }
  return this;
}

MaskEditor* MaskEditor::setTitleForBasicMode() {
  if (basicMode_ == 0) assignSTR("Mask Editor");
  else if (basicMode_ == 1) assignSTR("Fiducial Editor");
  return this;
}

MaskEditor* MaskEditor::setBasicMode() {
  MaskEdCntrlr* p = panel();
  // Without a panel the editor falls back to mask mode. The lists are switched before the view is
  // updated, so that the drawing and the lists belong to the same mode.
  basicMode_ = p ? p->theBasicMode() : 0;
  setTitleForBasicMode();
  setLists();
  updateView();
  updateVideoMonitor();
  if (p) p->reset();
  return this;
}

MaskEditor* MaskEditor::reset() {
  // Clears only the set being edited: resetting the masks leaves the fiducials alone, and the
  // other way round.
  if (basicMode_ == 0) {
    undefAcqMask();
    undefTstMask();
    undefRefMask();
    clearDefaultMask();
    setBG();
  } else if (basicMode_ == 1) {
    // Freeing the collection leaves currentFids_ and the working lists pointing at old groups, so
    // setLists has to run before anything is redrawn.
    fids_->free();
    fids_ = FidsGroupCltn::withGroups(5);
    currentFids_ = fids_->getPrimaryFidsGroup();
    fidsGroupIndex_ = 0;
    setLists();
  }
  updateView();
  updateVideoMonitor();
  if (MaskEdCntrlr* p = panel()) p->reset();
  changed();
  return this;
}

MaskEditor* MaskEditor::toggleAutoInclude() {
  // Flips between 0 and 1 and relies on the value being one of these. It affects figures made from
  // now on, not those already in the lists.
  autoInclude_ = 1 - autoInclude_;
  return this;
}

MaskEditor* MaskEditor::toggleBG() {
  Figure* bg = group_->theDfltCursor();
  bg->isFilled(bg->isFilled() ? 0 : 1);
  // This flag is flipped on its own and not read from the figure, so it stays in step only if the
  // two agreed before. setBG copies the figure's state when they must be brought together.
  bgIncluded_ = 1 - bgIncluded_;
  updateView();
  changed();
  return this;
}

MaskEditor* MaskEditor::setBG() {
  bgIncluded_ = group_->theDfltCursor()->isFilled() ? 1 : 0;
  return this;
}

int32_t MaskEditor::anyFiguresExist() const {
  // In fiducials mode the count covers the whole collection of groups, so the answer can be 1
  // while the current group is empty. Mask mode looks at the master list only.
  if (basicMode_ == 1) return fids_->getTotalNumFiducials() != 0 ? 1 : 0;
  return masterList_ && !masterList_->isEmpty() ? 1 : 0;
}
