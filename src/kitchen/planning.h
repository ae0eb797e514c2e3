// The planning, the extra needs, the dishes still to be made, the special menus and the notes, stored in Menus.rx.
//   planning line: dish id (this run), kind (0 dish, 1 day, 2 text), text, persons / day number, book key, dish number
//   extra need line: as an ingredient line (kind, product or text, amount, unit)
// Stored lines leave out the dish id; it is found again from book key and dish number at every load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kitchen/containers.h"
#include "kitchen/units.h"

enum : int32_t { plDish = 0, plKind = 1, plText = 2, plPersons = 3, plKey = 4, plNumber = 5 };
enum TPlanKind : int32_t { pkDish = 0, pkDay = 1, pkText = 2 };

extern uint32_t SpecCurrent; // the special menu shown and edited (0: none)
extern std::u16string SpecCurrentName;
extern bool SpecWorkModified; // rxSpecWork / rxSpecWorkExtras differ from the stored menu
extern std::u16string Notes;
extern double MenusDate;        // when Menus.rx was first written
extern bool MenusModified;      // set by the callers after each change of the planning data
extern Quantity DefaultPersons; // setting 3 times 10,000; 0 when not set
extern bool ShopListKept;       // the shopping list was edited by hand and is kept

// Reads Menus.rx: empty when it is missing; a damaged or too new file is noted in LoadProblems and kept aside before
// the next save writes over it.
void LoadMenus();
// Commits the special menu and writes Menus.rx when anything changed; false with LastError (MenusModified stays set)
// when that fails.
bool SaveMenus();
// The dish id of a stored planning line (kind, text, persons, key, number); 0 when it is no dish or not loaded.
uint32_t ResolveDish(TTextPtr StoredLine);
// Appends a dish line for the dish (its persons, or DefaultPersons for a dish counted in persons).
void AddPlanningDish(TRxP &Dst, uint32_t DishId);
// Appends a day line for the day after the last day line (or after today): "dddd d mmmm" in Dutch.
void AddDayLine(TRxP &Dst);
// Moves the planning to the dishes still to be made and starts empty.
void NewPlanning();
// Removes day lines with nothing after them from the dishes to be made.
void CleanToMake();

void SelectSpecial(uint32_t MenuId);
void CommitSpecial();
void DeleteSpecial();
uint32_t CopySpecial(std::u16string_view Name);
// Writes the current special menu as a .mrx file; false with LastError (the caller shows it).
bool ExportSpecial(std::u16string_view FileName);
// Adds the special menu of a .mrx file; its id, or 0 with LastError ("Ongeldig menu bestand" for another file).
uint32_t ImportSpecial(std::u16string_view FileName);
void SpecialToPlanning();
uint32_t PlanningToSpecial(std::u16string_view Name);
