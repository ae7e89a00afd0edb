#pragma once
namespace ui {
class SessionManager;
}
// Registers the shop's pages under their action names (the ones a web customer may call)
// and the staff screens of the shop.
void RegisterWebShop();
// Opens the shop's start page instead of the main form for a browser that asked for it
// ("/?shop"); every other browser gets what the start hook installed before.
void InstallShopEntry(ui::SessionManager& sessions);
