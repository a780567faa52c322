// Connects the recording CAD server's event channel to real windows: each code is sent as a
// character message to the receiver's widget and has been handled when the server goes on.
#pragma once

#include "platform/widgets/winmsg.h"
#include "support/core/RecordingKelvast.h"

namespace testsupport {

inline void AttachChannel(TRecordingKelvast &cad)
{
    cad.Deliver = [](THwnd receiver, int code) { return platform::winmsg::sendChar(receiver, code); };
}

} // namespace testsupport
