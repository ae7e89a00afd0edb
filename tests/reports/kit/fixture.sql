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
INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, '201', 'صيدلية الأمل', 'Al Amal Pharmacy');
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

-- Vouchers: a vendor payment, a customer receipt and a deleted vendor receipt.
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Deleted)
  VALUES (6, 1, 20240120, 1, 500, 0, 2, 0, 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Deleted)
  VALUES (0, 2, 20240210, 1, 0, 150, 2, 0, 0);
INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Deleted)
  VALUES (5, 3, 20240221, 2, 0, 100, 3, 0, 1);
