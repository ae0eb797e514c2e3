// What is in the house (TfoStock): the products with stock or the mark "altijd in huis", or all of them, with a
// filter; amounts typed as elsewhere ("0,5", "1 1/2"). Nothing changes until Ok; Annuleren leaves the stock as it was.
#pragma once

// Shows the window; true when the stock was changed.
bool ShowStock();
