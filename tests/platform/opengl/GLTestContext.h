#pragma once

// An OpenGL compatibility context on an X server of the test program's own (Xvfb, Mesa's
// llvmpipe where there is no GPU), made once per program, and the readers of its frames.
// Test-only.

#include "graphics/MBitmap.h"
#include "tests/platform/OpenGLDriverPin.h"
#include "tests/platform/XvfbServer.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

/// The frame every test draws into: a hidden window of kFrameSize pixels with its context.
class GLTestContext
{
public:
    static constexpr int kFrameSize = 64;

    /// The context, made current; null when no X server or no OpenGL could be had.
    static GLTestContext* Get()
    {
        static GLTestContext* made = Make();
        if (made != nullptr)
            SDL_GL_MakeCurrent(made->mWindow, made->mContext);
        return made;
    }
    /// Every error OpenGL has recorded since the last call, as text ("" for none).
    static std::string TakeErrors()
    {
        std::string errors;
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
            errors += std::to_string(e) + " ";
        return errors;
    }
    /// The top-left width x height pixels of the frame drawn so far (top row first).
    static MBitmap Read(int width = kFrameSize, int height = kFrameSize)
    {
        glFinish();
        MBitmap frame(MVector2DT<int>{width, height});
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, kFrameSize - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.GetPixels());
        MBitmap flipped(MVector2DT<int>{width, height});
        for (int y = 0; y < height; ++y)
            std::memcpy(flipped.GetRow(y), frame.GetRow(height - 1 - y), sizeof(MColor) * width);
        return flipped;
    }

private:
    static GLTestContext* Make()
    {
        if (!StartServer())
            return nullptr;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        DrawOnTheCallingThread();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return nullptr;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        auto* made = new GLTestContext;
        made->mWindow =
            SDL_CreateWindow("gl", 0, 0, kFrameSize, kFrameSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (made->mWindow != nullptr)
            made->mContext = SDL_GL_CreateContext(made->mWindow);
        if (made->mContext == nullptr)
            return nullptr;
        PinOpenGLDrivers();
        std::atexit([] { sServer.reset(); });
        return made;
    }
    static bool StartServer()
    {
        sServer = std::make_unique<XvfbServer>(TestChildLifetime::Program);
        sServer->UseAsDisplay();
        return sServer->IsRunning();
    }

    static inline std::unique_ptr<XvfbServer> sServer;
    SDL_Window* mWindow = nullptr;
    SDL_GLContext mContext = nullptr;
};

/// Skips the test without an OpenGL context.
#define REQUIRE_GL_CONTEXT()                                                                                 \
    if (GLTestContext::Get() == nullptr)                                                                     \
    GTEST_SKIP() << "no X server or no OpenGL"
