/*
 * Compares the text that the dump functions print with exact expected strings, so column widths,
 * labels and line ends are all part of what is checked. Most tests fill a record, pass a dump call
 * to a helper that captures its stream in memory, and compare the whole text or its first and last
 * lines. Addresses and some checksums vary with the run or are computed, so the expected text is
 * built from the same data.
 */
#include "core/text/struct_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "core/text/byte_dump.h"

namespace struct_dump_test {

namespace {

// Collects what a dump writes to its stream.
template <typename F>
std::string dumped(F f) {
  // The stream sets buf and len for good only when it is flushed or closed, so the string is built
  // after fclose. The buffer then belongs to the caller and must be released with free.
  char* buf = nullptr;
  size_t len = 0;
  FILE* s = open_memstream(&buf, &len);
  f(s);
  std::fclose(s);
  std::string out(buf, len);
  std::free(buf);
  return out;
}

// Formats an address as the dumps do: its low 32 bits as eight hex digits, whatever the pointer
// size.
std::string hex8(const void* p) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%8.8X", unsigned(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu));
  return b;
}

TEST(ByteDump, HexTextsAndPhaseResolutionNames) {
  EXPECT_STREQ(u_hex_float(1.0f), "0x3F800000");
  EXPECT_STREQ(u_hex_double(1.0), "0x3FF0000000000000");
  const uint8_t bytes[] = {0x01, 0x02, 0xFF};
  EXPECT_STREQ(u_hex_bytes(bytes, 3, 1), "0x0102FF");
  // A step of -1 walks down from the given address, so the call starts at the last byte and prints
  // FF, 02, 01.
  EXPECT_STREQ(u_hex_bytes(bytes + 2, 3, -1), "0xFF0201");
  // One byte over the limit of 48 gives a star in place of digits. The array holds just three
  // bytes, so the length has to be refused before anything is read.
  EXPECT_STREQ(u_hex_bytes(bytes, 49, 1), "0x*");
  uint8_t many[48];
  for (int i = 0; i < 48; ++i) many[i] = uint8_t(i);
  std::string all48 = "0x";
  // Writes the high digit first, then the low one: 27 gives "1B".
  for (int i = 0; i < 48; ++i) all48 += "0123456789ABCDEF"[i / 16] + std::string(1, "0123456789ABCDEF"[i % 16]);
  EXPECT_EQ(u_hex_bytes(many, 48, 1), all48);  // the most it shows
  EXPECT_STREQ(u_phase_res_name(2), "SUPER (2)");
  EXPECT_STREQ(u_phase_res_name(1), "HI (1)");
  EXPECT_STREQ(u_phase_res_name(3), "UNKNOWN (3)");
  EXPECT_STREQ(u_phase_res_name(0), "LO (0)");
  // Numbers without a name, negative ones included, still appear in the text, so a bad record can
  // be recognised from its dump.
  EXPECT_STREQ(u_phase_res_name(7), "UNKNOWN (7)");
  EXPECT_STREQ(u_phase_res_name(-1), "UNKNOWN (-1)");
}

TEST(ByteDump, BytesTenPerLineInFourBases) {
  uint8_t bytes[12];
  // Steps of 23 stay within a byte: the last value is 11 * 23 = 253, which is fd in hex and
  // 11111101 in binary.
  for (int i = 0; i < 12; ++i) bytes[i] = uint8_t(i * 23);
  EXPECT_EQ(dumped([&](FILE* s) { EXPECT_EQ(u_dump_bytes(s, bytes, 12, 1), 12); }),
            "    0 00 17 2e 45 5c 73 8a a1 b8 cf\n   10 e6 fd\n");
  // The last argument picks the base: 0 decimal, 1 hex, 2 octal, 3 binary. The offset at the start
  // of a line stays decimal in the hex dump, where the second line begins with 10.
  EXPECT_EQ(dumped([&](FILE* s) { u_dump_bytes(s, bytes, 2, 0); }), "    0   0  23\n");
  EXPECT_EQ(dumped([&](FILE* s) { u_dump_bytes(s, bytes + 1, 1, 2); }), "    0 027\n");
  EXPECT_EQ(dumped([&](FILE* s) { u_dump_bytes(s, bytes + 11, 1, 3); }), "    0 11111101\n");
  // No bytes means no output at all, not even an offset.
  EXPECT_EQ(dumped([&](FILE* s) { u_dump_bytes(s, bytes, 0, 0); }), "");
  // Ten bytes fill one line exactly; the eleventh opens the next.
  EXPECT_EQ(dumped([&](FILE* s) { u_dump_bytes(s, bytes, 10, 0); }),
            "    0   0  23  46  69  92 115 138 161 184 207\n");
  EXPECT_EQ(dumped([&](FILE* s) { u_dump_bytes(s, bytes, 11, 1); }),
            "    0 00 17 2e 45 5c 73 8a a1 b8 cf\n   10 e6\n");
}

TEST(StructDump, MatricesWindowsAndMasks) {
  datamat m;
  dm_init_data(&m);
  // The window is set before the allocation, which takes its size from it: 2 by 2 gives the four
  // elements that the dump shows as its size.
  m.window = {3, 4, 2, 2};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  for (int i = 0; i < 4; ++i) m.matrix[i] = i * 1000;
  char crc[16];
  // The checksum covers 16 bytes, the four values of 4 bytes each.
  std::snprintf(crc, sizeof crc, "0x%8.8X", unsigned(u_crc32_buffer(16, m.matrix)));
  EXPECT_EQ(dumped([&](FILE* s) { dm_dump_mat32(s, &m); }),
            "size   = 4\nx      =    3\ny      =    4\nwidth  =    2\nheight =    2\nmatrix = " +
                hex8(m.matrix) + "\ncrc    = " + crc + "\n");
  dm_free_data(&m);
  // Without data the address prints as zeros and the checksum line is left out.
  shortmat empty{};
  EXPECT_EQ(dumped([&](FILE* s) { dm_dump_mat16(s, &empty); }),
            "size   = 0\nx      =    0\ny      =    0\nwidth  =    0\nheight =    0\n"
            "matrix = 0x00000000\n");
  EXPECT_EQ(dumped([](FILE* s) { dm_dump_mask(s, nullptr); }), "NULL\n");
  mask k{};
  k.bits = 1;
  EXPECT_EQ(dumped([&](FILE* s) { dm_dump_mask(s, &k); }),
            "size = 0\nx      =    0\ny      =    0\nwidth  =    0\nheight =    0\n"
            "matrix = 0x00000000\nbits = 0x01\n");
}

TEST(StructDump, FrameQueueAndConnectionParameters) {
  fbmat f;
  dm_init_fbmat(&f);
  // One byte per element in a 4 by 2 window makes 8 bytes per frame, 24 for the three frames.
  f.elem_size = 1;
  f.elem_res = 8;
  f.window = {0, 0, 4, 2};
  ASSERT_EQ(dm_resize_fbmat(&f, &f.window, 3, 0), 0);
  // The three frames' 24 bytes, which the checksum covers.
  for (int i = 0; i < 24; ++i) static_cast<uint8_t*>(f.matrix)[i] = uint8_t(7 * i + 1);
  std::string text = dumped([&](FILE* s) { dm_dump_fbmat(s, &f); });
  // The allocated size is matched as any number, so the test doesn't depend on how much the queue
  // reserves.
  EXPECT_TRUE(std::regex_search(text, std::regex("^alloc_size       = [0-9]+\n\\[ alloc_win\nx ")))
      << text;
  EXPECT_NE(text.find("] alloc_win\nalloc_blocks     = 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("n_blocks         = 3\n[ window\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] stored\nmatrix           = " + hex8(f.matrix) + "\nqsize"),
            std::string::npos);
  // zlib's CRC-32 of those bytes without its inversions before and after:
  // ~zlib.crc32(bytes(7 * i + 1 for i in range(24)), 0xFFFFFFFF).
  EXPECT_TRUE(std::regex_search(text, std::regex("\ncrc              = 0xA076336C\n$"))) << text;
  dm_free_fbmat(&f);

  // The dump follows the pointer to this mask and prints it between brackets. With no bits set its
  // last line reads 00, without the 0x prefix that a nonzero value gets.
  mask ref{};
  // 1, 0.5 and 0.25 are exact in binary, so both their decimal and hex texts are fixed.
  connectParms p{2, 1, 1, 10, 500000, 1.0f, 3, 0.5f, 0.25f, 0, 1, &ref};
  EXPECT_EQ(dumped([&](FILE* s) { dm_dump_connect_parms(s, &p); }),
            "algorithm       = 2\ntype            = 1\nphase_res       = HI (1)\n"
            "min_area_pixels = 10\nmax_area_pixels = 500000\n"
            "pre_filter      = 1 (0x3F800000)\ndiscon_action   = 3\n"
            "discon_filter   = 0.5 (0x3F000000)\nnoise_thresh    = 0.25 (0x3E800000)\n"
            "order_by_size   = 1\nref_mask:[\nsize = 0\nx      =    0\ny      =    0\n"
            "width  =    0\nheight =    0\nmatrix = 0x00000000\nbits = 00\n]\n");
}

TEST(StructDump, FitAndResultRecords) {
  // The values 9.9 and 1000 are set but must not show up: the expected text ends with the centre.
  surfInfo s{2, 1.5, -2.25, 0, 0.125, 0, 0, 0, 9.9, 320, 240, 1000};
  EXPECT_EQ(dumped([&](FILE* f) { dm_dump_surf_info(f, &s); }),
            "type      =     sphere\noffset    =     1.5000\nx_coef    =    -2.2500\n"
            "y_coef    =     0.0000\nx2y2_coef =     0.1250\nxy_coef   =     0.0000\n"
            "x2_coef   =     0.0000\ny2_coef   =     0.0000\ncenter_x  =        320\n"
            "center_y  =        240\n");
  s.type = 9;
  // A type line is 23 characters long with its line end, so this compares that line alone.
  EXPECT_EQ(dumped([&](FILE* f) { dm_dump_surf_info(f, &s); }).substr(0, 23),
            "type      =    unknown\n");
  allSurfInfo a{};
  a.cyl_y2_coef = 3;
  std::string all = dumped([&](FILE* f) { dm_dump_all_surf_info(f, &a); });
  // The first line takes 27 characters; the extra "p" is the start of the second line.
  EXPECT_EQ(all.substr(0, 28), "pst_offset    =     0.0000\np");
  EXPECT_EQ(all.substr(all.size() - 27), "cyl_y2_coef   =     3.0000\n");
  // One line per coefficient; the count catches a line lost between the two ends compared above.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 14);

  curvInfo c{1, 2, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::string curv = dumped([&](FILE* f) { dm_dump_curv_info(f, &c); });
  EXPECT_EQ(curv.substr(0, 23), "type      =       line\n");
  // The record's last value, 10, must come out as the last line, which would fail if a field were
  // skipped or shifted.
  EXPECT_EQ(curv.substr(curv.size() - 23), "npoints   =         10\n");

  // The four coordinates all differ, so a swap of x and y or of peak and valley would show.
  peakvalInfo p{300, 200, -100, 12.5, 1, 2, 3, 4, 77};
  EXPECT_EQ(dumped([&](FILE* f) { dm_dump_peakval_info(f, &p); }),
            "pv       =      300\npeak     =      200\nvalley   =     -100\nmean     =     12.5\n"
            "peak_x   =        1\npeak_y   =        2\nvalley_x =        3\nvalley_y =        4\n"
            "npoints  =       77\n");

  zerngenInfo z{};
  // Limits the output to the first two coefficients; the rest of the array isn't printed.
  z.nterms = 2;
  z.coef[1] = -0.5;
  z.center_x = 12;
  z.radius2 = 400;
  EXPECT_EQ(dumped([&](FILE* f) { dm_dump_zerngen_info(f, &z); }),
            "coef[ 0] =     0.0000\ncoef[ 1] =    -0.5000\ncenter_x =  12\ncenter_y =   0\n"
            "radius2  = 400\n");

  // These values print in their shortest form, 0.5 and 1, rather than with a fixed number of
  // decimals.
  fidFitInfo fid{0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4};
  EXPECT_EQ(dumped([&](FILE* f) { dm_dump_fid_fit(f, &fid); }),
            "Asin  = 0.5\nAcos  = 1\nr1    = 2\nr2    = 3\nr3    = 4\nr4    = 5\nxoff  = 6\n"
            "yoff  = 7\npverr = 8\nrmserr= 9\nnfids = 4\n");
}

TEST(StructDump, PointsRegionsAndTables) {
  // A coordinate equal to kNoFloat prints as a column full of stars, while the valid one beside it
  // still prints as a number.
  flt_pnt2 pts[] = {{1.5f, -2.0f}, {kNoFloat, 3.0f}};
  flt_pnt2_ary a{2, 2, pts};
  EXPECT_EQ(dumped([&](FILE* f) { dm_dump_flt_pnt2_ary(f, &a); }),
            "              1.5000                  -2.0000\n"
            "********************                   3.0000\n");
  regionInfo r[] = {{.npoints = 1200, .region = 0, .dist = 7, .value = 0, .xmin = 5, .ymin = 6,
                     .xmax = 50, .ymax = 60},
                    {.npoints = 3, .region = 1, .dist = 0, .value = 0, .xmin = 0, .ymin = 0,
                     .xmax = 1, .ymax = 1}};
  std::string regions;
  // The return value is the number of regions printed.
  regions = dumped([&](FILE* f) { EXPECT_EQ(dm_dump_regions(f, r, 2), 2); });
  EXPECT_EQ(regions.substr(0, 76),
            "region=  0  npoints= 1200  xmin=  5  ymin=  6  xmax= 50  ymax= 60  dist=  7\n");
  // Four columns of 30 entries and one single value make 121. Entry 120 is printed first as
  // "unity", and the columns lie side by side, so row 1 shows entries 1 and 31 next to each other.
  std::vector<double> t(121, 0.0);
  t[120] = 1000;
  t[1] = 1.25;
  t[31] = 2.5;
  std::string table = dumped([&](FILE* f) { dm_dump_table30(f, t.data()); });
  EXPECT_EQ(table.substr(0, 16), "unity  =   1000\n");
  EXPECT_NE(table.find("\n 1      1.2500     2.5000     0.0000     0.0000\n"), std::string::npos);
  // The unity line and 30 rows.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 31);
}

}  // namespace

}  // namespace struct_dump_test
