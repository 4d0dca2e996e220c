// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

#include "acquisition/data_acquisition_item.h"
#include "acquisition/export_data_options.h"

namespace kv {

// A date-time (days since 1899-12-30) as the workspace shows it: the user's short date
// and the time with seconds.
QString WorkspaceDateTimeText(double days);
// "Acquisiton started" + " " + the date and time.
QString StartStatusText(double startDays);
// The interval since the previous sample: "%s hours %s minutes %s seconds", "%s minutes
// %s seconds" or "%s seconds" (seconds with 2 decimals, milliseconds included).
QString SampleIntervalText(double seconds);
// start text + ". " + "Last sample at %s. Sample time: %s".
QString SampleStatusText(const QString& startText, double sampleDays, double intervalSeconds);
// A note of a value the user changed while recording: date and time + ": " + title +
// " changed from " + old + " to " + new.
QString ValueChangedNote(double days, const TDataAcquisitionItem* curve, float newValue, float oldValue);
// date and time + ": " (the text "Add date" appends).
QString AddDateNote(double days);
// What "Undo clear" appends: the kept lines between two framed headings of 90 "*".
QStringList UndoClearLines(const QStringList& kept);

// The export dialog's rules: an empty custom format becomes the default pattern, an empty
// "Other" delimiter the user's list separator; a range needs From before To.
QString ExportCustomFormatOrDefault(const QString& format);
QChar ExportOtherDelimiterOrDefault(const QString& text);
bool ExportRangeValid(double fromDays, double toDays);

}  // namespace kv
