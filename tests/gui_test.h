// Helpers of the desktop tests: they run offscreen; modal windows are answered by a step queued before they open.
#pragma once

#include <functional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

// Runs Act on the next modal window as soon as it is shown.
inline void WhenModal(std::function<void(QWidget *)> Act) {
    auto *Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Act] {
        QWidget *W = QApplication::activeModalWidget();
        if (!W || !W->isVisible()) return;
        Poll->stop();
        Poll->deleteLater();
        Act(W);
    });
    Poll->start();
}

// Saves a picture of W in the build folder's screenshots/ for a person to look at.
inline bool SaveShot(QWidget *W, const char *Name) {
    const QString Dir = QString::fromUtf8(MANDOLO_SHOTS);
    QDir().mkpath(Dir);
    return W->grab().save(Dir + "/" + Name);
}
