// The item's photos: pictures uploaded into the photos folder under new names, one row of
// Items_Photos each; a deleted row leaves its file.
#include <filesystem>
#include <system_error>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/tools/ImgCtrl.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/ListImage.h"
#include "masters/ItemEdit.h"
#include "masters/frame/AskerGuard.h"
#include "platform/db/Field.h"
#include "platform/sys/SafePath.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/FileUpload.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/Panel.h"

namespace fs = std::filesystem;

namespace {

// The extension a stored picture takes for the format found in its content; "" for a
// format the photos do not take.
std::string PictureExtension(const std::string& format) {
  if (format == "jpeg") return ".jpg";
  if (format == "png") return ".png";
  if (format == "gif") return ".gif";
  if (format == "bmp") return ".bmp";
  return {};
}

}  // namespace

// Builds the photo tab in dependency order: the dataset first, then the controls whose handlers
// use it, and the dataset events last, once the image and upload panel exist. Photos is a detail
// of the item's dataset, so the rows shown are those whose Item_ID matches the current Item_id.
void TItemEdit::buildPhotos() {
  auto* tab = findComponent("tabPhoto");
  Photos = std::make_unique<Tx60ADODataSet>();
  Photos->Name = "DBItemsPhotos";
  Photos->setCommandText("Select * From Items_Photos Where Item_ID = ? Order By Row_ID");
  Photos->setMaster(db_.get(), "Item_id", "Item_ID");
  auto& bar = add<ui::Toolbar>("ToolbarPhoto", tab);
  bar.Alignment = ui::Align::Top;
  auto button = [&](const char* name, const char* ar, const char* en, std::function<void()> onClick) {
    auto& b = add<ui::SpeedButton>(name, &bar);
    b.Caption = ui::BiStr(ar, en);
    b.Hint = b.Caption;
    b.OnClick = std::move(onClick);
  };
  button("btnAddPhoto", "إضافة", "Add", [this] {
    // A row can be appended only while the item is being browsed and has a code. Append then runs
    // BeforeInsert and AfterInsert below, and the latter opens the upload panel.
    if (Photos->Active() && db_->State() == db::DatasetState::Browse && !Code().empty()) Photos->Append();
  });
  button("btnPhoto", "تحميل", "Upload", [this] {
    // This opens the panel without touching a row. The row is chosen when the file arrives, in
    // PhotoUploaded.
    if (db_->State() != db::DatasetState::Browse || masters::KeepCodeChars(Code()).empty()) return;
    findComponent("pnlUpload")->Visible = true;
  });
  button("btnSavePhoto", "حفظ", "Save", [this] {
    if (Photos->IsEditing()) Photos->Post();
  });
  button("btnCancelPhoto", "تراجع", "Cancel", [this] {
    // The panel closes even when no row is being edited, so Cancel also ends an upload that was
    // opened but not used.
    if (Photos->IsEditing()) Photos->Cancel();
    findComponent("pnlUpload")->Visible = false;
  });
  button("btnDelPhoto", "حذف", "Delete", [this] { DeletePhotoClick(); });
  button("btnPrevPhoto", "السابق", "Previous", [this] { Photos->Prior(); });
  button("btnNextPhot", "التالي", "Next", [this] { Photos->Next(); });
  auto& main = add<ui::CheckBox>("xIMainPhoto", tab);
  main.Caption = ui::BiStr("الصورة الرئيسية", "Main Photo");
  main.Alignment = ui::Align::Top;
  main.Link.bind(Photos.get(), "IMainPhoto");
  auto& uploadPanel = add<ui::Panel>("pnlUpload", tab);
  uploadPanel.Alignment = ui::Align::Top;
  uploadPanel.Visible = false;
  Upload = &add<ui::FileUpload>("UniFileUpload1", &uploadPanel);
  Upload->Limit = 10485760;
  // This only narrows what the browser offers. PhotoUploaded judges the content, so an image type
  // that PictureExtension does not list is still refused there.
  Upload->Accept = "image/*";
  Upload->OnCompleted = [this](const std::string& stored, const std::string& original) { PhotoUploaded(stored, original); };
  Img = &add<ui::Image>("Img", tab);
  Img->Alignment = ui::Align::Client;

  // A photo belongs to a saved item: nothing of the photos changes while the item itself is
  // being added or edited (its Cancel would leave a photo row without an item), and the
  // main-photo box of an item without photos has no row to mark.
  auto savedItemFirst = [this] {
    // An item in edit and an item without a code are refused alike, because a photo row is tied to
    // its item by that code.
    if (db_->IsEditing() || Code().empty())
      RaiseError(LangText("احفظ الصنف أولاً ثم أضف صوره.", "Save the item first, then add its photos."), this);
  };
  Photos->BeforeInsert = [savedItemFirst](db::Dataset&) { savedItemFirst(); };
  // Edits started by the main-photo box and by PhotoUploaded both pass here, so neither can change
  // a row that does not exist.
  Photos->BeforeEdit = [this, savedItemFirst](db::Dataset& ds) {
    savedItemFirst();
    if (ds.IsEmpty()) RaiseError(LangText("لا توجد صورة للصنف بعد.", "The item has no photo yet."), this);
  };
  // A new row starts without a file name and not marked as main; PhotoUploaded fills in the name.
  Photos->OnNewRecord = [](db::Dataset& ds) {
    ds.FieldByName("Photo").setAsString("");
    ds.FieldByName("IMainPhoto").setAsInteger(0);
  };
  Photos->AfterInsert = [this](db::Dataset&) {
    setListButtons();
    findComponent("pnlUpload")->Visible = true;
  };
  // The photo's number within the item is drawn when the row is written, under the
  // next-number lock of the save's unit of work.
  Photos->BeforePost = [this](db::Dataset& ds) {
    // Only a new row draws a number. An edited row keeps its Row_ID, which DeletePhotoClick uses
    // to find it again.
    if (ds.State() != db::DatasetState::Insert) return;
    Tx11AdoConnection* c = SessionConn();
    if (!c) RaiseError(LangText("قاعدة البيانات غير متصلة.", "The database is not connected."), this);
    // The condition limits the numbering to this item's rows, so Row_ID identifies a photo only
    // together with its Item_ID.
    const db::Value next = c->GetNextID("Items_Photos", "Row_ID", "Item_ID = ?", {ds.FieldByName("Item_ID").AsValue()});
    // Null, zero and negative results all count as failure. Raising here stops the post before the
    // row gets an unusable number.
    if (next.isNull() || next.AsInteger() <= 0)
      RaiseError(LangText("لم يمكن الحصول على الرقم التالي.", "The next number could not be drawn.") + "\r\n" +
                     c->ErrorMessage,
                 this);
    ds.FieldByName("Row_ID").setAsInteger(next.AsInteger());
  };
  auto buttons = [this](db::Dataset&) { setListButtons(); };
  // One handler serves four events. AfterInsert is set apart because it must also open the upload
  // panel.
  Photos->AfterEdit = Photos->AfterPost = Photos->AfterCancel = Photos->AfterDelete = buttons;
  // Moving to another row changes the picture as well as the buttons, so Previous and Next need no
  // drawing code of their own.
  Photos->AfterScroll = [this](db::Dataset&) {
    setListButtons();
    showPhoto();
  };
}

void TItemEdit::showPhoto() {
  if (!Img) return;
  // A closed or empty dataset is read as no photo. The image is then cleared, so the picture of
  // the previous item does not stay on screen.
  const std::string photo =
      Photos->Active() && !Photos->IsEmpty() ? masters::TrimText(Photos->FieldByName("Photo").AsString()) : std::string();
  if (photo.empty()) {
    Img->Url.clear();
    return;
  }
  TList_Image().LoadImagesNonTable(*Img, photo, PhotosFolder());
}

// Takes a finished upload through three steps: check the content, copy the file into the photos
// folder, then write its new name to the row. The row comes last, so a refused type or a failed
// copy never leaves a row naming a missing file. The user's own file name is ignored.
void TItemEdit::PhotoUploaded(const std::string& storedPath, const std::string&) {
  if (!Photos->Active() || Code().empty()) return;
  const std::string folder = PhotosFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The content decides: a picture of a type the photos take, whatever the file's name.
  const std::string ext = PictureExtension(PictureFormatOf(storedPath));
  if (ext.empty())
    RaiseError(LangText("الملف ليس صورة من الأنواع المقبولة (JPEG أو PNG أو GIF أو BMP).",
                        "The file is not a picture of an accepted type (JPEG, PNG, GIF or BMP)."),
               this);
  // The new name takes its extension from the content: a PNG uploaded as scan.jpg is stored with
  // .png. The generated name keeps two uploads with the same original name apart.
  const std::string name = NewGuidName(ext);
  const auto target = sys::fileInFolder(folder, name);
  if (!target) RaiseError(LangText("مجلد الصور غير صالح.", "The photos folder is not usable.") + " " + folder, this);
  // The overload with an error code reports a failed copy through ec instead of throwing a
  // filesystem exception, so the next line can raise it as a message to the user.
  fs::copy_file(storedPath, *target, fs::copy_options::overwrite_existing, ec);
  if (ec) RaiseError(LangText("لم يمكن حفظ الصورة: ", "The picture could not be stored: ") + ec.message(), this);
  // After Add the dataset is already inserting, and the picture completes that new row. Otherwise
  // the current row goes into edit and its file name is replaced; the former file stays in the
  // folder.
  if (!Photos->IsEditing()) Photos->Edit();
  Photos->FieldByName("Photo").setAsString(name);
  Photos->Post();
  findComponent("pnlUpload")->Visible = false;
  // AfterPost refreshes only the buttons, so the new picture has to be drawn here.
  showPhoto();
}

void TItemEdit::DeletePhotoClick() {
  if (!Photos->Active() || Photos->IsEmpty() || Photos->IsEditing()) return;
  // The key is taken before the question is asked, because the current row may have changed by the
  // time the answer arrives.
  const db::Value row = Photos->FieldByName("Row_ID").AsValue();
  ui::Session* session = &owner();
  const std::string formId = id();
  ui::Confirm(Fx.GetItem(32), masters::ForAsker(std::function<void(int)>([session, formId, row](int result) {
                if (result != ui::mrYes) return;
                // The form is looked up again by its id, not captured, since it may be gone when
                // the user answers. A closed form, a closed dataset or a row no longer found ends
                // the delete silently.
                auto* f = dynamic_cast<TItemEdit*>(session->formById(formId));
                if (!f || f->closed() || !f->Photos->Active() || !f->Photos->Locate("Row_ID", row)) return;
                f->Photos->Delete();
                f->showPhoto();
              })));
}
