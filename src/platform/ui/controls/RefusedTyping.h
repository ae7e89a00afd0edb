#pragma once
// Work a screen does on a record without saving it through its dataset's Post (a payment
// key that fills in the amount and saves) must not run while a box or cell of the form
// still shows a typing it refused: the value the screen writes would hide that typing, and
// the record would hold what nobody saw. A box with no field behind it has no save of its
// own to refuse: the buttons of its form refuse to act while it shows a refused typing.
namespace ui {

class Form;

// Refuses, with the message a save gets and the keyboard back in the box or cell, while a
// box or grid cell of the form still shows a typing it refused.
void RefuseWhileShowingRefused(Form& form);

// Refuses while a box of the form with no field behind it shows a typing it refused. A
// button of the form runs this before it acts (but a button that gives up: Cancel, Close,
// the button Escape presses): what a screen takes from such a box, it stores or acts on,
// and the box's refusal would stand for nothing. A box the user can no longer reach (its
// panel hidden, its switch turned off) is asked nothing: its refused typing is given up,
// so the screen reads what it held before and never the refused text.
void RefuseWhilePlainBoxShowsRefused(Form& form);

// Gives up every typing a box of the form shows refused (a Cancel, a Close): each box shows
// again what it held before.
void GiveUpRefusedTypings(Form& form);

}  // namespace ui
