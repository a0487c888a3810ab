# The web build's stand-ins for the imported targets the viewer links: its GL
# 1.1 calls (web/gl/fixed_function.js) and its GLUT (web/program/glut.js) need no
# library, only the switches set on the program in web/CMakeLists.txt, and a
# freeglut header from web/program/include.
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(OpenGL::GLU INTERFACE IMPORTED)
add_library(GLUT::GLUT INTERFACE IMPORTED)
set_target_properties(GLUT::GLUT PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/program/include)

# The program travels to every visitor: its code is optimized for size,
# which leaves its few calls a frame as fast.
add_compile_options($<$<CONFIG:Release>:-Oz>)
