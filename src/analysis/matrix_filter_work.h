// What the per-window filter computations share: the work map of filtered values (all no data at
// first), row pointers into the data window and the work map, and the final write-back.
// Internal to the filters.
#pragma once
#include <cstdint>

#include "core/records.h"

namespace mt_filter {

class Work {
 public:
  // Allocates the work map for the window (which must lie inside d) and the row tables; err()
  // answers ERR_PARAM_OUT_OF_RANGE for an empty window or ERR_NO_MEM.
  Work(datamat* d, const windowInfo* w);
  ~Work();
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  int err() const { return err_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Rows of the data window and of the work map, top row first.
  int32_t* const* data() const { return data_rows_; }
  int32_t* const* out() const { return out_rows_; }
  // Asks the abort hook; true when the computation must stop.
  static bool aborted();
  // mt_filter_combine over the window.
  void finish(int kw, int kh, int high_pass, int keep_edges);

 private:
  int err_ = 0;
  int width_ = 0, height_ = 0;
  datamat work_{};
  int32_t** data_rows_ = nullptr;
  int32_t** out_rows_ = nullptr;
};

}  // namespace mt_filter
