// Modal input boxes for a number, a text, a file or directory name and a password. A cancel is
// reported only through userAbortFlag, which the caller must test.
#pragma once

namespace rt {
class Object;
}

enum : int {
  INPUT_NUMBER = 0,
  INPUT_TEXT = 1,
  INPUT_FILE_NAME = 2,
  INPUT_DIRECTORY_NAME = 3,
  INPUT_PASSWORD = 4,
};
constexpr int kInputMaxLength = 80;
constexpr int kInputNameLength = 20;  // file and directory names

// Asks for at most max_length characters (capped at 80) and writes the answer into out, which
// holds max_length + 1 bytes. The box hangs off layer, or is centred on the desktop without one.
// Nothing happens without out or with a length that is not positive.
void getInputFromUser(int kind, const char* title, const char* prompt, const char* default_text, int max_length,
                      char* out, rt::Object* layer);
void getNumberFromUser(const char* prompt, const char* default_text, int max_length, char* out, rt::Object* layer);
void getTextFromUser(const char* prompt, const char* default_text, int max_length, char* out, rt::Object* layer);
void getFileNameFromUser(const char* prompt, const char* default_text, char* out, rt::Object* layer);
void getDirectoryNameFromUser(const char* prompt, const char* default_text, char* out, rt::Object* layer);
void getPasswordFromUser(const char* prompt, const char* default_text, int max_length, char* out, rt::Object* layer);
