#pragma once
// The numbered messages of the stock voucher screens (their Fx tables).
#include <vector>

#include "foundation/library/MsgHolder.h"

enum class StockVoucherKind { Receiving, Outlay, Adjustment, Transfer, PostponedTransfer };

std::vector<MsgHolderItemRec> StockVoucherMessages(StockVoucherKind kind);
