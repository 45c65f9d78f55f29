/*
 * Checks that the "key=value" lines of a data file header survive a trip through
 * df_dump_header_keys and df_parse_header_keys, and pins how odd lines are read. The text stays in
 * strings: dump captures what the writer prints, and parse hands text to the reader and returns
 * header, offset and result together. The tests add the "*" line that ends the keys before
 * parsing. A result from 0 to 8 is the number of required fields not found; a line that cannot be
 * read gives an ERR_ code instead. df_match_key, which tests a line for one key, is also called
 * directly.
 */
#include "files/header_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "file_test_support.h"

namespace header_keys_test {

using namespace files_test;

namespace {

std::string dump(const dfFileHeader& h) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  df_dump_header_keys(f, &h);
  // The memory stream brings text and size up to date on a flush or close, so the copy below has
  // to wait for fclose. The buffer then belongs to the caller, hence the free.
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  return out;
}

// The tests never expect an offset of -1, so the 0 they check without a "Data Offset" line must
// have been stored by the parser.
struct Parsed {
  dfFileHeader h;
  int32_t offset = -1;
  int result = -99;
};

Parsed parse(const std::string& text) {
  Parsed p;
  std::memset(&p.h, 0, sizeof p.h);
  std::string storage;
  FILE* f = text_stream(text, storage);
  p.result = df_parse_header_keys(f, &p.h, &p.offset);
  std::fclose(f);
  return p;
}

TEST(HeaderKeys, WritesTheFixtureAndReadsItBack) {
  dfFileHeader h = sample_header();
  std::string text = dump(h);
  EXPECT_EQ(text, fixture("header_keys.txt"));

  Parsed p = parse(text + "*\n");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(dump(p.h), text);
  // 70000 does not fit in 16 bits: sys_serial2 holds the whole number and sys_serial its low half,
  // 70000 - 65536 = 4464.
  EXPECT_EQ(p.h.attr.sys_serial2, 70000);
  EXPECT_EQ(p.h.attr.sys_serial, 4464);
  EXPECT_EQ(p.h.attr.wavelength_in, h.attr.wavelength_in);  // ten digits keep a float exactly
  EXPECT_EQ(p.h.attr.coords.z_rot, h.attr.coords.z_rot);
  // 3000000000 is above the int32 maximum of 2147483647, so this field has to be read as unsigned.
  EXPECT_EQ(p.h.attr.coords_state, 3000000000u);
  EXPECT_EQ(p.h.magic_number, kDfMagic1);
  EXPECT_STREQ(p.h.attr.comment, "Flat A side");
  EXPECT_EQ(p.h.attr.zoom_descr[0], 0);  // not carried by these lines
}

TEST(HeaderKeys, ReadsSingleLinesByTheirRules) {
  // Each line is parsed alone into a zeroed header. Serial 65535 is stored in the 16-bit
  // sys_serial as -1, while 65536 needs sys_serial2 and leaves low bits of 0. A number stops at
  // the first character that does not belong to it, so 12x4 gives 12.
  struct Case {
    const char* line;
    bool (*check)(const dfFileHeader&);
  } cases[] = {
      {"sys_serial2=70000\n", [](const dfFileHeader& h) { return h.attr.sys_serial2 == 70000 && h.attr.sys_serial == 4464; }},
      {"sys_serial2=5000\n", [](const dfFileHeader& h) { return h.attr.sys_serial2 == 0 && h.attr.sys_serial == 5000; }},
      // 65535 is the largest serial that fits sys_serial alone.
      {"sys_serial2=65535\n", [](const dfFileHeader& h) { return h.attr.sys_serial2 == 0 && h.attr.sys_serial == -1; }},
      {"sys_serial2=65536\n", [](const dfFileHeader& h) { return h.attr.sys_serial2 == 65536 && h.attr.sys_serial == 0; }},
      {"sys_serial=5000\n", [](const dfFileHeader& h) { return h.attr.sys_serial == 5000; }},
      {"swinfo.dateX=\"no\"\n", [](const dfFileHeader& h) { return h.sw.date[0] == 0; }},
      {"comment=\"cut \"here\"\n", [](const dfFileHeader& h) { return std::strcmp(h.attr.comment, "cut ") == 0; }},
      {"obj_name=\"a name far longer than eleven\"\n",
       [](const dfFileHeader& h) { return std::strcmp(h.attr.obj_name, "a name far ") == 0; }},
      {"wavelength_in_1 = 6.5e-7\n", [](const dfFileHeader& h) { return h.attr.wavelength_in_1 == 6.5e-7f && h.attr.wavelength_in == 0; }},
      {"sign -3\n", [](const dfFileHeader& h) { return h.attr.sign == -3; }},
      {"sys_type=70000\n", [](const dfFileHeader& h) { return h.attr.sys_type == int16_t(70000 & 0xFFFF); }},
      {"magic_number=-5\n", [](const dfFileHeader& h) { return h.magic_number == 0; }},
      {"coords_state=12x4\n", [](const dfFileHeader& h) { return h.attr.coords_state == 12; }},
      {"fiducials_a[13]=2.5\n", [](const dfFileHeader& h) { return h.attr.fiducials_a[13] == 2.5f; }},
      {"time_stamp=abc\n", [](const dfFileHeader& h) { return h.attr.time_stamp == 0; }},
  };
  for (const Case& c : cases) {
    Parsed p = parse(std::string(c.line) + "*\n");
    EXPECT_TRUE(c.check(p.h)) << c.line;
    EXPECT_EQ(p.result, 8) << c.line;
    EXPECT_EQ(p.offset, 0) << c.line;  // no "Data Offset" line
  }
}

TEST(HeaderKeys, CountsTheRequiredFields) {
  // These lines hold seven of the eight required fields; phase_res is the eighth, and "Data
  // Offset" is not counted.
  std::string all =
      "Data Offset = -500\nintf_scale_factor=0.5\nobliquity_factor=1\nwavelength_in=6e-7\n"
      "num_aperture=0.1\nlateral_res=1e-5\ncamera_width=640\ncamera_height=480\n";
  Parsed p = parse(all + "phase_res=0\n*\nphase_res=2\n");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.offset, -500);
  EXPECT_EQ(p.h.attr.phase_res, 0);  // lines after the "*" line are not read

  EXPECT_EQ(parse(all + "*\n").result, 1);  // no phase_res
  Parsed nan = parse(all + "phase_res=0\nwavelength_in=  -1.#QNAN\n*\n");
  EXPECT_TRUE(std::isnan(nan.h.attr.wavelength_in));
  EXPECT_EQ(nan.result, 0);  // found twice, once as a number: the count still reaches eight
  Parsed only_nan = parse("wavelength_in=1.#NAN0\n*\n");
  EXPECT_TRUE(std::isnan(only_nan.h.attr.wavelength_in));
  EXPECT_EQ(only_nan.result, 8);
  EXPECT_EQ(parse(all + "phase_res=0").result, 0);  // the end of the file ends the lines
  // A line is read 254 characters at a time: what follows them is read as a line of its own.
  Parsed cut = parse(std::string(254, 'x') + "phase_res=7\n*\n");
  EXPECT_EQ(cut.h.attr.phase_res, 7);
  EXPECT_EQ(cut.result, 7);
}

TEST(HeaderKeys, ALineThatCannotBeReadIsAnError) {
  // The newline completes this line, so the parser asks for another and finds none. Text ending in
  // a value without a newline is accepted, as CountsTheRequiredFields shows.
  EXPECT_EQ(parse("phase_res=1\n").result, ERR_PREMATURE_EOF);
  EXPECT_EQ(parse("").result, ERR_PREMATURE_EOF);
}

TEST(HeaderKeys, WritesNaNSoThatItReadsBack) {
  dfFileHeader h = sample_header();
  h.attr.magnification = std::nanf("");
  std::string text = dump(h);
  EXPECT_NE(text.find("magnification=     1.#QNAN\n"), std::string::npos);
  EXPECT_TRUE(std::isnan(parse(text + "*\n").h.attr.magnification));
}

TEST(HeaderKeys, MatchesWholeKeysOnly) {
  struct Case {
    const char* key;
    const char* line;
    int result;
    const char* value;
  } cases[] = {
      {"wavelength_in", "wavelength_in=3", 0, "3"},
      {"wavelength_in", "wavelength_in = 3", 0, "3"},
      {"wavelength_in", "wavelength_in 3", 0, "3"},
      {"wavelength_in", "wavelength_in\t==  3", 0, "3"},
      {"wavelength_in", "wavelength_in_1=3", 1, nullptr},
      {"wavelength_in", "wavelength_in", 1, nullptr},
      {"wavelength_in", "wavelength", 1, nullptr},
      {"Data Offset", "Data Offset = 12", 0, "12"},
  };
  for (const Case& c : cases) {
    // A failed match must leave the caller's pointer alone; this marker shows whether it did.
    const char* value = "untouched";
    EXPECT_EQ(df_match_key(c.key, c.line, &value), c.result) << c.line;
    EXPECT_STREQ(value, c.value ? c.value : "untouched") << c.line;
  }
}

}  // namespace

}  // namespace header_keys_test
