#pragma once
// The option dialogs and the About box, for code that uses several of them.
// Each is a fixed layout in twips in a file of its own; their handlers live
// with the features they serve.

#include "forms/Form2.h"
#include "forms/Form3.h"
#include "forms/Form4.h"
#include "forms/Form5.h"
