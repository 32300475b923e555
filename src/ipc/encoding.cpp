#include "ipc/encoding.hpp"

#include "app/view_json.hpp"

namespace quorvel::ipc {

std::string encode_null() { return "null"; }

std::string encode_text(std::string_view text) { return app::encode_json(std::string(text)); }

std::string encode_integer(int64_t value) { return std::to_string(value); }

std::string encode_texts(const std::vector<std::string>& texts) {
  return app::encode_json(texts);
}

std::string encode_game_views(std::vector<games::GameView> views) {
  return app::encode_json(std::move(views));
}

std::string encode_game_version_views(std::vector<games::GameVersionView> views) {
  return app::encode_json(std::move(views));
}

std::string encode_manifest_entry_views(std::vector<games::ManifestEntryView> views) {
  return app::encode_json(std::move(views));
}

Answer encode_installed_versions(std::vector<app::InstalledVersion> versions) {
  return app::json_write_installed_versions(versions);
}

}  // namespace quorvel::ipc
