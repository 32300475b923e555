#pragma once
// What the shell's real-window tests start from: a context with the main window and a blank
// page (a missing page would make every load fail, which is not what the window sees in the
// launcher); no icon.
#include <string>

#include "context/application_context.hpp"
#include "support/brotli.hpp"

namespace quorvel::shell {

inline context::ApplicationContext test_context(std::string identifier) {
  context::ApplicationContext ctx;
  ctx.config.product_name = "Quorvel";
  ctx.config.version = "0.12.0";
  ctx.config.identifier = std::move(identifier);
  context::WindowSettings main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Quorvel Game Launcher";
  ctx.config.windows.push_back(main);
  ctx.product = context::product_info_for("0.12.0");
  ctx.assets.add("/index.html",
                 quorvel::testing::brotli_compressed(
                     "<!doctype html><html><head><title>Quorvel</title></head><body></body></html>"));
  return ctx;
}

}  // namespace quorvel::shell
