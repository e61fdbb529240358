#include "toolkit/accessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include "toolkit/forms.h"
#include "toolkit/spinedit.h"

namespace tk {

namespace {

class AccessibleSpinEdit : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinEdit(TSpinEdit* spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // The text as typed, which may lie outside the range until left.
        if (t == QAccessible::Value)
            return QString::fromStdString(Spin()->Text());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Spin()->Value(); }
    // As the arrows set it: the text becomes the number, and the picture follows.
    void setCurrentValue(const QVariant& value) override { Spin()->SetValue(value.toInt()); }
    QVariant maximumValue() const override { return Spin()->MaxValue(); }
    QVariant minimumValue() const override { return Spin()->MinValue(); }
    QVariant minimumStepSize() const override { return Spin()->Increment(); }

private:
    TSpinEdit* Spin() const { return static_cast<TSpinEdit*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String(TSpinEdit::staticMetaObject.className()) && object->isWidgetType())
        return new AccessibleSpinEdit(static_cast<TSpinEdit*>(object));
    // A form is a plain widget to Qt, which a reader would take for a
    // nameless pane; as a window it is announced by its caption.
    if (className == QLatin1String(TForm::staticMetaObject.className()) && object->isWidgetType() &&
        static_cast<QWidget*>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void AccessibleValueChanged(TSpinEdit* spin)
{
    QAccessibleValueChangeEvent event(spin, spin->Value());
    QAccessible::updateAccessibility(&event);
}

} // namespace tk
