#pragma once
// The lacking lists and the main-stock link put together: the lacking items screen's
// "Upload" and "Export to File" send a list with UploadItemLackingRequest, and the lacking
// collection's "Import items from lacking transfer" picks a request received from a branch.
void InstallLackingLink();
