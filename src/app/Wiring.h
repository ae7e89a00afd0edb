#pragma once
// What the program puts together at start, before the first browser session: the screens'
// registrations and the services one part of the program lends another (the main form's
// administration screens, the pickers of the administration screens, the report viewer's
// login check, the server's printers, the daily backup after a login).
namespace ui {
class SessionManager;
}

// Every screen registers its action and screen key, once.
void RegisterScreens();

// The session module's hooks (settings record, schema upgrade) and the services above,
// the main-stock link's among them.
void InstallSessionHooks();
void InstallFrameServices();
