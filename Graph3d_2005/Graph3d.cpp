// The 3-D view window: its design and the image set-up.
#include "Graph3d.h"

#include <QPalette>

#include <cmath>

TDraw3D* Draw3D = nullptr;

TDraw3D::TDraw3D() = default;

void TDraw3D::CreateDesign()
{
    SetCaption("3-D View Window ");
    SetLeft(311);
    SetTop(91);
    SetWidth(508);
    SetHeight(527);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    SetFormFont(10);
    // At a fractional device pixel ratio the picture takes a whole number of
    // device pixels per pixel, and the client area and the image grow to it.
    pictureUnit_ = tk::PictureUnit(devicePixelRatioF());
    SetPictureUnit(pictureUnit_);

    Panel = new tk::TPanel(this);
    tk::SetBounds(Panel, 0, 0, 500, 500);
    Panel->SetAlign(tk::TAlign::alClient);

    Image = new tk::TImage(Panel);
    Image->SetPictureUnit(pictureUnit_);
    tk::SetBounds(Image, 1, 1, 498, 498);
    Image->SetAlign(tk::TAlign::alClient);

    // Part of the window's design although nothing draws into it.
    MemoryImage = new tk::TImage(Panel);
    tk::SetBounds(MemoryImage, 1, 1, 498, 498);
    MemoryImage->setVisible(false);

    designVisible_ = true;
}

// ---------------------------------------------------------------------------
// Image and bitmap

void TDraw3D::SetImageSize(int width, int height)
{
    Panel->SetAlign(tk::TAlign::alNone);
    Panel->SetWidth(static_cast<int>(std::lround(width * pictureUnit_)));
    Panel->SetHeight(static_cast<int>(std::lround(height * pictureUnit_)));

    // Unaligned, the image keeps the position 1, 1 inside the panel's border.
    Image->SetAlign(tk::TAlign::alNone);
    Image->Picture().NewBitmap();
    tk::TBitmap& bitmap = Image->Picture().Bitmap();
    bitmap.SetPixelFormat(tk::TPixelFormat::pf24bit);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    // The rasteriser bounds its pixels by the control's size and relies on
    // the bitmap having exactly that size.
    Image->SetWidth(width);
    Image->SetHeight(height);
    Image->setVisible(true);
}
