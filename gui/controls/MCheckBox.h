#pragma once

#include "gui/controls/MControlContent.h"
#include "kernel/MList.h"
#include "kernel/MTypeStorage.h"

#include <cstdint>

class MCheckBoxGroup;

/// The check box and radio button: its label beside a box image chosen by its state (off, on,
/// grayed), toggled by a click, optionally cycling through three states, reset to a default
/// state, offering the value controls' default menu, and bindable to a caller's char.
class MCheckBox : public MControlContent
{
public:
    /// Bits of CheckFlags.
    enum : uint8_t
    {
        RadioButton = 1 << 0,
        ThreeState = 1 << 1
    };

    MCheckBox(MControl& parent, const MStringT<60>& id, MContent label, MTypeStorage<char, char> check);
    ~MCheckBox() override;

    /// The state in use (MCheckBoxState).
    int GetCheck() const { return Check.Get(); }
    /// Rebinds, writes or unbinds the state; after a change repaints and applies the group rule.
    void SetCheck(MTypeStorage<char, char> check);
    /// The image of a state (0..2) when set, else null; throws MException for other states.
    MContent* GetImage(int state);
    /// The next state (three-state boxes cycle off, on, grayed); OnChange fires in every case.
    void Click(const MVector2DT<int>& position);
    /// A default request: the menu or a reset (see the right-click setting).
    void Default(const MSystemEventParams* event);
    /// "Default value" and, with a help text, "Help".
    void DefaultMenu();
    void OnDefaultMenuHandler(MOnNotifyParams& params);

    void LoadDefinition(MXmlItem& element) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    int Event(const MSystemEventParams& params) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;
    void SetDefaultState() override;
    /// The label's size with the mark column before it.
    void GetMinimalClientAreaSize(int& width, int& height) override;
    /// The mark column (the state's own image when set, else the style's mark), then the label
    /// after it.
    void Paint(MDrawer& drawer) override;

    MTypeStorage<char, char> Check;
    MCheckBoxGroup* Group = nullptr;
    MContent ImageOn, ImageOff, ImageGrayed;
    uint8_t HasImageOn = 0, HasImageOff = 0, HasImageGrayed = 0;
    uint8_t CheckFlags = 0;
    int32_t DefaultCheck = 0;

private:
    friend class MCheckBoxGroup;
    /// Stores state; true when it changed.
    bool StoreState(int state);
    /// Repaints and leaves this box the one checked member of its group.
    void AfterChange();
    /// Back to DefaultCheck when it differs; true when it changed.
    bool ResetToDefault();
};

/// Ties check boxes together so that exactly the last changed one is checked. Does not own
/// its members; a member that dies leaves the group.
class MCheckBoxGroup
{
public:
    MCheckBoxGroup() = default;
    ~MCheckBoxGroup();
    MCheckBoxGroup(const MCheckBoxGroup&) = delete;
    MCheckBoxGroup& operator=(const MCheckBoxGroup&) = delete;

    /// Appends box; it goes off when a member is checked already, else it becomes the checked
    /// one when on.
    void Add(MCheckBox& box);
    /// Takes box out (its destructor calls this).
    void Remove(MCheckBox& box);

    MPointerList<MCheckBox, 0> Members;
    MCheckBox* Checked = nullptr;
};
