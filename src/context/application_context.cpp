/*
 * Builds the start-up description from constants and build settings, with the asset table handed
 * in by the caller. The version text is stored in the configuration first and then parsed into the
 * product info, so both come from one source.
 */
#include "context/application_context.hpp"

#include <stdexcept>

#include "build_settings.hpp"

namespace quorvel::context {

namespace {

WindowSettings main_window_settings() {
  WindowSettings w;
  w.label = std::string(kMainWindowLabel);
  w.url = "index.html";
  w.title = std::string(kMainWindowTitle);
  return w;
}

}  // namespace

// Gives the first match or nullptr. The pointer leads into config.windows, so it must not be kept
// across changes to that list.
const WindowSettings* ApplicationContext::window(std::string_view label) const {
  for (const auto& w : config.windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

ProductInfo product_info_for(std::string_view version_text) {
  auto version = parse_semver(version_text);
  if (!version) throw std::invalid_argument(version.error());
  // Filled by position: the last two members are both strings, so swapping them would still
  // compile.
  return ProductInfo{std::string(kProductName), std::move(*version), "A Simple Game Launcher",
                     "quorvel-client"};
}

ApplicationContext build_context(AssetTable assets) {
  ApplicationContext ctx;
  ctx.config.product_name = std::string(kProductName);
  ctx.config.version = std::string(build::kVersion);
  ctx.config.identifier = std::string(build::kIdentifier);
  ctx.config.windows.push_back(main_window_settings());
  ctx.config.security.content_security_policy = std::string(kContentSecurityPolicy);
  ctx.config.plugins.updater.endpoints = {std::string(build::kUpdaterEndpoint)};
  ctx.config.plugins.updater.public_key = std::string(build::kUpdaterPublicKey);
  // Must follow the assignment of config.version, which it parses; a bad version throws here and
  // no context is returned.
  ctx.product = product_info_for(ctx.config.version);
  ctx.assets = std::move(assets);
  return ctx;
}

}  // namespace quorvel::context
