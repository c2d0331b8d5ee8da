#include "exchange/SaveText.h"

#include "forms/Context.h"

SaveText::SaveText(Context &) {}
