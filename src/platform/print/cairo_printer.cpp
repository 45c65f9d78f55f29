/*
 * Renders a print job through cairo into a PDF or PostScript file and, when that file is a
 * temporary one, hands it to print_spool at the end. The order is startDoc, startPage, drawing
 * with textOut and stretchDIB, endPage, endDoc; a non-null surface_ marks an open document and a
 * non-null page_ an open page. Callers draw in device pixels, which startPage scales to cairo's
 * points. Font faces stay cached in faces_ across documents until the destructor.
 */
#include "platform/print/cairo_printer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <numbers>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "platform/print/print_spool.h"

using namespace gdi;

namespace {

void set_rgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

// A temporary file for a spooled document, in $TMPDIR or /tmp.
bool make_temporary(PrintFormat format, std::string* out) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tessaray-printXXXXXX" +
                     (format == PrintFormat::Pdf ? ".pdf" : ".ps");
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back(0);
  // The second argument is the suffix length, 4 for .pdf and 3 for .ps: the six X characters have
  // to stand directly before the suffix.
  int fd = mkstemps(buf.data(), 4 - (format == PrintFormat::Pdf ? 0 : 1));
  if (fd < 0) return false;
  close(fd);
  *out = buf.data();
  return true;
}

}  // namespace

CairoPrinter::CairoPrinter(const PrintSettings& settings) : settings_(settings) {
  if (settings_.dpi <= 0) settings_.dpi = 600;
}

CairoPrinter::~CairoPrinter() {
  discard();
  for (auto& f : faces_) cairo_font_face_destroy(f.second);
}

// Abandons an open document, unspooled: the context goes before the surface it draws on, and only
// a temporary file is deleted. After endDoc surface_ is null, so nothing is removed a second time.
void CairoPrinter::discard() {
  if (page_) cairo_destroy(page_);
  page_ = nullptr;
  if (surface_) {
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (temporary_) std::remove(path_.c_str());
  }
}

int CairoPrinter::deviceCaps(int index) {
  switch (index) {
    case HORZRES:
      // Points to device pixels, truncated: 595.276 / 72 * 600 is 4960.6, so the default A4 page
      // answers 4960.
      return int(settings_.page_width_pt / 72.0 * settings_.dpi);
    case VERTRES:
      return int(settings_.page_height_pt / 72.0 * settings_.dpi);
    case LOGPIXELSX:
    case LOGPIXELSY:
      return settings_.dpi;
    case BITSPIXEL:
      return 24;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    default:
      return 0;
  }
}

// The page's drawing bounds are only advice: everything on the page is rendered.
int CairoPrinter::escape(int code, const void*, int) { return code == SET_BOUNDS ? 1 : 0; }

int CairoPrinter::startDoc(const char* doc_name) {
  if (surface_) {
    tb_printf("CairoPrinter::startDoc: a document is already open\n");
    return -1;
  }
  title_ = doc_name ? doc_name : "";
  // Kept for the document's lifetime with path_, so endDoc and discard still delete the right file
  // if setSettings changes output_path meanwhile.
  temporary_ = settings_.output_path.empty();
  if (temporary_) {
    if (!make_temporary(settings_.format, &path_)) {
      tb_printf("CairoPrinter::startDoc: cannot make a temporary file for printing\n");
      last_error_ = ERR_CANT_WRITE_FILE;
      return -1;
    }
  } else {
    path_ = settings_.output_path;
  }
  double w = settings_.page_width_pt, h = settings_.page_height_pt;
  surface_ = settings_.format == PrintFormat::Pdf ? cairo_pdf_surface_create(path_.c_str(), w, h)
                                                 : cairo_ps_surface_create(path_.c_str(), w, h);
  // On failure cairo returns an error surface, not null, so the status has to be asked. surface_
  // goes back to null, or the next startDoc would be refused as a second document.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    tb_printf("CairoPrinter::startDoc: cannot write %s: %s\n", path_.c_str(),
              cairo_status_to_string(cairo_surface_status(surface_)));
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (temporary_) std::remove(path_.c_str());
    last_error_ = ERR_CANT_WRITE_FILE;
    return -1;
  }
  if (settings_.format == PrintFormat::Pdf && !title_.empty())
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title_.c_str());
  return 1;
}

int CairoPrinter::startPage() {
  if (!surface_) return -1;
  if (page_) endPage();
  page_ = cairo_create(surface_);
  // At 600 dpi the factor is 0.12: 600 device pixels become 72 points, one inch.
  double s = 72.0 / settings_.dpi;
  cairo_scale(page_, s, s);
  return 1;
}

int CairoPrinter::endPage() {
  if (!page_) return -1;
  cairo_show_page(page_);
  cairo_destroy(page_);
  page_ = nullptr;
  return 1;
}

// Finishing writes out what cairo still holds, so only the status read after it tells whether the
// file is complete; it has to be read before the destroy. print_spool waits for its program, which
// is why the temporary file can be removed right after.
int CairoPrinter::endDoc() {
  if (!surface_) return -1;
  if (page_) endPage();
  cairo_surface_finish(surface_);
  cairo_status_t st = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  last_error_ = 0;
  if (st != CAIRO_STATUS_SUCCESS) {
    tb_printf("CairoPrinter::endDoc: cannot write %s: %s\n", path_.c_str(), cairo_status_to_string(st));
    last_error_ = ERR_CANT_WRITE_FILE;
  } else if (temporary_) {
    last_error_ = print_spool(settings_.lp_program.c_str(), settings_.queue.c_str(), title_.c_str(), path_.c_str());
  }
  if (temporary_) std::remove(path_.c_str());
  return last_error_ == 0 ? 1 : -1;
}

// Images carry their own colours: the palette does not change them.
void CairoPrinter::selectPalette(const Palette*) {}

cairo_font_face_t* CairoPrinter::face(const PrinterTextRun& run) {
  // The synthetic flags belong to the key, as one file can serve both plain and emboldened runs. A
  // face that fails is not cached, so the next run with the same key tries again.
  std::string key = std::string(run.font_file) + '\n' + std::to_string(run.font_index) + '\n' +
                    char('0' + run.synthetic_bold) + char('0' + run.synthetic_italic);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return nullptr;
  FcPatternAddString(pat, FC_FILE, reinterpret_cast<const FcChar8*>(run.font_file));
  FcPatternAddInteger(pat, FC_INDEX, run.font_index);
  cairo_font_face_t* f = cairo_ft_font_face_create_for_pattern(pat);
  FcPatternDestroy(pat);
  if (cairo_font_face_status(f) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(f);
    return nullptr;
  }
  unsigned synth = (run.synthetic_bold ? unsigned(CAIRO_FT_SYNTHESIZE_BOLD) : 0u) |
                   (run.synthetic_italic ? unsigned(CAIRO_FT_SYNTHESIZE_OBLIQUE) : 0u);
  if (synth) cairo_ft_font_face_set_synthesize(f, synth);
  faces_.emplace(key, f);
  return f;
}

bool CairoPrinter::textOut(const PrinterTextRun& run) {
  if (!page_) return false;
  cairo_font_face_t* f = face(run);
  if (!f) return false;
  cairo_t* cr = page_;
  cairo_save(cr);
  // Moves the origin to the start of the baseline. Cairo's y axis points down and positive angles
  // turn clockwise, so one quarter turn becomes -90 degrees and the text runs upwards.
  cairo_translate(cr, run.origin_x, run.origin_y);
  cairo_rotate(cr, -run.quarter_turns * std::numbers::pi / 2);
  if (run.opaque) {
    set_rgb(cr, run.bk_rgb);
    cairo_rectangle(cr, 0, -run.ascent, run.width, run.ascent + run.descent);
    cairo_fill(cr);
  }
  set_rgb(cr, run.text_rgb);
  cairo_set_font_face(cr, f);
  cairo_set_font_size(cr, run.em_pixels);
  cairo_font_options_t* opt = cairo_font_options_create();
  cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, opt);
  cairo_font_options_destroy(opt);
  // One cluster per glyph ties it to its UTF-8 bytes, which is what keeps the text extractable.
  // The byte counts have to add up to utf8_len, or cairo puts the context into an error state.
  std::vector<cairo_glyph_t> glyphs(size_t(run.n));
  std::vector<cairo_text_cluster_t> clusters(size_t(run.n));
  for (int32_t i = 0; i < run.n; ++i) {
    glyphs[size_t(i)] = cairo_glyph_t{run.glyphs[i], double(run.pen[i]), 0.0};
    clusters[size_t(i)] = cairo_text_cluster_t{run.utf8_bytes[i], 1};
  }
  if (run.n > 0)
    cairo_show_text_glyphs(cr, run.utf8, run.utf8_len, glyphs.data(), run.n, clusters.data(), run.n,
                           cairo_text_cluster_flags_t(0));
  if (run.underline) cairo_rectangle(cr, 0, run.underline_top, run.width, run.underline_size);
  if (run.strikeout) cairo_rectangle(cr, 0, run.strikeout_top, run.width, run.strikeout_size);
  if (run.underline || run.strikeout) cairo_fill(cr);
  cairo_restore(cr);
  // Cairo errors stick to the context and turn later calls into no-ops, so one check covers the
  // whole run; it also means that the rest of the page fails.
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

int CairoPrinter::stretchDIB(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                             const BITMAPINFO* bmi, UINT usage, DWORD) {
  if (!page_ || !bits || !bmi || w == 0 || h == 0 || sw <= 0 || sh <= 0) return 0;
  LONG dw = bmi->bmiHeader.biWidth, dh = bmi->bmiHeader.biHeight < 0 ? -bmi->bmiHeader.biHeight : bmi->bmiHeader.biHeight;
  HBITMAP img = CreateBitmap(dw, dh, 1, 32, nullptr);
  if (!img) return 0;
  if (SetDIBits(nullptr, img, 0, UINT(dh), bits, bmi, usage) != dh) {
    DeleteObject(img);
    return 0;
  }
  // The surface's 32-bit pixels are 0x00RRGGBB words, cairo's RGB24 layout. The document keeps
  // a reference to the image until it is written, so cairo gets its own copy.
  cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img->s.width, img->s.height);
  if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(src);
    DeleteObject(img);
    return 0;
  }
  cairo_surface_flush(src);
  unsigned char* dst = cairo_image_surface_get_data(src);
  int dst_stride = cairo_image_surface_get_stride(src);
  for (int32_t r = 0; r < img->s.height; ++r)
    std::memcpy(dst + size_t(r) * size_t(dst_stride), surface_row32(&img->s, r), size_t(img->s.width) * 4);
  cairo_surface_mark_dirty(src);
  cairo_t* cr = page_;
  cairo_save(cr);
  // A negative w or h mirrors the image: x 300 with w -100 covers 200 to 300.
  cairo_rectangle(cr, std::min(x, x + w), std::min(y, y + h), std::abs(w), std::abs(h));
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // With x 50, sx 10, w 300 and sw 100 the scale is 3: source column 10 lands on 50 and column 110
  // on 350, where the clip cuts off the rest.
  cairo_scale(cr, double(w) / sw, double(h) / sh);
  cairo_set_source_surface(cr, src, -sx, -sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(src);
  DeleteObject(img);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? std::abs(h) : 0;
}
