#pragma once
// Registers every master-data screen's action and screen key (at start-up).
void RegisterMasterScreens();
