// What a service user sees of a ramp table entry: its information text (timing, slope, the range
// and checksum of its points), and its points as an editable text file that can be read back into
// the entry.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "instrument/ramps/ramp_entry.h"

constexpr int kRampTextLineMax = 80;  // characters of a line of a ramp-data file
// The header word the diagnostics set once they changed a ramp (scan-length labels mark it "M").
inline int32_t& rr_ramp_modified_word(rr_ramp_hdr_t& h) { return h.reserved180[0]; }

// The CRC (reflected 0xEDB88320, initial 0, no final inversion) of the entry's points as stored.
uint32_t rr_ramp_points_crc(const rampInfo& e);
// The information text: nominal scan length, duration, camera rate, slope, fringes per frame,
// buckets, points, sample clock, trigger addresses, offset, maximum, minimum and CRC.
std::string rr_ramp_info_text(const rampInfo& e);

// Writes the header dump and one point per line. 0 or an error number.
int rr_write_ramp_text(FILE* f, const rampInfo& e);
// Reads a ramp-data file's points into out (n values). Lines are numbered from 1; blank lines and
// lines whose first token begins with "#" are skipped; a line's first token is one value 0..65535.
// Answers 0, or 1 with *why the first fault's text (the line too long, a syntax error, a value out
// of range, a count other than n); out is then partly written and the caller keeps its own points.
int rr_read_ramp_text(FILE* f, int32_t n, uint16_t* out, std::string* why);
