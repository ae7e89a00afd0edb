/*
 * Fills in one conversion list declaration from the caller's titles and statements, adding the
 * columns, keys and write right that such lists share.
 */
#include "sales/SourcePost.h"

#include <utility>

#include "sales/SaleFromSource.h"

TConversionListDecl SalesSourceDecl(std::string formName, ui::BiStr caption, ui::BiStr numberCaption,
                                    std::string listSql, std::string linesSql) {
  TConversionListDecl d;
  d.FormName = std::move(formName);
  d.Caption = std::move(caption);
  d.ListSql = std::move(listSql);
  d.ListColumns = {{"Trans_id", std::move(numberCaption), 90},
                   {"Trans_date", {"التاريخ", "Date"}, 100},
                   {"Cust_name", {"العميل", "Customer"}, 250}};
  d.LinesSql = std::move(linesSql);
  // Taken from the current document's row and bound to LinesSql in this order, so its placeholders
  // must ask for the store first, then the number.
  d.LineKeys = {"Store_id", "Trans_id"};
  d.LineColumns = {{"Item_id", {"رقم الصنف", "Item no."}, 90},
                   {"Qty", {"الكمية", "Qty"}, 60},
                   {"Unit_id", {"الوحدة", "Unit"}, 60},
                   {"Qty_out", {"الكمية بالوحدة الصغرى", "Base qty"}, 80},
                   {"Price", {"السعر", "Price"}, 70}};
  d.ShowErrors = true;
  d.WritesKey = sales::kSalesInvoiceKey;
  return d;
}
