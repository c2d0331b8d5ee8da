#include "exchange/NewOpen.h"

#include "forms/Context.h"

NewOpen::NewOpen(Context &) {}
