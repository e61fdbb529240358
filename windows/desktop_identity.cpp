#include "windows/desktop_identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>

const char* const kDesktopFileName = PALVORAN_APP_ID;

void SetDesktopIdentity(QGuiApplication& application)
{
    application.setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    // The installed icon theme may draw the icon anew; the sizes built into
    // the program serve where it has none, as when run from the build.
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(size).arg(kDesktopFileName),
                        QSize(size, size));
    application.setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kDesktopFileName), builtIn));
}
