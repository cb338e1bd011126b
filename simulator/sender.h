#pragma once

#include "simulator/core.h"

namespace sim {

/// Sends a channel's frames on one media connection, at their pace, until the feed is cut or the connection
/// fails; then takes the feed off the channel. Takes the core's mutex itself.
void SendStream(Core& core, Channel& channel, Feed& feed, const CSocket& socket);

}  // namespace sim
