#pragma once
// The option stores' seam: the client's tick, configuration, launch
// parameters, frame and game messages read and write options through it.
// Logic thread only.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;
class OptionStore;

// One option store ("DeviceOptions" or "GameOptions"): its update updates
// each option and saves the store's file when it was changed.
class OptionStoreService {
public:
    virtual ~OptionStoreService() = default;
    virtual void Update() {}
    // The option's value, or `defaultValue` for an option the store lacks.
    virtual int32_t GetValue(std::string_view name, int32_t defaultValue) const
    {
        (void)name;
        return defaultValue;
    }
    // Stores a value, clamped to the option's range; false when the store
    // lacks the option.
    virtual bool SetValue(std::string_view name, int32_t value)
    {
        (void)name;
        (void)value;
        return false;
    }
    // Installs the client's change handlers on the store's options and
    // hands each of them its current value.
    virtual void HookClient(Client& client) { (void)client; }
    // Makes the store afresh from its file, dropping what it held (the
    // launch parameters and the client's start each make new stores).
    virtual void Recreate() {}
    // Offers a byte-block value to a block option (the window's saved
    // position); true when the option took it as a change, which it saves
    // a moment later.
    virtual bool OfferBlock(std::string_view name, const vmk::vector<uint8_t>& block)
    {
        (void)name;
        (void)block;
        return false;
    }
    // A block option's bytes; empty for an option the store lacks.
    virtual vmk::vector<uint8_t> GetBlock(std::string_view name) const
    {
        (void)name;
        return {};
    }
    // Stores a text option's value; false when the store lacks the option
    // or the option refuses the text.
    virtual bool SetText(std::string_view name, std::string_view text)
    {
        (void)name;
        (void)text;
        return false;
    }
    // A text option's value; empty for an option the store lacks.
    virtual vmk::string GetText(std::string_view name) const
    {
        (void)name;
        return {};
    }
    // The store itself, for the console and the script machine (null:
    // none).
    virtual OptionStore* GetStore() { return nullptr; }
};

} // namespace zun
