#include "sales/SalesDocsRegistration.h"

#include "sales/CashSale.h"
#include "sales/OfferPost.h"
#include "sales/SalesOffer.h"

void RegisterSalesDocuments() {
  RegisterSalesCashInvoice();
  RegisterOfferEdit();
  RegisterSalesPost();
}
