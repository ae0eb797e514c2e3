#include "kitchen/kitchen.h"

#include "foundation/settings.h"
#include "kitchen/cookbooks.h"
#include "kitchen/planning.h"
#include "kitchen/products.h"
#include "kitchen/shop_list.h"

void LoadAllData() {
    LoadProducts();
    LoadAllBooks();
    LoadMenus();
}

void SaveAllData() {
    SaveProducts();
    SaveModifiedBooks();
    SaveMenus();
    SetSetting(ShowMemo ? 1 : 0, kSettingShowMemo, 0);
}

void ApplyKitchenSettings() {
    DefaultPersons = QuantityFromFloat(GetSettingFloat(kSettingDefaultPersons, 0));
    ShowMemo = GetSetting(kSettingShowMemo, 0, 0) != 0;
}
