// What the flatness/thickness/parallelism gauge application asks of the acquisition side: its
// scan acquisition (one white-light scan of both halves of the camera with the two DMIs read
// before it), the reset
// of its displacement-measuring interferometers with the zeroing of its two gauge axes, and the
// time stamps of its log lines.
//
// The gauge axes are the motion record's A and B axes: the two focus axes of the gauge's two
// surfaces, the first (A) also its focus axis.
#pragma once
#include <cstdint>
#include <ctime>

struct sysInfo;
struct mcInfo;
struct windowInfo;
struct acqParms;
struct acParms;
struct acmat;
struct datamat;
struct dfAttr;
namespace rt {
class Object;
}

// Date as "%d-%b-%Y" and time as "%H:%M:%S" in local time, into buffers of 20 characters (either
// may be null), and the seconds since 1 January 2001 00:00:00 local time (out may be null).
void formatLogTime(time_t t, char* date, char* time, int64_t* seconds);

// flags 1 resets the DMI board, 2 zeroes the left and right DMI axes (a home search on each); a
// line of the gauge's log records each. 0 or a library error.
int ftpQdxResetZero(sysInfo* si, mcInfo* mc, int32_t flags);

// The gauge's scan acquisition; app hears "scanAutoFocusAndTilt:::::". The heights go to data
// (phase counts, no data outside the window or mask), the intensity to frames, the averaged DMI
// readings (inches, through the calibration's DMI scale) to leftMeasDmi and rightMeasDmi. Answers
// 1 when no user message results, else 0 with the message number in *userMessage.
int32_t ftpAcquire(rt::Object* app, sysInfo* si, const windowInfo* compareWindow, const windowInfo* acqWindow,
                   acqParms* ap, acParms* maskHolder, acmat* frames, datamat* data, datamat* previous,
                   dfAttr* previousAttr, int32_t* userMessage);
