/*
 * Hands the body to a pthread through a Job on the caller's stack. The join keeps that Job alive
 * for as long as the thread uses it, and the failure flag is read only afterwards.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <exception>

#include "app/texts.hpp"
#include "platform/fatal.hpp"

namespace quorvel::app {

namespace {

struct Job {
  const std::function<void()>* body;
  bool failed = false;
};

void* thread_main(void* arg) {
  auto* job = static_cast<Job*>(arg);
  // An exception must not leave a pthread start routine, so it becomes a flag for the waiting
  // caller.
  try {
    (*job->body)();
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

void run_on_context_thread(const std::function<void()>& body) {
  Job job{&body};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStackBytes) != 0 ||
      pthread_create(&thread, &attr, thread_main, &job) != 0) {
    platform::fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (job.failed) {
    platform::fatal(kContextFailed);
  }
}

}  // namespace quorvel::app
