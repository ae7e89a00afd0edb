#pragma once
// The purchase invoice's exports to the stores whose lacking lists were collected for it:
// for each requesting store one outlay voucher (type 2) or transfer voucher (type 4) out of
// the invoice's store, each invoiced item shared among the stores by what they asked, and
// the stock moved; all of it, with the invoice's new remark, as one unit of work.
#include <string>
#include <vector>

#include "platform/db/Money.h"

// One invoiced batch of an item, its quantity in base units and its line's price and cost
// per base unit.
struct TInvoicedBatch {
  std::string Item_id;
  int Batch_id = 0, Exp_date = 0;
  Currency Qty, Price, Cost;
};
// What a store asked of an item, in base units.
struct TStoreRequest {
  int Store_id = 0;
  std::string Item_id;
  Currency Qty;
};
// One line to write: the store it goes to and the batch it is taken from.
struct TExportLine {
  int Store_id = 0;
  std::string Item_id;
  int Batch_id = 0, Exp_date = 0;
  Currency Qty, Price, Cost;
};

// Shares every item over its whole invoiced quantity: each store gets what it asked when
// enough was bought, else its part of the invoiced quantity (rounded to whole units, halves
// to even), the last store taking what is left; each share is taken from the item's
// batches in the order given, no batch giving more than it brought. Lines by store, then
// item and batch order.
std::vector<TExportLine> ShareInvoice(const std::vector<TInvoicedBatch>& Batches,
                                      const std::vector<TStoreRequest>& Requests);

// The collection behind the invoice (through its order, offer and price request, or the
// order's offer collection); 0 when none is found.
int ExportCollection(int Store_id, int Invoice_id);

// Writes the documents and moves the stock (Transfer: type 4 into the requesting stores,
// else type 2 out only). Refusals end the event with their message; answers the numbers
// written as "(41)(42)".
std::string ExportInvoice(int Store_id, int Invoice_id, int Collection, bool Transfer);

// Installs the two exports as the purchase invoice's actions.
void RegisterPurchaseExports();
