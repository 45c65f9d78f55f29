// Ramp data files: bytes laid out by hand in the documented order (big-endian header part,
// host-order tail, big-endian points) against the reader, the writer and the dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "files/ramp_file.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace ramp_file_test {

namespace {

void put_be32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
}
void put_le32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// A ramp file of n points 0x1234 + k, with the header fields the tests look at.
std::string ramp_bytes(int n, int points_present) {
  std::string b(328, '\0');
  b.replace(0, 4, "RAMQ");
  put_be32(b, 16, uint32_t(n));
  put_be32(b, 36, bits(2.5f));           // sampleClkFreq
  put_be32(b, 84, 'P');                  // polar
  put_be32(b, 160, bits(1.25f));         // scanCal
  put_le32(b, 168, bits(0.75f));         // fringesPerFrame: host order
  put_le32(b, 176, 3);                   // wavelenSelect
  for (int k = 0; k < points_present; ++k) {
    uint16_t v = uint16_t(0x1234 + k);
    b += char(v >> 8);
    b += char(v & 0xFF);
  }
  return b;
}

TEST(RampFile, ReadsDocumentedByteOrder) {
  TempDir dir;
  std::string path = dir / "r.ramp";
  TempDir::write(path, ramp_bytes(5, 5));
  rr_ramp_hdr_t h;
  uint16_t* pts = nullptr;
  ASSERT_EQ(rr_read_ramp_file(path.c_str(), &h, &pts), 0);
  EXPECT_EQ(h.magicNumber, 1380011345);
  EXPECT_EQ(h.nPoints, 5);
  EXPECT_FLOAT_EQ(h.sampleClkFreq, 2.5f);
  EXPECT_EQ(h.polar, 'P');
  EXPECT_FLOAT_EQ(h.scanCal, 1.25f);
  EXPECT_FLOAT_EQ(h.fringesPerFrame, 0.75f);
  EXPECT_EQ(h.wavelenSelect, 3);
  ASSERT_NE(pts, nullptr);
  EXPECT_EQ(pts[0], 0x1234);
  EXPECT_EQ(pts[4], 0x1238);
  dm_free(pts);
}

TEST(RampFile, ReadErrors) {
  TempDir dir;
  std::string reversed = ramp_bytes(0, 0);
  reversed.replace(0, 4, "QMAR");
  std::string huge = ramp_bytes(0, 0);
  put_be32(huge, 16, 0x7FFFFFFF);
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"short header", ramp_bytes(0, 0).substr(0, 100), ERR_PREMATURE_EOF},
      {"reversed magic", reversed, ERR_NOT_A_RAMP_FILE},
      {"missing point", ramp_bytes(5, 4), ERR_CORRUPT_RAMP_FILE},
      {"count beyond the file", huge, ERR_CORRUPT_RAMP_FILE},
      {"empty", "", ERR_PREMATURE_EOF},
      {"three bytes of the magic", "RAM", ERR_PREMATURE_EOF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "r.ramp";
    TempDir::write(path, c.bytes);
    rr_ramp_hdr_t h;
    uint16_t* pts = static_cast<uint16_t*>(dm_alloc(8));  // an earlier buffer is released
    EXPECT_EQ(rr_read_ramp_file(path.c_str(), &h, &pts), c.result);
    EXPECT_EQ(pts, nullptr);
  }
  rr_ramp_hdr_t h;
  uint16_t* pts = static_cast<uint16_t*>(dm_alloc(8));
  EXPECT_EQ(rr_read_ramp_file((dir / "none").c_str(), &h, &pts), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(pts, nullptr);
  // One point is read; a count of 0 reads the header only.
  for (const int n : {1, 0}) {
    std::string path = dir / "n.ramp";
    TempDir::write(path, ramp_bytes(n, n));
    ASSERT_EQ(rr_read_ramp_file(path.c_str(), &h, &pts), 0) << n;
    if (n == 1) {
      ASSERT_NE(pts, nullptr);
      EXPECT_EQ(pts[0], 0x1234);
      dm_free(pts);
      pts = nullptr;
    } else {
      EXPECT_EQ(pts, nullptr);
    }
  }
}

TEST(RampFile, WriterGivesTheSameBytes) {
  TempDir dir;
  std::string in = dir / "in.ramp", out = dir / "out.ramp";
  TempDir::write(in, ramp_bytes(12, 12));
  rr_ramp_hdr_t h;
  uint16_t* pts = nullptr;
  ASSERT_EQ(rr_read_ramp_file(in.c_str(), &h, &pts), 0);
  h.magicNumber = 0;  // the writer always writes the magic
  ASSERT_EQ(rr_write_ramp_file(out.c_str(), &h, pts), 0);
  EXPECT_EQ(TempDir::read(out), ramp_bytes(12, 12));
  // nothing to write: refused, no file left
  EXPECT_EQ(rr_write_ramp_file((dir / "x.ramp").c_str(), &h, nullptr), ERR_INVALID_PARAM);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.ramp"));
  // a file that cannot be created
  EXPECT_EQ(rr_write_ramp_file((dir / "no/such.ramp").c_str(), &h, pts), ERR_CANT_CREATE_FILE);
  // header only
  h.nPoints = 0;
  ASSERT_EQ(rr_write_ramp_file(out.c_str(), &h, pts), 0);
  EXPECT_EQ(TempDir::read(out).size(), 328u);
  dm_free(pts);
}

TEST(RampFile, Dump) {
  TempDir dir;
  std::string in = dir / "in.ramp";
  TempDir::write(in, ramp_bytes(12, 12));
  rr_ramp_hdr_t h;
  uint16_t* pts = nullptr;
  ASSERT_EQ(rr_read_ramp_file(in.c_str(), &h, &pts), 0);
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  rr_dump_ramp_hdr(f, &h, pts, 0);
  std::fclose(f);
  std::string text(buf, len);
  free(buf);
  dm_free(pts);
  EXPECT_EQ(text.rfind("#   1-  4  magicNumber        = 1380011345\n", 0), 0u);
  EXPECT_NE(text.find("#  85- 88  polar              = P\n"), std::string::npos);
  EXPECT_NE(text.find("#  69- 72  rampTriple[0]      = 0\n"), std::string::npos);
  EXPECT_NE(text.find("# 169-172  fringesPerFrame    = 0.75\n"), std::string::npos);
  for (const char* line : {"#  17- 20  nPoints            = 12\n", "#  77- 80  rampTriple[2]      = 0\n",
                           "# 137-140  leakage            = 0\n", "# 161-164  scanCal            = 1.25\n",
                           "# 177-180  wavelenSelect      = 3\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(text.find("# 197-328  spare             \n# sizeof rr_ramp_hdr_t = 328\n"), std::string::npos);
  // 12 points: the first alone, then ten, then the last
  std::string tail = text.substr(text.find("= 328\n") + 6);
  EXPECT_EQ(tail,
            "4660  \n4661  4662  4663  4664  4665  4666  4667  4668  4669  4670  \n4671  \n");
}

// Every named field has its line, in the order of the header, at its byte positions; with the
// one-per-line flag each point stands alone. A header record that is missing is refused.
TEST(RampFile, DumpOfEveryFieldInOrder) {
  rr_ramp_hdr_t h{};
  struct Line {
    int offset;
    const char* name;
    char kind;  // 'i' integer, 'f' float, 'c' character
    int32_t rr_ramp_hdr_t::*i;
    float rr_ramp_hdr_t::*f;
  };
  using H = rr_ramp_hdr_t;
  const Line lines[] = {
      {0, "magicNumber", 'i', &H::magicNumber, nullptr}, {4, "rampType", 'i', &H::rampType, nullptr},
      {8, "pztID", 'i', &H::pztID, nullptr}, {12, "rampID", 'i', &H::rampID, nullptr},
      {16, "nPoints", 'i', &H::nPoints, nullptr}, {20, "rampUp", 'i', &H::rampUp, nullptr},
      {24, "rampStart", 'i', &H::rampStart, nullptr}, {28, "rampLinear", 'i', &H::rampLinear, nullptr},
      {32, "rampEnd", 'i', &H::rampEnd, nullptr}, {36, "sampleClkFreq", 'f', nullptr, &H::sampleClkFreq},
      {40, "cameraRate", 'f', nullptr, &H::cameraRate}, {44, "updateRate", 'i', &H::updateRate, nullptr},
      {48, "grabSkip", 'i', &H::grabSkip, nullptr}, {52, "rampSlope", 'f', nullptr, &H::rampSlope},
      {56, "trigStartAddr", 'i', &H::trigStartAddr, nullptr}, {60, "trigEndAddr", 'i', &H::trigEndAddr, nullptr},
      {64, "rampGainDflt", 'i', &H::rampGainDflt, nullptr}, {68, "rampTriple[0]", 'f', nullptr, nullptr},
      {72, "rampTriple[1]", 'f', nullptr, nullptr}, {76, "rampTriple[2]", 'f', nullptr, nullptr},
      {80, "scanLen", 'f', nullptr, &H::scanLen}, {84, "polar", 'c', &H::polar, nullptr},
      {88, "offset", 'i', &H::offset, nullptr}, {92, "nBuckets", 'i', &H::nBuckets, nullptr},
      {96, "rampLin", 'f', nullptr, &H::rampLin}, {100, "rampTrim", 'f', nullptr, &H::rampTrim},
      {104, "cameraPClock", 'f', nullptr, &H::cameraPClock}, {108, "cameraHPeriod", 'i', &H::cameraHPeriod, nullptr},
      {112, "cameraVPeriod", 'i', &H::cameraVPeriod, nullptr},
      {116, "cameraInterlace", 'i', &H::cameraInterlace, nullptr}, {120, "rampMux", 'i', &H::rampMux, nullptr},
      {124, "instrBdType", 'i', &H::instrBdType, nullptr}, {128, "compGain", 'i', &H::compGain, nullptr},
      {132, "compFilter", 'i', &H::compFilter, nullptr}, {136, "leakage", 'i', &H::leakage, nullptr},
      {140, "adcMin", 'i', &H::adcMin, nullptr}, {144, "adcMax", 'i', &H::adcMax, nullptr},
      {148, "adcFirst", 'i', &H::adcFirst, nullptr}, {152, "adcMid", 'i', &H::adcMid, nullptr},
      {156, "adcLast", 'i', &H::adcLast, nullptr}, {160, "scanCal", 'f', nullptr, &H::scanCal},
      {168, "fringesPerFrame", 'f', nullptr, &H::fringesPerFrame}, {172, "objMag", 'f', nullptr, &H::objMag},
      {176, "wavelenSelect", 'i', &H::wavelenSelect, nullptr},
  };
  std::string want;
  int k = 0;
  for (const Line& l : lines) {
    ++k;
    char text[96];
    if (l.kind == 'c') {
      h.*l.i = 'A' + k;
      std::snprintf(text, sizeof text, "# %3d-%3d  %-18s = %c\n", l.offset + 1, l.offset + 4, l.name, 'A' + k);
    } else if (l.kind == 'i') {
      const int32_t v = l.i == &H::nPoints ? 3 : 1000 + k;  // the three points given below
      h.*l.i = v;
      std::snprintf(text, sizeof text, "# %3d-%3d  %-18s = %d\n", l.offset + 1, l.offset + 4, l.name, v);
    } else {
      const float v = 0.5f + float(k);
      if (l.f) h.*l.f = v;
      else h.rampTriple[(l.offset - 68) / 4] = v;
      std::snprintf(text, sizeof text, "# %3d-%3d  %-18s = %g\n", l.offset + 1, l.offset + 4, l.name, double(v));
    }
    want += text;
  }
  want += "# 197-328  spare             \n# sizeof rr_ramp_hdr_t = 328\n1\n65535\n7\n";
  h.reserved164 = 99;
  const uint16_t pts[] = {1, 65535, 7};
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  rr_dump_ramp_hdr(f, &h, pts, 1);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, len), want);
  free(buf);
  uint16_t* none = nullptr;
  EXPECT_EQ(rr_read_ramp_file("x.ramp", nullptr, &none), ERR_INVALID_PARAM);
}


// A header with a different value in every field, written by the program and read back by an
// independent numpy reader of the documented layout.
TEST(RampFile, WrittenHeaderReadsBackOutside) {
  TempDir dir;
  std::string path = dir / "w.ramp";
  rr_ramp_hdr_t h{};
  struct IntField {
    const char* name;
    int32_t rr_ramp_hdr_t::*field;
  } ints[] = {{"rampType", &rr_ramp_hdr_t::rampType}, {"pztID", &rr_ramp_hdr_t::pztID},
              {"rampID", &rr_ramp_hdr_t::rampID}, {"rampUp", &rr_ramp_hdr_t::rampUp},
              {"rampStart", &rr_ramp_hdr_t::rampStart}, {"rampLinear", &rr_ramp_hdr_t::rampLinear},
              {"rampEnd", &rr_ramp_hdr_t::rampEnd}, {"updateRate", &rr_ramp_hdr_t::updateRate},
              {"grabSkip", &rr_ramp_hdr_t::grabSkip}, {"trigStartAddr", &rr_ramp_hdr_t::trigStartAddr},
              {"trigEndAddr", &rr_ramp_hdr_t::trigEndAddr}, {"rampGainDflt", &rr_ramp_hdr_t::rampGainDflt},
              {"polar", &rr_ramp_hdr_t::polar}, {"offset", &rr_ramp_hdr_t::offset},
              {"nBuckets", &rr_ramp_hdr_t::nBuckets}, {"cameraHPeriod", &rr_ramp_hdr_t::cameraHPeriod},
              {"cameraVPeriod", &rr_ramp_hdr_t::cameraVPeriod},
              {"cameraInterlace", &rr_ramp_hdr_t::cameraInterlace}, {"rampMux", &rr_ramp_hdr_t::rampMux},
              {"instrBdType", &rr_ramp_hdr_t::instrBdType}, {"compGain", &rr_ramp_hdr_t::compGain},
              {"compFilter", &rr_ramp_hdr_t::compFilter}, {"leakage", &rr_ramp_hdr_t::leakage},
              {"adcMin", &rr_ramp_hdr_t::adcMin}, {"adcMax", &rr_ramp_hdr_t::adcMax},
              {"adcFirst", &rr_ramp_hdr_t::adcFirst}, {"adcMid", &rr_ramp_hdr_t::adcMid},
              {"adcLast", &rr_ramp_hdr_t::adcLast}, {"reserved164", &rr_ramp_hdr_t::reserved164},
              {"wavelenSelect", &rr_ramp_hdr_t::wavelenSelect}};
  struct FloatField {
    const char* name;
    float rr_ramp_hdr_t::*field;
  } floats[] = {{"sampleClkFreq", &rr_ramp_hdr_t::sampleClkFreq}, {"cameraRate", &rr_ramp_hdr_t::cameraRate},
                {"rampSlope", &rr_ramp_hdr_t::rampSlope}, {"scanLen", &rr_ramp_hdr_t::scanLen},
                {"rampLin", &rr_ramp_hdr_t::rampLin}, {"rampTrim", &rr_ramp_hdr_t::rampTrim},
                {"cameraPClock", &rr_ramp_hdr_t::cameraPClock}, {"scanCal", &rr_ramp_hdr_t::scanCal},
                {"fringesPerFrame", &rr_ramp_hdr_t::fringesPerFrame}, {"objMag", &rr_ramp_hdr_t::objMag}};
  std::map<std::string, double> want;
  int32_t next = 0x01020304;  // bytes that differ within each word, so any byte swap shows
  for (const IntField& f : ints) want[f.name] = h.*f.field = (next += 0x01010101);
  float nextf = -3.1f;
  for (const FloatField& f : floats) want[f.name] = h.*f.field = (nextf *= -1.7f);
  for (int i = 0; i < 3; ++i) want["rampTriple[" + std::to_string(i) + "]"] = h.rampTriple[i] = 0.5f + float(i);
  for (int i = 0; i < 4; ++i) want["reserved180[" + std::to_string(i) + "]"] = h.reserved180[i] = -7 - i;
  const uint16_t pts[] = {0, 1, 0x00FF, 0xFF00, 0x8001, 65535};
  h.nPoints = want["nPoints"] = 6;
  want["magicNumber"] = kRampMagic;
  ASSERT_EQ(rr_write_ramp_file(path.c_str(), &h, pts), 0);

  std::string listing = dir / "listing.txt";
  std::string cmd = std::string("/usr/bin/python3 ") + TS_READ_RAMP_FILE + " " + path + " > " + listing;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::istringstream in(TempDir::read(listing));
  std::map<std::string, double> got;
  std::vector<int> points;
  std::string key;
  while (in >> key) {
    if (key == "point") {
      int k, v;
      in >> k >> v;
      points.push_back(v);
    } else {
      std::string v;
      in >> v;
      got[key] = std::strtod(v.c_str(), nullptr);
    }
  }
  got.erase("points");
  EXPECT_EQ(got, want);
  EXPECT_EQ(points, std::vector<int>(std::begin(pts), std::end(pts)));
}

}  // namespace

}  // namespace ramp_file_test
