// The menu bar on the bottom row and the Info banner.
#pragma once

class AppTable;

// Runs the bar until " Exit" is chosen; the bar starts on the last command.
void MainMenu(AppTable& Table);
// The banner in InfoWindow until a key is pressed.
void ShowInfo();
