/*
 * Checks a finished download against its manifest entry, first by size and then by digest, and
 * compares the German error texts word for word. Each table row hashes its body into a Sha256 and
 * hands that over together with the received byte count. A second test feeds the hasher in pieces.
 */
#include "games/verify.hpp"

#include <gtest/gtest.h>

namespace quorvel::games {
namespace {

constexpr std::string_view kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr std::string_view kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::toupper is undefined for negative char
  // values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// An error of nullopt means the row must pass. The count is separate from the body because
// verify_download takes it as its own argument.
struct VerifyCase {
  const char* what;
  std::string body;
  int64_t received;
  ManifestEntryView entry;
  std::optional<std::string> error;
};

TEST(VerifyDownload, ChecksSizeBeforeDigest) {
  const VerifyCase cases[] = {
      {"matching", "abc", 3, {"a.bin", std::string(kAbcDigest), 3}, std::nullopt},
      {"hash in upper case", "abc", 3, {"a.bin", upper(kAbcDigest), 3}, std::nullopt},
      {"size 0, empty body", "", 0, {"empty", std::string(kEmptyDigest), 0}, std::nullopt},
      {"wrong size",
       "abc",
       3,
       {"dir\\a.bin", std::string(kAbcDigest), 4},
       "dir\\a.bin hat eine unerwartete Größe (3 statt 4 Bytes)"},
      {"negative size",
       "abc",
       3,
       {"a.bin", std::string(kAbcDigest), -5},
       "a.bin hat eine unerwartete Größe (3 statt -5 Bytes)"},
      {"trailing blank",
       "abc",
       3,
       {"a.bin", std::string(kAbcDigest) + " ", 3},
       "Prüfsumme von a.bin stimmt nicht mit dem Manifest überein"},
      {"other content",
       "abd",
       3,
       {"a.bin", std::string(kAbcDigest), 3},
       "Prüfsumme von a.bin stimmt nicht mit dem Manifest überein"},
      {"empty hash", "abc", 3, {"a.bin", "", 3}, "Prüfsumme von a.bin stimmt nicht mit dem Manifest überein"},
  };
  for (const auto& c : cases) {
    // A fresh hasher per row, or the bytes of earlier rows would count into this digest.
    Sha256 digest;
    digest.update(c.body);
    auto got = verify_download(c.entry, c.received, digest);
    if (c.error) {
      ASSERT_FALSE(got.has_value()) << c.what;
      EXPECT_EQ(got.error(), *c.error) << c.what;
    } else {
      // The streamed message is evaluated only if the check fails, so error() is read only when
      // there is one.
      EXPECT_TRUE(got.has_value()) << c.what << ": " << got.error();
    }
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  Sha256 digest;
  digest.update(std::string_view("a"));
  // The empty piece in the middle must leave the hash state as it was.
  digest.update(std::string_view(""));
  digest.update(std::string_view("bc"));
  EXPECT_EQ(digest.finish_hex(), kAbcDigest);
}

}  // namespace
}  // namespace quorvel::games
