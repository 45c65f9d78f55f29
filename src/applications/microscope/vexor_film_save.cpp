// The microscope application's data save: a film measurement's surfaces in one file.
#include <cstdint>

#include "app/engine/app2.h"
#include "applications/app_families.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"

namespace {

constexpr int16_t kTopSurface = 301, kThicknessSurface = 302, kSecondarySurface = 303;
constexpr int32_t kMsgNotImplemented = 476, kMsgNoData = 794, kMsgUnsupported = 1146;

rt::CharString* message(int32_t n) { return rt::make<rt::CharString>(messageText(n)); }

int32_t slotOf(int16_t type) { return App2::slotOfSurfaceType(type); }

}  // namespace

int32_t VexorApp::topSurfMatAryIndex() const { return slotOf(kTopSurface); }
int32_t VexorApp::thicknessMatAryIndex() const { return slotOf(kThicknessSurface); }
int32_t VexorApp::secSurfMatAryIndex() const { return slotOf(kSecondarySurface); }

rt::CharString* VexorApp::saveDataToAsWith(const char* path, int32_t code, int32_t option) {
  if (dfattrPtr()->surface_type != kTopSurface) return App2::saveDataToAsWith(path, code, option);
  if (!respondsTo(rt::sel<"datamatPtr">)) return message(kMsgNotImplemented);
  if (!anyDataToSave()) return message(kMsgNoData);
  if (!path || !*path) return message(kMsgInternalError);
  if (!savableFileKind(code)) return message(kMsgUnsupported);
  // Intensities alone are not a film measurement: say so rather than write nothing silently.
  if (!dataValid()) return message(kMsgNoData);

  // One entry per connected-map slot; the records are copies, the matrices the application's own.
  dfAttr attrs[kSlots]{};
  acmat acs[kSlots]{};
  datamat maps[kSlots]{};
  bool present[kSlots]{};
  auto** slotAttrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
  const int32_t top = topSurfMatAryIndex();
  if (cnMatValid(top)) {
    attrs[top] = *slotAttrs[top];
    acs[top] = *acmatPtr(top);
    maps[top] = *cnmatPtr(top);
    present[top] = true;
  }
  attrs[top].surface_type = kTopSurface;
  bool films = false;
  auto addFilm = [&](int32_t valid, int32_t slot, int16_t type, void* map) {
    if (!valid) return;
    films = true;
    attrs[slot] = *slotAttrs[top];
    attrs[slot].surface_type = type;
    maps[slot] = *static_cast<datamat*>(map);
    present[slot] = true;
  };
  addFilm(measurement().filmThicknessDataValid(), thicknessMatAryIndex(), kThicknessSurface, measurement().filmThicknessPtr());
  addFilm(measurement().filmBottomSurfDataValid(), secSurfMatAryIndex(), kSecondarySurface, measurement().bottomSurfacePtr());
  if (!films) return App2::saveDataToAsWith(path, code, option);

  // The file holds the surfaces that exist, in slot order: an empty slot is skipped rather than
  // written in place of a later surface (each set's surface type puts it back in its slot on
  // loading).
  dfAttr fileAttrs[kSlots]{};
  acmat fileAcs[kSlots]{};
  datamat fileMaps[kSlots]{};
  int32_t count = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (!present[i]) continue;
    fileAttrs[count] = attrs[i];
    fileAcs[count] = acs[i];
    fileMaps[count] = maps[i];
    ++count;
  }
  return saveDataToRecordsAsWith(path, fileAttrs, fileAcs, fileMaps, 1, code, option, count);
}
