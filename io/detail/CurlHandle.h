#pragma once

#include "io/MHTTPStream.h"
#include "kernel/MException.h"

#include <curl/curl.h>

/// The code of every error a transfer raises.
inline constexpr int kHTTPError = 513;

/// Raises a transfer error.
[[noreturn]] inline void ThrowHTTP(const MStringT<60>& message)
{
    throw MException("", message, kHTTPError);
}

// The easy handle and the request header list of an MHTTPStream, freed together.
struct MHTTPStream::Handle
{
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    // The library's own words on the last failure (CURLOPT_ERRORBUFFER).
    char errorText[CURL_ERROR_SIZE] = {};

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (curl != nullptr)
            curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
    }
};
