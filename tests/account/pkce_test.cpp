/*
 * Checks the lengths, alphabet and encoding of the PKCE verifier, state and challenge, with a
 * published example as the fixed point for the challenge.
 */
#include <gtest/gtest.h>

#include <set>

#include "account/pkce.hpp"

namespace quorvel::account {
namespace {

bool only_base64url(const std::string& s) {
  return s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
         std::string::npos;
}

TEST(Pkce, VerifierStateAndChallengeHaveTheirLengthsInTheUrlAlphabet) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string verifier = random_url_token(32);
    std::string state = random_url_token(16);
    std::string challenge = pkce_challenge(verifier);
    // Unpadded base64 turns 32 bytes into 10 * 4 + 3 = 43 characters and 16 bytes into 5 * 4 + 2 =
    // 22. The challenge encodes a SHA-256 digest, again 32 bytes.
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_EQ(state.size(), 22u);
    EXPECT_EQ(challenge.size(), 43u);
    EXPECT_TRUE(only_base64url(verifier) && only_base64url(state) && only_base64url(challenge))
        << verifier << " " << state << " " << challenge;
    seen.insert(verifier);
  }
  // A repeated verifier would collapse in the set and lower this count.
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Pkce, ChallengeMatchesTheRfc7636Example) {
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, Base64urlLengthsFollowTheRemainder) {
  // One leftover byte gives two characters and two give three, without padding.
  const std::pair<std::vector<uint8_t>, std::string> cases[] = {
      {{}, ""},
      {{0xfb}, "-w"},
      {{0xfb, 0xff}, "-_8"},
      {{0xfb, 0xff, 0xbf}, "-_-_"},
      {{'f', 'o', 'o', 'b'}, "Zm9vYg"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(base64url(bytes), want);
}

}  // namespace
}  // namespace quorvel::account
