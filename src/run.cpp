// Start-up of the launcher, in the order every later part relies on.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>

#include <boost/asio/detached.hpp>

#include "account/command_rows.hpp"
#include "account/token_store.hpp"
#include "app/app_state.hpp"
#include "app/context_thread.hpp"
#include "app/startup.hpp"
#include "app/texts.hpp"
#include "build_settings.hpp"
#include "context/application_context.hpp"
#include "community/command_rows.hpp"
#include "context/embedded_assets.hpp"
#include "games/command_rows.hpp"
#include "games/interrupted_swap.hpp"
#include "games/play_session.hpp"
#include "app/local_commands.hpp"
#include "ipc/arguments.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/local_rows.hpp"
#include "ipc/router.hpp"
#include "platform/fatal.hpp"
#include "run.hpp"
#include "runtime/runtime.hpp"
#include "shell/opener.hpp"
#include "shell/painting.hpp"
#include "shell/shell.hpp"
#include "shell/updater_plugin.hpp"
#include "update/texts.hpp"

namespace quorvel::app {

namespace {

// The page calls' router: every subsystem's command rows, the shell's plugins, and the
// updater, whose plugin is filled in once the context exists.
std::shared_ptr<ipc::Router> build_router(std::shared_ptr<AppState> state,
                                          boost::asio::any_io_executor executor,
                                          std::function<void(shell::PluginCall)> plugin_commands,
                                          std::shared_ptr<std::shared_ptr<shell::UpdaterPlugin>> updater) {
  std::vector<ipc::CommandRow> rows = ipc::local_command_rows();
  account::AccountHooks account_hooks{.open_url = [](std::string url) { return shell::open_url(url); },
                                      .stop_all_sessions = games::stop_all_sessions};
  for (auto&& more : {games::games_command_rows(), account::account_command_rows(std::move(account_hooks)),
                      community::community_command_rows()}) {
    rows.insert(rows.end(), more.begin(), more.end());
  }
  auto router =
      std::make_shared<ipc::Router>(std::make_shared<ipc::Dispatcher>(state, executor, std::move(rows)));
  for (const char* plugin : {"app", "window", "event", "dialog", "opener", "process"}) {
    router->add_plugin(plugin, [plugin_commands, plugin](std::string_view command, ipc::Invocation call,
                                                         std::vector<ipc::CommandGrant>) {
      auto resolver = std::make_shared<ipc::Resolver>(std::move(call.resolver));
      // Plugin calls pass the permission check only from window "main".
      plugin_commands({plugin, std::string(command), std::move(call.args),
                       std::string(context::kMainWindowLabel),
                       [resolver](shell::PluginAnswer answer) { resolver->answer(std::move(answer)); }});
    });
  }
  router->add_plugin("updater", [updater, executor](std::string_view command, ipc::Invocation call,
                                                    std::vector<ipc::CommandGrant>) {
    auto resolver = std::make_shared<ipc::Resolver>(std::move(call.resolver));
    if (!*updater) return resolver->reject("the updater is not available");
    std::function<void(std::string)> send;
    if (auto it = call.args.find("onEvent"); call.args.is_object() && it != call.args.end()) {
      auto id = ipc::read_channel_id(*it);
      if (!id) return resolver->reject(ipc::invalid_args("onEvent", command, id.error()));
      send = [channel = call.channels(*id)](std::string message) { channel->send(std::move(message)); };
    }
    boost::asio::co_spawn(executor,
                          (*updater)->call(std::string(command), std::move(call.args), std::move(send)),
                          [resolver](std::exception_ptr failure, shell::PluginAnswer answer) {
                            if (failure) return resolver->reject(std::string(ipc::Resolver::kNoAnswer));
                            resolver->answer(std::move(answer));
                          });
  });
  return router;
}

// The application handle exists once the shell runs; commands arrive only after that.
void wire_app_control(shell::Builder& builder, std::shared_ptr<ipc::Router> router) {
  auto app_handle = std::make_shared<std::optional<shell::AppHandle>>();
  builder.setup([app_handle](shell::AppHandle& app) -> std::expected<void, std::string> {
    app_handle->emplace(app);
    return {};
  });
  auto app_control = std::make_shared<ipc::FunctionAppControl>(
      [app_handle](int code) {
        if (*app_handle) (*app_handle)->exit(code);
      },
      [app_handle] {
        if (*app_handle) (*app_handle)->bring_main_window_forward();
      });
  builder.on_invoke([router, app_control](shell::BridgeRequest r) {
    router->route({std::move(r.command), std::move(r.args_json), std::move(r.window_label), "", r.local,
                   std::move(r.reply), std::move(r.channel), app_control});
  });
}

}  // namespace

void run() {
  // Before any thread: it changes the environment the web process inherits.
  shell::paint_on_cpu_without_gpu();
  // A second start hands over to the running launcher before it reads or writes anything:
  // two processes must never save config.json at the same time.
  auto instance =
      shell::claim_single_instance(build::kIdentifier, shell::own_arguments(), shell::own_working_folder());
  if (instance && !instance->has_value()) {
    std::fflush(nullptr);
    std::exit(0);
  }
  if (!instance) platform::warn_line(std::string(app::kSingleInstanceUnavailableWarning) + instance.error());

  std::string base_url = api_base_url_from_env();
  auto api = std::make_shared<api::ApiClient>(api::create_api_client(base_url, account::load_stored_token));
  std::shared_ptr<api::HttpClient> http = api->http;

  std::unique_ptr<runtime::Runtime> startup_runtime;
  try {
    startup_runtime = std::make_unique<runtime::Runtime>();
  } catch (const std::system_error& e) {
    platform::fatal(std::string(app::kRuntimeFailedPrefix) + e.what());
  }
  StartupState startup = startup_runtime->block_on(load_startup_state(platform::warn_line));
  // Without the single-instance name another launcher of this configuration may be running:
  // nothing is tidied then. Installations of other configurations and users hold their own
  // locks, which the tidying respects.
  if (instance) games::recover_interrupted_installs(startup.config.installs, startup.download_dir);
  const std::string install_kind = install_kind_from_marker(package_kind_marker());
  if (instance) shell::remove_update_leftovers(install_kind);

  shell::Builder builder;
  if (instance) {
    builder.single_instance(std::move(**instance),
                            [](shell::AppHandle& app, const std::vector<std::string>& args,
                               std::string_view cwd) { shell::on_second_instance(app, args, cwd); });
  } else {
    builder.plugin(shell::Plugin::SingleInstance);
  }
  builder.install_kind(install_kind);
  builder.plugin(shell::Plugin::Dialog)
      .plugin(shell::Plugin::Opener)
      .plugin(shell::Plugin::Updater)
      .plugin(shell::Plugin::Process);

  auto state =
      std::make_shared<AppState>(make_app_state(std::move(base_url), startup.config_path, std::move(api),
                                                startup.download_dir, std::move(startup.config)));

  // Every command runs as its own task on this runtime; it lives until the process ends.
  auto commands = std::make_unique<runtime::Runtime>();
  builder.setup(shell::setup_tray);
  builder.on_quit([state, executor = commands->executor()](shell::AppHandle app) {
    boost::asio::co_spawn(executor, games::quit_task(state, [app](int code) mutable { app.exit(code); }),
                          boost::asio::detached);
  });
  // Made once the context exists; commands arrive only after the shell runs.
  auto updater = std::make_shared<std::shared_ptr<shell::UpdaterPlugin>>();
  auto router = build_router(state, commands->executor(), builder.plugin_commands(), updater);
  wire_app_control(builder, std::move(router));

  std::optional<context::ApplicationContext> ctx;
  run_on_context_thread([&] { ctx.emplace(context::build_context(context::embedded_assets())); });
  // The update feed and package share the one HTTP client, so quitting ends their transfers too.
  auto self_update = std::make_shared<update::Updater>(http, shell::updater_config(*ctx, install_kind));
  *updater = std::make_shared<shell::UpdaterPlugin>(self_update);

  auto exit_code = builder.run(std::move(*ctx));
  if (!exit_code) platform::fatal(std::string(app::kRunFailedPrefix) + exit_code.error());
  // Transfers still running end here and their sockets close, before the process winds down
  // the libraries they use.
  http->shutdown();
  // Whichever road ended the loop, an install under way ends first: dpkg and the image's
  // replacement must never stop in their middle.
  self_update->finish_installs([] { platform::warn_line(update::kQuitWaitsForInstall); });
  std::fflush(nullptr);
  std::exit(*exit_code);
}

}  // namespace quorvel::app
