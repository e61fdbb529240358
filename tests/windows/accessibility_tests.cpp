// What a screen reader is told of the controls: names tied to the fields,
// the angles as spin boxes with their values.
#include "app_fixture.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QToolButton>

#include <vector>

#include "windows/viewer_actions.h"

namespace {

// Qt's offscreen platform has no accessibility bridge, so that a change of
// value is told is seen only through the bridge (the accessibility stage).
using AccessibilityTest = AppTest;

QString Name(QObject* object)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
    return a ? a->text(QAccessible::Name) : QString("(none)");
}

// The labels a field is labelled by.
std::vector<QObject*> Labels(QObject* field)
{
    std::vector<QObject*> labels;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
    for (const auto& [other, relation] : a->relations(QAccessible::Label))
        labels.push_back(other->object());
    return labels;
}

TEST_F(AccessibilityTest, EveryControlIsNamedAndTheCaptionsLabelTheirFields)
{
    TControl_Panel& p = *Control_Panel;
    const struct {
        QObject* control;
        const char* name;
        QAccessible::Role role;
        QObject* label;
    } cases[] = {
        {p.EditX1, "x = (left)", QAccessible::EditableText, p.StaticText15},
        {p.EditX2, "x = (right)", QAccessible::EditableText, nullptr},
        {p.EditY1, "y = (lower)", QAccessible::EditableText, p.StaticText16},
        {p.EditY2, "y = (upper)", QAccessible::EditableText, nullptr},
        {p.SpinEditAlfa, "Horizont. angle", QAccessible::SpinBox, p.StaticText4},
        {p.SpinEditBeta, "Vertical angle", QAccessible::SpinBox, p.StaticText5},
        {p.SpinEditAlfa->UpButton(), "Horizont. angle up", QAccessible::Button, nullptr},
        {p.SpinEditAlfa->DownButton(), "Horizont. angle down", QAccessible::Button, nullptr},
        {p.SpinEditBeta->UpButton(), "Vertical angle up", QAccessible::Button, nullptr},
        {p.SpinEditBeta->DownButton(), "Vertical angle down", QAccessible::Button, nullptr},
        {p.Start_Button, "Start", QAccessible::Button, nullptr},
        {p.Exit_Button, "Exit", QAccessible::Button, nullptr},
        {Draw3D->Image, "Picture", QAccessible::Client, nullptr},
    };
    for (const auto& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_EQ(a->role(), c.role) << c.name;
        if (c.label) {
            EXPECT_EQ(Labels(c.control), std::vector<QObject*>{c.label}) << c.name;
        }
    }
    // The arrows say what they do when pointed at.
    EXPECT_EQ(p.SpinEditAlfa->UpButton()->toolTip(), "Up by 5");
    EXPECT_FALSE(Name(p.EditY2).isEmpty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(AccessibilityTest, AnAngleIsASpinBoxWhoseValueChangeIsTold)
{
    tk::TSpinEdit* spin = Control_Panel->SpinEditAlfa;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(spin);
    QAccessibleValueInterface* value = a->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 20);
    EXPECT_EQ(value->minimumValue().toInt(), 1);
    EXPECT_EQ(value->maximumValue().toInt(), 89);
    EXPECT_EQ(value->minimumStepSize().toInt(), 5);
    EXPECT_EQ(a->text(QAccessible::Value), "20");

    // Stepped with the arrow, typed, or set through the interface: the
    // picture follows as for any change.
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(value->currentValue().toInt(), 25);
    spin->SetText("7");
    value->setCurrentValue(40);
    EXPECT_EQ(spin->Text(), "40");
    EXPECT_EQ(Alfa, 40);
    EXPECT_EQ(a->text(QAccessible::Value), "40");
    EXPECT_TRUE(errors.empty());
}

} // namespace
