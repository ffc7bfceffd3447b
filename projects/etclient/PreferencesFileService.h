#pragma once
// The preferences file's seam: the client's tick saves it, the launch
// parameters and the client's start make it afresh. Logic thread only.

namespace zun {

// The client preferences file.
class PreferencesFileService {
public:
    virtual ~PreferencesFileService() = default;
    // Makes the preferences object afresh from its file.
    virtual void Recreate() {}
    virtual bool IsDirty() const { return false; }
    virtual void ClearDirty() {}
    virtual void Save() {}
};

} // namespace zun
