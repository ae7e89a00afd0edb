#pragma once
// The GoogleTest face of the books check: a non-fatal failure listing every disagreement.
#include "support/BooksCheck.h"

void ExpectBooksBalance(db::Connection& conn, const books::Baseline* baseline = nullptr);
