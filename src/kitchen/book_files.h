// What the person writes into cookbooks: a dish stored from the editor's draft or from a dish file, and the book
// files themselves made, changed, imported and exported.
//   .drx dish file (record 4): 1 header "1, 1"; 2 name, persons, categories, page, rating, description;
//                              3 ingredient lines; 4 preparation text; 5 picture type, Base64; 7 product lines
//   .brx book file (record 2): 1 header "1, 1, flags, key, title, author, page code, 1, revision"; 7 book picture
// Both the desktop windows and mandolo-cli go through these functions, so a dish or book moves the same way in both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kitchen/containers.h"

class TProductNames;

// One dish apart from the containers: what the dish editor shows and a dish file holds.
struct TDishDraft {
    std::u16string Name, Persons, Page, Rating, Description; // Persons as stored (a decimal text)
    std::vector<std::u16string> Categories;                  // the category boxes in order, as typed
    std::vector<std::u16string> Ings;                        // lines: kind, product name or text, amount, unit
    std::u16string Text;                                     // the preparation text
    std::u16string PicType, PicData;                         // type without point and Base64; empty type: none
    std::vector<std::u16string> Products;                    // product lines a dish file brought along
    std::u16string Source; // an imported dish's source field (items: key, fingerprints); empty for none
};

// The categories as stored: each non-empty text in order, unless it equals one taken before, ignoring case.
std::u16string GatherCategories(const std::vector<std::u16string> &Boxes);
// The draft of the loaded dish DishId; false when there is none.
bool DishDraftOf(uint32_t DishId, TDishDraft &D);
// The largest dish file read: a picture of kDishMaxPicture bytes in Base64 and lines to the limits fit easily.
inline constexpr size_t kDishFileMaxSize = 16u << 20;
// Reads a dish file into D; "Ongeldig bestand" for another kind of file, the load error for one that cannot be read.
// The dish is held to the limits of every imported dish (recipe_import.h); what was cut is said in Cuts when given.
bool ReadDishFile(std::u16string_view FileName, TDishDraft &D, std::vector<std::u16string> *Cuts = nullptr);
// The same for a dish file's bytes, at most kDishFileMaxSize of them.
bool ReadDishImage(std::string_view Bytes, TDishDraft &D, std::vector<std::u16string> *Cuts = nullptr);
// Stores D as the dish DishId in book BookId and returns the dish's id. DishId 0, or a dish of another book, gives a
// new dish (the next dish id, the book's next number) and leaves the old one as it was. The picture line follows D
// when PictureChanged or the dish is new; the categories join the category list; products D brought that the
// catalogue lacks join it; the book is marked with today's revision. A published (read-only) or unknown book is
// refused: 0 with LastError. Names, when given, is the catalogue's index of names as it stands (one kept by a caller
// that stores many dishes in a row); it learns the products added.
uint32_t StoreDish(uint32_t DishId, uint32_t BookId, const TDishDraft &D, bool PictureChanged,
                   TProductNames *Names = nullptr);

// The properties of a book file (its header line).
struct TBookProps {
    int32_t Flags = 0; // bit 0: read-only (a published book)
    std::u16string Key, Title, Author, PageCode;
    int32_t Revision = 0; // day number of the last change; 0 for none
};
TBookProps BookPropsOf(const TRxP &Book);
// An empty book file container.
void NewBookContainer(TRxP &Book);
// The name (without folder) for a new book file: "Book_(yy-mm-dd hh-nn).brx", with "(1)", "(2)", ... when taken.
std::u16string NewBookFileName();
// Writes Props into Book's header and, with PictureChanged, its picture (an empty type removes it), then saves Book
// to FileName with the safe save. False with LastError when the save failed.
bool WriteBookFile(TRxP &Book, const TBookProps &Props, bool PictureChanged, std::u16string_view PicType,
                   std::u16string_view PicData, std::u16string_view FileName);
// Copies the book file at Path into the data folder under its own name; Line: its book list line, local and active.
// "Boek bestaat reeds!" when the data folder has a file of that name; the open or save error otherwise.
bool ImportBookFile(std::u16string_view Path, std::u16string &Line);
// Copies the data folder's book file FileName to Target, replacing what is there, with the safe save.
bool ExportBookFile(std::u16string_view FileName, std::u16string_view Target);
// A new, empty book of the person's own with Title, in the data folder; FileName receives its name. It joins the
// book list, active, at the next load.
bool NewBookFile(std::u16string_view Title, std::u16string_view Author, std::u16string &FileName);
