/*
 * Checks how an API client gets its settings: the asset address joined from base and reference,
 * the platform id, and the bearer token read from a file under the configuration folder. The tests
 * that call create_api_client first change the environment variables it finds its folders by; two
 * of them then read the resulting Configuration through its lock on a small runtime. Token reading
 * treats a missing, blank or unreadable file alike, as no token.
 */
#include <gtest/gtest.h>

#include "api/asset_url.hpp"
#include "api/configuration.hpp"
#include "api/platform_id.hpp"
#include "runtime/runtime.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::api {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

TEST(ResolveAssetUrl, JoinsRelativeReferencesWithOneSlash) {
  struct Case {
    const char* base;
    std::optional<std::string> ref;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"https://s.example", std::nullopt, std::nullopt},
      {"https://s.example", "", std::nullopt},
      {"https://s.example", "https://cdn.example/c.png", "https://cdn.example/c.png"},
      {"https://s.example", "http://cdn.example/c.png", "http://cdn.example/c.png"},
      {"https://s.example", "HTTPS://cdn.example/c.png", "https://s.example/HTTPS://cdn.example/c.png"},
      {"https://s.example///", "///media/c.png", "https://s.example/media/c.png"},
      {"https://s.example", "media/c.png", "https://s.example/media/c.png"},
      {"///", "/c.png", "/c.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_asset_url(c.base, c.ref), c.want) << c.base << " + " << c.ref.value_or("<none>");
  }
}

TEST(PlatformId, JoinsSystemAndArchitecture) {
  EXPECT_EQ(platform_id(), std::string(kPlatformOs) + "-" + std::string(kPlatformArch));
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(platform_id(), "linux-x86_64");
#endif
}

// The byte 0xff cannot occur in UTF-8, so that file gives no token rather than a damaged one.
TEST(StoredToken, IsTrimmedAndEmptyOrBrokenFilesGiveNone) {
  TempDir dir;
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"tok-123\n", "tok-123"},           {"  \t tok-123 \r\n", "tok-123"},
      {"\xe2\x80\x83tok\xc2\xa0", "tok"},  // em space and no-break space are white space too
      {" \n\r\n", std::nullopt},          {"tok\xff", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    write_file(dir / "auth_token", text);
    EXPECT_EQ(read_stored_token(dir / "auth_token"), want) << text;
  }
  EXPECT_EQ(read_stored_token(dir / "missing"), std::nullopt);
}

TEST(StoredToken, AFolderInPlaceOfTheFileMeansSignedOutWithoutAMessage) {
  TempDir dir;
  ScopedEnv env;
  // Both folders point into the temporary one, so a token of the user running the tests has no
  // effect.
  env.set("XDG_CONFIG_HOME", (dir / "config").string()).set("XDG_DATA_HOME", (dir / "data").string());
  std::filesystem::create_directories(dir / "config" / "quorvelclient" / "auth_token");
  EXPECT_EQ(read_stored_token(dir / "config" / "quorvelclient" / "auth_token"), std::nullopt);

  ::testing::internal::CaptureStderr();
  ApiClient client = create_api_client("http://127.0.0.1:9");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  runtime::Runtime rt(1, 1);
  EXPECT_EQ(rt.block_on([&]() -> boost::asio::awaitable<std::optional<std::string>> {
    co_return (*co_await client.config->lock()).bearer_access_token;
  }()),
            std::nullopt);
}

TEST(CreateApiClient, UsesTheBaseUnchangedAndTheStoredToken) {
  TempDir dir;
  ScopedEnv env;
  env.set("XDG_CONFIG_HOME", (dir / "config").string()).set("XDG_DATA_HOME", (dir / "data").string());
  write_file(dir / "config" / "quorvelclient" / "auth_token", "secret-token\n");

  ApiClient client = create_api_client("http://127.0.0.1:9/base/");
  EXPECT_EQ(client.token_file, dir / "config" / "quorvelclient" / "auth_token");
  // Only a starting value, so that the copy taken inside the block outlives the runtime.
  Configuration config = default_configuration();
  {
    // No command runs yet, so nothing else can hold the lock: peeking through a runtime
    // would only add noise here.
    runtime::Runtime rt(1, 1);
    config = rt.block_on(
        [&]() -> boost::asio::awaitable<Configuration> { co_return *co_await client.config->lock(); }());
  }
  EXPECT_EQ(config.base_path, "http://127.0.0.1:9/base/");
  EXPECT_EQ(config.user_agent, "QuorvelClient/0.12.0");
  EXPECT_EQ(config.bearer_access_token, "secret-token");
  EXPECT_NE(config.client, nullptr);
  EXPECT_FALSE(config.basic_auth || config.oauth_access_token || config.api_key);
}

// With all three variables gone there is no folder to build on, and the path is the bare file
// name, relative to the working folder.
TEST(CreateApiClient, FallsBackToTheWorkingFolderWithoutKnownFolders) {
  ScopedEnv env;
  env.unset("XDG_CONFIG_HOME").unset("XDG_DATA_HOME").unset("HOME");
  ApiClient client = create_api_client("");
  EXPECT_EQ(client.token_file, std::filesystem::path("auth_token"));
}

}  // namespace
}  // namespace quorvel::api
