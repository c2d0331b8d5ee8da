#include "link/PortControl.h"

#include "forms/Context.h"

PortControl::PortControl(Context &) {}
