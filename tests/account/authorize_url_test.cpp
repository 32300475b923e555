/*
 * Compares whole authorize URLs and whole error texts, so the order of the query pairs, their
 * escaping and the wording are all pinned. url_for fixes the port, challenge and state and varies
 * the base; kPairs is the query that must then come out.
 */
#include "account/authorize_url.hpp"

#include <gtest/gtest.h>

#include "account/pkce.hpp"

namespace quorvel::account {
namespace {

// The encoded form of the values in url_for: the state "st~te x" becomes st%7Ete+x, with the tilde
// escaped and the space as a plus, and the colons and slashes of the redirect address become %3A
// and %2F.
const std::string kPairs =
    "response_type=code&client_id=quorvel-launcher"
    "&redirect_uri=http%3A%2F%2F127.0.0.1%3A45678%2Fcallback"
    "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
    "&code_challenge_method=S256&state=st%7Ete+x";

std::expected<std::string, std::string> url_for(std::string_view base) {
  return authorize_url(base, redirect_uri_for(45678), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
                       "st~te x");
}

// The base is read as a browser reads an address, and what the browser gets is well formed.
TEST(AuthorizeUrl, AppendsTheSixPairsInOrderToTheBaseReadAsABrowserDoes) {
  EXPECT_EQ(redirect_uri_for(45678), "http://127.0.0.1:45678/callback");
  struct Case {
    std::string base;
    const char* want_prefix;
  };
  // Dot segments are resolved (/a/../b gives /b), the default port 443 is dropped while 8080
  // stays, and tab, line feed and carriage return vanish, even inside the host. An existing %20 is
  // kept, but a lone % becomes %25. A trailing slash is not trimmed, hence the double slash in the
  // second case.
  const Case cases[] = {
      {"https://api.example", "https://api.example/oauth2/authorize?"},
      {"https://api.example/", "https://api.example//oauth2/authorize?"},
      {"http://127.0.0.1:8080/base", "http://127.0.0.1:8080/base/oauth2/authorize?"},
      {"https://api.example/spiele server", "https://api.example/spiele%20server/oauth2/authorize?"},
      {"https://api.example/a|b", "https://api.example/a%7Cb/oauth2/authorize?"},
      {"https://api.example/spiele/über", "https://api.example/spiele/%C3%BCber/oauth2/authorize?"},
      {"https://api.example/a%20b/100%", "https://api.example/a%20b/100%25/oauth2/authorize?"},
      {"https://api.example/<{`^\"}>", "https://api.example/%3C%7B%60%5E%22%7D%3E/oauth2/authorize?"},
      {"  https://api.example", "https://api.example/oauth2/authorize?"},
      {"\thttps://api.ex\nample\r", "https://api.example/oauth2/authorize?"},
      {"HTTPS://api.example", "https://api.example/oauth2/authorize?"},
      {"https://api.example:443/x", "https://api.example/x/oauth2/authorize?"},
      {"http://api.example:8080/a/../b", "http://api.example:8080/b/oauth2/authorize?"},
  };
  for (const auto& c : cases) {
    auto url = url_for(c.base);
    ASSERT_TRUE(url) << c.base << ": " << url.error();
    EXPECT_EQ(*url, std::string(c.want_prefix) + kPairs) << c.base;
  }
}

// The base already has a query, so the first pair joins it with & instead of ?. A space from the
// base becomes %20, whereas one in a pair's value becomes a plus, as in kPairs.
TEST(AuthorizeUrl, KeepsAQueryAndAFragmentOfTheBase) {
  auto url = authorize_url("https://api.example/x?tenant=a b#top", "http://127.0.0.1:1/callback", "c", "s");
  // The fragment of the base swallows the path appended after it, as a URL parser reads it.
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url,
            "https://api.example/x?tenant=a%20b&response_type=code&client_id=quorvel-launcher"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fcallback&code_challenge=c"
            "&code_challenge_method=S256&state=s#top/oauth2/authorize");
}

TEST(AuthorizeUrl, RefusesABaseThatIsNoAbsoluteUrlWithWhatIsWrong) {
  const std::string scheme =
      "Ungültige Server-Adresse: sie muss mit http:// oder https:// und dem Servernamen beginnen";
  const std::string host = "Ungültige Server-Adresse: der Servername fehlt oder enthält unzulässige Zeichen";
  const std::string port = "Ungültige Server-Adresse: die Portnummer muss eine Zahl von 0 bis 65535 sein";
  const std::string control = "Ungültige Server-Adresse: sie enthält Steuerzeichen";
  // A space in the host is refused, though one in the path is merely escaped in the first test;
  // 99999 exceeds the largest port, 65535. Control characters in the path are errors, unlike the
  // tab and line breaks dropped there.
  const std::pair<const char*, std::string> cases[] = {
      {"", scheme},
      {"api.example", scheme},
      {"://x", scheme},
      {"http://exa mple", host},
      {"http://[::1", host},
      {"http://api.example:99999", port},
      {"http://api.example:port", port},
      {"https://api.example/a\x01b", control},
      {"https://api.example/a\x7f", control},
  };
  for (const auto& [base, error] : cases) {
    auto url = url_for(base);
    ASSERT_FALSE(url) << base << " gave " << *url;
    EXPECT_EQ(url.error(), error) << base;
  }
}

}  // namespace
}  // namespace quorvel::account
