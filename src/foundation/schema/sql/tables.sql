-- Kestrum database: tables, keys, indexes and code lists, shared by both engines.
--
-- Written once in SQL that SQLite and PostgreSQL both accept. Every integer column is
-- INTEGER (32-bit at least on both engines: ids, row numbers and stocktaking numbers
-- outgrow 16 bits). Flags are INTEGER 0/1 and the truth value is 1 everywhere.
-- MONEY is replaced when the script is prepared: REAL on SQLite, NUMERIC(19,4) on
-- PostgreSQL. Names are unquoted so PostgreSQL folds them and lookups stay
-- case-insensitive. One statement per ";", no ";" inside a statement.
--
-- A column that holds the key of a store, item, unit, customer, vendor, terminal or user
-- says so after it (MasterReferences.h reads these): "names T" (the record may not be
-- deleted while this names it), "belongs to T" (removed with the record), "cleared with T"
-- (emptied when the record goes) or "records T" (history that outlives it). A table whose
-- columns name records gives its title, Arabic | English, on its CREATE TABLE line.

-- Users and rights -----------------------------------------------------------------

CREATE TABLE secUsers (
  User_id INTEGER NOT NULL,
  Parent_id INTEGER DEFAULT 0,
  User_name VARCHAR(50) NOT NULL,
  User_pass VARCHAR(255),
  Features INTEGER DEFAULT 4095,
  Expires INTEGER DEFAULT 0,
  Expire_date INTEGER DEFAULT 0,
  Expired INTEGER DEFAULT 0,
  Phone VARCHAR(15),
  Email VARCHAR(128),
  CONSTRAINT PK_SECUSERS PRIMARY KEY (User_id)
);
CREATE UNIQUE INDEX secUsers_K0 ON secUsers (User_id);
CREATE UNIQUE INDEX secUsers_K1 ON secUsers (User_name);
CREATE UNIQUE INDEX secUsers_K2 ON secUsers (Parent_id, User_id);

CREATE TABLE secUsersList (
  User_id INTEGER NOT NULL, -- belongs to secUsers
  Sec_ID INTEGER NOT NULL,
  Sec_name VARCHAR(50) NOT NULL,
  Features INTEGER DEFAULT 0,
  CONSTRAINT PK_SECUSERSLIST PRIMARY KEY (User_id, Sec_ID)
);

CREATE TABLE secLog ( -- title: سجل المستخدمين | users' log
  Log_date INTEGER NOT NULL,
  Log_time INTEGER NOT NULL,
  User_id INTEGER NOT NULL, -- names secUsers
  Sec_ID INTEGER,
  OP_Remarks VARCHAR(100),
  CONSTRAINT PK_SECLOG PRIMARY KEY (Log_date, Log_time, User_id)
);

CREATE TABLE Stores_user ( -- title: مستودعات المستخدمين | stores allowed to users
  Store_id INTEGER NOT NULL, -- names Stores
  User_id INTEGER NOT NULL, -- belongs to secUsers
  CONSTRAINT PK_STORES_USER PRIMARY KEY (Store_id, User_id)
);

CREATE TABLE sec_Functions (
  Func_id INTEGER NOT NULL,
  Type_id INTEGER,
  Desc_a VARCHAR(100),
  Desc_e VARCHAR(100),
  Unit_name VARCHAR(50),
  CONSTRAINT PK_SEC_FUNCTIONS PRIMARY KEY (Func_id)
);

CREATE TABLE sec_Perm (
  User_id INTEGER NOT NULL, -- belongs to secUsers
  Func_id INTEGER NOT NULL,
  Can_open INTEGER NOT NULL DEFAULT 1,
  Can_Add INTEGER NOT NULL DEFAULT 1,
  Can_Edit INTEGER NOT NULL DEFAULT 1,
  Can_Del INTEGER NOT NULL DEFAULT 1,
  CONSTRAINT PK_SEC_PERM PRIMARY KEY (User_id, Func_id)
);

-- Settings ---------------------------------------------------------------------------

CREATE TABLE Settings ( -- title: الإعدادات | settings
  Setting_id INTEGER NOT NULL,
  Setting_name VARCHAR(50),
  Setting_value VARCHAR(128), -- names Stores in setting 158 (a user's default store)
  -- names Stores in setting 253 (the store that serves the web shop)
  -- names POS in setting 250 (the terminal a user sells at)
  -- names Customers in setting 156 (the cash customer)
  Dept_ID INTEGER NOT NULL DEFAULT 0,
  User_ID INTEGER NOT NULL DEFAULT 0, -- belongs to secUsers
  CONSTRAINT PK_SETTINGS PRIMARY KEY (Setting_id, Dept_ID, User_ID)
);

CREATE TABLE Options (
  User_id INTEGER NOT NULL, -- belongs to secUsers
  Option_name VARCHAR(64) NOT NULL,
  Option_data TEXT,
  CONSTRAINT PK_OPTIONS PRIMARY KEY (User_id, Option_name)
);
CREATE INDEX Options_Key_1 ON Options (User_id, Option_name);
CREATE INDEX Options_Key_2 ON Options (Option_name);

CREATE TABLE DataVer (
  ID INTEGER NOT NULL,
  App_ver VARCHAR(20),
  Ver_date INTEGER,
  CONSTRAINT PK_DATAVER PRIMARY KEY (ID)
);

CREATE TABLE List_Names (
  List_Id INTEGER NOT NULL,
  Name_a VARCHAR(50),
  Name_e VARCHAR(50),
  Is_system INTEGER DEFAULT 0,
  Can_Add INTEGER DEFAULT 1,
  CONSTRAINT PK_LIST_NAMES PRIMARY KEY (List_Id)
);

CREATE TABLE Lists (
  List_Id INTEGER NOT NULL,
  Item_Id INTEGER NOT NULL,
  Name_a VARCHAR(50),
  Name_e VARCHAR(50),
  Can_Del INTEGER DEFAULT 1,
  Can_Edit INTEGER DEFAULT 1,
  CONSTRAINT PK_LISTS PRIMARY KEY (List_Id, Item_Id)
);

-- Code lists -------------------------------------------------------------------------

CREATE TABLE LTType (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(30) NOT NULL,
  Name_e VARCHAR(30) NOT NULL,
  CONSTRAINT PK_LTTYPE PRIMARY KEY (Item_id)
);
CREATE INDEX LTType_Key_1 ON LTType (Item_id);
CREATE INDEX LTType_Key_2 ON LTType (Name_a);
CREATE INDEX LTType_Key_3 ON LTType (Name_e);

CREATE TABLE LVType (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(30) NOT NULL,
  Name_e VARCHAR(30) NOT NULL,
  CONSTRAINT PK_LVTYPE PRIMARY KEY (Item_id)
);
CREATE INDEX LVType_Key_1 ON LVType (Item_id);
CREATE INDEX LVType_Key_2 ON LVType (Name_a);
CREATE INDEX LVType_Key_3 ON LVType (Name_e);

-- The voucher kinds and the patient file kinds the day journal names.
CREATE TABLE VoucherTypes (
  Item_id SMALLINT NOT NULL,
  Name_a VARCHAR(30),
  Name_e VARCHAR(30),
  CONSTRAINT PK_VOUCHERTYPES PRIMARY KEY (Item_id)
);

CREATE TABLE FileTypes (
  Item_id SMALLINT NOT NULL,
  Name_a VARCHAR(30),
  Name_e VARCHAR(30),
  CONSTRAINT PK_FILETYPES PRIMARY KEY (Item_id)
);

CREATE TABLE POS_LVType (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(30) NOT NULL,
  Name_e VARCHAR(30) NOT NULL,
  CONSTRAINT PK_POS_LVTYPE PRIMARY KEY (Item_id)
);
CREATE INDEX POS_LVType_Key_1 ON POS_LVType (Item_id);
CREATE INDEX POS_LVType_Key_2 ON POS_LVType (Name_a);
CREATE INDEX POS_LVType_Key_3 ON POS_LVType (Name_e);

CREATE TABLE LPayMethod (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(30) NOT NULL,
  Name_e VARCHAR(30) NOT NULL,
  CONSTRAINT PK_LPAYMETHOD PRIMARY KEY (Item_id)
);

CREATE TABLE Payment_methods (
  id INTEGER NOT NULL,
  name_a VARCHAR(10) NOT NULL,
  name_e VARCHAR(10) NOT NULL,
  CONSTRAINT PK_PAYMENT_METHODS PRIMARY KEY (id)
);

CREATE TABLE LCCard (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(50) NOT NULL,
  Name_e VARCHAR(50) NOT NULL,
  CONSTRAINT PK_LCCARD PRIMARY KEY (Item_id)
);

CREATE TABLE LDealType (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(50) NOT NULL,
  Name_e VARCHAR(50) NOT NULL,
  CONSTRAINT PK_LDEALTYPE PRIMARY KEY (Item_id)
);

CREATE TABLE LPurchaseTypes (
  Item_Id INTEGER NOT NULL,
  Name_a VARCHAR(15) NOT NULL,
  Name_E VARCHAR(15) NOT NULL,
  CONSTRAINT PK_LPURCHASETYPES PRIMARY KEY (Item_Id)
);
CREATE INDEX LpurchaseType ON LPurchaseTypes (Item_Id);

CREATE TABLE LMonth (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(50) NOT NULL,
  Name_e VARCHAR(50) NOT NULL,
  CONSTRAINT PK_LMONTH PRIMARY KEY (Item_id)
);

CREATE TABLE LCountry (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(30) NOT NULL,
  Name_e VARCHAR(30) NOT NULL,
  CONSTRAINT PK_LCOUNTRY PRIMARY KEY (Item_id)
);

-- Delivery states of web orders (Trans_a.DeliveryStatus_id).
CREATE TABLE LDeliveryState (
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(30) NOT NULL,
  Name_e VARCHAR(30) NOT NULL,
  CONSTRAINT PK_LDELIVERYSTATE PRIMARY KEY (Item_id)
);

-- Items and units --------------------------------------------------------------------

CREATE TABLE Items ( -- title: الأصناف | items
  Item_id VARCHAR(35) NOT NULL,
  Name_a VARCHAR(100) NOT NULL,
  Name_e VARCHAR(100) NOT NULL,
  Group_id INTEGER,
  Vendor_id INTEGER, -- cleared with Vendors
  Vendor_code VARCHAR(15),
  Unit_id INTEGER NOT NULL, -- names LUnit
  Stocktaking_Unit INTEGER DEFAULT 0, -- names LUnit
  Photo VARCHAR(250),
  Use_date INTEGER NOT NULL DEFAULT 0,
  Is_asm INTEGER NOT NULL DEFAULT 0,
  Can_buy INTEGER NOT NULL DEFAULT 1,
  Can_sell INTEGER NOT NULL DEFAULT 1,
  Remarks TEXT,
  Location VARCHAR(50),
  Qty_order MONEY DEFAULT 0,
  Qty_ask MONEY DEFAULT 0,
  User_id INTEGER, -- names secUsers
  Country_Of_Origin_id INTEGER,
  Has_VAT INTEGER NOT NULL DEFAULT 1,
  Visible_inWebPage INTEGER NOT NULL DEFAULT 0,
  WebSitePrice MONEY DEFAULT 0,
  WebSiteShotDesc TEXT,
  WebSiteDescription TEXT,
  CONSTRAINT PK_ITEMS PRIMARY KEY (Item_id)
);
CREATE UNIQUE INDEX Items_Key_1 ON Items (Name_a);
CREATE UNIQUE INDEX Items_Key_2 ON Items (Name_e);
CREATE INDEX Items_Key_3 ON Items (Group_id);
CREATE INDEX Items_Key_4 ON Items (Vendor_id);
CREATE INDEX Items_Key_5 ON Items (Vendor_code);
CREATE INDEX Items_Key_6 ON Items (User_id);

CREATE TABLE Items_units ( -- title: وحدات الأصناف | item units
  Item_id VARCHAR(35) NOT NULL, -- belongs to Items
  Unit_id INTEGER NOT NULL, -- names LUnit
  Qty MONEY DEFAULT 1,
  Cost MONEY DEFAULT 0,
  Price MONEY DEFAULT 0,
  CONSTRAINT PK_ITEMS_UNITS PRIMARY KEY (Item_id, Unit_id)
);
CREATE INDEX Items_units_Key_2 ON Items_units (Unit_id);

CREATE TABLE Items_Barcode ( -- title: باركود الأصناف | item barcodes
  Item_ID VARCHAR(35) NOT NULL, -- belongs to Items
  BarCode VARCHAR(35) NOT NULL,
  CONSTRAINT PK_ITEMS_BARCODE PRIMARY KEY (Item_ID, BarCode)
);
CREATE INDEX Item_barcode_Key_1 ON Items_Barcode (Item_ID, BarCode);
CREATE UNIQUE INDEX Item_barcode_Key_2 ON Items_Barcode (BarCode);

CREATE TABLE Items_alter ( -- title: بدائل الأصناف | item alternatives
  Item_id VARCHAR(35) NOT NULL, -- belongs to Items
  Alter_id VARCHAR(35) NOT NULL, -- cleared with Items
  Remarks VARCHAR(50),
  CONSTRAINT PK_ITEMS_ALTER PRIMARY KEY (Item_id, Alter_id)
);
CREATE INDEX Items_alter_Key_2 ON Items_alter (Alter_id);

CREATE TABLE Items_asm ( -- title: مكونات الأطقم | kit components
  Item_id VARCHAR(35) NOT NULL, -- belongs to Items
  Asm_id VARCHAR(35) NOT NULL, -- names Items
  Qty MONEY DEFAULT 0,
  CONSTRAINT PK_ITEMS_ASM PRIMARY KEY (Item_id, Asm_id)
);
CREATE INDEX Items_asm_Key_2 ON Items_asm (Asm_id);

CREATE TABLE Items_prices ( -- title: أسعار التشغيلات | batch prices
  Item_id VARCHAR(35) NOT NULL, -- belongs to Items
  Unit_id INTEGER NOT NULL, -- names LUnit
  Batch_ID INTEGER NOT NULL DEFAULT 0,
  Exp_Date INTEGER NOT NULL DEFAULT 0,
  Purch_Price MONEY DEFAULT 0,
  Sales_Price MONEY DEFAULT 0,
  CONSTRAINT PK_ITEMS_PRICES PRIMARY KEY (Item_id, Unit_id, Batch_ID, Exp_Date)
);
CREATE INDEX Index_1 ON Items_prices (Item_id, Unit_id);
CREATE INDEX Index_2 ON Items_prices (Item_id);

-- Pictures of an item; the picture files live in the files folder under "Items".
CREATE TABLE Items_Photos (
  Item_ID VARCHAR(35) NOT NULL, -- belongs to Items
  Row_ID INTEGER NOT NULL,
  Photo VARCHAR(250),
  IMainPhoto INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT PK_ITEMS_PHOTOS PRIMARY KEY (Item_ID, Row_ID)
);

CREATE TABLE LUnit ( -- title: الوحدات | units
  Item_id INTEGER NOT NULL,
  Name_a VARCHAR(30) NOT NULL,
  Name_e VARCHAR(30) NOT NULL,
  CONSTRAINT PK_LUNIT PRIMARY KEY (Item_id)
);
CREATE INDEX LUnit_Key_1 ON LUnit (Item_id);
CREATE INDEX LUnit_Key_2 ON LUnit (Name_a);
CREATE INDEX LUnit_Key_3 ON LUnit (Name_e);

CREATE TABLE IGroups ( -- title: مجموعات الأصناف | item groups
  Group_id INTEGER NOT NULL,
  Group_name VARCHAR(100) NOT NULL,
  Group_name_e VARCHAR(100) NOT NULL,
  Parent_id INTEGER,
  CONSTRAINT PK_IGROUPS PRIMARY KEY (Group_id)
);
CREATE UNIQUE INDEX IGroups_Key_1 ON IGroups (Group_name);

CREATE TABLE LowestItemCost ( -- title: أقل تكلفة للأصناف | lowest item costs
  Trans_ID INTEGER NOT NULL,
  Item_id VARCHAR(35), -- names Items
  Cost MONEY DEFAULT 0,
  Price MONEY DEFAULT 0,
  Mod_Date INTEGER,
  CONSTRAINT PK_LOWESTITEMCOST PRIMARY KEY (Trans_ID)
);

-- Stores and terminals ---------------------------------------------------------------

CREATE TABLE Stores ( -- title: المستودعات | stores
  Store_id INTEGER NOT NULL,
  Store_name VARCHAR(100),
  Store_nameE VARCHAR(100),
  Address TEXT,
  Phone VARCHAR(20),
  Contact VARCHAR(50),
  Is_Main_store INTEGER NOT NULL DEFAULT 0,
  Is_Expiry_store INTEGER NOT NULL DEFAULT 0,
  gps_Latitude FLOAT,
  gps_Longitude FLOAT,
  CONSTRAINT PK_STORES PRIMARY KEY (Store_id)
);
CREATE INDEX Stores_Key_1 ON Stores (Store_name);
CREATE INDEX Stores_Key_3 ON Stores (Store_nameE);

CREATE TABLE POS (
  POS_id INTEGER NOT NULL,
  POS_name VARCHAR(50) NOT NULL,
  Is_active INTEGER NOT NULL DEFAULT 1,
  POS_Serial VARCHAR(50),
  CONSTRAINT PK_POS PRIMARY KEY (POS_id)
);
CREATE INDEX POS_Key_1 ON POS (POS_id);
CREATE INDEX POS_Key_2 ON POS (POS_name);

-- Customers, vendors and their lists -------------------------------------------------

CREATE TABLE Customers ( -- title: العملاء | customers
  Cust_id INTEGER NOT NULL,
  Cust_Code VARCHAR(100) NOT NULL,
  Cust_name VARCHAR(100) NOT NULL,
  Cust_nameE VARCHAR(100) NOT NULL,
  Area_id INTEGER,
  Class_id INTEGER,
  Comm_id INTEGER,
  Contact VARCHAR(50),
  Phone_1 VARCHAR(15),
  Phone_2 VARCHAR(15),
  Fax VARCHAR(15),
  Mobile VARCHAR(15),
  EMail VARCHAR(50),
  WEB VARCHAR(100),
  Address TEXT,
  Remarks TEXT,
  Max_credits MONEY DEFAULT 0,
  Max_period INTEGER,
  Is_active INTEGER NOT NULL DEFAULT 1,
  Debits MONEY DEFAULT 0,
  Credits MONEY DEFAULT 0,
  Acc_Cust_ID MONEY,
  User_id INTEGER, -- names secUsers
  gps_Latitude FLOAT,
  gps_Longitude FLOAT,
  gps_location TEXT,
  Approved INTEGER NOT NULL DEFAULT 0,
  Reg_Date INTEGER DEFAULT 0,
  EnableLogin INTEGER NOT NULL DEFAULT 0,
  User_name VARCHAR(200),
  User_pass VARCHAR(255),
  Features INTEGER DEFAULT 0,
  Favourite_Store_id INTEGER, -- names Stores
  Parent_id INTEGER DEFAULT 0,
  Expires INTEGER NOT NULL DEFAULT 0,
  Expire_date INTEGER DEFAULT 0,
  Expired INTEGER NOT NULL DEFAULT 0,
  File_type SMALLINT,
  File_id INTEGER,
  CONSTRAINT PK_CUSTOMERS PRIMARY KEY (Cust_id)
);
CREATE UNIQUE INDEX Customers_code_1 ON Customers (Cust_Code);
CREATE UNIQUE INDEX Customers_Key_4 ON Customers (Cust_id);
CREATE INDEX Customers_Key_1 ON Customers (Cust_name);
CREATE INDEX Customers_Key_2 ON Customers (Contact);
CREATE INDEX Customers_Key_3 ON Customers (User_id);

CREATE TABLE Vendors ( -- title: الموردين | vendors
  Vendor_id INTEGER NOT NULL,
  Vendor_Code VARCHAR(100) NOT NULL,
  Vendor_name VARCHAR(100) NOT NULL,
  Vendor_nameE VARCHAR(100) NOT NULL,
  Contact VARCHAR(50),
  Phone_1 VARCHAR(15),
  Phone_2 VARCHAR(15),
  Fax VARCHAR(15),
  Mobile VARCHAR(15),
  EMail VARCHAR(50),
  WEB VARCHAR(100),
  Address TEXT,
  Remarks TEXT,
  Is_active INTEGER NOT NULL DEFAULT 1,
  Debits MONEY DEFAULT 0,
  Credits MONEY DEFAULT 0,
  Acc_Vendor_ID MONEY DEFAULT 0,
  User_id INTEGER, -- names secUsers
  CONSTRAINT PK_VENDORS PRIMARY KEY (Vendor_id)
);
CREATE UNIQUE INDEX Vendors_Key_4 ON Vendors (Vendor_id);
CREATE UNIQUE INDEX Vendors_code_1 ON Vendors (Vendor_Code);
CREATE INDEX Vendors_Key_1 ON Vendors (Vendor_name);
CREATE INDEX Vendors_Key_2 ON Vendors (Contact);
CREATE INDEX Vendors_Key_3 ON Vendors (User_id);

CREATE TABLE Areas (
  Area_id INTEGER NOT NULL,
  Area_name VARCHAR(50) NOT NULL,
  Parent_id INTEGER,
  CONSTRAINT PK_AREAS PRIMARY KEY (Area_id)
);
CREATE UNIQUE INDEX Area_Key_1 ON Areas (Area_name);

CREATE TABLE Cust_class (
  Class_id INTEGER NOT NULL,
  Name_a VARCHAR(50) NOT NULL,
  Name_e VARCHAR(50) NOT NULL,
  Disc MONEY DEFAULT 0,
  CONSTRAINT PK_CUST_CLASS PRIMARY KEY (Class_id)
);
CREATE INDEX Cust_Class_Key ON Cust_class (Class_id);

CREATE TABLE Commissary (
  Comm_id INTEGER NOT NULL,
  Comm_name VARCHAR(50) NOT NULL,
  Amount MONEY DEFAULT 0,
  Rate MONEY DEFAULT 0,
  Deal_type INTEGER,
  Is_active INTEGER NOT NULL DEFAULT 1,
  Collect INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT PK_COMMISSARY PRIMARY KEY (Comm_id)
);
CREATE INDEX Commissary_Key_1 ON Commissary (Comm_id);
CREATE INDEX Commissary_Key_2 ON Commissary (Comm_name);

CREATE TABLE Drivers (
  Driver_id INTEGER NOT NULL,
  Driver_name VARCHAR(50) NOT NULL,
  Remarks TEXT,
  Is_active INTEGER NOT NULL DEFAULT 1,
  CONSTRAINT PK_DRIVERS PRIMARY KEY (Driver_id)
);
CREATE INDEX Drivers_Key_1 ON Drivers (Driver_name);

CREATE TABLE Banks ( -- title: البنوك | banks
  Bank_id INTEGER NOT NULL,
  Bank_Code VARCHAR(100) NOT NULL,
  Bank_name VARCHAR(100) NOT NULL,
  Bank_nameE VARCHAR(100) NOT NULL,
  Contact VARCHAR(50),
  Phone_1 VARCHAR(15),
  Phone_2 VARCHAR(15),
  Fax VARCHAR(15),
  Mobile VARCHAR(15),
  EMail VARCHAR(50),
  WEB VARCHAR(100),
  Address TEXT,
  Remarks TEXT,
  Is_active INTEGER NOT NULL DEFAULT 1,
  Acc_Bank_ID MONEY,
  User_id INTEGER, -- names secUsers
  CONSTRAINT PK_BANKS PRIMARY KEY (Bank_id)
);
CREATE UNIQUE INDEX Banks_code_1 ON Banks (Bank_Code);
CREATE UNIQUE INDEX Index_83CD128C_5D2C_4BF4 ON Banks (Bank_id);
CREATE UNIQUE INDEX Banks_Key_1 ON Banks (Bank_name);
CREATE INDEX Banks_Key_2 ON Banks (Contact);
CREATE INDEX Banks_Key_3 ON Banks (User_id);

-- Stock, stocktaking and monthly ledgers ---------------------------------------------

CREATE TABLE Items_stock ( -- title: أرصدة المخزون | stock
  Store_id INTEGER NOT NULL, -- names Stores
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Batch_id INTEGER NOT NULL DEFAULT 0,
  Exp_date INTEGER NOT NULL DEFAULT 0,
  Qty_in MONEY DEFAULT 0,
  Qty_out MONEY DEFAULT 0,
  Qty_book MONEY DEFAULT 0,
  CONSTRAINT PK_ITEMS_STOCK PRIMARY KEY (Store_id, Item_id, Batch_id, Exp_date)
);
CREATE INDEX Items_stock_Key_4 ON Items_stock (Batch_id);
CREATE INDEX Items_stock_Key_5 ON Items_stock (Exp_date);

CREATE TABLE Items_ledger ( -- title: دفاتر الأصناف | item ledgers
  Store_id INTEGER NOT NULL, -- names Stores
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Year_id INTEGER NOT NULL,
  Month_id INTEGER NOT NULL,
  Qty_start MONEY DEFAULT 0,
  Qty_in MONEY DEFAULT 0,
  Qty_out MONEY DEFAULT 0,
  Qty_end MONEY DEFAULT 0,
  CONSTRAINT PK_ITEMS_LEDGER PRIMARY KEY (Store_id, Item_id, Year_id, Month_id)
);
CREATE INDEX Items_ledger_Key_4 ON Items_ledger (Year_id);
CREATE INDEX Items_ledger_Key_5 ON Items_ledger (Month_id);

CREATE TABLE Stock_a ( -- title: أوراق الجرد | stocktaking sheets
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  V_Store_id INTEGER, -- names Stores
  V_Trans_type INTEGER,
  Trans_date INTEGER,
  V_Serial_id INTEGER,
  Posted INTEGER NOT NULL DEFAULT 0,
  Remarks TEXT,
  Total_cost MONEY DEFAULT 0,
  Total_Difference MONEY DEFAULT 0,
  User_id INTEGER, -- names secUsers
  CONSTRAINT PK_STOCK_A PRIMARY KEY (Store_id, Trans_id)
);
CREATE INDEX Stock_a_Key_1 ON Stock_a (Trans_date);
CREATE INDEX Stock_a_Key_2 ON Stock_a (User_id);
CREATE INDEX Stock_a_Key_4 ON Stock_a (Trans_id);

CREATE TABLE Stock_b ( -- title: أصناف أوراق الجرد | stocktaking sheet lines
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Batch_id INTEGER NOT NULL DEFAULT 0,
  Exp_date INTEGER NOT NULL DEFAULT 0,
  Qty MONEY DEFAULT 0,
  Unit_id INTEGER NOT NULL, -- names LUnit
  Unit_qty MONEY DEFAULT 0,
  Difference MONEY DEFAULT 0,
  Qty_Stock MONEY DEFAULT 0,
  Unit_Cost MONEY DEFAULT 0,
  Remarks VARCHAR(50),
  cost MONEY DEFAULT 0,
  Price MONEY DEFAULT 0,
  -- What the count is worth at cost and at price, worked when the line is written (its
  -- batch valued at what it was bought at then), so a sheet's totals are summed, never
  -- worked again line by line. NULL: a line an older version wrote, worked when read.
  Count_cost MONEY,
  Count_price MONEY,
  CONSTRAINT PK_STOCK_B PRIMARY KEY (Store_id, Trans_id, Item_id, Unit_id, Batch_id, Exp_date)
);
CREATE INDEX Stock_b_Key_1 ON Stock_b (Item_id);
CREATE INDEX Stock_b_Key_3 ON Stock_b (Trans_id);
-- The sheet's lines as its screen lists them, a window at a time: by item, batch, expiry.
CREATE INDEX Stock_b_Key_4 ON Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id);

CREATE TABLE Cust_ledger (
  Cust_id INTEGER NOT NULL, -- belongs to Customers
  Year_id INTEGER NOT NULL,
  Month_id INTEGER NOT NULL,
  Start_debits MONEY DEFAULT 0,
  Start_credits MONEY DEFAULT 0,
  Trans_debits MONEY DEFAULT 0,
  Trans_credits MONEY DEFAULT 0,
  End_debits MONEY DEFAULT 0,
  End_credits MONEY DEFAULT 0,
  CONSTRAINT PK_CUST_LEDGER PRIMARY KEY (Cust_id, Year_id, Month_id)
);
CREATE INDEX Cust_ledger_Key_1 ON Cust_ledger (Cust_id);
CREATE INDEX Cust_ledger_Key_2 ON Cust_ledger (Year_id);
CREATE INDEX Cust_ledger_Key_3 ON Cust_ledger (Month_id);

CREATE TABLE Vendors_ledger (
  Vendor_id INTEGER NOT NULL, -- belongs to Vendors
  Year_id INTEGER NOT NULL,
  Month_id INTEGER NOT NULL,
  Start_debits MONEY DEFAULT 0,
  Start_credits MONEY DEFAULT 0,
  Trans_debits MONEY DEFAULT 0,
  Trans_credits MONEY DEFAULT 0,
  End_debits MONEY DEFAULT 0,
  End_credits MONEY DEFAULT 0,
  CONSTRAINT PK_VENDORS_LEDGER PRIMARY KEY (Vendor_id, Year_id, Month_id)
);
CREATE INDEX Vendors_ledger_Key_2 ON Vendors_ledger (Year_id);
CREATE INDEX Vendors_ledger_Key_3 ON Vendors_ledger (Month_id);

CREATE TABLE Cash_ledger (
  Year_id INTEGER NOT NULL,
  Month_id INTEGER NOT NULL,
  Start_debits MONEY DEFAULT 0,
  Start_credits MONEY DEFAULT 0,
  Trans_debits MONEY DEFAULT 0,
  Trans_credits MONEY DEFAULT 0,
  End_debits MONEY DEFAULT 0,
  End_credits MONEY DEFAULT 0,
  CONSTRAINT PK_CASH_LEDGER PRIMARY KEY (Year_id, Month_id)
);
CREATE INDEX Cash_ledger_Key_1 ON Cash_ledger (Year_id);
CREATE INDEX Cash_ledger_Key_2 ON Cash_ledger (Month_id);

CREATE TABLE POS_Cash_ledger ( -- title: دفاتر نقدية نقاط البيع | terminal cash ledgers
  Year_id INTEGER NOT NULL,
  Month_id INTEGER NOT NULL,
  POS_id INTEGER NOT NULL, -- names POS
  Start_debits MONEY DEFAULT 0,
  Start_credits MONEY DEFAULT 0,
  Trans_debits MONEY DEFAULT 0,
  Trans_credits MONEY DEFAULT 0,
  End_debits MONEY DEFAULT 0,
  End_credits MONEY DEFAULT 0,
  CONSTRAINT PK_POS_CASH_LEDGER PRIMARY KEY (Year_id, Month_id, POS_id)
);
CREATE INDEX POS_Cash_ledger_Key_1 ON POS_Cash_ledger (Year_id);
CREATE INDEX POS_Cash_ledger_Key_2 ON POS_Cash_ledger (Month_id);
CREATE INDEX POS_Cash_ledger_Key_3 ON POS_Cash_ledger (POS_id);

-- Documents --------------------------------------------------------------------------

CREATE TABLE Trans_a ( -- title: المستندات من فواتير ومرتجعات وتحويلات وحجوزات | documents (invoices, returns, transfers, bookings)
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_type INTEGER NOT NULL,
  Trans_ID INTEGER NOT NULL,
  book_id FLOAT,
  Vendor_Inv_ID FLOAT,
  Trans_date INTEGER NOT NULL,
  Exp_date INTEGER,
  TStore_id INTEGER, -- names Stores
  Items_cost MONEY DEFAULT 0,
  Disc_a MONEY DEFAULT 0,
  Pay_Method_no INTEGER,
  Disc_b MONEY DEFAULT 0,
  Extra_cost MONEY DEFAULT 0,
  Net_cost MONEY DEFAULT 0,
  Amount MONEY DEFAULT 0,
  Cust_id INTEGER, -- names Customers
  Vendor_id INTEGER, -- names Vendors
  Comm_id INTEGER,
  Driver_id INTEGER,
  Remarks TEXT,
  User_id INTEGER, -- names secUsers
  Deleted INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  Postponed INTEGER NOT NULL DEFAULT 0,
  Purch_Rej_InvID INTEGER,
  Purch_Rej_Store_ID INTEGER, -- names Stores
  Purch_Rej_trans_type INTEGER,
  Order_Id INTEGER,
  Order_Store_Id INTEGER, -- names Stores
  Order_Trans_type INTEGER,
  Sales_offer_Store_ID INTEGER, -- names Stores
  Sales_Offer_ID INTEGER,
  V_Book_Id INTEGER,
  V_Book_Store_ID INTEGER, -- names Stores
  V_Book_Trans_type INTEGER,
  Off_Store_id INTEGER, -- names Stores
  Off_Trans_id INTEGER,
  Vou_Trans_type INTEGER,
  Voucher_id INTEGER,
  Sales_Store_id INTEGER, -- names Stores
  Sales_Trans_type INTEGER,
  Sales_Trans_ID INTEGER,
  TaxAmount FLOAT DEFAULT 0,
  TaxPercent FLOAT DEFAULT 0,
  Main_Cust_id INTEGER, -- names Customers
  Cust_Bear_Bill_ID VARCHAR(15),
  Cust_Bear_Percent MONEY DEFAULT 0,
  Cust_Bear_Amount MONEY DEFAULT 0,
  Serial_id INTEGER DEFAULT 0,
  ISWebSite INTEGER NOT NULL DEFAULT 0,
  DeliveryStatus_id INTEGER DEFAULT 0,
  DeliveryDate INTEGER DEFAULT 0,
  -- A return's own extra cost, typed on it; its Extra_cost is that plus the extra cost of
  -- the document it returns, when it is the return that completes it. Null on a return
  -- saved before: its Extra_cost is all its own.
  Own_Extra_cost MONEY,
  CONSTRAINT PK_TRANS_A PRIMARY KEY (Store_id, Trans_type, Trans_ID)
);
CREATE INDEX Trans_a_Key_1 ON Trans_a (Cust_id, Trans_type, Trans_ID, Store_id);
CREATE INDEX Trans_a_Key_10 ON Trans_a (Trans_ID);
CREATE INDEX Trans_a_Key_11 ON Trans_a (book_id);
CREATE INDEX Trans_a_Key_3 ON Trans_a (Comm_id);
CREATE INDEX Trans_a_Key_4 ON Trans_a (Driver_id);
CREATE INDEX Trans_a_Key_5 ON Trans_a (Trans_date, Store_id, Trans_type, Trans_ID);
CREATE INDEX Trans_a_Key_9 ON Trans_a (Trans_type, Trans_ID, Store_id, Deleted);
CREATE INDEX Index_11 ON Trans_a (Vendor_Inv_ID, Store_id, Trans_type, Trans_ID);
CREATE INDEX Trans_a_Key_12 ON Trans_a (Sales_Trans_ID, Sales_Store_id, Sales_Trans_type);
CREATE INDEX Trans_a_Key_13 ON Trans_a (Store_id, Trans_type, Trans_date, Trans_ID);
CREATE INDEX Trans_a_Key_14 ON Trans_a (Trans_type, Trans_date, Store_id, Trans_ID);
-- The open invoices only: the lists of unpaid and postponed invoices read these, not every invoice.
CREATE INDEX Trans_a_Key_15 ON Trans_a (Trans_type, Store_id, Trans_date) WHERE Amount < Net_cost AND Deleted = 0;
-- The bookings still to be made into invoices: their conversion list reads these alone.
CREATE INDEX Trans_a_Key_16 ON Trans_a (Trans_type, Store_id, Trans_ID) WHERE Deleted = 0 AND Posted = 0;
-- A vendor's documents of a store, by type and number: the vendor bill search.
CREATE INDEX Trans_a_Key_17 ON Trans_a (Vendor_id, Store_id, Trans_type, Trans_ID);
-- A purchase invoice's returns, by the invoice they return: each return's credit and the
-- invoice's delete check read these alone. Unique, as it holds the key: so SQLite, which
-- has no statistics, prefers it to the key over all the store's returns.
CREATE UNIQUE INDEX Trans_a_Key_19 ON Trans_a (Purch_Rej_InvID, Store_id, Trans_type, Trans_ID);

CREATE TABLE Trans_b ( -- title: أصناف المستندات | document lines
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Batch_id INTEGER NOT NULL DEFAULT 0,
  Trans_date INTEGER NOT NULL,
  Exp_date INTEGER NOT NULL DEFAULT 0,
  Unit_id INTEGER NOT NULL, -- names LUnit
  Unit_qty MONEY NOT NULL,
  Qty MONEY NOT NULL DEFAULT 0,
  Bonus_Qty MONEY DEFAULT 0,
  Qty_in MONEY DEFAULT 0,
  Qty_out MONEY DEFAULT 0,
  Cost MONEY DEFAULT 0,
  Price MONEY DEFAULT 0,
  Disc_a MONEY DEFAULT 0,
  Disc_b MONEY DEFAULT 0,
  Disc_a_2 MONEY DEFAULT 0,
  Disc_b_2 MONEY DEFAULT 0,
  Profit MONEY DEFAULT 0,
  Sales_Offer_Tr_Id INTEGER,
  Sales_Offer_Store_Id INTEGER, -- names Stores
  Pur_Off_Store_id INTEGER, -- names Stores
  Pur_Off_Trans_id INTEGER,
  Pur_Off_Trans_Type INTEGER,
  Deleted INTEGER NOT NULL DEFAULT 0,
  TaxAmount FLOAT DEFAULT 0,
  TaxPercent FLOAT DEFAULT 0,
  Return_id INTEGER,
  Serial_id INTEGER DEFAULT 0,
  ISWebSite INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT PK_TRANS_B PRIMARY KEY (Store_id, Trans_type, Trans_id, Row_id)
);
CREATE INDEX Trans_b_Key_1 ON Trans_b (Trans_date);
CREATE INDEX Trans_b_Key_2 ON Trans_b (Item_id, Batch_id);
CREATE INDEX Trans_b_Key_4 ON Trans_b (Trans_type);
CREATE INDEX Trans_b_Key_5 ON Trans_b (Trans_id);
-- An item's sales in a store over a span of days (the last month's consumption the buying
-- lists show a line), read without passing the store's other sales.
CREATE INDEX Trans_b_Key_6 ON Trans_b (Item_id, Store_id, Trans_type, Trans_date);

-- What a kit's line moved: each part's quantities by the batch it left or came back to, so
-- that a return, a cancel and the rebuild of stock put back and replay exactly those rows,
-- whatever the kit's parts are later. Till = 0 names a line of Trans_b (Cashier_id 0), 1 a
-- line of Trans_pos_b. Quantities are the part's base units: Qty_out what left the batch
-- (reserved, for a booking), Qty_back how much of it returns brought back since, Qty_in
-- what a return's line brought into it; Kit_qty the kit's base units the row moved for, Cost
-- what one base unit of the part cost when it left. The line's Deleted and Trans_date are
-- the row's.
CREATE TABLE Trans_kit_parts ( -- title: مكونات الأطقم في المستندات | kit parts moved by lines
  Till INTEGER NOT NULL DEFAULT 0,
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_type INTEGER NOT NULL,
  Cashier_id INTEGER NOT NULL DEFAULT 0,
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Batch_id INTEGER NOT NULL DEFAULT 0,
  Exp_date INTEGER NOT NULL DEFAULT 0,
  Kit_qty MONEY DEFAULT 0,
  Qty_in MONEY DEFAULT 0,
  Qty_out MONEY DEFAULT 0,
  Qty_back MONEY DEFAULT 0,
  Cost MONEY DEFAULT 0,
  CONSTRAINT PK_TRANS_KIT_PARTS PRIMARY KEY (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, Batch_id, Exp_date)
);
-- A part's rows, for its rebuild and its checks.
CREATE INDEX Trans_kit_parts_Key_1 ON Trans_kit_parts (Item_id, Store_id);

-- Delivery-state history of web orders, one row per change.
CREATE TABLE Trans_A_Action_Log ( -- title: سجل حالات التوصيل | delivery state history
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  User_ID INTEGER DEFAULT 0, -- names secUsers
  Trans_date INTEGER,
  Trans_Time INTEGER,
  BeforeSate_ID INTEGER,
  NextSate_ID INTEGER,
  ISWebSite INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT PK_TRANS_A_ACTION_LOG PRIMARY KEY (Store_id, Trans_type, Trans_id, Row_id)
);

-- The mail of a web order (its notice to the customer): the message as composed when the
-- order was placed, whether it went, how often it was tried, the last failure (a mail
-- failure code, 0 none) and when it may be tried next (seconds since 1970).
CREATE TABLE Order_Mail ( -- title: رسائل طلبات الموقع | web order mails
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Mail_to VARCHAR(254),
  Mail_name VARCHAR(200),
  Subject VARCHAR(200),
  Body TEXT,
  Sent INTEGER NOT NULL DEFAULT 0,
  Tries INTEGER NOT NULL DEFAULT 0,
  Failure INTEGER NOT NULL DEFAULT 0,
  Next_try BIGINT NOT NULL DEFAULT 0,
  CONSTRAINT PK_ORDER_MAIL PRIMARY KEY (Store_id, Trans_type, Trans_id)
);
CREATE INDEX Order_Mail_Unsent ON Order_Mail (Sent, Next_try);

CREATE TABLE Trans_pos_a ( -- title: فواتير نقاط البيع | till invoices
  Cashier_id INTEGER NOT NULL, -- names POS
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Trans_date INTEGER,
  Exp_date INTEGER,
  Items_cost MONEY DEFAULT 0,
  Disc_a MONEY DEFAULT 0,
  Disc_b MONEY DEFAULT 0,
  Extra_cost MONEY DEFAULT 0,
  Net_cost MONEY DEFAULT 0,
  Amount_Cash MONEY DEFAULT 0,
  Amount_Credit MONEY DEFAULT 0,
  AmountRejected MONEY DEFAULT 0,
  Cust_id INTEGER, -- names Customers
  Comm_id INTEGER,
  Driver_id INTEGER,
  Remarks TEXT,
  User_id INTEGER, -- names secUsers
  Deleted INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  Rej_Store_id INTEGER, -- names Stores
  Rej_Trans_type INTEGER,
  Rej_Cashier_id INTEGER, -- names POS
  Rej_Trans_id INTEGER,
  V_Cash_Id INTEGER,
  V_Cash_Type INTEGER,
  V_Cash_POS INTEGER, -- names POS
  V_Credit_POS INTEGER, -- names POS
  V_Credit_ID INTEGER,
  V_Credit_type INTEGER,
  TaxAmount FLOAT DEFAULT 0,
  TaxPercent FLOAT DEFAULT 0,
  Voucher_Id INTEGER DEFAULT 0,
  -- A till return's own extra cost, as on Trans_a.
  Own_Extra_cost MONEY,
  CONSTRAINT PK_TRANS_POS_A PRIMARY KEY (Store_id, Trans_type, Cashier_id, Trans_id)
);
CREATE INDEX Trans_pos_a_Key_1 ON Trans_pos_a (Cust_id);
CREATE INDEX Trans_pos_a_Key_2 ON Trans_pos_a (Cashier_id);
CREATE INDEX Trans_pos_a_Key_3 ON Trans_pos_a (Comm_id);
CREATE INDEX Trans_pos_a_Key_4 ON Trans_pos_a (Driver_id);
CREATE INDEX Trans_pos_a_Key_5 ON Trans_pos_a (Trans_date);
CREATE INDEX Trans_pos_a_Key_7 ON Trans_pos_a (User_id);
CREATE INDEX Trans_pos_a_Key_9 ON Trans_pos_a (Trans_type, Trans_id, Store_id, Deleted, Cashier_id);
-- A store's till list by number, whatever the other stores hold; and a terminal's newest
-- invoice of a day in a store, read in one probe. The day leads, so a read by an invoice's
-- key never takes this one for its own (which passes the terminal's every invoice).
CREATE INDEX Trans_pos_a_Key_10 ON Trans_pos_a (Store_id, Trans_type, Trans_id, Cashier_id, Deleted);
CREATE INDEX Trans_pos_a_Key_11 ON Trans_pos_a (Trans_date, Cashier_id, Store_id, Trans_type, Deleted, Trans_id);
-- A till sale's returns, by the sale they return, in the order they count: each return's
-- refund share reads these alone. Unique, as it holds the key: so SQLite, which has no
-- statistics, prefers it to the indexes over all the store's returns.
CREATE UNIQUE INDEX Trans_pos_a_Key_12 ON Trans_pos_a (Rej_Trans_id, Rej_Cashier_id, Rej_Store_id, Trans_type, Trans_id, Cashier_id, Store_id);
-- A terminal's sales left charging something (goods, or an extra cost) and due, newest first: the till's opening and
-- the end of day read these alone, never the terminal's every settled sale. The condition is
-- the till's own due, word for word (pos/SaleDue.cpp), so that both engines match it.
CREATE INDEX Trans_pos_a_Key_15 ON Trans_pos_a (Cashier_id, Trans_type, Trans_id) WHERE (Items_cost <> 0 OR Net_cost <> 0) AND ROUND(COALESCE(Net_cost, 0) - COALESCE(Amount_Cash, 0) - COALESCE(Amount_Credit, 0) - COALESCE(AmountRejected, 0), 4) > 0 AND Deleted = 0;

CREATE TABLE Trans_pos_b ( -- title: أصناف فواتير نقاط البيع | till invoice lines
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Cashier_id INTEGER NOT NULL, -- names POS
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Batch_id INTEGER NOT NULL DEFAULT 0,
  Trans_date INTEGER NOT NULL,
  Exp_date INTEGER NOT NULL DEFAULT 0,
  Unit_id INTEGER NOT NULL, -- names LUnit
  Unit_qty MONEY NOT NULL DEFAULT 1,
  Qty MONEY NOT NULL DEFAULT 0,
  Qty_in MONEY DEFAULT 0,
  Qty_out MONEY DEFAULT 0,
  Cost MONEY DEFAULT 0,
  Price MONEY DEFAULT 0,
  Disc_a MONEY DEFAULT 0,
  Disc_b MONEY DEFAULT 0,
  Profit MONEY DEFAULT 0,
  Deleted INTEGER NOT NULL DEFAULT 0,
  Return_id INTEGER,
  TaxAmount FLOAT DEFAULT 0,
  TaxPercent FLOAT DEFAULT 0,
  CONSTRAINT PK_TRANS_POS_B PRIMARY KEY (Store_id, Trans_type, Cashier_id, Trans_id, Row_id)
);
CREATE INDEX Trans_pos_b_Key_1 ON Trans_pos_b (Trans_date);
CREATE INDEX Trans_pos_b_Key_2 ON Trans_pos_b (Item_id, Batch_id);
CREATE INDEX Trans_pos_b_Key_4 ON Trans_pos_b (Trans_type);
-- Leads with the invoice number and carries the rest of a line's key but the cashier: a
-- till finds an invoice's lines, and a line by its number, without reading the others.
CREATE INDEX Trans_pos_b_Key_5 ON Trans_pos_b (Trans_id, Store_id, Trans_type, Row_id);
-- An item's till sales in a store over a span of days, as Trans_b_Key_6.
CREATE INDEX Trans_pos_b_Key_6 ON Trans_pos_b (Item_id, Store_id, Trans_type, Trans_date);

CREATE TABLE Offers_a ( -- title: عروض الأسعار | sales offers
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  Trans_date INTEGER,
  Valid_end INTEGER,
  Cust_id INTEGER, -- names Customers
  Comm_id INTEGER,
  Items_cost MONEY DEFAULT 0,
  Disc_a MONEY DEFAULT 0,
  Disc_b MONEY DEFAULT 0,
  Extra_cost MONEY DEFAULT 0,
  Net_cost MONEY DEFAULT 0,
  Remarks TEXT,
  User_id INTEGER NOT NULL, -- names secUsers
  Deleted INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  Invoice_id INTEGER,
  Inv_Trans_type INTEGER,
  Inv_Store_Id INTEGER, -- names Stores
  CONSTRAINT PK_OFFERS_A PRIMARY KEY (Store_id, Trans_id)
);
CREATE INDEX Offers_a_Key_1 ON Offers_a (Trans_date);
CREATE INDEX Offers_a_Key_2 ON Offers_a (Cust_id);
CREATE INDEX Offers_a_Key_3 ON Offers_a (Comm_id);
CREATE INDEX Offers_a_Key_4 ON Offers_a (User_id);
CREATE INDEX Offers_a_Key_5 ON Offers_a (Store_id);
CREATE INDEX Offers_a_Key_6 ON Offers_a (Trans_id);
-- The offers still to be made into invoices, by store and number: their conversion list.
CREATE INDEX Offers_a_Key_7 ON Offers_a (Store_id, Trans_id) WHERE Deleted = 0 AND Posted = 0;

CREATE TABLE Offers_b ( -- title: أصناف عروض الأسعار | sales offer lines
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Qty MONEY DEFAULT 0,
  Unit_id INTEGER NOT NULL, -- names LUnit
  Unit_qty MONEY NOT NULL DEFAULT 0,
  Price MONEY DEFAULT 0,
  Disc_a MONEY DEFAULT 0,
  Disc_b MONEY DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT PK_OFFERS_B PRIMARY KEY (Store_id, Trans_id, Row_id)
);
CREATE INDEX Offers_b_Key_1 ON Offers_b (Item_id);
CREATE INDEX Offers_b_Key_2 ON Offers_b (Store_id);
CREATE INDEX Offers_b_Key_3 ON Offers_b (Trans_id);

CREATE TABLE Vouchers ( -- title: السندات | vouchers
  Trans_type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Trans_date INTEGER NOT NULL,
  Cust_id INTEGER, -- names Customers
  Vendor_id INTEGER, -- names Vendors
  Debits MONEY DEFAULT 0,
  Credits MONEY DEFAULT 0,
  Check_id VARCHAR(20),
  Check_date INTEGER,
  Check_bank VARCHAR(50),
  Bank_id INTEGER,
  Card_type INTEGER,
  Card_id VARCHAR(20),
  Remarks VARCHAR(100),
  User_id INTEGER, -- names secUsers
  Source_Store_id INTEGER, -- names Stores
  Source_type INTEGER,
  Source_id INTEGER,
  Pay_mode INTEGER,
  Deleted INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  Collect_id INTEGER,
  Trans_time SMALLINT,
  Bill_type SMALLINT,
  Bill_id INTEGER,
  Pay_method SMALLINT,
  Duty_type SMALLINT,
  Doctor_id SMALLINT,
  Clinic_id SMALLINT,
  iAdjust SMALLINT,
  CONSTRAINT PK_VOUCHERS PRIMARY KEY (Trans_type, Trans_id)
);
CREATE INDEX Vouchers_Key_1 ON Vouchers (Trans_date);
CREATE INDEX Vouchers_Key_2 ON Vouchers (Cust_id);
CREATE INDEX Vouchers_Key_3 ON Vouchers (Vendor_id);
CREATE INDEX Vouchers_Key_4 ON Vouchers (Card_type);
CREATE INDEX Vouchers_Key_7 ON Vouchers (Trans_id);
CREATE INDEX Vouchers_Key_8 ON Vouchers (Bank_id);
CREATE INDEX Vouchers_Key_9 ON Vouchers (Source_type, Source_id);

CREATE TABLE POS_Vouchers ( -- title: سندات نقاط البيع | terminal vouchers
  POS_id INTEGER NOT NULL, -- names POS
  Trans_type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Store_id INTEGER, -- names Stores
  Trans_date INTEGER,
  Cust_id INTEGER, -- names Customers
  Source_type INTEGER,
  Source_id INTEGER,
  Debits MONEY DEFAULT 0,
  Credits MONEY DEFAULT 0,
  Pay_mode INTEGER,
  Check_id VARCHAR(20),
  Check_date INTEGER,
  Check_bank VARCHAR(50),
  Bank_id INTEGER,
  Card_type INTEGER,
  Card_id VARCHAR(20),
  Remarks VARCHAR(100),
  User_id INTEGER, -- names secUsers
  Deleted INTEGER NOT NULL DEFAULT 0,
  Out_Of_Box INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  Collect_id INTEGER,
  Cashier_id INTEGER, -- names POS
  CONSTRAINT PK_POS_VOUCHERS PRIMARY KEY (POS_id, Trans_type, Trans_id)
);
CREATE INDEX POS_Vouchers_Key_1 ON POS_Vouchers (Trans_date);
CREATE INDEX POS_Vouchers_Key_2 ON POS_Vouchers (Cust_id);
CREATE INDEX POS_Vouchers_Key_3 ON POS_Vouchers (Trans_id);
CREATE INDEX POS_Vouchers_Key_4 ON POS_Vouchers (Card_type);
CREATE INDEX POS_Vouchers_Key_5 ON POS_Vouchers (Source_type, Source_id);
CREATE INDEX POS_Vouchers_Key_6 ON POS_Vouchers (Trans_type, Trans_id, POS_id);

-- Purchasing chain -------------------------------------------------------------------

CREATE TABLE Imported_Data_a ( -- title: قوائم النواقص المستوردة | imported lacking lists
  Trans_id INTEGER NOT NULL,
  Trans_date INTEGER NOT NULL,
  Remarks TEXT,
  User_id INTEGER, -- names secUsers
  Posted INTEGER NOT NULL DEFAULT 0,
  Deleted INTEGER NOT NULL DEFAULT 0,
  Invoice_id INTEGER,
  Inv_Store_id INTEGER, -- names Stores
  CONSTRAINT PK_IMPORTED_DATA_A PRIMARY KEY (Trans_id)
);
CREATE INDEX Imported_Data_a_Key_1 ON Imported_Data_a (Trans_date);
CREATE INDEX Imported_Data_a_Key_2 ON Imported_Data_a (Invoice_id);
CREATE INDEX Imported_Data_a_Key_3 ON Imported_Data_a (User_id);
CREATE INDEX Imported_Data_a_Key_4 ON Imported_Data_a (Trans_id);
-- The imported lists' screen reads its list by windows of the live lists in number order.
CREATE INDEX Imported_Data_a_Key_5 ON Imported_Data_a (Trans_id) WHERE Deleted = 0;

-- Item codes here are as wide as Items.Item_id: a branch may send any item it has.
CREATE TABLE Imported_Data_b ( -- title: أصناف قوائم النواقص المستوردة | imported lacking list lines
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Qty MONEY DEFAULT 0,
  Unit_id INTEGER NOT NULL, -- names LUnit
  Unit_qty MONEY DEFAULT 1,
  CurrentItemQty MONEY DEFAULT 0,
  LastMonthSoldItemQty MONEY DEFAULT 0,
  Vendor_id INTEGER, -- names Vendors
  Store_id INTEGER, -- names Stores
  Source_UserID INTEGER,
  Source_Trans_Id INTEGER,
  Source_Row_ID INTEGER,
  UserName VARCHAR(100),
  TransDate INTEGER,
  CONSTRAINT PK_IMPORTED_DATA_B PRIMARY KEY (Trans_id, Row_id)
);
CREATE INDEX Imported_Data_b_Key_2 ON Imported_Data_b (Item_id);
CREATE INDEX Imported_Data_b_Key_3 ON Imported_Data_b (Store_id);
CREATE INDEX Imported_Data_b_Key_4 ON Imported_Data_b (Vendor_id);

CREATE TABLE Purchase_a_REQ ( -- title: طلبات عروض الشراء | purchase offer requests
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  Trans_date INTEGER NOT NULL,
  Remarks TEXT,
  User_id INTEGER, -- names secUsers
  Deleted INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT PK_PURCHASE_A_REQ PRIMARY KEY (Store_id, Trans_id)
);
CREATE INDEX Purchase_a_REQ_Key_1 ON Purchase_a_REQ (Trans_date);
CREATE INDEX Purchase_a_REQ_Key_2 ON Purchase_a_REQ (Trans_id);
CREATE INDEX Purchase_a_REQ_Key_3 ON Purchase_a_REQ (User_id);
-- The requests not yet answered or cancelled: their search reads these alone.
CREATE INDEX Purchase_a_REQ_Key_4 ON Purchase_a_REQ (Trans_id) WHERE Deleted = 0 AND Posted = 0;

CREATE TABLE Purchase_b_REQ ( -- title: أصناف طلبات عروض الشراء | purchase offer request lines
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Qty MONEY,
  Unit_id INTEGER NOT NULL, -- names LUnit
  Unit_qty MONEY,
  Posted INTEGER NOT NULL DEFAULT 0,
  CurrentItemQty MONEY DEFAULT 0,
  LastMonthSoldItemQty MONEY DEFAULT 0,
  CONSTRAINT PK_PURCHASE_B_REQ PRIMARY KEY (Store_id, Trans_id, Row_id)
);

CREATE TABLE Purchase_Offers_Vend_Req ( -- title: الموردون المطلوب منهم عروض | vendors asked for offers
  Trans_id INTEGER NOT NULL,
  Vendor_id INTEGER NOT NULL, -- names Vendors
  Store_id INTEGER, -- names Stores
  CONSTRAINT PK_PURCHASE_OFFERS_VEND_REQ PRIMARY KEY (Trans_id, Vendor_id)
);
CREATE INDEX Purchase_Offers_Vend_Req_Key_3 ON Purchase_Offers_Vend_Req (Vendor_id);

CREATE TABLE Purchase_Offers_a ( -- title: عروض الموردين | vendor offers
  Trans_id INTEGER NOT NULL,
  Trans_date INTEGER NOT NULL,
  Valid_end INTEGER,
  Vendor_ID INTEGER, -- names Vendors
  Items_cost MONEY DEFAULT 0,
  Disc_a MONEY DEFAULT 0,
  Disc_b MONEY DEFAULT 0,
  Extra_cost MONEY DEFAULT 0,
  Net_cost MONEY DEFAULT 0,
  Remarks TEXT,
  User_id INTEGER, -- names secUsers
  Deleted INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  Invoice_id INTEGER,
  Inv_trans_type INTEGER,
  Inv_Store_ID INTEGER, -- names Stores
  P_Offer_Req_ID INTEGER,
  P_Of_Req_Store_ID INTEGER, -- names Stores
  CONSTRAINT PK_PURCHASE_OFFERS_A PRIMARY KEY (Trans_id)
);
CREATE INDEX Purchase_Offers_a_Key_1 ON Purchase_Offers_a (Trans_date);
CREATE INDEX Purchase_Offers_a_Key_3 ON Purchase_Offers_a (Vendor_ID);
CREATE INDEX Purchase_Offers_a_Key_4 ON Purchase_Offers_a (User_id);
CREATE INDEX Purchase_Offers_a_Key_5 ON Purchase_Offers_a (Invoice_id);
CREATE INDEX Purchase_Offers_a_Key_6 ON Purchase_Offers_a (P_Offer_Req_ID);
-- The offers not yet made into orders: their search and the offer-to-order list.
CREATE INDEX Purchase_Offers_a_Key_7 ON Purchase_Offers_a (Trans_id) WHERE Deleted = 0 AND Posted = 0;
-- The offers' screen reads its list by windows of the live offers in number order.
CREATE INDEX Purchase_Offers_a_Key_8 ON Purchase_Offers_a (Trans_id) WHERE Deleted = 0;

CREATE TABLE Purchase_Offers_b ( -- title: أصناف عروض الموردين | vendor offer lines
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Trans_date INTEGER,
  Unit_id INTEGER NOT NULL, -- names LUnit
  Unit_qty MONEY NOT NULL,
  Qty MONEY DEFAULT 0,
  Bonus_Qty MONEY DEFAULT 0,
  Cost MONEY DEFAULT 0,
  Price MONEY DEFAULT 0,
  Disc_a MONEY DEFAULT 0,
  Disc_b MONEY DEFAULT 0,
  Deleted INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  Item_Cost MONEY DEFAULT 0,
  CONSTRAINT PK_PURCHASE_OFFERS_B PRIMARY KEY (Trans_id, Row_id)
);
CREATE INDEX Purchase_Offers_b_Key_2 ON Purchase_Offers_b (Item_id);
CREATE INDEX Purchase_Offers_b_Key_3 ON Purchase_Offers_b (Trans_date);

CREATE TABLE Purchase_Offer_Collect_a ( -- title: تجميعات العروض | offer collections
  Trans_id INTEGER NOT NULL,
  Trans_date INTEGER NOT NULL,
  Remarks TEXT,
  User_id INTEGER, -- names secUsers
  Posted INTEGER NOT NULL DEFAULT 0,
  Deleted INTEGER NOT NULL DEFAULT 0,
  CONSTRAINT PK_PURCHASE_OFFER_COLLECT_A PRIMARY KEY (Trans_id)
);
CREATE INDEX Purchase_Offer_Collect_a_Key_1 ON Purchase_Offer_Collect_a (Trans_date);
CREATE INDEX Purchase_Offer_Collect_a_Key_2 ON Purchase_Offer_Collect_a (Trans_id);
-- The collections' screen reads its list by windows of the live collections in number order.
CREATE INDEX Purchase_Offer_Collect_a_Key_3 ON Purchase_Offer_Collect_a (Trans_id) WHERE Deleted = 0;

CREATE TABLE Purchase_Offer_Collect_b ( -- title: أصناف تجميعات العروض | offer collection lines
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Source_Trans_ID INTEGER,
  SourceRow_ID INTEGER,
  Vendor_id INTEGER, -- names Vendors
  Invoice_id INTEGER,
  Inv_Store_Id INTEGER, -- names Stores
  Inv_Trans_type INTEGER,
  CONSTRAINT PK_PURCHASE_OFFER_COLLECT_B PRIMARY KEY (Trans_id, Row_id)
);
CREATE INDEX Index_3 ON Purchase_Offer_Collect_b (Invoice_id, Inv_Store_Id, Inv_Trans_type);
CREATE INDEX Index_4 ON Purchase_Offer_Collect_b (Invoice_id);

CREATE TABLE Purchase_a ( -- title: أوامر الشراء وقوائم النواقص | purchase orders and lacking lists
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_Type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Trans_date INTEGER,
  Vendor_id INTEGER, -- names Vendors
  Remarks TEXT,
  User_id INTEGER, -- names secUsers
  Deleted INTEGER NOT NULL DEFAULT 0,
  Posted INTEGER NOT NULL DEFAULT 0,
  P_Offer_Coll_ID INTEGER,
  Invoice_id INTEGER,
  Inv_Store_id INTEGER, -- names Stores
  Inv_Trans_type INTEGER,
  CONSTRAINT PK_PURCHASE_A PRIMARY KEY (Store_id, Trans_id, Trans_Type)
);
CREATE INDEX Purchase_a_Key_5 ON Purchase_a (Trans_id);
CREATE INDEX Purchase_a_Key_6 ON Purchase_a (Trans_Type, Trans_id, Store_id);
-- The orders not yet made into invoices, by store and number: the order-to-invoice list.
CREATE INDEX Purchase_a_Key_7 ON Purchase_a (Store_id, Trans_id) WHERE Deleted = 0 AND Posted = 0;

CREATE TABLE Purchase_b ( -- title: أصناف أوامر الشراء وقوائم النواقص | purchase order and lacking list lines
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  Trans_Type INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35), -- names Items
  Qty MONEY DEFAULT 0,
  Delivered MONEY DEFAULT 0,
  Unit_id INTEGER, -- names LUnit
  User_id INTEGER, -- names secUsers
  Unit_qty MONEY,
  Posted INTEGER NOT NULL DEFAULT 0,
  CurrentItemQty MONEY DEFAULT 0,
  LastMonthSoldItemQty MONEY DEFAULT 0,
  Cost MONEY DEFAULT 0,
  -- An order line made from a vendor offer: its share of that offer's header discount (an
  -- amount for the whole line), which the invoice made from the order takes off.
  Offer_disc MONEY DEFAULT 0,
  Offer_extra MONEY DEFAULT 0, -- and its share of the offer's extra cost, which the invoice adds
  CONSTRAINT PK_PURCHASE_B PRIMARY KEY (Store_id, Trans_id, Trans_Type, Row_id)
);
CREATE UNIQUE INDEX Purchase_b_Key_1 ON Purchase_b (Store_id, Trans_id, Trans_Type, Row_id);
-- A list's or an order's lines of one item and unit (a line of the same item and unit is
-- refused), found without passing the document's other lines.
CREATE INDEX Purchase_b_Key_2 ON Purchase_b (Store_id, Trans_id, Trans_Type, Item_id, Unit_id);

-- Exchange with a main-stock installation (rows as the branches sent them) ------------

CREATE TABLE Rec_Lack_item_A ( -- title: طلبات النواقص المستلمة | received lacking requests
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  Trans_Date INTEGER,
  User_Id INTEGER, -- names secUsers
  Posted INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE Rec_Lack_item_B ( -- title: أصناف طلبات النواقص المستلمة | received lacking request lines
  Store_id INTEGER NOT NULL, -- names Stores
  Trans_id INTEGER NOT NULL,
  Row_id INTEGER NOT NULL,
  Item_id VARCHAR(35) NOT NULL, -- names Items
  Qty MONEY DEFAULT 0,
  Unit_id INTEGER NOT NULL, -- names LUnit
  Unit_qty MONEY DEFAULT 1,
  CurrentItemQty MONEY DEFAULT 0,
  LastMonthSoldItemQty MONEY DEFAULT 0
);

-- Line versions --------------------------------------------------------------------------

-- Which transaction wrote a document's lines last (Writer) and, while it is open, which one
-- before it (Before_writer), by transaction id. A screen that keeps a document's line totals
-- between its saves reads one row here to know whether another connection changed the
-- lines, instead of summing them all again. PostgreSQL's triggers write it; on SQLite it
-- stays empty (a connection there learns of every other connection's commit).
CREATE TABLE Line_versions (
  Tbl VARCHAR(30) NOT NULL,
  Store_id INTEGER NOT NULL, -- records Stores
  Trans_type INTEGER NOT NULL,
  Trans_id INTEGER NOT NULL,
  Writer BIGINT NOT NULL,
  Before_writer BIGINT,
  CONSTRAINT PK_Line_versions PRIMARY KEY (Tbl, Store_id, Trans_type, Trans_id)
);

-- The master records deleted (an item, a unit, a store, a customer, a vendor, a terminal, a
-- user), by table and number, until a record of that number is made again: a row written
-- later may not name one of them.
CREATE TABLE Deleted_records (
  Master VARCHAR(30) NOT NULL,
  Record_id VARCHAR(35) NOT NULL,
  CONSTRAINT PK_Deleted_records PRIMARY KEY (Master, Record_id)
);
