#include "ControlPanel.h"

#include <QWidget>

#include <array>
#include <cstring>
#include <exception>

#include "Graph3d_2005/Graph3d.h"
#include "Surface.h"
#include "runtime/extended.h"
#include "runtime/number_text.h"

using rt::Extended;

TControl_Panel* Control_Panel = nullptr;
double Alfa = 0;
double Beta = 0;
bool ParametersRead = false;

namespace {

constexpr int kWindowFontPx = 10;
constexpr int kLabelFontPx = 15;

tk::TStaticText* Label(QWidget* parent, int left, int top, int width, int height,
                       const char* caption)
{
    auto* label = new tk::TStaticText(parent);
    tk::SetBounds(label, left, top, width, height);
    label->SetCaption(caption);
    label->SetFontPixelHeight(kLabelFontPx);
    return label;
}

tk::TEdit* Edit(QWidget* parent, int left, int top, int width, int height, const char* text)
{
    auto* edit = new tk::TEdit(parent);
    tk::SetBounds(edit, left, top, width, height);
    edit->SetText(text);
    return edit;
}

tk::TButton* Button(QWidget* parent, int left, int top, int width, int height,
                    const char* caption)
{
    auto* button = new tk::TButton(parent);
    tk::SetBounds(button, left, top, width, height);
    button->SetCaption(caption);
    return button;
}

tk::TSpinEdit* Spin(QWidget* parent, int left, int top, int width, int height, int value)
{
    auto* spin = new tk::TSpinEdit(parent);
    tk::SetBounds(spin, left, top, width, height);
    spin->SetMinValue(1);
    spin->SetMaxValue(89);
    spin->SetIncrement(5);
    spin->SetValue(value);
    return spin;
}

// The Coons point at the fields U, V of the view window, one coordinate with
// one extended accumulator; the weights use the doubles U and V as they are,
// the border routines the parameters rounded to 40 bits.
double CoonsCoordinate(const TDraw3D& d, double Point3D::*c)
{
    const double u = d.U;
    const double v = d.V;
    Extended acc = (1.0L - u) * -static_cast<Extended>(P00.*c);
    acc = acc * (1.0L - v);
    acc = acc + (1.0L - v) * static_cast<Extended>(EdgeV0.*c);
    acc = acc - (static_cast<Extended>(P10.*c) * u) * (1.0L - v);
    acc = acc + (1.0L - u) * static_cast<Extended>(EdgeU0.*c);
    acc = acc + static_cast<Extended>(EdgeU1.*c) * u;
    acc = acc - ((1.0L - u) * static_cast<Extended>(P01.*c)) * v;
    acc = acc + static_cast<Extended>(EdgeV1.*c) * v;
    acc = acc - (static_cast<Extended>(P11.*c) * u) * v;
    return rt::Store(acc);
}

// The border point globals for the mesh point at (u, v), in their order.
void SetEdges(double u, double v)
{
    BorderAt(BorderU0, v, EdgeU0);
    BorderAt(BorderV1, u, EdgeV1);
    BorderAt(BorderU1, v, EdgeU1);
    BorderAt(BorderV0, u, EdgeV0);
}

} // namespace

void MeshPoint(const TDraw3D& d, Point3D& p)
{
    SetEdges(d.U, d.V);
    p.x = CoonsCoordinate(d, &Point3D::x);
    p.y = CoonsCoordinate(d, &Point3D::y);
    p.z = CoonsCoordinate(d, &Point3D::z);
}

namespace {

// The mesh does not depend on the view: a point is a function of U, V and
// the corners alone.  Points are remembered by their grid position, checked
// against the exact U and V, and forgotten when the corners change, so a
// redraw recomputes nothing it computed before and stores the same values.
class MeshMemo {
public:
    // Forgets everything unless the corners are those the points were built with.
    void Validate()
    {
        const Point3D corners[4] = {P00, P10, P11, P01};
        if (std::memcmp(corners, corners_, sizeof corners) != 0) {
            std::memcpy(corners_, corners, sizeof corners);
            for (Entry& e : entries_)
                e.known = false;
        }
    }

    // The mesh point at the view window's U and V into `p`.  The border
    // point globals are left to SetEdges: only their values after the last
    // point of a curve are ever seen.
    void Point(const TDraw3D& d, int uIndex, int vIndex, Point3D& p)
    {
        if (uIndex > kLast || vIndex > kLast) {
            MeshPoint(d, p);
            return;
        }
        Entry& e = entries_[uIndex * (kLast + 1) + vIndex];
        if (!e.known || !Same(e.u, d.U) || !Same(e.v, d.V)) {
            MeshPoint(d, e.p);
            e.u = d.U;
            e.v = d.V;
            e.known = true;
        }
        p = e.p;
    }

private:
    static constexpr int kLast = 50;
    static bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    struct Entry {
        double u = 0;
        double v = 0;
        Point3D p;
        bool known = false;
    };
    Point3D corners_[4] = {};
    std::array<Entry, (kLast + 1) * (kLast + 1)> entries_{};
};

MeshMemo meshMemo;

// One family of mesh curves: the outer parameter (the field `outer`, U for
// the curves of constant u) runs over the curves, the inner one along each.
// Both are accumulated in their fields and tested against a bound formed
// anew, in extended precision, at every test.
void DrawMeshFamily(TDraw3D& d, double TDraw3D::*outer, double TDraw3D::*outerStep,
                    double TDraw3D::*inner, double TDraw3D::*innerStep)
{
    const bool outerIsU = outer == &TDraw3D::U;
    int curve = 0;
    d.*outer = 0;
    while (1.0L + d.*outerStep > d.*outer) {
        d.*inner = 0;
        std::uint16_t i = 0;
        double last = 0;
        while (1.0L + d.*innerStep > d.*inner) {
            if (outerIsU)
                meshMemo.Point(d, curve, i, CurvePoints[i]);
            else
                meshMemo.Point(d, i, curve, CurvePoints[i]);
            last = d.*inner;
            d.*inner = rt::Store(static_cast<Extended>(d.*inner) + d.*innerStep);
            ++i;
        }
        if (outerIsU)
            SetEdges(d.U, last);
        else
            SetEdges(last, d.V);
        d.PlotPolyline(CurvePoints, i, 200, 0, 0);
        d.*outer = rt::Store(static_cast<Extended>(d.*outer) + d.*outerStep);
        ++curve;
    }
}

// Samples one border curve over the field U into CurvePoints and draws it
// with the pen.  `inclusive` selects the test 1 + DU >= U over 1 + DU > U.
void DrawBorder(TDraw3D& d, BorderRoutine border, bool inclusive, std::uint8_t red,
                std::uint8_t green, std::uint8_t blue)
{
    std::uint16_t i = 0;
    d.U = 0;
    while (inclusive ? 1.0L + d.DU >= d.U : 1.0L + d.DU > d.U) {
        BorderAt(border, d.U, CurvePoints[i]);
        ++i;
        d.U = rt::Store(static_cast<Extended>(d.U) + d.DU);
    }
    d.PenPolyline(CurvePoints, i, red, green, blue);
}

// A drawing command that an error ends leaves the bitmap cleared or half
// drawn, and nothing would show it: the window system answers exposures from
// the window's own buffer, which keeps the last picture.  So the image is
// repainted when the command is left by an error, before the report shows;
// a command that ends normally repaints it in DrawSurface.
class RepaintOnError {
public:
    RepaintOnError() : pending_(std::uncaught_exceptions()) {}
    ~RepaintOnError()
    {
        if (std::uncaught_exceptions() > pending_ && Draw3D && Draw3D->Image)
            Draw3D->Image->Repaint();
    }
    RepaintOnError(const RepaintOnError&) = delete;
    RepaintOnError& operator=(const RepaintOnError&) = delete;

private:
    int pending_;
};

} // namespace

TControl_Panel::TControl_Panel() = default;

void TControl_Panel::CreateDesign()
{
    SetLeft(42);
    SetTop(86);
    SetWidth(306);
    SetHeight(140);
    SetCaption("Palvoran - Control Panel");
    SetFormFont(kWindowFontPx);

    Start_Button = Button(this, 197, 85, 39, 20, "Start");
    StaticText10 = Label(this, 7, 7, 64, 20, "Projection");
    StaticText14 = Label(this, 167, 7, 39, 20, "Scale");
    StaticText15 = Label(this, 167, 33, 20, 20, "x =");
    StaticText16 = Label(this, 167, 59, 21, 20, "y =");
    EditX1 = Edit(this, 193, 33, 40, 21, "-1");
    EditX2 = Edit(this, 239, 33, 39, 21, "1");
    EditY1 = Edit(this, 193, 59, 40, 21, "-1");
    EditY2 = Edit(this, 239, 59, 39, 21, "1");
    EditY2->SetEnabled(false);
    Exit_Button = Button(this, 242, 85, 40, 20, "Exit");
    StaticText4 = Label(this, 7, 33, 93, 20, "Horizont. angle");
    StaticText5 = Label(this, 7, 59, 86, 20, "Vertical angle");
    // Values are set before the change handlers are attached, so building
    // the panel draws nothing.
    SpinEditAlfa = Spin(this, 104, 32, 49, 22, 20);
    SpinEditBeta = Spin(this, 104, 56, 49, 22, 30);

    QWidget::setTabOrder(Start_Button, EditX1);
    QWidget::setTabOrder(EditX1, EditX2);
    QWidget::setTabOrder(EditX2, EditY1);
    QWidget::setTabOrder(EditY1, Exit_Button);
    QWidget::setTabOrder(Exit_Button, SpinEditAlfa);
    QWidget::setTabOrder(SpinEditAlfa, SpinEditBeta);
    QWidget::setTabOrder(SpinEditBeta, Start_Button);
    Start_Button->setFocus(Qt::OtherFocusReason);

    Start_Button->OnClick = [this](QObject* s) { Construction(s); };
    Exit_Button->OnClick = [this](QObject* s) { Exit(s); };
    EditX1->OnExit = [this](QObject* s) { SetY2(s); };
    EditX2->OnExit = [this](QObject* s) { SetY2(s); };
    EditY1->OnExit = [this](QObject* s) { SetY2(s); };
    SpinEditAlfa->OnChange = [this](QObject* s) { ChangeView(s); };
    SpinEditBeta->OnChange = [this](QObject* s) { ChangeView(s); };
    OnCreate = [this](QObject* s) { SetDraw3D(s); };
    designVisible_ = true;
}

void TControl_Panel::SetDraw3D(QObject*)
{
    tk::Application->CreateForm(Draw3D);
    Draw3D->SetCaption("Orthographical Axonometry of Parametric Plane");
    Draw3D->SetClientWidth(500);
    Draw3D->SetClientHeight(505);
    Draw3D->SetImageSize(500, 505);
    Draw3D->ClearImage(255, 255, 255);
    Draw3D->SetLeft(350);
    Draw3D->SetTop(90);
    Draw3D->SetVisible(true);
}

void TControl_Panel::SetY2(QObject*)
{
    TDraw3D& d = *Draw3D;
    d.X1 = rt::EditNumber(EditX1->Text());
    d.X2 = rt::EditNumber(EditX2->Text());
    d.Y1 = rt::EditNumber(EditY1->Text());
    // The window's client size, not the image's: the two differ once the
    // user has resized the view window.
    Extended y2 = static_cast<Extended>(d.ClientHeight()) * (static_cast<Extended>(d.X2) - d.X1);
    y2 = rt::Div(y2, d.ClientWidth()) + d.Y1;
    d.Y2 = rt::Store(y2);
    EditY2->SetText(rt::TwoDecimalText(d.Y2));
    EditY2->Show();
}

void TControl_Panel::Exit(QObject*)
{
    Draw3D->Hide();
    tk::Application->Halt(0);
}

void ReadParameters()
{
    TDraw3D& d = *Draw3D;
    const TControl_Panel& panel = *Control_Panel;
    d.X1 = rt::EditNumber(panel.EditX1->Text());
    d.X2 = rt::EditNumber(panel.EditX2->Text());
    d.Y1 = rt::EditNumber(panel.EditY1->Text());
    d.Y2 = rt::EditNumber(panel.EditY2->Text());
    Alfa = panel.SpinEditAlfa->Value();
    Beta = panel.SpinEditBeta->Value();
    SetCorners();
    ParametersRead = true;
}

void TControl_Panel::Construction(QObject*)
{
    const RepaintOnError repaint;
    ReadParameters();
    Draw3D->ClearImage(255, 255, 255);
    DrawSurface(Alfa, Beta);
}

void TControl_Panel::ChangeView(QObject* Sender)
{
    // Until "Start" has read the inputs there is no world window and there
    // are no corners to draw with: a turn of an angle then draws what
    // "Start" would draw.
    if (!ParametersRead) {
        Construction(Sender);
        return;
    }
    const RepaintOnError repaint;
    Alfa = Control_Panel->SpinEditAlfa->Value();
    Beta = Control_Panel->SpinEditBeta->Value();
    Draw3D->ClearImage(255, 255, 255);
    DrawSurface(Alfa, Beta);
}

void TControl_Panel::DrawSurface(double Alfa, double Beta)
{
    TDraw3D& d = *Draw3D;

    // The upper edge follows the image's aspect ratio.
    Extended y2 = (static_cast<Extended>(d.X2) - d.X1) * d.Image->Height();
    y2 = rt::Div(y2, d.Image->Width()) + d.Y1;
    d.Y2 = rt::Store(y2);
    d.SetWindow(d.X1, d.X2, d.Y1, d.Y2);
    d.SetAxonometry(Alfa, Beta);

    // The parameters are accumulated in the fields, not computed as i * 0.02;
    // the bound 1 + DU is formed in extended precision at every test.
    d.DU = 0.02;
    d.DV = 0.02;
    meshMemo.Validate();
    DrawMeshFamily(d, &TDraw3D::U, &TDraw3D::DU, &TDraw3D::V, &TDraw3D::DV);
    DrawMeshFamily(d, &TDraw3D::V, &TDraw3D::DV, &TDraw3D::U, &TDraw3D::DU);

    d.Image->Canvas().Pen.Width = 3;
    DrawBorder(d, BorderU0, true, 255, 0, 0);
    DrawBorder(d, BorderV1, true, 0, 128, 0);
    DrawBorder(d, BorderV0, true, 96, 0, 64);
    DrawBorder(d, BorderU1, false, 160, 160, 0);

    d.Image->Repaint();
}
