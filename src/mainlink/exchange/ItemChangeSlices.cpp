#include "mainlink/exchange/ItemChangeSlices.h"

#include <algorithm>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"
#include "mainlink/exchange/ReplayedRemovals.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/LongTask.h"
#include "platform/ui/controls/Progress.h"

namespace exchange {
namespace {

// The Options rows (user -1): the last change received whole, the note "whole:applied"
// of a run cut short past it (empty when there is none), and what the slices a run cut short
// committed kept, until a run says it (Removals::Kept).
constexpr const char* kItemsLogPosition = "Items_Log_P_ID";
constexpr const char* kItemsLogApplied = "Items_Log_Applied";
constexpr const char* kItemsLogSaid = "Items_Log_Said";

// Changes a slice applies: each is a few statements (the records it names, its own, the
// removal rule's), so a slice stays well within the time another user's save waits.
constexpr int kSliceChanges = 1000;

// The refusal of a change after earlier slices were committed: what the package's refusal
// says of the whole package is said of the download stopped at this change.
std::string StoppedHere(const std::string& refusal) {
  struct Swap {
    const char* whole;
    const char* partWay;
  };
  static const Swap swaps[] = {
      {", so the whole package was refused and nothing was changed.",
       ", so the download stopped at this change; the changes taken before it stay."},
      {" The whole package was refused and nothing was changed.",
       " The download stopped at this change; the changes taken before it stay."},
      {"، فرفضت الحزمة كلها ولم يتغير شيء.", "، فتوقف التنزيل عند هذا التغيير، وما أُخذ من التغييرات قبله باقٍ."},
      {"فرفضت الحزمة كلها ولم يتغير شيء.", "فتوقف التنزيل عند هذا التغيير، وما أُخذ من التغييرات قبله باقٍ."},
  };
  for (const Swap& s : swaps)
    if (const size_t at = refusal.find(s.whole); at != std::string::npos)
      return refusal.substr(0, at) + s.partWay + refusal.substr(at + std::string(s.whole).size());
  return refusal + " " +
         LangText("توقف التنزيل عند هذا التغيير، وما أُخذ من التغييرات قبله باقٍ.",
                  "The download stopped at this change; the changes taken before it stay.");
}

std::string TakenMeanwhile() {
  return LangText("أُخذت بيانات أصناف أخرى هنا أثناء كتابة هذه التعديلات، فتوقف التنزيل وما كُتب قبل ذلك باقٍ. نزّل "
                  "تعديلات الأصناف من جديد لإكماله.",
                  "Other items data was taken here while these changes were being written, so the download stopped; "
                  "what was written before stays. Download the items data updates again to complete it.");
}

// A change the database did not take, said by the record it changes.
std::string ChangeNotTaken(const ReceivedChange& ch) {
  std::vector<std::string> key;
  for (const db::Value& v : ChangeKey(ch.st, ch.st.kind != ReplayStatement::Kind::Insert)) key.push_back(v.AsString());
  return text::ChangeNotTaken(ch.st.table, key, ch.row);
}

std::string Applying(size_t done, size_t all) {
  const std::string d = std::to_string(done), a = std::to_string(all);
  return LangText("طُبّق " + d + " من " + a + " تغييراً", "Applied " + d + " of " + a + " changes");
}

}  // namespace

bool ReadItemsLogHeld(db::Connection& c, ItemsLogHeld& held, std::string& error) {
  const db::QueryResult r = c.query(
      "Select Lower(Option_name), Option_data From Options Where User_id = -1 And Lower(Option_name) In (Lower(?), "
      "Lower(?), Lower(?))",
      {std::string(kItemsLogPosition), std::string(kItemsLogApplied), std::string(kItemsLogSaid)});
  if (!r.ok) {
    error = r.error;
    return false;
  }
  held = {};
  for (const auto& row : r.rows) {
    const std::string value = row[1].isNull() ? std::string() : row[1].AsString();
    if (row[0].AsString() == db::AsciiLower(kItemsLogPosition))
      held.whole = ParseInt(value).value_or(0);
    else if (row[0].AsString() == db::AsciiLower(kItemsLogApplied))
      held.mark = value;
    else
      held.said = value;
  }
  held.applied = held.whole;
  // The note counts only beside the position it was written with: a download of all items
  // data since moved the position and left it behind.
  if (const size_t colon = held.mark.find(':'); colon != std::string::npos) {
    const auto whole = ParseInt(held.mark.substr(0, colon)), applied = ParseInt(held.mark.substr(colon + 1));
    if (whole && applied && *whole == held.whole && *applied > held.whole) held.applied = *applied;
  }
  return true;
}

bool ForgetAppliedPastPosition(Tx11AdoConnection& conn, db::Connection& c, std::string& error) {
  // The rows kept with an item made again are settled by these rows too.
  Removals removals(c);
  if (!removals.ForgetPending()) {
    error = removals.error();
    return false;
  }
  ItemsLogHeld held;
  if (!ReadItemsLogHeld(c, held, error)) return false;
  if (held.mark.empty()) return true;
  if (!WriteOption(conn, kItemsLogApplied, db::Value(std::string()), -1)) {
    error = conn.ErrorMessage;
    return false;
  }
  return true;
}

ItemChangesWritten WriteItemChanges(Tx11AdoConnection& conn, db::Connection& c, const std::vector<ReceivedChange>& changes,
                                    ItemDeletions deleted, const ItemsLogHeld& held) {
  ItemChangesWritten out;
  // Nothing past what an earlier run applied: nothing to do.
  if (changes.empty() || changes.back().pid <= held.applied) {
    out.ok = true;
    return out;
  }
  ReplayedRemovals removals(c, std::move(deleted));
  // What the slices of a run cut short kept is said with what this run says.
  if (!removals.removals().Restore(held.said)) LogLine("Item changes: notes of a cut run not read: " + held.said);
  std::string kept = held.said, keeping = kept;  // as committed, as this slice writes it
  const size_t perSlice = static_cast<size_t>(db::SliceRows(kSliceChanges));
  ItemsLogHeld expected = held;
  long long applied = held.applied;
  size_t next = 0;
  int begun = 0;  // slices begun: all but the last were committed
  size_t said = 0;  // what the slices committed said
  bool moved = false;
  std::optional<ChangeOutcome> refused;
  ui::Progress progress(LangText("تنزيل تعديلات الأصناف", "Downloading the items data changes"));
  const db::SliceEnd end = db::RunSlices(
      c,
      [&] {
        ++begun;
        said = removals.removals().SaidSoFar();
        kept = keeping;  // the slice before was committed
        // One writer of the item position at a time; it goes on only while the position is
        // where this download left it.
        if (!c.lockNextKey("Options", kItemsLogPosition)) {
          out.dbWords = c.lastError();
          return db::SliceEnd::Failed;
        }
        ItemsLogHeld now;
        if (!ReadItemsLogHeld(c, now, out.dbWords)) return db::SliceEnd::Failed;
        if (now.whole != expected.whole || now.mark != expected.mark) {
          moved = true;
          return db::SliceEnd::Failed;
        }
        for (size_t room = perSlice; next < changes.size() && room > 0; ++next) {
          const ReceivedChange& ch = changes[next];
          if (ch.pid <= held.applied) {
            if (!removals.replayed(ch.st, ch.pid, out.dbWords)) return db::SliceEnd::Failed;
            continue;
          }
          ChangeOutcome o = ApplyChange(c, ChangeLog::Items, ch, &removals);
          if (o.kind != ChangeOutcome::Kind::Applied) {
            out.stoppedAt = &ch;
            refused = std::move(o);
            return db::SliceEnd::Failed;
          }
          applied = ch.pid;
          --room;
        }
        if (next == changes.size() && !removals.finish(out.dbWords)) return db::SliceEnd::Failed;
        // The position stops before the first deletion still waiting; the note says how far
        // the changes went past it.
        long long whole = applied;
        if (const auto waiting = removals.firstWaiting()) whole = std::min(whole, *waiting - 1);
        whole = std::max(whole, expected.whole);
        const std::string mark = whole < applied ? std::to_string(whole) + ":" + std::to_string(applied) : std::string();
        if (whole != expected.whole &&
            !WriteOption(conn, kItemsLogPosition, db::Value(std::to_string(whole)), -1)) {
          out.dbWords = conn.ErrorMessage;
          return db::SliceEnd::Failed;
        }
        if (mark != expected.mark && !WriteOption(conn, kItemsLogApplied, db::Value(mark), -1)) {
          out.dbWords = conn.ErrorMessage;
          return db::SliceEnd::Failed;
        }
        // What this slice kept is kept with it until a run says it: the run that completes
        // says it now.
        keeping = next == changes.size() ? std::string() : removals.removals().Kept();
        if (keeping != kept && !WriteOption(conn, kItemsLogSaid, db::Value(keeping), -1)) {
          out.dbWords = conn.ErrorMessage;
          return db::SliceEnd::Failed;
        }
        expected.whole = whole;
        expected.mark = mark;
        progress.step(static_cast<int>(next), static_cast<int>(changes.size()), Applying(next, changes.size()));
        return next == changes.size() ? db::SliceEnd::Done : db::SliceEnd::More;
      },
      out.dbWords);
  if (end == db::SliceEnd::Done) {
    out.ok = true;
    out.notice = removals.removals().Notice();
    return out;
  }
  // The slice that failed was rolled back; the slices before it stay, and so does what they
  // kept: said now, as their notes make a later run say nothing of it.
  const bool partWay = begun > 1;
  removals.removals().TakeBack(said);
  out.notice = removals.removals().Notice();
  // Said now with the refusal: no later run says it again.
  if (!kept.empty() && !moved) {
    const bool own = !c.inUnitOfWork();
    if (own) c.beginUnit();
    if (!WriteOption(conn, kItemsLogSaid, db::Value(std::string()), -1)) LogLine("Item changes: " + conn.ErrorMessage);
    if (own && !c.commit()) c.rollback();
  }
  if (moved)
    out.error = TakenMeanwhile();
  else if (refused && refused->kind == ChangeOutcome::Kind::Refused)
    out.error = refused->why, out.dbWords = refused->dbWords;
  else {
    if (refused) out.dbWords = refused->why;
    out.error = out.stoppedAt ? ChangeNotTaken(*out.stoppedAt) : text::DatabaseRefused("");
  }
  if (partWay && !moved) out.error = StoppedHere(out.error);
  return out;
}

}  // namespace exchange
