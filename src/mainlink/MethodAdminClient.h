/*
 * Gives the branch typed calls in place of hand-built requests, with a separate command field
 * behind each remote method. The main flow is the exchange of packages: a full items download
 * returns a position, that position drives the later downloads of changes, and stock and requests
 * travel the other way as uploads. The methods are not const because each hands its command field
 * to the call. An upload can fail in two ways, with an ELinkError or with a false result, and
 * callers have to handle both.
 */
#pragma once
// The branch's client proxy of the main stock's server class TMethodAdmin: one method per server
// method, same name and parameters ("TMethodAdmin.<Method>" with ordinal parameters); var and out
// parameters come back changed. Failures arrive as ELinkError.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/admin/MainStockStore.h"

#include "mainlink/DSAdminClient.h"
#include "mainlink/LinkValue.h"

// A forward declaration is enough here because the fields hold this type through unique_ptr.
class TLinkCommand;
class TLinkConnection;

class TMethodAdminClient : public TDSAdminClient {
 public:
  // AInstanceOwner goes to the base class unchanged. The connection is taken by value, so a caller
  // that no longer needs its reference can move it in.
  explicit TMethodAdminClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner = true);
  // Must stay defined in the .cpp file: an inline destructor would have to delete the command
  // fields where TLinkCommand is still incomplete.
  ~TMethodAdminClient() override;

  void DSServerModuleDestroy(const TLinkObject* Sender);
  void DSServerModuleCreate(const TLinkObject* Sender);
  // Table name, field name and criteria are passed on unchanged here and in the lookups below, so
  // they must already be in the form the server expects.
  int Get_Next_ID(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  // DLookup and DMax answer with text whatever the field holds, so a caller that wants a number
  // has to convert it and allow for text that is none.
  std::string DLookup(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  std::string DMax(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  int DCount(const std::string& TableName, const std::string& Criteria);
  Currency DSum(const std::string& TableName, const std::string& FieldName, const std::string& Criteria);
  bool Exec(const std::string& Ps);
  bool DeleteRecord(const std::string& TableName, const std::string& Criteria);
  bool PostTrans(const std::string& TableName, const std::string& Cri);
  bool CheckTopRecord(const std::string& TableName, const std::string& FieldName, const std::string& StrCri);
  // ErrorMessage and ErrorMessageCode are remote calls of their own, not part of the previous
  // call's answer, and the main stock opens a new database connection for each call.
  std::string ErrorMessage();
  int ErrorMessageCode();
  std::string SetBidimode(bool IsRight);
  bool FreeFileList(int Index);
  std::string GetVersion();
  bool SetProviderParams(const std::string& pProviderName, const std::string& pParams);
  bool SetProviderSQL(const std::string& pProviderName, const std::string& pSQL, const std::string& pParams);
  bool SetProviderSQLEncr(const std::string& pProviderName, const std::string& pSQL, const std::string& Cri);
  bool SetAccountProviderSQLEncr(const std::string& pProviderName, const std::string& pSQL, const std::string& Cri);
  bool RefreshProvider(const std::string& pProviderName);
  bool CloseProvider(const std::string& pProviderName);
  // FIndex is output only, so its value on entry does not matter.
  TLinkStream DocCopyOutForPreview(int pUser_ID, const std::string& pTableName, const std::string& pFieldName, const std::string& FCRI, const std::string& CheckPath, int& FIndex);
  TLinkStream DocCopyOutForPreview_2(int pUser_ID, const std::string& CheckPath, int& FIndex);
  std::string DocCheckIn(int pUser_ID, const std::string& pTableName, const std::string& pFieldName, const std::string& FCRI, const TLinkStream& pFileData, TDBXCallback* pCallBack, const std::string& ProvName);
  bool DocDelete(int pUser_ID, const std::string& pTableName, const std::string& pFieldName, const std::string& FCRI, const TLinkStream& pFileData, TDBXCallback* pCallBack, const std::string& ProvName);
  std::string DocCheckIn_2(int pUser_ID, const std::string& pTableName, const TLinkStream& pFileData, TDBXCallback* pCallBack);
  TDateTime GetCurrentSQLServerDateTime();
  void GetServerDateAndTime(int& ADate, int& ATime);
  // In this call, UploadAllItemStock and UploadItemStockChanges, UserName and pUser_ID do not
  // decide who is recorded: the main stock uses the user it authenticated. StoreId has 16 bits
  // while GetStoresList reads store numbers as int, so a number above 32767 does not fit.
  bool Upload_ItemLacking_Request(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData);
  bool Upload_ExpiryVouchers(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData);
  bool Upload_TransferVouchers(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData);
  bool UploadAllItemStock(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData);
  bool UploadItemStockChanges(const std::string& UserName, std::int16_t StoreId, TDBXCallback* pCallBack, int pUser_ID, const TLinkStream& pFileData);
  TLinkStream Download_Kernal_Update();
  // When there is nothing to send, the main stock answers this and the two item downloads without
  // a result but still sets FIndex.
  TLinkStream DownloadStoresData(const std::string& UserName, std::int16_t StoreId, int pUser_ID, int& FIndex);
  TLinkStream Download_TransferedItems(std::int16_t ToStore_Id, std::int16_t FromStor_ID, const std::string& UserName, int pUser_ID, int& FIndex);
  TLinkStream Download_Items_Data(const std::string& UserName, std::int16_t StoreId, int pUser_ID, int& FIndex);
  // Passing a position as P_ID skips everything up to it. Keep a returned FIndex only once its
  // package has been taken in, or the changes in that package are not sent again.
  TLinkStream Download_Items_data_Update(int P_ID, const std::string& UserName, std::int16_t StoreId, int pUser_ID, int& FIndex);
  bool ItemTransfer_Import_Rec(const std::string& XmlStr, std::string& IdList, const std::string& Trans_type);
  // This method and the two after it take their content as a text parameter, not as a package file
  // in a TLinkStream like the uploads.
  bool Stores_Data_Update(const std::string& XmlStr);
  bool Item_Log_Changes_Import(const std::string& XmlStr);
  bool Items_Data_Import_All(const std::string& XmlStr);
  // The main stock's stores: number, both names, and whether each is a main and an expiry
  // store (served alongside GetVersion; a Kestrum addition to the server class).
  std::vector<TMainStockStore> GetStoresList();

 private:
  // No two methods share a command, so the parameters of one call do not mix with those of
  // another. A new method needs its own field here and the exact method text the main stock
  // registers, since a name it does not find is answered with 404.
  std::unique_ptr<TLinkCommand> FDSServerModuleDestroyCommand;
  std::unique_ptr<TLinkCommand> FDSServerModuleCreateCommand;
  std::unique_ptr<TLinkCommand> FGet_Next_IDCommand;
  std::unique_ptr<TLinkCommand> FDLookupCommand;
  std::unique_ptr<TLinkCommand> FDMaxCommand;
  std::unique_ptr<TLinkCommand> FDCountCommand;
  std::unique_ptr<TLinkCommand> FDSumCommand;
  std::unique_ptr<TLinkCommand> FExecCommand;
  std::unique_ptr<TLinkCommand> FDeleteRecordCommand;
  std::unique_ptr<TLinkCommand> FPostTransCommand;
  std::unique_ptr<TLinkCommand> FCheckTopRecordCommand;
  std::unique_ptr<TLinkCommand> FErrorMessageCommand;
  std::unique_ptr<TLinkCommand> FErrorMessageCodeCommand;
  std::unique_ptr<TLinkCommand> FSetBidimodeCommand;
  std::unique_ptr<TLinkCommand> FFreeFileListCommand;
  std::unique_ptr<TLinkCommand> FGetVersionCommand;
  std::unique_ptr<TLinkCommand> FSetProviderParamsCommand;
  std::unique_ptr<TLinkCommand> FSetProviderSQLCommand;
  std::unique_ptr<TLinkCommand> FSetProviderSQLEncrCommand;
  std::unique_ptr<TLinkCommand> FSetAccountProviderSQLEncrCommand;
  std::unique_ptr<TLinkCommand> FRefreshProviderCommand;
  std::unique_ptr<TLinkCommand> FCloseProviderCommand;
  std::unique_ptr<TLinkCommand> FDocCopyOutForPreviewCommand;
  std::unique_ptr<TLinkCommand> FDocCopyOutForPreview_2Command;
  std::unique_ptr<TLinkCommand> FDocCheckInCommand;
  std::unique_ptr<TLinkCommand> FDocDeleteCommand;
  std::unique_ptr<TLinkCommand> FDocCheckIn_2Command;
  std::unique_ptr<TLinkCommand> FGetCurrentSQLServerDateTimeCommand;
  std::unique_ptr<TLinkCommand> FGetServerDateAndTimeCommand;
  std::unique_ptr<TLinkCommand> FUpload_ItemLacking_RequestCommand;
  std::unique_ptr<TLinkCommand> FUpload_ExpiryVouchersCommand;
  std::unique_ptr<TLinkCommand> FUpload_TransferVouchersCommand;
  std::unique_ptr<TLinkCommand> FUploadAllItemStockCommand;
  std::unique_ptr<TLinkCommand> FUploadItemStockChangesCommand;
  std::unique_ptr<TLinkCommand> FDownload_Kernal_UpdateCommand;
  std::unique_ptr<TLinkCommand> FDownloadStoresDataCommand;
  std::unique_ptr<TLinkCommand> FDownload_TransferedItemsCommand;
  // Kept apart from the command for changes because the layouts differ: StoreId is ordinal 1 here
  // and 2 there.
  std::unique_ptr<TLinkCommand> FDownload_Items_DataCommand;
  std::unique_ptr<TLinkCommand> FDownload_Items_data_UpdateCommand;
  std::unique_ptr<TLinkCommand> FItemTransfer_Import_RecCommand;
  std::unique_ptr<TLinkCommand> FStores_Data_UpdateCommand;
  std::unique_ptr<TLinkCommand> FItem_Log_Changes_ImportCommand;
  std::unique_ptr<TLinkCommand> FItems_Data_Import_AllCommand;
  // Serves the call alone; the decoded stores are not kept, so each GetStoresList asks the main
  // stock again.
  std::unique_ptr<TLinkCommand> FGetStoresListCommand;
};
