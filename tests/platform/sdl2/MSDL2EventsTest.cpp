// SDL events pushed into the queue of the SDL2 window system on SDL's dummy driver (no display
// needed) reach a window as the toolkit's events: the key table, characters before key codes,
// unused characters again as keys, the wheel in 120ths, double clicks and dropped file lists.

#include "tests/platform/sdl2/SDL2Fixture.h"

#include "kernel/MShowMessageBox.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {
class SDL2Events : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gui = new GuiTestModule();
        auto owned = std::make_unique<MWindowSystemSDL2>("dummy");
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
        window = std::make_unique<LogWindow>(gui->Desktop(), "events", log);
        window->MakeWindow();
        window->Show();
        system->Pump(0);
        log.clear();
        SDL_SetModState(KMOD_NONE);
    }
    void TearDown() override
    {
        // A modifier a test held is let go, as its key's release tells the window system: the
        // next test's text would carry it.
        SDL_SetModState(KMOD_NONE);
        Key(SDL_KEYUP, SDLK_LCTRL);
        system->Pump(0);
        window.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    uint32_t Id() const { return SDL_GetWindowID(system->GetSDLWindow(*window)); }
    void Key(uint32_t type, SDL_Keycode key, uint16_t mod = KMOD_NONE)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = Id();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void Text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Id();
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        SDL_PushEvent(&e);
    }
    void Button(uint32_t type, uint8_t button, uint8_t clicks, int x = 10, int y = 10)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = Id();
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = clicks;
        SDL_PushEvent(&e);
    }
    std::vector<std::string> Pump()
    {
        system->Pump(0);
        std::vector<std::string> got;
        got.swap(log);
        return got;
    }

    static inline GuiTestModule* gui = nullptr;
    static inline MWindowSystemSDL2* system = nullptr;
    static inline MWindows* root = nullptr;
    std::unique_ptr<LogWindow> window;
    std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

TEST_F(SDL2Events, KeyTableGivesCharactersFirstThenKeyCodes)
{
    struct Case
    {
        SDL_Keycode key;
        uint16_t mod;
        const char* text; // what SDL types behind the key; null for nothing
        Lines expected;
    };
    const Case cases[] = {
        {SDLK_a, KMOD_NONE, "a", {"char 97", "keydown 65", "keyup 65"}},
        {SDLK_a, KMOD_LSHIFT, "A", {"char 65 b64", "keydown 65 b64", "keyup 65 b64"}},
        // The release sends the code the press sent.
        {SDLK_1, KMOD_LSHIFT, "!", {"char 33 b64", "keydown 33 b64", "keyup 33 b64"}},
        // Tab and Return are keys only.
        {SDLK_TAB, KMOD_LSHIFT, nullptr, {"keydown 9 b64", "keyup 9 b64"}},
        {SDLK_RETURN, KMOD_NONE, nullptr, {"keydown 13", "keyup 13"}},
        {SDLK_KP_ENTER, KMOD_NONE, nullptr, {"keydown 13", "keyup 13"}},
        {SDLK_SPACE, KMOD_NONE, " ", {"char 32", "keydown 32", "keyup 32"}},
        {SDLK_KP_5, KMOD_NONE, "5", {"char 53", "keydown 261", "keyup 261"}},
        {SDLK_KP_0, KMOD_NONE, "0", {"char 48", "keydown 256", "keyup 256"}},
        {SDLK_KP_DIVIDE, KMOD_NONE, "/", {"char 47", "keydown 270", "keyup 270"}},
        {SDLK_UP, KMOD_NONE, nullptr, {"keydown 30", "keyup 30"}},
        {SDLK_LEFT, KMOD_NONE, nullptr, {"keydown 28", "keyup 28"}},
        {SDLK_F1, KMOD_NONE, nullptr, {"keydown 300", "keyup 300"}},
        {SDLK_F12, KMOD_NONE, nullptr, {"keydown 311", "keyup 311"}},
        {SDLK_HOME, KMOD_NONE, nullptr, {"keydown 1", "keyup 1"}},
        {SDLK_END, KMOD_NONE, nullptr, {"keydown 4", "keyup 4"}},
        {SDLK_PAGEUP, KMOD_NONE, nullptr, {"keydown 11", "keyup 11"}},
        {SDLK_PAGEDOWN, KMOD_NONE, nullptr, {"keydown 12", "keyup 12"}},
        {SDLK_INSERT, KMOD_NONE, nullptr, {"keydown 5", "keyup 5"}},
        {SDLK_DELETE, KMOD_NONE, nullptr, {"keydown 127", "keyup 127"}},
        {SDLK_BACKSPACE, KMOD_NONE, nullptr, {"keydown 8", "keyup 8"}},
        {SDLK_ESCAPE, KMOD_NONE, nullptr, {"keydown 27", "keyup 27"}},
        {SDLK_PRINTSCREEN, KMOD_NONE, nullptr, {"keydown 321", "keyup 321"}},
        // Ctrl is the command key: no character, the letter's key code.
        {SDLK_q, KMOD_LCTRL, nullptr, {"keydown 81 b16", "keyup 81 b16"}},
        {SDLK_s, KMOD_LCTRL | KMOD_LALT, nullptr, {"keydown 83 b48", "keyup 83 b48"}},
        // Text typed behind a Command key is dropped, not sent later on its own.
        {SDLK_1, KMOD_LCTRL, "1", {"keydown 49 b16", "keyup 49 b16"}},
        // Modifier keys alone send nothing.
        {SDLK_LSHIFT, KMOD_LSHIFT, nullptr, {}},
    };
    for (const Case& c : cases) {
        Key(SDL_KEYDOWN, c.key, c.mod);
        if (c.text != nullptr)
            Text(c.text);
        Key(SDL_KEYUP, c.key, c.mod);
        EXPECT_EQ(Pump(), c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod;
    }
}

TEST_F(SDL2Events, ATakenCharacterStopsItsKeyDownAndUp)
{
    window->Handler = [](const MSystemEventParams& p) { return p.Type == MSystemEventType::Char ? 1 : 0; };
    Key(SDL_KEYDOWN, SDLK_x);
    Text("x");
    Key(SDL_KEYUP, SDLK_x);
    Key(SDL_KEYDOWN, SDLK_TAB);
    Key(SDL_KEYDOWN, SDLK_LEFT);
    EXPECT_EQ(Pump(), (Lines{"char 120", "keydown 9", "keydown 28"}));
}

TEST_F(SDL2Events, AKeysTextIsTheEventRightBehindIt)
{
    // A dead key types nothing; the text after the next key is that key's.
    Key(SDL_KEYDOWN, SDLK_a);
    Key(SDL_KEYDOWN, SDLK_b);
    Text("b");
    EXPECT_EQ(Pump(), (Lines{"keydown 65", "char 98", "keydown 66"}));
}

TEST_F(SDL2Events, TextWithoutAKeySendsUnusedCharactersAgainAsKeys)
{
    struct Case
    {
        const char* text;
        bool takeCharacters;
        Lines expected;
    };
    const Case cases[] = {
        {"ab", false, {"char 97", "keydown 65", "keyup 65", "char 98", "keydown 66", "keyup 66"}},
        {"ab", true, {"char 97", "char 98"}},
        {"\xC3\xA9", false, {"char 233", "keydown 233", "keyup 233"}}, // é
        {"\xE2\x82\xAC", true, {"char 8364"}},                         // €
        {"\xF0\x9F\x8E\xB5", true, {"char 55356", "char 57269"}},      // a note: two UTF-16 units
        {"7", false, {"char 55", "keydown 55", "keyup 55"}},
    };
    for (const Case& c : cases) {
        const bool take = c.takeCharacters;
        window->Handler = [take](const MSystemEventParams& p) {
            return take && p.Type == MSystemEventType::Char ? 1 : 0;
        };
        Text(c.text);
        EXPECT_EQ(Pump(), c.expected) << c.text;
    }
}

TEST_F(SDL2Events, CtrlQRunsTheQuitCallbackOnce)
{
    int quits = 0;
    system->SetQuitCallback([&quits] { ++quits; });
    Key(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL);
    Key(SDL_KEYUP, SDLK_q, KMOD_LCTRL);
    EXPECT_EQ(Pump(), Lines{});
    EXPECT_EQ(quits, 1);
    // Ctrl+Shift+Q and a plain q are ordinary keys.
    Key(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL | KMOD_LSHIFT);
    Key(SDL_KEYUP, SDLK_q, KMOD_LCTRL | KMOD_LSHIFT);
    Key(SDL_KEYDOWN, SDLK_q);
    Text("q");
    Key(SDL_KEYUP, SDLK_q);
    EXPECT_EQ(Pump(), (Lines{"keydown 81 b80", "keyup 81 b80", "char 113", "keydown 81", "keyup 81"}));
    EXPECT_EQ(quits, 1);
    system->SetQuitCallback(nullptr);
}

TEST_F(SDL2Events, ASignalIsToldApartFromTheQuitAUserAsks)
{
    // The window manager's quit (SDL's quit event) asks as Ctrl+Q does; SIGINT and SIGTERM go to
    // the signal callback, and to the quit callback only where none is set.
    struct Case
    {
        const char* name;
        std::function<void()> request;
        bool withSignalCallback;
        int quits, signals;
    };
    const auto quitEvent = [] {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    };
    const Case cases[] = {
        {"TERM", [] { raise(SIGTERM); }, true, 0, 1},
        {"INT", [] { raise(SIGINT); }, true, 0, 1},
        {"TERM without signal callback", [] { raise(SIGTERM); }, false, 1, 0},
        {"quit event", quitEvent, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int quits = 0, signals = 0;
        system->SetQuitCallback([&quits] { ++quits; });
        system->SetSignalCallback(c.withSignalCallback ? std::function<void()>([&signals] { ++signals; })
                                                       : std::function<void()>());
        c.request();
        Pump();
        EXPECT_EQ(quits, c.quits);
        EXPECT_EQ(signals, c.signals);
    }
    system->SetQuitCallback(nullptr);
    system->SetSignalCallback(nullptr);
}

TEST_F(SDL2Events, WheelStepsBecome120ths)
{
    struct Case
    {
        float y;
        uint32_t direction;
        Lines expected;
    };
    const Case cases[] = {
        {1.0f, SDL_MOUSEWHEEL_NORMAL, {"wheel 120"}},   {-2.0f, SDL_MOUSEWHEEL_NORMAL, {"wheel -240"}},
        {0.5f, SDL_MOUSEWHEEL_NORMAL, {"wheel 60"}},    {0.004f, SDL_MOUSEWHEEL_NORMAL, {}},
        {1.0f, SDL_MOUSEWHEEL_FLIPPED, {"wheel -120"}},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = Id();
        e.wheel.y = static_cast<int>(c.y);
        e.wheel.preciseY = c.y;
        e.wheel.direction = c.direction;
        e.wheel.mouseX = 5;
        e.wheel.mouseY = 5;
        SDL_PushEvent(&e);
        EXPECT_EQ(Pump(), c.expected) << c.y;
    }
}

TEST_F(SDL2Events, ClicksDoubleClicksAndCtrlClicks)
{
    // SDL counts the clicks: the second sends the double click first and, unhandled, the press
    // again; a third is a plain press. A release carries its own button.
    for (uint8_t clicks = 1; clicks <= 3; ++clicks) {
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, clicks);
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, clicks);
    }
    EXPECT_EQ(Pump(), (Lines{"ldown b1", "lup b1", "ldbl b1", "ldown b1", "lup b1", "ldown b1", "lup b1"}));

    // A handled double click is not followed by the press.
    window->Handler = [](const MSystemEventParams& p) {
        return p.Type == MSystemEventType::RMouseButtonDblClick ? 1 : 0;
    };
    for (uint8_t clicks = 1; clicks <= 2; ++clicks) {
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, clicks);
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, clicks);
    }
    EXPECT_EQ(Pump(), (Lines{"rdown b4", "rup b4", "rdbl b4", "rup b4"}));

    // Ctrl with a left click stays a left click, with the command bit.
    SDL_SetModState(KMOD_LCTRL);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1);
    EXPECT_EQ(Pump(), (Lines{"ldown b17", "lup b17", "mdown b18", "mup b18"}));
}

TEST_F(SDL2Events, DroppedFilesArriveAsOneList)
{
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    e.drop.windowID = Id();
    SDL_PushEvent(&e);
    for (const char* path : {"/tmp/one kit.beatwrightpack", "/tmp/Zw\xC3\xB6lf.mproduct"}) {
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup(path);
        SDL_PushEvent(&e);
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    SDL_PushEvent(&e);
    const Lines got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "files /tmp/one kit.beatwrightpack /tmp/Zw\xC3\xB6lf.mproduct");
}

TEST_F(SDL2Events, WindowShownModallyTwiceEndsBothTimes)
{
    // Each modal run starts without a result, so the second one waits for its own answer.
    LogWindow dialog(gui->Desktop(), "dialog", log);
    dialog.MakeWindow();
    int timer = 0;
    int answers = 0;
    timer = system->AddTimer(1, [&] { dialog.EndModal(++answers == 1 ? MModalValue::Ok : MModalValue::No); });
    EXPECT_EQ(dialog.DoModal(), MModalValue::Ok);
    EXPECT_EQ(dialog.DoModal(), MModalValue::No);
    system->RemoveTimer(timer);
}

TEST(SDL2WithoutGUIRoot, AMessageBoxGoesToStandardError)
{
    // A window system that no GUI root runs shows no box of SDL's: the text goes where it went
    // before the window system came.
    MWindowSystemSDL2 alone("dummy");
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(ends[1], 2);
    MShowMessageBox("No window to show this in.");
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(ends[1]);
    std::string text(256, '\0');
    const ssize_t got = read(ends[0], text.data(), text.size());
    close(ends[0]);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    EXPECT_EQ(text, "No window to show this in.\n");
}
} // namespace
