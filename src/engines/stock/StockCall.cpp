#include "engines/stock/StockInternal.h"

TStockCall::TStockCall(TTStock& engine) : engine_(engine), conn_(engine.Db()) {
  ownUnit_ = !conn_.inUnitOfWork();
  // A call keeps all it wrote or nothing: its statements need no savepoint each.
  begun_ = conn_.BeginWholeTrans();
  if (!begun_) {
    engine_.ErrorMsg = TStockText::DbFailure("", conn_);
    if (ownUnit_) conn_.rollback();
    done_ = true;
  }
}

TStockCall::~TStockCall() {
  if (!done_) rollback();
}

bool TStockCall::commit() {
  if (done_) return false;
  done_ = true;
  if (!conn_.CommitTrans()) {
    engine_.ErrorMsg = TStockText::DbFailure("", conn_);
    if (ownUnit_) conn_.rollback();
    return false;
  }
  if (ownUnit_ && !conn_.commit()) {
    engine_.ErrorMsg = TStockText::DbFailure("", conn_);
    return false;
  }
  return true;
}

void TStockCall::rollback() {
  if (done_) return;
  done_ = true;
  if (conn_.inUnitOfWork() && conn_.transactionLevel() > 0) conn_.RollbackTrans();
  if (ownUnit_) conn_.rollback();
}
