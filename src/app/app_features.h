// The features record of an application class: 40 signed 32-bit switches (nonzero = present),
// in the order files and the class initialisations rely on. Each class owns one record, cleared
// and then filled once by its class initialisation; the base application's stays all clear.
#pragma once
#include <cstddef>
#include <cstdint>

struct appFeatures {
  int32_t extScanLenFeature;
  int32_t fringeFeature;
  int32_t scanFeature;
  int32_t alignViewFeature;
  int32_t autoNullFeature;
  int32_t autoSeqFeature;
  int32_t autoTiltFeature;
  int32_t distortionCorrectionFeature;
  int32_t environmentalFeature;
  int32_t focusFeature;
  int32_t generateFeature;
  int32_t intensAvgFeature;
  int32_t lightLevelFeature;
  int32_t manipulateFeature;
  int32_t maskEditorFeature;
  int32_t stageControlFeature;
  int32_t multiWavelengthFeature;
  int32_t connectAlgFeature;
  int32_t phaseCorrectionFeature;
  int32_t rampCalFeature;
  int32_t radCrvFeature;
  int32_t dmiFeature;
  int32_t ringSpotFeature;
  int32_t scriptFeature;
  int32_t patternFeature;
  int32_t stitchFeature;
  int32_t zipScanFeature;
  int32_t cavityLengthScanFeature;
  int32_t twoSurfaceCavityFeature;
  int32_t threeFourSurfaceCavityFeature;
  int32_t customCavityFeature;
  int32_t dynamicFeature;
  int32_t snapCalFeature;
  int32_t filmsFeature;
  int32_t antiVibrationFeature;
  int32_t multiTestFeature;
  int32_t asphereFeature;
  int32_t reserved38;
  int32_t absWaveMeterFeature;
  int32_t encZoomFeature;
};
static_assert(sizeof(appFeatures) == 40 * sizeof(int32_t));
// The map cells below the application read these two by their place.
static_assert(offsetof(appFeatures, dynamicFeature) == 31 * sizeof(int32_t));
static_assert(offsetof(appFeatures, filmsFeature) == 33 * sizeof(int32_t));
static_assert(offsetof(appFeatures, antiVibrationFeature) == 34 * sizeof(int32_t));

// Set once a magnetic-head application loaded the customer limits file "corvale.lim" of the
// working directory: the stage pattern's status map then keeps every status letter.
extern int32_t customerLimitsLoaded;
