#pragma once
// The groups and users screen in an administrator's headless session: opening it and
// selecting a row of its tree.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "AdminSession.h"
#include "frame/admin/GroupsUsersSec.h"
#include "frame/data/TreeFillers.h"
#include "platform/ui/controls/Tree.h"

namespace admintest {

inline TGroupsUsersSec& OpenScreen(AdminSession& a) {
  a.t().run([] { ShowGroupsUsers(); });
  TGroupsUsersSec* f = a.form<TGroupsUsersSec>();
  if (!f) throw std::runtime_error("the groups and users screen did not open");
  return *f;
}

inline void SelectRow(AdminSession& a, TGroupsUsersSec& f, int userId) {
  const ui::TreeNode* n = FindTreeNodeById(*f.Tree, userId);
  ASSERT_NE(n, nullptr) << userId;
  ASSERT_TRUE(a.t().event(f, "Tree", "select", "{\"node\":" + std::to_string(n->id) + "}").ok());
  ASSERT_EQ(f.SelectedId(), userId);
}

}  // namespace admintest
