// Whatever stands in place of auth_token or config.json, the start-up state is there at once:
// signed out for the token, the configuration's warning and defaults for config.json, and no
// more memory taken than the file limits allow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "api/configuration.hpp"
#include "app/startup.hpp"
#include "app/texts.hpp"
#include "app_fixture.hpp"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;

enum class Thing { LinkToDevZero, Fifo, Folder, OverTheLimit, Unreadable };
enum class Target { Token, Config };
constexpr const char* kThingNames[] = {"LinkToDevZero", "Fifo", "Folder", "OverTheLimit", "Unreadable"};
constexpr const char* kTargetNames[] = {"AuthToken", "ConfigJson"};
void PrintTo(Thing thing, std::ostream* out) { *out << kThingNames[static_cast<int>(thing)]; }
void PrintTo(Target target, std::ostream* out) { *out << kTargetNames[static_cast<int>(target)]; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceIsTheSanitizers = true;
#elif defined(__has_feature)
constexpr bool kAddressSpaceIsTheSanitizers = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSpaceIsTheSanitizers = false;
#endif

// Start-up takes milliseconds; this only turns a hang into a failure instead of a stuck run.
constexpr unsigned kHangGuardSeconds = 60;
// Far above both file limits and far below what reading a device without end would take.
constexpr rlim_t kMemoryMargin = rlim_t{1} << 30;

// Root reads every file whatever its mode (as CI runs): without these two capabilities it
// is held to the modes like any user.
void keep_to_file_modes() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
  }
  (void)::syscall(SYS_capset, &header, data);
}

void limit_address_space() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + kMemoryMargin;
  const rlimit rl{limit, limit};
  ::setrlimit(RLIMIT_AS, &rl);
}

void put(Thing thing, const fs::path& path, size_t limit) {
  fs::create_directories(path.parent_path());
  switch (thing) {
    case Thing::LinkToDevZero:
      fs::create_symlink("/dev/zero", path);
      break;
    case Thing::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      break;
    case Thing::Folder:
      fs::create_directory(path);
      testing::write_file(path / "inside", "x");
      break;
    case Thing::OverTheLimit:
      // Text that would pass for a token or fail only as JSON if it were read.
      testing::write_file(path, std::string(limit + 1, ' ') + "x");
      break;
    case Thing::Unreadable:
      testing::write_file(path, path.filename() == "auth_token" ? "tok-unreadable" : "{}");
      fs::permissions(path, fs::perms::none);
      break;
  }
}

struct Outcome {
  int status = 0;
  // What the child printed on standard error, then the start-up state it reached.
  std::string report;
};

// No runtime of its own: a thread busy in the allocator while the test forks would leave
// its lock held in the child (seen under AddressSanitizer).
class StartupFilesTest : public ::testing::TestWithParam<std::tuple<Target, Thing>>, public AppFolders {
 protected:
  fs::path token_file() const { return config_json().parent_path() / "auth_token"; }

  // The steps the launcher takes before its window, in a child of their own: a hang there
  // cannot stop this run, and an allocation without bound meets a limit of its own.
  Outcome start_in_child() {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(out[0]);
      ::dup2(out[1], STDERR_FILENO);
      ::alarm(kHangGuardSeconds);
      if (!kAddressSpaceIsTheSanitizers) limit_address_space();
      keep_to_file_modes();
      std::string report;
      {
        api::ApiClient client = api::create_api_client("http://127.0.0.1:9");
        runtime::Runtime rt(1, 1);
        StartupState state = rt.block_on(
            load_startup_state([&](std::string_view w) { report += "warning: " + std::string(w) + "\n"; }));
        const auto token = rt.block_on([&]() -> boost::asio::awaitable<std::optional<std::string>> {
          co_return (*co_await client.config->lock()).bearer_access_token;
        }());
        report += "token: " + token.value_or("none") + "\n";
        report += "installs: " + std::to_string(state.config.installs.size()) + "\n";
        report += "download_dir: " + state.download_dir.string() + "\n";
      }
      (void)!::write(STDERR_FILENO, report.data(), report.size());
      ::_exit(0);
    }
    ::close(out[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      outcome.report.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    ::waitpid(pid, &outcome.status, 0);
    return outcome;
  }

  // Whether this process can be kept from reading a file it may not read (root reads all).
  static bool unreadable_is_provokable(const fs::path& file) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      keep_to_file_modes();
      ::_exit(::open(file.c_str(), O_RDONLY | O_NONBLOCK) < 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

std::string cause_of(Thing thing) {
  switch (thing) {
    case Thing::OverTheLimit:
      return config_too_large_text(kConfigFileLimit);
    case Thing::Unreadable:
      return "Permission denied (os error 13)";
    case Thing::Folder:
      return "Is a directory (os error 21)";
    default:
      return std::string(kConfigNotRegularFile);
  }
}

TEST_P(StartupFilesTest, StartsAtOnceWithTheFallback) {
  const auto [target, thing] = GetParam();
  const fs::path file = target == Target::Token ? token_file() : config_json();
  put(thing, file, target == Target::Token ? api::kTokenFileLimit : kConfigFileLimit);
  if (thing == Thing::Unreadable && !unreadable_is_provokable(file)) {
    GTEST_SKIP() << "this process reads files whatever their mode and cannot give that up";
  }

  const Outcome started = start_in_child();
  ASSERT_TRUE(WIFEXITED(started.status) && WEXITSTATUS(started.status) == 0)
      << (WIFSIGNALED(started.status) ? "start-up ended by signal " + std::to_string(WTERMSIG(started.status))
                                      : "start-up ended with " + std::to_string(started.status))
      << "\n"
      << started.report;

  const std::string settled = fs::canonical(default_games()).string();
  const std::string state = "token: none\ninstalls: 0\ndownload_dir: " + settled + "\n";
  if (target == Target::Token) {
    // Signed out, without a word.
    EXPECT_EQ(started.report, state);
    return;
  }
  EXPECT_EQ(started.report, "warning: " + std::string(kConfigLoadFailedWarning) +
                                std::string(kConfigReadFailedPrefix) + cause_of(thing) + "\n" + state);
  // The defaults are saved; what stood in the file's place is kept beside it, unread.
  EXPECT_EQ(testing::read_file(config_json()),
            "{\n  \"download_dir\": \"" + settled + "\",\n  \"installs\": []\n}");
  const fs::path kept = config_json().string() + ".bak";
  std::error_code ec;
  const fs::file_type kept_type = fs::symlink_status(kept, ec).type();
  const fs::file_type want = thing == Thing::LinkToDevZero ? fs::file_type::symlink
                             : thing == Thing::Fifo        ? fs::file_type::fifo
                             : thing == Thing::Folder      ? fs::file_type::directory
                                                           : fs::file_type::regular;
  EXPECT_EQ(kept_type, want);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Target, Thing>>& info) {
  return std::string(kTargetNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
         kThingNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(InPlaceOfTheFiles, StartupFilesTest,
                         ::testing::Combine(::testing::Values(Target::Token, Target::Config),
                                            ::testing::Values(Thing::LinkToDevZero, Thing::Fifo,
                                                              Thing::Folder, Thing::OverTheLimit,
                                                              Thing::Unreadable)),
                         case_name);

}  // namespace
}  // namespace quorvel::app
