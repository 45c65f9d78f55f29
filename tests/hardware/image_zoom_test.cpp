// The image zoom manager over a selection cell and a system record with scripted zoom hardware:
// the lists of the listed zoom, the UZ zoom motor and the position drive, the selections for
// hardware positions, the saved text, the magnifications, and a failed read switching the zoom off;
// the lens-coded changer's list, moves and homing.
#include <gtest/gtest.h>

#include "model/startup/startup_services.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/instrument_managers.h"
#include "instrument/can/can_brush_motor.h"
#include "hardware/interf_hw.h"
#include "model/startup/error_text.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "views/params/sel_pc.h"

// An application that hears the manager: its messages and its "newImageZoom".
class ZoomApp : public rt::Object {
  TS_OBJECT(ZoomApp)
 public:
  void errorNum(int32_t n) { errors.push_back(n); }
  void errorMessage(const char* t) { texts.push_back(t ? t : ""); }
  void motorizedZoomChangedTo(int32_t id) { moved.push_back(id); }
  void newImageZoom() { ++news; }
  std::vector<int32_t> errors, moved;
  std::vector<std::string> texts;
  int news = 0;
};
TS_CLASS(ZoomApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("errorNum:", errorNum),
         TS_OP("errorMessage:", errorMessage), TS_OP("motorizedZoomChangedTo:", motorizedZoomChangedTo),
         TS_OP("newImageZoom", newImageZoom));

namespace image_zoom_test {
namespace {

int g_position = 0, g_read_error = 0;
int read_position(sysInfo*, int32_t* p) { return *p = g_position, g_read_error; }
int read_motor(sysInfo*, int, int32_t* p) { return *p = g_position, g_read_error; }

struct ZoomRig {
  sysInfo si{};
  canInfo can{};
  SelPC* cell = rt::make<SelPC>();
  ZoomApp* app = rt::make<ZoomApp>();
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  ImageZoomMgr* mgr = ImageZoomMgr::newForModelCell(nullptr, app, cell);
  ZoomRig(int board, int zoom, std::vector<double> mags) {
    si.board_type = board;
    si.zoom = zoom;
    for (size_t s = 0; s < mags.size(); ++s) si.sysMags[s] = mags[s];
    can.brushMotorProductId = -1;
    izm_zoom_hardware.read_zoom = read_position;
    izm_zoom_hardware.read_uz_motor = read_motor;
    g_position = 0, g_read_error = 0;
  }
  ~ZoomRig() {
    mgr->free();
    hw->free();
    cell->free();
    app->free();
    izm_default_zoom_hardware();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> v;
    for (int32_t i = 0; i < cell->size(); ++i) v.push_back(std::to_string(cell->keyAt(i)) + "|" + cell->labelAt(i));
    return v;
  }
};

TEST(ImageZoom, ListsAndDefaultSelections) {
  struct Case {
    const char* name;
    int board, zoom;
    uint32_t product;  // the CAN brush motor, 0 for none
    std::vector<double> mags;
    int position;
    std::vector<std::string> entries;
    int32_t selected;  // key; -1000 none
    float zoom_mag, nominal_mag;
    int binding;
  } cases[] = {
      {"no instrument board: None alone", 0, 0, 0, {1.0}, 0, {"-3|None"}, -1000, 1.0f, 0.0f, 0},
      {"listed zoom of one slot of 1.0: no Free", 1, 0, 0, {1.0}, 0, {"0|   1X "}, 0, 1.0f, 0.0f, 0},
      {"listed zoom of three slots: Free, the 1.0 slot chosen", 1, 0, 0, {0.5, 1.0, 2.0}, 0,
       {"0| 0.5X ", "1|   1X ", "2|   2X ", "-2|Free"}, 1, 1.0f, 0.0f, 0},
      {"listed zoom of no magnification: unity", 1, 0, 0, {}, 0, {"-1|   1X "}, -1, 1.0f, 1.0f, 0},
      {"UZ zoom motor at position 0: the first entry (rebuilds keep -1)", 1, 1, 0, {0.5, 1.0, 2.0}, 0,
       {"0| 0.5X ", "1|   1X ", "2|   2X ", "-2|Free"}, 0, 0.5f, 0.0f, 2},
      {"UZ zoom motor at position 6 selects key 0", 1, 1, 0, {0.5, 1.0, 2.0}, 6,
       {"0| 0.5X ", "1|   1X ", "2|   2X ", "-2|Free"}, 0, 0.5f, 0.0f, 2},
      {"position drive at position 3 selects key 1", 8, 1, 0x267215D7u, {0.5, 1.0, 2.0}, 3,
       {"0| 0.5X ", "1|   1X ", "2|   2X ", "-2|Free"}, 1, 1.0f, 0.0f, 2},
      {"another CAN zoom: unity only", 8, 2, 0x12345678u, {0.5, 1.0}, 0, {"-1|   1X "}, -1, 1.0f, 1.0f, 1},
      {"the position drive's product with a motorised zoom: unity only", 8, 2, 0x267215D7u, {0.5, 1.0}, 3,
       {"-1|   1X "}, -1, 1.0f, 1.0f, 1},
      {"UZ board with a motorised zoom: listed, the motor not read", 1, 2, 0, {0.5, 1.0}, 7,
       {"0| 0.5X ", "1|   1X ", "-2|Free"}, 1, 1.0f, 0.0f, 1},
      // Boards 5 and 9 list their zoom but have no magnification of their own; board 4 lists
      // nothing yet answers from its (absent) selection.
      {"board 5 lists the slots", 5, 0, 0, {0.5, 1.0}, 0, {"0| 0.5X ", "1|   1X ", "-2|Free"}, 1, 1.0f, 0.0f, 0},
      {"board 9 lists the slots", 9, 0, 0, {0.5, 1.0}, 0, {"0| 0.5X ", "1|   1X ", "-2|Free"}, 1, 1.0f, 0.0f, 0},
      {"board 4: None", 4, 0, 0, {1.0}, 0, {"-3|None"}, -1000, 1.0f, 1.0f, 0},
      {"board 6: None", 6, 0, 0, {1.0}, 0, {"-3|None"}, -1000, 1.0f, 0.0f, 0},
      {"board 10: None", 10, 0, 0, {1.0}, 0, {"-3|None"}, -1000, 1.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZoomRig r(c.board, c.zoom, c.mags);
    if (c.product) {
      r.can.brushMotorProductId = int32_t(c.product);
      r.si.can = &r.can;
    }
    g_position = c.position;
    r.mgr->assignInstrHardware(r.hw);
    EXPECT_EQ(r.entries(), c.entries);
    if (c.selected == -1000) {
      EXPECT_LT(r.cell->selectionIndex(), 0);
    } else {
      EXPECT_EQ(r.cell->selectionKey(), c.selected);
    }
    EXPECT_FLOAT_EQ(r.mgr->getZoomMag(), c.zoom_mag);
    EXPECT_FLOAT_EQ(r.mgr->getNominalZoomMag(), c.nominal_mag);
    EXPECT_EQ(r.mgr->getImageZoomBinding(), c.binding);
    EXPECT_EQ(r.cell->readOnly(), c.zoom == 1 && c.board != 0 && c.product != 0x12345678u ? 1 : 0);
    EXPECT_EQ(r.app->news, 1) << "the selection is made quietly, then the application is told";
    EXPECT_TRUE(r.app->errors.empty());
    EXPECT_EQ(r.cell->maxLen(), 6) << "the labels' width, none of them longer";
  }
  // A zoom kind beyond the encoded (1) and motorised (2) changers, as a calibration file may
  // name one, binds nothing: the cell neither drives a changer nor follows one.
  for (int kind : {3, 255}) {
    SCOPED_TRACE(kind);
    ZoomRig z(1, kind, {0.5, 1.0});
    z.mgr->assignInstrHardware(z.hw);
    EXPECT_EQ(z.mgr->getImageZoomBinding(), 0);
  }
  // A slot's magnification is its nominal one when that is above 0, else its system one.
  ZoomRig r(1, 0, {0.52, 1.0, 0});
  r.si.nomMags[0] = 0.5;
  r.si.nomMags[2] = 2.0;
  r.mgr->assignInstrHardware(r.hw);
  EXPECT_EQ(r.entries(), std::vector<std::string>({"0| 0.5X ", "1|   1X ", "2|   2X ", "-2|Free"}));
  EXPECT_EQ(r.cell->selectionKey(), 1);
  EXPECT_FLOAT_EQ(r.mgr->getZoomMag(), 1.0f);
  EXPECT_FLOAT_EQ(r.mgr->getNominalZoomMag(), 0.0f);
  r.cell->selectionKey(0);
  EXPECT_FLOAT_EQ(r.mgr->getZoomMag(), 0.52f);
  EXPECT_FLOAT_EQ(r.mgr->getNominalZoomMag(), 0.5f);
}

TEST(ImageZoom, HardwarePositionsToSelections) {
  struct Row {
    int position;
    int32_t key;  // selected afterwards
    bool refused;
  } rows[] = {{0, -2, false}, {1, 3, false}, {2, 2, false}, {3, 1, false}, {4, 5, false},
              {5, 4, false},  {6, 0, false}, {7, 6, false}, {8, -1000, true}, {-1, -1000, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    ZoomRig r(8, 1, {0.5, 1.0, 2.0, 2.5, 4.0, 5.0, 3.0});
    r.can.brushMotorProductId = int32_t(0x267215D7u);
    r.si.can = &r.can;
    r.mgr->assignInstrHardware(r.hw);
    const int32_t before = r.cell->selectionKey();
    g_position = row.position;
    r.mgr->setImageZoomCtrlToMatchHardware();
    if (row.refused) {
      EXPECT_EQ(r.cell->selectionKey(), before);
      EXPECT_EQ(r.app->errors, std::vector<int32_t>({errorNumToMessage(ERR_PARAM_OUT_OF_RANGE)}));
    } else {
      EXPECT_EQ(r.cell->selectionKey(), row.key);
      EXPECT_TRUE(r.app->errors.empty());
    }
  }
  // The listed zoom's invalid value 15 switches the zoom off; 14 is a slot like any other.
  ZoomRig r(1, 1, {0.5, 1.0});
  r.mgr->assignInstrHardware(r.hw);
  EXPECT_EQ(r.mgr->imageZoomSelectionsContain(-1), 1) << "position 0 is Free";
  EXPECT_EQ(r.mgr->imageZoomSelectionsContain(15), 1) << "so is the invalid value";
  EXPECT_EQ(r.mgr->imageZoomSelectionsContain(1), 1);
  EXPECT_EQ(r.mgr->imageZoomSelectionsContain(2), 0);
  r.mgr->setImageZoomSelection(14);
  EXPECT_EQ(r.si.zoom, 1);
  EXPECT_TRUE(r.app->errors.empty());
  CapturePrintf cap;
  r.mgr->setImageZoomSelection(15);
  EXPECT_EQ(r.si.zoom, 0);
  EXPECT_EQ(r.cell->selectionKey(), -2);
  EXPECT_EQ(r.app->errors, std::vector<int32_t>({368}));
  EXPECT_NE(cap.text().find("|setImageZoomSelection| zoomPosition = 15 is invalid\n"), std::string::npos);
  EXPECT_EQ(r.mgr->imageZoomSelectionsContain(1), 0) << "no zoom support any more";
}

TEST(ImageZoom, AFailedReadSwitchesTheZoomOffAndTheListBecomesCalibrated) {
  ZoomRig r(1, 1, {0.5, 1.0});
  g_read_error = ERR_UZ_RECV_TIMEOUT;
  CapturePrintf cap;
  r.mgr->assignInstrHardware(r.hw);
  EXPECT_EQ(r.si.zoom, 0);
  EXPECT_NE(cap.text().find("|setImageZoomSelections| uz_read_motor failed: "), std::string::npos) << cap.text();
  EXPECT_EQ(r.app->errors, std::vector<int32_t>({errorNumToMessage(ERR_UZ_RECV_TIMEOUT)}));
  EXPECT_EQ(r.cell->readOnly(), 0);
  r.mgr->setImageZoomSelections();
  EXPECT_EQ(r.entries(), std::vector<std::string>({"0| 0.5X ", "1|   1X ", "-2|Free"}));
  EXPECT_EQ(r.cell->selectionKey(), 1);
  EXPECT_EQ(r.mgr->getImageZoomBinding(), 0);
  // A UZ motor at position 7 is no zoom position.
  ZoomRig seven(1, 1, {0.5, 1.0});
  g_position = 7, g_read_error = 0;
  seven.mgr->assignInstrHardware(seven.hw);
  EXPECT_EQ(seven.si.zoom, 0);
  EXPECT_EQ(seven.app->errors, std::vector<int32_t>({368}));
}

TEST(ImageZoom, SavedTextRestoresByLabel) {
  struct Row {
    const char* text;
    int32_t key;
  } rows[] = {
      {"7,  2x", 2},           // any id, the label apart from blanks and case
      {"-3,0.5X ", 0},
      {"x1,1X", 1},            // not a whole number: unchanged
      {"12 1X", 1},            // no comma: unchanged
      {"0,123456789012345678901", 1},  // a label over 20 characters: unchanged
      {"5,                  2x", 2},   // a label of exactly 20 characters
      {"5,                   2x", 1},  // 21: unchanged
      {"", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ZoomRig r(1, 0, {0.5, 1.0, 2.0});
    r.mgr->assignInstrHardware(r.hw);
    r.mgr->setImageZoomUsingIdMagSTR(row.text);
    EXPECT_EQ(r.cell->selectionKey(), row.key);
  }
  // The text is read from a copy of its first 512 characters: a label ending on the 512th is
  // whole, one ending on the 513th loses its last character and matches nothing.
  for (auto [zeros, key] : {std::pair{size_t(509), 2}, {size_t(510), 1}}) {
    SCOPED_TRACE(zeros);
    ZoomRig r(1, 0, {0.5, 1.0, 2.0});
    r.mgr->assignInstrHardware(r.hw);
    r.mgr->setImageZoomUsingIdMagSTR((std::string(zeros, '0') + ",2x").c_str());
    EXPECT_EQ(r.cell->selectionKey(), key);
  }
  ZoomRig r(1, 0, {1.0});
  r.mgr->assignInstrHardware(r.hw);
  EXPECT_EQ(r.mgr->getImageZoomIdMagSTR(), nullptr) << "only the lens-coded drive saves its text";
}

// The lens-coded changer (product 0x267215D5): the lenses' zoom ids at its positions, the one in
// the light path, its door and its moves, scripted; the tubes' magnifications are the CAN layer's.
int32_t g_lens_ids[6] = {-2, -2, -2, -2, -2, -2};
int g_home_error = 0;
bool g_door_open = false;
std::vector<int32_t> g_moves;
int read_lenses(sysInfo*, int32_t ids[6]) { return std::copy(g_lens_ids, g_lens_ids + 6, ids), 0; }
int home_lenses(sysInfo* si, int32_t ids[6]) { return g_home_error ? g_home_error : read_lenses(si, ids); }
int move_lens(sysInfo*, int32_t id, int) { return g_moves.push_back(id), g_position = id, 0; }
bool door(const sysInfo*) { return g_door_open; }

struct LensRig : ZoomRig {
  LensRig(int zoom, std::vector<double> nominal, std::vector<int32_t> ids, int positions) : ZoomRig(8, zoom, {}) {
    for (size_t s = 0; s < nominal.size(); ++s) si.nomMags[s] = si.sysMags[s] = nominal[s];
    si.zoomPositions = uint8_t(positions);
    can.brushMotorProductId = int32_t(0x267215D5u);
    si.can = &can;
    std::fill(g_lens_ids, g_lens_ids + 6, -2);
    std::copy(ids.begin(), ids.end(), g_lens_ids);
    g_home_error = 0, g_door_open = false;
    g_moves.clear();
    izm_zoom_hardware.read_all_zoom = read_lenses;
    izm_zoom_hardware.home_zoom = home_lenses;
    izm_zoom_hardware.move_zoom = move_lens;
    izm_zoom_hardware.door_open = door;
  }
};

TEST(ImageZoom, LensCodedChangerListsItsRecognisedLensesInSlotOrder) {
  struct Case {
    const char* name;
    std::vector<double> nominal;
    std::vector<int32_t> ids;  // by changer position
    int positions, in_path;
    std::vector<std::string> entries;
    int32_t selected;
    float zoom_mag;
    const char* log;  // a line the tube lookup writes
  } cases[] = {
      {"ids 11 and 5 and an empty position", {0.37, 1.0}, {11, 5, -2}, 3, 11,
       {"5|0.37X ", "11|   1X ", "-2|empty"}, 11, 1.0f, ""},
      {"the lens in the path at 0.37", {0.37, 1.0}, {11, 5}, 2, 5, {"5|0.37X ", "11|   1X "}, 5, 0.37f, ""},
      {"a tube of 2.0 within 0.01 of the slot's 2.005, labelled with the slot's", {2.005, 0.5}, {7, 2}, 2, 2,
       {"2|2.005X ", "7| 0.5X "}, 2, 2.005f, ""},
      {"an unknown id and a tube not calibrated: empty alone", {0.37, 1.0}, {12, 10}, 2, 12, {"-2|empty"}, -2,
       0.0f, "can_zoom_get_mag_index_for_id: Unrecognized Zoom ID = 12\n"},
      {"a tube whose magnification is not in the calibration", {0.37, 1.0}, {11, 10}, 2, 11, {"11|   1X "}, 11,
       1.0f, "can_zoom_get_mag_index_for_id: Zoom ID = 10 corresponds to NomMag =   1.400 not specified in cal file\n"},
      {"positions beyond the changer's count are not read", {0.37, 1.0}, {11, -2, 5}, 2, 11,
       {"11|   1X ", "-2|empty"}, 11, 1.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LensRig r(1, c.nominal, c.ids, c.positions);
    g_position = c.in_path;
    CapturePrintf cap;
    r.mgr->assignInstrHardware(r.hw);
    EXPECT_EQ(r.entries(), c.entries);
    EXPECT_EQ(r.cell->selectionKey(), c.selected);
    EXPECT_FLOAT_EQ(r.mgr->getZoomMag(), c.zoom_mag);
    EXPECT_EQ(r.cell->readOnly(), 1) << "an encoded changer is only read";
    EXPECT_NE(cap.text().find(c.log), std::string::npos) << cap.text();
  }
  // The saved text is the selection's zoom id and label; a lens in the path that is not in the
  // list, even after a rebuild, is reported.
  {
    LensRig r(1, {0.37, 1.0}, {11, 5}, 2);
    g_position = 5;
    r.mgr->assignInstrHardware(r.hw);
    ASSERT_NE(r.mgr->getImageZoomIdMagSTR(), nullptr);
    EXPECT_STREQ(r.mgr->getImageZoomIdMagSTR(), "5,0.37X ");
    g_position = 7;
    CapturePrintf cap;
    r.mgr->setImageZoomCtrlToMatchHardware();
    EXPECT_EQ(r.app->errors, std::vector<int32_t>({1216}));
    EXPECT_NE(cap.text().find("Zoom position 7 is not recognized\n"), std::string::npos) << cap.text();
  }
  // Off the CAN board or without a zoom no tube has a slot.
  sysInfo other{};
  other.board_type = 1, other.zoom = 1, other.nomMags[0] = 1.0;
  EXPECT_EQ(can_zoom_get_mag_index_for_id(&other, 11), -1);
  other.board_type = 8, other.zoom = 0;
  EXPECT_EQ(can_zoom_get_mag_index_for_id(&other, 11), -1);
  other.zoom = 2;
  EXPECT_EQ(can_zoom_get_mag_index_for_id(&other, 11), 0);
}

TEST(ImageZoom, LensCodedChangerMovesToAFittedLens) {
  struct Case {
    const char* name;
    int32_t id;
    const char* mag;
    bool door_open;
    int32_t answer;
    std::vector<int32_t> moves, errors;
    std::vector<std::string> texts;
  } cases[] = {
      {"the lens already in the path: nothing moves", 11, "1X", false, 1, {}, {}, {}},
      {"a fitted lens: moved, the application told", 5, "0.37X", false, 1, {5}, {}, {}},
      {"the door open", 5, nullptr, true, 0, {}, {1208}, {}},
      {"no empty position asked: nothing said", -2, nullptr, false, 0, {}, {}, {}},
      {"a lens not fitted, with its text", 7, "0.5X", false, 0, {}, {-1}, {" Zoom magnification 0.5X is not available. "}},
      {"a lens not fitted, without text", 7, nullptr, false, 0, {}, {1215}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LensRig r(2, {0.37, 1.0}, {11, 5}, 2);
    g_position = 11;
    r.mgr->assignInstrHardware(r.hw);
    g_door_open = c.door_open;
    EXPECT_EQ(r.mgr->setImageZoomHardwareTo(c.id, c.mag), c.answer);
    EXPECT_EQ(g_moves, c.moves);
    EXPECT_EQ(r.app->moved, c.moves);
    EXPECT_EQ(r.app->errors, c.errors);
    EXPECT_EQ(r.app->texts, c.texts);
  }
}

// The door's state as the program keeps it from the changer's status messages: a move is refused
// from the door's opening until the homing that follows its closing has ended, not only while
// the door stands open.
TEST(ImageZoom, TheChangersDoorHoldsMovesUntilItsHomingEnds) {
  izm_default_zoom_hardware();
  const auto program_door = izm_zoom_hardware.door_open;
  struct Step {
    const char* name;
    uint8_t status;  // the changer's status byte: 0x08 door open, 0x20 homing
    int32_t answer;
    std::vector<int32_t> moves, errors;
  } steps[] = {
      {"the door open", 0x08, 0, {}, {1208}},
      {"the door closed, the zoom homing", 0x20, 0, {}, {1208}},
      {"the homing ended", 0x00, 1, {5}, {}},
  };
  LensRig r(2, {0.37, 1.0}, {11, 5}, 2);
  izm_zoom_hardware.door_open = program_door;
  can_brmtr_reset_decoder();
  g_position = 11;
  r.mgr->assignInstrHardware(r.hw);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    canPdoMsg m{};
    m.cobId = (5u << 7) | 63u;
    m.data[0] = s.status, m.data[1] = 11;
    int32_t codes[4];
    (void)can_decode_brmtr_pdo(&r.si, &m, codes, 4);
    g_moves.clear(), r.app->errors.clear(), r.app->moved.clear();
    EXPECT_EQ(r.mgr->setImageZoomHardwareTo(5, nullptr), s.answer);
    EXPECT_EQ(g_moves, s.moves);
    EXPECT_EQ(r.app->errors, s.errors);
    g_position = 11;
  }
  can_brmtr_reset_decoder();
}

// While the changer moves a box says so, with the magnification's text when there is one; with
// boxes held back (a script or a settings file running) the move goes on without one.
std::vector<std::string> g_boxes;
int g_boxes_up = 0;
bool g_moved_under_box = false;
void* show_box(const char* text, double) { return g_boxes.push_back(text), ++g_boxes_up, &g_boxes; }
void remove_box(void*) { --g_boxes_up; }
int move_lens_seen(sysInfo* si, int32_t id, int wait) {
  g_moved_under_box = g_boxes_up > 0;
  return move_lens(si, id, wait);
}

TEST(ImageZoom, AMoveOfTheChangerShowsItsBoxMeanwhile) {
  struct Case {
    const char* mag;
    int32_t interactive;
    std::vector<std::string> boxes;
  } cases[] = {{"0.37X", 1, {" Changing image zoom to 0.37X "}},
               {nullptr, 1, {" Changing image zoom. "}},
               {"0.37X", 0, {}}};
  const auto saved_show = dialog_services.showMessage;
  const auto saved_remove = dialog_services.removeMessage;
  const int32_t saved_mode = interactiveMode;
  dialog_services.showMessage = show_box, dialog_services.removeMessage = remove_box;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxes.empty() ? "no boxes" : c.boxes[0]);
    LensRig r(2, {0.37, 1.0}, {11, 5}, 2);
    izm_zoom_hardware.move_zoom = move_lens_seen;
    g_position = 11;
    r.mgr->assignInstrHardware(r.hw);
    g_boxes.clear(), g_boxes_up = 0, g_moved_under_box = false;
    interactiveMode = c.interactive;
    EXPECT_EQ(r.mgr->setImageZoomHardwareTo(5, c.mag), 1);
    EXPECT_EQ(g_moves, std::vector<int32_t>{5});
    EXPECT_EQ(g_boxes, c.boxes);
    EXPECT_EQ(g_moved_under_box, !c.boxes.empty());
    EXPECT_EQ(g_boxes_up, 0) << "the box is gone after the move";
  }
  interactiveMode = saved_mode;
  dialog_services.showMessage = saved_show, dialog_services.removeMessage = saved_remove;
}

TEST(ImageZoom, LensCodedChangerHomingRebuildsTheList) {
  struct Case {
    int home_error;
    int32_t answer;
  } cases[] = {{0, 0}, {ERR_CAN_ZOOM_DOOR_OPEN, 1208}, {ERR_CAN_SDO_BRMOTOR_ERROR, 583}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home_error);
    LensRig r(2, {0.37, 1.0}, {11}, 2);
    g_position = 11;
    r.mgr->assignInstrHardware(r.hw);
    // A lens put in meanwhile shows after homing, with the lenses logged.
    g_lens_ids[1] = 5;
    g_home_error = c.home_error;
    CapturePrintf cap;
    EXPECT_EQ(r.mgr->execUpdateZoom(), c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(r.entries(), std::vector<std::string>({"5|0.37X ", "11|   1X "}));
      EXPECT_EQ(cap.text(), "Current zoom lenses:\n  Pos = 0, Zoom ID =  11, NomMag =   1.000\n"
                            "  Pos = 1, Zoom ID =   5, NomMag =   0.370\n");
    } else {
      EXPECT_EQ(r.entries(), std::vector<std::string>({"11|   1X ", "-2|empty"}));
    }
  }
}

}  // namespace
}  // namespace image_zoom_test
