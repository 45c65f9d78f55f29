/*
 * Keeps the lists of bad camera pixels, one block per camera configuration, and applies them to
 * image data. cb_load_bad_pix_file fills the system record's blocks from a text file or from the
 * calibration's own list, and cb_mgr_get_bad_info_index picks the block for the current
 * acquisition mode. From that block cb_load_bad_pixels builds a mask, held in one static state and
 * handed out by cb_get_bad_pixel_mat. The cb_fix functions overwrite the listed pixels straight
 * from the block and do not need the mask. Blocks must be loaded before any of these, and freeing
 * or reloading them drops the mask.
 */
#include "instrument/phase_acquisition/bad_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/map/pixel_index.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/system_names.h"
#include "core/text/token_parse.h"
#include "core/window.h"

namespace bad_pixels_local {

// Mask value of a usable pixel; a bad one is 0.
constexpr uint8_t kInside = 2;
// The file keeps two decimals of the rate, so an exact comparison would miss: 29.976 is written as
// 29.98 and differs by 0.004 when read back.
constexpr float kRateTolerance = 0.02f;

// The mask of the current acquisition mode and the block it was built from.
struct BadPixelState {
  mask m{};
  bool initialised = false;
  // Cleared at the start of each cb_load_bad_pixels and set only at its successful end; the mask
  // is handed out only while it is set.
  bool valid = false;
  // Block the mask was built from, -1 for none; a later load for the same block reuses the mask.
  int32_t index = -1;
  cbBadInfo block{};  // header fields only
};
BadPixelState& state() {
  static BadPixelState s;
  if (!s.initialised) {
    dm_init_mask(&s.m);
    s.initialised = true;
  }
  return s;
}

// Index -1 matches no block, so the next load has to build the mask again.
void forget_mask() {
  BadPixelState& s = state();
  s.valid = false;
  s.index = -1;
  s.block = cbBadInfo{};
  dm_free_mask(&s.m);
}

cbBadInfo* blocks_of(const sysInfo* si) { return static_cast<cbBadInfo*>(si->badPixelInfo); }

// A negative x ends the calibration's list; in the first entry it means the list is empty.
bool has_cal_list(const sysInfo* si) { return si->calBadPixels[0][0] >= 0; }

// Pass the allocated number of blocks, not the number read: a block that failed halfway is not
// counted but may already own pixels.
void free_blocks(cbBadInfo* blocks, int n) {
  if (!blocks) return;
  for (int i = 0; i < n; ++i) dm_free_slice(&blocks[i].pixels);
  dm_free(blocks);
}

// The full number of blocks is allocated at once and every slice is initialised, so the array can
// be freed at any stage of reading. Null when memory runs out.
cbBadInfo* new_blocks() {
  auto* b = static_cast<cbBadInfo*>(dm_calloc(kCbMaxBlocks, sizeof(cbBadInfo)));
  if (b)
    for (int i = 0; i < kCbMaxBlocks; ++i) dm_init_slice(&b[i].pixels);
  return b;
}

// Keeps the divisor of the image size at 1 or more when the subsampling is 0 or negative.
int sub_of(const sysInfo* si) { return si->acqSubsample < 1 ? 1 : si->acqSubsample; }

// ---- reading ----

// Reads one line into text without its line end; false at the end of the file. *too_long when
// the line holds more than kCbMaxLine characters (the rest of it is skipped).
bool read_line(FILE* f, char* text, bool* too_long) {
  *too_long = false;
  int n = 0, c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    // One character beyond the limit is kept, which leaves room for the '\r' of a line of exactly
    // kCbMaxLine characters and still reveals a longer one.
    if (n < kCbMaxLine + 1) text[n++] = char(c);
  }
  // Only an end of file with nothing before it ends the reading; a last line without a line end
  // still counts.
  if (!any) return false;
  if (n > 0 && text[n - 1] == '\r') --n;
  if (n > kCbMaxLine) *too_long = true;
  text[std::min(n, kCbMaxLine)] = 0;
  return true;
}

// Brackets are not delimiters, so the '[' of a header needs a blank after it to be a token of its
// own.
constexpr const char* kDelims = " \t\r\n";

// Makes room for `capacity` pixels keeping those read so far. The family resize cannot serve: it
// hands back a fresh buffer whose contents are undefined, which put pixels the file never named
// into the block.
bool grow(slice* pixels, int capacity) {
  // The slice is changed only after the call succeeds, so on failure its pointer and capacity stay
  // as they were.
  void* p = dm_realloc(pixels->items, size_t(capacity) * sizeof(slice_pt));
  if (!p) return false;
  pixels->items = static_cast<slice_pt*>(p);
  pixels->capacity = capacity;
  return true;
}

// One Reader must serve the whole file: the header that ends one block is held in it for the next,
// and the line count runs on across blocks.
struct Reader {
  FILE* f;
  int line = 0;
  char text[kCbMaxLine + 2] = {};   // the line as read, for the message
  char work[kCbMaxLine + 2] = {};   // the line cut up by the tokenizer
  bool pending = false;             // text holds a header line read by the previous block
  char* msg = nullptr;              // kCbMessageBytes, or null

  // The message's tail naming the line, after the reason.
  int fail(const char* reason, bool too_long = false) {
    if (!msg) return ERR_CB_FILE_INVALID;
    size_t used = std::strlen(msg);
    // Appends to what the caller has put into msg; the remaining size is passed each time, so a
    // long reason is cut off and not written past the end.
    std::snprintf(msg + used, kCbMessageBytes - used, "%s\r\n", reason);
    used = std::strlen(msg);
    if (line > 0) {
      if (too_long) std::snprintf(msg + used, kCbMessageBytes - used, "Error in line %d\r\n", line);
      else std::snprintf(msg + used, kCbMessageBytes - used, "Error in line %d:\r\n  %s\r\n", line, text);
    }
    return ERR_CB_FILE_INVALID;
  }

  // The next line that is not blank or a comment, a copy of it in work and *first at its first
  // token there; false at the end of the file, or with *e for a line too long.
  bool next(char** first, int* e) {
    *e = 0;
    for (;;) {
      // A held header is taken from text again without counting the line twice, so a message still
      // names the right line.
      if (pending) {
        pending = false;
      } else {
        bool too_long;
        if (!read_line(f, text, &too_long)) return false;
        ++line;
        // Tested before the check for '#', so a comment that is too long is an error as well.
        if (too_long) {
          char reason[64];
          std::snprintf(reason, sizeof reason, "Line longer than %d characters", kCbMaxLine);
          *e = fail(reason, true);
          return false;
        }
      }
      // The tokenizer cuts up its input, so it gets a copy and text stays whole for the message.
      std::memcpy(work, text, sizeof work);
      char* t = work + std::strspn(work, kDelims);
      if (!*t || *t == '#') continue;
      *first = t;
      return true;
    }
  }

  // The next number of the line (start: where its tokens begin, null to go on), within range.
  bool integer(char* start, const char* name, int lo, int hi, int* v, int* e) {
    char m[160];
    if (u_parse_int_token(start, kDelims, name, lo, hi, m, v)) return true;
    *e = fail(m);
    return false;
  }

  // One block: a header line, then pixel lines up to the next header or the end. *done at the
  // end of the file before any header.
  int block(cbBadInfo* b, bool* done) {
    *done = false;
    char* first = nullptr;
    int e = 0;
    // False has two meanings here: with e at 0 the file has ended and *done is set, otherwise the
    // line was too long and e is the error.
    if (!next(&first, &e)) {
      *done = e == 0;
      return e;
    }
    if (first[0] != '[') return fail("Missing camera information.");
    // The header's numbers follow its first token.
    char* numbers = first + std::strcspn(first, kDelims);
    int mode, under, w, h;
    double rate;
    char m[160];
    // The calls run left to right and each takes the next token, so their order is the file
    // format: "[ 2 1 512 512 30.00 ]" gives mode 2, under 1, size 512 x 512 and rate 30. The
    // closing bracket is not checked.
    if (!integer(numbers, "grab mode", 0, 10, &mode, &e) || !integer(nullptr, "grab under", 0, 10, &under, &e) ||
        !integer(nullptr, "size x", 0, 32767, &w, &e) || !integer(nullptr, "size y", 0, 32767, &h, &e))
      return e;
    if (!u_parse_real_token(nullptr, kDelims, "grab rate", 0, 500, m, &rate)) return fail(m);
    b->grabMode = mode;
    b->grabUnder = under;
    // The upper limit of 32767 above makes this narrowing lossless.
    b->grabWidth = int16_t(w);
    b->grabHeight = int16_t(h);
    b->grabRate = float(rate);
    int n = 0;
    while (next(&first, &e)) {
      if (first[0] == '[') {
        // This header belongs to the next block; without the flag the next call would read past
        // it.
        pending = true;
        break;
      }
      if (n == kCbMaxPixels) {
        char reason[80];
        std::snprintf(reason, sizeof reason, "More than %d bad pixels in one camera configuration.", kCbMaxPixels);
        return fail(reason);
      }
      int x, y;
      // Coordinates are checked against the size in this block's own header: with a width of 512
      // the last valid x is 511.
      if (!integer(first, "coord x", 0, w - 1, &x, &e) || !integer(nullptr, "coord y", 0, h - 1, &y, &e)) return e;
      // Capacity goes 0, 64, 128, 256 and so on up to kCbMaxPixels. The check above ensures n is
      // below that limit, so the new capacity is larger than n.
      if (n == b->pixels.capacity && !grow(&b->pixels, std::min(kCbMaxPixels, std::max(64, 2 * n))))
        return ERR_NO_MEM;
      b->pixels.items[n] = {x, y, 0};
      b->pixels.count = ++n;
    }
    return e;
  }
};

}  // namespace bad_pixels_local

// Each of name, dir and path may be null; the others must hold kCbPathBytes bytes, as whole
// buffers are copied. They are written only after all checks have passed. Without a configured
// file name the serial number makes one: 42 gives "bpix_42.dat".
int gen_bad_pix_filename(char* name, char* dir, char* path, const sysInfo* si) {
  const char* cfg = tb_get_config_dir();
  if (!si || !cfg || !*cfg) {
    tb_printf("gen_cam_ped_filename: invalid config directory.\n");
    return ERR_INVALID_PARAM;
  }
  char n[kCbPathBytes];
  if (si->badPixelFileName && *si->badPixelFileName) {
    if (std::strlen(si->badPixelFileName) >= kCbPathBytes) {
      tb_printf("gen_bad_pix_filename: file name too long.\n");
      return ERR_INVALID_PARAM;
    }
    std::snprintf(n, sizeof n, "%s", si->badPixelFileName);
  } else {
    std::snprintf(n, sizeof n, "bpix_%d.dat", int(si->sysSerial));
  }
  char p[kCbPathBytes];
  // snprintf answers the length it needed, so a result of the buffer size or more means the path
  // was cut off.
  if (std::snprintf(p, sizeof p, "%s/%s", cfg, n) >= int(sizeof p) || std::strlen(cfg) >= kCbPathBytes) {
    tb_printf("gen_bad_pix_filename: path too long.\n");
    return ERR_INVALID_PARAM;
  }
  if (name) std::memcpy(name, n, sizeof n);
  if (dir) std::snprintf(dir, kCbPathBytes, "%s", cfg);
  if (path) std::memcpy(path, p, sizeof p);
  return 0;
}

// blocks must have kCbMaxBlocks entries with initialised slices. On an error *count covers only
// the complete blocks, while the one that failed may own pixels too, so the caller has to free the
// full array. message may be null; otherwise it needs kCbMessageBytes bytes and is empty after a
// success.
int cb_read_bad_pix_file(const char* path, cbBadInfo* blocks, int32_t* count, char* message) {
  if (message) *message = 0;
  if (count) *count = 0;
  if (!path || !*path || !blocks) return ERR_INVALID_PARAM;
  FILE* f = u_fopen_reading(path, kSettingsFileLimit);
  if (!f) {
    if (message) std::snprintf(message, kCbMessageBytes, "Cannot open camera bad file \"%.300s\"\r\n", path);
    return ERR_CANT_OPEN_FILE;
  }
  bad_pixels_local::Reader r{f};
  char head[kCbMessageBytes];
  std::snprintf(head, sizeof head, "Error reading bad pixel file \"%.300s\"\r\n", path);
  r.msg = message;
  // Put in before reading starts, because Reader::fail appends its reason to it.
  if (message) std::snprintf(message, kCbMessageBytes, "%s", head);
  int e = 0, n = 0;
  for (;;) {
    // With the array full, blank lines and comments may still follow, but any further content is
    // an error.
    if (n == kCbMaxBlocks) {
      char* first;
      int le = 0;
      if (r.next(&first, &le)) {
        char reason[80];
        std::snprintf(reason, sizeof reason, "More than %d camera configurations.", kCbMaxBlocks);
        e = r.fail(reason);
      } else {
        e = le;
      }
      break;
    }
    bool done;
    e = r.block(&blocks[n], &done);
    if (e || done) break;
    ++n;
  }
  std::fclose(f);
  if (count) *count = n;
  if (!e && message) *message = 0;
  return e;
}

// A count of 0, with blocks null or not, writes just the heading. The result is 0 only if the
// final commit succeeds.
int cb_write_bad_pix_file(const char* path, const cbBadInfo* blocks, int32_t count) {
  if (!path || !*path || (count > 0 && !blocks)) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path)) return ERR_CANT_OPEN_FILE;
  FILE* f = out.file();
  u_write_file_stamp(f, "Quor Bad Camera Pixel File", 16);
  std::fprintf(f, "#\n");
  std::fprintf(f, "# [ grabMode grabUnder grabWidth grabHeight grabRate ]\n\n");
  for (int i = 0; i < count; ++i) {
    const cbBadInfo& b = blocks[i];
    // The blank after '[' is required: the reader skips the whole first token before it looks for
    // numbers.
    std::fprintf(f, "[ %d\t%d\t%d\t%d\t%.2f ]\n", int(b.grabMode), int(b.grabUnder), int(b.grabWidth),
                 int(b.grabHeight), double(b.grabRate));
    for (int k = 0; k < b.pixels.count; ++k)
      std::fprintf(f, "%d\t%d\n", int(b.pixels.items[k].x), int(b.pixels.items[k].y));
    std::fprintf(f, "\n");
  }
  return out.commit() ? ERR_CANT_OPEN_FILE : 0;
}

// Sorts by x, then y, which brings duplicates together so that std::unique can drop them: (5,2),
// (3,9), (5,2) becomes (3,9), (5,2) with a count of 2.
void cb_sort_block(cbBadInfo* b) {
  slice_pt* p = b->pixels.items;
  const int n = b->pixels.count;
  if (!p || n < 2) return;
  std::stable_sort(p, p + n, [](const slice_pt& a, const slice_pt& c) { return a.x != c.x ? a.x < c.x : a.y < c.y; });
  const slice_pt* end =
      std::unique(p, p + n, [](const slice_pt& a, const slice_pt& c) { return a.x == c.x && a.y == c.y; });
  b->pixels.count = int32_t(end - p);
}

void cb_free_bad_pixels(sysInfo* si) {
  if (si) {
    bad_pixels_local::free_blocks(bad_pixels_local::blocks_of(si), kCbMaxBlocks);
    si->badPixelInfo = nullptr;
    si->badPixelCount = 0;
  }
  // The mask is tied to a block by index alone, so it must go with the blocks; this happens even
  // when si is null.
  bad_pixels_local::forget_mask();
}

// The old blocks are released whatever the outcome, so after an error the system has no bad pixel
// information. The new array belongs to this function until it is stored in si at the end.
int cb_load_bad_pix_file(sysInfo* si) {
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  cbBadInfo* blocks = bad_pixels_local::new_blocks();
  cb_free_bad_pixels(si);
  if (!blocks) return ERR_NO_MEM;
  const bool listed = bad_pixels_local::has_cal_list(si);
  // Having neither a file nor a list is no error: the load succeeds and leaves badPixelInfo null.
  if (!si->badPixelFileFlag && !listed) {
    bad_pixels_local::free_blocks(blocks, kCbMaxBlocks);
    return 0;
  }
  int n = 0, e = 0;
  bool from_list = !si->badPixelFileFlag;
  if (si->badPixelFileFlag) {
    char path[kCbPathBytes];
    e = gen_bad_pix_filename(nullptr, nullptr, path, si);
    char message[kCbMessageBytes] = "";
    int32_t got = 0;
    if (!e) e = cb_read_bad_pix_file(path, blocks, &got, message);
    n = got;
    // The flag is also what a load of the calibration's own list leaves behind: without a file
    // the list is loaded again, so that a second switch-on (a reset, a second try) finds the
    // pixels the first one did instead of failing on a file the instrument never had.
    if (e == ERR_CANT_OPEN_FILE && listed) {
      e = 0, n = 0;
      from_list = true;
    } else if (e && *message) {
      tb_printf("%s", message);
    }
  }
  if (from_list) {
    // Nothing has been read into the blocks on this path, so block 0 is free. It gets the header
    // of the current mode: an acquisition width of 1024 at subsampling 2 is stored as 512.
    cbBadInfo& b = blocks[0];
    b.grabMode = si->acqModeSlot;
    b.grabUnder = si->acqSubsample;
    b.grabWidth = int16_t(si->acqWidth / bad_pixels_local::sub_of(si));
    b.grabHeight = int16_t(si->acqHeight / bad_pixels_local::sub_of(si));
    b.grabRate = float(si->camera_rate);
    int k = 0;
    while (k < kSysBadPixels && si->calBadPixels[k][0] >= 0) ++k;
    e = dm_resize_slice(&b.pixels, k, 0);
    if (!e) {
      for (int i = 0; i < k; ++i) b.pixels.items[i] = {si->calBadPixels[i][0], si->calBadPixels[i][1], 0};
      b.pixels.count = k;
      n = 1;
      // cb_mgr_get_bad_info_index refuses to answer while this flag is clear, so the list would
      // otherwise stay unused.
      si->badPixelFileFlag = 1;
    }
  }
  if (e) {
    bad_pixels_local::free_blocks(blocks, kCbMaxBlocks);
    return e;
  }
  for (int i = 0; i < n; ++i) cb_sort_block(&blocks[i]);
  si->badPixelInfo = blocks;
  si->badPixelCount = n;
  return 0;
}

int cb_mgr_get_bad_info_index(const sysInfo* si, int32_t* index) {
  *index = -1;
  if (!si) return ERR_SYS_INFO_NOT_AVAIL;
  if (si->board_type == kBoardNone) return ERR_WRONG_INSTR_BOARD;
  if (!si->badPixelFileFlag || !si->badPixelInfo) return ERR_INVALID_PARAM;
  if (si->badPixelCount <= 0) return ERR_PARAM_OUT_OF_RANGE;
  // A calibration list selects block 0 without comparing the camera mode.
  if (bad_pixels_local::has_cal_list(si)) {
    *index = 0;
    return 0;
  }
  // Block sizes are those after subsampling, so the acquisition size is divided before it is
  // compared. The first match wins.
  const int sub = bad_pixels_local::sub_of(si);
  const cbBadInfo* b = bad_pixels_local::blocks_of(si);
  for (int i = 0; i < si->badPixelCount && i < kCbMaxBlocks; ++i)
    if (b[i].grabMode == si->acqModeSlot && b[i].grabUnder == si->acqSubsample &&
        b[i].grabWidth == si->acqWidth / sub && b[i].grabHeight == si->acqHeight / sub &&
        std::fabs(float(si->camera_rate) - b[i].grabRate) < bad_pixels_local::kRateTolerance) {
      *index = i;
      return 0;
    }
  tb_printf("cb_mgr_get_bad_info_index: bad pixel(s) information not found. \n");
  return ERR_PARAM_OUT_OF_RANGE;
}

int cb_load_bad_pixels(sysInfo* si) {
  bad_pixels_local::BadPixelState& s = bad_pixels_local::state();
  // Cleared first, so a failure further down leaves no mask to hand out.
  s.valid = false;
  int32_t index;
  int e = cb_mgr_get_bad_info_index(si, &index);
  // A mask already built from this block is kept; only its header is compared again below.
  if (!e && !(s.index == index && s.m.matrix)) {
    const cbBadInfo& b = bad_pixels_local::blocks_of(si)[index];
    const windowInfo w{0, 0, int16_t(si->acqWidth / bad_pixels_local::sub_of(si)), int16_t(si->acqHeight / bad_pixels_local::sub_of(si))};
    e = dm_resize_mask(&s.m, &w, 0);
    if (!e) {
      s.m.bits = bad_pixels_local::kInside;
      // Rows are padded, so the byte count uses the padded width and not w.width.
      std::memset(s.m.matrix, bad_pixels_local::kInside, size_t(mask_padded_width(w)) * size_t(w.height));
      for (int k = 0; k < b.pixels.count; ++k) {
        const slice_pt& p = b.pixels.items[k];
        // Pixels from the calibration list have had no range check, unlike those from a file, so
        // any outside the mask are skipped.
        if (p.x >= 0 && p.y >= 0 && p.x < w.width && p.y < w.height) *mt_mask_elem(&s.m, int16_t(p.x), int16_t(p.y)) = 0;
      }
      s.index = index;
      s.block = b;
      // The pixels still belong to the system record's block; the copy must not keep a pointer
      // that dies with it.
      s.block.pixels = slice{};
    }
  }
  if (!e) {
    const cbBadInfo& now = bad_pixels_local::blocks_of(si)[index];
    // Right after a build both headers are equal, so a mismatch can only come from a mask that was
    // kept.
    if (now.grabMode != s.block.grabMode || now.grabUnder != s.block.grabUnder ||
        now.grabWidth != s.block.grabWidth || now.grabHeight != s.block.grabHeight ||
        std::fabs(now.grabRate - s.block.grabRate) > bad_pixels_local::kRateTolerance)
      e = ERR_CAM_PED_FILE_CAMERA_MISMATCHED;
  }
  if (e) {
    bad_pixels_local::forget_mask();
    return e;
  }
  s.valid = true;
  return 0;
}

// Null until a load has succeeded. The mask belongs to the static state, so the next load or free
// can change or release what the pointer refers to.
const mask* cb_get_bad_pixel_mat() {
  const bad_pixels_local::BadPixelState& s = bad_pixels_local::state();
  return s.valid ? &s.m : nullptr;
}

namespace bad_pixels_local {

// Calls put(index) for every pixel of the block of the current mode inside window, the index
// the one `index_of` gives its packed position; an index error ends the loop.
template <typename Index, typename Put>
int for_bad_pixels(const sysInfo* si, const windowInfo& window, Index index_of, Put put) {
  int32_t block;
  if (int e = cb_mgr_get_bad_info_index(si, &block)) return e;
  const cbBadInfo& b = blocks_of(si)[block];
  for (int k = 0; k < b.pixels.count; ++k) {
    const slice_pt& p = b.pixels.items[k];
    // Right and bottom edges are exclusive: x = 100 with width 50 takes 100 to 149.
    if (p.x < window.x || p.y < window.y || p.x >= window.x + window.width || p.y >= window.y + window.height)
      continue;
    int32_t i = 0;
    // Pixels handled before the error stay overwritten.
    if (int e = index_of(wn_pack_pixel(p.x, p.y), &i)) return e;
    put(size_t(i));
  }
  return 0;
}

}  // namespace bad_pixels_local

int cb_fix_fb_pixels(const sysInfo* si, fbmat* fb, int32_t value) {
  if (!fb || !fb->blocks || !fb->blocks[0]) return ERR_INVALID_PARAM;
  // A negative value asks for the largest one the element resolution allows: 12 bits give 4095.
  const uint32_t fill = value < 0 ? (1u << fb->elem_res) - 1 : uint32_t(value);
  void* first = fb->blocks[0];
  auto index_of = [fb](int32_t packed, int32_t* i) { return mt_fb_buffer_index(fb, packed, i); };
  return bad_pixels_local::for_bad_pixels(si, fb->window, index_of, [&](size_t i) {
    // The index counts elements from the start of the first block, so the pointer type has to
    // match the element size; sizes other than 1 are written as 16 bits.
    if (fb->elem_size == 1) static_cast<uint8_t*>(first)[i] = uint8_t(fill);
    else static_cast<uint16_t*>(first)[i] = uint16_t(fill);
  });
}

int cb_fix_ac_pixels(const sysInfo* si, acmat* ac, int32_t value) {
  if (!ac || !ac->matrix) return ERR_INVALID_PARAM;
  // A negative value stands for the matrix's own range: with range 4095, a value of -1 writes
  // 4095.
  const uint16_t fill = value < 0 ? ac->range : uint16_t(value);
  auto index_of = [ac](int32_t packed, int32_t* i) { return wn_pixel_index(&ac->window, packed, i); };
  return bad_pixels_local::for_bad_pixels(si, ac->window, index_of, [&](size_t i) { ac->matrix[i] = fill; });
}
