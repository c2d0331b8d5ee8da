#pragma once
// Why a port did not open, in one sentence for the person who can mend it:
// the window shows it in a box, talm-log on standard error.

#include <QString>

class CommError;

QString openFailureText(const CommError &error);
