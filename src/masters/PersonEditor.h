#pragma once
// The record editor of the people kept by number and one name (sales representatives,
// drivers): the number and the name with their checks, the Active box, a search by name
// straight from Goto (the typed text as it stands, "*" its only wildcard), delete at once
// without a question, the whole list printed, and the last row shown after a cancel.
//
// Its messages: 2 the search prompt, 3 no match, 4 a number below 0, 5 a blank name, 6 a
// number taken, 7 a name taken, 13 a person in use; the screen names 2, 4 and 6.
#include <string>

#include "masters/frame/RecordEditor.h"

class TPersonEditor : public masters::TRecordEditor {
 protected:
  struct TPersonTexts {
    ui::BiStr searchPrompt;  // 2
    ui::BiStr badNumber;     // 4
    ui::BiStr numberTaken;   // 6
  };
  TPersonEditor(const std::string& formName, const ui::BiStr& caption, const masters::TMasterTable& table,
                const TPersonTexts& texts);
  // The number box and the name box; idLength is the number box's length.
  void AddNumberAndName(const ui::BiStr& numberLabel, int idLength, const ui::BiStr& nameLabel);
  // The checks of number and name, in this order: number below 0, blank name, number
  // taken, name taken (an information box). A new person saved with number 0 takes the
  // next number after the screen's own checks (SavePersonRules).
  void SaveRules() override;
  virtual void SavePersonRules() {}
};
