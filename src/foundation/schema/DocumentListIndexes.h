#pragma once
// The indexes the documents are read by, made wider than they first were: Trans_a_Key_9
// and Trans_pos_a_Key_9 lead with Trans_type and carry the list's key columns, so a list of
// one kind of document is read from the index alone; Trans_pos_b_Key_5 leads with the
// invoice number and carries the rest of a till line's key but the cashier. Databases made
// before they were widened hold them on Trans_type or Trans_id only; the upgrade makes them
// again as the current script writes them. Likewise the two that find what settles a sales
// invoice (its vouchers by Source_type and Source_id, its returns by the invoice they
// return), which every save of one of its lines counts and which older databases lack; and
// those the document lists are read by a window at a time, by the equalities their lists
// fix and then their order: the cash customer's sales (Trans_a_Key_1, once on Cust_id
// alone), bookings and stock vouchers of a store by date (Trans_a_Key_13), postponed
// transfers by date (Trans_a_Key_14), the till's cash vouchers (POS_Vouchers_Key_6, once on
// Trans_type alone) and the lacking items and purchase orders (Purchase_a_Key_6); the lists
// of unpaid and postponed invoices read the open invoices alone (Trans_a_Key_15, partial);
// the till reads its store's list (Trans_pos_a_Key_10) and its terminal's open invoice of
// the day (Trans_pos_a_Key_11) without passing the other stores' and days' invoices, and its
// sales left charging something and due (Trans_pos_a_Key_15, partial) without its settled ones; the
// conversion lists and the purchasing searches read the documents still open alone
// (partial: Trans_a_Key_16, Offers_a_Key_7, Purchase_a_REQ_Key_4, Purchase_Offers_a_Key_7,
// Purchase_a_Key_7), and the vendor bill search a vendor's documents (Trans_a_Key_17), a
// day's of its store (Trans_a_Key_5, once on Trans_date alone) or a vendor's invoice
// number's (Index_11, once on Vendor_Inv_ID alone), each in the list's order; a purchase
// invoice's returns are read by the invoice they return (Trans_a_Key_19), a till sale's by
// the sale (Trans_pos_a_Key_12), not among the store's every return; an item's sales in a
// store over a span of days (Trans_b_Key_6, Trans_pos_b_Key_6: the last month's consumption
// each line of a buying list shows) without passing the store's other sales, and a buying
// list's lines of one item and unit (Purchase_b_Key_2) without passing its other lines, and a
// stocktaking sheet's lines in item order (Stock_b_Key_4). Trans_a_Key_18 (the documents without a vendor, which the bill
// search no longer lists), Trans_pos_a_Key_13 (the sales with nothing paid, which missed
// those paid in part) and Trans_pos_a_Key_14 (the sales due with goods, which missed those
// charging an extra cost alone) are dropped.
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Connection;
}

namespace schema {

// The columns of an index as the database's catalogue holds them, in order, in lower case
// (empty when there is no such index).
std::vector<std::string> IndexColumns(db::Connection& conn, std::string_view index);

// The statements that drop and make again each list index whose columns differ from the
// script's (or that is missing), and drop a retired one still there; empty when the
// indexes are as the script writes them.
std::vector<std::string> DocumentListIndexStatements(db::Connection& conn);

}  // namespace schema
