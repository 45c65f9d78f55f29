// Copying values between maps of the same kind, whole or window to window.
// Where two records must have equal windows, unequal ones give ERR_WINDOWS_MISMATCHED. A window
// argument may be null for the record's own window. A record without storage is ERR_BAD_PARAM.
#pragma once
#include <cstdint>

#include "core/records.h"

int mt_copy(const datamat* src, datamat* dst);
// Only the valid values of src are written; the other points of dst keep theirs.
int mt_copy_valid(const datamat* src, datamat* dst);
int mt_copy_short(const shortmat* src, shortmat* dst);
int mt_copy_double(const doublemat* src, doublemat* dst);
// Any record of 32-bit elements, copied bit for bit.
int mt_copy_ac(const floatmat* src, floatmat* dst);

// The part of src under dst's window goes into dst (dst's window inside src's).
int mt_extract(const datamat* src, datamat* dst);
int mt_extract_double(const doublemat* src, doublemat* dst);
// src goes into dst at src's window (src's window inside dst's); the rest of dst is unchanged.
int mt_insert(const datamat* src, datamat* dst);
int mt_insert_valid(const datamat* src, datamat* dst);

// The src window of src to the dst window of dst. Each window must lie inside its record's and
// both must have the same size, else ERR_IMPROPER_WINDOW. The two may be one record with
// overlapping windows: the result is then that of copying from an untouched source.
int mt_copy_window(const datamat* src, const windowInfo* src_w, datamat* dst, const windowInfo* dst_w);
int mt_copy_window2(const datamat* src, const windowInfo* src_w, datamat* dst, const windowInfo* dst_w);
int mt_copy_window_valid(const datamat* src, const windowInfo* src_w, datamat* dst,
                         const windowInfo* dst_w);

// Every dst point becomes the no-data value, then the overlap of the two windows (if any) is
// copied from src.
void mt_copy_overlap(const datamat* src, datamat* dst);

// As mt_copy_window for region maps, except that source values equal to skip are not written.
int mt_copy_short_window(const shortmat* src, const windowInfo* src_w, int16_t skip, shortmat* dst,
                         const windowInfo* dst_w);
