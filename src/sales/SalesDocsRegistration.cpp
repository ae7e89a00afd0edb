#include "sales/SalesDocsRegistration.h"

#include "sales/CashSale.h"

void RegisterSalesDocuments() { RegisterSalesCashInvoice(); }
