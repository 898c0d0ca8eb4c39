#pragma once

#include "platform/Exception.h"

// The recorder's configuration file exists but cannot be opened or read.
class ConfigFileException : public platform::Exception {
public:
    using platform::Exception::Exception;
};
