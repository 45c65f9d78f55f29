/*
 * Makes the text and bitmap of a read-out and records the last one displayed in two variables
 * shared by the whole program.
 */
#include "views/vid_mon_vw.h"

#include "toolkit/display/disp_text.h"

namespace {
std::string g_shown;
PT g_at = 0;
}  // namespace

DispText* VidMonVw::createReadoutDispText(const char* text) { return DispText::str(text); }

VidMonReadoutBitmap* VidMonVw::createReadoutBitMap(DispText* text) {
  if (!text) return nullptr;
  auto* b = new VidMonReadoutBitmap;
  const PT e = text->defaultExtent();
  b->width = pt_x(e), b->height = pt_y(e);
  // An extent of 40 by 12 gives 480 zero bytes. A negative side counts as 0, since its conversion
  // to size_t would ask for an enormous buffer.
  b->pixels.assign(size_t(b->width > 0 ? b->width : 0) * size_t(b->height > 0 ? b->height : 0), 0);
  return b;
}

void VidMonVw::freeReadoutBitMap(VidMonReadoutBitmap* bitmap) { delete bitmap; }

int32_t VidMonVw::displayReadout(sysInfo*, DispText* text, VidMonReadoutBitmap*, PT at) {
  g_shown = text ? text->str() : "";
  g_at = at;
  return 0;
}

PT VidMonVw::getVidMonVwStdCoordExtent(const sysInfo* si) {
  if (!si) return pt_make(0, 0);
  // A monitor of its own when the device drives one, else the live image's frame.
  return si->displayType & 2 ? pt_make(si->displayWidth, si->displayHeight) : pt_make(si->acqWidth, si->acqHeight);
}

// The reference is to the shared string itself, so the next displayReadout changes what a caller
// holds.
const std::string& VidMonVw::shownText() { return g_shown; }
PT VidMonVw::shownAt() { return g_at; }
