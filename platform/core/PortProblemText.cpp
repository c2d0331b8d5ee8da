/*
 * Turns the CommError of a failed open into one sentence that names the device and gives advice
 * chosen by the error kind. Kinds without a sentence of their own fall back to the error's reason
 * text.
 */
#include "platform/core/PortProblemText.h"

#include "platform/core/SerialComm.h"

QString openFailureText(const CommError &error)
{
    switch (error.kind) {
    case CommError::Kind::NotFound: return QStringLiteral("Cannot open %1: there is no such device.").arg(error.device);
    case CommError::Kind::PermissionDenied:
        return QStringLiteral("Cannot open %1: permission denied. The user must be in the dialout group.")
            .arg(error.device);
    case CommError::Kind::Busy:
        return QStringLiteral("Cannot open %1: it is in use by another program.").arg(error.device);
    case CommError::Kind::Unsupported:
        return QStringLiteral("Cannot open %1: it is not a serial port.").arg(error.device);
    // For example, device /dev/ttyS0 with reason "I/O error" gives "Cannot open /dev/ttyS0: I/O
    // error.".
    default: return QStringLiteral("Cannot open %1: %2.").arg(error.device, error.reason);
    }
}
