#pragma once

// A destructive action in crimson. It looks the same when disabled, so the
// warning never fades.
struct TamsoDangerButtonStyle
{
};
