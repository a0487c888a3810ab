// One real freeglut window (and so one GL context) per test process, opened on
// first use. freeglut ends the process on a second glutInit, so every test that
// needs GL calls this, never glutInit itself.
#pragma once

void openTestWindow();

// Processes pending events once; returns how many times the display callback
// ran since the last call (the window's display is a counting wrapper set by
// `countDisplays`).
void countDisplays(void (*display)());
int displaysSinceLastCheck();
