#pragma once
// What the stock engine's long tasks say when they stopped part way: in the refusal of the
// run that stopped, and on the screens that open on what such a run left.
#include <string>

// A stocktaking sheet left TTStock::kSheetPosting, its adjustment no. `number` holding the
// items posted so far: Adapt goes on with it.
std::string StocktakingStoppedText(int number);
// Whether a posting of the sheet runs in this process now, and what such a sheet says.
bool StocktakingPostingRuns(int Store_id, int Trans_id);
std::string StocktakingPostingNowText();
// A recalculation stopped part way: the items of its slices done are rebuilt, the others
// as they were; running it again rebuilds them all.
std::string RecalcStoppedText();
