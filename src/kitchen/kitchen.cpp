#include "kitchen/kitchen.h"

#include "foundation/last_error.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"

void LoadAllData() {
    LoadProblems.clear();
    LoadProducts();
    LoadAllBooks();
    LoadMenus();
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
