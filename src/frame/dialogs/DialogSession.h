#pragma once
// What the dialogs need to know about the session they run in.

// True when the current session has a logged-in user (staff or web customer).
bool DialogUserLoggedIn();
