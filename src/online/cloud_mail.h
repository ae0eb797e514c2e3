// Documents sent to the service: the cloud copy of the shopping list (the list file and its phone page) and mail of
// a page or a dish file to an address the person types. The recipient history is setting 11 (newest first, at most
// 7, separator 2).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t kMailHistorySetting = 11;
inline constexpr uint32_t kListVersionSetting = 46; // the version of the list last sent to the phone

// The address the service gave for the phone page at the last cloud copy (empty when it named none).
extern std::u16string CloudListAddress;
// The cloud copy; with ShowMessages its outcome is shown (CloudListMessage when it worked). False with LastError.
bool UploadShopList(bool ShowMessages);
// What the phones ticked off on the list last sent, and what they ticked off on an earlier list but could send only
// after it, into PhoneBought (items to buy only: memo items and items added on the phone are not list lines). False
// with LastError when the service cannot tell, or keeps the ticks of another list than the one this program sent last.
bool FetchPhoneTicks();
// What a successful cloud copy tells: that the list is in the cloud and, when the service named it, the address to
// open on the phone.
std::u16string CloudListMessage();
// Asks for recipient and subject and sends FileName (kind 1 list, 2 menu, 3 dish page, 4 dish file); Name, when
// given, is the subject word and the attachment's name.
bool MailDocument(std::u16string_view FileName, std::u16string_view Name, int32_t Kind);
// Mails the dish as a .drx file.
bool ForwardDish(uint32_t DishId);
// The recipient history, and Address moved (or added) to its top.
std::vector<std::u16string> MailHistory();
void RememberRecipient(std::u16string_view Address);
// Installs the mail and cloud actions of the page builders.
void InstallOnlineDocuments();
