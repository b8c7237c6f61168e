/*
 * Defines button handlers with empty bodies: they ignore their parameter and change nothing.
 */
#include "editors/MEnvelopeGraphMenu.h"

void MEnvelopeGraphMenu::OnExportCSV(MOnNotifyParams&) {}

void MEnvelopeGraphMenu::OnImportCSV(MOnNotifyParams&) {}

void MEnvelopeGraphMenu::OnExpression(MOnNotifyParams&) {}

void MEnvelopeGraphMenu::OnAnalyseAudio(MOnNotifyParams&) {}
