// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpTopics.h"

#include <array>
#include <utility>

namespace ui {

namespace {

using Topic = std::pair<std::string_view, const char*>;

// Looks up a control's name in a fixed table of help pages and anchors, from the first row to the
// last. Controls that are explained together share a topic: Edit8 and BtnAdd both lead to
// "presets.html#save". The array takes its size from the rows, so adding one needs no count
// changed.
constexpr std::array kTopics = {
    Topic{"Edit1", "window.html#files"},
    Topic{"Button1", "window.html#files"},
    Topic{"Edit2", "window.html#files"},
    Topic{"Button2", "window.html#files"},
    Topic{"RadioButton1", "passes.html#count"},
    Topic{"RadioButton2", "passes.html#count"},
    Topic{"RadioButton3", "passes.html#count"},
    Topic{"BtnNextPass", "passes.html#count"},
    Topic{"ScrollBar1", "parameters.html#shoulders"},
    Topic{"ScrollBar2", "parameters.html#popwindow"},
    Topic{"ScrollBar3", "parameters.html#sensitivity"},
    Topic{"BtnDefaults", "passes.html#defaults"},
    Topic{"LbPresets", "presets.html#load"},
    Topic{"BtnLoad", "presets.html#load"},
    Topic{"BtnDelete", "presets.html#load"},
    Topic{"Edit8", "presets.html#save"},
    Topic{"BtnAdd", "presets.html#save"},
    Topic{"CheckBox1", "settings.html#thumps"},
    Topic{"ScrollBar4", "settings.html#thumps"},
    Topic{"CheckBox2", "settings.html#crackle"},
    Topic{"ScrollBar5", "settings.html#crackle"},
    Topic{"CheckBox3", "settings.html#modelfill"},
    Topic{"BitBtn3", "window.html#buttons"},
    Topic{"BitBtn2", "window.html#buttons"},
    Topic{"BitBtn1", "window.html#buttons"},
};

} // namespace

const char* HelpTopicOf(std::string_view control)
{
    // Names must match exactly, letter case included: "Edit8" is found, "edit8" is not. The first
    // match wins, so a second row for the same name would never be reached. The result points to a
    // string literal and stays valid for the program's whole run.
    for (const auto& [name, topic] : kTopics) {
        if (name == control) {
            return topic;
        }
    }
    return nullptr;
}

} // namespace ui
