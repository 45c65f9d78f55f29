// The video monitor: the instrument's live picture carries an overlay that the acquisition device
// draws from 80-byte graphics command records. Everything written there is an 8-bit image sent
// with a coordinate extent, which the device scales onto the monitor, and a translation table that
// turns the toolkit's colour indexes into the device's overlay values.
//
// Other panels write their read-outs (one line of text) into the overlay through the class
// operations of the view.
#pragma once
#include <cstdint>

#include "core/sys_info.h"
#include "runtime/id_array.h"
#include "toolkit/platform/gp_types.h"
#include "views/data_vw.h"
#include "views/std_vw_cfg.h"

class BitMap;
class DispText;
class Menu1;

// The pixel value each of the seven colours the overlay knows takes in an 8-bit image.
struct VidMonColours {
  uint8_t black = 0, white = 0, red = 0, yellow = 0, green = 0, blue = 0, text = 0;
};

namespace vid_mon {

// Colour codes of an output: a number item's value on green (1) or red (2), plus 3 for its label on
// yellow; kOtherOutput for anything that is not a number item.
constexpr int kOtherOutput = -1;

// The monitor's size in pixels: the device's fixed display, else the live image through its divisor.
PT display_size(const sysInfo* si);
// The overlay's standard coordinate extent: the display divided by the smallest whole number that
// brings its larger side to at most 333.
PT std_coord_extent(const sysInfo* si);
// The monitor area of a window whose application layer has the extent given; 0 for none.
PT cur_coord_extent(const sysInfo* si, PT applicationExtent);
// The colours' pixel values as the current colour map draws them into an 8-bit image.
VidMonColours colour_values();
// Fills the 256-byte translation table of an output of that colour code.
void translation_table(int code, const VidMonColours& c, uint32_t displayType, uint8_t table[256]);
// Writes the bitmap into the overlay at the position, in the coordinate extent, through the table
// (nil: the pixels' own low bytes). Answers whether a record was sent.
bool write_bitmap(BitMap* bitmap, PT position, PT extent, const uint8_t* table);

}  // namespace vid_mon

// The video monitor window: its application layer stands for the monitor picture, and the result
// boxes, read-only items and annotations placed in it are written into the overlay at the same
// places on "Update", or after every analysis while "Auto Update:" is on. Its two buttons and its
// control are cells of its own, saved with the window.
class VidMonVwCfg : public StdVwCfg {
  TS_OBJECT(VidMonVwCfg)
 public:
  VidMonVwCfg() = default;
  VidMonVwCfg(const VidMonVwCfg&) = default;
  Config* initInterface() override;
  const rt::Class* normalViewClass() override;
  int32_t normalViewRequired() override { return 1; }
  const char* defaultTitleSTR() override { return "Video Monitor Output"; }
  const char* defaultIconLabelSTR() override { return "Video Monitor"; }
  // Makes the own cells complete: "Update" and "Clear" in the actuators, "Auto Update:" in the
  // parameters, nothing more.
  VidMonVwCfg* setupControls();
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  // Attached to a window, a new configuration adds the items of its three cells.
  Config* backConfig(Config* back) override;
  using Config::backConfig;
  rt::IdArray* actuators() const { return actuators_; }
  rt::IdArray* parameters() const { return parameters_; }
  rt::OrdCltn* actuatorMenuCltn();
  rt::OrdCltn* paramMenuCltn();
  rt::OrdCltn* menuCltnWithSelectorReceiverFromList(rt::Sel op, rt::Object* receiver, rt::IdArray* list);
  // A menu entry of an own cell (or a configuration) adds an item.
  VidMonVwCfg* newConfigFrom(rt::Object* selection);
  VidMonVwCfg* newAnnotation();
  VidMonVwCfg* updateResults();
  VidMonVwCfg* clearResults();
  VidMonVwCfg* displayResults();
  int32_t autoUpdate() const;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int32_t engageClientsAll() override;
  Config* deactivateAll() override;
  void terminate() override;

 private:
  bool monitorContext();
  // The own cells' items keep the cell's label as their path; they find their cell here again.
  void bindOwnItems();
  rt::Object* ownCellLabelled(const char* label) const;

  rt::IdArray* actuators_ = nullptr;
  rt::IdArray* parameters_ = nullptr;
  rt::Object* reserved0_ = nullptr;
  rt::Object* reserved1_ = nullptr;
};

class VidMonVw : public ItemsVw {
  TS_OBJECT(VidMonVw)
 public:
  VidMonVw() = default;
  explicit VidMonVw(rt::ArchiveInit a) : ItemsVw(a) {}
  static VidMonVw* createViewOf(const rt::Class* cls, StdVwCfg* config, Layer* masterView);
  Layer* defaultApplicationLayer() override;
  const char* defaultWindowTypeSTR() override { return "Video Monitor Window"; }
  PT defaultExtent() const override { return pt_make(339, 440); }
  Menu1* defaultMenu() override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // The monitor frame, then the grid.
  VidMonVw* drawMonitorOutline();
  // Writes the output items into the overlay; answers how many were written.
  int32_t displayResults();
  // The monitor area of this window: 0 without one.
  PT getVidMonVwCurCoordExtent(const sysInfo* si);
  // "Copy Output Box": each left click on a read-only item or annotation of any window copies it
  // here for the user to place; a right or middle click ends the copying.
  VidMonVw* cloneOutputItem();
  // The item view under the point of the master view that may be copied here, or nil.
  Layer* outputItemAt(PT p);

  // ---- the read-out services for other panels
  // "createReadoutDispText:": the text in "Courier New(-12)" (the caller frees it).
  static DispText* createReadoutDispText(const char* text);
  // "createReadoutBitMap:": a blank 8-bit bitmap at (0, 0) of the text's extent (the caller frees it).
  static BitMap* createReadoutBitMap(DispText* text);
  // "displayReadout:::::": the text into the bitmap, the bitmap into the overlay at the position
  // in the coordinate extent. Answers 0.
  static int32_t displayReadout(sysInfo* si, DispText* text, BitMap* bitmap, PT at, PT extent);
  // "getVidMonVwStdCoordExtent:".
  static PT getVidMonVwStdCoordExtent(const sysInfo* si) { return vid_mon::std_coord_extent(si); }

 private:
  sysInfo* monitorSysInfo();
  // Renders one item view into a bitmap and writes it; false when it could not be written.
  bool writeOutput(Layer* item, const VidMonColours& colours, const sysInfo* si, PT extent);
};
