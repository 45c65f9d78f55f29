// The image zoom manager over a selection cell and a system record with scripted zoom hardware:
// the lists of the listed zoom, the UZ zoom motor and the position drive, the selections for
// hardware positions, the saved text, the magnifications, and a failed read switching the zoom off.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/instrument_managers.h"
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
  void newImageZoom() { ++news; }
  std::vector<int32_t> errors;
  int news = 0;
};
TS_CLASS(ZoomApp, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("errorNum:", errorNum),
         TS_OP("newImageZoom", newImageZoom));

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
  }
}

TEST(ImageZoom, HardwarePositionsToSelections) {
  struct Row {
    int position;
    int32_t key;  // selected afterwards
    bool refused;
  } rows[] = {{0, -2, false}, {6, 0, false}, {3, 1, false}, {7, 6, false}, {8, -1000, true}, {-1, -1000, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.position);
    ZoomRig r(8, 1, {0.5, 1.0, 2.0, 0, 0, 0, 3.0});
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
  // The listed zoom's invalid value 15 switches the zoom off.
  ZoomRig r(1, 1, {0.5, 1.0});
  r.mgr->assignInstrHardware(r.hw);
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
      {"", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ZoomRig r(1, 0, {0.5, 1.0, 2.0});
    r.mgr->assignInstrHardware(r.hw);
    r.mgr->setImageZoomUsingIdMagSTR(row.text);
    EXPECT_EQ(r.cell->selectionKey(), row.key);
  }
  ZoomRig r(1, 0, {1.0});
  r.mgr->assignInstrHardware(r.hw);
  EXPECT_EQ(r.mgr->getImageZoomIdMagSTR(), nullptr) << "only the lens-coded drive saves its text";
}

}  // namespace
