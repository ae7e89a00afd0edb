#include "mainlink/LinkOperations.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/IniFile.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/QuotedText.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/Options.h"
#include "frame/data/SessionSettings.h"
#include "frame/data/TaskMarks.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/mainform/MainFormServices.h"
#include "mainlink/LinkConnection.h"
#include "mainlink/LinkOperationLog.h"
#include "mainlink/LinkTransferBox.h"
#include "mainlink/MethodAdminClient.h"
#include "mainlink/PackageTempFile.h"
#include "mainlink/StockSentPosition.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/ItemChangeSlices.h"
#include "mainlink/exchange/PackageFiles.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"

namespace {

// The mark of a download of all items data under way (frame/data/TaskMarks.h).
constexpr const char* kItemsDownloadTask = "DownloadAllItemsData";

// What the user reads at login when the last download of all items data was cut short.
std::string DownloadCutText() {
  return LangText("توقف آخر تنزيل لبيانات الأصناف كاملة قبل أن يكتمل (توقف الخادم)، وما كُتب منه باقٍ. نزّل "
                  "بيانات الأصناف كاملة من جديد (Download all items data) لإكماله.",
                  "The last \"Download all items data\" stopped before it was complete (the server stopped); what it "
                  "wrote stays. Use \"Download all items data\" again to complete it.");
}

struct TLines {
  const char* begin;
  const char* end;
};

TLines LinesOf(TLinkDownload what) {
  switch (what) {
    case TLinkDownload::StoresData: return {"Download_Stores_data  ", "Download_Stores_data  "};
    case TLinkDownload::AllItemsData: return {"DownloadAllItemsData", "DownloadAllItemsData  "};
    case TLinkDownload::ItemsDataChanges: break;
  }
  return {"DownlaodItemsDataChange  ", "DownlaodItemsDataChange  "};
}

TLinkOperationId OperationOf(TLinkDownload what) {
  switch (what) {
    case TLinkDownload::StoresData: return TLinkOperationId::StoresData;
    case TLinkDownload::AllItemsData: return TLinkOperationId::AllItemsData;
    case TLinkDownload::ItemsDataChanges: break;
  }
  return TLinkOperationId::ItemsDataChanges;
}

void LogQuietly(const std::string& line) {
  if (TUniMainModule* m = UniMainModule()) LinkLogLine(m->AppPath, line);
}

// What a failed link operation tells the user: that it failed, then the reason as its own
// sentence.
std::string LinkFailedText(const std::string& reason) {
  return LangText("تعذرت العملية مع المستودع الرئيسي. ", "The operation with the main stock failed. ") + reason;
}

// One operation of this session: its lines, its row and its failure.
class TBranchOperation {
 public:
  TBranchOperation(TLinkOperationId op, TLines lines) : op_(op), end_(lines.end) {
    m_ = UniMainModule();
    if (!m_ || !m_->SetupData || !m_->Conn || !m_->Conn->Db())
      throw std::logic_error("A link operation needs a logged-in session.");
    LogQuietly(lines.begin);
    // What the previous command left is not this one's outcome.
    m_->LastLinkError.clear();
    m_->LastLinkFile.clear();
    user_ = ReadIniSetting("Login", "User name", std::string());
    store_ = m_->SetupData->ClientStock_ID;
  }

  TUniMainModule& m() { return *m_; }
  TAppSetupDataRec& setup() { return *m_->SetupData; }
  Tx11AdoConnection& ado() { return *m_->Conn; }
  db::Connection& db() { return *m_->Conn->Db(); }
  const std::string& user() const { return user_; }
  std::int16_t store() const { return static_cast<std::int16_t>(store_); }
  int userId() const { return m_->UserInfo ? m_->UserInfo->User_ID : 0; }

  // The link is on (or a file is used) and open.
  bool linkReady(bool file) {
    if (file) return true;
    if (!setup().LinktoMainStock) return false;
    if (m_->ConMain && m_->ConMain->Connected() && m_->MethodAdminClient) return true;
    return m_->ConnectDataSnap(true) && m_->MethodAdminClient;
  }
  TMethodAdminClient& proxy() { return *m_->MethodAdminClient; }

  // The outcome: what was done is committed with a done row; a failure undoes it and keeps a
  // failed row. The row's own failure (no Operation_Log table) stops nothing.
  bool finish(bool done, const std::string& why = {}) {
    db::Connection& c = db();
    if (done) {
      std::string error;
      InsertOperationLogRow(c, store_, user_, op_, true, error);
      done = c.commit();
    }
    if (!done) {
      if (!why.empty()) m_->LastLinkError = why;
      c.rollback();
      std::string error;
      InsertOperationLogRow(c, store_, user_, op_, false, error);
      c.commit();
    }
    LogQuietly(end_);
    return done;
  }
  void endLine() { LogQuietly(end_); }

  // Runs body; an exception (the link failed) becomes a failed row kept beyond the
  // event's rollback and a box that says the operation failed, then why, which ends the
  // event.
  template <class F>
  bool guarded(F&& body) {
    std::string message;
    try {
      return body();
    } catch (const std::exception& e) {
      message = e.what();
    }
    m_->LastLinkError = message;
    finishFailed();
    LogQuietly("Server Error:" + message);
    RaiseInfo(LinkFailedText(message));
  }

 private:
  void finishFailed() {
    db::Connection& c = db();
    c.rollback();
    std::string error;
    InsertOperationLogRow(c, store_, user_, op_, false, error);
    c.commit();
    LogQuietly(end_);
  }

  TUniMainModule* m_ = nullptr;
  TLinkOperationId op_;
  std::string end_;
  std::string user_;
  int store_ = 0;
};

// The package a package file holds; throws when it holds none.
std::string ReadPackageFile(const std::string& path) {
  TImportVoucher imp;
  std::string xml = imp.CompressedFileToConvertXmlStr(path);
  if (!imp.ErrorMsg.empty()) {
    LogQuietly("Package file " + imp.ErrorDetail);
    throw std::runtime_error(imp.ErrorMsg);
  }
  return xml;
}

// A package file's name by what it holds and when: "Stores_20261212_224500",
// "StoreStock_5_20261212_224500".
std::string PackageFileName(const std::string& what) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y%m%d_%H%M%S", &local);
  return what + "_" + when;
}

std::string PackageFileName(TLinkDownload what) {
  switch (what) {
    case TLinkDownload::StoresData: return PackageFileName("Stores");
    case TLinkDownload::AllItemsData: return PackageFileName("ItemsData");
    case TLinkDownload::ItemsDataChanges: break;
  }
  return PackageFileName("ItemsChanges");
}

// Hands the package to the browser under its name; the name is kept for the message.
bool SendPackageFile(TBranchOperation& op, const std::string& xml, const std::string& name, std::string& error) {
  if (!DownloadPackage(xml, name, error)) return false;
  op.m().LastLinkFile = name + "." + kPackageFileExt;
  return true;
}

// The main stock's package file of a download (empty when it sent none); position is where
// item changes start, index receives the main stock's last item change. Touches neither the
// session nor its database: it may run off the session's thread.
std::string FetchPackageFile(TMethodAdminClient& proxy, TLinkDownload what, const std::string& user, short store,
                             int userId, int position, int& index) {
  index = 0;
  switch (what) {
    case TLinkDownload::StoresData: return proxy.DownloadStoresData(user, store, userId, index).Data;
    case TLinkDownload::AllItemsData: return proxy.Download_Items_Data(user, store, userId, index).Data;
    case TLinkDownload::ItemsDataChanges:
      return proxy.Download_Items_data_Update(position, user, store, userId, index).Data;
  }
  return {};
}

// The package a downloaded file holds, as its text ("" for none).
std::string PackageOfFile(TBranchOperation& op, const std::string& bytes) {
  if (bytes.empty()) return {};
  TPackageTempFile file(op.m().NewTempFileName(".zip", true));
  file.Write(bytes);
  return ReadPackageFile(file.Path());
}

// Applies a downloaded package: the stores and the item changes in the session's unit of
// work (committed by finish), all items data a slice at a time, each slice committed as it
// goes.
bool ImportPackage(TBranchOperation& op, TLinkDownload what, const std::string& xml, std::string& why,
                   std::string& notice) {
  // All the items of the main stock rightly take a while to check and write, beyond a key
  // press's limit.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  if (what != TLinkDownload::AllItemsData) op.db().beginUnit();
  TImportVoucher imp;
  bool ok = false;
  switch (what) {
    case TLinkDownload::StoresData: ok = imp.Stores_Data_Update(op.ado(), xml); break;
    case TLinkDownload::AllItemsData: {
      // Written a slice at a time: a run cut short (the server stopped) leaves its mark, said
      // at the next login.
      TTaskRun run(op.db(), kItemsDownloadTask);
      ok = imp.Items_Data_Import_All(op.ado(), xml);
      run.Ended();
      break;
    }
    case TLinkDownload::ItemsDataChanges: ok = imp.Item_Log_Changes_Import(op.ado(), xml); break;
  }
  why = imp.ErrorMsg;
  notice = ok ? imp.Notice : std::string();
  if (ok && what == TLinkDownload::ItemsDataChanges) op.setup().Items_Log_Stock_Time = TodayIntDate();
  return ok;
}

// A done download says what it kept of the main stock's removals, and what it dropped of the
// branch's own, before its "done".
bool Finished(TBranchOperation& /*op*/, bool done, const std::string& notice) {
  if (done && !notice.empty()) {
    LogQuietly(notice);
    ui::ShowMessage(ui::MsgKind::Info, notice);
  }
  return done;
}

// Where the item changes received here stand, read without writing: a read the database
// refuses is said, never taken for "from the first change".
std::optional<int> ItemsLogPosition(TBranchOperation& op) {
  exchange::ItemsLogHeld held;
  std::string error;
  if (!exchange::ReadItemsLogHeld(op.db(), held, error)) {
    LogQuietly("Items log position: " + error);
    return std::nullopt;
  }
  return static_cast<int>(held.whole);
}

std::string PositionUnreadText() {
  return LangText("تعذرت قراءة موضع آخر تغييرات الأصناف المنزّلة من قاعدة البيانات، فلم يُنزّل شيء. حاول مرة أخرى.",
                  "The database did not answer where the item changes downloaded so far stand, so nothing was "
                  "downloaded. Try again.");
}

std::string StockPositionUnreadText() {
  return LangText("تعذرت قراءة موضع آخر تعديلات الرصيد المرفوعة من قاعدة البيانات، فلم يُرفع شيء. حاول مرة أخرى.",
                  "The database did not answer where the stock changes sent so far stand, so nothing was sent. Try "
                  "again.");
}

std::string StockPositionNotKeptText() {
  return LangText("أخذ المستودع الرئيسي الرصيد المرفوع، لكن تعذر حفظ موضعه هنا. ارفع تعديلات الرصيد مرة أخرى: لا يأخذ "
                  "المستودع الرئيسي ما أخذه مرتين.",
                  "The main stock took the stock sent, but where it stands could not be kept here. Upload the stock "
                  "changes again: the main stock does not take what it took twice.");
}

// Applies the main stock's package of a download and records the outcome.
bool ApplyDownload(TBranchOperation& op, TLinkDownload what, const std::string& xml) {
  // Nothing new of the stores or the items: done. All item data always comes.
  if (xml.empty()) return op.finish(what != TLinkDownload::AllItemsData);
  // The full item package says where it stood, and its reader moves the item position
  // there: the next changes start after the last change it holds.
  std::string why, notice;
  const bool ok = ImportPackage(op, what, xml, why, notice);
  return Finished(op, op.finish(ok, why), notice);
}

std::string TransferText(TLinkDownload what) {
  switch (what) {
    case TLinkDownload::StoresData:
      return LangText("جار تنزيل بيانات المستودعات من المستودع الرئيسي.", "Downloading the stores data from the main stock.");
    case TLinkDownload::AllItemsData:
      return LangText("جار تنزيل بيانات الأصناف كاملة من المستودع الرئيسي.",
                      "Downloading all items data from the main stock.");
    case TLinkDownload::ItemsDataChanges: break;
  }
  return LangText("جار تنزيل تعديلات الأصناف من المستودع الرئيسي.", "Downloading the items data changes from the main stock.");
}

// A whole-package call of op with the main stock, through RunLinkTransfer: the link is
// opened in this event (an interactive call, given seconds); the call runs off the session's
// thread under the transfer box; then gets its answer in a later event, where a Cancel or a
// failure has already been recorded as failed (Done(false)) and never reaches then.
template <class R>
void Transfer(const std::shared_ptr<TBranchOperation>& op, const std::string& what, bool upload,
              std::function<R(TMethodAdminClient&)> call, std::function<bool(R)> then, TLinkDone Done) {
  // On a connection of its own: the session's link stays free for its interactive calls.
  std::shared_ptr<TLinkConnection> link = op->m().ConMain->Twin();
  auto proxy = std::make_shared<TMethodAdminClient>(link);
  RunLinkTransfer<R>(
      link, what, [proxy, call = std::move(call)] { return call(*proxy); },
      [op, upload, then = std::move(then), Done](std::optional<R> answer, const TLinkTransferEnd& end) {
        if (end.Cancelled) {
          const bool ok = op->finish(false, LinkCancelledText(upload));
          if (Done) Done(ok);
          return;
        }
        const bool ok = op->guarded([&] {
          if (!answer) throw std::runtime_error(end.Error);
          return then(std::move(*answer));
        });
        if (Done) Done(ok);
      },
      [op] { op->endLine(); });
}

// A download from the main stock, applied in the event its arrival brings, where Done runs.
void DownloadInBackground(TLinkDownload what, TLinkDone Done) {
  auto op = std::make_shared<TBranchOperation>(OperationOf(what), LinesOf(what));
  if (!op->linkReady(false)) {
    if (Done) Done(false);
    return;
  }
  int position = 0;
  if (what == TLinkDownload::ItemsDataChanges) {
    const std::optional<int> held = ItemsLogPosition(*op);
    if (!held) {
      const bool ok = op->finish(false, PositionUnreadText());
      if (Done) Done(ok);
      return;
    }
    position = *held;
  }
  struct Fetched {
    std::string bytes;
    int index = 0;
  };
  const std::string user = op->user();
  const short store = op->store();
  const int userId = op->userId();
  Transfer<Fetched>(
      op, TransferText(what), false,
      [what, user, store, userId, position](TMethodAdminClient& proxy) {
        Fetched f;
        f.bytes = FetchPackageFile(proxy, what, user, store, userId, position, f.index);
        return f;
      },
      [op, what](Fetched f) { return ApplyDownload(*op, what, PackageOfFile(*op, f.bytes)); },
      std::move(Done));
}

void DownloadCmd(TLinkDownload what, bool FromFile, TLinkDone Done) {
  if (!FromFile) {
    DownloadInBackground(what, std::move(Done));
    return;
  }
  PromptOpenFileName(kPackageFileExt, kPackageFileFilter, [what, Done = std::move(Done)](const std::string& file) {
    const bool ok = ImportDownloadFile(what, file);
    if (Done) Done(ok);
  });
}

enum class TUpload { AllItemsStock, ItemsStockChanges, LackingRequest };

struct TLackingRequest {
  short Store_ID = 0, Trans_type = 0;
  int Trans_Id = 0, Transdate = 0;
  short UserId = 0;
};

void SaveSettings(TBranchOperation& op) { SaveSetupData(op.userId(), 0); }

std::string UploadText(TUpload what) {
  switch (what) {
    case TUpload::AllItemsStock:
      return LangText("جار رفع رصيد المستودع كاملا إلى المستودع الرئيسي.", "Uploading the store's whole stock to the main stock.");
    case TUpload::ItemsStockChanges:
      return LangText("جار رفع تعديلات الرصيد إلى المستودع الرئيسي.", "Uploading the stock changes to the main stock.");
    case TUpload::LackingRequest: break;
  }
  return LangText("جار رفع طلب النواقص إلى المستودع الرئيسي.", "Uploading the lacking request to the main stock.");
}

// The main stock's answer to an uploaded package: done when its reader committed it, else
// the reason it gave (none from an older main stock).
struct TUploadAnswer {
  bool Done = false;
  TLinkMessage Why;
};

TUploadAnswer SendUpload(TMethodAdminClient& proxy, TUpload what, const std::string& user, short store, int userId,
                         const TLinkStream& package) {
  TUploadAnswer a;
  switch (what) {
    case TUpload::AllItemsStock: a.Done = proxy.UploadAllItemStock(user, store, nullptr, userId, package); break;
    case TUpload::ItemsStockChanges:
      a.Done = proxy.UploadItemStockChanges(user, store, nullptr, userId, package);
      break;
    case TUpload::LackingRequest:
      a.Done = proxy.Upload_ItemLacking_Request(user, store, nullptr, userId, package);
      break;
  }
  if (!a.Done) a.Why = proxy.LastMessage();
  return a;
}

// What the branch's user reads of a package the main stock refused: its reason when it gave
// one.
std::string UploadRefusedText(const TLinkMessage& why) {
  const std::string refused = LangText("رفض المستودع الرئيسي الحزمة.", "The main stock refused the package.");
  if (why.Empty()) return refused;
  const std::string reason = LangText(why.Arabic.empty() ? why.English : why.Arabic,
                                      why.English.empty() ? why.Arabic : why.English);
  return refused + " " + QuotedText(reason);
}

// An upload: the package is built in this event; to a file it is handed to the browser at
// once, to the main stock it is sent under the transfer box and its answer recorded in the
// event that brings it, where Done runs.
void Upload(TUpload what, bool ToFile, const TLackingRequest& req, TLinkDone Done) {
  static const TLines lines[] = {{"UploadAllItemsStockData start ", "UploadAllItemsStockData End "},
                                 {"UploadItemsStockChanges  ", "UploadItemsStockChanges  "},
                                 {"Upload_ItemLacking_Request start ", "Upload_ItemLacking_Request End"}};
  static const TLinkOperationId ids[] = {TLinkOperationId::AllItemsStock, TLinkOperationId::ItemsStockChanges,
                                         TLinkOperationId::LackingRequest};
  const int k = static_cast<int>(what);
  auto op = std::make_shared<TBranchOperation>(ids[k], lines[k]);
  if (!op->linkReady(ToFile)) {
    if (Done) Done(false);
    return;
  }
  const bool stock = what != TUpload::LackingRequest;
  std::optional<TLinkStream> package;
  // The store's stock changes go from where its own stood (StockSentPosition.h).
  int position = op->setup().Items_Stock_Log_P_ID;
  if (what == TUpload::ItemsStockChanges) {
    std::string error;
    if (!ReadStockSent(op->db(), op->store(), op->setup().Items_Stock_Log_P_ID, position, error)) {
      LogQuietly("Stock changes position: " + error);
      const bool ok = op->finish(false, StockPositionUnreadText());
      if (Done) Done(ok);
      return;
    }
  }
  const bool ok = op->guarded([&] {
    TExpVoucher exp;
    std::string xml;
    switch (what) {
      case TUpload::AllItemsStock: xml = exp.ItemsStock_Export_Rec_gen(op->ado(), op->store(), position); break;
      case TUpload::ItemsStockChanges:
        xml = exp.Item_Stock_Log_Changes_Export(op->ado(), op->store(), position);
        break;
      case TUpload::LackingRequest:
        xml = exp.ItemLacking_Export_Rec_Gen(op->ado(), req.Store_ID, req.Trans_type, req.Trans_Id, req.Transdate,
                                             req.UserId);
        break;
    }
    if (xml.empty()) {
      if (!exp.ErrorMsg.empty()) return op->finish(false, exp.ErrorMsg);
      if (what == TUpload::ItemsStockChanges) SaveSettings(*op);
      return op->finish(true);  // nothing to send
    }
    if (ToFile) {
      static const char* kinds[] = {"StoreStock", "StockChanges", "LackingRequest"};
      std::string error;
      const bool sent = SendPackageFile(
          *op, xml,
          PackageFileName(std::string(kinds[k]) + "_" +
                          std::to_string(what == TUpload::LackingRequest ? req.Trans_Id : op->store())),
          error);
      if (what == TUpload::ItemsStockChanges) SaveSettings(*op);
      return op->finish(sent, error);
    }
    TPackageTempFile file(op->m().NewTempFileName(".Temp", true));
    if (!exp.ConvertXmlStrToCompressedFile(file.Path(), xml)) throw std::runtime_error(exp.ErrorMsg);
    package = TLinkStream{file.Read()};
    return true;
  });
  if (!package) {
    if (Done) Done(ok);
    return;
  }
  const std::string user = op->user();
  const short store = op->store();
  const int userId = op->userId();
  Transfer<TUploadAnswer>(
      op, UploadText(what), true,
      [what, user, store, userId, package = std::move(*package)](TMethodAdminClient& proxy) {
        return SendUpload(proxy, what, user, store, userId, package);
      },
      [op, what, stock, position](TUploadAnswer answer) {
        const bool done = answer.Done;
        // The stock-change position moves only once the main stock holds what it covers.
        if (done && stock) {
          std::string error;
          if (!KeepStockSent(op->ado(), op->store(), position, op->setup().Items_Stock_Log_P_ID, error)) {
            LogQuietly("Stock changes position: " + error);
            return op->finish(false, StockPositionNotKeptText());
          }
          op->setup().Items_Stock_Log_P_ID = position;
        }
        if (done && what == TUpload::AllItemsStock) op->setup().Items_Log_Stock_Time = TodayIntDate();
        if (stock) SaveSettings(*op);
        return op->finish(done, done ? std::string() : UploadRefusedText(answer.Why));
      },
      std::move(Done));
}

// The main stock's package of a download handed to the browser ("Process done" when it
// went), fetched under the transfer box; Done runs in the event that brings it.
void DownloadToFile(TLinkDownload what, TLinkDone Done) {
  auto op = std::make_shared<TBranchOperation>(OperationOf(what), LinesOf(what));
  if (!op->linkReady(false)) {
    if (Done) Done(false);
    return;
  }
  const std::string user = op->user();
  const short store = op->store();
  const int userId = op->userId();
  Transfer<std::string>(
      op, TransferText(what), false,
      [what, user, store, userId](TMethodAdminClient& proxy) {
        int index = 0;
        return FetchPackageFile(proxy, what, user, store, userId, 0, index);
      },
      [op, what](std::string bytes) {
        const bool sent = !bytes.empty();
        const std::string xml = PackageOfFile(*op, bytes);
        if (xml.empty()) return op->finish(sent || what != TLinkDownload::AllItemsData);
        std::string error;
        if (!SendPackageFile(*op, xml, PackageFileName(what), error)) return op->finish(false, error);
        op->endLine();
        ui::ShowMessage(ui::MsgKind::Info, LangText("تمت العملية بنجاح", "Process done"));
        return true;
      },
      std::move(Done));
}

}  // namespace

bool ImportDownloadFile(TLinkDownload what, const std::string& ZipFileName) {
  TBranchOperation op(OperationOf(what), LinesOf(what));
  return op.guarded([&] {
    TImportVoucher imp;
    const std::string xml = imp.CompressedFileToConvertXmlStr(ZipFileName);
    if (xml.empty()) return op.finish(false, imp.ErrorMsg);
    std::string why, notice;
    const bool ok = ImportPackage(op, what, xml, why, notice);
    return Finished(op, op.finish(ok, why), notice);
  });
}

void DownloadStoresDataCmd(bool FromFile, TLinkDone Done) { DownloadCmd(TLinkDownload::StoresData, FromFile, std::move(Done)); }
void DownloadAllItemsData(bool FromFile, TLinkDone Done) { DownloadCmd(TLinkDownload::AllItemsData, FromFile, std::move(Done)); }
void DownloadItemsDataChanges(bool FromFile, TLinkDone Done) {
  DownloadCmd(TLinkDownload::ItemsDataChanges, FromFile, std::move(Done));
}

void UploadAllItemsStockData(bool ToFile, TLinkDone Done) { Upload(TUpload::AllItemsStock, ToFile, {}, std::move(Done)); }
void UploadItemsStockChanges(bool ToFile, TLinkDone Done) {
  Upload(TUpload::ItemsStockChanges, ToFile, {}, std::move(Done));
}
void UploadItemLackingRequest(short Store_ID, short Trans_type, int Trans_Id, int Transdate, short UserId, bool ToFile,
                              TLinkDone Done) {
  Upload(TUpload::LackingRequest, ToFile, {Store_ID, Trans_type, Trans_Id, Transdate, UserId}, std::move(Done));
}

void DownloadStoresDataFile(TLinkDone Done) { DownloadToFile(TLinkDownload::StoresData, std::move(Done)); }
void ExportAllItemsDataFile(TLinkDone Done) { DownloadToFile(TLinkDownload::AllItemsData, std::move(Done)); }

void InstallLinkOperations() {
  TMainFormServices services = MainFormServices();
  // After a login, a download of all items data cut short is said.
  services.AfterLogin = [before = services.AfterLogin] {
    if (before) before();
    TUniMainModule* m = UniMainModule();
    if (m && m->Conn && m->Conn->Db() && !CutTasks(*m->Conn->Db(), kItemsDownloadTask).empty())
      ui::ShowMessage(ui::MsgKind::Info, DownloadCutText());
  };
  services.MainStockCommand = [](TMainStockCommand c, bool local, std::function<void(bool)> done) {
    switch (c) {
      case TMainStockCommand::DownloadAllItemsData: return DownloadAllItemsData(local, std::move(done));
      case TMainStockCommand::DownloadItemsDataChanges: return DownloadItemsDataChanges(local, std::move(done));
      case TMainStockCommand::DownloadStoresDataCmd: return DownloadStoresDataCmd(local, std::move(done));
      case TMainStockCommand::UploadAllItemsStockData: return UploadAllItemsStockData(local, std::move(done));
      case TMainStockCommand::UploadItemsStockChanges: return UploadItemsStockChanges(local, std::move(done));
      // These show "Process done" themselves when the file went.
      case TMainStockCommand::DownloadAllItemsDataToFile:
        return ExportAllItemsDataFile([done](bool ok) {
          if (!ok) done(false);
        });
      case TMainStockCommand::DownloadStoresDataToFile:
        return DownloadStoresDataFile([done](bool ok) {
          if (!ok) done(false);
        });
    }
  };
  SetMainFormServices(std::move(services));
}
