#pragma once
// When the new-connection wizard may open. It is offered only while the installation has
// no usable database, and only to a browser on the server computer itself or to one whose
// user typed the setup key the server printed at start (SetupKey.h); any other browser is
// told that the server is not configured. Once a usable database exists the wizard never
// opens again.
//
// The main form calls ShowNewConnectionWizard when the session database could not be
// opened:
//
//   const schema::Outcome opened = OpenSessionDatabase();
//   if (!opened.ok && !ShowNewConnectionWizard(
//                         [](int result) {
//                           if (result == ui::mrOk) OpenSessionDatabase();  // a data source was stored
//                         },
//                         opened))
//     ShowErrorMsg(this, opened.Text(rtl));  // a database exists: show why it did not open
#include <functional>
#include <string>

#include "foundation/schema/Outcome.h"

namespace ui {
struct ClientInfo;
}

// True when the data source the settings files name opens and holds a Kestrum database;
// when none is named, when the default database of a fresh installation (files folder +
// "Kestrum.db") does. Nothing is created or written.
bool UsableDataSourceExists(const std::string& appPath);

// The wizard may be shown to this browser now: no usable data source, and the browser is on
// the server computer or its user typed the setup key (keyAccepted).
bool ShouldOfferWizard(const std::string& appPath, const ui::ClientInfo& client, bool keyAccepted = false);

// For the current session: opens the wizard (browser on the server computer) or the "not
// configured" page that asks for the setup key (any other browser), both modal. False, with
// nothing shown, when a usable data source exists or no session module is current.
// onClose receives mrOk when the wizard stored a new data source, else mrCancel. `why` is
// the reason the configured database could not be used; the wizard's first page shows it.
bool ShowNewConnectionWizard(std::function<void(int)> onClose = {}, const schema::Outcome& why = {});
