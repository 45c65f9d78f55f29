/*
 * Cuts archive bytes in memory into tokens, one for each call of next, which moves pos_ past what
 * it took. The first byte that is not a carriage return picks the kind: a digit, '*', a type
 * letter or any other character. Texts with a byte count end in counted, which checks the count
 * before taking the bytes. A token's text is a view into those bytes, so they must outlive it. The
 * end of the bytes is an End token with the answer true, so a loop over next has to test the type.
 */
#include "runtime/archive/archive_tokens.h"

namespace rt::archive {

bool is_type_letter(char c) {
  switch (c) {
    case '@': case '#': case 'c': case 'C': case 's': case 'S': case 'i': case 'I': case 'l': case 'L':
    case 'f': case 'd': case 'e': case '$': case '^':
      return true;
    default:
      return false;
  }
}

bool TokenReader::counted(size_t n, std::string_view& out, std::string& err) {
  if (n > kMaxCountedText) {
    err = "Memory allocation of " + std::to_string(n) + " bytes is unreasonable";
    return false;
  }
  // Comparing with left() avoids adding n to pos_, and pos_ never passes the end, so the
  // subtraction in left() cannot wrap.
  if (n > left()) {
    err = "Premature EOF";
    return false;
  }
  out = bytes_.substr(pos_, n);
  pos_ += n;
  if (pos_ < bytes_.size()) ++pos_;  // the blank after the bytes
  return true;
}

bool TokenReader::next(Token& t, std::string& err) {
  t = Token();
  while (pos_ < bytes_.size() && bytes_[pos_] == '\r') ++pos_;
  if (pos_ >= bytes_.size()) return true;
  char c = bytes_[pos_];
  if (c >= '0' && c <= '9') {
    size_t start = pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') ++pos_;
    t.text = bytes_.substr(start, pos_ - start);
    if (t.text.size() > kMaxTokenText) {
      err = "Token too long: '" + std::string(t.text) + "'";
      return false;
    }
    t.type = TokenType::Number;
    // The byte after the digits is used up whatever it is: in "0 #" the blank goes and the next
    // token starts at '#', while a quote turns the digits into a byte count.
    if (pos_ < bytes_.size() && bytes_[pos_++] == '"') {
      t.type = TokenType::InlineText;
      if (t.text.size() > 9) {
        err = "Integer overflow";
        return false;
      }
      size_t n = 0;
      for (char d : t.text) n = n * 10 + static_cast<size_t>(d - '0');
      if (!counted(n, t.text, err)) return false;
    }
    return true;
  }
  if (c == '*') {
    ++pos_;
    size_t start = pos_;
    uint64_t n = 0;
    while (pos_ < bytes_.size() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') {
      n = n * 10 + static_cast<uint64_t>(bytes_[pos_++] - '0');
      // Testing after each digit keeps n small enough that the next multiplication by ten cannot
      // overflow 64 bits.
      if (n > 0x7FFFFFFF) {
        err = "Integer overflow";
        return false;
      }
    }
    t.type = TokenType::Text;
    t.letter = '*';
    if (pos_ == start) {
      err = "Text without a byte count";
      return false;
    }
    bool quote = pos_ < bytes_.size() && bytes_[pos_] == '"';
    if (pos_ < bytes_.size()) ++pos_;
    if (quote) return counted(static_cast<size_t>(n), t.text, err);
    // The quote tells null from empty: *0 and a blank is a null text, *0 and a quote is a text of
    // no bytes.
    if (n != 0) {
      err = "Text of " + std::to_string(n) + " bytes without its quote";
      return false;
    }
    t.nullText = true;
    return true;
  }
  if (is_type_letter(c)) {
    ++pos_;
    size_t start = pos_;
    // Only a blank ends the token, so "@12 " gives the letter '@' and the text "12", and a line
    // feed before the blank would become part of the text.
    while (pos_ < bytes_.size() && bytes_[pos_] != ' ') {
      if (pos_ - start >= kMaxTokenText) {
        err = "Token too long: '" + std::string(bytes_.substr(start, pos_ - start)) + "'";
        return false;
      }
      ++pos_;
    }
    if (pos_ >= bytes_.size()) {
      err = "Premature EOF";
      return false;
    }
    t.type = TokenType::Typed;
    t.letter = c;
    t.text = bytes_.substr(start, pos_ - start);
    ++pos_;
    return true;
  }
  ++pos_;
  t.type = TokenType::Char;
  t.letter = c;
  return true;
}

std::string describe_token(const Token& t) {
  switch (t.type) {
    case TokenType::End: return "EOF";
    case TokenType::Number: return "number";
    case TokenType::InlineText: return "text";
    case TokenType::Text: return "*";
    case TokenType::Typed: return std::string(1, t.letter);
    case TokenType::Char: return t.letter == '\n' ? "EOL" : std::string(1, t.letter);
  }
  return "?";
}

}  // namespace rt::archive
