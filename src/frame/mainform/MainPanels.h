#pragma once
// The main form's button panels as data: each panel with the buttons it offers, their
// captions in both languages and the action name each one runs through the procedure
// registry. The form builds its panels from this table.
#include <string>
#include <vector>

struct TMainPanelButton {
  const char* Name;     // component name
  const char* CaptionA;
  const char* CaptionE;
  const char* Action;   // "" = no action of the registry
  bool Visible = true;
};

struct TMainPanel {
  const char* Name;          // panel component name
  const char* ShowButton;    // the button of the row that shows it
  const char* CaptionA;      // caption of that button
  const char* CaptionE;
  std::vector<TMainPanelButton> Buttons;
};

// The seven panels in the order of their buttons on the row.
const std::vector<TMainPanel>& MainPanels();

// The panel that carries the button of this component name; null when none does.
const TMainPanel* PanelOfButton(const std::string& buttonName);

// Name of the button that holds no action but drops down the import menu.
inline constexpr const char* kImportMenuButton = "btnImportMenu";
// Name of the Items panel's "Import/Export" button, which drops down the export menu.
inline constexpr const char* kItemsImportButton = "btnItemsImport";
