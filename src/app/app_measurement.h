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
  static constexpr int kMaps = 9;

  AppMeasurement();
  AppMeasurement(const AppMeasurement&) = delete;
  AppMeasurement& operator=(const AppMeasurement&) = delete;
  // Frees every slot's matrices; the maps are left to the application, which knows which it owns.
  void releaseSlots();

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
