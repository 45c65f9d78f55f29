// The mask and fiducial editor operations of the script interface: the editor opened (and waited
// for), masks and fiducials files loaded and saved, a mask figure found near a point, the centre
// and size of one figure or of all of them read, figures moved, resized, turned and adjusted, and
// cross fiducials placed and deleted. Positions and sizes are camera pixels of the editor or
// lengths from its calibrated origin.
#include <cmath>
#include <string>

#include "app/app_access.h"
#include "app/app_own_windows.h"
#include "app/masks/mask_editor.h"
#include "app/script/app_script_call.h"
#include "app/script/app_script_camera.h"
#include "app/script/app_script_interface.h"
#include "core/fs/open_beneath.h"
#include "core/key_codes.h"
#include "masks/figure.h"
#include "masks/point_f.h"
#include "model/startup/abort_check.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/display/cursor.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"
#include "units/no_value.h"
#include "units/unit_functions.h"

namespace script_ops {

// Each operation checks its arguments, finds the application's mask editor and answers 0, or
// nonzero with a failure text left on the call. Positions travel in two steps: a CameraFrame turns
// the script's units into camera pixels, and the editor turns pixels into its own camera-real
// coordinates; reads go the other way. Edits of one figure or of all share onFigures, which takes
// the lock, resolves the mask id, runs the given work and refreshes the panel. File operations
// check the name first and then keep a path scope open around the editor's work. The table at the
// end ties script names to these functions.
bool sessionFile(const Call& call, const char* text, int write, std::string* path) {
  // A missing name counts as a malformed call, and *path keeps what it held.
  if (!text) return call.malformed(), false;
  *path = bi_session_path(text, write);
  // The check runs on the name bi_session_path returned, which is also the string the callers go
  // on to use, so the name checked and the name opened can't differ.
  return !refused(call, path->c_str(), write);
}

namespace {

constexpr const char* kNoEditor = " No mask editor. ";
constexpr const char* kBadMask = " Invalid mask id ";
// Unit codes in the numbering lookup_unit_text answers with, so its result can be compared with
// them directly; they are not angles.
constexpr int32_t kDegrees = 33;
constexpr int32_t kRadians = 36;

// A nil application, a missing window and an object of another class all end in the same failure
// text and nullptr; the class test has to come before the cast. Callers then just return 1, since
// the text is already set.
MaskEditor* editorOf(const Call& call, App* app) {
  rt::Object* e = app ? app_access::windows(app).maskEditor : nullptr;
  if (!e || !e->isKindOf(MaskEditor::staticClass())) return call.fail(kNoEditor), nullptr;
  return static_cast<MaskEditor*>(e);
}

// The figure a mask id names (nil with *all for 0); false after the failure text.
bool maskFigure(const Call& call, MaskEditor* editor, int k, Figure** figure, bool* all) {
  int32_t id = 0;
  if (!call.integer(k, &id)) return call.malformed(), false;
  *figure = nullptr;
  *all = id == 0;
  // Id 0 succeeds with a nil figure, so callers must look at *all or at the pointer before they
  // use the figure.
  if (*all) return true;
  // The id has to name a Figure, and that figure must also be in this editor's master list; a
  // figure held elsewhere is refused like an unknown id.
  rt::Object* o = script_object_of(id, Figure::staticClass());
  if (!o || !editor->masterList() || !editor->masterList()->contains(o)) return call.fail(kBadMask), false;
  *figure = static_cast<Figure*>(o);
  return true;
}

// The editor's frame: lengths from the pixel of the calibrated origin.
bool editorFrame(const Call& call, App* app, MaskEditor* editor, const char* unit, CameraFrame* frame) {
  if (!readLateralUnit(call, app, unit, kResUnknownTo, frame)) return false;
  // Camera-real {0, 0} is the calibrated origin. Its pixel is stored only after readLateralUnit
  // has succeeded in filling the frame, and from then on the frame measures positions from that
  // pixel.
  const realPoint o = editor->cameraRealToCameraPixelCoord({0, 0});
  frame->originX = o.x, frame->originY = o.y;
  return true;
}

void showValues(MaskEditor* editor) {
  if (MaskEdCntrlr* panel = editor->panel()) panel->updateIoBoxes();
}

// editmasks, editfids (wait): the editor in the mode, and with a wait, the user's work in it
// until the window is closed or Escape is pressed.
int editFigures(const Call& call, int32_t mode) {
  App* app = sessionApp(call);
  int32_t wait = 0;
  if (!app || !call.integer(1, &wait)) return call.malformed();
  // The lock object lives until the function returns, so with a wait it spans the whole time the
  // user works in the editor.
  Locked lock;
  if (!lock.held()) return call.fail("");
  MaskEditor* editor = editorOf(call, app);
  if (!editor) return 1;
  // The mode is set before the window is opened, so the editor comes up already in it.
  if (MaskEdCntrlr* panel = editor->panel()) panel->setBasicMode(mode);
  app_access::openMaskEditor(app);
  // Without a wait the editor stays open; the close further down belongs to the waiting path only.
  if (!wait) return 0;
  userAbortFlag = 0;
  Cursor* cursor = Cursor::selectCursor();
  // Pushed once here and popped once after the loop. The loop is therefore left by break and not
  // by return, or the cursor stack would stay one deeper.
  Cursor::push(cursor);
  for (;;) {
    // Tested before each read, because with nobody to answer modalRead would have no user input to
    // end the wait.
    if (modalNobodyToAnswer()) {
      call.fail(" Processing aborted. ");
      break;
    }
    const uint32_t type = modalRead();
    // modalRead gives only the event's type; the key is taken from gp_currentEvent, so this test
    // has to follow the read.
    if (type == kEvKeyboard && gp_currentEvent.key_code == kKeyEscape) {
      call.fail(" Processing aborted. ");
      break;
    }
    // An event the editor doesn't take only restores the select cursor, and the visibility test is
    // skipped for it.
    if (!editor->processEvent()) {
      Cursor::currentCursor(cursor);
      continue;
    }
    // A window closed by the user ends the wait without a failure text, which is what makes the
    // result 0.
    if (!editor->visible()) break;
  }
  Cursor::pop();
  editor->close();
  // The text tells the two endings apart: Escape or nobody to answer has set one and gives 1, a
  // closed window has not and gives 0.
  return call.message()[0] ? 1 : 0;
}
int editMasks(const Call& call) { return editFigures(call, 0); }
int editFiducials(const Call& call) { return editFigures(call, 1); }

// loadmasks, loadfids (file), through the session's file rules.
int loadFile(const Call& call, rt::Sel op) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  std::string path;
  if (!sessionFile(call, call.text(1), 0, &path)) return 1;
  // The scope must outlive the perform below, where the editor reads the file. It is declared
  // after path, so it is also destroyed before the string whose characters it was given.
  u_beneath_scope confine(bi_session_roots(), path.c_str());
  Locked lock;
  if (!lock.held()) return call.fail("");
  MaskEditor* editor = editorOf(call, app);
  if (!editor) return 1;
  userAbortFlag = 0;
  // Owned here and released on return, so the name stays alive for the whole load.
  rt::Owned<rt::CharString> name(rt::make<rt::CharString>(path));
  rt::Object* why = editor->perform(op, static_cast<rt::Object*>(name.get())).obj();
  // Only a CharString can be passed on as a message. An answer of another class is freed here and
  // reported as a failure with an empty text; a nil answer goes on to outcome.
  if (why && !why->is<rt::CharString>()) return why->free(), call.fail("");
  return call.outcome(static_cast<rt::CharString*>(why));
}
int loadMasks(const Call& call) { return loadFile(call, rt::sel<"loadMasksFrom:">); }
int loadFiducials(const Call& call) { return loadFile(call, rt::sel<"loadFiducialsFrom:">); }

// showmasks, showfids: the panel in the mode, the editor not opened.
int showMode(const Call& call, int32_t mode) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  MaskEditor* editor = editorOf(call, app);
  if (!editor) return 1;
  MaskEdCntrlr* panel = editor->panel();
  // The panel is touched only when the mode really changes, and an editor without a panel still
  // counts as success.
  if (panel && panel->theBasicMode() != mode) panel->setBasicMode(mode);
  return 0;
}
int showMasks(const Call& call) { return showMode(call, 0); }
int showFiducials(const Call& call) { return showMode(call, 1); }

// getmaskid (x, y, unit): the figure whose centre lies nearest.
int getMaskId(const Call& call) {
  App* app = sessionApp(call);
  double x = 0, y = 0;
  const bi_app_arg* result = call.arg(4, 'I');
  if (!app || !call.real(1, &x) || !call.real(2, &y) || !result) return call.malformed();
  *static_cast<int32_t*>(result->p) = 0;
  // The output already holds 0, so each failure from here on leaves the script with 0 instead of
  // an old id.
  MaskEditor* editor = editorOf(call, app);
  CameraFrame frame;
  if (!editor || !editorFrame(call, app, editor, call.text(3), &frame)) return 1;
  userAbortFlag = 0;
  // The search works in camera-real coordinates, so the script's point goes through pixels first.
  const realPoint at = editor->cameraPixelToCameraRealCoord({frame.toPixelX(x), frame.toPixelY(y)});
  Figure* f = editor->findFigureClosestTo(at);
  // No closest figure means that the editor has none; distance alone doesn't make the search fail.
  if (!f) return call.fail(" There are no mask figures ");
  *static_cast<int32_t*>(result->p) = script_id_of(f);
  return 0;
}

// getmaskctrx ... getmasksizy (id, unit): one of four outputs (the others are none).
int getMaskGeometry(const Call& call) {
  App* app = sessionApp(call);
  int which = -1;
  double* out = nullptr;
  // Arguments 3 to 6 stand for centre x, centre y, width and height. An output passed as argument
  // 5 gives which = 2, the width; if several are passed, the last one is filled.
  for (int k = 0; k < 4; ++k)
    if (const bi_app_arg* r = call.arg(3 + k, 'R')) which = k, out = static_cast<double*>(r->p);
  if (!app || !out) return call.malformed();
  MaskEditor* editor = editorOf(call, app);
  if (!editor) return 1;
  Figure* f = nullptr;
  bool all = false;
  CameraFrame frame;
  if (!maskFigure(call, editor, 1, &f, &all) || !editorFrame(call, app, editor, call.text(2), &frame)) return 1;
  // With id 0 the figure is nil, so all has to be tested before f is read, here and for the
  // extent.
  const realPoint centre = editor->cameraRealToCameraPixelCoord(
      all ? editor->masterListCenter() : realPoint{f->theCenterX(), f->theCenterY()});
  const realPoint extent = editor->cameraRealToCameraPixelExtent(
      all ? editor->masterListExtent() : realPoint{f->theWidth(), f->theHeight()});
  // Positions are taken from the frame's origin, while extents are only scaled. Each value passes
  // through float, so 0.1 reaches the double output as about 0.100000001.
  const float values[4] = {float(frame.fromPixelX(centre.x)), float(frame.fromPixelY(centre.y)),
                           float(frame.fromPixelExtent(extent.x)), float(frame.fromPixelExtent(extent.y))};
  *out = values[which];
  return 0;
}

// The frame of the editing operations: the lock, the editor and the figure (or all).
template <class Work>
int onFigures(const Call& call, Work work) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  MaskEditor* editor = editorOf(call, app);
  if (!editor) return 1;
  Figure* f = nullptr;
  bool all = false;
  if (!maskFigure(call, editor, 1, &f, &all)) return 1;
  // The work gets a nil figure when the id was 0. A nonzero answer means it has already set its
  // failure text, and the panel is then not refreshed.
  if (work(app, editor, f)) return 1;
  showValues(editor);
  return 0;
}

int moveMask(const Call& call) {
  double x = 0, y = 0;
  // The numbers are read before onFigures, so a malformed call ends without taking the lock.
  if (!call.real(2, &x) || !call.real(3, &y)) return call.malformed();
  return onFigures(call, [&](App* app, MaskEditor* editor, Figure* f) {
    CameraFrame frame;
    if (!editorFrame(call, app, editor, call.text(4), &frame)) return 1;
    const realPoint to = editor->cameraPixelToCameraRealCoord({frame.toPixelX(x), frame.toPixelY(y)});
    userAbortFlag = 0;
    // A nil figure stands for id 0 and moves all figures; the other edits choose the same way.
    if (f)
      editor->moveFigureTo(f, to);
    else
      editor->moveAllFiguresTo(to);
    return 0;
  });
}

int resizeMask(const Call& call) {
  double percent = 0;
  if (!call.real(2, &percent)) return call.malformed();
  // A percentage needs neither a unit nor a camera frame, so the application is not used.
  return onFigures(call, [&](App*, MaskEditor* editor, Figure* f) {
    userAbortFlag = 0;
    if (f)
      editor->resizeFigureTo(f, float(percent));
    else
      editor->resizeAllFiguresTo(float(percent));
    return 0;
  });
}

// rotatemask (id, angle, unit): degrees when no unit is given.
int rotateMask(const Call& call) {
  double angle = 0;
  if (!call.real(2, &angle)) return call.malformed();
  const char* text = call.text(3);
  return onFigures(call, [&](App*, MaskEditor* editor, Figure* f) {
    // Degrees hold when the unit is nil or empty. The code can then only be zero or less after a
    // lookup, so text is a real string in the message below.
    int32_t unit = kDegrees;
    if (text && *text) unit = lookup_unit_text(text);
    if (unit <= 0) return call.failf(" Unknown unit specification '%s' ", text);
    // An angle in radians is used as given, others are converted: 90 degrees becomes about 1.5708.
    const double radians = unit == kRadians ? angle : convert_angle_units(angle, unit, kRadians);
    // A unit that is known but is no angle, such as a length, converts to no value and is refused
    // before a figure is turned.
    if (is_no_value(radians))
      return call.failf(" Incompatible unit specification '%s'; internal unit is %s ", text, Units::nameSTR(kRadians));
    userAbortFlag = 0;
    if (f)
      editor->rotateFigureBy(f, float(radians));
    else
      editor->rotateAllFiguresBy(float(radians));
    return 0;
  });
}

int adjustMask(const Call& call) {
  double w = 0, h = 0;
  if (!call.real(2, &w) || !call.real(3, &h)) return call.malformed();
  return onFigures(call, [&](App* app, MaskEditor* editor, Figure* f) {
    CameraFrame frame;
    if (!editorFrame(call, app, editor, call.text(4), &frame)) return 1;
    // Width and height are extents, so both conversions scale them without applying the origin.
    const realPoint size = editor->cameraPixelToCameraRealExtent({frame.toPixelExtent(w), frame.toPixelExtent(h)});
    userAbortFlag = 0;
    if (f)
      editor->adjustFigureTo(f, size.x, size.y);
    else
      editor->adjustAllFiguresTo(size.x, size.y);
    return 0;
  });
}

// makefid (x, y, unit, two integers of no effect): a cross fiducial at the point, its number the
// result.
int makeFiducial(const Call& call) {
  App* app = sessionApp(call);
  double x = 0, y = 0;
  const bi_app_arg* result = call.arg(4, 'I');
  if (!app || !call.real(1, &x) || !call.real(2, &y) || !result) return call.malformed();
  // The editor gets this same pointer and writes the new number straight into the script's
  // variable; 0 stands until then.
  auto* number = static_cast<int32_t*>(result->p);
  *number = 0;
  Locked lock;
  if (!lock.held()) return call.fail("");
  MaskEditor* editor = editorOf(call, app);
  CameraFrame frame;
  // The editor is tested first because editorFrame calls it at once.
  if (!editor || !editorFrame(call, app, editor, call.text(3), &frame)) return 1;
  const realPoint at = editor->cameraPixelToCameraRealCoord({frame.toPixelX(x), frame.toPixelY(y)});
  userAbortFlag = 0;
  rt::Object* why = editor->createCrossFidAt(at, 0, number);
  if (why && !why->is<rt::CharString>()) return why->free(), call.fail("");
  return call.outcome(static_cast<rt::CharString*>(why));
}

int deleteFiducial(const Call& call) {
  App* app = sessionApp(call);
  int32_t n = 0;
  if (!app || !call.integer(1, &n)) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  MaskEditor* editor = editorOf(call, app);
  if (!editor) return 1;
  // The number is passed on unchecked; the editor's answer decides whether it was a valid one.
  return editor->deleteFiducialNum(n) ? 0 : call.fail(" Invalid fiducial number ");
}

// savefids (file, CSV flag), savemasks (file): through the session's file rules.
int saveFile(const Call& call, bool fiducials) {
  App* app = sessionApp(call);
  int32_t csv = 0;
  // The second argument is read for fiducials only, so savemasks isn't rejected for lacking a CSV
  // flag.
  if (!app || (fiducials && !call.integer(2, &csv))) return call.malformed();
  std::string path;
  // The 1 asks for the rules for writing; loadFile passes 0.
  if (!sessionFile(call, call.text(1), 1, &path)) return 1;
  u_beneath_scope confine(bi_session_roots(), path.c_str());
  // The remote-access server runs scripts on its own thread: the editor is read under the lock.
  Locked lock;
  if (!lock.held()) return call.fail("");
  MaskEditor* editor = editorOf(call, app);
  if (!editor) return 1;
  rt::Owned<rt::CharString> name(rt::make<rt::CharString>(path));
  // The flag chooses between two file type codes for fiducials, while masks are saved without such
  // a choice.
  rt::Object* why = fiducials ? editor->saveFiducialsToAs(name.get(), csv ? 37 : 7) : editor->saveMasksTo(name.get());
  if (why && !why->is<rt::CharString>()) return why->free(), call.fail("");
  return call.outcome(static_cast<rt::CharString*>(why));
}
int saveFiducials(const Call& call) { return saveFile(call, true); }
int saveMasks(const Call& call) { return saveFile(call, false); }

}  // namespace

// One row per script name. getMaskGeometry serves all four centre and size reads, told apart by
// the output passed.
const Operation kMaskOperations[] = {
    {"tqs_edit_masks", editMasks},
    {"tqs_edit_fiducials", editFiducials},
    {"tqs_load_masks", loadMasks},
    {"tqs_load_fiducials", loadFiducials},
    {"tqs_show_masks", showMasks},
    {"tqs_show_fiducials", showFiducials},
    {"tqs_get_mask_id", getMaskId},
    {"tqs_get_mask_geometry", getMaskGeometry},
    {"tqs_move_mask", moveMask},
    {"tqs_resize_mask", resizeMask},
    {"tqs_rotate_mask", rotateMask},
    {"tqs_adjust_mask", adjustMask},
    {"tqs_make_fiducial", makeFiducial},
    {"tqs_delete_fiducial", deleteFiducial},
    {"tqs_save_fiducials", saveFiducials},
    {"tqs_save_masks", saveMasks},
};
// Computed from the array, so a new row needs no second change.
const size_t kMaskOperationCount = sizeof kMaskOperations / sizeof kMaskOperations[0];

}  // namespace script_ops
