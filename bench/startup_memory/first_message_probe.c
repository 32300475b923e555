/* Preloaded into a web view program: prints "message <CLOCK_MONOTONIC ns> <cmd>" on standard
 * output for every page message that reaches a script message handler with reply, where cmd
 * is the message's "cmd" property (or "-"), and "frame <ns> -" each time a web view asks to be
 * drawn (a frame of the page has arrived). The same probe serves both programs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <glib-object.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

typedef gulong (*connect_fn)(gpointer, const gchar*, GCallback, gpointer, GClosureNotify, GConnectFlags);
typedef gboolean (*message_fn)(gpointer, gpointer, gpointer, gpointer);
/* Looked up at run time so that the probe links against GObject only. */
typedef gpointer (*get_property_fn)(gpointer, const char*);
typedef char* (*to_string_fn)(gpointer);
typedef gboolean (*is_string_fn)(gpointer);

struct wrapped {
  message_fn callback;
  gpointer data;
  GClosureNotify destroy;
};

static void print_message(gpointer value) {
  static get_property_fn get_property;
  static to_string_fn to_string;
  static is_string_fn is_string;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (!get_property) {
    get_property = (get_property_fn)dlsym(RTLD_DEFAULT, "jsc_value_object_get_property");
    to_string = (to_string_fn)dlsym(RTLD_DEFAULT, "jsc_value_to_string");
    is_string = (is_string_fn)dlsym(RTLD_DEFAULT, "jsc_value_is_string");
  }
  char* cmd = NULL;
  if (get_property && to_string && is_string && value) {
    gpointer property = get_property(value, "cmd");
    if (property) {
      if (is_string(property)) cmd = to_string(property);
      g_object_unref(property);
    }
  }
  printf("message %lld %s\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, cmd ? cmd : "-");
  fflush(stdout);
  g_free(cmd);
}

static long long now_ns(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

void gtk_widget_queue_draw(gpointer widget) {
  static void (*next)(gpointer);
  if (!next) next = (void (*)(gpointer))dlsym(RTLD_NEXT, "gtk_widget_queue_draw");
  if (widget && strcmp(G_OBJECT_TYPE_NAME(widget), "WebKitWebView") == 0) {
    printf("frame %lld -\n", now_ns());
    fflush(stdout);
  }
  next(widget);
}

static gboolean on_message(gpointer manager, gpointer value, gpointer reply, gpointer data) {
  struct wrapped* w = data;
  print_message(value);
  return w->callback(manager, value, reply, w->data);
}

static void free_wrapped(gpointer data, GClosure* closure) {
  struct wrapped* w = data;
  if (w->destroy) w->destroy(w->data, closure);
  g_free(w);
}

gulong g_signal_connect_data(gpointer instance, const gchar* signal, GCallback handler, gpointer data,
                             GClosureNotify destroy, GConnectFlags flags) {
  static connect_fn next;
  if (!next) next = (connect_fn)dlsym(RTLD_NEXT, "g_signal_connect_data");
  if (signal && strncmp(signal, "script-message-with-reply-received", 34) == 0 &&
      !(flags & G_CONNECT_SWAPPED)) {
    struct wrapped* w = g_new0(struct wrapped, 1);
    w->callback = (message_fn)handler;
    w->data = data;
    w->destroy = destroy;
    return next(instance, signal, G_CALLBACK(on_message), w, free_wrapped, flags);
  }
  return next(instance, signal, handler, data, destroy, flags);
}
