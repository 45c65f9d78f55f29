// The mask and fiducial editor: a camera view holding the figures of one masks group and five
// fiducial groups, from which the applications and their data cells take their masks.
//
// Masks are painted on request into one byte image of the camera's size (rows bottom-up, padded to
// 4 bytes), one bit plane each: 1 the default mask (the draw list), 2 the acquisition, 4 the test
// and 8 the reference mask (snapshots of the draw list sharing its shapes). A mask record answered
// holds its mask only until its plane is painted again: by the next request for it, by a figure
// centring (the default plane) or by a video-monitor update (every plane). Callers use it at once.
//
// The editor works in masks mode (0) or fiducials mode (1), which chooses the lists the user
// edits and the figures drawn. Fiducial coordinates pass to and from the applications in camera
// pixels (y up from the bottom row, pixel centres on integers).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/views/interf_vw.h"
#include "app/views/interf_vw_cntrlr.h"
#include "app/masks/mask_ed_cntrlr.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "masks/mask_groups.h"
#include "masks/mask_raster.h"
#include "plots/tidegraph/tg_types.h"

class MaskEditor;
class Button;
class EchoBox2;

class MaskEditor : public InterfVw {
  TS_OBJECT(MaskEditor)
 public:
  MaskEditor() = default;
  explicit MaskEditor(rt::ArchiveInit a) : InterfVw(a) {}

  // A new editor for an application or a data cell, which it takes as client and dependent.
  static MaskEditor* newFrom(const rt::Class* cls, rt::Object* client);

  // ---- masks (nothing redrawn, nobody told)
  mask* defaultMask();
  // Nil while the mask is not defined (its plane then keeps what it held).
  mask* acquisitionMask();
  mask* testMask();
  mask* referenceMask();
  const tg_smd_buffer& masksImage() const { return masksImage_; }
  MaskEditor* makeMaskFromAndUsing(rt::OrdCltn* list, Figure* background, uint8_t plane);
  // Each paints its list and background figure on the plane asked for; the defined masks answer
  // 1, or 0 without painting while the mask is not defined.
  MaskEditor* makeDefaultMaskOn(int32_t plane);
  int32_t makeAcquisitionMaskOn(int32_t plane);
  int32_t makeTestMaskOn(int32_t plane);
  int32_t makeReferenceMaskOn(int32_t plane);
  int32_t acqMaskDefined() const { return group_ ? group_->acqDefined() : 0; }
  int32_t tstMaskDefined() const { return group_ ? group_->tstDefined() : 0; }
  int32_t refMaskDefined() const { return group_ ? group_->refDefined() : 0; }

  // ---- defining masks: a defined mask is a snapshot of the draw list, sharing its shapes
  MaskEditor* defineAcqMask();
  MaskEditor* defineTstMask();
  MaskEditor* defineRefMask();
  MaskEditor* undefAcqMask();
  MaskEditor* undefTstMask();
  MaskEditor* undefRefMask();
  // The mask on the view until its next redraw: the background over the camera field in every
  // plane, the figures' fills in the figure plane and their outlines; nothing for an undefined mask.
  MaskEditor* showAcqMask();
  MaskEditor* showTstMask();
  MaskEditor* showRefMask();
  MaskEditor* showAnd(rt::OrdCltn* list, Figure* background);
  MaskEditor* define(rt::OrdCltn* list);
  MaskEditor* undefine(rt::OrdCltn* list);

  // ---- replacing figures
  rt::OrdCltn* figures() const { return group_->theDrawList(); }
  // The collection's figures (one share each handed over) become the default figures; the
  // collection is freed.
  MaskEditor* setDefaultMask(rt::OrdCltn* figures);
  MaskEditor* clearDefaultMask();
  MaskEditor* replaceFiguresWith(rt::OrdCltn* figures);
  MaskEditor* dfltCursorInclude();
  MaskEditor* dfltCursorExclude();
  // 1 while the background of the default mask is included (a plain default mask), 0 excluded.
  int32_t dfltCursorIncluded() const;

  // ---- list geometry (calibrated millimetres)
  QuadF* quadForFigureList(rt::OrdCltn* list);
  realPoint listOrigin(rt::OrdCltn* list);
  realPoint listExtent(rt::OrdCltn* list);
  realPoint listCenter(rt::OrdCltn* list);
  realPoint selectionListOrigin() { return listOrigin(selectionList_); }
  realPoint selectionListExtent() { return listExtent(selectionList_); }
  realPoint selectionListCenter() { return listCenter(selectionList_); }
  realPoint masterListOrigin() { return listOrigin(masterList_); }
  realPoint masterListExtent() { return listExtent(masterList_); }
  realPoint masterListCenter() { return listCenter(masterList_); }
  realPoint tstMaskCenter() { return listCenter(group_ ? group_->theTstMaskList() : nullptr); }
  realPoint refMaskCenter() { return listCenter(group_ ? group_->theRefMaskList() : nullptr); }

  // ---- factories: sizes and positions in calibrated millimetres
  Figure* makeCircleFigureOf(float diameter, realPoint at);
  Figure* makeEllipseFigureOf(float major, float minor, realPoint at);
  Figure* makeSquareFigureOf(float side, realPoint at);
  Figure* makeRectangleFigureOf(float width, float height, realPoint at);
  Figure* makeCrossFigureOf(float size, realPoint at);
  // The points (PointF) go to the shape.
  Figure* makePolyIrregFigureFrom(rt::OrdCltn* points);
  Figure* makeCurveFigureFrom(rt::OrdCltn* points);
  Fiducial* makeCircleFiducialOf(float diameter, realPoint at);
  Fiducial* makeEllipseFiducialOf(float major, float minor, realPoint at);
  Fiducial* makeSquareFiducialOf(float side, realPoint at);
  Fiducial* makeRectangleFiducialOf(float width, float height, realPoint at);
  Fiducial* makeCrossFiducialOf(float size, realPoint at);
  Fiducial* makePolyIrregFiducialFrom(rt::OrdCltn* points);
  Fiducial* makeCurveFiducialFrom(rt::OrdCltn* points);
  // By the basic mode: a mask figure or a fiducial, added; nil in any other mode.
  Figure* addCircleOf(float diameter, realPoint at);
  Figure* addEllipseOf(float major, float minor, realPoint at);
  Figure* addSquareOf(float side, realPoint at);
  Figure* addRectangleOf(float width, float height, realPoint at);
  virtual Figure* addCrossOf(float size, realPoint at);
  Figure* addPolyIrregFrom(rt::OrdCltn* points);
  Figure* addCurveFrom(rt::OrdCltn* points);

  // ---- drawing tools: each runs from the press in the picture until its figure is drawn
  // A rubber-band box of at least 4 x 4 pixels, without read-outs, anywhere on the desktop.
  EchoBox2* defaultEchoBox() override;
  MaskEditor* circleFromUser();
  MaskEditor* ellipseFromUser();
  MaskEditor* squareFromUser();
  MaskEditor* rectangleFromUser();
  // Left and middle clicks add vertices, a right click the last; fewer than 3 are refused.
  MaskEditor* polyIrregFromUser();
  // A free-hand stroke: one point per event in which the pointer moved.
  MaskEditor* curveFromUser();
  // A cross fiducial of the default size (41 view pixels) at the press.
  MaskEditor* crossFromUser();
  MaskEditor* polyRegFromUser() { return this; }
  MaskEditor* arcFromUser() { return this; }
  MaskEditor* quadFromUser() { return this; }

  // ---- editing with the mouse, from the press in the picture; nothing without a selection
  MaskEditor* moveFiguresFromUser();
  MaskEditor* copyFiguresFromUser();
  MaskEditor* adjustFiguresFromUser();
  MaskEditor* resizeFiguresFromUser();
  // The figure whose outline crosses a box of 1/30 of the shown part joins the selection.
  MaskEditor* selectFiguresFromUser();
  MaskEditor* rotateFiguresFromUser() { return this; }

  // ---- selection
  QuadF* selectionListQuad();
  MaskEditor* selectAllFigures();
  MaskEditor* selectNextOrPrevFigure(int32_t d);
  MaskEditor* selectNextFigure() { return selectNextOrPrevFigure(1); }
  MaskEditor* selectPrevFigure() { return selectNextOrPrevFigure(-1); }
  int32_t anyFiguresSelected() const { return selectionList_ && !selectionList_->isEmpty() ? 1 : 0; }
  MaskEditor* clearSelectionList();
  // The dot a click of a figure tool made (a press without a drag), while it is still the one
  // selected figure: a figure typed into the panel's boxes takes its place. Null otherwise.
  Figure* selectedClickDot() const;

  // ---- deleting and filling
  MaskEditor* deleteFigure(Figure* f);
  MaskEditor* deleteFiducial(Fiducial* f);
  // 1 done, 0 for a number outside 0 (all) to the primary group's count.
  int32_t deleteFiducialNum(int32_t n);
  virtual MaskEditor* deleteSelectedFigures();
  MaskEditor* fillFigures(rt::OrdCltn* list);
  MaskEditor* fillSelectedFigures();
  MaskEditor* unfillSelectedFigures();
  MaskEditor* unfillAllFigures();

  // ---- numeric edits: positions in calibrated millimetres, sizes in percent, angles in radians
  MaskEditor* moveFigureTo(Figure* f, realPoint to);
  MaskEditor* moveFiguresTo(rt::OrdCltn* list, realPoint to);
  MaskEditor* moveFiguresBy(rt::OrdCltn* list, realPoint by);
  MaskEditor* moveAllFiguresTo(realPoint to);
  MaskEditor* moveSelectedFiguresTo(realPoint to);
  MaskEditor* moveDrawListFiguresTo(realPoint to);
  MaskEditor* moveAcqMaskListFiguresTo(realPoint to);
  MaskEditor* moveTstMaskListFiguresTo(realPoint to);
  MaskEditor* moveRefMaskListFiguresTo(realPoint to);
  MaskEditor* moveAllFiguresBy(realPoint by);
  MaskEditor* moveSelectedFiguresBy(realPoint by);
  MaskEditor* adjustFigureTo(Figure* f, float w, float h);
  MaskEditor* adjustFiguresTo(rt::OrdCltn* list, float w, float h);
  MaskEditor* adjustFiguresBy(rt::OrdCltn* list, float px, float py);
  MaskEditor* adjustAllFiguresTo(float w, float h);
  MaskEditor* adjustSelectedFiguresTo(float w, float h);
  MaskEditor* adjustAllFiguresBy(float px, float py);
  MaskEditor* adjustSelectedFiguresBy(float px, float py);
  MaskEditor* resizeFigureTo(Figure* f, float p);
  MaskEditor* resizeFiguresTo(rt::OrdCltn* list, float p);
  MaskEditor* resizeAllFiguresTo(float p);
  MaskEditor* resizeSelectedFiguresTo(float p);
  MaskEditor* rotateFigureBy(Figure* f, float a);
  MaskEditor* rotateFiguresBy(rt::OrdCltn* list, float a);
  MaskEditor* rotateAllFiguresBy(float a);
  MaskEditor* rotateSelectedFiguresBy(float a);
  MaskEditor* rotateSelectedFigureBy(float a);
  MaskEditor* copySelectedFiguresTo(realPoint to);
  // The draw list's figure whose centre lies nearest (the earlier on a tie), or nil.
  Figure* findFigureClosestTo(realPoint p);
  // The rectangle of the master list as a new QuadF (nil without figures).
  QuadF* masterListQuad() { return quadForFigureList(masterList_); }
  // New quads bounding the masks group's draw list and its mask lists, owned by the caller.
  QuadF* drawListQuad() { return quadForFigureList(group_ ? group_->theDrawList() : nullptr); }
  QuadF* acqMaskListQuad() { return quadForFigureList(group_ ? group_->theAcqMaskList() : nullptr); }
  QuadF* tstMaskListQuad() { return quadForFigureList(group_ ? group_->theTstMaskList() : nullptr); }
  QuadF* refMaskListQuad() { return quadForFigureList(group_ ? group_->theRefMaskList() : nullptr); }
  // Offered by name and answers nil: a mask gives no centroid of its own.
  rt::Object* centroidFromMask(rt::Object*) { return nullptr; }

  // ---- adding and painting
  MaskEditor* addFigure(Figure* f);
  MaskEditor* addFiducialToGroup(Fiducial* f, FidsGroup* g);
  MaskEditor* addFiducial(Fiducial* f);
  // Nil, or a new string with the message when centring on the data failed (the fiducial is then
  // deleted again and *number is 0).
  rt::Object* addFiducial3(Fiducial* f, int32_t centre, int32_t* number);
  int32_t addFiducial2(Fiducial* f);
  // By the basic mode: masks mode adds it as a mask figure, fiducials mode as a fiducial of the
  // current group; any other mode, and nil, add nothing.
  MaskEditor* addFigureOrFiducial(Figure* f);
  rt::Object* createCrossFidAt(realPoint at, int32_t centre, int32_t* number);
  MaskEditor* makeDfltMaskFromFigure(Figure* f);
  virtual MaskEditor* drawFiguresSolidOn(int device);
  virtual MaskEditor* drawFiguresOutlinedOn(int device);

  // ---- centring
  MaskEditor* setCenterOfFigure(Figure* f);
  // Nil, or a new string with the library's message; the figure stays where it was then.
  rt::Object* centroidFromPosition(Figure* f);
  static realPoint centerPnt(PT origin, PT extent);
  float getDefaultFiducialSize() const { return 41.0f; }
  float getFiducialNumDist() const;
  float getFiducialCharHeight() const;

  // ---- masks files: nil, or a new string with the message
  rt::Object* saveMasksTo(rt::Object* path);
  rt::Object* loadMasksFrom(rt::Object* path);
  int32_t saveMasksNamed(rt::Object* name);
  int32_t loadMasksNamed(rt::Object* name);
  MaskEditor* saveMasks();
  MaskEditor* loadMasks();
  const std::string& masksFileName() const { return masksFileName_; }

  // ---- fiducials files: the archive (type 7) of the groups, or of group 0 alone while the others
  // are empty, and the comma-separated file (type 37) of camera pixels with y from the top row.
  // Nil, or a new string with the message.
  MaskEditor* saveFiducials();
  MaskEditor* loadFiducials();
  int32_t loadFiducialsNamed(rt::Object* name);
  // Type 7 or 37; nothing written and nil for any other.
  rt::Object* saveFiducialsToAs(rt::Object* path, int32_t type);
  rt::Object* saveFiducialsToObjcFile(rt::Object* path);
  rt::Object* saveFiducialsToCsvFile(rt::Object* path);
  rt::Object* loadFiducialsFrom(rt::Object* path);
  rt::Object* loadFiducialsFromObjcFile(rt::Object* path);
  rt::Object* loadFiducialsFromCsvFile(rt::Object* path);
  const std::string& fidsFileName() const { return fidsFileName_; }

  // ---- mode, state, counts
  MaskEditor* setBasicMode();
  int32_t basicMode() const { return basicMode_; }
  virtual MaskEditor* setLists();
  virtual MaskEditor* setTitleForBasicMode();
  virtual MaskEditor* reset();
  MaskEditor* toggleAutoInclude();
  int32_t autoInclude() const { return autoInclude_; }
  int32_t bgIncluded() const { return bgIncluded_; }
  MaskEditor* toggleBG();
  MaskEditor* setBG();
  int32_t anyFiguresExist() const;
  int32_t numFiguresAvailable() const { return masterList_ ? int32_t(masterList_->size()) : 0; }
  int32_t numFiguresSelected() const { return selectionList_ ? int32_t(selectionList_->size()) : 0; }
  // The turn of the first selected figure (0 with none selected).
  float selectedAngle() const;
  int32_t testData() const { return dataCell() ? 1 : 0; }
  // A " Close " button beside the panel (the gauge application's editor has one).
  MaskEditor* addCloseButton();
  Button* closeButton() const { return closeButton_; }
  // The panel's Fringes and Data buttons.
  MaskEditor* fringesButtonPushed();
  MaskEditor* dataButtonPushed();
  MasksGroup* theMasksGroup() const { return group_; }
  FidsGroupCltn* fidsGroups() const { return fids_; }
  rt::OrdCltn* masterList() const { return masterList_; }
  rt::OrdCltn* drawList() const { return drawList_; }
  rt::OrdCltn* selectionList() const { return selectionList_; }

  // ---- display and video monitor
  virtual MaskEditor* updateVideoMonitor();
  MaskEditor* figuresToMasksSMD();
  MaskEditor* copyToVideoMonitor(sysInfo* si);
  MaskEditor* newContext() override;
  MaskEditor* setMasks();
  MaskEditor* setDefaultCursor();
  int32_t figurePlane() const { return figurePlane_; }
  int32_t maskDevice() const { return maskDevice_; }

  // ---- fiducial groups
  uint32_t fidsGroupIndex() const { return fidsGroupIndex_; }
  FidsGroup* currentFidsGroup() const { return currentFids_; }
  std::string getFidsGroupNameSTR() const;
  int32_t changeFidsGroup(uint32_t i);
  MaskEditor* nextFidsGroup();
  MaskEditor* renumberFids();
  int32_t getNumFiducialGroups() const { return fids_->getNumFidsGroups(); }
  // A new coordinate array the caller frees, or nil for a group out of range or empty.
  flt_pnt2_ary* getFiducialCoordsForGroup(int32_t g);
  flt_pnt2_ary* getPrimaryFiducialCoords() { return getFiducialCoordsForGroup(0); }
  MaskEditor* beginSetFiducialCoordsForGroup() { return this; }
  MaskEditor* setFiducialCoordsForGroup(int32_t g, const flt_pnt2_ary* coords);
  MaskEditor* endSetFiducialCoordsForGroup();

  InterfVwCntrlr* defaultCntrlr() override;
  StdLayer2* close() override;
  // The camera view's menu under the title "Mask Editor".
  Menu1* defaultMenu() override;
  // The masks group's lists, figure by figure with their shapes and extra shares, to the
  // diagnostic log.
  MaskEditor* printMasksGroup();
  // The editor's window is not sized by the user.
  bool hasStretchBox() const override { return false; }
  int32_t allowZoomingView() const override { return 1; }
  int32_t allowPanningViewWithMouse() const override { return 1; }
  int32_t allowPanningViewWithScrollBars() const override { return 1; }
  int32_t allowLiveView() const override { return 1; }
  // The figures of the mode over the picture: fills in the figure plane, outlines in colour 255.
  InterfVw* figuresToView() override;
  // The centre of the selected figures in camera pixels, or none.
  realPoint getZoomCenterPnt() override;
  InterfVw* prepareToOpen() override;
  InterfVw* setResources() override;
  MaskEdCntrlr* panel() const;
  void terminate() override;

 protected:
  MaskEditor* redrawAndTell();
  // The working lists of a subclass's own group.
  void useListsOf(rt::OrdCltn* master, rt::OrdCltn* draw, rt::OrdCltn* selection) {
    masterList_ = master, drawList_ = draw, selectionList_ = selection;
  }

 private:
  MaskEditor* boxFromUser(int kind);
  // The default box the size of the selection's rectangle r on the screen, centred on it.
  EchoBox2* selectionBox(QuadF* r);
  MaskEditor* moveOrCopyFromUser(bool copy);
  MaskEditor* sizeSelectionFromUser(bool adjust);
  MaskEditor* fillOrUnfill(rt::OrdCltn* list, int32_t on);
  void deleteByMode(Figure* f);
  static bool degenerate(Figure* f);
  Figure* asFigure(Geometric* g);
  Fiducial* asFiducial(Geometric* g);
  template <class T>
  T* placed(T* f, realPoint at);
  template <class T>
  T* centred(T* f);
  Figure* added(Figure* figure, Fiducial* fiducial);
  MaskImage image() const;
  mask* maskRecord(int i) { return &masks_[i]; }
  // The rows of mask i's window outside which it holds no point, as its image stands; nil when
  // the painter cannot tell.
  windowInfo* maskRows(int i);
  MaskEditor* undef(rt::OrdCltn* list, Figure* background, MasksGroup* (MasksGroup::*flag)(int32_t));
  MaskEditor* defineMask(rt::OrdCltn* list, Figure* background, MasksGroup* (MasksGroup::*flag)(int32_t));
  // Frees the collection after its figures went into the lists.
  void takeFigures(rt::OrdCltn* figures, bool select);

  MasksGroup* group_ = nullptr;
  FidsGroupCltn* fids_ = nullptr;
  uint32_t fidsGroupIndex_ = 0;
  FidsGroup* currentFids_ = nullptr;
  rt::OrdCltn* masterList_ = nullptr;
  rt::OrdCltn* drawList_ = nullptr;
  rt::OrdCltn* selectionList_ = nullptr;
  Figure* clickDot_ = nullptr;  // compared with the lists' members only, never followed
  std::string masksFileName_, fidsFileName_;
  PointF* workPoint_ = nullptr;
  int32_t autoInclude_ = 1;
  int32_t bgIncluded_ = 1;
  int32_t maskDevice_ = -1;
  tg_smd_buffer masksImage_{};
  mask masks_[4]{};
  windowInfo maskRows_{};  // maskRows' answer
  int32_t figurePlane_ = 128;
  int32_t basicMode_ = 0;
  Button* closeButton_ = nullptr;
  MaskRaster raster_;
  std::vector<uint8_t> ownImage_;  // the image when no memory device could be had

  // The record answers of the operations by name.
  void* defaultMaskPtr() { return defaultMask(); }
  void* acquisitionMaskPtr() { return acquisitionMask(); }
  void* testMaskPtr() { return testMask(); }
  void* referenceMaskPtr() { return referenceMask(); }
  void* testMaskRowsPtr() { return maskRows(2); }
  void* referenceMaskRowsPtr() { return maskRows(3); }
  void* coordsPtr(int32_t g) { return getFiducialCoordsForGroup(g); }
  void* primaryCoordsPtr() { return getPrimaryFiducialCoords(); }
  MaskEditor* setCoordsPtr(int32_t g, void* a) { return setFiducialCoordsForGroup(g, static_cast<flt_pnt2_ary*>(a)); }
};
