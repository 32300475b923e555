// Sign-in for the development server: an authorisation page that signs the sample player in
// at once and sends the browser straight back with a code, the token endpoint (PKCE S256
// checked), and the account endpoints that need the token.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "routes.hpp"

namespace quorvel::devserver {

namespace {

// Base64 with the URL alphabet and no padding. 32 bytes encode to 44 characters, one of them "=",
// and so come out as 43; 24 bytes give 32 without padding.
std::string base64url(const unsigned char* bytes, std::size_t n) {
  // Four characters for every started group of three bytes, plus one for the terminator that
  // EVP_EncodeBlock writes; the resize below drops it again.
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(n));
  out.resize(static_cast<std::size_t>(len));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

std::string url_safe_random(std::size_t n) {
  std::string raw(n, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(n));
  return base64url(reinterpret_cast<const unsigned char*>(raw.data()), n);
}

// Derives the challenge from a verifier the way PKCE's S256 method does, so the token route can
// compare it with the stored one as text.
std::string s256(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url(digest, sizeof digest);
}

// What the authorise request promised; the token request must present the same redirect address
// and a verifier that hashes to this challenge.
struct PendingCode {
  std::string challenge;
  std::string redirect_uri;
};

struct Sessions {
  std::mutex mutex;
  std::map<std::string, PendingCode> codes;  // one use each
  // A token stays valid until it is logged out or the server stops; there is no expiry.
  std::set<std::string> tokens;
};

void oauth_error(httplib::Response& res, int status, const std::string& error,
                 const std::string& description) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", error}, {"error_description", description}}.dump(),
                  "application/json");
}

// Only the launcher's loopback listener may receive codes: no open redirect.
bool loopback_callback(const std::string& uri) {
  const std::string prefix = "http://127.0.0.1:";
  if (!uri.starts_with(prefix)) return false;
  std::size_t slash = uri.find('/', prefix.size());
  // A slash right after the colon means that the port is missing.
  if (slash == std::string::npos || slash == prefix.size()) return false;
  for (std::size_t i = prefix.size(); i < slash; ++i) {
    if (uri[i] < '0' || uri[i] > '9') return false;
  }
  return uri.substr(slash) == "/callback";
}

}  // namespace

void add_oauth_routes(httplib::Server& server, const Sample&) {
  auto sessions = std::make_shared<Sessions>();

  server.Get("/oauth2/authorize", [sessions](const httplib::Request& req, httplib::Response& res) {
    const std::string redirect_uri = req.get_param_value("redirect_uri");
    if (req.get_param_value("client_id") != "quorvel-launcher" ||
        req.get_param_value("response_type") != "code" ||
        req.get_param_value("code_challenge_method") != "S256" ||
        req.get_param_value("code_challenge").size() != 43 || !loopback_callback(redirect_uri)) {
      // Answered on the page itself: the redirect address may be the very thing that failed, so
      // the error is not sent there.
      res.status = 400;
      res.set_content("Ungültige Anmeldeanfrage.", "text/plain; charset=utf-8");
      return;
    }
    const std::string code = url_safe_random(24);
    {
      // The block ends the lock once the code is stored; building the redirect needs no shared
      // state.
      std::lock_guard lock(sessions->mutex);
      sessions->codes[code] = {req.get_param_value("code_challenge"), redirect_uri};
    }
    httplib::Params back{{"code", code}, {"state", req.get_param_value("state")}};
    // Appending "?" is correct because loopback_callback admits no address that already has a
    // query. The state goes back unchanged, but encoded for the URL.
    res.set_redirect(redirect_uri + "?" + httplib::detail::params_to_query_str(back), 302);
  });

  server.Post("/oauth2/token", [sessions](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("grant_type") != "authorization_code" ||
        req.get_param_value("client_id") != "quorvel-launcher") {
      oauth_error(res, 400, "invalid_request", "grant_type or client_id not supported");
      return;
    }
    // Finding and erasing the code happen under one lock, so two requests with the same code
    // cannot both get a token.
    std::lock_guard lock(sessions->mutex);
    auto it = sessions->codes.find(req.get_param_value("code"));
    if (it == sessions->codes.end()) {
      oauth_error(res, 400, "invalid_grant", "unknown or used code");
      return;
    }
    // Copied first, since erasing the entry invalidates the iterator.
    PendingCode pending = it->second;
    // Erased before the checks below, so a failed attempt uses up the code as well and the sign-in
    // has to start again.
    sessions->codes.erase(it);
    if (pending.redirect_uri != req.get_param_value("redirect_uri") ||
        pending.challenge != s256(req.get_param_value("code_verifier"))) {
      oauth_error(res, 400, "invalid_grant", "redirect_uri or code_verifier does not match");
      return;
    }
    const std::string token = url_safe_random(32);
    sessions->tokens.insert(token);
    res.set_content(nlohmann::json{{"access_token", token}, {"token_type", "Bearer"}}.dump(),
                    "application/json");
  });

  // Takes the lock itself, so a handler must not call it while holding the mutex, which is not
  // recursive.
  auto signed_in = [sessions](const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    if (!header.starts_with("Bearer ")) return false;
    std::lock_guard lock(sessions->mutex);
    // 7 is the length of "Bearer " with its space; the rest must equal an issued token exactly.
    return sessions->tokens.count(header.substr(7)) > 0;
  };

  server.Get("/api/users/me", [signed_in](const httplib::Request& req, httplib::Response& res) {
    if (!signed_in(req)) {
      res.status = 401;
      return;
    }
    res.set_content(
        nlohmann::json{{"email", "spieler@quorvel.test"}, {"username", "Testspieler"}, {"roles", {"PLAYER"}}}
            .dump(),
        "application/json");
  });

  // A fixed total of 5400 seconds, an hour and a half; sessions played through the launch routes
  // do not change it.
  server.Get("/api/users/me/playtime", [signed_in](const httplib::Request& req, httplib::Response& res) {
    if (!signed_in(req)) {
      res.status = 401;
      return;
    }
    res.set_content(
        nlohmann::json{
            {"games", {{{"gameId", 1}, {"gameName", "Sternenfall"}, {"totalDurationInSeconds", 5400}}}}}
            .dump(),
        "application/json");
  });

  server.Post("/api/auth/logout", [sessions](const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    std::lock_guard lock(sessions->mutex);
    // erase both tests and removes the token: it returns 0 for an unknown one, so a second logout
    // with the same token gets 401. The prefix test comes first because substr would throw on a
    // header shorter than 7 characters.
    if (!header.starts_with("Bearer ") || sessions->tokens.erase(header.substr(7)) == 0) {
      res.status = 401;
      return;
    }
    res.status = 204;
  });
}

}  // namespace quorvel::devserver
