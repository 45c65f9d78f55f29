/*
 * Draws points, lines, arrows, crosses and outlines on a 640 by 480 display and compares the
 * commands that would go to the monitor. The record of those commands is shared by all contexts,
 * and fg_take_commands hands it over and empties it, so each check sees what was drawn since the
 * last take. The fixture empties it before a test and supplies an untransformed context. Refusals
 * are judged by the return value and by the captured log text.
 */
#include "instrument/overlay_gc.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/capture_printf.h"

namespace overlay_gc_test {

namespace {

// The leading five fields of a sent command, enough to compare shapes. Kind 1 is a point, 2 a line
// and 9 a clear; a point leaves x2 and y2 at 0.
struct Cmd {
  int32_t kind, x1, y1, x2, y2;
  bool operator==(const Cmd&) const = default;
};

// Works on commands already taken, for tests that also need other fields such as the colour at
// offset 40. The fields are four bytes wide, hence the steps of 4.
template <typename Sent>
std::vector<Cmd> sentCommandsOf(const Sent& sent) {
  std::vector<Cmd> out;
  for (const auto& c : sent)
    out.push_back({fg_command_field(c, 0), fg_command_field(c, 4), fg_command_field(c, 8), fg_command_field(c, 12),
                   fg_command_field(c, 16)});
  return out;
}
// Taking empties the record, so a second call in a row returns nothing.
std::vector<Cmd> sentCommands() { return sentCommandsOf(fg_take_commands()); }

class OverlayGc : public ::testing::Test {
 protected:
  void SetUp() override {
    // Throws away what an earlier test left in the shared record.
    fg_take_commands();
    gc = em_new_gc(EM_TRANSFORM_NONE, &camera);
    ASSERT_NE(gc, nullptr);
  }
  void TearDown() override { em_free_gc(gc); }
  liveDisplay camera{640, 480, 1};
  overlayGc* gc = nullptr;
};

TEST_F(OverlayGc, LineCommandHasTheAcquisitionLibrarysLayout) {
  EXPECT_EQ(em_line(gc, {1.7f, 2.2f}, {300.9f, 400.0f}, 5), 0);
  auto sent = fg_take_commands();
  ASSERT_EQ(sent.size(), 1u);
  // All 80 bytes are compared, so the ones not set below must be sent as 0.
  std::array<uint8_t, 80> expected{};
  expected[0] = 2;                       // line
  expected[4] = 1;                       // x1
  expected[8] = 2;                       // y1
  // Numbers are stored low byte first: 300 is 1 * 256 + 44, giving the bytes 44 and 1. The .9 of
  // 300.9 is cut off, not rounded.
  expected[12] = 300 & 0xFF;             // x2
  expected[13] = 300 >> 8;
  expected[16] = 400 & 0xFF;             // y2
  expected[17] = 400 >> 8;
  expected[32] = 2;                      // drawing mode
  expected[36] = 2;                      // operation
  expected[40] = 5;                      // colour index
  expected[44] = 1;
  EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes, sent[0].bytes + 80),
            std::vector<uint8_t>(expected.begin(), expected.end()));
}

// The record of what went to the monitor is for whoever asks; nobody asking, it stays bounded
// and still ends with the newest command.
TEST_F(OverlayGc, TheRecordOfSentCommandsStaysBounded) {
  // More than three times the limit, and not a multiple of it, so the record has to shed old
  // commands repeatedly and is not checked just as it fills.
  const int n = int(kFgKeptCommands) * 3 + 7;
  // The remainder keeps x inside the 640 columns; a point outside would be skipped and never
  // recorded.
  for (int i = 0; i < n; ++i) ASSERT_EQ(em_point(gc, {float(i % 640), 1.0f}, 7), 0);
  const auto sent = fg_take_commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_LE(sent.size(), kFgKeptCommands);
  // Offset 4 holds x1, which identifies the last point drawn.
  EXPECT_EQ(fg_command_field(sent.back(), 4), (n - 1) % 640);
}

TEST_F(OverlayGc, PointCommandAndClear) {
  EXPECT_EQ(em_point(gc, {639.9f, 479.0f}, 7), 0);
  auto sent = fg_take_commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fg_command_field(sent[0], 0), 1);
  EXPECT_EQ(fg_command_field(sent[0], 4), 639);
  EXPECT_EQ(fg_command_field(sent[0], 8), 479);
  EXPECT_EQ(fg_command_field(sent[0], 12), 0);
  EXPECT_EQ(fg_command_field(sent[0], 40), 7);

  // The setter returns the previous value. While the override is on, em_clear sends nothing; once
  // it is off again, the clear goes out as kind 9.
  EXPECT_EQ(em_set_colour_override(gc, 1), 0);
  em_clear(gc);
  EXPECT_TRUE(fg_take_commands().empty());
  EXPECT_EQ(em_set_colour_override(gc, 0), 1);
  em_clear(gc);
  sent = fg_take_commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fg_command_field(sent[0], 0), 9);
}

// The debugging aids take points packed x high, y low, both signed 16-bit: the arrow is the one
// em_arrow draws between them, in colour 255; the logged point reads "(x,y)".
TEST_F(OverlayGc, PackedPointAidsLogAndDrawTheirPoints) {
  // The cast to 16 bits comes first so that a negative y cannot spread its sign bits over the x
  // half: (-3, 7) packs to 0xFFFD0007.
  auto pack = [](int x, int y) { return (uint32_t(uint16_t(x)) << 16) | uint16_t(y); };
  drawOverlayArrow(&camera, pack(0, 50), pack(20, 50));
  auto sent = fg_take_commands();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sentCommandsOf(sent), (std::vector<Cmd>{{2, 0, 50, 20, 50}, {2, 12, 42, 20, 50}, {2, 12, 57, 20, 50}}));
  for (const auto& c : sent) EXPECT_EQ(fg_command_field(c, 40), 255);
  CapturePrintf log;
  for (auto [x, y] : {std::pair{-3, 7}, std::pair{640, -480}, std::pair{0, 0}}) printPackedPoint(pack(x, y));
  EXPECT_EQ(log.text(), "(-3,7)\n(640,-480)\n(0,0)\n");
}

TEST_F(OverlayGc, ScaleHalvesTheDrawingArea) {
  // The context from SetUp is replaced by one made after the scale change, and TearDown frees the
  // new one.
  em_free_gc(gc);
  camera.overlay_scale = 2;
  gc = em_new_gc(EM_TRANSFORM_NONE, &camera);
  // Starts away from 0 so that the zeros below prove the origin was written.
  flt_pnt2 origin{1, 1}, size{};
  em_get_origin(gc, &origin);
  em_get_size(gc, &size);
  EXPECT_EQ(origin.x, 0.0f);
  EXPECT_EQ(origin.y, 0.0f);
  EXPECT_EQ(size.x, 320.0f);
  EXPECT_EQ(size.y, 240.0f);

  // Truncation comes before scaling: 3.9 becomes 3 and then 6, whereas scaling first would give
  // 7.8 and so 7.
  EXPECT_EQ(em_point(gc, {3.9f, 4.0f}, 1), 0);
  EXPECT_EQ(sentCommands(), (std::vector<Cmd>{{1, 6, 8, 0, 0}}));

  CapturePrintf log;
  // At scale 2 the columns run from 0 to 319, so 320 is the first one outside. Quiet clipping
  // reports success for it.
  EXPECT_EQ(em_point(gc, {320.0f, 0.0f}, 1), 0);  // quietly skipped
  EXPECT_EQ(em_set_quiet_clip(gc, 0), 1);
  EXPECT_EQ(em_point(gc, {320.0f, 0.0f}, 1), 1);
  EXPECT_EQ(em_line(gc, {1, 1}, {0, -2}, 1), 1);
  EXPECT_TRUE(sentCommands().empty());
  // The messages show scaled coordinates: (1,1) to (0,-2) is logged as (2,2), (0,-4).
  EXPECT_EQ(log.text(), "em_point: invalid coords: (640,0)\nem_line: invalid coords: (2,2), (0,-4)\n");
  EXPECT_EQ(em_set_message_flags(gc, 0), 3);
  // Clearing the message flags silences the log but not the failure result.
  EXPECT_EQ(em_point(gc, {-1.0f, 0.0f}, 1), 1);
  EXPECT_EQ(log.text().find("(-2,0)"), std::string::npos);
}

TEST_F(OverlayGc, CoordinatesTruncateTowardZero) {
  // -0.9 truncates to 0 and is drawn in the first column, while -1.0 stays outside.
  EXPECT_EQ(em_point(gc, {-0.9f, 0.5f}, 1), 0);
  EXPECT_EQ(em_point(gc, {-1.0f, 0.5f}, 1), 0);  // outside, quietly
  // Far beyond the range of a 32-bit integer; it must count as outside and not turn into some
  // valid column.
  EXPECT_EQ(em_point(gc, {1e30f, 0.0f}, 1), 0);
  EXPECT_EQ(sentCommands(), (std::vector<Cmd>{{1, 0, 0, 0, 0}}));
}

// The area's last row and column take a point and the next ones do not; only bit 0 of the message
// flags lets a refusal be logged.
TEST_F(OverlayGc, AreaEdgesAndTheMessageBit) {
  // With quiet clipping off a refusal returns 1, which lets the table tell it from a drawn point.
  em_set_quiet_clip(gc, 0);
  struct Case {
    float x, y;
    int answer;
  };
  const Case cases[] = {{639, 479, 0}, {640, 479, 1}, {639, 480, 1}, {0, 0, 0}, {0, -1, 1}, {-1, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(em_point(gc, {c.x, c.y}, 1), c.answer) << c.x << ", " << c.y;
  EXPECT_EQ(sentCommands(), (std::vector<Cmd>{{1, 639, 479, 0, 0}, {1, 0, 0, 0, 0}}));
  // 2 and 0xFE both leave bit 0 clear, and 0xFE sets all the others, so neither may log.
  for (uint8_t flags : {uint8_t(1), uint8_t(2), uint8_t(0xFE)}) {
    em_set_message_flags(gc, flags);
    CapturePrintf log;
    EXPECT_EQ(em_point(gc, {700, 0}, 1), 1);
    EXPECT_EQ(log.text(), flags & 1 ? "em_point: invalid coords: (700,0)\n" : "") << int(flags);
  }
}

// An arrow is a point only when both offsets are below 2; an offset of 2 in either direction draws it.
TEST_F(OverlayGc, ArrowBecomesAPointOnlyBelowTwoBothWays) {
  struct Case {
    float dx, dy;
    size_t commands;
  };
  // A drawn arrow is three commands, the shaft and two barbs. The negative rows show that the size
  // of the offset counts, not its sign.
  const Case cases[] = {{1.9f, 1.9f, 1}, {2, 0, 3}, {0, 2, 3}, {-2, 0, 3}, {1, 5, 3}, {5, 1, 3}, {-1.9f, -1.9f, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(em_arrow(gc, {100, 100}, {100 + c.dx, 100 + c.dy}, 3), 0);
    EXPECT_EQ(sentCommands().size(), c.commands) << c.dx << ", " << c.dy;
  }
}

TEST_F(OverlayGc, TransformedContextDrawsNothing) {
  overlayGc* t = em_new_gc(EM_TRANSFORM_3X3, &camera);
  ASSERT_NE(t, nullptr);
  CapturePrintf log;
  flt_pnt3 pts[2] = {{1, 1, 0}, {5, 5, 0}};
  flt_pnt3_ary ary{2, 2, pts};
  EXPECT_EQ(em_point(t, {1, 1}, 1), 1);
  EXPECT_EQ(em_line(t, {1, 1}, {5, 5}, 1), 1);
  EXPECT_EQ(em_ellipse(t, &ary, 1), 1);
  EXPECT_EQ(em_arrow(t, {1, 1}, {50, 50}, 1), 1);
  EXPECT_EQ(em_cross(t, {50, 50}, {10, 10}, 1), 1);
  EXPECT_TRUE(sentCommands().empty());
  // One message per call: the arrow gives up after its shaft and the cross after its centre point,
  // so neither repeats the complaint for its remaining lines.
  EXPECT_EQ(log.text(),
            "em_point: bad transformation matrix type\nem_line: bad transformation matrix type\n"
            "em_ellipse: bad transformation matrix type\nem_line: bad transformation matrix type\n"
            "em_point: bad transformation matrix type\n");
  em_free_gc(t);
}

TEST_F(OverlayGc, ShapesAreSentAsTheirLines) {
  // An arrow shorter than two units in both directions is a point at its start.
  EXPECT_EQ(em_arrow(gc, {10, 10}, {11.5f, 11.5f}, 3), 0);
  EXPECT_EQ(sentCommands(), (std::vector<Cmd>{{1, 10, 10, 0, 0}}));

  EXPECT_EQ(em_arrow(gc, {0, 50}, {20, 50}, 3), 0);
  // Both barbs run to the tip. A sideways offset between 7 and 8, say 7.5, gives 42.5 and 57.5,
  // which truncate to 42 and 57.
  EXPECT_EQ(sentCommands(), (std::vector<Cmd>{{2, 0, 50, 20, 50}, {2, 12, 42, 20, 50}, {2, 12, 57, 20, 50}}));

  EXPECT_EQ(em_cross(gc, {50, 50}, {20, 10}, 3), 0);
  // The centre point comes first, then four arms drawn inwards from half the size away, 10 across
  // and 5 down. They stop short of the centre; 48 and 51 are what 48.5 and 51.5 truncate to.
  EXPECT_EQ(sentCommands(), (std::vector<Cmd>{{1, 50, 50, 0, 0},
                                              {2, 40, 50, 47, 50},
                                              {2, 60, 50, 53, 50},
                                              {2, 50, 45, 50, 48},
                                              {2, 50, 55, 50, 51}}));

  flt_pnt3 pts[4] = {{0, 0, 9}, {10, 0, 9}, {10, 10, 9}, {-5, 10, 9}};
  // Three of the four points are in use, so the last one, outside at x -5, is never reached. The z
  // value of 9 has no effect.
  flt_pnt3_ary ary{4, 3, pts};
  EXPECT_EQ(em_ellipse(gc, &ary, 3), 0);  // open: no line back to the start
  EXPECT_EQ(sentCommands(), (std::vector<Cmd>{{2, 0, 0, 10, 0}, {2, 10, 0, 10, 10}}));

  // Without quiet clipping the first failing line ends the outline.
  em_set_quiet_clip(gc, 0);
  em_set_message_flags(gc, 0);
  ary.count = 4;
  // The first line now ends outside the area, so the call returns 1 with nothing sent.
  pts[1] = {-1, 0, 0};
  EXPECT_EQ(em_ellipse(gc, &ary, 3), 1);
  EXPECT_TRUE(sentCommands().empty());
}

}  // namespace

}  // namespace overlay_gc_test
