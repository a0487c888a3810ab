// The web build's toolkit has no freeglut header; its own GLUT header declares
// every call the viewer makes.
#pragma once

#include <GL/glut.h>
