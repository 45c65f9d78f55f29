// The application's measurement records: the data-file attributes of slot 0 and of the nine
// further slots (with the table of pointers the data-file code takes, entry 0 slot 0's), each
// slot's acquisition matrix and connected map with their valid flags (slot 0's map flag is the
// application's own valid flag), the diagnostic, scan-focus and film maps with theirs, the film
// windows and the peak/valley of the current map. The application owns them and lives on the main
// thread; its terminate frees the matrices and maps, except film maps a film analysis lent it
// (`filmMapsOwned` 0), which are forgotten instead.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"
#include "files/data_file/data_file_header.h"

struct AppMeasurement {
  static constexpr int kSlots = 10;
  // The diagnostic, scan-focus and film maps, one of each kind.
  enum Map { kModMap, kStdDevMap, kRampCalMap, kRampSlopeMap, kPeakFrameMap, kScanFocusHeight, kScanFocusInten,
             kFilmThickness, kFilmBottomSurf, kMapCount };
  static constexpr int kMaps = kMapCount;

  AppMeasurement();
  AppMeasurement(const AppMeasurement&) = delete;
  AppMeasurement& operator=(const AppMeasurement&) = delete;
  // Frees every slot's matrices; the maps are left to the application, which knows which it owns.
  void releaseSlots();

  // The slots' acquisition matrices and their valid flags; a slot outside 0 to 9 answers null or
  // 0, and setting its flag does nothing.
  static bool validSlot(int32_t slot) { return slot >= 0 && slot < kSlots; }
  void* acmatRecord(int32_t slot) { return validSlot(slot) ? &ac[slot] : nullptr; }
  int32_t acMatValid(int32_t slot) const { return validSlot(slot) ? acValid[slot] : 0; }
  void setAcMatValidIndex(int32_t flag, int32_t slot) {
    if (validSlot(slot)) acValid[slot] = flag;
  }
  // Copies the ten flags into an array of ten int32.
  void getAcMatValidArray(void* out) const;
  int32_t getNumValidAcMats() const;

  // The maps as the by-name entries answer them: plain record pointers (empty until such data
  // exist), and their valid flags.
  void* modMatPtr() { return &maps[kModMap]; }
  void* stdDevMatPtr() { return &maps[kStdDevMap]; }
  void* rampCalMatPtr() { return &maps[kRampCalMap]; }
  void* rampSlopeMatPtr() { return &maps[kRampSlopeMap]; }
  void* peakFrameMatPtr() { return &maps[kPeakFrameMap]; }
  void* scanFocusHeightMatPtr() { return &maps[kScanFocusHeight]; }
  void* scanFocusIntenMatPtr() { return &maps[kScanFocusInten]; }
  void* filmThicknessPtr() { return &maps[kFilmThickness]; }
  void* bottomSurfacePtr() { return &maps[kFilmBottomSurf]; }
  int32_t modDataValid() const { return mapValid[kModMap]; }
  int32_t stdDevDataValid() const { return mapValid[kStdDevMap]; }
  int32_t rampCalDataValid() const { return mapValid[kRampCalMap]; }
  int32_t rampSlopeDataValid() const { return mapValid[kRampSlopeMap]; }
  int32_t peakFrameDataValid() const { return mapValid[kPeakFrameMap]; }
  int32_t scanFocusHeightMatValid() const { return mapValid[kScanFocusHeight]; }
  int32_t scanFocusIntenMatValid() const { return mapValid[kScanFocusInten]; }
  int32_t filmThicknessDataValid() const { return mapValid[kFilmThickness]; }
  int32_t filmBottomSurfDataValid() const { return mapValid[kFilmBottomSurf]; }
  void* filmThicknessWindowInfoPtr() { return &filmWindows[0]; }
  void* filmBottomSurfWindowInfoPtr() { return &filmWindows[1]; }
  // The ten data-file attribute records, one per slot; entry 0 is slot 0's.
  void* getDfAttrPtrArrayAddr() { return attrPtrs; }

  dfAttr attr{};
  dfAttr slotAttr[kSlots - 1]{};
  dfAttr* attrPtrs[kSlots]{};
  acmat ac[kSlots]{};
  datamat cn[kSlots]{};
  int32_t acValid[kSlots]{};
  int32_t cnValid[kSlots]{};
  int32_t mapValid[kMaps]{};
  datamat maps[kMaps]{};
  windowInfo filmWindows[2]{};
  int32_t filmMapsOwned = 1;
  peakvalInfo peakval{};
};
