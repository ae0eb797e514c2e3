// Helpers of the desktop tests: they run offscreen; modal windows are answered by a step queued before they open.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

// The answers queued by WhenModal that no modal window has taken yet.
inline std::vector<QTimer *> &PendingModalAnswers() {
    static std::vector<QTimer *> Pending;
    return Pending;
}

// Runs Act on the next modal window named Window (its object name, "TfoDialog", "TfoCookbooks") as soon as it is
// shown; a modal window of another name is left to its own answer. An answer still waiting when the test ends fails
// it (the window it expected never came) and is dropped, so that it cannot answer the next test's window. When a
// check of Act fails, the window is closed after Act, so that the test goes on to its end instead of waiting.
// With Of, only a window of that name that Of accepts is answered (two answers for one kind of window queued at once).
inline void WhenModal(const char *Window, std::function<void(QWidget *)> Act, std::function<bool(QWidget *)> Of = {}) {
    auto *Poll = new QTimer;
    Poll->setInterval(5);
    PendingModalAnswers().push_back(Poll);
    const QString Name = QString::fromLatin1(Window);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Act, Name, Of] {
        QWidget *W = QApplication::activeModalWidget();
        if (!W || !W->isVisible() || W->objectName() != Name || (Of && !Of(W))) return;
        Poll->stop();
        std::erase(PendingModalAnswers(), Poll);
        Poll->deleteLater();
        const bool FailedBefore = testing::Test::HasFailure();
        const QPointer<QWidget> Answered = W;
        Act(W);
        if (!FailedBefore && testing::Test::HasFailure() && Answered && Answered->isVisible()) Answered->close();
    });
    Poll->start();
}

// The controls of Window shown now that a screen reader could not name: every button, edit, choice, list, grid and
// picture needs a name with a letter in it (a "+" or an icon alone says nothing). Each as class and position.
inline std::vector<std::string> UnnamedControls(QWidget *Window) {
    std::vector<std::string> Unnamed;
    for (QWidget *Control : Window->findChildren<QWidget *>()) {
        const auto *Label = qobject_cast<QLabel *>(Control);
        const bool Interactive = qobject_cast<QAbstractButton *>(Control) || qobject_cast<QLineEdit *>(Control) ||
                                 qobject_cast<QComboBox *>(Control) || qobject_cast<QAbstractScrollArea *>(Control) ||
                                 (Label && !Label->pixmap().isNull());
        // The parts of a line edit, a combo box and a scroll area are read as the whole.
        const QObject *Owner = Control->parent() ? Control->parent()->parent() : nullptr;
        if (!Interactive || !Control->isVisibleTo(Window) || Control->parent()->inherits("QLineEdit") ||
            Control->parent()->inherits("QComboBox") || (Owner && Owner->inherits("QAbstractScrollArea")))
            continue;
        const QString Name = QAccessible::queryAccessibleInterface(Control)->text(QAccessible::Name);
        if (std::none_of(Name.begin(), Name.end(), [](QChar C) { return C.isLetter(); }))
            Unnamed.push_back(std::string(Control->metaObject()->className()) + " at " +
                              std::to_string(Control->mapTo(Window, QPoint(0, 0)).x()) + "," +
                              std::to_string(Control->mapTo(Window, QPoint(0, 0)).y()));
    }
    return Unnamed;
}

// Saves a picture of W in the build folder's screenshots/ for a person to look at.
inline bool SaveShot(QWidget *W, const char *Name) {
    const QString Dir = QString::fromUtf8(MANDOLO_SHOTS);
    QDir().mkpath(Dir);
    return W->grab().save(Dir + "/" + Name);
}

// Also saves it Width pixels wide in readme/ beside screenshots/: the README's pictures (scripts/screenshots.sh).
inline bool SaveReadmeShot(QWidget *W, const char *Name, int Width = 800) {
    const QString Dir = QString::fromUtf8(MANDOLO_SHOTS) + QStringLiteral("/../readme");
    QDir().mkpath(Dir);
    const QImage Small = W->grab().toImage().scaledToWidth(Width, Qt::SmoothTransformation);
    return SaveShot(W, Name) && Small.convertToFormat(QImage::Format_RGB888).save(Dir + "/" + Name, "PNG", 9);
}
