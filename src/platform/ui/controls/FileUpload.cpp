/*
 * Describes an upload control to the browser, with its limits, target address and texts, and hands
 * a finished upload to the screen's handler.
 */
#include "platform/ui/controls/FileUpload.h"

#include "platform/ui/Form.h"
#include "platform/ui/Writer.h"

namespace ui {

FileUpload::FileUpload()
    : TextUpload("تحميل", "Upload"),
      TextUploading("جاري التحميل...", "Uploading..."),
      TextWait("برجاء الانتظار", "Please Wait"),
      TextCancel("إهمال", "Cancel"),
      TextProcessing("جاري المعالجة...", "Processing..."),
      TextError("خطأ في التحميل", "Upload Error"),
      TextSelect("برجاء اختيار ملف", "Please Select a File"),
      TextBrowse("استعراض...", "Browse...") {}

void FileUpload::writeProps(Writer& w) const {
  Component::writeProps(w);
  // One direction flag picks all the texts, so a description never mixes languages.
  const bool r = rtl();
  w.prop("limit", Limit);
  w.prop("accept", Accept);
  // The form's id and the control's name in the address say which control the upload is for. A
  // control without a form gets an empty address.
  w.prop("url", form() ? "/upload?form=" + form()->id() + "&comp=" + name() : std::string());
  w.key("texts");
  w.beginObject();
  w.prop("upload", TextUpload.pick(r));
  w.prop("uploading", TextUploading.pick(r));
  w.prop("wait", TextWait.pick(r));
  w.prop("cancel", TextCancel.pick(r));
  w.prop("processing", TextProcessing.pick(r));
  w.prop("error", TextError.pick(r));
  w.prop("select", TextSelect.pick(r));
  w.prop("browse", TextBrowse.pick(r));
  w.endObject();
}

void FileUpload::fileUploaded(const std::string& storedPath, const std::string& originalName) {
  // The control may have become unreachable since it was described, so this is checked when the
  // file arrives, and a refusal keeps OnCompleted from running.
  if (!reachable()) throw Refused("'" + name() + "' takes no uploads now");
  if (OnCompleted) OnCompleted(storedPath, originalName);
}

}  // namespace ui
