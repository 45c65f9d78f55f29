// File kinds: name lookup, the extension test and recognition of a file from its first bytes.
// Images and movies are made by outside programs and must be recognised as `file` names them.
#include "files/file_types.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "support/temp_dir.h"

namespace file_types_test {

namespace {

// Binary mode and the string's own length put the bytes on disk unchanged. The unnamed stream is
// destroyed at the end of the statement, so the file is closed and complete before anything reads
// it.
void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Collects the command's standard output until fread returns 0. If the command can't be started
// the result is empty, and the caller's search for a word in it then fails.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(FileTypes, NamesAreFoundWhateverTheirCaseAndBlanks) {
  // Case, repeated blanks and a closing colon make no difference. Empty and all-blank text give
  // 22, the name "Unknown" gives 23, and a name that is not in the table gives -1.
  const struct {
    const char* text;
    int type;
  } cases[] = {
      {"q-das report", 25}, {"Q-DAS  Report", 25}, {"Q-DAS Report:", 25}, {"Fiducials", 7},
      {"fiducials csv", 37}, {"FIDUCIALS  CSV", 37}, {"", 22},           {"   ", 22},
      {"Unknown", 23},      {"Spreadsheet", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ftype::typeForName(c.text), c.type) << '"' << c.text << '"';
}

TEST(FileTypes, LabelsLineUpAndExtensionsMatchExactly) {
  for (int c = 0; c < ftype::kCount; ++c) {
    const std::string label = ftype::row(c).dirLabel;
    EXPECT_EQ(label.size(), 17u) << c;
    EXPECT_EQ(label.substr(15), ": ") << c;
  }
  EXPECT_TRUE(ftype::hasExtension("A.dat", ftype::kData));
  // The comparison is case-sensitive, and only the last extension of a name counts.
  EXPECT_FALSE(ftype::hasExtension("B.DAT", ftype::kData));
  EXPECT_FALSE(ftype::hasExtension("C.dat.bak", ftype::kData));
  EXPECT_FALSE(ftype::hasExtension("D", ftype::kData));
  EXPECT_TRUE(ftype::hasExtension("m.ftpsi", 29));
}

TEST(FileTypes, RecognitionTable) {
  TempDir dir;
  // The opening shared by several kinds of file; the word that follows it decides between them,
  // such as MasksGroup for 3 and SCPattern for 6.
  const std::string w = "#AsciiFiler i3 \n0 #";
  // Many kinds are paired with a near miss: a magic number one off, a blank before the heading, or
  // the letters in the middle of a text. Where two marks fit, as in "DADODIR K0100", the expected
  // type shows which is tested first. The literal "\x1A" "DADODIR" is split because D and A are
  // hex digits and would otherwise join the escape.
  const struct {
    const char* why;
    std::string bytes;
    int type;
  } cases[] = {
      {"empty file", "", 23},
      {"data, first magic", std::string("\x88\x1B\x03\x6F", 4) + "anything", 2},
      {"data, second magic", std::string("\x88\x1B\x03\x70", 4), 2},
      {"data, third magic", std::string("\x88\x1B\x03\x71\0\0", 6), 2},
      {"no data magic", std::string("\x88\x1B\x03\x72", 4), 23},
      {"scan data", std::string("\x0B\x57\x95\xA1", 4), 24},
      {"older scan data", std::string("\x0B\x57\x95\xA0", 4), 23},
      {"tuning data", std::string("\x0C\x37\xA5\xB0", 4), 29},
      {"application, CR LF", "#AsciiFiler i3 \r\n0 #AppVwCfg\r\n", 1},
      {"ascii 1", "Quor ASCII Data File - Format 1\n", 15},
      {"ascii 2", "Quor ASCII Data File - Format 2\n", 15},
      {"ascii after a blank", " Quor ASCII Data File - Format 2\n", 23},
      {"movie", "RIFF\x10\0\0\0AVI ", 31},
      {"bitmap", "BM\x36\0", 21},
      {"letters BM inside a text", "# Quor PSF Data BM\n", 11},
      {"letters BM only", "ABM text\n", 23},
      {"fiducials archive", w + "FidsGroup\n", 30},
      {"curve file", "! RURORIR\n", 16},
      {"fiducials csv", "# Quor Fiducials CSV File\n", 37},
      {"geometry", "## Quor Geometry\n", 10},
      {"masks", w + "MasksGroup\n", 3},
      {"pattern position", "# Quor Pattern Position File\n", 8},
      {"pattern", w + "SCPattern\n", 6},
      {"psf", "# Quor PSF Data\n", 11},
      {"both report kinds: the earlier wins", "DADODIR K0100\n", 25},
      {"report", "x Quor Tessaray Report \n", 5},
      {"sdf in capitals", "ABCR-1.0\n", 17},
      {"sdf binary", "bBCR-1.0\n", 17},
      {"settings", "# Tessaray Settings File\n", 9},
      {"tiff", std::string("II*\0\x08\0\0\0", 8), 28},
      {"letters II in a text", "WII text\n", 23},
      {"xyz", "Quor XYZ Data File - Format 1\n", 20},
      {"zernikes", "DADODIR\n", 4},
      {"question marks", "??? model ???\n", 23},
      {"zero first byte", std::string("\0DADODIR", 8), 23},
      {"end-of-file byte first", "\x1A" "DADODIR", 23},
  };
  int i = 0;
  for (const auto& c : cases) {
    // The names carry no extension, so the bytes alone can decide the type.
    const std::string path = dir / ("f" + std::to_string(i++));
    write(path, c.bytes);
    EXPECT_EQ(ftype::typeForPath(path.c_str()), c.type) << c.why;
  }
  // -1 means that nothing could be read, unlike 23, which is a readable file of no known kind.
  EXPECT_EQ(ftype::typeForPath((dir / "missing").c_str()), -1);
  EXPECT_EQ(ftype::typeForPath(dir.path().c_str()), -1) << "a directory";

  // A wide path is opened by the text after its mark.
  write(dir / "w", "DADODIR\n");
  const std::string narrow = dir / "w";
  // The path is passed as two-byte units behind a const char*, so the leading mark is what shows
  // that it is wide. Widening one char at a time is right for ASCII paths only.
  std::u16string wide = u"\xFEFF";
  for (char ch : narrow) wide += char16_t(ch);
  wide += u'\0';
  EXPECT_EQ(ftype::typeForPath(reinterpret_cast<const char*>(wide.c_str())), 4);

  // The descriptor form leaves the file open, past the bytes read.
  const int fd = ::open(narrow.c_str(), O_RDONLY);
  EXPECT_EQ(ftype::typeForFd(fd), 4);
  // lseek gives -1 on a closed descriptor, so a position above 0 shows both that it is still open
  // and that bytes were read.
  EXPECT_GT(::lseek(fd, 0, SEEK_CUR), 0);
  ::close(fd);
}

TEST(FileTypes, WrittenDataFilesAndOutsideImagesAreRecognised) {
  TempDir dir;
  datamat dm{};
  dm.window = {0, 0, 4, 4};
  ASSERT_EQ(dm_alloc_data(&dm), 0);
  for (int i = 0; i < 16; ++i) dm.matrix[i] = i;  // the map's values are the file's bytes
  const int err = df_write_data_file((dir / "d.dat").c_str(), nullptr, nullptr, nullptr, &dm);
  // The map is freed before the result is checked, because ASSERT_EQ leaves the test at once on
  // failure.
  dm_free_data(&dm);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(ftype::typeForPath((dir / "d.dat").c_str()), ftype::kData);

  // Only the image and movie part is skipped without the tools; the data file has been checked by
  // then. The interpreter is asked for by the same full path that is used to make the images.
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0 ||
      std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "PIL or ffmpeg is missing (scripts/setup installs them)";
  const std::string d = dir.path();
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; im = Image.new('RGB', (8, 8)); "
                         "im.save('" + d + "/i.bmp'); im.save('" + d + "/i.tif')\"").c_str()),
            0);
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i color=c=red:s=16x16:d=0.2 -y " + d + "/m.avi").c_str()), 0);
  const struct {
    const char* name;
    const char* fileSays;
    int type;
  } cases[] = {{"i.bmp", "bitmap", 21}, {"i.tif", "TIFF image", 28}, {"m.avi", "AVI", 31}};
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    // With -b the file command leaves out the path, so the match must come from its description of
    // the contents.
    EXPECT_NE(run("file -b " + path).find(c.fileSays), std::string::npos) << c.name;
    EXPECT_EQ(ftype::typeForPath(path.c_str()), c.type) << c.name;
  }
}

}  // namespace

}  // namespace file_types_test
