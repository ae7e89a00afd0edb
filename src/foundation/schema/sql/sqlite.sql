-- Kestrum database, SQLite only: the change logs. Runs after tables.sql and seed.sql.
-- The change-log triggers and the display routines (registered C functions) are added
-- by the program. Ch_Time is hhmmssmmm (hour x 10^7 + minute x 10^5 + millisecond of
-- the minute).

CREATE TABLE Items_Log (
  P_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Ch_Date INTEGER NOT NULL,
  Ch_Time INTEGER NOT NULL,
  SQL_Batch TEXT NOT NULL
);

CREATE TABLE Items_Stock_Log (
  P_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Store_Id INTEGER NOT NULL,
  Ch_date INTEGER NOT NULL,
  Ch_Time INTEGER NOT NULL,
  SQL_Batch TEXT NOT NULL
);

CREATE TABLE Operation_Log (
  P_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Store_Id INTEGER NOT NULL,
  Operation_date INTEGER NOT NULL,
  Operation_Time INTEGER NOT NULL,
  User_Name VARCHAR(50),
  Operation_Id INTEGER NOT NULL,
  Operation_Status INTEGER DEFAULT 0
);
