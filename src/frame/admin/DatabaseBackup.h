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
// newest `keep` copies (at least one).
TBackupResult BackupDatabase(Tx11AdoConnection& Conn, const std::string& Folder, int Keep, int Today);

// The settings decide, for the current session: with DoBackup on and no backup made today,
// writes one into BackupPath keeping BackupCount copies, and stores today as the date of
// the last backup. Does nothing (ok, not written) when no backup is due.
TBackupResult BackupIfDue(int Today);
