#pragma once
// The one switch over this folder's drawing: with TALM_PLAIN_PAINTING set to
// anything but 0 or empty, every widget paints as Qt paints it, for a desktop
// where a copied picture shows a glitch, and for tests of Qt's own path.

#include <QByteArray>

namespace fastpaint {

// Read once, at the first call.
bool plainPainting();

// Whether the variable's value asks for plain painting.
bool asksPlainPainting(const QByteArray &value);

} // namespace fastpaint
