// The document calls of printer device contexts; they forward to the context's sink.
#include <cstring>

#include "platform/gdi/gdi.h"

namespace gdi {

void PrinterSink::defaultFont(LOGFONTA* out) {
  *out = LOGFONTA{};
  int dpi = deviceCaps(LOGPIXELSY);
  out->lfHeight = -((10 * (dpi > 0 ? dpi : 96) + 36) / 72);
  out->lfWeight = FW_NORMAL;
  std::strcpy(out->lfFaceName, "Courier New");
}

int Escape(HDC hdc, int code, int in_size, const void* in, void*) {
  if (!hdc || hdc->kind != DcKind::Printer) return 0;
  return hdc->printer->escape(code, in, in_size);
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
  if (!hdc || hdc->kind != DcKind::Printer) return -1;
  hdc->abort_proc = proc;
  return 1;
}

int StartDocA(HDC hdc, const DOCINFOA* di) {
  if (!hdc || hdc->kind != DcKind::Printer || !di) return -1;
  return hdc->printer->startDoc(di->lpszDocName ? di->lpszDocName : "");
}

int EndDoc(HDC hdc) {
  if (!hdc || hdc->kind != DcKind::Printer) return -1;
  return hdc->printer->endDoc();
}

int StartPage(HDC hdc) {
  if (!hdc || hdc->kind != DcKind::Printer) return -1;
  return hdc->printer->startPage();
}

// Between pages the abort procedure runs, as the spooler would call it.
int EndPage(HDC hdc) {
  if (!hdc || hdc->kind != DcKind::Printer) return -1;
  int r = hdc->printer->endPage();
  if (hdc->abort_proc && !hdc->abort_proc(hdc, 0)) return -1;
  return r;
}

}  // namespace gdi
