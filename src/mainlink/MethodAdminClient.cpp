/*
 * Forwards each proxy method to the main stock through linkproxy::Call, giving it the method's own
 * command field, the server method's text and the arguments in order. That order is the wire
 * contract: the server reads parameters by ordinal from 0, so moving an argument here changes what
 * the server sees, often without a compile error. Out and Var mark the references that the answer
 * writes back. GetStoresList also decodes its result, turning JSON rows into store records.
 */
#include "mainlink/MethodAdminClient.h"

#include <nlohmann/json.hpp>

#include "foundation/routines/Messages.h"
#include "mainlink/LinkError.h"
#include "mainlink/ProxyCall.h"

using linkproxy::Call;
using linkproxy::Out;
using linkproxy::Var;

// The connection is moved on to the base class, and the command fields start out null.
TMethodAdminClient::TMethodAdminClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner)
    : TDSAdminClient(std::move(ADBXConnection), AInstanceOwner) {}

// The command fields are destroyed before the base class part that was given the connection, so
// they go while that part still exists.
TMethodAdminClient::~TMethodAdminClient() = default;

void TMethodAdminClient::DSServerModuleDestroy(const TLinkObject* Sender) {
  Call<void>(*this, FDSServerModuleDestroyCommand, "TMethodAdmin.DSServerModuleDestroy", Sender);
}

void TMethodAdminClient::DSServerModuleCreate(const TLinkObject* Sender) {
  Call<void>(*this, FDSServerModuleCreateCommand, "TMethodAdmin.DSServerModuleCreate", Sender);
}

int TMethodAdminClient::Get_Next_ID(const std::string& TableName, const std::string& FieldName, const std::string& Criteria) {
  // The three texts travel as ordinals 0, 1 and 2. They share one type, so a swapped table and
  // field name still compiles.
  return Call<int>(*this, FGet_Next_IDCommand, "TMethodAdmin.Get_Next_ID", TableName, FieldName, Criteria);
}

std::string TMethodAdminClient::DLookup(const std::string& TableName, const std::string& FieldName, const std::string& Criteria) {
  return Call<std::string>(*this, FDLookupCommand, "TMethodAdmin.DLookup", TableName, FieldName, Criteria);
}

std::string TMethodAdminClient::DMax(const std::string& TableName, const std::string& FieldName, const std::string& Criteria) {
  return Call<std::string>(*this, FDMaxCommand, "TMethodAdmin.DMax", TableName, FieldName, Criteria);
}

int TMethodAdminClient::DCount(const std::string& TableName, const std::string& Criteria) {
  // There is no field name here, so Criteria is ordinal 1, where DLookup, DMax and DSum have it at
  // 2.
  return Call<int>(*this, FDCountCommand, "TMethodAdmin.DCount", TableName, Criteria);
}

Currency TMethodAdminClient::DSum(const std::string& TableName, const std::string& FieldName, const std::string& Criteria) {
  return Call<Currency>(*this, FDSumCommand, "TMethodAdmin.DSum", TableName, FieldName, Criteria);
}

bool TMethodAdminClient::Exec(const std::string& Ps) {
  return Call<bool>(*this, FExecCommand, "TMethodAdmin.Exec", Ps);
}

bool TMethodAdminClient::DeleteRecord(const std::string& TableName, const std::string& Criteria) {
  return Call<bool>(*this, FDeleteRecordCommand, "TMethodAdmin.DeleteRecord", TableName, Criteria);
}

bool TMethodAdminClient::PostTrans(const std::string& TableName, const std::string& Cri) {
  return Call<bool>(*this, FPostTransCommand, "TMethodAdmin.PostTrans", TableName, Cri);
}

bool TMethodAdminClient::CheckTopRecord(const std::string& TableName, const std::string& FieldName, const std::string& StrCri) {
  return Call<bool>(*this, FCheckTopRecordCommand, "TMethodAdmin.CheckTopRecord", TableName, FieldName, StrCri);
}

std::string TMethodAdminClient::ErrorMessage() {
  return Call<std::string>(*this, FErrorMessageCommand, "TMethodAdmin.ErrorMessage");
}

int TMethodAdminClient::ErrorMessageCode() {
  return Call<int>(*this, FErrorMessageCodeCommand, "TMethodAdmin.ErrorMessageCode");
}

std::string TMethodAdminClient::SetBidimode(bool IsRight) {
  return Call<std::string>(*this, FSetBidimodeCommand, "TMethodAdmin.SetBidimode", IsRight);
}

bool TMethodAdminClient::FreeFileList(int Index) {
  return Call<bool>(*this, FFreeFileListCommand, "TMethodAdmin.FreeFileList", Index);
}

std::string TMethodAdminClient::GetVersion() {
  // The main stock checks the caller before it looks up the method, so an answer to this call
  // proves the login as well as the link.
  return Call<std::string>(*this, FGetVersionCommand, "TMethodAdmin.GetVersion");
}

bool TMethodAdminClient::SetProviderParams(const std::string& pProviderName, const std::string& pParams) {
  return Call<bool>(*this, FSetProviderParamsCommand, "TMethodAdmin.SetProviderParams", pProviderName, pParams);
}

bool TMethodAdminClient::SetProviderSQL(const std::string& pProviderName, const std::string& pSQL, const std::string& pParams) {
  return Call<bool>(*this, FSetProviderSQLCommand, "TMethodAdmin.SetProviderSQL", pProviderName, pSQL, pParams);
}

bool TMethodAdminClient::SetProviderSQLEncr(const std::string& pProviderName, const std::string& pSQL, const std::string& Cri) {
  // pSQL is passed on as received. This wrapper does no encoding, so the caller must supply the
  // text in the form the server method expects.
  return Call<bool>(*this, FSetProviderSQLEncrCommand, "TMethodAdmin.SetProviderSQLEncr", pProviderName, pSQL, Cri);
}

bool TMethodAdminClient::SetAccountProviderSQLEncr(const std::string& pProviderName, const std::string& pSQL, const std::string& Cri) {
  return Call<bool>(*this, FSetAccountProviderSQLEncrCommand, "TMethodAdmin.SetAccountProviderSQLEncr", pProviderName, pSQL, Cri);
}

bool TMethodAdminClient::RefreshProvider(const std::string& pProviderName) {
  return Call<bool>(*this, FRefreshProviderCommand, "TMethodAdmin.RefreshProvider", pProviderName);
}

bool TMethodAdminClient::CloseProvider(const std::string& pProviderName) {
  return Call<bool>(*this, FCloseProviderCommand, "TMethodAdmin.CloseProvider", pProviderName);
}

TLinkStream TMethodAdminClient::DocCopyOutForPreview(int pUser_ID, const std::string& pTableName, const std::string& pFieldName, const std::string& FCRI, const std::string& CheckPath, int& FIndex) {
  // FIndex is the sixth argument, so its value returns under ordinal 5, apart from the stream that
  // is the result.
  return Call<TLinkStream>(*this, FDocCopyOutForPreviewCommand, "TMethodAdmin.DocCopyOutForPreview", pUser_ID, pTableName, pFieldName, FCRI, CheckPath, Out(FIndex));
}

TLinkStream TMethodAdminClient::DocCopyOutForPreview_2(int pUser_ID, const std::string& CheckPath, int& FIndex) {
  return Call<TLinkStream>(*this, FDocCopyOutForPreview_2Command, "TMethodAdmin.DocCopyOutForPreview_2", pUser_ID, CheckPath, Out(FIndex));
}

std::string TMethodAdminClient::DocCheckIn(int pUser_ID, const std::string& pTableName, const std::string& pFieldName, const std::string& FCRI, const TLinkStream& pFileData, TDBXCallback* pCallBack, const std::string& ProvName) {
  // The file is ordinal 4 and the callback 5, the reverse of the upload methods, where the
  // callback comes before the file.
  return Call<std::string>(*this, FDocCheckInCommand, "TMethodAdmin.DocCheckIn", pUser_ID, pTableName, pFieldName, FCRI, pFileData, pCallBack, ProvName);
}

bool TMethodAdminClient::DocDelete(int pUser_ID, const std::string& pTableName, const std::string& pFieldName, const std::string& FCRI, const TLinkStream& pFileData, TDBXCallback* pCallBack, const std::string& ProvName) {
  // Takes the same seven arguments in the same order as DocCheckIn, file data included, but
  // answers with a bool instead of a text.
  return Call<bool>(*this, FDocDeleteCommand, "TMethodAdmin.DocDelete", pUser_ID, pTableName, pFieldName, FCRI, pFileData, pCallBack, ProvName);
}

std::string TMethodAdminClient::DocCheckIn_2(int pUser_ID, const std::string& pTableName, const TLinkStream& pFileData, TDBXCallback* pCallBack) {
  return Call<std::string>(*this, FDocCheckIn_2Command, "TMethodAdmin.DocCheckIn_2", pUser_ID, pTableName, pFileData, pCallBack);
}

TDateTime TMethodAdminClient::GetCurrentSQLServerDateTime() {
  return Call<TDateTime>(*this, FGetCurrentSQLServerDateTimeCommand, "TMethodAdmin.GetCurrentSQLServerDateTime");
}

void TMethodAdminClient::GetServerDateAndTime(int& ADate, int& ATime) {
  // Both values come back as out parameters, under ordinals 0 and 1, and there is no result to
  // return.
  Call<void>(*this, FGetServerDateAndTimeCommand, "TMethodAdmin.GetServerDateAndTime", Out(ADate), Out(ATime));
}

bool TMethodAdminClient::Upload_ItemLacking_Request(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData) {
  // UserName is ordinal 0, StoreId 1, the callback 2, pUser_ID 3 and the file 4. The callback has
  // to keep its place although it travels as null, because the main stock takes the file from
  // ordinal 4. Both StoreId and the store named inside the package must be allowed to the
  // logged-in user, or the call is refused with 403.
  return Call<bool>(*this, FUpload_ItemLacking_RequestCommand, "TMethodAdmin.Upload_ItemLacking_Request", UserName, StoreId, pCallBack, pUser_ID, pFileData);
}

bool TMethodAdminClient::Upload_ExpiryVouchers(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData) {
  return Call<bool>(*this, FUpload_ExpiryVouchersCommand, "TMethodAdmin.Upload_ExpiryVouchers", UserName, StoreId, pCallBack, pUser_ID, pFileData);
}

bool TMethodAdminClient::Upload_TransferVouchers(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData) {
  return Call<bool>(*this, FUpload_TransferVouchersCommand, "TMethodAdmin.Upload_TransferVouchers", UserName, StoreId, pCallBack, pUser_ID, pFileData);
}

bool TMethodAdminClient::UploadAllItemStock(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData) {
  // False means that the main stock's reader did not commit the package; the reason travels in the
  // reply's message. A package naming another store than StoreId is refused with 403 and a late or
  // resent one with 409, so those arrive as an ELinkError and not as false.
  return Call<bool>(*this, FUploadAllItemStockCommand, "TMethodAdmin.UploadAllItemStock", UserName, StoreId, pCallBack, pUser_ID, pFileData);
}

bool TMethodAdminClient::UploadItemStockChanges(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData) {
  // The store rule of UploadAllItemStock holds here too: a package for store 7 sent with StoreId 5
  // is refused before its changes are read in.
  return Call<bool>(*this, FUploadItemStockChangesCommand, "TMethodAdmin.UploadItemStockChanges", UserName, StoreId, pCallBack, pUser_ID, pFileData);
}

TLinkStream TMethodAdminClient::Download_Kernal_Update() {
  return Call<TLinkStream>(*this, FDownload_Kernal_UpdateCommand, "TMethodAdmin.Download_Kernal_Update");
}

TLinkStream TMethodAdminClient::DownloadStoresData(const std::string& UserName, std::int16_t StoreId, int pUser_ID, int& FIndex) {
  // The main stock sets FIndex, ordinal 3, to 0 for this package, so it carries no position to
  // continue from.
  return Call<TLinkStream>(*this, FDownloadStoresDataCommand, "TMethodAdmin.DownloadStoresData", UserName, StoreId, pUser_ID, Out(FIndex));
}

TLinkStream TMethodAdminClient::Download_TransferedItems(std::int16_t ToStore_Id, std::int16_t FromStor_ID, const std::string& UserName, int pUser_ID, int& FIndex) {
  // ToStore_Id goes before FromStor_ID. Both are 16-bit integers, so the compiler does not notice
  // when a caller swaps them.
  return Call<TLinkStream>(*this, FDownload_TransferedItemsCommand, "TMethodAdmin.Download_TransferedItems", ToStore_Id, FromStor_ID, UserName, pUser_ID, Out(FIndex));
}

TLinkStream TMethodAdminClient::Download_Items_Data(const std::string& UserName, std::int16_t StoreId, int pUser_ID, int& FIndex) {
  // FIndex is the P_ID to pass to the first Download_Items_data_Update that follows. The main
  // stock builds the package again when the items changed meanwhile, up to three times, and then
  // fails the call, so on a busy server this can take several times as long as one build.
  return Call<TLinkStream>(*this, FDownload_Items_DataCommand, "TMethodAdmin.Download_Items_Data", UserName, StoreId, pUser_ID, Out(FIndex));
}

TLinkStream TMethodAdminClient::Download_Items_data_Update(int P_ID, const std::string& UserName, std::int16_t StoreId, int pUser_ID, int& FIndex) {
  // P_ID in front shifts the other arguments, so StoreId is ordinal 2 and FIndex 4. For example,
  // after a full package with FIndex 120, a call with P_ID 120 asks for the changes after 120; if
  // they run to 135, FIndex returns 135 and is the next P_ID.
  return Call<TLinkStream>(*this, FDownload_Items_data_UpdateCommand, "TMethodAdmin.Download_Items_data_Update", P_ID, UserName, StoreId, pUser_ID, Out(FIndex));
}

bool TMethodAdminClient::ItemTransfer_Import_Rec(const std::string& XmlStr, std::string& IdList, const std::string& Trans_type) {
  // Var, unlike Out, also sends the current content of IdList. The caller must set it beforehand
  // and expect it to be replaced by the value that returns under ordinal 1.
  return Call<bool>(*this, FItemTransfer_Import_RecCommand, "TMethodAdmin.ItemTransfer_Import_Rec", XmlStr, Var(IdList), Trans_type);
}

bool TMethodAdminClient::Stores_Data_Update(const std::string& XmlStr) {
  return Call<bool>(*this, FStores_Data_UpdateCommand, "TMethodAdmin.Stores_Data_Update", XmlStr);
}

bool TMethodAdminClient::Item_Log_Changes_Import(const std::string& XmlStr) {
  return Call<bool>(*this, FItem_Log_Changes_ImportCommand, "TMethodAdmin.Item_Log_Changes_Import", XmlStr);
}

bool TMethodAdminClient::Items_Data_Import_All(const std::string& XmlStr) {
  return Call<bool>(*this, FItems_Data_Import_AllCommand, "TMethodAdmin.Items_Data_Import_All", XmlStr);
}

std::vector<TMainStockStore> TMethodAdminClient::GetStoresList() {
  // The rows arrive as JSON text inside a link object, so they are decoded here and not by Call.
  const TLinkObject rows = Call<TLinkObject>(*this, FGetStoresListCommand, "TMethodAdmin.GetStoresList");
  // Parsing does not throw here. Unreadable text becomes a discarded value, which is no array
  // either, so both cases end in the one ELinkError below. An empty array is valid and gives an
  // empty list.
  const nlohmann::json list = nlohmann::json::parse(rows.Json, nullptr, false);
  if (!list.is_array())
    throw ELinkError(ELinkError::Kind::Transport,
                     LangText("تعذرت قراءة قائمة المستودعات.", "The list of stores could not be read."));
  std::vector<TMainStockStore> stores;
  for (const auto& row : list) {
    // A row without an integer number is skipped instead of failing the whole list: 3 is kept,
    // while "3" and 3.0 are not. The contains test has to come before the indexing, because
    // reading an absent key of a const object is undefined.
    if (!row.is_object() || !row.contains("Store_id") || !row["Store_id"].is_number_integer()) continue;
    TMainStockStore s;
    s.Store_id = row["Store_id"].get<int>();
    // An absent name becomes an empty text and an absent flag false, so a row with nothing but a
    // number still yields a store.
    s.Store_name = row.value("Store_name", std::string());
    s.Store_nameE = row.value("Store_nameE", std::string());
    s.Is_Main_store = row.value("Is_Main_store", false);
    s.Is_Expiry_store = row.value("Is_Expiry_store", false);
    // Rows keep the server's order, and repeated store numbers are not merged.
    stores.push_back(std::move(s));
  }
  return stores;
}
