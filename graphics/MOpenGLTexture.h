#pragma once

/// The OpenGL texture of a picture, made and owned by the picture once the OpenGL drawer first
/// draws it. Deleted through this base when the picture's pixels are replaced or it dies.
class MOpenGLTexture
{
public:
    virtual ~MOpenGLTexture() = default;
};
