// Recipes brought in from elsewhere (TfoRecipeImport): files, folders and web addresses of the programs people move
// from, into a book of the person's own, in the busy window with a count and its stop; then the report
// (TfoImportReport), a row per recipe, where a double click or Enter opens the dish to review.
#pragma once

#include <cstdint>

// Asks what to import and into which book (Book preselected when it is one of the person's own), imports it and
// shows the report. True when dishes were stored (the book is saved then).
bool ImportRecipes(uint32_t Book);
