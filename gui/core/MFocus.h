#pragma once

class MControl;

/// Takes the keyboard focus from the control of the window that holds it and gives it to none:
/// keys then go to the window alone, and Tab starts again at its first stop. No effect when no
/// control holds it. GUI thread only.
void MDropFocus(MControl& window);
