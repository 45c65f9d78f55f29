// Frames and the encoding of requests and replies (little-endian integers, length-prefixed
// texts). Decoding bounds every length by what the frame holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rpc/trc_protocol.h"

enum : uint32_t {
  TRC_FRAME_HELLO = 1,
  TRC_FRAME_REQUEST = 2,
  TRC_FRAME_REPLY = 3,
  TRC_FRAME_NOTIFY = 4,
  // Sent by a server that has no connection slot left, just before it closes the connection.
  TRC_FRAME_BUSY = 5,
};
constexpr size_t kTrcMaxFrameBytes = kTrcMaxScriptBytes + 4096;

void trc_put_u32(std::string& out, uint32_t v);
void trc_put_i32(std::string& out, int32_t v);
void trc_put_text(std::string& out, const std::string& text);
bool trc_get_u32(const std::string& in, size_t* at, uint32_t* v);
bool trc_get_i32(const std::string& in, size_t* at, int32_t* v);
bool trc_get_text(const std::string& in, size_t* at, size_t limit, std::string* text);

std::string trc_encode_request(const trc_request& r);
bool trc_decode_request(const std::string& in, trc_request* r);
std::string trc_encode_reply(const trc_reply& r);
bool trc_decode_reply(const std::string& in, trc_reply* r);

// Whole frames over a blocking socket; false on a closed connection, a short transfer, a bad
// magic or an oversized frame. A reader may bound its wait: first_ms for the frame's first byte
// and frame_ms from there to its last (-1: no bound); a deadline passed is a failed read too.
bool trc_write_frame(int fd, uint32_t type, const std::string& payload);
bool trc_read_frame(int fd, uint32_t* type, std::string* payload, int first_ms = -1, int frame_ms = -1);
