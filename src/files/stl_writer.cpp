#include "files/stl_writer.h"

#include <charconv>
#include <cstring>
#include <initializer_list>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"

namespace {

struct Vertex {
  double x, y, z;
};

// "%12.6f": the shortest exact fixed-point text with six decimals, right-aligned in twelve (the
// same digits printf gives, made without its format parsing).
char* fixed12(char* out, double v) {
  char digits[64];
  const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc{}) return out + std::sprintf(out, "%12.6f", v);  // too long for the buffer
  const size_t n = size_t(r.ptr - digits);
  for (size_t pad = n; pad < 12; ++pad) *out++ = ' ';
  std::memcpy(out, digits, n);
  return out + n;
}

// Each facet lists its corners counter-clockwise seen from +z; the normal written is always +z.
bool facet(FILE* f, const Vertex& p, const Vertex& q, const Vertex& r) {
  char text[4096];  // room for nine of the longest doubles printf can write
  static constexpr char kHead[] = "facet normal 0.0 0.0 1.0\nouter loop\n";
  static constexpr char kTail[] = "endloop\nendfacet\n";
  char* at = text;
  std::memcpy(at, kHead, sizeof kHead - 1);
  at += sizeof kHead - 1;
  for (const Vertex* v : {&p, &q, &r}) {
    std::memcpy(at, "vertex ", 7);
    at = fixed12(at + 7, v->x);
    *at++ = ' ';
    at = fixed12(at, v->y);
    *at++ = ' ';
    at = fixed12(at, v->z);
    *at++ = '\n';
  }
  std::memcpy(at, kTail, sizeof kTail - 1);
  at += sizeof kTail - 1;
  const size_t n = size_t(at - text);
  return std::fwrite(text, 1, n, f) == n;
}

}  // namespace

int stl_write_height_map(FILE* f, const datamat* map, double xy, double z, double z0) {
  if (!f || !map || !map->matrix) return ERR_INVALID_PARAM;
  const int w = map->window.width, h = map->window.height;
  auto** rows = static_cast<int32_t**>(dm_alloc(sizeof(int32_t*) * size_t(h > 0 ? h : 1)));
  if (!rows) return ERR_NO_MEM;
  mt_get_data_rows(map, nullptr, rows);
  bool ok = std::fputs("solid\n", f) >= 0;
  auto vertex = [&](int j, int i) { return Vertex{j * xy, i * xy, rows[i][j] * z + z0}; };
  for (int i = 0; ok && i + 1 < h; ++i)
    for (int j = 0; ok && j + 1 < w; ++j) {
      const bool va = dm_valid(rows[i][j]), vb = dm_valid(rows[i][j + 1]), vc = dm_valid(rows[i + 1][j]),
                 vd = dm_valid(rows[i + 1][j + 1]);
      const Vertex a = vertex(j, i), b = vertex(j + 1, i), c = vertex(j, i + 1), d = vertex(j + 1, i + 1);
      const int valid = va + vb + vc + vd;
      if (valid == 4) ok = facet(f, a, b, c) && facet(f, b, d, c);
      else if (valid == 3) ok = !va ? facet(f, b, d, c) : !vb ? facet(f, a, d, c) : !vd ? facet(f, a, b, c) : facet(f, a, b, d);
    }
  ok = ok && std::fputs("endsolid\n", f) >= 0;
  dm_free(rows);
  return ok ? 0 : ERR_CANT_WRITE_FILE;
}
