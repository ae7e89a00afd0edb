#pragma once
// The two outputs of a prepared report. Each answers an empty BiText on success;
// troubles with single objects (a picture that cannot be read, a barcode that
// cannot be encoded) are added to problems and the object is left out. Pictures named by
// a file are looked for in pictureFolder when it is not empty (see Report::setPictureFolder).
#include <string>
#include <vector>

#include "platform/report/BiText.h"
#include "platform/report/Prepared.h"

namespace report {

BiText RenderPdf(const PreparedReport& report, const std::string& path, std::vector<BiText>& problems,
                 const std::string& pictureFolder = {});
BiText ExportXlsxFile(const PreparedReport& report, const std::string& path);

}  // namespace report
