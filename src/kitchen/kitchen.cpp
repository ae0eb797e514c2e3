#include "kitchen/kitchen.h"

#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/last_error.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"

namespace {

// The starter table is a page of text: more is no table of ours.
constexpr size_t kStarterFactsMaxSize = 1u << 20;

} // namespace

void LoadAllData() {
    LoadProblems.clear();
    LoadProducts();
    LoadAllBooks();
    LoadMenus();
    // What common products weigh, from the data folder's table (the person's to change) or the one shipped.
    std::string Facts;
    for (const std::u16string &Folder : {DataFolder, DeployFolder()})
        if (FileExists(Folder + u"Productfeiten.txt") &&
            ReadRegularFile(Facts, Folder + u"Productfeiten.txt", kStarterFactsMaxSize)) {
            ApplyStarterFacts(Facts);
            break;
        }
    // Which words mean which product ("boter" is "Roomboter"): the data folder's table (the person's to extend) or
    // the one shipped.
    std::string Words;
    for (const std::u16string &Folder : {DataFolder, DeployFolder()})
        if (FileExists(Folder + u"Synoniemen.txt") &&
            ReadRegularFile(Words, Folder + u"Synoniemen.txt", kStarterFactsMaxSize)) {
            ReadProductSynonyms(Words);
            break;
        }
}

bool SaveAllData() {
    std::u16string Errors;
    for (bool (*Save)() : {SaveProducts, SaveBookList, SaveModifiedBooks, SaveMenus})
        if (!Save()) CollectError(Errors);
    SetSetting(ShowMemo ? 1 : 0, kSettingShowMemo, 0);
    return ReportErrors(Errors);
}

void ApplyKitchenSettings() {
    DefaultPersons = QuantityFromFloat(GetSettingFloat(kSettingDefaultPersons, 0));
    ShowMemo = GetSetting(kSettingShowMemo, 0, 0) != 0;
    WholePieces = GetSetting(kSettingWholePieces, 0, 0) != 0;
    OwnCountableUnits = TextStr(GetSettingText(kSettingCountableUnits, 0));
}
