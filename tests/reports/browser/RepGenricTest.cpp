// The reports browser: its tree in both languages, what each entry opens, the entries that
// open nothing, rights, closing; and the report screen keys registered at start.
#include "reports/browser/RepGenric.h"

#include <gtest/gtest.h>

#include "frame/security/Registries.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/Tree.h"
#include "reports/browser/RepGenricEntries.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/frame/ReportScreenKeys.h"
#include "reports/kit/ReportKit.h"
#include "reports/purchases/Rep402.h"
#include "reports/registry/ReportsRegistry.h"

namespace {

using reportkit::ReportSession;

// Opens the reports browser in a test session and works its tree by selecting and double clicking
// nodes. What an entry opened is judged by counting the session's open forms before and after, and
// compared with whether an opener is registered for its key. The report registrations are shared
// by the whole process and must be in place before the browser is shown, so the helpers see to
// that first. Rights are given when the session is created, and the last test reads the registered
// screen keys directly.
void RegisterOnce() {
  // A local static is initialised once, so RegisterReports runs a single time however many tests
  // come through here.
  static const bool done = [] {
    RegisterReports();
    return true;
  }();
  (void)done;
}

TRepGenric& OpenBrowser(ReportSession& s) {
  RegisterOnce();
  EXPECT_TRUE(s.t().run([] { ShowRepGenric(""); }).empty());
  auto* f = dynamic_cast<TRepGenric*>(s.t().session().formOfType(typeid(TRepGenric)));
  // Throws because a reference must be returned, and the ASSERT macros can only be used in
  // functions that return void.
  if (!f) throw std::runtime_error("no reports browser");
  return *f;
}

// The open forms of the session.
std::size_t OpenForms(ReportSession& s) {
  std::size_t n = 0;
  // The session's list can still hold forms that were closed, so those are left out of the count.
  for (ui::Form* f : s.t().session().forms()) n += f->closed() ? 0 : 1;
  return n;
}

// Chooses the node with that caption as a user does: selects it, then double clicks it.
// The node with this caption (two categories may both hold one; the key tells them apart).
void Choose(ReportSession& s, TRepGenric& b, const std::string& caption, const std::string& key = {}) {
  // A top-level caption wins over a child's, and among children the first match is kept. Pass the
  // key when a caption occurs in more than one category.
  const ui::TreeNode* node = nullptr;
  for (const auto& top : b.tv1->items()) {
    if (top->Text == caption) node = top.get();
    for (const auto& child : top->Items)
      if (!node && child->Text == caption && (key.empty() || child->DataText == key)) node = child.get();
  }
  // A failure here leaves this helper only; the calling test carries on.
  ASSERT_NE(node, nullptr) << caption;
  const std::string args = "{\"node\":" + std::to_string(node->id) + "}";
  s.t().event(b, "tv1", "select", args);
  ASSERT_TRUE(s.t().event(b, "tv1", "dblclick", args).ok());
}

TEST(RepGenric, ShowsTheSixCategoriesInTheSessionsLanguage) {
  for (bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "Arabic" : "English");
    ReportSession s({.arabic = arabic});
    TRepGenric& b = OpenBrowser(s);
    EXPECT_EQ(b.x60GroupBox2->caption(), "Dravik System");
    ASSERT_EQ(b.tv1->items().size(), 6u);
    std::vector<std::string> tops;
    for (const auto& top : b.tv1->items()) tops.push_back(top->Text);
    const std::vector<std::string> want =
        arabic ? std::vector<std::string>{"الأصناف", "المشتريات", "المبيعات", "نقاط البيع", "الماليات", "تقارير المستخدم "}
               : std::vector<std::string>{"Items", "Purchases", "Sales", "POS", "Accounting", "User Reports"};
    // Captions are compared exactly, including the space that ends the last Arabic one.
    EXPECT_EQ(tops, want);
    const ui::TreeNode& purchases = *b.tv1->items()[1];
    ASSERT_EQ(purchases.Items.size(), 8u);
    EXPECT_EQ(purchases.Items[1]->Text, arabic ? "المشتريات والمرتجعات" : "Purchases & rejections");
    // The key behind an entry is the same in both languages; only its caption changes.
    EXPECT_EQ(purchases.Items[1]->DataText, "PrintRep402");
    EXPECT_GE(b.Width, 415);
    EXPECT_GE(b.Height, 500);
  }
}

TEST(RepGenric, EveryEntryWithAReportOpensItAndTheOthersDoNothing) {
  ReportSession s;
  TRepGenric& b = OpenBrowser(s);
  int opened = 0;
  for (const TRepGenricCategory& category : RepGenricCategories()) {
    SCOPED_TRACE(category.CaptionE);
    const std::size_t before = OpenForms(s);
    Choose(s, b, category.CaptionE);
    EXPECT_EQ(OpenForms(s), before) << "a category opens nothing";
    for (const TRepGenricEntry& entry : category.Entries) {
      SCOPED_TRACE(entry.Key);
      // Counted again for each entry, because the forms opened by the previous one have been
      // closed since.
      const std::size_t forms = OpenForms(s);
      Choose(s, b, entry.CaptionE, entry.Key);
      EXPECT_TRUE(s.takeMessages().empty());
      // One more form if the key has an opener, none otherwise. No message may appear in either
      // case.
      EXPECT_EQ(OpenForms(s), forms + (ReportOpenerRegistered(entry.Key) ? 1 : 0));
      opened += OpenForms(s) > forms;
      // Closes what opened, so that the next entry starts from the browser alone.
      for (ui::Form* f : s.t().session().forms())
        if (f != &b && !f->closed() && f->name() != "MainForm") s.t().closeForm(*f);
    }
  }
  // Keeps the loop from passing when no entry opened anything.
  EXPECT_GE(opened, 1);
  for (const char* key : {"PrintRep471", "PrintRep480", "DesignRep422"}) EXPECT_FALSE(ReportOpenerRegistered(key));
  EXPECT_FALSE(b.closed()) << "the browser stays open behind the reports";
}

TEST(RepGenric, AUserWithoutAReportsOpenRightGetsNoScreen) {
  ReportSession s({.rights = {reportkit::OpenRight(TRep402::kScreenKey, false)}});
  TRepGenric& b = OpenBrowser(s);
  Choose(s, b, "Purchases & rejections");
  ui::Form* rep = s.t().session().formOfType(typeid(TRep402));
  // Both outcomes are accepted: the form was never created, or it was created and closed again.
  EXPECT_TRUE(rep == nullptr || rep->closed());
  // The refusal is silent here, unlike the one for the browser itself, which gives a message.
  EXPECT_TRUE(s.takeMessages().empty());
}

TEST(RepGenric, EscapeAndTheCloseButtonClose) {
  ReportSession s;
  TRepGenric& b = OpenBrowser(s);
  ASSERT_TRUE(s.t().key(b, "tv1", "Escape").ok());
  EXPECT_TRUE(b.closed());
  TRepGenric& again = OpenBrowser(s);
  // Opening again makes a new form and does not bring the closed one back.
  EXPECT_NE(&again, &b);
  ASSERT_TRUE(s.t().click(again, "btnClose").ok());
  EXPECT_TRUE(again.closed());
}

TEST(RepGenric, ARightStoredForTheBrowserItselfIsHonoured) {
  ReportSession s({.rights = {reportkit::OpenRight("Rep_Generic", false)}});
  // OpenBrowser cannot be used here, since it throws when no browser appears, which is the result
  // wanted.
  RegisterOnce();
  s.t().run([] { ShowRepGenric(""); });
  EXPECT_EQ(s.takeMessages(), std::vector<std::string>{"You do not have permission to do this task"});
  EXPECT_EQ(s.t().session().formOfType(typeid(TRepGenric)), nullptr);
}

TEST(ReportScreenKeys, AreRegisteredInOrderWithTheSharedKeysTwice) {
  RegisterOnce();
  std::vector<TScreen_List> reports;
  bool started = false;
  for (const TScreen_List& e : ScreenList()) {
    // Copying starts at Rep_404 and runs to the end of the list, so a screen registered after the
    // reports would break the count and the last key.
    started = started || e.Key == "Rep_404";
    if (started) reports.push_back(e);
  }
  ASSERT_EQ(reports.size(), ReportScreenKeys().size());
  ASSERT_EQ(reports.size(), 65u);
  EXPECT_EQ(reports.front().Key, "Rep_404");
  EXPECT_EQ(reports.back().Key, "Rep_506");
  // Two keys stand for two screens each, so the four names must come out in the order of
  // registration.
  std::vector<std::string> shared;
  for (const TScreen_List& e : reports)
    if (e.Key == "Rep429_SalesOffers" || e.Key == "Rep434_CustomersVouchers") shared.push_back(e.ScreenNameE);
  EXPECT_EQ(shared, (std::vector<std::string>{"Sales offers", "Customer transactions", "Customers' vouchers",
                                              "Debts Ages"}));
  EXPECT_TRUE(ProcRegistered("DesignRep422"));
  ReportSession s;
  // DesignRep422 is registered as a procedure though it has no report opener; calling it must pass
  // without a message.
  s.t().run([] { CallProc("DesignRep422"); });
  EXPECT_TRUE(s.takeMessages().empty());
}

}  // namespace
