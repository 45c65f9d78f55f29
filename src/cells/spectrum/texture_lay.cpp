/*
 * Keeps a spectrum map's texture directions packed at the front of an array of slots while they
 * are extracted, cut, merged and sorted. A slot without an angle counts as empty, and the
 * functions that close gaps find the holes by that alone. Extraction blanks entries that
 * lay_close_direction_gaps then fills, and lay_merge_angles leaves holes for lay_close_radon_gaps,
 * which also carries projections and line lists. For the lines of one projection, lay_trim yields
 * the offset that lay_find_lines adds back to its indexes, and lay_cutoff supplies the level.
 */
#include "cells/spectrum/texture_lay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/texture/spectra/spectrum_texture.h"
#include "core/record_alloc.h"

TextureLay::TextureLay() {
  for (LaySlot& s : slot) {
    dm_init_slice(&s.projection);
    dm_init_slice(&s.trimmed);
  }
}

TextureLay::~TextureLay() {
  for (LaySlot& s : slot) {
    dm_free_slice(&s.projection);
    dm_free_slice(&s.trimmed);
  }
}

LaySlot* TextureLay::plotSlot(int index) {
  if (index >= 0 && index < 4) return &slot[index];
  if (index == 4) return &slot[kZero];
  if (index == 5) return &slot[kNinety];
  return nullptr;
}

const LaySlot* TextureLay::plotSlot(int index) const { return const_cast<TextureLay*>(this)->plotSlot(index); }

// Leaves count and dominantBase as they were. Both extra slots are cleared along with the main
// ones, since the loop runs over the whole array.
void TextureLay::reset() {
  for (LaySlot& s : slot) {
    s.clearValues();
    s.dropList();
    s.radonValid = 0;
    dm_free_slice(&s.projection);
    dm_free_slice(&s.trimmed);
  }
  std::fill(std::begin(included), std::end(included), kNoValue);
  std::fill(std::begin(radonRms), std::end(radonRms), kNoValue);
}

// Folding makes directions on both sides of 0 neighbours: 177 becomes -3 and exactly 90 becomes
// -90, while 89.5 stays.
double fold_angle(double raw) {
  if (is_no_value(raw)) return kNoValue;
  return raw < 90 ? raw : raw - 180;
}

namespace {

bool lay_has(double v) { return !is_no_value(v); }

// The four values a direction carries from one slot to another (the texture angle is derived).
void move_direction(LaySlot& to, LaySlot& from) {
  to.raw = from.raw, to.width = from.width, to.bin = from.bin, to.wave = from.wave;
  from.raw = from.width = from.bin = from.wave = kNoValue;
}

// The target is freed before the source is read, so the two must be different slices. An empty
// source leaves the target without points and reports success.
int copy_slice(const slice& from, slice* to) {
  dm_free_slice(to);
  to->count = from.count;
  if (from.count <= 0) return 0;
  if (int err = dm_alloc_slice(to)) return err;
  for (int32_t k = 0; k < from.count; ++k) to->items[k] = {from.items[k].x, 0, from.items[k].z};
  return 0;
}

}  // namespace

int lay_extract_090(TextureLay& lay, int k, double tol) {
  if (k != 0 && k != 1) return 650;
  const int n = std::min<int>(lay.count, TextureLay::kMain);
  // Folded again on each call because an earlier extraction blanks raw but leaves the old angle
  // behind.
  for (int i = 0; i < n; ++i) lay.slot[i].angle = fold_angle(lay.slot[i].raw);
  // A direction without an angle is no candidate for either slot.
  auto qualifies = [&](int i) {
    const double a = lay.slot[i].angle;
    if (!lay_has(a)) return false;
    // Both cases become one test against 90 - tol. With tol 5, raw 177 folds to -3 and measures 87
    // for k 0, and raw 93 folds to -87 and measures 87 for k 1; both reach 85 and qualify.
    const double measure = k == 1 ? std::fabs(a) : 90 - std::fabs(a);
    return measure >= 90 - tol;
  };
  int first = -1;
  for (int i = 0; i < n && first < 0; ++i)
    if (qualifies(i)) first = i;
  if (first < 0) return 0;
  for (int j = first + 1; j < n; ++j)
    if (qualifies(j)) lay.slot[j].raw = lay.slot[j].width = lay.slot[j].bin = lay.slot[j].wave = kNoValue;
  LaySlot& extra = lay.slot[k == 0 ? TextureLay::kZero : TextureLay::kNinety];
  // A first match in slots 4 to 7 is too weak to be kept apart, so it is dropped and the extra
  // slot stays untouched.
  if (first < 4)
    move_direction(extra, lay.slot[first]);
  else
    lay.slot[first].raw = lay.slot[first].width = lay.slot[first].bin = lay.slot[first].wave = kNoValue;
  return 0;
}

// Once g is set, the slots from g up to the one being read are empty, so a single step of g finds
// the next hole. With angles in slots 0, 2 and 3 of four, 2 moves to 1, 3 moves to 2 and the count
// becomes 3. Without a hole the count stays.
void lay_close_direction_gaps(TextureLay& lay) {
  const int n = std::min<int>(lay.count, TextureLay::kMain);
  for (LaySlot& s : lay.slot) s.angle = kNoValue;
  for (int i = 0; i < n; ++i) lay.slot[i].angle = fold_angle(lay.slot[i].raw);
  int g = -1;
  for (int i = 0; i < n; ++i) {
    LaySlot& s = lay.slot[i];
    if (!lay_has(s.angle)) {
      if (g < 0) g = i;
    } else if (g >= 0) {
      move_direction(lay.slot[g], s);
      lay.slot[g].angle = s.angle;
      s.angle = kNoValue;
      ++g;
    }
  }
  if (g >= 0) lay.count = g;
}

void lay_amplitude_cut(TextureLay& lay, const flt_pnt2_ary& curve, double threshold) {
  double top = -2147483648.0;
  for (int32_t k = 0; k < curve.count; ++k) top = std::max(top, double(curve.items[k].y));
  const double cut = top * (lay_has(threshold) ? threshold : 0);
  const int n = std::min<int>(lay.count, TextureLay::kMain);
  for (int i = 0; i < n; ++i) {
    const int at = int(lay.slot[i].raw);
    // A direction whose whole degree lies outside the curve is passed over and does not end the
    // list; an empty curve therefore cuts nothing.
    if (at < 0 || at >= curve.count || double(curve.items[at].y) >= cut) continue;
    // Slots run in strength order, so all later ones go too. With a largest value of 200 and
    // threshold 0.25, the first direction below 50 ends the list.
    for (int j = i; j < n; ++j) lay.slot[j].raw = lay.slot[j].width = kNoValue;
    lay.count = i;
    return;
  }
}

int lay_trim(const slice& projection, double percent, slice* trimmed) {
  const int n = projection.count;
  // 512 points at 10 percent give 51.7, so 51 points go from each end and 410 remain. From about
  // 50 percent upwards nothing remains and the profile is empty.
  const int g = int((lay_has(percent) ? percent : 0) / 100 * n + 0.5);
  const int m = std::max(n - 2 * g, 0);
  if (dm_resize_slice(trimmed, m, 0)) return -1;
  for (int k = 0; k < m; ++k) trimmed->items[k] = {projection.items[k + g].x, 0, projection.items[k + g].z};
  trimmed->count = m;
  return g;
}

// With a dominant multiple, index 0 must come first, because later directions reuse the base it
// stores in lay. An rms of 20 there and a multiple of 1.5 give -30 for each of them. Without a
// stored base a direction falls back on its own rms.
double lay_cutoff(TextureLay& lay, int index, double rms, double dominant, double height) {
  if (lay_has(dominant) && dominant > 0) {
    if (index == 0) lay.dominantBase = -rms;
    return (lay_has(lay.dominantBase) ? lay.dominantBase : -rms) * dominant;
  }
  return lay_has(height) ? -rms * height : 0;
}

std::vector<textureLine> lay_find_lines(const slice& trimmed, int g, double cutoff) {
  std::vector<textureLine> lines;
  const int m = trimmed.count;
  auto below = [&](int p) {
    const int32_t v = trimmed.items[p].z;
    // Values from kNoDataMin upwards mark missing points; they are not below, so they end a dip.
    return v < kNoDataMin && cutoff > double(v);
  };
  int p = 0;
  while (p < m) {
    if (!below(p)) {
      ++p;
      continue;
    }
    int q = p + 1;
    while (q < m && below(q)) ++q;
    const int end = q < m ? q : m - 1;
    lines.push_back({p + g, end + g});
    p = q + 1;
  }
  return lines;
}

// Both inputs must be in start order, as lay_find_lines delivers them. Sharing one point counts as
// overlap: 10 to 14 and 14 to 18 leave only 10 to 14.
std::vector<textureLine> lay_merge_lines(const std::vector<textureLine>& a, const std::vector<textureLine>& b) {
  std::vector<textureLine> out;
  out.reserve(a.size() + b.size());
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const textureLine x = a[i], y = b[j];
    if (x.end < y.start) {
      out.push_back(x), ++i;
    } else if (y.end < x.start) {
      out.push_back(y), ++j;
    } else {
      out.push_back(x), ++i, ++j;
    }
  }
  if (i < a.size())
    out.insert(out.end(), a.begin() + long(i), a.end());
  else
    out.insert(out.end(), b.begin() + long(j), b.end());
  return out;
}

bool lay_merge_angles(TextureLay& lay, double tol) {
  if (!lay_has(tol) || tol == 0) return false;
  const int n = std::min<int>(lay.count, TextureLay::kMain);
  for (int i = 0; i < TextureLay::kMain; ++i) lay.slot[i].radonValid = 0;
  bool merged = false;
  for (int i = 0; i + 1 < n; ++i) {
    LaySlot& a = lay.slot[i];
    if (!lay_has(a.angle)) continue;
    // Each later angle is compared with the angle of slot i, which a merge does not shift. With
    // tol 5 and angles 10, 14 and 18, 14 joins 10 but 18 stays apart.
    for (int j = i + 1; j < n; ++j) {
      LaySlot& b = lay.slot[j];
      if (!lay_has(b.angle) || b.angle < a.angle - tol || b.angle > a.angle + tol) continue;
      a.lines = lay_merge_lines(a.lines, b.lines);
      a.hasList = true;
      b.dropList();
      // The emptied slot keeps nothing of the direction it held.
      b.clearValues();
      merged = true;
    }
  }
  for (int i = 0; i < n; ++i) lay.slot[i].radonValid = lay_has(lay.slot[i].angle) ? 1 : 0;
  return merged;
}

// Works on the range given by count and does not change it. An allocation error returns midway,
// with the values of the current direction already moved but its lists not.
int lay_close_radon_gaps(TextureLay& lay) {
  const int n = std::min<int>(lay.count, TextureLay::kMain);
  int h = -1;
  for (int i = 0; i < n; ++i) {
    LaySlot& s = lay.slot[i];
    if (!lay_has(s.angle)) {
      if (h < 0) h = i;
      continue;
    }
    if (h < 0) continue;
    LaySlot& t = lay.slot[h];
    move_direction(t, s);
    t.angle = s.angle;
    s.angle = kNoValue;
    if (int err = copy_slice(s.projection, &t.projection)) return err;
    dm_free_slice(&s.projection);
    if (int err = copy_slice(s.trimmed, &t.trimmed)) return err;
    dm_free_slice(&s.trimmed);
    std::swap(t.lines, s.lines);
    std::swap(t.hasList, s.hasList);
    // Rms values are moved for slots 0 to 3 only, so a direction coming up from slot 4 or later
    // brings none.
    if (h < 4 && i < 4) {
      lay.radonRms[h] = lay.radonRms[i];
      lay.radonRms[i] = kNoValue;
    } else if (h < 4) {
      lay.radonRms[h] = kNoValue;
    }
    t.radonValid = 1;
    s.radonValid = 0;
    // Slot i has just been emptied, so this search stops there at the latest and h remains the
    // first hole.
    int next = h + 1;
    while (next < n && lay_has(lay.slot[next].angle)) ++next;
    h = next;
  }
  return 0;
}

void lay_sort_by_line_count(TextureLay& lay) {
  // The count leads the record: the library's comparator reads it there (a slot without a list,
  // kNoCount, counting as none).
  struct Moving {
    int32_t count;
    std::vector<textureLine> lines;
    bool hasList;
    double angle, raw, width, bin, wave;
  };
  std::vector<Moving> v;
  for (int i = 0; i < 4; ++i) {
    LaySlot& s = lay.slot[i];
    // Braced initialisers are evaluated left to right, so count() reads the lines before they are
    // moved out; count must stay the first member.
    v.push_back({s.count(), std::move(s.lines), s.hasList, s.angle, s.raw, s.width, s.bin, s.wave});
  }
  // Stable, so that slots of equal counts keep their order.
  std::stable_sort(v.begin(), v.end(), [](const Moving& a, const Moving& b) {
    // The comparator expects the addresses of record pointers, as when sorting an array of
    // pointers.
    const Moving *pa = &a, *pb = &b;
    return u_cmp_count_desc(&pa, &pb) < 0;
  });
  for (int i = 0; i < 4; ++i) {
    LaySlot& s = lay.slot[i];
    Moving& m = v[size_t(i)];
    s.lines = std::move(m.lines);
    s.hasList = m.hasList;
    s.angle = m.angle, s.raw = m.raw, s.width = m.width, s.bin = m.bin, s.wave = m.wave;
  }
}

bool lay_included_angles(TextureLay& lay) {
  static const int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int p = 0; p < 6; ++p) {
    const double a = lay.slot[kPairs[p][0]].angle, b = lay.slot[kPairs[p][1]].angle;
    // The difference is not reduced to the smaller angle between two lines: -80 and 85 give 165.
    lay.included[p] = lay_has(a) && lay_has(b) ? std::fabs(b - a) : kNoValue;
  }
  return lay_has(lay.slot[0].angle) && lay_has(lay.slot[1].angle);
}
