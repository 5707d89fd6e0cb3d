// The browser's edit controls: "Промени", "Добави" and the "Активен" box.
#pragma once

namespace orvel::admin {

// Shows, enables and colours the edit controls for the shown table, the
// cursor's cell and the operator's role.
void UpdateBrowserButtons();

}  // namespace orvel::admin
