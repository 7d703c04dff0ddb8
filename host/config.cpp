#include "config.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "io_error.h"

namespace tarnvale {

// No plug-ins, no <base>, no form submission anywhere, no frames of any kind inside the page, and the
// page inside no frame: the app's page uses none of them, and a frame would be a document of its own
// beside the one the host answers.
std::string content_security_policy() {
  return "default-src 'self'; connect-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
         "font-src 'self' data:; object-src 'none'; base-uri 'none'; form-action 'none'; frame-src 'none'; "
         "frame-ancestors 'none'";
}

AppConfig build_config(std::span<const Asset> assets) {
  AppConfig config;
  config.content_security_policy = content_security_policy();
  config.assets = assets;
  const char* compositing = std::getenv("TARNVALE_GPU_COMPOSITING");
  // Only the exact value "1" switches it on; "true" or "yes" leaves it off.
  config.gpu_compositing = compositing != nullptr && std::strcmp(compositing, "1") == 0;
  return config;
}

namespace {

struct ThreadJob {
  const std::function<AppConfig()>* build;
  std::optional<AppConfig> config;
  std::exception_ptr error;
};

void* run_job(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    job->config = (*job->build)();
  } catch (...) {
    // An exception escaping the thread's start function would end the process.
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

Result<AppConfig> build_on_config_thread(const std::function<AppConfig()>& build) {
  ThreadJob job{&build, std::nullopt, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, CONFIG_THREAD_STACK);
  pthread_t thread{};
  if (err == 0) err = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) return fail(io_error_text(err));
  // The join must come before job is read or goes out of scope, as the thread writes into it.
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  return std::move(*job.config);
}

}  // namespace tarnvale
