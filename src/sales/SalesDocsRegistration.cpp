/*
 * Calls the five registration routines of the cash sale, offer and booking units one after
 * another.
 */
#include "sales/SalesDocsRegistration.h"

#include "sales/BookingPost.h"
#include "sales/CashSale.h"
#include "sales/ItemBooking.h"
#include "sales/OfferPost.h"
#include "sales/SalesOffer.h"

void RegisterSalesDocuments() {
  RegisterSalesCashInvoice();
  RegisterOfferEdit();
  RegisterSalesPost();
  RegisterBookEdit();
  RegisterSalesPost2();
}
