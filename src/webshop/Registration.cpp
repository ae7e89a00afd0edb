#include "webshop/Registration.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LetterCode.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/routines/MailTexts.h"
#include "frame/security/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/sys/MailAddress.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/TypedText.h"
#include "webshop/RegistrationThrottle.h"
#include "webshop/ShopSession.h"

namespace webshop {

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

TRegistrationResult refused(std::string text, bool info = false, std::string box = {}) {
  TRegistrationResult r;
  r.message = std::move(text);
  r.info = info;
  r.box = std::move(box);
  return r;
}

// A coordinate as the map picker hands it over, for the numeric columns the delivery
// board's distance reads; null when there is none.
db::Value coordinate(const std::string& text) {
  if (IsEmptyStr(text)) return {};
  return db::Value(StrToFloatDef0(trim(text)));
}

size_t Characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

struct TFieldLimit {
  const std::string* text;
  size_t most;
  const char* arabic;
  const char* english;
};

// The first field longer than its column holds, as the refusal; "" when all fit.
std::string TooLong(std::initializer_list<TFieldLimit> fields) {
  for (const TFieldLimit& f : fields)
    if (Characters(*f.text) > f.most)
      return LangText(std::string(f.arabic) + " طويل جدا: " + std::to_string(f.most) + " حرفا على الأكثر.",
                      std::string(f.english) + " is too long: at most " + std::to_string(f.most) + " characters.");
  return {};
}

std::string ClientAddress() {
  ui::Session* s = ui::Session::current();
  return s ? s->client().ip : std::string();
}

}  // namespace

std::string LocationText(const std::string& latitude, const std::string& longitude) {
  return "Lat:" + latitude + "|" + " Long:" + longitude;
}

TRegistrationResult SaveRegistration(const TRegistration& in, int savedBy) {
  Tx11AdoConnection& conn = ShopConn();
  db::Connection& c = *conn.Db();
  const bool isNew = in.Cust_id <= 0;

  // The stored row of a profile edit: what changed is compared with it.
  std::string oldName, oldCode, oldUser, oldPass;
  if (!isNew) {
    auto row = c.query("Select Cust_name, Cust_Code, User_name, User_pass From Customers Where Cust_id = ?",
                       {in.Cust_id});
    if (!row.ok || row.rows.empty())
      return refused(LangText("السجل المحدد غير موجود.", "The specified record not found."));
    oldName = row.rows[0][0].AsString();
    oldCode = row.rows[0][1].AsString();
    oldUser = row.rows[0][2].AsString();
    oldPass = row.rows[0][3].AsString();
  }

  std::string name = trim(in.Cust_name), nameE = trim(in.Cust_nameE);
  const std::string email = trim(in.EMail);
  // Each field within its column (the user name is stored two letters a byte in 200); the
  // address and the password have no column bound and get one of their own.
  const std::string tooLong = TooLong({{&name, 100, "اسم العميل", "The customer name"},
                                       {&nameE, 100, "الاسم بالإنجليزية", "The English name"},
                                       {&email, 50, "الايميل", "The e-mail"},
                                       {&in.Phone_1, 15, "هاتف 1", "Phone 1"},
                                       {&in.Phone_2, 15, "هاتف 2", "Phone 2"},
                                       {&in.Mobile, 15, "الجوال", "The mobile"},
                                       {&in.Address, 500, "العنوان", "The address"},
                                       {&in.Password, 128, "كلمة السر", "The password"}});
  if (!tooLong.empty()) return refused(tooLong);
  // Every text as the visitor typed it (before any trim): a name, a phone, the e-mail and
  // the login are one line each, since a name heads every mail to the customer; the
  // address may run over lines. None holds a control character or a noncharacter.
  struct TText {
    const std::string* text;
    sys::TextLines lines;
    const char *arabic, *english, *box;
  };
  for (const TText& t : {TText{&in.Cust_name, sys::TextLines::One, "اسم العميل", "The customer name", "Cust_name"},
                         TText{&in.Cust_nameE, sys::TextLines::One, "الاسم بالإنجليزية", "The English name", "Cust_nameE"},
                         TText{&in.EMail, sys::TextLines::One, "الايميل", "The e-mail", "EMail"},
                         TText{&in.Phone_1, sys::TextLines::One, "هاتف 1", "Phone 1", "Phone_1"},
                         TText{&in.Phone_2, sys::TextLines::One, "هاتف 2", "Phone 2", "Phone_2"},
                         TText{&in.Mobile, sys::TextLines::One, "الجوال", "Mobile", "Mobile"},
                         TText{&in.Address, sys::TextLines::Many, "العنوان", "The address", "Address"},
                         TText{&in.UserName, sys::TextLines::One, "اسم المستخدم", "The user name", "edUserName"},
                         TText{&in.Password, sys::TextLines::One, "كلمة السر", "The password", "edPassword"},
                         TText{&in.Confirm, sys::TextLines::One, "تأكيد كلمة السر", "The password's confirmation",
                               "edConfirm"}})
    if (const auto why = ui::CharacterRefusal(*t.text, t.lines))
      return refused(LangText(std::string(t.arabic) + ": " + why->ar, std::string(t.english) + ": " + why->en), false,
                     t.box);
  // A phone is stored as it was typed, so it must be one: what the phone boxes hand on.
  struct TPhone {
    const std::string* text;
    const char *arabic, *english, *box;
  };
  for (const TPhone& p : {TPhone{&in.Phone_1, "هاتف 1", "Phone 1", "Phone_1"},
                          TPhone{&in.Phone_2, "هاتف 2", "Phone 2", "Phone_2"},
                          TPhone{&in.Mobile, "الجوال", "Mobile", "Mobile"}})
    if (const auto why = ui::HandedOnRefusal(ui::KeyFilter::Phone, *p.text))
      return refused(LangText(std::string(p.arabic) + ": " + why->ar, std::string(p.english) + ": " + why->en),
                     false, p.box);
  if (in.UserName.size() > 100)
    return refused(LangText("اسم المستخدم طويل جدا.", "The user name is too long."));
  if (name.empty() && nameE.empty())
    return refused(LangText("اسم العميل غير صحيح.", "Incorrect customer name."));
  if (IsEmptyStr(in.EMail)) return refused(LangText("الايميل غير صحيح", "Incorrect Email"), false, "EMail");
  // The order mail goes to this address: nothing but an address may stand in it.
  if (!sys::IsMailAddress(email)) return refused(BadMailAddressText(), false, "EMail");
  if (name.empty()) name = nameE;
  if (nameE.empty()) nameE = name;
  if (!isNew && IsEmptyStr(oldCode))
    return refused(LangText("لا يوجد كود للعميل ", "There Is no Customer Code ."));

  if ((isNew || name != oldName) &&
      conn.DCount("Customers", "Cust_name = ? And Cust_id <> ?", {name, in.Cust_id}) > 0)
    return refused(
        LangText("اسم العميل موجود بالفعل في سجل مختلف.", "Customer name already exists in another record."), true);
  if (in.Area_id > 0 && conn.DCount("Areas", "Area_id = ?", {in.Area_id}) < 1)
    return refused(LangText("رقم المدينة أو المنطقة غير صحيح.", "incorrect city/zone number."));

  if (IsEmptyStr(in.UserName)) return refused(LangText("اسم المستخدم غير صحيح", "Incorrect user name"));
  const auto codedUser = StrToLetterHex(in.UserName);
  if (!codedUser) return refused(LangText("اسم المستخدم غير صحيح", "Incorrect user name"));
  // On a profile edit blank password boxes keep the stored password.
  const bool keepPassword = !isNew && in.Password.empty() && in.Confirm.empty();
  if (!keepPassword && IsEmptyStr(in.Password)) return refused(LangText("كلمة السر غير صحيحة", "Incorrect password"));
  if (!keepPassword && in.Password != in.Confirm)
    return refused(LangText("كلمة السر غير متطابقة", "Password does not match"));
  if (conn.DCount("Customers", "(Cust_id <> ?) And (User_name = ?)", {in.Cust_id, *codedUser}) > 0)
    return refused(LangText("اسم المستخدم مكرر", "User name is repeated"));
  const std::string password = keepPassword ? oldPass : HashPassword(in.Password);
  if (password.empty()) return refused(LangText("لم يمكن حفظ كلمة السر.", "The password could not be stored."));

  const db::Value lat = coordinate(in.Latitude), lng = coordinate(in.Longitude);
  const std::string location =
      IsEmptyStr(in.Latitude) && IsEmptyStr(in.Longitude) ? std::string() : LocationText(in.Latitude, in.Longitude);
  const db::Value area = in.Area_id > 0 ? db::Value(in.Area_id) : db::Value();
  const db::Value store = in.Favourite_Store_id > 0 ? db::Value(in.Favourite_Store_id) : db::Value();

  TRegistrationResult done;
  if (isNew) {
    // Drawn under the next-number lock of this unit of work: a second registration saved
    // at the same moment waits and draws the following number.
    const db::Value next = conn.GetNextID("Customers", "Cust_id", "");
    if (next.isNull() || next.AsInteger() <= 0)
      return refused(LangText("لم يمكن الحصول على الرقم التالي.", "The next number could not be drawn.") + "\r\n" +
                     conn.ErrorMessage);
    const int id = static_cast<int>(next.AsInteger());
    const std::string code = std::to_string(id);
    if (conn.DCount("Customers", "Cust_id = ?", {id}) > 0)
      return refused(LangText("رقم العميل مكرر.", "Duplicated customer number."));
    if (conn.DCount("Customers", "Cust_Code = ?", {code}) > 0)
      return refused(LangText("كود العميل مكرر.", "Duplicated customer Code."));
    // Counted when written; a row that could not be written gives it back.
    if (!RegistrationThrottle().Take(ClientAddress()))
      return refused(LangText("سُجل من عنوانك عدد كبير من العملاء في الساعة الأخيرة. حاول مرة أخرى لاحقا.",
                              "Too many registrations came from your address in the last hour. Please try again "
                              "later."));
    auto r = c.exec(
        "Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Area_id, Phone_1, Phone_2, Mobile, EMail, "
        "Address, Max_credits, Max_period, Is_active, Approved, EnableLogin, Expires, Expired, Reg_Date, Expire_date, "
        "Parent_id, User_name, User_pass, Features, User_id, gps_location, gps_Latitude, gps_Longitude, "
        "Favourite_Store_id) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, ?, 0, 0, ?, ?, 4095, ?, ?, ?, "
        "?, ?)",
        {id, code, name, nameE, area, in.Phone_1, in.Phone_2, in.Mobile, email, in.Address, TodayIntDate(),
         *codedUser, password, savedBy, location, lat, lng, store});
    if (!r.ok) {
      RegistrationThrottle().GiveBack(ClientAddress());
      return refused(DatabaseFailureText(r.error));
    }
    done.Cust_id = id;
  } else {
    // The location is kept unless a new one was picked.
    std::string sql =
        "Update Customers Set Cust_name = ?, Cust_nameE = ?, Area_id = ?, Phone_1 = ?, Phone_2 = ?, Mobile = ?, "
        "EMail = ?, Address = ?, User_name = ?, User_pass = ?, User_id = ?, Favourite_Store_id = ?";
    db::Params params{name, nameE, area, in.Phone_1, in.Phone_2, in.Mobile, email, in.Address,
                      *codedUser, password, savedBy, store};
    if (!location.empty()) {
      sql += ", gps_location = ?, gps_Latitude = ?, gps_Longitude = ?";
      params.insert(params.end(), {location, lat, lng});
    }
    sql += " Where Cust_id = ?";
    const db::Value id(in.Cust_id);
    params.push_back(id);
    auto r = c.exec(sql, params);
    if (!r.ok) return refused(DatabaseFailureText(r.error));
    done.Cust_id = in.Cust_id;
  }
  done.ok = true;
  return done;
}

}  // namespace webshop
