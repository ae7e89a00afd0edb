#pragma once
// Customer classes, each with the discount percent a customer of the class gets: a list
// editor of Cust_class.
#include "masters/frame/ListEditor.h"

class TCustClasses : public masters::TListEditor {
 public:
  TCustClasses();

 protected:
  void NewRowDefaults() override;
  void SaveRules() override;
};

// "CustClasses" and the screen key "Cust_Classes".
void RegisterCustClasses();
