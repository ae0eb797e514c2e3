// The user guide: Dutch pages compiled into the program and shown in a page view, so that help works without a
// network. "Hulp" opens the service's help address instead when the service gave one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windows/page_view.h"

// The guide's pages ("index.htm", "planning.htm", ...), the first the contents.
std::vector<std::u16string> HelpPages();

// A page view that reads the guide's pages and pictures from the program itself (addresses "mandolo-help:/NAME").
class THelpView : public THtmlView {
    Q_OBJECT
public:
    explicit THelpView(QWidget *Parent = nullptr);
    void ShowPage(std::u16string_view Page);
    QVariant loadResource(int Type, const QUrl &Name) override;
};

// Opens the guide's window at Page (brought to the front when it is open); returns its view.
THelpView *ShowHelp(std::u16string_view Page = u"index.htm");
// What "Hulp" does: the service's help address when the service gave one and the desktop opened it, else the guide.
void OpenHelp();
