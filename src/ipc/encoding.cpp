#include "ipc/encoding.hpp"

#include "app/json_text.hpp"

namespace quorvel::ipc {

namespace {

constexpr size_t kInitialRoom = 128;

std::string buffer() {
  std::string out;
  out.reserve(kInitialRoom);
  return out;
}

// Keys are fixed ASCII names: written as they stand.
void key(std::string& out, std::string_view name, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

void text_or_null(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    app::append_json_string(out, *value);
  } else {
    out += "null";
  }
}

void text_if_present(std::string& out, std::string_view name, const std::optional<std::string>& value) {
  if (!value) return;
  key(out, name);
  app::append_json_string(out, *value);
}

template <class T, class Write>
std::string encode_list(const std::vector<T>& values, Write write) {
  std::string out = buffer();
  out += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    write(out, values[i]);
  }
  out += ']';
  return out;
}

}  // namespace

std::string encode_null() { return "null"; }

std::string encode_text(std::string_view text) {
  std::string out = buffer();
  app::append_json_string(out, text);
  return out;
}

std::string encode_integer(int64_t value) { return std::to_string(value); }

std::string encode_texts(const std::vector<std::string>& texts) {
  return encode_list(texts, [](std::string& out, const std::string& text) {
    app::append_json_string(out, text);
  });
}

void json_write_game_view(std::string& out, const games::GameView& v) {
  out += '{';
  key(out, "id", true);
  app::append_json_integer(out, v.id);
  key(out, "name");
  app::append_json_string(out, v.name);
  key(out, "slug");
  app::append_json_string(out, v.slug);
  text_if_present(out, "cover", v.cover);
  key(out, "tagline");
  text_or_null(out, v.tagline);
  key(out, "description");
  text_or_null(out, v.description);
  key(out, "publicPage");
  out += v.public_page ? "true" : "false";
  out += '}';
}

void json_write_game_version_view(std::string& out, const games::GameVersionView& v) {
  out += '{';
  key(out, "id", true);
  app::append_json_integer(out, v.id);
  key(out, "gameId");
  app::append_json_integer(out, v.game_id);
  key(out, "gameSlug");
  app::append_json_string(out, v.game_slug);
  key(out, "name");
  app::append_json_string(out, v.name);
  key(out, "slug");
  app::append_json_string(out, v.slug);
  key(out, "launchExecutable");
  app::append_json_string(out, v.launch_executable);
  key(out, "channel");
  app::append_json_string(out, v.channel);
  text_if_present(out, "operatingSystem", v.operating_system);
  text_if_present(out, "architecture", v.architecture);
  text_if_present(out, "releaseNotes", v.release_notes);
  text_if_present(out, "createdAt", v.created_at);
  out += '}';
}

void json_write_manifest_entry_view(std::string& out, const games::ManifestEntryView& v) {
  out += '{';
  key(out, "fileName", true);
  app::append_json_string(out, v.file_name);
  key(out, "hash");
  app::append_json_string(out, v.hash);
  key(out, "size");
  app::append_json_integer(out, v.size);
  out += '}';
}

std::string encode_game_views(std::vector<games::GameView> views) {
  return encode_list(views, json_write_game_view);
}

std::string encode_game_version_views(std::vector<games::GameVersionView> views) {
  return encode_list(views, json_write_game_version_view);
}

std::string encode_manifest_entry_views(std::vector<games::ManifestEntryView> views) {
  return encode_list(views, json_write_manifest_entry_view);
}

Answer encode_installed_versions(std::vector<app::InstalledVersion> versions) {
  return app::json_write_installed_versions(versions);
}

}  // namespace quorvel::ipc
