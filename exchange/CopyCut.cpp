#include "exchange/CopyCut.h"

#include "forms/Context.h"

CopyCut::CopyCut(Context &) {}
