// An application host that keeps what the applications give their message line, for tests of
// what a user reads there; installed for its lifetime, the host before it put back at its end.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_host.h"

struct MessageLineHost : AppHost {
  MessageLineHost() : previous(set_app_host(this)) {}
  ~MessageLineHost() override { set_app_host(previous); }
  MessageLineHost(const MessageLineHost&) = delete;
  MessageLineHost& operator=(const MessageLineHost&) = delete;
  void messageArea(App*, const char* text) override { lines.emplace_back(text ? text : ""); }
  void confirmError(const char*) override {}
  void showFor(const char*, double) override {}
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
  bool said(const char* text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
  AppHost* previous;
  std::vector<std::string> lines;  // every line given, in order
};
