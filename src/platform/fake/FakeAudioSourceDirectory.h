#pragma once

#include "platform/AudioSourceDirectory.h"

// Answers with whatever listing the test set.
class FakeAudioSourceDirectory final : public AudioSourceDirectory
{
public:
    AudioSourceListing listSources() override
    {
        ++queries;
        return listing;
    }

    AudioSourceListing listing;
    int queries = 0;
};
