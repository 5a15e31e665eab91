/*
 * Runs a JScript or JavaScript function body in a fresh QJSEngine on each call, with the
 * automation target exposed as the global "Publication" through a PublicationObject wrapper. A
 * Watchdog thread interrupts the engine once timeoutMs has passed. The Watchdog's destructor stops
 * and joins that thread before the result is examined. Text moves between the publication's ANSI
 * code page and Qt's UTF-16 through Unicode and Ansi.
 */
#include "platform/js/js_scripts.h"

#include <QJSEngine>
#include <QJSValue>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/ansi.h"
#include "platform/qt/publication_object.h"

namespace ludora {

namespace {

// Interrupts the engine once the time is up, unless the script ended before.
class Watchdog {
 public:
  // With ms <= 0 no thread is started, so the script runs without a time limit.
  Watchdog(QJSEngine& engine, int ms) {
    if (ms <= 0) return;
    thread_ = std::thread([this, &engine, ms] {
      std::unique_lock lock(mutex_);
      // wait_for with a predicate returns false only when the time ran out while done_ was still
      // false. fired_ is set under the same lock that fired() takes.
      if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; })) {
        fired_ = true;
        engine.setInterrupted(true);
      }
    });
  }
  // done_ is set under the lock before notifying, so the thread cannot miss it. The join ensures
  // the thread no longer touches the engine once the Watchdog is gone.
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool fired_ = false;
};

QString Unicode(std::string_view ansi) {
  std::u16string u = AnsiToUtf16(ansi);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string Ansi(const QString& s) {
  // s.size() counts UTF-16 code units, which matches the length of the utf16() buffer.
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}

}  // namespace

ForeignScriptResult JsScriptLanguages::Run(std::string_view language, std::string_view body, int timeoutMs,
                                           AutomationTarget& publication) {
  if (!IsJavaScriptLanguage(language))
    return {ForeignScriptResult::Failure, UnknownLanguageMessage(TrimView(language)), 0};
  QJSEngine js;
  js.installExtensions(QJSEngine::ConsoleExtension);
  PublicationObject pub(publication);
  QJSValue obj = js.newQObject(&pub);
  js.globalObject().setProperty(QStringLiteral("Publication"), obj);
  QJSValue result;
  QStringList stack;
  bool interrupted = false;
  {
    Watchdog watchdog(js, timeoutMs);
    // One block: the body's own top-level names stay in its scope.
    result = js.evaluate(Unicode(body), QStringLiteral("function"), 1, &stack);
    // The flag is read while the watchdog still exists, just before its destructor ends the
    // thread.
    interrupted = watchdog.fired();
  }
  js.setInterrupted(false);
  if (interrupted)
    return {ForeignScriptResult::ScriptError,
            "le script a d\xE9pass\xE9 le d\xE9lai de " + std::to_string(timeoutMs) + " ms ([WSHTimeOut])", 0};
  // Either an error value or a non-empty exception stack counts as a script error. The line is
  // taken from lineNumber only for an error value, and is 0 otherwise.
  if (result.isError() || !stack.isEmpty()) {
    int line = result.isError() ? result.property(QStringLiteral("lineNumber")).toInt() : 0;
    return {ForeignScriptResult::ScriptError, Ansi(result.toString()), line};
  }
  return {};
}

}  // namespace ludora
