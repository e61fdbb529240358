#pragma once
// What assistive technology (a screen reader) is told of the toolkit's own
// controls: a form is a window named by its caption; a spin edit is a spin
// box with a value, a minimum, a maximum and a step, and says when its value
// changes.

namespace tk {

class TSpinEdit;

// Installs the interfaces once; later calls do nothing.
void InstallAccessibleControls();

// Tells assistive technology that the spin edit's value changed.
void AccessibleValueChanged(TSpinEdit* spin);

} // namespace tk
