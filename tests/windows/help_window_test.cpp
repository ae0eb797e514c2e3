// The user guide: every page opens in the page view without a network, and no link or picture of it is broken.
#include "windows/help_window.h"

#include <map>
#include <set>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "main_window_fixture.h"
#include "online/service.h"

namespace {

std::vector<std::u16string> Opened;

TEST(Help, EveryPageOpensAndNoLinkIsBroken) {
    THelpView *View = ShowHelp();
    ASSERT_NE(View, nullptr);
    // First the anchors each page offers, then every link and picture of every page.
    std::map<QString, std::set<QString>> Anchors;
    struct TLink {
        QString Page, Href;
    };
    std::vector<TLink> Links;
    for (const std::u16string &Page : HelpPages()) {
        View->ShowPage(Page);
        const QString Name = QStr(Page);
        QTextDocument *Doc = View->document();
        EXPECT_FALSE(View->documentTitle().isEmpty()) << TextToUtf8(Page);
        EXPECT_GT(Doc->toPlainText().size(), 200) << TextToUtf8(Page);
        Anchors[Name];
        for (QTextBlock B = Doc->begin(); B.isValid(); B = B.next())
            for (auto It = B.begin(); !It.atEnd(); ++It) {
                const QTextCharFormat F = It.fragment().charFormat();
                for (const QString &A : F.anchorNames())
                    Anchors[Name].insert(A);
                if (F.isAnchor()) Links.push_back({Name, F.anchorHref()});
                if (F.isImageFormat()) {
                    const QUrl Url = Doc->baseUrl().resolved(QUrl(F.toImageFormat().name()));
                    EXPECT_FALSE(View->loadResource(QTextDocument::ImageResource, Url).value<QImage>().isNull())
                        << TextToUtf8(Page) << ": " << F.toImageFormat().name().toStdString();
                }
            }
    }
    EXPECT_GE(Links.size(), 10u);
    for (const TLink &L : Links) {
        if (L.Href.startsWith(QStringLiteral("https://")) || L.Href.startsWith(QStringLiteral("mailto:"))) continue;
        const QUrl Url(L.Href);
        const QString Target = Url.path().isEmpty() ? L.Page : Url.path();
        ASSERT_TRUE(Anchors.count(Target)) << L.Page.toStdString() << " links to " << L.Href.toStdString();
        if (Url.hasFragment()) {
            EXPECT_TRUE(Anchors[Target].count(Url.fragment())) << L.Page.toStdString() << ": " << L.Href.toStdString();
        }
    }
    // A link is followed in the view, and "Terug" goes back.
    View->ShowPage(u"index.htm");
    View->setSource(View->document()->baseUrl().resolved(QUrl(QStringLiteral("planning.htm"))));
    EXPECT_TRUE(View->toPlainText().contains(QStringLiteral("Klaar!")));
    QWidget *Window = View->window();
    EXPECT_TRUE(UnnamedControls(Window).empty());
    SaveShot(Window, "help.png");
    Child<QPushButton>(Window, "buBack")->click();
    EXPECT_TRUE(View->toPlainText().startsWith(QStringLiteral("Aan de slag")) ||
                View->toPlainText().contains(QStringLiteral("Aan de slag")));
    Window->close();
}

// No service answered: "Hulp" (F1) shows the guide; with the service's help address it opens that in the browser.
TEST_F(MainWindow, HelpWithoutAndWithTheService) {
    Opened.clear();
    const TShellOpenHook Old = SetShellOpenHook([](std::u16string_view Target) {
        Opened.emplace_back(Target);
        return true;
    });
    ASSERT_TRUE(ServiceParams.help_url.empty());
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    QTest::keyClick(W->meNotaz, Qt::Key_F1);
    EXPECT_TRUE(Opened.empty());
    QWidget *Guide = nullptr;
    for (QWidget *T : QApplication::topLevelWidgets())
        if (T->objectName() == QStringLiteral("TfoHelp") && T->isVisible()) Guide = T;
    ASSERT_NE(Guide, nullptr);
    EXPECT_EQ(Guide->windowTitle(), QStringLiteral("Mandolo \u2013 aan de slag")); // the name once
    Guide->close();

    ServiceParams.help_url = u"http://127.0.0.1:8478/help/";
    W->buHelp->click();
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], u"http://127.0.0.1:8478/help/");
    // The service's address that no browser opens: the built-in guide instead.
    SetShellOpenHook([](std::u16string_view) { return false; });
    W->buHelp->click();
    ServiceParams.help_url.clear();
    SetShellOpenHook(Old);
    Guide = nullptr;
    for (QWidget *T : QApplication::topLevelWidgets())
        if (T->objectName() == QStringLiteral("TfoHelp") && T->isVisible()) Guide = T;
    ASSERT_NE(Guide, nullptr);
    Guide->close();
}

} // namespace
