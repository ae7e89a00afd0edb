#pragma once
// TExpVoucher: writes the exchange packages a branch and its main stock send each other.
// A package is the text of an XML document, one element per row and every value an
// attribute (PackageXml.h gives the value forms). A writer answers the empty text when
// there is nothing to send; when it fails it answers the empty text too, never the part
// built so far, and says why in ErrorMsg (cleared at the start of every writer). Writers
// only read: they change nothing in the database.
//
// Writers named without a connection work on the session's connection; each has a twin
// that takes the connection (and what else it needs of the session) explicitly.
#include <string>

class Tx11AdoConnection;

class TExpVoucher {
 public:
  std::string ErrorMsg;
  // What only the log keeps of the last failure: a file's folder, a library's own words.
  std::string ErrorDetail;

  // ---- master data: units, groups, items with barcodes, units, prices, kits, alternatives ----
  // Root "ItemsData"; nothing at all when the units table is empty. The two times are
  // accepted and left as they are. The root's P_ID says where the item data stood: the last
  // item change (Items_Log) numbered before the rows were read (ChangeLogOrder.h), also left
  // in ItemsPosition. A change made
  // while the rows are read may be in them too; the caller that needs the package to be
  // exactly at its position reads the log again after it.
  std::string Items_Export_Rec_gen(Tx11AdoConnection& Conn, int& OperationTime, int& OperationDate);
  long long ItemsPosition = 0;

  // ---- stores, one store's stock, change logs ----
  std::string Stores_Export_Rec_gen(Tx11AdoConnection& Conn);
  // The batch stock of the store. P_ID receives the last stock change (Items_Stock_Log)
  // the stock rows hold (ChangeLogOrder.h), so the next
  // stock-change package starts right after what this one holds. The session form keeps
  // it in the session's settings record (Items_Stock_Log_P_ID; saving is the caller's).
  std::string ItemsStock_Export_Rec_gen(short Store_ID);
  std::string ItemsStock_Export_Rec_gen(Tx11AdoConnection& Conn, short Store_ID, int& P_ID);
  // The item master changes after P_ID, in P_ID order; P_ID comes back as the last one
  // exported (unchanged when there is none).
  std::string Item_Log_Changes_Export(Tx11AdoConnection& Conn, int& P_ID);
  // The stock changes of the store after P_ID, likewise.
  std::string Item_Stock_Log_Changes_Export(short Store_ID, int& P_ID);
  std::string Item_Stock_Log_Changes_Export(Tx11AdoConnection& Conn, short Store_ID, int& P_ID);

  // ---- lacking requests and stock vouchers ----
  // The lines of one lacking list, sent as UserId's request. vendorId is not used.
  std::string ItemLacking_Export_Rec_Gen(short Store_ID, short Trans_type, int Trans_Id, int Transdate, short UserId,
                                         int vendorId);
  std::string ItemLacking_Export_Rec_Gen(Tx11AdoConnection& Conn, short Store_ID, short Trans_type, int Trans_Id,
                                         int Transdate, short UserId);
  // The store's vouchers of the type that are neither carried forward (Posted) nor
  // deleted, in number order: one voucher when Trans_Id is not 0; transfers (type 4) only
  // those to ToStore_Id.
  std::string Trans_Export_Rec_gen(short Trans_type, short Store_ID, short ToStore_Id, int Trans_Id);
  std::string Trans_Export_Rec_gen(Tx11AdoConnection& Conn, short Trans_type, short Store_ID, short ToStore_Id,
                                   int Trans_Id);
  // The same for transfers from FromStor_ID to ToStore_Id, without the type attribute.
  std::string ItemTransfer_Export_Rec_gen(short ToStore_Id, short FromStor_ID, int Trans_Id);
  std::string ItemTransfer_Export_Rec_gen(Tx11AdoConnection& Conn, short ToStore_Id, short FromStor_ID,
                                          int Trans_Id);
  // Root "U_" + XMlTitle: the rows of the Vendors, Stores, Items and Customers queries
  // that are not blank, then one "M" per row of SQL with the rows of SQLDetails below it.
  // Every column is an attribute named as the database names the column, its text trimmed.
  std::string General_Export_Rec_gen(const std::string& XMlTitle, const std::string& SQL,
                                     const std::string& SQLDetails, const std::string& Vendors,
                                     const std::string& Customers, const std::string& Items,
                                     const std::string& Stores);
  std::string General_Export_Rec_gen(Tx11AdoConnection& Conn, const std::string& XMlTitle, const std::string& SQL,
                                     const std::string& SQLDetails, const std::string& Vendors,
                                     const std::string& Customers, const std::string& Items,
                                     const std::string& Stores);

  // ---- package files ----
  // Writes XmlStr as a package file (a zip archive holding it as its one entry), replacing
  // the file. False, with the reason in ErrorMsg, when it could not be written.
  bool ConvertXmlStrToCompressedFile(const std::string& ZipFileName, const std::string& XmlStr);
};
