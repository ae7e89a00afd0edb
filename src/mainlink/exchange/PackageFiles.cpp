/*
 * Moves package text to and from the user's computer through a zip file, with TExpVoucher packing
 * it inside the save prompt and TImportVoucher unpacking it inside the open prompt's callback.
 */
#include "mainlink/exchange/PackageFiles.h"

#include "foundation/routines/Messages.h"
#include "frame/dialogs/SharedHelpers.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/PackageDb.h"

bool DownloadPackage(const std::string& XmlStr, const std::string& ShownName, std::string& ErrorMsg) {
  ErrorMsg.clear();
  TExpVoucher exp;
  std::string name = ShownName;
  const bool sent = PromptSaveFileName(name, kPackageFileExt, kPackageFileFilter, [&](const std::string& path) {
    return exp.ConvertXmlStrToCompressedFile(path, XmlStr);
  });
  if (!exp.ErrorDetail.empty()) exchange::LogLine("Package file " + exp.ErrorDetail);
  // With no message from the conversion, the prompt itself is taken to have failed for want of a
  // browser session.
  if (!sent) ErrorMsg = exp.ErrorMsg.empty() ? LangText("لا توجد جلسة متصفح.", "There is no browser session.") : exp.ErrorMsg;
  return sent;
}

void UploadPackage(std::function<void(const std::string& XmlStr)> Callback) {
  PromptOpenFileName(kPackageFileExt, kPackageFileFilter, [Callback = std::move(Callback)](const std::string& file) {
    TImportVoucher imp;
    const std::string xml = imp.CompressedFileToConvertXmlStr(file);
    // The detail goes to the log and the user sees the shorter message.
    if (!imp.ErrorMsg.empty()) {
      exchange::LogLine("Package file " + imp.ErrorDetail);
      RaiseError(imp.ErrorMsg);
    }
    if (Callback) Callback(xml);
  });
}
