/*
 * Sends due order mails from a thread of its own, in passes separated by a wait of every_ that
 * stop cuts short. Each pass reads the settings, claims the due mails, sends them one by one and
 * records each outcome. mutex_ guards stop_, while conn_ is used by the thread and released by
 * stop only after the join.
 */
#include "webshop/OrderMailPump.h"

#include <exception>
#include <stdexcept>

#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/SettingsStorage.h"
#include "platform/db/Connection.h"
#include "platform/sys/SmtpMail.h"
#include "platform/ui/Log.h"
#include "webshop/OrderMailState.h"

namespace webshop {

TOrderMailPump::TOrderMailPump(Connect connect, std::chrono::milliseconds every)
    : connect_(std::move(connect)), every_(every) {}

TOrderMailPump::~TOrderMailPump() { stop(); }

void TOrderMailPump::start() {
  // A start while the thread exists does nothing; after stop it can be started again.
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] { run(); });
}

void TOrderMailPump::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  conn_.reset();
}

bool TOrderMailPump::stopping() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stop_;
}

void TOrderMailPump::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    // Released during the pass, because stop and stopping need the same mutex.
    lock.unlock();
    // A failure of one pass is logged and never leaves the thread: the next pass tries again.
    std::string failure;
    try {
      pass();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "an unknown failure";
    }
    if (!failure.empty()) {
      // The next pass connects afresh. A repeated failure is logged once, until a completed pass
      // clears lastFailure_.
      conn_.reset();
      if (failure != lastFailure_) ui::LogLine("The order mail pass failed: " + failure);
      lastFailure_ = failure;
    }
    lock.lock();
    // The predicate also catches a stop requested during the pass, whose notification came before
    // this wait.
    wake_.wait_for(lock, every_, [this] { return stop_; });
  }
}

void TOrderMailPump::pass() {
  if (!conn_ || !conn_->isOpen()) conn_ = connect_ ? connect_() : nullptr;
  if (!conn_ || !conn_->isOpen()) {
    conn_.reset();
    return;
  }
  // The mail settings as the database holds them now (shared by every user).
  TAppSetupDataRec settings;
  if (!LoadSetupData(*conn_, settings, 0, 0)) throw std::runtime_error("the settings could not be read");
  const auto claimed = ClaimDueOrderMails(*conn_, settings);
  if (conn_->inUnitOfWork()) conn_->rollback();
  for (const TClaimedOrderMail& m : claimed) {
    // A stop takes effect between two mails, not during a send.
    if (stopping()) return;
    RecordOrderMail(*conn_, m.store, m.number, m.tries, sys::SendMail(m.message));
  }
  lastFailure_.clear();
}

}  // namespace webshop
