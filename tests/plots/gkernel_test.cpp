// The graphics kernel's devices, coordinates, attributes, surfaces and pick mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/system/message_box.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/raster/gellipse.h"
#include "plots/raster/gfill.h"
#include "plots/raster/gline.h"
#include "plots/raster/gwindow.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_palette.h"

namespace gkernel_test {

namespace {

std::vector<std::string> g_boxes;
int record_box(uint16_t, const char* caption, const char* text) {
  g_boxes.push_back(std::string(caption) + ": " + text);
  return 1;
}

// A memory device of w x h pixels whose VDC are its pixels (VDC x maps to column x).
int memory_device(int w, int h, int depth = 8) {
  const int dev = gopen("/dev/null", 0, "SMDpixel", kOpenMatrices3d, depth);
  const int32_t size[2] = {w, h};
  gescape_out out{1, nullptr, 0};
  gescape(dev, SMD_DEFINE_XY, size, &out);
  vdc_extent(dev, 0, 0, 0, float(w), float(h), 1);
  return dev;
}

class Kernel : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    u_box_presenter = record_box;
  }
  void TearDown() override {
    for (int d = 0; d < kDeviceCount; ++d) gclose(d);
    u_box_presenter = u_headless_box;
  }
};

TEST_F(Kernel, SlotsAreTakenLowestFirstAndFreedByClose) {
  for (int k = 0; k < kDeviceCount; ++k) ASSERT_EQ(gopen("/dev/null", 0, "SMDpixel", 0, 8), k);
  EXPECT_EQ(gopen("/dev/null", 0, "SMDpixel", 0, 8), -1);
  EXPECT_EQ(gclose(5), 0);  // never had a surface
  EXPECT_EQ(gopen("/dev/null", 0, "SMDpixel", 0, 8), 5);
  // Numbers outside the table or of a free slot do nothing.
  gclose(7);
  line_color_index(7, 3);
  line_color_index(128, 3);
  line_color_index(-1, 3);
  EXPECT_EQ(gdev_surface(128), nullptr);
  EXPECT_EQ(inquire_color_table_size(-1), 0);
}

TEST_F(Kernel, EscapeMakesTheSurfaceOrWarnsOfAnUnknownCode) {
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  const int32_t size[2] = {7, 3};
  gescape_out out{-5, nullptr, -5};
  gescape(dev, 903, size, &out);
  EXPECT_EQ(out.status, -5);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "WARNING: gescape unknown func: 903");
  gescape(dev, SMD_DEFINE_XY, size, &out);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.depth, 8);
  ASSERT_NE(gdev_surface(dev), nullptr);
  EXPECT_EQ(out.bits, gdev_surface(dev)->bits);
  EXPECT_EQ(gdev_surface(dev)->row_bytes, 8);
  // Sizes from data are refused before any allocation: the device is left without a surface.
  const int32_t huge[2] = {1 << 30, 1 << 30};
  gescape_out none{-5, nullptr, -5};
  gescape(dev, SMD_DEFINE_XY, huge, &none);
  EXPECT_EQ(none.status, -5);
  EXPECT_EQ(gdev_surface(dev), nullptr);
  gescape(77, SMD_DEFINE_XY, size, &none);
  EXPECT_EQ(none.status, 1);
}

TEST_F(Kernel, PixelCoordinatesRoundAQuarterUpTowardZero) {
  const struct {
    float in;
    int out;
  } cases[] = {{2.74f, 2}, {2.75f, 3}, {-0.3f, 0}, {-1.3f, -1}, {1e9f, 32767}, {-1e9f, -32768}};
  for (const auto& c : cases) EXPECT_EQ(gdev_round(c.in), c.out) << c.in;
}

TEST_F(Kernel, MappingFollowsExtentSurfaceAndModelMatrix) {
  const int dev = gopen("/dev/null", 0, "SMDpixel", kOpenMatrices3d, 8);
  intvdc_extent(dev, 0, 0, 639, 479);
  ASSERT_NE(gdev_surface(dev), nullptr);
  EXPECT_EQ(gdev_surface(dev)->width, 640);
  EXPECT_EQ(gdev_surface(dev)->height, 480);
  float x, y, z;
  transform_point(dev, kTransformToDevice, 639, 0, 0, &x, &y, &z);
  EXPECT_EQ(gdev_round(x), 640);  // one past the last column, clipped away when drawn
  vdc_extent(dev, 0, 0, 0, 1, 1, 0);  // equal z bounds still give a finite z scale
  transform_point(dev, kTransformToDevice, 0, 1, 1, &x, &y, &z);
  EXPECT_EQ(y, 480.0f);  // y grows upward from the bottom row
  EXPECT_FLOAT_EQ(z, 100 + 4 * 640);
  // w within 0.0001 of 1 counts as 1; otherwise x and y (never z) are divided.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.00005f};
  concat_matrix(dev, m, kConcatReplace);
  transform_point(dev, kTransformModel, 3, 5, 7, &x, &y, &z);
  EXPECT_EQ(x, 3.0f);
  m[15] = 0.5f;
  concat_matrix(dev, m, kConcatReplace);
  transform_point(dev, kTransformModel, 3, 5, 7, &x, &y, &z);
  EXPECT_EQ(x, 6.0f);
  EXPECT_EQ(y, 10.0f);
  EXPECT_EQ(z, 7.0f);
  // A new extent discards the model matrix.
  vdc_extent(dev, 0, 0, 0, 1, 1, 0);
  transform_point(dev, kTransformModel, 3, 5, 7, &x, &y, &z);
  EXPECT_EQ(x, 3.0f);
  // The matrix stack holds 18; a push beyond that does nothing at all.
  const float twice[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  for (int k = 0; k < kMatrixStackDepth; ++k) push_concat_matrix(dev, twice, 0, kPushFrame);
  transform_point(dev, kTransformModel, 1, 0, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, float(1 << kMatrixStackDepth));
  push_concat_matrix(dev, twice, 0, kPushFrame);
  transform_point(dev, kTransformModel, 1, 0, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, float(1 << kMatrixStackDepth));
  pop_matrix_all(dev);
  transform_point(dev, kTransformModel, 1, 0, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, 1.0f);
}

// What gopen sets: the defaults of the record, the depth (1, 8 and 24 kept, anything else the
// display's), the colour table size (the smaller of 2^depth and the palette's colours) and the
// device's own table exactly when that is 256.
TEST_F(Kernel, OpenedDevicesStartFromTheirDefaults) {
  const int white = gp_findColorIndex(255, 255, 255);
  for (int depth : {1, 8, 24, 0, 2, 7, 9, 16, 23, 25, 32}) {
    SCOPED_TRACE(depth);
    const int dev = gopen("/dev/null", 0, "SMDpixel", depth == 8 ? kOpenMatrices3d : 3, depth);
    const gdevice* d = gdev_get(dev);
    ASSERT_NE(d, nullptr);
    const int want_depth = depth == 1 || depth == 8 || depth == 24 ? depth : gp_displayDepth();
    EXPECT_EQ(d->depth, want_depth);
    const int64_t colours = std::min<int64_t>(int64_t(1) << want_depth, gp_numColors());
    EXPECT_EQ(d->color_table_size, colours);
    EXPECT_EQ(d->own_color_table != 0, colours == 256);
    EXPECT_EQ(d->color_table != nullptr, colours == 256);
    EXPECT_EQ(d->color_entries, colours == 256 ? 256 : 0);
    EXPECT_EQ(d->matrices_3d, depth == 8 ? 1 : 0);  // only the bit of 4 (3 has bits 1 and 2)
    EXPECT_EQ(d->surface, nullptr);
    EXPECT_EQ(d->in_use, 1);
    EXPECT_EQ(d->stack_depth, 0);
    EXPECT_EQ(d->window_device, 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(d->vdc_min[k], 0.0f);
      EXPECT_EQ(d->vdc_max[k], 1.0f);
    }
    EXPECT_EQ(d->interior_flags, 3u);
    EXPECT_EQ(d->line_style, 0);
    EXPECT_EQ(d->pattern_phase, 0);
    EXPECT_EQ(d->text_color, white);
    EXPECT_EQ(d->line_color, white);
    EXPECT_EQ(d->perimeter_color, white);
    EXPECT_EQ(d->fill_color, 0);
    EXPECT_EQ(d->background_color, 0);
    EXPECT_EQ(d->char_height, 0.02f);
    EXPECT_EQ(d->raster_op, 0);
    EXPECT_EQ(d->write_mask, 255);
    EXPECT_EQ(d->text_dirty, 1);
    EXPECT_EQ(d->font_pixels, 0);
    EXPECT_EQ(d->text_angle, 0);
    EXPECT_EQ(std::vector<float>(d->clip_vdc, d->clip_vdc + 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(std::vector<float>(d->pick_box, d->pick_box + 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(std::vector<int16_t>(d->clip_dc, d->clip_dc + 4), (std::vector<int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(d->clip_level, 2);
    EXPECT_EQ(d->pick_on, 0);
    EXPECT_EQ(d->first_pixel, 0);
    EXPECT_EQ(d->line_width_vdc, 0.0f);
    gclose(dev);
  }
}

// The band around w = 1 inside which x and y are not divided, just inside and outside each end;
// a push in the base mode saves only into an empty stack; pop takes the top off; a viewport on a
// memory device changes nothing.
TEST_F(Kernel, TheUndividedBandOfWTheStackAndTheViewportOfAMemoryDevice) {
  const int dev = memory_device(10, 10);
  const struct {
    float w;
    bool divided;
  } cases[] = {{0.99985f, true}, {0.99995f, false}, {1.00005f, false}, {1.00015f, true}, {-1.0f, true}};
  for (const auto& c : cases) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, c.w};
    concat_matrix(dev, m, kConcatReplace);
    float x = 0, y = 0, z = 0;
    transform_point(dev, kTransformModel, 3, 5, 7, &x, &y, &z);
    EXPECT_EQ(x, c.divided ? 3 / c.w : 3.0f) << c.w;
    EXPECT_EQ(y, c.divided ? 5 / c.w : 5.0f) << c.w;
    EXPECT_EQ(z, 7.0f) << c.w;
  }
  vdc_extent(dev, 0, 0, 0, 10, 10, 1);
  const float twice[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  const float thrice[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
  float x = 0;
  push_concat_matrix(dev, twice, 0, kPushBase);   // saves the identity, then x2
  push_concat_matrix(dev, thrice, 0, kPushBase);  // the stack is not empty: no save, x6
  EXPECT_EQ(gdev_get(dev)->stack_depth, 1);
  push_concat_matrix(dev, twice, 0, kPushFrame);  // saves x6, then x12
  transform_point(dev, kTransformModel, 1, 0, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, 12.0f);
  pop_matrix(dev);
  transform_point(dev, kTransformModel, 1, 0, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, 6.0f);
  pop_matrix(dev);
  transform_point(dev, kTransformModel, 1, 0, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, 1.0f);
  pop_matrix(dev);  // empty: the model matrix stays
  transform_point(dev, kTransformModel, 1, 0, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, 1.0f);
  push_concat_matrix(dev, twice, 0, kPushFrame);
  view_port(dev, 0, 0.25f, 0.25f, 0, 0.75f, 0.75f);  // no window: nothing, the model stays
  transform_point(dev, kTransformModel, 1, 0, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, 2.0f);
  EXPECT_EQ(gdev_get(dev)->stack_depth, 1);
  transform_point(dev, kTransformToDevice, 5, 5, 0, &x, nullptr, nullptr);
  EXPECT_EQ(x, 10.0f);
}

TEST_F(Kernel, ModelMatricesComposeInTheirModesOrder) {
  // Translate x by 1, then scale by 2 (or the reverse): 3 goes to 7 when the scale acts first.
  const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
  const float twice[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  const int dev = memory_device(10, 10);
  const struct {
    int mode;
    float x;
  } cases[] = {{kConcatBefore, 7}, {kConcatAfter, 8}, {kConcatReplace, 6}, {3, 4}};
  for (const auto& c : cases) {
    concat_matrix(dev, shift, kConcatReplace);
    concat_matrix(dev, twice, c.mode);
    float x = 0;
    transform_point(dev, kTransformModel, 3, 0, 0, &x, nullptr, nullptr);
    EXPECT_EQ(x, c.x) << "mode " << c.mode;
  }
  // Without the 3-D bit the matrices are 3 x 3, their translation in the last row.
  const int flat = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  const float move[9] = {1, 0, 9, 0, 1, 9, 4, 5, 1};
  concat_matrix(flat, move, kConcatReplace);
  float x = 0, y = 0;
  transform_point(flat, kTransformModel, 1, 1, 0, &x, &y, nullptr);
  EXPECT_EQ(x, 5.0f);
  EXPECT_EQ(y, 6.0f);
}

TEST_F(Kernel, ClipLevelsChooseTheRectangleOrTheWholeSurface) {
  const int dev = memory_device(10, 8);
  clip_rectangle(dev, 2, 3, 5, 6);
  const struct {
    int level;
    int16_t box[4];
  } cases[] = {{1, {2, 3, 5, 6}}, {2, {0, 0, 9, 7}}, {3, {0, 0, 9, 7}}, {4, {2, 3, 5, 6}},
               {5, {2, 3, 5, 6}}, {0, {2, 3, 5, 6}}, {2, {0, 0, 9, 7}}, {-1, {0, 0, 9, 7}}};
  for (const auto& c : cases) {
    clip_indicator(dev, c.level);
    make_picture_current(dev);  // the next selection recomputes the box
    ASSERT_NE(gdev_target_surface(dev), nullptr);
    EXPECT_EQ(gcurrent_target, gdev_surface(dev)) << "level " << c.level;  // an ignored level keeps a usable one
    EXPECT_EQ(std::vector<int16_t>(gclip_box, gclip_box + 4), std::vector<int16_t>(c.box, c.box + 4))
        << "level " << c.level;
  }
  // A rectangle reaching past the surface is held to its last column and row.
  clip_rectangle(dev, -3, -3, 40, 40);
  const int16_t* held = gdev_get(dev)->clip_dc;
  EXPECT_EQ(std::vector<int16_t>(held, held + 4), (std::vector<int16_t>{0, 0, 9, 7}));
  clip_indicator(dev, 1);
  ASSERT_NE(gdev_target_surface(dev), nullptr);
  EXPECT_EQ(std::vector<int16_t>(gclip_box, gclip_box + 4), (std::vector<int16_t>{0, 0, 9, 7}));
}

TEST_F(Kernel, AttributeCodesMapAsTheCallersExpect) {
  const int dev = memory_device(4, 4);
  line_type(dev, 1);
  EXPECT_EQ(gdev_get(dev)->line_pattern, 0x07FF07FFu);
  line_type(dev, 2);
  EXPECT_EQ(gdev_get(dev)->line_pattern, 0x33333333u);
  gdev_get(dev)->pattern_phase = 5;
  line_type(dev, 9);
  EXPECT_EQ(gdev_get(dev)->line_pattern, 0x33333333u);
  EXPECT_EQ(gdev_get(dev)->pattern_phase, 32);
  const struct {
    int mode, op;
  } modes[] = {{6, 2}, {0, 2}, {2, 0}, {4, 3}, {5, 5}, {7, 1}, {1, 3}, {8, 0}};
  for (const auto& m : modes) {
    drawing_mode(dev, m.mode);
    EXPECT_EQ(gdev_get(dev)->raster_op, m.op) << m.mode;
  }
  EXPECT_EQ(gdev_get(dev)->clear_mode, 0);
  gsurface* s = gdev_surface(dev);
  ASSERT_EQ(gsurf_alloc_zbuffer(s), 1);
  clear_control(dev, 0x101);
  EXPECT_EQ(gdev_get(dev)->clear_mode, 0x101);
  EXPECT_EQ(s->zbuffer, nullptr);
  clear_control(dev, 0x17);
  EXPECT_EQ(gdev_get(dev)->clear_mode, 0x101);
  // Every style's pattern, the styles 1 and 2 exchanged.
  const struct {
    int type;
    uint32_t pattern;
  } styles[] = {{0, 0xFFFFFFFFu}, {1, 0x07FF07FFu}, {2, 0x33333333u}, {3, 0x18FF18FFu},
                {4, 0x7E667E66u}, {5, 0x000FFFFFu}, {6, 0x00FFFF00u}, {7, 0x1FF01FF0u}};
  for (const auto& st : styles) {
    line_type(dev, st.type);
    EXPECT_EQ(gdev_get(dev)->line_pattern, st.pattern) << st.type;
  }
  line_type(dev, -1);
  EXPECT_EQ(gdev_get(dev)->line_pattern, 0x1FF01FF0u) << "an unknown style keeps the last";
  line_type(dev, 8);
  EXPECT_EQ(gdev_get(dev)->line_pattern, 0x1FF01FF0u);
  drawing_mode(dev, 3);
  EXPECT_EQ(gdev_get(dev)->raster_op, 0);
  drawing_mode(dev, -1);
  EXPECT_EQ(gdev_get(dev)->raster_op, 0);
  // The clear modes kept, with or without the two flag bits; the others refused.
  for (int mode : {1, 17, 33, 65, 0x81, 0x1A1}) {
    clear_control(dev, 0x17);
    clear_control(dev, mode);
    EXPECT_EQ(gdev_get(dev)->clear_mode, mode) << mode;
  }
  for (int mode : {0, 2, 16, 18, 32, 34, 64, 66, 0x80}) {
    clear_control(dev, 65);
    clear_control(dev, mode);
    EXPECT_EQ(gdev_get(dev)->clear_mode, 65) << mode;
  }
  // The interior bits one at a time, the other bits kept; the write mask its low byte.
  gdev_get(dev)->interior_flags = 3 | 8;
  interior_style(dev, 0, 1);
  EXPECT_EQ(gdev_get(dev)->interior_flags, 2 | 8);
  interior_style(dev, 5, 0);
  EXPECT_EQ(gdev_get(dev)->interior_flags, 1 | 8);
  write_enable(dev, 0x1F0F);
  EXPECT_EQ(gdev_get(dev)->write_mask, 0x0F);
  // The window devices' mixes.
  const struct {
    int op, mix;
  } mixes[] = {{1, 15}, {2, 7}, {3, 9}, {0, 13}, {5, 13}, {4, 13}};
  for (const auto& m : mixes) EXPECT_EQ(gdev_gdi_mix(m.op), m.mix) << m.op;
}

// Clearing by the clear mode: nothing before one is set, the whole surface for 1 and 65, the
// device's clip rectangle for 17 and 33, all in the background colour.
TEST_F(Kernel, ClearingFollowsTheClearMode) {
  const int dev = memory_device(8, 6);
  gsurface* s = gdev_surface(dev);
  ASSERT_NE(s, nullptr);
  clip_rectangle(dev, 2, 1, 5, 4);
  clip_indicator(dev, 1);
  const int16_t* c = gdev_get(dev)->clip_dc;
  ASSERT_TRUE(c[0] > 0 && c[2] < 7 && c[1] > 0 && c[3] < 5) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  background_color_index(dev, 5);
  const struct {
    int mode;  // -1: none set
    bool whole, clipped;
  } cases[] = {{-1, false, false}, {1, true, true}, {65, true, true}, {17, false, true}, {33, false, true}, {0x111, false, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    if (k.mode >= 0) clear_control(dev, k.mode);
    for (int r = 0; r < 6; ++r) std::memset(s->bits + r * s->row_bytes, 0, 8);
    clear_view_surface(dev);
    for (int r = 0; r < 6; ++r)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= std::min(c[0], c[2]) && x <= std::max(c[0], c[2]) && r >= std::min(c[1], c[3]) &&
                            r <= std::max(c[1], c[3]);
        EXPECT_EQ(s->bits[r * s->row_bytes + x], (k.whole || (inside && k.clipped)) ? 5 : 0) << x << ", row " << r;
      }
  }
}

TEST_F(Kernel, SurfaceRowsColoursAndZBuffer) {
  gsurface* s24 = gsurf_create(3, 2, 24);
  gsurface* s8 = gsurf_create(5, 2, 8);
  ASSERT_TRUE(s24 && s8);
  EXPECT_EQ(s24->row_bytes, 12);
  EXPECT_EQ(s8->row_bytes, 8);
  gsurface* odd = gsurf_create(2, 2, 16);
  ASSERT_NE(odd, nullptr);
  EXPECT_TRUE(odd->bytes_per_pixel == 1 || odd->bytes_per_pixel == 3);
  auto* h = reinterpret_cast<gdi::BITMAPINFOHEADER*>(s8->dib);
  EXPECT_EQ(h->biHeight, 2);  // positive: rows bottom-up
  h->biClrUsed = 4;
  gsurf_set_color(s8, 256, 1, 2, 3);
  EXPECT_EQ(h->biClrUsed, 4u);
  gsurf_set_color(s8, 10, 1, 2, 3);
  EXPECT_EQ(h->biClrUsed, 11u);
  EXPECT_EQ(gsurf_fill_rgb(s8, 9, 9, 9), 16);  // no such colour: index 0
  EXPECT_EQ(s8->bits[0], 0);
  gsurf_fill_rgb(s8, 1, 2, 3);
  EXPECT_EQ(s8->bits[7], 10);
  ASSERT_EQ(gsurf_alloc_zbuffer(s8), 1);
  s8->zbuffer[3] = 5;
  gsurf_fill_rect(s8, 4, 1, 1, 0, 2, 255, 0);  // corners in either order
  EXPECT_EQ(s8->bits[0], 10);
  EXPECT_EQ(s8->bits[1], 2);
  EXPECT_EQ(s8->bits[8 + 4], 2);
  EXPECT_EQ(s8->zbuffer[3], 5);
  gsurf_fill_rect(s8, -9, 0, -1, 1, 7, 255, 0);
  EXPECT_EQ(s8->bits[0], 10);
  gsurf_clear(s8, 0, 0, 0, 0, 0x0F);
  EXPECT_EQ(s8->bits[1], 0);
  EXPECT_EQ(s8->zbuffer[3], 32639);
  // 24-bit fills: blue, green, red in every pixel of the rows, the row padding untouched.
  std::memset(s24->bits, 0xEE, 24);
  gsurf_fill_rgb(s24, 1, 2, 3);
  EXPECT_EQ(std::vector<uint8_t>(s24->bits, s24->bits + 24),
            (std::vector<uint8_t>{3, 2, 1, 3, 2, 1, 3, 2, 1, 0xEE, 0xEE, 0xEE, 3, 2, 1, 3, 2, 1, 3, 2, 1, 0xEE, 0xEE, 0xEE}));
  gsurf_fill_rgb(s24, 7, 7, 7);
  EXPECT_EQ(std::vector<uint8_t>(s24->bits, s24->bits + 9), std::vector<uint8_t>(9, 7));
  uint8_t c[3];
  gsurf_color_bytes(s24, 5, c);
  gsurf_fill_rect(s24, 2, 1, 1, 1, 5, 255, 0);  // the top row's last two pixels
  EXPECT_EQ(std::vector<uint8_t>(s24->bits + 12, s24->bits + 24),
            (std::vector<uint8_t>{7, 7, 7, c[0], c[1], c[2], c[0], c[1], c[2], 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(std::vector<uint8_t>(s24->bits, s24->bits + 9), std::vector<uint8_t>(9, 7));
  gsurf_free(s24);
  gsurf_free(s8);
  gsurf_free(odd);
}

// The 2-D fill takes at most 700 vertices: a circle of 700 is filled, one of 701 leaves the
// surface as it was.
TEST_F(Kernel, TwoDimensionalFillsTakeAtMost700Vertices) {
  for (int count : {700, 701}) {
    SCOPED_TRACE(count);
    gsurface* s = gsurf_create(40, 40, 8);
    ASSERT_NE(s, nullptr);
    std::memset(s->bits, 0, size_t(s->row_bytes) * 40);
    std::vector<gvertex2> v(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      const double a = 2 * 3.14159265358979 * k / count;
      v[size_t(k)] = gvertex2{float(20 + 12 * std::cos(a)), float(20 + 12 * std::sin(a))};
    }
    gsurf_fill_polygon2d(count, v.data(), s, 9, 0, 0xFF);
    int painted = 0;
    for (int i = 0; i < s->row_bytes * 40; ++i) painted += s->bits[i] != 0;
    if (count == 700) {
      // pi r^2 pixels, within the rim.
      EXPECT_NEAR(painted, 3.14159265358979 * 144, 2 * 3.14159265358979 * 12);
    } else {
      EXPECT_EQ(painted, 0);
    }
    gsurf_free(s);
  }
}

// The 3-D fill takes at most ten vertices: a decagon is filled, a polygon that says it has eleven
// draws nothing at all.
TEST_F(Kernel, ThreeDimensionalFillsTakeAtMostTenVertices) {
  for (int count : {10, 11}) {
    SCOPED_TRACE(count);
    gsurface* s = gsurf_create(40, 40, 8);
    ASSERT_NE(s, nullptr);
    std::memset(s->bits, 0, size_t(s->row_bytes) * 40);
    gpoly3d p{};
    p.count = count;
    for (int k = 0; k < kMaxPoly3dVertices; ++k) {
      const double a = 2 * 3.14159265358979 * k / kMaxPoly3dVertices;
      p.v[k] = gvertex3{int32_t(20 + 12 * std::cos(a)), int32_t(20 + 12 * std::sin(a)), 10, {9, 9, 9}, 0};
    }
    const int16_t clip[4] = {0, 0, 39, 39};
    gsurf_fill_polygon3d(&p, clip, s, kInteriorFill | kInteriorEdge, 9);
    int painted = 0;
    for (int i = 0; i < s->row_bytes * 40; ++i) painted += s->bits[i] != 0;
    if (count == 10) {
      EXPECT_GT(painted, 300);
    } else {
      EXPECT_EQ(painted, 0);
    }
    gsurf_free(s);
  }
}

TEST_F(Kernel, PrintCaptureCopiesTheBackgroundWhiteAndKeepsTheTable) {
  gsurface* s = gsurf_create(2, 1, 8);
  ASSERT_NE(s, nullptr);
  gsurf_set_color(s, 255, 255, 255, 255);
  gsurf_set_color(s, 11, 10, 20, 30);
  s->bits[0] = 0;
  s->bits[1] = 255;
  ASSERT_EQ(gp_beginCapture(pt_make(0, 0), pt_make(2, 2), 1), 1);
  gdi::HBITMAP bm = gsurf_make_ddb(s);
  gp_endCapture();
  gp_freeCapture();
  ASSERT_NE(bm, nullptr);
  gdi::BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 1;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  uint32_t px[2] = {1, 1};
  gdi::HDC dc = gdi::CreateCompatibleDC(nullptr);
  ASSERT_EQ(gdi::GetDIBits(dc, bm, 0, 1, px, &bi, gdi::DIB_RGB_COLORS), 1);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(bm);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);  // colour 0 printed white
  EXPECT_EQ(px[1] & 0xFFFFFF, 0u);         // colour 255 printed black
  const auto* t = reinterpret_cast<const gdi::RGBQUAD*>(s->dib + 40);
  EXPECT_EQ((std::vector<int>{t[0].rgbRed, t[0].rgbGreen, t[0].rgbBlue}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ((std::vector<int>{t[255].rgbRed, t[255].rgbGreen, t[255].rgbBlue}), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ((std::vector<int>{t[11].rgbRed, t[11].rgbGreen, t[11].rgbBlue}), (std::vector<int>{10, 20, 30}));
  gsurf_free(s);
}

TEST_F(Kernel, DepthLinesStepTheirDepthAndTestByTheirMode) {
  const int dev = memory_device(12, 3);
  gsurface* s = gdev_target_surface(dev);  // the clip box is the whole surface
  ASSERT_NE(s, nullptr);
  auto row_depths = [&](int n) { return std::vector<int>(s->zbuffer, s->zbuffer + n); };
  auto reset = [&] {
    gsurf_free_zbuffer(s);
    ASSERT_EQ(gsurf_alloc_zbuffer(s), 1);
    std::memset(s->bits, 0, size_t(s->row_bytes) * 3);
  };
  // Depth 100 to 110 in 4 steps: quotient 2, remainder 2 spread by the error term. OR lines
  // store their depth 32 nearer.
  reset();
  gdpoint3 a{0, 0, 100}, b{4, 0, 110};
  gsurf_line3d_mode(s, &a, &b, 1, kModeOr);
  EXPECT_EQ(row_depths(5), (std::vector<int>{68, 71, 73, 76, 78}));
  // The same from the right end: the walk is exchanged and the depths follow the pixels.
  reset();
  a = {4, 0, 110};
  b = {0, 0, 100};
  gsurf_line3d_mode(s, &a, &b, 1, kModeOr);
  EXPECT_EQ(row_depths(5), (std::vector<int>{68, 71, 73, 76, 78}));
  // A depth falling along the walk: the quotient and the extra step take the sign of dz.
  reset();
  a = {0, 0, 110};
  b = {4, 0, 100};
  gsurf_line3d_mode(s, &a, &b, 1, kModeOr);
  EXPECT_EQ(row_depths(5), (std::vector<int>{78, 75, 73, 70, 68}));
  // Down a column: each step goes one z-buffer row on (100, 105, 110 less the bias).
  reset();
  a = {1, 0, 100};
  b = {1, 2, 110};
  gsurf_line3d_mode(s, &a, &b, 1, kModeOr);
  EXPECT_EQ((std::vector<int>{s->zbuffer[1], s->zbuffer[13], s->zbuffer[25]}), (std::vector<int>{68, 73, 78}));
  EXPECT_EQ(s->zbuffer[2], 0x7F7F);
  // Ten steps of one.
  reset();
  a = {0, 0, 100};
  b = {10, 0, 110};
  gsurf_line3d_mode(s, &a, &b, 1, kModeOr);
  EXPECT_EQ(row_depths(11), (std::vector<int>{68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78}));
  // A replace line is drawn over nearer depths and leaves them; one pixel of it is tested strictly.
  reset();
  for (int x = 0; x < 12; ++x) s->zbuffer[x] = 50;
  a = {0, 0, 100};
  b = {3, 0, 100};
  gsurf_line3d(s, &a, &b, 7);
  EXPECT_EQ(std::vector<int>(s->bits, s->bits + 5), (std::vector<int>{7, 7, 7, 7, 0}));
  EXPECT_EQ(row_depths(4), (std::vector<int>{50, 50, 50, 50}));
  a = b = {5, 0, 50};
  gsurf_line3d(s, &a, &b, 7);
  EXPECT_EQ(s->bits[5], 0);
  gsurf_line3d_mode(s, &a, &b, 7, kModeXor);
  EXPECT_EQ(s->bits[5], 7);
  EXPECT_EQ(s->zbuffer[5], 50);  // a single pixel carries no bias
  // Under a partial mask the bias is 4, and a line with an end off the surface draws nothing.
  reset();
  a = {0, 1, 100};
  b = {2, 1, 100};
  gsurf_line3d_masked(s, &a, &b, 0xFF, kModeOr, 0x0F);
  EXPECT_EQ(std::vector<int>(s->zbuffer + 12, s->zbuffer + 15), (std::vector<int>{96, 96, 96}));
  EXPECT_EQ(s->bits[s->row_bytes], 0x0F);
  reset();
  b = {12, 1, 100};
  gsurf_line3d_masked(s, &a, &b, 0xFF, kModeOr, 0x0F);
  EXPECT_EQ(std::vector<int>(s->bits + s->row_bytes, s->bits + s->row_bytes + 12), std::vector<int>(12, 0));
}

// The depth tests at their edges: a biased line is drawn where its depth less the bias (32 on all
// planes, 4 under a partial mask) is at or above the stored depth and not one nearer; a masked
// replace line ignores depths; a mode outside 0..3 draws nothing; a masked line with both ends on
// the surface is drawn up to its last column and row.
TEST_F(Kernel, DepthTestEdgesOfEachEntry) {
  const int dev = memory_device(12, 3);
  gsurface* s = gdev_target_surface(dev);
  ASSERT_NE(s, nullptr);
  const struct {
    const char* what;
    int entry;  // 0 replace, 1 by mode, 2 masked
    int16_t mode;
    int16_t stored;
    bool drawn;
    int16_t after;  // the stored depth afterwards
  } cases[] = {
      {"or, stored = 100 - 32", 1, kModeOr, 68, true, 68},
      {"or, stored = 100 - 33", 1, kModeOr, 67, false, 67},
      {"and, stored far", 1, kModeAnd, 500, true, 68},
      {"replace by mode, biased too", 1, kModeReplace, 68, true, 68},
      {"replace by mode, stored = 100 - 33", 1, kModeReplace, 67, false, 67},
      {"mode 4", 1, 4, 500, false, 500},
      {"mode -1", 1, -1, 500, false, 500},
      {"masked or, stored = 100 - 4", 2, kModeOr, 96, true, 96},
      {"masked or, stored = 100 - 5", 2, kModeOr, 95, false, 95},
      {"masked replace, stored near", 2, kModeReplace, 10, true, 10},
      {"masked mode 4", 2, 4, 500, false, 500},
      {"replace, stored near", 0, kModeReplace, 10, true, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gsurf_free_zbuffer(s);
    ASSERT_EQ(gsurf_alloc_zbuffer(s), 1);
    std::memset(s->bits, 0, size_t(s->row_bytes) * 3);
    for (int i = 0; i < 36; ++i) s->zbuffer[i] = c.stored;
    // A one-colour surface row: the AND of 0 stays 0, so AND starts from all bits set.
    if (c.mode == kModeAnd) std::memset(s->bits, 0xFF, size_t(s->row_bytes) * 3);
    gdpoint3 a{0, 2, 100}, b{11, 2, 100};
    if (c.entry == 0) gsurf_line3d(s, &a, &b, 6);
    else if (c.entry == 1) gsurf_line3d_mode(s, &a, &b, 6, c.mode);
    else gsurf_line3d_masked(s, &a, &b, 6, c.mode, 0x0F);
    const uint8_t* row = s->bits + 2 * s->row_bytes;
    const int want = c.drawn ? 6 : c.mode == kModeAnd ? 0xFF : 0;
    for (int x : {0, 11}) {
      EXPECT_EQ(row[x], want) << x;
      EXPECT_EQ(s->zbuffer[24 + x], c.after) << x;
    }
  }
  // A masked line from the bottom-left corner to the top-right one is on the surface and drawn.
  gsurf_free_zbuffer(s);
  ASSERT_EQ(gsurf_alloc_zbuffer(s), 1);
  std::memset(s->bits, 0, size_t(s->row_bytes) * 3);
  gdpoint3 a{0, 2, 100}, b{11, 0, 100};
  gsurf_line3d_masked(s, &a, &b, 6, kModeOr, 0x0F);
  EXPECT_EQ(s->bits[2 * s->row_bytes], 6);
  EXPECT_EQ(s->bits[11], 6);
  // One row below the surface: nothing.
  std::memset(s->bits, 0, size_t(s->row_bytes) * 3);
  a = {0, 3, 100};
  gsurf_line3d_masked(s, &a, &b, 6, kModeOr, 0x0F);
  EXPECT_EQ(s->bits[11], 0);
  a = {-1, 2, 100};
  gsurf_line3d_masked(s, &a, &b, 6, kModeOr, 0x0F);
  EXPECT_EQ(s->bits[11], 0) << "one column left of the surface";
}

// A clipped end takes its share of the depth difference, rounded: half of 201 above 0 is 100.5,
// stored as 101 (a truncation would give 100).
TEST_F(Kernel, ClippedEndsTakeTheirRoundedDepth) {
  const int dev = memory_device(12, 3);
  ASSERT_NE(gdev_target_surface(dev), nullptr);
  gdpoint3 a{-11, 1, 0}, b{11, 1, 201};
  ASSERT_EQ(gsurf_clip_line3d(&a, &b), 0);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.z, 101);
  gdpoint3 c{0, 5, 0}, d{11, 5, 10};
  EXPECT_EQ(gsurf_clip_line3d(&c, &d), 1) << "below the clip box";
}

// The phase is the number of pattern bits still to come: the next pixel takes bit 32 - phase, and
// a phase of 0 starts the word afresh like 32.
TEST_F(Kernel, DashedLinesContinueTheirPatternFromThePhase) {
  const int dev = memory_device(16, 1);
  gsurface* s = gdev_target_surface(dev);  // the clip box is the whole surface
  ASSERT_NE(s, nullptr);
  const uint32_t pattern = 0x80000005u;  // bits 0, 2 and 31
  const struct {
    int32_t phase;
    std::vector<int> drawn;  // pixels 0..9
    int32_t after;
  } cases[] = {
      {32, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 22},
      {0, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 22},
      {1, {1, 1, 0, 1, 0, 0, 0, 0, 0, 0}, 23},
      {3, {0, 0, 1, 1, 0, 1, 0, 0, 0, 0}, 25},
      {10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 32},
  };
  for (const auto& c : cases) {
    std::memset(s->bits, 0, size_t(s->row_bytes));
    const int32_t after = gsurf_line_dashed(s, gd_pack(0, 0), gd_pack(9, 0), 1, kModeReplace, pattern, c.phase, 1);
    EXPECT_EQ(std::vector<int>(s->bits, s->bits + 10), c.drawn) << "phase " << c.phase;
    EXPECT_EQ(after, c.after) << "phase " << c.phase;
  }
}

TEST_F(Kernel, FontSizeFollowsTheShorterSide) {
  const int dev = memory_device(400, 300);
  vdc_extent(dev, 0, 0, 0, 1, 1, 0);
  const struct {
    float height;
    int pixels;
  } cases[] = {{0.05f, 15}, {0.001f, 2}, {0.005f, 2}, {1.0f, 44}};  // 1.5 pixels also take the floor
  for (const auto& c : cases) {
    character_height(dev, c.height);
    text2d(dev, 0.5f, 0.5f, "");
    EXPECT_EQ(gdev_get(dev)->font_pixels, c.pixels) << c.height;
  }
  // A square surface is sized by its height and the VDC y extent, a tall one by its width and the
  // x extent: 300 x 0.05 over an extent of 1 is 15 pixels, over 2 it is 7.
  const struct {
    int width, height;
    float x_extent, y_extent;
    int pixels;
  } sides[] = {{300, 300, 2, 1, 15}, {300, 300, 1, 2, 7}, {300, 400, 1, 2, 15}, {300, 400, 2, 1, 7}};
  for (const auto& c : sides) {
    const int d = memory_device(c.width, c.height);
    vdc_extent(d, 0, 0, 0, c.x_extent, c.y_extent, 0);
    character_height(d, 0.05f);
    text2d(d, 0.5f, 0.5f, "");
    EXPECT_EQ(gdev_get(d)->font_pixels, c.pixels) << c.width << " x " << c.height << ", " << c.x_extent << " by " << c.y_extent;
  }
  // Each text setting but the alignment marks the font for recomputing.
  gdevice* d = gdev_get(dev);
  d->text_dirty = 0;
  text_option(dev, 3);
  EXPECT_EQ(d->text_dirty, 1);
}

// The columns and rows of the pixels that differ from the background.
struct Ink {
  int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
};
Ink ink_of(const gsurface* s) {
  Ink k;
  for (int r = 0; r < s->height; ++r)
    for (int x = 0; x < s->width; ++x)
      if (s->bits[r * s->row_bytes + x]) {
        k.left = std::min(k.left, x);
        k.right = std::max(k.right, x);
        k.bottom = std::min(k.bottom, r);
        k.top = std::max(k.top, r);
      }
  return k;
}

TEST_F(Kernel, TextIsAlignedByFractionsOfItsExtent) {
  const int dev = memory_device(200, 100);
  character_height(dev, 20);
  text_color_index(dev, 9);
  text_alignment(dev, 6, 2, 0, 0);  // centred both ways
  text2d(dev, 100, 50, "HH");
  const Ink c = ink_of(gdev_surface(dev));
  ASSERT_GE(c.right, 0) << "no text drawn";
  EXPECT_NEAR((c.left + c.right) / 2.0, 100, 3);
  EXPECT_EQ(gdev_surface(dev)->bits[c.bottom * gdev_surface(dev)->row_bytes + c.left] == 9 ||
                gdev_surface(dev)->bits[c.top * gdev_surface(dev)->row_bytes + c.right] == 9,
            true);
  std::memset(gdev_surface(dev)->bits, 0, size_t(gdev_surface(dev)->row_bytes) * 100);
  text_alignment(dev, 0, 8, 0, 0);  // bottom left corner at the point
  text2d(dev, 20, 30, "HH");
  const Ink b = ink_of(gdev_surface(dev));
  EXPECT_GE(b.left, 20);
  EXPECT_LE(b.left, 24);
  EXPECT_GE(b.bottom, 30);
  std::memset(gdev_surface(dev)->bits, 0, size_t(gdev_surface(dev)->row_bytes) * 100);
  text2d(dev, -200, 30, "HH");  // wholly cut off on the left
  EXPECT_LT(ink_of(gdev_surface(dev)).right, 0);
  // A string drawn beyond the top or right edge writes nothing outside the surface (ASan).
  text2d(dev, 195, 98, "HHHH");
}

TEST_F(Kernel, TextDirectionAndAlignmentSelectors) {
  const int dev = memory_device(200, 100);
  gdevice* d = gdev_get(dev);
  const struct {
    float up_x, up_y;
    int angle;
  } ups[] = {{-1, 0, 900}, {0, 1, 0}, {1, 0, -900}, {1, 1, 0}, {-1, 1, 0}, {-2, 1, 900}, {0, -1, 900}};
  for (const auto& u : ups) {
    d->text_dirty = 0;
    text_orientation2d(dev, u.up_x, u.up_y, 0);
    EXPECT_EQ(d->text_angle, u.angle) << u.up_x << "," << u.up_y;
    EXPECT_EQ(d->text_dirty, 1);
  }
  // Paths: 0 and 1 run along, 2 up, 3 down; others only mark the font for recomputing.
  const struct {
    int path, angle, code;
  } paths[] = {{2, 900, 2}, {4, 900, 2}, {7, 900, 2}, {1, 0, 1}, {3, -900, 3}, {-1, -900, 3}, {0, 0, 0}};
  for (const auto& p : paths) {
    d->text_dirty = 0;
    text_path(dev, p.path);
    EXPECT_EQ(d->text_angle, p.angle) << "path " << p.path;
    EXPECT_EQ(d->text_path_code, p.code) << "path " << p.path;
    EXPECT_EQ(d->text_dirty, 1);
  }
  // Alignment kinds; 4 and 6 follow the path, 500 stands for the baseline.
  const struct {
    int path, h, v;
    float halign, valign;
  } kinds[] = {{0, 2, 0, 1, 1},     {0, 3, 5, 0.25f, 0.75f}, {0, 6, 2, 0.5f, 0.5f}, {0, 0, 8, 0, 0},
               {0, 1, 4, 0, 0},     {0, 4, 6, 0, 500},       {1, 4, 6, 1, 500},     {2, 4, 6, 0.5f, 500},
               {3, 4, 6, 0.5f, 1},  {0, 5, 3, 0.5f, 500},    {0, 7, 1, 0.5f, 1000}, {0, 9, 7, 0.5f, 1000}};
  for (const auto& k : kinds) {
    text_path(dev, k.path);
    d->text_dirty = 0;
    text_alignment(dev, k.h, k.v, 0.25f, 0.75f);
    EXPECT_EQ(d->text_halign, k.halign) << k.h << "/" << k.v;
    EXPECT_EQ(d->text_valign, k.valign) << k.h << "/" << k.v;
    EXPECT_EQ(d->text_dirty, 0);
  }
  // The next font computation turns the placeholders into ratios of the font's metrics.
  text_path(dev, 0);
  character_height(dev, 20);
  text_alignment(dev, 0, 3, 0, 0);
  text2d(dev, 50, 50, "H");
  const gglyphs& g = gdev_surface(dev)->glyphs;
  ASSERT_GT(g.atlas_height, 0);
  EXPECT_FLOAT_EQ(d->text_valign, float(g.descent) / float(g.atlas_height));
  text_alignment(dev, 0, 1, 0, 0);
  character_height(dev, 20);
  text2d(dev, 50, 50, "H");
  EXPECT_FLOAT_EQ(d->text_valign, float(g.height) / float(g.atlas_height));
  // Set after the font was computed, with nothing else changed, the placeholder stays.
  text_alignment(dev, 0, 3, 0, 0);
  text2d(dev, 50, 50, "H");
  EXPECT_EQ(d->text_valign, 500.0f);
  // A placeholder is any value from 499 to 501 (and from 999 to 1001); just outside is a fraction.
  const struct {
    float value;
    bool baseline, cell;
  } held[] = {{499, true, false}, {501, true, false}, {498.9f, false, false}, {501.1f, false, false},
              {999, false, true},  {1001, false, true}, {998.9f, false, false}, {1001.1f, false, false}};
  for (const auto& h : held) {
    text_alignment(dev, 0, 5, 0, h.value);
    character_height(dev, 20);
    text2d(dev, 50, 50, "H");
    const float want = h.baseline ? float(g.descent) / float(g.atlas_height)
                       : h.cell   ? float(g.height) / float(g.atlas_height)
                                  : h.value;
    EXPECT_FLOAT_EQ(d->text_valign, want) << h.value;
  }
}

// A hand-made atlas: every cell 32 columns, glyphs 3 wide (4 for 'B') and 2 rows high. 'A' inks
// column 0 of row 0 and column 3 (its spacing column) of row 1; 'B' inks column 1 of row 1.
struct TinyAtlas {
  gglyphs g{};
  std::vector<uint8_t> bits;
  explicit TinyAtlas(int orientation) : bits(size_t(256 * 32 / 8) * 2, 0xFF) {
    g.orientation = int16_t(orientation);
    g.atlas_height = 2;
    g.atlas_width = 256 * 32;
    for (int c = 0; c < 256; ++c) {
      gglyph& e = g.glyph[c];
      e.code = c;
      e.glyph_width = c == 'B' ? 4 : 3;
      e.glyph_height = 2;
      e.cell_width = 32;
      e.cell_right = 32 * (c + 1);
    }
    const size_t row = 256 * 32 / 8;
    bits['A' * 4] = 0x7F;        // row 0, column 0
    bits[row + 'A' * 4] = 0xEF;  // row 1, column 3
    bits[row + 'B' * 4] = 0xBF;  // row 1, column 1
    g.bits = bits.data();
  }
};

// The inked pixels of an 8-bit surface, as "x,row" in row order.
std::vector<std::string> inked(const gsurface* s) {
  std::vector<std::string> out;
  for (int r = 0; r < s->height; ++r)
    for (int x = 0; x < s->width; ++x)
      if (*gsurf_pixel(s, x, r)) out.push_back(std::to_string(x) + "," + std::to_string(r));
  return out;
}

// Masks and placements worked by hand from the atlas above: across, a glyph's spacing column is
// copied and the width rounds up to 4; turned, the width is code 0's and only the glyph's own
// columns are copied, running downward in reverse order. Alignment products truncate toward zero;
// columns left of 0 are cut, rows below 0 are not.
TEST_F(Kernel, TextMasksFromTheAtlasAndTheirPlacement) {
  struct Case {
    const char* name;
    int orientation;
    const char* text;
    int x, y;
    float h, v;
    int row_length, rows;
    std::vector<std::string> ink;
  } cases[] = {
      {"A at the point", 0, "A", 10, 5, 0, 0, 4, 2, {"10,5", "13,6"}},
      {"AB across", 0, "AB", 10, 5, 0, 0, 12, 2, {"10,5", "13,6", "15,6"}},
      {"centred: 12 x 0.5", 0, "AB", 10, 5, 0.5f, 0.5f, 12, 2, {"4,4", "7,5", "9,5"}},
      {"ends at x", 0, "AB", 20, 5, 1.0f, 0, 12, 2, {"8,5", "11,6", "13,6"}},
      {"12 x 0.3 truncates to 3", 0, "AB", 10, 5, 0.3f, 0, 12, 2, {"7,5", "10,6", "12,6"}},
      {"x -3 cuts three columns", 0, "AA", -3, 5, 0, 0, 8, 2, {"1,5", "0,6", "4,6"}},
      {"y -3 starts at row 0 uncut", 0, "AA", 0, -3, 0, 0, 8, 2, {"0,0", "4,0", "3,1", "7,1"}},
      {"upward", 1, "AB", 10, 5, 0.25f, 0.25f, 4, 4, {"7,2", "8,5"}},
      {"downward, reversed", 2, "AB", 10, 5, 0.25f, 0.25f, 4, 4, {"8,5", "7,6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TinyAtlas a(c.orientation);
    gtext_mask m;
    gglyphs_compose(&m, c.text, &a.g);
    ASSERT_NE(m.bytes, nullptr);
    EXPECT_EQ(m.row_length, c.row_length);
    EXPECT_EQ(m.rows, c.rows);
    std::free(m.bytes);
    gsurface* s = gsurf_create(24, 10, 8);
    std::memset(s->bits, 0, size_t(s->row_bytes) * 10);
    EXPECT_EQ(gsurf_draw_text(c.text, c.x, c.y, s, &a.g, 9, c.h, c.v), 1);
    EXPECT_EQ(inked(s), c.ink);
    gsurf_free(s);
  }
  // No atlas: nothing drawn, 0.
  gglyphs none{};
  gsurface* s = gsurf_create(4, 4, 8);
  EXPECT_EQ(gsurf_draw_text("A", 0, 0, s, &none, 9, 0, 0), 0);
  gsurf_free(s);
}

// The font's escapement chooses the atlas's direction: above 450 upward, -450 and below downward.
TEST_F(Kernel, EscapementChoosesTheTextDirection) {
  const struct {
    int escapement, orientation;
  } cases[] = {{0, 0}, {450, 0}, {451, 1}, {900, 1}, {-449, 0}, {-450, 2}, {-900, 2}};
  gsurface* s = gsurf_create(8, 8, 8);
  for (const auto& c : cases) {
    gsurf_set_font(s, "Arial", 12, 0, 0, 0, 0, c.escapement);
    ASSERT_NE(s->glyphs.bits, nullptr) << c.escapement;
    EXPECT_EQ(s->glyphs.orientation, c.orientation) << c.escapement;
  }
  // Turned, a glyph's width is the character's height: the same for every code.
  EXPECT_EQ(s->glyphs.glyph[int('i')].glyph_width, s->glyphs.glyph[int('W')].glyph_width);
  gsurf_free(s);
}

TEST_F(Kernel, FontsUsedAgainDrawAsWhenFirstBuilt) {
  // Glyph atlases are kept per font between uses: switching sizes and turning the text must
  // still give each font its own glyphs.
  const int dev = memory_device(200, 100);
  text_color_index(dev, 9);
  text_alignment(dev, 0, 8, 0, 0);
  gsurface* s = gdev_surface(dev);
  auto draw = [&](float height, bool turned) {
    std::memset(s->bits, 0, size_t(s->row_bytes) * 100);
    character_height(dev, height);
    text_orientation2d(dev, turned ? -1 : 0, turned ? 0 : 1, 0);
    text2d(dev, 40, 20, "HHHH");
    return std::vector<uint8_t>(s->bits, s->bits + size_t(s->row_bytes) * 100);
  };
  const std::vector<uint8_t> big = draw(23, false), small = draw(11, false), turned = draw(23, true);
  const Ink k = ink_of(s);
  EXPECT_GT(k.top - k.bottom, k.right - k.left);  // running upward
  EXPECT_NE(big, small);
  EXPECT_EQ(draw(23, false), big);
  EXPECT_EQ(draw(11, false), small);
  EXPECT_EQ(draw(23, true), turned);
}

TEST_F(Kernel, PickModeReportsHitsWithoutDrawing) {
  const int dev = memory_device(40, 40);
  pick_mode(dev, 1);
  pick_aperture(dev, 10, 10, 14, 14);
  int32_t hits = -1;
  move2d(dev, 0, 12);
  draw2d(dev, 39, 12);
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(gdev_get(dev)->dc_x, 39);  // the current point moves
  EXPECT_EQ(ink_of(gdev_surface(dev)).right, -1);
  move2d(dev, 0, 30);
  draw2d(dev, 39, 30);
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 0);
  interior_style(dev, 1, 1);
  rectangle(dev, 2, 2, 30, 30);  // contains the aperture: edged, so no hit
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 0);
  interior_style(dev, 1, 0);
  rectangle(dev, 2, 2, 30, 30);
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 1);
  // Polygons are picked by their edges: one round the aperture is no hit, one through it is.
  const float around[6] = {0, 0, 30, 12, 0, 30}, through[6] = {0, 0, 30, 30, 0, 30};
  polygon2d(dev, around, 3, 0);
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 0);
  polygon2d(dev, through, 3, 0);
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 1);
  // The closing edge, last vertex to the first, is tested too; two vertices make no polygon.
  const float closing[6] = {39, 12, 39, 39, 0, 12};
  polygon2d(dev, closing, 3, 0);
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 1);
  const float two[4] = {0, 12, 39, 12};
  polygon2d(dev, two, 2, 0);
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 0);
  ellipse(dev, 3, 3, 12, 12);  // the aperture inside a filled, unedged circle
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, 1);
  // With pick mode off the flag is cleared but not reported.
  move2d(dev, 0, 12);
  draw2d(dev, 39, 12);
  pick_mode(dev, 0);
  hits = -1;
  inquire_pick_hits(dev, &hits);
  EXPECT_EQ(hits, -1);
  EXPECT_EQ(gdev_get(dev)->pick_hits, 0);
}

// Spans are clamped to the surface: a point right of it is moved onto the last column unwritten,
// the row below 0 is left out, and the left end is written when it lands on the last column.
TEST(EllipseSpans, RowsAreClampedToTheSurface) {
  gsurface* s = gsurf_create(8, 6, 8);
  ASSERT_NE(s, nullptr);
  auto rows = [&] {
    std::vector<std::string> out;
    for (int row = 0; row < 6; ++row) {
      std::string r;
      for (int x = 0; x < 8; ++x) r += *gsurf_pixel(s, x, row) ? '#' : '.';
      out.push_back(r);
    }
    return out;
  };
  const gellipse_point near_right[] = {{0, 2}, {1, 1}, {2, 0}};
  std::memset(s->bits, 0, size_t(s->row_bytes) * 6);
  gsurf_ellipse_spans(s, near_right, gd_pack(6, 1), 1, 1, kModeReplace, 255, 3);
  EXPECT_EQ(rows(), (std::vector<std::string>{".....###", "....####", ".....###", "......#.", "........", "........"}));
  const gellipse_point beyond_right[] = {{0, 1}, {2, 0}};
  std::memset(s->bits, 0, size_t(s->row_bytes) * 6);
  gsurf_ellipse_spans(s, beyond_right, gd_pack(9, 2), 1, 1, kModeReplace, 255, 2);
  EXPECT_EQ(rows(), (std::vector<std::string>{"........", "........", ".......#", "........", "........", "........"}));
  gsurf_free(s);
}

// The filled circle of radius 1 at (3, 3) covers its centre and the four pixels beside it. The
// colour is the fill colour only for interior style 1 exactly; exclusive-or flips the pixel's
// bits; a 24-bit pixel gets all three bytes.
TEST(EllipseSpans, ColourModeAndPixelSize) {
  const std::vector<std::pair<int, int>> disc = {{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}};
  const struct {
    int depth;
    uint32_t interior;
    int mode;
    uint8_t inside;
  } cases[] = {
      {8, 1, kModeReplace, 0xff},  // filled, no edge: the fill colour (7)
      {8, 3, kModeReplace, 0x00},  // filled and edged: the perimeter colour (0)
      {8, 1, kModeXor, 0xf0},      // exclusive-or of 0x0f with 0xff
      {24, 1, kModeReplace, 0xff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits, interior " + std::to_string(c.interior) + ", mode " +
                 std::to_string(c.mode));
    gsurface* s = gsurf_create(7, 7, c.depth);
    ASSERT_NE(s, nullptr);
    std::memset(s->bits, 0x0f, size_t(s->row_bytes) * 7);
    gsurf_ellipse(1, 1, 3, 3, c.interior, 0, 7, c.mode, 0xff, s);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        const bool in = std::find(disc.begin(), disc.end(), std::pair{x, y}) != disc.end();
        for (int b = 0; b < s->bytes_per_pixel; ++b)
          EXPECT_EQ(gsurf_pixel(s, x, y)[b], in ? c.inside : 0x0f) << x << "," << y << " byte " << b;
      }
    gsurf_free(s);
  }
}

TEST(PickTests, SegmentsRectanglesAndEllipses) {
  const grect16 a{10, 10, 20, 20};
  const struct {
    int x0, y0, x1, y1, hit;
  } segments[] = {
      {15, 15, 40, 40, 1},  // one end inside
      {0, 0, 30, 5, 0},     // both before y1
      {15, 30, 15, 0, 1},   // vertical, region 2 to region 7
      {0, 15, 30, 15, 1},   // horizontal through the middle
      {0, 30, 30, 0, 1},    // diagonal through the centre
      {0, 30, 8, 22, 0},    // stays above and to the left
      {25, 30, 30, 0, 0},   // passes on the right
      {0, 25, 25, 0, 1},    // cuts the corner at (10, 15)..(15, 10)
  };
  for (const auto& s : segments)
    EXPECT_EQ(gpick_segment(a, gd_pack(s.x0, s.y0), gd_pack(s.x1, s.y1)), s.hit)
        << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1;
  EXPECT_EQ(gpick_rect({0, 0, 40, 40}, a), 2);   // aperture inside
  EXPECT_EQ(gpick_rect({12, 15, 18, 30}, a), 1);  // aperture past both sides and the bottom
  EXPECT_EQ(gpick_rect({15, 0, 40, 40}, a), 2);   // covers only the left side
  EXPECT_EQ(gpick_rect({30, 30, 40, 40}, a), 0);
  EXPECT_EQ(gpick_ellipse({0, 0, 30, 30}, {13, 13, 17, 17}), 2);
  EXPECT_EQ(gpick_ellipse({0, 0, 30, 30}, {0, 0, 2, 2}), 0);  // in the box's corner, outside the ellipse
  EXPECT_EQ(gpick_ellipse({0, 0, 30, 30}, {25, 13, 35, 17}), 1);
  // On the edges: limits are inclusive, the "past both sides" answer needs the aperture strictly
  // beyond them, a corner on the ellipse counts, and the centre column test is half open.
  EXPECT_EQ(gpick_segment(a, gd_pack(0, 30), gd_pack(40, 10)), 1);  // touches the corner (20, 20)
  const struct {
    grect16 r;
    int hit;
  } rects[] = {
      {{20, 20, 30, 30}, 2},  // shares the corner (20, 20)
      {{21, 10, 30, 20}, 0},  // one column right of the aperture
      {{12, 15, 20, 30}, 2},  // right side on the aperture's right limit
      {{10, 15, 18, 30}, 2},  // left side on the aperture's left limit
      {{12, 10, 18, 20}, 2},  // top and bottom on the aperture's
      {{12, 11, 18, 20}, 1},
  };
  for (const auto& r : rects)
    EXPECT_EQ(gpick_rect(r.r, a), r.hit) << r.r.x1 << "," << r.r.y1 << " " << r.r.x2 << "," << r.r.y2;
  // Box 0..20: P = Q = 100, centre (10, 10); (16, 18) lies on the ellipse.
  EXPECT_EQ(gpick_ellipse_corners({0, 0, 20, 20}, {16, 18, 19, 19}), 1);
  EXPECT_EQ(gpick_ellipse({0, 0, 20, 20}, {16, 18, 19, 19}), 1);
  EXPECT_EQ(gpick_ellipse({0, 0, 20, 20}, {10, -5, 12, 25}), 1);  // from the centre column on
  EXPECT_EQ(gpick_ellipse({0, 0, 20, 20}, {8, -5, 10, 25}), 0);   // up to it only
  // Boxes whose products pass 32 bits are still tested correctly.
  EXPECT_EQ(gpick_ellipse({0, 0, 30000, 30000}, {14990, 14990, 15010, 15010}), 2);
}

}  // namespace

}  // namespace gkernel_test
