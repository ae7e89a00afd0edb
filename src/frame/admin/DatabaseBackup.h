#pragma once
// The database backup: a consistent copy of the session's database written into the
// backup folder as "yymmdd.bak" (an SQLite file made with the online backup, or a
// PostgreSQL archive made by pg_dump), after which the folder keeps the newest copies
// only. A copy is first written under a temporary name, so a failed backup never
// replaces a good one.
#include <string>

class Tx11AdoConnection;

struct TBackupResult {
  bool ok = false;
  bool written = false;   // false when no backup was due
  std::string file;       // the copy written
  std::string Arabic, English;  // the reason of a failure
  const std::string& Text(bool rightToLeft) const { return rightToLeft ? Arabic : English; }
};

// Writes the copy of `today` (yyyymmdd) into folder (created when missing) and keeps the
// newest `keep` copies (at least one). Source is the data source the connection came
// from: the SQLite file or the PostgreSQL connection string ("" takes the connection's
// own string, and for SQLite the file of its main database).
TBackupResult BackupDatabase(Tx11AdoConnection& Conn, const std::string& Folder, int Keep, int Today,
                             const std::string& Source = {});

// The data source of the current session's connection, as the session opened it.
std::string SessionDataSource();

// The settings decide, for the current session: with DoBackup on and no backup made today,
// writes one into BackupPath keeping BackupCount copies, and stores today as the date of
// the last backup. Does nothing (ok, not written) when no backup is due.
TBackupResult BackupIfDue(int Today);

// The backup after a login: what BackupIfDue does, the outcome in the server log, and the
// user told in the session's language that today's backup was written (its file) or why it
// was not. The copy is written aside from the login's event (a large database takes
// minutes, a server that stops answering holds it as long), so the login is answered at
// once and the user hears of the backup when it is done; while one session copies a
// database, another's login starts no second copy. A failure is tried again at the next
// login but told once a day per database; a backup written after a failure was told is
// told as well.
void BackupAfterLogin(int Today);
