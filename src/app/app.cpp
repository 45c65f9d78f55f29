/*
 * Ties the message names sent to the application object to the C++ members that answer them, and
 * gives that object its construction, its teardown and its menu of data sets. The table routes a
 * message either to a method of the object itself or to one of the parts it holds, such as the
 * measurement, camera, window and unit parts. The constructor makes the lists and strings that
 * terminate later frees without testing them, so the two have to be kept in step. The list of data
 * sets is the state they share with the menu: the constructor enters the application as its first
 * element, and the menu code leaves that element out.
 */
#include "app/app.h"

#include "app/editor_window.h"
#include "cells/maps/frame_map_cells.h"
#include "core/record_alloc.h"
#include "runtime/class_def.h"
#include "units/no_value.h"

// Each entry pairs a message name with a member. The colons belong to the name: "lightLevel" and
// "lightLevel:" are separate messages although both name the member lightLevel, while "cnmatPtr"
// and "cnmatPtr:" go to differently named ones. TS_PART_OP and TS_PART_FIELD_OP name the part that
// holds the method or field, so moving a member between parts means changing its entry too.
// "appFeaturesPtr" stands twice, once as an ordinary operation and once as a factory entry beside
// "new". When a C++ member is renamed the text in quotes has to stay, since senders use that text.
TS_CLASS(App, DataSet, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("errorNum:", errorNum), TS_OP("errorNum", errorNum), TS_OP("tberrNum:", tberrNum),
         TS_OP("mberrNum:", mberrNum), TS_OP("errorMessageSTR:", errorMessageSTR), TS_OP("messageArea:", messageArea),
         TS_OP("errorMessageSTR", errorMessageSTR), TS_OP("errorMessage:", errorMessage),
         TS_OP("errorMessage", errorMessage), TS_OP("getErrorMessageAsSingleLine", getErrorMessageAsSingleLine),
         TS_OP("errorReportMode", errorReportMode), TS_OP("errorReportMode:", errorReportMode),
         TS_OP("statusMessageSTR:", statusMessageSTR), TS_OP("statusNum:", statusNum),
         TS_OP("datamatPtr", datamatPtr), TS_OP("cnmatPtr", cnmatPtr), TS_OP("cnmatPtr:", cnmatRecord),
         TS_PART_OP("acmatPtr:", meas_, acmatRecord), TS_OP("cnMatValid:", cnMatValid), TS_PART_OP("acMatValid:", meas_, acMatValid),
         TS_OP("setCnMatValid:index:", setCnMatValidIndex), TS_PART_OP("setAcMatValid:index:", meas_, setAcMatValidIndex),
         TS_OP("getCnMatValidArray:", getCnMatValidArray), TS_PART_OP("getAcMatValidArray:", meas_, getAcMatValidArray),
         TS_OP("getNumValidCnMats", getNumValidCnMats), TS_PART_OP("getNumValidAcMats", meas_, getNumValidAcMats),
         TS_PART_OP("modDataValid", meas_, modDataValid), TS_PART_OP("stdDevDataValid", meas_, stdDevDataValid),
         TS_PART_OP("rampCalDataValid", meas_, rampCalDataValid), TS_PART_OP("rampSlopeDataValid", meas_, rampSlopeDataValid),
         TS_PART_OP("peakFrameDataValid", meas_, peakFrameDataValid), TS_PART_OP("scanFocusHeightMatValid", meas_, scanFocusHeightMatValid),
         TS_PART_OP("scanFocusIntenMatValid", meas_, scanFocusIntenMatValid),
         TS_PART_OP("filmThicknessDataValid", meas_, filmThicknessDataValid),
         TS_PART_OP("filmBottomSurfDataValid", meas_, filmBottomSurfDataValid),
         TS_OP("anyHeightOrIntensityDataValid", anyHeightOrIntensityDataValid), TS_OP("anyDataValid", anyDataValid),
         TS_OP("fringeContrastRef", fringeContrastRef), TS_OP("fringeContrastTest", fringeContrastTest),
         TS_OP("quorPhaseRes", quorPhaseRes),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("cameraCoordExtent", cameraCoordExtent),
         TS_OP("cameraCoordCenter", cameraCoordCenter), TS_PART_FIELD_OP("cameraContext", camera_, context),
         TS_OP("copyEditorFidsToAttr:", copyEditorFidsToAttr), TS_OP("fileManager", fileManager),
         TS_OP("resetAttributes", resetAttributes), TS_OP("resetContextAttributes", resetContextAttributes),
         TS_OP("addStaticAttributesToCltn:", addStaticAttributesToCltn), TS_OP("execReset", execReset),
         TS_OP("userReset", userReset), TS_OP("execResetData", execResetData), TS_OP("userResetData", userResetData), TS_OP("userRemote", userRemote),
         TS_OP("resetAutoMasking:", resetAutoMasking), TS_OP("resetEnvParams", resetEnvParams), TS_OP("execMeasure", execMeasure), TS_OP("measure", measure),
         TS_OP("userMeasure", userMeasure), TS_OP("execAnalyze", execAnalyze), TS_OP("analyze", analyze),
         TS_OP("userAnalyze", userAnalyze), TS_OP("userRemoteAccess", userRemoteAccess),
         TS_OP("userRemoteAccessServer", userRemoteAccessServer), TS_OP("userRasProcessKeyPress", userRasProcessKeyPress),
         TS_OP("doReports", doReports), TS_OP("userCloseWindow", userCloseWindow), TS_OP("userCloseApp", userCloseApp), TS_OP("autoSaveData", autoSaveData),
         TS_OP("videoMonitorContext", videoMonitorContext), TS_OP("videoMonitorMasks", videoMonitorMasks),
         TS_OP("resetVideoMonitor", resetVideoMonitor), TS_OP("resultsToVideoMonitor", resultsToVideoMonitor),
         TS_OP("markersToVideoMonitor", markersToVideoMonitor), TS_OP("videoMonitorMarkers", videoMonitorMarkers),
         TS_OP("saveSettingsTo:", saveSettingsTo), TS_OP("loadSettingsFrom:", loadSettingsFrom),
         TS_OP("saveRegressionTestValuesTo:", saveRegressionTestValuesTo),
         TS_OP("masterParameterCltn", masterParameterCltn), TS_OP("saveSettings", saveSettings),
         TS_OP("loadSettings", loadSettings), TS_OP("settingsChooserDone", settingsChooserDone), TS_OP("getLastSettingsFilePath", getLastSettingsFilePath),
         TS_OP("setLastSettingsFilePathSTR:", setLastSettingsFilePathSTR), TS_OP("requestData", requestData),
         TS_OP("openMaskEditor", openMaskEditor), TS_OP("createMaskEditor", createMaskEditor),
         TS_OP("maskEditorWithAutoLoadedMasks", maskEditorWithAutoLoadedMasks), TS_OP("closeMaskEditor", closeMaskEditor),
         TS_OP("autoLoadMaskEditorFile:", autoLoadMaskEditorFile), TS_OP("freeMaskEditor", freeMaskEditor),
         TS_OP("addMaskEditorChildDependents", addMaskEditorChildDependents),
         TS_OP("removeMaskEditorChildDependents", removeMaskEditorChildDependents),
         TS_OP("openCalibrator", openCalibrator), TS_OP("closeCalibrator", closeCalibrator),
         TS_OP("openSCPatternEditor", openSCPatternEditor), TS_OP("closeSCPatternEditor", closeSCPatternEditor),
         TS_OP("createSCPatternEditor", createSCPatternEditor), TS_OP("openSCPatternPosEditor", openSCPatternPosEditor),
         TS_OP("openSCPatternPosStatusView", openSCPatternPosStatusView),
         TS_OP("userAlignSCPattern", userAlignSCPattern), TS_OP("userLoadSCPattern", userLoadSCPattern),
         TS_OP("loadSCPatternFrom:", loadSCPatternFrom),
         TS_OP("userRunSCPattern", userRunSCPattern), TS_OP("execRunSCPattern", execRunSCPattern),
         TS_OP("userContSCPattern", userContSCPattern),
         TS_OP("runSCPattern", runSCPattern), TS_OP("contSCPattern", contSCPattern),
         TS_OP("processMotionCtrlEvent:", processMotionCtrlEvent),
         TS_OP("updatePendentDisplay:", updatePendentDisplay),
         TS_OP("processInstrumentEvent:", processInstrumentEvent),
         TS_OP("processLiveDispEvent:", processLiveDispEvent), TS_OP("liveDispSetNFRPC:", liveDispSetNFRPC),
         TS_OP("processRemoteCtrlEvent:", processRemoteCtrlEvent),
         TS_PART_OP("instrHardwareIfAny", instrumentLink_, hardware), TS_OP("instrHardware:", instrHardware),
         TS_OP("setWavelengthSelections", setWavelengthSelections),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware), TS_OP("sysInfoPtr", sysInfoPtr),
         TS_OP("nominalZoomMag", nominalZoomMag), TS_OP("zoomMag", zoomMag),
         TS_OP("getSysInfoPtr", getSysInfoPtr), TS_OP("getMcInfoPtr", getMcInfoPtr), TS_OP("getFtpInfoPtr", getFtpInfoPtr), TS_OP("checkInstrumentIsInterfHw", checkInstrumentIsInterfHw),
         TS_OP("setInstrContext", setInstrContext), TS_OP("newObjective", newObjective), TS_OP("newAperture", newAperture),
         TS_OP("newObjectiveName", newObjectiveName), TS_OP("newApertureName", newApertureName),
         TS_OP("setInstrumentNameAttrCell", setInstrumentNameAttrCell),
         TS_OP("setAppSpecificAttrCells", setAppSpecificAttrCells), TS_OP("indexAir", indexAir),
         TS_OP("targetRange", targetRange), TS_OP("maxSatPnts", maxSatPnts), TS_OP("lightLevelPct", lightLevelPct),
         TS_OP("lightLevelPct:", lightLevelPct), TS_OP("lightLevel", lightLevel), TS_OP("lightLevel:", lightLevel),
         TS_OP("setLightLevelToMatchCtrls", setLightLevelToMatchCtrls), TS_OP("setAgcMode", setAgcMode),
         TS_OP("setLightLevelRange", setLightLevelRange), TS_OP("adjustLightLevel:", adjustLightLevel),
         TS_OP("adjustLightLevelFromPendent:", adjustLightLevelFromPendent),
         TS_OP("adjustLightLevel2", adjustLightLevel2), TS_OP("adjustLightLevel2:", adjustLightLevel2),
         TS_OP("setCtrlsToMatchLightLevel", setCtrlsToMatchLightLevel), TS_OP("openLLCDialog", openLLCDialog),
         TS_OP("motionCtrlInfoPtr", motionCtrlInfoPtr),
         TS_OP("mcInfoPtr", mcInfoPtr), TS_OP("gotoStageOrigin", gotoStageOrigin), TS_OP("gotoTiltZero", gotoTiltZero),
         TS_OP("setTiltZero", setTiltZero), TS_OP("unsetTiltZero", unsetTiltZero), TS_OP("gotoFocusZero", gotoFocusZero),
         TS_OP("setFocusZero", setFocusZero), TS_OP("unsetFocusZero", unsetFocusZero),
         TS_OP("gotoFocusLoad", gotoFocusLoad), TS_OP("setFocusLoad", setFocusLoad),
         TS_OP("unsetFocusLoad", unsetFocusLoad), TS_OP("resetMotionCtrl", resetMotionCtrl),
         TS_OP("execResetMotionCtrl", execResetMotionCtrl), TS_OP("homeStage", homeStage),
         TS_OP("homePRAxes", homePRAxes), TS_OP("homeZAxis", homeZAxis), TS_OP("execHomeZAxis", execHomeZAxis),
         TS_OP("homeAllAxes", homeAllAxes), TS_OP("execHomeAllAxes", execHomeAllAxes),
         TS_OP("updateFocusZeroPosition", updateFocusZeroPosition),
         TS_OP("handleKillSwitchError:", handleKillSwitchError), TS_OP("userAutoFind", userAutoFind),
         TS_OP("execAutoFind", execAutoFind), TS_OP("setAlignViewModeSelections", setAlignViewModeSelections),
         TS_OP("setAlignViewCtrlTo:", setAlignViewCtrlTo), TS_OP("setAllAlignViewCtrlsTo:", setAllAlignViewCtrlsTo),
         TS_OP("setAlignViewCtrlToMatchHw", setAlignViewCtrlToMatchHw), TS_OP("userToggleAlignView", userToggleAlignView),
         TS_OP("setRingSpotModeSelections", setRingSpotModeSelections), TS_OP("setRingSpotCtrlTo:", setRingSpotCtrlTo),
         TS_OP("setRingSpotCtrlToMatchHw", setRingSpotCtrlToMatchHw),
         TS_OP("setRingSpotHwToMatchCtrl", setRingSpotHwToMatchCtrl),
         TS_OP("checkDiffuserDiskSpeed", checkDiffuserDiskSpeed),
         TS_OP("setIntensAvgCtrlStatus", setIntensAvgCtrlStatus),
         TS_OP("setManualShutterStatus", setManualShutterStatus), TS_OP("resizeFbmatStream", resizeFbmatStream),
         TS_OP("updateCameraGain", updateCameraGain),
         TS_OP("saveShutterSpeed", saveShutterSpeed), TS_OP("getSavedShutterSpeed", getSavedShutterSpeed),
         TS_OP("restoreSavedShutterSpeed", restoreSavedShutterSpeed),
         TS_OP("setShutterSpeedSelections", setShutterSpeedSelections),
         TS_OP("setManualShutterRange", setManualShutterRange), TS_OP("setShutterSpeed", setShutterSpeed),
         TS_OP("setManualShutter", setManualShutter), TS_OP("getSubNyquistShutterSpeedSTR", getSubNyquistShutterSpeedSTR),
         TS_OP("getSubNyquistManualShutter", getSubNyquistManualShutter),
         TS_OP("setSubNyquistShutter", setSubNyquistShutter), TS_OP("checkSubNyquistSettings", checkSubNyquistSettings),
         TS_OP("userResetSwliMemory", userResetSwliMemory), TS_OP("userSaveSwli", userSaveSwli),
         TS_OP("userLoadSwli", userLoadSwli), TS_OP("liveDispWinPrint", liveDispWinPrint),
         TS_OP("setLiveDisplayParams:", setLiveDisplayParams),
         TS_OP("setLiveDisplayModeSelections", setLiveDisplayModeSelections),
         TS_OP("setVectorMotion", setVectorMotion), TS_OP("setVectorMotion:", setVectorMotion), TS_PART_FIELD_OP("liveData", camera_, liveData), TS_OP("liveData:", liveData),
         TS_PART_FIELD_OP("calibrator", wins_, calibrator), TS_PART_FIELD_OP("maskEditor", wins_, maskEditor), TS_OP("imageZoomMgr", imageZoomMgr),
         TS_OP("dynamicMgr", dynamicMgr), TS_OP("masterLinearUnitSystemPC", masterLinearUnitSystemPC),
         TS_OP("getImageZoomBinding", getImageZoomBinding), TS_OP("getImageZoomIdMagSTR", getImageZoomIdMagSTR),
         TS_OP("setImageZoomUsingIdMagSTR:", setImageZoomUsingIdMagSTR),
         TS_OP("setImageZoomSelectionUsingParamCell:", setImageZoomSelectionUsingParamCell),
         TS_OP("setImageZoomCtrlToMatchHardware", setImageZoomCtrlToMatchHardware),
         TS_OP("setImageZoomSelections", setImageZoomSelections), TS_OP("openCameraView", openCameraView),
         TS_OP("updateTurretPosition", updateTurretPosition), TS_OP("newImageZoom", newImageZoom),
         TS_OP("saveSysErrData", saveSysErrData), TS_OP("updateSysCalFile:", updateSysCalFile),
         TS_OP("userUpdateSysCalFile", userUpdateSysCalFile),
         TS_OP("getImageZoomPC", getImageZoomPC), TS_OP("userUpdateZoom", userUpdateZoom),
         TS_OP("motorizedZoomChangedTo:", motorizedZoomChangedTo), TS_OP("getFieldOfView", getFieldOfView),
         TS_OP("setTransmissionSphereSelections", setTransmissionSphereSelections),
         TS_OP("newTransmissionSphereSelection", newTransmissionSphereSelection),
         TS_OP("setApertureConverterSelections", setApertureConverterSelections),
         TS_OP("newApertureConverterSelection", newApertureConverterSelection),
         TS_PART_OP("modMatPtr", meas_, modMatPtr), TS_PART_OP("stdDevMatPtr", meas_, stdDevMatPtr), TS_PART_OP("rampCalMatPtr", meas_, rampCalMatPtr),
         TS_PART_OP("rampSlopeMatPtr", meas_, rampSlopeMatPtr), TS_PART_OP("peakFrameMatPtr", meas_, peakFrameMatPtr),
         TS_PART_OP("scanFocusHeightMatPtr", meas_, scanFocusHeightMatPtr), TS_PART_OP("scanFocusIntenMatPtr", meas_, scanFocusIntenMatPtr),
         TS_PART_OP("filmThicknessPtr", meas_, filmThicknessPtr), TS_PART_OP("bottomSurfacePtr", meas_, bottomSurfacePtr),
         TS_PART_OP("filmThicknessWindowInfoPtr", meas_, filmThicknessWindowInfoPtr),
         TS_PART_OP("filmBottomSurfWindowInfoPtr", meas_, filmBottomSurfWindowInfoPtr), TS_OP("peakvalInfoPtr", peakvalInfoPtr),
         TS_PART_OP("getDfAttrPtrArrayAddr", meas_, getDfAttrPtrArrayAddr), TS_OP("acqParmsPtr", acqParmsPtr),
         TS_PART_OP("cameraParamsPtr", camera_, cameraParamsPtr), TS_OP("fringeDataCell", fringeDataCell),
         TS_OP("phaseDataCell", phaseDataCell), TS_OP("intensDataCell", intensDataCell),
         TS_OP("processDC", processDC), TS_OP("datasets", datasets),
         TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenuCltnWithSelectorReceiver), TS_OP("lateralRes", lateralRes),
         TS_OP("dataLateralRes", dataLateralRes), TS_OP("removeFringes", removeFringes),
         TS_OP("appFeaturesPtr", appFeaturesRecord), TS_FACTORY("appFeaturesPtr", classFeaturesRecord),
         TS_OP("masterAngleUnitSystemPC", masterAngleUnitSystemPC), TS_PART_FIELD_OP("scPatternEditor", stage_, patternEditor),
         TS_OP("loadingData", loadingData), TS_OP("avgLoadInProgress", avgLoadInProgress),
         TS_OP("avgLoadInProgress:", avgLoadInProgress),
         TS_OP("autoSeqFlag", autoSeqFlag), TS_OP("userAutoSeq", userAutoSeq),
         ::rt::op<"dbgFcPlotData:zAxisMax:zAxisMin:titleSTR:waitForUser:",
                  &App::dbgFcPlotDataZAxisMaxZAxisMinTitleSTRWaitForUser>(),
         TS_OP("dbgFcPlotFree", dbgFcPlotFree), TS_FACTORY("new", newApp), TS_OP("systemType", systemType),
         TS_OP("defaultLateralUnitSystem", defaultLateralUnitSystem),
         TS_OP("defaultLinearUnitSystem", defaultLinearUnitSystem),
         TS_OP("defaultHeightUnitSystem", defaultHeightUnitSystem),
         TS_OP("defaultAngleUnitSystem", defaultAngleUnitSystem), TS_OP("defaultSlopeUnitSystem", defaultSlopeUnitSystem),
         TS_OP("defaultVolumeUnitSystem", defaultVolumeUnitSystem), TS_OP("defaultAutoNullMgr", defaultAutoNullMgr),
         TS_OP("defaultRadCrvMgr", defaultRadCrvMgr), TS_OP("defaultAbsWaveMeterMgr", defaultAbsWaveMeterMgr),
         TS_OP("defaultRqiEncZoomMgr", defaultRqiEncZoomMgr), TS_OP("createDataExporters", createDataExporters),
         TS_OP("createActuators", createActuators), TS_OP("createParameters", createParameters),
         TS_OP("createAttributes", createAttributes), TS_OP("createChildren", createChildren),
         TS_OP("createResults", createResults), TS_OP("createResultsCltn", createResultsCltn),
         TS_OP("resultsCltn", resultsCltn), TS_OP("addMaterialParameters", addMaterialParameters),
         TS_OP("addMaterialAttributes", addMaterialAttributes), TS_OP("createCalibrator::::", createCalibrator),
         TS_OP("setDfltCameraParams", setDfltCameraParams),
         TS_OP("setAttrCameraParams", setAttrCameraParams), TS_OP("setInstrCameraParams", setInstrCameraParams),
         TS_OP("setUserCameraParams", setUserCameraParams),
         TS_OP("getCameraIndex", getCameraIndex), TS_OP("getCameraPixelUndersample", getCameraPixelUndersample),
         TS_OP("getCameraFrameUndersample", getCameraFrameUndersample), TS_OP("getCameraFrameRate", getCameraFrameRate),
         TS_OP("newInstrHardware:", newInstrHardware),
         TS_OP("setFocusLock", setFocusLock), TS_OP("setFocusLockPC", setFocusLockPC),
         TS_OP("setMaterialSelections", setMaterialSelections),
         TS_OP("setFtpControlsToMatchCalFile", setFtpControlsToMatchCalFile),
         TS_OP("setPhaseContextNotify:", setPhaseContextNotify), TS_PART_OP("angleUnitsConverter", units_, angleUnitsConverter),
         TS_PART_OP("invAngleUnitsConverter", units_, invAngleUnitsConverter), TS_PART_OP("linearUnitsConverter", units_, linearUnitsConverter),
         TS_PART_OP("spatialFreqUnitsConverter", units_, spatialFreqUnitsConverter),
         TS_PART_OP("powerDensityUnitsConverter", units_, powerDensityUnitsConverter),
         TS_PART_OP("volumeUnitsConverter", units_, volumeUnitsConverter), TS_PART_OP("frequencyUnitsConverter", units_, frequencyUnitsConverter),
         TS_PART_OP("voltageUnitsConverter", units_, voltageUnitsConverter), TS_PART_OP("lateralUnitsConverter", units_, lateralUnitsConverter),
         TS_PART_OP("lateralSpatFreqUnitsConverter", units_, lateralSpatFreqUnitsConverter),
         TS_PART_OP("areaUnitsConverter", units_, areaUnitsConverter),
         TS_PART_OP("phomHtRatioUnitsConverter", units_, phomHtRatioUnitsConverter), TS_PART_OP("invAreaUnitsConverter", units_, invAreaUnitsConverter),
         TS_PART_OP("scanFocusLateralUnitsConverter", units_, scanFocusLateralUnitsConverter),
         TS_PART_OP("heightUnitsConverterI", units_, heightUnitsConverterI), TS_PART_OP("heightUnitsConverter", units_, heightUnitsConverter),
         TS_PART_FIELD_OP("stageControlMgr", stage_, controlMgr), TS_OP("autoNullMgr", autoNullMgr),
         TS_OP("limitsStatusMgr", limitsStatusMgr), TS_OP("getRqiEncZoomMgr", getRqiEncZoomMgr),
         TS_OP("dmiCtrl", dmiCtrl), TS_OP("setLightLevelPctPC", setLightLevelPctPC),
         TS_OP("setLightLevelPC", setLightLevelPC), TS_OP("setAutoTiltMinModPctPC", setAutoTiltMinModPctPC),
         TS_OP("setFocusMinModPctPC", setFocusMinModPctPC), TS_OP("stepTrim", stepTrim), TS_OP("rampMux", rampMux),
         TS_OP("saveAcquireMode", saveAcquireMode), TS_OP("setAcquireModeSelections", setAcquireModeSelections),
         TS_OP("setAcquireModePC", setAcquireModePC), TS_OP("setAcquireMode", setAcquireMode),
         TS_OP("saveCameraMode", saveCameraMode), TS_OP("setCameraModeSelections", setCameraModeSelections),
         TS_OP("setCameraModePC:", setCameraModePC), TS_OP("setCameraMode", setCameraMode),
         TS_OP("changeCameraMode", changeCameraMode),
         TS_OP("saveScanType", saveScanType), TS_OP("saveFdaRes", saveFdaRes), TS_OP("saveScanLength", saveScanLength),
         TS_OP("setScanTypeSelections", setScanTypeSelections), TS_OP("setScanTypePC", setScanTypePC),
         TS_OP("setScanType", setScanType), TS_OP("setFdaResSelections", setFdaResSelections),
         TS_OP("setScanLengthSelections", setScanLengthSelections),
         TS_OP("parseAutoSeqScanLengths::", parseAutoSeqScanLengths), TS_OP("setRampGainRange", setRampGainRange),
         TS_OP("setRampGain", setRampGain), TS_OP("setPztGain", setPztGain),
         TS_OP("performRampDiag:", performRampDiag), TS_OP("userShowRampInfo", userShowRampInfo),
         TS_OP("userSaveRampData", userSaveRampData), TS_OP("userModifyRampData", userModifyRampData),
         TS_OP("userAdjustRampSlope", userAdjustRampSlope), TS_OP("userRunRamp", userRunRamp),
         TS_OP("userReloadRamps", userReloadRamps), TS_OP("userSlewRampSlope", userSlewRampSlope),
         TS_APP_TREE_OPS);

App::App() : fringeContrastRef_(kNoValue), fringeContrastTest_(kNoValue) {
  identSTR("APP");
  // The application is its own master model, and it is handed on as the master model of the fringe
  // cell made further down.
  masterModel(this);
  // A camera of 320 x 240 pixels of 22 micrometres until the instrument or the user says more.
  camera_.params = {2.2e-5f, 2.2e-5f, 320, 240};
  // The list is made before anything is added to it, and the application goes in first. Code that
  // walks the list therefore meets the application itself and has to pass over it, as the menu
  // method does.
  datasets_ = rt::make<rt::OrdCltn>();
  datasets_->add(this);
  // The fringe cell is held by its own pointer and terminate frees it by that pointer, separately
  // from the call that frees the children.
  fringeDC_ = FrMatDC::masterModelNew(FrMatDC::staticClass(), this);
  // The message starts as an empty string object, not as null, so it can be used and freed without
  // a test. The three lists below follow the same rule; an object added here in this way needs its
  // matching free in terminate.
  message_ = rt::make<rt::CharString>("");
  contextAttributes_ = rt::make<rt::OrdCltn>();
  staticAttributes_ = rt::make<rt::OrdCltn>();
  videoMonitorMarkers_ = rt::make<rt::OrdCltn>();
}

// The application owns its cell tree.
void App::terminate() {
  // The plot's window belongs to the application's window, which frees it; the copy is ours.
  dm_free_data(&wins_.dbgPlotCopy);
  // The saved camera mode and whatever releaseBuilt lets go are given up while the children, the
  // data set list and the measurement maps still exist. Moving these calls further down would run
  // them against a partly dismantled object.
  camera_.savedMode.reset();
  releaseBuilt();
  // The child cells go before the lists and map data released below, so the data set list and the
  // map records are still in place while the children are being freed.
  freeChildren();
  // The loop variable is a reference to the stored pointer, so clearing it at the end of the body
  // empties the slot itself and not a local copy. Empty slots are normal and are skipped.
  for (rt::Object*& e : wins_.leastEditors) {
    if (!e) continue;
    // The application withdraws as a dependent before the editor is deleted, so that the editor
    // does not go through its own teardown with the application still registered on it.
    e->removeDependent(this);
    // The same editor may also be held by one of these three named members. Their addresses are
    // listed so that the assignment reaches the members themselves. For example, if a slot and
    // wins_.maskEditor point to one editor, both are null after this pass; without it the named
    // member would keep pointing at a deleted object. The comparison needs the old pointer, so it
    // has to come before the slot is cleared.
    for (rt::Object** slot : {&wins_.maskEditor, &wins_.calibrator, &stage_.patternEditor})
      if (*slot == e) *slot = nullptr;
    // The cast is unchecked, so whatever is put into leastEditors must be a Layer. These editors
    // end through deleteLayer, not through the free call used for the other objects here.
    static_cast<Layer*>(e)->deleteLayer();
    e = nullptr;
  }
  // The pointer is tested here, unlike the lists and the message below, and is cleared at once so
  // that later teardown code cannot reach the freed cell.
  if (fringeDC_) fringeDC_->free();
  fringeDC_ = nullptr;
  // This gives up the list, not the data sets in it: the application is itself an element and is
  // still running this method. The menu method relies on the same behaviour when it frees its
  // temporary list.
  datasets_->free();
  datasets_ = nullptr;
  // The measurement part is emptied in three steps: its slots, the film maps, then the data of
  // each record in its array of maps. All three come before the base class is torn down.
  meas_.releaseSlots();
  releaseFilmMaps();
  // The records are elements of an array inside the measurement part, so only the data they point
  // to is released and the records stay where they are. The loop takes them by reference because
  // dm_free_data must work on the stored record, not on a copy.
  for (datamat& m : meas_.maps) dm_free_data(&m);
  message_->free();
  // The constructor does not make this path, so it can still be null at this point and is tested,
  // while the message and the lists around it always exist by now.
  if (files_.lastSettingsPath) files_.lastSettingsPath->free();
  files_.lastSettingsPath = nullptr;
  contextAttributes_->free();
  staticAttributes_->free();
  videoMonitorMarkers_->free();
  // Clearing the pointers means the base class teardown that follows finds null here and not freed
  // objects. Since the frees above do not test for null, terminate must run only once for an
  // object.
  message_ = nullptr;
  contextAttributes_ = staticAttributes_ = videoMonitorMarkers_ = nullptr;
  // The base class comes last, because the steps above still call on the object, for instance to
  // free its children and to release its film maps.
  DataSet::terminate();
}

// Each data set is one entry, and a data set's entry holds those of the data sets below it; one
// whose parent data set is listed is therefore reached through that entry, so no cell is offered
// twice. The application itself, first in the list, has its window already.
rt::OrdCltn* App::dataSetMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver) {
  // A temporary list that holds only the entries for the top level of the menu; the data sets in
  // it still belong to the places they came from.
  auto* top = rt::make<rt::OrdCltn>();
  for (uint32_t i = 0; i < datasets_->size(); ++i) {
    rt::Object* d = datasets_->at(static_cast<int>(i));
    // The order of the tests matters: the kind is checked before the cast, so namesConfigClass is
    // asked only of a real DataCell. An element that is the application, is no DataCell or names
    // no configuration class gets no entry of its own.
    if (d == this || !d->isKindOf(DataCell::staticClass()) || !static_cast<DataCell*>(d)->namesConfigClass()) continue;
    DataCell* parent = static_cast<DataCell*>(d)->parent();
    // An element counts as nested only if it is a DataSet and its direct parent is a DataSet other
    // than the application that is also in the list. Take the list application, A, B below A, C
    // below the application, and D, a DataCell below A that is not a DataSet, where all but the
    // application name a configuration class. B is left to A's entry, while A, C and D go to the
    // top level. The null test must stand before the parent is asked for its kind.
    const bool nested = d->isKindOf(DataSet::staticClass()) && parent && parent != this &&
                        parent->isKindOf(DataSet::staticClass()) && datasets_->contains(parent);
    if (!nested) top->add(d);
  }
  // The selector and receiver are passed through unchanged; this method only decides which data
  // sets stand at the top level. The temporary list is freed straight after the call, so the
  // finished menu must not depend on it.
  rt::OrdCltn* menu = menuCltnWithSelectorReceiverFromList(op, receiver, top);
  top->free();
  // When no menu was built the caller gets an empty list in place of null, so it can walk the
  // result without a test.
  return menu ? menu : rt::make<rt::OrdCltn>();
}
