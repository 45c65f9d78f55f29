// The XYZ export of maps and profiles: columns of X, Y and Z with their unit texts, for other
// programs. The caller works out the offsets, scale factors and unit texts.
#pragma once
#include <cstdio>

#include "core/records.h"

// X = (column - x0) * xs, Y = (row - y0) * ys, Z = (value - z0) * zs for every point with data;
// rows and columns count from 0 within the map's window. Unit texts may be null.
[[nodiscard]] int df_export_map_xyz(const datamat* dm, double x0, double y0, double z0, double xs, double ys,
                      double zs, const char* x_unit, const char* y_unit, const char* z_unit,
                      const char* path);
// The same name, as the rest of the program calls it.
int df_export_datamat_xyz(const datamat* dm, double x0, double y0, double z0, double xs,
                          double ys, double zs, const char* x_unit, const char* y_unit,
                          const char* z_unit, const char* path);
// The same for a profile, with each point's stored pixel coordinates and value.
[[nodiscard]] int df_export_slice_xyz(const slice* s, double x0, double y0, double z0, double xs, double ys,
                        double zs, const char* x_unit, const char* y_unit, const char* z_unit,
                        const char* path);

void df_export_titles(const char* x_unit, const char* y_unit, const char* z_unit, FILE* f);
void df_export_point(double x, double y, double z, FILE* f);
