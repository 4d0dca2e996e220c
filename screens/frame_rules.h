// SPDX-License-Identifier: GPL-3.0-or-later
// What a device frame decides while it binds page controls and keeps undock sizes, kept
// free of widgets so that it is checked without a screen.
#pragma once
#include <QSize>
#include <QString>
#include <QStringList>

#include "modbus/parameter_handler.h"

namespace kv {

class TIniFile;

// The line for a control that lacks the handler its kind needs ("ChkFoo is missing
// OnClick event handler"), or an empty text when it has one or needs none. Check boxes
// and buttons need a click handler, combo boxes a change handler, numeric inputs and spin
// edits an exit handler; masked edits and companions are not checked.
QString MissingHandlerLine(const IParameterControl& control);
// The lines of every main and other control of one binding, in that order.
QStringList ParamControlCheckLines(const TParameterControls& mainControls, const TParameterControls& others);
// The one message for all binding problems of a frame: the header line, then the
// collected lines; empty when nothing was collected.
QString UIErrorMessage(const QStringList& errList);

// Undock sizes live in the settings file in the section named after the device type:
// "Frame_<i>_UndockW/H" for page i, "AddCtrl_<j>_UndockW/H" for additional panel j.
enum TUndockKind { ukFrame, ukAdditionalControl };
QString UndockWidthKey(TUndockKind kind, int index);
QString UndockHeightKey(TUndockKind kind, int index);
// A missing key gives 2147483647 (no size remembered).
QSize ReadUndockSize(const TIniFile& ini, const QString& section, TUndockKind kind, int index);
void WriteUndockSize(TIniFile& ini, const QString& section, TUndockKind kind, int index, QSize size);

}  // namespace kv
