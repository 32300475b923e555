#pragma once
// What the shell's real-window tests start from: a context with the main window and no
// assets (the view shows no page, the window has no icon).
#include <string>

#include "context/application_context.hpp"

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
  return ctx;
}

}  // namespace quorvel::shell
