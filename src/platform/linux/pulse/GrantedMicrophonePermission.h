#pragma once

#include "platform/MicrophonePermission.h"

// The Linux desktop asks nothing before an application records: any process
// that reaches the sound server may use its microphones.
class GrantedMicrophonePermission final : public MicrophonePermission
{
public:
    bool isGranted() const override { return true; }
    QFuture<bool> requestAccess() override;
};
