// A print host that answers every print request with a context on one cairo printer: documents
// go to a PDF or PostScript file or to the spooler, as its settings say. It stands in for the
// print dialog until the system dialogs exist; with or without the dialog the same printer is
// used.
#pragma once
#include "platform/print/cairo_printer.h"
#include "toolkit/platform/gp_host.h"

class GpCairoPrintHost final : public GpPrintHost {
 public:
  explicit GpCairoPrintHost(const PrintSettings& settings) : printer_(settings) {}
  int printDialog(gdi::HWND owner, bool use_default, gdi::HDC* out) override;
  CairoPrinter& printer() { return printer_; }

 private:
  CairoPrinter printer_;
};
