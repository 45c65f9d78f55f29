// Questions on the console for interactive debugging, and listing a text file into the log.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Each question prints its prompt (when not null) with the current value as its argument, reads
// a line of at most 511 characters and answers true when it stored a new value; an empty line,
// the end of input or an answer that does not parse keeps the value and answers false.
bool u_prompt_double(const char* prompt, double* value);
bool u_prompt_float(const char* prompt, float* value);
bool u_prompt_int(const char* prompt, int32_t* value);
bool u_prompt_short(const char* prompt, int16_t* value);
// The prompt gets "y" or "n"; an answer beginning with 0 or n stores 0, with 1 or y stores 1.
bool u_prompt_yes_no(const char* prompt, uint8_t* flag);
// The prompt gets the current text; the answer without its line end replaces it, cut to
// size - 1 characters.
bool u_prompt_text(const char* prompt, char* text, size_t size);

// Where the questions read and write: standard input and output unless set (null restores them).
void u_prompt_streams(FILE* in, FILE* out);

// Prints each line of a text file through tb_printf as "%s%s\n" (prefix, the line without its
// line end); a line longer than 511 characters ends the listing after its first 511. A file that
// cannot be opened prints "Cannot read file %s\n".
void u_print_file(const char* path, const char* prefix);
