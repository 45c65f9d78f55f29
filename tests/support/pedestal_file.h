// A camera pedestal file as the camera calibration writes it: the per-pixel sum of the dark
// frames and, in the header, how many frames were summed and the camera's size.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/records.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"

inline void write_pedestal_sum(const std::string& path, const datamat& sum, int count_field) {
  dfAttr attr{};
  attr.intens_avg_cnt = int16_t(count_field);
  attr.camera_width = sum.window.width;
  attr.camera_height = sum.window.height;
  attr.intf_scale_factor = 0.5f;
  attr.wavelength_in = 6.328e-7f;
  attr.obliquity_factor = 1.0f;
  swinfo sw{};
  ASSERT_EQ(df_write_data_file(path.c_str(), &sw, &attr, nullptr, &sum), 0);
}
