// The application as its point trace's data source: the intensities of one camera pixel over the
// frames of the traced acquisition slot.
#include <gtest/gtest.h>

#include "app/engine/app2.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

// A point-trace cell's side: its source, slot, one trace list and its point.
class TraceClient : public rt::Object {
  TS_OBJECT(TraceClient)
 public:
  TraceClient() = default;
  TraceClient(const TraceClient&) = delete;
  ~TraceClient() override { dm_free_flt_pnt2_ary(&list); }
  int32_t ptTraceDataSrc() { return source; }
  int32_t acSrcIndex() { return slot; }
  void* getTraceInfoAt(int32_t) { return &list; }
  void* getTraceCoordAt(int32_t) { return &point; }
  int32_t source = 1, slot = 0;
  flt_pnt2_ary list{};
  flt_pnt2 point{};
};
TS_CLASS(TraceClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("ptTraceDataSrc", ptTraceDataSrc),
         TS_OP("acSrcIndex", acSrcIndex), TS_OP("getTraceInfoAt:", getTraceInfoAt),
         TS_OP("getTraceCoordAt:", getTraceCoordAt));

namespace {

// The intensity of camera pixel (x, y) in frame f.
uint16_t intensity(int f, int x, int y) { return uint16_t(100 * f + x + 10 * y); }

TEST(PointTrace, TracesThePixelOverTheFramesOfItsSlot) {
  resetStartupOptions();
  auto* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  auto* client = rt::make<TraceClient>();
  const windowInfo win{2, 1, 6, 4};
  auto frames = [&](int32_t slot, int16_t n) {
    acmat* ac = app->acmatPtr(slot);
    ASSERT_EQ(dm_resize_ac(ac, &win, n, 0), 0);
    for (int f = 0; f < n; ++f)
      for (int y = 0; y < win.height; ++y)
        for (int x = 0; x < win.width; ++x)
          ac->matrix[(f * win.height + y) * win.width + x] = intensity(f, x + win.x, y + win.y);
    app->setAcMatValidIndex(1, slot);
  };
  frames(0, 7);
  frames(3, 8);
  const struct {
    int32_t source, slot, valid;
    bool window;
  } cases[] = {{1, 0, 0, true}, {1, 3, 1, true}, {4, 3, 0, true}, {2, 3, 0, false}, {1, 10, 0, false}, {1, 5, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source * 100 + c.slot);
    client->source = c.source;
    client->slot = c.slot;
    EXPECT_EQ(app->ptTraceDataSrcInfoValidFor(client), c.valid);
    EXPECT_EQ(app->ptTraceWindowInfoPtr(client) != nullptr, c.window);
  }
  client->source = 1;
  client->slot = 3;
  client->point = {4.7f, 3.2f};
  app->perform(rt::sel<"getPtTraceAt:forClient:">, 0, static_cast<rt::Object*>(client));
  ASSERT_EQ(client->list.count, 8);
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(client->list.items[j].x, j);
    EXPECT_EQ(client->list.items[j].y, intensity(j, 4, 3)) << j;
  }
  // A point off the frames reads nothing: the trace says so with the largest intensity.
  client->point = {40, 3};
  app->getPtTraceAtForClient(0, client);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(client->list.items[j].y, 65535.f) << j;
  // A slot outside the ten leaves the list alone.
  client->slot = 10;
  client->list.items[0].y = 7;
  app->getPtTraceAtForClient(0, client);
  EXPECT_EQ(client->list.items[0].y, 7);
  client->free();
  app->free();
  userAbortFlag = 0;
}

}  // namespace
