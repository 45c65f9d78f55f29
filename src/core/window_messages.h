// The window messages other threads post to the main window, one numbering for the event queue
// that posts them and the toolkit's read that turns them into events.
#pragma once

#include <cstdint>

constexpr uint32_t kMsgRemoteRequest = 0x8123;  // becomes an event of type 24 with the tag
constexpr uint32_t kMsgRemoteAbort = 0x8124;    // becomes an Escape key event
