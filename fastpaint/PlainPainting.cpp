/*
 * Reads the switch once into a static. The value is trimmed first, so blanks or " 0 " leave it
 * off.
 */
#include "fastpaint/PlainPainting.h"

#include <QtGlobal>

namespace fastpaint {

bool plainPainting()
{
    static const bool plain = asksPlainPainting(qgetenv("TALM_PLAIN_PAINTING"));
    return plain;
}

bool asksPlainPainting(const QByteArray &value)
{
    return !value.trimmed().isEmpty() && value.trimmed() != "0";
}

} // namespace fastpaint
