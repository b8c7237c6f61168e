// Fingers pushed into SDL's queue on the dummy driver reach a window as left-button events of
// touch contacts 1 to 15, one contact per finger held; SDL's mouse copies of touches are dropped.

#include "tests/platform/sdl2/SDL2Fixture.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace {

// The window system and its root are made once for the suite, the window anew for each test.
// Finger only queues an event; system->Pump(0) delivers what is queued, and the window's handler
// notes it in seen. Contacts outlast a test's window, so each test releases the fingers it put
// down.
class SDL2Touch : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gui = new GuiTestModule();
        auto owned = std::make_unique<MWindowSystemSDL2>("dummy");
        // The plain pointer is taken before the move, as owned is empty afterwards and the tests
        // still need to reach the window system.
        system = owned.get();
        root = new MWindows(std::move(owned));
    }
    static void TearDownTestSuite()
    {
        delete root;
        delete gui;
    }
    void SetUp() override
    {
        window = std::make_unique<LogWindow>(gui->Desktop(), "touch", ignored);
        // Notes the three event types a finger can cause and returns 0 for each event, so none is
        // reported as handled.
        window->Handler = [this](const MSystemEventParams& p) {
            if (p.Type == MSystemEventType::LMouseButtonDown || p.Type == MSystemEventType::LMouseButtonUp ||
                p.Type == MSystemEventType::MouseMove)
                seen.push_back({p.Type, p.ContactNumber, p.Position.x, p.Position.y, p.Buttons});
            return 0;
        };
        window->MakeWindow();
        window->Show();
        system->Pump(0);
        // Opening the window may itself send events; they are pumped and dropped here so that a
        // test starts from an empty list.
        seen.clear();
        SDL_SetModState(KMOD_NONE);
    }
    void TearDown() override
    {
        window.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    // x and y are fractions of the window, not pixels: 0.5 and 0.25 in a window of 400 by 200 mean
    // the point 200, 50.
    void Finger(uint32_t type, SDL_FingerID finger, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.windowID = SDL_GetWindowID(system->GetSDLWindow(*window));
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }

    struct Seen
    {
        int type, contact, x, y, buttons;
        bool operator==(const Seen&) const = default;
    };
    static inline GuiTestModule* gui = nullptr;
    static inline MWindowSystemSDL2* system = nullptr;
    static inline MWindows* root = nullptr;
    std::unique_ptr<LogWindow> window;
    std::vector<std::string> ignored;
    std::vector<Seen> seen;
};

TEST_F(SDL2Touch, EachFingerHeldHasItsOwnContact)
{
    const int w = window->Size.x, h = window->Size.y;
    // With a width of 0 the expected x positions would all be 0 and prove nothing.
    ASSERT_GT(w, 0);
    // The id does not fit in 32 bits, so a finger id cut short on its way would not go unnoticed
    // as easily as with small ids.
    Finger(SDL_FINGERDOWN, 9000000001LL, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 77, 0.0f, 1.0f);
    Finger(SDL_FINGERMOTION, 9000000001LL, 0.25f, 0.5f);
    Finger(SDL_FINGERUP, 9000000001LL, 0.25f, 0.5f);
    Finger(SDL_FINGERDOWN, 5, 1.0f, 0.0f); // takes the freed first contact
    system->Pump(0);
    using T = MSystemEventType::Enum;
    const std::vector<Seen> expected = {
        {T::LMouseButtonDown, 1, w / 2, h / 4, MButtonBits::Left},
        {T::LMouseButtonDown, 2, 0, h, MButtonBits::Left},
        {T::MouseMove, 1, w / 4, h / 2, MButtonBits::Left},
        {T::LMouseButtonUp, 1, w / 4, h / 2, MButtonBits::Left},
        {T::LMouseButtonDown, 1, w, 0, MButtonBits::Left},
    };
    EXPECT_EQ(seen.size(), expected.size());

    // Compares as far as both lists go, so a wrong count still shows which event was the first to
    // differ.
    for (size_t i = 0; i < std::min(seen.size(), expected.size()); ++i) {
        EXPECT_EQ(seen[i].type, expected[i].type) << i;
        EXPECT_EQ(seen[i].contact, expected[i].contact) << i;
        EXPECT_EQ(seen[i].x, expected[i].x) << i;
        EXPECT_EQ(seen[i].y, expected[i].y) << i;
        EXPECT_EQ(seen[i].buttons, expected[i].buttons) << i;
    }
    // The next test expects contacts counted from 1 on the same window system, so the two fingers
    // still held are let go.
    Finger(SDL_FINGERUP, 77, 0, 0);
    Finger(SDL_FINGERUP, 5, 0, 0);
    system->Pump(0);
}

TEST_F(SDL2Touch, AFingerBeyondFifteenIsIgnoredUntilItsRelease)
{
    // Sixteen fingers: 100 to 114 take contacts 1 to 15, and 115 finds none free.
    for (int finger = 100; finger < 116; ++finger)
        Finger(SDL_FINGERDOWN, finger, 0.5f, 0.5f);
    Finger(SDL_FINGERMOTION, 115, 0.25f, 0.25f);
    Finger(SDL_FINGERMOTION, 114, 0.75f, 0.75f);
    system->Pump(0);
    // Fifteen presses and the one move of finger 114; neither the press nor the move of finger 115
    // arrives.
    ASSERT_EQ(seen.size(), 16u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(seen[i].contact, i + 1);
    EXPECT_EQ(seen.back().type, MSystemEventType::MouseMove);
    EXPECT_EQ(seen.back().contact, 15);
    // Released, the sixteenth finger held nothing; a new finger takes a freed contact.
    Finger(SDL_FINGERUP, 115, 0.25f, 0.25f);
    // Finger 107 was the eighth to go down, so its release frees contact 8, which finger 200 then
    // takes.
    Finger(SDL_FINGERUP, 107, 0.5f, 0.5f);
    Finger(SDL_FINGERDOWN, 200, 0.5f, 0.5f);
    system->Pump(0);
    EXPECT_EQ(seen.back().type, MSystemEventType::LMouseButtonDown);
    EXPECT_EQ(seen.back().contact, 8);
    for (int finger = 100; finger < 115; ++finger)
        Finger(SDL_FINGERUP, finger, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 200, 0.5f, 0.5f);
    system->Pump(0);
}

TEST_F(SDL2Touch, SDLsMouseCopiesOfTouchesAreDropped)
{
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(system->GetSDLWindow(*window));
    // This id is how SDL marks a mouse event made from a touch; apart from it, the event is an
    // ordinary left click.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = e.button.y = 5;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    system->Pump(0);
    EXPECT_TRUE(seen.empty());
}

} // namespace
