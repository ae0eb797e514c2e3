// The cookbook manager (TfoCookbooks): which books are active, new books, import and export of book files, deletion
// from the data folder, downloads of books the service offers and updates of published ones; and the cookbook
// editor (TfoCBookEdit) for one book's title, author, page code and picture (and, in developer mode, its key,
// revision and read-only mark).
#pragma once

#include <string>

// Shows the manager. True when the books must be loaded again: the book list changed (and was written), a book was
// downloaded, or an active book's file was deleted.
bool ShowCookbooks();
// Edits the book of the book list line Line (empty: a new, empty book in the data folder). On true the book file is
// written and Line is its new book list line.
bool EditCookbook(std::u16string &Line);
