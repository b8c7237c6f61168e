#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

/// Sets TZ for the life of the object and restores the previous value.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            mPrevious = previous;
        mHadPrevious = std::getenv("TZ") != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (mHadPrevious)
            setenv("TZ", mPrevious.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string mPrevious;
    bool mHadPrevious = false;
};
