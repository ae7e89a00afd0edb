/*
 * Works out what a return credits, writes it into the return's header and brings the document's
 * other returns into line. CreditOfReturn and RestateReturns both get their figures from
 * LockedShares, which locks before it reads. WriteReturnCredit only fills the dataset it is given,
 * which must already accept edits; saving is up to its caller, and RestateReturns does so after
 * the repost callback.
 */
#include "frame/documents/ReturnCredit.h"

#include <string>
#include <vector>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/DatabaseReadError.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace documents {

namespace {

db::Connection& sessionDb() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *conn->Db();
}

// The document's returns under its lock, each with its share.
std::vector<TReturnShare> LockedShares(db::Connection& c, const TReturnKind& kind, const TReturnSource& source) {
  const std::string key = kind.Name + "#" + std::to_string(source.Store_id) + "#" + std::to_string(source.Trans_id) +
                          "#" + std::to_string(source.Cashier_id);
  // The key names the returned document, not the return, so returns of one sale share a key such
  // as sales#1#52#0. Locking after the read would let two sessions count from the same shares.
  if (!c.lockNextKey("Returns", key)) RaiseDbError(c.lastError());
  std::vector<TReturnShare> shares;
  std::string error;
  if (!ReturnShares(c, kind, source, shares, error)) RaiseDatabaseReadError(error, {});
  return shares;
}

}  // namespace

TReturnCredit CreditOfReturn(const TReturnKind& kind, const TReturnSource& source, const TReturnKey& key) {
  if (key.Trans_id <= 0 || source.Trans_id <= 0) return {};
  for (const TReturnShare& s : LockedShares(sessionDb(), kind, source))
    if (s.Key == key) return s.Share;
  return {};
}

Currency OwnExtraCost(const db::Dataset& h) {
  const db::Field& own = h.FieldByName("Own_Extra_cost");
  return db::FieldMoney(own.IsNull() ? h.FieldByName("Extra_cost") : own);
}

TReturnParts StoredReturnParts(const db::Dataset& h) {
  const Currency extra = db::FieldMoney(h.FieldByName("Extra_cost"));
  const Currency vat = Currency::fromDouble(h.FieldByName("TaxAmount").AsFloat());
  const Currency parts = db::FieldMoney(h.FieldByName("Items_cost")) - db::FieldMoney(h.FieldByName("Disc_a")) + vat + extra;
  // Goods 100, discount 10, VAT 9 and extra cost 5 make 104; a stored net of 103.95 then gives a
  // rounding of -0.05.
  return {extra - OwnExtraCost(h), db::FieldMoney(h.FieldByName("Net_cost")) - parts};
}

void WriteReturnCredit(db::Dataset& h, const TReturnCredit& credit) {
  auto set = [&h](const char* f, Currency v) {
    if (h.FieldByName(f).IsNull() || db::FieldMoney(h.FieldByName(f)) != v) h.FieldByName(f).setAsCurrency(v);
  };
  // Must be read before the writes below: while Own_Extra_cost is null it comes from Extra_cost,
  // which is about to take the share as well. With own 3 and share 5, Extra_cost becomes 8 and the
  // own cost stays 3.
  const Currency own = Shown(OwnExtraCost(h));
  set("Own_Extra_cost", own);
  set("Extra_cost", own + credit.Extra);
  set("Items_cost", credit.Goods);
  set("Disc_a", credit.Discount);
  // TaxAmount is a floating column: written from the rounded figure, read back exactly.
  if (h.FieldByName("TaxAmount").IsNull() || Currency::fromDouble(h.FieldByName("TaxAmount").AsFloat()) != credit.Vat)
    h.FieldByName("TaxAmount").setAsFloat(credit.Vat.toDouble());
  set("Net_cost", credit.Net + own);
}

void RestateReturns(const TReturnKind& kind, const TReturnSource& source, const TReturnKey& self,
                    const std::function<void(db::Dataset& header)>& repost) {
  static thread_local bool restating = false;
  if (restating || source.Trans_id <= 0) return;
  db::Connection& c = sessionDb();
  std::vector<TReturnShare> off;
  for (const TReturnShare& s : LockedShares(c, kind, source))
    if (!(s.Key == self) && !s.Holds()) off.push_back(s);
  if (off.empty()) return;
  restating = true;
  try {
    for (const TReturnShare& s : off) {
      db::Dataset h(&c);
      std::string sql = "SELECT * FROM " + kind.HeaderTable + " WHERE Store_id = ? AND Trans_type = ? AND Trans_id = ?";
      db::Params params{s.Key.Store_id, kind.Type, s.Key.Trans_id};
      if (kind.ByCashier) {
        sql += " AND Cashier_id = ?";
        params.emplace_back(s.Key.Cashier_id);
      }
      h.setCommandText(sql);
      h.setParams(params);
      h.Open();
      if (h.IsEmpty()) continue;
      h.Edit();
      WriteReturnCredit(h, s.Share);
      // Runs between the write and Post, while the row still has its stored values beside the new
      // ones.
      repost(h);
      h.Post();
    }
  } catch (...) {
    // Left set, the flag would make later restatements on this thread return at once.
    restating = false;
    throw;
  }
  restating = false;
}

}  // namespace documents
