// The owner-drawn grid as a screen reader sees it: a table of rows and columns with a header row, whose cells have
// the texts the grid shows, which knows the selected rows and announces the current row as it moves.
#pragma once

class TkoGrid;

// Makes every grid answer the accessibility queries as a table; the first grid made calls it.
void InstallGridAccessibility();

// The rows of Grid were rebuilt.
void GridAccessReset(TkoGrid *Grid);
// The selection of Grid changed or it took the focus: the selection and, when Focus, the current row are announced.
void GridAccessCurrent(TkoGrid *Grid, bool Focus);
