/*
 * Serves the page's files to WebKit under the application's own URI scheme. Once the scheme is
 * registered, each request for it reaches answer_request, which replies with the asset or a
 * not-found error.
 */
#include "shell/page_scheme.hpp"

#include <libsoup/soup.h>

#include <string>

#include "context/asset_request.hpp"

namespace quorvel::shell {

namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* ctx = static_cast<const context::ApplicationContext*>(user_data);
  auto asset = context::resolve_asset_request(ctx->assets, webkit_uri_scheme_request_get_path(request));
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  // The bytes move to the heap because WebKit may read the stream after this function returns.
  // GBytes points at the string without copying and deletes it with its last reference.
  auto* body = new std::string(std::move(asset->bytes));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, asset->content_type.c_str(), nullptr);
  const std::string& csp = ctx->config.security.content_security_policy;
  // Without a configured policy the header is left out altogether.
  if (!csp.empty()) soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void register_page_scheme(WebKitWebContext* web_context, const context::ApplicationContext& ctx) {
  const std::string scheme(kPageScheme);
  // Only the address of ctx is kept and nothing frees it, so ctx must outlive the web context's
  // use of the scheme. Register before loading a page_url address.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), answer_request,
                                         const_cast<context::ApplicationContext*>(&ctx), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

std::string page_url(std::string_view page) {
  std::string url(kPageOrigin);
  // Both "index.html" and "/index.html" give the origin followed by "/index.html".
  if (!page.starts_with('/')) url += '/';
  url += page;
  return url;
}

}  // namespace quorvel::shell
