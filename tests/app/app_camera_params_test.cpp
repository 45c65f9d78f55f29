// The application's camera record from the user's cells, the data's attributes and the
// instrument's camera mode, and the parts of the camera-mode key.
#include <gtest/gtest.h>

#include <cstring>

#include "app/engine/app2.h"
#include "app/masks/mask_editor.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "support/capture_printf.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// The protected setter of a cell's validity, reached the way a subclass would.
struct ValidityOf : DataCell {
  static auto setter() { return &ValidityOf::setDataValid; }
};

NumPC* number(App* app, const char* ident, double v) {
  auto* c = rt::make<NumPC>();
  c->identSTR(ident);
  c->number(v);
  app->addParam(c);
  return c;
}

TEST(CameraParams, FromTheUsersCells) {
  App2* app = rt::make<App2>();
  app->camera() = cameraParams{1e-6f, 1e-6f, 10, 10};
  app->setUserCameraParams();
  EXPECT_EQ(app->camera().width, 320) << "no size cells: the defaults";
  EXPECT_EQ(app->camera().height, 240);
  EXPECT_EQ(app->camera().pixelWidth, 2.2e-5f);
  number(app, "P_CAMERA_SIZE_X", 640.7);
  number(app, "P_CAMERA_SIZE_Y", 480.2);
  SelPC* coords = SelPC::withEntries("P_GEN_COORD_SYS", "Gen Coord Sys:", {{0, "Default"}, {1, "Current"}});
  coords->selectionKey(1);
  app->addParam(coords);
  app->camera().pixelWidth = app->camera().pixelHeight = 5e-6f;
  app->setUserCameraParams();
  EXPECT_EQ(app->camera().width, 640);
  EXPECT_EQ(app->camera().height, 480);
  EXPECT_EQ(app->camera().pixelHeight, float(2.2e-5)) << "\"Current\" without valid data resets the pixels";
  // With valid data "Current" keeps the pixels; "Default" resets them still.
  (app->*ValidityOf::setter())(1);
  app->camera().pixelWidth = app->camera().pixelHeight = 5e-6f;
  app->setUserCameraParams();
  EXPECT_EQ(app->camera().pixelWidth, 5e-6f);
  EXPECT_EQ(app->camera().pixelHeight, 5e-6f);
  coords->selectionKey(0);
  app->setUserCameraParams();
  EXPECT_EQ(app->camera().pixelWidth, float(2.2e-5));
  app->free();
}

// The user's size cells change the camera as the user sets them: the change handler sends the
// operation by name, so the application must answer it; the camera view of the mask editor then
// takes the new frame size.
TEST(CameraParams, TheSizeCellsChangeTheCameraWhenTheUserSetsThem) {
  App2* app = rt::make<App2>();
  NumPC* x = number(app, "P_CAMERA_SIZE_X", 320);
  NumPC* y = number(app, "P_CAMERA_SIZE_Y", 240);
  app->setUserCameraParams();
  ASSERT_EQ(app->camera().width, 320);
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), app);
  ASSERT_NE(editor, nullptr);
  app->instrumentParts(nullptr, editor, nullptr, nullptr, nullptr);
  x->addDependent(app), y->addDependent(app);  // as the application's builder makes them
  app->cellUpdatesEnabled(1)->cameraContext(0);
  x->number(640);
  EXPECT_EQ(app->camera().width, 640);
  EXPECT_EQ(editor->getCameraInfo().cameraWidth, 640) << "the editor's camera view follows";
  y->number(480);
  EXPECT_EQ(app->camera().height, 480);
  EXPECT_EQ(editor->getCameraInfo().cameraHeight, 480);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  editor->free();
  app->free();
}

TEST(CameraParams, FromTheDataAttributes) {
  struct Case {
    int sys_type, height;
    float want;
  } sizes[] = {{4, 241, 1.1e-5f}, {4, 240, 2.0e-5f}, {23, 100, 2.0e-5f}, {33, 480, 1.1e-5f}, {5, 480, 1.1e-5f},
               {31, 240, 2.2e-5f}, {14, 300, 1.1e-5f}, {9, 480, 1.5e-5f}, {0, 240, 2.2e-5f}, {34, 241, 1.5e-5f}};
  for (const Case& c : sizes) EXPECT_EQ(AppCamera::attrPixelSize(c.sys_type, c.height), c.want) << c.sys_type << " " << c.height;
  // Every type of the middle row, and the neighbours of both lists that belong to neither.
  for (int t : {5, 6, 7, 8, 11, 12, 13, 14, 17, 20, 21, 22, 31}) {
    EXPECT_EQ(AppCamera::attrPixelSize(t, 481), 1.1e-5f) << t;
    EXPECT_EQ(AppCamera::attrPixelSize(t, 240), 2.2e-5f) << t;
  }
  for (int t : {4, 23, 33}) EXPECT_EQ(AppCamera::attrPixelSize(t, 240), 2.0e-5f) << t;
  for (int t : {3, 10, 15, 16, 18, 19, 24, 30, 32}) {
    EXPECT_EQ(AppCamera::attrPixelSize(t, 241), 1.5e-5f) << t;
    EXPECT_EQ(AppCamera::attrPixelSize(t, 240), 2.2e-5f) << t;
  }

  App2* app = rt::make<App2>();
  dfAttr* a = app->dfattrPtr();
  a->camera_width = 0, a->pixel_width = 0, a->sys_type = 4;
  datamat* map = app->cnmatPtr(0);
  const windowInfo w{10, 0, 400, 200};
  ASSERT_EQ(dm_resize_data(map, &w, 0), 0);
  app->setAttrCameraParams();
  EXPECT_EQ(app->camera().width, 410);
  EXPECT_EQ(app->camera().height, 240);
  EXPECT_EQ(app->camera().pixelWidth, 2.0e-5f);
  // Valid intensity frames reaching further down widen the size as well.
  const windowInfo frames{0, 30, 100, 250};
  ASSERT_EQ(dm_resize_ac(app->acmatPtr(), &frames, 1, 0), 0);
  app->acDataValid(1);
  app->setAttrCameraParams();
  EXPECT_EQ(app->camera().width, 410);
  EXPECT_EQ(app->camera().height, 280);
  EXPECT_EQ(app->camera().pixelWidth, 1.1e-5f) << "the height now above 240";
  app->acDataValid(0);
  a->camera_width = 512, a->camera_height = 300, a->pixel_width = 3e-6f, a->pixel_height = 4e-6f;
  app->setAttrCameraParams();
  EXPECT_EQ(app->camera().width, 512);
  EXPECT_EQ(app->camera().height, 300);
  EXPECT_EQ(app->camera().pixelWidth, 3e-6f);
  EXPECT_EQ(app->camera().pixelHeight, 4e-6f);
  app->free();
}

TEST(CameraParams, FromTheInstrumentsCameraMode) {
  struct Factor {
    int camera_type, index;
    double rate;
    bool flag;
    int want;
  } factors[] = {{23, 0, 395.5, false, 2}, {23, 0, 397, false, 1}, {6, 0, 30, false, 2}, {13, 1, 30, false, 1},
                 {1, 2, 30, false, 2},     {8, 1, 30, false, 1},    {9, 0, 30, false, 4}, {9, 1, 30, false, 2},
                 {9, 2, 30, false, 1},     {19, 0, 211.8, false, 2}, {19, 0, 383, false, 2}, {19, 0, 300, false, 1},
                 {20, 0, 30, false, 2},    {28, 1, 30, false, 1},   {7, 0, 30, true, 1},  {32, 0, 30, true, 1},
                 {3, 0, 30, true, 2},      {3, 1, 30, true, 1},     {3, 0, 30, false, 1},
                 // within 1 Hz on either side; every camera of each row
                 {23, 0, 394.1, false, 2}, {23, 0, 393.9, false, 1}, {19, 0, 210.1, false, 2}, {19, 0, 209.9, false, 1},
                 {19, 0, 383.9, false, 2}, {19, 0, 384.1, false, 1}, {6, 1, 30, false, 1},    {13, 0, 30, false, 2},
                 {1, 0, 30, false, 2},     {1, 1, 30, false, 1},     {8, 0, 30, false, 2},    {8, 2, 30, false, 2},
                 {28, 0, 30, false, 2},    {30, 0, 30, false, 2},    {30, 1, 30, false, 1},   {20, 1, 30, false, 1},
                 {25, 0, 30, true, 1},     {31, 0, 30, true, 1}};
  for (const Factor& f : factors)
    EXPECT_EQ(AppCamera::undersampledModeFactor(f.camera_type, f.index, f.rate, f.flag), f.want)
        << "camera " << f.camera_type << " index " << f.index << " rate " << f.rate;
  {
    // A camera of no listed type, without the undersampled-mode flag, at an index other than 0.
    CapturePrintf log;
    EXPECT_EQ(AppCamera::undersampledModeFactor(3, 2, 30, false), 1);
    EXPECT_EQ(log.text(), "Unexpected cameraIndex = 2 in |-setInstrCameraParams|\n");
    log.clear();
    EXPECT_EQ(AppCamera::undersampledModeFactor(3, 0, 30, false), 1);
    EXPECT_EQ(log.text(), "");
  }

  sysInfo si;
  std::memset(&si, 0, sizeof si);
  si.valid = 1, si.board_type = 1, si.cameraType = 20, si.pixelSize = 1e-5, si.primaryModeCount = 2;
  si.modeSizes[0][0] = 1280, si.modeSizes[0][1] = 960, si.modeSizes[1][0] = 640, si.modeSizes[1][1] = 480;
  si.modeRates[0] = 15, si.modeRates[1] = 60;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  App2* app = rt::make<App2>();
  app->instrHardware(hw);
  SelPC* modes = SelPC::withEntries("P_CAMERA_MODE", "Camera Mode:", {});
  app->addParam(modes);
  EXPECT_EQ(app->getCameraIndex(), -1) << "no choices";
  EXPECT_EQ(app->getCameraFrameRate(), 0);
  // Without a choice the camera runs in the mode the frame grabber opened, binned as it says.
  si.acqModeSlot = 1, si.acqSubsample = 1;
  app->setInstrCameraParams();
  EXPECT_EQ(app->camera().width, 640);
  EXPECT_EQ(app->camera().pixelWidth, float(1e-5));
  si.acqModeSlot = 0, si.acqSubsample = 2;
  app->setInstrCameraParams();
  EXPECT_EQ(app->camera().width, 640);
  EXPECT_EQ(app->camera().pixelWidth, float(4e-5)) << "binned, and camera 20's input mode 0 undersampled";
  modes->addKeyLabelSTR(0x121, "640x480 /2");
  modes->addKeyLabelSTR(0x012, "1280x960 /2 frames");
  modes->selectionKey(0x121);
  EXPECT_EQ(app->getCameraIndex(), 1);
  EXPECT_EQ(app->getCameraPixelUndersample(), 2);
  EXPECT_EQ(app->getCameraFrameUndersample(), 1);
  EXPECT_EQ(app->getCameraFrameRate(), 60);
  app->setInstrCameraParams();
  EXPECT_EQ(app->camera().width, 320);
  EXPECT_EQ(app->camera().height, 240);
  EXPECT_EQ(app->camera().pixelWidth, float(2e-5));
  modes->selectionKey(0x012);
  EXPECT_EQ(app->getCameraFrameUndersample(), 2);
  EXPECT_EQ(app->getCameraFrameRate(), 15) << "the mode's rate, not divided by the frame undersample";
  app->setInstrCameraParams();
  EXPECT_EQ(app->camera().width, 1280);
  EXPECT_EQ(app->camera().pixelWidth, float(2e-5)) << "camera 20's input mode 0 is undersampled";
  // A device with a single input mode has no undersampled modes.
  si.primaryModeCount = 1;
  app->setInstrCameraParams();
  EXPECT_EQ(app->camera().pixelWidth, float(1e-5));
  si.cameraType = 0;
  app->setInstrCameraParams();
  EXPECT_EQ(app->camera().width, 320) << "an unknown camera: the defaults";
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

}  // namespace
