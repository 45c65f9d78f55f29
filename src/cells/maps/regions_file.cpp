/*
 * Cuts a region-id map down to the window mt_find_data_window reports, writes it as a data file,
 * and separately splits the file name off a path.
 */
#include "cells/maps/regions_file.h"

#include <cstring>

#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"

int rg_write_regions_file(const char* path, const dfAttr* attr, const datamat* ids) {
  windowInfo w{};
  if (int err = mt_find_data_window(ids, nullptr, &w)) return err;
  datamat part;
  dm_init_data(&part);
  part.window = w;
  int err = dm_alloc_data(&part);
  if (!err) err = mt_extract(ids, &part);
  if (!err) {
    dfAttr copy{};
    if (attr) copy = *attr;
    err = df_write_data_file(path, nullptr, &copy, nullptr, &part);
  }
  // The exit shared by success and failure, since part holds its own matrix.
  dm_free_data(&part);
  return err;
}

const char* rg_file_name_part(const char* path) {
  const char* file = path;
  if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
  // Searches only what follows the last '/', so the later separator wins: a/b\c gives c.
  if (const char* back = std::strrchr(file, '\\')) file = back + 1;
  return file;
}
