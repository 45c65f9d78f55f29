// The kinds of file the program saves and loads, each a code 0..37 with its name, extension,
// default file name, dialog titles and directory label, and the recognition of a file's kind from
// its first bytes, whatever its name says.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ftype {

constexpr int kCount = 38;
constexpr int kConfig = 0, kApp = 1, kData = 2, kAscii = 15, kCvg = 16, kSdf = 17, kXyz = 20;
// Any file (the file operations dialog lists every file for it) and no recognised kind.
constexpr int kAnyFile = 22, kUnknown = 23;
// The most bytes recognition reads.
constexpr size_t kHeaderBytes = 50;

struct Row {
  const char* name;
  const char* ext;  // with its leading dot
  const char* defaultName;
  const char* loadTitle;
  const char* saveTitle;
  const char* dirLabel;  // 17 characters, shown before the type's directory
};

// The row of a code; a code outside 0..37 answers the row of 23.
const Row& row(int code);
// The first code whose name equals the text after both are upper-cased and their blanks (and the
// text's colons) dropped; -1 when none. An empty text names the unnamed type 22.
int typeForName(const char* text);
// Whether the name ends, from its last ".", in the type's extension, letter case included.
bool hasExtension(const char* name, int code);
// The types whose names the system file dialogs may show as wide text.
bool unicodeAllowed(int code);

// The kind of the header: at most 50 bytes of the file's start, as read with CR LF turned into LF
// and ended at a 0x1A byte; n is their number. The text tests see the header up to its first zero.
int typeForHeader(const unsigned char* header, size_t n);
// Reads at most 50 bytes from the descriptor's position; 23 when none could be read.
int typeForFd(int fd);
// Opens the file read-only (a wide path as u_native_path spells it); -1 when it cannot be opened.
int typeForPath(const char* path);

}  // namespace ftype
