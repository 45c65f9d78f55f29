// The application's "Set Light": when it opens the light-level dialog on the simulated camera,
// when it asks to reset the data set first, and what it tells its parts after the dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "llc_dialog_fixture.h"
#include "recording_host.h"
#include "app/app_features.h"
#include "toolkit/dialogs/msg_box.h"

namespace app_llc_dialog_test {
namespace {

// What happened, in order: the question, the reset, the dialog and the calls after it.
std::vector<std::string> g_seen;

// The image zoom manager, the dynamic measurement manager and the mask editor as the application
// sees them, each saying when it is told something.
class SetLightZoom : public rt::Object {
  TS_OBJECT(SetLightZoom)
 public:
  int32_t getImageZoomBinding() const { return binding; }
  SetLightZoom* setImageZoomCtrlToMatchHardware() { return g_seen.push_back("zoom follows the hardware"), this; }
  int32_t binding = 0;
};
TS_CLASS(SetLightZoom, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("getImageZoomBinding", getImageZoomBinding),
         TS_OP("setImageZoomCtrlToMatchHardware", setImageZoomCtrlToMatchHardware));

class SetLightDynamic : public rt::Object {
  TS_OBJECT(SetLightDynamic)
 public:
  int32_t getLLCFormat() const { return 1; }
  SetLightDynamic* updateLLCInfo() { return g_seen.push_back("light-level info"), this; }
};
TS_CLASS(SetLightDynamic, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("getLLCFormat", getLLCFormat),
         TS_OP("updateLLCInfo", updateLLCInfo));

class SetLightMasks : public rt::Object {
  TS_OBJECT(SetLightMasks)
 public:
  void* acquisitionMask() { return nullptr; }
  SetLightMasks* updateVideoMonitor() { return g_seen.push_back("video monitor"), this; }
};
TS_CLASS(SetLightMasks, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("acquisitionMask", acquisitionMask), TS_OP("updateVideoMonitor", updateVideoMonitor));

// A dependent of the application: the data set was reset when it announces new data.
class SetLightWatch : public rt::Object {
  TS_OBJECT(SetLightWatch)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override {
    if (aspect == rt::Sel(rt::sel<"newData">)) g_seen.push_back("new data");
  }
};
TS_CLASS(SetLightWatch, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

constexpr const char* kQuestion = " This operation requires the \n current data set to be reset. \n Continue ? ";

class AppSetLightTest : public LlcDialogFixture<layertest::LayerFixture> {
 protected:
  void SetUp() override {
    LlcDialogFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    host_ = std::make_unique<RecordingHost>(&g_seen);
    interactive_ = interactiveMode;
    g_seen.clear();
  }
  void TearDown() override {
    host_.reset();
    interactiveMode = interactive_;
    LlcDialogFixture::TearDown();
  }
  // Each look at the events answers what is on the screen: the question (Return is YES,
  // Escape NO) or the light-level dialog, which Escape closes.
  std::function<void()> answer(bool yes) {
    return [this, yes] {
      if (shown()) {
        g_seen.push_back("dialog");
        screen.press(win::VK_ESCAPE);
        return;
      }
      for (uint32_t i = 0; i < root->frontLayerCount(); ++i)
        if (Layer* l = root->frontLayerAtIndex(i); l->is<MsgBox>() && l->visible()) {
          g_seen.push_back(std::string("asked:") + static_cast<MsgBox*>(l)->messageText());
          screen.press(yes ? win::VK_RETURN : win::VK_ESCAPE);
          return;
        }
      g_seen.push_back("nothing on the screen");
    };
  }
  std::unique_ptr<RecordingHost> host_;
  int32_t interactive_ = 1;
};

// The refusals, the question with both answers, the question left out off the live camera or
// when nobody is there to answer, and the zoom following the hardware only when bound to it.
TEST_F(AppSetLightTest, AsksToResetOffTheInstrumentCameraThenRunsTheDialogAndUpdatesItsParts) {
  // The reset renews the overlay as well before it announces the new data.
  const std::vector<std::string> reset = {"shown: Resetting data. ", "video monitor", "new data"};
  const std::vector<std::string> after = {"video monitor", "light-level info"};
  const std::vector<std::string> afterZoom = {"video monitor", "zoom follows the hardware", "light-level info"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    return a.insert(a.end(), b.begin(), b.end()), a;
  };
  struct Case {
    const char* name;
    int32_t feature, systemType;
    bool hardware;
    int32_t context, interactive;
    bool yes;
    int32_t binding;
    std::vector<std::string> seen;
    int32_t turret = 0;  // the turret's kind
  } cases[] = {
      {"no light-level feature", 0, 6, true, 2, 1, true, 2, {}},
      {"no system record", 1, 6, false, 2, 1, true, 2, {}},
      {"a system without the dialog", 1, 3, true, 2, 1, true, 2, {}},
      {"live camera: no question", 1, 6, true, 2, 1, true, 1, join({"dialog"}, after)},
      {"live camera, zoom bound to the hardware", 1, 6, true, 2, 1, true, 2, join({"dialog"}, afterZoom)},
      {"loaded data, YES", 1, 6, true, 1, 1, true, 1,
       join(join({std::string("asked:") + kQuestion}, reset), join({"dialog"}, after))},
      {"generated data, NO", 1, 6, true, 0, 1, false, 2, {std::string("asked:") + kQuestion}},
      {"loaded data, nobody to ask", 1, 6, true, 1, 0, false, 2, join(reset, join({"dialog"}, afterZoom))},
      // The CAN turret is read after the zoom; a kind its node does not drive is an internal error.
      {"a turret kind the CAN node does not drive", 1, 6, true, 2, 1, true, 2,
       {"dialog", "video monitor", "zoom follows the hardware", "error: Internal error ", "light-level info"}, 3},
  };
  const int32_t systemType = si()->system_type, turret = si()->turret;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* zoom = rt::make<SetLightZoom>();
    zoom->binding = c.binding;
    auto* dynamic = rt::make<SetLightDynamic>();
    auto* masks = rt::make<SetLightMasks>();
    auto* watch = rt::make<SetLightWatch>();
    App* app = rt::make<App>();
    appFeatures* f = app->appFeaturesPtr();
    const int32_t had = f->lightLevelFeature;
    f->lightLevelFeature = c.feature;
    app->instrumentParts(nullptr, masks, nullptr, zoom, dynamic);
    if (c.hardware) app->instrHardware(hw_)->assumeControlOfInstrHardware();
    app->cameraContext(c.context);
    app->liveData(1);  // the video monitor shows results, which the reset renews
    si()->videoMonitorUsed = kOverlayResults;
    si()->system_type = c.systemType;
    si()->turret = c.turret;
    interactiveMode = c.interactive;
    app->addDependent(watch);
    g_seen.clear();
    script({answer(c.yes), answer(c.yes), answer(c.yes)});
    app->openLLCDialog();
    EXPECT_EQ(g_seen, c.seen);
    EXPECT_EQ(shown(), nullptr);
    app->removeDependent(watch);
    if (c.hardware) {
      hw_->removeClientApp(app);
      app->instrHardware(nullptr);
    }
    f->lightLevelFeature = had;
    app->free();
    for (rt::Object* o : std::initializer_list<rt::Object*>{zoom, dynamic, masks, watch}) o->free();
  }
  si()->system_type = systemType;
  si()->turret = turret;
}

}  // namespace
}  // namespace app_llc_dialog_test
