#pragma once

#include "overlay/MicrophoneChoice.h"
#include "pickers/PickerPopup.h"

class PickerList;

// Picks the input device among "System default" and the devices listed, in
// their order, the chosen one marked. As high as its rows, between 90 and
// 300, scrolling beyond. Choosing a row asks for its uid ("" for the system
// default) and then closes the picker.
class MicrophonePicker final : public PickerPopup
{
    Q_OBJECT

public:
    static constexpr int width = 320;
    static constexpr int minimumHeight = 90;
    static constexpr int maximumHeight = 300;

    MicrophonePicker(const QList<MicrophoneChoice::Item>& items, const CompositingManager& compositor,
                     QWidget* parent = nullptr);

    PickerList* list() const { return m_list; }

signals:
    void chosen(const QString& uid);

protected:
    int shortenedHeight(int room) const override;

private:
    PickerList* m_list;
};
