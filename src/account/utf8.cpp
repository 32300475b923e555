/*
 * Steps through bytes one UTF-8 sequence at a time, either replacing what is invalid or cutting
 * text into words. Both loops rely on one decoder, which gives a valid length or else the number
 * of bytes to skip, at least one, so they always advance. Nothing is kept between calls.
 */
#include "account/utf8.hpp"

#include <cstdint>
#include <utility>

#include "api/text.hpp"

namespace quorvel::account {

namespace {

using api::is_unicode_space;

// Length of the valid sequence at i, or 0 with `bad` set to the length of the maximal
// invalid subpart (at least 1).
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t need = 0;
  // Bounds for the second byte only: E0, ED, F0 and F4 narrow them to shut out overlong forms,
  // surrogates and values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < need; ++k, ++j) {
    if (j >= s.size()) break;
    const auto cc = static_cast<unsigned char>(s[j]);
    // The byte that does not fit is left for the next round: in E2 82 41, bad becomes 2 and the
    // "A" survives.
    if (cc < lo || cc > hi) break;
    lo = 0x80;
    hi = 0xBF;
  }
  // Without the test for need, a stray 0x80 would count as a valid sequence of length 1.
  if (need > 0 && j == i + 1 + need) return need + 1;
  bad = j - i;
  return 0;
}

uint32_t code_point(std::string_view seq) {
  const auto c = static_cast<unsigned char>(seq[0]);
  uint32_t cp = seq.size() == 1   ? c
                : seq.size() == 2 ? (c & 0x1F)
                : seq.size() == 3 ? (c & 0x0F)
                                  : (c & 0x07);
  // Each further byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
  for (std::size_t k = 1; k < seq.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(seq[k]) & 0x3F);
  return cp;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 0;
    std::size_t len = sequence_at(bytes, i, bad);
    if (len > 0) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += bad;
    }
  }
  return out;
}

std::vector<std::string> split_unicode_whitespace(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad = 0;
    std::size_t len = sequence_at(text, i, bad);
    if (len == 0) len = bad;  // not reached for valid text
    std::string_view seq = text.substr(i, len);
    if (bad == 0 && is_unicode_space(code_point(seq))) {
      // The exchange leaves current empty, so a run of spaces yields no empty words.
      if (!current.empty()) words.push_back(std::exchange(current, {}));
    } else {
      current.append(seq);
    }
    i += len;
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

}  // namespace quorvel::account
