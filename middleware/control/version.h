#pragma once

inline constexpr char RAVO_VERSION[] = "Ravo 1.0.0-build.0001";
