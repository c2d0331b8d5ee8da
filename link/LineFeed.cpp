#include "link/LineFeed.h"

#include "forms/Context.h"

LineFeed::LineFeed(Context &) {}
