#pragma once
// The trend window's drawing: a run of 40,000 readings drawn into a plot of a
// usual window's size.

// Reports the figure; returns whether its target is met.
bool measureTrendDrawing(int runs);
