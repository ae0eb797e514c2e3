/*
 * Shows the built-in guide in a single non-modal window and decides between that guide and the
 * service's own help address. ShowHelp finds or creates the window and passes the page name to
 * ShowPage, which turns it into an address with a private scheme. Setting that address makes the
 * browser call loadResource, which fetches the page, and later its pictures, from the program's
 * resources.
 */
#include "windows/help_window.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "documents/resources.h"
#include "foundation/folders.h"
#include "foundation/user_interface.h"
#include "online/service.h"
#include "widgets/dialog.h"

namespace {

TFormPlace HelpPlace{nullptr, 0, 0, 0, 0, psHelp};
// ShowPage writes this scheme and loadResource compares against it. It must stay lowercase,
// because QUrl stores schemes in lowercase.
const QString kScheme = QStringLiteral("mandolo-help");

class TfoHelp : public QWidget {
public:
    TfoHelp() {
        NameWindow(this, "TfoHelp", u"Hulp");
        setAttribute(Qt::WA_DeleteOnClose);
        resize(760, 620);
        View->setObjectName(QStringLiteral("htHelp"));
        View->setAccessibleName(QStringLiteral("Hulp"));
        auto *buHome = new QPushButton(QStringLiteral("&Inhoud"));
        auto *buBack = new QPushButton(QStringLiteral("&Terug"));
        auto *buClose = new QPushButton(QStringLiteral("&Sluiten"));
        buHome->setObjectName(QStringLiteral("buHome"));
        buBack->setObjectName(QStringLiteral("buBack"));
        buClose->setObjectName(QStringLiteral("buClose"));
        buBack->setEnabled(false);
        auto *Buttons = new QHBoxLayout;
        Buttons->addWidget(buHome);
        Buttons->addWidget(buBack);
        Buttons->addStretch();
        Buttons->addWidget(buClose);
        auto *L = new QVBoxLayout(this);
        L->addWidget(View, 1);
        L->addLayout(Buttons);
        connect(buHome, &QPushButton::clicked, View, &QTextBrowser::home);
        connect(buBack, &QPushButton::clicked, View, &QTextBrowser::backward);
        connect(View, &QTextBrowser::backwardAvailable, buBack, &QPushButton::setEnabled);
        connect(buClose, &QPushButton::clicked, this, &QWidget::close);
        connect(new QShortcut(QKeySequence::Back, this), &QShortcut::activated, View, &QTextBrowser::backward);
        // A plain QWidget does not close on Escape by itself as a QDialog does.
        connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
        connect(View, &QTextBrowser::sourceChanged, this, [this] { TitleWindow(this, UStr(View->documentTitle())); });
    }
    // Initialised before the constructor body runs, so the body can use it; adding it to the
    // layout gives it to the window, which then deletes it.
    THelpView *View = new THelpView;

protected:
    void closeEvent(QCloseEvent *Event) override {
        // The window deletes itself on close, so HelpPlace must let go of it here, or the next
        // ShowHelp would use a dead pointer. Its placement is saved first.
        if (HelpPlace.Form == this) {
            PlaceSave(this, HelpPlace.Slot);
            HelpPlace.Form = nullptr;
        }
        QWidget::closeEvent(Event);
    }
};

} // namespace

std::vector<std::u16string> HelpPages() {
    return {u"index.htm", u"planning.htm", u"boodschappen.htm", u"kookboeken.htm", u"telefoon.htm", u"bestanden.htm"};
}

THelpView::THelpView(QWidget *Parent) : THtmlView(Parent) {}

void THelpView::ShowPage(std::u16string_view Page) {
    QUrl Url;
    Url.setScheme(kScheme);
    // "planning.htm" becomes "mandolo-help:/planning.htm"; loadResource drops the slash again and
    // looks for "help/planning.htm".
    Url.setPath(u'/' + QStr(Page));
    setSource(Url);
}

QVariant THelpView::loadResource(int Type, const QUrl &Name) {
    if (Name.scheme() != kScheme) return THtmlView::loadResource(Type, Name);
    const std::u16string File = UStr(Name.path().mid(1));
    if (Type == QTextDocument::HtmlResource) {
        const TResource *R = FindResource(u"help/" + File, TResourceType::String);
        if (!R) return {};
        // The size is passed along, so the resource needs no terminating zero.
        return QString::fromUtf8(reinterpret_cast<const char *>(R->Data), static_cast<qsizetype>(R->Size));
    }
    if (Type == QTextDocument::ImageResource) {
        // The pictures of the pages, by their resource name ("LOGO.png" is LOGO).
        const std::u16string Picture = File.substr(0, File.rfind(u'.'));
        // Pictures are looked up without the "help/" prefix that pages have. A name without a dot
        // is used whole.
        const TResource *R = FindResource(Picture, TResourceType::Image);
        if (!R) return {};
        return QImage::fromData(R->Data, static_cast<int>(R->Size));
    }
    return {};
}

THelpView *ShowHelp(std::u16string_view Page) {
    auto *W = static_cast<TfoHelp *>(FormGet(HelpPlace, [] { return new TfoHelp; }));
    W->View->ShowPage(Page);
    W->show();
    W->raise();
    W->activateWindow();
    // The view belongs to the window, so the pointer is valid only until that window closes.
    return W->View;
}

void OpenHelp() {
    // The service's own help only when the service answered with an address for it; offline, the guide.
    if (!ServiceParams.help_url.empty() && ShellOpen(ServiceParams.help_url)) return;
    ShowHelp();
}
