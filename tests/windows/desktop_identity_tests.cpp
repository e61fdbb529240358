// What the windows tell the desktop: the menu entry's name and the icon.
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSet>

#include "windows/desktop_identity.h"

namespace {

TEST(DesktopIdentityTest, NamesTheMenuEntryAndSetsTheIconInEverySize)
{
    SetDesktopIdentity(*qGuiApp);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.palvoran.Palvoran"));

    // The built-in sizes, each a picture of its own size (not one scaled).
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QImage image(QStringLiteral(":/icons/%1x%1/apps/org.palvoran.Palvoran.png").arg(size));
        ASSERT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(size, size));
    }
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    EXPECT_EQ(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
}

// The drawing is the picture's: the mesh and the four border colours on
// white.
TEST(DesktopIdentityTest, IconIsDrawnInThePicturesColours)
{
    const QImage image = QImage(QStringLiteral(":/icons/256x256/apps/org.palvoran.Palvoran.png"))
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xffffff);
    for (const QColor colour : {QColor(255, 255, 255), QColor(200, 0, 0), QColor(255, 0, 0),
                                QColor(0, 128, 0), QColor(96, 0, 64), QColor(160, 160, 0)})
        EXPECT_TRUE(colours.contains(colour.rgb() & 0xffffff)) << colour.name().toStdString();
}

} // namespace
