// The page view of every window that shows a page: a QTextBrowser that takes the pages' data: pictures, opens web
// and mail links with the desktop's programs and offers a web search for the selected text on a right click.
#pragma once

#include <string>
#include <string_view>

#include <QTextBrowser>

#include "documents/builders.h"

class THtmlView : public QTextBrowser, public TPageView {
    Q_OBJECT
public:
    explicit THtmlView(QWidget *Parent = nullptr);
    // A page from a text; relative addresses are taken in BaseFolder.
    void LoadHtml(std::u16string_view Html, std::u16string_view BaseFolder) override;
    void ScrollToTop() override;
    // A page from a file; false when it cannot be read.
    bool LoadFile(std::u16string_view FileName);
    void Clear();
    std::u16string SelectedText() const;
    int ScrollPos() const;
    void SetScrollPos(int Pos);

    QVariant loadResource(int Type, const QUrl &Name) override;

protected:
    void contextMenuEvent(QContextMenuEvent *Event) override;
};

// The context menu of a right click in a page: a web search for the selection, when there is one.
void WebSearchMenu(THtmlView &Viewer);
