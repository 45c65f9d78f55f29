// What one read of a data file gives the measurement engine: up to ten data sets in the arrays
// the data-file readers fill entry by entry, each map and frame stack owned until it is moved
// into a slot of the application.
#pragma once
#include "app/app_measurement.h"
#include "core/record_owner.h"
#include "files/data_file/data_file_header.h"

struct DataSets {
  swinfo sw[AppMeasurement::kSlots]{};
  dfAttr attr[AppMeasurement::kSlots]{};
  AcOwners<AppMeasurement::kSlots> ac;
  DataOwners<AppMeasurement::kSlots> cn;
  int count = 0;
};
