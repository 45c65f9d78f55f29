// The cache of font records: one record for each font text in use, found by its exact text.
#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_text.h"
#include "toolkit/platform/mp_pixmap.h"

namespace {
constexpr int kGrowBy = 16;
GpFontRecord** g_fonts = nullptr;
int g_n_fonts = 0;
}  // namespace

GpFontRecord* _mpi_loadfont(const char* name) {
  if (!name) return nullptr;
  // The first free slot is remembered during the search, so that a released slot is used again
  // before the table grows.
  int empty = -1;
  for (int i = 0; i < g_n_fonts; ++i) {
    GpFontRecord* r = g_fonts[i];
    if (!r) {
      if (empty < 0) empty = i;
      continue;
    }
    if (std::strcmp(r->name, name) == 0) {
      ++r->count;
      return r;
    }
  }
  // Made before the table is touched, so a text that gives no font leaves the cache as it was.
  gdi::HFONT font = gp_fontFromText(name);
  if (!font) return nullptr;
  if (empty < 0) {
    empty = g_n_fonts;
    g_fonts = static_cast<GpFontRecord**>(anyAlloc(g_fonts, int32_t(sizeof(GpFontRecord*)), g_n_fonts + kGrowBy));
    // Reallocated memory has no defined contents, and the search takes a non-null slot for a
    // record.
    for (int i = 0; i < kGrowBy; ++i) g_fonts[g_n_fonts + i] = nullptr;
    g_n_fonts += kGrowBy;
  }
  size_t bytes = sizeof(GpFontRecord) + std::strlen(name) + 1;
  GpFontRecord* r = static_cast<GpFontRecord*>(dm_alloc(bytes));
  if (!r) {
    gp_error("_mpi_loadfont - malloc(%d) failed", int(bytes));
    std::exit(1);
  }
  std::memset(r, 0, bytes);
  // The name lies in the same block, right behind the record, so one dm_free releases both.
  r->name = reinterpret_cast<char*>(r + 1);
  std::strcpy(r->name, name);
  r->count = 1;
  r->font = font;
  g_fonts[empty] = r;
  return r;
}

void _mpi_freefont(GpFontRecord* rec) {
  if (!rec) return;
  // The slot is emptied but the table keeps its length, so the other records stay where they are.
  for (int i = 0; i < g_n_fonts; ++i)
    if (g_fonts[i] == rec) g_fonts[i] = nullptr;
  gp_deleteObject(rec->font);
  dm_free(rec);
}
