/*
 * Answers a request at once with an already finished future.
 */
#include "platform/linux/pulse/GrantedMicrophonePermission.h"

QFuture<bool> GrantedMicrophonePermission::requestAccess()
{
    return QtFuture::makeReadyFuture(true);
}
