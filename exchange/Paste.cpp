#include "exchange/Paste.h"

#include "forms/Context.h"

Paste::Paste(Context &) {}
