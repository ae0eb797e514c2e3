/*
 * Turns a dish, the menu or the shopping list into a page and delivers it to a viewer, the
 * browser, the mail hook or the cloud hook. Each builder sets Printing where it matters, renders
 * into the shared HtmlOut, then passes it to Show or SavePage, which empty it. A saved page goes
 * on by its path to Open or Mail.
 */
#include "documents/builders.h"

#include "documents/html.h"
#include "documents/html_template.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/single_instance.h"
#include "foundation/user_interface.h"
#include "kitchen/shop_list.h"

TMailDocumentHook MailDocumentHook = nullptr;
TUploadShopListHook UploadShopListHook = nullptr;

std::u16string GetTemplate(std::u16string_view Name) {
    std::u16string S;
    // The name is joined straight onto DataFolder, so that must end in a separator.
    const std::u16string Override = DataFolder + std::u16string(Name) + u".htm";
    // Existence alone decides: a file that is there but cannot be read gives the error line of
    // LoadTemplateFile, not the built-in template.
    if (FileExists(Override))
        LoadTemplateFile(S, Override);
    else
        LoadTemplateResource(S, Name);
    return S;
}

bool TempPageName(std::u16string_view FileName, std::u16string &Path) {
    if (!PrivateTempFolder(Path)) return false;
    Path += FileName;
    return true;
}

namespace {

// HtmlOut goes to the viewer as a view, so it may be emptied only after LoadHtml returns.
void Show(TPageView &Viewer) {
    Viewer.LoadHtml(HtmlOut, DataFolder);
    Viewer.ScrollToTop();
    HtmlOut.clear();
}

// Writes HtmlOut to the page FileName; on failure the error is shown and the path is empty.
std::u16string SavePage(std::u16string_view FileName) {
    std::u16string Path;
    // The && keeps SaveHtml from running with an unfinished path; either step leaves its reason in
    // LastError for ShowLastError.
    const bool Ok = TempPageName(FileName, Path) && SaveHtml(HtmlOut, Path);
    HtmlOut.clear();
    if (Ok) return Path;
    ShowLastError();
    return {};
}

// The page in the browser; when no program takes it the person is told where it is, to open it by hand.
bool Open(const std::u16string &Path) {
    if (ShellOpen(Path)) return true;
    UserInterface().ShowError(u"Geen browser gevonden; de pagina staat in " + Path);
    return false;
}

void Mail(const std::u16string &Path, int32_t Kind) {
    if (MailDocumentHook)
        MailDocumentHook(Path, Kind);
    else
        UserInterface().ShowError(u"Mailen is niet beschikbaar");
}

} // namespace

void ShowDishSide(TPageView &Viewer, uint32_t DishId) {
    RenderDish(GetTemplate(u"dish_viewer"), DishId, 0);
    Show(Viewer);
}

void DishDocument(TPageView &Viewer, std::u16string_view Template, uint32_t DishId, Quantity Persons, int32_t Action) {
    Printing = Action == daPrint;
    RenderDish(Template, DishId, Persons);
    // Leaves before SavePage, so showing a dish writes no file.
    if (Action == daShow) return Show(Viewer);
    const std::u16string Path = SavePage(u"Gerecht.htm");
    if (Path.empty()) return;
    if (Action == daMail)
        Mail(Path, mkDish);
    else
        Open(Path);
}

void ShopListPreview(TPageView &Viewer) {
    BuildListView();
    RenderShopList(GetTemplate(u"slist_viewer"));
    Show(Viewer);
}

bool ShopListDocument(int32_t Code) {
    if (Code == scNone) return true;
    BuildListView();
    if (Code == scCloud) {
        if (UploadShopListHook)
            UploadShopListHook(true);
        else
            UserInterface().ShowError(u"De winkellijst in de cloud is niet beschikbaar");
        // The cloud branch passes through neither Show nor SavePage, so it empties HtmlOut itself.
        HtmlOut.clear();
        return true;
    }
    Printing = Code == scPrint;
    RenderShopList(GetTemplate(u"slist_browser"));
    const std::u16string Path = SavePage(u"Shoplijst.htm");
    if (Path.empty()) return false;
    if (Code == scMail) {
        Mail(Path, mkShopList);
        return true;
    }
    return Open(Path);
}

void MenuDocument(bool Special, int32_t Action) {
    // Must precede RenderMenu; afterwards printing and browsing both end in Open.
    Printing = Action == maPrint;
    RenderMenu(GetTemplate(u"menu_browser"), Special);
    const std::u16string Path = SavePage(u"Menu.htm");
    if (Path.empty()) return;
    if (Action == maMail)
        Mail(Path, mkMenu);
    else
        Open(Path);
}
