#pragma once

#include "platform/text/bytes.h"
