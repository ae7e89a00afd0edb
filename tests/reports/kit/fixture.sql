-- The report fixture: a small pharmacy over January and February 2024, written for both
-- engines (and for the sqlite3 command of the browser tests). Two stores, vendors and
-- customers with Arabic names (one of each with an apostrophe), items with units and
-- batches, purchases, returns, sales and vouchers, one deleted and one postponed document.
INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الفرع الرئيسي', 'Main branch');
INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (4, 'فرع الشمال', 'North branch');
INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (3, 1, 'Salma', 4095);
INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);
INSERT INTO Stores_user (Store_id, User_id) VALUES (4, 2);
INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 3);

INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES (1, '101', 'شركة الدواء المتحدة', 'United Medicine Co.');
INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES (2, '102', 'مؤسسة أونيل الطبية', 'O''Neil Pharma');
INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES (3, '103', 'مستودع الشفاء', 'Shifa Depot', 0);
INSERT INTO Areas (Area_id, Area_name, Parent_id) VALUES (1, 'Cairo', 0);
INSERT INTO Areas (Area_id, Area_name, Parent_id) VALUES (2, 'Giza', 0);
INSERT INTO Areas (Area_id, Area_name, Parent_id) VALUES (3, 'Maadi', 1);
INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Area_id) VALUES (1, '201', 'صيدلية الأمل', 'Al Amal Pharmacy', 3);
INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (2, '202', 'عيادة دي سوزا', 'D''Souza Clinic');

INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');
INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (2, 'شريط', 'Strip');
INSERT INTO IGroups (Group_id, Group_name, Group_name_e, Parent_id) VALUES (1, 'أدوية', 'Medicines', 0);
-- Photos are file names in the pictures folder; two rows name files outside it.
INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date, Photo) VALUES ('P500', 'بنادول ٥٠٠', 'Panadol 500', 1, 1, 1, 1, 'p500.png');
INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date, Photo) VALUES ('AMX250', 'أموكسيل ٢٥٠', 'Amoxil 250', 1, 2, 1, 1, '../../etc/passwd');
INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date, Photo) VALUES ('VITC', 'فيتامين سي', 'Vitamin C', 1, 2, 1, 0, '/etc/passwd');
INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('P500', 1, 1, 10, 15);
INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('P500', 2, 0.1, 1, 1.5);
INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('AMX250', 1, 1, 22.5, 30);
INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'P500', 11, 20261231, 100, 32);
INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'AMX250', 7, 20250630, 40, 4);
INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (4, 'AMX250', 8, 20260331, 50, 0);

-- Purchases (5) and purchase returns (6); numbers are unique across both for clear lists.
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Vendor_Inv_ID, Deleted, Postponed, Pay_Method_no)
  VALUES (1, 5, 5, 20240110, 1, 2, 1500.5, 1500.5, 9001, 0, 0, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Vendor_Inv_ID, Deleted, Postponed, Pay_Method_no)
  VALUES (1, 5, 9, 20240125, 2, 3, 820.25, 820.25, 9002, 0, 0, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Vendor_Inv_ID, Deleted, Postponed, Pay_Method_no)
  VALUES (1, 5, 12, 20240205, 1, 2, 300, 300, 9003, 1, 0, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Vendor_Inv_ID, Deleted, Postponed, Pay_Method_no)
  VALUES (1, 5, 14, 20240212, 2, 2, 410, 410, 9004, 0, 1, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Vendor_Inv_ID, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 5, 16, 20240214, 1, 3, 999.75, 999.75, 9005, 0, 0, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Purch_Rej_InvID, Purch_Rej_Store_ID, Purch_Rej_trans_type, Deleted, Postponed)
  VALUES (1, 6, 7, 20240128, 1, 2, 120, 120, 5, 1, 5, 0, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Purch_Rej_InvID, Purch_Rej_Store_ID, Purch_Rej_trans_type, Deleted, Postponed)
  VALUES (4, 6, 17, 20240220, 1, 3, 45.5, 45.5, 16, 4, 5, 0, 0);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Cost)
  VALUES (1, 5, 5, 1, 'P500', 11, 20240110, 20261231, 1, 1, 100, 100, 10);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Cost)
  VALUES (1, 5, 9, 1, 'AMX250', 7, 20240125, 20250630, 1, 1, 40, 40, 20.5);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Cost)
  VALUES (4, 5, 16, 1, 'AMX250', 8, 20240214, 20260331, 1, 1, 50, 50, 20);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Cost)
  VALUES (1, 6, 7, 1, 'P500', 11, 20240128, 20261231, 1, 1, 12, 12, 10);

-- Sales (7) and a sales return (8).
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (1, 7, 21, 20240115, 1, 2, 300, 300, 300, 0, 0, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (1, 7, 22, 20240216, 2, 3, 120, 120, 0, 0, 0, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (1, 8, 23, 20240218, 1, 2, 30, 30, 30, 0, 0, 1);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Cost, Price)
  VALUES (1, 7, 21, 1, 'P500', 11, 20240115, 20261231, 1, 1, 20, 20, 10, 15);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Cost, Price)
  VALUES (1, 7, 22, 1, 'AMX250', 7, 20240216, 20250630, 1, 1, 4, 4, 20.5, 30);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Cost, Price)
  VALUES (1, 8, 23, 1, 'P500', 11, 20240218, 20261231, 1, 1, 2, 2, 10, 15);

-- A sales invoice with the number of 21 in the other store, and a deleted one.
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no, Comm_id, Driver_id)
  VALUES (4, 7, 21, 20240117, 2, 3, 77, 77, 77, 0, 0, 1, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (1, 7, 24, 20240219, 1, 2, 45, 45, 45, 1, 0, 1);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Cost, Price, Disc_a, Disc_a_2)
  VALUES (4, 7, 21, 1, 'VITC', 0, 20240117, 0, 1, 1, 7, 7, 8, 11, 0, 0);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Cost, Price, Disc_a, Disc_a_2)
  VALUES (1, 7, 21, 2, 'AMX250', 7, 20240115, 20250630, 1, 1, 2, 2, 20.5, 30, 1.5, 0.5);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Cost, Price)
  VALUES (1, 7, 24, 1, 'P500', 11, 20240219, 20261231, 1, 1, 3, 3, 10, 15);

-- Purchase orders (1) with one number in both stores, a lacking-items list (2) and a sales offer.
INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Remarks, User_id, Deleted, Posted)
  VALUES (1, 1, 31, 20240203, 1, '', 2, 0, 0);
INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Remarks, User_id, Deleted, Posted)
  VALUES (4, 1, 31, 20240204, 2, '', 3, 0, 0);
INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Remarks, User_id, Deleted, Posted)
  VALUES (1, 2, 32, 20240205, 2, '', 2, 0, 0);
INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Unit_id, Unit_qty) VALUES (1, 31, 1, 1, 'P500', 60, 1, 1);
INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Unit_id, Unit_qty) VALUES (4, 31, 1, 1, 'VITC', 9, 1, 1);
INSERT INTO Purchase_b (Store_id, Trans_id, Trans_Type, Row_id, Item_id, Qty, Unit_id, Unit_qty) VALUES (1, 32, 2, 1, 'AMX250', 25, 1, 1);
INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Valid_end, Cust_id, Comm_id, Items_cost, Disc_a, Net_cost, User_id, Deleted, Posted)
  VALUES (1, 41, 20240206, 20240306, 2, 2, 270, 10, 260, 2, 0, 0);
INSERT INTO Offers_b (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, Price, Disc_a)
  VALUES (1, 41, 1, 'AMX250', 9, 1, 1, 30, 0);
INSERT INTO Banks (Bank_id, Bank_Code, Bank_name, Bank_nameE, Contact, Phone_1, Address)
  VALUES (1, '301', 'بنك مصر', 'Misr Bank', 'Mr. Adel', '0225550101', '5 Tahrir Square');

INSERT INTO Commissary (Comm_id, Comm_name, Amount, Rate, Deal_type, Is_active) VALUES (1, 'Hassan Ali', 100, 2.5, 1, 1);
INSERT INTO Commissary (Comm_id, Comm_name, Amount, Rate, Deal_type, Is_active) VALUES (2, 'Mona Fathy', 0, 1, 2, 0);
INSERT INTO Drivers (Driver_id, Driver_name, Remarks, Is_active) VALUES (1, 'Omar Saeed', 'Night shift', 1);
INSERT INTO Drivers (Driver_id, Driver_name, Remarks, Is_active) VALUES (2, 'Karim Adel', '', 1);

-- Vouchers: a vendor payment, a customer receipt and a deleted vendor receipt.
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Deleted)
  VALUES (6, 1, 20240120, 1, 500, 0, 2, 0, 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted)
  VALUES (0, 2, 20240210, 1, 0, 150, 2, 0, 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Deleted)
  VALUES (5, 3, 20240221, 2, 0, 100, 3, 0, 1);
-- Receipts paid by cheque, by card and in an unknown way; a customer and a vendor
-- adjustment with one number.
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Check_id, Check_date, Check_bank, Deleted)
  VALUES (0, 4, 20240212, 2, 0, 1250.75, 2, 1, 'CH-778', 20240301, 'Misr Bank', 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Card_type, Card_id, Deleted)
  VALUES (0, 5, 20240213, 1, 0, 80, 2, 2, 1, '4111-22', 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted)
  VALUES (0, 6, 20240214, 1, 0, 12, 2, 5, 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Remarks, Deleted)
  VALUES (2, 8, 20240215, 1, 0, 40, 2, 0, 'Customer settlement', 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Remarks, Deleted)
  VALUES (7, 8, 20240215, 2, 60, 0, 2, 0, 'Vendor settlement', 0);
-- A cash deposit and a deleted cash draw.
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Debits, Credits, User_id, Pay_mode, Remarks, Deleted)
  VALUES (3, 9, 20240216, 0, 700, 2, 0, 'Morning cash', 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Debits, Credits, User_id, Pay_mode, Remarks, Deleted)
  VALUES (4, 9, 20240216, 250, 0, 3, 0, 'Change fund', 1);
-- Point-of-sale cash deposits with one number at terminals 1 and 2.
INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Store_id, Trans_date, Debits, Credits, User_id, Remarks, Deleted)
  VALUES (1, 3, 3, 1, 20240217, 0, 330, 2, 'Till one float', 0);
INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Store_id, Trans_date, Debits, Credits, User_id, Remarks, Deleted)
  VALUES (2, 3, 3, 1, 20240217, 0, 440, 3, 'Till two float', 0);
-- A price request in both stores with one number, the vendors asked, and a vendor's offer.
INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Remarks, User_id, Deleted, Posted) VALUES (1, 51, 20240207, '', 2, 0, 0);
INSERT INTO Purchase_a_REQ (Store_id, Trans_id, Trans_date, Remarks, User_id, Deleted, Posted) VALUES (4, 51, 20240207, '', 3, 0, 0);
INSERT INTO Purchase_b_REQ (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty) VALUES (1, 51, 1, 'AMX250', 15, 1, 1);
INSERT INTO Purchase_b_REQ (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty) VALUES (4, 51, 1, 'VITC', 5, 1, 1);
INSERT INTO Purchase_Offers_Vend_Req (Trans_id, Vendor_id, Store_id) VALUES (51, 1, 1);
INSERT INTO Purchase_Offers_Vend_Req (Trans_id, Vendor_id, Store_id) VALUES (51, 2, 1);
INSERT INTO Purchase_Offers_Vend_Req (Trans_id, Vendor_id, Store_id) VALUES (51, 3, 4);
INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Valid_end, Vendor_ID, Items_cost, Disc_a, Net_cost, User_id, Deleted, Posted)
  VALUES (61, 20240208, 20240308, 2, 420, 20, 400, 2, 0, 0);
INSERT INTO Purchase_Offers_b (Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty, Qty, Bonus_Qty, Cost, Price, Disc_a)
  VALUES (61, 1, 'AMX250', 20240208, 1, 1, 20, 2, 21, 30, 0);
-- Two collections of offer lines.
INSERT INTO Purchase_Offer_Collect_a (Trans_id, Trans_date, Remarks, User_id, Posted, Deleted) VALUES (71, 20240209, 'Best prices', 2, 0, 0);
INSERT INTO Purchase_Offer_Collect_a (Trans_id, Trans_date, Remarks, User_id, Posted, Deleted) VALUES (72, 20240210, '', 2, 0, 0);
INSERT INTO Purchase_Offer_Collect_b (Trans_id, Row_id, Source_Trans_ID, SourceRow_ID, Vendor_id) VALUES (71, 1, 61, 1, 2);
INSERT INTO Purchase_Offer_Collect_b (Trans_id, Row_id, Source_Trans_ID, SourceRow_ID, Vendor_id) VALUES (72, 1, 61, 1, 1);
-- Two collections of lacking items.
INSERT INTO Imported_Data_a (Trans_id, Trans_date, Remarks, User_id, Posted, Deleted) VALUES (81, 20240211, '', 2, 0, 0);
INSERT INTO Imported_Data_a (Trans_id, Trans_date, Remarks, User_id, Posted, Deleted) VALUES (82, 20240211, '', 2, 0, 0);
INSERT INTO Imported_Data_b (Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, LastMonthSoldItemQty, Vendor_id, Store_id)
  VALUES (81, 1, 'AMX250', 35, 1, 1, 36, 14, 2, 4);
INSERT INTO Imported_Data_b (Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, LastMonthSoldItemQty, Vendor_id, Store_id)
  VALUES (82, 1, 'VITC', 12, 1, 1, 0, 3, 3, 1);
-- Payments for the payment voucher print: one to a vendor, a deleted one to a customer.
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted, Source_id, Remarks)
  VALUES (6, 2, 20240225, 2, -1, 1250.75, 0, 3, 0, 0, 7, 'Rent share');
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Vendor_id, Debits, Credits, User_id, Pay_mode, Deleted, Source_id)
  VALUES (1, 4, 20240226, 1, -1, 75, 0, 2, 1, 1, 5);
-- The point of sale: a till invoice of terminal 1 paid in cash by Salma.
INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Disc_a, Disc_b, Extra_cost,
  Net_cost, Amount_Cash, Amount_Credit, AmountRejected, User_id, Deleted, Posted, V_Cash_Id, V_Cash_Type, V_Cash_POS)
  VALUES (1, 1, 7, 501, 20240212, 80, 0, 0, 0, 80, 80, 0, 0, 3, 0, 0, 1, 0, 1);
INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date,
  Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Disc_a, Disc_b, Profit)
  VALUES (1, 7, 501, 1, 1, 'P500', 0, 20240212, 0, 1, 1, 2, 0, 2, 10, 25, 0, 0, 30);
INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date,
  Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Disc_a, Disc_b, Profit)
  VALUES (1, 7, 501, 1, 2, 'AMX250', 0, 20240212, 0, 1, 1, 1, 0, 1, 20, 30, 0, 0, 10);
-- Stock vouchers: receiving 12 and 13 (cancelled) of store 1, outlay 12 (cancelled) of store 1 and 14 of store 4.
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, Remarks, Deleted, Posted) VALUES (1, 1, 12, 20240301, 2, 'Opening stock', 0, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, Remarks, Deleted, Posted) VALUES (1, 1, 13, 20240302, 3, '', 1, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, Remarks, Deleted, Posted) VALUES (1, 2, 12, 20240303, 3, 'Damaged', 1, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, Remarks, Deleted, Posted) VALUES (4, 2, 14, 20240304, 2, '', 0, 0);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Cost, Price, Deleted)
  VALUES (1, 1, 12, 1, 'P500', 3, 20240301, 20261130, 1, 1, 4, 4, 7.25, 9.5, 0);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Cost, Price, Deleted)
  VALUES (1, 1, 12, 2, 'AMX250', 0, 20240301, 0, 2, 1, 10, 10, 3, 4, 0);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Cost, Price, Deleted)
  VALUES (1, 1, 13, 1, 'VITC', 0, 20240302, 0, 1, 1, 6, 6, 1, 2, 1);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Cost, Price, Deleted)
  VALUES (1, 2, 12, 1, 'P500', 3, 20240303, 20261130, 1, 1, 2, 2, 7.25, 9.5, 1);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_out, Cost, Price, Deleted)
  VALUES (4, 2, 14, 1, 'VITC', 0, 20240304, 0, 1, 1, 5, 5, 1, 2, 0);
-- Postponed bills in store 4: open ones of both types of each side, and bills that are not
-- open (paid up, deleted, credit, not postponed) or are returns.
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 7, 101, 20240203, 1, 2, 200, 200, 50, 0, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 11, 102, 20240204, 2, 3, 80, 80, 0, 0, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 7, 103, 20240205, 1, 2, 60, 60, 60, 0, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 7, 104, 20240206, 1, 2, 70, 70, 0, 1, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 7, 105, 20240207, 2, 2, 90, 90, 0, 0, 1, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 7, 106, 20240208, 2, 2, 40, 40, 10, 0, 0, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 8, 107, 20240209, 1, 2, 25, 25, 0, 0, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 5, 111, 20240203, 1, 2, 500, 500, 200, 0, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 10, 112, 20240204, 2, 3, 90.5, 90.5, 0, 0, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 5, 113, 20240205, 1, 2, 60, 60, 60, 0, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 5, 114, 20240206, 1, 2, 70, 70, 0, 1, 1, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 5, 115, 20240207, 2, 2, 90, 90, 0, 0, 1, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 10, 116, 20240208, 2, 2, 40, 40, 10, 0, 0, 1);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no)
  VALUES (4, 6, 117, 20240209, 1, 2, 25, 25, 0, 0, 1, 1);
-- Stock vouchers of store 1 listed with their values: an adjustment with one line and a
-- transfer without lines.
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, Remarks, Deleted, Posted) VALUES (1, 3, 15, 20240305, 2, 'Count of March', 0, 0);
INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, Remarks, Deleted, Posted) VALUES (1, 4, 16, 20240306, 3, 'Empty transfer', 0, 0);
INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Cost, Price, Deleted)
  VALUES (1, 3, 15, 1, 'VITC', 0, 20240305, 0, 1, 1, 2, 2, 5, 8, 0);
-- Point-of-sale invoices and a return in both stores, a deleted one; a deleted purchase
-- order; offers by the other representative and by none, one deleted.
INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Cust_id, Net_cost, User_id, Deleted)
  VALUES (1, 1, 7, 201, 20240210, 1, 55, 2, 0);
INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Cust_id, Net_cost, User_id, Deleted, Rej_Store_id, Rej_Trans_type, Rej_Cashier_id, Rej_Trans_id)
  VALUES (1, 1, 8, 202, 20240211, 1, 11, 2, 0, 1, 7, 1, 201);
INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Cust_id, Net_cost, User_id, Deleted)
  VALUES (2, 4, 7, 203, 20240212, 2, 66, 3, 0);
INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Cust_id, Net_cost, User_id, Deleted)
  VALUES (1, 1, 7, 204, 20240213, 2, 44, 3, 1);
INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Vendor_id, Remarks, User_id, Deleted, Posted)
  VALUES (1, 1, 33, 20240208, 2, 'Cancelled order', 2, 1, 0);
INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Valid_end, Cust_id, Comm_id, Items_cost, Disc_a, Net_cost, User_id, Deleted, Posted)
  VALUES (1, 42, 20240207, 20240307, 1, 1, 150, 0, 150, 2, 0, 0);
INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Valid_end, Cust_id, Comm_id, Items_cost, Disc_a, Net_cost, User_id, Deleted, Posted)
  VALUES (1, 43, 20240209, 20240309, 1, 0, 75.25, 0, 75.25, 2, 1, 0);
INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Valid_end, Cust_id, Comm_id, Items_cost, Disc_a, Net_cost, User_id, Deleted, Posted)
  VALUES (4, 44, 20240209, 20240309, 2, 1, 33, 0, 33, 3, 0, 0);
-- Vendors and customers with Latin names, contacts and phones for the master lists: names
-- holding "%", "_" and an apostrophe, and inactive ones.
INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Contact, Phone_1, Phone_2, Fax, Mobile, Is_active)
  VALUES (7, '107', 'Alpha Pharm', 'Alpha Pharm', 'Mr. Adel', '0225550101', '0225550102', '0225550103', '01005550104', 1);
INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Contact, Is_active) VALUES (8, '108', 'Sale 50%', 'Sale 50%', 'Ms. Hoda', 0);
INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES (9, '109', 'a_b', 'a_b', 1);
INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES (10, '110', 'axb', 'axb', 1);
INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES (11, '111', 'PH', 'PH', 1);
INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES (12, '112', 'Nour''s Store', 'Nour''s Store', 1);
INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Contact, Phone_1, Mobile, Is_active)
  VALUES (5, '205', 'Pharma Point', 'Pharma Point', 'Dr. Samir', '0233330001', '01113330002', 1);
INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Contact, Is_active) VALUES (6, '206', 'Beta_Care', 'Beta_Care', 'Mr. Fady', 0);
INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_active) VALUES (7, '207', 'Amir''s', 'Amir''s', 1);
-- The return of the point of sale: return 31 takes one Panadol back from till invoice 501.
INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Extra_cost, Net_cost,
  User_id, Deleted, Posted, Rej_Store_id, Rej_Trans_type, Rej_Cashier_id, Rej_Trans_id, V_Cash_Id, V_Cash_Type, V_Cash_POS)
  VALUES (1, 1, 8, 31, 20240213, 25, 2.5, 27.5, 3, 0, 0, 1, 7, 1, 501, 1, 1, 1);
INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date,
  Unit_id, Unit_qty, Qty, Qty_in, Price, Return_id)
  VALUES (1, 8, 31, 1, 1, 'P500', 0, 20240213, 0, 1, 1, 1, 1, 25, 1);
