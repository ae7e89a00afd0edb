#pragma once
// Work a screen does on a record without saving it through its dataset's Post (a payment
// key that fills in the amount and saves) must not run while a box or cell of the form
// still shows a typing it refused: the value the screen writes would hide that typing, and
// the record would hold what nobody saw.
namespace ui {

class Form;

// Refuses, with the message a save gets and the keyboard back in the box or cell, while a
// data-aware box or grid cell of the form still shows a typing it refused.
void RefuseWhileShowingRefused(Form& form);

}  // namespace ui
