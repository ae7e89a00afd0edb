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
  void Check() {
    if (conn_) ExpectBooksBalance(*conn_, &baseline_);
    conn_ = nullptr;
  }
  // For a test whose books are known to disagree: its comment names the disagreement.
  void Skip() { conn_ = nullptr; }

 private:
  db::Connection* conn_ = nullptr;
  books::Baseline baseline_;
};
