// Splitting paths into directory and file name, for narrow text and for wide (UTF-16) text.
// A path's separator is its last "/" when it has one, else its last backslash, so paths written
// on other systems split the same way. Drive letters are ordinary characters here.
#pragma once

// The part before the separator; with no separator, the current directory. Empty for a null
// path or when the answer would exceed 260 characters. Per-thread buffer, overwritten by the
// next call on the same thread.
const char* getdirname(const char* path);

// The same for wide text. A path that begins with the wide-text marker gives an answer that
// begins with it too (the current directory included); an unmarked path an unmarked answer.
const char16_t* getdirnameW(const char16_t* path);

// The part after the separator (the whole path when there is none), without the suffix when the
// name ends with it exactly (case-sensitive). Per-thread result released by the next call on the
// same thread; null for a null path or when memory is exhausted.
char* getbasename(const char* path, const char* suffix);

// The same for wide text. The answer always begins with a wide-text marker: a name that already
// begins with one is copied as it is, any other gets kWideMark in front. A marked suffix is
// compared without its marker.
char16_t* getbasenameW(const char16_t* path, const char16_t* suffix);
