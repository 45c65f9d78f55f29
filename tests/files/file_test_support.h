// Helpers of the file-format tests: fixtures, captured standard error and small records, with
// the shared scratch directory and captured diagnostics.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "files/data_file/data_file_header.h"
#include "support/capture_printf.h"
#include "support/round_trip.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace files_test {

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

inline std::string fixture_path(const std::string& name) {
  return std::string(TS_TEST_DATA) + "/files/" + name;
}

inline std::string fixture(const std::string& name) { return TempDir::read(fixture_path(name)); }

// A hex fixture: lines of hex digits; lines starting with '#' are comments.
inline std::vector<uint8_t> hex_fixture(const std::string& name) {
  std::istringstream in(fixture(name));
  std::vector<uint8_t> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    for (size_t i = 0; i + 1 < line.size(); i += 2)
      out.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The text with its line number line (from 1) replaced, or dropped when with is "<drop>"; every
// line ends in a line feed.
inline std::string replace_line(const std::string& text, int line, const std::string& with) {
  std::istringstream in(text);
  std::string out, l;
  for (int n = 1; std::getline(in, l); ++n)
    if (n != line)
      out += l + "\n";
    else if (with != "<drop>")
      out += with + "\n";
  return out;
}

// Captures what the code writes to the standard error stream.
class CaptureStderr {
 public:
  CaptureStderr() { testing::internal::CaptureStderr(); }
  std::string take() { return testing::internal::GetCapturedStderr(); }
};

inline windowInfo W(int x, int y, int w, int h) {
  return {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
}

// Owners that give records back through their family's free operation.
struct Map {
  datamat m;
  Map() { dm_init_data(&m); }
  Map(windowInfo w) {
    dm_init_data(&m);
    m.window = w;
    if (dm_alloc_data(&m)) std::abort();
  }
  ~Map() { dm_free_data(&m); }
  int32_t& at(int x, int y) { return m.matrix[y * m.window.width + x]; }
  int count() const { return m.window.width * m.window.height; }
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
};

struct Frames {
  acmat a;
  Frames() { dm_init_ac(&a); }
  Frames(windowInfo w, int frames) {
    dm_init_ac(&a);
    a.window = w;
    a.n_frames = int16_t(frames);
    if (dm_alloc_ac(&a)) std::abort();
  }
  ~Frames() { dm_free_ac(&a); }
  int count() const { return a.n_frames * a.window.width * a.window.height; }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;
};

inline dfAttr zero_attr() {
  dfAttr a;
  std::memset(&a, 0, sizeof a);
  return a;
}

inline swinfo make_sw() {
  swinfo s;
  std::memset(&s, 0, sizeof s);
  s.type = 1;
  std::strcpy(s.date, "Fri Jul 08 09:21:41 2011");
  s.vers = {4, 2, 7};
  return s;
}

// Offset of the first byte where two texts differ, -1 when they are equal (keeps failure output
// short for binary files).
inline long first_difference(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return long(i);
  return a.size() == b.size() ? -1 : long(n);
}

// A header with something in every field the text formats carry.
inline dfFileHeader sample_header() {
  dfFileHeader h;
  std::memset(&h, 0, sizeof h);
  h.magic_number = kDfMagic1;
  h.header_format = 1;
  h.header_size = 834;
  h.sw = make_sw();
  h.cn_org_x = 10;
  h.cn_org_y = 20;
  h.cn_width = 5;
  h.cn_height = 5;
  h.cn_n_bytes = 100;
  dfAttr& a = h.attr;
  a.time_stamp = 1310116901;
  std::strcpy(a.comment, "Flat A side");
  a.intf_scale_factor = 0.5f;
  a.wavelength_in = 6.328e-7f;
  a.num_aperture = 0.125f;
  a.obliquity_factor = 1.0f;
  a.magnification = 2.5f;
  a.lateral_res = 1.234e-5f;
  a.acq_type = 1;
  a.intens_avg_cnt = 2;
  a.ramp_cal = 1;
  a.sfac_limit = 3;
  a.ramp_gain = 4;
  a.part_thickness = 0.001f;
  a.sw_llc = 1;
  a.target_range = 0.75f;
  a.min_mod = 15;
  a.min_mod_count = 100;
  a.phase_res = 1;
  a.min_area = 50;
  a.discon_action = 2;
  a.discon_filter = 1.5f;
  a.connect_order = 3;
  a.sign = -1;
  a.camera_width = 640;
  a.camera_height = 480;
  a.sys_type = 7;
  a.sys_board = 8;
  a.sys_serial = 4464;
  a.sys_serial2 = 70000;
  a.inst_id = 9;
  std::strcpy(a.obj_name, "20x Mirau");
  std::strcpy(a.part_name, "Window 3");
  a.codev_type = 1;
  a.phase_avg_cnt = 5;
  a.sub_sys_err = 1;
  std::strcpy(a.sys_err_file_name, "syserr.dat");
  std::strcpy(a.part_ser_num, "SN-0042");
  a.refractive_index = 1.5168f;
  a.rem_tilt_bias = 1;
  a.rem_fringes_mode = 2;
  a.max_area = 1000000;
  a.setup_type = 1;
  a.pre_connect_filter = 0.25f;
  a.wavelength_in_2 = 6.5e-7f;
  a.wavelength_fold = 2;
  a.wavelength_in_1 = 6.328e-7f;
  std::strcpy(a.wavelen_select, "1,2");
  a.fda_res = 1;
  std::strcpy(a.scan_descr, "20 um bipolar");
  a.n_fiducials_a = 2;
  for (int i = 0; i < 4; ++i) a.fiducials_a[i] = 10.5f * float(i + 1);
  a.pixel_width = 1.25e-5f;
  a.pixel_height = 1.25e-5f;
  a.exit_pupil_diam = 0.025f;
  a.light_level_pct = 42.5f;
  a.coords_state = 3000000000u;
  a.coords = {1.0f, -2.5f, 0.125f, 0, 0, 0.001f};
  a.coherence_mode = 1;
  a.surface_filter = 2;
  std::strcpy(a.zoom_descr, "1.5X");
  return h;
}

// The records the fixtures sample.asc and sample.xyz were written from.
struct TextSample {
  dfFileHeader h = sample_header();
  Map m{W(10, 20, 5, 5)};
  Frames f{W(1, 2, 3, 2), 2};
  TextSample() {
    h.attr.phase_res = 0;
    for (int i = 0; i < 25; ++i) m.m.matrix[i] = i * 100 - 500;
    m.m.matrix[7] = kNoData;
    m.m.matrix[8] = 0x7FFFFFFF;
    m.m.matrix[24] = 4096;
    f.a.range = 65535;
    for (int i = 0; i < 12; ++i) f.a.matrix[i] = uint16_t(i * 5000);
  }
};

// The map of sample.cvg: 6 x 5, from -40000 in steps of 3000, one point without data.
inline void fill_cvg_sample(Map& m) {
  for (int i = 0; i < 30; ++i) m.m.matrix[i] = i * 3000 - 40000;
  m.m.matrix[7] = kNoData;
}

// A stream over a text, for the readers that take an open file.
inline FILE* text_stream(const std::string& text, std::string& storage) {
  storage = text;
  return fmemopen(storage.data(), storage.size(), "r");
}

inline bool same_bytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

}  // namespace files_test
