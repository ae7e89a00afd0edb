#pragma once
// The screens and commands of other parts of the program that the main form opens by role
// rather than through the procedure registry: the users screen, the options screen, the
// about box, the reports browser, the item recalculation and the main-stock exchange
// commands. Each part installs its own at program start; until it does, the form's button
// for it stays visible and does nothing (the import commands report "Operation failed.").
#include <functional>

// Main-stock exchange commands, by their place in the import and export menus.
enum class TMainStockCommand {
  DownloadAllItemsData,
  DownloadItemsDataChanges,
  DownloadStoresDataCmd,
  UploadAllItemsStockData,
  UploadItemsStockChanges,
  DownloadAllItemsDataToFile,
  DownloadStoresDataToFile,
};

struct TMainFormServices {
  std::function<void()> ShowGroupsUsers;
  std::function<void()> ShowOptions;
  std::function<void()> ShowAbout;
  // The reports browser, with the main form's empty key.
  std::function<void()> ShowRepGenric;
  // Recalculates item stock and ledger (only the items with problems when asked).
  std::function<void(bool OnlyWithProb)> RecalcItemStockAndLedger;
  // Runs a main-stock command (Local: from or to a package file instead of the server) and
  // calls Done with its result, at once or, from a file, in the event that brings the file;
  // a command that ends the event with a message of its own calls nothing.
  std::function<void(TMainStockCommand, bool Local, std::function<void(bool Done)> Done)> MainStockCommand;
  // Runs once after each successful staff login, once the form shows the logged-in user
  // (the daily database backup).
  std::function<void()> AfterLogin;
};

// Set once at program start, before the first session.
void SetMainFormServices(TMainFormServices services);
const TMainFormServices& MainFormServices();
