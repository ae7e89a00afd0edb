// The item screens on a table of 300,000 items with Arabic and English names: each keystroke
// in the item picker's name box answers with its first window of rows (target <= 20 ms
// server time, median, on SQLite); opening the item screen and moving to the next item with
// its units, barcodes and prices shown (target <= 50 ms server time on SQLite); each keystroke
// in a drop-down that matches anywhere in the code or name of the session language, over the
// items' substring index (target <= 30 ms, median, on SQLite and PostgreSQL). PostgreSQL
// runs too when KESTRUM_PG_DSN is set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DocumentSession.h"
#include "frame/data/ItemSearch.h"
#include "masters/ItemEdit.h"
#include "masters/ItemPicker.h"
#include "masters/frame/MasterOpener.h"

namespace {

// Measures the response of the item screens and the substring search over a generated table of
// 300,000 items. Each benchmark builds its own Fixture, which fills the database and then opens a
// user session, and stops with an error if that session is absent. The loops time only the user's
// action with a steady clock and hand the result over as manual time, so filling, checking and
// closing are left out. Each answer is checked before its time is recorded, so an empty or wrong
// screen ends the run instead of counting as a fast one.
constexpr int kItems = 300000;

// A name of a few words of random letters from the alphabet (UTF-8 letters).
std::string RandomName(std::mt19937& rng, const std::vector<std::string>& letters, int n) {
  // Both ends are inclusive, so letters must not be empty: its size less one is the highest index.
  std::uniform_int_distribution<int> words(1, 3), length(3, 8), letter(0, static_cast<int>(letters.size()) - 1);
  std::string s;
  for (int w = words(rng); w > 0; --w) {
    if (!s.empty()) s += ' ';
    // Each entry of letters is a whole character, so an Arabic letter of two bytes is never split.
    for (int l = length(rng); l > 0; --l) s += letters[static_cast<size_t>(letter(rng))];
  }
  return s + " " + std::to_string(n);  // names are unique
}

// A null one means that the setup did not finish, and the benchmarks test just that. Members are
// destroyed in reverse order, so both sessions go before the database they use. Position i in
// namesE and namesA belongs to item "I" + i.
struct Fixture {
  std::unique_ptr<stocktest::TestDatabase> database;
  std::unique_ptr<stocktest::StockSession> seed;
  std::unique_ptr<docstest::DocSession> one;
  std::vector<std::string> namesE, namesA;

  explicit Fixture(db::Kind kind, bool details = false) {
    if (kind == db::Kind::Postgres && !std::getenv("KESTRUM_PG_DSN")) return;
    database = std::make_unique<stocktest::TestDatabase>(kind);
    if (!database->available()) return;
    seed = std::make_unique<stocktest::StockSession>(*database);
    std::vector<std::string> latin, arabic;
    for (char c = 'a'; c <= 'z'; ++c) latin.emplace_back(1, c);
    for (char c = 'A'; c <= 'Z'; ++c) latin.emplace_back(1, c);
    for (const char* a : {"ا", "ب", "ت", "ث", "ج", "ح", "خ", "د", "ذ", "ر", "ز", "س", "ش", "ص", "ض", "ط", "ظ", "ع",
                          "غ", "ف", "ق", "ك", "ل", "م", "ن", "ه", "و", "ي"})
      arabic.emplace_back(a);
    // A fixed seed gives both engines the same names, so their figures compare like with like.
    std::mt19937 rng(7);
    // The inner loop always adds a full batch, so kItems must be a multiple of this: 300,000 / 500
    // makes 600 statements, each with 500 * 4 = 2,000 parameters.
    constexpr int kBatch = 500;
    for (int from = 0; from < kItems; from += kBatch) {
      std::string sql = "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Is_asm, Can_buy, Can_sell) VALUES ";
      db::Params p;
      for (int i = from; i < from + kBatch; ++i) {
        sql += (i == from ? "" : ", ") + std::string("(?, ?, ?, 1, ?, 1, 1)");
        // English is drawn before Arabic from the same generator, while the parameters below go in
        // column order, Arabic first. Swapping the draws would change all the generated names.
        namesE.push_back(RandomName(rng, latin, i));
        p.emplace_back("I" + std::to_string(i));
        namesA.push_back(RandomName(rng, arabic, i));
        p.emplace_back(namesA.back());
        p.emplace_back(namesE.back());
        // Every 50th item, from I0 on, gets Is_asm = 1: 6,000 of the 300,000.
        p.emplace_back(i % 50 == 0 ? 1 : 0);
      }
      seed->exec(sql, p);
    }
    if (details) {
      seed->exec("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box'), (2, 'شريط', 'Strip')");
      // Every item: its base unit and a strip of 10, its code and one more barcode, two batch prices.
      seed->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 2, 3 FROM Items");
      seed->exec("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 2, 10, 20, 30 FROM Items");
      // With the next statement, item I7 gets the barcodes I7 and BI7. The item screen benchmark
      // relies on exactly two rows each of units, barcodes and prices.
      seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) SELECT Item_id, Item_id FROM Items");
      seed->exec("INSERT INTO Items_Barcode (Item_ID, BarCode) SELECT Item_id, 'B' || Item_id FROM Items");
      seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
                 "SELECT Item_id, 1, 1, 20270101, 2, 3 FROM Items");
      seed->exec("INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) "
                 "SELECT Item_id, 1, 2, 20280101, 2, 3 FROM Items");
    }
    // Runs once all rows are in, so the planner's statistics describe the full table.
    seed->exec(kind == db::Kind::Sqlite ? "ANALYZE" : "ANALYZE");
    one = std::make_unique<docstest::DocSession>(*database);
  }
};

// Keystrokes as a user types them: the first one to four letters of names of the table.
std::vector<std::string> Keystrokes(const std::vector<std::string>& names) {
  std::vector<std::string> k;
  std::mt19937 rng(11);
  std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
  for (int n = 0; n < 50; ++n) {
    const std::string& name = names[pick(rng)];
    for (size_t len = 1; len <= 4 && len <= name.size(); ++len) k.push_back(name.substr(0, len));
  }
  return k;
}

// The UTF-8 characters of a text.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (unsigned char c : text) {
    // A byte of the form 10xxxxxx continues a character; any other starts a new one. The text must
    // therefore begin on a character boundary, or there would be no entry to append to. Two Arabic
    // letters, four bytes, give two entries.
    if ((c & 0xC0) != 0x80) out.emplace_back();
    out.back() += static_cast<char>(c);
  }
  return out;
}

// Keystrokes typing a piece from anywhere in a name: one to six characters from a random
// place, alternately from English and Arabic names (the session's language).
std::vector<std::pair<std::string, bool>> InsideKeystrokes(const Fixture& fx) {
  std::vector<std::pair<std::string, bool>> k;
  std::mt19937 rng(13);
  std::uniform_int_distribution<size_t> pick(0, fx.namesE.size() - 1);
  for (int n = 0; n < 100; ++n) {
    const bool arabic = n % 2 == 1;
    const auto chars = Characters((arabic ? fx.namesA : fx.namesE)[pick(rng)]);
    // Leaves room for six characters where the name has them: with 10 characters the start is 0 to
    // 4. A shorter name starts at 0 and gives fewer keystrokes.
    std::uniform_int_distribution<size_t> from(0, chars.size() > 6 ? chars.size() - 6 : 0);
    const size_t start = from(rng);
    std::string typed;
    for (size_t len = 1; len <= 6 && start + len <= chars.size(); ++len) {
      // The text grows by one character and each stage is an entry of its own, as typing "abc"
      // sends "a", "ab" and "abc".
      typed += chars[start + len - 1];
      k.emplace_back(typed, arabic);
    }
  }
  return k;
}

// One keystroke in the drop-down: the items containing the text so far, a query each.
void ContainsKeystroke(benchmark::State& state, db::Kind kind) {
  Fixture fx(kind);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  db::Connection& conn = fx.seed->conn();
  const auto keys = InsideKeystrokes(fx);
  std::vector<double> all, indexed;
  size_t next = 0;
  for (auto _ : state) {
    const auto& [text, arabic] = keys[next++ % keys.size()];
    const auto start = std::chrono::steady_clock::now();
    // Every item is inserted with Can_sell = 1, so this filter removes no rows and the time
    // reflects matching across the whole table.
    const auto r = ItemsContaining(conn, text, arabic, "Can_sell <> 0");
    const auto end = std::chrono::steady_clock::now();
    // The text was cut from a stored name, so with three or more characters an empty answer is an
    // error. One or two characters may come back empty without ending the run.
    if (!r.ok || (Characters(text).size() >= 3 && r.empty())) {
      state.SkipWithError(("nothing found for " + text + ": " + r.error).c_str());
      return;
    }
    const double t = std::chrono::duration<double>(end - start).count();
    all.push_back(t);
    // Longer texts are also kept apart, so that the one and two character searches do not blur
    // their figures.
    if (Characters(text).size() >= 3) indexed.push_back(t);
    state.SetIterationTime(t);
  }
  // Sorts the caller's vector in place, and the p90 and maximum below read that order, so median
  // must run first on each vector. With 500 times it takes index 250 and p90 index 450; the factor
  // 1000 turns seconds into milliseconds.
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2] * 1000;
  };
  state.counters["median_ms"] = median(all);
  state.counters["p90_ms"] = all.empty() ? 0.0 : all[all.size() * 9 / 10] * 1000;
  state.counters["median_3plus_ms"] = median(indexed);
  state.counters["max_3plus_ms"] = indexed.empty() ? 0.0 : indexed.back() * 1000;
}

void PickerKeystroke(benchmark::State& state, db::Kind kind) {
  Fixture fx(kind);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  TUniFormSelectItem* p = nullptr;
  fx.one->event([&] {
    ShowSelectItem({}, 4);
    // The form is looked up in the session because ShowSelectItem's result is not used here; the
    // check below covers a picker that did not open.
    p = static_cast<TUniFormSelectItem*>(fx.one->t->session().formOfType(typeid(TUniFormSelectItem)));
  });
  if (!p) {
    state.SkipWithError("the picker did not open");
    return;
  }
  const std::vector<std::string> keys = Keystrokes(fx.namesE);
  std::vector<double> times;
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = keys[next++ % keys.size()];
    const auto start = std::chrono::steady_clock::now();
    // Goes through the session's text input for the name box, so the time covers the form's
    // handling as well as the query.
    fx.one->t->setText(*p, "xUnitName", text);
    const auto end = std::chrono::steady_clock::now();
    if (!p->Rows() || !p->Rows()->Active() || p->Rows()->IsEmpty()) {
      state.SkipWithError(("nothing listed for " + text).c_str());
      return;
    }
    const double t = std::chrono::duration<double>(end - start).count();
    times.push_back(t);
    state.SetIterationTime(t);
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
    state.counters["p90_ms"] = times[times.size() * 9 / 10] * 1000;
  }
}

void OpenItemScreenAndNext(benchmark::State& state, db::Kind kind) {
  Fixture fx(kind, true);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  for (auto _ : state) {
    TItemEdit* f = nullptr;
    const auto start = std::chrono::steady_clock::now();
    // Opening and moving on share one event, so the figure is the sum of both.
    fx.one->event([&] {
      masters::OpenMasterScreen<TItemEdit>("Item_Edit", "");
      f = static_cast<TItemEdit*>(fx.one->t->session().formOfType(typeid(TItemEdit)));
      if (f) f->MoveNext();
    });
    const auto end = std::chrono::steady_clock::now();
    // One move from the first item, I0, must land on I1, with the two rows per list that the
    // fixture's details gave it.
    if (!f || f->Code() != "I1" || f->Units.rows->RecordCount() != 2 || f->Barcodes.rows->RecordCount() != 2 ||
        f->Prices.rows->RecordCount() != 2) {
      state.SkipWithError("the item screen did not show the second item with its rows");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // Closed after the time is recorded, so the next iteration opens the screen afresh and closing
    // costs nothing in the figure.
    fx.one->event([&] { f->Close(); });
  }
}

// Keeps one screen open and clicks on from item to item, so opening is not part of the figure,
// unlike in OpenItemScreenAndNext.
void NextItem(benchmark::State& state, db::Kind kind) {
  Fixture fx(kind, true);
  if (!fx.one) {
    state.SkipWithError("no database");
    return;
  }
  TItemEdit* f = nullptr;
  fx.one->event([&] {
    masters::OpenMasterScreen<TItemEdit>("Item_Edit", "");
    f = static_cast<TItemEdit*>(fx.one->t->session().formOfType(typeid(TItemEdit)));
  });
  if (!f) {
    state.SkipWithError("the item screen did not open");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    fx.one->t->click(*f, "btnNext");
    const auto end = std::chrono::steady_clock::now();
    // Every item has two units, so this holds wherever the clicks have got to.
    if (f->Units.rows->RecordCount() != 2) {
      state.SkipWithError("the next item's units are not shown");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

// Here and below the iteration count is fixed, which keeps the library from calling the function
// again to find one; each call would fill the 300,000 items anew.
BENCHMARK_CAPTURE(OpenItemScreenAndNext, Sqlite, db::Kind::Sqlite)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(OpenItemScreenAndNext, Postgres, db::Kind::Postgres)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(NextItem, Sqlite, db::Kind::Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(NextItem, Postgres, db::Kind::Postgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
// 400 iterations go through the 200 keystrokes twice.
BENCHMARK_CAPTURE(PickerKeystroke, Sqlite, db::Kind::Sqlite)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK_CAPTURE(PickerKeystroke, Postgres, db::Kind::Postgres)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
// 100 names give at least five keystrokes each, so 500 iterations never reach the end of the list
// and start over.
BENCHMARK_CAPTURE(ContainsKeystroke, Sqlite, db::Kind::Sqlite)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK_CAPTURE(ContainsKeystroke, Postgres, db::Kind::Postgres)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
