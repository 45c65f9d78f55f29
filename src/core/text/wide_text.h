// Wide (UTF-16) text carried through the narrow interfaces: conversion to and from the 8-bit
// code page (Windows-1252), small edits of wide texts, and the formatter that builds a marked wide
// message from a narrow printf format whose text arguments may be narrow or marked wide.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr size_t kWideFormatUnits = 2048;  // a format or a formatted message, in 16-bit units
constexpr size_t kWideArgUnits = 512;      // one converted text argument or formatted piece

size_t u_wcslen(const char16_t* text);

// UTF-16 to the 8-bit code page; characters it lacks become "?". Answers the bytes written
// including the terminating zero, or 0 (out emptied when size > 0) when the text does not fit.
int u_wide_to_ansi(const char16_t* wide, char* out, int size);
// The 8-bit code page to UTF-16; answers the units written including the terminating zero, or 0
// when the text does not fit size units.
int u_ansi_to_wide(const char* text, char16_t* out, int size);

// The UTF-8 bytes of one code point (up to U+10FFFF; a surrogate is encoded like any other
// 16-bit value) into out, which has room for 4; answers how many were written.
int u_utf8_encode(uint32_t cp, char* out);
// The character of one code-page 1252 byte.
char16_t u_cp1252_to_unicode(unsigned char c);

// UTF-16 to UTF-8, the encoding of file names here (an unpaired surrogate becomes U+FFFD).
// Answers the bytes written including the terminating zero, or 0 when the text does not fit.
int u_wide_to_utf8(const char16_t* wide, char* out, int size);

// Moves the text (with its terminating zero) up by one unit and puts c first; the buffer must
// have room for one more unit. Answers 0.
int u_wcs_insert_char(char16_t* text, char16_t c);
// Removes the first unit (nothing for an empty text).
void u_wcs_remove_first(char16_t* text);

// One argument of the wide printer: a wide text (unmarked, null = empty), an int or a double.
struct u_fmt_arg {
  enum Kind { Text, Int, Double } kind;
  const char16_t* text;
  int32_t i;
  double d;
};

// Wide printf of a format holding one conversion ("%%" gives "%"). The conversion takes the
// argument as its class says (s, S text; c, C, d, i, o, u, x, X int; e, E, f, g, G double);
// flags, width and precision apply as in printf, with widths counted in 16-bit units. The output
// is cut to size - 1 units and terminated; answers its length.
int u_swprintf1(char16_t* out, size_t size, const char16_t* format, u_fmt_arg arg);

// Counts the conversions of a narrow format (a "%" followed by neither a blank nor another "%";
// "%%" is skipped as a pair) and tells whether a text argument among them is marked wide
// (u_text_is_wide). The arguments are only looked at, never consumed from ap.
void u_fmt_has_wide_arg(va_list ap, const char* format, int* count, int* flag);

// Formats count arguments with the narrow format into out as marked wide text (the result always
// begins with 0xFFFE or 0xFEFF). Text arguments may be narrow (converted from the code page) or
// marked wide; a piece whose conversion belongs to no class ("%ld", "%p") is left out without
// taking an argument. out holds size units (callers give kWideFormatUnits); answers the length.
int u_wide_sprintf(va_list ap, int count, const char* format, char16_t* out, size_t size);
