-- Kestrum database, SQLite only: the change logs. Runs after tables.sql and seed.sql.
-- The change-log triggers and the display routines (registered C functions) are added
-- by the program. Ch_Time is hhmmssmmm (hour x 10^7 + minute x 10^5 + millisecond of
-- the minute). Seq_Id is the order the link's reader took the changes in
-- (ChangeLogOrder.h); with one writer at a time it follows P_Id here.

CREATE TABLE Items_Log (
  P_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Ch_Date INTEGER NOT NULL,
  Ch_Time INTEGER NOT NULL,
  SQL_Batch TEXT NOT NULL,
  Seq_Id INTEGER
);

CREATE TABLE Items_Stock_Log (
  P_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Store_Id INTEGER NOT NULL, -- records Stores
  Ch_date INTEGER NOT NULL,
  Ch_Time INTEGER NOT NULL,
  SQL_Batch TEXT NOT NULL,
  Seq_Id INTEGER
);

CREATE TABLE Operation_Log (
  P_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Store_Id INTEGER NOT NULL, -- records Stores
  Operation_date INTEGER NOT NULL,
  Operation_Time INTEGER NOT NULL,
  User_Name VARCHAR(50),
  Operation_Id INTEGER NOT NULL,
  Operation_Status INTEGER DEFAULT 0
);

-- The item picker's search by the beginning of a name, Latin case ignored.
CREATE INDEX Items_Name_a_Prefix ON Items (Name_a COLLATE NOCASE);
CREATE INDEX Items_Name_e_Prefix ON Items (Name_e COLLATE NOCASE);
