// The screens' ledger calls: field values (and values before the edit) reach the session's
// engine, with the session's language.
#include "frame/ledgercalls/LedgerCalls.h"

#include <gtest/gtest.h>

#include <memory>

#include "engines/ledger/CashLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/schema/SchemaFixtures.h"
#include "foundation/session/UniMainModule.h"
#include "frame/ledgercalls/NetDebitCredit.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/testing/TestSession.h"

namespace {

// Runs the field-based ledger functions against a real engine on a temporary SQLite database and
// then reads the stored ledger rows back with SQL. The functions take no engine argument: they
// find it through the current session's main module, so they are called inside TestSession::run. A
// test commits its rows, opens a dataset over them and passes pointers to its fields. The netting
// test at the end needs no session. Amounts are written as text, and text that does not parse
// becomes a default Currency rather than a failure.
Currency M(const char* t) { return Currency::parse(t).value_or(Currency()); }

// A session whose module holds a connection to a fresh SQLite database and the engine.
class SessionWithEngine {
 public:
  explicit SessionWithEngine(bool arabic)
      : conn_(std::make_shared<Tx11AdoConnection>(schematest::NewSqliteSchema(dir_.path() + "k.db"))),
        t_([this, arabic](ui::Session& s) -> std::shared_ptr<void> {
          auto m = std::make_shared<TUniMainModule>(&s);
          m->RTL = arabic;
          m->Conn = conn_;
          // The engine is given the connection by reference, while the module also shares its
          // ownership through Conn, so both work on the database that scalar reads.
          m->CashAdm = std::make_shared<TCashLedger>(*conn_);
          return m;
        }) {
    t_.session().setRtl(arabic);
  }
  ui::testing::TestSession& t() { return t_; }
  Tx11AdoConnection& conn() { return *conn_; }
  // Counts also come back as Currency, which is why a COUNT(*) is compared with M("2").
  Currency scalar(const std::string& sql) { return conn_->Db()->query(sql).scalar().AsCurrency(); }

 private:
  // Declaration order matters: the connection's initializer needs the directory's path, and the
  // session's factory needs the connection. Destruction runs in reverse, so the session goes
  // before the directory.
  schematest::TempDir dir_;
  std::shared_ptr<Tx11AdoConnection> conn_;
  ui::testing::TestSession t_;
};

TEST(LedgerCalls, EditedRecordReversesWithItsOldValues) {
  SessionWithEngine s(false);
  ASSERT_TRUE(s.conn().Exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Credits) "
                            "VALUES (0, 1, 20240310, 1, 100)"));
  s.conn().Db()->commit();
  auto ds = s.conn().OpenRecordSet("SELECT * FROM Vouchers", false);
  ASSERT_TRUE(ds) << s.conn().ErrorMessage;
  // An ASSERT inside the lambda leaves only the lambda, not the test. The flag starts false so
  // that an early exit there still fails the check after run.
  bool posted = false;
  s.t().run([&] {
    ASSERT_TRUE(UpdateCustLedgerF(&ds->FieldByName("Cust_id"), &ds->FieldByName("Trans_date"), false, M("0"),
                                  M("100")));
    // The record stays in edit and is not posted here, so its fields can supply both the old
    // values and the new ones.
    ds->Edit();
    ds->FieldByName("Cust_id").setAsInteger(2);
    ds->FieldByName("Trans_date").setAsInteger(20240420);
    // Before the post: take the old amount off the old customer's old month...
    ASSERT_TRUE(UpdateCustLedgerF(&ds->FieldByName("Cust_id"), &ds->FieldByName("Trans_date"), true, M("0"),
                                  M("-100")));
    // ...then put the new one on the new customer's new month.
    posted = UpdateCustLedgerF(&ds->FieldByName("Cust_id"), &ds->FieldByName("Trans_date"), false, M("0"),
                               M("100"));
  });
  EXPECT_TRUE(posted);
  // 100 was posted for March and then -100 with the old-value flag set, so customer 1 is back at
  // 0. The row itself stays, which makes two rows with customer 2's April row.
  EXPECT_EQ(s.scalar("SELECT End_credits FROM Cust_ledger WHERE Cust_id = 1 AND Month_id = 3"), M("0"));
  EXPECT_EQ(s.scalar("SELECT End_credits FROM Cust_ledger WHERE Cust_id = 2 AND Month_id = 4"), M("100"));
  EXPECT_EQ(s.scalar("SELECT COUNT(*) FROM Cust_ledger"), M("2"));
}

TEST(LedgerCalls, CashCallsFollowTheSessionLanguage) {
  for (bool arabic : {false, true}) {
    SessionWithEngine s(arabic);
    ASSERT_TRUE(s.conn().Exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Credits, Pay_mode) "
                              "VALUES (3, 1, 20240310, 40, 0)"));
    s.conn().Db()->commit();
    auto ds = s.conn().OpenRecordSet("SELECT * FROM Vouchers", false);
    ASSERT_TRUE(ds);
    db::Field* date = &ds->FieldByName("Trans_date");
    s.t().run([&] {
      // The box is still empty, so taking out 1 would leave -1.
      EXPECT_FALSE(UpdateCashLedgerF(date, false, M("0"), M("1")));
      // The refusal says where the main box's cash comes from.
      EXPECT_EQ(UniMainModule()->CashAdm->ErrorMsg,
                arabic ? "سيصبح رصيد الصندوق مكشوفاً ، لايمكن الاستمرار. لا يكفي ما في الصندوق الرئيسي: أودع فيه نقداً "
                         "أولاً من الماليات > إيداع بالصندوق."
                       : "Cash becomes negative amount. Can't continue this process. The main cash box holds too "
                         "little: put cash in it first on Accounting > Cash deposit.");
      EXPECT_TRUE(UpdateCashLedgerF_2(date, false, M("40"), M("0")));
      // Exactly 40, not 39: the refused payment left nothing behind.
      EXPECT_EQ(CashAmountF(date), M("40"));
    });
    EXPECT_EQ(s.scalar("SELECT End_debits FROM Cash_ledger"), M("40"));
  }
}

TEST(LedgerCalls, DeleteVoucherShowsTheEnginesReason) {
  SessionWithEngine s(false);
  ASSERT_TRUE(s.conn().Exec("INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date) VALUES (4, 1, 20240310)"));
  s.conn().Db()->commit();
  // Opened before the delete, so that the fields can still name voucher 1 of type 4 when the table
  // no longer holds it.
  auto ds = s.conn().OpenRecordSet("SELECT Trans_type, Trans_id FROM Vouchers", false);
  ASSERT_TRUE(ds);
  ASSERT_TRUE(s.conn().Exec("DELETE FROM Vouchers"));
  s.conn().Db()->commit();
  // Starts true, so the false expected below has to come from the call.
  bool answer = true;
  s.t().run([&] { answer = DeleteVoucherF(&ds->FieldByName("Trans_type"), &ds->FieldByName("Trans_id")); });
  EXPECT_FALSE(answer);
  ASSERT_EQ(s.t().messages().size(), 1u);
  EXPECT_EQ(s.t().messages()[0], "DeleteVoucher\r\nIncorrect voucher information.");
}

TEST(LedgerCalls, CreditOfTheFieldsCustomer) {
  SessionWithEngine s(false);
  ASSERT_TRUE(s.conn().Exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Max_credits, "
                            "Reg_Date) VALUES (5, 'C5', 'x', 'x', 300, 20240105)"));
  s.conn().Db()->commit();
  auto ds = s.conn().OpenRecordSet("SELECT Cust_id, Reg_Date FROM Customers", false);
  ASSERT_TRUE(ds);
  Currency avail;
  s.t().run([&] {
    ASSERT_TRUE(UpdateCustLedgerF(&ds->FieldByName("Cust_id"), &ds->FieldByName("Reg_Date"), false, M("120"),
                                  M("0")));
    avail = CreditsAvailF(&ds->FieldByName("Cust_id"));
  });
  // The limit of 300 less the 120 just debited leaves 180.
  EXPECT_EQ(avail, M("180"));
  // Outside a session there is no engine: nothing is posted and no credit is offered.
  EXPECT_FALSE(UpdateCashLedgerF(nullptr, false, M("1"), M("0")));
  // The field still names customer 5, who had 180 available inside the session, so the zero comes
  // from the missing session and not from the customer.
  EXPECT_EQ(CreditsAvailF(&ds->FieldByName("Cust_id")), M("0"));
}

TEST(NetDebitCreditTest, HoldsOneSide) {
  struct Case { const char* d; const char* c; const char* debits; const char* credits; };
  // A positive difference goes to debits and a negative one, with its sign dropped, to credits: 70
  // - 100 = -30 gives credits 30, and -10 - 5 = -15 gives credits 15. The last case checks that
  // the fourth decimal survives.
  const Case cases[] = {{"100", "70", "30", "0"}, {"70", "100", "0", "30"}, {"50", "50", "0", "0"},
                        {"-10", "5", "0", "15"},  {"0.0001", "0", "0.0001", "0"}};
  for (const auto& c : cases) {
    // Both results start at 999, so a side that should be zero must really be written.
    Currency debits = M("999"), credits = M("999");
    NetDebitCredit(debits, credits, M(c.d), M(c.c));
    EXPECT_EQ(debits, M(c.debits)) << c.d << " " << c.c;
    EXPECT_EQ(credits, M(c.credits)) << c.d << " " << c.c;
  }
}

}  // namespace
