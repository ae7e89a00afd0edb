#pragma once
// Where a browser session keeps its temporary files: "Temp/<session id>/" under the files
// folder. Each session has its own folder, so no session deletes files another still uses.
#include <string>

// "<files folder>Temp/<session id>/" (files folder with or without a trailing "/"); "" when
// either is empty or the id could climb out of Temp/ ("..", a "/" or "\").
std::string SessionTempFolder(const std::string& filesFolder, const std::string& sessionId);
