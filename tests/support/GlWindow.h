// One real freeglut window (and so one GL context) per test process, opened on
// first use. freeglut ends the process on a second glutInit, so every test that
// needs GL calls this, never glutInit itself.
#pragma once

typedef struct _XDisplay Display;

// Connects to the display, waiting up to 10 s: the virtual display can refuse
// a connection for a moment (while it resets after its last client left), and
// freeglut ends the process on a refusal. Null if it never answered.
Display* waitForDisplay();

void openTestWindow();

// Makes `display` the window's display callback, behind a wrapper that
// counts its calls.
void countDisplays(void (*display)());
// Handles pending events once (a requested redisplay among them) and returns
// how many times the display callback ran since the last check.
int displaysSinceLastCheck();
