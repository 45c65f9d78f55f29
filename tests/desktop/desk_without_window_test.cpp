// The desktop without a window, and the matching of labels.
#include "desktop/desk_fixture.h"

namespace desk_without_window_test {

using namespace desktest;

namespace {

// Without a window the desktop holds the applications all the same (at most three open); nobody
// but a remote client could ask anything of them, so with remote control off its loop serves what
// was asked once and ends, open applications or not.
namespace {
int g_waits = 0;
int countWait(int) {
  ++g_waits;
  if (AppDesktop* d = AppDesktop::current(); d && g_waits > 3) d->controlTerminate();
  return 0;
}
int g_serves = 0;
void countServe() { ++g_serves; }
}  // namespace

TEST(DeskWithoutWindow, HoldsTheApplicationsAndEndsWithoutRemoteControl) {
  ASSERT_EQ(gp_initialize(), 0);
  ASSERT_EQ(tb_confirm, &tb_confirm_default);
  auto* d = static_cast<AppDesktop*>(BaseLyr::withoutWindow(QuittingDesk::staticClass(), pt_make(1024, 768)));
  ASSERT_NE(d, nullptr);
  EXPECT_NE(tb_confirm, &tb_confirm_default) << "the desktop answers the library's questions";
  EXPECT_FALSE(d->hasWindow());
  EXPECT_EQ(d->extent(), pt_make(1024, 768));
  std::vector<std::string> boxes;
  void (*keepBox)(const char*) = dialog_services.confirmError;
  g_boxes.clear();
  dialog_services.confirmError = &record_box;
  std::vector<App*> apps;
  for (const char* label : {"A", "B", "C", "D"}) {
    auto* a = rt::make<App>();
    a->labelSTR(label);
    apps.push_back(a);
    d->addApp(a, nullptr);
  }
  for (App* a : apps) d->openIcon(d->iconOf(a));
  EXPECT_EQ(d->openCount(), 3);
  EXPECT_EQ(g_boxes, std::vector<std::string>{" Cannot have more than 3 applications open. "});
  EXPECT_EQ(d->appModelFrontMost(), apps[2]);
  EXPECT_FALSE(d->iconOf(apps[0])->visible()) << "nothing is drawn without a window";
  // The loop serves once and ends without waiting: remote control is off.
  int (*keepWait)(int) = dev_wait_hook;
  dev_wait_hook = &countWait;
  g_waits = g_serves = 0;
  BaseLyr::serveBetweenEvents(&countServe);
  d->controlStart();
  EXPECT_EQ(g_serves, 1);
  EXPECT_EQ(g_waits, 0);
  EXPECT_EQ(d->openCount(), 3);
  BaseLyr::serveBetweenEvents(nullptr);
  dev_wait_hook = keepWait;
  dialog_services.confirmError = keepBox;
  d->free();
  EXPECT_EQ(BaseLyr::desktop(), nullptr);
  EXPECT_EQ(tb_confirm, &tb_confirm_default);
  gp_shutdown();
}

TEST(Labels, MatchIgnoringCaseBlanksColonsAndSlashes) {
  struct Case {
    const char* a;
    const char* b;
    int match;
  };
  const Case cases[] = {
      {"Auto Save Data Dir:", "auto save data dir", 1},
      {"a/b", "ab", 1},
      {"ab", "abc", 0},
      {"abc", "ab", 0},
      {" : / ", "", 1},
      {"Sag Width:", "SAGWIDTH", 1},
      {"Sag Width", "Sag Widths", 0},
      {"x-y", "xy", 0},
      {"", "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cells::labels_match(c.a, c.b), c.match) << c.a << " | " << c.b;
    EXPECT_EQ(cells::labels_match(c.b, c.a), c.match) << c.b << " | " << c.a;
  }
  EXPECT_EQ(cells::labels_match(nullptr, ""), 1);
}

}  // namespace

}  // namespace desk_without_window_test
