// The web build's GLUT (web/program/glut.js) has no header of its own: the
// toolchain's GLUT header declares every call the viewer makes, with
// freeglut's names and numbers.
#pragma once

#include <GL/glut.h>
