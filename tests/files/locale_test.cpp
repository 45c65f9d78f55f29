// The text formats write and read numbers with a decimal point whatever locale the program runs
// in. A comma-decimal locale is compiled into a scratch directory for the test; where the
// system cannot build one the test is skipped (the formats then only ever see the "C" locale).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "file_test_support.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/cvg_file.h"
#include "files/header_keys.h"
#include "files/data_file/sdf_file.h"
#include "files/text_io.h"
#include "files/data_file/xyz_file.h"
#include "analysis/texture/files/fiducials_csv.h"
#include "core/record_alloc.h"

namespace locale_test {

using namespace files_test;

namespace {

class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir_ / "de_DE.UTF-8" + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no comma-decimal locale can be built here";
    setenv("LOCPATH", dir_.path().c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the built locale does not load";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    ASSERT_STREQ(probe, "1,5");
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
  TempDir dir_;
};

TEST_F(CommaLocale, TextFilesStillUseADecimalPoint) {
  TextSample s;
  std::string asc = dir_ / "s.asc", xyz = dir_ / "s.xyz";
  ASSERT_EQ(df_write_ascii_file(asc.c_str(), &s.h.sw, &s.h.attr, &s.f.a, &s.m.m), 0);
  EXPECT_EQ(TempDir::read(asc), fixture("sample.asc"));
  ASSERT_EQ(df_write_xyz_file(xyz.c_str(), &s.h.sw, &s.h.attr, &s.f.a, &s.m.m), 0);
  EXPECT_EQ(TempDir::read(xyz), fixture("sample.xyz"));

  swinfo sw;
  dfAttr a;
  Frames f2;
  Map m2;
  ASSERT_EQ(df_read_xyz_file(xyz.c_str(), &sw, &a, &f2.a, &m2.m), 0);
  EXPECT_EQ(a.wavelength_in, 6.328e-7f);
  EXPECT_EQ(m2.m.matrix[24], 4096);

  Map grid(W(10, 20, 6, 5));
  fill_cvg_sample(grid);
  std::string cvg = dir_ / "s.cvg";
  ASSERT_EQ(df_write_cvg_file(cvg.c_str(), &s.h.attr, &grid.m, &s.h.sw), 0);
  EXPECT_EQ(TempDir::read(cvg), with_crlf(fixture("sample.cvg")));

  dfFileHeader keys = sample_header();
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  df_dump_header_keys(out, &keys);
  std::fclose(out);
  EXPECT_EQ(std::string(text, size), fixture("header_keys.txt"));
  std::free(text);

  Map sdf_map;
  swinfo sdf_sw;
  dfAttr sdf_attr;
  ASSERT_EQ(df_read_sdf_file(fixture_path("sample.sdf").c_str(), &sdf_sw, &sdf_attr, nullptr, &sdf_map.m), 0);
  EXPECT_EQ(sdf_map.m.matrix[24], 1900);
  EXPECT_EQ(sdf_attr.lateral_res, 1.234e-5f);

  // Fiducial marks: the separator is the comma, so a decimal comma would split every coordinate.
  flt_pnt2 mark{122.5f, 232.25f};
  flt_pnt2_ary group{1, 1, &mark};
  flt_pnt2_ary* groups[kFiducialGroups] = {&group};
  const int16_t camera[2] = {640, 480};
  const std::string fid = dir_ / "f.csv";
  ASSERT_EQ(fid_write_csv_file(fid.c_str(), nullptr, camera, groups), 0);
  EXPECT_EQ(TempDir::read(fid), "CameraSize,640,480\r\nA1,122.5,232.25\r\n");
  flt_pnt2_ary back{};
  flt_pnt2_ary* read_groups[kFiducialGroups] = {&back};
  int16_t camera_back[2];
  ASSERT_EQ(fid_read_csv_file(fid.c_str(), nullptr, camera_back, read_groups), 0);
  EXPECT_EQ(camera_back[1], 480);
  ASSERT_EQ(back.count, 1);
  EXPECT_EQ(back.items[0].x, 122.5f);
  EXPECT_EQ(back.items[0].y, 232.25f);
  dm_free_flt_pnt2_ary(&back);

  // The program's own locale is back once a file operation is over.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 2.5);
  EXPECT_STREQ(probe, "2,5");
}

TEST(CNumericLocaleScope, RestoresTheThreadLocale) {
  locale_t before = uselocale(locale_t(nullptr));
  {
    CNumericLocale c_numbers;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    EXPECT_STREQ(probe, "0.5");
  }
  EXPECT_EQ(uselocale(locale_t(nullptr)), before);
}

}  // namespace

}  // namespace locale_test
