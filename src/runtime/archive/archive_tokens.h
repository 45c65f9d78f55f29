// The archive reader's tokens, read from bytes held in memory, so that every count can be checked
// against the bytes left. Carriage returns in front of a token are skipped (a file that passed
// through a line-end conversion reads as written); the bytes of a counted text are taken as they
// are, so a text keeps its carriage returns and line feeds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt::archive {

enum class TokenType : uint8_t {
  Number,      // digits: a record's element count
  InlineText,  // digits, a double quote and that many bytes
  Text,        // '*' and a counted text, or a null text
  Typed,       // a type letter and the characters up to the next blank
  Char,        // any other single character, a line feed included
  End          // end of the bytes
};

struct Token {
  TokenType type = TokenType::End;
  char letter = 0;        // of a typed token, or the character of a Char token
  bool nullText = false;  // a Text token "*0 " without bytes
  std::string_view text;  // digits, typed text or the counted bytes
};

class TokenReader {
 public:
  static constexpr size_t kMaxTokenText = 80;
  static constexpr size_t kMaxCountedText = 999999;

  explicit TokenReader(std::string_view bytes) : bytes_(bytes) {}
  // The next token; false with a message when it is malformed.
  bool next(Token& t, std::string& err);
  size_t left() const { return bytes_.size() - pos_; }
  void rewind() { pos_ = 0; }
  // Where the next token starts, and a return there (a look ahead of one token).
  size_t position() const { return pos_; }
  void seek(size_t pos) { pos_ = pos < bytes_.size() ? pos : bytes_.size(); }

 private:
  bool counted(size_t n, std::string_view& out, std::string& err);
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Whether a letter starts a typed token.
bool is_type_letter(char c);
// How a token shows in messages: its letter, or "EOL", "EOF", "number", "text".
std::string describe_token(const Token& t);

}  // namespace rt::archive
