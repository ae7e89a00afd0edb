#pragma once
// Registers the customer voucher screens: their actions and screen keys.
void RegisterCustVouchers();
