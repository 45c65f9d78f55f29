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
#include "toolkit/platform/gp_types.h"

class BitMap;
class DispText;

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

class VidMonVw {
 public:
  // "createReadoutDispText:": the text in "Courier New(-12)" (the caller frees it).
  static DispText* createReadoutDispText(const char* text);
  // "createReadoutBitMap:": a blank 8-bit bitmap at (0, 0) of the text's extent (the caller frees it).
  static BitMap* createReadoutBitMap(DispText* text);
  // "displayReadout:::::": the text into the bitmap, the bitmap into the overlay at the position
  // in the coordinate extent. Answers 0.
  static int32_t displayReadout(sysInfo* si, DispText* text, BitMap* bitmap, PT at, PT extent);
  // "getVidMonVwStdCoordExtent:".
  static PT getVidMonVwStdCoordExtent(const sysInfo* si) { return vid_mon::std_coord_extent(si); }
};
