/*
 * Checks that narrow and marked wide paths come out as UTF-8 within a given buffer size, or are
 * refused, and that such wide paths open real files. It also checks that measuring what is left of
 * a stream does not move its position.
 */
#include "core/fs/native_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace native_path_test {

namespace {

// A path as callers hand over wide text: the mark, then 16-bit units up to a zero unit.
std::u16string wide(char16_t mark, const std::u16string& text) { return mark + text; }
// Borrows the string's storage, so the result is good only while units lives unchanged.
const char* as_path(const std::u16string& units) {
  return reinterpret_cast<const char*>(units.c_str());
}

TEST(NativePath, NarrowAndWidePathsBecomeUtf8) {
  // out_size counts the closing zero: "abc" needs 4 bytes, and so does U+00E9 followed by a, at 2
  // + 1 + 1. The expected literal for that row is split because \xA9a would be read as one hex
  // escape.
  struct {
    const char* what;
    std::u16string units;  // empty: the narrow text below is the path
    const char* narrow;
    int out_size;
    const char* want;  // null: refused
  } cases[] = {
      {"narrow as it is", u"", "dir/caf\xC3\xA9.dat", 64, "dir/caf\xC3\xA9.dat"},
      {"narrow just fits", u"", "abc", 4, "abc"},
      {"narrow too long", u"", "abcd", 4, nullptr},
      {"wide, program mark", wide(0xFFFE, u"d/caf\u00E9\u4E2D"), "", 64, "d/caf\xC3\xA9\xE4\xB8\xAD"},
      {"wide, other mark", wide(0xFEFF, u"x.dat"), "", 64, "x.dat"},
      {"surrogate pair", wide(0xFEFF, u"\U0001F600"), "", 64, "\xF0\x9F\x98\x80"},
      {"wide just fits", wide(0xFEFF, u"\u00E9a"), "", 4, "\xC3\xA9" "a"},
      {"wide too long", wide(0xFEFF, u"\u00E9ab"), "", 4, nullptr},
      {"unpaired high surrogate", wide(0xFEFF, std::u16string(1, char16_t(0xD800)) + u"a"), "",
       64, nullptr},
      {"unpaired low surrogate", wide(0xFEFF, std::u16string(1, char16_t(0xDC00))), "", 64,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char out[64] = "unchanged";
    const char* path = c.units.empty() ? c.narrow : as_path(c.units);
    bool ok = u_native_path(path, out, c.out_size);
    EXPECT_EQ(ok, c.want != nullptr);
    if (ok && c.want) {
      EXPECT_STREQ(out, c.want);
    }
  }
  char out[8];
  EXPECT_FALSE(u_native_path(nullptr, out, sizeof out));
  EXPECT_FALSE(u_native_path("a", out, 0));
}

TEST(NativePath, WidePathsOpenAndStreamsTellWhatIsLeft) {
  TempDir dir;
  std::string name = dir / "caf\xC3\xA9.txt";
  TempDir::write(name, "0123456789");
  // The mark comes first, then the directory's bytes widened one to one, which is right for an
  // ASCII path; only the file name holds a wider character.
  std::u16string units(1, char16_t(0xFFFE));
  units.append(dir.path().begin(), dir.path().end());
  units += u"/caf\u00E9.txt";
  FILE* f = u_fopen(as_path(units), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(u_stream_remaining(f), 10);
  std::fseek(f, 4, SEEK_SET);
  EXPECT_EQ(u_stream_remaining(f), 6);
  EXPECT_EQ(std::ftell(f), 4);  // the position is left where it was
  std::fclose(f);
  EXPECT_EQ(u_fopen((dir / "missing").c_str(), "rb"), nullptr);

  // A stream that is no regular file is measured by seeking.
  char text[] = "abcdef";
  // A memory stream has no file descriptor to ask for a size. After one of six bytes is read 5
  // remain, and reading 'b' next shows the position was restored.
  FILE* m = fmemopen(text, 6, "r");
  ASSERT_NE(m, nullptr);
  std::fgetc(m);
  EXPECT_EQ(u_stream_remaining(m), 5);
  EXPECT_EQ(std::fgetc(m), 'b');
  std::fclose(m);
}

}  // namespace

}  // namespace native_path_test
