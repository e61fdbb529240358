#pragma once
// The 3-D view window: its design, and its image as the plotter's target.
#include "core/plotter.h"
#include "toolkit/controls.h"
#include "toolkit/forms.h"
#include "toolkit/image.h"

using core::PolylineObserver;

// The fields and drawing routines are the plotter's; the window gives them
// the image control's bitmap and size.
class TDraw3D : public tk::TForm, public core::Plotter {
    Q_OBJECT
public:
    TDraw3D();

    tk::TPanel* Panel = nullptr;
    tk::TImage* Image = nullptr;
    tk::TImage* MemoryImage = nullptr;

    // Sizes the panel, the image control and its new 24-bit bitmap alike.
    void SetImageSize(int width, int height);

    tk::TBitmap& Bitmap() override { return Image->Picture().Bitmap(); }
    int ImageWidth() const override { return Image->Width(); }
    int ImageHeight() const override { return Image->Height(); }

protected:
    void CreateDesign() override;

private:
    double pictureUnit_ = 1;
};

// The one view window (set by the application's create-form operation).
extern TDraw3D* Draw3D;
