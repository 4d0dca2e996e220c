// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>

namespace kv {

// A screen dump as it goes to the clipboard: the body below a white band with the product
// name and the line "Version x. Screen dump <date> hh:nn".
QImage ScreenDumpWithHeader(const QImage& body);
// Puts the image on the clipboard as PNG.
void CopyImageToClipboard(const QImage& image);

}  // namespace kv
