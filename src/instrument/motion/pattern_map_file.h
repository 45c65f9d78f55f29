// The two small grid files of a pattern: the position file (which positions a run includes, "I"
// or "X") and the position status file (the status letter of every position after a run), their
// writers and readers, and the integer range mapping the map windows convert between pixels and
// grid rows and columns with.
//
// A grid is columns x rows cells (each 1 to 999) stored row after row. The readers take the
// caller's grid size as the expected one (0 or less: none) and answer the file's size and cells;
// faults of the content answer ERR_CANT_READ_FILE with the message that names the line.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t kScMapMaxDim = 999;

int sc_write_position_map_file(const std::string& path, int32_t cols, int32_t rows, const char* cells);
int sc_write_status_map_file(const std::string& path, int32_t cols, int32_t rows, const char* cells, bool restrict);

// The readers of a file's text and of a file.
int sc_read_position_map_text(const std::string& text, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg);
int sc_read_status_map_text(const std::string& text, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg);
int sc_read_position_map_file(const std::string& path, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg);
int sc_read_status_map_file(const std::string& path, int32_t* cols, int32_t* rows, std::string* cells, std::string* msg);

// Maps value from [inLow, inHigh] to [outLow, outHigh]: mode 0 scaled, 1 cell by cell (the
// centre of the output cell when the output is finer), 2 scaled and rounded.
int discrete_map(int32_t value, int32_t inLow, int32_t inHigh, int32_t outLow, int32_t outHigh, int mode, int32_t* out);
