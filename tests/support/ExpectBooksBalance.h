#pragma once
// The GoogleTest face of the books check: a non-fatal failure listing every disagreement.
#include "support/BooksCheck.h"

void ExpectBooksBalance(db::Connection& conn, const books::Baseline* baseline = nullptr);

// A fixture's books: Start after its seeding takes the baseline, Check at the end of each
// test holds the books to it.
class BooksKept {
 public:
  void Start(db::Connection& conn) {
    conn_ = &conn;
    baseline_ = books::TakeBaseline(conn);
  }
  // The same, on a seeding session (a stocktest::StockSession): whatever it writes by hand
  // later in the test is added to the baseline, what the screens and engines post is not.
  template <class Seed>
  void Start(Seed& seed) {
    Start(seed.conn());
    seed.seeding = [this](const std::function<void()>& write) { ByHand(write); };
  }
  void Check() {
    Expect();
    conn_ = nullptr;
  }
  // Holds the books to the baseline now, in the middle of a test.
  void Expect() {
    if (conn_) ExpectBooksBalance(*conn_, &baseline_);
  }
  // Runs a posting made by hand (a ledger set up through an engine call, not a document).
  void ByHand(const std::function<void()>& write) {
    if (conn_)
      books::AddWrittenByHand(*conn_, baseline_, write);
    else
      write();
  }
  // For a test whose books are known to disagree: its comment names the disagreement.
  void Skip() { conn_ = nullptr; }

 private:
  db::Connection* conn_ = nullptr;
  books::Baseline baseline_;
};
