// The kitchen commands of mandolo-cli: books, dishes, plan, needs, shoplist and render. Each one works on the data
// folder of the program, loads everything with LoadAllData and saves with SaveAllData when it changed something.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_common.h"
#include "foundation/user_interface.h"

// Messages go to the terminal; questions are answered "no": the commands take every choice as an argument. The
// mail window's answers come from the options of "mail".
class TTerminalUi : public TUserInterface {
public:
    void ShowError(std::u16string_view Text) override;
    void ShowInfo(std::u16string_view Text) override;
    bool Confirm(std::u16string_view) override { return false; }
    bool AskFileName(bool, std::u16string_view, std::u16string_view, std::u16string &) override { return false; }
    bool AskMail(const std::vector<std::u16string> &History, std::u16string &To, std::u16string &Subject) override;
};
extern std::u16string MailTo, MailSubject;

// How a command uses the data folder.
enum TKitchenUse : int32_t {
    kuRead = 0,   // only reads: takes no lock and writes nothing
    kuChange = 1, // changes data: holds the folder's one-writer lock from before the load until after the save
};

// Opens the data folder as the program does (seeding a new one) and loads everything. What could not be read is
// printed on standard error. False with the message printed when the lock cannot be had (kuChange).
bool OpenKitchen(TTerminalUi &Ui, TKitchenUse Use);
// For kuChange saves what changed (a failed save prints its message and makes the status 1); lets go of the lock and
// returns the status.
int CloseKitchen(int Status, TKitchenUse Use);

// Runs the command W[0] when it is one of these; Handled tells whether it was.
int KitchenCommand(const TArgs &W, bool &Handled);
