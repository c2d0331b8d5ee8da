#include "link/Reception.h"

#include "forms/Context.h"

Reception::Reception(Context &) {}
