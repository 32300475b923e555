/* The smallest comparable program: one GTK window with a WebKitGTK view that serves one page
 * over a custom scheme. The page sends "ready" from its first script, builds a short list and
 * sends "painted" once that list has been painted (the frame after the next one). */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <stdlib.h>
#include <string.h>

static const char kPage[] =
    "<!doctype html><html><head><title>Minimal</title></head>"
    "<body style=\"margin:0;background:#0f1420;color:#e7eff7;font:16px sans-serif\"><ul id=\"list\"></ul>"
    "<script>"
    "const post = (cmd) => window.webkit.messageHandlers.probe.postMessage({cmd, args: {}});"
    "post('ready');"
    "const list = document.getElementById('list');"
    "for (let i = 0; i < 20; i++) { const li = document.createElement('li'); li.textContent = 'Spiel ' + i;"
    " li.style.cssText = 'padding:12px;border-radius:12px;background:#ffffff08'; list.appendChild(li); }"
    "requestAnimationFrame(() => requestAnimationFrame(() => post('painted')));"
    "</script></body></html>";

static void serve(WebKitURISchemeRequest* request, gpointer unused) {
  (void)unused;
  GInputStream* body = g_memory_input_stream_new_from_data(kPage, (gssize)strlen(kPage), NULL);
  webkit_uri_scheme_request_finish(request, body, (gint64)strlen(kPage), "text/html");
  g_object_unref(body);
}

static gboolean on_message(WebKitUserContentManager* m, JSCValue* v, WebKitScriptMessageReply* reply,
                           gpointer d) {
  (void)m;
  (void)d;
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(v), "{\"ok\":true,\"value\":null}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "minimal", serve, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        "minimal");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "probe", NULL);
  g_signal_connect(content, "script-message-with-reply-received::probe", G_CALLBACK(on_message), NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  /* The window's size in logical pixels, so that both sides paint the same area. */
  int width = argc > 2 ? atoi(argv[1]) : 800, height = argc > 2 ? atoi(argv[2]) : 600;
  gtk_window_set_default_size(GTK_WINDOW(window), width > 0 ? width : 800, height > 0 ? height : 600);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "minimal://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
