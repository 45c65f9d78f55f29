// Field-by-field parsing of configuration lines: the next token as an integer, a real or a
// string, checked against limits, with a two-line message saying what was wrong and what was
// expected. The three share one tokenizer position per thread: the first call for a line passes
// the text (which is cut up in place), later calls pass null. Delimiters null means " \t".
#pragma once
#include <climits>

// minimum INT_MIN / maximum INT_MAX mean no limit. *value is INT_MAX until a value is accepted.
// message: null or room for 160 characters; name: null, empty or at most 100 characters.
bool u_parse_int_token(char* text, const char* delimiters, const char* name, int minimum,
                       int maximum, char* message, int* value);
// minimum -DBL_MAX / maximum DBL_MAX mean no limit; *value is DBL_MAX until accepted.
bool u_parse_real_token(char* text, const char* delimiters, const char* name, double minimum,
                        double maximum, char* message, double* value);
// out receives at most max_length characters and a zero; max_length below 2 is refused.
// message: null or room for 60 characters plus the name.
bool u_parse_string_token(char* text, const char* delimiters, const char* name, int max_length,
                          char* message, char* out);
