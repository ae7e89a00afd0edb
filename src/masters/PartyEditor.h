#pragma once
// The record editor of the parties kept by code and an Arabic and English name with their
// contact boxes (vendors, customers, banks): the code and name boxes, the contact boxes in
// their order, and the general row 0 that a screen may keep from every edit and delete.
#include <string>

#include "masters/frame/RecordEditor.h"

class TPartyEditor : public masters::TRecordEditor {
 protected:
  // dataTab: the caption of a first tab holding the boxes (null: no tabs).
  TPartyEditor(const std::string& formName, const ui::BiStr& caption, const masters::TMasterTable& table,
               const ui::BiStr* dataTab = nullptr);

  // The code, the Enabled box and the two names; maxLength bounds each box (0: the column's).
  void AddCodeAndNames(const ui::BiStr& codeLabel, const ui::BiStr& nameALabel, const ui::BiStr& nameELabel,
                       int maxLength = 100);
  // Contact, two phones, fax, mobile, e-mail, web site (the address and remarks come with
  // AddAddressAndRemarks, last).
  void AddContactBoxes(const ui::BiStr& phonesLabel, int contactLength = 50);
  void AddAddressAndRemarks();

  // Fx number of the refusal of every edit and delete of row 0 (0: row 0 is an ordinary row).
  int GeneralRowMsg = 0;
  void EditRefusal() override;
  void DeleteRefusal() override;
};
