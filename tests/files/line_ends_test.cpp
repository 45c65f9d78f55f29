// Every text reader reads a file with CR LF line ends as it reads the same file with LF ends:
// each format, with and without an intensity block, in both forms, against the map written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "file_test_support.h"
#include "files/data_file/ascii_file.h"
#include "files/data_file/cvg_file.h"
#include "files/data_file/sdf_file.h"
#include "files/data_file/xyz_file.h"

namespace line_ends_test {

using namespace files_test;

namespace {

// Drops a CR only when an LF follows it, so "a\r\nb\r" becomes "a\nb\r" and a lone CR stays in the
// text.
std::string with_lf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// Attributes and software info start zeroed because the test compares them byte by byte: a field
// that a reader leaves unset then has the same value in both results.
struct Read {
  int err = -1;
  Map m;
  Frames f;
  dfAttr a{};
  swinfo sw{};
};

using Writer = std::function<int(const std::string&, const TextSample&, bool intensity)>;
using Reader = std::function<void(const std::string&, Read&)>;

// The two flags say how far a format can be checked: whether it runs a second time with an
// intensity block, and whether its heights are compared with the map written or just between the
// two readings.
struct Format {
  const char* name;
  Writer write;
  Reader read;
  bool carries_intensity;
  bool exact_values;  // counts survive as written (the XYZ file holds rounded heights)
};

TEST(TextReaders, ReadCrLfLineEndsAsLf) {
  const Writer ascii = [](const std::string& p, const TextSample& s, bool i) {
    return df_write_ascii_file(p.c_str(), &s.h.sw, &s.h.attr, i ? &s.f.a : nullptr, &s.m.m);
  };
  const Reader read_ascii = [](const std::string& p, Read& r) {
    r.err = df_read_ascii_file(p.c_str(), &r.sw, &r.a, &r.f.a, &r.m.m);
  };
  const Format formats[] = {
      {"ASCII format 2", ascii, read_ascii, true, true},
      {"ASCII format 1",
       [&](const std::string& p, const TextSample& s, bool i) {
         int err = ascii(p, s, i);
         std::string t = with_lf(TempDir::read(p));
         TempDir::write(p, replace_line(replace_line(t, 14, "<drop>"), 1, "Quor ASCII Data File - Format 1"));
         return err;
       },
       read_ascii, true, true},
      {"XYZ",
       [](const std::string& p, const TextSample& s, bool i) {
         return df_write_xyz_file(p.c_str(), &s.h.sw, &s.h.attr, i ? &s.f.a : nullptr, &s.m.m);
       },
       [](const std::string& p, Read& r) { r.err = df_read_xyz_file(p.c_str(), &r.sw, &r.a, &r.f.a, &r.m.m); },
       false, false},
      {"SDF",
       [](const std::string& p, const TextSample& s, bool) {
         return df_write_sdf_file(p.c_str(), &s.h.sw, &s.h.attr, nullptr, &s.m.m);
       },
       [](const std::string& p, Read& r) { r.err = df_read_sdf_file(p.c_str(), &r.sw, &r.a, nullptr, &r.m.m); },
       false, true},
      {"CODE V grid",
       [](const std::string& p, const TextSample& s, bool) {
         return df_write_cvg_file(p.c_str(), &s.h.attr, &s.m.m, &s.h.sw);
       },
       [](const std::string& p, Read& r) { r.err = df_read_cvg_file(p.c_str(), &r.a, &r.m.m, &r.sw); },
       false, true},
  };
  TempDir dir;
  TextSample s;
  s.m.m.matrix[8] = 77;  // every value a count each format holds
  for (const Format& format : formats)
    for (bool intensity : {false, true}) {
      if (intensity && !format.carries_intensity) continue;
      SCOPED_TRACE(std::string(format.name) + (intensity ? " with intensity" : " without intensity"));
      std::string path = dir / "t.txt";
      ASSERT_EQ(format.write(path, s, intensity), 0);
      // A writer may itself end lines with CR LF, as the CODE V one does, so the file is first
      // brought to LF. Both variants then come from one text and differ in nothing but their line
      // ends.
      const std::string lf = with_lf(TempDir::read(path));
      // Fresh results on every pass keep values from an earlier format from hiding a reader that
      // stores nothing.
      Read a, b;
      TempDir::write(path, lf);
      format.read(path, a);
      TempDir::write(path, with_crlf(lf));
      format.read(path, b);
      ASSERT_EQ(a.err, 0);
      ASSERT_EQ(b.err, 0);
      ASSERT_EQ(a.m.count(), 25);
      ASSERT_EQ(b.m.count(), 25);
      for (int i = 0; i < 25; ++i) {
        if (format.exact_values) {
          EXPECT_EQ(a.m.m.matrix[i], s.m.m.matrix[i]) << i;
        }
        EXPECT_EQ(b.m.m.matrix[i], a.m.m.matrix[i]) << i;
      }
      EXPECT_TRUE(same_bytes(&a.a, &b.a, sizeof a.a));
      EXPECT_TRUE(same_bytes(&a.sw, &b.sw, sizeof a.sw));
      if (intensity) {
        ASSERT_EQ(b.f.count(), 12);
        // 24 bytes are the 12 intensity values at two bytes each.
        EXPECT_TRUE(same_bytes(b.f.a.matrix, s.f.a.matrix, 24));
      } else {
        // Without an intensity block the frames must stay unallocated. The SDF and CODE V readers
        // are never handed the frames, so for them this holds by itself.
        EXPECT_EQ(b.f.a.matrix, nullptr);
      }
    }
}

}  // namespace

}  // namespace line_ends_test
