// kestrum_books_check <sqlite file | postgres DSN>: prints every figure of the books that
// disagrees with its documents and exits 1; exits 0 when they balance, 2 when the
// database cannot be opened.
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/db/Connection.h"
#include "platform/db/Open.h"
#include "support/BooksCheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kestrum_books_check <sqlite file | postgres DSN>\n";
    return 2;
  }
  const std::string target = argv[1];
  const bool postgres = target.rfind("postgres", 0) == 0 || target.find('=') != std::string::npos;
  if (!postgres && !std::filesystem::exists(target)) {
    std::cerr << "no database file " << target << "\n";
    return 2;
  }
  auto conn = postgres ? db::OpenPostgres(target) : db::OpenSqlite(target);
  if (!conn || !conn->isOpen()) {
    std::cerr << "cannot open " << target << (conn ? ": " + conn->lastError() : std::string()) << "\n";
    return 2;
  }
  const auto lines = BooksDisagreements(*conn);
  for (const auto& l : lines) std::cout << l << "\n";
  return lines.empty() ? 0 : 1;
}
