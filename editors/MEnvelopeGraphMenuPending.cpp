#include "editors/MEnvelopeGraphMenu.h"

void MEnvelopeGraphMenu::OnStepSequencer(MOnNotifyParams&) {}
