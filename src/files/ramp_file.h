// Ramp data files: one phase-shift ramp, a 328-byte header then the ramp's 16-bit points.
// The header is big-endian up to byte 167 and in the host's (little-endian) order from byte 168
// on, as the instruments' tools have always written it; the points are big-endian.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int32_t kRampMagic = 0x52414D51;  // "RAMQ"
constexpr int kRampHeaderBytes = 328;
constexpr int kRampSwappedWords = 42;       // the big-endian part: bytes 0-167
constexpr int32_t kRampMaxPoints = 1 << 24; // larger counts are refused as corrupt

struct rr_ramp_hdr_t {
  int32_t magicNumber;
  int32_t rampType;
  int32_t pztID;
  int32_t rampID;
  int32_t nPoints;
  int32_t rampUp;
  int32_t rampStart;
  int32_t rampLinear;
  int32_t rampEnd;
  float sampleClkFreq;
  float cameraRate;
  int32_t updateRate;
  int32_t grabSkip;
  float rampSlope;
  int32_t trigStartAddr;
  int32_t trigEndAddr;
  int32_t rampGainDflt;
  float rampTriple[3];
  float scanLen;
  int32_t polar;  // a character code
  int32_t offset;
  int32_t nBuckets;
  float rampLin;
  float rampTrim;
  float cameraPClock;
  int32_t cameraHPeriod;
  int32_t cameraVPeriod;
  int32_t cameraInterlace;
  int32_t rampMux;
  int32_t instrBdType;
  int32_t compGain;
  int32_t compFilter;
  int32_t leakage;
  int32_t adcMin;
  int32_t adcMax;
  int32_t adcFirst;
  int32_t adcMid;
  int32_t adcLast;
  float scanCal;
  int32_t reserved164;
  float fringesPerFrame;
  float objMag;
  int32_t wavelenSelect;
  int32_t reserved180[4];  // [1] is the ramp direction flag (0 reverses the expected velocity)
  uint8_t spare[132];
};
static_assert(sizeof(rr_ramp_hdr_t) == kRampHeaderBytes);

// Reads the header, and the points into *points (dm_alloc; the caller frees) when points is not
// null. A buffer *points already holds is released first. 0 or an error number.
[[nodiscard]] int rr_read_ramp_file(const char* path, rr_ramp_hdr_t* hdr, uint16_t** points);
// Converts the header between file and host order (its big-endian part).
int rr_swap_ramp_hdr(rr_ramp_hdr_t* hdr);
// The header, and the points when given, as readable text.
void rr_dump_ramp_hdr(FILE* f, const rr_ramp_hdr_t* hdr, const uint16_t* points, int one_per_line);
// Writes a ramp file; the old file stays unless everything was written. 0 or an error number.
[[nodiscard]] int rr_write_ramp_file(const char* path, const rr_ramp_hdr_t* hdr, const uint16_t* points);
