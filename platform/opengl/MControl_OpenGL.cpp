/*
 * Readies a control for OpenGL painting while its context is current: attaches the drawer,
 * refreshes the texture limits shared by the process and installs a window renderer unless one is
 * already there.
 */
#include "gui/core/MControl.h"
#include "gui/core/MRenderer.h"
#include "platform/opengl/MDrawerOpenGL.h"

#include <GL/gl.h>

void MControl::InitializeOpenGL(MDrawerOpenGL& drawer)
{
    drawer.SetWindow(this);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // A query that yields nothing keeps the earlier limit.
    if (largest > 0)
        MDrawerOpenGL::MaxTextureSize = largest;
    // A new context may take what an earlier one refused.
    MDrawerOpenGL::NPOTTexturesSupported = true;
    MDrawerOpenGL::ReleaseTextures();
    if (dynamic_cast<MRenderer_ToWindow*>(Renderer.get()) == nullptr) {
        Renderer = std::make_unique<MRenderer_ToWindow>();
        if (Module != nullptr)
            Renderer->Initialize(*Module);
    }
    InvalidateControl();
}
