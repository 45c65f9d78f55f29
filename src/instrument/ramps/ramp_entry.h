// One entry of the system record's ramp table: a ramp data file's header and points with what the
// instrument layer derives from them and where the instrument holds the ramp.
#pragma once
#include <cstdint>

#include "files/ramp_file.h"

// A ramp's name: a configuration line's file name (80 characters) behind "+" for a derived ramp.
constexpr int kRampNameBytes = 82;
constexpr uint8_t kRampNoSlot = 255;
constexpr int kRampTableMax = 254;  // ramp IDs live in a byte whose 255 means "free"

struct rampInfo {
  char fileName[kRampNameBytes];
  rr_ramp_hdr_t hdr;
  uint16_t* points;  // owned (dm_alloc), hdr.nPoints values; null for an external profile
  uint8_t slot;      // instrument slot holding the ramp, kRampNoSlot when none
  union {            // when the ramp was last started, whole seconds; 0 = never
    int64_t lastUsed;
    int64_t lastUse;
  };
  int32_t durationMs;
  int32_t direction;   // 1 or 2
  double scanLength;   // um (PMI: nBuckets / 100, an ordering key only)
  double crossingDist; // um from the first frame to the offset crossing
  int32_t gain;        // last gain written to the instrument
  double crossingTime; // s from the first frame to the offset crossing
  int32_t hide;
  int32_t loadGain;    // the gain written with the ramp data on boards that take one
};

// The header's unnamed words: the frame step at byte 164 and the crossing sense at byte 184
// (nonzero: the ramp rises through its offset).
inline int32_t rr_crossing_sense(const rr_ramp_hdr_t& h) { return h.reserved180[1]; }

// Ramp type families.
inline bool rr_is_pmi_type(int32_t t) { return t >= 1 && t <= 15; }
inline bool rr_is_scan_type(int32_t t) { return t == 0 || t == 17; }
