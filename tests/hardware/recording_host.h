// The desktop's side as the application tests see it: while one lives it is the application's
// host, and the error, warning and information boxes and the boxes shown for a time go into a list
// in order, "error:", "warning:", "info:" or "shown:" before their text. The rest does nothing.
#pragma once
#include <string>
#include <vector>

#include "app/app_host.h"

class RecordingHost : public AppHost {
 public:
  explicit RecordingHost(std::vector<std::string>* into) : seen_(into), previous_(set_app_host(this)) {}
  ~RecordingHost() override { set_app_host(previous_); }
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;
  void messageArea(App*, const char*) override {}
  void confirmError(const char* text) override { seen_->push_back(std::string("error:") + text); }
  void confirmInfo(const char* text) override { seen_->push_back(std::string("info:") + text); }
  void confirmWarning(const char* text) override { seen_->push_back(std::string("warning:") + text); }
  void showFor(const char* text, double) override { seen_->push_back(std::string("shown:") + text); }
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}

 private:
  std::vector<std::string>* seen_;
  AppHost* previous_;
};
