#pragma once
// The branch's link operations: the stores, all item data and the item changes downloaded
// from the main stock or from a package file; the branch store's whole stock, its stock
// changes and a lacking request uploaded to the main stock or handed to the browser as a
// package file. Each writes its begin and end lines to the operation log and one
// Operation_Log row (the branch's store at the main stock, the link's user name, the
// operation, done or failed), and is done only when the package was received and applied
// or, for an upload, when the main stock's reader committed it.
//
// A failure of the link itself (the main stock stopped, a refusal) undoes what the operation
// did, keeps a failed row, and ends the event with "Server Error:" and the reason.
#include <functional>
#include <string>

using TLinkDone = std::function<void(bool Done)>;

enum class TLinkDownload { StoresData, AllItemsData, ItemsDataChanges };

// From the main stock (FromFile false: Done runs before the call returns), or from a
// package file the user uploads (FromFile true: the upload box opens and Done runs in the
// event that brings the file; a cancelled box runs nothing). Without the link switched on,
// only the file variant runs.
void DownloadStoresDataCmd(bool FromFile, TLinkDone Done);
void DownloadAllItemsData(bool FromFile, TLinkDone Done);
void DownloadItemsDataChanges(bool FromFile, TLinkDone Done);
// The two steps of those commands: the main stock's package, and a package file already on
// this server.
bool DownloadFromMainStock(TLinkDownload What);
bool ImportDownloadFile(TLinkDownload What, const std::string& ZipFileName);

// To the main stock, or (ToFile) to the browser as a package file.
bool UploadAllItemsStockData(bool ToFile);
bool UploadItemsStockChanges(bool ToFile);
// The lacking list Trans_Id of Trans_type in Store_ID, sent as UserId's request.
bool UploadItemLackingRequest(short Store_ID, short Trans_type, int Trans_Id, int Transdate, short UserId,
                              bool ToFile);

// The main stock's stores or all its item data handed to the browser as a package file
// ("Process done" when it went).
bool DownloadStoresDataFile();
bool ExportAllItemsDataFile();

// The main form's import and export menus run these (once at program start).
void InstallLinkOperations();
