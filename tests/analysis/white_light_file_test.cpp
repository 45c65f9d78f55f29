// The white-light scan file: layout-4 round trips checked by an independent struct reader
// (tools/swl_struct.py) and by od, the hand-made fixtures of the four layouts (written by the
// same script), the refusals of malformed files and the two consistency checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/white_light/swl_file.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/text/byte_order.h"
#include "support/capture_printf.h"
#include "support/counting_alloc.h"
#include "support/run_shell.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace white_light_file_test {

namespace {

// Reaches the tools directory by stepping up two levels from the test data directory, so the
// script is found only while the two keep that relative place.
std::string tools_dir() { return std::string(TS_TEST_DATA) + "/../../tools"; }
std::string fixture(const char* name) { return std::string(TS_TEST_DATA) + "/white_light/" + name; }

// name=value lines of the struct reader.
std::map<std::string, std::string> struct_dump(const std::string& path) {
  // Runs the script and cuts its output into a map. Callers look fields up with operator[], so a
  // name the script did not print gives an empty string, and the comparison fails there instead of
  // crashing.
  std::map<std::string, std::string> fields;
  std::string out = run_shell("/usr/bin/python3 " + tools_dir() + "/swl_struct.py dump " + path);
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    // On a last line without a newline, end is npos; substr then clamps to the rest of the text,
    // and the step below ends the loop.
    std::string line = out.substr(at, end - at);
    // The split is at the first '=', so a value may itself contain one. Lines with no '=' are
    // passed over.
    size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return fields;
}

// Gives the comma-separated form in which the struct reader prints its arrays, so a whole map is
// compared as one string. It serves both the 32-bit and the 16-bit maps; an empty array gives an
// empty string.
template <typename T>
std::string joined(const T* v, int64_t n) {
  std::string s;
  for (int64_t i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}

// A scan of every record kind over one window, released at the end.
struct Scan {
  fbmat q;
  datamat pfn;
  shortmat contrast, region;
  mask msk;
  // The destructor runs all five frees even where a test never allocated a map, so each record has
  // to be put in its empty state here first. A record added to Scan needs both its init and its
  // free.
  Scan() {
    pxfbuf_init(&q);
    dm_init_data(&pfn);
    dm_init_short(&contrast);
    dm_init_short(&region);
    dm_init_mask(&msk);
  }
  ~Scan() {
    pxfbuf_free(&q);
    dm_free_data(&pfn);
    dm_free_short(&contrast);
    dm_free_short(&region);
    dm_free_mask(&msk);
  }
  // A copy would carry the same matrix pointers, and the two destructors would then release them
  // twice.
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;
  // The window's pixel i of frame k, row-major.
  uint32_t frame_value(int k, int64_t i) const {
    // Pixels are reached through one pointer per window row, because a plane can be stored wider
    // than the window, and the rows of the window are then not adjacent in memory. With a width of
    // 5, pixel 7 is row 1, column 2.
    std::vector<void*> rows(size_t(q.window.height));
    int64_t w = q.window.width;
    mt_get_fb_rows(&q, &q.window, k, rows.data());
    const auto* row = static_cast<const uint8_t*>(rows[size_t(i / w)]);
    // An element size other than 1 is taken as 16-bit in the host's byte order.
    return q.elem_size == 1 ? row[i % w] : reinterpret_cast<const uint16_t*>(row)[i % w];
  }
  // The separator depends on the string being empty, not on the pixel index, so a comma also
  // stands between the last pixel of one frame and the first of the next.
  std::string frames() const {
    std::string s;
    int64_t n = int64_t(q.window.width) * q.window.height;
    for (int k = 0; k < q.qsize; ++k)
      for (int64_t i = 0; i < n; ++i) s += (s.empty() ? "" : ",") + std::to_string(frame_value(k, i));
    return s;
  }
};

// The window, frame count and element format are set before the allocation, which gets nothing but
// the queue to size itself from. A failed ASSERT here leaves this helper but not the test that
// called it, and fatal assertions are why it returns void.
void make_queue(fbmat* q, windowInfo w, int32_t frames, int32_t elem, int32_t res) {
  q->window = w;
  q->qsize = frames;
  q->elem_size = elem;
  q->elem_res = res;
  ASSERT_EQ(pxfbuf_alloc_queue(q), 0);
  const int64_t n = int64_t(w.width) * w.height;
  std::vector<void*> rows(size_t(w.height));
  for (int k = 0; k < frames; ++k) {
    mt_get_fb_rows(q, &w, k, rows.data());
    for (int64_t i = 0; i < n; ++i) {
      // The pattern depends on both frame and pixel, so swapped frames or shifted rows show up.
      // Frame 1, pixel 2 holds 131 + 34 + 5 = 170. In a queue of 4 frames of 15 pixels the largest
      // value is 393 + 238 + 5 = 636, which stays whole in 16 bits and uses the high byte too, but
      // wraps to 124 in 8 bits.
      uint32_t v = uint32_t((k * 131 + i * 17 + 5) % (elem == 1 ? 256 : 65536));
      auto* row = static_cast<uint8_t*>(rows[size_t(i / w.width)]);
      if (elem == 1)
        row[i % w.width] = uint8_t(v);
      else
        reinterpret_cast<uint16_t*>(row)[i % w.width] = uint16_t(v);
    }
  }
}

// A full scan: the frame window at an unaligned place, the mask and the region map on a larger
// window (written over the frame window only).
void make_full(Scan* s, int32_t elem) {
  // Covers columns 3 to 7 and rows 2 to 4, 15 pixels in all. The expected sizes and offsets in the
  // tests are worked out from this window, so changing it means recalculating them.
  const windowInfo w{3, 2, 5, 3};
  make_queue(&s->q, w, 4, elem, elem == 1 ? 8 : 12);
  s->pfn.window = w;
  ASSERT_EQ(dm_alloc_data(&s->pfn), 0);
  s->contrast.window = w;
  ASSERT_EQ(dm_alloc_short(&s->contrast), 0);
  // Both maps start below zero and end above it (-7 to 13993 and -300 to 274), so a lost sign is
  // noticed as well as a lost high byte.
  for (int i = 0; i < 15; ++i) s->pfn.matrix[i] = i * 1000 - 7, s->contrast.matrix[i] = int16_t(-300 + 41 * i);
  // Columns 1 to 9 and rows 1 to 6 enclose the frame window on every side. The writer therefore
  // has to crop these two maps, and copying from their first pixel would give wrong data.
  const windowInfo big{1, 1, 9, 6};
  s->msk.window = big;
  ASSERT_EQ(dm_alloc_mask(&s->msk), 0);
  s->msk.bits = 0xA5;
  std::vector<uint8_t*> mrows(6);
  mt_get_mask_rows(&s->msk, &big, mrows.data());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) mrows[size_t(y)][x] = uint8_t((x + y) % 3 ? 0xA5 : 0);
  s->region.window = big;
  ASSERT_EQ(dm_alloc_short(&s->region), 0);
  // Filled by linear index, row * 9 + column, and cycling through -1, 0, 1, 2. The expected region
  // values of the round trip are computed from the same index.
  for (int i = 0; i < 54; ++i) s->region.matrix[i] = int16_t(i % 4 - 1);
}

// A block that passes ac_swli_check_info as it stands; the check tests start from it and spoil
// single fields.
swliInfo sample_info() {
  // Zeroing the whole block matters because the round trip compares it with memcmp, which also
  // sees the bytes after each string's terminator and the fields not set here.
  swliInfo in{};
  in.source = 1, in.sys_type = 12, in.sys_board = 3, in.sys_serial = 4321, in.inst_id = 2;
  in.time_stamp = 1700000000;
  in.camera_width = 640, in.camera_height = 480;
  in.pixel_width = 7.4f, in.pixel_height = 7.5f, in.lateral_res = 1.1e-6f, in.obj_mag = 20.0f;
  std::strcpy(in.obj_name, "20X");
  std::strcpy(in.lot_num, "L-42");
  std::strcpy(in.part_num, "P-7");
  std::strcpy(in.part_ser_num, "S-123");
  std::strcpy(in.comment, "round trip");
  in.wavelength_mean = 6.0e-7f, in.wavelength_band = 1.2e-7f, in.intf_scale_factor = 0.5f, in.sign = -1;
  in.scan_length = 40.0f, in.motor_scan = 1, in.n_frames = 512, in.fringes_per_frame = 0.25f;
  in.pifoc_gain = 0.99f, in.ramp_scan_cal = 1.01f, in.sys_scan_cal = 0.98f, in.slow_ramp_scaler = 1.5f;
  in.light_level_pct = 55.0f, in.num_disper = 3;
  return in;
}

// The single goes to Python as hex bytes, not as decimal text, so no rounding happens on the way:
// 0.25f is 0000803e in memory on a little-endian host and prints as 0.25. Both sides of the
// comparison are then formatted by Python, and equal text means an equal value.
std::string float_repr(float f) {
  // Python's repr of the double nearest the single: 17 significant digits, trimmed alike.
  std::string out = run_shell("/usr/bin/python3 -c 'import struct;print(repr(struct.unpack(\"<f\",bytes.fromhex(\"" +
                        [&] {
                          // Eight hex digits and the terminator.
                          char hex[9];
                          uint8_t b[4];
                          std::memcpy(b, &f, 4);
                          std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
                          return std::string(hex);
                        }() +
                        "\"))[0]))'");
  return out.substr(0, out.find('\n'));
}

}  // namespace

// The file is judged in two ways: first against the struct reader, which shares no code with the
// library, then by reading it back and writing it again. The second alone would miss an error made
// alike by the library's reader and writer.
TEST(SwlFile, Layout4RoundTripAgreesWithTheStructReaderAndIsByteExact) {
  // The element size changes the queue from 60 to 120 bytes, which moves every section after it.
  // The expected offsets are therefore written as a constant plus qbytes.
  for (int32_t elem : {1, 2}) {
    SCOPED_TRACE(elem);
    TempDir dir;
    Scan s;
    make_full(&s, elem);
    const swliInfo info = sample_info();
    swinfo sw{};
    sw.type = 1;
    std::strcpy(sw.date, "Thu Dec 17 12:00:00 2026");
    sw.vers = {3, 2, 1};
    const std::string path = dir / "scan.swl";
    ASSERT_EQ(ac_swli_write_data_file(path.c_str(), &sw, &info, &s.q, &s.pfn, &s.contrast, &s.msk, &s.region), 0);

    // The independent reader, field by field.
    auto f = struct_dump(path);
    // An empty map means that the script gave no output at all; stopping here avoids a long list
    // of follow-on failures.
    ASSERT_FALSE(f.empty());
    const int64_t n = 15;
    // Sections lie back to back with no alignment padding. With one-byte pixels the queue is at
    // 2000, the peak-frame map at 2060 (15 x 4 bytes), the contrast at 2120 (15 x 2), the mask at
    // 2150 (15 x 1) and the region map at 2165 (15 x 2), so the file ends at 2195.
    const int64_t qbytes = elem * 4 * n;
    EXPECT_EQ(f["magic_number"], std::to_string(0x0B5795A1));
    EXPECT_EQ(f["hdr_format"], "4");
    EXPECT_EQ(f["hdr_size"], "2000");
    EXPECT_EQ(f["sw_type"], "1");
    EXPECT_EQ(f["sw_date"], "Thu Dec 17 12:00:00 2026");
    EXPECT_EQ(f["sw_maj_vers"] + f["sw_min_vers"] + f["sw_bug_vers"], "321");
    EXPECT_EQ(f["window_x"] + "," + f["window_y"] + "," + f["window_width"] + "," + f["window_height"], "3,2,5,3");
    EXPECT_EQ(f["pxfbuf_offs"], "2000");
    EXPECT_EQ(f["pxfbuf_size"], std::to_string(qbytes));
    EXPECT_EQ(f["pxfbuf_qsize"], "4");
    EXPECT_EQ(f["pxfbuf_elem_size"], std::to_string(elem));
    EXPECT_EQ(f["pxfbuf_elem_res"], elem == 1 ? "8" : "12");
    EXPECT_EQ(f["pfn_offs"], std::to_string(2000 + qbytes));
    EXPECT_EQ(f["pfn_size"], "60");
    EXPECT_EQ(f["contrast_offs"], std::to_string(2060 + qbytes));
    EXPECT_EQ(f["contrast_size"], "30");
    EXPECT_EQ(f["mask_offs"], std::to_string(2090 + qbytes));
    // 15 and not 54: the mask in memory covers the larger window, but the file takes the frame
    // window's part of it.
    EXPECT_EQ(f["mask_size"], "15");
    EXPECT_EQ(f["mask_bits"], "165");
    EXPECT_EQ(f["disp_rgn_map_offs"], std::to_string(2105 + qbytes));
    EXPECT_EQ(f["disp_rgn_map_size"], "30");
    for (auto [name, value] : std::map<std::string, int32_t>{{"source", 1},
                                                              {"sys_type", 12},
                                                              {"sys_board", 3},
                                                              {"sys_serial", 4321},
                                                              {"inst_id", 2},
                                                              {"time_stamp", 1700000000},
                                                              {"camera_width", 640},
                                                              {"camera_height", 480},
                                                              {"sign", -1},
                                                              {"motor_scan", 1},
                                                              {"n_frames", 512},
                                                              {"num_disper", 3}})
      EXPECT_EQ(f[name], std::to_string(value)) << name;
    for (auto [name, value] : std::map<std::string, float>{{"pixel_width", info.pixel_width},
                                                            {"lateral_res", info.lateral_res},
                                                            {"wavelength_mean", info.wavelength_mean},
                                                            {"fringes_per_frame", info.fringes_per_frame},
                                                            {"ramp_scan_cal", info.ramp_scan_cal},
                                                            {"light_level_pct", info.light_level_pct}})
      EXPECT_EQ(f[name], float_repr(value)) << name;
    EXPECT_EQ(f["obj_name"] + "|" + f["lot_num"] + "|" + f["part_ser_num"] + "|" + f["comment"],
              "20X|L-42|S-123|round trip");
    EXPECT_EQ(f["pxfbuf"], s.frames());
    EXPECT_EQ(f["pfn"], joined(s.pfn.matrix, n));
    EXPECT_EQ(f["contrast"], joined(s.contrast.matrix, n));
    // The mask and the region map over the frame window (x 3..7, y 2..4 of the 9 x 6 maps at 1,1).
    std::string mask_expect, region_expect;
    for (int y = 2; y <= 4; ++y)
      for (int x = 3; x <= 7; ++x) {
        // Frame coordinates become map indices by taking off the map's origin (1, 1). The first
        // pixel, x = 3 and y = 2, has mask sum 2 + 1 = 3 and so 0, and region index 1 * 9 + 2 =
        // 11, which gives 3 - 1 = 2.
        mask_expect += (mask_expect.empty() ? "" : ",") + std::to_string(((x - 1) + (y - 1)) % 3 ? 0xA5 : 0);
        region_expect += (region_expect.empty() ? "" : ",") + std::to_string(((y - 1) * 9 + (x - 1)) % 4 - 1);
      }
    EXPECT_EQ(f["mask"], mask_expect);
    EXPECT_EQ(f["region"], region_expect);

    // Read back and written again: the same bytes.
    Scan r;
    // The three blocks are left uninitialised, so the comparisons further down also require the
    // reader to fill them, down to the unused bytes of info2.
    swliHeader h;
    swinfo sw2;
    swliInfo info2;
    {
      // The fill is in force for the read alone. Plane bytes the reader leaves untouched would
      // then be non-zero and be counted below.
      CountingAllocator garbage;
      garbage.fill_fresh(0xA5);
      ASSERT_EQ(ac_swli_read_data_file(path.c_str(), &h, &sw2, &info2, &r.q, &r.pfn, &r.contrast, &r.msk, &r.region),
                0);
    }
    // The planes' widening beyond the window (the discriminator runs over it) reads as 0, not as
    // whatever the allocation held: the file has the window's pixels only.
    const windowInfo &st = r.q.stored, &wi = r.q.window;
    int64_t padding = 0, unwritten = 0;
    for (int k = 0; k < r.q.qsize; ++k)
      for (int y = st.y; y < st.y + st.height; ++y)
        for (int x = st.x; x < st.x + st.width; ++x) {
          if (x >= wi.x && x < wi.x + wi.width && y >= wi.y && y < wi.y + wi.height) continue;
          // The address is worked out from the stored rectangle, whose width is the row stride;
          // the window's own width would land on the wrong pixels.
          const auto* at = static_cast<const uint8_t*>(r.q.blocks[k]) +
                           (int64_t(y - st.y) * st.width + (x - st.x)) * r.q.elem_size;
          ++padding;
          for (int b = 0; b < r.q.elem_size; ++b) unwritten += at[b] != 0;
        }
    // Guards the next check: if the planes were stored without a margin, the loop would look at no
    // pixels and a count of zero would prove nothing.
    EXPECT_GT(padding, 0);
    EXPECT_EQ(unwritten, 0);
    EXPECT_EQ(std::memcmp(&info2, &info, sizeof info), 0);
    EXPECT_STREQ(sw2.date, sw.date);
    EXPECT_EQ(sw2.vers.bug, 1);
    EXPECT_EQ(h.magic_number, kSwlMagic4);
    EXPECT_EQ(r.frames(), s.frames());
    // The mask comes back on the frame window, 5 wide instead of the 9 it was written from, since
    // its other pixels are not in the file.
    EXPECT_EQ(r.msk.window.width, 5);
    EXPECT_EQ(r.msk.bits, 0xA5);
    const std::string again = dir / "again.swl";
    ASSERT_EQ(ac_swli_write_data_file(again.c_str(), &sw2, &info2, &r.q, &r.pfn, &r.contrast, &r.msk, &r.region), 0);
    // The first write cropped the mask and region map while this one starts from maps already
    // cropped, and the bytes must still agree. Any header byte left undefined by the writer could
    // break this.
    EXPECT_EQ(TempDir::read(again), TempDir::read(path));
    // Nothing but the two finished files may remain, so a working file left behind by the writer
    // fails here.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"again.swl", "scan.swl"}));
  }
}

TEST(SwlFile, SectionsTakeNoRoomWhenAbsentAndOdShowsTheOffsets) {
  TempDir dir;
  Scan s;
  make_queue(&s.q, {0, 0, 8, 4}, 3, 1, 8);
  const std::string only = dir / "only.swl";
  ASSERT_EQ(ac_swli_write_data_file(only.c_str(), nullptr, nullptr, &s.q, nullptr, nullptr, nullptr, nullptr), 0);
  // The bare 2000-byte header plus 8 x 4 pixels x 3 frames x 1 byte. The header states its own
  // size as d0 07 00 00 in the dump below, which is 0x7D0, or 2000.
  EXPECT_EQ(TempDir::read(only).size(), 2000u + 96u);
  // The magic big-endian, the body little-endian: offsets quoted from the format.
  EXPECT_EQ(run_shell("od -A d -t x1 -N 12 " + only), "0000000 0b 57 95 a1 04 00 00 00 d0 07 00 00\n0000012\n");
  // Five consecutive integers describe the queue: its offset, its size in bytes, the frame count,
  // the element size and the element resolution.
  EXPECT_EQ(run_shell("od -A d -t d4 -j 200 -N 20 " + only),
            "0000200        2000          96           3           1\n0000216           8\n0000220\n");
  // Offset and size of the peak-frame map, then of the contrast map. An absent section has zero
  // for both, not the place where it would have stood.
  EXPECT_EQ(run_shell("od -A n -t d4 -j 300 -N 16 " + only), "           0           0           0           0\n");
  EXPECT_EQ(run_shell("od -A n -t x1 -j 568 -N 8 " + only), " 00 00 00 00 00 00 00 00\n");

  // A contrast map without a peak-frame map comes straight after the queue.
  s.contrast.window = s.q.window;
  ASSERT_EQ(dm_alloc_short(&s.contrast), 0);
  for (int i = 0; i < 32; ++i) s.contrast.matrix[i] = int16_t(i);
  const std::string with = dir / "contrast.swl";
  // The peak-frame record is passed here but was never allocated; the writer treats it as absent,
  // just like a null pointer.
  ASSERT_EQ(ac_swli_write_data_file(with.c_str(), nullptr, nullptr, &s.q, &s.pfn, &s.contrast, nullptr, nullptr), 0);
  auto f = struct_dump(with);
  // 2000 + 96: the contrast takes the place the peak-frame map would have had.
  EXPECT_EQ(f["contrast_offs"], "2096");
  EXPECT_EQ(f["pfn_offs"] + f["pfn_size"], "00");
}

// One loop reads all four layouts and checks the common part (frames, peak-frame and contrast
// maps) alike; then it splits, because layouts 3 and 4 fill the header, mask and region map while
// 1 and 2 do not.
TEST(SwlFile, EveryLayoutReadsFromHandMadeFixtures) {
  // The fixtures' rules (tools/swl_struct.py fixture_values): frame k pixel i = (7k + 3i) % 251,
  // times 257 for 16-bit frames; packed pixel 0 = (18, 0xFFF0), 1 = (-2, 5), i = (3i - 10, 100 + i).
  struct Case {
    const char* file;
    int layout;
    windowInfo w;
    int32_t elem, res;
  } cases[] = {{"layout1.swl", 1, {3, 2, 5, 3}, 1, 8},
               {"layout2.swl", 2, {3, 2, 5, 3}, 2, 12},
               {"layout3.swl", 3, {4, 1, 6, 2}, 1, 8},
               {"layout4.swl", 4, {4, 1, 6, 2}, 1, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Scan r;
    swliHeader h{};
    // A marker that no layout uses, so that the test can tell a header left alone from one that
    // was filled in.
    h.hdr_format = -99;
    swinfo sw;
    swliInfo info;
    ASSERT_EQ(ac_swli_read_data_file(fixture(c.file).c_str(), &h, &sw, &info, &r.q, &r.pfn, &r.contrast, &r.msk,
                                     &r.region),
              0);
    EXPECT_EQ(r.q.elem_size, c.elem);
    EXPECT_EQ(r.q.elem_res, c.res);
    EXPECT_EQ(r.q.window.x, c.w.x);
    EXPECT_EQ(r.q.window.width, c.w.width);
    const int n = c.w.width * c.w.height;
    // Frame 1, pixel 2 is 7 + 6 = 13, or 13 * 257 = 3341 in the 16-bit fixture. The largest sum
    // here is 21 + 42 = 63, so the modulus does not come into play for these windows.
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(r.frame_value(k, i), uint32_t((k * 7 + i * 3) % 251) * (c.elem == 2 ? 257u : 1u)) << k << " " << i;
    ASSERT_TRUE(r.pfn.matrix && r.contrast.matrix);
    EXPECT_EQ(r.pfn.matrix[0], 18);
    // The map is signed, so 0xFFF0 is held as -16 and the cast compares the bit pattern. In the
    // packed layouts this also shows that a contrast with its top bit set does not disturb the 18
    // beside it.
    EXPECT_EQ(uint16_t(r.contrast.matrix[0]), 0xFFF0);
    EXPECT_EQ(r.pfn.matrix[1], -2);
    EXPECT_EQ(r.contrast.matrix[1], 5);
    // One comparison covers both maps, as the contrast stays between 102 and 114 and cannot be
    // confused with the thousands. For i = 2 it is -4 * 1000 + 102 = -3898.
    for (int i = 2; i < n; ++i) EXPECT_EQ(r.pfn.matrix[i] * 1000 + r.contrast.matrix[i], (3 * i - 10) * 1000 + 100 + i);
    char msg[200];
    if (c.layout >= 3) {
      EXPECT_EQ(h.hdr_format, c.layout);
      // Layout 3 keeps both maps in one packed section, so the two offsets are equal. Layout 4
      // separates them, and the contrast follows 12 pixels x 4 bytes = 48 later.
      EXPECT_EQ(h.contrast_offs, c.layout == 3 ? h.pfn_offs : h.pfn_offs + 48);
      EXPECT_EQ(r.msk.bits, 0xFF);
      // mt_mask_elem takes image coordinates, not offsets into the window: (4, 1) is the first
      // pixel of the window that starts there.
      EXPECT_EQ(*mt_mask_elem(&r.msk, 4, 1), 0);
      EXPECT_EQ(*mt_mask_elem(&r.msk, 5, 1), 0xFF);
      EXPECT_EQ(r.region.matrix[3], 1);
      EXPECT_EQ(info.n_frames, 256);
      EXPECT_EQ(info.num_disper, 2);
      EXPECT_EQ(ac_swli_check_info(&info, msg, sizeof msg), 0);
      continue;
    }
    EXPECT_EQ(h.hdr_format, -99) << "the header of layouts 1 and 2 is not written";
    // These layouts bring no mask, and the reader leaves the record unallocated instead of making
    // up a full one. Callers have to expect a null matrix after a successful read.
    EXPECT_EQ(r.msk.matrix, nullptr);
    EXPECT_STREQ(sw.date, "Mon Mar  3 10:00:00 2003");
    EXPECT_EQ(sw.vers.bug, 7);
    EXPECT_EQ(info.sys_serial, 1234);
    EXPECT_EQ(info.camera_height, 480);
    EXPECT_EQ(info.sign, -1);
    EXPECT_FLOAT_EQ(info.scan_length, 3.5f);
    EXPECT_EQ(info.n_frames, 512);
    EXPECT_STREQ(info.part_num, "PART-12");
    EXPECT_STREQ(info.comment, "old scan");
    EXPECT_FLOAT_EQ(info.wavelength_band, 1.2e-7f);
    // Not among the values these layouts supply. The block was uninitialised before the call, so
    // the reader has to set the field to zero itself.
    EXPECT_EQ(info.slow_ramp_scaler, 0.0f);
    if (c.layout == 1) {
      // Layout 1 has no such value, and the zero makes ac_swli_check_info refuse the block. A
      // successful read therefore does not mean that the information is complete enough to pass
      // the check.
      EXPECT_EQ(info.fringes_per_frame, 0.0f);
      EXPECT_EQ(ac_swli_check_info(&info, msg, sizeof msg), ERR_PARAM_OUT_OF_RANGE);
      EXPECT_STREQ(msg, " Fringe-per-frame is less than or equal to zero. ");
    } else {
      // The three values layout 2 adds, as the fixture writes them.
      EXPECT_FLOAT_EQ(info.fringes_per_frame, 0.25f);
      EXPECT_FLOAT_EQ(info.sys_scan_cal, 1.01f);
      EXPECT_FLOAT_EQ(info.ramp_scan_cal, 0.98f);
      EXPECT_EQ(ac_swli_check_info(&info, msg, sizeof msg), 0);
    }
  }
  // Without a peak-frame map the packed section still gives the contrast.
  Scan r;
  // Each null output is skipped, the header and the frame queue included, so a caller can ask for
  // a single map.
  ASSERT_EQ(ac_swli_read_data_file(fixture("layout1.swl").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &r.contrast, nullptr, nullptr),
            0);
  ASSERT_TRUE(r.contrast.matrix);
  EXPECT_EQ(r.contrast.matrix[1], 5);
}

// Every case is a valid file with a single defect, so the error can be put down to that defect.
// The good file has one-byte pixels and ends at 2195.
TEST(SwlFile, MalformedFilesAreRefusedBeforeAnythingIsAllocated) {
  TempDir dir;
  Scan s;
  make_full(&s, 1);
  const std::string good_path = dir / "good.swl";
  ASSERT_EQ(ac_swli_write_data_file(good_path.c_str(), nullptr, nullptr, &s.q, &s.pfn, &s.contrast, &s.msk, &s.region),
            0);
  const std::string good = TempDir::read(good_path);
  // Works on a fresh copy, so cases do not add up. The offsets are places in the layout-4 header
  // and the value goes in little-endian, like the rest of the header after the magic.
  auto patched = [&](int off, int32_t v) {
    std::string b = good;
    u_store_le32(reinterpret_cast<uint8_t*>(b.data()) + off, uint32_t(v));
    return b;
  };
  // An empty message means that the printed text is not compared. Sizes must match exactly: 15
  // pixels need 60 bytes of peak frames, so 64 is refused although the file has enough bytes after
  // it. The huge frame count times 15 pixels exceeds 32 bits, so the size check has to hold where
  // such a product would wrap. Cutting one byte off the end shortens the region map, the last
  // section.
  struct Case {
    const char* what;
    std::string bytes;
    int err;
    const char* message;
  } cases[] = {
      {"magic in the wrong order", std::string("\xA1\x95\x57\x0B", 4) + good.substr(4), ERR_NOT_A_DATA_FILE, ""},
      {"three bytes", good.substr(0, 3), ERR_PREMATURE_EOF, ""},
      {"short header", good.substr(0, 1999), ERR_PREMATURE_EOF, ""},
      {"format", patched(4, 3), ERR_CORRUPT_DATA_FILE,
       "ac_swli_read_data_file_old4: hdr_format = 3, expected 4\n"},
      {"window", patched(132, 0), ERR_CORRUPT_DATA_FILE,
       "ac_swli_read_data_file_old4: window = (3,2,0,3) is invalid\n"},
      {"element size", patched(212, 0), ERR_CORRUPT_DATA_FILE, "ac_swli_read_data_file_old4: elem_size = 0 is invalid\n"},
      {"element resolution", patched(216, -1), ERR_CORRUPT_DATA_FILE,
       "ac_swli_read_data_file_old4: elem_res = -1 is invalid\n"},
      {"queue larger than its frames", patched(204, 0x7FFFFFF0), ERR_CORRUPT_DATA_FILE, ""},
      {"huge frame count", patched(208, 0x7FFFFFFF), ERR_CORRUPT_DATA_FILE, ""},
      {"pfn size", patched(304, 64), ERR_CORRUPT_DATA_FILE,
       "ac_swli_read_data_file_old4: pfn_size = 64 is inconsistent with n_pixels = 15\n"},
      {"contrast size", patched(312, 2), ERR_CORRUPT_DATA_FILE,
       "ac_swli_read_data_file_old4: contrast_size = 2 is inconsistent with n_pixels = 15\n"},
      {"mask size", patched(392, 16), ERR_CORRUPT_DATA_FILE,
       "ac_swli_read_data_file_old4: mask_size = 16 is inconsistent with n_pixels = 15\n"},
      {"region size", patched(484, 4), ERR_CORRUPT_DATA_FILE,
       "ac_swli_read_data_file_old4: disp_rgn_map_size = 4 is inconsistent with n_pixels = 15\n"},
      {"section past the end", patched(480, 1 << 30), ERR_PREMATURE_EOF, ""},
      {"negative offset", patched(300, -8), ERR_CORRUPT_DATA_FILE, ""},
      {"truncated body", good.substr(0, good.size() - 1), ERR_PREMATURE_EOF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "bad.swl";
    TempDir::write(path, c.bytes);
    CapturePrintf log;
    // Declared ahead of r so that r is destroyed first, while the counter is still in place.
    CountingAllocator counting;
    Scan r;
    EXPECT_EQ(ac_swli_read_data_file(path.c_str(), nullptr, nullptr, nullptr, &r.q, &r.pfn, &r.contrast, &r.msk,
                                     &r.region),
              c.err);
    EXPECT_EQ(r.q.matrix, nullptr);
    EXPECT_EQ(r.pfn.matrix, nullptr);
    EXPECT_EQ(r.contrast.matrix, nullptr);
    EXPECT_EQ(r.msk.matrix, nullptr);
    EXPECT_EQ(r.region.matrix, nullptr);
    // Taken while r is still alive: a buffer held by the scan or leaked by the reader would both
    // count here.
    EXPECT_EQ(counting.live_bytes(), 0u);
    if (*c.message) {
      EXPECT_EQ(log.text(), c.message);
    }
  }
  EXPECT_EQ(ac_swli_read_data_file((dir / "none.swl").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
            ERR_CANT_OPEN_FILE);
}

TEST(SwlFile, WriterRefusesWhatDoesNotFitTheFrameWindow) {
  TempDir dir;
  Scan s;
  const std::string path = dir / "w.swl";
  // The queue has been initialised but not allocated; unlike the maps, it is not optional.
  EXPECT_EQ(ac_swli_write_data_file(path.c_str(), nullptr, nullptr, &s.q, nullptr, nullptr, nullptr, nullptr),
            ERR_INVALID_PARAM);
  make_full(&s, 1);
  Scan other;
  // One row short of the frame window, so the map cannot supply the last row.
  other.pfn.window = {3, 2, 5, 2};
  ASSERT_EQ(dm_alloc_data(&other.pfn), 0);
  // The same size but shifted by one column: it covers 4 to 8 and misses column 3. A comparison of
  // sizes alone would let it through.
  other.msk.window = {4, 2, 5, 3};
  ASSERT_EQ(dm_alloc_mask(&other.msk), 0);
  EXPECT_EQ(ac_swli_write_data_file(path.c_str(), nullptr, nullptr, &s.q, &other.pfn, nullptr, nullptr, nullptr),
            ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(ac_swli_write_data_file(path.c_str(), nullptr, nullptr, &s.q, nullptr, nullptr, &other.msk, nullptr),
            ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(ac_swli_write_data_file((dir / "no/such/dir.swl").c_str(), nullptr, nullptr, &s.q, nullptr, nullptr,
                                    nullptr, nullptr),
            ERR_CANT_CREATE_FILE);
  // After all four refusals the directory is still empty: neither the target nor a working file
  // has been left.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  // The disk's failures at the close and the rename are answered and keep the old file (the scan
  // is not flushed to the disk, so a failing fsync cannot reach it).
  TempDir::write(path, "old");
  for (DiskFault where : {DiskFault::kClose, DiskFault::kRename}) {
    // The fault lasts for one pass of the loop, so the close and the rename are each tested alone.
    DiskFaultScope fault(where, EIO);
    EXPECT_EQ(ac_swli_write_data_file(path.c_str(), nullptr, nullptr, &s.q, nullptr, nullptr, nullptr, nullptr),
              ERR_CANT_WRITE_FILE);
    // The new content must not reach the target's name until everything has succeeded, and on
    // failure the working file has to go too, which the listing below confirms.
    EXPECT_EQ(TempDir::read(path), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"w.swl"});
  }
}

TEST(SwlFile, ChecksOfTheInformationBlockAndTheWindows) {
  struct InfoCase {
    // Changes one thing in a fresh sample_info, so the expected error belongs to that change. The
    // case that spoils both sign and n_frames fixes the order of the checks: the sign is reported
    // first, and the first failure ends the check.
    void (*spoil)(swliInfo*);
    int err;
    const char* msg;
  } info_cases[] = {
      {[](swliInfo*) {}, 0, ""},
      {[](swliInfo* i) { i->camera_height = 0; }, ERR_IMPROPER_WINDOW, " Camera width or height less than or equal to zero. "},
      {[](swliInfo* i) { i->wavelength_mean = 0; }, ERR_PARAM_OUT_OF_RANGE, " Wavelength is less than or equal to zero. "},
      {[](swliInfo* i) { i->intf_scale_factor = -1; }, ERR_PARAM_OUT_OF_RANGE,
       " Interferometric scale factor is less than or equal to zero. "},
      {[](swliInfo* i) { i->sign = 2; }, ERR_INVALID_PARAM, " Sign is 2, should be +1 or -1. "},
      {[](swliInfo* i) { i->n_frames = 0; }, ERR_PARAM_OUT_OF_RANGE, " Number of frames is less than or equal to zero. "},
      {[](swliInfo* i) { i->sign = 0, i->n_frames = 0; }, ERR_INVALID_PARAM, " Sign is 0, should be +1 or -1. "},
      // Each bound on its edge: zero refused, the least above it taken; both signs of the scan.
      {[](swliInfo* i) { i->sign = 1; }, 0, ""},
      {[](swliInfo* i) { i->sign = -2; }, ERR_INVALID_PARAM, " Sign is -2, should be +1 or -1. "},
      {[](swliInfo* i) { i->camera_width = 0; }, ERR_IMPROPER_WINDOW, " Camera width or height less than or equal to zero. "},
      {[](swliInfo* i) { i->camera_width = 1, i->camera_height = 1; }, 0, ""},
      {[](swliInfo* i) { i->wavelength_mean = 1e-12f; }, 0, ""},
      {[](swliInfo* i) { i->intf_scale_factor = 0; }, ERR_PARAM_OUT_OF_RANGE,
       " Interferometric scale factor is less than or equal to zero. "},
      {[](swliInfo* i) { i->n_frames = 1; }, 0, ""},
      {[](swliInfo* i) { i->fringes_per_frame = 0; }, ERR_PARAM_OUT_OF_RANGE, " Fringe-per-frame is less than or equal to zero. "},
      {[](swliInfo* i) { i->fringes_per_frame = 1e-6f; }, 0, ""},
  };
  for (const InfoCase& c : info_cases) {
    swliInfo info = sample_info();
    c.spoil(&info);
    // Filled beforehand so that the passing cases prove the message is cleared and not just left
    // alone.
    char msg[100] = "stale";
    EXPECT_EQ(ac_swli_check_info(&info, msg, sizeof msg), c.err);
    EXPECT_STREQ(msg, c.msg);
  }
  Scan s;
  make_full(&s, 1);
  swliInfo info = sample_info();
  char msg[100];
  EXPECT_EQ(ac_swli_check_matrices(&info, &s.q, &s.pfn, &s.contrast, nullptr, nullptr, true, msg, sizeof msg), 0);
  // The mask covers the frame window, which is enough for the writer, but this check wants the
  // windows to be identical.
  EXPECT_EQ(ac_swli_check_matrices(&info, &s.q, &s.pfn, nullptr, &s.msk, nullptr, true, msg, sizeof msg),
            ERR_INVALID_PARAM);
  EXPECT_STREQ(msg, " Matrix windows are mismatched. ");
  // The window starts at column 3 and is 5 wide, so it needs a camera at least 8 wide.
  info.camera_width = 6;
  EXPECT_EQ(ac_swli_check_matrices(&info, &s.q, nullptr, nullptr, nullptr, nullptr, true, msg, sizeof msg),
            ERR_INVALID_PARAM);
  EXPECT_STREQ(msg, " Matrix window is inconsistent with camera. ");
  // The frame window (3, 2, 5, 3) fits a camera of 8 x 5 to its edges, not one a pixel smaller.
  for (const auto& [w, h, err] : {std::tuple{8, 5, 0}, std::tuple{7, 5, int(ERR_INVALID_PARAM)}, std::tuple{8, 4, int(ERR_INVALID_PARAM)}}) {
    info.camera_width = w, info.camera_height = h;
    EXPECT_EQ(ac_swli_check_matrices(&info, &s.q, &s.pfn, nullptr, nullptr, nullptr, true, msg, sizeof msg), err)
        << w << " x " << h;
  }
  // The bool argument decides what an unknown camera size means: when true, zero is an error; when
  // false, the camera test is left out and the matrices are still accepted.
  info.camera_width = 0, info.camera_height = 0;
  EXPECT_EQ(ac_swli_check_matrices(&info, &s.q, &s.pfn, &s.contrast, nullptr, nullptr, true, msg, sizeof msg),
            ERR_IMPROPER_WINDOW);
  EXPECT_EQ(ac_swli_check_matrices(&info, &s.q, &s.pfn, &s.contrast, nullptr, nullptr, false, msg, sizeof msg), 0);
  // Either size zero skips the camera test when not strict.
  for (const auto& [w, h] : {std::pair{640, 0}, std::pair{0, 480}}) {
    info.camera_width = w, info.camera_height = h;
    EXPECT_EQ(ac_swli_check_matrices(&info, &s.q, &s.pfn, nullptr, nullptr, nullptr, false, msg, sizeof msg), 0)
        << w << " x " << h;
    EXPECT_EQ(ac_swli_check_matrices(&info, &s.q, &s.pfn, nullptr, nullptr, nullptr, true, msg, sizeof msg),
              ERR_IMPROPER_WINDOW)
        << w << " x " << h;
  }
  // A negative size is refused even when not strict, and with no matrices given at all, so this
  // test does not depend on there being a window to compare.
  info.camera_width = -1;
  EXPECT_EQ(ac_swli_check_matrices(&info, nullptr, nullptr, nullptr, nullptr, nullptr, false, msg, sizeof msg),
            ERR_IMPROPER_WINDOW);
  EXPECT_STREQ(msg, " Camera width or height less than zero. ");
}

// The byte ranges in the printout count from 1 and include both ends: hdr_format, at offset 4, is
// shown as 5-8. The expected strings fix both the column layout and the field positions.
TEST(SwlFile, HeaderPrintoutNamesEachFieldWithItsBytes) {
  TempDir dir;
  swliHeader h{};
  h.magic_number = kSwlMagic4;
  h.hdr_format = 4;
  std::strcpy(h.sw_date, "today");
  h.info.fringes_per_frame = 0.25f;
  const std::string path = dir / "h.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ac_swli_print_header(&h, f);
  // Closed before the file is read back, as the text may still be in the stream's buffer until
  // then.
  std::fclose(f);
  const std::string text = TempDir::read(path);
  EXPECT_NE(text.find("   1-   4  magic_number         = 0x0B5795A1\n"), std::string::npos);
  EXPECT_NE(text.find("   5-   8  hdr_format           = 4\n"), std::string::npos);
  EXPECT_NE(text.find("  17-  48  sw_date              = \"today\"\n"), std::string::npos);
  EXPECT_NE(text.find("1257-1260  fringes_per_frame    = 0.25\n"), std::string::npos);
  // Spare areas are printed with their range but without a value. These two are 396 and 320 bytes
  // long, and the second ends at 2000, the full size of the header.
  EXPECT_NE(text.find("1285-1680  spare               \n1681-2000  spare               \n"), std::string::npos);
}

}  // namespace white_light_file_test
