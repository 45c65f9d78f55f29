// The lexical layer of the system calibration file, shared by its reader and writer: the word
// table, the value tables and the message printer with its heading and limit.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct sysLlcSet;

// Every word the file may hold (lower case); a token that is not one of them is refused.
bool syscal_is_keyword(const char* lower);

// A word of a value table: the number it names, or -1.
struct SysCalWord {
  const char* word;
  int value;
};
int syscal_word_value(const SysCalWord* table, const char* lower);

extern const SysCalWord kSysCalSystemWords[];
extern const SysCalWord kSysCalBoardWords[];
extern const SysCalWord kSysCalGrabberWords[];
extern const SysCalWord kSysCalCameraWords[];
extern const SysCalWord kSysCalLightWords[];
extern const SysCalWord kSysCalAlignWords[];
extern const SysCalWord kSysCalLlcInstrWords[];
extern const SysCalWord kSysCalPosInstrWords[];

// The message state shared by one reading or writing: the heading printed before the first
// message and the number of messages printed.
void syscal_msg_begin(const char* head1, const char* head2);
void syscal_msg_set_head2(const char* head2);
void syscal_vmsg(const char* fmt, va_list ap);
int syscal_msg_count();

// The light-level ranges l[0] and l[1] that the reader gives a board of these types where its file
// names fewer than its pairs (given: 0, 1 or 2); the writer leaves out what the reader gives back.
void syscal_llc_range_defaults(int32_t board, int32_t system, int32_t camera, sysLlcSet* l, int given);
