// The part's tilts and distance from the two DMI readings of an acquisition, and the gauge's
// fields of a data-file header.
#pragma once
#include <cstdint>

struct dfAttr;
struct ftpInfo;
struct sysInfo;

// From the readings against the zero gage of the magnification in use: the deltas, the tilts
// alpha = atan(slope cos rot) and beta = atan(slope sin rot) with slope = (dL - dR) / separation,
// and the distance mean(dL, dR) + the system offset. A zero-gage run, setup 5 or a magnification
// without a valid zero gage gives all of them 0. Answers the slope.
double ftp_compute_dmi_results(ftpInfo* f, int32_t setupType);

// The header's gauge fields: the DMI centre of the magnification, the tilts and distance, the
// camera split (in the pixels of the header's camera, whose width is set first) with its
// per-magnification values and gap, and the two materials' names.
void ftp_fill_header_gauge_fields(dfAttr* h, const ftpInfo* f, const sysInfo* si);
