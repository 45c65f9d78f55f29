// The application's host for a test: what the message line is given and the texts of the error
// boxes shown, in their order; boxes are answered at once.
#pragma once
#include <string>
#include <vector>

#include "app/app_host.h"

struct RecordingAppHost : AppHost {
  RecordingAppHost() : previous(set_app_host(this)) {}
  ~RecordingAppHost() override { set_app_host(previous); }
  RecordingAppHost(const RecordingAppHost&) = delete;
  RecordingAppHost& operator=(const RecordingAppHost&) = delete;
  void messageArea(App*, const char* text) override { line = text; }
  void confirmError(const char* text) override { boxes.emplace_back(text); }
  void showFor(const char*, double) override {}
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
  AppHost* previous;
  std::string line;
  std::vector<std::string> boxes;
};
