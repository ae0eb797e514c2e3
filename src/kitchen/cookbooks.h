// Cookbooks and dishes: the active .brx books of the data folder, loaded into containers that hold all their dishes.
//   rxBooks (flags 7, id: book, this run only): modified, path, flags, key, title, author, page code, "1", revision
//   rxDishes (flags 3, id: dish, this run only): book id, dish number, name, persons, categories, page, rating,
//                                                quantity description
//   rxIngs (flags 3, id: dish): kind (bits 0-1: 0 product, 1 text), product name or text, amount, unit
//   rxDishTexts, rxDishComments (id: dish): the whole text; rxDishPics, rxBookPics: picture type, Base64
// Stored data names a book by its key and a dish by book key and dish number.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kitchen/containers.h"

enum : int32_t {
    bkModified = 0,
    bkPath = 1,
    bkFlags = 2,
    bkKey = 3,
    bkTitle = 4,
    bkAuthor = 5,
    bkPageCode = 6,
    bkOne = 7,
    bkRevision = 8
};
enum : int32_t {
    dsBook = 0,
    dsNumber = 1,
    dsName = 2,
    dsPersons = 3,
    dsCategories = 4,
    dsPage = 5,
    dsRating = 6,
    dsDescription = 7,
    dsSource = 8 // where an imported dish came from: its key at the source, then two fingerprints (import_run.h)
};
// Fields of an ingredient line; the note ("gesnipperd") came after the first four, which older files end with.
enum : int32_t { igKind = 0, igName = 1, igAmount = 2, igUnit = 3, igNote = 4 };

// Fields of a book list line (booklist.rx, the web book list).
enum : int32_t { blFlags = 0, blFile = 1, blTitle = 2, blAuthor = 3, blRevision = 4, blKey = 5 };
// Book list flags (field blFlags).
inline constexpr int32_t blLocal = 1;    // the file is in the data folder
inline constexpr int32_t blReadOnly = 2; // the book's header has the read-only flag
inline constexpr int32_t blActive = 4;   // loaded at start
inline constexpr int32_t blUpdate = 8;   // a newer revision exists on the service; never stored

extern TRxP rxBookList;      // the book list while a caller holds it
extern uint32_t DishCounter; // the last dish id handed out
// A book file of at least this many lines is added in two halves at once, on two threads; tests lower it.
extern int32_t SplitBookLines;

// Reads and completes booklist.rx: files gone from the data folder leave it, new .brx files join it active. Writes
// nothing: a completed list has rModif set, and SaveBookList writes it.
void LoadBookList();
// Writes rxBookList when it is held and changed: its books in the data folder, without update marks (a merged web
// list stays in memory). False with LastError when that fails.
bool SaveBookList();
// The book list line of a book file's container.
std::u16string BookListLine(const TRxP &Book, int32_t Flags, std::u16string_view FileName);
// Loads a book file (it must exist); "Ongeldig boek bestand" unless it is one.
bool OpenBook(TRxP &P, std::u16string_view FileName);
// Loads the book at Path into the containers; its book id, or 0.
uint32_t LoadBook(std::u16string_view Path);
// Empties the book and dish containers and loads every active book, the categories and the missing products. A book
// that cannot be read is left out and noted in LoadProblems; rxBookList stays held when the load completed it.
void LoadAllBooks();
// Writes the book to its file; false with LastError (the book stays marked) when that fails.
bool SaveBook(uint32_t BookId);
// Writes every book marked modified; false with the messages of the failed ones, one per line.
bool SaveModifiedBooks();
// Marks the book to be saved; with SetDate its revision becomes today, unless it was marked already.
void MarkBookModified(uint32_t BookId, bool SetDate);
bool BookReadOnly(uint32_t BookId);
// Carries the ratings and comments of an old copy of a book file into a new copy.
void KeepUserData(const TRxP &Old, TRxP &New);
// The line of the dish with id DishId, or nil; nil for 0, the id of no dish (a plain id search would find the first).
TTextPtr FindDish(uint32_t DishId);
// The index of that line in rxDishes, or -1 (also for 0).
int32_t DishIndex(uint32_t DishId);
// Removes the dish with its ingredient lines, text, picture and comment, and marks its book.
void DeleteDish(uint32_t DishId);
// 1 + the highest dish number of the book.
int32_t NextDishNumber(uint32_t BookId);
// The page of the dish and, when the book has one, a space and its page code.
std::u16string BookCode(TTextPtr DishLine);
// Writes the dish as a .drx file; an empty FileName asks for one. False when cancelled (LastError empty) or when the
// save failed (LastError says why; the caller shows it).
bool ExportDish(uint32_t DishId, std::u16string FileName);
// The indexes of the dish's lines in rxIngs, in recipe order. Kept from call to call while rxIngs is unchanged, so that
// work over every dish (the dish list filters) stays linear; valid until the next change of rxIngs.
std::span<const int32_t> DishIngredientLines(uint32_t DishId);
// Words: fields, the first empty, then product names. All false: some ingredient line names one of them; All true:
// every one is named by some ingredient line.
bool DishHasProducts(uint32_t DishId, TTextPtr Words, bool All);

// The choices of the dish list's "Sterren" box, in its order.
enum TStarChoice : int32_t {
    scAll = 0,
    scUnrated = 1,
    scFive,
    scFour,
    scFourUp,
    scThree,
    scThreeUp,
    scTwo,
    scTwoUp,
    scOne,
    scOneUp,
    scCount
};
// Which dishes the dish list shows: a person's choice of book, author, category, stars and ingredients. Empty
// choices keep every dish.
struct TDishFilter {
    uint32_t Book = 0;
    std::u16string Author, Category; // compared ignoring case; the author ignoring accents too
    TStarChoice Stars = scAll;
    // 0 no ingredient filter; 1 a dish that uses at least one of the ingredients; 2 one that uses all of them.
    int32_t IngredientMode = 0;
    void SetIngredients(const std::vector<std::u16string> &Names);
    // Whether the dish line Dish, line Index of rxDishes, is shown.
    bool Keeps(TTextPtr Dish, int32_t Index) const;

private:
    std::u16string FIngredients; // as DishHasProducts takes them
};

// Adds a category unless empty or present; Sort sorts the list by name.
void AddCategory(std::u16string_view Name, bool Sort);
// Adds every category used by a dish that P lacks, then sorts P by name.
void CollectCategories(TRxP &P);
void CategoryFilterItems(std::vector<std::u16string> &Strings);
void AuthorFilterItems(std::vector<std::u16string> &Strings);

// The book choices of a combo box: title and book id per item, and the item to select (-1: none).
struct TBookItem {
    std::u16string Title;
    uint32_t BookId;
};
// Mode 0 (filters): "--- Alle ---" first unless exactly one book is loaded, then every book. Mode 1 (the book of a
// dish): writable books only, "--- Selecteer boek ---" first when SelectId is not among them and there is more than
// one (the only one is chosen).
void BookComboItems(std::vector<TBookItem> &Items, int32_t Mode, uint32_t SelectId, int32_t &Selected);
