// The camera view's geometry: the window that fits each camera (the four layout cases), the part
// shown at a zoom, the conversions between camera pixels, view pixels, screen pixels and
// calibrated millimetres at zooms 1, 4, -2 and -1, the camera record and the unit services, and
// which cell each data fetch shows with the data type it leaves. The expected values are worked
// out by hand from the geometry (pixel centres on integers, y up in the camera and down in the
// view).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "app/app.h"
#include "app/views/interf_vw.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/layers/border_layer.h"

// A client that answers the camera and resolution questions of the view.
class CameraClientStub : public rt::Object {
  TS_OBJECT(CameraClientStub)
 public:
  cameraParams cam{1e-5f, 1e-5f, 640, 480};
  int32_t context = 0;
  double instrRes = 0, dataRes = 0;
  rt::Object* fringe = nullptr;
  rt::Object* intens = nullptr;
  rt::Object* phase = nullptr;
  void* cameraParamsPtr() { return &cam; }
  int32_t cameraContext() const { return context; }
  double instrLateralRes() const { return instrRes; }
  double dataLateralRes() const { return dataRes; }
  rt::Object* fringeDataCell() const { return fringe; }
  rt::Object* intensDataCell() const { return intens; }
  rt::Object* phaseDataCell() const { return phase; }
};
TS_CLASS(CameraClientStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("cameraParamsPtr", cameraParamsPtr), TS_OP("cameraContext", cameraContext),
         TS_OP("instrLateralRes", instrLateralRes), TS_OP("dataLateralRes", dataLateralRes),
         TS_OP("fringeDataCell", fringeDataCell), TS_OP("intensDataCell", intensDataCell),
         TS_OP("phaseDataCell", phaseDataCell));

// A data cell answering its matrix: a small ramp over the camera.
class MapCellStub : public rt::Object {
  TS_OBJECT(MapCellStub)
 public:
  std::vector<int32_t> values = std::vector<int32_t>(64 * 48, 0);
  datamat dm{};
  MapCellStub() {
    for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t(i);
    dm.window = windowInfo{0, 0, 64, 48};
    dm.matrix = values.data();
  }
  void* datamatPtr() { return &dm; }
};
TS_CLASS(MapCellStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("datamatPtr", datamatPtr));

namespace {

// A camera view whose zoom the test may set directly, as the display's zoom steps do.
class ZoomableVw : public InterfVw {
 public:
  void zoom(int16_t z) { viewRecord().zoomCode = z; }
};

class CameraView : public ::testing::Test {
 protected:
  void SetUp() override {
    client = rt::make<CameraClientStub>();
    view = new ZoomableVw;
    rt::detail::stamp_class(view, InterfVw::staticClass());
    view->client(client);
  }
  void TearDown() override {
    view->free();
    if (picture) picture->free();
    client->free();
  }
  void camera(int32_t w, int32_t h, float metres = 1e-5f) {
    client->cam = cameraParams{metres, metres, w, h};
    ASSERT_EQ(view->setCameraInfo(), 1);
  }
  CameraClientStub* client = nullptr;
  ZoomableVw* view = nullptr;
  BorderLayer* picture = nullptr;
};

TEST_F(CameraView, FitsEachCameraByItsLayoutCase) {
  EXPECT_EQ(InterfVw::fitZoom(250, 640), 3) << "the nearest whole zoom, a picture wider than the room";
  EXPECT_EQ(InterfVw::fitZoom(10, 640), 32);
  EXPECT_EQ(InterfVw::fitZoom(1024, 776), -2) << "reduced at least by 2";
  EXPECT_EQ(InterfVw::fitZoom(2000, 640), -3);
  // A camera that just fits is not reduced; one pixel more is reduced by 2.
  EXPECT_EQ(InterfVw::fitZoom(640, 640), 1);
  EXPECT_EQ(InterfVw::fitZoom(641, 640), -2);
  EXPECT_EQ(InterfVw::fitZoom(214, 640), 3) << "2.99 to the nearest";
  EXPECT_EQ(InterfVw::fitZoom(257, 640), 2) << "2.49 to the nearest";
  picture = rt::make<BorderLayer>();
  picture->borderWidth(3);
  view->pictureLayer(picture);
  const int frame = 2 * 3 + 8;
  struct Row {
    const char* what;
    int W, H, panel, bars;
    int minZoom, maxZoom, windowW, windowH, pictureW, pictureH;
  } const rows[] = {
      {"A: 640 x 480", 640, 480, 0, 0, 1, 32, 640 + frame, 480 + frame, 640, 480},
      {"A with scroll bars", 640, 480, 0, 1, 1, 32, 640 + frame + 21, 480 + frame + 21, 640, 480},
      {"A: 320 x 240 doubled", 320, 240, 0, 0, 2, 32, 640 + frame, 480 + frame, 640, 480},
      {"B: 480 x 160", 480, 160, 0, 0, 2, 32, 960 + frame, 320 + frame, 960, 320},
      {"C: 256 x 256, the more reduced axis wins", 256, 256, 0, 0, 2, 32, 512 + frame, 512 + frame, 512, 512},
      {"D: 1024 x 1024 halved", 1024, 1024, 0, 0, -2, 31, 512 + frame, 512 + frame, 512, 512},
      {"D: 700 x 400 keeps zoom 1", 700, 400, 0, 0, 1, 32, 700 + frame, 400 + frame, 700, 400},
      {"a camera lower than 200 and narrower than the panel", 640, 40, 700, 0, 1, 32, 700 + frame, 200 + frame, 640,
       40},
      // Each case's edges: A only for sizes that divide the 640 x 480 room, B for 480 x 160 only,
      // C up to 640 x 576, D beyond.
      {"A: 160 x 160, the height's fit wins", 160, 160, 0, 0, 3, 32, 480 + frame, 480 + frame, 480, 480},
      {"C: 160 x 200, 480 not divided", 160, 200, 0, 0, 3, 32, 480 + frame, 600 + frame, 480, 600},
      {"C: 480 x 161, not B", 480, 161, 0, 0, 1, 32, 480 + frame, 200 + frame, 480, 161},
      {"C: 640 x 576 at the edge", 640, 576, 0, 0, 1, 32, 640 + frame, 576 + frame, 640, 576},
      {"D: 640 x 577 beyond it", 640, 577, 0, 0, -2, 32, 320 + frame, 288 + frame, 320, 288},
      {"D: 641 x 100", 641, 100, 0, 0, 1, 32, 641 + frame, 200 + frame, 641, 100},
      {"D: 1023 wide, halved, zooms in to 32", 1023, 100, 0, 0, -2, 32, 511 + frame, 200 + frame, 511, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    camera(r.W, r.H);
    view->panelOutsideWidth(r.panel)->scrollBars(r.bars);
    ASSERT_EQ(view->setupView({float(r.W) / 2, float(r.H) / 2}, 0), 1);
    const viewLimitsInfo& l = view->getViewLimitsInfo();
    EXPECT_EQ(l.minZoom, r.minZoom);
    EXPECT_EQ(l.maxZoom, r.maxZoom);
    EXPECT_EQ(l.windowWidth, r.windowW);
    EXPECT_EQ(l.windowHeight, r.windowH);
    EXPECT_EQ(l.windowExtent, pt_make(int16_t(r.windowW), int16_t(r.windowH)));
    const viewInfo& v = view->getViewInfo();
    EXPECT_EQ(v.pictureWidth, r.pictureW);
    EXPECT_EQ(v.pictureHeight, r.pictureH);
    EXPECT_EQ(v.visibleWidth, r.W) << "the fit zoom shows the whole camera";
    EXPECT_EQ(v.originX, 0);
    EXPECT_EQ(v.canPanX, 0);
    // Zoom -1 asks for the fit as 0 does.
    viewInfo same{};
    ASSERT_EQ(view->calcViewInfo(l, {0, 0}, -1, &same), 1);
    EXPECT_EQ(same.zoomCode, v.zoomCode);
  }
  view->panelOutsideWidth(0)->scrollBars(0);

  // Zoomed in beyond the fit, the shown part keeps the camera's aspect and its centre, clamped to
  // the camera: 640 x 480 at 4 in a 640 x 480 room shows 160 x 120 camera pixels.
  camera(640, 480);
  ASSERT_EQ(view->setupView({320, 240}, 4), 1);
  const viewInfo& v = view->getViewInfo();
  EXPECT_EQ(v.visibleWidth, 160);
  EXPECT_EQ(v.visibleHeight, 120);
  EXPECT_EQ(v.pictureWidth, 640);
  EXPECT_EQ(v.originX, 240);
  EXPECT_EQ(v.originY, 180);
  EXPECT_EQ(v.scrollX, 960);
  EXPECT_EQ(v.scrollUnit, 4);
  EXPECT_EQ(v.fullWidth, 2560);
  EXPECT_EQ(v.canPanX, 1);
  // 6.4 x 4.8 mm of camera: the shown quarter from x -0.8 to 0.8 mm, y -0.6 to 0.6 mm.
  EXPECT_NEAR(v.realLeft, -0.8, 1e-6);
  EXPECT_NEAR(v.realRight, 0.8, 1e-6);
  EXPECT_NEAR(v.realBottom, -0.6, 1e-6);
  EXPECT_NEAR(v.realTop, 0.6, 1e-6);
  EXPECT_NEAR(v.visibleRealExtent.x, 1.6, 1e-6);
  ASSERT_EQ(view->setupView({5, 630}, 4), 1);
  EXPECT_EQ(view->getViewInfo().originX, 0) << "clamped at the left edge";
  EXPECT_EQ(view->getViewInfo().originY, 480 - 120) << "clamped at the top";
  ASSERT_EQ(view->setupView({80.5f, 60.5f}, 4), 1);
  EXPECT_EQ(view->getViewInfo().originX, 1) << "halves round away from zero";
  EXPECT_EQ(view->getViewInfo().originY, 1);

  // A camera without pixels is refused with a message; the records stay.
  client->cam = cameraParams{1e-5f, 1e-5f, 0, 480};
  ASSERT_EQ(view->setCameraInfo(), 1);
  EXPECT_EQ(view->setupView({0, 0}, 0), 0);
  EXPECT_EQ(view->refusal(), "camera has no pixels\n");
  EXPECT_EQ(view->getViewInfo().originX, 1);
  EXPECT_EQ(view->getViewInfo().visibleWidth, 160);
}

TEST_F(CameraView, ConvertsBetweenCameraViewScreenAndMillimetres) {
  // A 64 x 48 camera of 10 um pixels: 0.64 x 0.48 mm; the fit zoom is 10.
  camera(64, 48);
  picture = rt::make<BorderLayer>();
  picture->originExtent(pt_make(10, 20), pt_make(640, 480));
  view->pictureLayer(picture);
  struct Row {
    const char* what;
    int zoom;
    realPoint camera, viewPt;
  } const rows[] = {
      // The centre of camera pixel 0's 4 x 4 block; y from the picture's bottom row (191).
      {"zoom 4", 4, {0, 0}, {1.5f, 191 - 1.5f}},
      {"zoom 4, top right", 4, {63, 47}, {63 * 4 + 1.5f, 1.5f}},
      // Camera pixels 0 and 1 share view pixel 0: their centres lie a quarter either side of it.
      {"zoom -2", -2, {0, 0}, {-0.25f, 23 + 0.25f}},
      {"zoom -2, the next pixel", -2, {1, 1}, {0.25f, 23 - 0.25f}},
      {"zoom -2, a view pixel's centre", -2, {0.5f, 0.5f}, {0, 23}},
      {"zoom 1", 1, {10, 5}, {10, 47 - 5}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(view->setupView({32, 24}, r.zoom), 1);
    ASSERT_EQ(view->getViewInfo().originX, 0);
    const realPoint v = view->cameraPixelToViewPixelCoord(r.camera);
    EXPECT_FLOAT_EQ(v.x, r.viewPt.x);
    EXPECT_FLOAT_EQ(v.y, r.viewPt.y);
    const realPoint back = view->viewPixelToCameraPixelCoord(r.viewPt);
    EXPECT_FLOAT_EQ(back.x, r.camera.x);
    EXPECT_FLOAT_EQ(back.y, r.camera.y);
    // The screen is the view moved by the picture layer's place.
    const realPoint s = view->cameraPixelToScreenPixelCoord(r.camera);
    EXPECT_FLOAT_EQ(s.x, r.viewPt.x + 10);
    EXPECT_FLOAT_EQ(s.y, r.viewPt.y + 20);
    const realPoint fromScreen = view->screenPixelToCameraPixelCoord(s);
    EXPECT_FLOAT_EQ(fromScreen.x, r.camera.x);
    EXPECT_FLOAT_EQ(fromScreen.y, r.camera.y);
    const float z = r.zoom > 0 ? float(r.zoom) : 1.0f / float(-r.zoom);
    EXPECT_FLOAT_EQ(view->cameraPixelToViewPixelWidth(8), 8 * z);
    EXPECT_FLOAT_EQ(view->viewPixelToCameraPixelHeight(8 * z), 8);
  }

  // Zoom -1 is zoom 1 in every conversion.
  ASSERT_EQ(view->setupView({32, 24}, 1), 1);
  const realPoint p{12.25f, 30.5f};
  const realPoint at1 = view->cameraRealToScreenPixelCoord(p);
  const float w1 = view->cameraRealToViewPixelWidth(0.1f);
  view->zoom(-1);
  const realPoint atMinus1 = view->cameraRealToScreenPixelCoord(p);
  EXPECT_EQ(atMinus1.x, at1.x);
  EXPECT_EQ(atMinus1.y, at1.y);
  EXPECT_EQ(view->cameraRealToViewPixelWidth(0.1f), w1);
  EXPECT_EQ(view->viewPixelToCameraPixelCoord({3, 4}).x, 3);

  // Millimetres: the camera centre (31.5, 23.5) is the origin; pixel 0 lies 31.5 pixels left.
  const realPoint c = view->cameraPixelToCameraRealCoord({31.5f, 23.5f});
  EXPECT_FLOAT_EQ(c.x + 1, 1);
  EXPECT_FLOAT_EQ(c.y + 1, 1);
  EXPECT_FLOAT_EQ(view->cameraPixelToCameraRealCoord({0, 0}).x, -0.315f);
  EXPECT_FLOAT_EQ(view->cameraRealToCameraPixelCoord({0.32f, -0.24f}).x, 63.5f) << "the right edge";
  EXPECT_FLOAT_EQ(view->cameraRealToCameraPixelCoord({0.32f, -0.24f}).y, -0.5f) << "the bottom edge";
  EXPECT_FLOAT_EQ(view->cameraPixelToCameraRealWidth(64), 0.64f);
  EXPECT_FLOAT_EQ(view->cameraRealToCameraPixelHeight(0.24f), 24);
  EXPECT_FLOAT_EQ(view->cameraRealToViewPixelWidth(0.1f), 10);
  const realPoint mm = view->viewPixelToCameraRealCoord(view->cameraRealToViewPixelCoord({-0.1f, 0.2f}));
  EXPECT_NEAR(mm.x, -0.1, 1e-6);
  EXPECT_NEAR(mm.y, 0.2, 1e-6);
  EXPECT_FLOAT_EQ(view->flipCameraPixelYCoord(view->flipCameraPixelYCoord(7.25f)), 7.25f);
  EXPECT_FLOAT_EQ(view->flipCameraPixelYCoord(0), 47);
  const realPoint centre = view->calcCenterPntForOriginAndExtent(pt_make(4, 6), pt_make(10, 5));
  EXPECT_FLOAT_EQ(centre.x, 8.5f);
  EXPECT_FLOAT_EQ(centre.y, 8);
  EXPECT_FLOAT_EQ(view->realDistanceBetweenAnd({0, 0}, {0.3f, 0.4f}), 0.5f);
  EXPECT_EQ(view->refusal(), "");
  EXPECT_EQ(view->realDistanceBetweenAnd({FLT_MAX, 0}, {-FLT_MAX, 0}), float(kNoValue));
  EXPECT_EQ(view->refusal(), "math error\n");
}

TEST_F(CameraView, KeepsItsCameraRecordAndLateralUnits) {
  camera(640, 480, 7.4e-6f);
  EXPECT_EQ(view->cameraChanged(), 1);
  const cameraInfo& c = view->getCameraInfo();
  EXPECT_FLOAT_EQ(c.pixelSize, 0.0074f);
  EXPECT_FLOAT_EQ(c.realExtent.x, 640 * 0.0074f);
  EXPECT_FLOAT_EQ(c.xMin, -640 * 0.0074f / 2);
  EXPECT_FLOAT_EQ(c.yMax, 480 * 0.0074f / 2);
  EXPECT_EQ(c.cameraWindow.width, 640);
  camera(640, 480, 7.4e-6f);
  EXPECT_EQ(view->cameraChanged(), 0) << "the same camera again";
  // Pixel sizes two floats apart (0.93e-9 mm, as stored) are the same camera; three floats apart
  // (1.4e-9 mm) a new one.
  float nearby = 7.4e-6f;
  for (int i = 0; i < 2; ++i) nearby = std::nextafter(nearby, 1.0f);
  camera(640, 480, nearby);
  EXPECT_EQ(view->cameraChanged(), 0) << "less than 1e-9 mm";
  camera(640, 480, 7.4e-6f);
  camera(640, 480, std::nextafter(nearby, 1.0f));
  EXPECT_EQ(view->cameraChanged(), 1) << "more than 1e-9 mm";
  camera(640, 480, 7.4e-6f);
  camera(640, 481, 7.4e-6f);
  EXPECT_EQ(view->cameraChanged(), 1) << "another size";
  camera(640, 480, 7.4e-6f);
  // Pixels that are not square are refused: the record and the program stay.
  client->cam = cameraParams{7.4e-6f, 7.5e-6f, 320, 240};
  EXPECT_EQ(view->setCameraInfo(), 0);
  EXPECT_EQ(view->refusal(), "camera pixels not square\n");
  EXPECT_EQ(view->getCameraInfo().cameraWidth, 640);
  EXPECT_EQ(view->cameraChanged(), 0);

  // Not calibrated: no unit but the internal one, no decimal places.
  EXPECT_EQ(view->internalUnit(), 19);
  EXPECT_EQ(view->canConvertTo(19), 0);
  EXPECT_EQ(view->sigDecPlacesFor(19), 32767);
  EXPECT_EQ(view->minLateralVal(), kNoValue);
  EXPECT_EQ(view->scaleIntToExt(2), 0);
  // The data's resolution counts only for the intensity or phase cell the view shows.
  rt::Object* phase = rt::make<rt::Object>();
  client->phase = phase;
  client->dataRes = 1.1e-6;
  view->setResolution();
  EXPECT_EQ(view->lateralResolution(), 0) << "the view shows no cell";
  view->dataCell(phase)->setResolution();
  EXPECT_FLOAT_EQ(view->lateralResolution(), 0.0011f);
  EXPECT_FLOAT_EQ(view->lateralScale(), 0.0011f / 0.0074f);
  EXPECT_EQ(view->canConvertTo(19), 1);
  EXPECT_EQ(view->canConvertTo(101), 0);
  EXPECT_EQ(view->sigDecPlacesFor(19), 3) << "0.0011 mm shown to three places";
  EXPECT_NEAR(view->minLateralVal(), 0.0011, 1e-9);
  EXPECT_EQ(view->sigDecPlacesFor(101), 0);
  // Decimal places from log10 of one pixel's size in the unit, 1e-6 short of a whole power.
  const struct {
    double metres;
    int32_t unit, places;
  } places[] = {{1e-6, 19, 3}, {1e-5, 19, 2}, {9.9e-6, 19, 3}, {1e-6, 20, 2}, {1e-6, 18, 0}, {2e-7, 18, 1}};
  for (const auto& c : places) {
    client->dataRes = c.metres;
    view->setResolution();
    EXPECT_EQ(view->sigDecPlacesFor(c.unit), c.places) << c.metres << " in " << c.unit;
  }
  client->dataRes = 1.1e-6;
  view->setResolution();
  EXPECT_DOUBLE_EQ(view->convertInTo(1, 19, 20), 1 / 0.0254);
  EXPECT_EQ(view->convertInTo(1, 19, 101), kNoValue);
  EXPECT_EQ(view->convertInTo(5, 101, 101), 5);
  // In the instrument context only the fringe cell is calibrated, by the instrument's resolution.
  client->context = 2;
  client->instrRes = 2e-6;
  view->setResolution();
  EXPECT_EQ(view->lateralResolution(), 0);
  client->fringe = phase;
  view->setResolution();
  EXPECT_FLOAT_EQ(view->lateralResolution(), 0.002f);
  phase->free();
}

// Which cell each fetch shows and the data type it leaves: in the instrument context the intensity
// fetch takes the live fringes, else the intensity map; a cell without a matrix shows nothing.
TEST_F(CameraView, EachFetchTakesItsCellAndSetsTheDataType) {
  camera(64, 48);
  auto* fringes = rt::make<MapCellStub>();
  auto* intens = rt::make<MapCellStub>();
  auto* phase = rt::make<MapCellStub>();
  auto* empty = rt::make<MapCellStub>();
  empty->dm.matrix = nullptr;
  struct Row {
    const char* name;
    int32_t context;
    rt::Object *fringe, *intensity, *phaseCell;
    bool phaseFetch;
    int32_t answer, type;
    rt::Object* shown;
  } rows[] = {
      {"instrument context: the live fringes", 2, fringes, intens, phase, false, 1, 1, fringes},
      {"data context: the intensity map", 0, fringes, intens, phase, false, 1, 2, intens},
      {"instrument context without fringes", 2, nullptr, intens, phase, false, 0, 0, nullptr},
      {"an intensity cell without a matrix", 0, fringes, empty, phase, false, 0, 0, empty},
      {"the phase map", 2, fringes, intens, phase, true, 1, 3, phase},
      {"a phase cell without a matrix", 0, fringes, intens, empty, true, 0, 0, empty},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    client->context = r.context;
    client->fringe = r.fringe, client->intens = r.intensity, client->phase = r.phaseCell;
    EXPECT_EQ(r.phaseFetch ? view->getPhaseData() : view->getIntensityData(), r.answer);
    EXPECT_EQ(view->currentDataType(), r.type);
    EXPECT_EQ(view->dataCell(), r.shown);
  }
  client->fringe = client->intens = client->phase = nullptr;
  view->dataCell(nullptr);
  for (rt::Object* o : {static_cast<rt::Object*>(fringes), static_cast<rt::Object*>(intens),
                        static_cast<rt::Object*>(phase), static_cast<rt::Object*>(empty)})
    o->free();
}

}  // namespace
