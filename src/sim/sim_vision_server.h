// The stand-in for the two outside machine-vision programs: it logs every command and image it is
// given and answers from its scenario, as the real programs answer a trained search.
#pragma once
#include <string>
#include <vector>

#include "analysis/vision/vision_clients.h"

struct VisionScenario {
  // The pattern found: its centre (camera pixels, y from the top row) and its score as the reply
  // text ("NULL" for none).
  std::string x = "320.5", y = "200.25", score = "0.875";
  // A command beginning with this text gets failReply instead of its answer.
  std::string failOn, failReply;
  // The VisionPro server does not answer a command beginning with this text in time.
  std::string silentOn;
  // Sherlock takes its pictures from its virtual camera, which may not be running.
  bool virtualCamera = false, virtualCameraUp = true;
};

class SimVisionServer : public VisionServer {
 public:
  explicit SimVisionServer(VisionScenario s) : scenario(std::move(s)) {}
  VisionScenario scenario;
  // "S: command -> reply", "V: command -> reply" and "image destination WxH" lines in order.
  std::vector<std::string> log;
  std::vector<VisionImage> images;

  std::string sherlock(const std::string& command) override;
  std::string visionPro(const std::string& command) override;
  bool sherlockUsesVirtualCamera() override { return scenario.virtualCamera; }
  bool virtualCameraRunning() override { return scenario.virtualCamera && scenario.virtualCameraUp; }
  int takeImage(const std::string& destination, const VisionImage& image) override;

 private:
  bool virtualImageReady_ = false;
  std::string answer(const std::string& command, bool sherlock);
};
