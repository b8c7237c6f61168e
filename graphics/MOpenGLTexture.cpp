#include "graphics/MOpenGLTexture.h"

#include <algorithm>
#include <mutex>

namespace {
// The registry of live textures and the names waiting to be given back to OpenGL. Textures die
// wherever their pictures die, so both are kept under one lock.
struct TextureState
{
    std::mutex Lock;
    std::vector<MOpenGLTexture*> Live;
    std::vector<uint32_t> Queued;
};

TextureState& State()
{
    // Never destroyed: pictures in static storage may die after it would have.
    static auto* state = new TextureState;
    return *state;
}
} // namespace

MOpenGLTexture::MOpenGLTexture(uint32_t name) : Name(name)
{
    TextureState& state = State();
    const std::lock_guard<std::mutex> hold(state.Lock);
    state.Live.push_back(this);
}

MOpenGLTexture::~MOpenGLTexture()
{
    {
        TextureState& state = State();
        const std::lock_guard<std::mutex> hold(state.Lock);
        // Searched from the end: the newest textures die first as a rule.
        const auto found = std::find(state.Live.rbegin(), state.Live.rend(), this);
        if (found != state.Live.rend())
            state.Live.erase(std::next(found).base());
        if (Name != 0)
            state.Queued.push_back(Name);
    }
    SubTextures.clear();
}

std::vector<uint32_t> MOpenGLTexture::TakeQueuedNames()
{
    TextureState& state = State();
    const std::lock_guard<std::mutex> hold(state.Lock);
    std::vector<uint32_t> names;
    names.swap(state.Queued);
    return names;
}

int MOpenGLTexture::GetRegisteredCount()
{
    TextureState& state = State();
    const std::lock_guard<std::mutex> hold(state.Lock);
    return static_cast<int>(state.Live.size());
}

MOpenGLTexture* MOpenGLTexture::GetLastRegistered()
{
    TextureState& state = State();
    const std::lock_guard<std::mutex> hold(state.Lock);
    return state.Live.empty() ? nullptr : state.Live.back();
}
