// The user messages behind library error numbers, the external text editor and the program's
// version numbers.
#pragma once
#include <cstdint>
#include <string>

constexpr int kMessageCount = 1397;
constexpr int kMsgHardwareProblem = 570;
constexpr int kMsgInternalError = 614;
constexpr int kMsgCopyright = 316;
constexpr int kMsgDiagnosticsOff = 1070;
constexpr int kMsgDiagnosticsOn = 1071;

// Message n of the table (1..1394); a number above the last counts as the last, and a message
// without a text yet is " ".
const char* messageText(int number);

// The message number for a library error number (614 when it has none); for 614 and 570 the
// message and the error's own name are logged.
int errorNumToMessage(int err);
// The message text; for 614 with the error's name (per-thread buffer).
const char* errorNumToText(int err);
// The file manager's text for a system error number, as its dialogs show every file error (the
// system's own text when no file manager is linked in).
std::string file_error_text(int err);

extern char textEditorPath[260];
void initTextEditorPath();
// Opens the file in the configured editor, else in $VISUAL's or $EDITOR's program, else in the
// desktop's default application for it:
// 0, or nonzero when no program could be started for it.
int openInTextEditor(const char* path);

struct programVersionT {
  int16_t major, minor, bug;
  char* branch;  // owned; null until read
};
extern programVersionT programVersion;
// The version of this build. True when all four values were read.
bool readProgramVersion();
