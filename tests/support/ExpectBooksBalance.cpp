/*
 * Joins whatever lines BooksDisagreements returns into a single GoogleTest failure, and reports
 * nothing when there are none.
 */
#include "support/ExpectBooksBalance.h"

#include <gtest/gtest.h>

void ExpectBooksBalance(db::Connection& conn, const books::Baseline* baseline) {
  const auto lines = BooksDisagreements(conn, baseline);
  if (lines.empty()) return;
  std::string text = "The books disagree with their documents:";
  for (const auto& l : lines) text += "\n  " + l;
  ADD_FAILURE() << text;
}
