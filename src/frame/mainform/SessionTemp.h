#pragma once
// The temporary folder of each browser session: "Temp/<session id>/" under the files
// folder. A session clears only its own folder, so files another running session still
// needs (exchange packages, pictures being fitted) are never deleted under it; the
// folders of sessions that ended with the last run are removed when the server starts.
#include <string>

#include "foundation/session/SessionTempFolder.h"

// Makes the session's folder when it is missing and deletes what it holds. Errors are
// ignored (a file still open elsewhere stays); false when the folder could not be made.
bool ClearSessionTempFolder(const std::string& filesFolder, const std::string& sessionId);

// Removes the session's folder (the session ended). Errors are ignored.
void RemoveSessionTempFolder(const std::string& filesFolder, const std::string& sessionId);

// Server start, before any session exists: empties "<files folder>Temp/" of everything
// the previous run left behind. Returns how many entries were removed.
int RemoveStaleTempFiles(const std::string& filesFolder);
