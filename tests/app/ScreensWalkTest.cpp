// Every registered screen opened by a user with every right: each data-aware box takes no
// more characters than its column holds, and the grids are headed in the session's
// language with captions, never with field names.
#include <gtest/gtest.h>

#include "MainFormSession.h"
#include "app/Wiring.h"
#include "foundation/session/SecUserInfo.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/Registries.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"

using mainformtest::openForm;
using ui::testing::TestSession;

namespace {

bool HasArabicLetter(const std::string& s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    if ((a == 0xD8 && b >= 0xA1) || (a == 0xD9 && b <= 0x8A)) return true;
  }
  return false;
}

// A title that is a field's name as the database spells it ("POS_id", "Name_e").
bool LooksLikeFieldName(const std::string& title, const std::string& field) {
  return !title.empty() && title == field && title.find('_') != std::string::npos;
}

TEST(ScreensWalk, BoxesTakeNoMoreThanTheirColumnsAndGridsAreHeadedInTheSessionsLanguage) {
  RegisterScreens();
  mainformtest::Installation inst;
  inst.newSession("10.1.0.1")->open<TMainForm>();
  inst.addUser(30, "keeper", "pw");
  inst.addStore(1, "الرئيسي", "Main");
  inst.allowStore(30, 1);
  for (const TScreen_List& s : ScreenList())
    inst.setRight(30, s.Key, kRightOpen | kRightAdd | kRightEdit | kRightDelete);

  auto t = inst.newSession("10.1.0.2");
  TMainForm& main = t->open<TMainForm>();
  ASSERT_TRUE(t->click(main, "btnLogin").ok());
  auto* login = openForm<TSecLogin>(*t);
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(t->setText(*login, "XUserName", "keeper").ok());
  ASSERT_TRUE(t->setText(*login, "XPassword", "pw").ok());
  ASSERT_TRUE(t->click(*login, "btnOk").ok());
  if (auto* stores = openForm<TUniFormSelectStore>(*t)) {
    ASSERT_TRUE(t->click(*stores, "btnOk").ok());
  }

  int boxes = 0, grids = 0;
  for (const std::string& proc : ProcNames()) {
    SCOPED_TRACE(proc);
    t->run([&] { CallProc(proc); });
    for (ui::Form* f : t->session().forms()) {
      if (f == &main || f->closed()) continue;
      for (const auto& c : f->components()) {
        if (auto* e = dynamic_cast<const ui::DBEdit*>(c.get())) {
          const db::Field* field = e->Link.field();
          if (!field || field->DataType() != db::FieldType::Text || field->Size() <= 0) continue;
          ++boxes;
          EXPECT_GT(e->CharLimit(), 0) << f->name() << "." << e->name() << " over " << field->Name();
          EXPECT_LE(e->CharLimit(), field->Size()) << f->name() << "." << e->name() << " over " << field->Name();
        } else if (auto* g = dynamic_cast<const ui::DBGrid*>(c.get())) {
          ++grids;
          for (const ui::GridColumn& col : g->Columns) {
            if (!col.Visible || col.Title.empty()) continue;
            const std::string& en = col.Title.pick(false);
            EXPECT_FALSE(HasArabicLetter(en)) << f->name() << "." << g->name() << " column " << col.FieldName << ": " << en;
            EXPECT_FALSE(LooksLikeFieldName(en, col.FieldName)) << f->name() << "." << g->name() << ": " << en;
          }
        }
      }
    }
    // Whatever the screen asked is answered, and it is closed again.
    for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
    for (ui::Form* f : t->session().forms())
      if (f != &main && !f->closed()) t->closeForm(*f);
    for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrNo);
  }
  EXPECT_GT(boxes, 50) << "the walk reached the screens";
  EXPECT_GT(grids, 20);
}

}  // namespace
