// The settings window (TfoConfig): what a double click in the dish list does, the persons a dish is put on the
// planning for, and (developer mode) automatic cookbook updates; with a note on the online functions. There is no Ok:
// closing it in any way keeps the changes.
#pragma once

// Shows the window; true when a setting was changed and stored (the caller applies them).
bool ShowSettings();
