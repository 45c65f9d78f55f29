/*
 * Checks the data file header code against byte images, fixed offsets and small records. Most of
 * the byte-level tests start from fill_by_rule, which walks the field table of df_header_fields
 * and gives each field a value hashed from its own name, so that a misplaced or wrongly swapped
 * field shows up as a mismatch. The filled record is then encoded, decoded or swapped and compared
 * with the expected bytes or record. The other tests build records by hand to check the choice of
 * format, the windows and byte counts, and the counts per fringe.
 */
#include "files/data_file/data_file_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "file_test_support.h"

namespace data_file_header_test {

using namespace files_test;

namespace {

// 32-bit FNV-1a: each byte is xored in before the multiplication. The loop takes unsigned char so
// that bytes above 0x7F are not sign-extended, and the product wraps modulo 2^32.
uint32_t fnv1a(const std::string& s) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : s) h = (h ^ c) * 0x01000193u;
  return h;
}

// Fills every field, reserved areas included, by the rule of tools/datafile_header_fixtures.py.
void fill_by_rule(dfFileHeader* h) {
  // Clears padding as well as fields, since records are later compared over their whole size, and
  // supplies the zeros after each text.
  std::memset(h, 0, sizeof *h);
  int n;
  const dfField* fields = df_header_fields(&n);
  for (int k = 0; k < n; ++k) {
    const dfField& f = fields[k];
    // Reserved areas have no name, so their file offset makes the key and keeps their contents
    // distinct.
    std::string key = f.name ? f.name : "reserved@" + std::to_string(f.file_offset);
    uint8_t* mem = reinterpret_cast<uint8_t*>(h) + f.mem_offset;
    if (f.type == dfType::TEXT) {
      // Cut to count - 1 characters, so the last byte stays zero as the terminator.
      std::string text = key.substr(0, size_t(f.count - 1));
      std::memcpy(mem, text.data(), text.size());
      continue;
    }
    for (int i = 0; i < f.count; ++i) {
      // A single value hashes the bare key; array elements hash the key with their index, such as
      // "name[0]", so that swapped elements are noticed.
      uint32_t v = fnv1a(f.count == 1 ? key : key + "[" + std::to_string(i) + "]");
      switch (f.type) {
        case dfType::I16: {
          int16_t s = int16_t(uint16_t(v & 0xFFFF));
          std::memcpy(mem + 2 * i, &s, 2);
          break;
        }
        case dfType::I32:
        case dfType::U32: std::memcpy(mem + 4 * i, &v, 4); break;
        case dfType::F32: {
          // At most 999999 / 64: the dividend fits in a float's 24-bit mantissa and 64 is a power
          // of two, so the value is exact and can be compared byte for byte.
          float x = float((v % 1000000) / 64.0);
          std::memcpy(mem + 4 * i, &x, 4);
          break;
        }
        default: mem[i] = uint8_t(v); break;
      }
    }
  }
}

TEST(DataFileHeader, FieldNamesAreUniqueAndFound) {
  int n;
  const dfField* fields = df_header_fields(&n);
  std::set<std::string> names;
  for (int i = 0; i < n; ++i) {
    if (!fields[i].name) continue;
    EXPECT_TRUE(names.insert(fields[i].name).second) << fields[i].name;
    // Compares addresses: the lookup must return the entry of this same table, not an equal copy.
    EXPECT_EQ(df_find_header_field(fields[i].name), &fields[i]);
  }
  EXPECT_EQ(df_find_header_field("wavelength_in_9"), nullptr);
}

// The golden images were made by an independent description of the layout: every field at its
// offset, in its byte order, reserved areas included.
TEST(DataFileHeader, PacksAndUnpacksTheGoldenImages) {
  struct Case {
    const char* fixture;
    uint32_t magic;
    int16_t format;
    int32_t size;
  } cases[] = {{"header_format1.hex", kDfMagic1, 1, 834}, {"header_format3.hex", kDfMagic3, 3, 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<uint8_t> golden = hex_fixture(c.fixture);
    ASSERT_EQ(golden.size(), size_t(c.size));

    dfFileHeader h;
    fill_by_rule(&h);
    h.magic_number = c.magic;
    h.header_format = c.format;
    h.header_size = c.size;
    if (c.size == 834) {
      // Replaces the hashed value, because phase_res takes part in choosing the format: 1 belongs
      // to format 1, 2 to format 2.
      h.attr.phase_res = 1;
      dfFileHeader clean;
      std::memset(&clean, 0, sizeof clean);
      // Everything from the extension on stays zero in a format-1 header.
      size_t ext = offsetof(dfFileHeader, attr.reserved_834);
      std::memcpy(reinterpret_cast<uint8_t*>(&h) + ext, reinterpret_cast<uint8_t*>(&clean) + ext,
                  sizeof h - ext);
    }
    uint8_t image[4096];
    ASSERT_EQ(df_encode_header(&h, image), c.size);
    for (int i = 0; i < c.size; ++i) ASSERT_EQ(image[i], golden[size_t(i)]) << "offset " << i;

    dfFileHeader back;
    df_decode_header(golden.data(), c.magic, &back);
    // The decoder reports attr_format 3 for a format-3 header whatever the stored bytes say. The
    // change has to follow the encoding above, whose golden image holds the hashed value.
    if (c.size == 4096) h.attr.attr_format = 3;
    EXPECT_TRUE(same_bytes(&back, &h, sizeof h));
  }
}

TEST(DataFileHeader, StoresEachFieldInItsOwnByteOrder) {
  dfFileHeader h;
  std::memset(&h, 0, sizeof h);
  h.magic_number = kDfMagic1;
  h.attr.pixel_width = 1.0f;
  h.attr.coords.x_pos = 1.0f;
  h.attr.rem_fringes_mode = 0x0102;  // big-endian among little-endian neighbours
  h.attr.ring_spot_mode = 0x0102;
  h.attr.sys_serial2 = 0x01020304;
  uint8_t image[4096];
  df_encode_header(&h, image);
  // 1.0f is 0x3F800000, so pixel_width at 486 appears high byte first and x_pos at 506 reversed.
  // The two 0x0102 modes differ in the same way at 734 and 718.
  struct Expect {
    int offset;
    std::vector<uint8_t> bytes;
  } expect[] = {
      {0, {0x88, 0x1B, 0x03, 0x6F}},         {486, {0x3F, 0x80, 0x00, 0x00}},
      {506, {0x00, 0x00, 0x80, 0x3F}},       {734, {0x01, 0x02}},
      {718, {0x02, 0x01}},                   {798, {0x04, 0x03, 0x02, 0x01}},
  };
  for (const Expect& e : expect)
    for (size_t i = 0; i < e.bytes.size(); ++i)
      EXPECT_EQ(image[e.offset + int(i)], e.bytes[i]) << "offset " << e.offset + int(i);
}

TEST(DataFileHeader, ChoosesTheFormatFromTheRecord) {
  // The reserved-byte rows probe the edges of the extension: 1570 + 2525 = 4095 is the last byte
  // of a 4096-byte header and forces format 3, while 826 + 7 = 833 is the last byte of an 834-byte
  // header and does not.
  struct Case {
    const char* what;
    void (*set)(dfAttr&);
    uint32_t magic;
  } cases[] = {
      {"all zero", [](dfAttr&) {}, kDfMagic1},
      {"phase_res 1", [](dfAttr& a) { a.phase_res = 1; }, kDfMagic1},
      {"phase_res 2", [](dfAttr& a) { a.phase_res = 2; }, kDfMagic2},
      {"enc_zoom only, though little-endian", [](dfAttr& a) { a.enc_zoom = 2.5f; }, kDfMagic3},
      {"films_mode", [](dfAttr& a) { a.films_mode = 1; }, kDfMagic3},
      {"last reserved byte", [](dfAttr& a) { a.reserved_1570[2525] = 1; }, kDfMagic3},
      {"bytes 834 to 837 alone", [](dfAttr& a) { std::memset(a.reserved_834, 0xFF, 4); }, kDfMagic1},
      {"format-1 reserved bytes", [](dfAttr& a) { a.reserved_826[7] = 1; }, kDfMagic1},
  };
  for (const Case& c : cases) {
    dfAttr a = zero_attr();
    c.set(a);
    EXPECT_EQ(df_header_magic(&a), c.magic) << c.what;
    dfFileHeader h;
    Map m(W(0, 0, 2, 2));
    df_fill_file_header(&h, nullptr, &a, nullptr, &m.m);
    EXPECT_EQ(h.magic_number, c.magic) << c.what;
    EXPECT_EQ(h.header_size, c.magic == kDfMagic3 ? 4096 : 834) << c.what;
    EXPECT_EQ(h.header_format, c.magic == kDfMagic3 ? 3 : c.magic == kDfMagic2 ? 2 : 1) << c.what;
  }
  EXPECT_EQ(df_header_magic(nullptr), kDfNoMagic);
  dfFileHeader h;
  // With no attributes the fill still yields a complete format-1 header, although df_header_magic
  // answers kDfNoMagic for a null record.
  df_fill_file_header(&h, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(h.magic_number, kDfMagic1);
  EXPECT_EQ(h.header_size, 834);
}

TEST(DataFileHeader, ReadsTheExtensionOnlyFromFormatThree) {
  dfFileHeader h;
  fill_by_rule(&h);
  // Stored as 0, so the 3 expected at the end can only come from the decoder.
  h.attr.attr_format = 0;
  uint8_t image[4096];
  h.magic_number = kDfMagic3;
  df_encode_header(&h, image);

  // Left uninitialised on purpose of the checks below: the zeros in the extension fields must be
  // written by the decoder itself.
  dfFileHeader back;
  df_decode_header(image, kDfMagic1, &back);  // the same bytes taken as a format-1 header
  EXPECT_EQ(back.attr.attr_format, 0);
  EXPECT_EQ(back.attr.films_mode, 0);
  EXPECT_EQ(back.attr.enc_zoom, 0.0f);
  EXPECT_EQ(back.attr.ftpsi_res_factor, h.attr.ftpsi_res_factor);

  df_decode_header(image, kDfMagic3, &back);
  EXPECT_EQ(back.attr.attr_format, 3);
  EXPECT_EQ(back.attr.enc_zoom, h.attr.enc_zoom);
}

TEST(DataFileHeader, SwappingTwiceRestoresTheRecord) {
  dfFileHeader h, copy;
  fill_by_rule(&h);
  copy = h;
  df_swap_header(&copy);
  EXPECT_FALSE(same_bytes(&copy, &h, sizeof h));
  EXPECT_EQ(copy.attr.coords.x_pos, h.attr.coords.x_pos);  // little-endian fields stay
  df_swap_header(&copy);
  EXPECT_TRUE(same_bytes(&copy, &h, sizeof h));
}

TEST(DataFileHeader, FillsWindowsAndByteCountsFromTheRecords) {
  Frames f(W(3, 4, 10, 6), 5);
  // The header keeps the range in 16 signed bits, so 65535 reads back as -1 below.
  f.a.range = 65535;
  Map m(W(7, 8, 20, 30));
  swinfo sw = make_sw();
  dfAttr a = zero_attr();
  a.time_stamp = 12345;
  dfFileHeader h;
  df_fill_file_header(&h, &sw, &a, &f.a, &m.m);
  EXPECT_EQ(h.ac_org_x, 3);
  EXPECT_EQ(h.ac_org_y, 4);
  EXPECT_EQ(h.ac_n_buckets, 5);
  EXPECT_EQ(h.ac_range, -1);
  // Two bytes per intensity value over 5 frames of 10 x 6, 600 in all; the phase block takes four
  // bytes per value, 4 * 20 * 30 = 2400.
  EXPECT_EQ(h.ac_n_bytes, 2 * 5 * 10 * 6);
  EXPECT_EQ(h.cn_width, 20);
  EXPECT_EQ(h.cn_n_bytes, 4 * 20 * 30);
  EXPECT_EQ(h.sw.vers.bug, 7);
  EXPECT_EQ(h.attr.time_stamp, 12345);

  Map empty;  // null element pointer: absent
  // Reuses h, which still holds width 20 and 2400 bytes, so the zeros show that the fill clears
  // what an absent record leaves out.
  df_fill_file_header(&h, nullptr, nullptr, nullptr, &empty.m);
  EXPECT_EQ(h.cn_n_bytes, 0);
  EXPECT_EQ(h.cn_width, 0);
}

TEST(DataFileHeader, CountsPerFringe) {
  EXPECT_EQ(df_counts_per_fringe(0), 4096);
  EXPECT_EQ(df_counts_per_fringe(1), 32768);
  EXPECT_EQ(df_counts_per_fringe(2), 131072);
  // A value outside 0 to 2 gets the same count as 0.
  EXPECT_EQ(df_counts_per_fringe(7), 4096);
}

}  // namespace

}  // namespace data_file_header_test
