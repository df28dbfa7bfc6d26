/*
 * Keeps one process-wide set of limits, built with its defaults on first use.
 */
#include "request_limits.h"

namespace {
RequestLimits &limits()
{
    static RequestLimits value;
    return value;
}
} // namespace

const RequestLimits &RequestLimits::current()
{
    return limits();
}

void RequestLimits::set(const RequestLimits &value)
{
    limits() = value;
}
