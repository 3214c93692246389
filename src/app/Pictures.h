#pragma once

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kalido {

// A page's 48 x 48 header picture ":/images/<name>.png" at the screen's device-pixel ratio: the
// "@2x" file beside it serves high-density screens, so the picture is never scaled up.
inline QPixmap HeaderPicture(const QString &name)
{
    const QIcon icon(QStringLiteral(":/images/%1.png").arg(name));
    return icon.pixmap(QSize(48, 48), qApp ? qApp->devicePixelRatio() : 1.0);
}

} // namespace kalido
