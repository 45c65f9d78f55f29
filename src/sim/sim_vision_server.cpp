/*
 * Answers each command text from the scenario and logs it with its reply, so a run can be compared
 * line by line. Both command entries go through one function, where the scenario's failure is
 * tried before the normal answers. An image sent to the virtual camera changes what a later
 * investigation answers.
 */
#include "sim/sim_vision_server.h"

namespace {
bool starts(const std::string& s, const std::string& prefix) {
  // An empty prefix matches nothing; otherwise an unset failOn would catch every command.
  return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}
bool ends(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

std::string SimVisionServer::answer(const std::string& c, bool sherlock) {
  if (starts(c, scenario.failOn)) return scenario.failReply;
  if (sherlock) {
    // Loading an investigation runs on the client's thread and answers at once.
    if (starts(c, "LO ")) return "";
    // With a virtual camera, IN1 fails until takeImage has received an image for "virtual"; images
    // for other destinations do not count.
    if (c == "IN1" && scenario.virtualCamera && !virtualImageReady_)
      return "ERROR Cannot investigate virtual camera image not ready.";
    if (c == "QV PatCtrX") return scenario.x;
    if (c == "QV PatCtrY") return scenario.y;
    if (c == "QV PatScore") return scenario.score;
    return "OK";
  }
  if (starts(c, scenario.silentOn)) return "ERROR, Timeout waiting for response from server.";
  if (starts(c, "QO ")) {
    if (ends(c, ".TranslationX")) return scenario.x;
    if (ends(c, ".TranslationY")) return scenario.y;
    if (ends(c, ".Score")) return scenario.score;
    return "ERROR, Unknown object.";
  }
  return "OK";
}

std::string SimVisionServer::sherlock(const std::string& command) {
  std::string reply = answer(command, true);
  log.push_back("S: " + command + " -> " + reply);
  return reply;
}

std::string SimVisionServer::visionPro(const std::string& command) {
  std::string reply = answer(command, false);
  log.push_back("V: " + command + " -> " + reply);
  return reply;
}

int SimVisionServer::takeImage(const std::string& destination, const VisionImage& image) {
  log.push_back("image " + destination + " " + std::to_string(image.width) + "x" + std::to_string(image.height));
  images.push_back(image);
  // Stays set for the object's life, so one image is enough for all later investigations.
  if (destination == "virtual") virtualImageReady_ = true;
  return 0;
}
