#pragma once
// Three months of a pharmacy with two stores, every document posted through the stock and
// ledger engines (purchases and their returns, sales and their returns, additions, outlays,
// adjustments, transfers both ways, till sales and returns, cancelled documents), so the
// stock and the ledgers agree with the documents. The documents are kept as the test made
// them: what a report must show is worked out from them, not from the report's statements.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engines/stock/DocumentPosting.h"
#include "reports/kit/ReportKit.h"

namespace reconcile {

struct Posted {
  stocktest::Doc doc;
  bool till = false;       // a point-of-sale document
  bool cancelled = false;  // cancelled after it was posted
};

// A financial voucher of the main cash box: receipts (0) and payments (1) of customers,
// deposits (3) and draws (4), vendors' receipts (5) and payments (6).
struct Voucher {
  int type = 0, id = 0, date = 0;
  int cust = 0, vendor = 0;
  Currency debits{}, credits{};
  int payMode = 0;         // 0 cash, 1 cheque
  bool cancelled = false;  // cancelled after it was posted
};

class Books {
 public:
  explicit Books(db::Kind kind);
  bool available() const { return database_ && database_->available(); }
  const std::vector<Posted>& documents() const { return docs_; }
  const std::vector<Voucher>& vouchers() const { return vouchers_; }
  // A report session on these books.
  reportkit::SessionOptions session(bool arabic, int store = 1) const;
  // One number the database answers (the first cell of the first row).
  Currency number(const std::string& sql, const db::Params& params = {});
  stocktest::StockSession& stock() { return *s_; }

 private:
  std::unique_ptr<stocktest::TestDatabase> database_;
  std::unique_ptr<stocktest::StockSession> s_;
  std::vector<Posted> docs_;
  std::vector<Voucher> vouchers_;
  void postVoucher(const Voucher& v);
};

// The books of an engine, made once per test program (null on PostgreSQL without
// KESTRUM_PG_DSN).
Books* BooksOf(db::Kind kind);

// Sums over the posted documents that are not cancelled.
Currency SumOf(const Books& b, const std::function<Currency(const Posted&)>& value);

}  // namespace reconcile
