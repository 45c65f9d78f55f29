#include "toolkit/platform/gp_print_host.h"

int GpCairoPrintHost::printDialog(gdi::HWND, bool, gdi::HDC* out) {
  *out = gdi::CreatePrinterDC(&printer_);
  return *out ? GP_PRINT_OK : GP_PRINT_DIALOG_ERROR;
}
