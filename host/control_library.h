#pragma once

#include <filesystem>
#include <stdexcept>

#include "platform/scripting/control.h"

/// One of the client's own controls cannot be loaded: the installation is damaged.
struct CLibraryError : std::runtime_error {
    using runtime_error::runtime_error;
};

/// The class with this ProgID, from lib<first word>.so in `folder`; the library stays loaded. Case and the version
/// number do not matter. Throws CLibraryError, or std::invalid_argument for a ProgID that names no control.
const CControlClass& LoadControlClass(const std::filesystem::path& folder, const QString& progId);
