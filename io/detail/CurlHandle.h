#pragma once

#include "io/MHTTPStream.h"

#include <curl/curl.h>

// The easy handle and the request header list of an MHTTPStream, freed together.
struct MHTTPStream::Handle
{
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;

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
