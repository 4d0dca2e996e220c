// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces both link settings dialogs are built from.
#pragma once
#include <QString>

class QDialog;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;

namespace kv {

// The one title of both link settings dialogs.
QString LinkDialogTitle();
// A caption without its mnemonic ampersand, for accessible names.
QString PlainCaption(const QString& caption);
// A whole-number field of a form with its label as buddy; the field keeps the label's
// caption as accessible name and the hint as tool tip.
QDoubleSpinBox* AddNumberRow(QFormLayout* form, const QString& caption, const char* name, const QString& hint,
                             double min, double max);
// "OK" (default) and "Cancel", wired to the dialog.
QDialogButtonBox* MakeOkCancel(QDialog* dialog);

}  // namespace kv
