#pragma once
// The view window as the program's start-up leaves it: created through the
// application, a 500 x 505 image, cleared to white before every test.
#include "Graph3d_2005/Graph3d.h"
#include "tests/support/plotter_fixture.h"
#include "toolkit/application.h"

class ViewTest : public PlotterTest {
protected:
    static void SetUpTestSuite()
    {
        if (!Draw3D) {
            tk::Application->CreateForm(Draw3D);
            Draw3D->SetImageSize(kWidth, kHeight);
        }
        SetTarget(*Draw3D);
    }

    static TDraw3D& View() { return *Draw3D; }
    static tk::TBitmap& Bitmap() { return Draw3D->Image->Picture().Bitmap(); }
};
