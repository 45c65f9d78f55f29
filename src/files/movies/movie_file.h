// The dynamic movie file: the settings of a stroboscopic sweep and the data file of each step,
// as text.
#pragma once
#include <cstdint>

#include "files/movies/dyn_movie.h"

constexpr uint32_t kMovieMaxEntries = 1u << 20;  // larger counts in a file are refused

[[nodiscard]] int dyn_write_movie_file(const dynMovie* movie, const char* path);
[[nodiscard]] int dyn_read_movie_file(dynMovie* movie, const char* path);
// 0 empty, 2 comment, a table word's code, else 1.
int dyn_movie_keyword_code(const char* text);
