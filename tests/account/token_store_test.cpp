/*
 * Runs set_token against real files in a temporary folder and compares three things: the bytes and
 * modes on disk, the token held in memory, and the text printed to stderr. The tests build a
 * client with client_for and drive the coroutine to its end through set, whose empty result means
 * nothing was reported. bearer then reads the token through the client's lock, since memory and
 * disk may differ after a failed write. The fixture sets its environment before a test body runs.
 */
#include "account/token_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "runtime/runtime.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::account {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// The token given here goes only into the in-memory configuration; nothing is written to
// token_file, so memory and disk can start out different.
api::ApiClient client_for(fs::path token_file, std::optional<std::string> token = {}) {
  api::Configuration config;
  config.bearer_access_token = std::move(token);
  return api::ApiClient{std::move(token_file),
                        std::make_shared<runtime::Locked<api::Configuration>>(std::move(config))};
}

// The lambda captures by reference and its body runs as a coroutine, so the lambda object must
// outlive it. It does: the temporary lives until the block_on expression ends.
std::optional<std::string> bearer(runtime::Runtime& rt, api::ApiClient& client) {
  return rt.block_on([&]() -> boost::asio::awaitable<std::optional<std::string>> {
    co_return (*co_await client.config->lock()).bearer_access_token;
  }());
}

// set_token with stderr captured; gives what it printed.
std::string set(runtime::Runtime& rt, api::ApiClient& client, std::optional<std::string> token) {
  ::testing::internal::CaptureStderr();
  rt.block_on(set_token(client, std::move(token)));
  return ::testing::internal::GetCapturedStderr();
}

// The mask drops the file type bits but keeps setuid, setgid and sticky, so a comparison with 0600
// also rules those out.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Sorted because directory iteration has no fixed order. Hidden files are listed too, so a
// leftover temporary file shows up.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// These cases are about the file: no secret store may answer.
class TokenFile : public ::testing::Test {
 protected:
  TokenFile() { env_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus"); }
  ScopedEnv env_;
  TempDir dir_;
  runtime::Runtime rt_{2, 2};
};

TEST_F(TokenFile, SettingCreatesOwnerOnlyFolderAndFileHoldingExactlyTheToken) {
  fs::path file = dir_ / "config" / "quorvelclient" / "auth_token";
  auto client = client_for(file);
  EXPECT_EQ(set(rt_, client, "tok-1"), "");
  EXPECT_EQ(bearer(rt_, client), "tok-1");
  EXPECT_EQ(read_file(file), "tok-1");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
  EXPECT_EQ(mode_of(file.parent_path().parent_path()), 0700u);
  EXPECT_EQ(load_stored_token(file), "tok-1");
}

TEST_F(TokenFile, AnExistingOpenFolderBecomesOwnerOnlyAndTheFoldersAboveStay) {
  // Start-up makes the configuration folder for config.json before any token is stored.
  fs::path folder = dir_ / "config" / "quorvelclient";
  fs::create_directories(folder);
  // Set explicitly, as the modes that create_directories leaves depend on the umask.
  fs::permissions(dir_ / "config", fs::perms(0755));
  fs::permissions(folder, fs::perms(0755));
  auto client = client_for(folder / "auth_token");
  EXPECT_EQ(set(rt_, client, "tok"), "");
  EXPECT_EQ(mode_of(folder / "auth_token"), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(dir_ / "config"), 0755u);
}

TEST_F(TokenFile, AShorterTokenReplacesALongerOneWithNothingLeftBehind) {
  fs::path file = dir_ / "auth_token";
  auto client = client_for(file);
  EXPECT_EQ(set(rt_, client, std::string(300, 'L')), "");
  // Writing 5 bytes over 300 without truncating or replacing the file would leave 295 old ones.
  EXPECT_EQ(set(rt_, client, "short"), "");
  EXPECT_EQ(read_file(file), "short");
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"auth_token"});
}

TEST_F(TokenFile, ClearingRemovesTheFileAndWithoutOneSaysNothing) {
  fs::path file = dir_ / "sub" / "auth_token";
  auto client = client_for(file, "old");
  EXPECT_EQ(set(rt_, client, "tok"), "");
  EXPECT_EQ(set(rt_, client, std::nullopt), "");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(bearer(rt_, client), std::nullopt);
  // Again, with no file at all, and with the folder gone too: silent, folder made again.
  EXPECT_EQ(set(rt_, client, std::nullopt), "");
  fs::remove_all(dir_ / "sub");
  EXPECT_EQ(set(rt_, client, std::nullopt), "");
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(TokenFile, AStructuralFaultIsReportedAndTheTokenStaysInMemory) {
  write_file(dir_ / "blocker", "a file where the folder should be");
  fs::path file = dir_ / "blocker" / "auth_token";
  auto client = client_for(file);
  // A failed save must not block the in-memory change, in either direction: first "tok" is set,
  // then the empty value clears it, and both meet the same folder error.
  for (std::optional<std::string> token : {std::optional<std::string>("tok"), std::optional<std::string>()}) {
    std::string report = set(rt_, client, token);
    EXPECT_EQ(report, "Failed to persist auth token: Failed to create token directory: " +
                          (dir_ / "blocker").string() + "\n\nCaused by:\n    File exists (os error 17)\n");
    EXPECT_EQ(bearer(rt_, client), token);
  }
}

TEST_F(TokenFile, AFolderInPlaceOfTheFileIsReportedAsAWriteFault) {
  // The inner folder keeps auth_token non-empty, so even a call that deletes empty folders cannot
  // remove it.
  fs::create_directories(dir_ / "auth_token" / "inside");
  auto client = client_for(dir_ / "auth_token");
  std::string report = set(rt_, client, "secret-value");
  EXPECT_TRUE(report.starts_with("Failed to persist auth token: Failed to write token to file: " +
                                 (dir_ / "auth_token").string() + "\n\nCaused by:\n    "))
      << report;
  EXPECT_EQ(report.find("secret-value"), std::string::npos);
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"auth_token"});
  report = set(rt_, client, std::nullopt);
  EXPECT_TRUE(report.starts_with("Failed to persist auth token: Failed to remove token file: ")) << report;
}

TEST_F(TokenFile, APathWithoutFolderIsWrittenInTheWorkingFolder) {
  // The working folder is process-wide. EXPECT checks let the test go on after a mismatch, so the
  // last line still restores it before dir_ is destroyed.
  fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  auto client = client_for("auth_token");
  EXPECT_EQ(set(rt_, client, "tok"), "");
  EXPECT_EQ(read_file(dir_ / "auth_token"), "tok");
  fs::current_path(before);
}

}  // namespace
}  // namespace quorvel::account
