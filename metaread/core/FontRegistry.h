#pragma once
// The system calls the font-name lookup makes (version query, open key,
// enumerate values, close key), behind an interface, so that the lookup runs
// unchanged over the Windows registry and over a registry a test supplies.
// The default on a system without a registry cannot open any key.

#include <cstdint>
#include <string>

class FontRegistry {
public:
    // Results of EnumValue, as the Windows registry reports them.
    static constexpr long kSuccess = 0;
    static constexpr long kMoreData = 234;     // ERROR_MORE_DATA
    static constexpr long kNoMoreItems = 259;  // ERROR_NO_MORE_ITEMS

    using Key = void*;

    virtual ~FontRegistry() = default;

    // The platform identifier of the running system (the value 2 bit marks
    // the NT family); false when the system cannot tell.
    virtual bool GetPlatformId(uint32_t* platformId) = 0;
    // Opens `path` under HKEY_LOCAL_MACHINE for reading.
    virtual bool OpenKey(const std::string& path, Key* key) = 0;
    // Reads value `index` of `key`: its name into name[0, *nameSize) and its
    // data into data[0, *dataSize), where the sizes are the buffers' sizes in
    // bytes on entry. On kSuccess *nameSize is the name's length (without a
    // terminating zero) and *dataSize the number of data bytes stored. On
    // kMoreData, when a buffer is too small, *nameSize is the name length the
    // system reports and *dataSize the data size it needs. kNoMoreItems past
    // the last value; any other code is an error.
    virtual long EnumValue(Key key, uint32_t index, char* name, uint32_t* nameSize, unsigned char* data,
                           uint32_t* dataSize) = 0;
    virtual void CloseKey(Key key) = 0;
};

// The registry the lookup searches: the system's unless one was set.
FontRegistry& CurrentFontRegistry();
// Makes the lookup search `registry` (not taken over); null restores the
// system's.
void SetFontRegistry(FontRegistry* registry);
