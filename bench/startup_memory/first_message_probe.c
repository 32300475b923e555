/* Preloaded into a web view program: prints "first-message <CLOCK_MONOTONIC ns>" on standard
 * output when the first page message reaches any script message handler with reply. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <glib-object.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

typedef gulong (*connect_fn)(gpointer, const gchar*, GCallback, gpointer, GClosureNotify, GConnectFlags);
typedef gboolean (*message_fn)(gpointer, gpointer, gpointer, gpointer);

struct wrapped {
  message_fn callback;
  gpointer data;
  GClosureNotify destroy;
};

static int seen;

static gboolean on_message(gpointer manager, gpointer value, gpointer reply, gpointer data) {
  struct wrapped* w = data;
  if (!seen) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("first-message %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    fflush(stdout);
    seen = 1;
  }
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
  if (signal && strncmp(signal, "script-message-with-reply-received", 34) == 0 && !(flags & G_CONNECT_SWAPPED)) {
    struct wrapped* w = g_new0(struct wrapped, 1);
    w->callback = (message_fn)handler;
    w->data = data;
    w->destroy = destroy;
    return next(instance, signal, G_CALLBACK(on_message), w, free_wrapped, flags);
  }
  return next(instance, signal, handler, data, destroy, flags);
}
