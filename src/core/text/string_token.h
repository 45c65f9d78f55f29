// Token helpers of the script language. Delimiters are a set of characters; tokens are the
// runs between them, as strtok splits. Texts of any length are handled in place.
#pragma once
#include <cstdint>

// A new zeroed text from dm_calloc holding text with the first occurrence of pattern replaced;
// the caller releases it with dm_free. Null when an argument is null, the pattern does not
// occur, or memory is exhausted.
char* strreplace1(const char* text, const char* pattern, const char* replacement);

// On entry *n is a token number from 0; on success it becomes that token's byte offset and the
// answer is 0. Answer 1 with *n = 0 when text or delimiters are null, when the delimiter text as
// a whole does not occur in the text, or when there are fewer tokens.
int strtok_offset(const char* text, const char* delimiters, int32_t* n);

// Answer 0 with the number of tokens; 1 (count untouched) when text or delimiters are null or
// the delimiter text as a whole does not occur in the text.
int strtok_count(const char* text, const char* delimiters, int32_t* count);
