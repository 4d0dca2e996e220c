// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include "devices/device_properties.h"

namespace kv {

// The request file that Lintrace reads beside itself.
inline constexpr const char* kDiagramRequestFileName = "PDFCreation.ini";
inline constexpr const char* kDiagramDatabaseFileName = "ElectricalDiagrams.db";
inline constexpr const char* kNotDefinedModule = "NotDefined";

// The page position of an I/O kind in the diagram database (position 0 is the cover).
int DiagramPagePosition(TIOKind kind);
// The module drawn for an I/O function, by kind, description and selected signal type.
QString DiagramModuleID(TIOKind kind, const TModBusIO& io);

// Replaces the request file with one for the device's current I/O assignment: every
// visible function on a terminal 1..count of its kind, a later function replacing an
// earlier one on the same terminal. False with `error` when it cannot be written.
bool WriteDiagramRequest(const QString& requestFile, const QString& databaseFile, const QString& pdfFile,
                         const TDeviceProperties& device, QString* error);

// Runs lintrace from programDir (by its absolute path, no arguments), waiting up to
// timeoutMs while the event loop keeps running, and ending it when it takes longer.
// False when it could not be started or was ended.
bool RunLintrace(const QString& programDir, int timeoutMs = 600000);

// The whole request: writes programDir/PDFCreation.ini for the device, runs lintrace and
// reads back whether it wrote the PDF.
bool CreateElectricalDiagram(const TDeviceProperties& device, const QString& pdfFile, const QString& programDir,
                             QString* error = nullptr, int timeoutMs = 600000);

}  // namespace kv
