// Library error numbers and the diagnostic printers that stand behind tb_printf.
#pragma once
#include <cstdio>

enum : int {
  NO_ERROR = 0,
#define TS_ERR(num, name) name = num,
#include "core/error_table.inc"
#undef TS_ERR
  ERR_COUNT = 463  // entries in the name table, 0 included
};

// Printers that can be installed in tb_printf; each writes and flushes at once.
int tb_printf_stderr(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int tb_printf_stdout(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int u_fprintf_flush(FILE* stream, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The stream behind tb_printf when it is one of the two standard printers, else null.
FILE* tb_printf_stream();

// "NO_ERROR", the table's name, or "invalid error number %d". The text lives in a per-thread
// buffer that the next call overwrites.
const char* tb_err_name(int err);
const char* tb_err_string(int err);

void tb_print_err(int err);
void tb_fatal_err(int err);

// Text of an operating-system error code, cut at its first line end; out holds 512 bytes.
void u_sys_err_text(unsigned code, char* out);
// The system's own text of the code (as above): false, and out untouched, when it has none.
bool u_sys_err_lookup(unsigned code, char* out);
void u_print_sys_err(unsigned code);
