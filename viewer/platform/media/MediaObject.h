#pragma once
// Common base of everything the class registry creates. Objects are shared: whoever holds a
// std::shared_ptr holds a reference, and dropping it releases that reference.

namespace platform::media
{

class MediaObject
{
public:
    virtual ~MediaObject() = default;
};

} // namespace platform::media
