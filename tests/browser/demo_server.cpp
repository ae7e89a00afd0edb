// A small server for the browser tests: one demo form with an edit, buttons, a grid over an
// in-memory dataset and message boxes, served by the real web server and session layer.
//
//   kestrum_demo_server --client <folder> [--port N]
// prints "listening on <port>" once it accepts connections and runs until SIGINT/SIGTERM.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/db/Dataset.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SessionManager.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/FileUpload.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "platform/web/Server.h"

namespace {

// Serves one form whose handlers answer through message boxes, so what the server holds can be
// read back in the browser. The start hook shows a form in each new session; its constructor
// builds the controls, fills the in-memory rows and wires the handlers. The grid, the total button
// and the grid's key handler share one dataset and its current record. The main function sets the
// hook before starting the server, then blocks until a signal and shuts the sessions down.
class TDemoForm : public ui::Form {
 public:
  TDemoForm() {
    setName("DemoForm");
    Caption = ui::BiStr("نموذج تجريبي", "Demo form");
    Width = 720;
    Height = 480;
    FormPosition = ui::Position::ScreenCenter;

    auto& top = add<ui::Panel>("pnlTop");
    top.Alignment = ui::Align::Top;
    top.ChildLayout = ui::Layout::Row;
    top.Gap = 6;
    top.Padding = 6;

    auto& lbl = add<ui::Label>("lblName", &top);
    lbl.Caption = ui::BiStr("الاسم", "Name");
    auto& ed = add<ui::Edit>("edName", &top);
    ed.Width = 200;
    // F2 fills the name on the server, the focus staying in the box.
    ed.Keys = {"F2"};
    // The handler outlives this constructor, so it captures the control itself by reference. Keys
    // other than F2 return with handled untouched.
    ed.OnKeyDown = [&ed](ui::KeyEvent& k) {
      if (k.key != "F2") return;
      ed.Text = "From server";
      k.handled = true;
    };
    auto& greet = add<ui::Button>("btnGreet", &top);
    greet.Caption = ui::BiStr("تحية", "Greet");
    greet.Glyph = "ok";
    greet.OnClick = [this, &ed] {
      ui::ShowMessage(ui::MsgKind::Info, rtl() ? "مرحبا، " + ed.Text : "Hello, " + ed.Text);
    };
    auto& clear = add<ui::Button>("btnClear", &top);
    clear.Caption = ui::BiStr("مسح", "Clear");
    clear.OnClick = [&ed] { ed.Text.clear(); };
    auto& total = add<ui::Button>("btnTotal", &top);
    total.Caption = ui::BiStr("المجموع", "Total");
    total.Glyph = "adjust";
    total.OnClick = [this] {
      std::int64_t sum = 0;
      std::string names;
      // Moves the current record of the dataset the grid is bound to. The starting rows give 10 +
      // 5 + 7, shown as "Total 22 Aspirin;Bandage;Cough syrup;".
      for (items_.First(); !items_.Eof(); items_.Next()) {
        sum += items_.FieldByName("Qty").AsInteger();
        names += items_.FieldByName("Name").AsString() + ";";
      }
      ui::ShowMessage(ui::MsgKind::Info, "Total " + std::to_string(sum) + " " + names);
    };
    // A prompt of a whole number from 1 to 99; the number taken is said back.
    auto& count = add<ui::Button>("btnCount", &top);
    count.Caption = ui::BiStr("العدد", "Count");
    count.OnClick = [] {
      // The answer arrives in a callback that captures nothing from this click. A result other
      // than mrOk shows no message.
      ui::PromptInt("Count", "How many?", 1, 1, 99, [](int result, std::int64_t n) {
        if (result == ui::mrOk) ui::ShowMessage(ui::MsgKind::Info, "Count " + std::to_string(n));
      });
    };
    auto& lang = add<ui::Button>("btnLang", &top);
    // The two captions are crossed on purpose: the Arabic side reads English and the English side
    // Arabic, so the button names the language it switches to.
    lang.Caption = ui::BiStr("English", "العربية");
    lang.OnClick = [this] {
      ui::Session& s = session();
      // The flip must come before the new form is shown, because OnCreate reads the direction from
      // the session.
      s.setRtl(!s.rtl());
      Close();
      ui::FormInstance<TDemoForm>().Show();
    };

    auto& menu = add<ui::PopupMenu>("mnuMore");
    menu.add(ui::BiStr("الأول", "First"), [] { ui::ShowMessage(ui::MsgKind::Info, "Menu: First"); });
    menu.addSeparator();
    menu.add(ui::BiStr("الثاني", "Second"), [] { ui::ShowMessage(ui::MsgKind::Info, "Menu: Second"); });
    auto& more = add<ui::MenuButton>("btnMore", &top);
    more.Caption = ui::BiStr("المزيد", "More");
    more.Menu = &menu;
    // A closing box as long as a big pharmacy's recalculation gives: six hundred lines.
    auto& longList = add<ui::Button>("btnLongList", &top);
    longList.Caption = ui::BiStr("قائمة طويلة", "Long list");
    longList.OnClick = [] {
      std::string lines = "Items recalculated:";
      // The line break leads each item, so the text is a heading plus 600 lines with no empty line
      // at the end.
      for (int i = 1; i <= 600; ++i) lines += "\nItem " + std::to_string(i) + ": stock rebuilt";
      ui::ShowMessage(ui::MsgKind::Info, lines);
    };

    auto& up = add<ui::FileUpload>("upPhoto");
    up.Alignment = ui::Align::Bottom;
    up.Limit = 1000;
    up.Accept = "image/*,.txt";
    up.OnCompleted = [](const std::string& stored, const std::string& name) {
      std::error_code ec;
      // The error_code overload reports a failure without throwing, and the message then gives the
      // size as 0.
      auto size = std::filesystem::file_size(stored, ec);
      ui::ShowMessage(ui::MsgKind::Info, "Uploaded " + name + " " + std::to_string(ec ? 0 : size));
    };

    // Fields are declared before CreateDataSet and rows appended after it, their values in field
    // order. First then makes A1 the current record.
    items_.AddField("Code", db::FieldType::Text, 10);
    items_.AddField("Name", db::FieldType::Text, 40);
    items_.AddField("Qty", db::FieldType::Integer);
    items_.AddField("Active", db::FieldType::Boolean);
    items_.CreateDataSet();
    items_.AppendRecord({"A1", "Aspirin", 10, true});
    items_.AppendRecord({"B2", "Bandage", 5, false});
    items_.AppendRecord({"C3", "Cough syrup", 7, true});
    items_.First();

    auto& grid = add<ui::DBGrid>("grdItems");
    grid.Alignment = ui::Align::Client;
    grid.setDataSource(&items_);
    grid.addColumn("Code", ui::BiStr("الرمز", "Code"), 80);
    grid.addColumn("Name", ui::BiStr("الاسم", "Name"), 220);
    grid.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 80);
    grid.addColumn("Active", ui::BiStr("فعال", "Active"), 60);
    grid.Keys = {"F4", "ctrl+z"};
    grid.OnKeyDown = [this](ui::KeyEvent& k) {
      // Names the key and the current row, for example "ctrl+z on A1".
      ui::ShowMessage(ui::MsgKind::Info, std::string(k.ctrl ? "ctrl+" : "") + k.key + " on " +
                                             items_.FieldByName("Code").AsString());
      k.handled = true;
    };

    OnCreate = [this] { RightToLeft = session().rtl(); };
  }

 private:
  db::Dataset items_;
};

}  // namespace

int main(int argc, char** argv) {
  web::ServerOptions o;
  // Port 0 lets the system pick a free port, which is why the chosen one is printed after the
  // start.
  o.port = 0;
  o.bindAddress = "127.0.0.1";
  // Options are read in pairs: a last option without a value is dropped, and an unknown pair is
  // skipped.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--client") o.clientDir = v;
    else if (k == "--port") o.port = static_cast<std::uint16_t>(std::stoi(v));
    else if (k == "--files") o.filesRoot = v;
  }
  if (o.clientDir.empty()) {
    std::cerr << "usage: kestrum_demo_server --client <folder> [--port N] [--files <folder>]\n";
    return 2;
  }
  // The process id keeps the default folders of servers running side by side apart.
  if (o.filesRoot.empty())
    o.filesRoot = std::filesystem::temp_directory_path() / ("kestrum-demo-" + std::to_string(::getpid()));
  ui::Sessions().setStartHook([](ui::Session&) { ui::FormInstance<TDemoForm>().Show(); });
  try {
    web::Server server(o);
    server.start();
    // endl flushes, so a parent process reading through a pipe gets the line at once.
    std::cout << "listening on " << server.port() << std::endl;
    server.runUntilSignalled();
    ui::Sessions().shutdown();
  } catch (const std::exception& e) {
    std::cerr << "demo server: " << e.what() << "\n";
    return 1;
  }
  // With an error_code, a failed removal does not throw and the exit code stays 0.
  std::error_code ec;
  std::filesystem::remove_all(o.filesRoot, ec);
  return 0;
}
