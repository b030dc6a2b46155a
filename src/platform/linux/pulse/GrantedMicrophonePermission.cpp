#include "platform/linux/GrantedMicrophonePermission.h"

QFuture<bool> GrantedMicrophonePermission::requestAccess()
{
    return QtFuture::makeReadyFuture(true);
}
