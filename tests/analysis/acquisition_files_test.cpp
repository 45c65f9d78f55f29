// The wavelength-tuning acquisition file and the fiducials CSV file: reading a file written
// independently of our writer, round trips, refusals of malformed headers, and exchange with
// Python's csv module.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/texture/files/fiducials_csv.h"
#include "analysis/texture/files/ftpsi_file.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace acquisition_files_test {

namespace {

// The known good file that the reader tests start from. The tests below patch or cut its bytes at
// fixed header offsets and expect its own contents, such as the window (3,2,5,3), two buckets and
// 15 pixels a frame, so a change to the file means changing those numbers too.
const std::string kFixture = std::string(TS_TEST_DATA) + "/ftpsi/small.ftpsi";

// Owns the buffers that one read fills and releases them when it goes out of scope, also after a
// refused read. It is used in place and not copied, because two copies would release the same
// buffers.
struct Acq {
  ftpsiAcqData d{};
  uint8_t header[kFtpsiHeaderBytes] = {};
  swinfo sw{};
  Acq() { (void)ac_ftpsi_data_init(&d); }
  ~Acq() { (void)ac_ftpsi_data_free(&d); }
  // Returns the reader's error code unasserted, so that the refusal tests can compare it. The raw
  // header goes to its own array and the software record to sw; the blocks land in d.
  int read(const std::string& path) {
    return ac_ftpsi_read_data_file(path.c_str(), header, &sw, d.wm_attr, &d.frames, &d.msk, &d.cam_ped,
                                   &d.vsync_time, &d.phase_per_fr, &d.inten_per_fr, &d.phase, &d.wm_sensors);
  }
  // Passes back the fields that read filled, without the raw header: the writer has to build that
  // again from the records.
  int write(const std::string& path) const {
    return ac_ftpsi_write_data_file(path.c_str(), &sw, d.wm_attr, &d.frames, &d.msk, &d.cam_ped, &d.vsync_time,
                                    &d.phase_per_fr, &d.inten_per_fr, &d.phase, &d.wm_sensors);
  }
};

// Asks for a table of row pointers for bucket b and indexes it, so r and c count from the window's
// corner and not from the camera's. The cast holds for frames of one byte a pixel, as in the
// fixture.
uint8_t frame_px(const fbmat& f, int b, int r, int c) {
  std::vector<void*> rows(size_t(f.window.height));
  mt_get_fb_rows(&f, nullptr, b, rows.data());
  return static_cast<const uint8_t*>(rows[size_t(r)])[c];
}

// Overwrites four bytes in the machine's own byte order without changing the length; at + 4 must
// lie within the string. The copy by memcpy allows an offset of any alignment.
void put32(std::string* s, size_t at, int32_t v) { std::memcpy(s->data() + at, &v, 4); }

}  // namespace

TEST(FtpsiFile, ReadsAFileWrittenByAnIndependentTranscriptionOfTheLayout) {
  Acq a;
  ASSERT_EQ(a.read(kFixture), 0);
  EXPECT_EQ(a.sw.type, 7);
  EXPECT_STREQ(a.sw.date, "Dec 17 2026");
  EXPECT_EQ(a.sw.vers.bug, 3);
  // The attribute bytes repeat with period 251: index 250 holds 250, 251 starts again at 0 and
  // 1735 holds 229. As 251 is no power of two, a block read from a place shifted by 256 bytes
  // would show.
  for (int i : {0, 250, 251, 1735}) EXPECT_EQ(a.d.wm_attr[i], i % 251) << i;
  const fbmat& f = a.d.frames;
  EXPECT_EQ(f.window.x, 3);
  EXPECT_EQ(f.window.width, 5);
  EXPECT_EQ(f.n_buckets, 2);
  EXPECT_EQ(f.elem_res, 8);
  // Each pixel's value tells its place: bucket 1, row 2, column 4 holds 50 + 20 + 4 = 74. Columns
  // stay below 10 and a bucket's values below 50, so no two pixels share a value and a swapped row
  // or bucket is seen.
  for (int b = 0; b < 2; ++b)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 5; ++c) EXPECT_EQ(frame_px(f, b, r, c), b * 50 + r * 10 + c);
  // mask rows come bottom-first in the file and land on their own window rows
  EXPECT_EQ(a.d.msk.bits, 0x5A);
  // The mask is addressed in camera coordinates, hence the window's origin of 3 and 2 added to c
  // and r. Rows 0, 1 and 2 have 2, 3 and 4 pixels set from the left, so rows left in the file's
  // order would fail at the first and last row.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(*mt_mask_elem(&a.d.msk, int16_t(3 + c), int16_t(2 + r)), c <= r + 1);
  // the pedestal's window is widened to multiples of 4 and zero outside the file window
  const floatmat& p = a.d.cam_ped;
  // Columns 3 to 7 widen to 0 to 7, a width of 8. The file's first pixel, column 3 of row 2, is
  // then at index 2 * 8 + 3 with 100, and its last, column 7 of row 4, at 4 * 8 + 7 with 102 + 1 =
  // 103.
  EXPECT_EQ(p.window.x, 0);
  EXPECT_EQ(p.window.width, 8);
  EXPECT_EQ(p.matrix[0], 0.0f);
  EXPECT_EQ(p.matrix[2 * 8 + 3], 100.0f);
  EXPECT_EQ(p.matrix[4 * 8 + 7], 102.0f + 4 / 4.0f);
  // Asserted and not just expected, since the next line reads the third item and would run past a
  // shorter array.
  ASSERT_EQ(a.d.vsync_time.count, 3);
  EXPECT_EQ(a.d.vsync_time.items[2], -3);
  EXPECT_EQ(a.d.phase_per_fr.items[1], -1.5);
  EXPECT_EQ(a.d.inten_per_fr.items[1], 4.5);
  EXPECT_EQ(a.d.phase.items[1], 1e-3);
  ASSERT_EQ(a.d.wm_sensors.count, 2);
  EXPECT_EQ(a.d.wm_sensors.items[1].ch[3], -8);
}

TEST(FtpsiFile, WritingWhatWasReadGivesTheSameBytes) {
  TempDir dir;
  Acq a;
  ASSERT_EQ(a.read(kFixture), 0);
  // Equal bytes need more than equal values: the mask rows must go out bottom-first again, and the
  // widened pedestal must be cut back to the window it had in the file.
  ASSERT_EQ(a.write(dir / "copy.ftpsi"), 0);
  EXPECT_EQ(TempDir::read(dir / "copy.ftpsi"), TempDir::read(kFixture));
  // The copy is the only entry, so the writer leaves no working file beside it.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"copy.ftpsi"});
}

TEST(FtpsiFile, OptionalBlocksLeftOutHaveZeroEntriesAndReadBackEmpty) {
  TempDir dir;
  Acq a;
  ASSERT_EQ(a.read(kFixture), 0);
  std::string path = dir / "frames_only.ftpsi";
  ASSERT_EQ(ac_ftpsi_write_data_file(path.c_str(), nullptr, nullptr, &a.d.frames, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr),
            0);
  std::string bytes = TempDir::read(path);
  // A header of 4096 bytes, then two buckets of 5 x 3 pixels at one byte each, which makes 30.
  ASSERT_EQ(bytes.size(), 4096u + 30u);
  // The entries of the blocks after the frames lie in this range, the mask's size at 340 and the
  // pedestal's at 432 for example. With every optional block left out, all of it must be zero.
  for (size_t at = 336; at < 4096; ++at) ASSERT_EQ(bytes[at], 0) << at;
  Acq b;
  ASSERT_EQ(b.read(path), 0);
  EXPECT_EQ(b.d.msk.matrix, nullptr);
  EXPECT_EQ(b.d.cam_ped.matrix, nullptr);
  EXPECT_EQ(b.d.vsync_time.count, 0);
  EXPECT_EQ(b.d.wm_sensors.items, nullptr);
}

TEST(FtpsiFile, AMaskSmallerThanTheFramesIsRefusedBeforeTheFileIsCreated) {
  TempDir dir;
  Acq a;
  ASSERT_EQ(a.read(kFixture), 0);
  mask small{};
  // Four columns, 3 to 6, where the frames have five, 3 to 7; the origin and the height agree, so
  // the width alone causes the refusal. This mask lies outside the Acq and has to be freed by hand
  // at the end.
  small.window = {3, 2, 4, 3};
  ASSERT_EQ(dm_alloc_mask(&small), 0);
  std::string path = dir / "x.ftpsi";
  EXPECT_EQ(ac_ftpsi_write_data_file(path.c_str(), nullptr, nullptr, &a.d.frames, &small, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr),
            ERR_WINDOWS_MISMATCHED);
  EXPECT_TRUE(dir.entries().empty());
  dm_free_mask(&small);
}

// Each case changes one header field of the good file; the reader must refuse it with the given
// error, leave the frames, mask and pedestal released, and never allocate what the file cannot hold.
TEST(FtpsiFile, MalformedHeadersAreRefused) {
  // A case puts value at byte offset at of the header. line need only occur somewhere in the
  // printed text, and an empty one is found in any text, so those cases check the error code
  // alone. Offset 0 cannot serve as the second field, because 0 there means that there is none.
  struct Case {
    const char* name;
    size_t at;
    int32_t value;
    int err;
    const char* line;
    size_t at2 = 0;  // a second field set with the first, when not 0
    int32_t value2 = 0;
  } cases[] = {
      {"format 2", 4, 2, ERR_CORRUPT_DATA_FILE, "ac_ftpsi_read_data_file: hdr_format = 2, expected 1\n"},
      {"negative window x", 140, -1, ERR_CORRUPT_DATA_FILE, "window = (-1,2,5,3) is invalid"},
      {"zero height", 152, 0, ERR_CORRUPT_DATA_FILE, "is invalid"},
      {"huge window", 148, 32767, ERR_CORRUPT_DATA_FILE, ""},
      {"frames size beyond the file", 240, 0x7FFFFFF0, ERR_CORRUPT_DATA_FILE, ""},
      {"buckets beyond the file", 244, 30000, ERR_CORRUPT_DATA_FILE, ""},
      {"elem size 0", 248, 0, ERR_CORRUPT_DATA_FILE, "elem_size = 0 is invalid"},
      {"elem res negative", 252, -4, ERR_CORRUPT_DATA_FILE, "elem_res = -4 is invalid"},
      {"frames offset past the end", 236, 0x7FFFFF00, ERR_CORRUPT_DATA_FILE, ""},
      {"frames offset inside the header", 236, 8, ERR_CORRUPT_DATA_FILE, ""},
      {"mask size not the pixel count", 340, 14, ERR_CORRUPT_DATA_FILE, "mask_size = 14 is inconsistent with n_pixels = 15"},
      {"pedestal size not the pixel count", 432, 64, ERR_CORRUPT_DATA_FILE, "cam_ped_size = 64 is inconsistent"},
      {"vsync 40 bytes for 9 points", 520, 40, ERR_CORRUPT_DATA_FILE, "vsync_time_size = 40 is inconsistent with vsync_time_pts = 10"},
      {"negative array size", 612, -16, ERR_CORRUPT_DATA_FILE, "phase_per_fr_size = -16"},
      {"sensor block past the end", 884, 4270, ERR_PREMATURE_EOF, "err reading wm_sensors"},
      {"format 0", 4, 0, ERR_CORRUPT_DATA_FILE, "ac_ftpsi_read_data_file: hdr_format = 0, expected 1\n"},
      {"negative window y", 144, -1, ERR_CORRUPT_DATA_FILE, ",-1,5,3) is invalid"},
      {"zero width", 148, 0, ERR_CORRUPT_DATA_FILE, ",2,0,3) is invalid"},
      {"elem res 0", 252, 0, ERR_CORRUPT_DATA_FILE, "elem_res = 0 is invalid"},
      {"elem size negative", 248, -1, ERR_CORRUPT_DATA_FILE, "elem_size = -1 is invalid"},
      {"intensity size not its count", 704, 12, ERR_CORRUPT_DATA_FILE, "inten_per_fr_size = 12 is inconsistent with inten_per_fr_pts = "},
      {"phase size not its count", 796, 12, ERR_CORRUPT_DATA_FILE, "phase_size = 12 is inconsistent with phase_pts = "},
      {"sensor size not its count", 888, 12, ERR_CORRUPT_DATA_FILE, "wm_sensors_size = 12 is inconsistent with wm_sensors_pts = "},
      {"sensor block of half a sample", 888, 4, ERR_NO_DATA, "", 892, 0},
      {"vsync block of half a sample", 524, 0, ERR_NO_DATA, "", 520, 2},
      {"phase per frame block of half a sample", 612, 4, ERR_NO_DATA, "", 616, 0},
  };
  std::string good = TempDir::read(kFixture);
  TempDir dir;
  std::string path = dir / "bad.ftpsi";
  for (const Case& c : cases) {
    // Each case starts from the good bytes again, so the changes do not add up.
    std::string bytes = good;
    put32(&bytes, c.at, c.value);
    // The 40-byte case also needs a count of 9 beside its size. The test goes by the first offset,
    // so any case that leads with 520 gets this count; the vsync half-sample case leads with 524
    // and sets 520 second, which keeps its count at 0.
    if (c.at == 520) put32(&bytes, 524, 9);
    if (c.at2) put32(&bytes, c.at2, c.value2);
    TempDir::write(path, bytes);
    CapturePrintf log;
    // A new Acq for each case, so the null buffers checked below are the result of this read and
    // not of an earlier one.
    Acq a;
    EXPECT_EQ(a.read(path), c.err) << c.name;
    EXPECT_NE(log.text().find(c.line), std::string::npos) << c.name << ": " << log.text();
    EXPECT_EQ(a.d.frames.matrix, nullptr) << c.name;
    EXPECT_EQ(a.d.msk.matrix, nullptr) << c.name;
    EXPECT_EQ(a.d.cam_ped.matrix, nullptr) << c.name;
  }
}

// A file cut one byte into a block: the block's own line, and the premature end.
TEST(FtpsiFile, EachBlockCutShortSaysWhichOne) {
  const std::string good = TempDir::read(kFixture);
  // Takes a block's position from the header of the good file, so the cuts follow the fixture's
  // layout and need no fixed data offsets.
  auto at32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, good.data() + at, 4);
    return size_t(v);
  };
  const struct {
    size_t offset_at;
    const char* line;  // empty: the block prints nothing
  } cases[] = {{428, "ac_ftpsi_read_data_file: err reading cam ped\n"},
               {516, "ac_ftpsi_read_data_file: err reading vsync time\n"},
               {608, "ac_ftpsi_read_data_file: err reading phase per frame\n"},
               {700, ""},
               {792, "ac_ftpsi_read_data_file: err reading phase\n"},
               {884, "ac_ftpsi_read_data_file: err reading wm_sensors\n"}};
  TempDir dir;
  const std::string path = dir / "cut.ftpsi";
  for (const auto& c : cases) {
    const size_t offset = at32(c.offset_at);
    // The cut must fall beyond the header. Otherwise the header itself would be short and no
    // block's own line could be expected.
    ASSERT_GT(offset, 4096u) << c.offset_at;
    // Keeps everything before the block and its first byte. The blocks stored ahead of it are
    // whole, so this is the first one in the file to run short.
    TempDir::write(path, good.substr(0, offset + 1));
    CapturePrintf log;
    Acq a;
    EXPECT_EQ(a.read(path), ERR_PREMATURE_EOF) << c.offset_at;
    // The whole output is compared here, not a part of it: an empty line means that nothing at all
    // is printed.
    EXPECT_EQ(log.text(), c.line) << c.offset_at;
  }
}

// The date is read as its first 29 characters and a NUL, however long the field's text.
TEST(FtpsiFile, TheDateIsReadAsTwentyNineCharacters) {
  std::string bytes = TempDir::read(kFixture);
  const std::string longer = "0123456789abcdefghijklmnopqrstu";  // 31 characters
  // Writes all 31 characters without a NUL, so the field's text has no end within the 29 that the
  // reader takes. What remains is the part up to and including the letter s.
  std::memcpy(bytes.data() + 16, longer.data(), longer.size());
  TempDir dir;
  TempDir::write(dir / "d.ftpsi", bytes);
  Acq a;
  ASSERT_EQ(a.read(dir / "d.ftpsi"), 0);
  // The length is bounded by the array, so the check does not depend on the reader having put a
  // NUL there.
  EXPECT_EQ(std::string(a.sw.date, strnlen(a.sw.date, sizeof a.sw.date)), longer.substr(0, 29));
}

// The writer refuses frames without a buffer and a window off the camera or without area, before
// any file is made.
TEST(FtpsiFile, WriterRefusesFramesItCannotPlace) {
  TempDir dir;
  Acq a;
  ASSERT_EQ(a.read(kFixture), 0);
  const std::string path = dir / "w.ftpsi";
  // Passes the frames alone, so that a refusal can come only from them and not from an optional
  // block.
  auto write = [&](const fbmat* f) {
    return ac_ftpsi_write_data_file(path.c_str(), nullptr, nullptr, f, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr);
  };
  EXPECT_EQ(write(nullptr), ERR_INVALID_PARAM);
  // A copy of the record whose pointer alone is cleared. It is not freed, and the buffers stay
  // with a, which still holds them. The window cases below use copies in the same way.
  fbmat bare = a.d.frames;
  bare.matrix = nullptr;
  EXPECT_EQ(write(&bare), ERR_INVALID_PARAM) << "frames without a buffer";
  const struct {
    int16_t x, y, w, h;
    int err;
  } windows[] = {{-1, 2, 5, 3, ERR_IMPROPER_WINDOW}, {3, -1, 5, 3, ERR_IMPROPER_WINDOW},
                 {3, 2, 0, 3, ERR_IMPROPER_WINDOW}, {3, 2, 5, 0, ERR_IMPROPER_WINDOW}};
  // Each window has one thing wrong: x, y, width or height. The first failure therefore names the
  // check that is missing.
  for (const auto& c : windows) {
    fbmat f = a.d.frames;
    f.window = {c.x, c.y, c.w, c.h};
    EXPECT_EQ(write(&f), c.err) << c.x << "," << c.y << "," << c.w << "," << c.h;
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(FtpsiFile, TruncatedAndForeignFilesAreRefused) {
  std::string good = TempDir::read(kFixture);
  TempDir dir;
  std::string path = dir / "t.ftpsi";
  // The lengths stop at different stages: nothing, part of the first four-byte field, inside the
  // header, one byte short of it, the header alone, four bytes beyond it, and the whole file
  // without its last byte. All give the same error.
  for (size_t len : {size_t(0), size_t(3), size_t(100), size_t(4095), size_t(4096), size_t(4100), good.size() - 1}) {
    TempDir::write(path, good.substr(0, len));
    CapturePrintf log;
    Acq a;
    EXPECT_EQ(a.read(path), ERR_PREMATURE_EOF) << len;
  }
  std::string foreign = good;
  // The first four bytes tell the file's kind. A wrong value there is reported as a foreign file,
  // unlike the damaged fields above, which count as corrupt data.
  put32(&foreign, 0, 0x12345678);
  TempDir::write(path, foreign);
  Acq a;
  EXPECT_EQ(a.read(path), ERR_NOT_A_DATA_FILE);
  EXPECT_EQ(a.read(dir / "missing"), ERR_CANT_OPEN_FILE);
}

// ---- fiducials CSV ---------------------------------------------------------------------------

namespace {

// Owns the point arrays of the groups, with the table of pointers that the reader takes. The table
// points into the same object, so a copy's table would still refer to the original. The five
// entries need to match kFiducialGroups, as a larger value would leave null pointers at the end.
struct Groups {
  flt_pnt2_ary g[kFiducialGroups] = {};
  flt_pnt2_ary* ptr[kFiducialGroups] = {&g[0], &g[1], &g[2], &g[3], &g[4]};
  ~Groups() {
    for (auto& a : g) dm_free_flt_pnt2_ary(&a);
  }
  // A failed assertion here ends only this function, and the calling test goes on. Index 0 is
  // group A, 1 is B and so on, and item i is the point numbered i + 1.
  void set(int group, std::vector<flt_pnt2> pts) {
    ASSERT_EQ(dm_resize_flt_pnt2_ary(&g[group], int32_t(pts.size()), 0), 0);
    for (size_t i = 0; i < pts.size(); ++i) g[group].items[i] = pts[i];
  }
};

// Runs the script from a temporary file, which has to exist until the process ends. Error output
// is joined to the normal output, so a failed assertion's traceback appears in the compared text.
// The exit status is not looked at: the scripts print ok as their last step instead. arg goes to
// the shell unquoted and must hold no blanks or special characters.
std::string run_python(const std::string& script, const std::string& arg) {
  TempDir dir;
  TempDir::write(dir / "s.py", script);
  FILE* p = popen(("/usr/bin/python3 " + (dir / "s.py") + " " + arg + " 2>&1").c_str(), "r");
  if (!p) return "no python";
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

TEST(FiducialsCsv, WritesTheExchangeLinesAndPythonCsvReadsThem) {
  TempDir dir;
  Groups w;
  w.set(0, {{12.5f, 3.0f}, {-1.25f, 479.0f}});
  // Values that show the number format: one third is written with six significant digits as
  // 0.333333, and the other in exponent form as 1e-07.
  w.set(2, {{1.0f / 3.0f, 1e-7f}});
  // Null entries are allowed and give no lines. C1 keeps its letter although group B is missing,
  // since the letter comes from the position in the table.
  flt_pnt2_ary* groups[kFiducialGroups] = {&w.g[0], nullptr, &w.g[2], nullptr, nullptr};
  int16_t size[2] = {640, 480};
  std::string path = dir / "f.csv";
  ASSERT_EQ(fid_write_csv_file(path.c_str(), kFiducialsCsvHeader, size, groups), 0);
  EXPECT_EQ(TempDir::read(path),
            "# Quor Fiducials CSV File\r\nCameraSize,640,480\r\nA1,12.5,3\r\nA2,-1.25,479\r\nC1,0.333333,1e-07\r\n");
  std::string out = run_python(
      "import csv,sys\n"
      "data=open(sys.argv[1],'rb').read()\n"
      "assert data.count(b'\\r\\n')==data.count(b'\\n')==5, data\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
      "assert rows[1]==['CameraSize','640','480'], rows\n"
      "assert [r[0] for r in rows[2:]]==['A1','A2','C1'], rows\n"
      "assert abs(float(rows[4][1])-1/3)<1e-6 and float(rows[3][1])==-1.25\n"
      "print('ok')\n",
      path);
  EXPECT_EQ(out, "ok\n");

  Groups r;
  int16_t back[2];
  char header[512];
  ASSERT_EQ(fid_read_csv_file(path.c_str(), header, back, r.ptr), 0);
  EXPECT_STREQ(header, kFiducialsCsvHeader);
  EXPECT_EQ(back[0], 640);
  EXPECT_EQ(back[1], 480);
  ASSERT_EQ(r.g[0].count, 2);
  EXPECT_EQ(r.g[0].items[1].y, 479.0f);
  EXPECT_EQ(r.g[1].count, 0);
  ASSERT_EQ(r.g[2].count, 1);
  // Compared with the six digits in the file and not with one third: the text form lost the rest,
  // and the difference is more than this comparison allows.
  EXPECT_FLOAT_EQ(r.g[2].items[0].x, 0.333333f);
}

TEST(FiducialsCsv, ReadsWhatPythonCsvWrites) {
  TempDir dir;
  std::string path = dir / "py.csv";
  // This quoting style puts quotes around every text cell and leaves the numbers bare, as in
  // "B1",12.5,7.25. The reader must take the quotes off before it can know the size line or a
  // fiducial's label.
  std::string out = run_python(
      "import csv,sys\n"
      "with open(sys.argv[1],'w',newline='') as f:\n"
      "  w=csv.writer(f,quoting=csv.QUOTE_NONNUMERIC)\n"
      "  w.writerow(['# Quor Fiducials CSV File'])\n"
      "  w.writerow(['CameraSize',1024,768])\n"
      "  for i,(x,y) in enumerate([(12.5,7.25),(100.0,-3.5)]): w.writerow(['B%d'%(i+1),x,y])\n"
      "print('ok')\n",
      path);
  ASSERT_EQ(out, "ok\n");
  Groups r;
  int16_t size[2];
  ASSERT_EQ(fid_read_csv_file(path.c_str(), nullptr, size, r.ptr), 0);
  EXPECT_EQ(size[0], 1024);
  ASSERT_EQ(r.g[1].count, 2);
  EXPECT_EQ(r.g[1].items[0].x, 12.5f);
  EXPECT_EQ(r.g[1].items[1].y, -3.5f);
}

TEST(FiducialsCsv, ReadingRulesAndRefusals) {
  // Static, like the string after it, so that the text pointers in the table below stay valid. Its
  // 600 digits exceed the 510 characters that a line may have.
  static const std::string overlong = "A1,1," + std::string(600, '2') + "\n";
  // Fiducial numbers run 1 to 999: a full run of 1000 lines keeps 999 points.
  static const std::string thousand = [] {
    std::string s;
    for (int i = 1; i <= 1000; ++i) s += "A" + std::to_string(i) + ",1,2\n";
    return s;
  }();
  // a_count is the number of points expected in group A, which is 0 in every refused case. As
  // above, an empty line matches any output. The range cases use the largest float,
  // 3.4028234663852886e38, which is accepted with either sign, and 3.4028236e38 just beyond it,
  // which is refused.
  struct Case {
    const char* name;
    const char* text;
    int err;
    int a_count;
    const char* line;
    float a1[2] = {}, a2[2] = {};  // A1 and A2 as read, when the group has them
  } cases[] = {
      {"gap ends the run", "A1,1,2\nA2,3,4\nA4,5,6\n", 0, 2, "", {1, 2}, {3, 4}},
      {"lower case and bad numbers ignored", "a1,1,2\nA0,1,1\nA1000,1,1\nAx,1,1\nA1,7,8\n", 0, 1, "", {7, 8}},
      {"later line replaces", "A1,1,2\nA1,9,-3\n", 0, 1, "", {9, -3}},
      {"later lines replace within the run", "A1,1,2\nA2,3,4\nA2,5,6\nA1,7,8\n", 0, 2, "", {7, 8}, {5, 6}},
      {"quoted coordinate", "A1,\"12.5\",2\n", 0, 1, "", {12.5f, 2}},
      {"bad coordinate", "A1,abc,2\n", ERR_INVALID_CONFIG_FILE, 0,
       "get_fiducial_coords_for_group: fiducial A1 spec contains an invalid coordinate \"abc\"\n"},
      {"height 0", "CameraSize,640,0\n", ERR_INVALID_CONFIG_FILE, 0,
       "get_camera_size: CameraSize line contains an invalid size value \"0\"\n"},
      {"width 640x", "CameraSize,640x,480\n", ERR_INVALID_CONFIG_FILE, 0, "\"640x\""},
      {"no final line feed", "A1,1,2\nA2,3,4", ERR_CANT_READ_FILE, 0, ""},
      {"empty", "", ERR_CANT_READ_FILE, 0, ""},
      {"only empty lines", "\n\r\n\n", ERR_CANT_READ_FILE, 0, ""},
      {"overlong line", overlong.c_str(), ERR_CANT_READ_FILE, 0, ""},
      {"numbers 1 to 999", thousand.c_str(), 0, 999, "", {1, 2}, {1, 2}},
      {"blank-led and signed numbers", "A 1,1,2\nA+2,3,4\nA-3,5,6\n", 0, 2, "", {1, 2}, {3, 4}},
      {"two cells pass over", "A1,5\nA1,1,2\nA2,7\n", 0, 1, "", {1, 2}},
      {"single-precision range", "A1,3.4028234663852886e38,-3.4028234663852886e38\n", 0, 1, "",
       {3.4028234663852886e38f, -3.4028234663852886e38f}},
      {"beyond single precision", "A1,3.4028236e38,2\n", ERR_INVALID_CONFIG_FILE, 0, "\"3.4028236e38\""},
      {"below single precision", "A1,1,-3.4028236e38\n", ERR_INVALID_CONFIG_FILE, 0, "\"-3.4028236e38\""},
      {"cut at the carriage return", "A1,1,2\r,junk\n", 0, 1, "", {1, 2}},
      {"width 1", "CameraSize,1,1\n", 0, 0, ""},
      {"negative width", "CameraSize,-640,480\n", ERR_INVALID_CONFIG_FILE, 0, "\"-640\""},
  };
  TempDir dir;
  std::string path = dir / "r.csv";
  for (const Case& c : cases) {
    TempDir::write(path, c.text);
    CapturePrintf log;
    Groups r;
    int16_t size[2];
    EXPECT_EQ(fid_read_csv_file(path.c_str(), nullptr, size, r.ptr), c.err) << c.name;
    EXPECT_EQ(r.g[0].count, c.a_count) << c.name;
    // Looks at no more than the first two points, which are all that a case can state, and at none
    // when the group is empty. The 999-point case is thus checked by its count and its first two.
    for (int i = 0; i < std::min(2, int(r.g[0].count)); ++i) {
      const float* want = i == 0 ? c.a1 : c.a2;
      EXPECT_EQ(r.g[0].items[i].x, want[0]) << c.name << " A" << i + 1;
      EXPECT_EQ(r.g[0].items[i].y, want[1]) << c.name << " A" << i + 1;
    }
    EXPECT_NE(log.text().find(c.line), std::string::npos) << c.name << ": " << log.text();
  }
}

TEST(FiducialsCsv, SizeLineHeaderAndGroupsLeftAlone) {
  TempDir dir;
  const std::string path = dir / "s.csv";
  // The first size line counts and ends the search; a later one, good or bad, is not read.
  struct Size {
    const char* text;
    int err;
    int16_t w, h;
  } sizes[] = {{"CameraSize,640,480\nCameraSize,320,240\n", 0, 640, 480},
               {"CameraSize,640,480\nCameraSize,0,0\n", 0, 640, 480},
               {"CameraSize,1,2\n", 0, 1, 2},
               {"CameraSize,640\nCameraSize,320,240\n", 0, 320, 240},  // two fields: not a size line
               {"A1,1,2\n", 0, 0, 0}};
  for (const Size& c : sizes) {
    TempDir::write(path, c.text);
    CapturePrintf log;
    // Starting from -7 shows that the reader sets the size itself: a file without a size line
    // gives 0 and 0, not the old values.
    int16_t size[2] = {-7, -7};
    // Null for the groups leaves the fiducials out, so the last file's A1 line has nowhere to go
    // and is no error.
    EXPECT_EQ(fid_read_csv_file(path.c_str(), nullptr, size, nullptr), c.err) << c.text;
    EXPECT_EQ(size[0], c.w) << c.text;
    EXPECT_EQ(size[1], c.h) << c.text;
  }
  // The header buffer takes the first line, at most 511 characters; the grid reader then
  // refuses that line as longer than its 510.
  char header[512];
  TempDir::write(path, std::string(511, 'h') + "\nA1,1,2\n");
  EXPECT_EQ(fid_read_csv_file(path.c_str(), header, nullptr, nullptr), ERR_CANT_READ_FILE);
  // The header is filled although the call failed: it is copied before the grid reader refuses the
  // line. 511 characters and the NUL fill the buffer exactly.
  EXPECT_EQ(std::string(header), std::string(511, 'h'));
  EXPECT_EQ(fid_read_csv_file((dir / "none.csv").c_str(), header, nullptr, nullptr), ERR_CANT_OPEN_FILE);
  // A group the file does not name keeps what the array held.
  TempDir::write(path, "CameraSize,640,480\nB1,1,2\n");
  Groups r;
  // Group A holds a point before the read, and the file names only B1. The read must add B's point
  // without emptying A.
  r.set(0, {{5, 6}});
  ASSERT_EQ(fid_read_csv_file(path.c_str(), nullptr, nullptr, r.ptr), 0);
  ASSERT_EQ(r.g[0].count, 1);
  EXPECT_EQ(r.g[0].items[0].x, 5);
  EXPECT_EQ(r.g[1].count, 1);
  // A file that cannot be made.
  EXPECT_EQ(fid_write_csv_file((dir / "no/such/dir/f.csv").c_str(), kFiducialsCsvHeader, nullptr, nullptr),
            ERR_CANT_CREATE_FILE);
}

}  // namespace acquisition_files_test
