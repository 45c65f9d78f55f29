// Small text operations on file names typed or composed by users.
#pragma once

constexpr int kFileNameTextMax = 260;

// Every character of text that is not in allowed becomes replacement, in place. A missing text or
// set is a programming error and ends the program.
void replaceInvalidChars(char* text, const char* allowed, char replacement);

// The file-name part of a path, narrow or marked wide (the answer is then marked wide too), in a
// buffer overwritten by the next call; empty for no path. At most 259 characters are kept.
const char* fileNameOfPath(const char* path);
// The shortest useful form of a path (the name alone in the current directory, else a relative
// path when shorter), narrow; a marked wide path is converted first. Empty for no path.
const char* relativePathOfFile(const char* path);
