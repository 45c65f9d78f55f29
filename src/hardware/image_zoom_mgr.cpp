// The image zoom manager: the zoom entries of the application's selection cell from the zoom
// hardware of its instrument (lens-coded and position zoom drives on the CAN bus, the UZ zoom
// motor, a listed zoom of calibrated magnifications), the hardware's zoom selected in the cell,
// a motorised zoom moved to the user's choice, and the choice's magnifications and saved text.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "hardware/instrument_managers.h"
#include "hardware/interf_hw.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/can/can_brush_motor.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/char_string.h"
#include "views/params/sel_pc.h"

// The cell and model arrive with the factory call, and assignInstrHardware then fills the cell
// from the instrument. After that assumeControlOfInstrHardware lets the cell follow the zoom or
// the zoom follow the cell, as getImageZoomBinding decides. The state shared by these calls is
// mostly in the instrument's sysInfo: zoom, magZoomIds and the can record.
TS_CLASS(ImageZoomMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:imageZoomPC:", newForModelCell), TS_OP("imageZoomPC", imageZoomPC),
         TS_OP("assignInstrHardware:", assignInstrHardware), TS_OP("instrHardware", instrHardware),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware),
         TS_OP("getImageZoomBinding", getImageZoomBinding), TS_OP("setImageZoomSelections", setImageZoomSelections),
         TS_OP("setImageZoomSelection:", setImageZoomSelection),
         TS_OP("imageZoomSelectionsContain:", imageZoomSelectionsContain),
         TS_OP("setImageZoomCtrlToMatchHardware", setImageZoomCtrlToMatchHardware),
         TS_OP("setImageZoomHardwareToMatchCtrl", setImageZoomHardwareToMatchCtrl),
         TS_OP("setImageZoomHardwareTo::", setImageZoomHardwareTo),
         TS_OP("getImageZoomIdMagSTR", getImageZoomIdMagSTR),
         TS_OP("setImageZoomUsingIdMagSTR:", setImageZoomUsingIdMagSTR),
         TS_OP("setImageZoomSelectionUsingParamCell:", setImageZoomSelectionUsingParamCell),
         TS_OP("userUpdateZoom", userUpdateZoom), TS_OP("execUpdateZoom", execUpdateZoom),
         TS_OP("getZoomMag", getZoomMag), TS_OP("getNominalZoomMag", getNominalZoomMag));

namespace image_zoom_mgr_local {

constexpr uint32_t kLensCodedDrive = 0x267215D5u;
constexpr uint32_t kPositionDrive = 0x267215D7u;
// Also the answer of position_key for a position without a key, so it must stay apart from slot
// numbers, lens ids and the small negative keys of the special entries.
constexpr int kNoKey = -1000000;  // the default key before anything chose one


// The drive decides what a cell key means: a lens id for LensCoded, a magnification slot for
// Position and Listed. OtherCan has no usable keys beyond a fixed 1X entry.
enum class Drive { None, LensCoded, Position, OtherCan, Listed };

// Depends on si->zoom, which error paths set to 0. From then on a CAN board counts as Listed, so a
// method that still needs the real drive has to ask before clearing zoom.
Drive drive_of(const sysInfo* si) {
  if (!si) return Drive::None;
  if (ImageZoomMgr::instrHasCanEncodedOrMotorizedZoom(si)) {
    if (!si->can) return Drive::None;
    const uint32_t id = uint32_t(si->can->brushMotorProductId);
    if (id == kLensCodedDrive) return Drive::LensCoded;
    if (id == kPositionDrive && si->zoom == 1) return Drive::Position;
    return Drive::OtherCan;
  }
  return Drive::Listed;
}

bool listed_board(int b) { return b == 1 || b == 5 || b == 8 || b == 9; }

// The nominal magnification goes first and the calibrated one stands in when it is not positive. A
// result of 0 or less marks an unused slot, which list_slots passes over.
double slot_mag(const sysInfo* si, int s) { return si->nomMags[s] > 0 ? si->nomMags[s] : si->sysMags[s]; }

std::string mag_label(double m) {
  char t[32];
  // Padded to four places with a trailing blank: 1.5 becomes " 1.5X ". Comparisons and messages
  // therefore strip white space first.
  std::snprintf(t, sizeof t, "%4gX ", m);
  return t;
}

// Positions 0..7 of the position drive and of the UZ zoom motor as keys; other positions have
// none (kNoKey): the table holds eight.
int32_t position_key(int32_t position) {
  // Position 1 maps to slot 3 and position 6 to slot 0. The -1 of position 0 is no slot;
  // setImageZoomSelection turns it into -2, the key of the Free entry.
  static constexpr int32_t kKeys[8] = {-1, 3, 2, 1, 5, 4, 0, 6};
  return position >= 0 && position < 8 ? kKeys[position] : kNoKey;
}

// Null for a missing cell and for one of another class alike, so callers need a single test.
SelPC* sel_of(rt::Object* cell) { return cell && cell->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(cell) : nullptr; }

std::string trimmed(std::string t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
  size_t i = 0;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  return t.substr(i);
}

// Equal apart from case and white space.
bool same_label(const char* a, const char* b) {
  // Both texts are reduced before comparing, so " 2X " and "2x" match as "2x". The casts to
  // unsigned char matter because isspace and tolower are undefined for negative char values.
  std::string x, y;
  for (const char* p = a; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) x += char(std::tolower(static_cast<unsigned char>(*p)));
  for (const char* p = b; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) y += char(std::tolower(static_cast<unsigned char>(*p)));
  return x == y;
}

}  // namespace image_zoom_mgr_local

namespace image_zoom_mgr_local {
// The functions are matched to the members by position, so a change of member order in
// izmZoomHardware has to be repeated here.
constexpr izmZoomHardware kDefaultZoomHardware{uz_read_motor,  can_read_zoom,
                                               can_read_all_zoom, can_move_zoom,
                                               can_home_zoom,  can_zoom_get_mag_index_for_id,
                                               can_zoom_door_state_set};
}  // namespace image_zoom_mgr_local

// The manager reaches the zoom hardware through this table. Replacing an entry affects all
// managers at once, until izm_default_zoom_hardware puts the defaults back.
izmZoomHardware izm_zoom_hardware = image_zoom_mgr_local::kDefaultZoomHardware;

void izm_default_zoom_hardware() { izm_zoom_hardware = image_zoom_mgr_local::kDefaultZoomHardware; }

ImageZoomMgr* ImageZoomMgr::newForModelCell(const rt::Class* cls, rt::Object* model, rt::Object* zoomCell) {
  auto* m = static_cast<ImageZoomMgr*>(newForModel(cls ? cls : staticClass(), model));
  m->zoomCell_ = zoomCell;
  return m;
}

// The entries are rebuilt at once, because the old ones describe the previous hardware. Null, or
// an object that is not an InterfHw, leaves the single entry None.
ImageZoomMgr* ImageZoomMgr::assignInstrHardware(rt::Object* hw) {
  hw_ = hw;
  return setImageZoomSelections();
}

sysInfo* ImageZoomMgr::sysInfoPtr() const {
  if (!hw_ || !hw_->isKindOf(InterfHw::staticClass())) return nullptr;
  return static_cast<InterfHw*>(hw_)->sysInfoPtr();
}

bool ImageZoomMgr::instrHasCanEncodedOrMotorizedZoom(const sysInfo* si) {
  return si && si->board_type == kBoardCan && (si->zoom == 1 || si->zoom == 2);
}

// The answer is not the zoom kind itself: encoded zoom 1 gives 2, where the cell follows the
// hardware, and motorised zoom 2 gives 1, where the hardware follows the cell. 0 means neither
// follows the other.
int32_t ImageZoomMgr::getImageZoomBinding() const {
  const sysInfo* si = sysInfoPtr();
  if (!zoomCell_ || !si) return 0;
  // Only the encoded (1) and the motorised (2) changer are bound; a kind the calibration file may
  // name beyond them has nothing that follows the cell or that the cell follows.
  return si->zoom == 1 ? 2 : si->zoom == 2 ? 1 : 0;
}

ImageZoomMgr* ImageZoomMgr::assumeControlOfInstrHardware() {
  switch (getImageZoomBinding()) {
    case 2: return setImageZoomCtrlToMatchHardware();
    case 1: return setImageZoomHardwareToMatchCtrl();
    default: return this;
  }
}

// Message 0 means no error and sends nothing, so callers can pass a result straight on.
void ImageZoomMgr::report(int32_t message) const {
  if (message && model_ && model_->respondsTo(rt::sel<"errorNum:">)) model_->perform(rt::sel<"errorNum:">, message);
}

// Takes the model off the cell's dependents during the change, so that it does not react as to a
// choice of the user, and then sends it newImageZoom itself. The model is a dependent afterwards
// even if it was not before.
void ImageZoomMgr::quietSelect(int32_t key) {
  SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  if (!cell) return;
  if (model_) cell->removeDependent(model_);
  cell->selectionKey(key);
  if (model_) cell->addDependent(model_);
  if (model_ && model_->respondsTo(rt::sel<"newImageZoom">)) model_->perform(rt::sel<"newImageZoom">);
}

// Empties the cell, lists what the hardware offers and gathers the key and error on the way.
// Selection and report come once at the end, after the list is complete. A failed read sets
// si->zoom to 0, which makes the other zoom methods return early until zoom is set again.
ImageZoomMgr* ImageZoomMgr::setImageZoomSelections() {
  const char* op = "setImageZoomSelections";
  SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  if (!cell) return this;
  cell->clear();
  cell->maxLen(6);
  int32_t key = image_zoom_mgr_local::kNoKey;
  int lib_err = 0, message = 0;
  sysInfo* si = sysInfoPtr();
  // Keys are slot numbers. Magnifications 0.5, 1 and 2 in slots 0 to 2 give keys 0, 1 and 2 with 1
  // as the default, plus Free under -2. A single magnification gets no Free entry, and none at all
  // gives 1X under -1.
  auto list_slots = [&] {
    int listed = 0;
    for (int s = 0; s < kSysMags; ++s) {
      const double m = image_zoom_mgr_local::slot_mag(si, s);
      if (m <= 0) continue;
      cell->addKeyLabelSTR(s, image_zoom_mgr_local::mag_label(m).c_str());
      if (m == 1.0) key = s;
      ++listed;
    }
    if (listed == 0) cell->addKeyLabelSTR(-1, image_zoom_mgr_local::mag_label(1).c_str());
    if (listed > 1) cell->addKeyLabelSTR(-2, "Free");
  };
  if (si && image_zoom_mgr_local::listed_board(si->board_type)) {
    const image_zoom_mgr_local::Drive d = image_zoom_mgr_local::drive_of(si);
    if (instrHasCanEncodedOrMotorizedZoom(si)) {
      // -2 marks a slot without a lens. Resetting the slots first keeps a lens that has since been
      // taken out from being listed again.
      for (int32_t& id : si->magZoomIds) id = -2;
      if (d == image_zoom_mgr_local::Drive::LensCoded) {
        int32_t ids[6];
        if ((lib_err = izm_zoom_hardware.read_all_zoom(si, ids))) {
          tb_printf("|%s| can_read_all_zoom failed: %s\n", op, tb_err_name(lib_err));
          si->zoom = 0;
        } else {
          // Done after a successful read, so a failure keeps the earlier ids.
          // setImageZoomHardwareTo later checks a wanted lens against this copy.
          std::memcpy(si->can->zoomIds, ids, sizeof ids);
          if (logLensList_) tb_printf("Current zoom lenses:\n");
          bool empty = false;
          for (int p = 0; p < si->zoomPositions && p < 6; ++p) {
            const int32_t id = ids[p];
            if (id == -2) {
              empty = true;
              continue;
            }
            // A lens the calibration does not know has no slot. It is left out of the cell and
            // shows up just in the printed list.
            const int slot = izm_zoom_hardware.mag_index_for_id(si, id);
            if (slot >= 0 && slot < kSysMags) {
              si->magZoomIds[slot] = id;
              if (logLensList_) tb_printf("  Pos = %d, Zoom ID = %3d, NomMag = %7.3f\n", p, id, si->nomMags[slot]);
            } else if (logLensList_) {
              tb_printf("  Pos = %d, Zoom ID = %3d, NomMag = ???\n", p, id);
            }
          }
          int added = 0;
          for (int s = 0; s < kSysMags; ++s)
            if (si->magZoomIds[s] != -2) cell->addKeyLabelSTR(si->magZoomIds[s], image_zoom_mgr_local::mag_label(si->nomMags[s]).c_str()), ++added;
          // One entry stands for the empty positions however many there are, and it also keeps the
          // list from being blank when no lens was recognised.
          if (empty || added == 0) cell->addKeyLabelSTR(-2, "empty");
          int32_t cur = 0;
          if ((lib_err = izm_zoom_hardware.read_zoom(si, &cur))) {
            tb_printf("|%s| can_read_zoom failed: %s\n", op, tb_err_name(lib_err));
            si->zoom = 0;
          } else {
            // For this drive the value read is the id of the current lens, not a position number,
            // so it serves directly as the key.
            si->can->zoomPos = cur;
            key = cur;
            // An encoded zoom is turned by hand and the cell merely shows it; a motorised one
            // stays open to the user's choice.
            if (si->zoom == 1) cell->readOnly(1);
          }
        }
      } else if (d == image_zoom_mgr_local::Drive::Position) {
        list_slots();
        int32_t cur = 0;
        if ((lib_err = izm_zoom_hardware.read_zoom(si, &cur))) {
          tb_printf("|%s| can_read_zoom failed: %s\n", op, tb_err_name(lib_err));
          si->zoom = 0;
        } else {
          si->can->zoomPos = cur;
          key = image_zoom_mgr_local::position_key(cur);
          cell->readOnly(1);
        }
      } else {
        cell->addKeyLabelSTR(-1, image_zoom_mgr_local::mag_label(1).c_str());
        key = -1;
      }
    } else {
      list_slots();
      if (si->zoom == 1) {
        int32_t pos = 0;
        if ((lib_err = izm_zoom_hardware.read_uz_motor(si, 1, &pos))) {
          tb_printf("|%s| uz_read_motor failed: %s\n", op, tb_err_name(lib_err));
          // Key 6, which is position 7, is refused here along with positions outside the table.
          // The zoom is switched off and message 368 reported, while the listed magnifications
          // stay in the cell.
          si->zoom = 0;
        } else if (image_zoom_mgr_local::position_key(pos) == 6 || image_zoom_mgr_local::position_key(pos) == image_zoom_mgr_local::kNoKey) {
          tb_printf("|%s| uz_read_motor returned invalid position = %d\n", op, pos);
          si->zoom = 0;
          message = 368;
        } else {
          key = image_zoom_mgr_local::position_key(pos);
          cell->readOnly(1);
        }
      }
    }
  }
  if (cell->size() > 0) {
    // A default that is not in the list, such as kNoKey when no slot is 1X, falls back to the
    // first entry.
    if (!cell->hasKey(key)) key = cell->keyAt(0);
  } else {
    cell->addKeyLabelSTR(-3, "None");
    key = image_zoom_mgr_local::kNoKey;
  }
  quietSelect(key);
  report(message ? message : lib_err ? errorNumToMessage(lib_err) : 0);
  return this;
}

// What value means depends on the drive: a lens id, a position of the position drive, or for the
// UZ motor a key already translated by the caller. Unlike quietSelect, this leaves the model a
// dependent of the cell while the key changes.
ImageZoomMgr* ImageZoomMgr::setImageZoomSelection(int32_t value) {
  sysInfo* si = sysInfoPtr();
  SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  if (!si || si->zoom == 0 || !cell) return this;
  int32_t key = value;
  int message = 0;
  const image_zoom_mgr_local::Drive d = image_zoom_mgr_local::drive_of(si);
  if (instrHasCanEncodedOrMotorizedZoom(si)) {
    if (d == image_zoom_mgr_local::Drive::LensCoded) {
      si->can->zoomPos = value;
    } else if (d == image_zoom_mgr_local::Drive::Position) {
      // A position the table does not hold is refused rather than looked up past its end.
      if (image_zoom_mgr_local::position_key(value) == image_zoom_mgr_local::kNoKey) {
        report(errorNumToMessage(ERR_PARAM_OUT_OF_RANGE));
        return this;
      }
      si->can->zoomPos = value;
      // Position 0 gives -1 and so selects Free under -2, while position 3 selects slot 1.
      key = image_zoom_mgr_local::position_key(value) == -1 ? -2 : image_zoom_mgr_local::position_key(value);
    }
  } else if (value == -1) {
    key = -2;
  } else if (value == 15) {
    tb_printf("|%s| zoomPosition = %d is invalid\n", "setImageZoomSelection", value);
    si->zoom = 0;
    key = -2;
    message = 368;
  }
  cell->selectionKey(key);
  report(message);
  return this;
}

// Applies the same translation from value to key as setImageZoomSelection, but changes nothing. A
// zoom that was switched off answers 0 whatever the cell holds.
int32_t ImageZoomMgr::imageZoomSelectionsContain(int32_t value) const {
  const sysInfo* si = sysInfoPtr();
  const SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  if (!si || si->zoom == 0 || !cell) return 0;
  int32_t key = value;
  const image_zoom_mgr_local::Drive d = image_zoom_mgr_local::drive_of(si);
  if (instrHasCanEncodedOrMotorizedZoom(si)) {
    if (d == image_zoom_mgr_local::Drive::Position) key = image_zoom_mgr_local::position_key(value) == -1 ? -2 : image_zoom_mgr_local::position_key(value);
    else if (d != image_zoom_mgr_local::Drive::LensCoded) key = 0;
  } else if (value == -1 || value == 15) {
    key = -2;
  }
  return key != image_zoom_mgr_local::kNoKey && cell->hasKey(key) ? 1 : 0;
}

ImageZoomMgr* ImageZoomMgr::setImageZoomCtrlToMatchHardware() {
  const char* op = "setImageZoomCtrlToMatchHardware";
  sysInfo* si = sysInfoPtr();
  SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  if (!si || si->zoom == 0 || !cell) return this;
  const image_zoom_mgr_local::Drive d = image_zoom_mgr_local::drive_of(si);
  if (instrHasCanEncodedOrMotorizedZoom(si)) {
    int32_t cur = 0;
    if (int e = izm_zoom_hardware.read_zoom(si, &cur)) {
      tb_printf("|%s| can_read_zoom failed: %s\n", op, tb_err_name(e));
      si->zoom = 0;
      report(errorNumToMessage(e));
      return this;
    }
    si->can->zoomPos = cur;
    if (d == image_zoom_mgr_local::Drive::LensCoded) {
      // An unlisted lens may mean the changer was loaded differently since the list was made, so
      // the list is rebuilt once and looked up again. Message 1216 goes out if the lens is still
      // unknown.
      if (!cell->hasKey(cur)) setImageZoomSelections();
      if (cell->hasKey(cur)) {
        quietSelect(cur);
      } else {
        tb_printf("Zoom position %d is not recognized\n", cur);
        report(1216);
      }
    } else if (d == image_zoom_mgr_local::Drive::Position) {
      setImageZoomSelection(cur);
    }
    return this;
  }
  int32_t pos = 0;
  if (int e = izm_zoom_hardware.read_uz_motor(si, 1, &pos)) {
    tb_printf("|%s| uz_read_motor failed: %s\n", op, tb_err_name(e));
    si->zoom = 0;
    report(errorNumToMessage(e));
    return this;
  }
  const int32_t key = image_zoom_mgr_local::position_key(pos);
  // Tested here because setImageZoomSelection would take kNoKey for an ordinary key in this
  // branch.
  if (key == image_zoom_mgr_local::kNoKey) {
    report(errorNumToMessage(ERR_PARAM_OUT_OF_RANGE));
    return this;
  }
  return setImageZoomSelection(key);
}

ImageZoomMgr* ImageZoomMgr::setImageZoomHardwareToMatchCtrl() {
  const sysInfo* si = sysInfoPtr();
  SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  if (!si || si->zoom != 2 || !cell) return this;
  const std::string mag = image_zoom_mgr_local::trimmed(std::string(cell->selectionSTR()).substr(0, 20));
  // A refused or failed move rebuilds the list, which also puts the selection back to the lens the
  // hardware reports.
  if (!setImageZoomHardwareTo(cell->selectionKey(), mag.c_str())) setImageZoomSelections();
  return this;
}

// Answers 1 when the wanted lens is in place and 0 when the request was refused or the move
// failed. The current lens is read first, then the door is checked, so an open door refuses even a
// request for the lens already there.
int32_t ImageZoomMgr::setImageZoomHardwareTo(int32_t id, const char* mag) {
  const char* op = "setImageZoomHardwareTo";
  sysInfo* si = sysInfoPtr();
  if (!si || si->zoom != 2 || image_zoom_mgr_local::drive_of(si) != image_zoom_mgr_local::Drive::LensCoded) return 0;
  int32_t cur = 0;
  if (int e = izm_zoom_hardware.read_zoom(si, &cur)) {
    tb_printf("|%s| can_read_zoom failed: %s\n", op, tb_err_name(e));
    report(errorNumToMessage(e));
    return 0;
  }
  si->can->zoomPos = cur;
  if (izm_zoom_hardware.door_open(si)) {
    report(1208);
    return 0;
  }
  // Nothing moves, so motorizedZoomChangedTo: is not sent either.
  if (id == cur) return 1;
  bool fitted = false;
  // Only the changer's own positions hold lenses (or are empty); the entries past them are not.
  for (int p = 0; p < si->zoomPositions && p < 6 && !fitted; ++p) fitted = si->can->zoomIds[p] == id;
  if (!fitted) {
    // The empty entry was chosen but the changer has no empty position; this is refused without a
    // message.
    if (id == -2) return 0;
    if (mag && *mag) {
      char text[128];
      std::snprintf(text, sizeof text, " Zoom magnification %s is not available. ", mag);
      // The number goes out before the text, which names the magnification. Without a
      // magnification the numbered message 1215 has to do.
      report(-1);
      if (model_ && model_->respondsTo(rt::sel<"errorMessage:">)) model_->perform(rt::sel<"errorMessage:">, text);
    } else {
      report(1215);
    }
    return 0;
  }
  // The changer takes a while: a box says so while the user may see one.
  void* box = nullptr;
  if (interactiveMode && dialog_services.showMessage) {
    char text[128];
    if (mag && *mag) std::snprintf(text, sizeof text, " Changing image zoom to %s ", mag);
    else std::snprintf(text, sizeof text, " Changing image zoom. ");
    box = dialog_services.showMessage(text, 0);
  }
  const int moved = izm_zoom_hardware.move_zoom(si, id, 1);
  // Taken down before the result is looked at, so the box also disappears after a failed move.
  if (box && dialog_services.removeMessage) dialog_services.removeMessage(box);
  if (int e = moved) {
    tb_printf("|%s| can_move_zoom() failed moving to Zoom ID = %d: %s\n", op, id, tb_err_name(e));
    report(errorNumToMessage(e));
    return 0;
  }
  if (model_ && model_->respondsTo(rt::sel<"motorizedZoomChangedTo:">))
    model_->perform(rt::sel<"motorizedZoomChangedTo:">, id);
  return 1;
}

const char* ImageZoomMgr::getImageZoomIdMagSTR() const {
  // One buffer shared by all managers: the next call overwrites the text, so a caller that keeps
  // it has to copy it.
  static char text[64];
  const sysInfo* si = sysInfoPtr();
  const SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  if (!cell || cell->selectionIndex() < 0 || !si || si->board_type != kBoardCan ||
      image_zoom_mgr_local::drive_of(si) != image_zoom_mgr_local::Drive::LensCoded)
    return nullptr;
  // Lens id and label, as in "12, 1.5X ", the form setImageZoomUsingIdMagSTR reads back.
  std::snprintf(text, sizeof text, "%d,%s", cell->selectionKey(), cell->selectionSTR());
  return text;
}

// Takes apart a saved text: "12, 1.5X ,more" gives id 12 and label "1.5X", and what follows a
// second comma is dropped. Text without a comma, with a bad id or with a label over 20 characters
// changes nothing.
ImageZoomMgr* ImageZoomMgr::setImageZoomUsingIdMagSTR(const char* text) {
  SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  if (!text || !*text || !cell) return this;
  const std::string copy = std::string(text).substr(0, 512);
  const size_t comma = copy.find(',');
  if (comma == std::string::npos) return this;
  const std::string first = copy.substr(0, comma);
  char* end = nullptr;
  const long long id = std::strtoll(first.c_str(), &end, 10);
  // The id must fill its whole field and fit 32 bits; "12a" stops at the a and is refused.
  if (first.empty() || *end || id < INT32_MIN || id > INT32_MAX) return this;
  std::string label = copy.substr(comma + 1);
  if (size_t next = label.find(','); next != std::string::npos) label = label.substr(0, next);
  if (label.size() > 20) return this;
  label = image_zoom_mgr_local::trimmed(label);
  // An encoded zoom ignores the saved choice and shows the hardware's. A motorised one moves to
  // the saved lens, or shows the actual one if that fails. Otherwise the label alone decides, the
  // first match wins, and the id is not used.
  switch (getImageZoomBinding()) {
    case 2: return setImageZoomCtrlToMatchHardware();
    case 1:
      if (setImageZoomHardwareTo(int32_t(id), label.c_str())) quietSelect(int32_t(id));
      else setImageZoomCtrlToMatchHardware();
      return this;
    default:
      for (int32_t i = 0; i < cell->size(); ++i)
        if (image_zoom_mgr_local::same_label(cell->labelAt(i), label.c_str())) {
          cell->selectionIndex(i);
          break;
        }
      return this;
  }
}

ImageZoomMgr* ImageZoomMgr::setImageZoomSelectionUsingParamCell(rt::Object* other) {
  // With a bound zoom the hardware decides, so the other cell's contents are not copied.
  if (getImageZoomBinding() != 0) return setImageZoomCtrlToMatchHardware();
  SelPC* cell = image_zoom_mgr_local::sel_of(zoomCell_);
  SelPC* from = image_zoom_mgr_local::sel_of(other);
  if (!cell || !from) return this;
  cell->copyContentsFrom(from);
  if (model_ && model_->respondsTo(rt::sel<"newImageZoom">)) model_->perform(rt::sel<"newImageZoom">);
  return this;
}

ImageZoomMgr* ImageZoomMgr::userUpdateZoom() {
  report(execUpdateZoom());
  return this;
}

// Homes the changer and then rebuilds the list from it. The answer is a message number for report,
// with 0 also standing for an instrument that has no lens-coded drive.
int32_t ImageZoomMgr::execUpdateZoom() {
  sysInfo* si = sysInfoPtr();
  if (!si || si->board_type != kBoardCan || !instrHasCanEncodedOrMotorizedZoom(si) ||
      image_zoom_mgr_local::drive_of(si) != image_zoom_mgr_local::Drive::LensCoded)
    return 0;
  // Just receives the result of the homing; setImageZoomSelections reads the lenses again for
  // itself.
  int32_t ids[6];
  if (int e = izm_zoom_hardware.home_zoom(si, ids)) {
    if (e == ERR_CAN_ZOOM_DOOR_OPEN) return 1208;
    tb_printf("|%s| can_home_zoom failed: %s\n", "execUpdateZoom", tb_err_name(e));
    return 583;
  }
  // Prints the lens list during this one rebuild; other rebuilds stay silent.
  logLensList_ = 1;
  setImageZoomSelections();
  logLensList_ = 0;
  setImageZoomCtrlToMatchHardware();
  return 0;
}

namespace image_zoom_mgr_local {

// Key -1, or no cell, counts as 1X, and other negative keys such as Free or empty give 0. Those
// returns come before the lookup, so k is not negative when it indexes mags.
float zoom_mag(const ImageZoomMgr* m, bool nominal) {
  const sysInfo* si = m->sysInfoPtr();
  const SelPC* cell = sel_of(m->imageZoomPC());
  if (!si) return 0;
  const int b = si->board_type;
  if (b != 1 && b != 4 && b != 8) return nominal ? 0.0f : 1.0f;
  const int32_t k = cell ? cell->selectionKey() : -1;
  if (k == -1) return 1.0f;
  if (k < 0) return 0;
  const double* mags = nominal ? si->nomMags : si->sysMags;
  switch (drive_of(si)) {
    case Drive::LensCoded:
      // The key is a lens id here, so its slot has to be found first: with id 12 in magZoomIds[2]
      // the answer is mags[2]. For the listed and position drives the key is the slot itself.
      for (int s = 0; s < kSysMags; ++s)
        if (si->magZoomIds[s] == k) return float(mags[s]);
      return 0;
    case Drive::OtherCan: return 0;
    default: return k < kSysMags ? float(mags[k]) : 0.0f;
  }
}

}  // namespace image_zoom_mgr_local

float ImageZoomMgr::getZoomMag() const { return image_zoom_mgr_local::zoom_mag(this, false); }
float ImageZoomMgr::getNominalZoomMag() const { return image_zoom_mgr_local::zoom_mag(this, true); }
