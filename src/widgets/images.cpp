/*
 * Paints the program's pictures with QPainter and hands them out as lists that are built once, on
 * first request, and then kept. Paint prepares a transparent pixmap, Small fixes its square at 16
 * units, Shape adds the outline pen, and the drawing functions rest on these. Screen scale and
 * palette are read while a list is being built, so a later change of either does not reach the
 * pictures in it; DragCursorPixmap paints anew on each call. Pixmaps need a running
 * QGuiApplication, so the lists must not be asked for before there is one.
 */
#include "widgets/images.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>

namespace {

// Never below 1, and 1 without a screen, so that Paint always has a usable factor. Only the
// primary screen counts, also for windows on another one.
qreal Ratio() {
    const QScreen *S = QGuiApplication::primaryScreen();
    return S ? std::max<qreal>(1, S->devicePixelRatio()) : 1;
}

// A transparent picture of Size x Size logical pixels painted by Draw on a 0..Size square.
template <typename F> QPixmap Paint(int Size, F Draw) {
    // At ratio 1.5 a picture of 16 gets 24 x 24 device pixels. The ratio is set before the painter
    // opens, so Draw still works in 0..16 coordinates.
    const qreal R = Ratio();
    QPixmap P(qRound(Size * R), qRound(Size * R));
    P.setDevicePixelRatio(R);
    // A new pixmap has undefined contents; without the fill the unpainted parts would show them.
    P.fill(Qt::transparent);
    QPainter G(&P);
    G.setRenderHint(QPainter::Antialiasing);
    Draw(G);
    return P;
}

// The 32 unit pictures and the drag cursors take these colours directly and look the same on any
// palette. The small ones go through Ink, Green, Blue and Red, except for kAmber and kGrey, which
// have no dark variant.
const QColor kBlue(0x2f, 0x6f, 0xb5), kRed(0xc6, 0x3b, 0x33), kAmber(0xe8, 0xa3, 0x17), kGreen(0x3a, 0x7d, 0x44),
    kSlate(0x2f, 0x3e, 0x46), kGrey(0x8a, 0x94, 0x98);

// The small pictures' colours for the desktop's palette: on a dark one the outlines are light and the colours
// brighter, so that they keep their contrast with the background.
QColor Ink() {
    return DarkPalette() ? QColor(0xd0, 0xd7, 0xdb) : kSlate;
}
QColor Green() {
    return DarkPalette() ? QColor(0x6c, 0xc0, 0x76) : kGreen;
}
QColor Blue() {
    return DarkPalette() ? QColor(0x7a, 0xaf, 0xea) : kBlue;
}
QColor Red() {
    return DarkPalette() ? QColor(0xee, 0x7a, 0x70) : kRed;
}

// A round badge with a mark in white.
QPixmap Badge(QColor Color, const QString &Mark) {
    // Capturing by reference is fine here, as Paint runs Draw before it returns and does not keep
    // it.
    return Paint(32, [&](QPainter &G) {
        G.setPen(Qt::NoPen);
        G.setBrush(Color);
        G.drawEllipse(QRectF(2, 2, 28, 28));
        QFont F = G.font();
        F.setBold(true);
        F.setPixelSize(19);
        G.setFont(F);
        G.setPen(Qt::white);
        G.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, Mark);
    });
}

QPixmap Warning() {
    return Paint(32, [](QPainter &G) {
        QPainterPath Path;
        Path.moveTo(16, 3);
        Path.lineTo(30, 28);
        Path.lineTo(2, 28);
        Path.closeSubpath();
        G.setPen(QPen(kAmber.darker(115), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        G.setBrush(kAmber);
        G.drawPath(Path);
        QFont F = G.font();
        F.setBold(true);
        F.setPixelSize(17);
        G.setFont(F);
        G.setPen(Qt::white);
        // The box for the mark begins at y 9, not at the tip at y 3, because the triangle is too
        // narrow for it higher up.
        G.drawText(QRectF(2, 9, 28, 19), Qt::AlignCenter, QStringLiteral("!"));
    });
}

// A padlock. The shackle is painted first, so that the body, from y 13 down, covers its lower end
// at y 20.
QPixmap Key() {
    return Paint(32, [](QPainter &G) {
        G.setPen(QPen(kSlate, 3));
        G.setBrush(Qt::NoBrush);
        G.drawRoundedRect(QRectF(9, 4, 14, 16), 7, 7);
        G.setPen(Qt::NoPen);
        G.setBrush(kAmber);
        G.drawRoundedRect(QRectF(5, 13, 22, 16), 3, 3);
        G.setBrush(kSlate);
        G.drawEllipse(QRectF(14, 18, 4, 4));
        G.drawRect(QRectF(15, 21, 2, 4));
    });
}

QPixmap Small(const std::function<void(QPainter &)> &Draw) {
    return Paint(16, Draw);
}

QPixmap Triangle(bool Up, QColor Color) {
    return Small([=](QPainter &G) {
        QPainterPath P;
        if (Up) {
            P.moveTo(8, 4), P.lineTo(13, 11), P.lineTo(3, 11);
        } else {
            P.moveTo(3, 5), P.lineTo(13, 5), P.lineTo(8, 12);
        }
        P.closeSubpath();
        G.setPen(Qt::NoPen);
        G.setBrush(Color);
        G.drawPath(P);
    });
}

QPixmap DropDown(bool Hot) {
    return Small([=](QPainter &G) {
        if (Hot) {
            G.setPen(QPen(Blue(), 1));
            G.setBrush(QColor(0xdd, 0xe8, 0xf6));
            // Half coordinates centre the 1 unit pen on a pixel: at ratio 1 the straight sides
            // fill one row of pixels instead of smearing over two.
            G.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        }
        QPainterPath P;
        P.moveTo(4, 6), P.lineTo(12, 6), P.lineTo(8, 11);
        P.closeSubpath();
        G.setPen(Qt::NoPen);
        G.setBrush(Hot ? Blue() : kGrey);
        G.drawPath(P);
    });
}

QPixmap Check(bool On) {
    return Small([=](QPainter &G) {
        G.setPen(QPen(On ? Green() : kGrey, 1.2));
        // The empty box is filled white on a dark palette too.
        G.setBrush(On ? Green() : QColor(Qt::white));
        G.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        if (On) {
            G.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            G.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(7, 10.5), QPointF(11, 5.5)}));
        }
    });
}

QPixmap Star(bool On) {
    return Small([=](QPainter &G) {
        QPolygonF P;
        // Ten corners, 36 degrees apart, alternate between radius 7.2 (tips) and 3.2 (notches). Y
        // grows downwards, so K = 0 at -90 degrees is the top tip at (8, 1.4). The centre lies at
        // 8.6, as the lower tips reach only to about 14.4; this keeps the margins above and below
        // nearly equal.
        for (int K = 0; K < 10; ++K) {
            const double A = -M_PI / 2 + K * M_PI / 5, R = K % 2 ? 3.2 : 7.2;
            P << QPointF(8 + R * std::cos(A), 8.6 + R * std::sin(A));
        }
        G.setPen(QPen(On ? kAmber.darker(120) : kGrey, 1));
        G.setBrush(On ? kAmber : QColor(Qt::transparent));
        G.drawPolygon(P);
    });
}

QPixmap Sign(const QString &Text, QColor Color) {
    return Small([=](QPainter &G) {
        QFont F = G.font();
        F.setBold(true);
        F.setPixelSize(14);
        G.setFont(F);
        G.setPen(Color);
        G.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, Text);
    });
}

// Sets pen and brush before calling Draw, which may replace them: giCross does so for its red
// line.
QPixmap Shape(const std::function<void(QPainter &)> &Draw) {
    return Small([&](QPainter &G) {
        G.setPen(QPen(Ink(), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        G.setBrush(Qt::NoBrush);
        Draw(G);
    });
}

} // namespace

const TImageList &Xim32() {
    // The place in this list is the picture's number, so the order is fixed. The picture numbers
    // of dkPicture in dialog.h are one higher (information is 1 there, 0 here).
    static const TImageList L({Badge(kBlue, QStringLiteral("i")), Warning(), Badge(kRed, QStringLiteral("\u00d7")),
                               Badge(kGreen, QStringLiteral("?")), Key()});
    return L;
}

const TImageList &i16_Grid() {
    static const TImageList L([] {
        // One place more than the highest number, giNewBook = 33. A higher number in TGridImage
        // needs a larger vector, as the assignments below are not range checked.
        std::vector<QPixmap> V(34);
        V[giCheckOff] = Check(false);
        V[giCheckOn] = Check(true);
        V[giStarOff] = Star(false);
        V[giStarOn] = Star(true);
        V[giDot] = Small([](QPainter &G) {
            G.setPen(Qt::NoPen);
            G.setBrush(Green());
            G.drawEllipse(QRectF(5, 5, 6, 6));
        });
        V[giPlus] = Sign(QStringLiteral("+"), Green());
        V[giMinus] = Sign(QStringLiteral("\u2212"), Red());
        V[giPen] = Shape([](QPainter &G) {
            G.drawLine(QPointF(3, 13), QPointF(12, 4));
            G.drawLine(QPointF(3, 13), QPointF(5.5, 13));
        });
        V[giCross] = Shape([](QPainter &G) {
            G.setPen(QPen(Red(), 1.6, Qt::SolidLine, Qt::RoundCap));
            G.drawLine(QPointF(4, 4), QPointF(12, 12));
            G.drawLine(QPointF(12, 4), QPointF(4, 12));
        });
        V[giBook] = Shape([](QPainter &G) {
            G.drawRect(QRectF(3.5, 2.5, 9, 11));
            G.drawLine(QPointF(5.5, 2.5), QPointF(5.5, 13.5));
        });
        V[giCart] = Shape([](QPainter &G) {
            // One stroke draws the handle, the back, the floor and the front, and returns along
            // the rim to the back at (4.5, 5).
            G.drawPolyline(QPolygonF(
                {QPointF(1.5, 3), QPointF(4, 3), QPointF(5.5, 10), QPointF(13, 10), QPointF(14, 5), QPointF(4.5, 5)}));
            G.drawEllipse(QPointF(6.5, 13), 1.2, 1.2);
            G.drawEllipse(QPointF(12, 13), 1.2, 1.2);
        });
        V[giDay] = Shape([](QPainter &G) {
            G.drawRect(QRectF(2.5, 3.5, 11, 10));
            G.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
        });
        V[giNote] = Shape([](QPainter &G) {
            G.drawLine(QPointF(3, 5), QPointF(13, 5));
            G.drawLine(QPointF(3, 8), QPointF(13, 8));
            G.drawLine(QPointF(3, 11), QPointF(9, 11));
        });
        V[giSortUp] = Triangle(true, Ink());
        V[giSortDown] = Triangle(false, Ink());
        V[giDropDown] = DropDown(false);
        V[giDropDownHot] = DropDown(true);
        V[giUpdate] = Sign(QStringLiteral("\u2191"), Green());
        V[giNewBook] = Sign(QStringLiteral("N"), Blue());
        V[giLocked] = Shape([](QPainter &G) {
            G.drawRect(QRectF(3.5, 7.5, 9, 6.5));
            // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: 180 * 16
            // is the upper half. Its ends at y 7 meet the body's top at 7.5.
            G.drawArc(QRectF(5.5, 2.5, 5, 9), 0, 180 * 16);
        });
        // Unused numbers such as 0, 17 and 18 get a transparent picture. Size() measures entry 0,
        // which is giNone: left null, it would make the size 0 instead of 16.
        for (QPixmap &P : V)
            if (P.isNull()) P = Small([](QPainter &) {});
        return V;
    }());
    return L;
}

const TImageList &i16_Menu() {
    // Menu pictures are numbered by their place here, not by TGridImage: the pen is 1 in this list
    // and giPen = 8 in the grid's. The first call builds the grid list too.
    static const TImageList L({i16_Grid().At(giPlus), i16_Grid().At(giPen), i16_Grid().At(giCross),
                               i16_Grid().At(giBook), i16_Grid().At(giCart), i16_Grid().At(giDay),
                               i16_Grid().At(giNote), i16_Grid().At(giCheckOn)});
    return L;
}

// A Number outside TDragCursor gives the picture of dcOne: a single row without the copy mark.
QPixmap DragCursorPixmap(int Number) {
    const bool Many = Number == dcMany || Number == dcManyCopy;
    const bool Copy = Number == dcOneCopy || Number == dcManyCopy;
    return Paint(32, [=](QPainter &G) {
        G.setPen(QPen(kSlate, 1));
        G.setBrush(Qt::white);
        // The rear row goes first, 3 units right and down, so that the front one covers all but
        // its edge.
        if (Many) G.drawRect(QRectF(9.5, 9.5, 16, 10));
        G.drawRect(QRectF(6.5, 6.5, 16, 10));
        G.drawLine(QPointF(9, 10.5), QPointF(20, 10.5));
        G.drawLine(QPointF(9, 13.5), QPointF(17, 13.5));
        // The arrow's point is the hot spot at the top left.
        QPolygonF Arrow({QPointF(0, 0), QPointF(0, 11), QPointF(3, 8), QPointF(5.5, 13), QPointF(7, 12.3),
                         QPointF(4.8, 7.5), QPointF(8.5, 7.5)});
        G.setBrush(Qt::black);
        // The white edge around the black arrow keeps it visible on dark and light backgrounds.
        G.setPen(QPen(Qt::white, 1));
        G.drawPolygon(Arrow);
        if (Copy) {
            G.setPen(Qt::NoPen);
            G.setBrush(kGreen);
            G.drawEllipse(QRectF(18, 18, 13, 13));
            G.setPen(QPen(Qt::white, 2));
            G.drawLine(QPointF(24.5, 21), QPointF(24.5, 28));
            G.drawLine(QPointF(21, 24.5), QPointF(28, 24.5));
        }
    });
}

QCursor DragCursor(int Number) {
    return QCursor(DragCursorPixmap(Number), 0, 0);
}

bool DarkPalette() {
    // Lightness runs from 0 to 255, so a window colour of 0x202020 (32) counts as dark. The
    // palette is read at each call.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QImage LightOnDark(const QImage &Picture) {
    if (!DarkPalette()) return Picture;
    // Greys and near-greys (text, outlines) take the opposite lightness; coloured parts stay as they are.
    QImage Out = Picture.convertToFormat(QImage::Format_ARGB32);
    // A null picture has height 0 and passes through without a step.
    for (int Y = 0; Y < Out.height(); ++Y) {
        auto *Row = reinterpret_cast<QRgb *>(Out.scanLine(Y));
        for (int X = 0; X < Out.width(); ++X) {
            const QColor C = QColor::fromRgba(Row[X]);
            if (C.alpha() == 0 || C.hslSaturation() > 60) continue;
            // Black (0) becomes white (255) and a grey of 48 becomes 207. Alpha is kept, so
            // softened edges stay soft. A pure grey has hue -1, which fromHsl accepts.
            QColor L = QColor::fromHsl(C.hslHue(), C.hslSaturation(), 255 - C.lightness(), C.alpha());
            Row[X] = L.rgba();
        }
    }
    return Out;
}
