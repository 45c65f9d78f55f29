// The video monitor's read-out services: a read-out text, its overlay bitmap, and drawing it at
// a point of the monitor. The monitor's own window is not built yet: drawing keeps what the
// monitor would show (the text and where), for the read-outs of the live tracking to be seen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/sys_info.h"
#include "toolkit/platform/gp_types.h"

class DispText;

// An 8-bit overlay bitmap of a read-out's extent.
struct VidMonReadoutBitmap {
  int16_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

class VidMonVw {
 public:
  // "createReadoutDispText:": a text in the monitor's font (the caller frees it).
  static DispText* createReadoutDispText(const char* text);
  // "createReadoutBitMap:": a bitmap of the text's extent (freed by freeReadoutBitMap).
  static VidMonReadoutBitmap* createReadoutBitMap(DispText* text);
  static void freeReadoutBitMap(VidMonReadoutBitmap* bitmap);
  // "displayReadout:::::": shows the text at `at` of the monitor.
  static int32_t displayReadout(sysInfo* si, DispText* text, VidMonReadoutBitmap* bitmap, PT at);
  // "getVidMonVwStdCoordExtent:": the monitor's extent, the live image's.
  static PT getVidMonVwStdCoordExtent(const sysInfo* si);
  // What the monitor shows last, and where.
  static const std::string& shownText();
  static PT shownAt();
};
