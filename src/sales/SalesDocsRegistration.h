#pragma once
// Registers the cash-customer invoice, the sales offer, the item booking, their
// conversions into sales invoices, and the booking print.
void RegisterSalesDocuments();
