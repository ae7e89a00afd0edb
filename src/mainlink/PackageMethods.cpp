// The package methods a main stock serves to its branches: the stores, all item data and
// the item changes go out as package files; a branch store's whole stock, its stock changes
// and its lacking requests come in as package files. Each acts only for a store among the
// calling user's allowed stores, and each outcome that the branch cannot see for itself
// (a refusal, a failure, nothing to send) is recorded in Operation_Log.
#include <pugixml.hpp>

#include <optional>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/LanguageScope.h"
#include "mainlink/LinkOperationLog.h"
#include "mainlink/MainStockService.h"
#include "mainlink/PackageTempFile.h"
#include "mainlink/ServedCall.h"
#include "mainlink/exchange/ChangeLogOrder.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/PackageTexts.h"
#include "platform/db/Connection.h"

namespace {

// How often a full items package is built again when the items changed while it was built.
constexpr int kItemsPackageAttempts = 3;

// One served package operation: its operation log lines and its Operation_Log rows.
class TServedPackage {
 public:
  // The rows name the user the call was authenticated as; the user name the call carries
  // among its parameters is the caller's own word and is not recorded.
  TServedPackage(TServedCall& call, std::string folder, TLinkOperationId op, std::string endLine, int store,
                 const std::string& beginLine)
      : call_(call), folder_(std::move(folder)), op_(op), end_(std::move(endLine)), store_(store),
        user_(call.User().User_name) {
    LinkLogLine(folder_, beginLine);
  }

  TServedCall& call() { return call_; }
  const std::string& folder() const { return folder_; }
  int store() const { return store_; }

  Tx11AdoConnection& ado() {
    if (!call_.Ado()) fail("The main stock's connection is not open.", "اتصال المستودع الرئيسي غير مفتوح.");
    return *call_.Ado();
  }

  // The row, in the call's unit of work (committed with it).
  void log(bool done) {
    std::string error;
    if (!InsertOperationLogRow(call_.Db(), store_, user_, op_, done, error)) LinkLogLine(folder_, error);
  }
  void end() { LinkLogLine(folder_, end_); }

  // Refuses the call: whatever it did is undone, a failed row is kept, the branch hears why.
  [[noreturn]] void refuse(EServedRefusal r) {
    db::Connection& c = call_.Db();
    if (c.inUnitOfWork()) c.rollback();
    log(false);
    if (c.inUnitOfWork()) c.commit();
    LinkLogLine(folder_, "Server Error:" + r.English);
    end();
    throw r;
  }
  [[noreturn]] void fail(const std::string& english, const std::string& arabic) {
    refuse({500, arabic, english});
  }

  // Only a store among the calling user's allowed stores.
  void requireAllowed(long long store) {
    const auto r = call_.Db().query("Select Count(*) From Stores_user Where User_id = ? And Store_id = ?",
                                    {call_.User().User_id, store});
    if (!r.ok) fail(r.error, "تعذرت قراءة المستودعات المسموح بها.");
    if (r.scalar().AsInteger() == 0)
      refuse({403, "المستودع " + std::to_string(store) + " ليس من المستودعات المسموح بها للمستخدم " + call_.User().User_name + ".",
              "Store " + std::to_string(store) + " is not among the allowed stores of user " + call_.User().User_name +
                  "."});
  }

  // The package as the bytes of a package file.
  std::string zip(const std::string& xml) {
    TPackageTempFile file(folder_.empty() ? std::string() : folder_ + "Temp/", ".zip");
    TExpVoucher exp;
    if (!exp.ConvertXmlStrToCompressedFile(file.Path(), xml)) {
      LinkLogLine(folder_, exp.ErrorDetail);
      fail(exp.ErrorMsg, exp.ErrorMsg);
    }
    return file.Read();
  }

  // The package text of the call's file; a file that holds no package refuses the call.
  std::string unzip(const std::string& bytes) {
    if (bytes.empty()) return {};
    TPackageTempFile file(folder_.empty() ? std::string() : folder_ + "Temp/", ".zip");
    file.Write(bytes);
    TImportVoucher imp;
    std::string xml = imp.CompressedFileToConvertXmlStr(file.Path());
    // The branch hears what is wrong with its file; this server's folders stay in its log.
    if (!imp.ErrorMsg.empty()) {
      LinkLogLine(folder_, imp.ErrorDetail);
      refuse({400, imp.FileError.arabic, imp.FileError.english});
    }
    return xml;
  }

 private:
  TServedCall& call_;
  std::string folder_;
  TLinkOperationId op_;
  std::string end_;
  int store_;
  std::string user_;
};

// The store a branch's package names (none for a package without rows).
std::optional<long long> PackageStore(const std::string& xml, TLinkOperationId op) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;  // the reader refuses it
  const pugi::xml_node root = doc.document_element();
  pugi::xml_attribute a;
  if (op == TLinkOperationId::ItemsStockChanges) {
    a = root.attribute("Store_Id");
  } else {
    const pugi::xml_node first = root.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    if (!first) return std::nullopt;
    a = first.attribute(op == TLinkOperationId::LackingRequest ? "StoreId" : "Store_Id");
  }
  return a ? std::optional<long long>(a.as_llong()) : std::nullopt;
}

// Sends the package back as the call's result ("" sends nothing and records a done row).
void SendPackage(TServedPackage& op, const std::string& xml, const std::string& error) {
  if (xml.empty()) {
    if (!error.empty()) op.fail(error, error);
    op.log(true);
    op.end();
    return;
  }
  op.call().SetResult(TServedCall::StreamValue(op.zip(xml)));
  op.end();
}

void Serve(TMainStockService& service, const std::string& folder) {
  // TMethodAdmin.DownloadStoresData(UserName, StoreId, pUser_ID, out FIndex): the stores.
  service.Serve("TMethodAdmin.DownloadStoresData", [folder](TServedCall& call) {
    TServedPackage op(call, folder, TLinkOperationId::StoresData, "DownloadStoresData End", call.SmallInt(1),
                      "DownloadStoresData Start ");
    op.requireAllowed(op.store());
    TExpVoucher exp;
    const std::string xml = exp.Stores_Export_Rec_gen(op.ado());
    call.SetParam(3, 0);
    SendPackage(op, xml, exp.ErrorMsg);
  });

  // TMethodAdmin.Download_Items_Data(UserName, StoreId, pUser_ID, out FIndex): all item data;
  // FIndex is the last item change the package holds, so the next changes start after it.
  service.Serve("TMethodAdmin.Download_Items_Data", [folder](TServedCall& call) {
    TServedPackage op(call, folder, TLinkOperationId::AllItemsData, "Download_Items_Data End ", call.SmallInt(1),
                      "Download_Items_Data Start ");
    op.requireAllowed(op.store());
    // The last change committed, once every committed change has its number.
    auto lastChange = [&] {
      long long last = 0;
      std::string error;
      if (!exchange::NumberChangesNow(call.Db(), exchange::kItemsLog, last, error)) op.fail(error, error);
      return static_cast<int>(last);
    };
    TExpVoucher exp;
    std::string xml;
    int last = 0;
    for (int attempt = 1;; ++attempt) {
      // A change made while the package is built is in it or after its position, never
      // both and never neither: the position is read before and after the package.
      int time = 0, date = 0;
      xml = exp.Items_Export_Rec_gen(op.ado(), time, date);
      last = static_cast<int>(exp.ItemsPosition);
      if (lastChange() == last) break;
      if (attempt == kItemsPackageAttempts)
        op.fail("The items kept changing while their package was built.", "تغيرت الأصناف أثناء تجهيز الحزمة.");
    }
    call.SetParam(3, last);
    SendPackage(op, xml, exp.ErrorMsg);
  });

  // TMethodAdmin.Download_Items_data_Update(P_ID, UserName, StoreId, pUser_ID, out FIndex):
  // the item changes after P_ID; FIndex the last one sent.
  service.Serve("TMethodAdmin.Download_Items_data_Update", [folder](TServedCall& call) {
    TServedPackage op(call, folder, TLinkOperationId::ItemsDataChanges, "Download_Items_data_Update Start ",
                      call.SmallInt(2), "Download_Items_data_Update Start ");
    op.requireAllowed(op.store());
    int position = call.Integer(0);
    TExpVoucher exp;
    const std::string xml = exp.Item_Log_Changes_Export(op.ado(), position);
    call.SetParam(4, position);
    SendPackage(op, xml, exp.ErrorMsg);
  });

  // The uploads (UserName, StoreId, callback, pUser_ID, the package file): True when the
  // reader committed the package. A reader that records who took the package in records the
  // calling user of this main stock.
  struct Upload {
    const char* method;
    TLinkOperationId op;
    const char* begin;
    const char* end;
    bool (*read)(TImportVoucher&, Tx11AdoConnection&, const std::string&, int user);
  };
  static const Upload uploads[] = {
      {"TMethodAdmin.UploadAllItemStock", TLinkOperationId::AllItemsStock, "UploadAllItemStock Start",
       "UploadAllItemStock End ",
       [](TImportVoucher& imp, Tx11AdoConnection& c, const std::string& xml, int) {
         return imp.ItemsStock_Import_Rec_gen(c, xml);
       }},
      {"TMethodAdmin.UploadItemStockChanges", TLinkOperationId::ItemsStockChanges, "UploadItemStockChanges End ",
       "UploadItemStockChanges End ",
       [](TImportVoucher& imp, Tx11AdoConnection& c, const std::string& xml, int) {
         return imp.Items_Stock_Log_Changes_Import(c, xml);
       }},
      {"TMethodAdmin.Upload_ItemLacking_Request", TLinkOperationId::LackingRequest,
       "Upload_ItemLacking_Request Begin ", "Upload_ItemLacking_Request End ",
       [](TImportVoucher& imp, Tx11AdoConnection& c, const std::string& xml, int user) {
         return imp.ItemLacking_Import_Rec(c, xml, static_cast<short>(user));
       }},
  };
  for (const Upload& u : uploads) {
    service.Serve(u.method, [folder, &u](TServedCall& call) {
      TServedPackage op(call, folder, u.op, u.end, call.SmallInt(1), u.begin);
      op.requireAllowed(op.store());
      const std::string xml = op.unzip(call.Stream(4));
      // A stock package is the stock of the store the call names; a lacking request comes
      // from one of the user's stores.
      if (const auto named = PackageStore(xml, u.op)) {
        if (u.op == TLinkOperationId::LackingRequest) {
          op.requireAllowed(*named);
        } else if (*named != op.store()) {
          op.refuse({403, "الحزمة تخص المستودع " + std::to_string(*named) + " وليس المستودع " + std::to_string(op.store()) + ".",
                     "The package holds store " + std::to_string(*named) + ", not store " +
                         std::to_string(op.store()) + "."});
        }
      }
      TImportVoucher imp;
      bool done = false;
      {
        TLanguageScope english(false);
        done = u.read(imp, op.ado(), xml, call.User().User_id);
      }
      if (imp.Stale) {
        // A late or resent whole-stock package: the branch hears why in both languages.
        const auto text = exchange::text::StaleStockPair(imp.Stale->store, imp.Stale->made, imp.Stale->held);
        LinkLogLine(op.folder(), u.method + std::string(": ") + text.english);
        op.refuse({409, text.arabic, text.english});
      }
      if (!done) {
        if (call.Db().inUnitOfWork()) call.Db().rollback();
        LinkLogLine(op.folder(), u.method + std::string(": ") + imp.ErrorMsg);
        // The branch's user reads why in their language: the reader's refusal is said again
        // in Arabic, on the database as it was, and undone. A package checked good that the
        // database did not take is not read again (its reader wrote slices of it): its reader
        // said it in both languages. The reading again holds no write lock while it reads the
        // package (the head office's tills save meanwhile); only a reader that writes before
        // it refuses reads it once more in a unit that writes.
        std::string arabic;
        if (imp.TakeError) {
          arabic = imp.TakeError->arabic;
        } else {
          db::Connection& db = call.Db();
          for (const bool readsOnly : {true, false}) {
            const std::uint64_t refused = db.writesRefusedInReadUnits();
            if (!(readsOnly ? db.beginReadUnit() : db.beginUnit())) break;
            TImportVoucher again;
            {
              TLanguageScope inArabic(true);
              u.read(again, op.ado(), xml, call.User().User_id);
            }
            if (db.inUnitOfWork()) db.rollback();
            if (readsOnly && db.writesRefusedInReadUnits() != refused) continue;
            arabic = again.ErrorMsg;
            break;
          }
        }
        call.Reply()["message"] = {{"ar", arabic.empty() ? imp.ErrorMsg : arabic}, {"en", imp.ErrorMsg}};
      }
      op.log(done);
      call.SetResult(done);
      op.end();
    });
  }
}

}  // namespace

void ServePackageMethods(TMainStockService& service, const std::string& filesFolder) { Serve(service, filesFolder); }
