/*
 * Runs a callable on a new pthread with a chosen stack size while the caller blocks in the join.
 * The result comes back through a job record owned by the caller. Failing to start the thread
 * gives a failed Result, whereas an exception from the callable gives a successful one holding a
 * report and no context.
 */
#include "lib/startup_thread.hpp"

#include <pthread.h>

#include <memory>
#include <string>
#include <utility>

#include "framework/system_error.hpp"

namespace tavlo {
namespace {

// Needs no lock: the caller fills it before pthread_create and reads the outcome only after
// pthread_join.
struct ThreadJob {
  std::string name;
  std::function<framework::Context()> body;
  StartupOutcome outcome;
};

void* thread_main(void* raw) {
  auto* job = static_cast<ThreadJob*>(raw);
  pthread_setname_np(pthread_self(), job->name.c_str());
  // Exceptions are turned into a report here because none may leave a thread's entry function.
  try {
    job->outcome.context = job->body();
  } catch (const std::exception& error) {
    job->outcome.panic_report = "thread '" + job->name + "' panicked: " + error.what();
  } catch (...) {
    job->outcome.panic_report = "thread '" + job->name + "' panicked";
  }
  return nullptr;
}

std::string os_error_text(int code) {
  return framework::errno_text(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

Result<StartupOutcome> spawn_and_join(std::string_view name, std::size_t stack_bytes,
                                      std::function<framework::Context()> body) {
  auto job = std::make_unique<ThreadJob>();
  job->name = std::string(name);
  job->body = std::move(body);

  pthread_attr_t attributes;
  if (int code = pthread_attr_init(&attributes); code != 0) return fail(os_error_text(code));
  // Declared only once the init has succeeded, so each later return destroys the attributes
  // exactly once.
  struct AttributesGuard {
    pthread_attr_t* attributes;
    ~AttributesGuard() { pthread_attr_destroy(attributes); }
  } guard{&attributes};
  if (int code = pthread_attr_setstacksize(&attributes, stack_bytes); code != 0) {
    return fail(os_error_text(code));
  }
  pthread_t thread;
  if (int code = pthread_create(&thread, &attributes, &thread_main, job.get()); code != 0) {
    return fail(os_error_text(code));
  }
  pthread_join(thread, nullptr);
  return std::move(job->outcome);
}

}  // namespace tavlo
