#include "app/termination_signals.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>
#include <thread>

namespace ludora {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSignalCount = 3;
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignalCount];
TerminationSignals* g_instance = nullptr;
std::atomic<bool> g_pending{false};
std::atomic<int> g_first{0};  // the signal that armed the watchdog
sem_t g_wake;                 // posted once, by the first signal

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

void OnSignal(int signal) {
  int saved = errno;
  int none = 0;
  if (g_first.compare_exchange_strong(none, signal)) sem_post(&g_wake);
  char c = static_cast<char>(signal);
  [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &c, 1);  // a full pipe already holds a signal
  g_pending.store(true);  // after the byte: whoever sees the flag finds the byte
  errno = saved;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

// Ends the process when it outlives the first signal by the time limit. Its texts are made
// before it waits: once woken it only calls write(2) and _exit, since the interface thread may
// hold any lock (the allocator's, standard error's) while it hangs.
void Watchdog() {
  std::string texts[kSignalCount];
  for (int i = 0; i < kSignalCount; ++i)
    texts[i] = "ludora: still running " + std::to_string(kTerminationLimitSeconds) + " s after " +
               SignalName(kSignals[i]) + "; the player ends without finishing its close\n";
  while (sem_wait(&g_wake) != 0 && errno == EINTR) {
  }
  timespec left{kTerminationLimitSeconds, 0};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  const int signal = g_first.load();
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] != signal) continue;
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, texts[i].data(), texts[i].size());
  }
  ::_exit(128 + signal);
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (g_pipe[0] < 0) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    sem_init(&g_wake, 0, 0);
    std::thread(Watchdog).detach();
  }
  g_instance = this;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [] { Deliver(); });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    // A signal ignored from the start stays ignored (nohup, a background job of a shell).
    if (::sigaction(kSignals[i], nullptr, &g_previous[i]) == 0 && g_previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kSignals[i], &sa, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  if (g_instance == this) g_instance = nullptr;
  if (!notifier_) return;
  // Once a signal came the process is ending: a repeat of it (a process group's, sent after the
  // one to the player itself) keeps landing in the pipe instead of killing the rest of the
  // teardown with the default action's status.
  if (g_first.load() != 0) return;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool TerminationSignals::Pending() { return g_pending.load(std::memory_order_relaxed); }

void TerminationSignals::Deliver() {
  if (g_instance) g_instance->ReadPipe();
}

void TerminationSignals::ReadPipe() {
  g_pending.store(false);
  char buf[16];
  ssize_t n;
  while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0)
    for (ssize_t i = 0; i < n; ++i)
      if (onSignal_) onSignal_(buf[i]);
}

}  // namespace ludora
