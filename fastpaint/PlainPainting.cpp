#include "fastpaint/PlainPainting.h"

#include <QByteArray>
#include <QtGlobal>

namespace fastpaint {

bool plainPainting()
{
    static const bool plain = [] {
        const QByteArray value = qgetenv("TALM_PLAIN_PAINTING");
        return !value.isEmpty() && value != "0";
    }();
    return plain;
}

} // namespace fastpaint
