/*
 * Finds a form's control by its numeric identifier, through a table pairing the two that is
 * searched in order.
 */
#include "app/DialogItems.h"

#include <utility>

#include "app/resource.h"
#include "ui_vorlaneDlg.h"

QWidget* DialogItem(const Ui::CVorlaneDlg& ui, int id) {
    // Built anew on each call, because the pointers belong to the `ui` passed in. A control
    // without a pair here is reported as nullptr.
    const std::pair<int, QWidget*> items[] = {
        {IDCANCEL, ui.IDCANCEL},           {IDC_LOAD, ui.IDC_LOAD},
        {IDC_PLAY, ui.IDC_PLAY},           {IDC_STOP, ui.IDC_STOP},
        {IDC_PROGRESS1, ui.IDC_PROGRESS1}, {IDC_STATIC, ui.IDC_STATIC},
        {IDC_FILENAME, ui.IDC_FILENAME},   {IDC_RIPMELODY, ui.IDC_RIPMELODY},
        {IDC_SAVE, ui.IDC_SAVE},           {IDC_CHANNEL, ui.IDC_CHANNEL},
        {IDC_MUTE, ui.IDC_MUTE},           {IDC_CHANNELS, ui.IDC_CHANNELS},
        {IDC_TIME, ui.IDC_TIME},           {IDC_CHANNELVIEW, ui.IDC_CHANNELVIEW}};
    for (const auto& [itemId, item] : items) {
        if (itemId == id) {
            return item;
        }
    }
    return nullptr;
}
