// The pages of the program: the dish page (side viewer, dish viewer, browser, print, mail), the menu page and the
// shopping list (preview, browser, print, mail, cloud). Each builder picks its template, renders it into HtmlOut,
// shows, opens or sends the result, and empties HtmlOut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kitchen/units.h"

// A window's page view, implemented by the desktop program.
class TPageView {
public:
    virtual ~TPageView() = default;
    // Shows Html; relative addresses are taken in BaseFolder.
    virtual void LoadHtml(std::u16string_view Html, std::u16string_view BaseFolder) = 0;
    virtual void ScrollToTop() = 0;
};

// What the dish viewer, the menu and the list windows offer.
enum : int32_t { daShow = 0, daBrowser = 1, daPrint = 2, daMail = 3 };              // DishDocument
enum : int32_t { maBrowser = 0, maPrint = 1, maMail = 2 };                          // MenuDocument
enum : int32_t { scNone = 0, scBrowser = 1, scPrint = 2, scMail = 3, scCloud = 4 }; // ShopListDocument

// Mail kinds of a sent page.
enum : int32_t { mkShopList = 1, mkMenu = 2, mkDish = 3 };

// Sending a saved page by mail and the cloud copy of the list; installed by the online part. Without them the
// actions report that they are not available.
using TMailDocumentHook = bool (*)(std::u16string_view FileName, int32_t Kind);
using TUploadShopListHook = bool (*)(bool Show);
extern TMailDocumentHook MailDocumentHook;
extern TUploadShopListHook UploadShopListHook;

// The template Name: the file Name + ".htm" in the data folder when there is one, else the built-in one; a short
// error line when neither can be read.
std::u16string GetTemplate(std::u16string_view Name);
// The side viewer of the main window: the dish for its recipe's own number of persons.
void ShowDishSide(TPageView &Viewer, uint32_t DishId);
// The dish viewer window's page (Template fetched when the window opened; PicSize set by the window): daShow shows it
// in Viewer, the other actions write "Gerecht.htm" in the private temporary folder and open or mail it.
void DishDocument(TPageView &Viewer, std::u16string_view Template, uint32_t DishId, Quantity Persons, int32_t Action);
// The list window's preview; builds rxListView first.
void ShopListPreview(TPageView &Viewer);
// The list for the browser, printing, mail ("Shoplijst.htm") or the cloud; scNone does nothing. False (told to the
// person) when the page could not be written or no browser opened it.
bool ShopListDocument(int32_t Code);
// The planning, or with Special the current special menu, as "Menu.htm" for the browser, printing or mail.
void MenuDocument(bool Special, int32_t Action);
// Where the builders write their page FileName; false (LastError set) when the private folder cannot be made.
bool TempPageName(std::u16string_view FileName, std::u16string &Path);
