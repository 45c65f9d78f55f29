/*
 * Reads, writes and prints ramp files, which hold a fixed header followed by nPoints 16-bit
 * points. Points and the first kRampSwappedWords header words are big-endian in the file and in
 * host order in memory; the rest of the header is stored as it lies in memory. Reader and writer
 * share one swap routine and the same limit on the point count, while the dump takes header fields
 * by byte offset from a table.
 */
#include "files/ramp_file.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/fs/whole_file.h"
#include "core/text/byte_order.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/fs/replacing_file.h"

static_assert(std::endian::native == std::endian::little,
              "the ramp header's upper part is stored in the host order of a little-endian host");
// The header is read and written as one block, so its layout is the file format. These checks stop
// the build if a changed member shifts the fields behind it, which would also put the dump's
// offsets out of step.
static_assert(offsetof(rr_ramp_hdr_t, rampTriple) == 68);
static_assert(offsetof(rr_ramp_hdr_t, scanCal) == 160);
static_assert(offsetof(rr_ramp_hdr_t, fringesPerFrame) == 168);
static_assert(offsetof(rr_ramp_hdr_t, wavelenSelect) == 176);
static_assert(offsetof(rr_ramp_hdr_t, spare) == 196);

namespace ramp_file_local {

enum Kind { kInt, kFloat, kChar };
// offset counts bytes from the start of the header. Each field is four bytes wide, the kChar one
// too.
struct Field {
  const char* name;
  int offset;
  Kind kind;
};

// The named fields in file order, as the dump shows them.
const Field kFields[] = {
    {"magicNumber", 0, kInt},       {"rampType", 4, kInt},         {"pztID", 8, kInt},
    {"rampID", 12, kInt},           {"nPoints", 16, kInt},         {"rampUp", 20, kInt},
    {"rampStart", 24, kInt},        {"rampLinear", 28, kInt},      {"rampEnd", 32, kInt},
    {"sampleClkFreq", 36, kFloat},  {"cameraRate", 40, kFloat},    {"updateRate", 44, kInt},
    {"grabSkip", 48, kInt},         {"rampSlope", 52, kFloat},     {"trigStartAddr", 56, kInt},
    {"trigEndAddr", 60, kInt},      {"rampGainDflt", 64, kInt},    {"rampTriple[0]", 68, kFloat},
    {"rampTriple[1]", 72, kFloat},  {"rampTriple[2]", 76, kFloat}, {"scanLen", 80, kFloat},
    {"polar", 84, kChar},           {"offset", 88, kInt},          {"nBuckets", 92, kInt},
    {"rampLin", 96, kFloat},        {"rampTrim", 100, kFloat},     {"cameraPClock", 104, kFloat},
    {"cameraHPeriod", 108, kInt},   {"cameraVPeriod", 112, kInt},  {"cameraInterlace", 116, kInt},
    {"rampMux", 120, kInt},         {"instrBdType", 124, kInt},    {"compGain", 128, kInt},
    {"compFilter", 132, kInt},      {"leakage", 136, kInt},        {"adcMin", 140, kInt},
    {"adcMax", 144, kInt},          {"adcFirst", 148, kInt},       {"adcMid", 152, kInt},
    {"adcLast", 156, kInt},         {"scanCal", 160, kFloat},      {"fringesPerFrame", 168, kFloat},
    {"objMag", 172, kFloat},        {"wavelenSelect", 176, kInt},
};

// unique_ptr calls this only for a non-null pointer, so a failed open doesn't reach fclose.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace ramp_file_local

// Works in place and serves both directions, since reversing the bytes twice restores them. Call
// it once per direction.
int rr_swap_ramp_hdr(rr_ramp_hdr_t* hdr) {
  auto* words = reinterpret_cast<uint32_t*>(hdr);
  u_be32_copy(words, words, kRampSwappedWords);
  return 0;
}

// *points must be null or come from dm_alloc, because it is freed before the file is opened. After
// any failure it is null; after success the caller frees it with dm_free. With points null, only
// the header is read.
int rr_read_ramp_file(const char* path, rr_ramp_hdr_t* hdr, uint16_t** points) {
  if (!hdr) return ERR_INVALID_PARAM;
  std::memset(hdr, 0, sizeof *hdr);
  if (points && *points) {
    dm_free(*points);
    *points = nullptr;
  }
  std::unique_ptr<FILE, ramp_file_local::FileCloser> f(path ? u_fopen_reading(path, kDataFileLimit) : nullptr);
  if (!f) return ERR_CANT_OPEN_FILE;
  uint8_t magic[4];
  if (std::fread(magic, 1, 4, f.get()) != 4) return ERR_PREMATURE_EOF;
  // Tested before the full header is read, so a short file of another kind is reported as no ramp
  // file and not as cut off.
  if (u_load_be32(magic) != uint32_t(kRampMagic)) return ERR_NOT_A_RAMP_FILE;
  std::rewind(f.get());
  if (std::fread(hdr, 1, sizeof *hdr, f.get()) != sizeof *hdr) return ERR_PREMATURE_EOF;
  rr_swap_ramp_hdr(hdr);
  if (hdr->nPoints <= 0 || !points) return 0;
  // The count comes from the file: it may not ask for more points than the file holds.
  long here = std::ftell(f.get());
  std::fseek(f.get(), 0, SEEK_END);
  long end = std::ftell(f.get());
  std::fseek(f.get(), here, SEEK_SET);
  // 1000 points need at least 2000 bytes after the header; extra bytes at the end are accepted.
  // Testing before the allocation keeps a damaged count from requesting a huge buffer.
  if (hdr->nPoints > kRampMaxPoints || end - here < long(hdr->nPoints) * 2)
    return ERR_CORRUPT_RAMP_FILE;
  auto* buf = static_cast<uint16_t*>(dm_alloc(size_t(hdr->nPoints) * 2));
  if (!buf) return ERR_NO_MEM;
  if (std::fread(buf, 2, size_t(hdr->nPoints), f.get()) != size_t(hdr->nPoints)) {
    dm_free(buf);
    return ERR_CORRUPT_RAMP_FILE;
  }
  u_be16_copy(buf, buf, size_t(hdr->nPoints));
  *points = buf;
  return 0;
}

// Expects the header in host order, and points, if given, to hold at least nPoints entries.
void rr_dump_ramp_hdr(FILE* f, const rr_ramp_hdr_t* hdr, const uint16_t* points,
                      int one_per_line) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(hdr);
  for (const ramp_file_local::Field& fd : ramp_file_local::kFields) {
    int32_t i;
    float v;
    // Both readings of the same four bytes are taken, and the kind chooses which to print. memcpy
    // avoids reading a float through an integer pointer.
    std::memcpy(&i, bytes + fd.offset, 4);
    std::memcpy(&v, bytes + fd.offset, 4);
    // Printed positions count from 1 and include the last byte: offset 4 appears as 5-8.
    int first = fd.offset + 1, last = fd.offset + 4;
    if (fd.kind == ramp_file_local::kInt) std::fprintf(f, "# %3d-%3d  %-18s = %d\n", first, last, fd.name, i);
    else if (fd.kind == ramp_file_local::kFloat) std::fprintf(f, "# %3d-%3d  %-18s = %g\n", first, last, fd.name, v);
    // A character code that is no printable character (0 in headers that never set it) is shown
    // as its number: a NUL or a control byte would break the text file for editors and readers.
    else if (i > 32 && i < 127) std::fprintf(f, "# %3d-%3d  %-18s = %c\n", first, last, fd.name, char(i));
    else std::fprintf(f, "# %3d-%3d  %-18s = %d\n", first, last, fd.name, i);
  }
  std::fprintf(f, "# %3d-%3d  %-18s\n", 197, 328, "spare");
  std::fprintf(f, "# sizeof rr_ramp_hdr_t = %d\n", int(sizeof *hdr));
  if (!points) return;
  for (int32_t k = 0; k < hdr->nPoints; ++k) {
    if (one_per_line) {
      std::fprintf(f, "%u\n", points[k]);
    } else {
      std::fprintf(f, "%u  ", points[k]);
      if (k % 10 == 0) std::fprintf(f, "\n");
    }
  }
  if (!one_per_line && hdr->nPoints > 0) std::fprintf(f, "\n");
}

int rr_write_ramp_file(const char* path, const rr_ramp_hdr_t* hdr, const uint16_t* points) {
  if (!points || !hdr || hdr->nPoints < 0 || hdr->nPoints > kRampMaxPoints)
    return ERR_INVALID_PARAM;
  // The swap runs on a copy, so the caller's header stays in host order. The count below is taken
  // from hdr because the one in out is already swapped.
  rr_ramp_hdr_t out = *hdr;
  out.magicNumber = kRampMagic;
  rr_swap_ramp_hdr(&out);
  size_t n = size_t(hdr->nPoints);
  // With no points, two bytes are still requested, so a null result can only mean lack of memory.
  auto* be = static_cast<uint16_t*>(dm_alloc(n ? n * 2 : 2));
  if (!be) return ERR_NO_MEM;
  u_be16_copy(be, points, n);
  ReplacingFile file;
  int err = file.open(path);
  if (!err) {
    bool ok = std::fwrite(&out, sizeof out, 1, file.file()) == 1 &&
              std::fwrite(be, 2, n, file.file()) == n;
    // commit is reached only when header and points were written in full.
    err = ok ? file.commit(true) : ERR_CANT_WRITE_FILE;
  }
  dm_free(be);
  return err;
}
