#pragma once

#include <GL/gl.h>

// The pixel at (x, y) of the framebuffer bound now, as 0xRRGGBB, so a test can
// compare it with a colour literal.
inline unsigned ReadPixel(int x, int y)
{
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (p[0] << 16) | (p[1] << 8) | p[2];
}
