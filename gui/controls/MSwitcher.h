#pragma once

#include "gui/controls/MControlValue.h"

class MRepeaterButton;

/// Steps a value with a limited set of values: a click opens the menu of all values; Up, Down,
/// the wheel and the two optional arrow buttons step it; the right button gives the default menu
/// or the default value. Without a value it reacts to none of them. GUI thread only.
class MSwitcher : public MControlValue
{
public:
    /// With withButtons, repeating "Right" (up) and "Left" (down) buttons at the right side.
    MSwitcher(MControl& parent, const MStringT<60>& name, MValue* value, char ownValue, char withButtons);
    ~MSwitcher() override;

    void OnUpButtonClick(MOnClickParams& params);
    void OnDownButtonClick(MOnClickParams& params);

    uint8_t DetectResizability() override { return 1; }
    bool HasHelpInfo() override { return true; }
    void GetHelpInfo(MXmlItem& help) override;
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;

    MRepeaterButton* UpButton = nullptr;
    MRepeaterButton* DownButton = nullptr;

private:
    /// Steps the value; on a change Actualise and OnChange.
    void Step(int direction);
};
