// The remote-access byte protocol: ASCII without separators, fixed-length fields padded with NUL
// bytes, numbers as decimal text. A client message is "64" and two characters ("6477", "6401",
// "64-2"); a server message "70" and the number ("7067", "704" and a NUL, "70-2"); a status report
// "84" likewise; a short code two digits ("11", "44").
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kRasMessageBytes = 4;
constexpr size_t kRasCodeBytes = 2;
constexpr size_t kRasSizeBytes = 10;
constexpr size_t kRasCrcBytes = 11;
constexpr size_t kRasFileNameBytes = 80;
constexpr size_t kRasPathBytes = 255;
constexpr size_t kRasGetNameBytes = 256;
constexpr size_t kRasTextBytes = 512;
constexpr size_t kRasMachineBytes = 32;
constexpr size_t kRasTestBytes = 11;
constexpr size_t kRasBlockBytes = 4096;
// Counted blocks after which the sender of a file asks the receiver again whether it is ready.
constexpr int kRasSyncBlocks = 15;

// Where a file transfer synchronises, the same rule at both ends of every transfer: the sender
// asks the receiver whether it is ready (33 or 22, answered 49) before a block when 15 blocks were
// counted since the last time, or when the count of what remains equals the block's length. That
// count drops by a block only while more than one block remains, so it meets the rule before the
// last block and, when the last block is a whole one, before the one before it as well.
class ras_block_schedule {
 public:
  explicit ras_block_schedule(uint64_t size) : left_(size) {}
  bool done() const { return left_ == 0; }
  // The next block's length; sync tells whether the receiver is asked before it.
  size_t next(bool* sync);

 private:
  uint64_t left_;
  int counted_ = 0;
};

// What follows message 27 (remote stop) or 56 (kill): 10 bytes of decimal text, NUL padded. The
// second stop code also ends the program once the server has stopped.
constexpr int32_t kRasStopCode = 417236;
constexpr int32_t kRasStopAndExitCode = 417237;
constexpr int32_t kRasKillCode = 905113;
constexpr size_t kRasCodeFieldBytes = 10;

std::string ras_client_message(int number);
std::string ras_server_message(int number);
std::string ras_status_message(int number);
// The number of a 4-byte message with the given prefix ("64" client, "70" server): two decimal
// digits, or "-" and one digit, after the prefix (a server's one-digit number may be followed by a
// NUL). Anything else reads as 0, which no exchange expects.
int ras_parse_message(const char* four, const char* prefix);

// text NUL padded (or cut) to length bytes.
std::string ras_field(const std::string& text, size_t length);
// The text of a received field: up to its first NUL, never beyond its length.
std::string ras_field_text(const char* field, size_t length);
// Strict decimal: an optional "-", then digits only, within [lo, hi].
bool ras_parse_decimal(const std::string& text, long long lo, long long hi, long long* value);
// A CRC as the 11-byte field: the CRC read as a signed 32-bit number.
std::string ras_crc_field(uint32_t crc);
bool ras_parse_crc(const std::string& text, uint32_t* crc);
// Client text made safe for the session log: printable ASCII kept, everything else as \xNN.
std::string ras_escape(const std::string& text);
