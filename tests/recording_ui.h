// A stand-in for the person at the screen: it records what the core shows and answers file questions from a script.
#pragma once

#include <string>
#include <vector>

#include "foundation/user_interface.h"

class TRecordingUi : public TUserInterface {
public:
    std::vector<std::u16string> Errors, Infos;
    std::u16string FileAnswer; // empty: the dialog is cancelled
    std::u16string Proposed;   // the name the core proposed last
    bool ConfirmAnswer = true;

    void ShowError(std::u16string_view Text) override { Errors.emplace_back(Text); }
    void ShowInfo(std::u16string_view Text) override { Infos.emplace_back(Text); }
    bool Confirm(std::u16string_view) override { return ConfirmAnswer; }
    bool AskFileName(bool, std::u16string_view, std::u16string_view, std::u16string &Name) override {
        Proposed = Name;
        if (FileAnswer.empty()) return false;
        Name = FileAnswer;
        return true;
    }
};
