#include "views/monitor/vid_mon_vw.h"

#include <algorithm>
#include <cstring>

#include "core/hooks.h"
#include "core/text/byte_order.h"
#include "instrument/frame_grabber_overlay.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/font.h"
#include "toolkit/resources/bit_map.h"

namespace {

// The read-outs' font: "Courier New(-12)", the standard font table's entry 3.
constexpr int32_t kReadoutFontSlot = 3;
// The larger side of the standard coordinate extent is at most this many units.
constexpr int kStdExtentLimit = 333;
// The row of controls below the monitor area, and the least usable monitor area.
constexpr int kControlRowHeight = 80;
constexpr int kLeastArea = 100;
// The graphics command that writes an 8-bit image, and its fields.
constexpr int32_t kWriteImage = 7;
constexpr int kRowBytesAt = 4, kRowsAt = 8, kExtentXAt = 12, kExtentYAt = 16, kPosXAt = 24, kPosYAt = 28;
constexpr int kModeAt = 32, kOperationAt = 36, kImageAt = 72;

int divided(int v, int divisor) { return divisor > 0 ? v / divisor : v; }

}  // namespace

namespace vid_mon {

PT display_size(const sysInfo* si) {
  if (!si) return pt_make(0, 0);
  if (si->displayType & 2) return pt_make(si->displayWidth, si->displayHeight);
  return pt_make(divided(si->liveWidth, si->liveSubsample), divided(si->liveHeight, si->liveSubsample));
}

PT std_coord_extent(const sysInfo* si) {
  const PT d = display_size(si);
  const int w = pt_x(d), h = pt_y(d), larger = std::max(w, h);
  if (larger <= 0) return pt_make(0, 0);
  int c = 1;
  while (larger / c > kStdExtentLimit) ++c;
  return pt_make(w / c, h / c);
}

PT cur_coord_extent(const sysInfo* si, PT applicationExtent) {
  const int aw = pt_x(applicationExtent), ah = pt_y(applicationExtent) - kControlRowHeight;
  if (aw < kLeastArea || ah < kLeastArea) return 0;
  const PT d = display_size(si);
  const int w = pt_x(d), h = pt_y(d);
  if (w <= 0 || h <= 0) return 0;
  if (w > aw || h > ah) {
    int g = 2;
    while (w / g > aw || h / g > ah) ++g;
    return pt_make(w / g, h / g);
  }
  if (w < aw && h < ah) {
    int g = 1;
    while (w * (g + 1) <= aw && h * (g + 1) <= ah) ++g;
    return pt_make(w * g, h * g);
  }
  return pt_make(w, h);
}

VidMonColours colour_values() {
  VidMonColours v;
  ColorMap* map = ColorMap::current();
  if (!map) return v;
  // What each index becomes in an 8-bit image, as the drawing itself makes it.
  const struct {
    int16_t index;
    uint8_t* value;
  } colours[] = {{map->blackIndex(), &v.black},   {map->whiteIndex(), &v.white}, {map->redIndex(), &v.red},
                 {map->yellowIndex(), &v.yellow}, {map->greenIndex(), &v.green}, {map->blueIndex(), &v.blue},
                 {map->textIndex(), &v.text}};
  for (const auto& c : colours) {
    BitMap* b = BitMap::withOriginImage(0, pt_make(4, 4), nullptr, 8);
    b->fillColorIndexAtSizeRuleClipBy(c.index, 0, pt_make(4, 4), 3, b);
    if (int32_t* indexes = b->asColorIndexes()) {
      *c.value = uint8_t(indexes[0] & 0xFF);
      dm_free(indexes);
    }
    b->free();
  }
  return v;
}

void translation_table(int code, const VidMonColours& c, uint32_t displayType, uint8_t table[256]) {
  std::memset(table, 1, 256);
  const uint8_t bright = displayType == 8 ? 128 : 228;
  // Later settings win where two colours share a value.
  auto set = [&](std::initializer_list<std::pair<uint8_t, uint8_t>> entries) {
    for (const auto& [colour, value] : entries) table[colour] = value;
  };
  switch (code) {
    case 0: set({{c.black, 0}, {c.text, 255}, {c.white, 255}}); break;
    case 1: set({{c.green, 2}, {c.black, 255}, {c.text, 0}, {c.white, bright}}); break;
    case 2: set({{c.red, 255}, {c.black, 0}, {c.text, 2}, {c.white, bright}}); break;
    case 3: set({{c.black, 0}, {c.red, 255}, {c.yellow, 255}, {c.blue, 2}, {c.text, 255}, {c.white, 255}}); break;
    case 4: set({{c.black, 255}, {c.yellow, 255}, {c.green, 2}, {c.blue, 2}, {c.text, bright}}); break;
    case 5: set({{c.red, 255}, {c.yellow, 2}, {c.blue, 255}, {c.text, 2}, {c.white, 2}}); break;
    default: set({{c.text, 255}, {c.blue, 2}, {c.yellow, 255}}); break;
  }
}

bool write_bitmap(BitMap* bitmap, PT position, PT extent, const uint8_t* table) {
  if (!bitmap) return false;
  int32_t* indexes = bitmap->asColorIndexes();
  if (!indexes) return false;
  const int w = bitmap->width(), h = bitmap->height();
  // The device takes rows of an even length.
  const int row = w % 2 ? w + 1 : w;
  auto* bytes = w > 0 && h > 0 ? static_cast<uint8_t*>(dm_alloc(size_t(row) * size_t(h))) : nullptr;
  if (!bytes) {
    dm_free(indexes);
    return false;
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* out = bytes + size_t(y) * size_t(row);
    for (int x = 0; x < w; ++x) {
      const uint8_t low = uint8_t(indexes[size_t(y) * size_t(w) + size_t(x)] & 0xFF);
      out[x] = table ? table[low] : low;
    }
    if (row != w) out[w] = 0;
  }
  fgGraphicsCommand cmd;
  std::memset(cmd.bytes, 0, sizeof cmd.bytes);
  const struct {
    int at;
    int32_t value;
  } fields[] = {{0, kWriteImage},         {kRowBytesAt, row},         {kRowsAt, h},
                {kExtentXAt, pt_x(extent)}, {kExtentYAt, pt_y(extent)}, {kPosXAt, pt_x(position)},
                {kPosYAt, pt_y(position)},  {kModeAt, 1},               {kOperationAt, 2}};
  for (const auto& f : fields) u_store_le32(cmd.bytes + f.at, uint32_t(f.value));
  static_assert(sizeof(uint8_t*) == 8, "the record holds a 64-bit pointer to the image");
  std::memcpy(cmd.bytes + kImageAt, &bytes, sizeof bytes);
  fg_graphics_command(&cmd);
  dm_free(bytes);
  dm_free(indexes);
  return true;
}

}  // namespace vid_mon

// ---- the read-out services

DispText* VidMonVw::createReadoutDispText(const char* text) {
  return DispText::strFont(text ? text : "", Font::standard(kReadoutFontSlot));
}

BitMap* VidMonVw::createReadoutBitMap(DispText* text) {
  if (!text) return nullptr;
  return BitMap::withOriginImage(0, text->defaultExtent(), nullptr, 8);
}

int32_t VidMonVw::displayReadout(sysInfo*, DispText* text, BitMap* bitmap, PT at, PT extent) {
  if (!text || !bitmap) return 0;
  bitmap->textWriteLengthAtFontForegroundBackgroundRuleClipBy(text->str(), int16_t(text->length()), 0, text->font(), 1,
                                                              0, 3, bitmap);
  uint8_t table[256];
  std::memset(table, 2, sizeof table);
  table[1] = 255;
  vid_mon::write_bitmap(bitmap, at, extent, table);
  return 0;
}
