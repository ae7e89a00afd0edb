#pragma once
// Customers: the customer screen with its data tab (names, code, zone, discount class,
// contacts, credit limit and period, account link) and its mail tab that sends the shown
// customer one e-mail through the server (the cash customer 0 can be neither edited nor
// deleted; a delete takes the customer's ledger rows with it).
#include <string>

#include "masters/PartyEditor.h"

namespace ui {
class Button;
class Edit;
class Memo;
class TabSheet;
}  // namespace ui

class TCustEdit : public TPartyEditor {
 public:
  TCustEdit();

  // The mail tab's boxes; the sender's password stays on the server.
  ui::TabSheet* MailTab = nullptr;
  ui::Edit* edTUniForm = nullptr;  // From (read-only)
  ui::Edit* MTo = nullptr;
  ui::Edit* edtSubject = nullptr;
  ui::Memo* MBody = nullptr;

  void OpenData() override;
  // The zone picker; a chosen zone (1 or more) is written into the customer.
  void PickArea();
  // The account picker; the chosen account is written into the customer.
  void PickAccount();
  // Sends the mail tab's message (nothing when To is blank); a failure shows its reason.
  void SendMail();

 protected:
  void SaveRules() override;
  void NewRowDefaults() override;
  void RowShown() override;

 private:
  // The zone's name beside its number.
  void showAreaName();
  ui::Edit* areaName_ = nullptr;
};

// "CusTEdit" (asks the Edit right of "Cust_Edit") and the screen key; the customer card.
void RegisterCustEdit();
// The customer screen's opener, also the customer picker's Add.
void OpenCustEdit();
