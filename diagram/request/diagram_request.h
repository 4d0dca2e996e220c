// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include "devices/device_properties.h"

namespace kv {

// The request file that Lintrace reads beside itself when it is given none.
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

// Runs lintrace from programDir (by its absolute path) on requestFile, or without an
// argument on the request beside it when requestFile is empty, waiting up to timeoutMs
// while the event loop keeps running, and ending it when it takes longer. False when it
// could not be started or was ended.
bool RunLintrace(const QString& programDir, int timeoutMs = 600000, const QString& requestFile = QString());

// The whole request: writes a request for the device into a private temporary folder of
// its own (so that runs at once never share one, and the program folder may be
// read-only), runs programDir's lintrace on it and reads back whether it wrote the PDF.
// The folder is removed at the end.
bool CreateElectricalDiagram(const TDeviceProperties& device, const QString& pdfFile, const QString& programDir,
                             QString* error = nullptr, int timeoutMs = 600000);

}  // namespace kv
