/*
 * Describes the program's file types and finds the type of a name, a header, a descriptor or a
 * path. A type code is a position in kRows, and kRules maps the first bytes of a file to such a
 * code. typeForPath opens the file and hands its descriptor to typeForFd, which folds line ends
 * and passes the result to typeForHeader, where the first matching rule answers. Content that
 * matches no rule gives kUnknown, while a path that cannot be opened or a name that is not in the
 * table gives -1.
 */
#include "files/file_types.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/fs/whole_file.h"
#include "core/text/string_util.h"

namespace ftype {
namespace {

// The position of a row is its type code, counted from 0: Data is 2, XYZ is 20. The rules below
// and unicodeAllowed use these numbers directly, so a row inserted in the middle would shift the
// codes after it and break both. The labels at the end of the rows are padded on the left so that
// they line up.
const Row kRows[kCount] = {
    {"Config", ".cfg", "Tessaray.cfg", "Select Configuration File to Load", "Select Configuration File to Save",
     "         Config: "},
    {"App", ".app", "MyApp.app", "Select Application to Load", "Select Application to Save", "           Apps: "},
    {"Data", ".dat", "MyData.dat", "Select Data File to Load", "Select Data File to Save", "           Data: "},
    {"Masks", ".mas", "MyMasks.mas", "Select Masks File to Load", "Select Masks File to Save", "          Masks: "},
    {"Zernikes", ".zfr", "MyZernikes.zfr", "Select Zernikes File to Load", "Select Zernikes File to Save",
     "       Zernikes: "},
    {"Report", ".rep", "MyReport.rep", "Select Report File to Load", "Select Report File to Save",
     "         Report: "},
    {"Pattern", ".pat", "MyPattern.pat", "Select Pattern File to Load", "Select Pattern File to Save",
     "        Pattern: "},
    {"Fiducials", ".fid", "MyFids.fid", "Select Fiducials File to Load", "Select Fiducials File to Save",
     "      Fiducials: "},
    {"Pattern Position", ".pos", "MyPatpos.pos", "Select Pattern Position File to Load",
     "Select Pattern Position File to Save", "    Pattern Pos: "},
    {"Settings", ".set", "MySettings.set", "Select Settings File to Load", "Select Settings File to Save",
     "       Settings: "},
    {"Geometry", ".geo", "MyGeom.geo", "Select Geometry File to Load", "Select Geometry File to Save",
     "       Geometry: "},
    {"PSF", ".psf", "MyPSF.psf", "Select PSF File to Load", "Select PSF File to Save", "            PSF: "},
    {"Script", ".scr", "MyScript.scr", "Select Script File to Load", "Select Script File to Save",
     "         Script: "},
    {"Model", ".mdl", "MyModel.mdl", "Select Model File to Load", "Select Model File to Save", "          Model: "},
    {"Regions", ".rgn", "MyRegions.rgn", "Select Regions File to Load", "Select Regions File to Save",
     "        Regions: "},
    {"ASCII", ".asc", "MyData.asc", "Select ASCII File to Load", "Select ASCII File to Save", "          ASCII: "},
    {"CVG", ".cvg", "MyData.cvg", "Select CVG File to Load", "Select CVG File to Save", "            CVG: "},
    {"SDF", ".sdf", "MyData.sdf", "Select SDF File to Load", "Select SDF File to Save", "            SDF: "},
    {"ZEMAX", ".zxg", "MyData.zxg", "Select ZEMAX File to Load", "Select ZEMAX File to Save", "          ZEMAX: "},
    {"Oslo", ".zrs", "MyData.zrs", "Select OSLO File to Load", "Select Oslo File to Save", "           Oslo: "},
    {"XYZ", ".xyz", "MyData.xyz", "Select XYZ File to Load", "Select XYZ File to Save", "            XYZ: "},
    {"Bitmap", ".bmp", "MyBitmap.bmp", "Select Bitmap File to Load", "Select Bitmap File to Save",
     "         Bitmap: "},
    {"", ".*", "MyFile.txt", "Select File to Load", "Select File to Save", "          Files: "},
    {"Unknown", ".*", "MyFile.txt", "Select File to Load", "Select File to Save", "          Files: "},
    {"SWLI Data", ".swl", "MyData.swl", "Select SWLI File to Load", "Select SWLI File to Save", "           SWLI: "},
    {"Q-DAS Report", ".dfq", "MyQDasReport.dfq", "Select Q-DAS Report File to Load",
     "Select Q-DAS Report File to Save", "   Q-DAS Report: "},
    {"Q-DAS Header", ".dfd", "MyQDasReport.dfd", "Select Q-DAS Header File to Load",
     "Select Q-DAS Header File to Save", "   Q-DAS Header: "},
    {"Q-DAS Values", ".dfx", "MyQDasReport.dfx", "Select Q-DAS Values File to Load",
     "Select Q-DAS Values File to Save", "   Q-DAS Values: "},
    {"Tiff", ".tif", "MyTiff.tif", "Select Tiff File to Load", "Select Tiff File to Save", "           Tiff: "},
    {"FTPSI Data", ".ftpsi", "MyData.ftpsi", "Select FTPSI File to Load", "Select FTPSI File to Save",
     "          FTPSI: "},
    {"Cal Pixel Markers", ".clm", "MyCalMarkers.clm", "Select Calibration Pixel Marker File to Load",
     "Select Calibration Pixel Marker File to Save", "        Markers: "},
    {"AVI Movie", ".avi", "MyAviMovie.avi", "Select AVI File to Load", "Select AVI Movie File to Save",
     "      AVI Movie: "},
    {"Text", ".txt", "MyFile.txt", "Select Text File to Load", "Select Text File to Save", "           Text: "},
    {"Sys Char", ".syc", "InstrSysChar.syc", "Select System Characterization File to Load",
     "Select System Characterization File to Save", "   SysChar File: "},
    {"Anti-Vibration Cal", ".avc", "InstrAvcal.avc", "Select Anti Vibration Calibration File to Load",
     "Select Anti Vibration Calibration File to Save", "       AVC File: "},
    {"Asphere Job", ".asj", "MyAsphereJob.asj", "Select Asphere Job File to Load", "Select Asphere Job File to Save",
     "    Asphere Job: "},
    {"Configuration Settings", ".ini", "MyConfig.ini", "Select Configuration Settings File to Load",
     "Select Configuration Settings File to Save", "Config Settings: "},
    {"Fiducials CSV", ".csv", "MyFids.csv", "Select Fiducials CSV File to Load", "Select Fiducials CSV File to Save",
     "      Fiducials: "},
};

// How a test looks at the header.
enum class Test { Magic, Holds, Begins, BeginsNoCase, Bytes };

// One way to recognise a type. The test decides which of text, magic and bytes are read; the rules
// leave the others null or 0.
struct Rule {
  Test test;
  const char* text;  // Holds/Begins: the text; Bytes: the leading bytes (length in `bytes`)
  // The first four bytes with the first one highest: 88 1B 03 6F is 0x881B036F, whatever the byte
  // order of the machine.
  uint32_t magic;
  // Given apart from the text because the signature ends in a zero byte, where strlen would stop
  // one short.
  size_t bytes;
  int type;
};

// In order: the first rule that holds answers. The object-archive texts are the archive's first
// line and the start of its second (the first object's number and class). Bitmap and TIFF files
// carry their signatures at the very start; a text header merely holding the letters is no image.
// Script, model and regions files carry no header of their own and are never recognised.
const Rule kRules[] = {
    {Test::Magic, nullptr, 0x881B036F, 0, 2},
    {Test::Magic, nullptr, 0x881B0370, 0, 2},
    {Test::Magic, nullptr, 0x881B0371, 0, 2},
    {Test::Magic, nullptr, 0x0B5795A1, 0, 24},
    {Test::Magic, nullptr, 0x0C37A5B0, 0, 29},
    {Test::Holds, "#AsciiFiler i3 \n0 #AppVwCfg", 0, 0, 1},
    {Test::Begins, "Quor ASCII Data File - Format 1", 0, 0, 15},
    {Test::Begins, "Quor ASCII Data File - Format 2", 0, 0, 15},
    {Test::Begins, "RIFF", 0, 0, 31},
    {Test::Begins, "BM", 0, 0, 21},
    {Test::Holds, "#AsciiFiler i3 \n0 #FidsGroup", 0, 0, 30},
    {Test::Begins, "! RURORIR", 0, 0, 16},
    {Test::Holds, "# Quor Fiducials CSV File", 0, 0, 37},
    {Test::Holds, "## Quor Geometry", 0, 0, 10},
    {Test::Holds, "#AsciiFiler i3 \n0 #MasksGroup", 0, 0, 3},
    {Test::Holds, "# Quor Pattern Position File", 0, 0, 8},
    {Test::Holds, "#AsciiFiler i3 \n0 #SCPattern", 0, 0, 6},
    {Test::Holds, "# Quor PSF Data", 0, 0, 11},
    {Test::Holds, "K0100", 0, 0, 25},
    {Test::Holds, " Quor Tessaray Report ", 0, 0, 5},
    {Test::BeginsNoCase, "aBCR-1.0", 0, 0, 17},
    {Test::BeginsNoCase, "bBCR-1.0", 0, 0, 17},
    {Test::Holds, "# Tessaray Settings File", 0, 0, 9},
    {Test::Bytes, "II*\0", 0, 4, 28},
    {Test::Begins, "Quor XYZ Data File - Format 1", 0, 0, 20},
    {Test::Holds, "DADODIR", 0, 0, 4},
};

// h and text are the same cleared buffer, seen as bytes and as a string; n is the length of the
// real data in it. The magic test can thus read four bytes even when the header is shorter.
bool holds(const Rule& r, const unsigned char* h, size_t n, const char* text) {
  switch (r.test) {
    case Test::Magic: {
      const uint32_t word = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | uint32_t(h[3]);
      return word == r.magic;
    }
    // strstr ends at the first zero byte, so text that follows binary data with a zero in it is
    // not found.
    case Test::Holds: return std::strstr(text, r.text) != nullptr;
    case Test::Begins: return std::strncmp(text, r.text, std::strlen(r.text)) == 0;
    case Test::BeginsNoCase: return ::strncasecmp(text, r.text, std::strlen(r.text)) == 0;
    // The length test matters for "II*\0": a file of only the three bytes "II*" is padded with
    // zeros and would otherwise match.
    case Test::Bytes: return n >= r.bytes && std::memcmp(h, r.text, r.bytes) == 0;
  }
  return false;
}

}  // namespace

// A code outside the table, the -1 of typeForName included, gives the kUnknown row, so the
// reference is always valid.
const Row& row(int code) { return kRows[code >= 0 && code < kCount ? code : kUnknown]; }

int typeForName(const char* text) {
  if (!text) return -1;
  // The first equal name answers. The -1 below differs from the result for the text "Unknown",
  // which has a row of its own.
  for (int c = 0; c < kCount; ++c)
    if (strxcmp(text, kRows[c].name) == 0) return c;
  return -1;
}

bool hasExtension(const char* name, int code) {
  // The last dot counts, so "a.b.dat" has the extension ".dat". The comparison is exact: ".DAT"
  // does not match, and the ".*" of some rows is plain text here, not a wildcard.
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  return dot && std::strcmp(dot, row(code).ext) == 0;
}

bool unicodeAllowed(int code) {
  switch (code) {
    // Data, Fiducials, Settings, ASCII, CVG, SDF, ZEMAX, XYZ and Fiducials CSV, by their positions
    // in kRows.
    case 2: case 7: case 9: case 15: case 16: case 17: case 18: case 20: case 37: return true;
    default: return false;
  }
}

int typeForHeader(const unsigned char* header, size_t n) {
  // The buffer is cleared first, so a short header reads zeros past its end and always ends in one.
  unsigned char h[kHeaderBytes + 1] = {};
  std::memcpy(h, header, n < kHeaderBytes ? n : kHeaderBytes);
  const char* text = reinterpret_cast<const char*>(h);
  for (const Rule& r : kRules)
    if (holds(r, h, n, text)) return r.type;
  return kUnknown;
}

int typeForFd(int fd) {
  // Read as text: CR LF arrives as LF, and 0x1A ends the data. Twice the bytes are read raw so
  // that 50 remain after the line ends were folded.
  unsigned char raw[2 * kHeaderBytes];
  ssize_t got = 0;
  // read may return less than asked for, so it is repeated until the buffer is full, the data ends
  // or an error comes. After an error the bytes already read are still judged.
  while (got < ssize_t(sizeof raw)) {
    // Reading starts at the descriptor's current position and leaves it moved, so a caller that
    // goes on to read the file has to seek back.
    const ssize_t r = ::read(fd, raw + got, sizeof raw - size_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += r;
  }
  unsigned char h[kHeaderBytes];
  size_t n = 0;
  for (ssize_t i = 0; i < got && n < kHeaderBytes; ++i) {
    if (raw[i] == 0x1A) break;
    // Only the CR of a CR LF pair is dropped; a lone CR stays. This lets rules with a line end in
    // their text, such as the one for "#MasksGroup", match files with either kind.
    if (raw[i] == '\r' && i + 1 < got && raw[i + 1] == '\n') continue;
    h[n++] = raw[i];
  }
  return n == 0 ? kUnknown : typeForHeader(h, n);
}

int typeForPath(const char* path) {
  // Only a data file is looked into: a directory, a FIFO that would wait for a writer, a device
  // or a file larger than any map cannot be opened as one (the log says why).
  FILE* f = path ? u_fopen_reading(path, kDataFileLimit) : nullptr;
  if (!f) return -1;
  // typeForFd reads beneath the stream's buffer, so nothing should be read through f before this
  // call.
  const int type = typeForFd(fileno(f));
  std::fclose(f);
  return type;
}

}  // namespace ftype
