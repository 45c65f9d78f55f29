// Field-by-field dumps of the library's records for developers and service engineers: one line
// per field, "name = value" with the names padded so that the equal signs line up; nested records
// between bracket lines; a null record prints "NULL\n". Every line reaches the stream at once.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/records.h"
#include "core/result_records.h"

void dm_dump_window(FILE* stream, const windowInfo* w);
// 16- and 32-bit matrices: size, window, buffer address (low 32 bits) and the CRC of the window's
// values when there are any and the record holds them.
void dm_dump_mat16(FILE* stream, const shortmat* m);
void dm_dump_mat16(FILE* stream, const acmat* m);
void dm_dump_mat32(FILE* stream, const datamat* m);
void dm_dump_mat32(FILE* stream, const floatmat* m);
void dm_dump_mask(FILE* stream, const mask* m);
void dm_dump_fbmat(FILE* stream, const fbmat* f);
void dm_dump_connect_parms(FILE* stream, const connectParms* p);
void dm_dump_surf_info(FILE* stream, const surfInfo* s);
void dm_dump_all_surf_info(FILE* stream, const allSurfInfo* s);
void dm_dump_curv_info(FILE* stream, const curvInfo* c);
void dm_dump_peakval_info(FILE* stream, const peakvalInfo* p);
void dm_dump_zerngen_info(FILE* stream, const zerngenInfo* z);
// One line per point: x and y as "%20.4f" five blanks apart; a value at or above the largest
// float prints as 20 asterisks.
void dm_dump_flt_pnt2_ary(FILE* stream, const flt_pnt2_ary* a);
// One line per region; answers n.
int32_t dm_dump_regions(FILE* stream, const regionInfo* regions, int32_t n);
// A table of four columns of 30 doubles (column after column) followed by its unity value.
void dm_dump_table30(FILE* stream, const double* table);
void dm_dump_fid_fit(FILE* stream, const fidFitInfo* f);
