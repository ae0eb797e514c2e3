/*
 * Shows HTML pages from text or from a file in a Qt text browser and decides where clicked links
 * and embedded pictures go. Both loaders set the base address before the HTML, because relative
 * links and pictures are resolved against it. Pictures held in the page itself are decoded by
 * LoadPictureFromStream; other resources are left to Qt.
 */
#include "windows/page_view.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QScrollBar>

#include "documents/html.h"
#include "widgets/dialog.h"
#include "windows/pictures.h"

THtmlView::THtmlView(QWidget *Parent) : QTextBrowser(Parent) {
    // Links are the program's to open: web and mail addresses go to the desktop's programs, others stay here.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &Url) {
        // When OpenUrl does not take the address, "#top" scrolls within this page, and "two.html"
        // is resolved against the base address and loaded.
        if (OpenUrl(UStr(Url.toString()))) return;
        if (Url.path().isEmpty() && Url.hasFragment())
            scrollToAnchor(Url.fragment());
        else
            setSource(document()->baseUrl().resolved(Url)); // a page beside this one
    });
}

void THtmlView::LoadHtml(std::u16string_view Html, std::u16string_view BaseFolder) {
    // BaseFolder needs its closing slash: without it, resolving a relative address replaces the
    // folder's last part.
    document()->setBaseUrl(QUrl::fromLocalFile(QStr(BaseFolder)));
    setHtml(QStr(Html));
}

void THtmlView::ScrollToTop() {
    verticalScrollBar()->setValue(0);
}

bool THtmlView::LoadFile(std::u16string_view FileName) {
    QFile F(QStr(FileName));
    if (!F.open(QIODevice::ReadOnly)) {
        Clear();
        return false;
    }
    document()->setBaseUrl(QUrl::fromLocalFile(QStr(FileName)));
    setHtml(QString::fromUtf8(F.readAll()));
    return true;
}

void THtmlView::Clear() {
    clear();
}

std::u16string THtmlView::SelectedText() const {
    return UStr(textCursor().selectedText());
}

int THtmlView::ScrollPos() const {
    return verticalScrollBar()->value();
}

void THtmlView::SetScrollPos(int Pos) {
    verticalScrollBar()->setValue(Pos);
}

QVariant THtmlView::loadResource(int Type, const QUrl &Name) {
    if (Type == QTextDocument::ImageResource && Name.scheme() == u"data") {
        // "data:image/png;base64,..." with the Base64 lines' breaks percent-encoded by the address.
        const QByteArray Address = Name.toEncoded();
        // Everything behind the first comma is the data. Decoding turns %0A back into a line
        // break, which fromBase64 skips.
        const QByteArray Bytes =
            QByteArray::fromBase64(QByteArray::fromPercentEncoding(Address.mid(Address.indexOf(',') + 1)));
        QImage Image;
        if (LoadPictureFromStream(Image, Bytes.constData(), static_cast<size_t>(Bytes.size()))) return Image;
        return {};
    }
    return QTextBrowser::loadResource(Type, Name);
}

void THtmlView::contextMenuEvent(QContextMenuEvent *Event) {
    WebSearchMenu(*this);
    Event->accept();
}

void WebSearchMenu(THtmlView &Viewer) {
    const std::u16string Selection = Viewer.SelectedText();
    // Without a selection no menu appears at all.
    if (Selection.empty()) return;
    PopNew(nullptr, nullptr, &Viewer);
    PopAdd([&Viewer](int32_t) { WebSearch(Viewer.SelectedText()); }, 0, WebSearchMenuText(Selection));
    PopShow();
}
