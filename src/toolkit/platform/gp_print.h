// Printing: the captured image fitted onto a page, and text files page by page with a
// page-number footer. The printer is reached through the print dialog of the window layer.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

// What is handed to the printer: the rows and a copy of the header and colour table.
struct GpDibRecord {
  const uint8_t* bits;
  gdi::BITMAPINFO256 info;
};

// Message numbers of the print failures: " Print failed. " and " Cannot open file. ".
constexpr int kPrintFailed = 912;
constexpr int kPrintCannotOpen = 232;
constexpr int kPrintTextLimit = 80000;

int gp_printCapture(int use_dialog);
int gp_printDIB(gdi::HWND owner, const GpDibRecord* dib, gdi::HPALETTE pal, int use_dialog);
void gp_stretchDIBToBox(gdi::HDC dc, int left, int top, int width, int height, const GpDibRecord* dib);
gdi::HDC gp_printerDC(gdi::HWND owner, int use_dialog);
int gp_startPrintJob(gdi::HDC dc, gdi::HWND owner, const char* doc_name);
// Ends the job: 0, or kPrintFailed when the document could not be finished (no printer took it).
int gp_endPrintJob(gdi::HDC dc);
gdi::BOOL gp_printAbortProc(gdi::HDC dc, int code);
// 0 when printed or the dialog was cancelled; kPrintCannotOpen, or kPrintFailed when no printer
// could be had or the spooler took no document.
int gp_printText(const char* path, int use_dialog);
// 1 when the document was finished, 0 when it was not (no printer took it).
int gp_printTextPages(gdi::HWND owner, gdi::HDC dc, const char* text);
int gp_printFile(const char* path, int delete_after, int, int use_dialog);
