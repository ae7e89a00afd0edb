/*
 * Keeps one program-wide set of commands, made on first use; installing replaces it whole.
 */
#include "frame/mainform/MainFormServices.h"

namespace {
TMainFormServices& services() {
  static TMainFormServices s;
  return s;
}
}  // namespace

void SetMainFormServices(TMainFormServices s) { services() = std::move(s); }
const TMainFormServices& MainFormServices() { return services(); }
