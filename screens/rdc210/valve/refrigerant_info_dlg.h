// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

class QWidget;

namespace kv {

// Whether the refrigerant database holds data for the name: a refrigerant number
// ("R744") or a total name ("R744 (Carbon dioxide)"). The pages offer
// "Refrigerant info..." only then.
bool HasRefrigerantInfo(const QString& refrigerantName);

// Shows the modal "Refrigerant Info" dialog for the refrigerant (number or total
// name); does nothing when the database has no data for it.
void ShowRefrigerantInfo(QWidget* parent, const QString& refrigerantName);

}  // namespace kv
