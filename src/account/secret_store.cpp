/*
 * Files login tokens in the desktop's secret store and probes whether such a store is running.
 * Lookup, save and clear share one schema and one path attribute, so they meet the same entry only
 * when given the same path text. None of the three runs the probe itself; that is left to the
 * caller. Their failures come back as the text of the GLib error.
 */
#include "account/secret_store.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include "build_settings.hpp"

namespace quorvel::account {

namespace {

constexpr const char* kSecretsName = "org.freedesktop.secrets";
constexpr const char* kPathAttribute = "token_file";

// Both statics live until the process ends, because the schema holds a bare pointer into name;
// name therefore has to be built first.
const SecretSchema* token_schema() {
  static const std::string name = std::string(build::kIdentifier) + ".AuthToken";
  static const SecretSchema schema = {
      name.c_str(),
      SECRET_SCHEMA_NONE,
      {{kPathAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Takes over the error and frees it after copying its message. Null is accepted too, which
// secret_store_save needs when storing fails without an error set.
std::string take_error(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

bool secret_store_available() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address == nullptr) {
    g_clear_error(&error);
    return false;
  }
  // Auto-launching a bus would leave a daemon behind; with no bus there is no store.
  bool usable = !g_str_has_prefix(address, "autolaunch:");
  GDBusConnection* bus = nullptr;
  if (usable) {
    // Opens a private connection, so closing it below disturbs no other user of the session bus.
    bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
  }
  g_free(address);
  // Also reached with an autolaunch address, where no connection was tried and error is still
  // null; g_clear_error accepts that.
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  bool owned = false;
  // NameHasOwner asks the bus itself and does not start the service. An error or no reply within
  // 5000 ms leaves owned false.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kSecretsName),
                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (reply != nullptr) {
    gboolean has_owner = FALSE;
    g_variant_get(reply, "(b)", &has_owner);
    owned = has_owner;
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return owned;
}

std::expected<std::optional<std::string>, std::string> secret_store_lookup(
    const std::filesystem::path& token_file) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(token_schema(), nullptr, &error, kPathAttribute,
                                              token_file.c_str(), nullptr);
  if (error != nullptr) return std::unexpected(take_error(error));
  // Null without an error means nothing is filed under this path, which is a valid answer and not
  // a failure.
  if (secret == nullptr) return std::optional<std::string>();
  std::string token(secret);
  secret_password_free(secret);
  return std::optional<std::string>(std::move(token));
}

std::expected<void, std::string> secret_store_save(const std::filesystem::path& token_file,
                                                   const std::string& token) {
  GError* error = nullptr;
  // An entry already filed under the same path is replaced, so saving again leaves no second
  // token.
  gboolean stored =
      secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, "Quorvel Game Launcher",
                                 token.c_str(), nullptr, &error, kPathAttribute, token_file.c_str(), nullptr);
  if (!stored || error != nullptr) return std::unexpected(take_error(error));
  return {};
}

std::expected<void, std::string> secret_store_clear(const std::filesystem::path& token_file) {
  GError* error = nullptr;
  // The returned boolean is ignored because it is also false when there was nothing to remove;
  // only error marks a failure.
  secret_password_clear_sync(token_schema(), nullptr, &error, kPathAttribute, token_file.c_str(), nullptr);
  if (error != nullptr) return std::unexpected(take_error(error));
  return {};
}

}  // namespace quorvel::account
