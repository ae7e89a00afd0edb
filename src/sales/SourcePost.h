#pragma once
// The declaration shared by the lists that carry open documents of the current store into
// sales invoices (offers, bookings): the documents with the customer's name, the lines of
// the current one with their base quantity and price, a failing statement shown as an
// error. Opening asks no right; converting asks the sales invoice's Add right.
#include <string>

#include "frame/documents/ConversionList.h"

// The statements bind the store (the list) and the store and number (the lines); both
// answer Store_id and Trans_id columns.
TConversionListDecl SalesSourceDecl(std::string formName, ui::BiStr caption, ui::BiStr numberCaption,
                                    std::string listSql, std::string linesSql);
