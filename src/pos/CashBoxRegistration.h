#pragma once
// The main cash box's screens: their actions and rights keys, registered at start-up.
void RegisterCashBox();
