#pragma once
// The branch's link operations: the stores, all item data and the item changes downloaded
// from the main stock or from a package file; the branch store's whole stock, its stock
// changes and a lacking request uploaded to the main stock or handed to the browser as a
// package file. Each writes its begin and end lines to the operation log and one
// Operation_Log row (the branch's store at the main stock, the link's user name, the
// operation, done or failed), and is done only when the package was received and applied
// or, for an upload, when the main stock's reader committed it.
//
// Every call that moves a whole package with the main stock runs off the session's thread
// under the transfer box (RunLinkTransfer), with the link's longer limit and a Cancel; its
// outcome is recorded in the later event its answer brings, where Done runs. A Cancel keeps a
// failed row and says what it left. A failure of the link itself (the main stock stopped, a
// refusal, no answer in time) undoes what the operation did, keeps a failed row, and ends
// that event with "The operation with the main stock failed." and the reason.
#include <functional>
#include <string>

using TLinkDone = std::function<void(bool Done)>;

enum class TLinkDownload { StoresData, AllItemsData, ItemsDataChanges };

// From the main stock (FromFile false: Done runs in the event that brings the package), or
// from a package file the user uploads (FromFile true: the upload box opens and Done runs in the
// event that brings the file; a cancelled box runs nothing). Without the link switched on,
// only the file variant runs.
void DownloadStoresDataCmd(bool FromFile, TLinkDone Done);
void DownloadAllItemsData(bool FromFile, TLinkDone Done);
void DownloadItemsDataChanges(bool FromFile, TLinkDone Done);
// A package file already on this server, imported.
bool ImportDownloadFile(TLinkDownload What, const std::string& ZipFileName);

// To the main stock (Done runs in the event that brings its answer), or (ToFile) to the
// browser as a package file (Done runs before the call returns).
void UploadAllItemsStockData(bool ToFile, TLinkDone Done);
void UploadItemsStockChanges(bool ToFile, TLinkDone Done);
// The lacking list Trans_Id of Trans_type in Store_ID, sent as UserId's request.
void UploadItemLackingRequest(short Store_ID, short Trans_type, int Trans_Id, int Transdate, short UserId, bool ToFile,
                              TLinkDone Done);

// The main stock's stores or all its item data handed to the browser as a package file
// ("Process done" when it went); Done runs in the event that brings the package.
void DownloadStoresDataFile(TLinkDone Done);
void ExportAllItemsDataFile(TLinkDone Done);

// The main form's import and export menus run these (once at program start).
void InstallLinkOperations();
