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
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_EQ(state.size(), 22u);
    EXPECT_EQ(challenge.size(), 43u);
    EXPECT_TRUE(only_base64url(verifier) && only_base64url(state) && only_base64url(challenge))
        << verifier << " " << state << " " << challenge;
    seen.insert(verifier);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Pkce, ChallengeMatchesTheRfc7636Example) {
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, Base64urlLengthsFollowTheRemainder) {
  const std::pair<std::vector<uint8_t>, std::string> cases[] = {
      {{}, ""},
      {{0xfb}, "-w"},
      {{0xfb, 0xff}, "-_8"},
      {{0xfb, 0xff, 0xbf}, "-_-_"},
      {{'f', 'o', 'o', 'b'}, "Zm9vYg"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(base64url(bytes), want);
}

TEST(AuthorizeUrl, AppendsTheSixPairsInOrder) {
  const std::string redirect = redirect_uri_for(45678);
  EXPECT_EQ(redirect, "http://127.0.0.1:45678/callback");
  struct Case {
    const char* base;
    const char* want_prefix;
  };
  const std::string pairs =
      "response_type=code&client_id=quorvel-launcher"
      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A45678%2Fcallback"
      "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
      "&code_challenge_method=S256&state=st%7Ete+x";
  const Case cases[] = {
      {"https://api.example", "https://api.example/oauth2/authorize?"},
      {"https://api.example/", "https://api.example//oauth2/authorize?"},
      {"http://127.0.0.1:8080/base", "http://127.0.0.1:8080/base/oauth2/authorize?"},
  };
  for (const auto& c : cases) {
    auto url = authorize_url(c.base, redirect, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
                             "st~te x");
    ASSERT_TRUE(url) << c.base << ": " << url.error();
    EXPECT_EQ(*url, std::string(c.want_prefix) + pairs);
  }
}

TEST(AuthorizeUrl, KeepsAQueryAndAFragmentOfTheBase) {
  auto url = authorize_url("https://api.example/x?tenant=a#top", "http://127.0.0.1:1/callback", "c",
                           "s");
  // The fragment of the base swallows the path appended after it, as a URL parser reads it.
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url,
            "https://api.example/x?tenant=a&response_type=code&client_id=quorvel-launcher"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fcallback&code_challenge=c"
            "&code_challenge_method=S256&state=s#top/oauth2/authorize");
}

TEST(AuthorizeUrl, RefusesABaseThatIsNoAbsoluteUrl) {
  for (const char* base : {"", "api.example", "://x", "http://exa mple"}) {
    auto url = authorize_url(base, "http://127.0.0.1:1/callback", "c", "s");
    ASSERT_FALSE(url) << base;
    EXPECT_TRUE(url.error().starts_with("Ungültige Server-Adresse: ")) << url.error();
    EXPECT_GT(url.error().size(), std::string("Ungültige Server-Adresse: ").size());
  }
}

}  // namespace
}  // namespace quorvel::account
