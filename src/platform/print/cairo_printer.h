// A printer that renders pages as PDF or PostScript through cairo: text with the faces our font
// engine chose (embedded, so the document's text can be searched and extracted), images
// stretched with their pixels kept sharp. The finished document is kept as a file or handed to
// the spooler.
#pragma once
#include <map>
#include <string>

#include "platform/gdi/gdi.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

enum class PrintFormat { Pdf, PostScript };

struct PrintSettings {
  PrintFormat format = PrintFormat::Pdf;
  // Non-empty: the document is written to this file and kept. Empty: it goes to a temporary
  // file that is spooled with lp_program and removed.
  std::string output_path;
  std::string queue;  // the spooler's destination; empty for its default printer
  std::string lp_program = "lp";
  double page_width_pt = 595.276;  // A4
  double page_height_pt = 841.890;
  int dpi = 600;  // the device pixels the printer context draws in
};

class CairoPrinter final : public gdi::PrinterSink {
 public:
  explicit CairoPrinter(const PrintSettings& settings);
  ~CairoPrinter() override;
  CairoPrinter(const CairoPrinter&) = delete;
  CairoPrinter& operator=(const CairoPrinter&) = delete;

  int deviceCaps(int index) override;
  int escape(int code, const void* in, int in_size) override;
  int startDoc(const char* doc_name) override;
  int endDoc() override;
  int startPage() override;
  int endPage() override;
  void selectPalette(const gdi::Palette* pal) override;
  bool textOut(const gdi::PrinterTextRun& run) override;
  int stretchDIB(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                 const gdi::BITMAPINFO* bmi, gdi::UINT usage, gdi::DWORD rop) override;

  const PrintSettings& settings() const { return settings_; }
  void setSettings(const PrintSettings& s) { settings_ = s; }
  // The error number of the last document that failed (0 after a good one).
  int lastError() const { return last_error_; }

 private:
  cairo_font_face_t* face(const gdi::PrinterTextRun& run);
  void discard();

  PrintSettings settings_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* page_ = nullptr;
  std::string path_;  // the file being written
  std::string title_;
  bool temporary_ = false;
  int last_error_ = 0;
  std::map<std::string, cairo_font_face_t*> faces_;
};
