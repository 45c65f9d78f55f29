// The program's entry: the argument vector, the option pass, the working directory and the log.
// Until the log is open every diagnostic line is collected in memory and shown in one box.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kPathBytes = 260;

// The log file's path; empty when the log goes to the terminal. Once the log is open its
// directory part is dropped when that directory is the working directory.
extern char logFilePath[kPathBytes];
// The temporary directory ($TMPDIR, else /tmp), read first by init.
extern char startupTempDir[kPathBytes];

// Appends an owned copy of the first length characters to the vector, growing it by exactly one
// slot when full. 0, or 1 when memory ran out (the vector is then released and emptied).
int addArg(const char* text, size_t length, int32_t* count, char*** vector, int32_t* capacity);
// The executable's path, then the words of the line (blanks and tabs separate; no quoting).
// 0, or nonzero on failure (an empty vector).
int splitCommandLine(const char* line, int32_t* count, char*** vector);
void freeArgs(int32_t* count, char*** vector);

// True when a scratch file can be created in the directory.
bool isDirWritable(const char* directory);
// Chooses the working directory and makes it current: the registry value "WorkingDirectory",
// else the current directory, else $HOME, else the temporary directory. The path, or null.
const char* setCwd();

// Points standard output and error at logFilePath (to_file) or back at the terminal the program
// was started from. 0, or nonzero on failure (the terminal's streams are restored).
int redirectLogOutput(bool to_file);
// Writes a line that the log holds already to the error stream of the terminal the program was
// started from, when the log goes to a file: for failures the person who started it must see.
int terminalErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The collector that stands behind tb_printf until the log is open.
int logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 0 on success; -1 when the program must end quietly (help shown, a command-line error, a box
// already shown); a positive number for an internal failure. *help is set for "-help".
int init(int32_t count, const char* const* vector, bool* help);

// The whole program: the entry's steps, then programMain, which does not return. Answers the
// exit status when the start fails: 0 after "-help", 2 after a command-line error, else 1.
int tessarayMain(int argc, char** argv);
